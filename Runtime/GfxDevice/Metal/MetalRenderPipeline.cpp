/*
 * Builds one Metal render pipeline state from a PipeKey: its formatIndex gives the attachment
 * formats, its blend state the colour attachments, its programs the two functions, and a vertex
 * layout is described before the device makes the state. The layout comes from one of three
 * sources: the vertex declaration's channels, a tessellated function's stage-in members, or,
 * without a declaration, the function's own attributes fed with constant data. Attribute and
 * vertex buffer slots are checked before use, and a bad one ends the build with null. A
 * tessellated build also writes the strides it worked out back to the vertex program.
 */
#include "Runtime/GfxDevice/Metal/MetalRenderPipeline.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// The code is the table index, so the table's order is the numbering of the blend state and must
// not be rearranged: 2 gives reverse subtract. Codes of 5 and up fall back to add.
MTLBlendOperation BlendOperation(uint8_t code)
{
    static const MTLBlendOperation kOperations[5] = {MTLBlendOperationAdd, MTLBlendOperationSubtract, MTLBlendOperationReverseSubtract,
                                                     MTLBlendOperationMin, MTLBlendOperationMax};
    return code < 5 ? kOperations[code] : MTLBlendOperationAdd;
}

// Looks the code up in the same way, but this order differs from Metal's own: code 2 is the
// destination colour here and the source colour in Metal, so a plain cast would pick wrong
// factors. Codes of 11 and up give one.
MTLBlendFactor BlendFactor(uint8_t code)
{
    static const MTLBlendFactor kFactors[11] = {MTLBlendFactorZero,
                                                MTLBlendFactorOne,
                                                MTLBlendFactorDestinationColor,
                                                MTLBlendFactorSourceColor,
                                                MTLBlendFactorOneMinusDestinationColor,
                                                MTLBlendFactorSourceAlpha,
                                                MTLBlendFactorOneMinusSourceColor,
                                                MTLBlendFactorDestinationAlpha,
                                                MTLBlendFactorOneMinusDestinationAlpha,
                                                MTLBlendFactorSourceAlphaSaturated,
                                                MTLBlendFactorOneMinusSourceAlpha};
    return code < 11 ? kFactors[code] : MTLBlendFactorOne;
}

// True when the target writes all four channels and does not blend, which is how a new attachment
// descriptor already stands, so the caller can leave it alone.
bool IsDefaultBlend(const GfxBlendTargetState& target)
{
    return target.writeMask == 15 && !target.BlendsColors();
}

// The cast is unchecked, so T must be the class that className names. The caller owns the result's
// single reference.
template<class T>
T* NewDescriptor(const char* className)
{
    return static_cast<T*>(NewMetalDescriptor(className));
}

// A slot index from data: beyond the layer's 31 it cannot be stored.
bool FitsSlot(uint64_t index, const char* what)
{
    // Index 30 is the last that passes. Callers add in 64 bits, so a sum of buffer index and
    // stream cannot wrap round to a small slot before this test.
    if (index < uint64_t(kMTLMaxVertexAttributes))
        return true;
    ErrorString(Format("Metal: a pipeline's %s index %llu lies beyond the 31 slots; the pipeline is not made", what, (unsigned long long)index).c_str());
    return false;
}

// The tessellated layout: the function's stage-in members of one kind at the buffer index, each at
// its size's alignment; the stride (0 when none) with a layout of the step function.
bool PlaceStageInputs(MTLVertexDescriptor* vertex, const MTLFunction* function, bool patchData, NSUInteger bufferIndex, MTLVertexStepFunction step,
                      uint32_t& stride)
{
    // offset is the end of the members placed so far. largest starts at 1 so that the stride can
    // be rounded without dividing by zero when no member matches.
    uint32_t offset = 0, largest = 1;
    for (const MTLAttribute& attribute : function->stageInputAttributes())
    {
        if ((patchData ? attribute.isPatchData : attribute.isPatchControlPointData) == false)
            continue;
        uint64_t format = 0;
        const uint32_t size = DataTypeLayout(attribute.attributeType, &format);
        if (!FitsSlot(attribute.attributeIndex, "attribute"))
            return false;
        // Rounds up to a multiple of the member's own size. Members of 12 and 8 bytes land at 0
        // and (12 + 7) / 8 * 8 = 16, so offset ends at 24. A size of 0 skips the division and
        // takes no room.
        const uint32_t aligned = size != 0 ? (offset + size - 1) / size * size : offset;
        MTLVertexAttributeDescriptor* descriptor = vertex->attributes(attribute.attributeIndex);
        descriptor->format = MTLVertexFormat(format);
        descriptor->offset = aligned;
        descriptor->bufferIndex = bufferIndex;
        offset = aligned + size;
        largest = size > largest ? size : largest;
    }
    // Rounds the end up to a multiple of the largest member, so that the next element starts
    // aligned for it: an end of 24 with a largest of 12 stays 24, while an end of 20 would become
    // 24.
    stride = (offset + largest - 1) / largest * largest;
    // With no bytes placed the buffer slot needs no layout, and its index is not checked either.
    if (stride != 0)
    {
        if (!FitsSlot(bufferIndex, "vertex buffer"))
            return false;
        MTLVertexBufferLayoutDescriptor* layout = vertex->layouts(bufferIndex);
        layout->stride = stride;
        layout->stepFunction = step;
        layout->stepRate = 1;
    }
    return true;
}
}

NSObject* NewMetalDescriptor(const char* className)
{
    // The class is looked up by name at run time, so a name the Metal bundle does not know gives
    // null instead of a link error.
    const MTLClass* type = NSBundle::metalBundle()->classNamed(className);
    return type != nullptr ? type->alloc() : nullptr;
}

MTLRenderPipelineState* CreateMetalRenderPipelineState(const metal::PipeKey& key, const MetalRenderPassFormats& formats)
{
    // The key holds const pointers, but the tessellated path below stores strides in the vertex
    // program, so the const is cast away.
    GpuProgramMetal* vertexProgram = const_cast<GpuProgramMetal*>(key.vertexProgram);
    GpuProgramMetal* fragmentProgram = const_cast<GpuProgramMetal*>(key.fragmentProgram);
    MTLDevice* device = GetMetalDevice();
    const MetalRenderPassFormatKey* passFormats = formats.GetKey(key.formatIndex);
    if (vertexProgram == nullptr || fragmentProgram == nullptr || device == nullptr || passFormats == nullptr)
        return nullptr;
    // Drains on every return below, taking the autoreleased descriptor with it. The state comes
    // from a "new" call with its own reference and so outlives the pool; the error's texts must be
    // printed before the function returns.
    NSAutoreleasePool pool;
    MTLRenderPipelineDescriptor* descriptor = Autorelease(NewDescriptor<MTLRenderPipelineDescriptor>("MTLRenderPipelineDescriptor"));
    descriptor->depthAttachmentPixelFormat = MTLPixelFormat(passFormats->depthFormat);
    descriptor->stencilAttachmentPixelFormat = MTLPixelFormat(passFormats->stencilFormat);
    descriptor->sampleCount = passFormats->sampleCount;
    const GfxBlendState* blend = key.blend != nullptr ? &key.blend->sourceState : nullptr;
    // Alpha to coverage spreads alpha over the samples of a pixel, so it is turned on only from
    // two samples up.
    descriptor->alphaToCoverageEnabled = passFormats->sampleCount >= 2 && blend != nullptr && blend->alphaToMask != 0;

    for (int i = 0; i < passFormats->colorCount && i < kMTLMaxColorAttachments; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor* attachment = descriptor->colorAttachments(NSUInteger(i));
        const uint64_t format = passFormats->colorFormats[i];
        attachment->pixelFormat = MTLPixelFormat(format);
        // Format 0 is Metal's invalid format and marks a slot without an attachment. Without a
        // blend state the attachment keeps its defaults: no blending, all channels written.
        if (format == 0 || blend == nullptr)
            continue;
        // Without separate blending, target 0 rules every attachment; with it, attachment i reads
        // target i.
        const GfxBlendTargetState& target = blend->targets[blend->separateMRTBlend != 0 ? i : 0];
        if (IsDefaultBlend(target))
            continue;
        // Metal refuses a pipeline that blends on a format that cannot blend, so the attachment
        // stays unblended and the pipeline can still be made.
        if (!IsBlendablePixelFormat(format))
        {
            PrintfConsole("Metal: Blending not supported for format %d\n", int(format));
            continue;
        }
        attachment->blendingEnabled = true;
        attachment->rgbBlendOperation = BlendOperation(target.blendOp);
        attachment->alphaBlendOperation = BlendOperation(target.blendOpAlpha);
        attachment->sourceRGBBlendFactor = BlendFactor(target.srcBlend);
        attachment->sourceAlphaBlendFactor = BlendFactor(target.srcBlendAlpha);
        attachment->destinationRGBBlendFactor = BlendFactor(target.dstBlend);
        attachment->destinationAlphaBlendFactor = BlendFactor(target.dstBlendAlpha);
        attachment->writeMask = target.writeMask;
    }

    // Kept in a variable because two of the three layout paths below read the function's reflected
    // inputs.
    MTLFunction* vertexFunction = vertexProgram->GetFunction(GpuProgramMetal::kNoRemap);
    descriptor->setVertexFunction(vertexFunction);
    descriptor->setFragmentFunction(fragmentProgram->GetFunction(key.fragmentRemap));
    if (!fragmentProgram->GetName().empty())
        descriptor->setLabel(fragmentProgram->GetName().c_str());

    MTLVertexDescriptor* vertex = MTLVertexDescriptor::vertexDescriptor();
    if (key.vertexDeclaration != nullptr && key.tessellated == 0)
    {
        const VertexChannelsInfo& channels = key.vertexDeclaration->GetChannels();
        // Marks the streams some attribute reads, so that the second loop adds layouts for those
        // alone.
        bool streamUsed[4] = {};
        const uint32_t mask = uint32_t(vertexProgram->m_VertexInputWord);
        // Bit c of the mask means the program reads channel c. The shift ends the loop once no
        // higher bit is left: mask 5 handles channels 0 and 2 and stops at 3.
        for (int c = 0; c < VertexChannelsInfo::kChannelCount && (mask >> c) != 0; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            const ChannelInfo& channel = channels.channels[c];
            const int32_t attributeIndex = vertexProgram->m_VertexInputs[c];
            // Streams follow each other from firstVertexBuffer: with 4 there, stream 2 reads
            // buffer 6. Masking with 3 keeps the stream inside streamUsed and the key's four
            // strides.
            const uint64_t bufferIndex = uint64_t(key.firstVertexBuffer) + (channel.stream & 3);
            if (attributeIndex < 0)
            {
                // The cache keeps the failure for its key, so this shows once a key.
                ErrorString(Format("Metal: the vertex program '%s' reads channel %d, which its data maps to no attribute; the pipeline is not made",
                                   vertexProgram->GetName().c_str(), c)
                                .c_str());
                return nullptr;
            }
            if (!FitsSlot(uint64_t(attributeIndex), "attribute") || !FitsSlot(bufferIndex, "vertex buffer"))
                return nullptr;
            MTLVertexAttributeDescriptor* attribute = vertex->attributes(NSUInteger(attributeIndex));
            attribute->format = MTLVertexFormat(VertexChannelToVertexFormat(channel));
            attribute->offset = channel.offset;
            attribute->bufferIndex = bufferIndex;
            streamUsed[channel.stream & 3] = true;
        }
        for (int s = 0; s < 4; ++s)
        {
            if (key.strides[s] == 0xFF || !streamUsed[s])
                continue;
            const uint64_t bufferIndex = uint64_t(key.firstVertexBuffer) + uint64_t(s);
            if (!FitsSlot(bufferIndex, "vertex buffer"))
                return nullptr;
            MTLVertexBufferLayoutDescriptor* layout = vertex->layouts(bufferIndex);
            // A stride of 0 means every vertex reads the same data: one 16-byte element, with the
            // constant step function, for which Metal wants a step rate of 0. A stride of 24 gives
            // 24 bytes a vertex at rate 1.
            const bool constant = key.strides[s] == 0;
            layout->stride = constant ? 16 : key.strides[s];
            layout->stepFunction = constant ? MTLVertexStepFunctionConstant : MTLVertexStepFunctionPerVertex;
            layout->stepRate = constant ? 0 : 1;
        }
    }
    else if (key.vertexDeclaration != nullptr && vertexFunction != nullptr)
    {
        // Control-point data sits in the buffer at firstVertexBuffer and per-patch data in the one
        // after it. Each kind is packed on its own, so both start at offset 0.
        uint32_t controlPointStride = 0, patchStride = 0;
        if (!PlaceStageInputs(vertex, vertexFunction, false, key.firstVertexBuffer, MTLVertexStepFunctionPerPatchControlPoint, controlPointStride) ||
            !PlaceStageInputs(vertex, vertexFunction, true, NSUInteger(key.firstVertexBuffer) + 1, MTLVertexStepFunctionPerPatch, patchStride))
            return nullptr;
        // Stored only after both placements succeed, so a failed build leaves the program's
        // earlier strides as they were.
        vertexProgram->m_ControlPointStride = controlPointStride;
        vertexProgram->m_PatchStride = patchStride;
    }
    else if (vertexFunction != nullptr)
    {
        // No declaration means no streams to read. Each attribute gets just a format; offset and
        // buffer index keep their default of 0, so all of them read the same bytes of buffer 0.
        for (const MTLVertexAttribute& attribute : vertexFunction->vertexAttributes())
        {
            if (!FitsSlot(attribute.attributeIndex, "attribute"))
                return nullptr;
            vertex->attributes(attribute.attributeIndex)->format = MTLVertexFormat(DataTypeToVertexFormat(attribute.attributeType));
        }
        // The layout is added only when an attribute needs it. Its constant step with rate 0 feeds
        // the same 16 bytes to every vertex.
        if (!vertexFunction->vertexAttributes().empty())
        {
            MTLVertexBufferLayoutDescriptor* layout = vertex->layouts(0);
            layout->stride = 16;
            layout->stepRate = 0;
            layout->stepFunction = MTLVertexStepFunctionConstant;
        }
    }
    descriptor->setVertexDescriptor(vertex);

    if (key.tessellated != 0)
    {
        descriptor->tessellationPartitionMode = vertexProgram->m_TessPartitionMode;
        // Factors are capped at 16: a program that asks for 64 gets 16, one that asks for 8 keeps
        // 8.
        descriptor->maxTessellationFactor = NSUInteger(vertexProgram->m_MaxTessFactor < 16 ? vertexProgram->m_MaxTessFactor : 16);
        descriptor->tessellationFactorScaleEnabled = false;
        // Zero is Metal's half-float factor format, and for the index type below it means that
        // control points are not indexed.
        descriptor->tessellationFactorFormat = 0;
        descriptor->tessellationControlPointIndexType = 0;
        descriptor->tessellationFactorStepFunction = NSUInteger(vertexProgram->m_TessFactorStepFunction);
        descriptor->tessellationOutputWindingOrder = vertexProgram->m_TessOutputWinding;
    }

    NSError* error = nullptr;
    // The state may come back null and is returned as it is; the error is tested by itself, so its
    // text is printed whatever the state is.
    MTLRenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (error != nullptr)
        PrintfConsole("Metal: Error creating pipeline state (%s): %s\n%s", vertexProgram->GetName().c_str(), error->localizedDescription().c_str(),
                      error->localizedFailureReason().c_str());
    return state;
}
