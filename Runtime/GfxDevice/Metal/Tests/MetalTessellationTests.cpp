#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalBoundProgramFixture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Tessellated draws: a vertex program with a triangle patch of 3 control points and a patch
// kernel (10 patches a thread group, its stage input from buffer 1 on) runs the kernel on the
// early compute command buffer with its buffers in the Part's order, then draws every instance's
// patches as one instance; without a kernel the factors are constant ones.
namespace
{
using namespace metalsw;

constexpr const char* kPatchSource = "struct main0_in\n{\n    float3 in_POSITION0 [[attribute(0)]];\n};\n"
                                     "kernel void patchKernel(uint id [[thread_position_in_grid]])\n{\n}\n"
                                     "[[patch(triangle, 3)]] vertex main0_out main0(main0_in in [[stage_in]], constant VGlobals& _13 [[buffer(0)]])\n{\n}\n";

class MetalTessellation : public MetalBoundProgramFixture
{
protected:
    void SetUp() override
    {
        MetalBoundProgramFixture::SetUp();
        GfxBufferDesc indexDesc;
        indexDesc.size = 200;
        indexDesc.target = 2;
        indexDesc.stride = 2;
        indices = device->CreateBuffer(indexDesc);
        std::vector<uint16_t> values(100);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = uint16_t(i % 3);
        device->UpdateBuffer(indices, values.data(), 0);
        device->BeginFrame();
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        device->SetRasterState(device->CreateRasterState(GfxRasterState()));
        device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    }
    void TearDown() override
    {
        if (device != nullptr)
            device->DeleteBuffer(indices);
        MetalBoundProgramFixture::TearDown();
    }
    // The fixture's vertex program replaced by a patch program of the source.
    void UsePatchProgram(const std::string& source, int32_t attribute = 0)
    {
        vertex = std::make_unique<GpuProgramMetal>();
        ASSERT_TRUE(vertex->CreateFromSource(1, source.c_str(), source.size(), "main0"));
        vertex->m_VertexInputWord = 1;
        vertex->m_VertexInputs[0] = attribute;
        vertex->m_PatchKernelBufferIndex = 1;
        Bind();
    }
    void Draw(const DrawBuffersRange& range, bool indexed)
    {
        VertexStreamSource stream;
        stream.buffer = positions;
        stream.stride = 12;
        device->DrawBuffers(indexed ? indices : nullptr, &stream, 1, &range, 1, declaration, 1);
    }
    static DrawBuffersRange Range(uint32_t indexCount, uint32_t vertexCount, uint32_t firstVertex, uint32_t instances)
    {
        DrawBuffersRange range;
        range.topology = 0;
        range.indexCount = indexCount;
        range.vertexCount = vertexCount;
        range.firstVertex = firstVertex;
        range.instanceCount = instances;
        return range;
    }
    const MTLDrawRecord* LastPatchDraw()
    {
        const std::vector<MTLDrawRecord>& draws = Pass().draws;
        return !draws.empty() && draws.back().patches ? &draws.back() : nullptr;
    }
    const MTLDispatchRecord* LastDispatch()
    {
        MTLCommandBuffer* early = device->GetEarlyComputeCommandBuffer();
        if (early == nullptr || early->computePasses().empty() || early->computePasses().back()->dispatches.empty())
            return nullptr;
        return &early->computePasses().back()->dispatches.back();
    }

    GfxBuffer* indices = nullptr;
};
}

TEST_F(MetalTessellation, TheKernelRunsFirstOnTheEarlyBufferAndEveryInstancesPatchesDrawAsOne)
{
    UsePatchProgram(kPatchSource);
    EXPECT_EQ(vertex->m_PatchesPerThreadGroup, 10);
    DrawBuffersRange range = Range(96, 0, 0, 2);
    range.baseInstance = 3;
    range.baseVertex = 2;
    range.firstIndexByte = 8;
    const int drawsBefore = device->GetFrameStats().drawCalls;
    Draw(range, true);

    // 96 indices of 3 control points: 32 patches an instance, 64 in one patch draw.
    const MTLDrawRecord* draw = LastPatchDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->controlPoints, 3u);
    EXPECT_EQ(draw->vertexStart, 0u);
    EXPECT_EQ(draw->count, 64u);
    EXPECT_EQ(draw->instanceCount, 1u);
    EXPECT_EQ(draw->baseInstance, 0u);
    EXPECT_EQ(draw->indexBuffer, nullptr);
    EXPECT_EQ(draw->state.tessellationFactorScale, 1.0f);
    EXPECT_EQ(draw->state.tessellationFactorInstanceStride, 0u);
    ASSERT_NE(draw->state.tessellationFactorBuffer, nullptr);
    EXPECT_EQ(device->GetFrameStats().drawCalls, drawsBefore + 1);

    // The kernel: 4 groups of 30 threads for 10 patches a group, one row a instance.
    const MTLDispatchRecord* dispatch = LastDispatch();
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(dispatch->state.pipeline->computeFunction()->name(), "patchKernel");
    EXPECT_EQ(dispatch->threadgroups.width, 4u);
    EXPECT_EQ(dispatch->threadgroups.height, 2u);
    EXPECT_EQ(dispatch->threadgroups.depth, 1u);
    EXPECT_EQ(dispatch->threadsPerThreadgroup.width, 30u);
    EXPECT_EQ(dispatch->threadsPerThreadgroup.height, 1u);
    EXPECT_EQ(dispatch->state.stageInRegion.origin.y, 3u);
    EXPECT_EQ(dispatch->state.stageInRegion.size.width, 96u);
    EXPECT_EQ(dispatch->state.stageInRegion.size.height, 2u);

    // From B = 1: control points, factors, the patch information, the indices; the stream at 5,
    // the vertex program's constants where its vertex stage reads them.
    const MTLComputeState& state = dispatch->state;
    const uint32_t stride = vertex->m_ControlPointStride;
    ASSERT_NE(stride, 0u);
    EXPECT_EQ(vertex->m_PatchStride, 0u);
    ASSERT_NE(state.buffers[1], nullptr);
    EXPECT_EQ(state.buffers[1], draw->state.buffers[0][1]);  // the render side reads what the kernel writes
    EXPECT_EQ(state.bufferOffsets[1], draw->state.bufferOffsets[0][1]);
    EXPECT_GE(state.buffers[1]->length() - state.bufferOffsets[1], uint64_t(64) * 3 * stride);
    EXPECT_EQ(state.buffers[2], draw->state.tessellationFactorBuffer);
    EXPECT_EQ(state.bufferOffsets[2], draw->state.tessellationFactorOffset);
    uint32_t perInstance = 0;
    uint16_t points = 0;
    ASSERT_NE(state.buffers[3], nullptr);
    memcpy(&perInstance, static_cast<const uint8_t*>(state.buffers[3]->contents()) + state.bufferOffsets[3], 4);
    memcpy(&points, static_cast<const uint8_t*>(state.buffers[3]->contents()) + state.bufferOffsets[3] + 4, 2);
    EXPECT_EQ(perInstance, 32u);
    EXPECT_EQ(points, 3u);
    BufferMetal* indexMetal = static_cast<BufferMetal*>(indices);
    EXPECT_EQ(state.buffers[4], indexMetal->GetNativeBuffer());
    EXPECT_EQ(state.bufferOffsets[4], uint64_t(indexMetal->GetAllocation().offset) + 8);
    BufferMetal* stream = static_cast<BufferMetal*>(positions);
    EXPECT_EQ(state.buffers[5], stream->GetNativeBuffer());
    EXPECT_EQ(state.bufferOffsets[5], uint64_t(stream->GetAllocation().offset) + 2 * 12);
    EXPECT_EQ(state.buffers[0], draw->state.buffers[0][0]);  // VGlobals

    // The kernel's stage input: the position at attribute 0 from buffer 5, one thread a control
    // point through the 16-bit indices at 4.
    const MTLComputePipelineState* pipeline = state.pipeline;
    ASSERT_TRUE(pipeline->hasStageInput);
    EXPECT_EQ(pipeline->attributes[0].format, MTLVertexFormatFloat3);
    EXPECT_EQ(pipeline->attributes[0].bufferIndex, 5u);
    EXPECT_EQ(pipeline->layouts[5].stride, 12u);
    EXPECT_EQ(pipeline->layouts[5].stepFunction, MTLStepFunctionThreadPositionInGridXIndexed);
    EXPECT_EQ(pipeline->indexType, MTLIndexTypeUInt16);
    EXPECT_EQ(pipeline->indexBufferIndex, 4u);

    // The compute work runs before the pass that reads it.
    MTLCommandBuffer* early = Retain(device->GetEarlyComputeCommandBuffer());
    MTLCommandBuffer* current = Retain(device->GetCommandBuffer());
    device->Flush();
    current->waitUntilCompleted();
    EXPECT_LT(early->executionOrder(), current->executionOrder());
    early->release();
    current->release();
}

TEST_F(MetalTessellation, StreamsSitOneLowerWithoutIndicesAndCountsNeverGoBelowZero)
{
    UsePatchProgram(kPatchSource);
    struct Case
    {
        const char* what;
        bool indexed;
        DrawBuffersRange range;
        uint64_t patches;       // in the draw (0: nothing drawn)
        NSUInteger streamAt;    // the vertex stream's compute index
        MTLStepFunction step;
    };
    const Case cases[] = {
        {"indexed", true, Range(9, 0, 0, 1), 3, 5, MTLStepFunctionThreadPositionInGridXIndexed},
        {"not indexed", false, Range(0, 9, 3, 1), 2, 4, MTLStepFunctionThreadPositionInGridX},
        {"first vertex past the count", false, Range(0, 9, 12, 1), 0, 4, MTLStepFunctionThreadPositionInGridX},
        {"fewer indices than a patch", true, Range(2, 0, 0, 4), 0, 5, MTLStepFunctionThreadPositionInGridXIndexed},
    };
    for (const Case& c : cases)
    {
        const size_t drawsBefore = Pass().draws.size();
        Draw(c.range, c.indexed);
        if (c.patches == 0)
        {
            EXPECT_EQ(Pass().draws.size(), drawsBefore) << c.what;
            continue;
        }
        const MTLDrawRecord* draw = LastPatchDraw();
        ASSERT_NE(draw, nullptr) << c.what;
        EXPECT_EQ(draw->count, c.patches) << c.what;
        const MTLDispatchRecord* dispatch = LastDispatch();
        ASSERT_NE(dispatch, nullptr) << c.what;
        EXPECT_EQ(dispatch->state.buffers[c.streamAt], static_cast<BufferMetal*>(positions)->GetNativeBuffer()) << c.what;
        EXPECT_EQ(dispatch->state.pipeline->attributes[0].bufferIndex, c.streamAt) << c.what;
        EXPECT_EQ(dispatch->state.pipeline->layouts[c.streamAt].stepFunction, c.step) << c.what;
    }
}

TEST_F(MetalTessellation, WithoutAKernelPipelineOrKernelThePatchesStillDraw)
{
    // A kernel whose pipeline cannot be made (its attribute lies beyond the slots): no compute
    // pass, the patches still drawn from what the buffers hold.
    UsePatchProgram(kPatchSource, 40);
    {
        LogCapture log;
        Draw(Range(6, 0, 0, 1), true);
        EXPECT_EQ(log.CountLines("stage input reads channel 0 at attribute 40"), 1);
    }
    ASSERT_NE(LastPatchDraw(), nullptr);
    EXPECT_EQ(LastPatchDraw()->count, 2u);
    EXPECT_EQ(LastDispatch(), nullptr);
    // The failed key is kept: the next draw neither tries nor says it again.
    {
        LogCapture log;
        Draw(Range(6, 0, 0, 1), true);
        EXPECT_EQ(log.CountLines("stage input"), 0);
    }

    // No kernel: constant factors of 1 in half floats, four for triangles, six for quads.
    std::string withoutKernel = kPatchSource;
    withoutKernel.replace(withoutKernel.find("patchKernel"), strlen("patchKernel"), "otherKernel");
    UsePatchProgram(withoutKernel);
    for (int topology : {0, 2})
    {
        DrawBuffersRange range = Range(6, 0, 0, 1);
        range.topology = topology;
        Draw(range, true);
        const MTLDrawRecord* draw = LastPatchDraw();
        ASSERT_NE(draw, nullptr);
        const uint8_t* factors = static_cast<const uint8_t*>(draw->state.tessellationFactorBuffer->contents()) + draw->state.tessellationFactorOffset;
        uint16_t values[6];
        memcpy(values, factors, sizeof(values));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(values[i], i < (topology == 2 ? 6 : 4) ? 0x3C00u : 0u) << topology << " " << i;
    }
    EXPECT_EQ(LastDispatch(), nullptr);

    // Buffers past what an allocation holds are refused, not wrapped: 2^36 patches of 3 control
    // points of 16 bytes would be 0 bytes in 32 bits.
    UsePatchProgram(kPatchSource);
    Draw(Range(6, 0, 0, 1), true);
    if (vertex->m_ControlPointStride == 16)
    {
        LogCapture log;
        const size_t before = Pass().draws.size();
        Draw(Range(96, 0, 0, 0x80000000u), true);
        EXPECT_EQ(log.CountLines("the scratch memory for a tessellated draw of 68719476736 patches cannot be had"), 1);
        EXPECT_EQ(Pass().draws.size(), before);
    }
    else
        ADD_FAILURE() << "the control-point stride is " << vertex->m_ControlPointStride;

    // A patch of no control points covers nothing.
    std::string noPoints = kPatchSource;
    noPoints.replace(noPoints.find("triangle, 3"), strlen("triangle, 3"), "triangle");
    UsePatchProgram(noPoints);
    const size_t drawsBefore = Pass().draws.size();
    Draw(Range(96, 0, 0, 2), true);
    EXPECT_EQ(Pass().draws.size(), drawsBefore);
}
