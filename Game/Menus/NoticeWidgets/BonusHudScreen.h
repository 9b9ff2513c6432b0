#pragma once
// BonusHudScreen shows the exploding ball's bonus while the ball lives and the collected total
// after it. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct BonusPrize;
struct ExplosiveBall;
struct HintBuilder;
struct SceneRegistry;

struct BonusHudScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kIconA, kBonusButton, kIconB, kCaptionButton, kIconA2, kTotalButton, kCollectButton, kSlotCount };

    ZelkoEngine::Texture* iconA;
    ZelkoEngine::Texture* iconB;
    ManagedArrayOf<ZelkoEngine::Texture*>* valueIcons; // the icons of the values 1-6
    BonusPrize* prize;
    ExplosiveBall* ball; // stored by the exploding ball while it exists
    int32_t value;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    HintBuilder* hints;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
