/*
 * Converts poses, points, directions and matrices between a node's local space and world space by
 * walking the parent links of a tree's storage. Going to world, the walk starts at the node and
 * applies each ancestor in turn; going back, the ancestors must be undone from the root down, so
 * they are first gathered into a chain. Rotations and directions take only the signs of the
 * scales, while points and matrices take the full scales. Nothing is cached and no fence is synced
 * here, so the caller must have done that before a call.
 */
#include "Runtime/Transform/TransformWorldSpace.h"
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// The ancestors of a node from the root down to its parent. Chains of up to 64 stay on the stack.
class AncestorChain
{
public:
    // The parent links lead upwards, so one walk counts the ancestors and a second fills the array
    // from its end. That leaves the root at index 0 and the parent last; a root gets an empty
    // chain.
    AncestorChain(const TransformHierarchy& block, int32_t node) : m_Nodes(m_Stack), m_Count(0), m_Heap(nullptr)
    {
        uint32_t count = 0;
        for (int32_t at = block.parentIndex[node]; at != -1; at = block.parentIndex[at])
            ++count;
        if (count > kStackCount)
            m_Nodes = m_Heap = static_cast<int32_t*>(ZELKO_MALLOC(kMemTempAlloc, sizeof(int32_t) * count));
        m_Count = count;
        uint32_t i = count;
        for (int32_t at = block.parentIndex[node]; at != -1; at = block.parentIndex[at])
            m_Nodes[--i] = at;
    }
    ~AncestorChain()
    {
        if (m_Heap != nullptr)
            ZELKO_FREE(kMemTempAlloc, m_Heap);
    }
    // Not copyable: m_Nodes may point into the object's own stack array, and the heap array has a
    // single owner.
    AncestorChain(const AncestorChain&) = delete;
    AncestorChain& operator=(const AncestorChain&) = delete;

    uint32_t Count() const { return m_Count; }
    int32_t operator[](uint32_t i) const { return m_Nodes[i]; }

private:
    static constexpr uint32_t kStackCount = 64;
    int32_t m_Stack[kStackCount];
    int32_t* m_Nodes;
    uint32_t m_Count;
    int32_t* m_Heap;
};

// Gives 0 for a scale too small to invert, so a flattened axis maps back to 0 instead of infinity:
// 2 gives 0.5, 0 gives 0. A NaN fails the comparison and gives 0 as well.
inline float SafeReciprocal(float s)
{
    return std::fabs(s) >= 1e-9f ? 1.0f / s : 0.0f;
}

inline Vector3f SafeReciprocal(const Vector3f& s)
{
    return Vector3f(SafeReciprocal(s.x), SafeReciprocal(s.y), SafeReciprocal(s.z));
}

// Mirrors the vector on the axes with negative scale and leaves its length alone.
inline Vector3f FlipVectorByScale(const Vector3f& v, const Vector3f& s)
{
    return Vector3f(s.x < 0.0f ? -v.x : v.x, s.y < 0.0f ? -v.y : v.y, s.z < 0.0f ? -v.z : v.z);
}

inline Vector3f InverseRotateVector(const Quaternionf& q, const Vector3f& v)
{
    return RotateVector(Conjugate(q), v);
}

// R(q) column by column.
void RotationMatrix(const Quaternionf& q, float m[9])
{
    // The rotation must have unit length. For 90 degrees about z, zz and wz are both 1, so the
    // first column m[0..2] is (0, 1, 0): the x axis turns onto y.
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = xy - wz;
    m[4] = 1.0f - (xx + zz);
    m[5] = yz + wx;
    m[6] = xz + wy;
    m[7] = yz - wx;
    m[8] = 1.0f - (xx + yy);
}

// R(r)·S(s): the rotation's columns scaled.
void RotationScaleMatrix(const TransformTRS& trs, float m[9])
{
    RotationMatrix(trs.rotation, m);
    for (int i = 0; i < 3; ++i)
    {
        m[i] *= trs.scale.x;
        m[3 + i] *= trs.scale.y;
        m[6 + i] *= trs.scale.z;
    }
}

// S⁻¹(s)·R(r)ᵀ with the safe reciprocal.
void InverseRotationScaleMatrix(const TransformTRS& trs, float m[9])
{
    // The rotation goes to a separate array because the transpose reads entries that writing in
    // place would already have replaced.
    float r[9];
    RotationMatrix(trs.rotation, r);
    Vector3f inv = SafeReciprocal(trs.scale);
    // Row i of Rᵀ is column i of R; scaled by inv[i].
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 3 + row] = r[row * 3 + column] * inv[row];
}

// Column-major product a·b. The result is built aside so that out may be the same array as a or b,
// which the callers below depend on when they accumulate in place.
void Multiply3(const float a[9], const float b[9], float out[9])
{
    float result[9];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result[column * 3 + row] = a[row] * b[column * 3] + a[3 + row] * b[column * 3 + 1] + a[6 + row] * b[column * 3 + 2];
    for (int i = 0; i < 9; ++i)
        out[i] = result[i];
}

inline Vector3f Multiply3(const float m[9], const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z, m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// Writes a column-major 4x4 matrix: the translation goes to elements 12 to 14 and the bottom row
// is 0, 0, 0, 1.
void StoreAffine(const float m[9], const Vector3f& t, Matrix4x4f& out)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            out.m_Data[column * 4 + row] = m[column * 3 + row];
        out.m_Data[column * 4 + 3] = 0.0f;
    }
    out.m_Data[12] = t.x;
    out.m_Data[13] = t.y;
    out.m_Data[14] = t.z;
    out.m_Data[15] = 1.0f;
}
}

// Rotates by a unit quaternion without building a matrix. For 90 degrees about z and v = (1, 0,
// 0), t is about (0, 1.414, 0); t·w adds (0, 1, 0) and the last cross product adds (-1, 0, 0),
// which gives (0, 1, 0).
Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    Vector3f u(q.x, q.y, q.z);
    Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Quaternionf NormalizeSafeRotation(const Quaternionf& q)
{
    float d = SqrMagnitude(q);
    // Near-zero lengths fall back to identity, since dividing by them would blow up; a NaN fails
    // the test and ends there too.
    if (d > 1e-30f)
        return q * (1.0f / std::sqrt(d));
    return Quaternionf::identity();
}

// Carries a rotation through a mirroring scale: each imaginary part takes the signs of the other
// two axes. A scale of (-1, 1, 1) negates y and z, while three negative axes cancel out and change
// nothing. Applying it twice restores the input, so the inverse conversions use the same function.
// The sign bit is read, so -0 counts as negative.
Quaternionf FlipRotationByScale(const Quaternionf& q, const Vector3f& s)
{
    float sx = std::signbit(s.x) ? -1.0f : 1.0f;
    float sy = std::signbit(s.y) ? -1.0f : 1.0f;
    float sz = std::signbit(s.z) ? -1.0f : 1.0f;
    return Quaternionf(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
}

// Each step scales, rotates, then translates by the ancestor. A local x of 1 under an unrotated
// root at x = 5 with scale 2 gives 5 + 2·1 = 7. The node's own rotation and scale play no part.
Vector3f CalculateGlobalPosition(const TransformHierarchy& block, int32_t node)
{
    Vector3f v = block.nodeTRS[node].position;
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        const TransformTRS& trs = block.nodeTRS[a];
        v = trs.position + RotateVector(trs.rotation, Scale(trs.scale, v));
    }
    return v;
}

// The flip must come before the ancestor's rotation, because an ancestor applies its scale first
// and its rotation second.
Quaternionf CalculateGlobalRotation(const TransformHierarchy& block, int32_t node)
{
    Quaternionf q = block.nodeTRS[node].rotation;
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        const TransformTRS& trs = block.nodeTRS[a];
        q = trs.rotation * FlipRotationByScale(q, trs.scale);
    }
    return q;
}

void CalculateGlobalPositionAndRotation(const TransformHierarchy& block, int32_t node, Vector3f& position, Quaternionf& rotation)
{
    Vector3f v = block.nodeTRS[node].position;
    Quaternionf q = block.nodeTRS[node].rotation;
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        const TransformTRS& trs = block.nodeTRS[a];
        v = trs.position + RotateVector(trs.rotation, Scale(trs.scale, v));
        q = trs.rotation * FlipRotationByScale(q, trs.scale);
    }
    position = v;
    rotation = q;
}

// Computes R(Q)ᵀ·W, where W is the product of all rotation-scale matrices from the root to the
// node and Q is the world rotation. What remains is scale, plus the skew that non-uniform scales
// above rotated nodes leave off the diagonal.
void CalculateGlobalScaleMatrix(const TransformHierarchy& block, int32_t node, Matrix3x3f& out)
{
    float w[9];
    RotationScaleMatrix(block.nodeTRS[node], w);
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        float m[9];
        RotationScaleMatrix(block.nodeTRS[a], m);
        Multiply3(m, w, w);
    }
    float r[9];
    RotationMatrix(CalculateGlobalRotation(block, node), r);
    float rt[9] = {r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]};
    Multiply3(rt, w, out.m_Data);
}

Vector3f CalculateGlobalApproximateScale(const TransformHierarchy& block, int32_t node)
{
    // The same products as the full matrix, in the same order, with the world rotation composed
    // in the same walk; a root's world rotation is its own, whose matrix is already at hand.
    float r[9];
    RotationMatrix(block.nodeTRS[node].rotation, r);
    const Vector3f& s = block.nodeTRS[node].scale;
    float w[9] = {r[0] * s.x, r[1] * s.x, r[2] * s.x, r[3] * s.y, r[4] * s.y, r[5] * s.y, r[6] * s.z, r[7] * s.z, r[8] * s.z};
    int32_t a = block.parentIndex[node];
    // For a root, r already holds the world rotation, so the walk and the second matrix build are
    // skipped.
    if (a != -1)
    {
        Quaternionf q = block.nodeTRS[node].rotation;
        for (; a != -1; a = block.parentIndex[a])
        {
            const TransformTRS& trs = block.nodeTRS[a];
            float m[9];
            RotationScaleMatrix(trs, m);
            Multiply3(m, w, w);
            q = trs.rotation * FlipRotationByScale(q, trs.scale);
        }
        RotationMatrix(q, r);
    }
    // Entry (i, i) of R(q)ᵀ·W: column i of R(q) dotted with column i of W.
    return Vector3f(r[0] * w[0] + r[1] * w[1] + r[2] * w[2], r[3] * w[3] + r[4] * w[4] + r[5] * w[5], r[6] * w[6] + r[7] * w[7] + r[8] * w[8]);
}

void CalculateLocalToWorldMatrix(const TransformHierarchy& block, int32_t node, Matrix4x4f& out)
{
    float m[9];
    RotationScaleMatrix(block.nodeTRS[node], m);
    Vector3f t = block.nodeTRS[node].position;
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        float ma[9];
        RotationScaleMatrix(block.nodeTRS[a], ma);
        Multiply3(ma, m, m);
        // The translation goes through the ancestor's matrix ma, not the accumulated m, as it is a
        // point in that ancestor's space.
        t = block.nodeTRS[a].position + Multiply3(ma, t);
    }
    StoreAffine(m, t, out);
}

// The output is indexed by slot, not by list position, so it needs room for the highest slot in
// use; elements of free slots stay untouched.
void CalculateLocalToWorldMatrices(const TransformHierarchy& block, Matrix4x4f* out)
{
    // The tree list is depth-first pre-order: every parent's matrix is done before its children's.
    for (int32_t node = 0; node != -1; node = block.nextIndex[node])
    {
        const TransformTRS& trs = block.nodeTRS[node];
        float m[9];
        RotationScaleMatrix(trs, m);
        int32_t parent = block.parentIndex[node];
        if (parent == -1)
        {
            StoreAffine(m, trs.position, out[node]);
            continue;
        }
        const float* world = out[parent].m_Data;
        const float w[9] = {world[0], world[1], world[2], world[4], world[5], world[6], world[8], world[9], world[10]};
        // Reads the parent's linear part and the node's local position, as in the single-node
        // walk, but costs one step per node instead of one per ancestor.
        Vector3f t = Vector3f(world[12], world[13], world[14]) + Multiply3(w, trs.position);
        Multiply3(w, m, m);
        StoreAffine(m, t, out[node]);
    }
}

void CalculateWorldToLocalMatrix(const TransformHierarchy& block, int32_t node, Matrix4x4f& out)
{
    // Each node's inverse is x ↦ N·x − N·p; the ancestors' inverses act first.
    float l[9];
    InverseRotationScaleMatrix(block.nodeTRS[node], l);
    Vector3f t = Multiply3(l, block.nodeTRS[node].position) * -1.0f;
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        float n[9];
        InverseRotationScaleMatrix(block.nodeTRS[a], n);
        Vector3f na = Multiply3(n, block.nodeTRS[a].position);
        // Must run before l is updated: with the inverse so far as L·x + t, putting N·x − N·p in
        // for x gives L·N·x + (t − L·N·p), so the offset needs the old L.
        t = t - Multiply3(l, na);
        Multiply3(l, n, l);
    }
    StoreAffine(l, t, out);
}

// Starts at the node itself, so its own scale, rotation and position apply too; the point (0, 0,
// 0) gives the node's world position.
Vector3f TransformPointToWorld(const TransformHierarchy& block, int32_t node, const Vector3f& point)
{
    Vector3f v = point;
    for (int32_t a = node; a != -1; a = block.parentIndex[a])
    {
        const TransformTRS& trs = block.nodeTRS[a];
        v = trs.position + RotateVector(trs.rotation, Scale(trs.scale, v));
    }
    return v;
}

// Positions are left out and scales only mirror, so the direction keeps its length. The node's own
// scale is not applied, not even its sign.
Vector3f TransformDirectionToWorld(const TransformHierarchy& block, int32_t node, const Vector3f& direction)
{
    Vector3f v = RotateVector(block.nodeTRS[node].rotation, direction);
    for (int32_t a = block.parentIndex[node]; a != -1; a = block.parentIndex[a])
    {
        const TransformTRS& trs = block.nodeTRS[a];
        v = RotateVector(trs.rotation, FlipVectorByScale(v, trs.scale));
    }
    return v;
}

// Undoes TransformDirectionToWorld step by step in reverse: the ancestors from the root down, each
// unrotated and then mirrored, and the node's own rotation last.
Vector3f InverseTransformDirectionFromWorld(const TransformHierarchy& block, int32_t node, const Vector3f& direction)
{
    AncestorChain chain(block, node);
    Vector3f v = direction;
    for (uint32_t i = 0; i < chain.Count(); ++i)
    {
        const TransformTRS& trs = block.nodeTRS[chain[i]];
        v = FlipVectorByScale(InverseRotateVector(trs.rotation, v), trs.scale);
    }
    return InverseRotateVector(block.nodeTRS[node].rotation, v);
}

// The inverse of the walk in CalculateGlobalPosition: with a root at x = 5 and scale 2, a world x
// of 7 gives (7 − 5)·0.5 = 1. An ancestor axis with zero scale yields 0, as the original value
// cannot be recovered.
Vector3f WorldPositionToParentSpace(const TransformHierarchy& block, int32_t node, const Vector3f& position)
{
    AncestorChain chain(block, node);
    Vector3f v = position;
    for (uint32_t i = 0; i < chain.Count(); ++i)
    {
        const TransformTRS& trs = block.nodeTRS[chain[i]];
        v = Scale(SafeReciprocal(trs.scale), InverseRotateVector(trs.rotation, v - trs.position));
    }
    return v;
}

Quaternionf WorldRotationToParentSpace(const TransformHierarchy& block, int32_t node, const Quaternionf& rotation)
{
    AncestorChain chain(block, node);
    Quaternionf q = rotation;
    for (uint32_t i = 0; i < chain.Count(); ++i)
    {
        const TransformTRS& trs = block.nodeTRS[chain[i]];
        q = FlipRotationByScale(Conjugate(trs.rotation) * q, trs.scale);
    }
    return q;
}

// Converts both values in place over one ancestor chain, which saves building it twice.
void WorldPoseToParentSpace(const TransformHierarchy& block, int32_t node, Vector3f& position, Quaternionf& rotation)
{
    AncestorChain chain(block, node);
    for (uint32_t i = 0; i < chain.Count(); ++i)
    {
        const TransformTRS& trs = block.nodeTRS[chain[i]];
        position = Scale(SafeReciprocal(trs.scale), InverseRotateVector(trs.rotation, position - trs.position));
        rotation = FlipRotationByScale(Conjugate(trs.rotation) * rotation, trs.scale);
    }
}

bool TransformHierarchy::SetWorldPose(TransformHierarchy& block, uint32_t node, const Vector3f& position, const Quaternionf& rotation,
                                      const Matrix3x3f& worldScale)
{
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    // Slot 0 is the root, whose parent space is world space.
    if (node != 0)
        WorldPoseToParentSpace(block, int32_t(node), localPosition, localRotation);
    localRotation = NormalizeSafeRotation(localRotation);
    TransformTRS& trs = block.nodeTRS[node];
    // Compared before the stores below, which would make every comparison equal.
    bool positionChanged = !(trs.position == localPosition);
    bool rotationChanged = !(trs.rotation == localRotation);
    trs.position = localPosition;
    trs.rotation = localRotation;
    if (positionChanged || rotationChanged)
    {
        uint64_t u = (positionChanged ? block.translationSystems : 0) | (rotationChanged ? block.rotationSystems : 0);
        // The self-change systems hear of the node only. Turning a node also moves its
        // descendants, so a changed rotation adds the translation systems to their mask, even if
        // the node itself stayed in place.
        MarkChanged(block, node, block.selfChangeSystems | u, u | (rotationChanged ? block.translationSystems : 0));
    }

    // W = R(Q)·M, brought into the parent's space by the ancestors' inverses, root first.
    float w[9];
    RotationMatrix(rotation, w);
    Multiply3(w, worldScale.m_Data, w);
    if (node != 0)
    {
        AncestorChain chain(block, int32_t(node));
        // Same order as the pose conversion; each product puts the next inverse on the left, so
        // the root's inverse acts on W first.
        for (uint32_t i = 0; i < chain.Count(); ++i)
        {
            float n[9];
            InverseRotationScaleMatrix(block.nodeTRS[chain[i]], n);
            Multiply3(n, w, w);
        }
    }
    float r[9];
    RotationMatrix(localRotation, r);
    // Diagonal of R(r)ᵀ·W: entry i is column i of R dotted with column i of W.
    Vector3f scale;
    // Only the diagonal fits in a local scale; skew that a rotated, unevenly scaled ancestor
    // brings in is dropped.
    for (int i = 0; i < 3; ++i)
        scale[i] = r[i * 3] * w[i * 3] + r[i * 3 + 1] * w[i * 3 + 1] + r[i * 3 + 2] * w[i * 3 + 2];
    bool scaleChanged = !(trs.scale == scale);
    if (scaleChanged)
    {
        // Stored before UpdateScaleKind, which gets only the block and the node and so must find
        // the new scale there.
        trs.scale = scale;
        UpdateScaleKind(block, node);
        // The node's own position and rotation do not depend on its scale, but its descendants'
        // do: they move, and a change of sign mirrors their rotations. Their mask therefore names
        // all three groups.
        MarkChanged(block, node, block.selfChangeSystems | block.scaleSystems,
                    block.translationSystems | block.rotationSystems | block.scaleSystems);
    }
    return positionChanged || rotationChanged || scaleChanged;
}
