// A frame of 1,000 mesh draws on the Metal device with unchanged state and a new world matrix
// each (DrawBuffers into an offscreen target, its command buffer committed), against the same
// encoder calls the device's record of those draws shows, made on the layer directly, plus the
// per-draw work the draw path must do: the world matrix times the view (the engine's multiply)
// and a 64-byte compare and copy of the world matrix into the next 64-aligned block.
// One unchanged 64-byte matrix written into a bound constant block through
// ConstantBufferSetMetal::Write, against a 64-byte memcmp with the bound copy.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferSetMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"

// ratio-target: MetalDrawPath <= 2.0
// ratio-target: MetalConstantWrite <= 1.5

namespace
{
// Also bounds the anchor's constants: 1,000 blocks at a 128-byte step take 128,000 bytes, which
// must stay within the 256 KB it reserves per frame.
constexpr int kDraws = 1000;
// Both mains have empty bodies; what matters is the interface. Attribute 0 and the VGlobals block
// at buffer 0 must agree with the input and constant buffer that DrawScene registers by hand.
const char kVertex[] = "struct main0_in\n{\n    float3 in_POSITION0 [[attribute(0)]];\n};\n"
                       "vertex main0_out main0(main0_in in [[stage_in]], constant VGlobals& _13 [[buffer(0)]])\n{\n}\n";
const char kFragment[] = "fragment main0_out main0(main0_in in [[stage_in]])\n{\n}\n";

// Kept at namespace scope because the provider lambdas in DrawScene capture nothing and can reach
// only statics. They are set by the DrawScene constructor and released by its destructor.
metalsw::MTLDevice* s_BenchDevice = nullptr;
metalsw::MTLCommandQueue* s_BenchQueue = nullptr;

// Gives a different translation for each index, for example (3, 1.5, 2) for 3, so two successive
// draws never share a world matrix.
Matrix4x4f WorldOf(int i)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(float(i), 0.5f * float(i), 2.0f));
    return world;
}

// The device, an offscreen target, the programs over one "VGlobals" buffer and a triangle's
// stream, for as long as one benchmark runs.
struct DrawScene
{
    // The order matters: the bench's device and queue exist and the shell provider already returns
    // them before the graphics device is created, so a lookup through the provider finds these
    // two.
    DrawScene()
    {
        ResetMetalFrameIndices();
        s_BenchDevice = metalsw::MTLCreateSystemDefaultDevice();
        s_BenchQueue = s_BenchDevice->newCommandQueue();
        // A copy of the whole provider, taken before its callbacks are replaced; the destructor
        // writes it back.
        saved = GetMetalShellProvider();
        GetMetalShellProvider().metalDevice = [] { return s_BenchDevice; };
        GetMetalShellProvider().mainDisplayQueue = [] { return s_BenchQueue; };
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        // Render-texture format 7: RGBA8Unorm, the anchor's format.
        target = device->CreateRenderColorSurface(TextureID(), 64, 64, 1, 1, 7, 0, 0);
        vertex.CreateFromSource(1, kVertex, strlen(kVertex), "main0");
        fragment.CreateFromSource(2, kFragment, strlen(kFragment), "main0");
        vertex.m_VertexInputWord = 1;
        vertex.m_VertexInputs[0] = 0;
        // 128 bytes hold two 4x4 float matrices of 64 bytes each: the object-to-world matrix at
        // offset 0 and the view-projection matrix at 64. The anchor steps its constants by the
        // same 128.
        const int cb = parameters.AddConstantBuffer("VGlobals", 128, 0, 0);
        parameters.AddMatrixParam("zelko_ObjectToWorld", 0, 1, 0, 4, 4, cb, -1, nullptr);
        parameters.AddMatrixParam("zelko_MatrixVP", 64, 1, 0, 4, 4, cb, -1, nullptr);
        VertexChannelsInfo channels;
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        declaration = device->GetVertexDeclaration(channels);
        GfxBufferDesc desc;
        // Three vertices of three 4-byte floats: 3 * 12 = 36 bytes. The size, the nine floats, the
        // stride of 12 and the vertex count of 3 have to change together.
        desc.size = 36;
        desc.target = 1;
        positions = device->CreateBuffer(desc);
        const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        device->UpdateBuffer(positions, points, 0);
        range.vertexCount = 3;
        stream.buffer = positions;
        stream.stride = 12;
    }
    // Surfaces and buffers go first, while the device that made them still exists. The timeline is
    // then drained, and the provider restored, before the queue and the native device are
    // released, so neither is dropped under submitted work or still handed out by the provider.
    ~DrawScene()
    {
        device->DeleteBuffer(positions);
        device->DestroyRenderSurface(&target);
        ZELKO_DELETE(device, kMemGfxDevice);
        metalsw::WaitForTimelineIdle();
        GetMetalShellProvider() = saved;
        metalsw::Release(s_BenchQueue);
        metalsw::Release(s_BenchDevice);
        SetMetalDevice(nullptr);
        ResetMetalFrameIndices();
    }
    // Starts a frame on the target with the programs bound.
    void BeginFrame()
    {
        device->BeginFrame();
        RenderTargetSetup setup;
        // Clears the whole setup, so every attachment and field not assigned below is zero; the
        // cubemap face is then set to -1 explicitly.
        memset(&setup, 0, sizeof(setup));
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        device->SetRasterState(device->CreateRasterState(GfxRasterState()));
        device->SetDepthState(device->CreateDepthState(GfxDepthState()));
        GfxShaderSet set;
        // The set stores the addresses of scene members, so the scene has to outlive the frame
        // that draws with them.
        set.programs[kShaderVertex] = &vertex;
        set.params[kShaderVertex] = &parameters;
        set.programs[kShaderFragment] = &fragment;
        set.params[kShaderFragment] = &fragmentParameters;
        device->SetShadersThreadable(set, nullptr);
        // The same identity view that the anchor multiplies by, so both sides do the same matrix
        // work.
        device->SetViewMatrix(Matrix4x4f::identity);
    }
    void EndFrame()
    {
        device->EndFrame();
        device->Commit(0);
        // Reports the frame two behind the current one as completed without waiting for it: at
        // index 10, frame 8 counts as done.
        SetCompletedFrameIndex(GetCurrentFrameIndex() - 2);
    }

    MetalShellProvider saved;
    GfxDeviceMetal* device = nullptr;
    RenderSurfaceBase* target = nullptr;
    GpuProgramMetal vertex, fragment;
    GpuProgramParameters parameters, fragmentParameters;
    VertexDeclaration* declaration = nullptr;
    GfxBuffer* positions = nullptr;
    DrawBuffersRange range;
    VertexStreamSource stream;
};

void BM_MetalDrawPath_Ours(benchmark::State& state)
{
    DrawScene scene;
    // Read once, outside the timed loop. Any value turns the dump on, even an empty one.
    const bool dump = getenv("ZELKO_DUMP_METAL_CALLS") != nullptr;
    for (auto _ : state)
    {
        // Scoped to one iteration, so objects autoreleased during a frame are drained at its end
        // instead of piling up over the run.
        metalsw::NSAutoreleasePool pool;
        scene.BeginFrame();
        for (int i = 0; i < kDraws; ++i)
        {
            scene.device->SetWorldMatrix(WorldOf(i));
            scene.device->DrawBuffers(nullptr, &scene.stream, 1, &scene.range, 1, scene.declaration, 1);
        }
        // Runs after the draws and before EndFrame, while the device's current command buffer
        // still holds this frame's pass. The printing falls inside the timed loop, so timings from
        // a dumping run are not comparable.
        if (dump)
            for (const std::string& call : scene.device->GetCommandBuffer()->renderPasses().back()->calls)
                printf("%s\n", call.c_str());
        scene.EndFrame();
    }
}

// Borrows the scratch buffer, vertex stream and pipeline from a DrawScene, but encodes its frames
// on the bench queue without going through the device.
void BM_MetalDrawPath_Anchor(benchmark::State& state)
{
    DrawScene scene;
    MetalScratchBuffer& scratch = scene.device->GetMainScratch();
    metalsw::MTLBuffer* stream = static_cast<BufferMetal*>(scene.positions)->GetNativeBuffer();
    const Matrix4x4f view = Matrix4x4f::identity;
    metalsw::MTLTexture* texture = nullptr;
    {
        metalsw::MTLTextureDescriptor descriptor;
        descriptor.width = descriptor.height = 64;
        descriptor.pixelFormat = metalsw::MTLPixelFormatRGBA8Unorm;
        texture = s_BenchDevice->newTextureWithDescriptor(&descriptor);
    }
    // The pipeline the device made for these draws, set as it sets it.
    scene.BeginFrame();
    scene.device->DrawBuffers(nullptr, &scene.stream, 1, &scene.range, 1, scene.declaration, 1);
    // One draw through the device makes the pipeline, which is read back from the last recorded
    // draw. It is retained because it must outlive that frame's command buffer; the matching
    // Release follows the loop.
    metalsw::NSObject* pipeline = metalsw::Retain(scene.device->GetCommandBuffer()->renderPasses().back()->draws.back().state.pipeline);
    scene.EndFrame();
    for (auto _ : state)
    {
        metalsw::NSAutoreleasePool pool;
        // The loop bypasses the device's BeginFrame and EndFrame, so it advances the frame index
        // here and marks the completed frame itself at the end.
        AdvanceCurrentFrameIndex();
        metalsw::MTLCommandBuffer* commands = s_BenchQueue->commandBuffer();
        metalsw::MTLRenderPassDescriptor* pass = metalsw::MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments(0)->setTexture(texture);
        pass->colorAttachments(0)->loadAction = metalsw::MTLLoadActionLoad;
        pass->colorAttachments(0)->storeAction = metalsw::MTLStoreActionStore;
        metalsw::MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
        encoder->setViewport(metalsw::MTLViewport{0, 0, 64, 64, 0, 1});
        ScratchAllocation block;
        // One block serves the whole frame: the last draw writes at 999 * 128 = 127,872. That is
        // why a single buffer binding is enough and later draws change only the offset.
        uint8_t* constants = scratch.Allocate(256 * 1024, &block, 64);
        uint32_t copy = 0;
        encoder->setVertexBuffer(block.buffer, block.offset, 0);
        encoder->setRenderPipelineState(pipeline);
        encoder->setStencilReferenceValue(0);
        encoder->setCullMode(metalsw::MTLCullModeBack);
        encoder->setFrontFacingWinding(metalsw::MTLWindingClockwise);
        encoder->setDepthBias(0, 0, 0);
        encoder->setDepthClipMode(metalsw::MTLDepthClipModeClip);
        encoder->setTriangleFillMode(metalsw::MTLTriangleFillModeFill);
        for (int i = 0; i < kDraws; ++i)
        {
            const Matrix4x4f world = WorldOf(i);
            Matrix4x4f worldView;
            MultiplyMatrices4x4(view, world, worldView);
            // Nothing reads the product, so without this the compiler could drop the multiply that
            // the anchor is meant to pay for.
            benchmark::DoNotOptimize(worldView);
            // Compares with the block last used. A different matrix goes into a new block, since
            // earlier draws still refer to the old one: draw 0 writes at 0, draw 1 at 128, draw 2
            // at 256. Only the first 64 bytes of each block are written.
            if (memcmp(constants + copy, world.GetPtr(), 64) != 0)
            {
                if (i != 0)
                    copy += 128;
                memcpy(constants + copy, world.GetPtr(), 64);
            }
            // The constants were bound to slot 0 at offset 0 before the loop, so the first draw
            // needs only the vertex stream in slot 1. Every later draw keeps both buffers and
            // moves slot 0 to its own block.
            if (i == 0)
                encoder->setVertexBuffer(stream, 0, 1);
            else
                encoder->setVertexBufferOffset(block.offset + copy, 0);
            encoder->drawPrimitives(metalsw::MTLPrimitiveTypeTriangle, 0, 3, 1);
        }
        encoder->endEncoding();
        commands->enqueue();
        commands->commit();
        SetCompletedFrameIndex(GetCurrentFrameIndex() - 2);
    }
    // Balances the Retain above and the texture's creation, before the scene's destructor takes
    // the device down.
    metalsw::Release(pipeline);
    metalsw::Release(texture);
}

// A block bound after its first write, as a draw leaves it; the same matrix written again.
void BM_MetalConstantWrite_Ours(benchmark::State& state)
{
    DrawScene scene;
    ConstantBufferSetMetal buffers;
    buffers.SetScratch(&scene.device->GetMainScratch());
    const int entry = buffers.Add((uint64_t(128) << 32) | 7, 128, 0, 1, 0);
    const Matrix4x4f world = WorldOf(3);
    buffers.Write(entry, 0, world.GetPtr(), 64);
    // The callback does nothing because there is no encoder here; the call is made only to move
    // the entry into its bound state.
    buffers.BindChanged([](void*, int, int, metalsw::MTLBuffer*, uint64_t) {}, nullptr);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(buffers.Write(entry, 0, world.GetPtr(), 64));
        benchmark::ClobberMemory();
    }
}

void BM_MetalConstantWrite_Anchor(benchmark::State& state)
{
    alignas(64) static uint8_t bound[64];
    const Matrix4x4f world = WorldOf(3);
    // Makes the two copies equal, so memcmp has to look at all 64 bytes on every pass, with no
    // early exit.
    memcpy(bound, world.GetPtr(), 64);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(memcmp(bound, world.GetPtr(), 64) == 0);
        benchmark::ClobberMemory();
    }
}
}

// The time is for a whole frame, so 250 microseconds would mean 250 nanoseconds per draw. The
// constant-write rows below time a single write and keep the default unit.
BENCHMARK(BM_MetalDrawPath_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MetalDrawPath_Anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MetalConstantWrite_Ours);
BENCHMARK(BM_MetalConstantWrite_Anchor);
