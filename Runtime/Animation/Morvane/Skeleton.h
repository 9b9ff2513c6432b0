#pragma once
// The joint hierarchy of a rig and the per-joint transform lists posed over it, with the
// operations every bone-touching part of the animation runtime is built on. Records are blobs:
// counts plus offset pointers, carved from a RuntimeBaseAllocator. Arrays are index-ordered with
// parents before children; -1 marks a missing parent, axes record or counterpart. The operations
// never allocate (apart from the Create functions), never fail and keep no state: they work in
// place on the caller's records, so separate users may run them concurrently.
#include <cstdint>
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Serialization/OffsetPtr.h"

class RuntimeBaseAllocator;

namespace Morvane::skeleton
{
// One joint: its parent's index (-1 for the root) and its joint frame's index (-1 for none).
struct Node
{
    int32_t m_ParentId;
    int32_t m_AxesId;
};
static_assert(sizeof(Node) == 8);

// Per axis the angles that muscle values -1 and +1 stand for; a positive minimum or a negative
// maximum leaves that side unlimited.
struct Limit
{
    math::float3 m_Min;
    math::float3 m_Max;
};

// The frame and limits of one joint, which map its rotation to muscle values.
struct Axes
{
    math::float4 m_PreQ;
    math::float4 m_PostQ;
    math::float3 m_Sgn;
    Limit m_Limit;
    float m_Length;
    int32_t m_Type;
};
static_assert(sizeof(Axes) == 96 && alignof(Axes) == 16);

// The hierarchy: node count shared by the node and ID arrays, then the joint frames.
struct Skeleton
{
    uint32_t m_Count;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount;
    OffsetPtr<Axes> m_AxesArray;
};
static_assert(sizeof(Skeleton) == 40);

// One transform (or matrix) per node of the skeleton it poses, local or global as its user says.
template<class T>
struct SkeletonPoseT
{
    uint32_t m_Count;
    OffsetPtr<T> m_X;
};
typedef SkeletonPoseT<math::xform> SkeletonPose;
static_assert(sizeof(SkeletonPose) == 16);

// A 4 x 4 matrix as four columns: the basis (rotation times scale) x, y, z, then the translation.
struct alignas(16) MatrixColumns
{
    math::float4 m_Column[4];
};
typedef SkeletonPoseT<MatrixColumns> SkeletonMatrixPose;

// Two 32-bit halves per node, defined by the mask's producer and copied verbatim here.
struct SkeletonMaskElement
{
    uint32_t m_Half[2];
};
struct SkeletonMask
{
    uint32_t m_Count;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

// The values of a new joint frame: identity frames, positive signs, no limits, length 1, type 3.
Axes DefaultAxes();

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, RuntimeBaseAllocator& allocator);
void DestroySkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator);
// dst has room for src's counts.
void CopySkeleton(const Skeleton& src, Skeleton& dst);

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, RuntimeBaseAllocator& allocator);
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, RuntimeBaseAllocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, RuntimeBaseAllocator& allocator);

// The lowest node index with the ID, -1 for none.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// out[i] (for each node of from) = the node of to with from's ID i.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& from, const Skeleton& to);
// out[0 .. to's count) = -1, then out[indexArray[i]] = i; an index outside to is skipped.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* indexArray, const Skeleton& from, const Skeleton& to);

void SkeletonPoseCopy(const SkeletonPose& src, SkeletonPose& dst);
// dst[indexArray[i]] = src[i] for i < count; an index outside dst is skipped.
void SkeletonPoseCopyIndexed(const SkeletonPose& src, SkeletonPose& dst, uint32_t count, const int32_t* indexArray);
void SkeletonPoseToMatrixPose(const SkeletonPose& src, SkeletonMatrixPose& dst);

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonMatrixPoseComputeGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global);
// The chain from top (or the root, when top is not above node) down to node.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t top);
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t top);
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t top);
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t top);
// The node's global rotation from local rotations, mirrored by the ancestors' negative scales.
math::float4 SkeletonPoseGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// Whether every parent is -1 for node 0 and from -1 to below its own index for the others (-1: a
// second root, posed as its own local), and every axes
// index lies in -1 .. axes count - 1: what every operation above relies on.
bool IsSkeletonWellFormed(const Skeleton& skeleton);
} // namespace Morvane::skeleton
