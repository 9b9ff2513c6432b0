// The touch tables, the acceleration queue and the sensor rotations.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Platform/Shell/ShellGameControllers.h"
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// One step of a touch script: a change of touch `id` (phase, position in pixels, time), or the
// frame commit.
struct Step
{
    int id;
    int phase;
    float x, y;
    double time;
};
// Markers in Step::id, so a script's touches must use other ids.
constexpr int kCommit = -1;
constexpr int kReset = -2;
Step B(int id, float x, float y, double t = 0.0) { return {id, kShellTouchBegan, x, y, t}; }
Step M(int id, float x, float y, double t = 0.0) { return {id, kShellTouchMoved, x, y, t}; }
Step S(int id, float x, float y, double t = 0.0) { return {id, kShellTouchStationary, x, y, t}; }
Step E(int id, float x, float y, double t = 0.0) { return {id, kShellTouchEnded, x, y, t}; }
Step C(int id, float x, float y, double t = 0.0) { return {id, kShellTouchCancelled, x, y, t}; }
const Step F = {kCommit, 0, 0, 0, 0};
// A focus loss or scene load between two frames.
const Step R = {kReset, 0, 0, 0, 0};

// The frame table as text: "finger:phase@x,y+dx,dy/dt" per entry, frames split by " | ".
std::string Trace(ScriptedTouches& touches)
{
    std::string text;
    for (unsigned i = 0; i < GetTouchCount(); ++i)
    {
        const Touch t = touches.Get(i);
        char entry[128];
        // The letters are indexed by phase value, so their order must match the phase constants.
        // The finger id is the slot, not the entry: with slot 1 free, entries 0 and 1 print as 0
        // and 2.
        snprintf(entry, sizeof(entry), "%s%d:%c@%g,%g+%g,%g/%g", i > 0 ? " " : "", t.fingerId, "BMSEC"[t.phase], t.position[0], t.position[1],
                 t.positionDelta[0], t.positionDelta[1], t.timeDelta);
        text += entry;
    }
    return text;
}

std::string RunSteps(ScriptedTouches& touches, const std::vector<Step>& steps)
{
    std::string trace;
    // A frame without touches adds empty text, so an empty trace would not tell the first frame.
    // It is also why a case whose last frame is empty ends in " | ".
    bool first = true;
    for (const Step& step : steps)
    {
        if (step.id == kReset)
        {
            // A reset adds no frame to the trace. The source keeps its touches, so a later move of
            // the same id takes a fresh slot.
            ResetInputFrame();
            continue;
        }
        if (step.id != kCommit)
        {
            touches.Change(step.id, step.phase, step.x, step.y, 0, step.time);
            continue;
        }
        touches.Commit();
        trace += (first ? "" : " | ") + Trace(touches);
        first = false;
    }
    return trace;
}

struct TouchCase
{
    const char* name;
    std::vector<Step> steps;
    const char* frames;
};

// In the tap case the end arrives while the slot still says Began in input frame 1, so it waits in
// deferredPhase and only its 2 pixels are added. Commit 1 reports Began; commit 2 finds no newer
// event, reports the deferred Ended with a zero delta and frees the slot; commit 3 is empty.
TEST(TouchInput, TheFrameTableReportsEachPhaseOnceByTheCommitRules)
{
    // Deltas and time steps add up within one input frame and restart at the first event of a
    // later one: moves at 1.25 and 1.5 after a begin at 1.0 give 0.25 + 0.25 = 0.5, and 10 + 15 =
    // 25 in x. A commit without an event clears the position delta but not the time step, so
    // Stationary entries can still show 0.5 or 1. A timestamp going back from 2.0 to 1.0 counts as
    // a step of 0.
    const TouchCase cases[] = {
        {"a tap between two commits is Began, then Ended, then gone",
         {B(7, 10, 20), E(7, 12, 20), F, F, F},
         "0:B@12,20+2,0/0 | 0:E@12,20+0,0/0 | "},
        {"a touch without events is Stationary and keeps its time step",
         {B(1, 10, 20, 1.0), F, M(1, 14, 20, 1.5), F, F},
         "0:B@10,20+0,0/0 | 0:M@14,20+4,0/0.5 | 0:S@14,20+0,0/0.5"},
        {"two moves in a frame sum their steps and times",
         {B(1, 0, 0, 1.0), F, M(1, 10, 0, 1.25), M(1, 25, 5, 1.5), F},
         "0:B@0,0+0,0/0 | 0:M@25,5+25,5/0.5"},
        {"moved then stationary stays Moved; stationary then moved is Moved",
         {B(1, 0, 0), F, M(1, 3, 0), S(1, 3, 0), F, S(1, 3, 0), M(1, 4, 0), F},
         "0:B@0,0+0,0/0 | 0:M@3,0+3,0/0 | 0:M@4,0+1,0/0"},
        {"an ended slot is free for the next touch, which takes its finger id",
         {B(1, 1, 1), B(2, 2, 2), F, E(1, 1, 1), F, B(3, 3, 3), F},
         "0:B@1,1+0,0/0 1:B@2,2+0,0/0 | 0:E@1,1+0,0/0 1:S@2,2+0,0/0 | 0:B@3,3+0,0/0 1:S@2,2+0,0/0"},
        {"a cancelled touch is reported Cancelled once",
         {B(1, 5, 5), F, C(1, 5, 5), F, F},
         "0:B@5,5+0,0/0 | 0:C@5,5+0,0/0 | "},
        {"a finger still down after a reset comes back with its own phase",
         {B(1, 5, 5), F, R, M(1, 6, 5), F},
         "0:B@5,5+0,0/0 | 0:M@6,5+1,0/0"},
        {"time never runs backwards",
         {B(1, 0, 0, 2.0), F, M(1, 1, 0, 1.0), F},
         "0:B@0,0+0,0/0 | 0:M@1,0+1,0/0"},
        {"a touch held still for frames, then moved, reports the move from its last event",
         {B(1, 0, 0, 1.0), F, F, F, M(1, 4, 0, 2.0), F, F},
         "0:B@0,0+0,0/0 | 0:S@0,0+0,0/0 | 0:S@0,0+0,0/0 | 0:M@4,0+4,0/1 | 0:S@4,0+0,0/1"},
        {"touches held still around a freed slot keep their places and phases",
         {B(1, 1, 1), B(2, 2, 2), B(3, 3, 3), F, E(2, 2, 2), F, F, M(3, 4, 3), F, E(1, 1, 1), F, F},
         "0:B@1,1+0,0/0 1:B@2,2+0,0/0 2:B@3,3+0,0/0 | 0:S@1,1+0,0/0 1:E@2,2+0,0/0 2:S@3,3+0,0/0 | "
         "0:S@1,1+0,0/0 2:S@3,3+0,0/0 | 0:S@1,1+0,0/0 2:M@4,3+1,0/0 | 0:E@1,1+0,0/0 2:S@4,3+0,0/0 | 2:S@4,3+0,0/0"},
        {"a tap beside a touch held still is Began, then Ended, then gone",
         {B(1, 1, 1), F, F, B(2, 2, 2), E(2, 2, 2), F, F, F},
         "0:B@1,1+0,0/0 | 0:S@1,1+0,0/0 | 0:S@1,1+0,0/0 1:B@2,2+0,0/0 | 0:S@1,1+0,0/0 1:E@2,2+0,0/0 | 0:S@1,1+0,0/0"},
    };
    for (const TouchCase& c : cases)
    {
        // Sizes of powers of two map whole points to whole pixels exactly.
        ScriptedTouches touches(256, 256);
        EXPECT_EQ(RunSteps(touches, c.steps), c.frames) << c.name;
    }
}

TEST(TouchInput, TheHundredTwentyNinthTouchIsRefusedAndTheRestOfTheBatchGoesOn)
{
    ScriptedTouches touches(256, 256);
    // The lowest free slot is taken first, so touch i gets finger id i, which the checks on entry
    // 127 rely on.
    for (int i = 0; i < kMaxTouches; ++i)
        touches.Change(i, kShellTouchBegan, float(i), 1.0f);
    LogCapture log;
    // ApplyTouch gives up on this touch alone; UpdateTouchesFromEvent then still checks the held
    // slots against the full set.
    touches.Change(1000, kShellTouchBegan, 5.0f, 5.0f);
    // The full set still holds every earlier touch, so none is cancelled.
    touches.Commit();
    EXPECT_EQ(log.Text(), "Out of free touches!\n");
    ASSERT_EQ(GetTouchCount(), unsigned(kMaxTouches));
    EXPECT_EQ(touches.Get(127).fingerId, 127);
    EXPECT_FLOAT_EQ(touches.Get(127).position[0], 127.0f);
    Touch out;
    EXPECT_FALSE(GetTouch(kMaxTouches, &out));
    EXPECT_EQ(GetActiveTouchCount(), kMaxTouches);
}

TEST(TouchInput, ATrackedTouchMissingFromTheEventsFullSetIsCancelledInThatBatch)
{
    ScriptedTouches touches(256, 256);
    touches.Change(1, kShellTouchBegan, 1, 1);
    touches.Change(2, kShellTouchBegan, 2, 2);
    touches.Commit();
    // A batch that knows only touch 2.
    const ShellTouchSource::Batch& batch = touches.Source().Apply(2, kShellTouchMoved, 4, 254, 0, 0.0);
    // Passing the changed set as the full set leaves touch 1 out of it. The 254 above is in view
    // points, so touch 2 stays at 256 - 254 = 2 in y.
    UpdateTouchesFromEvent(batch.changed, batch.changed);
    touches.Commit();
    EXPECT_EQ(Trace(touches), "0:C@1,1+0,0/0 1:M@4,2+2,0/0");
    // An empty full set cancels everything still tracked.
    UpdateTouchesFromEvent(ShellTouchSet(), ShellTouchSet());
    touches.Commit();
    // Settling skips finished slots, so nothing clears the delta of 2 left from the frame before.
    EXPECT_EQ(Trace(touches), "1:C@4,2+2,0/0") << "only the phase changes";
}

TEST(TouchInput, IgnoredViewsNeverReportAndMainCoordinateViewsMapThroughTheMainView)
{
    ScriptedTouches touches(300, 200);
    ShellView toolbar;
    toolbar.originX = 100.0f;
    toolbar.originY = 150.0f;
    toolbar.width = 50.0f;
    toolbar.height = 25.0f;
    auto touchOn = [](ShellView* view, float x, float y) {
        ShellTouchRef touch = std::make_shared<ShellTouch>();
        touch->view = view;
        touch->location[0] = touch->previousLocation[0] = x;
        touch->location[1] = touch->previousLocation[1] = y;
        touch->phase = kShellTouchBegan;
        return touch;
    };
    const ShellTouchRef onToolbar = touchOn(&toolbar, 110.0f, 160.0f);

    // Kind 0 is checked before a slot is sought, so the touch takes none.
    ZelkoSetViewTouchHandling(&toolbar, 0);
    UpdateTouchesFromEvent({onToolbar}, {onToolbar});
    touches.Commit();
    EXPECT_EQ(GetTouchCount(), 0u) << "a touch on an ignored view";

    // Located in its own view: (10, 10) of 50 x 25 points.
    SetViewTouchHandling(&toolbar, 2);
    UpdateTouchesFromEvent({onToolbar}, {onToolbar});
    touches.Commit();
    // 300 * 10/50 = 60 across and 200 * (1 - 10/25) = 120 up. %g prints six significant digits, so
    // small float rounding in these quotients does not show.
    EXPECT_EQ(Trace(touches), "0:B@60,120+0,0/0");
    // Empties the slot that still holds this touch, so the next mapping starts from a free slot 0.
    ResetInputFrame();

    // Located in the main view: (110, 160) of 300 x 200 points.
    SetViewTouchHandling(&toolbar, 1);
    UpdateTouchesFromEvent({onToolbar}, {onToolbar});
    touches.Commit();
    EXPECT_EQ(Trace(touches), "0:B@110,40+0,0/0");
    // The raw position is the location before scaling, in points with y down: 160 here, while
    // position has 200 * (1 - 160/200) = 40.
    EXPECT_EQ(touches.Get(0).rawPosition[0], 110.0f);
    EXPECT_EQ(touches.Get(0).rawPosition[1], 160.0f);
    // The view sets keep plain pointers and ResetInputFrame does not clear them; kind 2 takes the
    // local view out of both before it goes.
    SetViewTouchHandling(&toolbar, 2);
}

TEST(TouchInput, ViewCornersMapToTheScreensPixelCorners)
{
    ScriptedTouches touches(1334, 750);
    ShellView view;
    view.width = 667.0f;
    view.height = 375.0f;
    const float topLeft[2] = {0.0f, 0.0f};
    const float bottomRight[2] = {667.0f, 375.0f};
    float out[2];
    // 667 x 375 points on 1334 x 750 pixels is a scale of 2 with y flipped. At the corners the
    // quotients are exactly 0 or 1, so exact comparison holds.
    ViewPointToScreen(topLeft, &view, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 750.0f);
    ViewPointToScreen(bottomRight, &view, out);
    EXPECT_EQ(out[0], 1334.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(TouchInput, WithTheLegacySwitchOffNothingIsTrackedNoMouseIsEmulatedAndNoControllerPolled)
{
    ManagerScope<PlayerSettings> settings(kPlayerSettingsSlot);
    ManagerScope<InputManager> input(kInputManagerSlot);
    settings->disableOldInputManagerSupport = true;
    // With the switch set, InitPlatformInput returns before its reset, so the shutdown has to
    // empty the tables first, while the legacy touches may still be on.
    ShutdownPlatformInput();
    InitPlatformInput();
    EXPECT_FALSE(IsLegacyTouchInputEnabled());
    ScreenManager::Instance().SetRenderingSize(300, 200);
    ShellGameControllers::Get().Connect(1, "Pad", false);
    ShellGameControllers::Get().SetButton(1, "a", true, 1.0f);
    ShellTouchSource source;
    const ShellTouchSource::Batch& batch = source.Apply(1, kShellTouchBegan, 10, 10, 0, 0.0);
    UpdateTouchesFromEvent(batch.changed, batch.all);
    // A marker that must survive: ProcessTouchFrame returns on the legacy flag before it reaches
    // the mouse emulation or the controller poll.
    input->m_MousePosition[0] = -1.0f;
    ProcessTouchFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
    EXPECT_FALSE(input->IsKeyHeld(kMouseButtonKeyCode));
    EXPECT_EQ(input->m_MousePosition[0], -1.0f) << "the mouse emulation did not run";
    EXPECT_FALSE(input->IsKeyHeld(KeyCodeForName(core::string("joystick button 14")))) << "no controller poll";
    ShellGameControllers::Get().Disconnect(1);
    // Cleared before InitPlatformInput, which reads it. The legacy flag is static in the touch
    // code, so the manager scopes do not bring it back for later tests.
    settings->disableOldInputManagerSupport = false;
    InitPlatformInput();
    EXPECT_TRUE(IsLegacyTouchInputEnabled());
}
}
