/*
 * Evaluates and destroys single graphs by direct calls, and supplies the script classes and
 * fixture methods that other director tests share. Script playables append each callback to one
 * global list, so a test compares the whole order of calls and not just their number. A traversal
 * visits a playable once per frame id, so a test that evaluates twice through EvaluateFrame raises
 * the id in between, while Evaluate raises it by itself. Destruction has two steps: playables are
 * marked and disconnected first, and go when the pending destruction runs. The rest covers the
 * graph's heap and the manager's cache of script methods.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableGraphHeap.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"

namespace P = ZelkoEngine::Playables;

namespace DirectorTests
{
std::vector<std::string> g_ScriptCalls;
// A letter for the callback that ran and the number of outputs it received. Global because the
// callbacks are plain function pointers and cannot capture.
std::vector<std::pair<char, size_t>> g_OutputCallbacks;

// What a script callback receives after the handle, as a managed value type.
struct ScriptFrameValue : ScriptFrameData
{
    ZELKO_MANAGED_CLASS();
};

// A script playable that writes each callback it gets, with the frame's local delta where it has
// one, into g_ScriptCalls.
struct RecordingBehaviour : P::PlayableBehaviour
{
    void PrepareData(P::PlayableHandle, ScriptFrameValue) { g_ScriptCalls.push_back("PrepareData"); }
    void PrepareFrame(P::PlayableHandle, ScriptFrameValue data)
    {
        // std::to_string prints six decimals, so a delta of 0.25 is recorded as 0.250000, and the
        // expected lists have to spell it that way.
        g_ScriptCalls.push_back("PrepareFrame " + std::to_string(data.deltaTime) + " flags " + std::to_string(data.flags));
    }
    void OnBehaviourPlay(P::PlayableHandle, ScriptFrameValue) { g_ScriptCalls.push_back("OnBehaviourPlay"); }
    void OnBehaviourPause(P::PlayableHandle, ScriptFrameValue) { g_ScriptCalls.push_back("OnBehaviourPause"); }
    void OnBehaviourDelay(P::PlayableHandle, ScriptFrameValue) { g_ScriptCalls.push_back("OnBehaviourDelay"); }
    void OnGraphStart(P::PlayableHandle) { g_ScriptCalls.push_back("OnGraphStart"); }
    void OnGraphStop(P::PlayableHandle) { g_ScriptCalls.push_back("OnGraphStop"); }
    void OnPlayableDestroy(P::PlayableHandle) { g_ScriptCalls.push_back("OnPlayableDestroy"); }
    ZELKO_MANAGED_CLASS();
};

// A script playable whose frame callback throws.
struct ThrowingBehaviour : P::PlayableBehaviour
{
    void PrepareFrame(P::PlayableHandle, ScriptFrameValue) { RaiseArgumentException("thrown by a script playable"); }
    ZELKO_MANAGED_CLASS();
};

// Inherits every callback of its parent.
struct DerivedBehaviour : RecordingBehaviour
{
    ZELKO_MANAGED_CLASS();
};

// None of the ten callbacks.
struct SilentBehaviour : P::PlayableBehaviour
{
    // Gives the class a method, so the lookup has to reject it by name and not merely find an
    // empty class.
    void Unrelated() {}
    ZELKO_MANAGED_CLASS();
};
}

ZELKO_BEGIN_MANAGED_VALUE_TYPE(DirectorTests::ScriptFrameValue, "Assembly-CSharp.dll", "DirectorTests", "ScriptFrameValue")
    ZELKO_FIELD(frameId, kManagedFieldPublic)
    ZELKO_FIELD(deltaTime, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DirectorTests::RecordingBehaviour, "Assembly-CSharp.dll", "DirectorTests", "RecordingBehaviour", P::PlayableBehaviour)
    ZELKO_METHOD(PrepareData, kManagedMethodPublic)
    ZELKO_METHOD(PrepareFrame, kManagedMethodPublic)
    ZELKO_METHOD(OnBehaviourPlay, kManagedMethodPublic)
    ZELKO_METHOD(OnBehaviourPause, kManagedMethodPublic)
    ZELKO_METHOD(OnBehaviourDelay, kManagedMethodPublic)
    ZELKO_METHOD(OnGraphStart, kManagedMethodPublic)
    ZELKO_METHOD(OnGraphStop, kManagedMethodPublic)
    ZELKO_METHOD(OnPlayableDestroy, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DirectorTests::ThrowingBehaviour, "Assembly-CSharp.dll", "DirectorTests", "ThrowingBehaviour", P::PlayableBehaviour)
    ZELKO_METHOD(PrepareFrame, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DirectorTests::DerivedBehaviour, "Assembly-CSharp.dll", "DirectorTests", "DerivedBehaviour", DirectorTests::RecordingBehaviour)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DirectorTests::SilentBehaviour, "Assembly-CSharp.dll", "DirectorTests", "SilentBehaviour", P::PlayableBehaviour)
    ZELKO_METHOD(Unrelated, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ScriptingClassPtr RecordingBehaviourClass() { return &DirectorTests::RecordingBehaviour::s_ManagedClass; }
ScriptingClassPtr ThrowingBehaviourClass() { return &DirectorTests::ThrowingBehaviour::s_ManagedClass; }
ScriptingClassPtr DerivedBehaviourClass() { return &DirectorTests::DerivedBehaviour::s_ManagedClass; }
ScriptingClassPtr SilentBehaviourClass() { return &DirectorTests::SilentBehaviour::s_ManagedClass; }
std::vector<std::string>& ScriptCalls() { return DirectorTests::g_ScriptCalls; }

// Allocates from the director's general memory, not from the graph's own heap; the heap test
// relies on that difference. From AddPlayable on the graph destroys the playable, so no test
// deletes it.
CountingPlayable* DirectorGraphFixture::Add(PlayableGraph* graph)
{
    CountingPlayable* playable = ZELKO_NEW(CountingPlayable, kMemDirector)();
    graph->AddPlayable(playable);
    return playable;
}

// The result is still a CountingPlayable, with a managed object attached that receives the script
// callbacks.
Playable* DirectorGraphFixture::AddScript(PlayableGraph* graph, ScriptingClassPtr klass)
{
    Playable* playable = Add(graph);
    playable->SetScriptObject(AllocateManagedObject(klass));
    return playable;
}

TestOutput* DirectorGraphFixture::AddOutput(PlayableGraph* graph, Playable* source)
{
    TestOutput* output = ZELKO_NEW(TestOutput, kMemDirector)(graph);
    graph->AddOutput(output);
    output->SetSourcePlayable(source);
    return output;
}

CountingPlayable* DirectorGraphFixture::AddRoot(PlayableGraph* graph)
{
    CountingPlayable* root = Add(graph);
    AddOutput(graph, root);
    return root;
}

PlayableGraph* DirectorGraphFixture::NewGraph()
{
    PlayableGraph* graph = GetDirectorManager().CreateGraph("test");
    // A handle is kept and not the pointer, so TearDown can also pass on a graph that the test has
    // destroyed itself: its handle no longer resolves.
    m_Graphs.push_back(graph->GetHandle());
    return graph;
}

void DirectorGraphFixture::SetUp()
{
    ScriptCalls().clear();
    GetDirectorManager().ProcessGraphOperations();
}

void DirectorGraphFixture::TearDown()
{
    for (const HPlayableGraph& graph : m_Graphs)
        GetDirectorManager().DestroyGraph(graph);
    // DestroyGraph only queues the destruction, so it has to be carried out here. Playables report
    // to ScriptCalls while they go, which is why the list is cleared last.
    GetDirectorManager().ProcessGraphOperations();
    ScriptCalls().clear();
}

namespace
{
using PlayableGraphEvaluation = DirectorGraphFixture;

TEST_F(PlayableGraphEvaluation, APlayableReachedTwiceIsVisitedOncePerFrameId)
{
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = Add(graph);
    CountingPlayable* left = Add(graph);
    CountingPlayable* right = Add(graph);
    CountingPlayable* shared = Add(graph);
    shared->SetOutputCount(2);
    // Connect takes the child, its parent, the child's output port and the parent's input port; -1
    // leaves the choice of port to Connect.
    ASSERT_TRUE(Playable::Connect(left, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(right, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(shared, left, 0, -1));
    ASSERT_TRUE(Playable::Connect(shared, right, 1, -1));
    AddOutput(graph, root);

    // The shared playable is reached through left and again through right. The second visit finds
    // the frame id already seen, so its time is 0.25 and not 0.5.
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.25);
    EXPECT_EQ(shared->prepareFrames, 1);
    EXPECT_DOUBLE_EQ(shared->GetTime(), 0.25);
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.25);
    EXPECT_EQ(shared->prepareFrames, 1) << "the same frame id";
    // Without a new id the next evaluation would be skipped like the one before. Three evaluations
    // therefore give 2 preparations, for the root as well.
    graph->RaiseFrameId();
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.25);
    EXPECT_EQ(shared->prepareFrames, 2);
    EXPECT_EQ(root->prepareFrames, 2);
    EXPECT_DOUBLE_EQ(graph->GetLastDeltaTime(), 0.25);
}

TEST_F(PlayableGraphEvaluation, APassThroughPlayableForwardsToTheInputOfThePortItWasReachedBy)
{
    PlayableGraph* graph = NewGraph();
    CountingPlayable* mixer = Add(graph);
    CountingPlayable* first = Add(graph);
    CountingPlayable* second = Add(graph);
    CountingPlayable* pass = Add(graph);
    pass->SetFlag(kPlayablePassThrough, true);
    // Each output port stands for one input: port 0 leads to first and port 1 to second.
    pass->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(pass, mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(pass, mixer, 1, -1));
    ASSERT_TRUE(Playable::Connect(first, pass, -1, -1));
    ASSERT_TRUE(Playable::Connect(second, pass, -1, -1));
    AddOutput(graph, mixer);

    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.5);
    // The second arrival does not prepare the pass-through playable again, yet it must still go on
    // to the other input. Stopping at the visited playable would leave second without a frame.
    EXPECT_EQ(pass->prepareFrames, 1);
    EXPECT_EQ(first->prepareFrames, 1) << "reached by port 0";
    EXPECT_EQ(second->prepareFrames, 1) << "reached again by port 1";
}

TEST_F(PlayableGraphEvaluation, DelaysAreConsumedAtTheParentsSpeed)
{
    struct Case
    {
        double delta;
        double delayAfter;
        double timeAfter;
        bool plays;
    };
    // A child with delay 0.5 and speed 3 under a root of speed 2.
    const Case cases[] = {{0.1, 0.3, 0.0, false}, {0.3, 0.0, 0.05 * 6.0, true}};
    for (const Case& c : cases)
    {
        ScriptCalls().clear();
        PlayableGraph* graph = NewGraph();
        CountingPlayable* root = Add(graph);
        root->SetSpeed(2.0);
        Playable* child = AddScript(graph, RecordingBehaviourClass());
        child->SetSpeed(3.0);
        child->SetDelay(0.5);
        ASSERT_TRUE(Playable::Connect(child, root, -1, -1));
        AddOutput(graph, root);

        // A delta of 0.1 at root speed 2 takes 0.2 off the delay of 0.5 and leaves 0.3. A delta of
        // 0.3 offers 0.6, so 0.1 is left over at the root's speed, which is 0.05 of the graph's
        // time; at the combined speed 2 * 3 = 6 the child moves by 0.3.
        graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, c.delta);
        EXPECT_NEAR(child->GetDelay(), c.delayAfter, 1e-12) << c.delta;
        EXPECT_NEAR(child->GetTime(), c.timeAfter, 1e-6) << c.delta;
        // The root has no delay, and its own time runs at its own speed: 0.2 in the first case and
        // 0.6 in the second.
        EXPECT_NEAR(root->GetTime(), 2.0 * c.delta, 1e-12) << c.delta;
        // The script gets the 0.05 left after the delay, before any speed is applied. While the
        // delay lasts it gets OnBehaviourDelay in place of play and prepare.
        const std::vector<std::string> expected =
            c.plays ? std::vector<std::string>{"OnBehaviourPlay", "PrepareFrame 0.050000 flags 0"} : std::vector<std::string>{"OnBehaviourDelay"};
        EXPECT_EQ(ScriptCalls(), expected) << c.delta;
    }
}

TEST_F(PlayableGraphEvaluation, PrepareDataRunsWhileDelayedOnlyWithinTheLeadTime)
{
    struct Case
    {
        float leadTime;
        bool prepares;
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.2f, false}})
    {
        ScriptCalls().clear();
        PlayableGraph* graph = NewGraph();
        CountingPlayable* root = Add(graph);
        Playable* child = AddScript(graph, RecordingBehaviourClass());
        child->SetDelay(0.5);
        child->SetLeadTime(c.leadTime);
        ASSERT_TRUE(Playable::Connect(child, root, -1, -1));
        AddOutput(graph, root);
        // The step takes the delay from 0.5 to 0.4. That is within a lead time of 1.0, so the data
        // is prepared, and beyond one of 0.2, so it is not.
        graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.1);
        std::vector<std::string> expected{"OnBehaviourDelay"};
        if (c.prepares)
            expected.push_back("PrepareData");
        EXPECT_EQ(ScriptCalls(), expected) << c.leadTime;
    }
}

TEST_F(PlayableGraphEvaluation, ADirectorAndAManualEvaluationInOneFrameBothAdvance)
{
    PlayableGraph* graph = NewGraph();
    Playable* root = AddScript(graph, RecordingBehaviourClass());
    AddOutput(graph, root);
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.25);
    // Evaluate raises the frame id itself, so the root is not taken for visited and moves on from
    // 0.25 to 0.75. OnBehaviourPlay does not come again, as the playable is already playing.
    graph->Evaluate(0, 0, 0.5);
    EXPECT_DOUBLE_EQ(root->GetTime(), 0.75);
    // The manual one reports the graph's start and sets the manual bit of the script's frame value.
    const std::vector<std::string> expected{"OnBehaviourPlay", "PrepareFrame 0.250000 flags 0", "OnGraphStart",
                                            "PrepareFrame 0.500000 flags 1"};
    EXPECT_EQ(ScriptCalls(), expected);
}

TEST_F(PlayableGraphEvaluation, RecursionIsRefusedAndAGraphWithoutOutputsWarns)
{
    PlayableGraph* graph = NewGraph();
    {
        // Captured in a block of its own, so the warning does not count among the entries the
        // second capture checks.
        LogCapture log;
        graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.1);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "PlayableGraph being evaluated with no outputs. Playables will not be updated");
    }
    CountingPlayable* root = Add(graph);
    TestOutput* output = AddOutput(graph, root);
    int inner = 0;
    // Runs inside the outer evaluation and tries both ways in. Each is refused with one log entry,
    // hence the 2 entries below.
    output->onPrepareFrame = [&] {
        ++inner;
        graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.1);
        graph->Evaluate(0, 0, 0.1);
    };
    LogCapture log;
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.1);
    // A refused evaluation does not reach the output, so the callback is not entered again. If it
    // were, the recursion would have no end.
    EXPECT_EQ(inner, 1);
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message, "A PlayableGraph is being directly or indirectly evaluated recursively.");
    EXPECT_EQ(root->prepareFrames, 1) << "the refused evaluations left the graph alone";
    output->onPrepareFrame = nullptr;  // the graph's destruction evaluates it once more
}

TEST_F(PlayableGraphEvaluation, StartAndStopAreNotifiedOncePerStartAndStopOnlyAfterAStart)
{
    PlayableGraph* graph = NewGraph();
    Playable* root = AddScript(graph, RecordingBehaviourClass());
    AddOutput(graph, root);
    // The playable is told to pause although the graph has not started; OnGraphStop is held back
    // because it needs a start to answer.
    graph->EvaluateFrame(kEvaluateGraphStopped, 0, 0, 0, 0);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnBehaviourPause"})) << "no stop before a start";
    ScriptCalls().clear();
    for (int i = 0; i < 2; ++i)
    {
        // Each evaluation needs a fresh frame id here. With the old id the playable would be
        // skipped as visited, and the missing second notification would prove nothing.
        graph->RaiseFrameId();
        graph->EvaluateFrame(kEvaluateGraphStarted, 0, 0, 0, 0);
    }
    graph->RaiseFrameId();
    graph->EvaluateFrame(kEvaluateGraphStopped, 0, 0, 0, 0);
    graph->RaiseFrameId();
    graph->EvaluateFrame(kEvaluateGraphStopped, 0, 0, 0, 0);
    // Four evaluations, two starts and two stops, give one set of calls each way: the repeats are
    // silent.
    const std::vector<std::string> expected{"OnGraphStart", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStop"};
    EXPECT_EQ(ScriptCalls(), expected);
}

TEST_F(PlayableGraphEvaluation, AThrowingCallbackIsLoggedAndTheTraversalGoesOn)
{
    PlayableGraph* graph = NewGraph();
    Playable* root = AddScript(graph, ThrowingBehaviourClass());
    CountingPlayable* child = Add(graph);
    ASSERT_TRUE(Playable::Connect(child, root, -1, -1));
    AddOutput(graph, root);
    LogCapture log;
    graph->EvaluateFrame(kEvaluateFrameUpdate, 0, 0, 0, 0.1);
    // The child is prepared although its parent threw, so one faulty script does not hold up the
    // playables below it.
    EXPECT_EQ(child->prepareFrames, 1);
    bool logged = false;
    // Searches all entries for the text, since the logged message may hold more than the
    // exception's own words.
    for (const LogCapture::Entry& entry : log.Entries())
        logged = logged || entry.message.find("thrown by a script playable") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(PlayableGraphEvaluation, DestroyingPlayablesSubgraphsAndOutputs)
{
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = Add(graph);
    CountingPlayable* a = Add(graph);
    CountingPlayable* b = Add(graph);
    Playable* shared = AddScript(graph, RecordingBehaviourClass());
    shared->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(a, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(b, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(shared, a, 0, -1));
    ASSERT_TRUE(Playable::Connect(shared, b, 1, -1));
    TestOutput* output = AddOutput(graph, root);
    ASSERT_EQ(graph->GetPlayableCount(), 4);

    // The handles are taken while the playables live, as they are what can still be tested once
    // the objects are gone.
    const HPlayable rootHandle = root->GetHandle();
    const HPlayable sharedHandle = shared->GetHandle();
    // Marks the root and everything below it and cuts the connections, but frees nothing yet. The
    // raw pointers may therefore be read until DestroyPendingPlayables.
    graph->DestroySubgraph(rootHandle);
    EXPECT_TRUE(root->HasFlag(kPlayableDestroyed));
    EXPECT_TRUE(shared->HasFlag(kPlayableDestroyed));
    EXPECT_EQ(a->GetInput(0), nullptr) << "disconnected at once";
    EXPECT_EQ(output->GetSourcePlayable(), nullptr) << "a marked source reads as none";
    EXPECT_TRUE(rootHandle.IsValid()) << "still linked until the pending destruction";
    // A subgraph already marked and a null handle are both accepted without effect; the single
    // OnPlayableDestroy below shows that nothing was destroyed twice.
    graph->DestroySubgraph(rootHandle);
    graph->DestroyPlayable(kNullPlayableHandle);
    graph->DestroyPendingPlayables();
    EXPECT_FALSE(rootHandle.IsValid());
    EXPECT_FALSE(sharedHandle.IsValid());
    EXPECT_EQ(graph->GetPlayableCount(), 0);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnPlayableDestroy"})) << "the shared child goes once";
    // ResolveSource ignores the destruction mark, so it reads as null only now that the source's
    // handle has failed, whereas GetSourcePlayable did so from the marking on.
    EXPECT_EQ(output->ResolveSource(), nullptr);

    const HPlayableOutput outputHandle = output->GetHandle();
    // Destroys the output itself, so from here on only its handle may be used.
    graph->DestroyOutputs();
    EXPECT_FALSE(outputHandle.IsValid());
    EXPECT_TRUE(graph->GetOutputs().IsEmpty());
}

// A graph carves the playables it makes from its heap in the order it makes them; one destroyed
// alone gives its piece back for the next, a playable from the general heap leaves the heap
// alone, and a holder's reference keeps the heap after the graph is gone.
TEST_F(PlayableGraphEvaluation, PlayablesTheGraphMakesComeFromItsHeapInOrderAndGoBackOneByOne)
{
    PlayableGraph* graph = NewGraph();
    CountingPlayable* made[3] = {graph->CreatePlayable<CountingPlayable>(), graph->CreatePlayable<CountingPlayable>(),
                                 graph->CreatePlayable<CountingPlayable>()};
    CountingPlayable* general = Add(graph);
    PlayableGraphHeap* heap = graph->GetHeap();
    ASSERT_NE(heap, nullptr);
    // Only the pieces made by CreatePlayable count; the playable from Add lies outside the heap.
    EXPECT_EQ(heap->GetLivePieceCount(), 3);
    EXPECT_FALSE(heap->Contains(general));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(heap->Contains(made[i]));
        if (i > 0)
        {
            EXPECT_GT(made[i], made[i - 1]) << "in the order made";
            // Less than two object sizes between neighbours leaves room for a header or padding,
            // but not for another playable.
            EXPECT_LT(reinterpret_cast<uintptr_t>(made[i]) - reinterpret_cast<uintptr_t>(made[i - 1]), 2 * sizeof(CountingPlayable));
        }
    }
    ASSERT_TRUE(Playable::Connect(made[1], made[0], -1, -1));
    const HPlayable middle = made[1]->GetHandle();
    graph->DestroyPlayable(middle);
    graph->DestroyPlayable(general->GetHandle());
    // Both marked playables go here, but only the middle one holds a piece, so the live count
    // falls from 3 to 2.
    graph->DestroyPendingPlayables();
    EXPECT_FALSE(middle.IsValid());
    EXPECT_EQ(heap->GetLivePieceCount(), 2);
    // Compares addresses only: the old object at made[1] is gone, and the new one takes its place.
    EXPECT_EQ(graph->CreatePlayable<CountingPlayable>(), made[1]) << "the freed piece serves the next playable";

    // This reference has to be taken before the graph is destroyed, since the graph gives up its
    // own along the way and the heap is used afterwards.
    heap->Retain();
    void* kept = heap->Allocate(64, 16);
    ASSERT_NE(kept, nullptr);
    GetDirectorManager().DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessGraphOperations();
    // The 3 playables and the kept piece made 4 live pieces; the one that remains is the kept
    // piece.
    EXPECT_EQ(heap->GetLivePieceCount(), 1) << "every playable's piece went with the graph";
    EXPECT_TRUE(heap->Deallocate(kept));
    // Gives up the reference taken above. It comes last, as the heap may not be used after it.
    heap->Release();
}

TEST(PlayableGraphHeap, ServesSmallPiecesFromChunksAndLeavesLargeOnesAndForeignPointersAlone)
{
    PlayableGraphHeap* heap = PlayableGraphHeap::Create();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->Allocate(PlayableGraphHeap::kLargestPiece + 1, 16), nullptr);
    EXPECT_EQ(heap->GetChunkCount(), 0) << "a refused request makes no chunk";
    std::vector<void*> pieces;
    // Fills the first chunk with the largest pieces until one no longer fits and opens the second,
    // so the loop does not depend on the chunk size.
    while (heap->GetChunkCount() < 2)
    {
        void* piece = heap->Allocate(PlayableGraphHeap::kLargestPiece, 64);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 64, 0u);
        pieces.push_back(piece);
    }
    EXPECT_EQ(heap->GetLivePieceCount(), int(pieces.size()));
    int local = 0;
    // The result tells whether the pointer was one of the heap's pieces. A foreign pointer and
    // null give false and change nothing.
    EXPECT_FALSE(heap->Deallocate(&local));
    EXPECT_FALSE(heap->Deallocate(nullptr));
    for (void* piece : pieces)
        EXPECT_TRUE(heap->Deallocate(piece));
    EXPECT_EQ(heap->GetLivePieceCount(), 0);
    heap->Release();
}

TEST_F(PlayableGraphEvaluation, AManualEvaluationBatchesTheOutputCallbacksPerPhase)
{
    std::vector<std::pair<char, size_t>>& calls = DirectorTests::g_OutputCallbacks;
    calls.clear();
    const PlayableOutputCallback first = [](const dynamic_array<PlayableOutput*>& outputs) { DirectorTests::g_OutputCallbacks.push_back({'a', outputs.size()}); };
    const PlayableOutputCallback second = [](const dynamic_array<PlayableOutput*>& outputs) { DirectorTests::g_OutputCallbacks.push_back({'b', outputs.size()}); };
    PlayableGraph* graph = NewGraph();
    CountingPlayable* root = Add(graph);
    TestOutput* one = AddOutput(graph, root);
    TestOutput* two = AddOutput(graph, root);
    // Listed out of phase order on purpose, with the same callback in two phases, so that sorting
    // and grouping both show in the result.
    one->callbacks = {{second, 4}, {first, 3}};
    two->callbacks = {{first, 3}, {first, 4}};
    CountingPlayable* doomed = Add(graph);
    // Only marked here, so the evaluation has a pending destruction to carry out.
    graph->DestroyPlayable(doomed->GetHandle());
    graph->SetFlag(kGraphDeferredEvaluation, true);
    const uint64_t frameId = graph->GetFrameId();

    graph->Evaluate(0, 0, 0.1);
    // Phases run in rising order. In phase 3 both outputs asked for the first callback, so it gets
    // 2. In phase 4 each asked for a different one, so there are two calls of 1, the first
    // output's request first.
    const std::vector<std::pair<char, size_t>> expected{{'a', 2}, {'b', 1}, {'a', 1}};
    EXPECT_EQ(calls, expected);
    // A manual evaluation raises the frame id twice, so neither the evaluation before it nor the
    // one after shares its id.
    EXPECT_EQ(graph->GetFrameId(), frameId + 2);
    EXPECT_FALSE(graph->HasFlag(kGraphDeferredEvaluation));
    EXPECT_EQ(graph->GetPlayableCount(), 1) << "the pending destruction ran";
}
}

// The script-method cache: per class, stopping at the managed behaviour base, with its generation.
TEST(DirectorScriptMethods, CallbacksResolvePerClassAndACacheClearInvalidatesOldCodes)
{
    DirectorManager& manager = GetDirectorManager();
    manager.ClearScriptMethodCache();
    const int generation = manager.GetCacheGeneration();
    const int16_t recording = manager.GetPlayableScriptMethods(RecordingBehaviourClass());
    ASSERT_GT(recording, 0);
    // The two lowest bits of a code carry the generation of the cache it came from, which is how
    // an outdated code is recognised.
    EXPECT_EQ(recording & 3, generation);
    EXPECT_EQ(manager.GetPlayableScriptMethods(RecordingBehaviourClass()), recording);
    const ScriptMethodSet set = manager.GetScriptMethods(recording);  // a later lookup may move the sets
    EXPECT_NE(set.methods[kScriptPrepareFrame], nullptr);
    EXPECT_NE(set.methods[kScriptOnGraphStop], nullptr);
    // The class defines neither of these two, so their slots stay null instead of failing the
    // whole lookup.
    EXPECT_EQ(set.methods[kScriptProcessFrame], nullptr);
    EXPECT_EQ(set.methods[kScriptOnPlayableCreate], nullptr);

    const int16_t derived = manager.GetPlayableScriptMethods(DerivedBehaviourClass());
    ASSERT_GT(derived, 0);
    // A derived class gets a set and a code of its own, even though each method in it is found in
    // the parent.
    EXPECT_NE(derived, recording);
    EXPECT_EQ(manager.GetScriptMethods(derived).methods[kScriptPrepareData], set.methods[kScriptPrepareData]) << "found in the parent";
    // A class without a single callback gets -1 and no set. Looking up -1 or 0 is still allowed
    // and yields a set whose methods are null.
    EXPECT_EQ(manager.GetPlayableScriptMethods(SilentBehaviourClass()), -1);
    EXPECT_EQ(manager.GetScriptMethods(-1).methods[kScriptPrepareFrame], nullptr);
    EXPECT_EQ(manager.GetScriptMethods(0).methods[kScriptPrepareFrame], nullptr);

    manager.ClearScriptMethodCache();
    // The generation runs from 0 to 3 and wraps, so after 3 comes 0.
    EXPECT_EQ(manager.GetCacheGeneration(), (generation + 1) & 3);
    EXPECT_EQ(manager.GetScriptMethods(recording).methods[kScriptPrepareFrame], nullptr) << "an old code yields the empty set";
    const int16_t fresh = manager.GetPlayableScriptMethods(RecordingBehaviourClass());
    EXPECT_EQ(fresh & 3, (generation + 1) & 3);
    EXPECT_NE(manager.GetScriptMethods(fresh).methods[kScriptPrepareFrame], nullptr);
}

TEST(DirectorScriptMethods, AScriptPlayableHoldsItsObjectAndCannotRunInAJob)
{
    // Made on the stack and without a graph; holding a script object needs neither.
    Playable playable(0);
    EXPECT_TRUE(playable.CanEvaluateInJob());
    ManagedObject* object = AllocateManagedObject(&DirectorTests::RecordingBehaviour::s_ManagedClass);
    playable.SetScriptObject(object);
    EXPECT_EQ(playable.GetScriptObject(), object);
    EXPECT_EQ(playable.GetScriptClass(), RecordingBehaviourClass());
    EXPECT_GT(playable.GetScriptMethodsIndex(), 0);
    // Attaching an object is what bars the playable from jobs, and taking it away lifts that
    // again; nothing else about the playable changes in between.
    EXPECT_FALSE(playable.CanEvaluateInJob());
    playable.SetScriptObject(nullptr);
    EXPECT_TRUE(playable.CanEvaluateInJob());
}

TEST(DirectorScriptMethods, TheHandleCallsAreImplementedAndGiveTheScriptClassOfAScriptPlayable)
{
    RegisterAllInternalCalls();
    int found = 0;
    for (size_t i = 0; GetAllInternalCallName(i) != nullptr; ++i)
    {
        const std::string name = GetAllInternalCallName(i);
        if (name != "ZelkoEngine.Playables.PlayableHandle::IsValid_Injected" &&
            name != "ZelkoEngine.Playables.PlayableHandle::GetPlayableType_Injected")
            continue;
        // Counted because the check inside the loop runs only for names that are listed; without
        // the total, a missing call would go unnoticed.
        ++found;
        EXPECT_FALSE(IsInternalCallPending(i)) << name;
    }
    EXPECT_EQ(found, 2);

    Playable playable(0);
    playable.SetScriptObject(AllocateManagedObject(&DirectorTests::RecordingBehaviour::s_ManagedClass));
    const HPlayable handle = playable.GetHandle();
    P::PlayableHandle managed{handle.node, handle.version};
    EXPECT_TRUE(managed.IsValid());
    EXPECT_EQ(managed.GetPlayableType(), GetScriptingSystemTypeOfClass(RecordingBehaviourClass()));
    // Called directly, so the handle fails while the playable itself still exists on the stack:
    // the failure comes from OnDestroy and not from the destructor.
    playable.OnDestroy();
    EXPECT_FALSE(managed.IsValid()) << "a script playable's handle fails at its OnDestroy";
}
