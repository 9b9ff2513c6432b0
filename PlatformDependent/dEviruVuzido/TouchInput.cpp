#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include <cstdio>
#include <cstring>
#include <set>
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include "PlatformDependent/dEviruVuzido/NativeInputBackend.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
// One touch slot: the public part, then its bookkeeping. The platform touch the slot follows is
// held in a table of its own beside the records, so the records are plain bytes and a commit
// copies runs of them in one go.
struct TouchRecord
{
    Touch pub;
    uint32_t lastFrame;
    int32_t deferredPhase;
    double timestamp;
};

struct TouchTables
{
    TouchRecord working[kMaxTouches];
    ShellTouchRef workingTouches[kMaxTouches];
    unsigned usedCount = 0;
    TouchRecord frame[kMaxTouches];
    ShellTouchRef frameTouches[kMaxTouches];
    unsigned frameCount = 0;
    // Set whenever a slot takes or drops its touch: the frame table's references then have to be
    // matched against the slots again at the next commit. While it is clear, entry k of the frame
    // table already holds the touch of the k-th slot in use.
    bool touchesChanged = true;
    // The slots holding a touch.
    unsigned heldCount = 0;
    // Bit i: slot i may have something to settle at the next commit. A slot a commit leaves
    // stationary, without a delta and without a deferred end has nothing to settle until an event
    // reaches it, so commits skip it until then.
    uint64_t unsettled[kMaxTouches / 64] = {};
    uint32_t inputFrame = 1;
    bool legacyTouches = false;
    std::set<ShellView*> mainViewCoordinates;
    std::set<ShellView*> ignoredViews;
};
TouchTables s_Touches;
NativeInputBackend* s_NativeBackend = nullptr;

struct AccelerationState
{
    Mutex lock;
    AccelerationEvent events[kMaxAccelerationEvents];
    int count = 0;
    float last[3] = {0.0f, 0.0f, 0.0f};
    double lastTimestamp = -1.0;
    uint32_t lastAppendFrame = 0;
};
AccelerationState s_Acceleration;

const GyroState kGyroAtRest = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}};
GyroState s_Gyro = kGyroAtRest;

bool IsFinished(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

void MarkUnsettled(unsigned slot)
{
    s_Touches.unsettled[slot / 64] |= uint64_t(1) << (slot % 64);
}

// Calls visit(slot index) for every slot marked unsettled, in slot order.
template<class Visit>
void ForEachUnsettled(Visit visit)
{
    for (unsigned word = 0; word < kMaxTouches / 64; ++word)
        for (uint64_t bits = s_Touches.unsettled[word]; bits != 0; bits &= bits - 1)
            visit(word * 64 + unsigned(__builtin_ctzll(bits)));
}

void ForgetInputState(void*)
{
    if (s_NativeBackend != nullptr)
        ShutdownPlatformInput();
    ResetTouchTables();
    s_Touches.inputFrame = 1;
    s_Touches.legacyTouches = false;
    s_Touches.mainViewCoordinates.clear();
    s_Touches.ignoredViews.clear();
    // Every reference to a platform touch goes, in the slots past the frame's count too: the
    // tables are a static, and their touches' memory goes back before the memory manager shuts down.
    for (ShellTouchRef& touch : s_Touches.frameTouches)
        touch.reset();
    {
        MutexLock hold(s_Acceleration.lock);
        s_Acceleration.count = 0;
        s_Acceleration.last[0] = s_Acceleration.last[1] = s_Acceleration.last[2] = 0.0f;
        s_Acceleration.lastTimestamp = -1.0;
        s_Acceleration.lastAppendFrame = 0;
    }
    s_Gyro = kGyroAtRest;
}
InitCleanupRegistry::Node s_InputNode;
RegisterInitCleanup s_InputRegistration(s_InputNode, nullptr, &ForgetInputState, 0);

void ResetSlot(TouchRecord& slot, int32_t phase)
{
    slot.pub.positionDelta[0] = slot.pub.positionDelta[1] = 0.0f;
    slot.pub.timeDelta = 0.0f;
    slot.pub.tapCount = 0;
    slot.pub.phase = phase;
    slot.deferredPhase = 0;
    slot.pub.pressure = slot.pub.maximumPossiblePressure = 1.0f;
    slot.pub.altitudeAngle = slot.pub.azimuthAngle = 0.0f;
}

// The slot following the touch in this frame, or a free one taken for it; null when all are taken.
TouchRecord* FindOrTakeSlot(const ShellTouchRef& touch, uint32_t frame)
{
    for (unsigned i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchRecord& slot = s_Touches.working[i];
        if (s_Touches.workingTouches[i] != touch || IsFinished(slot.deferredPhase))
            continue;
        if (slot.lastFrame >= frame && IsFinished(slot.pub.phase))
            continue;
        return &slot;
    }
    for (unsigned i = 0; i < kMaxTouches; ++i)
    {
        if (s_Touches.workingTouches[i])
            continue;
        s_Touches.workingTouches[i] = touch;
        s_Touches.touchesChanged = true;
        ++s_Touches.heldCount;
        if (i + 1 > s_Touches.usedCount)
            s_Touches.usedCount = i + 1;
        return &s_Touches.working[i];
    }
    return nullptr;
}

void ApplyTouch(const ShellTouchRef& touch, uint32_t frame)
{
    if (s_Touches.ignoredViews.count(touch->view) != 0)
        return;
    TouchRecord* found = FindOrTakeSlot(touch, frame);
    ZELKO_FAIL_IF_VOID(found == nullptr, "Out of free touches!");
    TouchRecord& slot = *found;
    MarkUnsettled(unsigned(found - s_Touches.working));
    const int32_t phase = touch->phase;
    if (phase == kTouchBegan)
    {
        slot.timestamp = touch->timestamp;
        ResetSlot(slot, phase);
    }
    else if (slot.lastFrame < frame)
        ResetSlot(slot, phase);
    else
    {
        if (IsFinished(phase))
        {
            if (slot.pub.phase == kTouchBegan)
                slot.deferredPhase = phase;
            else
                slot.pub.phase = phase;
        }
        if (phase == kTouchMoved && slot.pub.phase == kTouchStationary)
            slot.pub.phase = kTouchMoved;
    }
    ShellView* view = s_Touches.mainViewCoordinates.count(touch->view) != 0 ? &GetShellMainView() : touch->view;
    if (ShellSystemAtLeast9_0())
        slot.pub.type = touch->type;
    // The stylus switch is off here: the plain locations.
    float location[2], previous[2];
    touch->LocationInView(view, location);
    touch->PreviousLocationInView(view, previous);
    float screen[2], previousScreen[2];
    ViewPointToScreen(location, view, screen);
    ViewPointToScreen(previous, view, previousScreen);
    slot.pub.position[0] = screen[0];
    slot.pub.position[1] = screen[1];
    slot.pub.rawPosition[0] = location[0];
    slot.pub.rawPosition[1] = location[1];
    slot.pub.positionDelta[0] += screen[0] - previousScreen[0];
    slot.pub.positionDelta[1] += screen[1] - previousScreen[1];
    slot.pub.radius = touch->majorRadius;
    slot.pub.radiusVariance = touch->majorRadiusTolerance;
    slot.pub.tapCount = touch->tapCount;
    const double step = touch->timestamp - slot.timestamp;
    slot.pub.timeDelta += float(step > 0.0 ? step : 0.0);
    slot.timestamp = touch->timestamp;
    slot.lastFrame = frame;
    // No force-touch screen and no stylus here, so the pressure stays full.
    if (slot.pub.timeDelta < 0.0f)
        slot.pub.timeDelta = 0.0f;
    if (slot.timestamp < 0.0)
        slot.timestamp = 0.0;
}

bool Contains(const ShellTouchSet& set, const ShellTouchRef& touch)
{
    for (const ShellTouchRef& member : set)
        if (member == touch)
            return true;
    return false;
}
}

void ZelkoTouchesBegan(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchesFromEvent(changed, all); }
void ZelkoTouchesMoved(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchesFromEvent(changed, all); }
void ZelkoTouchesEnded(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchesFromEvent(changed, all); }
void ZelkoTouchesCancelled(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchesFromEvent(changed, all); }

void UpdateTouchesFromEvent(const ShellTouchSet& changed, const ShellTouchSet& all)
{
    if (s_NativeBackend != nullptr)
        HandleNativeTouches(*s_NativeBackend, changed, all);
    if (!s_Touches.legacyTouches)
        return;
    const uint32_t frame = s_Touches.inputFrame;
    for (const ShellTouchRef& touch : changed)
        if (touch)
            ApplyTouch(touch, frame);
    for (unsigned i = 0; i < s_Touches.usedCount; ++i)
    {
        TouchRecord& slot = s_Touches.working[i];
        const ShellTouchRef& touch = s_Touches.workingTouches[i];
        if (touch && !IsFinished(slot.pub.phase) && !IsFinished(slot.deferredPhase) && !Contains(all, touch))
        {
            slot.pub.phase = kTouchCanceled;
            MarkUnsettled(i);
        }
    }
}

void ProcessTouchFrame()
{
    if (!s_Touches.legacyTouches)
        return;
    const uint32_t frame = s_Touches.inputFrame;
    const unsigned used = s_Touches.usedCount;
    if (used == 0)
    {
        s_Touches.frameCount = 0;
        ++s_Touches.inputFrame;
    }
    else
    {
        TouchRecord* working = s_Touches.working;
        ShellTouchRef* workingTouches = s_Touches.workingTouches;
        TouchRecord* frameTable = s_Touches.frame;
        ShellTouchRef* frameTouches = s_Touches.frameTouches;
        // Settle: a touch left alone since the last commit reports the end it reached while it
        // had just begun, or else that it stood still. Slots not marked have nothing to settle.
        ForEachUnsettled([&](unsigned i) {
            TouchRecord& slot = working[i];
            if (slot.lastFrame < frame && !IsFinished(slot.pub.phase))
            {
                int32_t phase = kTouchStationary;
                if (IsFinished(slot.deferredPhase))
                {
                    phase = slot.deferredPhase;
                    slot.deferredPhase = 0;
                }
                slot.pub.phase = phase;
                slot.pub.positionDelta[0] = slot.pub.positionDelta[1] = 0.0f;
                slot.lastFrame = frame;
            }
        });
        // Snapshot: the slots holding a touch, in slot order, each run of neighbours in one copy.
        unsigned copied = 0;
        if (s_Touches.heldCount == used)
        {
            memcpy(frameTable, working, used * sizeof(TouchRecord));
            copied = used;
        }
        else
            for (unsigned i = 0; i < used;)
            {
                if (!workingTouches[i])
                {
                    ++i;
                    continue;
                }
                const unsigned start = i;
                while (i < used && workingTouches[i])
                    ++i;
                memcpy(frameTable + copied, working + start, (i - start) * sizeof(TouchRecord));
                copied += i - start;
            }
        // Each entry holds its own reference. Held touches usually sit in the same entries frame
        // after frame: those keep their references instead of taking and dropping them.
        if (s_Touches.touchesChanged)
        {
            unsigned entry = 0;
            for (unsigned i = 0; i < used; ++i)
            {
                const ShellTouchRef& touch = workingTouches[i];
                if (!touch)
                    continue;
                ShellTouchRef& held = frameTouches[entry++];
                if (held != touch || held.owner_before(touch) || touch.owner_before(held))
                    held = touch;
            }
        }
        // Finished slots are free from now on; a slot left with nothing to settle is no longer
        // marked. Only marked slots can have finished.
        bool dropped = false;
        ForEachUnsettled([&](unsigned i) {
            const TouchRecord& slot = working[i];
            uint64_t deltaBits;
            memcpy(&deltaBits, slot.pub.positionDelta, sizeof(deltaBits));
            const bool finished = IsFinished(slot.pub.phase);
            if (finished)
            {
                workingTouches[i].reset();
                --s_Touches.heldCount;
                dropped = true;
            }
            if (finished || (slot.pub.phase == kTouchStationary && deltaBits == 0 && slot.deferredPhase == 0))
                s_Touches.unsettled[i / 64] &= ~(uint64_t(1) << (i % 64));
        });
        // The last slot in use still holds its touch unless it was just freed.
        unsigned highest = used;
        if (dropped)
            while (highest > 0 && !workingTouches[highest - 1])
                --highest;
        s_Touches.touchesChanged = dropped;
        // Entries past the count drop their touches, so a finished touch does not outlive its
        // last report.
        for (unsigned i = copied; i < s_Touches.frameCount; ++i)
            frameTouches[i].reset();
        s_Touches.frameCount = copied;
        ++s_Touches.inputFrame;
        s_Touches.usedCount = highest;
    }
    if (InputManager* input = GetInputManagerPtr())
        input->SimulateMouseWithTouches(0);
    ZelkoPollGameControllers();
}

void ResetInputFrame()
{
    s_Touches.inputFrame = 1;
    ResetTouchTables();
    ClearAccelerationEvents();
}

void ResetTouchTables()
{
    s_Touches.usedCount = 0;
    for (unsigned i = 0; i < s_Touches.frameCount; ++i)
        s_Touches.frameTouches[i].reset();
    s_Touches.frameCount = 0;
    s_Touches.touchesChanged = true;
    s_Touches.heldCount = 0;
    for (uint64_t& bits : s_Touches.unsettled)
        bits = 0;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchRecord& slot = s_Touches.working[i];
        slot.pub.fingerId = i;
        s_Touches.workingTouches[i].reset();
        slot.lastFrame = 0;
        slot.pub.phase = kTouchCanceled;
        slot.deferredPhase = 0;
    }
}

unsigned GetTouchCount()
{
    return s_Touches.frameCount;
}

bool GetTouch(unsigned index, Touch* out)
{
    if (index >= s_Touches.frameCount || out == nullptr)
        return false;
    memcpy(out, &s_Touches.frame[index].pub, sizeof(Touch));
    return true;
}

int GetActiveTouchCount()
{
    int active = 0;
    for (unsigned i = 0; i < s_Touches.frameCount; ++i)
    {
        const TouchRecord& entry = s_Touches.frame[i];
        if (s_Touches.frameTouches[i] && !IsFinished(entry.pub.phase) && entry.pub.type != kIndirectTouchType)
            ++active;
    }
    return active;
}

uint32_t GetInputFrame()
{
    return s_Touches.inputFrame;
}

bool IsMultiTouchEnabled()
{
    return GetShellMainView().multipleTouchEnabled;
}

// No screen here senses force and no stylus is supported.
bool IsTouchPressureSupported()
{
    return false;
}

bool IsLegacyTouchInputEnabled()
{
    return s_Touches.legacyTouches;
}

void ZelkoSetViewTouchHandling(ShellView* view, int kind)
{
    SetViewTouchHandling(view, kind);
}

void SetViewTouchHandling(ShellView* view, int kind)
{
    s_Touches.mainViewCoordinates.erase(view);
    s_Touches.ignoredViews.erase(view);
    if (kind == 1)
        s_Touches.mainViewCoordinates.insert(view);
    else if (kind == 0)
        s_Touches.ignoredViews.insert(view);
}

void ViewPointToScreen(const float point[2], const ShellView* view, float out[2])
{
    const ScreenManager& screen = ScreenManager::Instance();
    const float width = float(screen.GetWidth());
    const float height = float(screen.GetHeight());
    const float boundsWidth = view != nullptr ? view->width : 0.0f;
    const float boundsHeight = view != nullptr ? view->height : 0.0f;
    // A view without a size has no points to map; its touches land at the origin.
    out[0] = boundsWidth > 0.0f ? width * (point[0] / boundsWidth) : 0.0f;
    out[1] = boundsHeight > 0.0f ? height * (1.0f - point[1] / boundsHeight) : 0.0f;
}

void InitPlatformInput()
{
    const PlayerSettings* settings = FindPlayerSettings();
    if (settings != nullptr && settings->enableNativePlatformBackendsForNewInputSystem && s_NativeBackend == nullptr)
    {
        s_NativeBackend = ZELKO_NEW(NativeInputBackend, kMemInput)();
        if (!InitNativeInputBackend(*s_NativeBackend))
        {
            printf("Could not initialize new input system\n");
            fflush(stdout);
            ZELKO_DELETE(s_NativeBackend, kMemInput);
        }
    }
    if (settings != nullptr && settings->disableOldInputManagerSupport)
    {
        s_Touches.legacyTouches = false;
        return;
    }
    s_Touches.legacyTouches = true;
    ResetInputFrame();
}

void ShutdownPlatformInput()
{
    if (s_NativeBackend != nullptr)
    {
        ShutdownNativeInputBackend(*s_NativeBackend);
        ZELKO_DELETE(s_NativeBackend, kMemInput);
    }
    if (s_Touches.legacyTouches)
    {
        ResetTouchTables();
        ClearAccelerationEvents();
    }
}

void InputOnResume()
{
}

NativeInputBackend* GetNativeInputBackend()
{
    return s_NativeBackend;
}

// ---- Accelerometer ----

void ZelkoQueueAccelerationEvent(float x, float y, float z, double timestamp)
{
    AppendAccelerationEvent(x, y, z, timestamp);
}

void AppendAccelerationEvent(float x, float y, float z, double timestamp)
{
    MutexLock hold(s_Acceleration.lock);
    if (s_Acceleration.lastAppendFrame != s_Touches.inputFrame)
        ClearAccelerationEvents();
    if (s_Acceleration.count < kMaxAccelerationEvents)
    {
        const float delta = s_Acceleration.lastTimestamp > 0.0 ? float(timestamp - s_Acceleration.lastTimestamp) : 0.0f;
        s_Acceleration.events[s_Acceleration.count++] = AccelerationEvent{x, y, z, delta};
    }
    s_Acceleration.last[0] = x;
    s_Acceleration.last[1] = y;
    s_Acceleration.last[2] = z;
    s_Acceleration.lastTimestamp = timestamp;
    s_Acceleration.lastAppendFrame = s_Touches.inputFrame;
}

void ClearAccelerationEvents()
{
    MutexLock hold(s_Acceleration.lock);
    s_Acceleration.count = 0;
    s_Acceleration.last[0] = s_Acceleration.last[1] = s_Acceleration.last[2] = 0.0f;
}

void GetAcceleration(float out[3])
{
    out[0] = s_Acceleration.last[0];
    out[1] = s_Acceleration.last[1];
    out[2] = s_Acceleration.last[2];
}

int GetAccelerationEventCount()
{
    MutexLock hold(s_Acceleration.lock);
    return s_Acceleration.count;
}

bool GetAccelerationEvent(int index, AccelerationEvent* out)
{
    MutexLock hold(s_Acceleration.lock);
    if (index < 0 || index >= s_Acceleration.count || out == nullptr)
        return false;
    *out = s_Acceleration.events[index];
    return true;
}

// ---- Gyroscope state ----

namespace
{
void Store(float (&field)[3], float x, float y, float z)
{
    field[0] = x;
    field[1] = y;
    field[2] = z;
}
}

void ZelkoSetGyroRotationRate(int, float x, float y, float z) { Store(s_Gyro.rotationRate, x, y, z); }
void ZelkoSetGyroRotationRateUnbiased(int, float x, float y, float z) { Store(s_Gyro.rotationRateUnbiased, x, y, z); }
void ZelkoSetGravity(int, float x, float y, float z) { Store(s_Gyro.gravity, x, y, z); }
void ZelkoSetUserAcceleration(int, float x, float y, float z) { Store(s_Gyro.userAcceleration, x, y, z); }

void ZelkoSetAttitude(int, float x, float y, float z, float w)
{
    s_Gyro.attitude[0] = x;
    s_Gyro.attitude[1] = y;
    s_Gyro.attitude[2] = z;
    s_Gyro.attitude[3] = w;
}

const GyroState& GetGyroState()
{
    return s_Gyro;
}
