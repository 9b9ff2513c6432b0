#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/BaseClasses/Object.h"

LoadedObjectAwakeQueue::LoadedObjectAwakeQueue(MemLabelId label)
{
    for (int i = 0; i < kQueueCount; ++i)
        m_Queues[i].set_memory_label(label);
}

void LoadedObjectAwakeQueue::Reserve(size_t count)
{
    m_Queues[0].reserve(count);
}

int LoadedObjectAwakeQueue::QueueIndexFor(const Object&) const
{
    return 0;
}

void LoadedObjectAwakeQueue::Add(Object& object)
{
    m_Queues[QueueIndexFor(object)].push_back(Item{&object, object.GetFlagWord(), object.GetType(), object.GetInstanceID()});
}

void LoadedObjectAwakeQueue::AwakeAll(int awakeMode)
{
    for (int q = 0; q < kQueueCount; ++q)
    {
        uint32_t previous = q == 1 ? SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowSendMessage) : 0;
        for (size_t i = 0; i < m_Queues[q].size(); ++i)
        {
            // An object that an earlier awakening destroyed is no longer registered under its ID.
            const Item& item = m_Queues[q][i];
            Object* object = item.instanceID != 0 ? Object::FindObjectInMemory(item.instanceID) : item.object;
            if (object == item.object)
                object->OnAfterLoad(awakeMode);
        }
        if (q == 1)
            SetDisallowedCallFlags(previous);
    }
}
