/*
 * Drives the director manager by hand through what the player loop would do: queue graph
 * operations, process them, sample a time record, then run phases and look at which graphs
 * advanced and by how much. Play and Stop only queue work, so a test calls ProcessGraphOperations
 * before it expects a graph in the playing list. Time is fed in as plain numbers through
 * SampleTime and SampleFixedTime, which makes each delta exact and independent of the machine. The
 * manager is shared by the tests, so the fixture destroys the graphs made with NewGraph after each
 * one.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
using DirectorPhases = DirectorGraphFixture;

// The fields are whether there is audio, the device's clock in samples, the sample rate and the
// buffer size.
constexpr DirectorAudioReading kNoAudio{false, 0, 0, 0};
// Sizes of the output lists the callback test received. It lives at namespace scope because
// PlayableOutputCallback is a plain function pointer and its lambda can capture nothing.
std::vector<size_t> g_Batches;

// Walks the list until it is back at its head and compares addresses only. The graph is never
// dereferenced, so a pointer to a graph already destroyed may be asked for.
bool InList(List& list, const PlayableGraph* graph)
{
    for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
    {
        if (e == graph)
            return true;
    }
    return false;
}

// A playable that counts the player's pause notifications.
class PausablePlayable : public CountingPlayable
{
public:
    void SetPlayerPaused(bool paused) override { pauses.push_back(paused); }
    std::vector<bool> pauses;
};

TEST_F(DirectorPhases, TheTenStepsAreInstalledInThePlayerLoop)
{
    GetDirectorManager();
    const PlayerLoopStep steps[] = {
        kPlayerLoopEarlyUpdateDirectorSampleTime,          kPlayerLoopFixedUpdateDirectorFixedSampleTime,
        kPlayerLoopFixedUpdateDirectorFixedUpdate,         kPlayerLoopFixedUpdateDirectorFixedUpdatePostPhysics,
        kPlayerLoopUpdateDirectorUpdate,                   kPlayerLoopPreLateUpdateDirectorUpdateAnimationBegin,
        kPlayerLoopPreLateUpdateDirectorUpdateAnimationEnd, kPlayerLoopPreLateUpdateDirectorDeferredEvaluate,
        kPlayerLoopPostLateUpdateDirectorLateUpdate,       kPlayerLoopPostLateUpdateDirectorRenderImage,
    };
    for (PlayerLoopStep step : steps)
        EXPECT_NE(GetPlayerLoopSystemTable().updateSlots[step], nullptr) << step;
}

TEST_F(DirectorPhases, PlayAndStopInOneFrameEndStoppedAfterAStartAndAStopEvaluation)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph();
    AddOutput(graph, AddScript(graph, RecordingBehaviourClass()));
    // A graph is filed as stopped from its creation, before any operation has been processed.
    EXPECT_TRUE(InList(manager.GetStoppedGraphs(), graph));
    graph->Play();
    graph->Stop();
    EXPECT_TRUE(ScriptCalls().empty()) << "nothing happens before the queue is processed";
    manager.ProcessGraphOperations();
    // The start evaluation gives the first two calls and the stop evaluation the last two. No
    // PrepareFrame stands between them, since neither operation advances time. The graph's start
    // is told before the playable's play, and its stop after the playable's pause.
    const std::vector<std::string> expected{"OnGraphStart", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStop"};
    EXPECT_EQ(ScriptCalls(), expected);
    EXPECT_TRUE(InList(manager.GetStoppedGraphs(), graph));
    EXPECT_FALSE(InList(manager.GetPlayingGraphs(), graph));
}

TEST_F(DirectorPhases, AManualModeGraphSentPlayStaysStoppedAndIsNeverEvaluated)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = AddRoot(graph);
    graph->SetTimeUpdateMode(3);
    graph->Play();
    // IsPlaying follows the Play call at once, while the list the graph is filed in stays the
    // same. With mode 3 the two go on to differ: the graph counts as playing but no phase picks it
    // up.
    EXPECT_TRUE(graph->IsPlaying());
    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_TRUE(InList(manager.GetStoppedGraphs(), graph));
    EXPECT_EQ(root->prepareFrames, 0);
}

TEST_F(DirectorPhases, TimeScalesAndUpdateModesChooseTheDelta)
{
    DirectorManager& manager = GetDirectorManager();
    // One graph per time source, all sampled by the same call: mode 1 takes the game delta, mode 2
    // the unscaled delta and mode 0 the audio clock.
    struct Case
    {
        int mode;
        double time;
    };
    // Time scale 0: game time stands, real time runs, and without audio the audio clock gives 0.
    const Case cases[] = {{1, 0.0}, {2, 0.25}, {0, 0.0}};
    std::vector<CountingPlayable*> roots;
    for (const Case& c : cases)
    {
        PlayableGraph* graph = NewGraph();
        roots.push_back(AddRoot(graph));
        graph->SetTimeUpdateMode(c.mode);
        graph->Play();
    }
    manager.ProcessGraphOperations();
    // The arguments are the time scale, the scaled delta, the unscaled delta and the audio
    // reading. Only the mode 2 graph can move, by 0.25, a value that double and float both hold
    // exactly.
    manager.SampleTime(0.0f, 0.0f, 0.25f, kNoAudio);
    manager.RunPhase(kDirectorUpdate);
    for (size_t i = 0; i < roots.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(roots[i]->GetTime(), cases[i].time) << cases[i].mode;
        // A delta of 0 still evaluates the graph. The count is 1 and not 2 because the start
        // evaluation in ProcessGraphOperations calls no PrepareFrame.
        EXPECT_EQ(roots[i]->prepareFrames, 1) << cases[i].mode;
    }
}

TEST_F(DirectorPhases, AFixedPhaseGraphRunsOncePerFixedStepWithTheFixedDelta)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = AddRoot(graph);
    graph->SetTimeUpdateMode(1);
    graph->SetUpdatePhase(kDirectorFixedUpdate);
    graph->Play();
    // Has no effect on a graph that is playing; the phase must be chosen before Play.
    graph->SetUpdatePhase(kDirectorUpdate);
    EXPECT_EQ(graph->GetUpdatePhase(), kDirectorFixedUpdate) << "kept while playing";
    manager.ProcessGraphOperations();
    // Taken as the base for the counts below, so they measure the phases alone, whatever the start
    // evaluation did.
    const int startEvaluations = root->prepareFrames;

    // A frame without a fixed step.
    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_EQ(root->prepareFrames, startEvaluations);
    // A frame with two fixed steps.
    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    // Each step samples its own fixed time before its phases run. The post-physics phase and the
    // later update phase must leave the graph alone, so two steps add 2 evaluations and 2 * 0.02 =
    // 0.04 of time, not the frame's 0.1.
    for (int step = 0; step < 2; ++step)
    {
        manager.SampleFixedTime(1.0f, 0.02f, 0.1f);
        manager.RunPhase(kDirectorFixedUpdate);
        manager.RunPhase(kDirectorFixedUpdatePostPhysics);
    }
    manager.RunPhase(kDirectorUpdate);
    EXPECT_EQ(root->prepareFrames, startEvaluations + 2);
    EXPECT_NEAR(root->GetTime(), 0.04, 1e-6);
    EXPECT_FLOAT_EQ(manager.GetFixedFrameTime().deltaTime, 0.02f);
}

TEST_F(DirectorPhases, TheFourthNotificationZeroesTheNextDeltaOnce)
{
    DirectorManager& manager = GetDirectorManager();
    // A reading with audio fills the fields first; without the check that the rate is not 0, the
    // zeroes expected after the notification would prove nothing.
    manager.SampleTime(1.0f, 0.1f, 0.1f, DirectorAudioReading{true, 4800, 48000, 512});
    ASSERT_NE(manager.GetFrameTime().sampleRate, 0u);
    // The value false means the pause has ended. The audio fields are cleared during the call
    // itself, whereas the deltas are held back until the next SampleTime.
    GetGlobalCallbacks().pauseChanged.Invoke(false);
    EXPECT_EQ(manager.GetFrameTime().sampleRate, 0u) << "the audio fields restart";
    EXPECT_EQ(manager.GetFrameTime().audioClock, 0u);
    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    EXPECT_EQ(manager.GetFrameTime().deltaTime, 0.0f);
    EXPECT_EQ(manager.GetFrameTime().unscaledDeltaTime, 0.0f);
    // The second sample passes its deltas through again, so the suppression lasts for one sample
    // and not until some other event.
    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    EXPECT_FLOAT_EQ(manager.GetFrameTime().deltaTime, 0.1f);
    EXPECT_FLOAT_EQ(manager.GetFrameTime().unscaledDeltaTime, 0.1f);
}

TEST_F(DirectorPhases, TheAudioClockFollowsTheDeviceAndResetsOnAJump)
{
    // The update works on the record it is given, so a local one replaces the manager's and no
    // frame has to be sampled.
    FrameTimeRecord r;
    r.unscaledDeltaTime = 0.01f;
    // The float 0.01f lies just under 0.01, so the product is about 479.99999 and the casts below
    // cut it to 479: the clocks go from 10000 to 10479, one short of the device's 10480.
    const double samplesPerFrame = 48000.0 * double(0.01f);
    DirectorManager::UpdateAudioClock(r, DirectorAudioReading{true, 10000, 48000, 1024});
    EXPECT_EQ(r.sampleRate, 48000u);
    EXPECT_EQ(r.bufferSize, 1024u);
    EXPECT_EQ(r.realClock, 10000u) << "far from the device clock: reset to it";
    EXPECT_EQ(r.audioClock, 10000u);
    EXPECT_EQ(r.audioDeltaTime, 0.0f);

    DirectorManager::UpdateAudioClock(r, DirectorAudioReading{true, 10480, 48000, 1024});
    EXPECT_EQ(r.realClock, 10000u + uint64_t(samplesPerFrame));
    // Half of the 480 samples the device moved on from 10000 to 10480.
    EXPECT_DOUBLE_EQ(r.audioDrift, 240.0);
    EXPECT_EQ(r.audioClock, 10000u + uint64_t(samplesPerFrame));
    // The 479 whole samples alone would be 0.00998 seconds, which is outside the tolerance. The
    // delta therefore keeps the part of a sample that the integer clock drops.
    EXPECT_NEAR(r.audioDeltaTime, 0.01f, 1e-6);
    EXPECT_EQ(r.lastAudioClock, 10480u);

    // One more frame would bring the real clock to about 10959, some 9000 samples from the device,
    // so it jumps to the reading and gives up its fraction instead of running on.
    DirectorManager::UpdateAudioClock(r, DirectorAudioReading{true, 20000, 48000, 1024});
    EXPECT_EQ(r.realClock, 20000u);
    EXPECT_EQ(r.realClockFraction, 0.0);

    // A rate of 0 gives no audio time and leaves the clocks alone.
    FrameTimeRecord silent = r;
    silent.sampleRate = 0;
    DirectorManager::UpdateAudioClock(silent, DirectorAudioReading{true, 30000, 0, 1024});
    EXPECT_EQ(silent.audioDeltaTime, 0.0f);
    EXPECT_EQ(silent.audioClock, r.audioClock);
    EXPECT_EQ(silent.realClock, r.realClock);

    // Without an audio module every audio field is 0, the deltas stay.
    DirectorManager::UpdateAudioClock(r, kNoAudio);
    EXPECT_EQ(r.audioClock, 0u);
    EXPECT_EQ(r.realClock, 0u);
    EXPECT_EQ(r.sampleRate, 0u);
    EXPECT_EQ(r.lastAudioClock, 0u);
    EXPECT_FLOAT_EQ(r.unscaledDeltaTime, 0.01f);
}

TEST_F(DirectorPhases, OperationsLeftAfterTheTenthPassWaitForTheNextCall)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph();
    TestOutput* output = AddOutput(graph, Add(graph));
    int evaluations = 0;
    // Evaluations 1 to 12 each find the counter above 0 and queue the opposite operation; the 13th
    // finds 0 and queues nothing.
    int chain = 12;
    // Every start or stop evaluation queues the opposite operation while the chain lasts.
    output->onPrepareFrame = [&] {
        ++evaluations;
        if (chain-- <= 0)
            return;
        if (graph->IsPlaying())
            graph->Stop();
        else
            graph->Play();
    };
    graph->Play();
    manager.ProcessGraphOperations();
    // One evaluation per pass, so the first call stops at 10 with an operation still queued. The
    // second call needs 3 more passes to reach 13.
    EXPECT_EQ(evaluations, DirectorManager::kMaxOperationPasses);
    manager.ProcessGraphOperations();
    EXPECT_EQ(evaluations, 13) << "the requeued operation ran, and the chain to its end";
    // The callback refers to locals of this test, and TearDown evaluates the graph again while
    // destroying it. It must be gone before those locals are.
    output->onPrepareFrame = nullptr;
}

TEST_F(DirectorPhases, OperationsQueuedAfterADestroyInOneBatchAreDropped)
{
    DirectorManager& manager = GetDirectorManager();
    // Made without NewGraph, so the fixture keeps no handle to a graph this test destroys itself.
    PlayableGraph* graph = GetDirectorManager().CreateGraph("doomed");
    AddOutput(graph, AddScript(graph, RecordingBehaviourClass()));
    const HPlayableGraph handle = graph->GetHandle();
    manager.DestroyGraph(handle);
    EXPECT_FALSE(handle.IsValid()) << "invalid at once";
    // The raw pointer still works here although the handle has failed, because the graph itself
    // lives until the queue is processed.
    manager.QueueGraphOperation(graph, kGraphOperationPlay);
    manager.QueueGraphOperation(graph, kGraphOperationDisableJobEvaluation);
    manager.ProcessGraphOperations();
    // Destruction evaluates the graph as stopped, hence the pause. OnGraphStop is absent because
    // this graph was never started.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnBehaviourPause", "OnPlayableDestroy"}));
    EXPECT_FALSE(InList(manager.GetStoppedGraphs(), graph));
    EXPECT_FALSE(InList(manager.GetPlayingGraphs(), graph));
}

TEST_F(DirectorPhases, PauseReachesEveryPlayableOfThePlayingGraphsAndResumeRestartsTheAudioClock)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* playing = NewGraph();
    // Made by hand because the fixture's Add only builds CountingPlayable; AddPlayable then hands
    // it to the graph.
    PausablePlayable* heard = ZELKO_NEW(PausablePlayable, kMemDirector)();
    playing->AddPlayable(heard);
    AddOutput(playing, heard);
    playing->Play();
    PlayableGraph* stopped = NewGraph();
    PausablePlayable* unheard = ZELKO_NEW(PausablePlayable, kMemDirector)();
    stopped->AddPlayable(unheard);
    manager.ProcessGraphOperations();
    manager.SampleTime(1.0f, 0.1f, 0.1f, DirectorAudioReading{true, 4800, 48000, 512});

    manager.SetPaused(true);
    EXPECT_TRUE(manager.IsPaused());
    // The rate of 48000 survives the pause and is cleared by the resume, which is why the clock
    // fields are read once between the two calls and again after them.
    EXPECT_EQ(manager.GetFrameTime().sampleRate, 48000u) << "a pause keeps the clock";
    manager.SetPaused(false);
    EXPECT_EQ(heard->pauses, (std::vector<bool>{true, false}));
    // The second graph was never sent Play, so neither the pause nor the resume reaches its
    // playable.
    EXPECT_TRUE(unheard->pauses.empty());
    EXPECT_EQ(manager.GetFrameTime().sampleRate, 0u);
    EXPECT_EQ(manager.GetFrameTime().audioClock, 0u);
}

TEST_F(DirectorPhases, TheRenderImagePhaseRunsOnlyWhenRenderingIsPossible)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = AddRoot(graph);
    graph->SetUpdatePhase(kDirectorRenderImage);
    graph->Play();
    manager.ProcessGraphOperations();
    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    // The argument says whether rendering is possible. With false the graph is left unevaluated
    // even though it is playing and filed for this phase.
    manager.RenderImage(false);
    EXPECT_EQ(root->prepareFrames, 0);
    manager.RenderImage(true);
    EXPECT_EQ(root->prepareFrames, 1);
}

TEST_F(DirectorPhases, OutputCallbacksRunOncePerPhaseWithEveryOutputThatAskedForThem)
{
    // The vector outlives the test, so sizes from an earlier run have to go first.
    g_Batches.clear();
    const PlayableOutputCallback callback = [](const dynamic_array<PlayableOutput*>& outputs) { g_Batches.push_back(outputs.size()); };
    DirectorManager& manager = GetDirectorManager();
    for (int i = 0; i < 2; ++i)
    {
        PlayableGraph* graph = NewGraph();
        AddOutput(graph, Add(graph))->callbacks = {{callback, kDirectorAnimationBegin}};
        graph->Play();
    }
    manager.ProcessGraphOperations();
    // The end phase runs first, and must be silent: a callback belongs to the phase named in its
    // entry.
    manager.RunPhase(kDirectorAnimationEnd);
    EXPECT_TRUE(g_Batches.empty());
    manager.RunPhase(kDirectorAnimationBegin);
    // One entry of 2, not two entries of 1: outputs of different graphs that ask for the same
    // callback in the same phase share one call.
    EXPECT_EQ(g_Batches, (std::vector<size_t>{2}));
}

TEST_F(DirectorPhases, ADeferredEvaluationRunsOnceWithDeltaZero)
{
    DirectorManager& manager = GetDirectorManager();
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = AddRoot(graph);
    // The graph was never played. A deferred request evaluates it all the same.
    manager.RequestDeferredEvaluation(graph);
    EXPECT_TRUE(graph->HasFlag(kGraphDeferredEvaluation));
    manager.DeferredEvaluate();
    // The first call uses up the request and clears the flag, so the second finds nothing to do
    // and the count stays at 1.
    manager.DeferredEvaluate();
    EXPECT_EQ(root->prepareFrames, 1);
    EXPECT_FALSE(graph->HasFlag(kGraphDeferredEvaluation));
    EXPECT_EQ(graph->GetLastDeltaTime(), 0.0);
}

TEST_F(DirectorPhases, AGraphThatMeetsAScriptPlayableOnAWorkerMovesToTheMainThread)
{
    DirectorManager& manager = GetDirectorManager();
    std::vector<CountingPlayable*> roots;
    PlayableGraph* mixed = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        PlayableGraph* graph = NewGraph();
        roots.push_back(AddRoot(graph));
        graph->SetTimeUpdateMode(1);
        graph->Play();
        // After the loop this is the last graph made, the one whose root is roots.back().
        mixed = graph;
    }
    manager.ProcessGraphOperations();
    ASSERT_EQ(manager.GetJobGraphs(kDirectorUpdate).size(), 4u);
    // A script playable joins one graph while it is filed for job evaluation.
    Playable* script = AddScript(mixed, RecordingBehaviourClass());
    ASSERT_TRUE(Playable::Connect(script, roots.back(), -1, -1));

    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    manager.RunPhase(kDirectorUpdate);
    // The root of the mixed graph is prepared too: the worker passes over the script playable but
    // still evaluates the rest of the graph.
    for (CountingPlayable* root : roots)
        EXPECT_EQ(root->prepareFrames, 1);
    EXPECT_TRUE(ScriptCalls().empty()) << "a worker skips the script playable";
    // Dropping the flag does not move the graph at once; the lists are checked after the next
    // frame.
    EXPECT_FALSE(mixed->HasFlag(kGraphJobEvaluation));

    manager.SampleTime(1.0f, 0.1f, 0.1f, kNoAudio);
    manager.RunPhase(kDirectorUpdate);
    EXPECT_EQ(manager.GetJobGraphs(kDirectorUpdate).size(), 3u);
    ASSERT_EQ(manager.GetMainThreadGraphs(kDirectorUpdate).size(), 1u);
    EXPECT_EQ(manager.GetMainThreadGraphs(kDirectorUpdate)[0].graph, mixed);
    // Play and the first PrepareFrame come together on the main thread. The 0.1 is the second
    // frame's delta alone; the frame the worker skipped is not made up.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnBehaviourPlay", "PrepareFrame 0.100000 flags 0"}));
}
}
