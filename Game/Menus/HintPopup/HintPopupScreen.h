#pragma once
// HintPopupScreen (one per scene, found by name) draws the hint that is shown and keeps the shared
// menu mode at 1 meanwhile, so no second hint and no back button shows. Main thread.
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct MenuState;
struct SceneRegistry;
struct ThemeEntryList;

struct HintPopupScreen : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;
    static constexpr int32_t kSlots = 4; // screen, panel, label, picture

    Texture* defaultIcon;
    Texture* defaultFrame;
    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2; // also device class 3
#define ZELKO_HINT_LAYOUT_SET(CLASS) GuiRectSpec* screen##CLASS; GuiRectSpec* panel##CLASS; GuiRectSpec* label##CLASS; GuiRectSpec* picture##CLASS;
    ZELKO_HINT_LAYOUT_SET(0)
    ZELKO_HINT_LAYOUT_SET(1)
    ZELKO_HINT_LAYOUT_SET(2)
    ZELKO_HINT_LAYOUT_SET(3)
    ZELKO_HINT_LAYOUT_SET(InUse)
#undef ZELKO_HINT_LAYOUT_SET
    bool shown;
    ManagedString* text;
    Texture* frameTexture;
    Texture* iconTexture;
    int32_t themeId;
    ThemeEntryList* themeEntries;
    SceneRegistry* registry;
    MenuState* menuState;

    void Ctor();
    void Start();
    void Update() {}
    void SetPopup(bool show, ManagedString* text, int32_t themeId, Texture* frame);
    void SetShown(bool show);
    bool IsShown() { return shown; }
    void RefreshIcon();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
