#pragma once
// LoadingOverlay is the full-screen screen a button shows between its click and the scene load:
// once shown (nothing hides it; the scene ends it) it draws at GUI depth -3 a button taking the
// touches, the background, the localized caption and the animator's current texture. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct SceneRegistry;
struct TextTable;

struct LoadingOverlay : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kCaption, kAnimation, kSlotCount };

    ZelkoEngine::Texture* background;
    // layout0 to layout3 (SkinnedScreen): screen, caption and animation descriptors per device class
    SceneRegistry* registry;
    TextTable* textTable; // the current language's
    bool isShown;

    void Ctor();
    void Start();
    void Update() {}
    // Shows the overlay (with true, as every caller passes) and starts the animation either way.
    void Show(bool shown);
    void ApplyLayout();
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
