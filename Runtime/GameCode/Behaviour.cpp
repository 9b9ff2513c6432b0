/*
 * Keeps a behaviour registered with its manager exactly while it is both active and enabled.
 * Loading and SetEnabled go through UpdateEnabledState, while deactivation removes directly;
 * m_IsAddedToManager is the shared record that keeps adds and removes paired. The three managers
 * live from InitializeClass to CleanupClass, which RegisterClass hands over as callbacks.
 */
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI Behaviour::s_TypeRecord;

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;

template<class T>
void DestroyManager(T*& manager)
{
    ZELKO_DELETE(manager, kMemManager);
}
}

// The derived part is already destroyed when this body runs, so it clears the flag without calling
// RemoveFromManager.
Behaviour::~Behaviour()
{
    // The concrete class's nodes unlink themselves as they are destroyed.
    m_IsAddedToManager = false;
}

void Behaviour::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    UpdateEnabledState(IsActive());
}

// Leaves m_Enabled alone, so a later update with active true adds the behaviour again if it is
// still enabled.
void Behaviour::OnDeactivate(int)
{
    if (!m_IsAddedToManager)
        return;
    m_IsAddedToManager = false;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    // Compares truth values: a stored 2 already counts as enabled, so SetEnabled(true) returns
    // early and keeps the 2.
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    bool shouldRun = active && m_Enabled != 0;
    if (shouldRun && !m_IsAddedToManager)
    {
        // The flag changes before the call, so a nested update made from inside AddToManager does
        // not add twice.
        m_IsAddedToManager = true;
        AddToManager();
    }
    else if (!shouldRun && m_IsAddedToManager)
    {
        m_IsAddedToManager = false;
        RemoveFromManager();
    }
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading and writing share this function, so the order of base data, m_Enabled and alignment
    // is the stored layout.
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaBit0 | kMetaBit8);
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Behaviour)

void Behaviour::InitializeClass()
{
    s_BehaviourManager = ZELKO_NEW(BehaviourManager, kMemManager)();
    s_FixedBehaviourManager = ZELKO_NEW(FixedBehaviourManager, kMemManager)();
    s_LateBehaviourManager = ZELKO_NEW(LateBehaviourManager, kMemManager)();
}

void Behaviour::CleanupClass()
{
    DestroyManager(s_BehaviourManager);
    DestroyManager(s_FixedBehaviourManager);
    DestroyManager(s_LateBehaviourManager);
}

void Behaviour::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &Behaviour::InitializeClass;
    callbacks.cleanup = &Behaviour::CleanupClass;
    RegisterObjectClassOf<Behaviour>("Behaviour", "", "Core", 8, kClassFlagAbstract, callbacks);
}

// Dereferences without a check, as do the two getters below: call them only between
// InitializeClass and CleanupClass.
BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}
