// Internal calls of script culling groups: their release by Dispose and, for a group its script
// never disposed, from the main thread after the finalizer ran.
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// Through the manager, which defers the free while the group's reports are running.
void DestroyCullingGroup(CullingGroup& group)
{
    if (CullingGroupManager* manager = GetCullingGroupManagerPtr())
        manager->DestroyGroup(&group);
    else
    {
        CullingGroup* owned = &group;
        ZELKO_DELETE(owned, kMemCulling);
    }
}

void CullingGroup_DisposeInternal(ScriptingObjectPtr self)
{
    DestroyCullingGroup(GetNativeRecordSelf<CullingGroup>(self));
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    CullingGroup& group = GetNativeRecordSelf<CullingGroup>(self);
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
    DestroyCullingGroup(group);
}
}

void Register_CullingGroup_DisposeInternal()
{
    RegisterInternalCall("ZelkoEngine.CullingGroup::DisposeInternal", &CullingGroup_DisposeInternal);
}

void Register_CullingGroup_FinalizerFailure()
{
    RegisterInternalCall("ZelkoEngine.CullingGroup::FinalizerFailure", &CullingGroup_FinalizerFailure);
}
