#pragma once
// The managed classes of the XR module ("ZelkoEngine.XRModule.dll") that the engine calls by
// name: the script-side lists of subsystem descriptors and instances, which the engine clears at
// cleanup. This program creates no subsystems, so the lists are always empty. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
namespace Experimental
{
    struct Internal_SubsystemDescriptors : ManagedObject
    {
        static void Internal_ClearManagedDescriptors();
        ZELKO_MANAGED_CLASS();
    };
    struct Internal_SubsystemInstances : ManagedObject
    {
        static void Internal_ClearManagedInstances();
        ZELKO_MANAGED_CLASS();
    };
}
}
