/*
 * Draws one icon button that leads to the bonus world scene. Start collects the layouts and finds
 * the sound and overlay services; OnGUI selects a layout, draws the button and, on a press, starts
 * the load coroutine by method name with the scene's name as its argument. LoadSceneAfterClick
 * creates that coroutine, and BeginLeaving supplies the busy flag, overlay and sound for the
 * departure.
 */
#include "Game/Menus/SmallMenuScreens/SingleButtonScreen.h"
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
#include "Game/Menus/SmallMenuScreens/PagerScreen.h"
#include "Game/Menus/SmallMenuScreens/PlayerNameCard.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/SmallMenuScreens/SmallMenuScreensHelpers.h"
#include "Game/Menus/SmallMenuScreens/SoundButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/StatisticsScreen.h"
#include "Game/Menus/SmallMenuScreens/TimedBannerScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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

// The registry has to be found before the two services that are looked up through it. Neither
// service is used in OnGUI; both are kept for BeginLeaving.
void SingleButtonScreen::Start()
{
    layouts = ScreenLayout::CollectOf<SingleButtonLayout>(this);
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
}

// Runs at the top of each OnGUI pass, so a different selection takes effect before anything is
// drawn. It needs the layouts collected in Start.
void SingleButtonScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void SingleButtonScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    // Placed relative to the screen's group, which is open at this point; the same rectangle then
    // serves the button and its icon, so the two move together when the layout changes.
    const Rect button = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kButton), screen);
    // The button is offered in every menu mode, and a press is not checked against busy here. A
    // second press can therefore start a second coroutine, and the check is left to BeginLeaving.
    if (GUI::Button(button, Empty()))
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kBonusWorld));
    // The icon comes after the button so that it is drawn over it, and before PopGroup because its
    // rectangle is relative to the group.
    DrawIconInside(button, ScreenLayout::Descriptor(layoutInUse, kIcon), icon);
    GUI::PopGroup();
}

// Makes a new coroutine object for each call, tied to this screen and the given scene name. The
// method is listed in the class table below, where a start by name can find it; renaming it means
// keeping the name used in OnGUI in agreement.
System::Collections::IEnumerator* SingleButtonScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<SingleButtonScreen>::New(this, target);
}

// The flag belongs to the screen, so it is shared by all coroutines started from it. This method
// is not in the class table and is reached from native code only.
bool SingleButtonScreen::BeginLeaving()
{
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

using SingleButtonLoadCoroutine = ScreenLoadCoroutine<SingleButtonScreen>;

// Registers this screen's own instance of the template; its managed name differs from that of the
// pager's instance, so the two classes stay distinct in the same assembly.
ZELKO_SCREEN_LOAD_COROUTINE(SingleButtonLoadCoroutine, GAME_ASSEMBLY, "SingleButtonLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(SingleButtonScreen, GAME_ASSEMBLY, "", "SingleButtonScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
