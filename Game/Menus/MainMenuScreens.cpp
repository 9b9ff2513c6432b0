/*
 * Draws four immediate-mode screens: the title menu, the sliding menu, the board and the unlock
 * counter. In the first three, OnGUI computes rectangles from layout descriptors and answers a
 * click by starting a coroutine by name, with the target scene as its argument.
 * LoadSceneAfterClick wraps the screen and that target in a ScreenLoadCoroutine, and BeginLeaving
 * tells whether leaving may go ahead. Both menus read the same first-run flag to decide which
 * entries to offer and where play leads. Start has to run before OnGUI, since it fetches the
 * services and flags that drawing depends on.
 */
#include "Game/Menus/MainMenuScreens.h"
#include <cstring>
#include <string>
#include "Game/Gameplay/GameTables.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// Index of the once-flag that is set when the first run is over; until then both menus offer fewer
// entries.
constexpr int32_t kFirstRunFlag = 0;
// The title menu uses this one style for its entries, whereas the sliding menu keeps a style per
// entry in order to highlight them.
constexpr int32_t kEntryStyle = 16;

// Shifts both axes by the same amount and keeps the size: {10, 20, 100, 50} moved by 5 becomes
// {15, 25, 100, 50}.
Rect Moved(const Rect& r, float by)
{
    return Rect{r.m_XMin + by, r.m_YMin + by, r.m_Width, r.m_Height};
}

// A menu entry: its shadow moved right and down, the button in a custom style, and its icon
// inside the button. Whether the button reported a click.
bool DrawEntry(const Rect& button, float shadowShift, ZelkoEngine::Texture* shadow, int32_t style, GuiRectSpec* icon,
               ZelkoEngine::Texture* iconTexture)
{
    // Later calls draw over earlier ones, so the order must stay shadow, button, icon.
    GUI::DrawTexture(Moved(button, shadowShift), shadow, 2);
    // The result is held back until the icon is drawn; returning at once would leave the icon out
    // of the pass that reports the click.
    const bool clicked = GUI::Button(button, Empty(), CustomStyleOf(style));
    DrawIconInside(button, icon, iconTexture);
    return clicked;
}

// The play target: the hub once the first run is over, else the introduction.
ManagedString* PlayTarget(OnceFlags* flags)
{
    // The flag is read when the target is asked for, not stored by the screen. Set gives table
    // entry 1, unset gives entry 5.
    return SceneNameTable::Get(Needed(flags)->IsSet(kFirstRunFlag) ? 1 : 5);
}

}

// ---- the title menu ----------------------------------------------------------------------------

void MainMenuScreen::Ctor()
{
    // Created once here; ApplyLayout passes it on to be filled for the device class on each pass.
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
    // OnGUI draws the entries only while menuName holds this text. The field is public, so another
    // value leaves the screen's group empty.
    menuName = NameText(GameNames::MainMenuDefaultName);
}

void MainMenuScreen::Start()
{
    // Needs to come first, because the flags and the overlay are reached through the registry.
    registry = FindRegistry();
    onceFlags = ComponentOf<OnceFlags>(Needed(registry)->GetOnceFlagsObject());
    loadingOverlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
    shadowOffset = ScreenSizeHelper::GetClassSize();
}

void MainMenuScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
    static constexpr int32_t kShadowOffsets[4] = {5, 10, 20, 20};
    // Replaces the value from Start on every pass, so the shadow follows the device class: 5 for
    // class 0, 10 for class 1 and 20 for classes 2 and 3. The class must be 0 to 3.
    shadowOffset = kShadowOffsets[ScreenSizeHelper::GetDeviceClass()];
}

void MainMenuScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // Compared by content, so an equal text in another string object also matches.
    if (System::StringOperations::Equals(menuName, NameText(GameNames::MainMenuDefaultName)))
    {
        const Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kPanel), screen);
        GUI::PushGroup(panel);
        // Read once for the whole pass, so that the play button's place, its shadow and the
        // visibility of entry 2 agree with each other.
        const bool firstRunOver = Needed(onceFlags)->IsSet(kFirstRunFlag);
        const float offset = float(shadowOffset);
        // Play has its own button slot during the first run, but its icon uses the same descriptor
        // in both cases.
        const Rect play = GuiLayoutHelper::LayoutRect(SlotOf(inUse, firstRunOver ? kPlay : kFirstRunPlay), panel);
        // After the first run the shadow lies a quarter further out: an offset of 10 becomes 12.5.
        // Before it, the plain offset is used.
        if (DrawEntry(play, firstRunOver ? 1.25f * offset : offset, shadowTexture, kEntryStyle, SlotOf(inUse, kPlayIcon), playIcon))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), PlayTarget(onceFlags));

        struct Entry
        {
            int32_t button;
            Texture* icon;
            int32_t target;
        };
        // Each row gives the button slot, the icon and the scene table index. The icon's
        // descriptor is taken from the slot right after the button, so the slot enum has to keep
        // these pairs together.
        const Entry entries[] = {{kEntry2, entry2Icon, 5}, {kEntry3, entry3Icon, 7}, {kEntry4, entry4Icon, 9}};
        for (const Entry& entry : entries)
        {
            // Entry 2 leads to the same table entry, 5, that play uses in the first run, so it is
            // offered only once play leads elsewhere. Entries 3 and 4 are drawn in both cases.
            if (entry.button == kEntry2 && !firstRunOver)
                continue;
            const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(inUse, entry.button), panel);
            if (DrawEntry(button, offset, shadowTexture, kEntryStyle, SlotOf(inUse, entry.button + 1), entry.icon))
            {
                PlayClick();
                StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(entry.target));
            }
        }
        // Ends the panel group so that the quit button and the corner button are placed in screen
        // coordinates.
        GUI::PopGroup();

        const Rect quit = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kQuit), screen);
        // The marker stands in the place of a scene name, so quitting starts the same coroutine as
        // a scene change.
        if (GUI::Button(quit, Empty()))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), NameText(GameNames::QuitMarker));
        DrawIconInside(quit, SlotOf(inUse, kQuitIcon), quitIcon);

        // Placed by fixed numbers instead of a descriptor. With a screen height of 768 it starts
        // at 668 and, being 100 high, ends at the lower edge. It does not scale with the device
        // class.
        const Rect corner{300.0f, float(ZelkoEngine::Screen::get_height() - 100), 120.0f, 100.0f};
        if (GUI::Button(corner, NameText(GameNames::MainMenuCornerCaption)))
        {
            PlayClick();
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(8));
        }
    }
    // Outside the name test because the screen group was pushed before it; push and pop must match
    // on both paths.
    GUI::PopGroup();
}

System::Collections::IEnumerator* MainMenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    // Creates the coroutine without running it, and so does the same method of the other two
    // screens. OnGUI starts it by name, so the registered method name and the GameNames constant
    // must stay equal.
    return ScreenLoadCoroutine<MainMenuScreen>::New(this, target);
}

bool MainMenuScreen::BeginLeaving()
{
    // The first call sets the flag, shows the overlay and plays the sound; a later one gets false
    // before reaching any of these.
    if (busy)
        return false; // an earlier click of this screen is already on its way out
    busy = true;
    Needed(loadingOverlay)->Show(true);
    PlayClick();
    return true;
}

void MainMenuScreen::PlayClick()
{
    PlayOnOwnSource(this, clickClip);
}

// ---- the sliding menu --------------------------------------------------------------------------

void SlidingMenuScreen::Ctor()
{
    // Starting values: half a second per highlight step, six steps to cover the whole step table,
    // and a panel held 500 to the left until Show moves it.
    fastInterval = 13.5f;
    highlightInterval = 0.5f;
    highlightCount = 6;
    panelOffset = -500.0f;
    entryStyles = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), kEntryCount));
}

void SlidingMenuScreen::Start()
{
    // Collected once here; ApplyLayout then only selects among them.
    layouts = ScreenLayout::CollectOf<SlidingMenuLayout>(this);
    registry = FindRegistry();
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    onceFlags = ComponentOf<OnceFlags>(registry->GetOnceFlagsObject());
    loadingOverlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
    shadowOffset = ScreenSizeHelper::GetClassSize();
    // With two steps the highlight alternates between play and entry 1. Entry 1 is not drawn in
    // the first run, so what the player sees is play blinking.
    if (!Needed(onceFlags)->IsSet(kFirstRunFlag))
        highlightCount = 2;
    // A full interval is loaded so that the entries stay plain for that long after the menu
    // appears.
    highlightTimer = highlightInterval;
    for (int32_t i = 0; i < kEntryCount; ++i)
        entryStyles->At<int32_t>(i) = kPlainStyle;
}

// Runs at the start of each OnGUI, so layoutInUse follows the selection and has no value before
// the first pass.
void SlidingMenuScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void SlidingMenuScreen::Show()
{
    // These defaults serve a call made before any layout was selected: the panel then slides from
    // -500 to 0.
    float start = -500.0f;
    float end = 0.0f;
    if (ZelkoEngine::Object::op_Implicit(layoutInUse))
    {
        GuiRectSpec* panel = ScreenLayout::Descriptor(layoutInUse, kPanel);
        // Starting at minus its own width puts the panel just outside the left edge. With a width
        // of 400 and an offsetX of 20 it slides from -400 to 20.
        start = -panel->width;
        end = panel->offsetX;
    }
    // Set at once so that a draw before the tween's first update does not show the panel at its
    // previous position.
    panelOffset = start;
    // The tween reports its value to a method given by name on this game object, so that name must
    // match a registered method.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, start},
                                                  {TweenKeys::To, end},
                                                  {TweenKeys::OnUpdate, GameNames::SlidePanelMethodName},
                                                  {TweenKeys::Easing, 2}}));
    // Opens both Update's highlight cycle and the drawing in OnGUI, which stay idle until now.
    shown = true;
}

// The parameter is an integer, so the panel moves in whole units even though panelOffset is a
// float.
void SlidingMenuScreen::SetPanelOffset(int32_t value)
{
    panelOffset = float(value);
}

void SlidingMenuScreen::UseFastHighlight()
{
    // Takes effect when Update next reloads the timer; a countdown already running keeps its old
    // length.
    highlightInterval = 0.1f;
}

void SlidingMenuScreen::Update()
{
    // The highlight timer stands still while the menu is hidden, so the cycle begins with Show.
    if (!shown)
        return;
    // The step is taken on the update after the timer reaches 0 or less, and each update takes one
    // step at most.
    if (highlightTimer > 0.0f)
    {
        highlightTimer -= ZelkoEngine::Time::get_deltaTime();
        return;
    }
    // Play, entry 1, entry 2, play again, entries 3 and 4; then play with the count restarted.
    static constexpr int32_t kEntryOfStep[] = {0, 1, 2, 0, 3, 4};
    int32_t step = highlightStep + 1;
    int32_t highlighted = 0;
    // With a count of 6, step 5 is followed by 6, which exceeds 5 and so restarts at step 0 on
    // play. A count larger than the table is allowed: with 8, steps 6 and 7 give -1 and highlight
    // nothing.
    if (step > highlightCount - 1)
        step = 0;
    else
        highlighted = step < int32_t(std::size(kEntryOfStep)) ? kEntryOfStep[step] : -1;
    highlightStep = step;
    // Rewriting every style clears the previous highlight in the same loop, so no more than one
    // entry is lit; -1 matches none.
    for (int32_t i = 0; i < kEntryCount; ++i)
        entryStyles->At<int32_t>(i) = i == highlighted ? kHighlightStyle : kPlainStyle;
    highlightTimer = highlightInterval;
}

void SlidingMenuScreen::OnGUI()
{
    // Must precede the next line, which reads the descriptors through layoutInUse.
    ApplyLayout();
    ManagedArrayOf<GuiRectSpec*>* descriptors = layoutInUse->descriptors;
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(descriptors, kScreen));
    GUI::PushGroup(screen);
    if (shown)
    {
        Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(descriptors, kPanel), screen);
        // Only the horizontal position is taken over by the slide; the top, width and height stay
        // as the descriptor gives them. This has to happen before the group is pushed, so that the
        // entries travel with the panel.
        panel.m_XMin = panelOffset;
        GUI::PushGroup(panel);
        const bool firstRunOver = Needed(onceFlags)->IsSet(kFirstRunFlag);
        Texture* const icons[kEntryCount] = {entry0Icon, entry1Icon, entry2Icon, entry3Icon, entry4Icon};
        // Entry 0 has no fixed target, as its click goes to PlayTarget; the -1 is not used as an
        // index.
        static constexpr int32_t kTargets[kEntryCount] = {-1, 5, 7, 8, 9};
        const float offset = float(shadowOffset);
        for (int32_t entry = 0; entry < kEntryCount; ++entry)
        {
            // Play comes first in the loop, so breaking off at entry 1 leaves it as the only
            // button during the first run.
            if (entry > 0 && !firstRunOver)
                break;
            // Buttons and icons alternate from kEntry0 on: entry 3 has its button at kEntry0 + 6
            // and its icon at kEntry0 + 7.
            const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(descriptors, kEntry0 + 2 * entry), panel);
            // The style comes from the array that Update rewrites, which is how the highlight
            // reaches the screen. Play gets the larger shadow in the first run as well, unlike on
            // the title menu.
            if (DrawEntry(button, entry == 0 ? 1.25f * offset : offset, shadowTexture, entryStyles->At<int32_t>(entry),
                          SlotOf(descriptors, kEntry0 + 2 * entry + 1), icons[entry]))
                StartCoroutine(NameText(GameNames::LoadSceneMethodName),
                               entry == 0 ? PlayTarget(onceFlags) : SceneNameTable::Get(kTargets[entry]));
        }
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* SlidingMenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<SlidingMenuScreen>::New(this, target);
}

bool SlidingMenuScreen::BeginLeaving()
{
    // Hands over the shared sound service, where the title menu plays a clip of its own.
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

// ---- the board ---------------------------------------------------------------------------------

void BoardScreen::Start()
{
    registry = FindRegistry();
    // The captions and the back button's text come from this table, so drawing needs Start to have
    // run.
    textTable = Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
}

void BoardScreen::OnGUI()
{
    // This screen has one skin and one layout for all devices, so there is no selection step as on
    // the menus.
    GUI::set_skin(skin);
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(layout, kScreen));
    GUI::PushGroup(screen);
    // The corner is 0, 0 because the pushed group already starts at the screen rectangle; the row
    // panels below do the same.
    GUI::Box(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, Empty(), Needed(GUI::get_skin())->get_box());
    struct Row
    {
        int32_t panel;
        int32_t caption;
        int32_t text;
    };
    // The two rows differ only in their descriptors and in the text field of their caption, 19 or
    // 20.
    for (const Row& row : {Row{kRow1Panel, kRow1Caption, 19}, Row{kRow2Panel, kRow2Caption, 20}})
    {
        const Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(layout, row.panel), screen);
        GUI::PushGroup(panel);
        GUI::Box(Rect{0.0f, 0.0f, panel.m_Width, panel.m_Height}, Empty(), GUI::get_skin()->get_box());
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(layout, row.caption), panel), Needed(textTable)->GetField(row.text),
                   GUI::get_skin()->get_label());
        // Boxes are 60 wide at a step of 70, which leaves gaps of 10: they start at 10, 80, 150
        // and so on, measured from the row's panel.
        for (int32_t k = 0; k < kSlotsPerRow; ++k)
            GUI::Box(Rect{10.0f + 70.0f * float(k), 50.0f, 60.0f, 60.0f}, Empty());
        GUI::PopGroup();
    }
    const Rect back = GuiLayoutHelper::LayoutRect(SlotOf(layout, kBackButton), screen);
    if (GUI::Button(back, Needed(textTable)->GetField(1), GUI::get_skin()->get_button()))
    {
        PlayClick();
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(0));
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* BoardScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<BoardScreen>::New(this, target);
}

bool BoardScreen::BeginLeaving()
{
    // There is no busy flag or overlay here, so each call plays the click and allows leaving.
    PlayClick();
    return true;
}

void BoardScreen::PlayClick()
{
    PlayOnOwnSource(this, clickClip);
}

// ---- the unlock counter ------------------------------------------------------------------------

void UnlockCounterScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void UnlockCounterScreen::Start()
{
    // Looked up once by object name, so the level select object has to exist when Start runs;
    // OnGUI takes its number from there.
    levelSelect = ComponentOf<LevelSelectScreen>(ZelkoEngine::GameObject::Find(NameText(GameNames::LevelSelectObjectName)));
}

void UnlockCounterScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

void UnlockCounterScreen::CopyLayoutToClasses()
{
    // Writes the four listed slots into the first three sets; layout3 is not among the targets.
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kIcon, kBackdrop, kNumber});
}

void UnlockCounterScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // Drawn first to lie behind the number and the icon; a click on it has no effect.
    GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackdrop), screen), Empty(), CustomStyleOf(0));
    // Fetched anew on each pass, so the display follows the level select screen without being
    // notified.
    number = Needed(levelSelect)->GetUnlockCount();
    // The formatter takes a managed object, so the integer is boxed from the field's address
    // first.
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNumber), screen),
               FormatValue(BoxManagedValue(ManagedClassOf<int32_t>::Get(), &number), GameNames::UnlockCountFormat), CustomStyleOf(2));
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), screen), iconTexture, 0);
    GUI::PopGroup();
}

// ---- registration ------------------------------------------------------------------------------

using MainMenuLoadCoroutine = ScreenLoadCoroutine<MainMenuScreen>;
using SlidingMenuLoadCoroutine = ScreenLoadCoroutine<SlidingMenuScreen>;
using BoardLoadCoroutine = ScreenLoadCoroutine<BoardScreen>;
// Each template instance is a class of its own to the runtime and needs a separate registration
// with its own name. The unlock counter starts no scene load and therefore has none.
ZELKO_SCREEN_LOAD_COROUTINE(MainMenuLoadCoroutine, GAME_ASSEMBLY, "MainMenuLoadCoroutine")
ZELKO_SCREEN_LOAD_COROUTINE(SlidingMenuLoadCoroutine, GAME_ASSEMBLY, "SlidingMenuLoadCoroutine")
ZELKO_SCREEN_LOAD_COROUTINE(BoardLoadCoroutine, GAME_ASSEMBLY, "BoardLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(MainMenuScreen, GAME_ASSEMBLY, "", "MainMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(clickClip, kManagedFieldPublic)
    ZELKO_FIELD(playIcon, kManagedFieldPublic)
    ZELKO_FIELD(entry2Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry3Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry4Icon, kManagedFieldPublic)
    ZELKO_FIELD(quitIcon, kManagedFieldPublic)
    ZELKO_FIELD(shadowTexture, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(menuName, kManagedFieldPublic)
    ZELKO_FIELD(shadowOffset, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SlidingMenuScreen, GAME_ASSEMBLY, "", "SlidingMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entry0Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry1Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry2Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry3Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry4Icon, kManagedFieldPublic)
    ZELKO_FIELD(shadowTexture, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(shadowOffset, kManagedFieldPrivate)
    ZELKO_FIELD(highlightTimer, kManagedFieldPrivate)
    ZELKO_FIELD(fastInterval, kManagedFieldPublic)
    ZELKO_FIELD(highlightInterval, kManagedFieldPublic)
    ZELKO_FIELD(highlightStep, kManagedFieldPrivate)
    ZELKO_FIELD(highlightCount, kManagedFieldPublic)
    ZELKO_FIELD(entryStyles, kManagedFieldPrivate)
    ZELKO_FIELD(panelOffset, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(SetPanelOffset, kManagedMethodPublic)
    ZELKO_METHOD(UseFastHighlight, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BoardScreen, GAME_ASSEMBLY, "", "BoardScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(layout, kManagedFieldPublic)
    ZELKO_FIELD(clickClip, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UnlockCounterScreen, GAME_ASSEMBLY, "", "UnlockCounterScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(iconTexture, kManagedFieldPublic)
    ZELKO_FIELD(levelSelect, kManagedFieldPrivate)
    ZELKO_FIELD(number, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(SetNumber, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
