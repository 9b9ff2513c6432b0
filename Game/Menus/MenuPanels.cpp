/*
 * Draws three kinds of simple panel in immediate mode and serves strings from a fixed table. Each
 * panel's OnGUI first makes sure it has a usable layout and returns before pushing a group if it
 * has none, then draws and reacts to clicks in the same pass. HubButtonScreen and FixedTextPanel
 * depend on their Start, which looks up the services through the scene registry, while
 * ChoiceGridScreen works from its skin and layout fields alone. The string table stands apart from
 * the panels: its three accessors go through one range-checked lookup.
 */
#include "Game/Menus/MenuPanels.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
constexpr int32_t kFitted = 2;

// One row holds the strings of both tables, so entry i of the first always belongs to entry i of
// the second.
struct StringTableEntry
{
    const char* first;
    const char* second;
};

// The included list calls the macro once per row, and each call expands to one braced initializer.
// The macro is undefined afterwards so that the name is free for another use.
constexpr StringTableEntry kStringTable[] = {
#define ZELKO_STRING_TABLE_ENTRY(FIRST, SECOND) {FIRST, SECOND},
#include "Game/Menus/StringTables.inc"
#undef ZELKO_STRING_TABLE_ENTRY
};
// The range check below relies on kCount, not on the array's real size. Adding or removing a row
// without changing kCount stops the build here.
static_assert(sizeof(kStringTable) / sizeof(kStringTable[0]) == StringTables::kCount, "51 entries in each table");

const StringTableEntry& StringTableAt(int32_t i)
{
    // A plain C++ array checks nothing itself, so this must come before the access: 50 is the last
    // valid index, while -1 and 51 raise.
    if (i < 0 || i >= StringTables::kCount)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return kStringTable[i];
}
}

// Draws the grid and handles its clicks in one pass. Positions are relative to the group they are
// drawn in, so each area's buttons are placed against that area and the back button against the
// screen.
void ChoiceGridScreen::OnGUI()
{
    GUI::set_skin(skin);
    // Leaving here, before any group is pushed, keeps the pushes and pops balanced. The skin has
    // already been set by then.
    if (layout == nullptr || !Filled(layout))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(layout, kScreen));
    GUI::PushGroup(screen);
    GUI::Box(Whole(screen), Empty(), Needed(skin)->get_box());
    static const char* const kLabels[2][3] = {{GameNames::ChoiceLabelA1, GameNames::ChoiceLabelA2, GameNames::ChoiceLabelA3},
                                              {GameNames::ChoiceLabelB1, GameNames::ChoiceLabelB2, GameNames::ChoiceLabelB3}};
    for (int32_t group = 0; group < 2; ++group)
    {
        // The two area slots are adjacent, so group 1 gives kGroupB.
        const Rect area = Place(layout, kGroupA + group, screen);
        GUI::PushGroup(area);
        // Button slots run on in threes after the areas: group 1, button 2 gives 3 + 3 + 2 = 8,
        // which is kB3. Reordering Slots would break this sum.
        for (int32_t button = 0; button < 3; ++button)
            if (GUI::Button(Place(layout, kA1 + 3 * group + button, area), NameText(kLabels[group][button])))
            {
                PlayClick();
                StartLoad(NameText(GameNames::SceneNames::Entry12));
            }
        GUI::PopGroup();
    }
    // Drawn after both areas are popped, so its position counts from the screen group.
    if (GUI::Button(Place(layout, kBack, screen), Empty()))
    {
        PlayClick();
        StartLoad(NameText(GameNames::SceneNames::Entry0));
    }
    GUI::PopGroup();
}

// The registry comes first because every service object is reached through it. loadingOverlay and
// soundEffects are inherited fields, not this class's own, but they are filled here too.
void HubButtonScreen::Start()
{
    sets = ScreenLayoutSets::Collect(this, &HubButtonLayoutSet::s_ManagedClass);
    registry = FindRegistry();
    localizedTexts = ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject());
    texts = Needed(localizedTexts)->GetTable();
    loadingOverlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
    soundEffects = ComponentOf<SoundEffects>(registry->GetSoundObject());
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = ComponentOn<SessionState>(registry->GetSessionStateObject());
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
}

void HubButtonScreen::OnGUI()
{
    // sets is null until Start has run. Apply has to precede the Slot calls below, and when it
    // yields null nothing is drawn.
    if (sets == nullptr || sets->Apply() == nullptr)
        return;
    GUI::PushGroup(GuiLayoutHelper::ScreenRect(sets->Slot(kScreen)));
    GUI::PopGroup();
    // Any mode other than 0 hides the button and so blocks its click as well.
    if (Needed(menuState)->GetMode() != 0)
        return;
    const Rect button = GuiLayoutHelper::ScreenRect(sets->Slot(kButton));
    if (GUI::Button(button, Empty()))
    {
        ProgressFlagsRecord* flags = Needed(progress)->GetProgressFlags();
        // The session state is optional: without one the flags go nowhere and the load still
        // starts. With one, it gets the flags before the load begins.
        if (ZelkoEngine::Object::op_Implicit(sessionState))
            sessionState->OnProgressFlags(flags);
        StartLoad(SceneNameTable::Get(1));
    }
    // The icon is laid out relative to the button and drawn after it, so it appears on top.
    GUI::PushGroup(button);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(sets->Slot(kIcon), button), iconTexture, kFitted);
    GUI::PopGroup();
}

void FixedTextPanel::Start()
{
    registry = FindRegistry();
    texts = Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
}

// The common body of both text panels, which differ only in the number they pass.
void FixedTextPanel::Draw(int32_t textNumber)
{
    // Must run before the check below: nothing else in the class sets inUse.
    ScreenSlots::ApplyInline(this, kSlotCount);
    if (!Filled(inUse))
        return;
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    // The box goes first so that the label is drawn over it.
    GUI::Box(Whole(screen), Empty(), Style(1));
    GUI::Label(Place(inUse, kLabel, screen), Text(texts, textNumber), Style(11));
    GUI::PopGroup();
}

ManagedString* StringTables::First(int32_t i)
{
    return NameText(StringTableAt(i).first);
}

ManagedString* StringTables::Second(int32_t i)
{
    return NameText(StringTableAt(i).second);
}

// The order is reversed: element 0 comes from the second table and element 1 from the first. An
// index out of range raises while the array is being filled, so no half-filled pair is returned.
ManagedArrayOf<ManagedString*>* StringTables::Pair(int32_t i)
{
    auto* pair = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(ManagedClassOf<ManagedString>::Get(), 2));
    pair->At<ManagedString*>(0) = Second(i);
    pair->At<ManagedString*>(1) = First(i);
    return pair;
}

// Derived classes register only what they add. FixedTextPanelAlt lists its own OnGUI because the
// method is not virtual, and the entry is what ties that class to text 42. HubButtonLayoutSet has
// no members to list: HubButtonScreen passes its class to Collect to say which sets it wants.
ZELKO_BEGIN_MANAGED_CLASS(ChoiceGridScreen, GAME_ASSEMBLY, "", "ChoiceGridScreen", ClipMenuScreen)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(layout, kManagedFieldPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HubButtonLayoutSet, GAME_ASSEMBLY, "", "HubButtonLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HubButtonScreen, GAME_ASSEMBLY, "", "HubButtonScreen", MenuScreen)
    ZELKO_FIELD(iconTexture, kManagedFieldPublic)
    ZELKO_FIELD(sets, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(localizedTexts, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FixedTextPanel, GAME_ASSEMBLY, "", "FixedTextPanel", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FixedTextPanelAlt, GAME_ASSEMBLY, "", "FixedTextPanelAlt", FixedTextPanel)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlaceholderBehaviour, GAME_ASSEMBLY, "", "PlaceholderBehaviour", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StringTables, GAME_ASSEMBLY, "", "StringTables", ManagedObject)
    ZELKO_METHOD(First, kManagedMethodPublic)
    ZELKO_METHOD(Second, kManagedMethodPublic)
    ZELKO_METHOD(Pair, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
