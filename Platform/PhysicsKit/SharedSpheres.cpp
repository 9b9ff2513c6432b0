/*
 * Keeps one counted sphere shape per radius in a flat list. Acquire compares radii exactly and
 * either adds a user or makes an entry with one; Release finds the entry by pointer and deletes
 * the sphere when its count reaches zero. Each Acquire that succeeds therefore needs one Release.
 */
#include "Platform/PhysicsKit/SharedSpheres.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>

namespace physkit
{
namespace internal
{
SharedSpheres::~SharedSpheres()
{
    // Every kit shape gives its sphere back before the physics object goes; what is left leaked.
    if (m_Spheres.Size() != 0)
        KIT_REPORT(eINTERNAL_ERROR, "PxPhysics::release: %u shared sphere shapes are still in use.", m_Spheres.Size());
    for (PxU32 i = 0; i < m_Spheres.Size(); ++i)
        WorldDelete(m_Spheres[i].shape);
}

btCollisionShape* SharedSpheres::Acquire(PxReal radius)
{
    // Few distinct radii exist in a scene: the list is short.
    for (PxU32 i = 0; i < m_Spheres.Size(); ++i)
        if (m_Spheres[i].radius == radius)
        {
            ++m_Spheres[i].users;
            return m_Spheres[i].shape;
        }
    btSphereShape* shape = WorldNew<btSphereShape>(radius);
    if (shape == nullptr)
        return nullptr;
    // Without an entry the sphere could not be found again by Release, so it is deleted at once.
    if (!m_Spheres.PushBack(Entry{radius, 1, shape}))
    {
        WorldDelete(shape);
        return nullptr;
    }
    return shape;
}

bool SharedSpheres::Release(btCollisionShape* shape)
{
    for (PxU32 i = 0; i < m_Spheres.Size(); ++i)
    {
        if (m_Spheres[i].shape != shape)
            continue;
        if (--m_Spheres[i].users == 0)
        {
            WorldDelete(m_Spheres[i].shape);
            // The last entry fills the gap, so the order of the list is not kept.
            m_Spheres[i] = m_Spheres[m_Spheres.Size() - 1];
            m_Spheres.Truncate(m_Spheres.Size() - 1);
        }
        return true;
    }
    return false;
}
}
}
