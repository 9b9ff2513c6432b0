/*
 * Draws two arrows and a back button and turns their presses into page steps or a scene change.
 * Start caches the services found through the registry; OnGUI then re-applies the layout, draws
 * the arrows inside the screen's group and the back button outside it. An arrow press is handled
 * on the spot, while a back press starts a coroutine by method name, which LoadSceneAfterClick
 * creates for the target scene. railCamera is a public field that no method here sets.
 */
#include "Game/Menus/SmallMenuScreens/PagerScreen.h"
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/PathRiders/RailCamera.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/SmallMenuScreens/BannerHideCoroutine.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/SmallMenuScreens/TextPagesScreen.h"
#include "Game/Menus/SmallMenuScreens/PlayerNameCard.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/SmallMenuScreens/SingleButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/SmallMenuScreensHelpers.h"
#include "Game/Menus/SmallMenuScreens/SoundButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/StatisticsScreen.h"
#include "Game/Menus/SmallMenuScreens/TimedBannerScreen.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;

namespace
{
// The component of the registry object when the scene has that object, else null.
template<class T>
T* OptionalComponentOf(ZelkoEngine::GameObject* holder)
{
    // The holder is tested first, so GetComponent is not called on an object the scene lacks.
    return ZelkoEngine::Object::op_Implicit(holder) ? holder->GetComponent<T>() : nullptr;
}
}

// Gives inUse one entry per Slot, 7 in all, before a layout is applied. ApplyLayout passes the
// same array together with kSlotCount, so a new slot has to go into the enum before kSlotCount to
// be counted in both places.
void PagerScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

// The registry has to be found first, as each later lookup goes through it. textPages and
// noticePanel may stay null and are tested at each use; soundEffects and menuState are taken
// through Needed instead.
void PagerScreen::Start()
{
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    textPages = OptionalComponentOf<TextPagesScreen>(registry->GetTextPagesObject());
    noticePanel = OptionalComponentOf<NoticePanelScreen>(registry->GetNoticePanelObject());
}

// The two lists run in the same order, skin0 with layout0 up to skin3 with layout3, so an edit to
// one needs the same edit to the other.
void PagerScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

// Hands over slots 0, 1, 3 and 5, the screen and the three buttons. The icon slots 2, 4 and 6 are
// not in the list, and layout3 is not among the layouts passed.
void PagerScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kPreviousButton, kNextButton, kBackButton});
}

void PagerScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    const Rect previous = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kPreviousButton), screen);
    if (GUI::Button(previous, Empty()))
    {
        Needed(soundEffects)->PlayClick();
        // One press moves the camera, the text pages and the notice panel by one step each, so
        // that they stay in step. The camera is required; the two paged screens are skipped when
        // the scene has none.
        Needed(railCamera)->Previous();
        if (ZelkoEngine::Object::op_Implicit(textPages))
            textPages->Previous();
        if (ZelkoEngine::Object::op_Implicit(noticePanel))
            noticePanel->PreviousPage();
    }
    // Drawn after its button, which has no text of its own, so the icon lies on top of it.
    DrawIconInside(previous, SlotOf(inUse, kPreviousIcon), previousIcon);
    const Rect next = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNextButton), screen);
    if (GUI::Button(next, Empty()))
    {
        Needed(soundEffects)->PlayClick();
        // Mirrors the previous arrow. A further paged screen has to be added to both branches, or
        // it would drift from the camera in one direction.
        Needed(railCamera)->Next();
        if (ZelkoEngine::Object::op_Implicit(textPages))
            textPages->Next();
        if (ZelkoEngine::Object::op_Implicit(noticePanel))
            noticePanel->NextPage();
    }
    DrawIconInside(next, SlotOf(inUse, kNextIcon), nextIcon);
    // Closing the group before the mode test keeps push and pop balanced whether or not the back
    // button is drawn.
    GUI::PopGroup();
    // The mode is read on each pass, so the back button comes and goes with it, while the arrows
    // stay in every mode.
    if (Needed(menuState)->GetMode() == 0)
    {
        // Drawn outside the screen's group: the rectangle counts from the screen's origin.
        const Rect back = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackButton), screen);
        // Unlike the arrows, this branch neither plays the click nor tests busy itself;
        // BeginLeaving passes both the flag and the sound service on.
        if (GUI::Button(back, Empty()))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kMainMenu));
        DrawIconInside(back, SlotOf(inUse, kBackIcon), backIcon);
    }
}

System::Collections::IEnumerator* PagerScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<PagerScreen>::New(this, target);
}

// busy lives on the screen and not in the coroutine, so two coroutines started by two quick
// presses meet the same flag.
bool PagerScreen::BeginLeaving()
{
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

using PagerLoadCoroutine = ScreenLoadCoroutine<PagerScreen>;

// Each screen's instance of the coroutine template is a type of its own and is registered under
// its own managed name.
ZELKO_SCREEN_LOAD_COROUTINE(PagerLoadCoroutine, GAME_ASSEMBLY, "PagerLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(PagerScreen, GAME_ASSEMBLY, "", "PagerScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(previousIcon, kManagedFieldPublic)
    ZELKO_FIELD(nextIcon, kManagedFieldPublic)
    ZELKO_FIELD(backIcon, kManagedFieldPublic)
    ZELKO_FIELD(railCamera, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(textPages, kManagedFieldPrivate)
    ZELKO_FIELD(noticePanel, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
