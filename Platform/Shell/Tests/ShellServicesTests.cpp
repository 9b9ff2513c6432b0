/*
 * Drives the shell's services without a window: the event script parser, the motion source, the
 * main thread queue, notifications, the display link and the run loop. The parser tests feed text
 * in, compare the logged complaints with line numbers, then take the events out by frame. The
 * queue, the motion source and the headless clock are shared by the whole process, so tests that
 * depend on their state reset them first. The last test joins queue, hook, display link and clock
 * in one loop and checks the order of their steps.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/HeadlessClock.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Platform/Shell/ShellEventFile.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellTextInput.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

TEST(ShellEventFile, ReadsTheLifeCycleVerbsAndSkipsMalformedLinesWithTheirNumber)
{
    // Sixteen lines: seven events, seven malformed lines, a comment and a blank. The last two
    // count for the line numbers but are not reported. The text also covers a trailing comment, a
    // carriage return before the newline and a last line without a newline.
    const std::string text =
        "# a script\n"
        "0 resign\n"
        "10 activate   # back again\n"
        "\n"
        "10 open-url https://example.org/?a=1\n"
        "9 terminate\n"             // below the frame before
        "x background\n"            // no frame
        "12\n"                      // no event
        "12 fly\n"                  // unknown
        "12 open-url\n"             // argument missing
        "12 resign now\n"           // extra argument
        "-3 resign\n"               // no frame number
        "12 background\r\n"
        "13 foreground\n"
        "14 memory-warning\n"
        "20 terminate";
    LogCapture log;
    ShellEventFile events;
    // Parse returns how many lines it skipped, not how many events it read. Both are 7 here; the
    // next test tells them apart with 13 skipped and 11 read.
    EXPECT_EQ(events.Parse(text.data(), text.size(), "script.txt"), 7);
    const std::vector<int> skippedLines = {6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(log.Entries().size(), skippedLines.size()) << log.Text();
    for (size_t i = 0; i < skippedLines.size(); ++i)
        EXPECT_EQ(log.Entries()[i].message.find("script.txt:" + std::to_string(skippedLines[i]) + ": the event line is skipped: "), 0u)
            << log.Entries()[i].message;

    EXPECT_EQ(events.GetPendingCount(), 7u);
    EXPECT_TRUE(events.TakeDue(-1).empty());
    std::vector<ShellEvent> due = events.TakeDue(0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].verb, ShellEvent::kResign);
    EXPECT_EQ(due[0].line, 2);
    EXPECT_TRUE(events.TakeDue(0).empty()) << "each event is handed out once";
    // Takes what is due up to and including the given frame and removes it. Frame 11 has no event
    // of its own, yet both events of frame 10 come out, in the order of their lines.
    due = events.TakeDue(11);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].verb, ShellEvent::kActivate);
    EXPECT_EQ(due[1].verb, ShellEvent::kOpenURL);
    EXPECT_EQ(due[1].argument, core::string("https://example.org/?a=1"));
    // A frame far past the end empties the script: the events of frames 12, 13, 14 and 20 remain.
    due = events.TakeDue(100);
    ASSERT_EQ(due.size(), 4u);
    EXPECT_EQ(due[0].verb, ShellEvent::kBackground);
    EXPECT_EQ(due[1].verb, ShellEvent::kForeground);
    EXPECT_EQ(due[2].verb, ShellEvent::kMemoryWarning);
    EXPECT_EQ(due[3].verb, ShellEvent::kTerminate);
    EXPECT_EQ(due[3].frame, 20);
}

TEST(ShellEventFile, InputVerbsReadTheirArgumentsAndMalformedInputLinesAreSkipped)
{
    const std::string text =
        "1 touch 3 began 10.5 20 2\n"
        "1 touch -4 cancelled 0 0\n"
        "2 tilt 0.25 -0.5 -0.8\n"
        "2 shake 6 0.3\n"
        "3 pad 1 connect Acme Wireless Pad\n"
        "3 pad 1 button a 1 0.75\n"
        "3 pad 1 button up 0\n"
        "3 pad 1 stick right -1 0.5\n"
        "3 pad 1 gravity 0 0 -1\n"
        "3 pad 1 pause\n"
        "3 pad 1 disconnect\n"
        "4 touch 3 lifted 10 20\n"      // unknown phase
        "4 touch 3 moved ten 20\n"      // position not a number
        "4 touch 3 moved 10 nan\n"      // not finite
        "4 touch 3 moved 10\n"          // missing y
        "4 touch x moved 10 20\n"       // id not a number
        "4 touch 3 moved 10 20 -1\n"    // negative taps
        "4 tilt 1 2\n"                  // two numbers
        "4 shake many 1\n"
        "4 pad 1 hover\n"
        "4 pad 1 button a 2\n"
        "4 pad 1 stick middle 0 0\n"
        "4 pad one pause\n"
        "4 pad 1 connect\n";
    LogCapture log;
    ShellEventFile events;
    EXPECT_EQ(events.Parse(text.data(), text.size(), "input.txt"), 13);
    // Exactly one report for each bad line: a parser that complained twice about a line, or
    // stopped at the first bad one, would fail here.
    for (int line = 12; line <= 24; ++line)
        EXPECT_EQ(CountOccurrences(log.Text(), "input.txt:" + std::to_string(line) + ": the event line is skipped: "), 1) << line;
    EXPECT_NE(log.Text().find("input.txt:12: the event line is skipped: its touch phase is unknown"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("input.txt:13: the event line is skipped: its touch position is not a pair of numbers"), std::string::npos);

    const std::vector<ShellEvent> due = events.TakeDue(100);
    ASSERT_EQ(due.size(), 11u);
    EXPECT_EQ(due[0].verb, ShellEvent::kTouch);
    EXPECT_EQ(due[0].touchId, 3);
    // The phase is stored as a number: "began" reads as 0 and "cancelled" as 4.
    EXPECT_EQ(due[0].phase, 0);
    EXPECT_EQ(due[0].values[0], 10.5);
    EXPECT_EQ(due[0].values[1], 20.0);
    EXPECT_EQ(due[0].taps, 2);
    EXPECT_EQ(due[1].touchId, -4);
    EXPECT_EQ(due[1].phase, 4);
    // The second touch line gives no tap count, which reads as 0.
    EXPECT_EQ(due[1].taps, 0);
    EXPECT_EQ(due[2].verb, ShellEvent::kTilt);
    // Exact comparison works because the text must parse to the same double as the literal. A
    // detour through float would change -0.8 and fail.
    EXPECT_EQ(due[2].values[2], -0.8);
    EXPECT_EQ(due[3].verb, ShellEvent::kShake);
    EXPECT_EQ(due[3].count, 6);
    EXPECT_EQ(due[3].values[0], 0.3);
    EXPECT_EQ(due[4].padAction, ShellEvent::kPadConnect);
    EXPECT_EQ(due[4].name, core::string("Acme Wireless Pad"));
    EXPECT_EQ(due[5].padAction, ShellEvent::kPadButton);
    EXPECT_EQ(due[5].name, core::string("a"));
    // "button a 1 0.75" holds the pressed state and then an optional pressure. "button up 0"
    // leaves the pressure out and gets 0.
    EXPECT_TRUE(due[5].pressed);
    EXPECT_EQ(due[5].values[0], 0.75);
    EXPECT_FALSE(due[6].pressed);
    EXPECT_EQ(due[6].values[0], 0.0);
    EXPECT_EQ(due[7].padAction, ShellEvent::kPadStick);
    // The stick is kept as a number, and "right" is 1.
    EXPECT_EQ(due[7].stick, 1);
    EXPECT_EQ(due[7].values[0], -1.0);
    EXPECT_EQ(due[8].padAction, ShellEvent::kPadGravity);
    EXPECT_EQ(due[9].padAction, ShellEvent::kPadPause);
    EXPECT_EQ(due[10].padAction, ShellEvent::kPadDisconnect);
    // The pad number belongs to pad events alone; in the others it stays 0, so a reader must look
    // at the verb first.
    for (const ShellEvent& event : due)
        EXPECT_EQ(event.pad, event.verb == ShellEvent::kPad ? 1 : 0);
}

TEST(ShellEventFile, TextKeyAndNotificationVerbsKeepTheirTextAndRefuseMissingArguments)
{
    const std::string text =
        "0 local-notification Come back soon\n"
        "1 text abc  d\xC3\xA9\n"
        "1 key return\n"
        "1 key escape\n"
        "1 key backspace\n"
        "2 text\n"                 // no text
        "2 key enter\n"            // unknown key
        "2 key return now\n"       // extra word
        "2 local-notification\n";
    LogCapture log;
    ShellEventFile events;
    EXPECT_EQ(events.Parse(text.data(), text.size(), "input.txt"), 4);
    for (int line = 6; line <= 9; ++line)
        EXPECT_EQ(CountOccurrences(log.Text(), "input.txt:" + std::to_string(line) + ": the event line is skipped: "), 1) << line;
    const std::vector<ShellEvent> due = events.TakeDue(100);
    ASSERT_EQ(due.size(), 5u);
    EXPECT_EQ(due[0].verb, ShellEvent::kLocalNotification);
    EXPECT_EQ(due[0].argument, core::string("Come back soon"));
    EXPECT_EQ(due[1].verb, ShellEvent::kText);
    // The run of two blanks in the script comes out as one, and the two UTF-8 bytes of the last
    // letter pass through unchanged.
    EXPECT_EQ(due[1].argument, core::string("abc d\xC3\xA9")) << "words are joined by one blank";
    // Listed in the order of the script's key lines. The key's code travels in the event's count
    // field, which a shake uses for its number and an orientation line for its value.
    const long long keys[] = {kShellTextKeyReturn, kShellTextKeyEscape, kShellTextKeyBackspace};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(due[2 + i].verb, ShellEvent::kKey);
        EXPECT_EQ(due[2 + i].count, keys[i]);
    }
}

TEST(ShellEventFile, ScreenVerbsReadAnOrientationAndAViewSizeAndRefuseOthers)
{
    struct Case
    {
        const char* line;
        const char* problem; // null: read
        // 0 marks a resize case; it cannot clash with a real orientation, as those run from 1 to
        // 4.
        long long orientation;
        double width;
        double height;
    };
    const Case cases[] = {
        {"1 orientation 1", nullptr, 1, 0, 0},
        {"1 orientation 4", nullptr, 4, 0, 0},
        {"1 resize 400 300", nullptr, 0, 400, 300},
        {"1 resize 1 16384", nullptr, 0, 1, 16384},
        {"1 orientation 0", "its orientation is not 1, 2, 3 or 4", 0, 0, 0},
        {"1 orientation 5", "its orientation is not 1, 2, 3 or 4", 0, 0, 0},
        {"1 orientation", "an orientation line takes one orientation, 1 to 4", 0, 0, 0},
        {"1 orientation 1 2", "an orientation line takes one orientation, 1 to 4", 0, 0, 0},
        {"1 resize 400", "a resize takes a width and a height", 0, 0, 0},
        {"1 resize 0 300", "its size is not two whole numbers from 1 to 16384", 0, 0, 0},
        {"1 resize 400 -3", "its size is not two whole numbers from 1 to 16384", 0, 0, 0},
        {"1 resize 16385 300", "its size is not two whole numbers from 1 to 16384", 0, 0, 0},
        {"1 resize 40.5 300", "its size is not two whole numbers from 1 to 16384", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new log and parser for each case, so a complaint or a pending event cannot leak into
        // the next one.
        LogCapture log;
        ShellEventFile events;
        const std::string text = c.line;
        EXPECT_EQ(events.Parse(text.data(), text.size(), "screen.txt"), c.problem != nullptr ? 1 : 0) << c.line;
        if (c.problem != nullptr)
        {
            // Position 0 means that this complaint is the first thing logged. The text names the
            // rule that was broken: a wrong number of arguments is told apart from a value out of
            // range.
            EXPECT_EQ(log.Text().find(std::string("screen.txt:1: the event line is skipped: ") + c.problem), 0u) << c.line << ": " << log.Text();
            EXPECT_EQ(events.GetPendingCount(), 0u);
            continue;
        }
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        const std::vector<ShellEvent> due = events.TakeDue(1);
        ASSERT_EQ(due.size(), 1u) << c.line;
        // Both ends of the ranges are read: orientations 1 and 4, sizes 1 and 16384. One step
        // beyond, 0, 5 and 16385 are refused.
        EXPECT_EQ(due[0].verb, c.orientation != 0 ? ShellEvent::kOrientation : ShellEvent::kResize) << c.line;
        if (c.orientation != 0)
            EXPECT_EQ(due[0].count, c.orientation) << c.line;
        else
        {
            EXPECT_EQ(due[0].values[0], c.width) << c.line;
            EXPECT_EQ(due[0].values[1], c.height) << c.line;
        }
    }
}

TEST(ShellEventFile, AFileThatCannotBeReadIsReported)
{
    TemporaryFolder folder("events");
    LogCapture log;
    ShellEventFile events;
    EXPECT_FALSE(events.Load(core::string(folder.PathOf("missing.txt").c_str())));
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Text().find("missing.txt' cannot be read"), std::string::npos) << log.Text();
    // The same object loads a good file after the failure, so a missing file leaves it usable and
    // adds no events.
    EXPECT_TRUE(events.Load(core::string(folder.Write("events.txt", std::string("5 terminate\n")).c_str())));
    EXPECT_EQ(events.GetPendingCount(), 1u);
}

TEST(ShellEventFile, AMovieLineTakesAPathRelativeToTheEventsFileAndAnOptionalCancel)
{
    TemporaryFolder folder("movie-events");
    LogCapture log;
    ShellEventFile events;
    const std::string text = "3 movie clip.mkv\n4 movie /abs/intro.mkv cancel\n5 movie\n6 movie a.mkv b\n7 movie a.mkv cancel x\n";
    // Written to a real file because the relative path is resolved against that file's folder.
    // Load still succeeds when single lines are skipped.
    ASSERT_TRUE(events.Load(core::string(folder.Write("movie.events", text).c_str())));
    EXPECT_EQ(log.CountLines("the event line is skipped: a movie line takes a path and an optional \"cancel\""), 3) << log.Text();
    const std::vector<ShellEvent> first = events.TakeDue(3);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].verb, ShellEvent::kMovie);
    // No clip.mkv was written to the folder: the path is only joined here, and whether the movie
    // exists does not matter to the parser.
    EXPECT_EQ(std::string(first[0].argument.c_str()), folder.PathOf("clip.mkv"));
    EXPECT_FALSE(first[0].pressed);
    const std::vector<ShellEvent> second = events.TakeDue(4);
    ASSERT_EQ(second.size(), 1u);
    // An absolute path is kept as it stands. The optional "cancel" is carried by the pressed
    // field.
    EXPECT_EQ(std::string(second[0].argument.c_str()), "/abs/intro.mkv");
    EXPECT_TRUE(second[0].pressed) << "cancel: a touch ends it";
    EXPECT_EQ(events.GetPendingCount(), 0u);
}

TEST(ShellMotionSource, SamplesKeepWithinTheAccelerometersRange)
{
    ShellMotionSource& motion = ShellMotionSource::Get();
    // The source is one instance for the process. It is reset here against what earlier tests
    // left, and at the end for those that follow.
    motion.Reset();
    struct Case
    {
        double x, y, z;
        double shake;
        double expectedX, expectedY, expectedZ;
    };
    // Values are cut to the range -8 to 8, so 8.5 gives 8 and -9 gives -8, and a NaN becomes 0. In
    // the last case 7.5 plus the huge amplitude is cut to 8; y and z keep the tilt, as the shake
    // moves x alone.
    const Case cases[] = {
        {0.25, -0.5, -0.75, 0.0, 0.25, -0.5, -0.75},
        {1e308, -1e308, 8.0, 0.0, 8.0, -8.0, 8.0},
        {-9.0, 8.5, NAN, 0.0, -8.0, 8.0, 0.0},
        // The shake's first frame adds its amplitude to the held tilt.
        {7.5, 0.0, -1.0, 1e308, 8.0, 0.0, -1.0},
    };
    for (const Case& c : cases)
    {
        motion.SetTilt(c.x, c.y, c.z);
        motion.Shake(c.shake != 0.0 ? 1 : 0, c.shake);
        // The sample is read after a tick, which combines the tilt and the shake set just before.
        motion.Tick(1.0);
        ShellAccelerometerData sample;
        ASSERT_TRUE(motion.GetLatest(sample));
        EXPECT_EQ(sample.x, c.expectedX) << c.x;
        EXPECT_EQ(sample.y, c.expectedY) << c.y;
        EXPECT_EQ(sample.z, c.expectedZ) << c.z;
    }
    motion.Reset();
}

TEST(MainThreadQueue, TasksRunInOrderAtTheNextDrainAndATaskPostedMeanwhileWaits)
{
    // Tasks left over from another test would run in the drains below and spoil their counts.
    ClearMainThreadQueue();
    std::vector<std::string> ran;
    PostToMainThread([&]() { ran.push_back("first"); });
    std::thread other([&]() { PostToMainThread([&]() { ran.push_back("from another thread"); }); });
    // The join before the next post fixes the order; without it the other thread's task could land
    // after the third.
    other.join();
    PostToMainThread([&]() {
        ran.push_back("third");
        // Posted from inside a running task, so a queue that held a plain mutex while running its
        // tasks would deadlock here.
        PostToMainThread([&]() { ran.push_back("posted while draining"); });
    });
    // The drain runs what was queued when it began and returns that number: 3 now, then 1 for the
    // task posted meanwhile. A task that kept posting itself could otherwise hold the drain
    // forever.
    EXPECT_EQ(DrainMainThreadQueue(), 3);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from another thread", "third"}));
    EXPECT_EQ(DrainMainThreadQueue(), 1);
    EXPECT_EQ(ran.back(), "posted while draining");
    PostToMainThread([&]() { ran.push_back("dropped"); });
    ClearMainThreadQueue();
    // Clearing discards tasks without running them, so the last one leaves no trace in the count.
    EXPECT_EQ(DrainMainThreadQueue(), 0);
}

TEST(NotificationCenter, PostsReachTheObserversOfTheirNameInOrder)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    // Captures nothing and reaches the list through the data pointer given at registration. The
    // list must therefore outlive the posts.
    auto record = [](void* data, const ShellNotification& n) {
        auto& list = *static_cast<std::vector<std::string>*>(data);
        list.push_back(n.name + (n.userInfo.count("url") ? " " + n.userInfo.at("url") : ""));
    };
    const int first = center.AddObserver("kZelkoOnOpenURL", record, &seen);
    // The same callback and data registered again count as a second observer, so one post is
    // recorded twice. The third observer listens to another name and stays silent.
    center.AddObserver("kZelkoOnOpenURL", record, &seen);
    center.AddObserver("kZelkoDidReceiveLocalNotification", record, &seen);
    EXPECT_NE(first, 0);
    ShellNotification opened;
    opened.name = "kZelkoOnOpenURL";
    opened.userInfo["url"] = "zelko://level/3";
    center.Post(opened);
    EXPECT_EQ(seen, (std::vector<std::string>{"kZelkoOnOpenURL zelko://level/3", "kZelkoOnOpenURL zelko://level/3"}));
    // Removal goes by the returned id and takes away one registration, not its twin with the same
    // callback and data.
    center.RemoveObserver(first);
    seen.clear();
    center.Post(opened);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(DisplayLink, TheFrameIntervalIsSixtyOverTheRateCutTowardZero)
{
    // Rate and expected interval in refreshes of a 60 Hz display: 45 gives 1.33, cut to 1, and 7
    // gives 8.57, cut to 8. 120 would give 0 and is raised to 1, which is also the answer for a
    // zero or negative rate.
    const int cases[][2] = {{30, 2}, {60, 1}, {45, 1}, {20, 3}, {1, 60}, {120, 1}, {0, 1}, {-1, 1}, {7, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameIntervalForFramesPerSecond(c[0]), c[1]) << c[0];
    DisplayLink link(nullptr, nullptr);
    EXPECT_EQ(link.GetMaximumFramesPerSecond(), 60);
    link.SetPreferredFramesPerSecond(30);
    // An interval of two refreshes at 60 Hz, in seconds.
    EXPECT_DOUBLE_EQ(link.GetTickStep(), 2.0 / 60.0);

    // A real display fires at the preferred rate whatever its refresh rate, at most at the refresh
    // rate; with no preference, at every refresh.
    const struct
    {
        // Whole refresh intervals would not do here: 144 Hz at a rate of 30 is 4.8 refreshes, and
        // cutting that to 4 would give 1/36 of a second instead of 1/30.
        int refreshRate, preferred;
        double step;
    } displays[] = {{60, 30, 1.0 / 30.0}, {144, 30, 1.0 / 30.0}, {75, 30, 1.0 / 30.0}, {50, 60, 1.0 / 50.0}, {144, 0, 1.0 / 144.0}, {60, 60, 1.0 / 60.0}};
    for (const auto& d : displays)
    {
        DisplayLink display(nullptr, nullptr);
        display.SetRealTimeDisplay(d.refreshRate);
        display.SetPreferredFramesPerSecond(d.preferred);
        EXPECT_DOUBLE_EQ(display.GetTickStep(), d.step) << d.refreshRate << " Hz preferring " << d.preferred;
    }
}

namespace
{
// Shared by the frame callback and the turn hook, so that one list shows how their calls
// interleave.
struct LoopProbe
{
    std::vector<std::string> steps;
    DisplayLink* link = nullptr;
    ShellRunLoop* loop = nullptr;
    // Ticks count from 0, so -1 matches none and the hook leaves the loop running.
    long long stopAtTick = -1;
};
void CountFrame(void* target)
{
    static_cast<LoopProbe*>(target)->steps.push_back("frame");
}
// Called with the number of the coming tick. It records the turn before it asks for the stop, so
// the stopping turn appears in the list as well.
void RecordTurn(void* target, long long tick)
{
    LoopProbe& probe = *static_cast<LoopProbe*>(target);
    probe.steps.push_back("turn " + std::to_string(tick));
    if (tick == probe.stopAtTick)
        probe.loop->Stop();
}
}

TEST(ShellRunLoop, TurnsRunTheQueueThenTheHookThenOneTick)
{
    ClearMainThreadQueue();
    LoopProbe probe;
    DisplayLink link(&CountFrame, &probe);
    link.SetFramePacing(false);
    ShellRunLoop loop;
    probe.loop = &loop;
    loop.SetTurnHook(&RecordTurn, &probe);
    // This run also calls no hook: the list compared below starts with "task", though nothing
    // clears it in between.
    EXPECT_EQ(loop.Run(), ShellRunLoop::kIdle) << "nothing to drive without a display link";
    PostToMainThread([&]() {
        probe.steps.push_back("task");
        // The link arrives through a queued task. It drives this very run only because the loop
        // drains the queue before it gives up for want of a link.
        loop.SetDisplayLink(&link);
    });
    loop.SetTickLimit(2);
    // The clock is shared by the process and must start at zero for the sum checked below.
    ResetHeadlessClock();
    EXPECT_EQ(loop.Run(), ShellRunLoop::kTickLimitReached);
    EXPECT_EQ(probe.steps, (std::vector<std::string>{"task", "turn 0", "frame", "turn 1", "frame"}));
    EXPECT_EQ(loop.GetTickCount(), 2);
    // Two ticks of 1/60 second each: the headless clock moves by the ticks, not by the time the
    // test takes.
    EXPECT_NEAR(GetHeadlessClockTime(), 2.0 / 60.0, 1e-12);

    probe.steps.clear();
    probe.stopAtTick = 3;
    // A negative limit lets the loop run until it is stopped. The tick number carries on from the
    // first run, so the next turn is 2.
    loop.SetTickLimit(-1);
    EXPECT_EQ(loop.Run(), ShellRunLoop::kStopped);
    // Turn 2 runs in full. At turn 3 the hook stops the loop, and the frame that would follow is
    // left out.
    EXPECT_EQ(probe.steps, (std::vector<std::string>{"turn 2", "frame", "turn 3"})) << "a stop in the hook runs no tick";
}
