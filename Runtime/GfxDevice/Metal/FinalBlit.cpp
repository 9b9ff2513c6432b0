/*
 * Draws a texture over a destination as two triangles, in a render pass of its own. Prepare has to
 * come first: it makes the shared objects once, remembers the destination and builds the pipeline
 * that fits it, and Blit does nothing without a remembered destination. Blit narrows the source to
 * a plain 2D image and passes it to BlitImage, which ends the device's open pass, opens one on the
 * destination, draws and closes it. With letterboxing, FitLetterbox supplies the viewport and the
 * pass's clear paints the bars.
 */
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalBase.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// A position and a coordinate per vertex; the coordinate's v runs down the texture.
const char kFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct BlitVertexIn\n{\n    float4 positionAndCoord [[attribute(0)]];\n};\n"
    "struct BlitVertexOut\n{\n    float4 position [[position]];\n    float2 coord;\n};\n"
    "vertex BlitVertexOut vprog(BlitVertexIn in [[stage_in]])\n{\n"
    "    BlitVertexOut out;\n"
    "    out.position = float4(in.positionAndCoord.xy, 0.0, 1.0);\n"
    "    out.coord = in.positionAndCoord.zw;\n"
    "    return out;\n}\n"
    "fragment half4 fshader(BlitVertexOut in [[stage_in]], texture2d<half> source [[texture(0)]])\n{\n"
    "    constexpr sampler blitSampler(coord::normalized, address::clamp_to_edge, filter::linear);\n"
    "    return source.sample(blitSampler, in.coord);\n}\n";

// Each vertex is x, y, u, v. The top left corner (-1, 1) takes coordinate (0, 0) and the bottom
// left (-1, -1) takes (0, 1): clip space y runs up while v runs down, so the image comes out
// upright.
const float kQuadVertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// The two triangles share the diagonal from vertex 0, top left, to vertex 2, bottom right.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
}  // namespace

FinalBlit::~FinalBlit()
{
    Release(m_Vertex);
    Release(m_Fragment);
    Release(m_Vertices);
    Release(m_Indices);
    Release(m_VertexLayout);
    Release(m_Pipeline);
    Release(m_Destination);
}

void FinalBlit::FitLetterbox(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height, uint32_t rect[4])
{
    // Stays all zero for an empty source, whose zero sides would otherwise be divided by below.
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    if (sourceWidth == 0 || sourceHeight == 0)
        return;
    uint64_t fittedWidth, fittedHeight;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits since the products can
    // outgrow 32. A 1024x768 source in 1920x1080 gives 1105920 < 1474560, so the height is filled
    // and the width becomes 1105920 / 768 = 1440. A 1920x1080 source in 1024x768 fills the width
    // and gets height 576.
    if (uint64_t(sourceWidth) * height < uint64_t(sourceHeight) * width)
        fittedWidth = uint64_t(sourceWidth) * height / sourceHeight, fittedHeight = height;
    else
        fittedWidth = width, fittedHeight = uint64_t(sourceHeight) * width / sourceWidth;
    // The divisions above round down, so the fitted size cannot exceed the destination and the
    // subtraction cannot wrap. With 1440 of 1920 used, x is 240; an odd remainder leaves its extra
    // pixel at the far side.
    rect[0] = uint32_t((width - fittedWidth) / 2);
    rect[1] = uint32_t((height - fittedHeight) / 2);
    rect[2] = uint32_t(fittedWidth);
    rect[3] = uint32_t(fittedHeight);
}

bool FinalBlit::Prepare(MTLTexture* destination)
{
    MTLDevice* device = GetMetalDevice();
    if (!m_Made && device != nullptr)
    {
        // Set before the compile, so a failed one is not repeated on each call; m_Vertex then
        // stays null and Prepare keeps returning false.
        m_Made = true;
        if (MTLLibrary* library = GpuProgramMetal::CompileLibrary(kFinalBlitSource, sizeof(kFinalBlitSource) - 1, GpuProgramMetal::kNoRemap))
        {
            m_Vertex = library->newFunctionWithName("vprog");
            m_Fragment = library->newFunctionWithName("fshader");
            library->release();
        }
        m_Vertices = device->newBufferWithBytes(kQuadVertices, sizeof(kQuadVertices), MTLResourceStorageModeShared);
        m_Indices = device->newBufferWithBytes(kQuadIndices, sizeof(kQuadIndices), MTLResourceStorageModeShared);
        // The factory method returns an autoreleased object, so it takes a reference of its own to
        // outlive the pool.
        m_VertexLayout = Retain(MTLVertexDescriptor::vertexDescriptor());
        m_VertexLayout->attributes(0)->format = MTLVertexFormatFloat4;
        m_VertexLayout->attributes(0)->offset = 0;
        // Slot 0 is where BlitImage binds m_Vertices, and the stride of 16 is one float4.
        m_VertexLayout->attributes(0)->bufferIndex = 0;
        m_VertexLayout->layouts(0)->stride = 16;
        m_VertexLayout->layouts(0)->stepFunction = MTLVertexStepFunctionPerVertex;
        m_VertexLayout->layouts(0)->stepRate = 1;
    }
    // A null destination makes only the shared objects, so they can be had ahead of the first
    // blit.
    if (destination == nullptr || device == nullptr || m_Vertex == nullptr)
        return m_Vertex != nullptr;
    // Compared before Assign replaces the texture the old format is read from.
    const bool samePixelFormat = m_Destination != nullptr && m_Destination->pixelFormat() == destination->pixelFormat();
    Assign(m_Destination, destination);
    if (samePixelFormat)
        return true;
    MTLRenderPipelineDescriptor* descriptor = new MTLRenderPipelineDescriptor();
    // These settings have to match the pass BlitImage opens: one colour attachment, no depth or
    // stencil.
    descriptor->depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    descriptor->stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    descriptor->sampleCount = 1;
    descriptor->colorAttachments(0)->pixelFormat = destination->pixelFormat();
    descriptor->colorAttachments(0)->blendingEnabled = false;
    descriptor->setVertexFunction(m_Vertex);
    descriptor->setFragmentFunction(m_Fragment);
    descriptor->setVertexDescriptor(m_VertexLayout);
    descriptor->setLabel("Final Blit");
    NSError* error = nullptr;
    Release(m_Pipeline);
    m_Pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    // Counts attempts, failed ones included.
    ++m_PipelineBuilds;
    if (m_Pipeline == nullptr && error != nullptr)
        PrintfConsole("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription().c_str(), error->localizedFailureReason().c_str());
    descriptor->release();
    return true;
}

void FinalBlit::Blit(GfxDeviceMetalBase& device, MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t destinationSlice,
                     uint32_t destinationLevel, bool letterbox)
{
    if (source == nullptr || m_Destination == nullptr)
        return;
    // The program samples one plain 2D image: any other slice, level or kind is read through a
    // 2D view of it.
    MTLTexture* view = nullptr;
    if (sourceSlice != 0 || sourceLevel != 0 || source->textureType() != MTLTextureType2D)
    {
        if (!GraphicsCaps::Instance().metalHasTextureViews)
        {
            PrintfConsole("Metal: device doesn't support creating texture view with specific slice and level, skipping blit\n");
            return;
        }
        // For slice 3 at level 2 the view covers just that slice and level, which become its slice
        // 0 and level 0. The view is owned here and released once BlitImage has encoded the draw.
        view = source->newTextureViewWithPixelFormat(source->pixelFormat(), MTLTextureType2D, NSMakeRange(sourceLevel, 1), NSMakeRange(sourceSlice, 1));
        if (view == nullptr)
        {
            ErrorString(Format("Metal: no 2D view of slice %u, level %u of the blit's source can be made; the blit is skipped", sourceSlice, sourceLevel)
                            .c_str());
            return;
        }
        source = view;
    }
    BlitImage(device, source, destinationSlice, destinationLevel, letterbox);
    Release(view);
}

void FinalBlit::BlitImage(GfxDeviceMetalBase& device, MTLTexture* source, uint32_t destinationSlice, uint32_t destinationLevel, bool letterbox)
{
    // Metal allows one open encoder per command buffer, so the device's pass has to end before
    // this one opens.
    device.CloseRenderEncoder();
    uint32_t rect[4] = {0, 0, 0, 0};
    bool mustClear = false;
    // Measured at the level drawn into: level 1 of a 1920x1080 destination is fitted as 960x540.
    const MTLSize size = m_Destination->levelSize(destinationLevel);
    if (letterbox)
    {
        FitLetterbox(uint32_t(source->width()), uint32_t(source->height()), uint32_t(size.width), uint32_t(size.height), rect);
        // An exact fit leaves no bars, so it needs neither the clear nor the viewport.
        mustClear = rect[0] != 0 || rect[1] != 0 || rect[2] != size.width || rect[3] != size.height;
    }
    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments(0);
    color->setTexture(m_Destination);
    color->slice = destinationSlice;
    color->level = destinationLevel;
    // A clear reaches the whole attachment whatever the viewport, which is what blackens the bars.
    // Without bars the quad covers everything, so the old contents need no loading.
    color->loadAction = mustClear ? MTLLoadActionClear : MTLLoadActionDontCare;
    color->clearColor = MTLClearColorMake(0.0, 0.0, 0.0, 1.0);
    color->storeAction = MTLStoreActionStore;
    MTLRenderCommandEncoder* encoder = device.OpenRenderEncoder(pass);
    pass->release();
    if (encoder == nullptr)
        return;
    // Squeezes the full-target quad into the fitted rectangle; otherwise the encoder's default
    // viewport, the whole attachment, stands.
    if (mustClear)
        encoder->setViewport(MTLViewport{double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3]), 0.0, 1.0});
    // Without a pipeline no draw is issued; the pass still clears the letterbox.
    if (m_Pipeline != nullptr)
    {
        encoder->setRenderPipelineState(m_Pipeline);
        encoder->setCullMode(MTLCullModeNone);
        device.SetBuffer(1, 0, m_Vertices, 0, true);
        encoder->setFragmentTexture(source, 0);
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, m_Indices, 0);
    }
    device.CloseRenderEncoder();
}

void FinalBlit::BlitById(GfxDeviceMetalBase& device, TextureID id, bool letterbox)
{
    const MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
        return;
    // A cube or array texture still gets its 2D view, since Blit checks the kind even at slice and
    // level 0.
    Blit(device, record->resolvedTexture != nullptr ? record->resolvedTexture : record->texture, 0, 0, 0, 0, letterbox);
}
