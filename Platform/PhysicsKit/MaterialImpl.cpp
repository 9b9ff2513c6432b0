#include "Platform/PhysicsKit/MaterialImpl.h"
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace physkit
{
namespace internal
{
void MaterialImpl::release()
{
    if (m_Released)
        return;
    m_Released = true;
    RemoveUser();
}

void MaterialImpl::RemoveUser()
{
    if (--m_References != 0)
        return;
    m_Physics.FreeMaterialSlot(*this);
    DeleteObject(this);
}

// The kit shape one side of a contact touches, found through the side's actor (the world's
// shapes may be shared by several kit shapes); none when the side's world shape is not that kit
// shape's own, as a triangle of a mesh is not.
const ShapeImpl* ContactShape(const btCollisionObjectWrapper* wrap, int index)
{
    const ActorCore* core = static_cast<const ActorCore*>(wrap->getCollisionObject()->getUserPointer());
    const ShapeImpl* shape = core != nullptr ? core->ShapeAt(index) : nullptr;
    return shape != nullptr && shape->m_Shape == wrap->getCollisionShape() ? shape : nullptr;
}

// Friction and restitution of a new or refreshed contact point: the shapes' materials under the
// higher of their combine modes; below the bounce threshold velocity a contact does not bounce.
bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1)
{
    const ShapeImpl* shape0 = ContactShape(wrap0, index0);
    const ShapeImpl* shape1 = ContactShape(wrap1, index1);
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    const MaterialImpl& a = *shape0->m_Material;
    const MaterialImpl& b = *shape1->m_Material;
    const PxCombineMode frictionMode = a.m_FrictionMode > b.m_FrictionMode ? a.m_FrictionMode : b.m_FrictionMode;
    const PxCombineMode restitutionMode = a.m_RestitutionMode > b.m_RestitutionMode ? a.m_RestitutionMode : b.m_RestitutionMode;
    point.m_combinedFriction = PxCombine(frictionMode, a.m_Dynamic, b.m_Dynamic);
    point.m_combinedRestitution = PxCombine(restitutionMode, a.m_Restitution, b.m_Restitution);
    // Without restitution there is no bounce to take away: the approach speed, which reads both
    // bodies' velocities, is needed only to clear a restitution above zero.
    if (point.m_combinedRestitution == 0.0f && !std::signbit(point.m_combinedRestitution))
        return true;

    const btRigidBody* body0 = btRigidBody::upcast(wrap0->getCollisionObject());
    const btRigidBody* body1 = btRigidBody::upcast(wrap1->getCollisionObject());
    const ActorCore* core = static_cast<const ActorCore*>(wrap0->getCollisionObject()->getUserPointer());
    if (body0 != nullptr && body1 != nullptr && core != nullptr && core->m_Scene != nullptr)
    {
        const btVector3 v0 = body0->getVelocityInLocalPoint(point.getPositionWorldOnA() - body0->getCenterOfMassPosition());
        const btVector3 v1 = body1->getVelocityInLocalPoint(point.getPositionWorldOnB() - body1->getCenterOfMassPosition());
        const float approach = std::fabs((v0 - v1).dot(point.m_normalWorldOnB));
        if (approach < core->m_Scene->m_Desc.bounceThresholdVelocity)
            point.m_combinedRestitution = 0.0f;
    }
    return true;
}
}

PxReal PxCombine(PxCombineMode mode, PxReal a, PxReal b)
{
    switch (mode)
    {
        case eMIN: return a < b ? a : b;
        case eMULTIPLY: return a * b;
        case eMAX: return a > b ? a : b;
        default: return 0.5f * (a + b);
    }
}
}
