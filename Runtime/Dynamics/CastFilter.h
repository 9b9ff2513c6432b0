#pragma once
// The filter every scene query shares: a candidate shape passes when its layer is in the mask, it
// is no trigger or triggers are wanted, and its body (if any) detects collisions; it then counts
// as the given hit type. A ray that starts inside or on a shape (distance 0) does not report it.
// Main thread, inside the kit's queries.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Rigidbody.h"

class CastFilter : public physkit::PxQueryFilterCallback
{
public:
    typedef physkit::PxQueryHitType PxQueryHitType;
    typedef physkit::PxFilterData PxFilterData;
    typedef physkit::PxShape PxShape;
    typedef physkit::PxRigidActor PxRigidActor;
    typedef physkit::PxU32 PxU32;
    typedef physkit::PxQueryHit PxQueryHit;
    typedef physkit::PxLocationHit PxLocationHit;

    CastFilter(PxQueryHitType::Enum hitType, int32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_IgnoredActor(nullptr), m_LayerMask(uint32_t(layerMask)), m_HitTriggers(hitTriggers)
    {
    }

    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor* actor, PxU32&) override
    {
        if (actor == m_IgnoredActor)
            return PxQueryHitType::eNONE;
        if ((shape->getFlags() & physkit::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
            return PxQueryHitType::eNONE;
        if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData))
            if (!body->GetDetectCollisions())
                return PxQueryHitType::eNONE;
        const uint32_t layer = shape->getQueryFilterData().word0 & 31;
        return ((m_LayerMask >> layer) & 1u) != 0 ? m_HitType : PxQueryHitType::eNONE;
    }

    // A ray that starts inside or on a shape (distance 0) does not report it.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        return static_cast<const PxLocationHit&>(hit).distance > 0.0f ? m_HitType : PxQueryHitType::eNONE;
    }

private:
    PxQueryHitType::Enum m_HitType;
    const PxRigidActor* m_IgnoredActor;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

