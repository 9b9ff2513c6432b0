/*
 * Holds one group's sphere states and turns their changes into batches for its managed object. The
 * manager's jobs write the current states; SendChanges compares them with the previous ones, which
 * record what was last reported, and hands the differences to one process-wide send function.
 * ComputeStateChanges has to be called before SendStateEvents, because the second batch is
 * whatever the first left unreported.
 */
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void InvokeManagedSendEvents(CullingGroup&, ScriptingObjectPtr managedObject, const CullingGroup::StateChange* changes, int32_t count)
{
    if (GetMonoManager() == nullptr)
        return;
    const ScriptingMethodPtr send = GetCoreScriptingClasses().cullingGroup_SendEvents;
    if (send == nullptr)
        return;
    ScriptingInvocation invocation(send);
    invocation.AddObject(managedObject);
    // The records live in a temporary array of SendChanges, so the managed side can read them only
    // during this call.
    invocation.AddIntPtr(const_cast<CullingGroup::StateChange*>(changes));
    invocation.AddInt(count);
    ScriptingExceptionPtr exception = SCRIPTING_NULL;
    invocation.Invoke(&exception);
    // Logged here and not passed on, so a throwing script does not stop the second batch.
    if (exception != SCRIPTING_NULL)
        LogScriptingException(exception, 0, nullptr);
}

CullingGroup::SendFunction s_SendFunction = &InvokeManagedSendEvents;
}

void CullingGroup::SetSendFunction(SendFunction function)
{
    s_SendFunction = function != nullptr ? function : &InvokeManagedSendEvents;
}

CullingGroup::CullingGroup(ScriptingObjectPtr managedObject)
    : m_ListIndex(-1)
    , m_TargetCamera(0)
    , m_Spheres(nullptr)
    , m_SphereCount(0)
    , m_CurrentStates(kMemCulling)
    , m_PreviousStates(kMemCulling)
    , m_Thresholds(kMemCulling)
    , m_KeepBeyondLastBand(true)
{
    if (managedObject != SCRIPTING_NULL)
        m_ManagedObject.AcquireWeak(managedObject);
}

CullingGroup::~CullingGroup()
{
    // Takes the group out of the manager's list before its memory goes, or the next cull would
    // read a dead group.
    SetEnabled(false);
    m_ManagedObject.Release();
}

void CullingGroup::SetEnabled(bool enabled)
{
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    if (manager == nullptr)
        return;
    if (enabled)
        manager->AddGroup(*this);
    else
        manager->RemoveGroup(*this);
}

void CullingGroup::SetBoundingSpheres(const Vector4f* spheres, int32_t count)
{
    m_Spheres = count > 0 ? spheres : nullptr;
    m_SphereCount = m_Spheres != nullptr ? count : 0;
    // Both arrays restart at 0, so a sphere that is invisible and in band 0 at the next cull
    // raises no event.
    m_CurrentStates.clear();
    m_CurrentStates.resize_initialized(size_t(m_SphereCount), uint8_t(0));
    m_PreviousStates.clear();
    m_PreviousStates.resize_initialized(size_t(m_SphereCount), uint8_t(0));
}

void CullingGroup::SetBoundingDistances(const float* distances, int32_t count)
{
    m_Thresholds.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        const float squared = distances[i] * distances[i];
        m_Thresholds.push_back(Vector4f(squared, squared, squared, squared));
    }
}

Vector3f CullingGroup::GetReferencePosition() const
{
    if (Transform* transform = dynamic_pptr_cast<Transform>(Object::FindObjectInMemory(m_ReferenceTransform.GetInstanceID())))
        return transform->GetPosition();
    return m_ReferencePoint;
}

template<class Selects>
void CullingGroup::SendChanges(Selects selects)
{
    dynamic_array<StateChange> changes(kMemTempAlloc);
    for (int32_t i = 0; i < m_SphereCount; ++i)
    {
        const uint8_t current = m_CurrentStates[size_t(i)], previous = m_PreviousStates[size_t(i)];
        if (current == previous || !selects(current))
            continue;
        changes.push_back(StateChange{i, previous, current, {0, 0}});
        // Only reported spheres are marked as such: a change from 0 to 0x81 goes out in the first
        // batch and compares equal in the second, while 0x81 to 0x02 is skipped by the first and
        // sent by the second.
        m_PreviousStates[size_t(i)] = current;
    }
    s_SendFunction(*this, m_ManagedObject.Resolve(), changes.data(), int32_t(changes.size()));
}

void CullingGroup::ComputeStateChanges()
{
    SendChanges([](uint8_t current) { return (current & kVisibleBit) != 0; });
}

void CullingGroup::SendStateEvents()
{
    SendChanges([](uint8_t) { return true; });
}
