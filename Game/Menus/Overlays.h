#pragma once
// The screens that sit over a scene rather than being menus. ExitZonePopup is the popup of a
// level's exit zone: showing it opens a menu (mode 1), hiding it closes the menu only when it was
// shown; its continue button records the level and returns to the world map (form A).
// BannerDropScreen draws a cover sized to fill the screen and a banner that drops in with a
// value tween. RandomThemeScreen shows the picture of a random theme entry and spawns one random
// popup prefab styled with that entry (nothing with no prefabs; the picture stays the scene's
// with no theme entries). PointsLabelScreen shows the level's points while the match runs and
// no menu is open. AnimatedOverlayScreen draws its frame animator's current frame while it is
// switched on, at the lowest depth of the screens. Main thread.
#include "Game/Menus/ScreenNavigation.h"

struct FrameAnimator;
struct LevelResults;
struct MatchController;
struct MenuState;
struct ThemeAssets;
struct SceneRegistry;
struct TextTable;

struct ExitZonePopup : MenuScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slot { kScreen, kBox, kTitle, kPicture, kContinue, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0; // five descriptors per device class, in Slot order
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    bool visible;
    Texture* pictureTexture;
    Texture* backdropTexture;
    SceneRegistry* registry;
    MenuState* menuState;
    TextTable* texts;
    LevelResults* levelResults;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void SetVisible(bool show);
    void ApplyLayout();
    // The exit zone's call.
    void SetFocus(bool focus) { SetVisible(focus); }
    ZELKO_MANAGED_CLASS();
};
using FocusScreen = ExitZonePopup;

struct BannerDropScreen : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kCover, kBanner, kSlotCount };
    static constexpr float kDefaultDrop = 200.0f;
    static constexpr int32_t kDropEasing = 24;

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Texture* coverTexture;
    Texture* bannerTexture;
    Layout* layout0; // three descriptors per device class, in Slots order
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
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

struct RandomThemeLayoutSet : ScreenLayoutSet
{
    ZELKO_MANAGED_CLASS();
};

struct RandomThemeScreen : ZelkoEngine::MonoBehaviour
{
    enum Slots { kScreen, kPicture };

    ManagedArrayOf<ZelkoEngine::GameObject*>* prefabs;
    ScreenLayoutSets* sets;
    ZelkoEngine::Texture* pictureTexture;
    SceneRegistry* registry;
    ThemeAssets* themeAssets;

    void Start();
    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};

struct PointsLabelScreen : ZelkoEngine::MonoBehaviour
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kLabel, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0; // two descriptors per device class
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    int32_t points;
    MatchController* match;
    SceneRegistry* registry;
    MenuState* menuState;
    TextTable* texts;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void SetPoints(int32_t value) { points = value; }
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};

struct AnimatedOverlayScreen : ZelkoEngine::MonoBehaviour
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kImage, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    ZelkoEngine::Texture* currentFrame;
    Layout* layout0; // two descriptors per device class
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    bool shown;

    void Ctor();
    void Update() {}
    void OnGUI();
    // Switches the overlay and the frame animator on the same object on or off.
    void SetShown(bool show);
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
