#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RTTI;

// Objects waiting for their OnAfterLoad, in queues awakened in a fixed order. The classification
// by class comes with the loader; until then every object waits in the first queue, in the order
// added. Owned by one pass on the main thread.
class LoadedObjectAwakeQueue
{
public:
    static constexpr int kQueueCount = 18;

    explicit LoadedObjectAwakeQueue(MemLabelId label);
    void Reserve(size_t count);
    void Add(Object& object);
    void AwakeAll(int awakeMode);

private:
    struct Item
    {
        Object* object;
        uint32_t flagWord;
        const RTTI* type;
        int32_t instanceID;
    };
    int QueueIndexFor(const Object& object) const;

    dynamic_array<Item> m_Queues[kQueueCount];
};
