/*
 * Turns pipeline keys into render pipelines through GpuProgramMetal::GetPipeline and compares the
 * resulting state with what the key asked for. The fixture owns the programs, the vertex
 * declaration and the registered pass formats that a key refers to by pointer or index, so all of
 * them must outlive the request. Key supplies a valid default and the tests change single fields
 * of it. The vertex program keeps one result for each key, failures included, so a test that
 * alters the program's own data must ask with a different key to see the effect. Blend and Target
 * build the blend records, and the log is captured where a refusal has to be reported.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalRenderPipeline.h"
#include "Runtime/GfxDevice/Metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace metalsw;

namespace
{
const char kPipelineVertex[] = "struct main0_in\n{\n    float4 in_POSITION0 [[attribute(0)]];\n    float2 in_TEXCOORD0 [[attribute(1)]];\n};\n"
                       "vertex main0_out main0(main0_in in [[stage_in]], constant VGlobals& _13 [[buffer(0)]])\n{\n}\n";
const char kPipelineFragment[] = "fragment main0_out main0(main0_in in [[stage_in]])\n{\n}\n";

// Vertex and fragment programs, a layout of position (stream 0) and texture coordinates (stream
// 1), and a registry of pass formats for the keys.
class MetalPipelines : public MetalTestDevice
{
protected:
    void SetUp() override
    {
        MetalTestDevice::SetUp();
        ASSERT_TRUE(m_Vertex.CreateFromSource(1, kPipelineVertex, strlen(kPipelineVertex), "main0"));
        ASSERT_TRUE(m_Fragment.CreateFromSource(2, kPipelineFragment, strlen(kPipelineFragment), "main0"));
        // Bits 0 and 4 mark the channels the program reads, and m_VertexInputs maps each to an
        // attribute of the text above: channel 0 to attribute 0, channel 4 to attribute 1. Bits,
        // map and text must agree, or the pipeline fails.
        m_Vertex.m_VertexInputWord = (1 << 0) | (1 << 4);
        m_Vertex.m_VertexInputs[0] = 0;
        m_Vertex.m_VertexInputs[4] = 1;
        m_Vertex.SetName("TestVertex");
        // The first number is the stream and the last the component count, so 4 becomes Float4 in
        // stream 0 and 2 becomes Float2 in stream 1.
        m_Channels.channels[0] = ChannelInfo{0, 0, 0, 4};
        m_Channels.channels[4] = ChannelInfo{1, 0, 0, 2};
        // Built only after the channels are filled in, since it is made from them.
        m_Declaration = std::make_unique<VertexDeclarationMetal>(m_Channels);
    }
    metal::PipeKey Key(uint16_t formatIndex, const DeviceBlendState* blend = nullptr)
    {
        // The key holds plain pointers: the blend state passed in must stay alive until the
        // pipeline has been requested.
        metal::PipeKey key;
        key.vertexProgram = &m_Vertex;
        key.fragmentProgram = &m_Fragment;
        key.vertexDeclaration = m_Declaration.get();
        key.blend = blend;
        key.fragmentRemap = GpuProgramMetal::kNoRemap;
        key.formatIndex = formatIndex;
        // Buffer 0 belongs to the program's VGlobals, so stream s lands in buffer 1 + s.
        key.firstVertexBuffer = 1;
        // The strides match the channels: four floats take 16 bytes, two take 8. Streams 2 and 3
        // are marked as absent with 0xFF.
        key.strides[0] = 16;
        key.strides[1] = 8;
        key.strides[2] = key.strides[3] = 0xFF;
        return key;
    }
    // Gives the index that a key carries in place of the formats. The check for one pipeline a key
    // relies on equal formats coming back under the same index. The list must fit into
    // colorFormats, as the loop does not check it.
    uint16_t Formats(std::initializer_list<uint16_t> colors, uint8_t samples = 1)
    {
        MetalRenderPassFormatKey key;
        int i = 0;
        for (uint16_t color : colors)
            key.colorFormats[i++] = color;
        key.colorCount = uint8_t(i);
        key.depthFormat = MTLPixelFormatDepth32Float;
        key.sampleCount = samples;
        return m_Formats.Register(key);
    }
    MTLRenderPipelineState* Make(const metal::PipeKey& key)
    {
        // Pipelines are kept by the vertex program, so everything made here shares the store of
        // m_Vertex for the length of one test.
        return m_Vertex.GetPipeline(key, m_Formats);
    }

    GpuProgramMetal m_Vertex;
    GpuProgramMetal m_Fragment;
    VertexChannelsInfo m_Channels;
    std::unique_ptr<VertexDeclarationMetal> m_Declaration;
    MetalRenderPassFormats m_Formats;
    // Declared last and so destroyed first: objects left to the pool are let go while the programs
    // and formats still exist.
    NSAutoreleasePool m_Pool;
};

// Without separate, record 0 applies to every attachment and the later records are ignored; with
// it, attachment i takes record i.
DeviceBlendState Blend(std::initializer_list<GfxBlendTargetState> targets, bool separate, bool alphaToMask = false)
{
    DeviceBlendState state;
    int i = 0;
    for (const GfxBlendTargetState& target : targets)
        state.sourceState.targets[i++] = target;
    state.sourceState.separateMRTBlend = separate ? 1 : 0;
    state.sourceState.alphaToMask = alphaToMask ? 1 : 0;
    return state;
}

// Colour and alpha get the same factors and operation, which lets the test check the RGB source
// and the alpha destination and still cover both. The default mask of 15 writes all four channels.
GfxBlendTargetState Target(uint8_t src, uint8_t dst, uint8_t op = 0, uint8_t mask = 15)
{
    GfxBlendTargetState target;
    target.srcBlend = target.srcBlendAlpha = src;
    target.dstBlend = target.dstBlendAlpha = dst;
    target.blendOp = target.blendOpAlpha = op;
    target.writeMask = mask;
    return target;
}
}

TEST_F(MetalPipelines, TheLayoutPlacesChannelsAtTheProgramsAttributesAndStreamsAfterItsBuffers)
{
    MTLRenderPipelineState* state = Make(Key(Formats({MTLPixelFormatBGRA8Unorm})));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->vertexFunction()->name(), "main0");
    EXPECT_EQ(state->attributes[0].format, MTLVertexFormatFloat4);
    // Stream 0 plus the first vertex buffer 1 gives index 1, and stream 1 gives 2.
    EXPECT_EQ(state->attributes[0].bufferIndex, 1u);
    EXPECT_EQ(state->attributes[1].format, MTLVertexFormatFloat2);
    EXPECT_EQ(state->attributes[1].bufferIndex, 2u);
    EXPECT_TRUE(state->layouts[1].set);
    EXPECT_EQ(state->layouts[1].stride, 16u);
    EXPECT_EQ(state->layouts[2].stride, 8u);
    EXPECT_EQ(state->layouts[2].stepFunction, MTLVertexStepFunctionPerVertex);
    EXPECT_FALSE(state->layouts[0].set) << "buffer 0 is the program's own";
    EXPECT_EQ(state->depthAttachmentPixelFormat, MTLPixelFormatDepth32Float);
    EXPECT_EQ(state->colorAttachments[0].pixelFormat, MTLPixelFormatBGRA8Unorm);
    // The key has no blend state, which leaves blending off.
    EXPECT_FALSE(state->colorAttachments[0].blendingEnabled);
    // One pipeline a key: the second request finds it.
    EXPECT_EQ(Make(Key(Formats({MTLPixelFormatBGRA8Unorm}))), state);
    EXPECT_EQ(m_Vertex.GetPipelineCount(), 1u);

    // Stride 0 is constant data of stride 16; stride 0xFF no layout at all.
    metal::PipeKey key = Key(Formats({MTLPixelFormatBGRA8Unorm}));
    key.strides[0] = 0;
    key.strides[1] = 0xFF;
    MTLRenderPipelineState* constant = Make(key);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->layouts[1].stride, 16u);
    EXPECT_EQ(constant->layouts[1].stepFunction, MTLVertexStepFunctionConstant);
    // Metal requires a step rate of 0 together with the constant step function.
    EXPECT_EQ(constant->layouts[1].stepRate, 0u);
    EXPECT_FALSE(constant->layouts[2].set);

    // Without a declaration the function's own attributes get formats, fed from constant layout 0.
    key = Key(Formats({MTLPixelFormatBGRA8Unorm}));
    key.vertexDeclaration = nullptr;
    MTLRenderPipelineState* bare = Make(key);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->attributes[0].format, MTLVertexFormatFloat4);
    EXPECT_EQ(bare->attributes[1].format, MTLVertexFormatFloat2);
    EXPECT_EQ(bare->attributes[1].bufferIndex, 0u);
    EXPECT_EQ(bare->layouts[0].stride, 16u);
    EXPECT_EQ(bare->layouts[0].stepFunction, MTLVertexStepFunctionConstant);
}

TEST_F(MetalPipelines, BlendingFollowsTheRecordsAndTheFormat)
{
    // Factor 5 is source alpha and 10 is one minus source alpha; below, 1 is One and 0 is Zero.
    const GfxBlendTargetState alpha = Target(5, 10);
    const GfxBlendTargetState additive = Target(1, 1, 20);
    // One/Zero leaves the source colour as it is, so the mask of 8 is the only effect. It still
    // turns blending on where the format allows it.
    const GfxBlendTargetState maskOnly = Target(1, 0, 0, 8);
    struct Case
    {
        const char* name;
        DeviceBlendState blend;
        std::initializer_list<uint16_t> formats;
        uint8_t samples;
        // Per attachment: blending, source factor, destination factor, operation, mask.
        bool blending[2];
        MTLBlendFactor source[2];
        MTLBlendFactor destination[2];
        MTLBlendOperation operation;
        NSUInteger mask[2];
        bool alphaToCoverage;
        int messages;
    };
    // On the integer format the mask of 8 is not applied either: the attachment keeps 15 and one
    // message says why. Format 0 also drops its blending, but without a message. The first two
    // rows use the same records, so only the separate flag explains the different factors on
    // attachment 1.
    const Case cases[] = {
        {"record 0 serves all", Blend({alpha, additive}, false), {MTLPixelFormatBGRA8Unorm, MTLPixelFormatRGBA16Float}, 1,
         {true, true}, {MTLBlendFactorSourceAlpha, MTLBlendFactorSourceAlpha}, {MTLBlendFactorOneMinusSourceAlpha, MTLBlendFactorOneMinusSourceAlpha},
         MTLBlendOperationAdd, {15, 15}, false, 0},
        {"separate records, operation 20 is add", Blend({alpha, additive}, true), {MTLPixelFormatBGRA8Unorm, MTLPixelFormatRGBA16Float}, 1,
         {true, true}, {MTLBlendFactorSourceAlpha, MTLBlendFactorOne}, {MTLBlendFactorOneMinusSourceAlpha, MTLBlendFactorOne},
         MTLBlendOperationAdd, {15, 15}, false, 0},
        {"a mask alone blends One/Zero on a blendable format", Blend({maskOnly}, false), {MTLPixelFormatBGRA8Unorm}, 1, {true, false},
         {MTLBlendFactorOne, MTLBlendFactorOne}, {MTLBlendFactorZero, MTLBlendFactorZero}, MTLBlendOperationAdd, {8, 15}, false, 0},
        {"not on an integer format", Blend({maskOnly}, false), {MTLPixelFormatRGBA8Uint}, 1, {false, false},
         {MTLBlendFactorOne, MTLBlendFactorOne}, {MTLBlendFactorZero, MTLBlendFactorZero}, MTLBlendOperationAdd, {15, 15}, false, 1},
        {"format 0 gets no blending", Blend({alpha}, false), {0}, 1, {false, false}, {MTLBlendFactorOne, MTLBlendFactorOne},
         {MTLBlendFactorZero, MTLBlendFactorZero}, MTLBlendOperationAdd, {15, 15}, false, 0},
        {"alpha to coverage needs two samples", Blend({Target(1, 0)}, false, true), {MTLPixelFormatBGRA8Unorm}, 1, {false, false},
         {MTLBlendFactorOne, MTLBlendFactorOne}, {MTLBlendFactorZero, MTLBlendFactorZero}, MTLBlendOperationAdd, {15, 15}, false, 0},
        {"and has them", Blend({Target(1, 0)}, false, true), {MTLPixelFormatBGRA8Unorm}, 2, {false, false},
         {MTLBlendFactorOne, MTLBlendFactorOne}, {MTLBlendFactorZero, MTLBlendFactorZero}, MTLBlendOperationAdd, {15, 15}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each row, so a message from one row is not counted in the next.
        LogCapture capture;
        MTLRenderPipelineState* state = Make(Key(Formats(c.formats, c.samples), &c.blend));
        ASSERT_NE(state, nullptr);
        // Rows with one format fill the second array entries only as padding; the loop stops at
        // the number of formats.
        for (size_t i = 0; i < c.formats.size(); ++i)
        {
            const MTLRenderPipelineState::ColorAttachment& attachment = state->colorAttachments[i];
            EXPECT_EQ(attachment.pixelFormat, MTLPixelFormat(c.formats.begin()[i]));
            EXPECT_EQ(attachment.blendingEnabled, c.blending[i]) << i;
            EXPECT_EQ(attachment.sourceRGBBlendFactor, c.source[i]) << i;
            EXPECT_EQ(attachment.destinationAlphaBlendFactor, c.destination[i]) << i;
            EXPECT_EQ(attachment.rgbBlendOperation, c.operation);
            EXPECT_EQ(attachment.writeMask, c.mask[i]) << i;
        }
        EXPECT_EQ(state->sampleCount, c.samples);
        // With one sample the request for alpha to coverage is dropped and the pipeline is still
        // made.
        EXPECT_EQ(state->alphaToCoverageEnabled, c.alphaToCoverage);
        // 73 is the value of MTLPixelFormatRGBA8Uint, so only the integer row can produce this
        // line.
        EXPECT_EQ(capture.CountLines("Metal: Blending not supported for format 73"), c.messages);
    }
}

TEST_F(MetalPipelines, AFailedKeyReportsOnceAndBadSlotsFailCleanly)
{
    GpuProgramMetal misnamed;
    EXPECT_FALSE(misnamed.CreateFromSource(2, kPipelineFragment, strlen(kPipelineFragment), "other"));
    metal::PipeKey key = Key(Formats({MTLPixelFormatBGRA8Unorm}));
    key.fragmentProgram = &misnamed;
    // Begun after the failed creation above, which reports the same missing name. The single line
    // counted below therefore comes from the pipeline request.
    LogCapture capture;
    EXPECT_EQ(Make(key), nullptr);
    // The second request finds the stored nil and neither compiles nor logs again.
    EXPECT_EQ(Make(key), nullptr);
    EXPECT_EQ(capture.CountLines("Metal: Error creating pipeline state (TestVertex): Render pipeline creation failed"), 1);
    EXPECT_EQ(capture.CountLines("Failed to get shader entry point 'other'"), 1) << "the key's nil is kept: nothing is asked again";

    // The attribute map is not part of the key. The request uses another colour format, as a known
    // key would return its stored result without looking at the map. Valid slots are 0 to 30.
    m_Vertex.m_VertexInputs[4] = 40;
    EXPECT_EQ(Make(Key(Formats({MTLPixelFormatRGBA16Float}))), nullptr);
    EXPECT_EQ(CountOccurrences(capture.Text(), "attribute index 40 lies beyond the 31 slots"), 1);
    // A channel the program reads that its data maps to no attribute is said, never silent.
    m_Vertex.m_VertexInputs[4] = -1;
    // The RGBA16Float key already holds the failure from above, so a third format is needed to
    // have the map read again.
    EXPECT_EQ(Make(Key(Formats({MTLPixelFormatRG16Float}))), nullptr);
    EXPECT_EQ(CountOccurrences(capture.Text(), "Metal: the vertex program 'TestVertex' reads channel 4, which its data maps to no attribute"), 1);
    m_Vertex.m_VertexInputs[4] = 1;
    key = Key(Formats({MTLPixelFormatRGBA16Float}));
    // Stream 0 still fits at 30, but stream 1 goes to 30 + 1 = 31, one past the last slot. The
    // changed first buffer also makes this key differ from the failed RGBA16Float one.
    key.firstVertexBuffer = 30;
    EXPECT_EQ(Make(key), nullptr);
    EXPECT_EQ(CountOccurrences(capture.Text(), "vertex buffer index 31 lies beyond the 31 slots"), 1);
}

TEST_F(MetalPipelines, TessellatedKeysCapTheFactorAndLayOutControlPoints)
{
    const char text[] = "struct main0_in\n{\n    float4 cp [[attribute(0)]];\n    float2 uv [[attribute(1)]];\n};\n"
                        "[[patch(triangle, 3)]] vertex main0_out main0(main0_in in [[stage_in]])\n{\n}\n";
    GpuProgramMetal vertex;
    ASSERT_TRUE(vertex.CreateFromSource(1, text, strlen(text), "main0"));
    // The program allows 64, but the pipeline gets 16.
    vertex.m_MaxTessFactor = 64;
    vertex.m_TessOutputWinding = 1;
    metal::PipeKey key = Key(Formats({MTLPixelFormatBGRA8Unorm}));
    key.vertexProgram = &vertex;
    key.tessellated = 1;
    // Asked of the local program and not through Make, which would go to m_Vertex.
    MTLRenderPipelineState* state = vertex.GetPipeline(key, m_Formats);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->maxTessellationFactor, 16u);
    EXPECT_EQ(state->tessellationOutputWindingOrder, 1u);
    EXPECT_EQ(state->attributes[0].offset, 0u);
    // The declaration puts both channels at offset 0 of their own streams. Here the function's
    // attributes are packed into one control point instead, with the float2 behind the 16 bytes of
    // the float4.
    EXPECT_EQ(state->attributes[1].offset, 16u);
    // 16 + 8 = 24 bytes are used, rounded up to 32 because a float4 needs 16-byte alignment in the
    // next control point too.
    EXPECT_EQ(vertex.m_ControlPointStride, 32u);
    EXPECT_EQ(state->layouts[1].stepFunction, MTLVertexStepFunctionPerPatchControlPoint);
    // The text has control point attributes only, so no data for each patch is laid out.
    EXPECT_EQ(vertex.m_PatchStride, 0u);
}
