#include "Runtime/GameCode/DelayedCallManager.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"

RTTI DelayedCallManager::s_TypeRecord;

namespace
{
DelayedCallClock ReadClock()
{
    DelayedCallClock clock;
    if (GetDelayedCallManagerHooks().readClock != nullptr)
        GetDelayedCallManagerHooks().readClock(clock);
    return clock;
}
}

DelayedCallManagerHooks& GetDelayedCallManagerHooks()
{
    static DelayedCallManagerHooks hooks;
    return hooks;
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextCall(m_Calls.end()), m_PassCounter(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    Super::CleanupBeforeDestroy();
}

void DelayedCallManager::Schedule(DelayedCallback callback, InstanceID objectID, void* userData, DelayedCleanup cleanup,
                                  int mode, float delay, float repeatRate)
{
    const DelayedCallClock time = ReadClock();
    double base;
    if ((mode & kDelayedFixedPass) && (mode & kDelayedFramePass))
        base = time.fixedTime < time.frameTime ? time.fixedTime : time.frameTime;
    else if (mode & kDelayedFixedPass)
        base = time.fixedTime;
    else if (mode & kDelayedFramePass)
        base = time.frameTime;
    else
        base = time.curTime;

    DelayedCall call;
    // A NaN delay is never due; stored as NaN it would also break the queue's ordering.
    call.time = std::isnan(delay) ? std::numeric_limits<double>::infinity() : base + double(delay);
    call.earliestFrame = (mode & kDelayedNotThisFrame) ? time.frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectID = objectID;
    call.mode = mode;
    call.scheduledInPass = m_PassCounter;
    m_Calls.insert(CallQueue::value_type(call.time, call));
}

void DelayedCallManager::Remove(CallQueue::iterator position)
{
    if (position == m_NextCall)
        ++m_NextCall;
    m_Calls.erase(position);
}

void DelayedCallManager::Update(int modeMask)
{
    const DelayedCallClock time = ReadClock();
    double now = time.curTime;
    int frame = time.frameCount;
    ++m_PassCounter;

    CallQueue::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        DelayedCall& call = it->second;
        if (call.time > now)
            break;
        m_NextCall = it;
        ++m_NextCall;
        if ((call.mode & modeMask) == 0 || call.scheduledInPass == m_PassCounter || call.earliestFrame > frame)
        {
            it = m_NextCall;
            continue;
        }
        Object* object = Object::FindObjectInMemory(call.objectID);
        if (object == nullptr)
        {
            DelayedCleanup cleanup = call.cleanup;
            void* userData = call.userData;
            Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else if (call.repeat)
        {
            DelayedCall next = call;
            next.time = call.time + double(call.repeatRate);
            if (call.mode & kDelayedNotThisFrame)
                next.earliestFrame = frame + 1;
            m_Calls.insert(CallQueue::value_type(next.time, next));
            Remove(it);
            next.callback(object, next.userData);
        }
        else
        {
            DelayedCall single = call;
            Remove(it);
            if (single.callback(object, single.userData) && single.cleanup != nullptr)
                single.cleanup(single.userData);
        }
        it = m_NextCall;
    }
    m_NextCall = m_Calls.end();
}

void DelayedCallManager::ClearAll()
{
    while (!m_Calls.empty())
    {
        // The call leaves the queue before its callback runs, so a callback that edits the queue
        // cannot make this loop remove the wrong entry.
        DelayedCall call = m_Calls.begin()->second;
        Remove(m_Calls.begin());
        if (call.mode & kDelayedRunOnClear)
            if (Object* object = Object::FindObjectInMemory(call.objectID))
                call.callback(object, call.userData);
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

template<class Predicate>
void DelayedCallManager::CancelWhere(Predicate shouldCancel)
{
    for (CallQueue::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        CallQueue::iterator next = it;
        ++next;
        if (shouldCancel(it->second))
        {
            DelayedCleanup cleanup = it->second.cleanup;
            void* callUserData = it->second.userData;
            Remove(it);
            if (cleanup != nullptr)
                cleanup(callUserData);
        }
        it = next;
    }
}

void DelayedCallManager::CancelScheduled(InstanceID objectID, DelayedCallback callback, DelayedCallMatch match, void* userData)
{
    CancelWhere([&](const DelayedCall& call) {
        return call.objectID == objectID && call.callback == callback && (match == nullptr || match(call.userData, userData));
    });
}

void DelayedCallManager::CancelScheduledPair(InstanceID objectID, DelayedCallback callbackA, DelayedCallback callbackB)
{
    CancelWhere([&](const DelayedCall& call) {
        return call.objectID == objectID && (call.callback == callbackA || call.callback == callbackB);
    });
}

bool DelayedCallManager::HasScheduled(InstanceID objectID, DelayedCallback callback, DelayedCallMatch match, void* userData) const
{
    for (CallQueue::const_iterator it = m_Calls.begin(); it != m_Calls.end(); ++it)
        if (it->second.objectID == objectID && it->second.callback == callback && (match == nullptr || match(it->second.userData, userData)))
            return true;
    return false;
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerFromTable(kDelayedCallManagerSlot));
}

namespace
{
bool DestroyObjectCallback(Object* object, void*)
{
    if (GetGameObjectHooks().destroyObjectImmediately != nullptr)
        GetGameObjectHooks().destroyObjectImmediately(object, false);
    return false;
}
}

void DestroyObjectDelayed(Object* object, float seconds)
{
    GetDelayedCallManager().Schedule(&DestroyObjectCallback, object != nullptr ? object->GetInstanceID() : 0, nullptr,
                                     nullptr, kDelayedFixedPass | kDelayedFramePass | kDelayedRunOnClear, seconds, 0.0f);
}

void DelayedCallManager::RegisterClass()
{
    RegisterObjectClassOf<DelayedCallManager>("DelayedCallManager", "", "Core", 98, kClassFlagNone);
}
