#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/ComputeProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalBoundProgramFixture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Compute programs: made from a Metal source blob whose last 12 bytes are the thread-group size
// (never compiled), their pipelines kept in the device's table until the program goes; a program
// set on the device begins a compute encoder on the current command buffer, its constant
// buffers, textures and buffers bound on the compute stage; each dispatch ends the encoder, and
// compute work without one goes to the early compute command buffer, which runs first.
namespace
{
using namespace metalsw;

constexpr const char* kKernelSource = "kernel void computeMain(uint3 id [[thread_position_in_grid]])\n{\n}\n";

std::vector<uint8_t> Blob(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
{
    std::vector<uint8_t> blob(source.begin(), source.end());
    for (uint32_t word : {x, y, z})
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
        blob.insert(blob.end(), bytes, bytes + 4);
    }
    return blob;
}

class MetalCompute : public MetalBoundProgramFixture
{
protected:
    ComputeProgram* Create(const std::vector<uint8_t>& blob, const char* name = nullptr)
    {
        return device->CreateNamedComputeProgram(blob.data(), blob.size(), name);
    }
    GfxBuffer* NewComputeBuffer(uint32_t id, uint32_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = 0x4;
        desc.id = id;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        device->UpdateBuffer(buffer, nullptr, 0);
        return buffer;
    }
    static uint64_t DataOffsetOf(GfxBuffer* buffer)
    {
        const BufferMetal* metal = static_cast<BufferMetal*>(buffer);
        return uint64_t(metal->GetAllocation().offset) + metal->GetDataOffset();
    }
};
}

TEST_F(MetalCompute, ProgramsComeOnlyFromCompilableBlobsWithAKernel)
{
    // Without the compute capability nothing is compiled and nothing is said.
    GraphicsCaps::Instance().shaderCapsFlags &= ~0x4000u;
    {
        LogCapture log;
        EXPECT_EQ(Create(Blob(kKernelSource, 8, 8, 1)), nullptr);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_TRUE(log.Entries().empty());
    }
    GraphicsCaps::Instance().shaderCapsFlags |= 0x4000u;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> blob;
        const char* printed;
    };
    const Case cases[] = {
        {"empty", {}, "Metal: Failed to create compute library"},
        {"shorter than the group size", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "Metal: Failed to create compute library"},
        {"a source that fails", Blob("#error no kernels here\n", 1, 1, 1), "Metal: Failed to create compute library"},
        {"no computeMain", Blob("kernel void other(uint id [[thread_position_in_grid]]) {}\n", 1, 1, 1), "Metal: Failed to get shader entry point"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Create(c.blob), nullptr) << c.what;
        EXPECT_EQ(log.CountLines(c.printed), 1) << c.what;
    }
    EXPECT_EQ(device->GetComputePipelines().GetCount(), 0u);
}

TEST_F(MetalCompute, TheGroupSizeIsTheBlobsLastTwelveBytesNeverCompiledAndLargeGroupsWarn)
{
    // Twelve bytes that would fail the compile were they read as source.
    std::string blobText = kKernelSource;
    blobText += "\n#error bad\n";
    ASSERT_EQ(std::string("\n#error bad\n").size(), 12u);
    std::vector<uint8_t> blob(blobText.begin(), blobText.end());
    uint32_t expected[3];
    memcpy(expected, blob.data() + blob.size() - 12, 12);
    ComputeProgram* handle = nullptr;
    {
        LogCapture log;
        handle = Create(blob, "Tail");
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(log.CountLines("Failed"), 0);
    }
    const ComputeProgramMetal* program = AsComputeProgramMetal(handle);
    EXPECT_EQ(memcmp(program->threadGroupSize, expected, 12), 0);
    device->DestroyComputeProgram(handle);
    EXPECT_EQ(handle, nullptr);

    // 32 x 32 x 1 against the device's 512: the program is made and the warning names both.
    struct Case
    {
        uint32_t x, y, z;
        const char* warning;
    };
    const Case cases[] = {
        {16, 32, 1, nullptr},
        {32, 32, 1, "Metal: Compute shader (Blur) has 1024 threads in a threadgroup which is more than the supported max of 512 in this device"},
        // The product in 64 bits: 32 bits would wrap it to 0 and say nothing.
        {65536, 65536, 1, "Metal: Compute shader (Blur) has 4294967296 threads in a threadgroup"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ComputeProgram* made = Create(Blob(kKernelSource, c.x, c.y, c.z), "Blur");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(AsComputeProgramMetal(made)->threadGroupSize[1], c.y);
        EXPECT_EQ(log.CountLines("threads in a threadgroup"), c.warning != nullptr ? 1 : 0) << c.x << "x" << c.y;
        if (c.warning != nullptr)
        {
            EXPECT_EQ(log.CountLines(c.warning), 1);
        }
        device->DestroyComputeProgram(made);
    }
    // The name labels the kernel where functions take labels.
    ComputeProgram* labelled = Create(Blob(kKernelSource, 1, 1, 1), "Blur");
    EXPECT_EQ(AsComputeProgramMetal(labelled)->pipeline->computeFunction()->label(), "Blur");
    device->DestroyComputeProgram(labelled);
}

TEST_F(MetalCompute, PipelinesLeaveTheTableWithTheirProgramUnlessAllAreKept)
{
    ComputeProgram* first = Create(Blob(kKernelSource, 1, 1, 1));
    ComputeProgram* second = Create(Blob(kKernelSource, 1, 1, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(device->GetComputePipelines().GetCount(), 2u);
    MTLComputePipelineState* pipeline = AsComputeProgramMetal(first)->pipeline;
    EXPECT_EQ(pipeline->retainCount(), 2);  // the program's reference and the table's
    device->DestroyComputeProgram(first);
    EXPECT_EQ(device->GetComputePipelines().GetCount(), 1u);
    // Made again, it compiles again.
    first = Create(Blob(kKernelSource, 1, 1, 1));
    EXPECT_EQ(device->GetComputePipelines().GetCount(), 2u);
    EXPECT_NE(AsComputeProgramMetal(first)->pipeline, nullptr);

    GraphicsCaps::Instance().metalKeepsAllComputePipelines = true;
    device->DestroyComputeProgram(first);
    EXPECT_EQ(device->GetComputePipelines().GetCount(), 2u);
    GraphicsCaps::Instance().metalKeepsAllComputePipelines = false;
    device->DestroyComputeProgram(second);
    EXPECT_EQ(device->GetComputePipelines().GetCount(), 1u);
    ComputeProgram* none = nullptr;
    device->DestroyComputeProgram(none);
}

TEST_F(MetalCompute, ADispatchRunsOnItsProgramsEncoderWithTheResourcesBoundThere)
{
    device->BeginFrame();
    device->SetBlendState(device->CreateBlendState(GfxBlendState()));
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    Bind();
    DrawTriangle();
    ASSERT_TRUE(device->IsRenderEncoderOpen());
    ComputeProgram* handle = Create(Blob(kKernelSource, 8, 4, 1));
    ASSERT_NE(handle, nullptr);
    MTLTextureDescriptor d;
    d.width = d.height = 4;
    MTLTexture* sampled = shell.device->newTextureWithDescriptor(&d);
    MTLTexture* written = shell.device->newTextureWithDescriptor(&d);
    const TextureID sampledID(9401), writtenID(9402);
    RegisterTexture(sampledID, sampled);
    RegisterTexture(writtenID, written);
    GfxBuffer* input = NewComputeBuffer(9403, 256);
    GfxBuffer* output = NewComputeBuffer(9404, 256);

    // Resources before any program are not bound anywhere.
    ComputeResourceBindings early;
    early.buffers.push_back({9403, 1, kComputeNoCounter});
    device->UpdateComputeResources(early);
    EXPECT_EQ(device->GetOpenComputeEncoder(), nullptr);

    // The program ends the render pass and begins its encoder on the current command buffer.
    MTLCommandBuffer* commandBuffer = device->GetCommandBuffer();
    device->SetComputeProgram(handle);
    EXPECT_FALSE(device->IsRenderEncoderOpen());
    ASSERT_NE(device->GetOpenComputeEncoder(), nullptr);
    EXPECT_EQ(device->GetEarlyComputeCommandBuffer(), nullptr);
    ASSERT_EQ(commandBuffer->computePasses().size(), 1u);

    // Two constant buffers of one block, the second without a binding.
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int ids[2] = {0, 0};
    const uint32_t sizes[2] = {16, 16};
    const uint32_t offsets[2] = {16, 0};
    const int bindings[2] = {3, -1};
    device->UpdateComputeConstantBuffers(2, ids, 3u, constants, sizes, offsets, bindings);

    ComputeResourceBindings resources;
    resources.textures.push_back({uint32_t(sampledID), 2, 1, 2});
    resources.textures.push_back({0, 5, 0xFFFFFFFFu, 2});  // no texture: nothing bound
    resources.buffers.push_back({9403, 1, kComputeNoCounter});
    resources.images.push_back({uint32_t(writtenID), 0x80000000u | 4u, kComputeNoCounter});
    resources.images.push_back({9404, 6, kComputeNoCounter});
    resources.images.push_back({9999, 7, kComputeNoCounter});  // no such buffer
    device->UpdateComputeResources(resources);
    device->DispatchComputeProgram(handle, 4, 2, -1);
    EXPECT_EQ(device->GetOpenComputeEncoder(), nullptr);

    const MTLComputePassRecord& pass = *commandBuffer->computePass(0);
    EXPECT_TRUE(pass.ended);
    ASSERT_EQ(pass.dispatches.size(), 1u);
    const MTLDispatchRecord& dispatch = pass.dispatches[0];
    EXPECT_EQ(dispatch.state.pipeline, AsComputeProgramMetal(handle)->pipeline);
    EXPECT_EQ(dispatch.threadgroups.width, 4u);
    EXPECT_EQ(dispatch.threadgroups.height, 2u);
    EXPECT_EQ(dispatch.threadgroups.depth, 0u);  // a negative count dispatches no group
    EXPECT_EQ(dispatch.threadsPerThreadgroup.width, 8u);
    EXPECT_EQ(dispatch.threadsPerThreadgroup.height, 4u);
    EXPECT_EQ(dispatch.state.textures[2], sampled);
    EXPECT_NE(dispatch.state.samplers[1], nullptr);
    EXPECT_EQ(dispatch.state.textures[4], written);
    EXPECT_EQ(dispatch.state.textures[5], nullptr);
    EXPECT_EQ(dispatch.state.buffers[1], static_cast<BufferMetal*>(input)->GetNativeBuffer());
    EXPECT_EQ(dispatch.state.bufferOffsets[1], DataOffsetOf(input));
    EXPECT_EQ(dispatch.state.buffers[6], static_cast<BufferMetal*>(output)->GetNativeBuffer());
    EXPECT_EQ(dispatch.state.buffers[7], nullptr);
    // The written buffer waits for this command buffer; the read one for nothing.
    EXPECT_EQ(static_cast<BufferMetal*>(output)->GetLastContentWriter(), commandBuffer);
    EXPECT_EQ(static_cast<BufferMetal*>(input)->GetLastContentWriter(), nullptr);
    // The bound constant buffer holds the bytes at its offset in the data.
    ASSERT_NE(dispatch.state.buffers[3], nullptr);
    float bound[4];
    memcpy(bound, static_cast<const uint8_t*>(dispatch.state.buffers[3]->contents()) + dispatch.state.bufferOffsets[3], sizeof(bound));
    EXPECT_EQ(memcmp(bound, constants + 4, sizeof(bound)), 0);

    // A second dispatch without the program set again opens an encoder on the early compute
    // command buffer, which runs before the current one.
    device->DispatchComputeProgram(handle, 1, 1, 1);
    MTLCommandBuffer* earlyBuffer = device->GetEarlyComputeCommandBuffer();
    ASSERT_NE(earlyBuffer, nullptr);
    earlyBuffer->retain();
    ASSERT_EQ(earlyBuffer->computePasses().size(), 1u);
    ASSERT_EQ(earlyBuffer->computePass(0)->dispatches.size(), 1u);
    EXPECT_EQ(earlyBuffer->computePass(0)->dispatches[0].state.pipeline, AsComputeProgramMetal(handle)->pipeline);
    commandBuffer->retain();
    device->Flush();
    commandBuffer->waitUntilCompleted();
    EXPECT_EQ(device->GetEarlyComputeCommandBuffer(), nullptr);
    EXPECT_EQ(earlyBuffer->status(), MTLCommandBufferStatusCompleted);
    EXPECT_LT(earlyBuffer->executionOrder(), commandBuffer->executionOrder());
    earlyBuffer->release();
    commandBuffer->release();

    // A null program does nothing.
    device->SetComputeProgram(nullptr);
    device->DispatchComputeProgram(nullptr, 1, 1, 1);
    EXPECT_EQ(device->GetOpenComputeEncoder(), nullptr);
    device->DeleteBuffer(input);
    device->DeleteBuffer(output);
    device->DestroyComputeProgram(handle);
    DeleteTextureRecord(sampledID);
    DeleteTextureRecord(writtenID);
    sampled->release();
    written->release();
}

TEST_F(MetalCompute, IndirectDispatchesReadThreeCountsInsideTheirBuffer)
{
    device->BeginFrame();
    ComputeProgram* handle = Create(Blob(kKernelSource, 2, 2, 2));
    GfxBuffer* arguments = NewComputeBuffer(9501, 32);
    const uint32_t counts[4] = {0, 5, 6, 7};
    device->SetComputeBufferData(arguments, counts, sizeof(counts), 0);

    device->SetComputeProgram(handle);
    device->DispatchComputeProgramIndirect(handle, arguments, 4);
    const MTLComputePassRecord* pass = device->GetCommandBuffer()->computePass(0);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->dispatches.size(), 1u);
    EXPECT_EQ(pass->dispatches[0].indirectBuffer, static_cast<BufferMetal*>(arguments)->GetNativeBuffer());
    EXPECT_EQ(pass->dispatches[0].indirectBufferOffset, DataOffsetOf(arguments) + 4);
    EXPECT_EQ(pass->dispatches[0].threadsPerThreadgroup.depth, 2u);

    // Without indirect arguments the counts are read on the CPU as the call is made.
    GraphicsCaps::Instance().metalHasIndirectArguments = false;
    device->SetComputeProgram(handle);
    device->DispatchComputeProgramIndirect(handle, arguments, 4);
    const uint32_t later[4] = {9, 9, 9, 9};
    device->SetComputeBufferData(arguments, later, sizeof(later), 0);
    pass = device->GetCommandBuffer()->computePasses().back();
    ASSERT_EQ(pass->dispatches.size(), 1u);
    EXPECT_EQ(pass->dispatches[0].indirectBuffer, nullptr);
    EXPECT_EQ(pass->dispatches[0].threadgroups.width, 5u);
    EXPECT_EQ(pass->dispatches[0].threadgroups.height, 6u);
    EXPECT_EQ(pass->dispatches[0].threadgroups.depth, 7u);

    // Offsets from scripts whose counts leave the buffer dispatch nothing, in either form.
    for (bool indirect : {false, true})
    {
        GraphicsCaps::Instance().metalHasIndirectArguments = indirect;
        for (uint32_t offset : {21u, 32u, 0xFFFFFFF8u})
        {
            device->SetComputeProgram(handle);
            const size_t before = device->GetCommandBuffer()->computePasses().size();
            LogCapture log;
            device->DispatchComputeProgramIndirect(handle, arguments, offset);
            EXPECT_EQ(log.CountLines("indirect dispatch arguments at offset"), 1) << offset;
            const std::vector<MTLComputePassRecord*>& passes = device->GetCommandBuffer()->computePasses();
            for (size_t i = before - 1; i < passes.size(); ++i)
                EXPECT_TRUE(passes[i]->dispatches.empty()) << offset;
        }
    }
    device->DispatchComputeProgramIndirect(handle, nullptr, 0);
    device->DeleteBuffer(arguments);
    device->DestroyComputeProgram(handle);
}
