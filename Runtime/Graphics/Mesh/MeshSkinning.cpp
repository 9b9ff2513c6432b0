/*
 * Deforms mesh vertices on the CPU, with blend shapes first and bones second. A SkinJobData made
 * by Create carries the inputs; SkinGeometryJob picks the destination and calls ApplySkinning,
 * which waits for the matrices, blends into a temporary buffer and then skins. The vectorised path
 * is tried first, and the generic one runs when it returns false. Both end in the same kernel
 * table, so they differ in how they step through vertices and not in the arithmetic.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include <cstring>
#include <new>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/VertexTransformKernels.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Rounded up to a multiple of 64, so a 130-byte header would take 192; with the block itself
// 64-byte aligned, the matrices then start on a cache line.
constexpr size_t kSkinJobHeaderBytes = (sizeof(SkinJobData) + 63) & ~size_t(63);
// Position 3, normal 3 and tangent 4 floats: the 40 bytes of the largest channel set.
constexpr int kSkinFullFloats = 10;

// Bytes of the packed channels of one vertex.
int SkinPackedBytes(int channelSet)
{
    return channelSet == kChannelsPosition ? 12 : channelSet == kChannelsPositionNormal ? 24 : 40;
}

// Bytes of one vertex's influence record. The generic path steps by it, so it must agree with what
// the kernels read.
int SkinInfluenceBytes(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
}

// One kernel for (bones, channel set), over packed records.
void RunSkinKernel(int bones, int channelSet, const Matrix4x4f* pose, const void* begin, const void* end, const void* influences, void* out)
{
    // Any count other than 1 or 2 lands in the last row, so callers check IsSkinnableBoneCount
    // first.
    const int row = bones == 1 ? 0 : bones == 2 ? 1 : 2;
    SkinVerticesVectorizedKernel[row][channelSet](pose, begin, end, influences, out);
}

bool IsSkinnableBoneCount(int bones)
{
    return bones == 1 || bones == 2 || bones == 4;
}
}

SkinJobData* SkinJobData::Create(int matrixCount, int weightCount)
{
    // At least one matrix, so that pose points at real storage even for a count of 0.
    const size_t matrices = size_t(matrixCount > 1 ? matrixCount : 1);
    const size_t weights = size_t(weightCount > 0 ? weightCount : 0);
    const size_t bytes = kSkinJobHeaderBytes + matrices * sizeof(Matrix4x4f) + weights * sizeof(float);
    void* block = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 64);
    if (block == nullptr)
        return nullptr;
    if ((uintptr_t(block) & 63) != 0)
        ErrorString("cachedPose should be cache line aligned");
    // Clears the header alone; the matrix and weight areas hold whatever the allocator left until
    // the caller fills them.
    std::memset(block, 0, kSkinJobHeaderBytes);
    SkinJobData* data = new (block) SkinJobData();
    data->pose = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + kSkinJobHeaderBytes);
    data->blendShapeWeights = reinterpret_cast<float*>(data->pose + matrices);
    data->referenceCount.store(1, std::memory_order_relaxed);
    return data;
}

void SkinJobData::Release()
{
    // fetch_sub gives the count before the subtraction, so 1 marks the last holder. The
    // acquire-release order makes the other holders' writes visible before the block is freed.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (meshData != nullptr && IsGfxDevice())
        GetGfxDevice().ReleaseSharedMeshData(meshData);
    // The record was made by placement new, so its destructor is called by hand before the raw
    // block goes back under the label Create used.
    this->~SkinJobData();
    ZELKO_FREE(kMemTempJobAlloc, this);
}

bool SkinVerticesVectorized(const SkinJobData& data)
{
    if (data.hasTangents && !data.hasNormals)
        return false;
    // True means there is nothing left to do, which keeps ApplySkinning from trying the generic
    // path.
    if (!IsSkinnableBoneCount(data.bonesPerVertex) || data.vertexCount < 1)
        return true;
    const int channelSet = !data.hasNormals ? kChannelsPosition : data.hasTangents ? kChannelsPositionNormalTangent : kChannelsPositionNormal;
    // The kernels step by the packed size: position and normal need a stride of exactly 24, and a
    // stride of 40 without tangents goes to the generic path.
    if (data.stride != SkinPackedBytes(channelSet))
        return false;
    const uint8_t* end = data.source + size_t(data.stride) * size_t(data.vertexCount);
    RunSkinKernel(data.bonesPerVertex, channelSet, data.pose, data.source, end, data.influences, data.destination);
    return true;
}

void SkinVerticesGeneric(const SkinJobData& data)
{
    if (!IsSkinnableBoneCount(data.bonesPerVertex) || data.vertexCount < 1 || data.stride <= 0)
        return;
    // Tangents without normals count as position only: with a stride of 28, 12 bytes are skinned
    // and the 16 after them are copied.
    const int channelSet = !data.hasNormals ? kChannelsPosition : data.hasTangents ? kChannelsPositionNormalTangent : kChannelsPositionNormal;
    const int packed = SkinPackedBytes(channelSet);
    const size_t stride = size_t(data.stride);
    const size_t influenceBytes = size_t(SkinInfluenceBytes(data.bonesPerVertex));
    const uint8_t* influences = static_cast<const uint8_t*>(data.influences);
    const int count = data.vertexCount;
    if (stride == size_t(packed))
    {
        // Packed: one run of the kernel over all but the last vertex.
        if (count > 1)
            RunSkinKernel(data.bonesPerVertex, channelSet, data.pose, data.source, data.source + stride * size_t(count - 1), influences,
                      data.destination);
    }
    else
    {
        // Each vertex's skinned channels, and its other bytes as they were.
        for (int v = 0; v + 1 < count; ++v)
        {
            const uint8_t* in = data.source + stride * size_t(v);
            uint8_t* out = data.destination + stride * size_t(v);
            // The kernel writes here first, so just the packed bytes reach the destination and
            // skinning in place works.
            float result[kSkinFullFloats];
            RunSkinKernel(data.bonesPerVertex, channelSet, data.pose, in, in + packed, influences + influenceBytes * size_t(v), result);
            std::memcpy(out, result, size_t(packed));
            if (in != out)
                std::memmove(out + packed, in + packed, stride - size_t(packed));
        }
    }
    // The last vertex through stack copies of its bytes.
    const size_t last = size_t(count - 1);
    uint8_t vertex[64];
    uint8_t skinned[64];
    const size_t vertexBytes = stride < sizeof(vertex) ? stride : sizeof(vertex);
    std::memcpy(vertex, data.source + stride * last, vertexBytes);
    // Starting from the input means that bytes the kernel does not write keep their values.
    std::memcpy(skinned, vertex, vertexBytes);
    RunSkinKernel(data.bonesPerVertex, channelSet, data.pose, vertex, vertex + packed, influences + influenceBytes * last, skinned);
    std::memcpy(data.destination + stride * last, skinned, vertexBytes);
    // A stride of 80 sends 64 bytes through the stack copies and the other 16 through this move.
    if (stride > sizeof(vertex))
        std::memmove(data.destination + stride * last + vertexBytes, data.source + stride * last + vertexBytes, stride - vertexBytes);
}

void ApplySkinning(SkinJobData& data)
{
    // The wait comes before the destination check, so even a record without a destination returns
    // with its matrices finished.
    if (!data.matrixFence.IsEmpty())
        SyncFence(data.matrixFence);
    if (data.destination == nullptr)
        return;
    const size_t bytes = size_t(data.stride) * size_t(data.vertexCount > 0 ? data.vertexCount : 0);
    const bool skinned = data.bonesPerVertex > 0 && data.influences != nullptr && data.pose != nullptr;
    if (data.blendShapeWeightCount <= 0 && !skinned)
    {
        std::memcpy(data.destination, data.source, bytes);
        return;
    }
    uint8_t* blended = nullptr;
    const uint8_t* original = data.source;
    if (data.blendShapeWeightCount > 0 && data.blendShapes != nullptr)
    {
        blended = static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, bytes > 0 ? bytes : 1));
        ApplyBlendShapes(data.source, blended, uint32_t(data.vertexCount), uint32_t(data.stride), data.hasNormals, data.hasTangents,
                         data.blendShapeWeights, data.blendShapeWeightCount, *data.blendShapes);
        if (!skinned)
        {
            std::memcpy(data.destination, blended, bytes);
            ZELKO_FREE(kMemTempAlloc, blended);
            return;
        }
        // The kernels read data.source, so the record points at the blended copy for the skin; it
        // is set back below before that copy is freed.
        data.source = blended;
    }
    if (!SkinVerticesVectorized(data))
        SkinVerticesGeneric(data);
    data.source = original;
    if (blended != nullptr)
        ZELKO_FREE(kMemTempAlloc, blended);
}

void SkinGeometryJob(SkinJobData& data)
{
    if (data.mappedVertices != nullptr)
        data.destination = static_cast<uint8_t*>(data.mappedVertices);
    ApplySkinning(data);
    // This may free the record, so data must not be touched afterwards.
    if (data.releaseAfterJob)
        data.Release();
}
