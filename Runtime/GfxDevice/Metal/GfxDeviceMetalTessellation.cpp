// Tessellated draws: Metal feeds the tessellator from buffers, so each range first runs the vertex
// program's patch kernel as a compute pass (on the early compute command buffer while the render
// pass is open, so its results exist before the pass reads them), writing control-point and patch
// data and the tessellation factors into scratch memory, then draws its patches from them.
#include <algorithm>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// Half float 1.0: a biased exponent of 15 in bits 10 to 14 and a zero mantissa.
constexpr uint16_t kHalfOne = 0x3C00;

// Callback for BindStageToCompute in DrawTessellated, which passes the device as context, so the
// vertex stage's constant buffers go through the same SetBuffer as the kernel's other buffers.
void BindTessellationStageBuffer(void* context, int stage, int index, MTLBuffer* buffer, uint64_t offset)
{
    static_cast<GfxDeviceMetalBase*>(context)->SetBuffer(stage, index, buffer, offset, false);
}

// size bytes rounded up to 64 from the pool, 64-aligned; false when the size does not fit an
// allocation or the pool has no buffer for it.
bool AllocateTessellationBlock(MetalScratchBuffer& pool, unsigned __int128 size, ScratchAllocation& allocation)
{
    // 65 bytes become 128 and 64 stay 64. The 128-bit type keeps the callers' products of patches,
    // points and stride from wrapping before the limit is tested.
    const unsigned __int128 rounded = (size + 63) / 64 * 64;
    return rounded <= UINT32_MAX && pool.Allocate(size_t(rounded), &allocation, 64) != nullptr;
}

// Valid after a successful allocation whose memory the CPU can write; here that is the main pool,
// which holds the constant factors and the patch information.
uint8_t* AllocationBytes(const ScratchAllocation& allocation)
{
    return allocation.contents + allocation.offset;
}
}

// Each range is handled on its own: size its patches, take scratch blocks, bind them for the
// kernel and again for the render stage, dispatch, then draw. The kernel packs its buffers into
// consecutive slots, while the render stage reads fixed ones.
void GfxDeviceMetal::DrawTessellated(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                     int rangeCount, const metal::PipeKey& key, int instanceShift)
{
    GpuProgramMetal* vertex = const_cast<GpuProgramMetal*>(key.vertexProgram);
    if (key.vertexDeclaration == nullptr || vertex == nullptr || ranges == nullptr)
        return;
    // Must come before GetPatchKernel: the first compile in GetFunction also creates the patch
    // kernel and fills in the patches per threadgroup.
    MTLFunction* function = vertex->GetFunction(GpuProgramMetal::kNoRemap);
    const uint64_t controlPoints = function != nullptr ? uint64_t(std::max<NSInteger>(function->patchControlPointCount(), 0)) : 0;
    BufferMetal* indices = static_cast<BufferMetal*>(indexBuffer);
    MTLBuffer* indexNative = indices != nullptr ? indices->GetNativeBuffer() : nullptr;
    const bool indexed = indexNative != nullptr;
    const uint32_t indexStride = indexed && indexBuffer->desc.stride == 4 ? 4 : 2;
    const uint64_t controlPointStride = vertex->m_ControlPointStride;
    const uint64_t patchStride = vertex->m_PatchStride;
    const int usedStreams = std::min(std::max(streamCount, 0), 4);

    // The kernel's buffers from B on: control points, patch data, factors, patch information, the
    // index buffer; the vertex streams after them, from S on.
    MTLFunction* kernel = vertex->GetPatchKernel();
    // From version 2 on the blob names the kernel's first buffer slot itself; before that the
    // kernel starts at the key's first vertex buffer.
    const uint64_t first = vertex->m_Version >= 2 ? uint64_t(vertex->m_PatchKernelBufferIndex) : uint64_t(key.firstVertexBuffer);
    // Four buffers are the base count, less the ones that are absent, plus patch data. With first
    // at 5, indices, control points and no patch data, slots 5 to 8 are taken and the streams
    // start at 9. The binding sequence in the loop below has to skip the same buffers.
    const uint64_t streamIndex = first + 4 - (indexed ? 0 : 1) - (controlPointStride == 0 ? 1 : 0) + (patchStride != 0 ? 1 : 0);
    MTLComputePipelineState* pipeline = nullptr;
    if (kernel != nullptr)
    {
        // Slots run from 0 to 30, so three streams starting at 28 still fit. Passing this test
        // also means streamIndex fits the 8-bit firstBuffer of the key.
        if (streamIndex + uint64_t(usedStreams) > 31)
            ErrorString(Format("Metal: the patch kernel of '%s' reads its streams from buffer %llu, beyond the 31 slots; its compute pass is left out",
                               vertex->GetName().c_str(), (unsigned long long)streamIndex)
                            .c_str());
        else
        {
            ComputePipelineKey computeKey;
            computeKey.function = kernel;
            computeKey.declaration = key.vertexDeclaration;
            computeKey.channelMask = uint16_t(uint32_t(vertex->m_VertexInputWord) & 0x3FFFu);
            // Clamped to -1 through 127 because the key stores each attribute index in a signed
            // byte.
            for (int c = 0; c < kVertexInputChannelCount; ++c)
                computeKey.attributeIndices[c] = int8_t(std::min(std::max(vertex->m_VertexInputs[c], -1), 127));
            // Zero stands for a draw without indices, so indexed and plain draws of one kernel get
            // different pipelines.
            computeKey.indexType = uint8_t(indexed ? indexStride : 0);
            computeKey.firstBuffer = uint8_t(streamIndex);
            memcpy(computeKey.strides, key.strides, sizeof(computeKey.strides));
            pipeline = GetOrCreateComputePipeline(computeKey);
            if (pipeline != nullptr)
                SetComputePipeline(pipeline);
        }
    }
    // Opening the compute work may have committed the command buffer (a queue change).
    if (m_RenderEncoder == nullptr)
        return;

    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        SetDrawCallInfo(range.baseInstance, range.instanceCount);
        // An instance count of 0 draws one instance, and a non-zero instanceShift doubles the
        // count: 3 instances become 6.
        const uint64_t instances = uint64_t(range.instanceCount != 0 ? range.instanceCount : 1) << (instanceShift != 0 ? 1 : 0);
        // A first vertex past the count leaves nothing, never a negative count.
        const uint64_t count = indexed ? uint64_t(range.indexCount) : range.vertexCount > range.firstVertex ? uint64_t(range.vertexCount - range.firstVertex) : 0;
        // Leftover points that do not fill a patch are dropped: 10 indices at 3 control points
        // give 3 patches. A function without control points gives 0, and the range is skipped
        // below.
        const uint64_t patches = controlPoints != 0 ? count / controlPoints : 0;
        const uint64_t total = patches * instances;
        // No patches: the draw covers nothing.
        if (total == 0)
            continue;

        ScratchAllocation controlPointData, patchData, factors, patchInfo;
        MetalScratchBuffer& secondary = GetSecondaryScratch();
        MetalScratchBuffer& main = GetMainScratch();
        bool allocated = true;
        // A stride of zero means the program has no such data: no block is taken here and no slot
        // is bound for it later.
        if (controlPointStride != 0)
            allocated = allocated && AllocateTessellationBlock(secondary, (unsigned __int128)total * controlPoints * controlPointStride, controlPointData);
        if (patchStride != 0)
            allocated = allocated && AllocateTessellationBlock(secondary, (unsigned __int128)total * patchStride, patchData);
        // The kernel writes 8 bytes of factors for every patch of every instance; without a kernel
        // one constant set serves the whole draw.
        if (kernel != nullptr)
            allocated = allocated && AllocateTessellationBlock(secondary, (unsigned __int128)total * 8, factors);
        else
        {
            allocated = allocated && AllocateTessellationBlock(main, 64, factors);
            // Constant factors of 1 (half floats): three edges and the inside of a triangle, and
            // for quads the fourth edge and the second inside factor.
            const uint16_t ones[6] = {kHalfOne, kHalfOne, kHalfOne, kHalfOne, kHalfOne, kHalfOne};
            // The contents pointer can be used just when the block was obtained, hence the test
            // before the copy.
            if (allocated)
                memcpy(AllocationBytes(factors), ones, range.topology == 2 ? 12 : 8);
        }
        allocated = allocated && AllocateTessellationBlock(main, 64, patchInfo);
        if (allocated)
        {
            // Layout of the patch information: the patches of one instance as 32 bits at byte 0,
            // then the control points per patch as 16 bits at byte 4. Both saturate instead of
            // wrapping.
            const uint32_t perInstance = uint32_t(std::min<uint64_t>(patches, UINT32_MAX));
            const uint16_t points = uint16_t(std::min<uint64_t>(controlPoints, UINT16_MAX));
            memcpy(AllocationBytes(patchInfo), &perInstance, 4);
            memcpy(AllocationBytes(patchInfo) + 4, &points, 2);
        }
        // Tested once for all blocks of the range; a failure drops this range and the loop goes on
        // with the next.
        if (!allocated)
        {
            ErrorString(Format("Metal: the scratch memory for a tessellated draw of %llu patches cannot be had; the draw is left out",
                               (unsigned long long)total)
                            .c_str());
            continue;
        }

        if (pipeline != nullptr)
        {
            m_ConstantBufferSet.BindStageToCompute(kShaderVertex, &BindTessellationStageBuffer, this);
            // Walks the slots in the order assumed by streamIndex; adding or moving a buffer here
            // means changing that formula too.
            int index = int(first);
            if (controlPointStride != 0)
                SetBuffer(0, index++, controlPointData.buffer, controlPointData.offset, false);
            if (patchStride != 0)
                SetBuffer(0, index++, patchData.buffer, patchData.offset, false);
            SetBuffer(0, index++, factors.buffer, factors.offset, false);
            SetBuffer(0, index++, patchInfo.buffer, patchInfo.offset, false);
            // The native buffer can be shared, so the range's first index byte is counted from
            // where this buffer's allocation starts.
            if (indexed)
                SetBuffer(0, index++, indexNative, uint64_t(indices->GetAllocation().offset) + range.firstIndexByte, false);
            // The base vertex is applied by moving the start of each stream: base vertex 100 at a
            // stride of 32 adds 3200 bytes. A stream without a buffer leaves its slot unset, and
            // the later ones keep their numbers.
            for (int j = 0; j < usedStreams; ++j)
                if (BufferMetal* stream = static_cast<BufferMetal*>(streams[j].buffer))
                    SetBuffer(0, int(streamIndex) + j, stream->GetNativeBuffer(),
                              uint64_t(stream->GetAllocation().offset) + uint64_t(range.baseVertex) * streams[j].stride, false);
            m_TextureBindings.FlushBindings(kShaderVertex, GetComputeEncoder(), true);
        }
        // Patch data has its own fixed slot one past the control points, even when there are no
        // control points.
        if (controlPointStride != 0)
            SetBuffer(1, key.firstVertexBuffer, controlPointData.buffer, controlPointData.offset, false);
        if (patchStride != 0)
            SetBuffer(1, key.firstVertexBuffer + 1, patchData.buffer, patchData.offset, false);
        m_RenderEncoder->setTessellationFactorBuffer(factors.buffer, factors.offset, 0);
        // Both the kernel's and the render stage's buffers have been set by now, so the flush has
        // to stay ahead of the dispatch and of drawPatches.
        FlushBuffers(0, 2, false);
        m_RenderEncoder->setTessellationFactorScale(1.0f);
        if (pipeline != nullptr)
            if (MTLComputeCommandEncoder* compute = GetComputeEncoder())
            {
                const uint64_t perGroup = uint64_t(std::max(vertex->m_PatchesPerThreadGroup, 0));
                // One thread per control point along x and one row per instance along y, starting
                // at the base instance so per-instance attributes are fetched from the right
                // place.
                compute->setStageInRegion(MTLRegion{{0, range.baseInstance, 0}, {patches * controlPoints, instances, 1}});
                // Groups are rounded up so the last, partly filled one still runs: 101 patches at
                // 10 per group need 11 groups. With 3 control points each group has 30 threads.
                compute->dispatchThreadgroups(MTLSize{perGroup != 0 ? (patches + perGroup - 1) / perGroup : 0, instances, 1},
                                              MTLSize{perGroup * controlPoints, 1, 1});
            }
        // The instances are unrolled into the patches.
        m_RenderEncoder->drawPatches(controlPoints, 0, total, nullptr, 0, 1, 0);
        if (IsDrawTraceOn())
            TraceEncodedDraw(range.topology, uint32_t(count), indexed ? int(indexStride) : 0, uint32_t(instances));
        CountDraw(range.topology, uint32_t(count), range.vertexCount, uint32_t(instances), r == 0);
    }
}
