#pragma once
// The statistics panel: the saved counters as they were at start, with the play times formatted.
// Main thread, in OnGUI.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct CountersRecord;
struct GuiRectSpec;
struct ProgressFacade;
struct SceneRegistry;

struct StatisticsScreen : ZelkoEngine::MonoBehaviour
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kNumber1, kLevelTime = kNumber1 + 5, kStageTime, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2; // device class 3 too
    Layout* layout0;
    Layout* layout1;
    Layout* layout2; // device class 3 too
    Layout* inUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    CountersRecord* counters; // as it was at start

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    // Hours, the separator, minutes and the separator, seconds with their fraction (both in the
    // time format). Whole hours and minutes saturate at the int range; no number gives 0.
    static ManagedString* FormatTime(float seconds);
    ZELKO_MANAGED_CLASS();
};
