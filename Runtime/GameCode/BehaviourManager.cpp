/*
 * Keeps two lists per queue index: behaviours join the pending one, and each pass first moves it
 * onto the end of the active one, then walks the active lists. A behaviour added from a callback
 * is therefore first called in a later pass.
 */
#include "Runtime/GameCode/BehaviourManager.h"

namespace
{
void UnlinkAll(BaseBehaviourManager::BehaviourList& list)
{
    while (!list.IsEmpty())
        list.First()->RemoveFromList();
}
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes still linked are unlinked, so their owners never reach into freed heads.
    for (QueueMap::iterator it = m_Queues.begin(); it != m_Queues.end(); ++it)
    {
        UnlinkAll(*it->second.active);
        UnlinkAll(*it->second.pending);
        ZELKO_DELETE(it->second.active, kMemManager);
        ZELKO_DELETE(it->second.pending, kMemManager);
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    Queue& queue = m_Queues[queueIndex];
    if (queue.active == nullptr)
    {
        queue.active = ZELKO_NEW(BehaviourList, kMemManager)();
        queue.pending = ZELKO_NEW(BehaviourList, kMemManager)();
    }
    // Unlinking first lets a behaviour already in a queue be added again: it moves to the end and
    // never sits in two lists.
    node.RemoveFromList();
    queue.pending->PushBack(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (QueueMap::iterator it = m_Queues.begin(); it != m_Queues.end(); ++it)
        it->second.active->Append(*it->second.pending);
}

void BaseBehaviourManager::UpdateList(BehaviourOperation operation)
{
    IntegrateLists();
    for (QueueMap::iterator it = m_Queues.begin(); it != m_Queues.end(); ++it)
    {
        // Callbacks may unlink nodes of the list being walked.
        SafeListIterator iterator(*it->second.active);
        while (ListElement* element = iterator.Next())
            (static_cast<ListNode<Behaviour>*>(element)->GetData()->*operation)();
    }
}
