#include "Platform/PhysicsKit/KitGeometry.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace physkit
{
namespace geometry
{
bool RaySphere(const btVector3& origin, const btVector3& direction, btScalar length, btScalar radius, RayHit& hit)
{
    const btScalar c = origin.length2() - radius * radius;
    if (c <= 0)
    {
        hit.distance = 0;
        hit.normal = -direction;
        return true;
    }
    const btScalar b = origin.dot(direction);
    if (b >= 0)
        return false;
    const btScalar discriminant = b * b - c;
    if (discriminant < 0)
        return false;
    const btScalar t = -b - std::sqrt(discriminant);
    if (t > length)
        return false;
    hit.distance = t < 0 ? 0 : t;
    hit.normal = (origin + direction * hit.distance) / radius;
    return true;
}

bool RayBox(const btVector3& origin, const btVector3& direction, btScalar length, const btVector3& halfExtents, RayHit& hit)
{
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int enterAxis = -1;
    btScalar enterSign = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const btScalar o = origin[axis], d = direction[axis], h = halfExtents[axis];
        if (d == 0)
        {
            if (o < -h || o > h)
                return false;
            continue;
        }
        const btScalar inverse = 1 / d;
        btScalar t0 = (-h - o) * inverse, t1 = (h - o) * inverse;
        btScalar sign = -1;
        if (t0 > t1)
        {
            std::swap(t0, t1);
            sign = 1;
        }
        if (t0 > enter)
        {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        if (t1 < exit)
            exit = t1;
        if (enter > exit)
            return false;
    }
    if (exit < 0)
        return false;
    if (enter <= 0 || enterAxis < 0)
    {
        hit.distance = 0;
        hit.normal = -direction;
        return true;
    }
    if (enter > length)
        return false;
    hit.distance = enter;
    hit.normal.setZero();
    hit.normal[enterAxis] = enterSign;
    return true;
}

bool RayCapsuleX(const btVector3& origin, const btVector3& direction, btScalar length, btScalar radius, btScalar halfHeight,
                 RayHit& hit)
{
    // Inside: the distance to the axis segment is within the radius.
    const btScalar clampedX = btClamped(origin.x(), -halfHeight, halfHeight);
    if ((origin - btVector3(clampedX, 0, 0)).length2() <= radius * radius)
    {
        hit.distance = 0;
        hit.normal = -direction;
        return true;
    }
    bool found = false;
    RayHit best;
    best.distance = length;
    // The cylinder's side, where the hit lies between the caps.
    const btScalar a = direction.y() * direction.y() + direction.z() * direction.z();
    if (a > 0)
    {
        const btScalar b = origin.y() * direction.y() + origin.z() * direction.z();
        const btScalar c = origin.y() * origin.y() + origin.z() * origin.z() - radius * radius;
        const btScalar discriminant = b * b - a * c;
        if (discriminant >= 0)
        {
            const btScalar t = (-b - std::sqrt(discriminant)) / a;
            const btScalar x = origin.x() + direction.x() * t;
            if (t >= 0 && t <= best.distance && x >= -halfHeight && x <= halfHeight)
            {
                best.distance = t;
                const btVector3 p = origin + direction * t;
                best.normal = btVector3(0, p.y(), p.z()) / radius;
                found = true;
            }
        }
    }
    // The caps as spheres.
    for (btScalar end : {-halfHeight, halfHeight})
    {
        RayHit cap;
        const btVector3 centre(end, 0, 0);
        if (RaySphere(origin - centre, direction, best.distance, radius, cap) && cap.distance <= best.distance)
        {
            best = cap;
            found = true;
        }
    }
    if (found)
        hit = best;
    return found;
}

btVector3 ClosestPointOnBox(const btVector3& p, const btVector3& halfExtents)
{
    return btVector3(btClamped(p.x(), -halfExtents.x(), halfExtents.x()), btClamped(p.y(), -halfExtents.y(), halfExtents.y()),
                     btClamped(p.z(), -halfExtents.z(), halfExtents.z()));
}

btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c)
{
    // By the Voronoi regions of the vertices, edges and face.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar denominator = 1 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

void Barycentric(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c, btScalar& u, btScalar& v)
{
    const btVector3 e0 = b - a, e1 = c - a, e2 = p - a;
    const btScalar d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = e2.dot(e0), d21 = e2.dot(e1);
    const btScalar denominator = d00 * d11 - d01 * d01;
    if (denominator == 0)
    {
        u = v = 0;
        return;
    }
    u = (d11 * d20 - d01 * d21) / denominator;
    v = (d00 * d21 - d01 * d20) / denominator;
}
}
}
