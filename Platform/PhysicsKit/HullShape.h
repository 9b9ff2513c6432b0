#pragma once
// A convex mesh's hull as a shape of the world underneath, under a shape's scale, with the scaled
// face planes (unit normal, distance) that the exact ray test reads. No margin: the hull is exact.
// Built on the program's thread, read by queries and steps.
#include "Platform/PhysicsKit/KitGeometry.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

namespace physkit
{
namespace internal
{
class ConvexMeshImpl;

class HullShape final : public btConvexHullShape
{
public:
    HullShape(const ConvexMeshImpl& mesh, const PxMeshScale& scale);
    btAlignedObjectArray<btVector4> m_Planes;
};

// The exact ray test of a hull by its planes.
bool RayHull(const HullShape& hull, const btVector3& origin, const btVector3& direction, btScalar length, geometry::RayHit& hit);
}
}
