#pragma once
// The joint hierarchy of a rig and the per-joint transform lists posed over it, with the
// operations every bone-touching part of the animation runtime is built on. Records are blobs:
// counts plus offset pointers, carved from a RuntimeBaseAllocator. Arrays are index-ordered with
// parents before children; -1 marks a missing parent, axes record or counterpart. The operations
// never allocate (apart from the Create functions), never fail and keep no state: they work in
// place on the caller's records, so separate users may run them concurrently.
#include <cstdint>
#include <cstring>
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::skeleton
{
// One joint: its parent's index (-1 for the root) and its joint frame's index (-1 for none).
struct Node
{
    int32_t m_ParentId;
    int32_t m_AxesId;

    // The least any stored form takes (a tolerant read may meet one field of the two): what a
    // stored count is bounded by before its array is allocated.
    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};
static_assert(sizeof(Node) == 8);

// Per axis the angles that muscle values -1 and +1 stand for; a positive minimum or a negative
// maximum leaves that side unlimited.
struct Limit
{
    math::float3 m_Min;
    math::float3 m_Max;

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min", math::kVectorMetaFlags);
        transfer.Transfer(m_Max, "m_Max", math::kVectorMetaFlags);
    }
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

    // The least any stored form takes (a tolerant read may meet a single field).
    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ", math::kVectorMetaFlags);
        transfer.Transfer(m_PostQ, "m_PostQ", math::kVectorMetaFlags);
        transfer.Transfer(m_Sgn, "m_Sgn", math::kVectorMetaFlags);
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(reinterpret_cast<uint32_t&>(m_Type), "m_Type");
    }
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

    static const char* GetTypeString() { return "Skeleton"; }
    // An empty skeleton from the allocator a reader carries as its user data.
    static Skeleton* CreateForTransfer(void* allocator);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // What a reader does after the fields: a skeleton whose indices do not hold is emptied.
    void CheckAfterRead();
};
static_assert(sizeof(Skeleton) == 40);

// One transform (or matrix) per node of the skeleton it poses, local or global as its user says.
template<class T>
struct SkeletonPoseT
{
    uint32_t m_Count;
    OffsetPtr<T> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    static SkeletonPoseT* CreateForTransfer(void* allocator);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const T fill{};
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_Count, "m_Count", m_X, "m_X", fill, 16);
    }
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
// A new mask holding the source's entries; null for a null source.
SkeletonMask* CopySkeletonMask(const SkeletonMask* source, RuntimeBaseAllocator& allocator);
// The animation masks' entries: the path hash in the first half, the weight's bits in the second.
inline uint32_t SkeletonMaskPath(const SkeletonMaskElement& element) { return element.m_Half[0]; }
float SkeletonMaskWeight(const SkeletonMaskElement& element);
// The first entry with the path hash, -1 for none.
int32_t SkeletonMaskFind(const SkeletonMask& mask, uint32_t path);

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

// Applies step(x) top-down along the chain from node up to top (or to the root when top is not
// an ancestor), without recursion or allocation: the chain is walked in segments of a fixed
// buffer from its upper end, and no walk takes more than the node count's steps.
template<class Step>
void SkeletonWalkChainTopDown(const Skeleton& skeleton, int32_t node, int32_t top, Step step)
{
    if (node < 0 || uint32_t(node) >= skeleton.m_Count)
        return;
    // The chain's length: node, its parent, ... up to top or the root.
    uint32_t length = 1;
    for (int32_t at = node; at != top && skeleton.m_Node.Get()[at].m_ParentId >= 0 && length < skeleton.m_Count; ++length)
        at = skeleton.m_Node.Get()[at].m_ParentId;
    constexpr uint32_t kSegment = 1024;
    int32_t segment[kSegment];
    for (uint32_t upper = length; upper > 0;)
    {
        const uint32_t lower = upper > kSegment ? upper - kSegment : 0;
        int32_t at = node;
        for (uint32_t i = 0; i < lower; ++i)
            at = skeleton.m_Node.Get()[at].m_ParentId;
        for (uint32_t i = lower; i < upper; ++i)
        {
            segment[i - lower] = at;
            at = skeleton.m_Node.Get()[at].m_ParentId;
        }
        for (uint32_t i = upper; i > lower; --i)
            step(segment[i - 1 - lower]);
        upper = lower;
    }
}

template<class TransferFunction>
void Skeleton::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kTransferKind == -1)
    {
        // Blob writers keep the memory layout: counts beside their offset pointers.
        transfer.Transfer(m_Count, "m_Count");
        transfer.TransferOffsetArray(m_Node, m_Count, "m_Node");
        transfer.TransferOffsetArray(m_ID, m_Count, "m_ID");
        transfer.Transfer(m_AxesCount, "m_AxesCount");
        transfer.TransferOffsetArray(m_AxesArray, m_AxesCount, "m_AxesArray");
    }
    else
    {
        RuntimeBaseAllocator* allocator = static_cast<RuntimeBaseAllocator*>(transfer.GetUserData());
        // The two arrays share one count; each is read with its own, and the smaller holds.
        uint32_t nodeCount = m_Count, idCount = m_Count;
        const Node noNode{-1, -1};
        OffsetArrayRef<Node, RuntimeBaseAllocator> nodes(m_Node, nodeCount, allocator, noNode, 4);
        transfer.Transfer(nodes, "m_Node");
        const uint32_t noID = 0;
        OffsetArrayRef<uint32_t, RuntimeBaseAllocator> ids(m_ID, idCount, allocator, noID, 4);
        transfer.Transfer(ids, "m_ID");
        const Axes defaults = DefaultAxes();
        OffsetArrayRef<Axes, RuntimeBaseAllocator> axes(m_AxesArray, m_AxesCount, allocator, defaults, 16);
        transfer.Transfer(axes, "m_AxesArray");
        if constexpr (TransferFunction::kIsReading)
        {
            m_Count = nodeCount < idCount ? nodeCount : idCount;
            CheckAfterRead();
        }
    }
}

template<class T>
SkeletonPoseT<T>* SkeletonPoseT<T>::CreateForTransfer(void* allocator)
{
    return NewBlobRecord<SkeletonPoseT<T>>(allocator, 8);
}
} // namespace Morvane::skeleton
