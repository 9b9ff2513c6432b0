#pragma once
// The managed heap over the collector: allocation, GC handles, collection, finalizers and
// thread registration. Every function may be called from any attached thread; the collector's
// own headers stay inside the runtime's sources.
#include "Platform/ManagedRuntime/ManagedObject.h"
#include <cstddef>
#include <cstdint>

// Zeroed instance of the class without running a constructor; runs the class's static
// initialiser first. Null for abstract classes, interfaces and when memory is exhausted.
ManagedObject* AllocateManagedObject(ManagedClass* klass);
ManagedObject* BoxManagedValue(ManagedClass* klass, const void* data);

ManagedString* NewManagedString(const char* utf8, size_t byteCount);
ManagedString* NewManagedStringUtf16(const char16_t* chars, int32_t length);
// UTF-8 of a string into destination (at least 4 bytes per code unit); returns bytes written.
size_t ConvertManagedStringToUtf8(const ManagedString* string, char* destination);

// Zeroed one-dimensional array; pointer-free element classes are allocated atomic.
ManagedArray* NewManagedArray(ManagedClass* elementClass, int32_t length);

// Handles: strong ones keep their target alive; weak ones read null once it was collected
// (resurrection by a finalizer is not tracked). 0xFFFFFFFF is never a valid handle.
uint32_t NewManagedGCHandle(ManagedObject* object);
uint32_t NewManagedWeakGCHandle(ManagedObject* object);
ManagedObject* GetManagedGCHandleTarget(uint32_t handle);
void FreeManagedGCHandle(uint32_t handle);

void CollectManagedGarbage();
// Under the address sanitizer: collects, runs the finalizers that made ready, and shows the live
// managed objects to the leak checker as its root regions (in place of those shown before), so that
// a leak check in the middle of a run (a fuzzer's after each input) sees native memory that live
// managed objects hold as reachable, and only memory nothing holds as lost. Nothing otherwise. The
// process's exit shows them once by itself. Main thread.
void ShowManagedHeapToLeakCheck();
// The object's finalizer will not run (the class library's GC.SuppressFinalize); a null object
// raises ArgumentNullException.
void SuppressManagedFinalizer(ManagedObject* object);
// Blocks until the finalizer thread has run every finalizer that was ready when called (under
// the thread sanitizer, which has no finalizer thread, runs them on the calling thread).
void WaitForPendingManagedFinalizers();
// Finalizer work that touches engine objects is queued here and run by the main thread.
void QueueManagedMainThreadWork(void (*work)(void* userData), void* userData);
int RunManagedMainThreadWork();

// Thread registration: a thread attaches before it touches managed objects and is detached
// automatically when it ends.
bool IsManagedMainThread();
bool IsManagedThreadAttached();
ManagedObject* GetManagedThreadObject();
ManagedObject* AttachManagedThread();

namespace ManagedHeapDetail
{
    // Sets up the collector on the main thread. The finalizer thread is started apart, once the
    // class records and vtables that finalizers read are complete.
    void InitializeHeap();
    void StartFinalizerThread();
    void RegisterFinalizer(ManagedObject* object);
}
