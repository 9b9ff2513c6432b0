#include "Runtime/Input/NativeInputBuffer.h"
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Nothing reads the buffer yet: a cap keeps a long run from holding every event it ever saw.
constexpr size_t kMaxHeldEvents = 4096;

struct InputBuffer
{
    Mutex lock;
    bool running = false;
    int registrations = 0;
    int32_t nextEventId = 1;
    std::vector<RegisteredInputDevice> devices;
    // Oldest first.
    std::vector<std::vector<uint8_t> > events;
};
InputBuffer s_Buffer;

void ForgetBuffer(void*)
{
    MutexLock hold(s_Buffer.lock);
    s_Buffer.running = false;
    s_Buffer.registrations = 0;
    s_Buffer.nextEventId = 1;
    std::vector<RegisteredInputDevice>().swap(s_Buffer.devices);
    std::vector<std::vector<uint8_t> >().swap(s_Buffer.events);
}
InitCleanupRegistry::Node s_BufferNode;
RegisterInitCleanup s_BufferRegistration(s_BufferNode, nullptr, &ForgetBuffer, 0);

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

// Under the lock.
void Append(const uint8_t* bytes, size_t size)
{
    if (s_Buffer.events.size() == kMaxHeldEvents)
        s_Buffer.events.erase(s_Buffer.events.begin());
    s_Buffer.events.emplace_back(bytes, bytes + size);
}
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

int RegisterInputDevice(const core::string& descriptor, InputDeviceCallbacks* callbacks)
{
    int id;
    {
        MutexLock hold(s_Buffer.lock);
        if (s_Buffer.registrations >= kMaxInputDeviceRegistrations)
            id = 0;
        else
        {
            id = ++s_Buffer.registrations;
            s_Buffer.devices.push_back(RegisteredInputDevice{id, descriptor, callbacks});
        }
    }
    if (id == 0)
    {
        PrintfConsole("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n", descriptor.c_str());
        return 0;
    }
    // No device here asks for periodic updates; one that did would be refused them, as no
    // update thread runs.
    if (callbacks != nullptr && callbacks->GetUpdateMask() != 0)
        WarningString(Format("Input device %d asks for updates, which this buffer does not run", id).c_str());
    return id;
}

void RemoveInputDevice(int deviceId)
{
    uint8_t event[kInputEventHeaderSize] = {};
    Write<uint32_t>(event, 0, kInputEventDeviceRemoved);
    Write<uint16_t>(event, 4, uint16_t(sizeof(event)));
    Write<uint16_t>(event, 6, uint16_t(deviceId));
    {
        MutexLock hold(s_Buffer.lock);
        for (size_t i = 0; i < s_Buffer.devices.size(); ++i)
            if (s_Buffer.devices[i].id == deviceId)
            {
                s_Buffer.devices.erase(s_Buffer.devices.begin() + long(i));
                break;
            }
    }
    QueueInputEvent(event);
}

bool QueueInputEvent(void* event)
{
    if (event == nullptr)
        return false;
    const size_t size = GetInputEventSize(event);
    const uint32_t type = GetInputEventType(event);
    const bool split = size > kMaxInputEventSize && type == kInputEventState;
    if (size < kMinInputEventSize || (size > kMaxInputEventSize && !split))
    {
        ErrorString(Format("An input event of %u bytes is refused: events are 8 to 1024 bytes", unsigned(size)).c_str());
        return false;
    }
    MutexLock hold(s_Buffer.lock);
    if (!s_Buffer.running)
        return false;
    if (!split)
    {
        // An event shorter than 12 bytes has no room for its id: it is taken without one rather
        // than written past its end.
        const int32_t id = s_Buffer.nextEventId++;
        if (size >= 12)
            Write<int32_t>(event, 8, id);
        Append(static_cast<const uint8_t*>(event), size);
        return true;
    }
    // A state too large for one event goes out as delta events over consecutive parts of its
    // data, each with the offset of its part.
    Write<int32_t>(event, 8, s_Buffer.nextEventId);
    const uint8_t* data = static_cast<const uint8_t*>(event) + kInputStateEventHeaderSize;
    const size_t dataSize = size - kInputStateEventHeaderSize;
    uint8_t delta[kMaxInputEventSize];
    for (size_t offset = 0; offset < dataSize; offset += kMaxInputDeltaDataSize)
    {
        const size_t part = dataSize - offset < kMaxInputDeltaDataSize ? dataSize - offset : kMaxInputDeltaDataSize;
        memcpy(delta, event, kInputStateEventHeaderSize);
        Write<uint32_t>(delta, 0, kInputEventDelta);
        Write<uint16_t>(delta, 4, uint16_t(kInputStateEventHeaderSize + 4 + part));
        Write<int32_t>(delta, 8, s_Buffer.nextEventId++);
        Write<uint32_t>(delta, kInputStateEventHeaderSize, uint32_t(offset));
        memcpy(delta + kInputStateEventHeaderSize + 4, data + offset, part);
        Append(delta, kInputStateEventHeaderSize + 4 + part);
    }
    return true;
}

void InitInputSystemBackend()
{
    PrintfConsole("New input system (experimental) initialized\n");
    MutexLock hold(s_Buffer.lock);
    s_Buffer.running = true;
}

void ShutdownInputSystemBackend()
{
    MutexLock hold(s_Buffer.lock);
    s_Buffer.running = false;
}

bool IsInputSystemBackendRunning()
{
    MutexLock hold(s_Buffer.lock);
    return s_Buffer.running;
}

std::vector<RegisteredInputDevice> GetRegisteredInputDevices()
{
    MutexLock hold(s_Buffer.lock);
    return s_Buffer.devices;
}

long SendInputDeviceCommand(int deviceId, uint32_t code, void* buffer, int32_t bufferSize)
{
    InputDeviceCallbacks* callbacks = nullptr;
    {
        MutexLock hold(s_Buffer.lock);
        for (const RegisteredInputDevice& device : s_Buffer.devices)
            if (device.id == deviceId)
                callbacks = device.callbacks;
    }
    return callbacks != nullptr ? callbacks->HandleCommand(int32_t(code), buffer, bufferSize) : -1;
}

std::vector<std::vector<uint8_t> > TakeQueuedInputEvents()
{
    MutexLock hold(s_Buffer.lock);
    std::vector<std::vector<uint8_t> > events;
    events.swap(s_Buffer.events);
    return events;
}
