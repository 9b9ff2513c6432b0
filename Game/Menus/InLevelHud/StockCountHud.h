#pragma once
// StockCountHud shows the three stock counts of the saved progress (the second and third only with
// showAll), the first over its frame animation while that plays. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct FrameAnimator;
struct HintBuilder;
struct SceneRegistry;

struct StockCountHud : ZelkoEngine::MonoBehaviour
{
    // screen; then per count (A, B, C) its group, button and icon
    enum Slot { kScreen, kGroupA, kButtonA, kIconA, kSlotCount = kGroupA + 9 };

    ZelkoEngine::Texture* iconA;
    ZelkoEngine::Texture* iconB;
    ZelkoEngine::Texture* iconC;
    bool showAll;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    HintBuilder* hints;
    FrameAnimator* animator;

    void Ctor() { showAll = true; }
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void PlayAnimation();
    ZELKO_MANAGED_CLASS();
};
