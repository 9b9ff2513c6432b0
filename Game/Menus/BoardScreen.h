#pragma once
// The screens of the title scene: the title menu (play, up to three more entries, quit and a corner
// button, the later entries once the first-run flag is set), its sliding variant (the entries in a
// panel that slides in and highlights one entry after the other), the board of two empty rows with
// a back button, and the unlock counter beside its icon. Each lays itself out per device class and
// leaves the scene through its own load coroutine; the first click of the two menus wins until the
// scene ends. Main thread.
#include "Game/Menus/ScreenLayout.h"
#include "Game/Menus/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct GUISkin;
}
struct GuiRectSpec;
struct SceneRegistry;
struct TextTable;

struct BoardScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot
    {
        kScreen,
        kRow1Panel,
        kRow1Caption,
        kRow2Panel,
        kRow2Caption,
        kUnused,
        kBackButton,
        kSlotCount
    };
    static constexpr int32_t kSlotsPerRow = 7;

    ZelkoEngine::GUISkin* skin;
    ManagedArrayOf<GuiRectSpec*>* layout;
    ZelkoEngine::AudioClip* clickClip;
    SceneRegistry* registry;
    TextTable* textTable;

    void Start();
    void Update() {}
    void OnGUI();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // Clicks on the screen's own audio source; the board has no busy flag and no overlay.
    bool BeginLeaving();
    void PlayClick();
    ZELKO_MANAGED_CLASS();
};
