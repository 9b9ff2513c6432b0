#pragma once
#include <map>
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Memory/StlAllocator.h"

// Ordered queues of behaviours for one kind of update. Queues run in ascending index; within a
// queue behaviours run in the order they entered it. Behaviours may join or leave during a pass:
// a joining one waits in its queue's pending list until the next pass, a leaving one is not
// called. Main thread only.
class BaseBehaviourManager
{
public:
    typedef List BehaviourList;
    struct Queue
    {
        BehaviourList* active = nullptr;
        BehaviourList* pending = nullptr;
    };

    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    void IntegrateLists();
    virtual void Update() = 0;

protected:
    typedef void (Behaviour::*BehaviourOperation)();
    void UpdateList(BehaviourOperation operation);
    // visit(behaviour) for every listed behaviour, queues in ascending index and each in list
    // order, after the pending ones have joined. visit must not change the lists.
    template<class Visit>
    void ForEachBehaviour(Visit visit)
    {
        IntegrateLists();
        for (QueueMap::iterator it = m_Queues.begin(); it != m_Queues.end(); ++it)
        {
            BehaviourList& list = *it->second.active;
            for (ListElement* element = list.First(); element != list.GetHead(); element = element->GetNext())
                visit(*static_cast<ListNode<Behaviour>*>(element)->GetData());
        }
    }

private:
    typedef std::map<int, Queue, std::less<int>, StlAllocator<std::pair<const int, Queue>, kMemManagerId> > QueueMap;
    QueueMap m_Queues;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { UpdateList(&Behaviour::Update); }
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { UpdateList(&Behaviour::FixedUpdate); }
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { UpdateList(&Behaviour::LateUpdate); }
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
