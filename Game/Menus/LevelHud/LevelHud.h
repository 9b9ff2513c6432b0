#pragma once
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct MatchController;
struct SceneRegistry;

// The heads-up display of a level: the ball counter with its caption, two fixed textures and the
// state icon of the first ball, which shrinks with the time its state has left. Only the group
// is drawn while the match is paused or over. The ball spawner writes the counter, the first
// ball picks, shows and sizes the icon.
struct LevelHud : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot
    {
        kGroup,
        kButton,
        kCounter,
        kFirstTexture,
        kSecondTexture,
        kIcon,
        kSlotCount
    };

    ZelkoEngine::Texture* firstTexture;
    ZelkoEngine::Texture* secondTexture;
    ManagedArrayOf<ZelkoEngine::Texture*>* icons;
    ZelkoEngine::Texture* currentIcon;
    // layout0 to layout3 (SkinnedScreen): six descriptors per device class
    int32_t ballCount;
    bool iconVisible;
    float baseIconWidth;
    float baseIconHeight;
    SceneRegistry* registry;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void ApplyLayout();
    void OnGUI();
    void SetBallCount(int32_t count) { ballCount = count; }
    void AddToBallCount(int32_t count) { ballCount += count; }
    // No bound: the count may go below 0.
    void SubtractFromBallCount(int32_t count) { ballCount -= count; }
    void SelectIcon(int32_t index);
    void SetIconVisible(bool visible) { iconVisible = visible; }
    bool IsIconVisible() { return iconVisible; }
    // The icon's height follows the fraction of the state time left, its width stays between
    // 0.6 and 1 of its base width.
    void SetMeter(float fraction);
    void CopyLayoutToClasses();
    ZELKO_MANAGED_CLASS();
};
