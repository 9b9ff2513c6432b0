/*
 * Stores one mesh's vertices, indices, sub-meshes and bind poses behind an atomic reference count,
 * and derives bone influences from the vertex data on demand. Create and CreateCopy start a
 * record, AddRef and Release share it, and the release that brings the count to zero deletes it.
 * GetBoneWeights4 decodes the blend channels into a cache, and GetBoneWeights reduces that cache
 * to one or two bones in caches of its own. The const getters fill these caches without a lock, so
 * a first request must not overlap another.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include <atomic>
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"

SharedMeshData::SharedMeshData(MemLabelId label)
    : m_VertexData(label), m_IndexBuffer(label), m_SubMeshes(label), m_BindPose(label), m_BoneWeights4(label)
{
    memLabel = label.identifier;
    m_SubMeshes.push_back(SubMesh());
}

// The bone weight caches start empty in the copy and are rebuilt from its own vertices on request.
SharedMeshData::SharedMeshData(MemLabelId label, const SharedMeshData& source)
    : m_VertexData(label, source.m_VertexData, source.m_VertexData.GetChannelMask()), m_IndexBuffer(source.m_IndexBuffer, label),
      m_IndexFormat(source.m_IndexFormat), m_SubMeshes(source.m_SubMeshes, label), m_BindPose(source.m_BindPose, label),
      m_BoneWeights4(label)
{
    memLabel = label.identifier;
    // A record whose CPU vertices were freed after upload stays without them.
    if (source.m_VertexData.GetData() == nullptr)
        m_VertexData.Deallocate();
}

SharedMeshData::~SharedMeshData() = default;

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    return ZELKO_NEW(SharedMeshData, label)(label);
}

SharedMeshData* SharedMeshData::CreateCopy(MemLabelId label, const SharedMeshData& source)
{
    return ZELKO_NEW(SharedMeshData, label)(label, source);
}

void SharedMeshData::AddRef()
{
    AddRef(1);
}

void SharedMeshData::AddRef(int32_t count)
{
    // Relaxed order is enough here, since the caller already holds a reference and only the count
    // has to be atomic.
    std::atomic_ref<int32_t>(refCount).fetch_add(count, std::memory_order_relaxed);
}

void SharedMeshData::Release()
{
    Release(1);
}

void SharedMeshData::Release(int32_t count)
{
    // The same release the device makes for records handed to it.
    if (std::atomic_ref<int32_t>(refCount).fetch_sub(count, std::memory_order_seq_cst) != count)
        return;
    // fetch_sub returned the count before the change: with 3 references, Release(3) sees 3 and
    // gets here. The label is copied out first because it lives in the object being deleted.
    SharedMeshData* self = this;
    const MemLabelId label{memLabel};
    ZELKO_DELETE(self, label);
}

int32_t SharedMeshData::GetRefCount() const
{
    return std::atomic_ref<const int32_t>(refCount).load(std::memory_order_relaxed);
}

bool SharedMeshData::IsSubMeshRangeInside(const SubMesh& subMesh) const
{
    // The sum is made in 64 bits so that a large range cannot wrap round and pass. A range from
    // byte 12 with six 16-bit indices ends at 24 and needs a buffer of at least 24 bytes.
    return uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * GetIndexSize() <= m_IndexBuffer.size();
}

uint32_t SharedMeshData::GetIndex(uint32_t firstByte, uint32_t i) const
{
    const uint8_t* at = m_IndexBuffer.data() + firstByte + size_t(i) * GetIndexSize();
    if (m_IndexFormat == kIndexFormat32)
    {
        uint32_t value;
        memcpy(&value, at, 4);
        return value;
    }
    uint16_t value;
    memcpy(&value, at, 2);
    return value;
}

const dynamic_array<BoneWeights4>& SharedMeshData::GetBoneWeights4() const
{
    const uint32_t count = m_VertexData.GetVertexCount();
    // The cache counts as current when its size equals the vertex count, so a change of blend data
    // at the same count needs ClearBoneWeightsCache.
    if (!HasBoneWeights() || m_VertexData.GetData() == nullptr || m_BoneWeights4.size() == count)
        return m_BoneWeights4;
    dynamic_array<float> weights(size_t(count) * 4, 0.0f, kMemTempAlloc);
    dynamic_array<float> indices(size_t(count) * 4, 0.0f, kMemTempAlloc);
    if (m_VertexData.HasChannel(kShaderChannelBlendWeight))
        m_VertexData.ReadChannelFloats(kShaderChannelBlendWeight, 4, weights.data());
    else
        // Indices alone: each vertex follows its first bone fully.
        for (uint32_t v = 0; v < count; ++v)
            weights[v * 4] = 1.0f;
    m_VertexData.ReadChannelFloats(kShaderChannelBlendIndices, 4, indices.data());
    m_BoneWeights4.resize_uninitialized(count);
    for (uint32_t v = 0; v < count; ++v)
        for (int k = 0; k < 4; ++k)
        {
            m_BoneWeights4[v].weight[k] = weights[v * 4 + k];
            m_BoneWeights4[v].boneIndex[k] = int32_t(indices[v * 4 + k]);
        }
    return m_BoneWeights4;
}

const void* SharedMeshData::GetBoneWeights(int bonesPerVertex) const
{
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return nullptr;
    const dynamic_array<BoneWeights4>& four = GetBoneWeights4();
    if (four.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return four.data();
    const size_t count = four.size();
    if (bonesPerVertex == 1)
    {
        // As with the four-bone cache, only the size tells whether this one is current.
        if (m_BoneWeights1.size() != count)
        {
            m_BoneWeights1.resize_uninitialized(count);
            for (size_t v = 0; v < count; ++v)
                m_BoneWeights1[v] = uint32_t(four[v].boneIndex[0]);
        }
        return m_BoneWeights1.data();
    }
    if (m_BoneWeights2.size() != count)
    {
        m_BoneWeights2.resize_uninitialized(count);
        for (size_t v = 0; v < count; ++v)
        {
            // Dropping the third and fourth bones leaves less than the full weight, so the rest is
            // scaled up: 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375.
            const float sum = four[v].weight[0] + four[v].weight[1];
            BoneWeights2& two = m_BoneWeights2[v];
            two.boneIndex[0] = four[v].boneIndex[0];
            two.boneIndex[1] = four[v].boneIndex[1];
            // Two zero weights would divide by zero: such a vertex follows its first bone.
            two.weight[0] = sum > 0.0f ? four[v].weight[0] / sum : 1.0f;
            two.weight[1] = sum > 0.0f ? four[v].weight[1] / sum : 0.0f;
        }
    }
    return m_BoneWeights2.data();
}
