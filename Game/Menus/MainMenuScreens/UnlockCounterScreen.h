#pragma once
// Shows the level-select screen's unlock count beside its icon, laid out per device class. Main
// thread, in OnGUI.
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
