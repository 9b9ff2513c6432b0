#pragma once
// What the kit's parts share: its allocator (every block through the foundation's allocator
// callback; none without a foundation), its live-object count and its error reports (through the
// foundation's error callback, at its error level). Not for programs. Any thread: a step may
// allocate and report from the dispatcher's thread.
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <new>
#include <utility>

namespace physkit
{
namespace internal
{
// A block of kit memory, not counted; null when the allocator gives none or no foundation exists.
void* AllocateBlock(size_t size, const char* typeName);
void FreeBlock(void* block);

// A block of kit memory counted as one live kit object; null when the allocator gives none.
void* AllocateObject(size_t size, const char* typeName);
void FreeObject(void* block);
// The live-object count of kit objects whose memory comes from elsewhere (KitSlab).
void CountLiveObject();
void UncountLiveObject();
// Through the foundation's error callback, when one exists.
void ReportError(PxErrorCode code, const char* file, int line, const char* message);
// The same with a message made from a format and its values (cut at 511 characters).
void Report(PxErrorCode code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

#define KIT_REPORT(code, ...) Report((code), __FILE__, __LINE__, __VA_ARGS__)

template<class T, class... Args>
T* NewObject(const char* typeName, Args&&... args)
{
    void* memory = AllocateObject(sizeof(T), typeName);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void DeleteObject(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeObject(object);
}
}
}
