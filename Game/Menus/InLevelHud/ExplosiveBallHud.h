#pragma once
// ExplosiveBallHud keeps the exploding balls of the level in slots (slot 0 for the fused piece of
// the spawn point, the others reused only once their ball is gone) and shows each shown ball's
// number, with an icon for 1-6, at its slot's place while the match runs. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/InLevelHud/ExplosiveBallList.h"

struct ExplosiveBall;
struct MatchController;
struct SceneRegistry;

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
