#pragma once
// What the kit's own libraries (the character controllers) share with the kit's core: its
// allocator, its live-object count and its error reports. Not for programs.
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <new>
#include <utility>

namespace physkit
{
namespace internal
{
// A block of kit memory counted as one live kit object; null when the allocator gives none.
void* AllocateObject(size_t size, const char* typeName);
void FreeObject(void* block);
// Through the foundation's error callback, when one exists.
void ReportError(PxErrorCode code, const char* file, int line, const char* message);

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
