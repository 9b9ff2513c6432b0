/*
 * Checks the buffer that collects input events: device registration and removal, splitting and
 * dropping by size, event ids, the polling thread and the two stores behind QueueEvent. Events
 * from the main thread go to a growing store, those from other threads to a ring of fixed size,
 * and draining hands out the main thread's events first. Tests build raw events as byte vectors,
 * queue them and compare the bytes that come back. The fixture declares the running thread the
 * main thread before each test, because the choice of store depends on it.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Input/NativeInputBuffer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// Copies the bytes out because a field in a byte vector need not be aligned for T. There is no
// bounds check: the caller makes sure that offset + sizeof(T) lies within the event.
template<class T>
T At(const std::vector<uint8_t>& event, size_t offset)
{
    T value;
    memcpy(&value, event.data() + offset, sizeof(T));
    return value;
}

struct Drained
{
    std::vector<std::vector<uint8_t> > events;
    // Where each event lay in the reader's view: its address modulo 4.
    std::vector<uintptr_t> misalignment;
};

// The callback captures nothing, so the results travel through the user data pointer. Each event
// is copied during the callback, since draining empties the buffer behind it.
Drained Drain(InputEventBuffer& buffer)
{
    Drained drained;
    buffer.Drain(
        [](const InputEventHeader* event, void* userData) {
            Drained& out = *static_cast<Drained*>(userData);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
            out.events.emplace_back(bytes, bytes + event->sizeInBytes);
            // Taken from the address the reader was given; the copy in the vector would say
            // nothing about the layout in the buffer.
            out.misalignment.push_back(reinterpret_cast<uintptr_t>(event) % 4);
        },
        &drained);
    return drained;
}

// The vector is never shorter than the 24 bytes that InitInputStateEvent fills, even when the
// event declares fewer. An event of size 10 therefore comes back as 24 bytes, and tests compare
// just the first 10.
std::vector<uint8_t> MakeEvent(uint32_t type, uint32_t size, uint16_t device = 1, uint32_t format = InputFourCC("TEST"))
{
    std::vector<uint8_t> event(size < 24 ? 24 : size);
    InitInputStateEvent(event.data(), uint16_t(size), device, format);
    // Replaces the state type set by the initialisation, so one helper can make events of every
    // type.
    memcpy(event.data(), &type, 4);
    // A pattern that changes from byte to byte exposes a payload copied from the wrong place: byte
    // 24 holds 168, byte 25 holds 175.
    for (size_t i = 24; i < size; ++i)
        event[i] = uint8_t(i * 7);
    return event;
}

class NativeInputBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCurrentThreadAsMainThread(); }
};
}

TEST_F(NativeInputBufferTest, RegistrationHandsOutIdsOnceUpToTheLimit)
{
    InputEventBuffer buffer;
    // Ids start at 1, because 0 is the answer for a failed registration.
    EXPECT_EQ(buffer.RegisterDevice("{\"type\":\"First\"}", nullptr), 1);
    for (int expected = 2; expected < kMaxInputDeviceRegistrations; ++expected)
        ASSERT_EQ(buffer.RegisterDevice("", nullptr), expected);
    EXPECT_EQ(buffer.RegisterDevice("{\"type\":\"Last\"}", nullptr), 65535);
    // Removing a device before the next attempt shows that its id is not given out again.
    buffer.RemoveDevice(1, 0.0);
    // The capture begins after the successful registrations, so it holds the messages of the two
    // refused ones.
    LogCapture log;
    EXPECT_EQ(buffer.RegisterDevice("{\"type\":\"Late\"}", nullptr), 0);
    EXPECT_EQ(buffer.RegisterDevice("{\"type\":\"Later\"}", nullptr), 0) << "removal frees no id, and the counter stays put";
    EXPECT_EQ(log.CountLines("Couldn't register input device ({\"type\":\"Late\"}); exceeded maximum number of device registrations (65535)"), 1);
    EXPECT_EQ(log.CountLines("({\"type\":\"Later\"})"), 1);

    const std::vector<InputDeviceRecord> devices = buffer.GetDevices();
    // The refused registrations add no record, and the records stand in the order of their ids: id
    // 1 at index 0.
    ASSERT_EQ(devices.size(), 65535u);
    EXPECT_EQ(devices[0].description, "{\"type\":\"First\"}");
    EXPECT_TRUE(devices[0].removed) << "the record stays after removal";
    EXPECT_FALSE(devices[1].removed);
    EXPECT_EQ(devices.back().deviceId, 65535);
}

TEST_F(NativeInputBufferTest, LargeStateEventsAreSplitAndEventsOutsideTheSizeRangeDropped)
{
    struct Stored
    {
        uint32_t type;
        uint32_t size;
        uint32_t offset;  // delta events only
    };
    struct Case
    {
        const char* name;
        uint32_t type;
        uint32_t size;
        // What the buffer should hand out, in order. An empty list means that QueueEvent must
        // refuse the event.
        std::vector<Stored> stored;
    };
    // A delta piece spends 28 bytes on the 24-byte header and a 4-byte offset, which leaves 1024 -
    // 28 = 996 for payload. A state of 1025 has 1001 payload bytes: 996 in the first piece, and 5
    // in the second, whose size is 33. A state of 3000 has 2976: 996, 996 and 984, at offsets 0,
    // 996 and 1992. Other types cannot be split and are refused above 1024.
    const std::vector<Case> cases = {
        {"state of 1024", kInputEventState, 1024, {{kInputEventState, 1024, 0}}},
        {"state of 1025", kInputEventState, 1025, {{kInputEventDelta, 1024, 0}, {kInputEventDelta, 33, 996}}},
        {"state of 3000", kInputEventState, 3000, {{kInputEventDelta, 1024, 0}, {kInputEventDelta, 1024, 996}, {kInputEventDelta, 984 + 28, 1992}}},
        {"large delta", kInputEventDelta, 1100, {}},
        {"large other", InputFourCC("OTHR"), 2000, {}},
        {"seven bytes", kInputEventState, 7, {}},
        {"eight bytes", InputFourCC("TINY"), 8, {{InputFourCC("TINY"), 8, 0}}},
    };
    for (const Case& c : cases)
    {
        // A new buffer for each case restarts the ids at 1, so the pieces of a split event must
        // carry 1, 2, 3.
        InputEventBuffer buffer;
        std::vector<uint8_t> event = MakeEvent(c.type, c.size, 5, InputFourCC("BIGS"));
        SetInputEventTime(event.data(), 2.5);
        EXPECT_EQ(buffer.QueueEvent(event.data()), !c.stored.empty()) << c.name;
        const Drained drained = Drain(buffer);
        ASSERT_EQ(drained.events.size(), c.stored.size()) << c.name;
        for (size_t i = 0; i < c.stored.size(); ++i)
        {
            const std::vector<uint8_t>& out = drained.events[i];
            EXPECT_EQ(GetInputEventType(out.data()), c.stored[i].type) << c.name << " " << i;
            ASSERT_EQ(out.size(), c.stored[i].size) << c.name << " " << i;
            // An event of 8 bytes ends before the id, time and format, so there is nothing more to
            // read.
            if (c.size < 12)
                continue;
            EXPECT_EQ(GetInputEventDeviceId(out.data()), 5) << c.name;
            EXPECT_EQ(GetInputEventTime(out.data()), 2.5) << c.name;
            EXPECT_EQ(GetInputEventId(out.data()), int32_t(i + 1)) << c.name << ": a fresh buffer counts from 1";
            EXPECT_EQ(GetInputEventFormat(out.data()), InputFourCC("BIGS")) << c.name;
            // An event stored whole keeps its payload at byte 24. In a delta piece the offset
            // stands there and the payload follows at 28.
            if (c.stored[i].type != kInputEventDelta)
            {
                EXPECT_TRUE(std::equal(out.begin() + 24, out.end(), event.begin() + 24)) << c.name;
                continue;
            }
            EXPECT_EQ(At<uint32_t>(out, 24), c.stored[i].offset) << c.name;
            // The offset counts from the start of the payload, not of the event: the second piece
            // must equal the original from byte 24 + 996 = 1020.
            EXPECT_TRUE(std::equal(out.begin() + 28, out.end(), event.begin() + 24 + c.stored[i].offset)) << c.name << " " << i;
        }
    }
}

TEST_F(NativeInputBufferTest, MainThreadEventsLieOnFourByteBoundariesAndCarryConsecutiveIds)
{
    InputEventBuffer buffer;
    std::vector<uint8_t> odd = MakeEvent(InputFourCC("ODD "), 10);
    std::vector<uint8_t> next = MakeEvent(kInputEventState, 30);
    EXPECT_TRUE(buffer.QueueEvent(odd.data()));
    // Padding is not added after an event but before the next one, so the offset stays at 10 until
    // something follows.
    EXPECT_EQ(buffer.GetMainThreadWriteOffset(), 10u);
    EXPECT_TRUE(buffer.QueueEvent(next.data()));
    EXPECT_EQ(buffer.GetMainThreadWriteOffset(), 12u + 30u) << "stored at 12, the offset just past it";
    EXPECT_EQ(buffer.GetMainThreadEventCount(), 2u);
    // Ten bytes hold no id; the next event gets the one after it, written into the caller's copy.
    EXPECT_EQ(GetInputEventId(next.data()), 2);

    const Drained drained = Drain(buffer);
    ASSERT_EQ(drained.events.size(), 2u);
    EXPECT_EQ(drained.events[0], std::vector<uint8_t>(odd.begin(), odd.begin() + 10));
    EXPECT_EQ(std::vector<uint8_t>(drained.events[1].begin(), drained.events[1].end()), std::vector<uint8_t>(next.begin(), next.begin() + 30));
    // The second event follows one of 10 bytes and still has to start on a multiple of 4, so that
    // readers can use its header in place.
    EXPECT_EQ(drained.misalignment, (std::vector<uintptr_t>{0, 0}));
    EXPECT_EQ(buffer.GetMainThreadWriteOffset(), 0u);
    EXPECT_EQ(buffer.GetMainThreadEventCount(), 0u);
    EXPECT_TRUE(Drain(buffer).events.empty()) << "draining empties the store";
}

TEST_F(NativeInputBufferTest, RemovalQueuesADeviceRemovedEventOnlyForIdsHandedOut)
{
    InputEventBuffer buffer;
    const int32_t first = buffer.RegisterDevice("a", nullptr);
    const int32_t second = buffer.RegisterDevice("b", nullptr);
    // A negative time asks for the current time, which can only be pinned down between two
    // readings of the clock. The second removal passes its own time and must keep it exactly.
    const double before = GetTimeSinceStartup();
    buffer.RemoveDevice(first, -1.0);
    const double after = GetTimeSinceStartup();
    buffer.RemoveDevice(second, 7.25);
    // Ids 0 and 3 were never handed out, so these calls must queue nothing.
    buffer.RemoveDevice(0, -1.0);
    buffer.RemoveDevice(3, -1.0);
    const Drained drained = Drain(buffer);
    ASSERT_EQ(drained.events.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(GetInputEventType(drained.events[i].data()), kInputEventDeviceRemoved);
        // The event is a bare header of 20 bytes, with no format and no payload.
        EXPECT_EQ(drained.events[i].size(), 20u);
        EXPECT_EQ(GetInputEventDeviceId(drained.events[i].data()), i == 0 ? first : second);
    }
    EXPECT_GE(GetInputEventTime(drained.events[0].data()), before);
    EXPECT_LE(GetInputEventTime(drained.events[0].data()), after);
    EXPECT_EQ(GetInputEventTime(drained.events[1].data()), 7.25);
}

namespace
{
// Counts its polls; the test waits for a count without sleeping.
class PolledDevice : public InputDeviceCallbacks
{
public:
    explicit PolledDevice(bool wants) : m_Wants(wants) {}
    int64_t ExecuteCommand(uint32_t, void*, int32_t) override { return -1; }
    bool WantsPolling() override { return m_Wants; }
    void Poll() override
    {
        // Poll runs on the polling thread while the test reads the count from its own, so the
        // mutex guards each access.
        std::lock_guard<std::mutex> hold(m_Mutex);
        ++m_Polls;
        m_Changed.notify_all();
    }
    // Returns at once if enough polls have already happened, since the condition is tested before
    // waiting. The limit of 60 seconds turns a polling thread that never runs into a failed test
    // instead of a hang; the result is then false.
    bool WaitForPolls(int count)
    {
        std::unique_lock<std::mutex> hold(m_Mutex);
        return m_Changed.wait_for(hold, std::chrono::seconds(60), [&] { return m_Polls >= count; });
    }
    int Polls()
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        return m_Polls;
    }

private:
    bool m_Wants;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Polls = 0;
};
}

TEST_F(NativeInputBufferTest, ThePollingThreadCallsOnlyDevicesThatAskedForIt)
{
    InputEventBuffer buffer;
    PolledDevice quiet(false);
    PolledDevice polled(true);
    // Registered first, so it was already in the list when the second device started the thread.
    buffer.RegisterDevice("quiet", &quiet);
    EXPECT_FALSE(buffer.IsPollingThreadRunning()) << "a device that wants no polling starts no thread";
    const int32_t id = buffer.RegisterDevice("polled", &polled);
    EXPECT_TRUE(buffer.IsPollingThreadRunning());
    // Two polls of the second device mean at least one whole scan ran with both registered.
    ASSERT_TRUE(polled.WaitForPolls(2));
    EXPECT_EQ(quiet.Polls(), 0);
    buffer.RemoveDevice(id, 0.0);
    // The devices are declared after the buffer and so destroyed before it. The thread has to be
    // stopped here, or it could call a device that no longer exists.
    buffer.Shutdown();
    EXPECT_FALSE(buffer.IsPollingThreadRunning());
    EXPECT_TRUE(buffer.IsShutDown());
}

TEST_F(NativeInputBufferTest, TheMainThreadStoreStopsGrowingAtOneMebibyteAndCountsWhatItDrops)
{
    InputEventBuffer buffer;
    std::vector<uint8_t> event = MakeEvent(kInputEventState, 1024);
    size_t stored = 0;
    // The bound on the count ends the loop should the store never refuse. The one refused call
    // that normally ends it is the single drop expected below.
    while (buffer.QueueEvent(event.data()) && stored < 2000)
        ++stored;
    // 1024 events of 1024 bytes fill the mebibyte exactly, as that size needs no padding between
    // events.
    EXPECT_EQ(stored, kMaxMainThreadInputBufferSize / 1024);
    EXPECT_EQ(buffer.GetDroppedEventCount(), 1u);
    EXPECT_EQ(Drain(buffer).events.size(), stored);
    EXPECT_TRUE(buffer.QueueEvent(event.data())) << "room again once drained";
    EXPECT_EQ(Drain(buffer).events.size(), 1u);
}

TEST_F(NativeInputBufferTest, OtherThreadsQueueThroughTheRingAndWaitBoundedlyWhenItIsFull)
{
    InputEventBuffer buffer;
    std::vector<uint8_t> mainEvent = MakeEvent(InputFourCC("MAIN"), 40);
    buffer.QueueEvent(mainEvent.data());

    // The ring holds 8192 bytes; 64-byte events take 68 bytes each, so a producer that nobody
    // drains fills it and then gives up on the next event after its bounded wait.
    size_t stored = 0;
    bool lastAccepted = true;
    std::thread producer([&] {
        std::vector<uint8_t> event = MakeEvent(kInputEventState, 64, 2);
        for (uint32_t i = 0; i < 200 && lastAccepted; ++i)
        {
            // The running number takes the first four payload bytes, so the order can be checked
            // after draining.
            memcpy(event.data() + 24, &i, 4);
            lastAccepted = buffer.QueueEvent(event.data());
            stored += lastAccepted ? 1 : 0;
        }
    });
    // The producer writes the plain locals stored and lastAccepted; joining it first makes them
    // readable here without a lock.
    producer.join();
    EXPECT_FALSE(lastAccepted);
    // 8192 / 68 gives 120 events in 8160 bytes, and the 32 bytes left are too few for another.
    EXPECT_EQ(stored, size_t(kInputRingSize / 68));
    EXPECT_EQ(buffer.GetDroppedEventCount(), 1u);
    EXPECT_EQ(buffer.GetRingEventCount(), stored);

    const Drained drained = Drain(buffer);
    ASSERT_EQ(drained.events.size(), stored + 1);
    EXPECT_EQ(GetInputEventType(drained.events[0].data()), InputFourCC("MAIN")) << "the main thread's events first";
    for (size_t i = 1; i < drained.events.size(); ++i)
    {
        // Index 0 is the main thread's event, so the ring's numbers lag the index by one.
        EXPECT_EQ(At<uint32_t>(drained.events[i], 24), uint32_t(i - 1)) << "the ring keeps the producer's order";
        EXPECT_EQ(GetInputEventDeviceId(drained.events[i].data()), 2);
    }
    EXPECT_EQ(buffer.GetRingEventCount(), 0u);

    // Drained, the ring takes events again, also across its end.
    std::thread again([&] {
        // Fifty events at 104 bytes each take 5200 bytes. Starting from 8160 they pass the end of
        // the ring, yet fit into it without any draining.
        std::vector<uint8_t> event = MakeEvent(kInputEventState, 100, 3);
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(buffer.QueueEvent(event.data())) << i;
    });
    again.join();
    EXPECT_EQ(Drain(buffer).events.size(), 50u);
}

// Ids come from one counter for both stores: with other threads starting to queue while the
// main thread does, every id appears once, 1 to the total, each producer's in its own order.
TEST_F(NativeInputBufferTest, EventIdsStayUniqueAndConsecutiveWhenOtherThreadsStartQueueingBesideTheMainThread)
{
    InputEventBuffer buffer;
    constexpr int kProducers = 3;
    constexpr uint32_t kPerProducer = 300;
    std::vector<std::vector<uint8_t> > stored;
    // The loop's reference to the events member keeps the whole temporary result alive, so moving
    // the events out of it is allowed.
    auto collect = [&] {
        for (std::vector<uint8_t>& event : Drain(buffer).events)
            stored.push_back(std::move(event));
    };
    std::vector<int32_t> mainIdsSeenByCaller;
    std::vector<uint8_t> mainEvent = MakeEvent(kInputEventState, 64, 1);
    // QueueEvent writes the id into the caller's event, and that event is reused for the next
    // call, so the id has to be noted right away.
    auto queueMain = [&](uint32_t sequence) {
        memcpy(mainEvent.data() + 24, &sequence, 4);
        ASSERT_TRUE(buffer.QueueEvent(mainEvent.data()));
        mainIdsSeenByCaller.push_back(GetInputEventId(mainEvent.data()));
    };
    uint32_t mainSequence = 0;
    // These events take ids 1 to 50 before any other thread exists; the producers must carry on
    // from there instead of starting a count of their own.
    for (; mainSequence < 50; ++mainSequence)
        queueMain(mainSequence);

    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            // The device id tells the sources apart: 1 for the main thread, 2 to 4 for the
            // producers.
            std::vector<uint8_t> event = MakeEvent(kInputEventState, 64, uint16_t(2 + p));
            for (uint32_t i = 0; i < kPerProducer; ++i)
            {
                memcpy(event.data() + 24, &i, 4);
                EXPECT_TRUE(buffer.QueueEvent(event.data()));
            }
            finished.fetch_add(1);
        });
    // The main thread has to drain while it queues. The producers send 900 events of 68 bytes,
    // 61200 in all, far more than the ring holds, and would otherwise give up and drop some.
    while (finished.load() < kProducers)
    {
        queueMain(mainSequence++);
        collect();
    }
    // The last collection comes after the joins, so no event can arrive behind it.
    for (std::thread& producer : producers)
        producer.join();
    queueMain(mainSequence++);
    collect();

    const size_t total = size_t(mainSequence) + size_t(kProducers) * kPerProducer;
    ASSERT_EQ(stored.size(), total);
    EXPECT_EQ(buffer.GetDroppedEventCount(), 0u);
    std::vector<int32_t> ids;
    // Indexed directly by device id, which leaves entry 0 unused: three producers need five
    // entries.
    std::vector<std::vector<std::pair<uint32_t, int32_t> > > byDevice(kProducers + 2);
    for (const std::vector<uint8_t>& event : stored)
    {
        ids.push_back(GetInputEventId(event.data()));
        byDevice[GetInputEventDeviceId(event.data())].emplace_back(At<uint32_t>(event, 24), GetInputEventId(event.data()));
    }
    // Draining empties one store after the other, so events do not come out in the order of their
    // ids and must be sorted before looking for gaps.
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], int32_t(i + 1)) << "every id once, none skipped";
    for (size_t device = 1; device < byDevice.size(); ++device)
        for (size_t i = 0; i < byDevice[device].size(); ++i)
        {
            ASSERT_EQ(byDevice[device][i].first, uint32_t(i)) << "device " << device << " keeps its order";
            if (i > 0)
            {
                // Ids within one device rise but may skip, because the other threads take numbers
                // in between.
                ASSERT_GT(byDevice[device][i].second, byDevice[device][i - 1].second) << "device " << device;
            }
        }
    ASSERT_EQ(byDevice[1].size(), mainIdsSeenByCaller.size());
    for (size_t i = 0; i < byDevice[1].size(); ++i)
        EXPECT_EQ(byDevice[1][i].second, mainIdsSeenByCaller[i]) << "the caller's event carries the stored id";
}

// The main-thread store copies events piecewise around the id field; every size class of that
// copy must come out byte for byte, with the id in the copy and in the caller's event.
TEST_F(NativeInputBufferTest, MainThreadCopiesKeepEveryByteOfEachSizeAndCarryTheId)
{
    InputEventBuffer buffer;
    // 8 and 11 end before the id is complete and 12 just behind it. Further sizes lie at and
    // around 28, 44 and 76, which is 16, 32 and 64 bytes past the id, and 1024 is the largest
    // event stored whole.
    const uint32_t sizes[] = {8, 11, 12, 13, 19, 20, 27, 28, 31, 32, 33, 43, 44, 45, 64, 76, 77, 100, 1023, 1024};
    std::vector<std::vector<uint8_t> > queued;
    for (uint32_t size : sizes)
    {
        std::vector<uint8_t> event = MakeEvent(InputFourCC("SIZE"), size);
        // Fills everything behind the id, the time and format included, and adds the size so that
        // two events differ even at the same position.
        for (uint32_t i = 12; i < size; ++i)
            event[i] = uint8_t(i * 13 + size);
        ASSERT_TRUE(buffer.QueueEvent(event.data())) << size;
        // Copied after queueing, so it includes the id that QueueEvent wrote and the comparison
        // below covers that field too.
        queued.emplace_back(event.begin(), event.begin() + size);
    }
    const Drained drained = Drain(buffer);
    ASSERT_EQ(drained.events.size(), queued.size());
    for (size_t i = 0; i < queued.size(); ++i)
    {
        EXPECT_EQ(drained.events[i], queued[i]) << "size " << sizes[i];
        if (sizes[i] >= 12)
        {
            // Events too short to carry an id still use one up: size 12 is the third event and
            // gets id 3.
            EXPECT_EQ(GetInputEventId(drained.events[i].data()), int32_t(i + 1)) << "size " << sizes[i];
        }
    }
}

// Producers change the next id, the ring's reservation and the ring's count for every event; the
// three share one cache line only while the buffer starts on a line boundary, which the engine's
// static storage and heap objects must both give it.
TEST_F(NativeInputBufferTest, TheIdAndCountShareTheReservationLineWhereverTheBufferLives)
{
    EXPECT_TRUE(GetInputEventBuffer().SharesReservationLine());
    // Static, stack and heap storage are tested apart because each is aligned by different means;
    // on the heap it depends on new honouring the alignment of the class.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&GetInputEventBuffer()) % alignof(InputEventBuffer), 0u);
    InputEventBuffer onStack;
    EXPECT_TRUE(onStack.SharesReservationLine());
    std::unique_ptr<InputEventBuffer> onHeap(new InputEventBuffer());
    EXPECT_TRUE(onHeap->SharesReservationLine());
}
