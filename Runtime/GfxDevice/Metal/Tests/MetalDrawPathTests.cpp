/*
 * Draws through a GfxDeviceMetal on a software device and checks what reached the render encoder.
 * A test sets state on the device, calls Draw or one of the device's other draw calls, and reads
 * the recorded pipeline, buffers, offsets and counts back through Pass(). The base fixture
 * supplies the device, programs and positions; SetUp here adds an index buffer, an open frame and
 * default states, so each test changes only what it is about. The dynamic buffer tests reuse all
 * this and draw chunks acquired from the device.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalBoundProgramFixture.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace metalsw;

namespace
{
// The shared bound program and positions, an index buffer of a quad's 8 indices, the frame begun
// with default states, and the draw's record read back from the pass.
class MetalDrawPath : public MetalBoundProgramFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the device that everything below uses.
        MetalBoundProgramFixture::SetUp();
        GfxBufferDesc indexDesc;
        // 8 indices of 2 bytes each; the stride of 2 is what makes the draws use 16-bit indices.
        indexDesc.size = 16;
        indexDesc.target = 2;
        indexDesc.stride = 2;
        indices = device->CreateBuffer(indexDesc);
        // No index is above 2, so the indexed draws stay within the 3 vertices their ranges name.
        const uint16_t quad[8] = {0, 1, 2, 2, 0, 1, 2, 0};
        device->UpdateBuffer(indices, quad, 0);
        // The states and programs are set inside the frame, and all of them are in place before a
        // test's first draw.
        device->BeginFrame();
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        device->SetRasterState(device->CreateRasterState(GfxRasterState()));
        device->SetDepthState(device->CreateDepthState(GfxDepthState()));
        device->SetStencilState(device->CreateStencilState(GfxStencilState()), 0);
        Bind();
    }
    void TearDown() override
    {
        // The base TearDown deletes the device, so the buffer has to go first. The device is null
        // when SetUp failed.
        if (device != nullptr)
            device->DeleteBuffer(indices);
        MetalBoundProgramFixture::TearDown();
    }
    // One DrawBuffers call for all the ranges. The stride of 12 is the three floats of a position;
    // without indexed, the ranges' index counts play no part.
    void Draw(std::vector<DrawBuffersRange> ranges, bool indexed = false)
    {
        VertexStreamSource stream;
        stream.buffer = positions;
        stream.stride = 12;
        device->DrawBuffers(indexed ? indices : nullptr, &stream, 1, ranges.data(), int(ranges.size()), declaration, 1);
    }
    // vertexCount is what a draw without indices uses and indexCount what an indexed one uses:
    // Range(0, 3) draws 3 vertices, while Range(0, 3, 0, 6) with an index buffer draws 6 indices.
    static DrawBuffersRange Range(int topology, uint32_t vertices, uint32_t baseVertex = 0, uint32_t indexCount = 0)
    {
        DrawBuffersRange range;
        range.topology = topology;
        range.vertexCount = vertices;
        range.baseVertex = baseVertex;
        range.indexCount = indexCount;
        return range;
    }
    // Needs at least one draw in the pass, as back() on an empty vector is undefined. The
    // reference points into that vector, and a later draw can invalidate it.
    const MTLDrawRecord& LastDraw() { return Pass().draws.back(); }
    // Matches by prefix, so "setVertexBuffer" also counts calls with longer names that begin that
    // way, such as setVertexBufferOffset.
    int CountCalls(const std::string& prefix)
    {
        int count = 0;
        for (const std::string& call : Pass().calls)
            count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

    GfxBuffer* indices = nullptr;
};
}

TEST_F(MetalDrawPath, ADrawSendsItsPipelineStreamsAndTheMatricesTheTestMultiplies)
{
    Matrix4x4f world, view, projection;
    for (int i = 0; i < 16; ++i)
    {
        // The three patterns differ, so swapped matrices or a transposed one would show. All
        // values are multiples of a quarter, which a float holds exactly, so the world matrix can
        // be compared with EXPECT_EQ.
        world.m_Data[i] = float((i * 7) % 5) - 1.5f;
        view.m_Data[i] = float((i * 3) % 7) * 0.25f;
        projection.m_Data[i] = float((i * 5) % 3) + 0.5f;
    }
    // A new view resets the world matrix: the world comes last.
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
    device->UpdateViewProjectionMatrix();
    device->SetWorldMatrix(world);
    Draw({Range(0, 3)});
    const MTLDrawRecord& draw = LastDraw();
    EXPECT_EQ(draw.primitive, MTLPrimitiveTypeTriangle);
    EXPECT_EQ(draw.count, 3u);
    const auto* pipeline = dynamic_cast<const MTLRenderPipelineState*>(draw.state.pipeline);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->attributes[0].format, MTLVertexFormatFloat3);
    EXPECT_EQ(pipeline->attributes[0].bufferIndex, 1u) << "the stream follows the program's buffer 0";
    ASSERT_NE(draw.state.buffers[0][1], nullptr);
    ASSERT_NE(draw.state.buffers[0][0], nullptr);

    // The constant bytes: the world matrix, then projection (reversed depth: z' = -z/2 + w/2) times view.
    Matrix4x4f reversed = projection;
    // Matrices are stored by column, so row r of column c is at c * 4 + r; this rewrites row 2
    // from rows 2 and 3. For column 0 the projection holds 1.5 and 0.5 there, which gives -0.75 +
    // 0.25 = -0.5.
    for (int c = 0; c < 4; ++c)
        reversed.m_Data[c * 4 + 2] = -0.5f * projection.m_Data[c * 4 + 2] + 0.5f * projection.m_Data[c * 4 + 3];
    float expected[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0;
            // Row r of the reversed projection times column c of the view. Multiplied by hand, the
            // expected matrix does not depend on the device's own product.
            for (int k = 0; k < 4; ++k)
                sum += reversed.m_Data[k * 4 + r] * view.m_Data[c * 4 + k];
            expected[c * 4 + r] = sum;
        }
    // The constants start at the bound offset, not at the start of the buffer. From there the
    // world matrix takes bytes 0 to 63, view-projection 64 to 127 and the colour 128 to 143.
    const uint8_t* bytes = static_cast<const uint8_t*>(draw.state.buffers[0][0]->contents()) + draw.state.bufferOffsets[0][0];
    float stored[16];
    memcpy(stored, bytes, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], world.m_Data[i]) << i;
    float vp[16];
    memcpy(vp, bytes + 64, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(vp[i], expected[i], 1e-4f) << i;
    float color[4];
    memcpy(color, bytes + 128, 16);
    EXPECT_EQ(color[2], 0.75f);

    // The same state again: no second pipeline set, no copy of the unchanged constants.
    const uint64_t copies = device->GetConstantBufferSet().GetCopyCount();
    Draw({Range(0, 3)});
    EXPECT_EQ(device->GetPipelineSetCount(), 1);
    EXPECT_EQ(CountCalls("setRenderPipelineState"), 1);
    EXPECT_EQ(device->GetConstantBufferSet().GetCopyCount(), copies);
    EXPECT_EQ(vertex->GetPipelineCount(), 1u);
}

// With reversed depth nearer means greater, so a less comparison has to reach the encoder as
// greater and both depth biases have to change sign.
TEST_F(MetalDrawPath, TheDepthCompareIsMirroredAndTheCullFollowsTheTable)
{
    GfxDepthState less;
    less.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(less));
    Draw({Range(0, 3)});
    ASSERT_NE(LastDraw().state.depthStencil, nullptr);
    EXPECT_EQ(LastDraw().state.depthStencil->depthCompareFunction, MTLCompareFunctionGreater);

    GfxRasterState back;
    back.cullMode = 2;
    back.depthBias = 2;
    back.slopeScaledDepthBias = 1.5f;
    device->SetRasterState(device->CreateRasterState(back));
    struct Case
    {
        bool inverted, userBackface;
        MTLCullMode cull;
    };
    // The cull mode stays back when the two flags agree and becomes front when exactly one of them
    // is set: two inversions cancel out.
    const Case cases[] = {{false, false, MTLCullModeBack}, {true, true, MTLCullModeBack}, {true, false, MTLCullModeFront}, {false, true, MTLCullModeFront}};
    for (const Case& c : cases)
    {
        // Only the flags change between these draws; the raster state stays set, so the cull mode
        // has to be worked out anew from both.
        device->SetInvertFrontFace(c.inverted);
        device->SetUserBackfaceMode(c.userBackface);
        Draw({Range(0, 3)});
        EXPECT_EQ(LastDraw().state.cullMode, c.cull) << c.inverted << c.userBackface;
        EXPECT_EQ(LastDraw().state.depthBias, -2.0f) << "negated";
        EXPECT_EQ(LastDraw().state.slopeScale, -1.5f);
    }
    // The forced mode 0 wins over the back culling of the raster state that is still set.
    device->SetForceCullMode(0);
    Draw({Range(0, 3)});
    EXPECT_EQ(LastDraw().state.cullMode, MTLCullModeNone);
}

TEST_F(MetalDrawPath, ANewStencilReferenceReachesTheNextDrawAndNoDepthTargetGetsNoDepthState)
{
    const DeviceStencilState* stencil = device->CreateStencilState(GfxStencilState());
    device->SetStencilState(stencil, 3);
    Draw({Range(0, 3)});
    EXPECT_EQ(LastDraw().state.stencilFrontReference, 3u);
    // The same state object with another reference: comparing the state pointer alone would miss
    // this change and leave 3 in the encoder.
    device->SetStencilState(stencil, 7);
    Draw({Range(0, 3)});
    EXPECT_EQ(LastDraw().state.stencilFrontReference, 7u);

    RenderSurfaceBase* target = device->CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, 0, 0, 0);
    RenderTargetSetup setup;
    // Zeroing leaves setup.depth null, which is the case under test.
    memset(&setup, 0, sizeof(setup));
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    Bind();
    Draw({Range(0, 3)});
    EXPECT_EQ(LastDraw().state.depthStencil, nullptr);
    // The new targets have a pass of their own, so the count does not include the depth state set
    // for the back buffer.
    EXPECT_EQ(CountCalls("setDepthStencilState"), 0);
    // Destroyed while its pass is open: the pass ends first and the targets are the back
    // buffer's again, so nothing reads the surface afterwards.
    device->DestroyRenderSurface(&target);
    EXPECT_EQ(device->GetCurrentTargets().color[0], device->GetBackBufferColorSurface());
}

TEST_F(MetalDrawPath, RangesRebindStreamsOnlyForANewBaseVertexAndCountTheirPrimitives)
{
    // A copy, not a reference, because the device goes on counting in its own record.
    const GfxDeviceStats before = device->GetFrameStats();
    Draw({Range(0, 3, 0), Range(0, 3, 0), Range(0, 3, 1)});
    EXPECT_EQ(CountCalls("setVertexBuffer"), 3) << "the constants, the first range's stream, the stream again for base vertex 1";
    EXPECT_EQ(Pass().draws.size(), 3u);
    // One base vertex further is one stride further: 1 * 12 bytes.
    EXPECT_EQ(Pass().draws[2].state.bufferOffsets[0][1] - Pass().draws[0].state.bufferOffsets[0][1], 12u);
    const GfxDeviceStats after = device->GetFrameStats();
    EXPECT_EQ(after.drawCalls - before.drawCalls, 3);
    // Three ranges given in one call are three draw calls but a single batch.
    EXPECT_EQ(after.batches - before.batches, 1);
    EXPECT_EQ(after.primitives - before.primitives, 3);

    struct Case
    {
        int topology;
        uint32_t count;
        int64_t primitives;
    };
    // Counts too small for a primitive must give 0 and not wrap below it: topology 1 makes 3
    // primitives of 5 indices but none of 1, and topology 4 none of 0. For topology 2, 8 indices
    // count as 4 primitives. No count exceeds the 8 indices in the buffer.
    const Case cases[] = {{2, 8, 4}, {1, 1, 0}, {4, 0, 0}, {1, 5, 3}, {3, 6, 3}, {5, 4, 4}};
    for (const Case& c : cases)
    {
        const int64_t start = device->GetFrameStats().primitives;
        Draw({Range(c.topology, 3, 0, c.count)}, true);
        EXPECT_EQ(device->GetFrameStats().primitives - start, c.primitives) << c.topology << " " << c.count;
    }
    EXPECT_TRUE(LastDraw().indexed);
    EXPECT_EQ(LastDraw().indexType, MTLIndexTypeUInt16);
}

TEST_F(MetalDrawPath, IndirectCountsAreReadOnTheCpuAndNeverPastTheirBuffer)
{
    // With the flag off the device reads the argument words itself and issues a plain draw with
    // them. The caps are global; the fixture restores them after the test.
    GraphicsCaps::Instance().metalHasIndirectArguments = false;
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = 0x04;
    GfxBuffer* args = device->CreateBuffer(desc);
    // Vertex count, instance count and first vertex come first, as the three checks after the draw
    // show.
    const uint32_t words[4] = {6, 2, 1, 0};
    device->UpdateBuffer(args, nullptr, 0);
    device->SetComputeBufferData(args, words, sizeof(words), 0);
    VertexStreamSource stream;
    stream.buffer = positions;
    stream.stride = 12;
    device->DrawBuffersIndirect(nullptr, &stream, 1, 0, args, 0, declaration, 1);
    EXPECT_EQ(LastDraw().count, 6u);
    EXPECT_EQ(LastDraw().instanceCount, 2u);
    EXPECT_EQ(LastDraw().vertexStart, 1u);
    const size_t draws = Pass().draws.size();
    LogCapture capture;
    // Both calls run past the 16 bytes. A draw without indices reads four words, so offset 8 would
    // end at 24; an indexed one reads five, so offset 4 would end at 24 as well. Each has to log
    // an error and draw nothing.
    device->DrawBuffersIndirect(nullptr, &stream, 1, 0, args, 8, declaration, 1);
    device->DrawBuffersIndirect(indices, &stream, 1, 0, args, 4, declaration, 1);
    EXPECT_EQ(Pass().draws.size(), draws);
    EXPECT_EQ(CountOccurrences(capture.Text(), "leave their buffer"), 2);

    // With the flag on the argument buffer itself goes to the encoder, so the record names it.
    GraphicsCaps::Instance().metalHasIndirectArguments = true;
    device->DrawBuffersIndirect(nullptr, &stream, 1, 0, args, 0, declaration, 1);
    EXPECT_NE(LastDraw().indirectBuffer, nullptr);
    device->DeleteBuffer(args);
}

TEST_F(MetalDrawPath, ProceduralDrawsAndAFailedPipelineDrawNothingTheyShouldNot)
{
    // An instance count of 0 draws one instance.
    device->DrawProcedural(0, 6, 0);
    EXPECT_EQ(LastDraw().count, 6u);
    EXPECT_EQ(LastDraw().instanceCount, 1u);
    device->SetSinglePassStereoMode(2);
    device->DrawProcedural(0, 6, 3);
    EXPECT_EQ(LastDraw().instanceCount, 6u) << "instanced stereo doubles the instances";
    device->SetSinglePassStereoMode(0);

    GpuProgramMetal misnamed;
    EXPECT_FALSE(misnamed.CreateFromSource(2, kTestFragmentSource, strlen(kTestFragmentSource), "other"));
    // Creating this program failed, yet it is bound, so the draw below finds no usable pipeline.
    // It has to be dropped whole: no record in the pass and nothing added to the statistics.
    Bind(&misnamed);
    const size_t draws = Pass().draws.size();
    const GfxDeviceStats before = device->GetFrameStats();
    {
        LogCapture quiet;
        Draw({Range(0, 3)});
    }
    EXPECT_EQ(Pass().draws.size(), draws);
    EXPECT_EQ(device->GetFrameStats().drawCalls, before.drawCalls);
    EXPECT_EQ(device->GetFrameStats().primitives, before.primitives);
}

namespace
{
// Chunks of the device's dynamic buffer drawn with the programs bound.
class MetalDynamicVBOTest : public MetalDrawPath
{
protected:
    // The device's own buffer, so its chunks land in the same pass that LastDraw() reads.
    DynamicVBO& Buffer() { return device->GetDynamicVBO(); }
    // A chunk of count vertices of the stride (and indices when asked), filled with bytes of its
    // number, committed and submitted.
    bool Submit(uint32_t stride, uint32_t count, uint32_t indexCount, DynamicVBOChunkHandle& handle)
    {
        // On failure nothing is written, committed or submitted, and the caller sees false. The 2
        // is the index size in bytes and matches the uint16_t writes below.
        if (!Buffer().AcquireChunk(stride, count, 2, indexCount, kDynamicVBOTriangles, handle))
            return false;
        // The vertex memory is written between acquiring and committing the chunk. The cast makes
        // the product size_t, so it does not overflow 32 bits.
        memset(handle.vertexPointer, 0x5A, size_t(stride) * count);
        if (indexCount != 0)
            for (uint32_t i = 0; i < indexCount; ++i)
                static_cast<uint16_t*>(handle.indexPointer)[i] = uint16_t(i % count);
        Buffer().CommitChunk(handle, count, indexCount);
        Buffer().SubmitChunk(handle, declaration, nullptr, 0);
        return true;
    }
};
}

TEST_F(MetalDynamicVBOTest, ChunksDrawFromScratchMemoryAtWholeVertices)
{
    DynamicVBOChunkHandle first;
    ASSERT_TRUE(Submit(12, 3, 0, first));
    // A copy, because the next Submit adds to the vector that LastDraw() refers into.
    const MTLDrawRecord plain = LastDraw();
    EXPECT_FALSE(plain.indexed) << "a chunk without indices draws its vertices";
    EXPECT_EQ(plain.count, 3u);
    // A stride of 20 after 36 bytes: the chunk starts on a whole vertex of its own stride.
    DynamicVBOChunkHandle second;
    ASSERT_TRUE(Submit(20, 4, 6, second));
    const MTLDrawRecord& indexed = LastDraw();
    EXPECT_TRUE(indexed.indexed);
    EXPECT_EQ(indexed.count, 6u);
    ASSERT_NE(indexed.state.buffers[0][1], nullptr);
    const NSUInteger offset = indexed.state.bufferOffsets[0][1];
    // The offset has to suit the stride: 36 would fall inside a vertex of 20 bytes, while 40 is
    // the start of one.
    EXPECT_EQ(offset % 20, 0u);
    const uint8_t* bytes = static_cast<const uint8_t*>(indexed.state.buffers[0][1]->contents()) + offset;
    EXPECT_EQ(bytes[0], 0x5A);
    // The last byte of the chunk: 4 vertices of 20 bytes end at byte 79.
    EXPECT_EQ(bytes[79], 0x5A);
    const uint16_t* drawnIndices = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(indexed.indexBuffer->contents()) + indexed.indexBufferOffset);
    // The sixth index is 5 % 4 = 1.
    EXPECT_EQ(drawnIndices[5], 1);
}

TEST_F(MetalDynamicVBOTest, ChunksCountTheirVertexAndIndexSpaceAsUploads)
{
    // Drops what SetUp has counted, so the totals below are the two chunks' alone.
    device->ResetFrameStats();
    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(Submit(12, 3, 0, plain));
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(Submit(20, 4, 6, indexed));
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(stats.vertexBufferUploads, 2);
    // 36 + 80 = 116 bytes over two uploads. The first chunk has no indices, so it adds nothing to
    // the index counters below.
    EXPECT_EQ(stats.vertexBufferUploadBytes, 12 * 3 + 20 * 4);
    EXPECT_EQ(stats.indexBufferUploads, 1);
    EXPECT_EQ(stats.indexBufferUploadBytes, 6 * 2);
}

TEST_F(MetalDynamicVBOTest, RecordsRestartEachFrameAndStaleHandlesDrawNothing)
{
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(Submit(12, 3, 0, handle));
    auto& metal = static_cast<MetalDynamicVBO&>(Buffer());
    EXPECT_GE(metal.GetRecordCount(), 1u);
    // Empties the chunk records, while the handle still carries the index it was given before.
    Buffer().NewFrame(7);
    EXPECT_EQ(metal.GetRecordCount(), 0u);
    const size_t draws = Pass().draws.size();
    // The old handle's index lies outside the emptied list: no record, no draw.
    EXPECT_EQ(metal.GetChunkRecord(handle, false), nullptr);
    Buffer().SubmitChunk(handle, declaration, nullptr, 0);
    EXPECT_EQ(Pass().draws.size(), draws);
}

TEST_F(MetalDynamicVBOTest, AChunkTheScratchMemoryCannotHoldFails)
{
    DynamicVBOChunkHandle handle;
    metalsw::MTLDeviceProbes probes;
    // Buffers are limited to 1 MiB, and the chunk asked for below needs 64 * 2^20 bytes, which is
    // 64 MiB.
    probes.maxBufferLength = 1 << 20;
    SetDeviceProbes(probes);
    MTLDevice* small = MTLCreateSystemDefaultDevice();
    // The small device takes the place of the shell's for new buffers. Release then gives back
    // only the reference from the create call, so the device lives on through the one kept by
    // SetMetalDevice.
    SetMetalDevice(small);
    Release(small);
    LogCapture quiet;
    EXPECT_FALSE(Buffer().AcquireChunk(64, 1 << 20, 0, 0, kDynamicVBOTriangles, handle));
    EXPECT_EQ(handle.vertexPointer, nullptr);
    ResetDeviceProbes();
}

TEST_F(MetalDrawPath, SheetValuesReachTheBoundProgramsConstantBuffer)
{
    // SetUp bound the programs before this layout existed, so they are bound again once it is
    // prepared.
    ASSERT_TRUE(vertexParams.PrepareLayout());
    Bind();
    ShaderPropertySheet sheet;
    FastPropertyName color;
    FastPropertyName::InitByName(color, "_Color");
    sheet.SetVector(color, Vector4f(0.125f, 0.25f, 0.5f, 1.0f), 0);
    device->SetShaderProperties(sheet);
    Draw({Range(0, 3)});
    const MTLDrawRecord& draw = LastDraw();
    ASSERT_NE(draw.state.buffers[0][0], nullptr);
    float stored[4];
    memcpy(stored, static_cast<const uint8_t*>(draw.state.buffers[0][0]->contents()) + draw.state.bufferOffsets[0][0] + 128, 16);
    // The colour sits at byte 128, after the two matrices. Without a sheet its third component is
    // 0.75, as the first draw test shows, so the 0.5 below can only come from the sheet.
    EXPECT_EQ(stored[0], 0.125f);
    EXPECT_EQ(stored[2], 0.5f);
}

// A buffer named by its id takes the bytes where the bound programs read it (only as far as it
// goes); a name they do not list, or no bytes, changes nothing.
TEST_F(MetalDrawPath, AConstantBufferUpdatedByNameReachesTheNextDraw)
{
    ASSERT_TRUE(vertexParams.PrepareLayout());
    Bind();
    // 40 floats are 160 bytes, 16 more than the block of 144, so the update also covers the case
    // of too much data.
    float values[40];
    for (int i = 0; i < 40; ++i)
        values[i] = float(i) + 0.5f;
    FastPropertyName name, other;
    FastPropertyName::InitByName(name, "VGlobals");
    FastPropertyName::InitByName(other, "NotListedGlobals");
    // Neither this call nor the next may change the block: the first names a buffer the programs
    // do not list, the second brings no bytes.
    device->UpdateConstantBuffer(other.index, values, 16);
    device->UpdateConstantBuffer(name.index, nullptr, 16);
    device->UpdateConstantBuffer(name.index, values, int(sizeof(values)));
    device->SetWorldMatrix(Matrix4x4f::identity);
    Draw({Range(0, 3)});
    const MTLDrawRecord& draw = LastDraw();
    ASSERT_NE(draw.state.buffers[0][0], nullptr);
    float stored[36];
    memcpy(stored, static_cast<const uint8_t*>(draw.state.buffers[0][0]->contents()) + draw.state.bufferOffsets[0][0], sizeof(stored));
    // The colour past the matrices is the update's; the draw writes its own world matrix at 0.
    for (int i = 32; i < 36; ++i)
        EXPECT_EQ(stored[i], values[i]) << i;
}

// A buffer given a new size by its name id holds that many bytes from the next draw on (an
// update fills all of them, laid out again in a new copy), keeping its key; an unlisted id
// changes nothing and a size below 0 is refused with an error.
TEST_F(MetalDrawPath, ConstantBuffersResizedByNameHoldTheirNewSizeFromTheNextDraw)
{
    ASSERT_TRUE(vertexParams.PrepareLayout());
    Bind();
    FastPropertyName name, other;
    FastPropertyName::InitByName(name, "VGlobals");
    FastPropertyName::InitByName(other, "NotListedGlobals");
    ConstantBufferSetMetal& set = device->GetConstantBufferSet();
    // With a single entry, index 0 below is sure to be VGlobals.
    ASSERT_EQ(set.GetEntryCount(), 1u);
    const uint64_t key = set.GetEntry(0).key;
    {
        LogCapture log;
        const int ids[2] = {name.index, other.index};
        // One call with both bad cases: the listed buffer gets a size below 0 and the unlisted one
        // a valid size. Only the first is an error, so one line is logged.
        const int refused[2] = {-4, 64};
        device->SetConstantBuffers(2, ids, refused);
        EXPECT_EQ(log.CountLines("cannot take -4 bytes"), 1);
        EXPECT_EQ(set.GetEntry(0).size, 144u);
        // Without a size array the call changes nothing.
        device->SetConstantBuffers(1, ids, nullptr);
        EXPECT_EQ(set.GetEntry(0).size, 144u);
    }
    const int ids[1] = {name.index};
    const int sizes[1] = {512};
    device->SetConstantBuffers(1, ids, sizes);
    EXPECT_EQ(set.GetEntry(0).size, 512u);
    EXPECT_EQ(set.GetEntry(0).key, key);
    // The new size is recorded at once, but the block is only marked here; the next draw lays it
    // out, which is why copySize is checked after it.
    EXPECT_EQ(set.GetBlock(0).state, int(ConstantBufferSetMetal::kLayoutNeeded));
    // 128 floats fill the new 512 bytes exactly.
    float values[128];
    for (int i = 0; i < 128; ++i)
        values[i] = float(i) + 0.25f;
    device->UpdateConstantBuffer(name.index, values, int(sizeof(values)));
    Draw({Range(0, 3)});
    const MTLDrawRecord& draw = LastDraw();
    ASSERT_NE(draw.state.buffers[0][0], nullptr);
    float stored[128];
    memcpy(stored, static_cast<const uint8_t*>(draw.state.buffers[0][0]->contents()) + draw.state.bufferOffsets[0][0], sizeof(stored));
    // Past the declared 144 bytes (36 floats) the update's values stand.
    for (int i = 36; i < 128; ++i)
        ASSERT_EQ(stored[i], values[i]) << i;
    EXPECT_EQ(set.GetBlock(0).copySize, 512u);
}

// Side-by-side stereo draws once per eye: each draw's eye-index buffer holds its eye and its
// stereo globals the per-eye image the stereo support keeps; a draw outside stereo reads eye 0
// and the shared image.
TEST_F(MetalDrawPath, StereoDrawsGiveEachEyeItsIndexAndItsImage)
{
    // The two buffers take vertex indices 1 and 2, where check reads them, so the vertex stream
    // cannot sit at index 1 as it does in the other tests.
    vertexParams.AddConstantBuffer("ZelkoStereoGlobals", 1088, 1, 0);
    vertexParams.AddConstantBuffer("ZelkoStereoEyeIndex", 16, 2, 0);
    ASSERT_TRUE(vertexParams.PrepareLayout());
    Bind();
    Matrix4x4f left, right;
    left.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    right.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    device->SetSinglePassStereoMode(1);
    device->SetStereoMatrix(0, kStereoMatrixView, left);
    device->SetStereoMatrix(1, kStereoMatrixView, right);
    // Image 1 is the per-eye image and image 0 the shared one. A failed ASSERT in here leaves only
    // the lambda, and the test goes on with the next check.
    auto check = [&](const MTLDrawRecord& draw, int eye, int image) {
        SCOPED_TRACE("eye " + std::to_string(eye));
        ASSERT_NE(draw.state.buffers[0][1], nullptr);
        ASSERT_NE(draw.state.buffers[0][2], nullptr);
        int32_t index = -1;
        memcpy(&index, static_cast<const uint8_t*>(draw.state.buffers[0][2]->contents()) + draw.state.bufferOffsets[0][2], 4);
        EXPECT_EQ(index, eye);
        const uint8_t* globals = static_cast<const uint8_t*>(draw.state.buffers[0][1]->contents()) + draw.state.bufferOffsets[0][1];
        int wrong = 0;
        // Compares all 272 floats of the block and reports one count of mismatches instead of a
        // failure for each.
        for (int offset = 0; offset < 1088; offset += 4)
        {
            float value;
            memcpy(&value, globals + offset, 4);
            wrong += value != device->GetSinglePassStereo().GetImageValue(image, offset) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
    };
    const size_t before = Pass().draws.size();
    Draw({Range(0, 3)});
    // One range gives two draws in side-by-side mode, the left eye's first. Both read image 1, so
    // only the eye index tells them apart.
    ASSERT_EQ(Pass().draws.size(), before + 2);
    check(Pass().draws[before], 0, 1);
    check(Pass().draws[before + 1], 1, 1);
    // The per-eye image's scale-offset (each eye's half) differs from the shared one's (the whole).
    EXPECT_EQ(device->GetSinglePassStereo().GetImageValue(1, kStereoImageScaleOffset), 0.5f);
    EXPECT_EQ(device->GetSinglePassStereo().GetImageValue(0, kStereoImageScaleOffset), 1.0f);
    device->SetSinglePassStereoMode(0);
    Draw({Range(0, 3)});
    check(LastDraw(), 0, 0);
}

// A stage's value stream ends in its texture section: its bindings reach that stage's slots, the
// uploaded texture at the next draw; a section longer than the stream binds nothing.
// A batch draws each item's ranges with the geometry record in use (the next one from an item
// that asks for it): its constants, copied into scratch memory at 64-byte strides, bound for the
// vertex and fragment stages at the batch's indices; its extra buffer for the stages of the other
// word; its textures before and after the draw state; its winding (faces swap the cull mode back
// and forth). Statistics count every range, a batch an item.
TEST_F(MetalDrawPath, ABatchDrawsEachItemWithItsConstantsBuffersTexturesAndWinding)
{
    const TextureID first = device->CreateTextureID(), second = device->CreateTextureID();
    // The pixel values do not matter, because the checks compare which texture is bound and not
    // what it holds.
    const uint8_t pixels[4 * 4 * 4] = {};
    device->UploadTexture2D(first, 2, GetGraphicsFormat(kTexFormatRGBA32, false), pixels, sizeof(pixels), 4, 4, 1, 0);
    device->UploadTexture2D(second, 2, GetGraphicsFormat(kTexFormatRGBA32, false), pixels, sizeof(pixels), 4, 4, 1, 0);
    GfxBufferDesc extraDesc;
    extraDesc.size = 64;
    extraDesc.target = 1;
    GfxBuffer* extra = device->CreateBuffer(extraDesc);
    const uint8_t extraBytes[64] = {7};
    device->UpdateBuffer(extra, extraBytes, 0);

    DrawBuffersBatchGeometry geometry[2];
    for (DrawBuffersBatchGeometry& g : geometry)
    {
        g.streamCount = 1;
        g.streams[0].buffer = positions;
        g.streams[0].stride = 12;
        g.declaration = declaration;
    }
    // The only difference between the two records. The third item advances to this one, so its
    // draw alone is indexed.
    geometry[1].indexBuffer = indices;
    DrawBuffersBatchItem items[3];
    items[0].rangeCount = 1;
    // Items take their textures from the shared array in order: this one gets entry 0 (slot 3),
    // the second item entry 1 (slot 1) and the third entry 2 (slot 4). Those marked after are
    // bound after the draw state but still before the item's draws.
    items[0].fragmentTexturesBefore = 1;
    items[1].flags = DrawBuffersBatchItem::kFrontFaceInverted | DrawBuffersBatchItem::kHasExtraBuffer;
    items[1].extraBuffer = extra;
    items[1].rangeCount = 2;
    items[1].vertexTexturesAfter = 1;
    items[2].flags = DrawBuffersBatchItem::kAdvanceDrawRecord;
    items[2].rangeCount = 1;
    items[2].fragmentTexturesAfter = 1;
    // Taken in order by the items' range counts: one for the first, two for the second, one for
    // the third.
    const DrawBuffersRange ranges[4] = {Range(0, 3), Range(0, 3), Range(3, 2), Range(0, 3, 0, 6)};
    const TextureBinding textures[3] = {{3, 3, 0, first}, {1, 1, 0, second}, {4, 4, 0, second}};
    float constants[3][20];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 20; ++i)
            constants[k][i] = float(100 * k + i);
    DrawBuffersBatch batch;
    batch.itemCount = 3;
    batch.items = items;
    batch.ranges = ranges;
    batch.textures = textures;
    batch.geometry = geometry;
    batch.itemConstants = reinterpret_cast<const uint8_t*>(constants);
    batch.itemConstantSize = sizeof(constants[0]);
    batch.constantBufferSize = 64;
    // The low bits of the word name the stages, bits 4 and up hold the vertex index and bits 8 and
    // up the fragment index: here 5 and 6. The word for the extra buffer below is packed the same
    // way, with 7 for the fragment stage.
    batch.itemConstantBindings = DrawBuffersBatch::kVertexStageBit | (5u << 4) | DrawBuffersBatch::kFragmentStageBit | (6u << 8);
    batch.extraBufferBindings = DrawBuffersBatch::kFragmentStageBit | (7u << 8);

    device->ResetFrameStats();
    device->DrawBatchedItems(&batch);
    const std::vector<MTLDrawRecord>& draws = Pass().draws;
    ASSERT_EQ(draws.size(), 4u);
    // Which item each draw belongs to; the second item has two ranges and so two draws.
    const int itemOf[4] = {0, 1, 1, 2};
    const uint8_t* firstItem = static_cast<const uint8_t*>(draws[0].state.buffers[0][5]->contents()) + draws[0].state.bufferOffsets[0][5];
    for (int d = 0; d < 4; ++d)
    {
        SCOPED_TRACE("draw " + std::to_string(d));
        const MTLRenderState& state = draws[d].state;
        ASSERT_NE(state.buffers[0][5], nullptr);
        EXPECT_EQ(state.buffers[1][6], state.buffers[0][5]);
        EXPECT_EQ(state.bufferOffsets[1][6], state.bufferOffsets[0][5]);
        EXPECT_EQ(state.bufferOffsets[0][5] % 64, 0u);
        const uint8_t* bytes = static_cast<const uint8_t*>(state.buffers[0][5]->contents()) + state.bufferOffsets[0][5];
        // An item's 80 bytes are rounded up to the next multiple of 64, so the copies lie at 0,
        // 128 and 256. The two draws of the second item share one copy.
        EXPECT_EQ(bytes - firstItem, 128 * itemOf[d]);
        EXPECT_EQ(memcmp(bytes, constants[itemOf[d]], sizeof(constants[0])), 0);
        // The first item's texture stays bound for the later draws, since nothing else is put in
        // slot 3.
        EXPECT_EQ(state.textures[1][3], GetMetalTextureRecord(first)->texture);
        // The program's own block keeps its index.
        EXPECT_NE(state.buffers[0][0], nullptr);
    }
    EXPECT_EQ(draws[0].state.buffers[1][7], nullptr);
    EXPECT_EQ(draws[1].state.buffers[1][7], static_cast<BufferMetal*>(extra)->GetNativeBuffer());
    EXPECT_EQ(draws[0].state.textures[0][1], nullptr);
    EXPECT_EQ(draws[1].state.textures[0][1], GetMetalTextureRecord(second)->texture);
    EXPECT_EQ(draws[2].primitive, MTLPrimitiveTypeLine);
    EXPECT_EQ(draws[2].state.textures[1][4], nullptr);
    EXPECT_EQ(draws[3].state.textures[1][4], GetMetalTextureRecord(second)->texture);
    EXPECT_FALSE(draws[1].indexed);
    EXPECT_TRUE(draws[3].indexed);
    EXPECT_EQ(draws[3].count, 6u);
    // The inverted winding of the second item changes the cull mode for both its draws, and the
    // third item, without the flag, gets the first one's mode back.
    EXPECT_NE(draws[1].state.cullMode, draws[0].state.cullMode);
    EXPECT_EQ(draws[2].state.cullMode, draws[1].state.cullMode);
    EXPECT_EQ(draws[3].state.cullMode, draws[0].state.cullMode);
    EXPECT_EQ(device->GetFrameStats().drawCalls, 4);
    EXPECT_EQ(device->GetFrameStats().batches, 3);
    device->DeleteBuffer(extra);
    device->DeleteTexture(first);
    device->DeleteTexture(second);
}

// The programs read more of an item's buffer than the item holds: where the allocation ends at
// its buffer's end the last item's read would leave the buffer, so the constants move to an
// allocation with strides of the read size, every read inside its buffer.
TEST_F(MetalDrawPath, ABatchWhoseProgramsReadPastTheItemsKeepsEveryReadInsideItsBuffer)
{
    MetalScratchBuffer& scratch = device->GetMainScratch();
    ScratchAllocation probe;
    // A small allocation that shows which scratch buffer is in use and how far it is filled.
    ASSERT_NE(scratch.Allocate(64, &probe, 64), nullptr);
    const uint64_t length = probe.buffer->length();
    constexpr uint32_t kItems = 4, kItemSize = 64, kReadSize = 256;
    // What is left of the buffer is exactly the items' constants.
    ScratchAllocation filler;
    // Takes the rest except for 4 * 64 = 256 bytes. With a buffer of 4096 bytes and the probe at
    // offset 0, this would be 4096 - 64 - 256 = 3776.
    ASSERT_NE(scratch.Allocate(size_t(length - (probe.offset + 64) - kItems * kItemSize), &filler, 64), nullptr);
    // The case only arises if the filler came from the same buffer, so the test stops when it did
    // not.
    ASSERT_EQ(filler.buffer, probe.buffer);

    DrawBuffersBatchGeometry geometry;
    geometry.streamCount = 1;
    geometry.streams[0].buffer = positions;
    geometry.streams[0].stride = 12;
    geometry.declaration = declaration;
    DrawBuffersBatchItem items[kItems];
    DrawBuffersRange ranges[kItems];
    uint8_t constants[kItems][kItemSize];
    for (uint32_t k = 0; k < kItems; ++k)
    {
        items[k].rangeCount = 1;
        ranges[k] = Range(0, 3);
        // Each item is filled with its own byte value, so a wrong stride shows in the comparison
        // below.
        memset(constants[k], int(k + 1), kItemSize);
    }
    DrawBuffersBatch batch;
    batch.itemCount = kItems;
    batch.items = items;
    batch.ranges = ranges;
    batch.geometry = &geometry;
    batch.itemConstants = &constants[0][0];
    batch.itemConstantSize = kItemSize;
    // The programs read 256 bytes from each item's start. Packed at 64 bytes, the last item would
    // start at 192 and be read up to 448, past the 256 bytes left.
    batch.constantBufferSize = kReadSize;
    batch.itemConstantBindings = DrawBuffersBatch::kVertexStageBit | (5u << 4);
    device->DrawBatchedItems(&batch);
    const std::vector<MTLDrawRecord>& draws = Pass().draws;
    ASSERT_EQ(draws.size(), size_t(kItems));
    for (uint32_t k = 0; k < kItems; ++k)
    {
        const MTLRenderState& state = draws[k].state;
        ASSERT_NE(state.buffers[0][5], nullptr);
        // The items alone would have fitted the old buffer; it is the read size that forces them
        // into another one.
        EXPECT_NE(state.buffers[0][5], probe.buffer);
        EXPECT_LE(state.bufferOffsets[0][5] + kReadSize, state.buffers[0][5]->length()) << k;
        const uint8_t* bytes = static_cast<const uint8_t*>(state.buffers[0][5]->contents()) + state.bufferOffsets[0][5];
        EXPECT_EQ(memcmp(bytes, constants[k], kItemSize), 0) << k;
    }
}

TEST_F(MetalDrawPath, TheTexturesOfAFragmentStreamAreBoundForTheDraw)
{
    const TextureID id = device->CreateTextureID();
    const uint8_t pixels[4 * 4 * 4] = {};
    device->UploadTexture2D(id, 2, GetGraphicsFormat(kTexFormatRGBA32, false), pixels, sizeof(pixels), 4, 4, 1, 0);
    auto bindFragment = [&](uint32_t count, size_t cut) {
        std::vector<uint8_t> stream;
        // The second word is the announced number of bindings, followed by a single binding of
        // four words. A count of 2 therefore promises more than the stream holds.
        AppendWords(stream, {0xFFFF, count, 2, 2, 0, id});
        GfxShaderSet set;
        set.programs[kShaderVertex] = vertex.get();
        set.params[kShaderVertex] = &vertexParams;
        set.programs[kShaderFragment] = fragment.get();
        set.params[kShaderFragment] = &fragmentParams;
        set.streamSizes[kShaderFragment] = uint32_t(stream.size() - cut);
        const uint8_t* streams[kShaderTypeCount] = {nullptr, nullptr, stream.data()};
        // The stream is a local vector that is gone when the lambda returns, so the device has to
        // be done with its bytes by the end of this call.
        device->SetShadersThreadable(set, streams);
    };
    bindFragment(2, 0);  // two bindings announced, one there: refused
    Draw({Range(0, 3)});
    // Not even the binding that is present may take effect when the section is longer than its
    // stream.
    EXPECT_EQ(LastDraw().state.textures[1][2], nullptr);
    bindFragment(1, 0);
    Draw({Range(0, 3)});
    EXPECT_EQ(LastDraw().state.textures[1][2], GetMetalTextureRecord(id)->texture);
    device->DeleteTexture(id);
}
