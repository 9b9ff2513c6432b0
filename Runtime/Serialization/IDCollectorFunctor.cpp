/*
 * Walks an object graph with a worklist: RemapID queues each newly met object, and Drain transfers
 * queued objects with this functor, which calls RemapID again. IDs are returned unchanged.
 */
#include "Runtime/Serialization/IDCollectorFunctor.h"
#include "Runtime/BaseClasses/Object.h"

IDCollectorFunctor::IDCollectorFunctor(OpenHashSet<int32_t>& collected) : m_Collected(collected), m_Worklist(kMemTempAlloc)
{
}

int32_t IDCollectorFunctor::RemapID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kMetaFollowReference) == 0)
        return instanceID;
    Object* object = Object::ResolveInstanceID(&instanceID);
    if (object == nullptr)
        return instanceID;
    // Only a first insertion queues the object, so cycles end. An object already in the caller's
    // set is not walked again.
    if (m_Collected.Insert(instanceID).second)
        m_Worklist.push_back(object);
    return instanceID;
}

void IDCollectorFunctor::Drain()
{
    while (!m_Worklist.empty())
    {
        Object* object = m_Worklist.back();
        m_Worklist.pop_back();
        PPtrRemapTransfer transfer(0, false);
        transfer.SetFunctor(this);
        object->VirtualTransferRemapPPtrs(transfer);
    }
}

void CollectPPtrs(Object& object, OpenHashSet<int32_t>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.RemapID(object.GetInstanceID(), kMetaFollowReference);
    collector.Drain();
}
