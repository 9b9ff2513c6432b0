#pragma once
#include <atomic>
#include <cstdint>

class Object;
class MemoryPool;

typedef void (*ObjectEventCallback)(void* userData, Object* object, int eventCode);

// One event callback linked to an object. The reference count is 1 while linked; a walk of the
// list holds one more, so an entry removed during the walk stays valid until the walk leaves it.
struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount;
};

// The pool of event entries: 32-byte blocks in 4,096-byte bubbles, label Manager.
namespace EventManager
{
MemoryPool& Get();
}

// The per-object event-callback lists. Lists are edited and events sent on the main thread only;
// reference counts change atomically.
namespace ObjectEventList
{
void Add(ObjectEventEntry*& list, ObjectEventCallback callback, void* userData);
void Remove(ObjectEventEntry*& list, ObjectEventCallback callback, void* userData);
bool Contains(const ObjectEventEntry* list, ObjectEventCallback callback, void* userData);
// Drops one reference; the entry's block is returned when none is left.
void Release(ObjectEventEntry* entry);
}
