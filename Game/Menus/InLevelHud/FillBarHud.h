#pragma once
// FillBarHud draws, once the timed switch makes it visible and while the match runs, a bar whose
// width is the bar descriptor's own width times the fill. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MatchController;
struct SceneRegistry;

struct FillBarHud : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kBackground, kBar, kSlotCount };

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
