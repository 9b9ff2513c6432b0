#pragma once
// Moves the long text of the current language from below the screen to above it at constant speed
// by a value tween, and leaves it there. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct LocalizedTexts;
struct SceneRegistry;

struct ScrollingTextScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kBackground, kText, kSlotCount };

    ZelkoEngine::Texture* background;
    float textY;
    bool textShown;
    SceneRegistry* registry;
    LocalizedTexts* texts;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    // Without a screen descriptor in use raises NullReferenceException before any tween starts.
    void StartScroll(float duration);
    void SetTextY(float y);
    ZELKO_MANAGED_CLASS();
};
