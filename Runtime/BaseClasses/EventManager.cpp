#include "Runtime/BaseClasses/EventManager.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"

static_assert(sizeof(ObjectEventEntry) <= 32, "event entries are 32-byte blocks");

namespace ObjectEventList
{
void Add(ObjectEventEntry*& list, ObjectEventCallback callback, void* userData)
{
    ObjectEventEntry* entry = static_cast<ObjectEventEntry*>(ZELKO_MALLOC(kMemManager, 32));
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
        ZELKO_FREE(kMemManager, entry);
}
}
