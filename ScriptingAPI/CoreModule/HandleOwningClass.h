#pragma once
// The finalizer of a managed class that owns a native handle: the release internal call runs in
// a protected region, then the base class's finalizer, then the release's exception travels on.
// Finalizers run on the collector's finalizer thread, so a release that touches engine objects
// or engine-owned state is queued to the main thread instead (its exception is logged there);
// a release that only frees plain memory runs where the finalizer runs.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

enum NativeHandleReleaseThread
{
    kReleaseInPlace,
    kReleaseOnMainThread
};

namespace HandleOwningDetail
{
    void LogReleaseFailure(const char* releaseName, ManagedObject* exception);
    void RunBaseFinalizer(ManagedObject* self, const ManagedClass* declaringClass);

    template<auto& Release>
    void ReleaseQueued(void* handle)
    {
        try
        {
            Release(handle);
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            LogReleaseFailure(Release.GetFullName(), thrown.GetException());
        }
    }
}

// Releases a non-zero handle once (the field is cleared first) and runs the finalizer of the
// declaring class's base.
template<auto& Release>
void FinalizeNativeHandle(ManagedObject* self, const ManagedClass* declaringClass, void*& handle, NativeHandleReleaseThread where)
{
    void* value = handle;
    handle = nullptr;
    ManagedObject* raised = nullptr;
    if (value != nullptr)
    {
        if (where == kReleaseOnMainThread)
            QueueManagedMainThreadWork(&HandleOwningDetail::ReleaseQueued<Release>, value);
        else
        {
            try
            {
                Release(value);
            }
            catch (const ManagedExceptionThrow& thrown)
            {
                raised = thrown.GetException();
            }
        }
    }
    HandleOwningDetail::RunBaseFinalizer(self, declaringClass);
    if (raised != nullptr)
        RaiseManagedException(raised);
}
