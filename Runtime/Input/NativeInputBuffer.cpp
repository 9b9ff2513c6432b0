#include "Runtime/Input/NativeInputBuffer.h"
#include <sched.h>
#include <cstring>
#include <new>
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threading/ProcessorPause.h"

namespace
{
template<class T>
T Read(const void* event, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(event) + offset, sizeof(T));
    return value;
}

template<class T>
void Write(void* event, size_t offset, T value)
{
    memcpy(static_cast<uint8_t*>(event) + offset, &value, sizeof(T));
}

uint32_t RoundUp4(uint32_t value)
{
    return (value + 3u) & ~3u;
}

// Copies 8 to 1024 bytes in 32-byte pieces, the last one overlapping the one before (16 or 8
// bytes for the shortest). A plain copy of that bounded size becomes a string instruction whose
// start-up alone costs more than the whole copy of a small event.
// Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
inline __attribute__((always_inline)) void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t size)
{
    if (size < 16)
    {
        uint64_t head, tail;
        memcpy(&head, from, 8);
        memcpy(&tail, from + size - 8, 8);
        memcpy(to, &head, 8);
        memcpy(to + size - 8, &tail, 8);
        return;
    }
    if (size <= 32)
    {
        memcpy(to, from, 16);
        memcpy(to + size - 16, from + size - 16, 16);
        return;
    }
    // The common small event without a loop.
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    if (size <= 64) [[likely]]
    {
        memcpy(to, from, 32);
        memcpy(to + size - 32, from + size - 32, 32);
        return;
    }
    for (uint32_t i = 0; i + 32 < size; i += 32)
        memcpy(to + i, from + i, 32);
    memcpy(to + size - 32, from + size - 32, 32);
}

// An event of 12 bytes or more but for its id (bytes 8 to 11), which the caller's event got
// written on its previous queueing: a read of it could wait for that write, which waits behind
// the stores of the previous copy.
// Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
inline __attribute__((always_inline)) void CopyEventAroundId(uint8_t* to, const uint8_t* from, uint32_t size)
{
    memcpy(to, from, 8);
    const uint32_t rest = size - 12;
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    if (rest >= 8) [[likely]]
        CopyBytes(to + 12, from + 12, rest);
    else
        for (uint32_t i = 0; i < rest; ++i)
            to[12 + i] = from[12 + i];
}

// Pieces of a split state event are built here.
constexpr size_t kPieceBufferSize = 1040;
constexpr float kPollingRate = 60.0f;
// A producer facing a full ring first spins this many times with a doubling pause, then yields
// this many times, before it waits in 1 ms steps.
constexpr int kRingSpinAttempts = 4;
constexpr int kRingYieldAttempts = 64;
// The drain hands the read position back after this many bytes of records.
constexpr uint32_t kRingReleaseBytes = 1024;

// The engine's buffer in storage of its own, placed on a line boundary within it: static objects
// are allocated on 16-byte boundaries only.
class AlignedInputEventBuffer
{
public:
    AlignedInputEventBuffer()
    {
        const uintptr_t start = (reinterpret_cast<uintptr_t>(m_Storage) + alignof(InputEventBuffer) - 1) & ~uintptr_t(alignof(InputEventBuffer) - 1);
        m_Buffer = new (reinterpret_cast<void*>(start)) InputEventBuffer();
    }
    ~AlignedInputEventBuffer() { m_Buffer->~InputEventBuffer(); }
    AlignedInputEventBuffer(const AlignedInputEventBuffer&) = delete;
    AlignedInputEventBuffer& operator=(const AlignedInputEventBuffer&) = delete;

    InputEventBuffer& Get() { return *m_Buffer; }

private:
    InputEventBuffer* m_Buffer;
    char m_Storage[sizeof(InputEventBuffer) + alignof(InputEventBuffer)];
};

LazyStaticObject<AlignedInputEventBuffer> s_InputEventBuffer(kMemInput, "Input", "InputEventBuffer");
}

InputEventBuffer::InputEventBuffer()
    : m_Ring(kInputRingSize), m_MainThreadBuffer(kMemInput), m_Devices(kMemInput), m_PollList(kMemInput)
{
    m_MainThreadBuffer.resize_uninitialized(kInitialMainThreadInputBufferSize);
    AssertMsg(SharesReservationLine(), "The input event buffer's producer words do not share the reservation position's cache line");
}

bool InputEventBuffer::SharesReservationLine() const
{
    // The count lies between the two, so the line of the id's last byte settles it.
    const uintptr_t reservation = reinterpret_cast<uintptr_t>(&m_Ring.reservePos) / kInputCacheLineSize;
    const uintptr_t idEnd = reinterpret_cast<uintptr_t>(&m_NextEventId) + sizeof(m_NextEventId) - 1;
    return idEnd / kInputCacheLineSize == reservation;
}

InputEventBuffer::~InputEventBuffer()
{
    Shutdown();
}

void InputEventBuffer::Initialize()
{
    PrintfConsole("New input system (experimental) initialized\n");
    m_Shutdown.store(0);
}

void InputEventBuffer::Shutdown()
{
    m_Shutdown.store(1);
    if (m_PollingThread.IsRunning())
        m_PollingThread.WaitForExit();
    // Cleared only once the thread is joined, so a registration never restarts a thread object
    // that is still winding down.
    m_PollingStarted.store(0);
}

int32_t InputEventBuffer::RegisterDevice(const core::string& description, InputDeviceCallbacks* callbacks)
{
    m_Lock.WriteLock();
    // The counter stops at the limit: every id is handed out once, never again.
    if (m_RegistrationCounter >= uint32_t(kMaxInputDeviceRegistrations))
    {
        PrintfConsole("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n", description.c_str());
        m_Lock.WriteUnlock();
        return 0;
    }
    const int32_t id = int32_t(++m_RegistrationCounter);
    m_Devices.push_back(InputDeviceRecord{id, core::string(description, kMemInput), callbacks, false});
    bool startPolling = false;
    if (callbacks != nullptr)
    {
        const bool wants = callbacks->WantsPolling();
        m_PollList.push_back(InputDevicePollEntry{id, callbacks, wants});
        int32_t notStarted = 0;
        startPolling = wants && m_PollingStarted.compare_exchange_strong(notStarted, 1);
    }
    if (startPolling)
    {
        m_PollingThread.SetName("InputPolling");
        m_PollingThread.Run(&PollingThreadMain, this);
    }
    m_Lock.WriteUnlock();
    return id;
}

void InputEventBuffer::RemoveDevice(int32_t deviceId, double time)
{
    if (deviceId > 0)
    {
        m_Lock.ReadLock();
        const bool known = uint32_t(deviceId) <= m_RegistrationCounter;
        m_Lock.ReadUnlock();
        if (known)
        {
            uint8_t event[kInputEventHeaderSize] = {};
            Write<uint32_t>(event, 0, kInputEventDeviceRemoved);
            Write<uint16_t>(event, 4, uint16_t(kInputEventHeaderSize));
            Write<uint16_t>(event, 6, uint16_t(deviceId));
            Write<double>(event, 12, time < 0.0 ? GetTimeSinceStartup() : time);
            QueueEvent(event);
        }
    }
    m_Lock.WriteLock();
    for (size_t i = 0; i < m_PollList.size(); ++i)
        if (m_PollList[i].deviceId == deviceId)
        {
            m_PollList.erase(m_PollList.begin() + i);
            break;
        }
    // The record stays (ids are never reused), but its callbacks may be destroyed from now on.
    for (InputDeviceRecord& record : m_Devices)
        if (record.deviceId == deviceId)
        {
            record.callbacks = nullptr;
            record.removed = true;
        }
    m_Lock.WriteUnlock();
}

// The main thread's path makes no call, so it saves few registers; everything else leaves by
// a tail call.
bool InputEventBuffer::QueueEvent(void* event)
{
    if (event == nullptr)
        return false;
    const uint32_t size = GetInputEventSize(event);
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    if (size < kMinInputEventSize || size > kMaxInputEventSize) [[unlikely]]
        return QueueOutOfRangeEvent(event, size);
    if (!IsMainThread())
        return StoreRingEvent(static_cast<InputEventHeader*>(event), size);
    const uint32_t offset = RoundUp4(m_WriteOffset);
    if (offset + size > m_MainThreadBuffer.size()) [[unlikely]]
        return StoreMainThreadEventGrowing(static_cast<InputEventHeader*>(event), size);
    StoreMainThreadEvent(static_cast<InputEventHeader*>(event), size, offset);
    return true;
}

// Too large a 'STAT' event is split, any other event outside 8 to 1024 bytes dropped.
bool InputEventBuffer::QueueOutOfRangeEvent(const void* event, uint32_t size)
{
    return size > kMaxInputEventSize && GetInputEventType(event) == kInputEventState && QueueSplitStateEvent(event, size);
}

// A state too large for one event goes out as delta pieces over consecutive parts of it. Out of
// line: its piece buffer would otherwise be set up on every call.
bool InputEventBuffer::QueueSplitStateEvent(const void* event, uint32_t size)
{
    const uint8_t* state = static_cast<const uint8_t*>(event) + kInputStateEventHeaderSize;
    const uint32_t stateSize = size - uint32_t(kInputStateEventHeaderSize);
    alignas(8) uint8_t piece[kPieceBufferSize];
    bool all = true;
    for (uint32_t offset = 0; offset < stateSize; offset += uint32_t(kMaxInputDeltaDataSize))
    {
        const uint32_t length = stateSize - offset < kMaxInputDeltaDataSize ? stateSize - offset : uint32_t(kMaxInputDeltaDataSize);
        Write<uint32_t>(piece, 0, kInputEventDelta);
        Write<uint16_t>(piece, 4, uint16_t(length + kInputDeltaEventHeaderSize));
        Write<uint16_t>(piece, 6, GetInputEventDeviceId(event));
        Write<uint32_t>(piece, 8, 0);
        Write<double>(piece, 12, GetInputEventTime(event));
        Write<uint32_t>(piece, 20, GetInputEventFormat(event));
        Write<uint32_t>(piece, 24, offset);
        memcpy(piece + kInputDeltaEventHeaderSize, state + offset, length);
        InputEventHeader* header = reinterpret_cast<InputEventHeader*>(piece);
        const uint32_t pieceSize = uint32_t(length + kInputDeltaEventHeaderSize);
        all = (IsMainThread() ? StoreMainThreadEventGrowing(header, pieceSize) : StoreRingEvent(header, pieceSize)) && all;
    }
    return all;
}

// The store grows by the event's size rounded up to 4, or by 1024 bytes when that is more; false
// when that would pass the limit or still not hold the event.
bool InputEventBuffer::GrowMainThreadBuffer(uint32_t offset, uint32_t size)
{
    const uint32_t grown = uint32_t(m_MainThreadBuffer.size()) + (RoundUp4(size) > 1024u ? RoundUp4(size) : 1024u);
    if (grown > kMaxMainThreadInputBufferSize || offset + size > grown)
        return false;
    m_MainThreadBuffer.resize_uninitialized(grown);
    return true;
}

// Stores an event for which the store has room at offset: a copy with the next id, which the
// caller's event gets too.
// Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
inline __attribute__((always_inline)) void InputEventBuffer::StoreMainThreadEvent(InputEventHeader* event, uint32_t size, uint32_t offset)
{
    const uint32_t eventId = uint32_t(m_NextEventId.fetch_add(1));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(event);
    uint8_t* stored = m_MainThreadBuffer.data() + offset;
    // An event too short to hold its id is stored without one rather than written past its end.
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    if (size >= 12) [[likely]]
    {
        CopyEventAroundId(stored, bytes, size);
        Write<uint32_t>(stored, 8, eventId);
        Write<uint32_t>(bytes, 8, eventId);
    }
    else
        CopyBytes(stored, bytes, size);
    m_WriteOffset = offset + size;
    ++m_MainThreadEventCount;
}

// The main thread's store of an event that may need the store to grow first; a dropped event
// still takes its id.
bool InputEventBuffer::StoreMainThreadEventGrowing(InputEventHeader* event, uint32_t size)
{
    const uint32_t offset = RoundUp4(m_WriteOffset);
    if (offset + size > m_MainThreadBuffer.size() && !GrowMainThreadBuffer(offset, size))
    {
        const uint32_t eventId = uint32_t(m_NextEventId.fetch_add(1));
        if (size >= 12)
            Write<uint32_t>(event, 8, eventId);
        m_DroppedEvents.fetch_add(1);
        return false;
    }
    StoreMainThreadEvent(event, size, offset);
    return true;
}

bool InputEventBuffer::StoreRingEvent(InputEventHeader* event, uint32_t size)
{
    // The id only has to be unique and the count only has to add up: neither orders the event's
    // bytes, which the ring's commit publishes.
    const uint32_t eventId = uint32_t(m_NextEventId.fetch_add(1, std::memory_order_relaxed));
    // An event too short to hold its id is stored without one rather than written past its end.
    if (size >= 12)
        Write<uint32_t>(event, 8, eventId);
    uint8_t* record = m_Ring.Reserve(size);
    if (record == nullptr)
    {
        record = WaitForRingSpace(size);
        if (record == nullptr)
        {
            m_DroppedEvents.fetch_add(1);
            return false;
        }
    }
    m_Ring.Commit(record, event, 0, size);
    m_RingEventCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint8_t* InputEventBuffer::WaitForRingSpace(uint32_t size)
{
    // The reader usually frees room within microseconds, far sooner than the shortest sleep, so
    // the wait first spins with a growing pause and then yields a few times. Past that the reader
    // is not running: wait in 1 ms steps, and drop the event rather than hold its producer for
    // ever once the bounded wait is over.
    uint8_t* record = nullptr;
    int backoff = 1;
    for (int attempt = 0; attempt < kRingSpinAttempts + kRingYieldAttempts; ++attempt)
    {
        if (m_Shutdown.load() != 0)
            return nullptr;
        if (attempt < kRingSpinAttempts)
        {
            for (int i = 0; i < backoff; ++i)
                ProcessorPause();
            backoff *= 2;
        }
        else
            sched_yield();
        record = m_Ring.Reserve(size);
        if (record != nullptr)
            return record;
    }
    const double giveUp = GetTimeSinceStartup() + kInputRingWaitSeconds;
    while (m_Shutdown.load() == 0 && GetTimeSinceStartup() < giveUp)
    {
        Thread::Sleep(0.001);
        record = m_Ring.Reserve(size);
        if (record != nullptr)
            return record;
    }
    return nullptr;
}

void InputEventBuffer::Drain(InputEventReader reader, void* userData)
{
    uint32_t offset = 0;
    for (uint32_t i = 0; i < m_MainThreadEventCount; ++i)
    {
        offset = RoundUp4(offset);
        const InputEventHeader* event = reinterpret_cast<const InputEventHeader*>(m_MainThreadBuffer.data() + offset);
        reader(event, userData);
        offset += GetInputEventSize(event);
    }
    // Rewritten only when there was something: the drain runs often and mostly finds nothing.
    if (m_MainThreadEventCount != 0 || m_WriteOffset != 0)
    {
        m_WriteOffset = 0;
        m_MainThreadEventCount = 0;
    }

    // Records between the read and commit positions are complete; each is a length and the
    // event. An event that wraps at the end of the ring is read from a copy, any other in place.
    // The read position is handed back now and then rather than after every record, so the
    // producers, which read it at every reservation, keep its cache line most of the time.
    if (m_Ring.data == nullptr)
        return;
    const uint32_t ringSize = uint32_t(m_Ring.size);
    const uint32_t mask = ringSize - 1;
    alignas(8) uint8_t copy[kMaxInputEventSize];
    uint32_t read = uint32_t(m_Ring.readPos.load(std::memory_order_acquire));
    // The records committed up to now: producers that keep queueing do not hold the drain.
    const uint32_t commit = uint32_t(m_Ring.commitPos.load(std::memory_order_acquire));
    uint32_t released = 0;
    uint32_t sinceRelease = 0;
    while (read != commit)
    {
        uint32_t length;
        memcpy(&length, m_Ring.data + read, sizeof(length));
        const uint32_t start = (read + 4) & mask;
        const uint8_t* event = m_Ring.data + start;
        if (ringSize - start < length)
        {
            const uint32_t first = ringSize - start;
            memcpy(copy, m_Ring.data + start, first);
            memcpy(copy + first, m_Ring.data, length - first);
            event = copy;
        }
        reader(reinterpret_cast<const InputEventHeader*>(event), userData);
        read = (read + AtomicRingBuffer::RecordSize(length)) & mask;
        ++released;
        sinceRelease += AtomicRingBuffer::RecordSize(length);
        if (sinceRelease >= kRingReleaseBytes || read == commit)
        {
            m_Ring.readPos.store(int32_t(read), std::memory_order_release);
            m_RingEventCount.fetch_sub(released);
            released = 0;
            sinceRelease = 0;
        }
    }
}

std::vector<InputDeviceRecord> InputEventBuffer::GetDevices()
{
    ReadLockScope hold(m_Lock);
    return std::vector<InputDeviceRecord>(m_Devices.begin(), m_Devices.end());
}

InputDeviceCallbacks* InputEventBuffer::GetDeviceCallbacks(int32_t deviceId)
{
    ReadLockScope hold(m_Lock);
    for (const InputDeviceRecord& record : m_Devices)
        if (record.deviceId == deviceId)
            return record.callbacks;
    return nullptr;
}

void* InputEventBuffer::PollingThreadMain(void* self)
{
    InputEventBuffer& buffer = *static_cast<InputEventBuffer*>(self);
    const double period = 1.0 / double(kPollingRate);
    while (!buffer.m_PollingThread.IsQuitSignaled())
    {
        const uint64_t start = GetClockTicks();
        buffer.m_Lock.ReadLock();
        for (const InputDevicePollEntry& entry : buffer.m_PollList)
            if (entry.wantsPolling)
                entry.callbacks->Poll();
        buffer.m_Lock.ReadUnlock();
        const double elapsed = double(TicksToNanoseconds(GetClockTicks() - start)) * 1e-9;
        if (period - elapsed > 0.0)
            Thread::Sleep(period - elapsed);
    }
    return nullptr;
}

InputEventBuffer& GetInputEventBuffer()
{
    return s_InputEventBuffer.GetOrCreate().Get();
}

void InitializeInputEventBuffer()
{
    GetInputEventBuffer().Initialize();
}

void ShutdownInputEventBuffer()
{
    GetInputEventBuffer().Shutdown();
}

bool IsInputEventBufferRunning()
{
    return !GetInputEventBuffer().IsShutDown();
}

int RegisterInputDevice(const core::string& description, InputDeviceCallbacks* callbacks)
{
    return GetInputEventBuffer().RegisterDevice(description, callbacks);
}

void RemoveInputDevice(int deviceId, double time)
{
    GetInputEventBuffer().RemoveDevice(deviceId, time);
}

bool QueueInputEvent(void* event)
{
    return GetInputEventBuffer().QueueEvent(event);
}

void DrainInputEvents(InputEventReader reader, void* userData)
{
    GetInputEventBuffer().Drain(reader, userData);
}

double GetInputEventTime()
{
    return GetTimeSinceStartup();
}

uint32_t GetInputEventType(const void* event) { return Read<uint32_t>(event, 0); }
uint16_t GetInputEventSize(const void* event) { return Read<uint16_t>(event, 4); }
uint16_t GetInputEventDeviceId(const void* event) { return Read<uint16_t>(event, 6); }
int32_t GetInputEventId(const void* event) { return Read<int32_t>(event, 8); }
double GetInputEventTime(const void* event) { return Read<double>(event, 12); }
uint32_t GetInputEventFormat(const void* event) { return Read<uint32_t>(event, 20); }

void InitInputStateEvent(void* event, uint16_t size, uint16_t deviceId, uint32_t format)
{
    memset(event, 0, size);
    Write<uint32_t>(event, 0, kInputEventState);
    Write<uint16_t>(event, 4, size);
    Write<uint16_t>(event, 6, deviceId);
    if (size >= kInputStateEventHeaderSize)
        Write<uint32_t>(event, 20, format);
}

void SetInputEventTime(void* event, double seconds)
{
    Write<double>(event, 12, seconds);
}

void WriteInputDeviceDescription(const InputDeviceDescription& description, core::string& out)
{
    JsonWriteTransfer transfer;
    transfer.TransferString(description.interfaceName, "interface");
    transfer.TransferString(description.type, "type");
    transfer.TransferString(description.product, "product");
    transfer.TransferString(description.manufacturer, "manufacturer");
    transfer.TransferString(description.serial, "serial");
    transfer.TransferString(description.version, "version");
    if (!description.capabilities.empty())
        transfer.TransferString(description.capabilities, "capabilities");
    transfer.OutputToString(out, 0);
}

std::vector<RegisteredInputDevice> GetRegisteredInputDevices()
{
    std::vector<RegisteredInputDevice> devices;
    for (const InputDeviceRecord& record : GetInputEventBuffer().GetDevices())
        if (!record.removed)
            devices.push_back(RegisteredInputDevice{record.deviceId, record.description, record.callbacks});
    return devices;
}

int64_t SendInputDeviceCommand(int deviceId, uint32_t command, void* buffer, int32_t bufferSize)
{
    InputDeviceCallbacks* callbacks = GetInputEventBuffer().GetDeviceCallbacks(deviceId);
    return callbacks != nullptr ? callbacks->ExecuteCommand(command, buffer, bufferSize) : -1;
}

std::vector<std::vector<uint8_t> > TakeQueuedInputEvents()
{
    std::vector<std::vector<uint8_t> > events;
    DrainInputEvents(
        [](const InputEventHeader* event, void* userData) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
            static_cast<std::vector<std::vector<uint8_t> >*>(userData)->emplace_back(bytes, bytes + GetInputEventSize(event));
        },
        &events);
    return events;
}
