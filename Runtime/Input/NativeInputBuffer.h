#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// The native input buffer: platform code registers devices (each described by a JSON text, with
// or without callbacks) and queues fixed-layout events into it; the device-oriented input system
// reads them. Events start with a 24-byte header: type (four-character code), total size (16
// bits), device id (16 bits), event id (filled in here), timestamp (double, unaligned), state
// format. Codes are 32-bit integers whose most significant byte is the first character.
// Registration and removal belong to the main thread; queueing is thread-safe.
constexpr uint32_t InputFourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kInputEventState = InputFourCC("STAT");
constexpr uint32_t kInputEventDelta = InputFourCC("DLTA");
constexpr uint32_t kInputEventDeviceRemoved = InputFourCC("DREM");
constexpr size_t kInputEventHeaderSize = 20;
constexpr size_t kInputStateEventHeaderSize = 24;
constexpr size_t kMinInputEventSize = 8;
constexpr size_t kMaxInputEventSize = 1024;
// A delta event: the header, the state format, the data offset, then the data.
constexpr size_t kMaxInputDeltaDataSize = kMaxInputEventSize - kInputStateEventHeaderSize - 4;
constexpr int kMaxInputDeviceRegistrations = 65535;

// What a device offers the buffer: commands from the input system, and a periodic update for the
// update kinds its mask names (0: never).
class InputDeviceCallbacks
{
public:
    virtual long HandleCommand(int32_t code, void* buffer, int32_t bufferSize) = 0;
    virtual void OnUpdate() {}
    virtual int32_t GetUpdateMask() { return 0; }
    virtual ~InputDeviceCallbacks() {}
};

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

// Device id from 1 up; 0 (with a console line) past the registration limit.
int RegisterInputDevice(const core::string& descriptor, InputDeviceCallbacks* callbacks);
// Queues a 'DREM' event for the id and forgets the device's callbacks.
void RemoveInputDevice(int deviceId);
// Copies the event into the buffer with the next event id (also written into the caller's
// event, when it is long enough to hold one). False, with a log entry, for a size outside 8-1024 bytes (a larger state event is
// split into delta events instead) or while the buffer is stopped.
bool QueueInputEvent(void* event);
// Prints "New input system (experimental) initialized" and starts accepting events.
void InitInputSystemBackend();
void ShutdownInputSystemBackend();
bool IsInputSystemBackendRunning();

// The input system's side: the devices registered now, commands to a device, and the queued
// events in order (taken out of the buffer). The buffer keeps the newest 4096 events when nothing
// takes them.
struct RegisteredInputDevice
{
    int id;
    core::string descriptor;
    InputDeviceCallbacks* callbacks;
};
std::vector<RegisteredInputDevice> GetRegisteredInputDevices();
// -1 for a device without callbacks or an unknown id.
long SendInputDeviceCommand(int deviceId, uint32_t code, void* buffer, int32_t bufferSize);
std::vector<std::vector<uint8_t> > TakeQueuedInputEvents();
