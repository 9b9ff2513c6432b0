#pragma once
#include <map>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Memory/StlAllocator.h"

enum DelayedCallMode
{
    kDelayedFixedPass = 1,
    kDelayedFramePass = 2,
    kDelayedStartupPass = 4,
    kDelayedNotThisFrame = 8,
    kDelayedAfterSceneLoad = 16,
    kDelayedEndOfFrame = 32,
    kDelayedRunOnClear = 64
};

typedef bool (*DelayedCallback)(Object* object, void* userData);
typedef void (*DelayedCleanup)(void* userData);
typedef bool (*DelayedCallMatch)(void* callUserData, void* givenUserData);

// Calls to run later on behalf of objects named by instance ID, ordered by due time (equal times
// in scheduling order). A call whose object is gone at its due time is dropped. Callbacks run on
// the main thread inside a pass and may schedule and cancel calls. Main thread only.
class DelayedCallManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    struct DelayedCall
    {
        double time;
        int32_t earliestFrame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallback callback;
        DelayedCleanup cleanup;
        InstanceID objectID;
        int32_t mode;
        int32_t scheduledInPass;
    };

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;
    void CleanupBeforeDestroy() override;

    void Schedule(DelayedCallback callback, InstanceID objectID, void* userData, DelayedCleanup cleanup, int mode,
                  float delay, float repeatRate);
    void CancelScheduled(InstanceID objectID, DelayedCallback callback, DelayedCallMatch match = nullptr, void* userData = nullptr);
    void CancelScheduledPair(InstanceID objectID, DelayedCallback callbackA, DelayedCallback callbackB);
    bool HasScheduled(InstanceID objectID, DelayedCallback callback, DelayedCallMatch match = nullptr, void* userData = nullptr) const;
    virtual void Update(int modeMask);
    void ClearAll();
    size_t GetPendingCount() const { return m_Calls.size(); }

private:
    typedef std::multimap<double, DelayedCall, std::less<double>, StlAllocator<std::pair<const double, DelayedCall>, kMemManagerId> > CallQueue;
    void Remove(CallQueue::iterator position);
    template<class Predicate>
    void CancelWhere(Predicate shouldCancel);

    CallQueue m_Calls;
    CallQueue::iterator m_NextCall;
    int32_t m_PassCounter;
};

DelayedCallManager& GetDelayedCallManager();

// The player's clock as the delayed calls read it: the active, fixed-step and frame times and the
// frame count.
struct DelayedCallClock
{
    double curTime = 0.0;
    double fixedTime = 0.0;
    double frameTime = 0.0;
    int frameCount = 0;
};
// The time manager lives with the player, above this layer, and installs its clock reader before
// main when it is linked; while null the clock reads zero. Written before main, read afterwards.
struct DelayedCallManagerHooks
{
    void (*readClock)(DelayedCallClock& clock) = nullptr;
};
DelayedCallManagerHooks& GetDelayedCallManagerHooks();
// Destroys the object (null: nothing to destroy) through validated destruction after the delay.
void DestroyObjectDelayed(Object* object, float seconds);
