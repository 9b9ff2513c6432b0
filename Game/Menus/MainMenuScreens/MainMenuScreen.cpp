#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include <cstring>
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MainMenuScreens/BoardScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreensHelpers.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/MainMenuScreens/SlidingMenuScreen.h"
#include "Game/Menus/MainMenuScreens/UnlockCounterScreen.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/OnceFlags.h"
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

namespace
{
constexpr int32_t kEntryStyle = 16;
}

void MainMenuScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
    menuName = NameText(GameNames::MainMenuDefaultName);
}

void MainMenuScreen::Start()
{
    registry = FindRegistry();
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    shadowOffset = ScreenSizeHelper::GetClassSize();
}

void MainMenuScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
    static constexpr int32_t kShadowOffsets[4] = {5, 10, 20, 20};
    shadowOffset = kShadowOffsets[ScreenSizeHelper::GetDeviceClass()];
}

void MainMenuScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    if (System::StringOperations::Equals(menuName, NameText(GameNames::MainMenuDefaultName)))
    {
        const Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kPanel), screen);
        GUI::PushGroup(panel);
        const bool firstRunOver = Needed(onceFlags)->IsSet(kFirstRunFlag);
        const float offset = float(shadowOffset);
        const Rect play = GuiLayoutHelper::LayoutRect(SlotOf(inUse, firstRunOver ? kPlay : kFirstRunPlay), panel);
        if (DrawEntry(play, firstRunOver ? 1.25f * offset : offset, shadowTexture, kEntryStyle, SlotOf(inUse, kPlayIcon), playIcon))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), PlayTarget(onceFlags));

        struct Entry
        {
            int32_t button;
            Texture* icon;
            SceneNameTable::SceneEntry target;
        };
        const Entry entries[] = {{kEntry2, entry2Icon, SceneNameTable::kIntroduction},
                                 {kEntry3, entry3Icon, SceneNameTable::kShop},
                                 {kEntry4, entry4Icon, SceneNameTable::kInformation}};
        for (const Entry& entry : entries)
        {
            if (entry.button == kEntry2 && !firstRunOver)
                continue;
            const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(inUse, entry.button), panel);
            if (DrawEntry(button, offset, shadowTexture, kEntryStyle, SlotOf(inUse, entry.button + 1), entry.icon))
            {
                PlayClick();
                StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(entry.target));
            }
        }
        GUI::PopGroup();

        const Rect quit = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kQuit), screen);
        if (GUI::Button(quit, Empty()))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), NameText(GameNames::QuitMarker));
        DrawIconInside(quit, SlotOf(inUse, kQuitIcon), quitIcon);

        const Rect corner{300.0f, float(ZelkoEngine::Screen::get_height() - 100), 120.0f, 100.0f};
        if (GUI::Button(corner, NameText(GameNames::MainMenuCornerCaption)))
        {
            PlayClick();
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kAchievements));
        }
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* MainMenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<MainMenuScreen>::New(this, target);
}

bool MainMenuScreen::BeginLeaving()
{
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

using MainMenuLoadCoroutine = ScreenLoadCoroutine<MainMenuScreen>;

ZELKO_SCREEN_LOAD_COROUTINE(MainMenuLoadCoroutine, GAME_ASSEMBLY, "MainMenuLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(MainMenuScreen, GAME_ASSEMBLY, "", "MainMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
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
