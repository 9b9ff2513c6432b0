/*
 * Draws a captioned card with the player's name and takes no input. The constructor and Start
 * prepare the name, and OnGUI shows it only in menu mode 0 and only when it is not empty. The
 * layouts are collected once in Start, but the one in use is selected again on each OnGUI pass.
 */
#include "Game/Menus/SmallMenuScreens/PlayerNameCard.h"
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
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/SmallMenuScreens/SingleButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/SmallMenuScreensHelpers.h"
#include "Game/Menus/SmallMenuScreens/SoundButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/StatisticsScreen.h"
#include "Game/Menus/SmallMenuScreens/TimedBannerScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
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

// Starts with an empty name, which OnGUI treats as nothing to show until Start has read the
// settings.
void PlayerNameCard::Ctor()
{
    playerName = Empty();
}

// The order matters: the registry comes before the services, and progress before the settings are
// read from it. The name is taken from ExtraText once, so a later change of that setting does not
// reach the card unless Start runs again.
void PlayerNameCard::Start()
{
    layouts = ScreenLayout::CollectOf<PlayerNameCardLayout>(this);
    registry = FindRegistry();
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    textTable = TextTableOf(registry);
    playerName = Needed(Needed(progress)->GetSettings())->ExtraText;
}

// Selects from what Start collected, so layouts has to be filled before the first call.
void PlayerNameCard::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void PlayerNameCard::OnGUI()
{
    ApplyLayout();
    // Leaves before PushGroup, so no group stays open when the card is hidden. The layout has
    // already been selected by then, which keeps layoutInUse current even while nothing is drawn.
    if (Needed(menuState)->GetMode() != 0 || System::StringOperations::IsNullOrEmpty(playerName))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    // Inside the group, coordinates count from the group's corner, hence the zero origin. For a
    // screen at 100, 50 of size 300 by 80, the box is 0, 0, 300, 80 and fills it exactly; using
    // the screen's own position would shift it by another 100 and 50.
    GUI::Box(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, Empty());
    // The caption is fetched from the text table on each draw, while the name below is the copy
    // kept since Start. Both are drawn after the box, so they lie on top of it.
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kCaption), screen), Needed(textTable)->GetField(6),
               CustomStyleOf(SkinStyle::Value));
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kName), screen), playerName, CustomStyleOf(SkinStyle::Name));
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(PlayerNameCard, GAME_ASSEMBLY, "", "PlayerNameCard", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(playerName, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
