#pragma once
// The geometry of one mesh as render nodes, jobs and the device see it: the vertex data, the
// index bytes in one index format, the sub-mesh records, the bind poses and the bone weights read
// from the blend channels. Reference-counted across threads (atomic count, starting at 1; the last
// release destroys it with its label); a holder other than the mesh only reads it, and the mesh
// makes a private copy before it changes a record someone else holds (copy on write).
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SubMesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexTransformKernels.h"
#include "Runtime/Utilities/DynamicArray.h"


class SharedMeshData : public GfxThreadSharedObject
{
public:
    // Empty vertex data and one default sub-mesh.
    explicit SharedMeshData(MemLabelId label);
    // A private copy of every member with the given label (copy on write).
    SharedMeshData(MemLabelId label, const SharedMeshData& source);
    ~SharedMeshData() override;
    SharedMeshData(const SharedMeshData&) = delete;
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    static SharedMeshData* Create(MemLabelId label);
    static SharedMeshData* CreateCopy(MemLabelId label, const SharedMeshData& source);
    void AddRef();
    void Release();
    // count (>= 1) references taken or given back in one change of the count.
    void AddRef(int32_t count);
    void Release(int32_t count);
    int32_t GetRefCount() const;
    MemLabelId GetMemoryLabel() const { return MemLabelId{memLabel}; }

    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_VertexData.GetChannelMask(); }
    uint32_t GetIndexSize() const { return GetIndexFormatSize(m_IndexFormat); }
    // Whether sub-mesh s's stored range lies wholly inside the index buffer.
    bool IsSubMeshRangeInside(const SubMesh& subMesh) const;
    // The stored index i of a range known to be inside the buffer.
    uint32_t GetIndex(uint32_t firstByte, uint32_t i) const;

    bool HasBoneWeights() const { return m_VertexData.HasChannel(kShaderChannelBlendIndices); }
    // The four-bone weights of every vertex, made from the blend channels on first request and
    // kept until ClearBoneWeightsCache; empty without a skin.
    const dynamic_array<BoneWeights4>& GetBoneWeights4() const;
    // The influences the skinning kernels step through for 1, 2 or 4 bones a vertex (a 32-bit
    // index, BoneWeights2 with its two weights summing to 1, BoneWeights4), made on first request
    // on the main thread; null for any other count or without a skin.
    const void* GetBoneWeights(int bonesPerVertex) const;
    void ClearBoneWeightsCache()
    {
        m_BoneWeights4.clear();
        m_BoneWeights2.clear();
        m_BoneWeights1.clear();
    }

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    int32_t m_IndexFormat = kIndexFormat16;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;

private:
    mutable dynamic_array<BoneWeights4> m_BoneWeights4;
    mutable dynamic_array<BoneWeights2> m_BoneWeights2;
    mutable dynamic_array<uint32_t> m_BoneWeights1;
};
