#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/ListNode.h"

class Behaviour;

// A behaviour's link into one update manager. It unlinks itself when destroyed, so a destroyed
// behaviour is never left in a manager's queue.
class BehaviourListNode : public ListNode<Behaviour>
{
public:
    explicit BehaviourListNode(Behaviour* owner) : ListNode<Behaviour>(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
};

// A component that can be switched on and off. It is in its update managers exactly while it is
// enabled and its game object is active in the hierarchy (isAddedToManager). Main thread only.
class Behaviour : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Behaviour, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode), m_Enabled(1), m_IsAddedToManager(false) {}
    ~Behaviour() override;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int mode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;
    void UpdateEnabledState(bool active);
    bool IsAddedToManager() const { return m_IsAddedToManager; }

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    uint8_t& GetEnabledForTransfer() { return m_Enabled; }

    static void InitializeClass();
    static void CleanupClass();

private:
    uint8_t m_Enabled;
    bool m_IsAddedToManager;
};
