#pragma once
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;
struct TransformHierarchy;

// World-space values of one node, computed by walking its parent chain in the tree storage;
// nothing is cached. A negative scale on an ancestor flips rotations and directions below it;
// inverses use a reciprocal that gives 0 for scales below 1e-9. Callers have synced the block's
// fence; plain functions of the storage, so jobs may call them on blocks they own.
Vector3f CalculateGlobalPosition(const TransformHierarchy& block, int32_t node);
Quaternionf CalculateGlobalRotation(const TransformHierarchy& block, int32_t node);
void CalculateGlobalPositionAndRotation(const TransformHierarchy& block, int32_t node, Vector3f& position, Quaternionf& rotation);
void CalculateGlobalScaleMatrix(const TransformHierarchy& block, int32_t node, Matrix3x3f& out);
// The world scale matrix's diagonal, the lossy world scale, bit for bit, from one walk that builds
// only the diagonal's three products.
Vector3f CalculateGlobalApproximateScale(const TransformHierarchy& block, int32_t node);
void CalculateLocalToWorldMatrix(const TransformHierarchy& block, int32_t node, Matrix4x4f& out);
void CalculateWorldToLocalMatrix(const TransformHierarchy& block, int32_t node, Matrix4x4f& out);
// Local-to-world matrices of every node of the block in one pass down the tree list, each built
// from its parent's, so a whole tree costs one product per node however deep it is. out has
// `capacity` entries and gets one per node in use, at the node's slot; free slots are left alone.
// Equal to the per-node walk up to float rounding (the products are associated the other way).
void CalculateLocalToWorldMatrices(const TransformHierarchy& block, Matrix4x4f* out);
Vector3f TransformPointToWorld(const TransformHierarchy& block, int32_t node, const Vector3f& point);
Vector3f TransformDirectionToWorld(const TransformHierarchy& block, int32_t node, const Vector3f& direction);
Vector3f InverseTransformDirectionFromWorld(const TransformHierarchy& block, int32_t node, const Vector3f& direction);
// A world position or rotation expressed in the space of the node's parent.
Vector3f WorldPositionToParentSpace(const TransformHierarchy& block, int32_t node, const Vector3f& position);
Quaternionf WorldRotationToParentSpace(const TransformHierarchy& block, int32_t node, const Quaternionf& rotation);
void WorldPoseToParentSpace(const TransformHierarchy& block, int32_t node, Vector3f& position, Quaternionf& rotation);

// Rotation normalised the way the setters store it: identity for a squared length up to 1e-30.
Quaternionf NormalizeSafeRotation(const Quaternionf& q);
// The rotation flipped by the signs of a scale: each vector component is multiplied by the
// signs of the two other scale components (-0 counts as negative).
Quaternionf FlipRotationByScale(const Quaternionf& q, const Vector3f& scale);
Vector3f RotateVector(const Quaternionf& q, const Vector3f& v);
