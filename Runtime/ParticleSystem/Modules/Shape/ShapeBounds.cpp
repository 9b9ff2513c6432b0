// The shape's share of the bounds worked out ahead of the particles.
#include <algorithm>
#include <cmath>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeSpawnMath.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

// Works in two stages. First the type picks a box around its spawn points in the shape's own
// space, and the shape's position, rotation and scale, then emitterScale, are applied to it. After
// that the box is widened by the directions the type can emit in, using the two distances. A type
// without a case in the first switch leaves box as the caller passed it, and that value still goes
// through the placement, so it must be initialised.
void ShapeModule::CalculateBounds(MinMaxAABB& box, const Vector3f& emitterScale, const float distances[2]) const
{
    const float r = radius.value;
    // The angle is in degrees while sin and cos take radians: 30 becomes about 0.5236, and sA is
    // then 0.5.
    const float angleRad = angle / 360.0f * 2.0f * 3.1415927f;
    const float sA = std::sin(angleRad);
    switch (type)
    {
        case kShapeSphere: box = MinMaxAABB(Vector3f(-r, -r, -r), Vector3f(r, r, r)); break;
        case kShapeHemisphere: box = MinMaxAABB(Vector3f(-r, -r, 0.0f), Vector3f(r, r, r)); break;
        case kShapeCone: box = MinMaxAABB(Vector3f(-r, -r, 0.0f), Vector3f(r, r, 0.0f)); break;
        case kShapeConeVolume:
        {
            // The length runs along the slanted side. With a radius of 1, a length of 2 and an
            // angle of 30 degrees, b is 1 + 2 * 0.5 = 2 and the far end lies at 2 * 0.866 = 1.73,
            // not at 2.
            const float b = r + length * sA;
            box = MinMaxAABB(Vector3f(-b, -b, 0.0f), Vector3f(b, b, length * std::cos(angleRad)));
            break;
        }
        case kShapeCircle: box = MinMaxAABB(Vector3f(-r, -r, -0.1f), Vector3f(r, r, 0.1f)); break;
        case kShapeEdge: box = MinMaxAABB(Vector3f(-r, -0.1f, -0.1f), Vector3f(r, 0.1f, 0.1f)); break;
        case kShapeDonut:
        {
            // The tube's radius adds to the ring's in the plane and alone gives the depth: 1 and
            // 0.2 make 1.2 in x and y and 0.2 in z.
            const float e = donutRadius;
            box = MinMaxAABB(Vector3f(-(r + e), -(r + e), -e), Vector3f(r + e, r + e, e));
            break;
        }
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge: box = MinMaxAABB(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)); break;
        case kShapeRectangle: box = MinMaxAABB(Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f)); break;
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeSprite:
        case kShapeSpriteRenderer:
            // The source's box as last resolved (the zero box without a source).
            box = MinMaxAABB(m_SourceBounds.GetMin(), m_SourceBounds.GetMax());
            break;
        default: break;
    }
    Quaternionf q = ShapeRotation(m_Rotation);
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The rotation must have unit length, or it would scale the box as well. A quaternion of
    // nearly zero length can't be normalised without dividing by almost nothing, so the default
    // one stands in.
    if (lengthSq > 1e-30f)
    {
        const float inv = 1.0f / std::sqrt(lengthSq);
        q = Quaternionf(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
    }
    else
        q = Quaternionf();
    Matrix4x4f placement;
    placement.SetTRS(m_Position, q, m_Scale);
    MinMaxAABB placed;
    TransformMinMaxAABB(box, placement, placed);
    // This scale comes after the shape's rotation, so it stretches along the outer axes and not
    // along the shape's own.
    box = MinMaxAABB(Scale(placed.min, emitterScale), Scale(placed.max, emitterScale));

    float d0 = distances[0], d1 = distances[1];
    const MinMaxAABB unit(Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const MinMaxAABB cone(Vector3f(-sA, -sA, 0.0f), Vector3f(sA, sA, 1.0f));
    const MinMaxAABB forward(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    MinMaxAABB directions;
    bool hasDirections = true;
    if (randomDirectionAmount > 0.0f)
    {
        if (type == kShapeCone)
            directions = cone;
        else if (type == kShapeConeShell)
            hasDirections = false;
        else
        {
            directions = unit;
            // The direction box is symmetric, so the sign of a distance carries no meaning here. A
            // d1 of -2 becomes 2 and moves the box outwards below.
            d0 = std::fabs(d0);
            d1 = std::fabs(d1);
        }
    }
    else
        switch (type)
        {
            case kShapeSphere:
            case kShapeMesh:
            case kShapeCircle:
            case kShapeMeshRenderer:
            case kShapeSkinnedMeshRenderer:
            case kShapeDonut: directions = unit; break;
            case kShapeHemisphere: directions = MinMaxAABB(Vector3f(-1.0f, -1.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)); break;
            case kShapeCone:
            case kShapeConeVolume: directions = cone; break;
            case kShapeEdge: directions = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)); break;
            case kShapeBox:
            case kShapeBoxShell:
            case kShapeBoxEdge:
            case kShapeRectangle:
            case kShapeSprite:
            case kShapeSpriteRenderer: directions = forward; break;
            default: hasDirections = false; break;
        }
    if (!hasDirections)
        return;
    Matrix4x4f turn;
    // Directions only turn with the shape. Its position and scale must not touch them, or the
    // travelled distance would change with them.
    turn.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), q, Vector3f(1.0f, 1.0f, 1.0f));
    MinMaxAABB turned;
    TransformMinMaxAABB(directions, turn, turned);
    for (int k = 0; k < 3; ++k)
    {
        // The std::min and std::max keep the box from shrinking. With an unrotated forward
        // direction and a d1 of 5, max z grows by 5 while min z stays where it is.
        box.min[k] = std::min(box.min[k], box.min[k] + d1 * turned.min[k]);
        box.max[k] = std::max(box.max[k], box.max[k] + d1 * turned.max[k]);
        const float a = d0 * turned.min[k], b = d0 * turned.max[k];
        box.min[k] = std::min(box.min[k], std::min(a, b));
        box.max[k] = std::max(box.max[k], std::max(a, b));
    }
}
