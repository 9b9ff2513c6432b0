// The Metal device's batched draws: items sharing the bound programs, each with its own constant
// block (copied into scratch memory, since the GPU reads it after the call), extra buffer,
// textures and winding.
#include <algorithm>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalRenderPipeline.h"
#include "Runtime/Logging/LogAssert.h"

using namespace metalsw;

namespace
{
uint64_t RoundUpTo64(uint64_t value)
{
    return (value + 63) & ~uint64_t(63);
}

// Binds a buffer for the stages a binding word selects, at their indices.
void BindForStages(GfxDeviceMetalBase& device, uint32_t word, MTLBuffer* buffer, uint64_t offset)
{
    if ((word & DrawBuffersBatch::kVertexStageBit) != 0)
        device.SetBuffer(1, DrawBuffersBatch::VertexBinding(word), buffer, offset, false);
    if ((word & DrawBuffersBatch::kFragmentStageBit) != 0)
        device.SetBuffer(2, DrawBuffersBatch::FragmentBinding(word), buffer, offset, false);
}
}

void GfxDeviceMetal::DrawBatchedItems(const void* record)
{
    const DrawBuffersBatch* batch = static_cast<const DrawBuffersBatch*>(record);
    if (batch == nullptr || batch->itemCount == 0 || batch->items == nullptr || batch->geometry == nullptr)
        return;
    BeforeDrawCall();

    // Every item's constants in one allocation, item k at k strides. The programs read
    // constantBufferSize bytes from each item's start, so the last item's read must lie in the
    // buffer too: when it would not, the allocation is made again with strides of the larger of
    // the two sizes (items stay placed by their own stride, which that size covers).
    ScratchAllocation constants;
    const uint64_t stride = RoundUpTo64(batch->itemConstantSize);
    if (batch->itemConstantSize != 0 && batch->itemConstants != nullptr)
    {
        const uint64_t count = batch->itemCount;
        uint8_t* at = m_MainScratch->Allocate(size_t(count * stride), &constants, 64);
        const uint64_t lastRead = uint64_t(constants.offset) + (count - 1) * stride + batch->constantBufferSize;
        if (at != nullptr && constants.buffer != nullptr && lastRead > constants.buffer->length())
            at = m_MainScratch->Allocate(size_t(count * RoundUpTo64(std::max(batch->itemConstantSize, batch->constantBufferSize))), &constants, 64);
        if (at == nullptr)
        {
            ErrorString("Metal: no scratch memory for a batch's per-item constants; the batch is not drawn");
            return;
        }
        for (uint64_t k = 0; k < count; ++k)
            memcpy(at + k * stride, batch->itemConstants + k * batch->itemConstantSize, batch->itemConstantSize);
    }

    const DrawBuffersRange* ranges = batch->ranges;
    const TextureBinding* textures = batch->textures;
    const DrawBuffersBatchGeometry* geometry = batch->geometry;
    for (uint32_t k = 0; k < batch->itemCount; ++k)
    {
        const DrawBuffersBatchItem& item = batch->items[k];
        const bool inverted = (item.flags & DrawBuffersBatchItem::kFrontFaceInverted) != 0;
        if (inverted != m_FrontFaceInverted)
            SetInvertFrontFace(inverted);
        if (textures != nullptr && item.fragmentTexturesBefore != 0)
            SetTextures(kShaderFragment, item.fragmentTexturesBefore, textures);
        if (textures != nullptr)
            textures += item.fragmentTexturesBefore;
        if (k != 0 && (item.flags & DrawBuffersBatchItem::kAdvanceDrawRecord) != 0)
            ++geometry;
        const int streamCount = std::clamp(geometry->streamCount, 0, 4);
        metal::PipeKey key;
        const bool drawable = ApplyDrawState(geometry->declaration, geometry->streams, streamCount, false, key);
        if (drawable)
        {
            // The set's blocks were bound before the first item; the item's buffers take their
            // indices over for its draws.
            if (constants.buffer != nullptr)
                BindForStages(*this, batch->itemConstantBindings, constants.buffer, uint64_t(constants.offset) + k * stride);
            if ((item.flags & DrawBuffersBatchItem::kHasExtraBuffer) != 0 && item.extraBuffer != nullptr)
            {
                BufferMetal* extra = static_cast<BufferMetal*>(item.extraBuffer);
                BindForStages(*this, batch->extraBufferBindings, extra->GetNativeBuffer(), uint64_t(extra->GetAllocation().offset) + extra->GetDataOffset());
            }
        }
        if (textures != nullptr)
        {
            if (drawable && item.vertexTexturesAfter != 0)
                SetTextures(kShaderVertex, item.vertexTexturesAfter, textures);
            textures += item.vertexTexturesAfter;
            if (drawable && item.fragmentTexturesAfter != 0)
                SetTextures(kShaderFragment, item.fragmentTexturesAfter, textures);
            textures += item.fragmentTexturesAfter;
        }
        if (drawable && ranges != nullptr && item.rangeCount != 0)
            SubmitDrawRanges(geometry->indexBuffer, geometry->streams, streamCount, ranges, item.rangeCount, key, 0);
        if (ranges != nullptr)
            ranges += item.rangeCount;
    }
    UpdateStereoConstantsForDraw();
}
