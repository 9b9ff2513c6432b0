#pragma once
// The pager of the menu scenes: its arrows step the rail camera and the paged screens one page,
// with a back button while no hint is up; laid out per device class. Main thread, in OnGUI.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct LoadingOverlay;
struct MenuState;
struct NoticePanelScreen;
struct RailCamera;
struct SceneRegistry;
struct SoundEffects;
struct TextPagesScreen;

struct PagerScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kPreviousButton, kPreviousIcon, kNextButton, kNextIcon, kBackButton, kBackIcon, kSlotCount };

    ZelkoEngine::Texture* previousIcon;
    ZelkoEngine::Texture* nextIcon;
    ZelkoEngine::Texture* backIcon;
    RailCamera* railCamera;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    MenuState* menuState;
    LoadingOverlay* loadingOverlay;
    TextPagesScreen* textPages;     // null when the scene has none
    NoticePanelScreen* noticePanel; // null when the scene has none
    bool busy;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};
