#pragma once
// The screens of the title scene: the title menu (play, up to three more entries, quit and a corner
// button, the later entries once the first-run flag is set), its sliding variant (the entries in a
// panel that slides in and highlights one entry after the other), the board of two empty rows with
// a back button, and the unlock counter beside its icon. Each lays itself out per device class and
// leaves the scene through its own load coroutine; the first click of the two menus wins until the
// scene ends. Main thread.
#include "Game/Menus/ScreenLayout.h"
#include "Game/Menus/ScreenLoadCoroutine.h"
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct LevelSelectScreen;

struct UnlockCounterScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot
    {
        kScreen,
        kIcon,
        kBackdrop,
        kNumber,
        kSlotCount
    };

    ZelkoEngine::Texture* iconTexture;
    LevelSelectScreen* levelSelect;
    int32_t number;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetNumber(int32_t value) { number = value; }
    ZELKO_MANAGED_CLASS();
};
