#pragma once
// The small screens drawn over a running level. PauseScreen draws the pause button while the
// match runs and no hint is up; a click pauses the match (time scale 0), so the button is gone
// from the next GUI event on. StockCountHud shows the three stock counts of the saved progress
// (the second and third only with showAll), the first over its frame animation while that plays.
// FillBarHud draws, once the timed switch makes it visible and while the match runs, a bar whose
// width is the bar descriptor's own width times the fill. ExplosiveBallHud keeps the exploding
// balls of the level in slots (slot 0 for the fused piece of the spawn point, the others reused
// only once their ball is gone) and shows each shown ball's number, with an icon for 1-6, at its
// slot's place while the match runs. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct ExplosiveBall;
struct FrameAnimator;
struct HintBuilder;
struct MatchController;
struct MenuState;
struct SceneRegistry;
struct SoundEffects;

struct PauseScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kButton, kIcon, kSlotCount };

    ZELKO_INLINE_SETS()
    ZelkoEngine::Texture* pauseIcon;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    MenuState* menuState;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    ZELKO_MANAGED_CLASS();
};

struct StockCountLayout : ScreenLayout
{
    ZELKO_MANAGED_CLASS();
};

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

struct FillBarHud : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kBackground, kBar, kSlotCount };

    ZELKO_INLINE_SETS()
    ZelkoEngine::Texture* backgroundTexture;
    ZelkoEngine::Texture* barTexture;
    bool visible;
    float fill;
    SceneRegistry* registry;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetFill(float fraction) { fill = fraction; }
    void SetVisible(bool shown) { visible = shown; }
    bool IsVisible() { return visible; }
    ZELKO_MANAGED_CLASS();
};

struct ExplosiveBallList : ManagedList<ExplosiveBall*>
{
    ZELKO_MANAGED_CLASS();
};

struct ExplosiveBallHud : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kSlot, kButton, kLabel, kFrame, kIcon, kSlotCount };
    static constexpr int32_t kValueIcons = 6;

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2; // also device class 3, with its own set
    InLevelScreens::Layout* layout0;
    InLevelScreens::Layout* layout1;
    InLevelScreens::Layout* layout2;
    InLevelScreens::Layout* layout3;
    InLevelScreens::Layout* inUse;
    ZelkoEngine::Texture* frameTexture;
    ManagedArrayOf<ZelkoEngine::Texture*>* valueIcons; // the icons of the values 1-6
    float spacing;
    ExplosiveBallList* balls; // position 0 for slot mode 1, the others for slot mode 0
    SceneRegistry* registry;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void Register(ExplosiveBall* ball);
    ZELKO_MANAGED_CLASS();
};
