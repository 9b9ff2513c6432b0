/*
 * Builds a convex hull with its scale already applied and tests rays against its planes. The
 * constructor derives the points and m_Planes from the same matrix. RayHull reads only the planes,
 * in the hull's own frame, and narrows the span from enter to exit plane by plane.
 */
#include "Platform/PhysicsKit/HullShape.h"
#include "Platform/PhysicsKit/MeshBase.h"

namespace physkit
{
namespace internal
{
HullShape::HullShape(const ConvexMeshImpl& mesh, const PxMeshScale& scale)
{
    const btMatrix3x3 matrix = ScaleMatrix(scale);
    // Normals need the inverse transpose to stay square to the scaled faces.
    const btMatrix3x3 normals = matrix.inverse().transpose();
    for (const PxVec3& v : mesh.m_Vertices)
        addPoint(matrix * ToWorld(v), false);
    recalcLocalAabb();
    setMargin(0.0f);
    for (const ConvexMeshImpl::Plane& plane : mesh.m_Planes)
    {
        const btVector3 n = normals * ToWorld(plane.normal);
        const btScalar length = n.length();
        // Scaling x by 2 turns normal (1,0,0) into (0.5,0,0), so distance 1 becomes 1 / 0.5 = 2.
        m_Planes.push_back(btVector4(n.x() / length, n.y() / length, n.z() / length, plane.distance / length));
    }
}

bool RayHull(const HullShape& hull, const btVector3& origin, const btVector3& direction, btScalar length, geometry::RayHit& hit)
{
    btScalar enter = 0, exit = length;
    bool inside = true;
    btVector3 normal(0, 0, 0);
    for (int i = 0; i < hull.m_Planes.size(); ++i)
    {
        const btVector4& plane = hull.m_Planes[i];
        const btVector3 n(plane.x(), plane.y(), plane.z());
        const btScalar outside = n.dot(origin) - plane.w();
        const btScalar along = n.dot(direction);
        if (outside > 0)
            inside = false;
        if (along == 0)
        {
            if (outside > 0)
                return false;
            continue;
        }
        // An origin 5 outside with along -1 meets the plane at t = 5.
        const btScalar t = -outside / along;
        if (along < 0)
        {
            if (t > enter)
            {
                enter = t;
                normal = n;
            }
        }
        else if (t < exit)
            exit = t;
        if (enter > exit)
            return false;
    }
    if (inside)
    {
        // Starting inside is a hit at once, facing back along the ray.
        hit.distance = 0;
        hit.normal = -direction;
        return true;
    }
    if (normal.isZero())
        return false;
    hit.distance = enter;
    hit.normal = normal;
    return true;
}
}
}
