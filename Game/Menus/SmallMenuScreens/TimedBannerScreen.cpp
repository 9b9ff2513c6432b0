/*
 * Draws a framed caption until a coroutine ends its display. Start gathers the layouts and the
 * text table and then starts the routine made by HideLater, which holds a reference back to this
 * screen. OnGUI tests the shown flag first and, while it is set, selects the layout for each
 * drawing and places the frame and the caption by it. The flag is the one piece of state that
 * decides whether something is drawn.
 */
#include "Game/Menus/SmallMenuScreens/TimedBannerScreen.h"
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
#include "Game/Menus/SmallMenuScreens/SingleButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/SmallMenuScreensHelpers.h"
#include "Game/Menus/SmallMenuScreens/SoundButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/StatisticsScreen.h"
#include "Game/Names/GameAssembly.h"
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

// The routine is started last, when the layouts and the text table are in place: StartCoroutine
// runs a routine up to its first yield at once, before Start returns.
void TimedBannerScreen::Start()
{
    layouts = ScreenLayout::CollectOf<TimedBannerLayout>(this);
    registry = FindRegistry();
    textTable = TextTableOf(registry);
    StartCoroutine(HideLater());
}

// Selects from the layouts Start collected, so Start has to run first. OnGUI calls it for each
// drawing, so the choice is not kept from one drawing to the next.
void TimedBannerScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

// With the flag off it returns before the layout, the skin or the text table is touched, so a
// hidden banner needs none of them.
void TimedBannerScreen::OnGUI()
{
    if (!shown)
        return;
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    // Drawn before the group is pushed, because the rectangle is in the coordinates outside the
    // group. Inside it the origin is the group's own corner, and the frame would be shifted by the
    // screen's position.
    GUI::Box(screen, Empty(), Needed(GUI::get_skin())->get_box());
    GUI::PushGroup(screen);
    // The result of the button is dropped, so a click on the caption does nothing here; the
    // control serves to draw text in the notice style. The text is read from the table at each
    // drawing and not cached.
    GUI::Button(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kCaption), screen), Needed(textTable)->GetField(23),
                CustomStyleOf(SkinStyle::Notice));
    GUI::PopGroup();
}

// Only builds the routine and returns it; nothing waits or hides in this call. The caller must
// pass the result to StartCoroutine, as Start does, for the banner to go away.
System::Collections::IEnumerator* TimedBannerScreen::HideLater()
{
    auto* routine = static_cast<BannerHideCoroutine*>(AllocateManagedObject(&BannerHideCoroutine::s_ManagedClass));
    // Has to be set before the routine is first stepped, since this is the link by which it
    // reaches the banner.
    routine->screen = this;
    // The cast changes only the type and keeps the address, so the runtime gets the very object
    // allocated above.
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Ctor is what switches the banner on, so it must stay registered as ".ctor" for objects the
// runtime creates.
ZELKO_BEGIN_MANAGED_CLASS(TimedBannerScreen, GAME_ASSEMBLY, "", "TimedBannerScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(HideLater, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
