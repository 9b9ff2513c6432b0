#pragma once
// The title menu: play, up to three more entries (once the first-run flag is set), quit and a
// corner button, laid out per device class; the first click wins until the scene ends. Main
// thread, in OnGUI and its load coroutine.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct GUISkin;
}
struct GuiRectSpec;
struct LoadingOverlay;
struct OnceFlags;
struct SceneRegistry;

struct MainMenuScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot
    {
        kScreen,
        kPanel,
        kPlay,
        kFirstRunPlay,
        kPlayIcon,
        kEntry2, // entry n's button at kEntry2 + 2 (n - 2), its icon in the slot after it
        kEntry2Icon,
        kEntry3,
        kEntry3Icon,
        kEntry4,
        kEntry4Icon,
        kQuit,
        kQuitIcon,
        kSlotCount
    };

    // layout0 to layout3 (SkinnedScreen): thirteen descriptors per device class
    ZelkoEngine::AudioClip* clickClip; // played on the screen's own audio source
    Texture* playIcon;
    Texture* entry2Icon;
    Texture* entry3Icon;
    Texture* entry4Icon;
    Texture* quitIcon;
    Texture* shadowTexture;
    SceneRegistry* registry;
    OnceFlags* onceFlags;
    LoadingOverlay* loadingOverlay;
    ManagedString* menuName; // the menu is drawn only while it keeps its default
    int32_t shadowOffset;
    bool busy;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // The load coroutine's first step: false while an earlier click already leaves.
    bool BeginLeaving();
    void PlayClick();
    ZELKO_MANAGED_CLASS();
};
