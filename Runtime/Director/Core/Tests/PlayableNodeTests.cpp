/*
 * Checks single playables outside any graph: ports and weights, connecting and disconnecting, time
 * advance, lead time, and the handles and port records behind them. Most tests build standalone
 * nodes, join them through the static connect calls and read both ends back, since a connection is
 * stored on the source's output and on the target's input. Failures are checked by return value,
 * by unchanged ports and by captured log text. Handle nodes and connection records come from pools
 * that outlive a test, so the tests on them compare against values read at run time instead of
 * fixed totals.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// The caller owns the playable and no graph knows it. Tests that need its destructor at a given
// moment reset the pointer.
std::unique_ptr<Playable> MakePlayable()
{
    return std::make_unique<Playable>(0);
}

// Counts entries equal to the whole text, so a message with a different number in it does not
// match.
int CountMessages(const LogCapture& log, const std::string& message)
{
    int count = 0;
    for (const std::string& entry : log.Messages())
        count += entry == message ? 1 : 0;
    return count;
}
}

TEST(PlayableNodes, ANewPlayableHasNoInputsAndOneFreeOutput)
{
    auto playable = MakePlayable();
    EXPECT_EQ(playable->GetInputCount(), 0);
    EXPECT_EQ(playable->GetOutputCount(), 1);
    EXPECT_EQ(playable->GetOutput(0), nullptr);
    // A port that does not exist reads as weight -1, which no real port can hold because negative
    // weights are refused.
    EXPECT_EQ(playable->GetInputWeight(0), -1.0f);
    EXPECT_EQ(playable->GetDuration(), DBL_MAX);
    EXPECT_EQ(playable->GetExtrapolation(), kPlayableHoldAndMarkDone);
    // The connections-changed flag is the only one set at birth, so a first visit treats the node
    // as changed.
    EXPECT_EQ(playable->GetFlags(), uint32_t(kPlayableConnectionsChanged));
    EXPECT_EQ(playable->GetConnections()->sizeClass, 0);
    EXPECT_TRUE(playable->CanEvaluateInJob());
}

TEST(PlayableNodes, PortsAndWeights)
{
    auto target = MakePlayable();
    auto source = MakePlayable();
    // With -1 for both ports, the connection takes the free output 0 and adds an input port of
    // weight 1.
    ASSERT_TRUE(Playable::Connect(source.get(), target.get(), -1, -1));
    EXPECT_EQ(target->GetInput(0), source.get());
    EXPECT_EQ(target->GetInputWeight(0), 1.0f);
    EXPECT_EQ(source->GetOutput(0), target.get());

    target->SetInputWeight(0, 0.25f);
    // This call and the two after it must change nothing: a negative weight, then index 1 and
    // index -1 on a playable with one input. The 0.25 set before them survives.
    target->SetInputWeight(0, -0.5f);
    target->SetInputWeight(1, 0.75f);
    target->SetInputWeight(-1, 0.75f);
    EXPECT_EQ(target->GetInputWeight(0), 0.25f);
    EXPECT_EQ(target->GetInputWeight(-1), -1.0f);

    // Growing from one port to three keeps port 0 and its weight. The added ports start at weight
    // 0 with source port 0, unlike a disconnected port, whose source port reads -1.
    target->SetInputCount(3);
    ASSERT_EQ(target->GetInputCount(), 3);
    EXPECT_EQ(target->GetInputWeight(0), 0.25f);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(target->GetInputWeight(i), 0.0f);
        EXPECT_EQ(target->GetInput(i), nullptr);
        EXPECT_EQ(target->GetInputSourcePort(i), 0);
    }
    // Negative counts are ignored for inputs and outputs alike and do not clear the ports.
    target->SetInputCount(-1);
    target->SetOutputCount(-2);
    EXPECT_EQ(target->GetInputCount(), 3);
    EXPECT_EQ(target->GetOutputCount(), 1);
    target->SetOutputCount(3);
    EXPECT_EQ(target->GetOutputCount(), 3);
    EXPECT_EQ(target->GetOutput(2), nullptr);
}

TEST(PlayableNodes, AFourthInputMovesThePortsToTheNextSizeClass)
{
    auto target = MakePlayable();
    std::unique_ptr<Playable> sources[5];
    for (int i = 0; i < 5; ++i)
    {
        sources[i] = MakePlayable();
        ASSERT_TRUE(Playable::Connect(sources[i].get(), target.get(), -1, -1));
        target->SetInputWeight(i, 0.1f * float(i + 1));
        // Checked after the connect, so i = 2 is the third input and still fits class 0, while i =
        // 3 is the fourth and has moved the record to class 1. The weights set before the move
        // must come through it.
        EXPECT_EQ(target->GetConnections()->sizeClass, i < 3 ? 0 : 1) << i;
    }
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(target->GetInput(i), sources[i].get());
        EXPECT_FLOAT_EQ(target->GetInputWeight(i), 0.1f * float(i + 1));
    }
    EXPECT_GE(target->GetConnections()->inputs.capacity(), 8u);
}

TEST(PlayableNodes, ConnectionFailuresAndTheirTexts)
{
    auto source = MakePlayable();
    auto first = MakePlayable();
    auto second = MakePlayable();
    ASSERT_TRUE(Playable::Connect(source.get(), first.get(), 0, -1));
    {
        LogCapture log;
        EXPECT_FALSE(Playable::Connect(source.get(), second.get(), 0, -1));
        EXPECT_EQ(CountMessages(log, "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"), 1);
        EXPECT_EQ(source->GetOutput(0), first.get());
        // The refused connect must not leave behind the input port that -1 would have added.
        EXPECT_EQ(second->GetInputCount(), 0);
    }
    struct Case
    {
        int outputPort;
        int inputPort;
        const char* message;
    };
    // A new playable has output 0 only, so output 1 fails, and -2 is not read as "any port" the
    // way -1 is. A bad output port logs its message; a bad input port fails silently.
    const Case cases[] = {
        {1, -1, "attempting to explicitely set an output connection to a non-existing port"},
        {-2, -1, "attempting to explicitely set an output connection to a non-existing port"},
        {-1, 0, nullptr},  // no input port 0 on a new playable
        {-1, -2, nullptr},
    };
    for (const Case& c : cases)
    {
        auto from = MakePlayable();
        auto to = MakePlayable();
        LogCapture log;
        EXPECT_FALSE(Playable::Connect(from.get(), to.get(), c.outputPort, c.inputPort)) << c.outputPort << " " << c.inputPort;
        EXPECT_EQ(from->GetOutput(0), nullptr);
        EXPECT_EQ(to->GetInputCount(), 0);
        if (c.message != nullptr)
            EXPECT_EQ(CountMessages(log, c.message), 1);
        else
            EXPECT_TRUE(log.Messages().empty());
    }
    {
        LogCapture log;
        Playable::DisconnectInput(first.get(), 3);
        Playable::DisconnectInput(first.get(), -2);
        source->ClearOutputConnection(-1);
        EXPECT_EQ(CountMessages(log, "Attempt to disconnect invalid input (3)"), 1);
        EXPECT_EQ(CountMessages(log, "Attempt to disconnect invalid input (-2)"), 1);
        EXPECT_EQ(CountMessages(log, "Attempt to disconnect invalid output (-1)"), 1);
        EXPECT_EQ(first->GetInput(0), source.get());
    }
    // Output 0 is still held by the first target, yet a null target succeeds, so the taken-port
    // check does not apply to it.
    EXPECT_TRUE(Playable::Connect(source.get(), nullptr, 0, -1));
}

// The source has three outputs and the connect asks for -1, which resolves to port 0. The input
// must remember that resolved port, because the disconnect uses it to find the output to free.
TEST(PlayableNodes, ADisconnectFreesThePortActuallyTaken)
{
    auto source = MakePlayable();
    source->SetOutputCount(3);
    auto target = MakePlayable();
    ASSERT_TRUE(Playable::Connect(source.get(), target.get(), -1, -1));
    EXPECT_EQ(source->GetOutput(0), target.get());
    EXPECT_EQ(target->GetInputSourcePort(0), 0);

    Playable::DisconnectInput(target.get(), 0);
    for (int port = 0; port < 3; ++port)
        EXPECT_EQ(source->GetOutput(port), nullptr) << port;
    EXPECT_EQ(target->GetInput(0), nullptr);
    // A disconnect empties the port but keeps it: the input count stays, the source port becomes
    // -1 and the weight stays 1.
    EXPECT_EQ(target->GetInputSourcePort(0), -1);
    EXPECT_EQ(target->GetInputWeight(0), 1.0f);

    // From either side, every connection goes.
    auto other = MakePlayable();
    // Reuses the emptied input 0 by explicit index. The next connect finds no free input and adds
    // port 1, so removing the first source must leave port 1 alone.
    ASSERT_TRUE(Playable::Connect(source.get(), target.get(), 2, 0));
    ASSERT_TRUE(Playable::Connect(other.get(), target.get(), -1, -1));
    Playable::DisconnectFromConsumers(source.get());
    EXPECT_EQ(source->GetOutput(2), nullptr);
    EXPECT_EQ(target->GetInput(0), nullptr);
    EXPECT_EQ(target->GetInput(1), other.get());
    Playable::DisconnectAllInputs(target.get());
    EXPECT_EQ(other->GetOutput(0), nullptr);
    EXPECT_EQ(target->GetInput(1), nullptr);
}

TEST(PlayableNodes, AdvanceTimePerExtrapolationMode)
{
    struct Case
    {
        int mode;
        double duration;
        double time;
        double delta;
        double expected;
        uint32_t flagsSet;
    };
    // Looping from 1.5 by 1.0 gives 2.5, which wraps at duration 2 to 0.5; a loop of duration 0
    // stays at 0 and still counts as looped. Both hold modes stop at 2.0 but set different flags.
    // Going backwards is not clamped, so 0.5 - 1.0 gives -0.5, and an unknown mode such as 7 runs
    // past the duration with no flag.
    const Case cases[] = {
        {kPlayableLoop, 0.0, 0.0, 0.25, 0.0, kPlayableLooped},
        {kPlayableLoop, 0.0, 0.0, 1.0, 0.0, kPlayableLooped},
        {kPlayableLoop, 2.0, 1.5, 1.0, 0.5, kPlayableLooped},
        {kPlayableLoop, 2.0, 0.5, 1.0, 1.5, 0},
        {kPlayableHold, 2.0, 1.5, 1.0, 2.0, kPlayableReachedEnd},
        {kPlayableHold, 2.0, 0.5, 1.0, 1.5, 0},
        {kPlayableHoldAndMarkDone, 2.0, 1.5, 1.0, 2.0, kPlayableDone},
        {kPlayableHoldAndMarkDone, 2.0, 0.5, -1.0, -0.5, 0},
        {7, 2.0, 1.5, 1.0, 2.5, 0},
    };
    for (const Case& c : cases)
    {
        auto playable = MakePlayable();
        playable->SetExtrapolation(c.mode);
        playable->SetDuration(c.duration);
        playable->SetTime(c.time);
        playable->AdvanceTime(0.0);  // takes the explicit time
        // Sets both flags beforehand, so the rows expecting 0 prove that an advance clears them
        // and not merely that it leaves them unset.
        playable->SetFlag(kPlayableLooped | kPlayableReachedEnd, true);
        playable->AdvanceTime(c.delta);
        EXPECT_DOUBLE_EQ(playable->GetTime(), c.expected) << c.mode << " " << c.time;
        EXPECT_DOUBLE_EQ(playable->GetPreviousTime(), c.time);
        const uint32_t watched = kPlayableLooped | kPlayableReachedEnd | kPlayableDone;
        EXPECT_EQ(playable->GetFlags() & watched, c.flagsSet) << c.mode << " " << c.time;
        EXPECT_TRUE(playable->HasFlag(kPlayableTimeAdvanced));
    }
}

TEST(PlayableNodes, AnExplicitTimeHoldsForOneAdvance)
{
    auto parent = MakePlayable();
    auto child = MakePlayable();
    ASSERT_TRUE(Playable::Connect(child.get(), parent.get(), -1, -1));
    parent->AdvanceTime(1.0);
    EXPECT_TRUE(parent->HasFlag(kPlayableTimeAdvanced));
    parent->SetTime(3.0);
    EXPECT_TRUE(parent->HasFlag(kPlayableTimeSet));
    // Without the propagate flag, a set time stays on the parent.
    EXPECT_EQ(child->GetTime(), 0.0);
    // The explicit time replaces this advance: the delta of 1.0 is dropped, the time becomes 3.0
    // and the previous time is the 1.0 reached before. The next advance adds its delta again,
    // giving 4.0.
    parent->AdvanceTime(1.0);
    EXPECT_EQ(parent->GetTime(), 3.0);
    EXPECT_EQ(parent->GetPreviousTime(), 1.0);
    EXPECT_FALSE(parent->HasFlag(kPlayableTimeAdvanced));
    EXPECT_FALSE(parent->HasFlag(kPlayableTimeSet));
    parent->AdvanceTime(1.0);
    EXPECT_EQ(parent->GetTime(), 4.0);

    parent->SetFlag(kPlayablePropagateSetTime, true);
    parent->SetTime(0.5);
    EXPECT_EQ(child->GetTime(), 0.5);
}

TEST(PlayableNodes, LeadTimeClampsWithItsWarning)
{
    struct Case
    {
        float value;
        float expected;
        bool warned;
    };
    // NaN also becomes 0 but without the warning, so it is handled apart from negative values.
    const Case cases[] = {{1.5f, 1.5f, false}, {0.0f, 0.0f, false}, {-0.25f, 0.0f, true}, {std::nanf(""), 0.0f, false}};
    for (const Case& c : cases)
    {
        auto playable = MakePlayable();
        LogCapture log;
        playable->SetLeadTime(c.value);
        EXPECT_EQ(playable->GetLeadTime(), c.expected);
        EXPECT_EQ(CountMessages(log, "Can't set a negative lead time (-0.25), value clamped to 0.0f."), c.warned ? 1 : 0);
        EXPECT_EQ(log.Messages().size(), c.warned ? 1u : 0u);
    }
}

TEST(PlayableNodes, HandlesAcrossDestructionAndNodeReuse)
{
    auto playable = MakePlayable();
    const HPlayable handle = playable->GetHandle();
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.Resolve(), playable.get());
    EXPECT_EQ(playable->GetHandle(), handle);
    EXPECT_EQ(handle.version & 1, 0);
    playable.reset();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Resolve(), nullptr);

    // The node goes back to the pool top, so the next playable reuses it with a higher version.
    auto next = MakePlayable();
    const HPlayable reused = next->GetHandle();
    EXPECT_EQ(reused.node, handle.node);
    // Versions move by 2 per reuse. The old handle points at the same node as the new one, and
    // only the version difference keeps it invalid.
    EXPECT_EQ(reused.version, handle.version + 2);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(reused.IsValid());
    EXPECT_FALSE(kNullPlayableHandle.IsValid());
    // Node versions stay even, so the null handle's odd -1 can match none of them.
    EXPECT_EQ(kNullPlayableHandle.version, -1);
}

TEST(PlayableNodes, HandleNodeVersionsWrapAndStayEven)
{
    struct Case
    {
        int32_t version;
        int32_t next;
    };
    // INT32_MAX - 1 plus 2 does not fit in an int32_t and must wrap to INT32_MIN, which is even
    // too. From -2 the step goes to 0, passing over -1.
    const Case cases[] = {{0, 2}, {2, 4}, {INT32_MAX - 1, INT32_MIN}, {-2, 0}, {INT32_MIN, INT32_MIN + 2}};
    for (const Case& c : cases)
        EXPECT_EQ(NextHandleNodeVersion(c.version), c.next) << c.version;

    DirectorManager& manager = GetDirectorManager();
    HandleNode* node = manager.AcquireHandleNode(kHandleNodeOutput, nullptr);
    // Writes the version by hand, since reaching it from 0 in steps of 2 would take about a
    // billion releases. The release itself advances the version, which is what invalidates the
    // handle.
    node->version = INT32_MAX - 1;
    const DirectorHandle<int> handle{node, node->version};
    EXPECT_TRUE(handle.IsValid());
    manager.ReleaseHandleNode(kHandleNodeOutput, node);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(node->version, INT32_MIN);
    EXPECT_EQ(node->version & 1, 0);
}

TEST(PlayableConnectionsPool, RecordsComeBackAndThePoolRefills)
{
    GetDirectorManager();
    PlayableConnectionsPool& pool = GetPlayableConnectionsPool();
    // Empty the class-3 pool, so the next acquire must allocate.
    pool.Refill();
    // Keeps the drained records so they can be released at the end; otherwise the shared pool
    // would count them as in use for later tests.
    std::vector<PlayableConnections*> drained;
    while (!pool.IsPoolEmpty(3))
        drained.push_back(pool.Acquire(3));
    // Taking the last pooled record does not mark the pool as dry. Only an acquire that finds it
    // empty does, as the next one shows.
    EXPECT_FALSE(pool.PoolRanDry());

    const int allocated = pool.Allocated(3);
    const int inUse = pool.InUse(3);
    PlayableConnections* record = pool.Acquire(3);
    EXPECT_TRUE(pool.PoolRanDry());
    EXPECT_EQ(pool.Allocated(3), allocated + 1);
    EXPECT_EQ(pool.InUse(3), inUse + 1);
    EXPECT_EQ(record->sizeClass, 3);
    EXPECT_EQ(record->inputs.size(), 0u);
    EXPECT_GE(record->inputs.capacity(), 32u);
    EXPECT_GE(record->outputs.capacity(), 32u);
    // The ports sit in the record's own block, inputs first.
    EXPECT_EQ(static_cast<void*>(record->inputs.data()), static_cast<void*>(record + 1));
    EXPECT_EQ(static_cast<void*>(record->outputs.data()), static_cast<void*>(record->inputs.data() + record->inputs.capacity()));

    pool.Refill();
    EXPECT_FALSE(pool.PoolRanDry());
    // A refill after running dry doubles what the class has allocated: with 8 before, the extra
    // acquire makes 9 and the refill 18. Records in use are not touched.
    EXPECT_EQ(pool.Allocated(3), 2 * (allocated + 1));
    EXPECT_EQ(pool.InUse(3), inUse + 1);
    EXPECT_FALSE(pool.IsPoolEmpty(3));

    record->inputs.push_back(PlayableInput{0.5f, nullptr, 2});
    // Growing from class 3 moves the entries into a class 4 record and gives the old one back, so
    // the old pointer must not be used afterwards.
    PlayableConnections* grown = pool.Grow(record);
    EXPECT_EQ(grown->sizeClass, 4);
    ASSERT_EQ(grown->inputs.size(), 1u);
    EXPECT_EQ(grown->inputs[0].sourceOutputPort, 2);
    EXPECT_EQ(pool.InUse(3), inUse);
    const size_t capacity = grown->inputs.capacity();
    // Entry i carries source port i + 2, matching the 2 already in entry 0, so the loop after the
    // next growth can check each entry by its index.
    for (size_t i = 1; i < capacity; ++i)
        grown->inputs.push_back(PlayableInput{0.25f, nullptr, int32_t(i + 2)});
    // A class 4 record grows in place: the same pointer comes back with doubled input capacity.
    EXPECT_EQ(pool.Grow(grown), grown);
    EXPECT_EQ(grown->inputs.capacity(), capacity * 2);
    // Past the block's room the ports move to storage of their own, every entry kept.
    EXPECT_NE(static_cast<void*>(grown->inputs.data()), static_cast<void*>(grown + 1));
    ASSERT_EQ(grown->inputs.size(), capacity);
    for (size_t i = 0; i < capacity; ++i)
        EXPECT_EQ(grown->inputs[i].sourceOutputPort, int32_t(i + 2));
    grown->inputs.push_back(PlayableInput{0.25f, nullptr, -1});
    EXPECT_EQ(grown->inputs.size(), capacity + 1);
    pool.Release(grown);
    for (PlayableConnections* r : drained)
        pool.Release(r);
    // The in-use count was read while the drained records were held, so returning them lowers it
    // by their number. The grown record goes back to class 4 and does not count here.
    EXPECT_EQ(pool.InUse(3), inUse - int(drained.size()));
}
