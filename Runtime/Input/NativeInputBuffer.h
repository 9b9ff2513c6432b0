#pragma once
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Threading/AtomicRingBuffer.h"
#include "Runtime/Threading/ReaderWriterLock.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The native input event buffer of the device-oriented input path: platform code registers
// devices (each described by a compact JSON text, with or without callbacks), receives a 16-bit
// device id, and queues fixed-layout events for it. The main thread's events go to a growable
// buffer that only it writes; other threads' events go through a fixed lock-free ring. A polling
// thread calls, sixty times a second, every device that asked for it. DrainInputEvents (main
// thread) hands the stored events to a reader, the main thread's first, and empties both stores.

// A four-letter tag ABCD is A*2^24 + B*2^16 + C*2^8 + D, stored little-endian like every integer.
constexpr uint32_t InputFourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kInputEventState = InputFourCC("STAT");
constexpr uint32_t kInputEventDelta = InputFourCC("DLTA");
constexpr uint32_t kInputEventDeviceRemoved = InputFourCC("DREM");
constexpr size_t kInputEventHeaderSize = 20;
constexpr size_t kInputStateEventHeaderSize = 24;
constexpr size_t kInputDeltaEventHeaderSize = 28;
constexpr size_t kMinInputEventSize = 8;
constexpr size_t kMaxInputEventSize = 1024;
// The bytes of one delta piece of a state too large for one event.
constexpr size_t kMaxInputDeltaDataSize = kMaxInputEventSize - kInputDeltaEventHeaderSize;
constexpr int kMaxInputDeviceRegistrations = 65535;
constexpr int32_t kInputRingSize = 8192;
constexpr uint32_t kInitialMainThreadInputBufferSize = 8192;
// The main thread's store stops growing here when nobody drains it.
constexpr uint32_t kMaxMainThreadInputBufferSize = 1024 * 1024;
// How long a producer on another thread waits for room in a full ring before dropping its event.
constexpr double kInputRingWaitSeconds = 0.1;
// What producers on different threads write is kept this far apart.
constexpr size_t kInputCacheLineSize = 64;

// The 20 bytes every event starts with: type tag, whole size, device id, event id (assigned when
// queued), time in seconds (offset 12, so only 4-byte aligned).
#pragma pack(push, 4)
struct InputEventHeader
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    uint32_t eventId;
    double time;
};
#pragma pack(pop)
static_assert(sizeof(InputEventHeader) == kInputEventHeaderSize, "event header layout");

// What a registered device may offer. The buffer does not own it: a device removes itself
// (RemoveInputDevice) before it is destroyed. Poll runs on the polling thread with the device
// table's read lock held, so it must not register or remove devices.
class InputDeviceCallbacks
{
public:
    // -1: not supported; any other value is the command's result.
    virtual int64_t ExecuteCommand(uint32_t command, void* buffer, int32_t bufferSize) = 0;
    virtual void Poll() {}
    // Asked once, at registration.
    virtual bool WantsPolling() { return false; }
    virtual ~InputDeviceCallbacks() {}
};

struct InputDeviceRecord
{
    int32_t deviceId;
    core::string description;
    // Null once the device has removed itself: it may be gone.
    InputDeviceCallbacks* callbacks;
    bool removed;
};

struct InputDevicePollEntry
{
    int32_t deviceId;
    InputDeviceCallbacks* callbacks;
    bool wantsPolling;
};

// A reader of stored events; the event is only valid during the call.
typedef void (*InputEventReader)(const InputEventHeader* event, void* userData);

// The buffer object. Registration, removal and queueing may come from any thread; draining and
// the main-thread store belong to the main thread; the ring has one reader, the drain.
class alignas(kInputCacheLineSize) InputEventBuffer
{
public:
    InputEventBuffer();
    ~InputEventBuffer();
    InputEventBuffer(const InputEventBuffer&) = delete;
    InputEventBuffer& operator=(const InputEventBuffer&) = delete;

    void Initialize();
    void Shutdown();
    // 1 to 65535; 0, with a console line, once every id has been handed out.
    int32_t RegisterDevice(const core::string& description, InputDeviceCallbacks* callbacks);
    // Queues a 'DREM' event (a time below 0 means now) and stops polling the device.
    void RemoveDevice(int32_t deviceId, double time);
    // Stores a copy (its size field gives its length) and writes the event id into the caller's
    // event. False when the event was dropped: a size outside 8 to 1024 bytes (a larger 'STAT'
    // event is split into 'DLTA' pieces instead), or no room in the store.
    bool QueueEvent(void* event);
    void Drain(InputEventReader reader, void* userData);

    bool IsShutDown() const { return m_Shutdown.load() != 0; }
    bool IsPollingThreadRunning() const { return m_PollingStarted.load() != 0; }
    // Events that found no room (full main-thread store, or a ring that stayed full).
    uint64_t GetDroppedEventCount() const { return m_DroppedEvents.load(); }
    uint64_t GetRingEventCount() const { return m_RingEventCount.load(); }
    uint32_t GetMainThreadEventCount() const { return m_MainThreadEventCount; }
    uint32_t GetMainThreadWriteOffset() const { return m_WriteOffset; }
    // The device table: every device registered, removed ones flagged.
    std::vector<InputDeviceRecord> GetDevices();
    // The next event id and the ring's event count lie on the ring's reservation position's cache
    // line, the layout the producers' speed rests on; false when the buffer was misplaced.
    bool SharesReservationLine() const;
    // The callbacks of a registered device that has not removed itself, or null.
    InputDeviceCallbacks* GetDeviceCallbacks(int32_t deviceId);

private:
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    __attribute__((noinline)) bool QueueOutOfRangeEvent(const void* event, uint32_t size);
    bool QueueSplitStateEvent(const void* event, uint32_t size);
    // The three take an event of 8 to 1024 bytes.
    void StoreMainThreadEvent(InputEventHeader* event, uint32_t size, uint32_t offset);
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    __attribute__((noinline)) bool StoreMainThreadEventGrowing(InputEventHeader* event, uint32_t size);
    // Hint measured by bench/NativeInputBufferBenchmarks.cpp (QueueInputEventMainThread).
    __attribute__((noinline)) bool StoreRingEvent(InputEventHeader* event, uint32_t size);
    bool GrowMainThreadBuffer(uint32_t offset, uint32_t size);
    // A reservation once a full ring has room again; null when the wait is over without one.
    uint8_t* WaitForRingSpace(uint32_t size);
    static void* PollingThreadMain(void* self);

    // A producer on another thread changes the next event id, the ring's reservation position and
    // commit position and the ring's event count for every event. The buffer starts on a line
    // boundary, so the count and the id share the reservation position's line: a producer takes
    // that line once for three of its four changes. The main thread's store and the drain's
    // counters, which the drain rewrites, lie a whole line further on.
    AtomicRingBuffer m_Ring;
    std::atomic<uint64_t> m_RingEventCount{0};
    std::atomic<uint64_t> m_Shutdown{0};
    std::atomic<uint64_t> m_NextEventId{1};
    [[maybe_unused]] char m_ProducerLinePad[kInputCacheLineSize];
    dynamic_array<uint8_t> m_MainThreadBuffer;
    uint32_t m_WriteOffset = 0;
    uint32_t m_MainThreadEventCount = 0;
    ReaderWriterLock m_Lock;
    uint32_t m_RegistrationCounter = 0;
    dynamic_array<InputDeviceRecord> m_Devices;
    dynamic_array<InputDevicePollEntry> m_PollList;
    Thread m_PollingThread;
    std::atomic<int32_t> m_PollingStarted{0};
    std::atomic<uint64_t> m_DroppedEvents{0};
};

// The engine's buffer, created on first use or at engine start, destroyed at engine cleanup.
InputEventBuffer& GetInputEventBuffer();

// Prints "New input system (experimental) initialized" and clears the shutdown flag.
void InitializeInputEventBuffer();
// Sets the shutdown flag and stops the polling thread.
void ShutdownInputEventBuffer();
bool IsInputEventBufferRunning();
int RegisterInputDevice(const core::string& description, InputDeviceCallbacks* callbacks);
void RemoveInputDevice(int deviceId, double time = -1.0);
bool QueueInputEvent(void* event);
void DrainInputEvents(InputEventReader reader, void* userData);
// The clock device code stamps its events with.
double GetInputEventTime();

// The event's fields, read and written in place (little-endian, unaligned).
uint32_t GetInputEventType(const void* event);
uint16_t GetInputEventSize(const void* event);
uint16_t GetInputEventDeviceId(const void* event);
int32_t GetInputEventId(const void* event);
double GetInputEventTime(const void* event);
uint32_t GetInputEventFormat(const void* event);
// Zeroes size bytes and writes the header of a state event.
void InitInputStateEvent(void* event, uint16_t size, uint16_t deviceId, uint32_t format);
void SetInputEventTime(void* event, double seconds);

// The text a device registers with: a compact JSON object of string members in this order,
// every one written (empty ones as ""), "capabilities" (itself a JSON text) only when set.
struct InputDeviceDescription
{
    core::string interfaceName, type, product, manufacturer, serial, version, capabilities;
};
void WriteInputDeviceDescription(const InputDeviceDescription& description, core::string& out);

// The devices registered and not removed, for readers that look devices up by description.
struct RegisteredInputDevice
{
    int id;
    core::string descriptor;
    InputDeviceCallbacks* callbacks;
};
std::vector<RegisteredInputDevice> GetRegisteredInputDevices();
// -1 for a device without callbacks, a removed device or an unknown id.
int64_t SendInputDeviceCommand(int deviceId, uint32_t command, void* buffer, int32_t bufferSize);
// Drains the engine's buffer into copies of the events, in queue order.
std::vector<std::vector<uint8_t> > TakeQueuedInputEvents();
