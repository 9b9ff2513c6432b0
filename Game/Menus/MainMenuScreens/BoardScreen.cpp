#include "Game/Menus/MainMenuScreens/BoardScreen.h"
#include <cstring>
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreensHelpers.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/MainMenuScreens/SlidingMenuScreen.h"
#include "Game/Menus/MainMenuScreens/UnlockCounterScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using namespace MainMenuScreensHelpers;

void BoardScreen::Start()
{
    registry = FindRegistry();
    textTable = TextTableOf(registry);
}

void BoardScreen::OnGUI()
{
    GUI::set_skin(skin);
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(layout, kScreen));
    GUI::PushGroup(screen);
    GUI::Box(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, Empty(), Needed(GUI::get_skin())->get_box());
    struct Row
    {
        int32_t panel;
        int32_t caption;
        int32_t text;
    };
    for (const Row& row : {Row{kRow1Panel, kRow1Caption, 19}, Row{kRow2Panel, kRow2Caption, 20}})
    {
        const Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(layout, row.panel), screen);
        GUI::PushGroup(panel);
        GUI::Box(Rect{0.0f, 0.0f, panel.m_Width, panel.m_Height}, Empty(), GUI::get_skin()->get_box());
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(layout, row.caption), panel), Needed(textTable)->GetField(row.text),
                   GUI::get_skin()->get_label());
        for (int32_t k = 0; k < kSlotsPerRow; ++k)
            GUI::Box(Rect{10.0f + 70.0f * float(k), 50.0f, 60.0f, 60.0f}, Empty());
        GUI::PopGroup();
    }
    const Rect back = GuiLayoutHelper::LayoutRect(SlotOf(layout, kBackButton), screen);
    if (GUI::Button(back, Needed(textTable)->GetField(1), GUI::get_skin()->get_button()))
    {
        PlayClick();
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kMainMenu));
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* BoardScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<BoardScreen>::New(this, target);
}

bool BoardScreen::BeginLeaving()
{
    PlayClick();
    return true;
}

void BoardScreen::PlayClick()
{
    PlayOnOwnSource(this, clickClip);
}

using BoardLoadCoroutine = ScreenLoadCoroutine<BoardScreen>;

ZELKO_SCREEN_LOAD_COROUTINE(BoardLoadCoroutine, GAME_ASSEMBLY, "BoardLoadCoroutine")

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
