#pragma once
// A material of the physics' table: friction, restitution and their combine modes. It lives while
// the program's reference or a shape holds it: release drops the program's reference once, each
// shape adds and drops its own; the last one frees its table slot. The program's thread.
#include "Platform/PhysicsKit/PhysicsKit.h"

class btManifoldPoint;
struct btCollisionObjectWrapper;

namespace physkit
{
namespace internal
{
class PhysicsImpl;

class MaterialImpl final : public PxMaterial
{
public:
    MaterialImpl(PhysicsImpl& physics, PxU32 slot, PxReal s, PxReal d, PxReal r)
        : m_Physics(physics), m_Slot(slot), m_Static(s), m_Dynamic(d), m_Restitution(r)
    {
    }

    void setDynamicFriction(PxReal c) override { m_Dynamic = c; }
    PxReal getDynamicFriction() const override { return m_Dynamic; }
    void setStaticFriction(PxReal c) override { m_Static = c; }
    PxReal getStaticFriction() const override { return m_Static; }
    void setRestitution(PxReal r) override { m_Restitution = r; }
    PxReal getRestitution() const override { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode mode) override { m_FrictionMode = mode; }
    PxCombineMode getFrictionCombineMode() const override { return m_FrictionMode; }
    void setRestitutionCombineMode(PxCombineMode mode) override { m_RestitutionMode = mode; }
    PxCombineMode getRestitutionCombineMode() const override { return m_RestitutionMode; }
    void release() override;

    void AddUser() { ++m_References; }
    void RemoveUser();

    PhysicsImpl& m_Physics;
    PxU32 m_Slot;
    PxReal m_Static, m_Dynamic, m_Restitution;
    PxCombineMode m_FrictionMode = eAVERAGE;
    PxCombineMode m_RestitutionMode = eAVERAGE;
    // The program's reference plus one per shape.
    PxU32 m_References = 1;
    bool m_Released = false;
};

// The contact-added hook of the world underneath: friction and restitution of a new or refreshed
// contact point from its two shapes' materials. Runs inside a step.
bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int);
}
}
