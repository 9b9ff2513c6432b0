#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Collider.h"

RTTI PhysicsManager::s_TypeRecord;

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f, 0.0f), m_QueriesHitTriggers(true), m_SceneQuery(*this)
{
}

void PhysicsManager::Reset()
{
    Super::Reset();
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_QueriesHitTriggers = true;
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.IsIgnoringCollision(b) == ignore)
        return;
    a.SetIgnoreCollision(b, ignore);
    b.SetIgnoreCollision(a, ignore);
}

PhysicsManager* GetPhysicsManager()
{
    return dynamic_pptr_cast<PhysicsManager>(GetManagerFromTable(kPhysicsManagerSlot));
}

void PhysicsManager::RegisterClass()
{
    RegisterObjectClassOf<PhysicsManager>("PhysicsManager", "", "Physics", 55, kClassFlagNone);
}
