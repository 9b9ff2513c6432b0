#pragma once
// BannerDropScreen draws a cover sized to fill the screen and a banner that drops in with a value
// tween. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Tween/TweenCurves.h"

struct BannerDropScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kCover, kBanner, kSlotCount };
    static constexpr float kDefaultDrop = 200.0f;
    static constexpr TweenEasing kDropEasing = TweenEasing::OutBounce;

    Texture* coverTexture;
    Texture* bannerTexture;
    // layout0 to layout3 (SkinnedScreen): three descriptors per device class, in Slots order
    float bannerY;
    bool shown;

    void Ctor();
    void Update() {}
    void OnGUI();
    void ShowBanner(float duration);
    void SetBannerY(float y) { bannerY = y; }
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
