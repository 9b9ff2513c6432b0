/*
 * Keeps a sprite's geometry in a reference-counted record and loads, saves, edits and checks it.
 * Writers go through UnshareMeshData, which swaps in a private copy when someone else holds the
 * record, so other holders go on reading the old one unchanged. Transfer serves all serialization
 * passes with one field order and turns two older stored forms into the current one, using
 * SetSourceSkin for skin weights that were stored apart. ValidateGeometry is a separate step after
 * loading, and it empties geometry that cannot be drawn.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// A vertex of the oldest stored form: loose position and texture coordinate lists.
struct SpriteVertex
{
    Vector3f pos = Vector3f(0, 0, 0);
    Vector2f uv = Vector2f(0, 0);
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(pos, "pos");
        if constexpr (T::kTransferKind == kTransferKindSafeRead)
        {
            // Only version 1 stored the texture coordinate with the vertex; for later data uv
            // keeps its zero default.
            if (t.IsStoredVersion(1))
                t.Transfer(uv, "uv");
        }
    }
};

void ResizeIndexBuffer16(SharedMeshData& mesh, size_t count)
{
    // The buffer is sized in bytes while count is in 16-bit indices: 6 indices take 12 bytes.
    mesh.m_IndexBuffer.resize_initialized(count * 2, 0);
}

// count vertices holding exactly the position and first texture coordinates.
void ResizeVerticesPositionUV(SharedMeshData& mesh, uint32_t count)
{
    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    const uint32_t current = mesh.m_VertexData.GetChannelMask();
    // Only the difference is passed on: a mesh with position and normal gains the texture
    // coordinate and loses the normal.
    mesh.m_VertexData.Resize(count, wanted & ~current, current & ~wanted, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
}
} // namespace

// Both records exist from construction on, so the other methods use them without a null check;
// once Release has run, none that reaches the geometry may be called.
SpriteRenderData::SpriteRenderData()
    : m_MeshData(SharedMeshData::Create(kMemSprites)), m_RenderingData(SharedMeshRenderingData::Create(kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    Release();
}

void SpriteRenderData::Release()
{
    if (m_RenderingData != nullptr)
        m_RenderingData->ReleaseAll();
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    if (m_RenderingData != nullptr)
        m_RenderingData->Release();
    // Clearing the pointers is what lets the destructor call Release again after an early one.
    m_MeshData = nullptr;
    m_RenderingData = nullptr;
}

SharedMeshData* SpriteRenderData::AcquireSharedMeshData() const
{
    m_MeshData->AddRef();
    return m_MeshData;
}

void SpriteRenderData::UnshareMeshData()
{
    if (m_MeshData->GetRefCount() == 1)
        return;
    // The copy is made before the reference is given back, because the other holders may let go
    // meanwhile and this reference would then be the last one keeping the source alive.
    SharedMeshData* copy = SharedMeshData::CreateCopy(kMemSprites, *m_MeshData);
    m_MeshData->Release();
    m_MeshData = copy;
}

SharedMeshData& SpriteRenderData::GetWritableMeshData()
{
    UnshareMeshData();
    // Use the reference for the edit at hand only: once another holder acquires the record,
    // further writes need a new call here.
    return *m_MeshData;
}

void SpriteRenderData::SetSourceSkin(const BoneWeights4* weights, int count)
{
    SharedMeshData& mesh = GetWritableMeshData();
    VertexData& vertices = mesh.m_VertexData;
    if (count <= 0)
        vertices.Resize(vertices.GetVertexCount(), 0, kShaderChannelsSkin, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    else
    {
        // Position, normal and tangent first, then the other channels when any, then the skin.
        VertexStreamsLayout streams;
        int stream = 0;
        streams.channelMasks[stream++] = kShaderChannelsPositionNormalTangent;
        if ((vertices.GetChannelMask() & kShaderChannelsColorAndTexCoords) != 0)
            streams.channelMasks[stream++] = kShaderChannelsColorAndTexCoords;
        // The skin lands in stream 1 for a mesh without colour or texture coordinates and in
        // stream 2 otherwise.
        const int skinStream = stream;
        streams.channelMasks[skinStream] = kShaderChannelsSkin;
        // The vertex count grows to fit the weights but never shrinks: 4 vertices with 6 weights
        // become 6, so the copy below stays inside the stream.
        const uint32_t vertexCount = std::max(vertices.GetVertexCount(), uint32_t(count));
        vertices.Resize(vertexCount, kShaderChannelsSkin, 0, streams, kDefaultChannelFormats);
        // One block copy is enough because the stream holds nothing but skin, which relies on a
        // BoneWeights4 having the same layout as a vertex of that stream.
        memcpy(vertices.GetChannelPointer(kShaderChannelBlendWeight, 0), weights, size_t(count) * sizeof(BoneWeights4));
        mesh.ClearBoneWeightsCache();
    }
    geometryChanged[1] = true;
}

bool SpriteRenderData::ValidateGeometry(const char* ownerName)
{
    const SharedMeshData& mesh = *m_MeshData;
    const char* fault = nullptr;
    if (mesh.m_IndexFormat != kIndexFormat16)
        fault = "its indices are not 16-bit";
    else if (mesh.m_IndexBuffer.size() % 2 != 0)
        fault = "its index bytes are not whole indices";
    for (size_t s = 0; fault == nullptr && s < mesh.m_SubMeshes.size(); ++s)
    {
        const SubMesh& subMesh = mesh.m_SubMeshes[s];
        // The range is checked before the indices are read; a fault here stops the loop below,
        // which would otherwise read beyond the buffer.
        if (!mesh.IsSubMeshRangeInside(subMesh))
            fault = "a submesh lies outside its index bytes";
        // The sum is made in 64 bits so that a large base vertex cannot wrap to a small number.
        // With 4 vertices, index 3 and base vertex 2 give 5, a fault.
        for (uint32_t i = 0; fault == nullptr && i < subMesh.indexCount; ++i)
            if (uint64_t(mesh.GetIndex(subMesh.firstByte, i)) + subMesh.baseVertex >= mesh.GetVertexCount())
                fault = "an index reaches past its vertices";
    }
    // The draw streams the whole index buffer, so an index outside every submesh counts as well.
    const uint32_t indexCount = uint32_t(mesh.m_IndexBuffer.size() / 2);
    // Indices are compared without a base vertex here, since the draw copies them with no offset
    // added.
    for (uint32_t i = 0; fault == nullptr && i < indexCount; ++i)
        if (mesh.GetIndex(0, i) >= mesh.GetVertexCount())
            fault = "an index reaches past its vertices";
    if (fault == nullptr)
        return true;
    ErrorString(Format("Sprite '%s' has no drawable geometry: %s.", ownerName, fault).c_str());
    // The clearing goes through a fresh reference because unsharing may replace the record that
    // mesh refers to. The vertices stay; with no indices left there is nothing to draw.
    SharedMeshData& writable = GetWritableMeshData();
    writable.m_SubMeshes.clear();
    writable.m_IndexBuffer.clear();
    return false;
}

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Remapping concerns object references alone, so it ends after the two textures and leaves a
    // shared record shared.
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
        return;
    else
    {
        UnshareMeshData();
        SharedMeshData& mesh = *m_MeshData;
        transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes", kMetaBit0);
        bool oldestForm = false;
        // Version 1 alone does not mean the oldest form: data of that version that does contain
        // m_SubMeshes takes the newer path.
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            oldestForm = transfer.IsStoredVersionAtMost(1) && !transfer.DidReadLastField();
        if (!oldestForm)
        {
            transfer.Align();
            transfer.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer", kMetaBit0);
            transfer.Align();
            transfer.Transfer(mesh.m_VertexData, "m_VertexData", kMetaBit0);
            transfer.Transfer(mesh.m_BindPose, "m_Bindpose", kMetaBit0);
            transfer.Align();
            if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            {
                if (transfer.IsStoredVersionAtMost(2))
                {
                    dynamic_array<BoneWeights4> skin(kMemDynamicArray);
                    transfer.Transfer(skin, "m_SourceSkin");
                    // This has to follow the read of m_VertexData, whose channels and vertex count
                    // it resizes. An empty list removes the skin channels.
                    SetSourceSkin(skin.data(), int(skin.size()));
                }
            }
        }
        else if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        {
            dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
            dynamic_array<uint16_t> indices(kMemTempAlloc);
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
            // If either list is empty, the mesh is left as it was.
            if (!vertices.empty() && !indices.empty())
            {
                ResizeIndexBuffer16(mesh, indices.size());
                memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
                ResizeVerticesPositionUV(mesh, uint32_t(vertices.size()));
                // Position and texture coordinate alternate within a single stream, so they are
                // copied vertex by vertex and not as two blocks.
                for (size_t v = 0; v < vertices.size(); ++v)
                {
                    memcpy(mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, uint32_t(v)), &vertices[v].pos, sizeof(Vector3f));
                    memcpy(mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, uint32_t(v)), &vertices[v].uv, sizeof(Vector2f));
                }
                // The old form had no submeshes, so one is made to span everything, for a quad 6
                // indices and 4 vertices.
                SubMesh whole;
                whole.indexCount = uint32_t(indices.size());
                whole.vertexCount = uint32_t(vertices.size());
                mesh.m_SubMeshes.clear();
                mesh.m_SubMeshes.push_back(whole);
            }
        }
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    }
}

// The template body is visible only in this source file, so a transfer type used elsewhere needs
// its own line here or the program will not link.
template void SpriteRenderData::Transfer(BinaryReadTransfer&);
template void SpriteRenderData::Transfer(BinaryWriteTransfer&);
template void SpriteRenderData::Transfer(SafeReadTransfer&);
template void SpriteRenderData::Transfer(TypeTreeTransfer&);
template void SpriteRenderData::Transfer(PPtrRemapTransfer&);
