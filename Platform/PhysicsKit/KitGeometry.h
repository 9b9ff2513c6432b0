#pragma once
// Exact ray and overlap tests of the kit's primitive shapes in their own frame (centred at the
// origin; a capsule along X), used by the scene queries after the broad phase picked candidates.
// Rays are an origin, a unit direction and a length; a ray starting inside or on a solid shape
// hits it at distance 0 with the normal against the ray. Pure functions, any thread.
#include <LinearMath/btVector3.h>

namespace physkit
{
namespace geometry
{
struct RayHit
{
    btScalar distance = 0;
    btVector3 normal{0, 0, 0};
};

bool RaySphere(const btVector3& origin, const btVector3& direction, btScalar length, btScalar radius, RayHit& hit);
bool RayBox(const btVector3& origin, const btVector3& direction, btScalar length, const btVector3& halfExtents, RayHit& hit);
bool RayCapsuleX(const btVector3& origin, const btVector3& direction, btScalar length, btScalar radius, btScalar halfHeight,
                 RayHit& hit);

// The point of the box closest to p (p itself inside).
btVector3 ClosestPointOnBox(const btVector3& p, const btVector3& halfExtents);
// The point of the triangle closest to p.
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);
// Barycentric u, v of a point in the triangle's plane: point = (1-u-v) a + u b + v c.
void Barycentric(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c, btScalar& u, btScalar& v);
}
}
