#include "Runtime/BaseClasses/EventManager.h"
#include <new>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPool.h"

static_assert(sizeof(ObjectEventEntry) <= 32, "event entries are 32-byte blocks");

namespace
{
struct EventPool
{
    MemoryPool pool{kMemManager, false, "EventManager", 32, 4096};
};
// Created by the first initializer pass, destroyed by the cleanup pass.
LazyStaticObject<EventPool> s_EventPool(kMemManager, "", "");
}

MemoryPool& EventManager::Get()
{
    return s_EventPool.GetOrCreate().pool;
}

namespace ObjectEventList
{
void Add(ObjectEventEntry*& list, ObjectEventCallback callback, void* userData)
{
    ObjectEventEntry* entry = static_cast<ObjectEventEntry*>(EventManager::Get().Allocate());
    entry->userData = userData;
    entry->callback = callback;
    new (&entry->referenceCount) std::atomic<int32_t>(1);
    entry->next = list;
    list = entry;
}

void Remove(ObjectEventEntry*& list, ObjectEventCallback callback, void* userData)
{
    for (ObjectEventEntry** link = &list; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            Release(entry);
            return;
        }
    }
}

bool Contains(const ObjectEventEntry* list, ObjectEventCallback callback, void* userData)
{
    for (const ObjectEventEntry* entry = list; entry != nullptr; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

void Release(ObjectEventEntry* entry)
{
    if (entry->referenceCount.fetch_sub(1) == 1)
        EventManager::Get().Deallocate(entry);
}
}
