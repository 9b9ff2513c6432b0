/*
 * Keeps the single foundation and sends the kit's allocations and reports through its callbacks.
 * Without a foundation, AllocateBlock gives null and Report drops its message, so
 * PxCreateFoundation has to come first. Between its creation and release, Bullet's own allocations
 * are led to the same allocator. Objects are counted as live, plain blocks are not, and the
 * foundation counts itself.
 */
#include "Platform/PhysicsKit/FoundationImpl.h"
#include "Platform/PhysicsKit/KitInternal.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdarg>
#include <cstdio>
#include <new>

namespace physkit
{
namespace internal
{
namespace
{
// Relaxed order is enough, as the number stands alone and no other data is published through it.
std::atomic<PxU32> s_LiveObjects{0};

// The one foundation; every kit allocation and report goes through its callbacks.
FoundationImpl* s_Foundation = nullptr;

void* WorldAllocate(size_t size, int alignment)
{
    // The allocator gives 16-byte alignment, which is all the world underneath asks for.
    (void)alignment;
    // Goes through AllocateBlock, so Bullet's blocks do not enter the live count.
    return AllocateBlock(size, "world");
}

void WorldFree(void* block)
{
    FreeBlock(block);
}
}

void* AllocateBlock(size_t size, const char* typeName)
{
    if (s_Foundation == nullptr)
        return nullptr;
    return s_Foundation->m_Allocator.allocate(size, typeName, __FILE__, __LINE__);
}

void FreeBlock(void* block)
{
    if (block != nullptr && s_Foundation != nullptr)
        s_Foundation->m_Allocator.deallocate(block);
}

void Report(PxErrorCode code, const char* file, int line, const char* format, ...)
{
    if (s_Foundation == nullptr)
        return;
    // Longer texts are cut to 511 characters and the closing zero. The error level is tested after
    // formatting, in FoundationImpl::Report.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_Foundation->Report(code, file, line, text);
}

void* AllocateObject(size_t size, const char* typeName)
{
    void* memory = AllocateBlock(size, typeName);
    // Counted only on success, to match the one decrement FreeObject makes for a block that is not
    // null.
    if (memory != nullptr)
        s_LiveObjects.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void FreeObject(void* block)
{
    if (block == nullptr)
        return;
    FreeBlock(block);
    UncountLiveObject();
}

void CountLiveObject()
{
    s_LiveObjects.fetch_add(1, std::memory_order_relaxed);
}

void UncountLiveObject()
{
    s_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

void ReportError(PxErrorCode code, const char* file, int line, const char* message)
{
    // The message is passed as an argument, so a percent sign in it is printed and not read as a
    // format.
    Report(code, file, line, "%s", message);
}

void FoundationImpl::release()
{
    if (m_Children != 0)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxFoundation::release: the physics or cooking object made from it still exists.");
        return;
    }
    // Null gives Bullet its default allocator back. This comes before the foundation goes, because
    // the hooks work through it.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    // The reference is taken out first, since the member may not be used after the destructor, yet
    // the same allocator must take the memory back.
    PxAllocatorCallback& allocator = m_Allocator;
    this->~FoundationImpl();
    allocator.deallocate(this);
    s_Foundation = nullptr;
    s_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

bool CheckVersion(PxU32 version, const char* operation)
{
    if (version == PX_PHYSICS_VERSION)
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: version mismatch: the program asks for 0x%08x, the kit is 0x%08x.", operation, version,
               PX_PHYSICS_VERSION);
    return false;
}
}

using namespace internal;

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    // Reports go straight to the caller's callback here, as the kit's own reporting needs a
    // foundation in place.
    if (version != PX_PHYSICS_VERSION)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "PxCreateFoundation: version mismatch: the program asks for 0x%08x, the kit is 0x%08x.",
                      version, PX_PHYSICS_VERSION);
        errorCallback.reportError(eINVALID_PARAMETER, text, __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(eINVALID_OPERATION, "PxCreateFoundation: a foundation already exists.", __FILE__, __LINE__);
        return nullptr;
    }
    // Asks the given allocator directly; AllocateBlock would give null while no foundation exists.
    void* memory = allocator.allocate(sizeof(FoundationImpl), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Set before the hooks are installed below, since WorldAllocate reaches the allocator through
    // it.
    s_Foundation = new (memory) FoundationImpl(allocator, errorCallback);
    s_LiveObjects.fetch_add(1, std::memory_order_relaxed);
    btAlignedAllocSetCustomAligned(&WorldAllocate, &WorldFree);
    return s_Foundation;
}

PxU32 PxGetLiveObjectCount()
{
    return s_LiveObjects.load(std::memory_order_relaxed);
}
}
