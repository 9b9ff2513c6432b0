// The graph walk of playables whose classes leave the walk's calls to Playable (settled inline by
// the walk) beside those that override them, through the cases an ordinary frame's shortcut must
// not take: delays, paused subtrees, pass-through nodes, changed connections, first notifications,
// job workers, trees deeper than the walk's stack.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Overrides none of the walk's calls.
class PlainPlayable : public Playable
{
public:
    PlainPlayable() : Playable(0) {}
};

// Appends its name to a shared list on every advance; leaves the other calls to Playable.
class AdvanceRecorder : public Playable
{
public:
    AdvanceRecorder() : Playable(0) {}
    void AdvanceTime(double delta) override
    {
        if (order != nullptr)
            order->push_back(name);
        Playable::AdvanceTime(delta);
    }
    std::vector<int>* order = nullptr;
    int name = 0;
};

// Refuses job workers through its class.
class MainThreadPlayable : public PlainPlayable
{
public:
    bool CanEvaluateInJob() const override { return false; }
};

static_assert(Playable::BaseCallsOf<PlainPlayable>() == kPlayableBaseCallsAll);
static_assert(Playable::BaseCallsOf<CountingPlayable>() == (kPlayableBaseCanEvaluateInJob | kPlayableBaseAdvanceTime));
static_assert(Playable::BaseCallsOf<AdvanceRecorder>() == (kPlayableBaseCanEvaluateInJob | kPlayableBasePrepareFrame));
static_assert(Playable::BaseCallsOf<MainThreadPlayable>() == (kPlayableBaseAdvanceTime | kPlayableBasePrepareFrame));

using PlayableGraphWalk = DirectorGraphFixture;

void Frame(PlayableGraph* graph, double delta, int onJobWorker = 0)
{
    graph->RaiseFrameId();
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, onJobWorker, delta);
}

TEST_F(PlayableGraphWalk, TheGraphSettlesInlineOnlyTheCallsAPlayablesClassLeavesToPlayable)
{
    PlayableGraph* graph = NewGraph();
    EXPECT_EQ(graph->CreatePlayable<PlainPlayable>()->GetBaseCalls(), kPlayableBaseCallsAll);
    EXPECT_EQ(graph->CreatePlayable<MainThreadPlayable>()->GetBaseCalls(), Playable::BaseCallsOf<MainThreadPlayable>());
    Playable* exact = ZELKO_NEW(Playable, kMemDirector)(0);
    graph->AddPlayable(exact);
    EXPECT_EQ(exact->GetBaseCalls(), kPlayableBaseCallsAll);
    EXPECT_EQ(Add(graph)->GetBaseCalls(), 0) << "a class the graph did not make keeps every call through the class";

    // The overrides of playables the graph made still run: the advance, the frame preparation,
    // and the refusal of a worker, which leaves the refusing playable's inputs alone too.
    CountingPlayable* counting = graph->CreatePlayable<CountingPlayable>();
    AdvanceRecorder* recorder = graph->CreatePlayable<AdvanceRecorder>();
    MainThreadPlayable* refusing = graph->CreatePlayable<MainThreadPlayable>();
    PlainPlayable* behindRefusing = graph->CreatePlayable<PlainPlayable>();
    std::vector<int> order;
    recorder->order = &order;
    ASSERT_TRUE(Playable::Connect(recorder, counting, -1, -1));
    ASSERT_TRUE(Playable::Connect(refusing, counting, -1, -1));
    ASSERT_TRUE(Playable::Connect(behindRefusing, refusing, -1, -1));
    AddOutput(graph, counting);
    Frame(graph, 0.25, 1);
    EXPECT_EQ(counting->prepareFrames, 1);
    EXPECT_EQ(order.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->GetTime(), 0.25);
    EXPECT_DOUBLE_EQ(refusing->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(behindRefusing->GetTime(), 0.0);
    EXPECT_FALSE(graph->HasFlag(kGraphJobEvaluation));
    Frame(graph, 0.25);
    EXPECT_DOUBLE_EQ(refusing->GetTime(), 0.25) << "the main thread visits it";
    EXPECT_DOUBLE_EQ(behindRefusing->GetTime(), 0.25);

    // A plain playable refuses a worker while it has a script, and takes one again without.
    Playable::DisconnectInput(counting, 1);
    PlainPlayable* scripted = graph->CreatePlayable<PlainPlayable>();
    ASSERT_TRUE(Playable::Connect(scripted, counting, -1, -1));
    const double timesAfter[] = {0.25, 0.25, 0.5};
    for (int step = 0; step < 3; ++step)
    {
        if (step == 1)
            scripted->SetScriptObject(AllocateManagedObject(SilentBehaviourClass()));
        if (step == 2)
            scripted->SetScriptObject(nullptr);
        Frame(graph, 0.25, 1);
        EXPECT_DOUBLE_EQ(scripted->GetTime(), timesAfter[step]) << step;
    }
}

TEST_F(PlayableGraphWalk, DelaysAndPausesHoldTheSubtreesOfPlainPlayables)
{
    struct Case
    {
        const char* name;
        double delay;
        int playState;
        double delta;
        double childTime;
        double grandchildTime;
        int childNotified;
    };
    // A root of speed 2 over a child of speed 3 over a grandchild: the child's delay goes at the
    // root's speed; a delayed or paused child holds the grandchild, which has no delay of its own;
    // a delay that ends starts the child playing whatever its state was.
    const Case cases[] = {
        {"playing", 0.0, kPlayStatePlaying, 0.1, 0.6, 0.6, kPlayStatePlaying},
        {"still delayed", 0.5, kPlayStatePlaying, 0.1, 0.0, 0.0, kPlayStateDelayed},
        {"delay ends", 0.5, kPlayStatePlaying, 0.3, 0.05 * 6.0, 0.05 * 6.0, kPlayStatePlaying},
        {"paused", 0.0, kPlayStatePaused, 0.1, 0.0, 0.0, kPlayStatePaused},
        {"paused and delayed", 0.5, kPlayStatePaused, 0.1, 0.0, 0.0, kPlayStateDelayed},
        {"paused, delay ends", 0.5, kPlayStatePaused, 0.3, 0.05 * 6.0, 0.05 * 6.0, kPlayStatePlaying},
    };
    for (const Case& c : cases)
    {
        PlayableGraph* graph = NewGraph();
        PlainPlayable* root = graph->CreatePlayable<PlainPlayable>();
        PlainPlayable* child = graph->CreatePlayable<PlainPlayable>();
        PlainPlayable* grandchild = graph->CreatePlayable<PlainPlayable>();
        root->SetSpeed(2.0);
        child->SetSpeed(3.0);
        child->SetDelay(c.delay);
        child->SetPlayState(c.playState);
        ASSERT_TRUE(Playable::Connect(child, root, -1, -1));
        ASSERT_TRUE(Playable::Connect(grandchild, child, -1, -1));
        AddOutput(graph, root);
        Frame(graph, c.delta);
        EXPECT_NEAR(root->GetTime(), 2.0 * c.delta, 1e-12) << c.name;
        EXPECT_NEAR(child->GetTime(), c.childTime, 1e-9) << c.name;
        EXPECT_NEAR(grandchild->GetTime(), c.grandchildTime, 1e-9) << c.name;
        EXPECT_EQ(child->GetLastNotifiedState(), c.childNotified) << c.name;
        EXPECT_EQ(grandchild->GetLastNotifiedState(), c.childNotified) << c.name;
    }
}

TEST_F(PlayableGraphWalk, APlainPassThroughForwardsPerPortAndAPlainNodeIsVisitedOncePerFrame)
{
    PlayableGraph* graph = NewGraph();
    PlainPlayable* mixer = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* pass = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* first = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* second = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* shared = graph->CreatePlayable<PlainPlayable>();
    pass->SetFlag(kPlayablePassThrough, true);
    pass->SetOutputCount(2);
    shared->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(pass, mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(pass, mixer, 1, -1));
    ASSERT_TRUE(Playable::Connect(first, pass, -1, -1));
    ASSERT_TRUE(Playable::Connect(second, pass, -1, -1));
    ASSERT_TRUE(Playable::Connect(shared, first, 0, -1));
    ASSERT_TRUE(Playable::Connect(shared, second, 1, -1));
    AddOutput(graph, mixer);
    Frame(graph, 0.5);
    for (Playable* p : {static_cast<Playable*>(mixer), static_cast<Playable*>(pass), static_cast<Playable*>(first),
                        static_cast<Playable*>(second), static_cast<Playable*>(shared)})
        EXPECT_DOUBLE_EQ(p->GetTime(), 0.5);
}

TEST_F(PlayableGraphWalk, AChangedConnectionAnywhereMarksTheOutputOnceAndIsCleared)
{
    PlayableGraph* graph = NewGraph();
    PlainPlayable* root = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* left = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* right = graph->CreatePlayable<PlainPlayable>();
    ASSERT_TRUE(Playable::Connect(left, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(right, root, -1, -1));
    TestOutput* output = AddOutput(graph, root);
    Frame(graph, 0.1);
    EXPECT_TRUE(output->IsSourceChanged()) << "new playables start changed";
    for (Playable* p : {static_cast<Playable*>(root), static_cast<Playable*>(left), static_cast<Playable*>(right)})
        EXPECT_FALSE(p->HasFlag(kPlayableConnectionsChanged));
    graph->RebindDirtyOutputs();
    Frame(graph, 0.1);
    EXPECT_FALSE(output->IsSourceChanged());

    // A change below the last input of the root, after its siblings were walked.
    PlainPlayable* leaf = graph->CreatePlayable<PlainPlayable>();
    ASSERT_TRUE(Playable::Connect(leaf, right, -1, -1));
    leaf->SetFlag(kPlayableConnectionsChanged, false);
    Frame(graph, 0.1);
    EXPECT_TRUE(output->IsSourceChanged());
    EXPECT_FALSE(right->HasFlag(kPlayableConnectionsChanged));
    EXPECT_EQ(output->sourceChanges, 1);
}

TEST_F(PlayableGraphWalk, AScriptOnAPlainPlayableIsToldItsStateOnceAndPreparesItsFrameOrDataEveryFrame)
{
    PlayableGraph* graph = NewGraph();
    PlainPlayable* root = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* playing = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* paused = graph->CreatePlayable<PlainPlayable>();
    playing->SetScriptObject(AllocateManagedObject(RecordingBehaviourClass()));
    paused->SetScriptObject(AllocateManagedObject(RecordingBehaviourClass()));
    paused->SetPlayState(kPlayStatePaused);
    // Under a delayed parent a playable without a delay of its own is delayed too and prepares its
    // data (its lead time 0 covers its delay 0).
    PlainPlayable* delayed = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* waiting = graph->CreatePlayable<PlainPlayable>();
    delayed->SetDelay(1.0);
    waiting->SetScriptObject(AllocateManagedObject(RecordingBehaviourClass()));
    ASSERT_TRUE(Playable::Connect(playing, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(paused, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(delayed, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(waiting, delayed, -1, -1));
    AddOutput(graph, root);
    Frame(graph, 0.25);
    Frame(graph, 0.5);
    const std::vector<std::string> expected{"OnBehaviourPlay", "PrepareFrame 0.250000 flags 0", "OnBehaviourPause", "OnBehaviourDelay",
                                            "PrepareData", "PrepareFrame 0.500000 flags 0", "PrepareData"};
    EXPECT_EQ(ScriptCalls(), expected);

    // A script makes the playable unfit for a worker, which leaves it for the main thread.
    ScriptCalls().clear();
    Frame(graph, 0.25, 1);
    EXPECT_TRUE(ScriptCalls().empty());
    EXPECT_DOUBLE_EQ(playing->GetTime(), 0.75);
}

TEST_F(PlayableGraphWalk, TheNextOutputStartsFromWhatTheLastWalkLeftInTheFrameData)
{
    // The first output's walk ends on a paused input; the second output's source starts from
    // that paused state and is not advanced.
    PlayableGraph* graph = NewGraph();
    PlainPlayable* firstRoot = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* pausedInput = graph->CreatePlayable<PlainPlayable>();
    PlainPlayable* secondRoot = graph->CreatePlayable<PlainPlayable>();
    pausedInput->SetPlayState(kPlayStatePaused);
    ASSERT_TRUE(Playable::Connect(pausedInput, firstRoot, -1, -1));
    AddOutput(graph, firstRoot);
    AddOutput(graph, secondRoot);
    Frame(graph, 0.5);
    EXPECT_DOUBLE_EQ(firstRoot->GetTime(), 0.5);
    EXPECT_DOUBLE_EQ(secondRoot->GetTime(), 0.0);
    EXPECT_EQ(secondRoot->GetLastNotifiedState(), kPlayStatePaused);
}

TEST_F(PlayableGraphWalk, ATreeDeeperThanTheWalksStackIsWalkedDepthFirstInPortOrder)
{
    // A spine of 40 nodes, each reading the next node and then a leaf: every spine node leaves an
    // input for later, deeper than the walk keeps on its stack.
    constexpr int kSpine = 40;
    PlayableGraph* graph = NewGraph();
    std::vector<int> order;
    std::vector<AdvanceRecorder*> spine;
    std::vector<int> expected;
    for (int i = 0; i < kSpine; ++i)
    {
        spine.push_back(graph->CreatePlayable<AdvanceRecorder>());
        spine.back()->name = i;
        spine.back()->order = &order;
        expected.push_back(i);
    }
    for (int i = kSpine - 1; i >= 0; --i)
        expected.push_back(1000 + i);
    for (int i = 0; i < kSpine; ++i)
    {
        if (i + 1 < kSpine)
            ASSERT_TRUE(Playable::Connect(spine[i + 1], spine[i], -1, -1));
        else
            spine[i]->SetInputCount(1);  // an empty port where the next node would be
        AdvanceRecorder* leaf = graph->CreatePlayable<AdvanceRecorder>();
        leaf->name = 1000 + i;
        leaf->order = &order;
        ASSERT_TRUE(Playable::Connect(leaf, spine[i], -1, -1));
    }
    AddOutput(graph, spine[0]);
    Frame(graph, 0.5);
    EXPECT_EQ(order, expected);
    order.clear();
    Frame(graph, 0.5);
    EXPECT_EQ(order, expected);
}
}
