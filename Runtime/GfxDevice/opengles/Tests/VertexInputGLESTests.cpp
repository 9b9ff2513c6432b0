/*
 * Checks which vertex attribute calls reach GL, both from BindVertexAttributes directly and
 * through the device's draws. Channel layouts are built by FloatChannels, a GLCallLog records the
 * calls, and Pointers reduces them to location, components, stride and offset. Since a binding
 * that already holds is not repeated, the expectations depend on what earlier calls in the same
 * test left bound. The fixtures own the buffers: the base one makes a vertex buffer, and the
 * drawing one adds a program, indices and a vertex declaration.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"

// Vertex attributes bound from channel layouts on the device, seen through the GL call log.
using namespace glsltest;

namespace
{
constexpr uint8_t kVertexFormatFloat = 0;

// Kept at 64 bits, because an offset can pass 2^32 and a narrower field would hide exactly the
// wrap that one test looks for.
struct BoundAttribute
{
    int64_t location;
    int64_t components;
    int64_t stride;
    int64_t offset;
};

std::vector<BoundAttribute> Pointers(const GLCallLog& calls)
{
    std::vector<BoundAttribute> bound;
    // The arguments follow GL's order: index, size, type, normalized, stride, pointer. Type and
    // normalized, numbers 2 and 3, are left out. With a buffer bound, the pointer is a byte
    // offset.
    for (const GLCallLog::Call& call : calls.CallsOf("glVertexAttribPointer"))
        bound.push_back({call.arguments[0], call.arguments[1], call.arguments[4], call.arguments[5]});
    return bound;
}

GLuint NameOf(GfxBuffer* buffer)
{
    // The downcast holds for buffers this device created, which are the ones the tests pass.
    return static_cast<BufferGLES*>(buffer)->GetDataBuffer()->GetName();
}

// Float channels of two components, channel c at offset 8 x c of stream 0.
VertexChannelsInfo FloatChannels(std::initializer_list<int> channels, int stream = 0)
{
    VertexChannelsInfo info;
    for (int c : channels)
        info.channels[c] = VertexChannelsInfo::Channel{uint8_t(stream), uint8_t(8 * c), kVertexFormatFloat, 2};
    return info;
}

// The strip program's colour block, as a material pass gives it.
PropertyBuffer StripProperties(const Program& program)
{
    // The block and its members are found through the program's own parameters, by name, so the
    // order in which the compiler lists them does not matter.
    const ConstantBufferParam& block = program.Parameters().GetConstantBuffers().at(0);
    PropertyBuffer properties;
    properties.End()
        .Values(IndexOf(block.members, "_StripColor"), 1, {1.0f, 0.5f, 0.25f, 1.0f})
        .Values(IndexOf(block.members, "_StripTint"), 1, {1.0f, 1.0f, 1.0f, 1.0f})
        .End()
        .Textures({})
        .Finish();
    return properties;
}

struct VertexInput : ::testing::Test
{
    GlslMesaDevice device;
    GfxBuffer* buffer = nullptr;

    void SetUp() override
    {
        ASSERT_NE(device.device, nullptr) << device.log.Text();
        GfxBufferDesc desc;
        desc.size = 4096;
        desc.target = 1;
        buffer = device->CreateBuffer(desc);
        // The temporary vector lives until the end of this statement, so its bytes are valid for
        // the whole call.
        device->UpdateBuffer(buffer, std::vector<uint8_t>(4096, 0).data(), 0);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed, when the buffer may not have been made.
        if (buffer != nullptr)
            device->DeleteBuffer(buffer);
    }
};

// The draws of the strip program from the fixture's buffer (two floats at stride 8) with 32 zero
// 16-bit indices.
struct VertexInputDraws : VertexInput
{
    std::unique_ptr<Program> program;
    PropertyBuffer properties;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexStreamSource stream;

    void SetUp() override
    {
        // The base goes first: the program needs the device, and the stream below points at the
        // base's buffer.
        VertexInput::SetUp();
        program = std::make_unique<Program>(ShaderText("ConstantColorStrip.glsl"));
        ASSERT_TRUE((*program)->IsSupported()) << device.log.Text();
        properties = StripProperties(*program);
        GfxBufferDesc desc;
        // 64 bytes at a stride of 2 make the 32 indices. The ranges drawn by the tests must stay
        // within them.
        desc.size = 64;
        desc.stride = 2;
        desc.target = 2;
        indices = device->CreateBuffer(desc);
        device->UpdateBuffer(indices, std::vector<uint8_t>(64, 0).data(), 0);
        declaration = device->GetVertexDeclaration(FloatChannels({0}));
        stream = VertexStreamSource{buffer, 8};
    }
    void TearDown() override
    {
        // Released in the reverse of the order in SetUp: the indices, the program, then the base's
        // vertex buffer.
        if (indices != nullptr)
            device->DeleteBuffer(indices);
        program.reset();
        VertexInput::TearDown();
    }
};
}

TEST_F(VertexInput, ChannelsTakeTheLocationOfTheirRankInTheMask)
{
    const VertexStreamSource stream{buffer, 112};
    GLCallLog calls(device->GetApi());
    // Mask 0x61 has bits 0, 5 and 6, which rank 0, 1 and 2. Channel 5 is therefore bound at
    // location 1, while its offset, 40, still follows from its channel number.
    BindVertexAttributes(*device, 0x61, FloatChannels({0, 5, 6}), &stream, 1, 0, 0);
    const std::vector<BoundAttribute> bound = Pointers(calls);
    ASSERT_EQ(bound.size(), 3u);
    for (int location = 0; location < 3; ++location)
    {
        EXPECT_EQ(bound[size_t(location)].location, location);
        EXPECT_EQ(bound[size_t(location)].stride, 112);
    }
    EXPECT_EQ(bound[1].offset, 40);
    EXPECT_EQ(bound[2].offset, 48);
    EXPECT_EQ(device->GetApi().GetEnabledVertexAttributes(), 0x7u);

    // A channel of the mask the layout lacks still takes its location; the arrays not bound go off.
    calls.Clear();
    // Channels 0, 1 and 2 take locations 0, 1 and 2, but the layout has no channel 1. Location 0
    // already reads offset 0 of this buffer at the same stride, so only location 2 is set again,
    // its offset moving from 48 to 16. Location 1 is the one array switched off, which leaves mask
    // 0x5.
    BindVertexAttributes(*device, 0x7, FloatChannels({0, 2}), &stream, 1, 0, 0);
    const std::vector<BoundAttribute> again = Pointers(calls);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].location, 2);
    EXPECT_EQ(device->GetApi().GetEnabledVertexAttributes(), 0x5u);
    EXPECT_EQ(calls.Count("glDisableVertexAttribArray"), 1);
}

TEST_F(VertexInput, AStreamIndexEqualToTheStreamCountReadsTheDefaultBuffer)
{
    const VertexStreamSource stream{buffer, 16};
    VertexChannelsInfo layout = FloatChannels({0});
    // With one stream given, index 1 equals the count. That value selects the default buffer and
    // is not an index into the stream array.
    layout.channels[1] = VertexChannelsInfo::Channel{1, 0, kVertexFormatFloat, 3};
    GLCallLog calls(device->GetApi());
    // Without a default size the channel is skipped.
    BindVertexAttributes(*device, 0x3, layout, &stream, 1, 0, 0);
    // The one pointer is that of channel 0 from the real stream.
    ASSERT_EQ(Pointers(calls).size(), 1u);
    calls.Clear();
    // The last argument is the default buffer's size, 1024 bytes here. Channel 0 is still bound
    // from the call before, so the single pointer recorded is channel 1's.
    BindVertexAttributes(*device, 0x3, layout, &stream, 1, 0, 64 * 16);
    const std::vector<GLCallLog::Call> binds = calls.CallsOf("glBindBuffer");
    ASSERT_EQ(Pointers(calls).size(), 1u);
    EXPECT_EQ(Pointers(calls)[0].location, 1);
    // Asking for the same size again must give the buffer the binding used, which the comparison
    // of GL names below confirms.
    GfxBuffer* defaultBuffer = device->GetOrCreateTempBuffer(64 * 16);
    ASSERT_NE(defaultBuffer, nullptr);
    EXPECT_GE(defaultBuffer->desc.size, 64u * 16u);
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds.back().arguments[1], int64_t(NameOf(defaultBuffer)));
    // A stream index past the count binds nothing.
    layout.channels[1].stream = 2;
    calls.Clear();
    BindVertexAttributes(*device, 0x3, layout, &stream, 1, 0, 64 * 16);
    // Empty for both channels: channel 1 is refused although a default size is given, and channel
    // 0 is still bound as it was.
    EXPECT_TRUE(Pointers(calls).empty());
}

TEST_F(VertexInput, AttributesPastTheDriversCountAreWarnedOfOnce)
{
    // Lowered below what the mask asks for, so that the limit is reached whatever the driver
    // offers.
    GraphicsCaps::Instance().gles.maxVertexAttribs = 8;
    const VertexStreamSource stream{buffer, 128};
    GLCallLog calls(device->GetApi());
    // Mask 0x1FF names nine channels, 0 to 8. Locations 0 to 7 are bound and the ninth is dropped.
    BindVertexAttributes(*device, 0x1FF, FloatChannels({0, 1, 2, 3, 4, 5, 6, 7, 8}), &stream, 1, 0, 0);
    EXPECT_EQ(Pointers(calls).size(), 8u);
    EXPECT_EQ(device.log.CountLines("OpenGL warning: Trying to bind too many vertex attributes (got 8 max is 8)."), 1) << device.log.Text();
    // Searching for the shorter text as well rules out a second warning with other numbers in it.
    EXPECT_EQ(device.log.CountLines("Trying to bind too many vertex attributes"), 1);
}

TEST_F(VertexInput, OffsetsOfLargeBaseVerticesAreNotCutTo32Bits)
{
    const VertexStreamSource stream{buffer, 64};
    GLCallLog calls(device->GetApi());
    // 64 bytes x 2^26 vertices is 2^32: the offset passes what 32 bits hold.
    BindVertexAttributes(*device, 0x3, FloatChannels({0, 1}), &stream, 1, 1u << 26, 0);
    const std::vector<BoundAttribute> bound = Pointers(calls);
    ASSERT_EQ(bound.size(), 2u);
    // Computed in 32 bits, the two offsets would wrap to 0 and 8 and quietly read from the start
    // of the buffer.
    EXPECT_EQ(bound[0].offset, int64_t(1) << 32);
    EXPECT_EQ(bound[1].offset, (int64_t(1) << 32) + 8);
}

// Draws of one mesh after another keep the attributes the first bound, and every change of what GL
// reads from (another buffer, a reset, a deleted buffer whose name a new one took, a binding made
// by another caller, another layout and back) binds them again: after each draw GL's attribute 0
// reads the draw's buffer.
TEST_F(VertexInput, DrawsRebindTheirAttributesWheneverWhatGLReadsFromChanged)
{
    Program program(ShaderText("ConstantColorStrip.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const PropertyBuffer properties = StripProperties(program);
    VertexDeclaration* const first = device->GetVertexDeclaration(FloatChannels({0}));
    VertexChannelsInfo shiftedChannels;
    // The same stream, format and size as the first layout, with just the offset changed, so a
    // comparison that overlooked offsets would wrongly keep the old binding.
    shiftedChannels.channels[0] = VertexChannelsInfo::Channel{0, 8, kVertexFormatFloat, 2};
    VertexDeclaration* const shifted = device->GetVertexDeclaration(shiftedChannels);
    ASSERT_NE(shifted, first);
    VertexDeclaration* declaration = first;
    GfxBufferDesc desc;
    desc.size = 4096;
    desc.target = 1;
    // Captures by reference, so it is used only while desc and the fixture's device are in scope.
    // Each call returns a buffer that the test has to delete.
    auto makeBuffer = [&] {
        GfxBuffer* made = device->CreateBuffer(desc);
        device->UpdateBuffer(made, std::vector<uint8_t>(4096, 0).data(), 0);
        return made;
    };
    GfxBuffer* other = nullptr;
    VertexStreamSource stream{buffer, 8};

    struct Step
    {
        const char* what;
        std::function<void()> before;
        bool binds;
    };
    // The order matters: each step starts from the bindings the previous draw left, and changes
    // one thing. The two steps that expect no binding show that the others rebind for their change
    // and not on every draw.
    const Step steps[] = {
        {"the first draw", [] {}, true},
        {"the same draw again", [] {}, false},
        {"after the device state was reset", [&] { device->InvalidateState(); }, true},
        {"from another buffer",
         [&] {
             other = makeBuffer();
             stream.buffer = other;
         },
         true},
        {"from a buffer made after the one it read from was deleted",
         [&] {
             // Deleting before creating lets GL hand the same name to the new buffer. A check by
             // name alone would then take the old binding for a current one.
             device->DeleteBuffer(other);
             other = makeBuffer();
             stream.buffer = other;
         },
         true},
        {"after another caller bound the attribute from elsewhere",
         [&] {
             // The fixture's buffer is not the one the stream reads by now, so attribute 0 points
             // to the wrong place until the draw binds it again.
             const VertexStreamSource elsewhere{buffer, 8};
             BindVertexAttributes(*device, 0x1, FloatChannels({0}), &elsewhere, 1, 0, 0);
         },
         true},
        {"under a layout that reads the position 8 bytes further", [&] { declaration = shifted; }, true},
        {"under the first layout again", [&] { declaration = first; }, true},
        {"the same draw once more", [] {}, false},
    };
    device->BeginFrame();
    Apply(*device, program, properties);
    DrawBuffersRange range;
    range.topology = 1;
    range.vertexCount = 4;
    for (const Step& step : steps)
    {
        // Runs before the call log exists, so attribute calls made by the step itself are not
        // taken for those of the draw.
        step.before();
        GLCallLog calls(device->GetApi());
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        EXPECT_EQ(!Pointers(calls).empty(), step.binds) << step.what;
        GLint source = -1;
        // Asks GL what attribute 0 reads, since the call log alone would not show that a skipped
        // binding was still the right one.
        device->GetApi().gl.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
        EXPECT_EQ(source, GLint(NameOf(stream.buffer))) << step.what;
    }
    device->EndFrame();
    // The buffer made last is still the stream's source up to the final draw, so it is deleted
    // here; the one before it went in the step that replaced it.
    device->DeleteBuffer(other);
}

// The buffers a draw reads stay out of reuse until the GPU is done with them: each draw marks them
// used in its frame, also when it finds its attributes bound already.
TEST_F(VertexInputDraws, DrawsMarkTheBuffersTheyReadUsedInTheirFrameWhetherOrNotTheyRebind)
{
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;

    struct Step
    {
        const char* what;
        bool binds;
    };
    // The attributes stay bound across frames, so the second and third draws set no pointers.
    // These are the draws where marking use only while binding would miss the buffers.
    const Step steps[] = {{"the first draw", true}, {"the same draw in the next frame", false}, {"and in the frame after", false}};
    for (const Step& step : steps)
    {
        device->BeginFrame();
        Apply(*device, *program, properties);
        // Read after BeginFrame and before the draw, so it is the frame that the draw's buffers
        // have to be marked with.
        const uint32_t frame = GLESBufferManager::Get().GetCurrentFrame();
        GLCallLog calls(device->GetApi());
        device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, 1);
        EXPECT_EQ(!Pointers(calls).empty(), step.binds) << step.what;
        EXPECT_EQ(static_cast<BufferGLES*>(buffer)->GetDataBuffer()->GetLastUseFrame(), frame) << step.what;
        EXPECT_EQ(static_cast<BufferGLES*>(indices)->GetDataBuffer()->GetLastUseFrame(), frame) << step.what;
        device->EndFrame();
        // If the number stood still, a mark left by the first draw would satisfy the later checks
        // as well.
        EXPECT_NE(GLESBufferManager::Get().GetCurrentFrame(), frame) << "the frame moves on at its end";
    }
}

TEST_F(VertexInputDraws, RangesDrawnTogetherMakeTheCallsAndCountsOfTheRangesDrawnAlone)
{
    // A plain list, then an instanced strip from a later index and base vertex.
    DrawBuffersRange ranges[2];
    ranges[0].topology = 0;
    ranges[0].indexCount = 6;
    ranges[0].vertexCount = 4;
    ranges[1].topology = 1;
    // Byte 12 is index 6 at two bytes each, and the strip's 5 indices end at byte 22 of 64. The
    // base vertex applies when the range is drawn with indices, firstVertex when it is drawn
    // without.
    ranges[1].firstIndexByte = 12;
    ranges[1].indexCount = 5;
    ranges[1].baseVertex = 2;
    ranges[1].firstVertex = 1;
    ranges[1].vertexCount = 5;
    ranges[1].instanceCount = 3;

    struct Drawn
    {
        std::vector<std::string> names;
        std::vector<std::vector<int64_t>> arguments;
        GfxDeviceStats counted;
    };
    // Draws both ranges in one call or in two, and returns the GL draw calls with the growth of
    // the counters, so that the two ways can be compared directly.
    auto draw = [&](GfxBuffer* indexBuffer, bool together) {
        Drawn drawn;
        // A copy, because the frame's counters run on through the draws; the differences below
        // need the values from before.
        const GfxDeviceStats before = device->GetFrameStats();
        {
            GLCallLog calls(device->GetApi());
            if (together)
                device->DrawBuffers(indexBuffer, &stream, 1, ranges, 2, declaration, 1);
            else
                for (const DrawBuffersRange& range : ranges)
                    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
            // Keeps calls whose name begins with glDraw. State calls are left out, since they may
            // differ between the two ways without changing what is drawn.
            for (const GLCallLog::Call& call : calls.Calls())
                if (call.name.rfind("glDraw", 0) == 0)
                {
                    drawn.names.push_back(call.name);
                    drawn.arguments.push_back(call.arguments);
                }
        }
        const GfxDeviceStats& after = device->GetFrameStats();
        drawn.counted.drawCalls = after.drawCalls - before.drawCalls;
        drawn.counted.batches = after.batches - before.batches;
        drawn.counted.primitives = after.primitives - before.primitives;
        drawn.counted.primitives2 = after.primitives2 - before.primitives2;
        drawn.counted.vertices = after.vertices - before.vertices;
        return drawn;
    };

    struct Case
    {
        const char* what;
        GfxBuffer* indexBuffer;
        // The ranges' primitives: a list of 6 indices and 3 copies of a strip of 5, or of their vertices.
        int64_t primitives;
    };
    // Indexed, 6 indices make 2 triangles and a strip of 5 makes 3, times 3 instances: 11 in all.
    // Without indices the list has 4 vertices, enough for 1 triangle, so the total is 10.
    const Case cases[] = {{"indexed", indices, 2 + 3 * 3}, {"from the vertices alone", nullptr, 1 + 3 * 3}};
    device->BeginFrame();
    Apply(*device, *program, properties);
    for (const Case& c : cases)
    {
        const Drawn together = draw(c.indexBuffer, true);
        const Drawn alone = draw(c.indexBuffer, false);
        EXPECT_EQ(together.names.size(), 2u) << c.what;
        EXPECT_EQ(together.names, alone.names) << c.what;
        EXPECT_EQ(together.arguments, alone.arguments) << c.what;
        // GL draws are counted per range and batches per DrawBuffers call, so joining the ranges
        // leaves 2 draw calls but takes the batches from 2 to 1.
        EXPECT_EQ(together.counted.drawCalls, 2) << c.what;
        EXPECT_EQ(alone.counted.drawCalls, 2) << c.what;
        EXPECT_EQ(together.counted.batches, 1) << c.what;
        EXPECT_EQ(alone.counted.batches, 2) << c.what;
        EXPECT_EQ(together.counted.primitives, c.primitives) << c.what;
        EXPECT_EQ(alone.counted.primitives, c.primitives) << c.what;
        EXPECT_EQ(alone.counted.primitives2, c.primitives) << c.what;
        // Vertices count per instance: 4 + 3 x 5 = 19, with or without indices, since both cases
        // use the ranges' vertexCount.
        EXPECT_EQ(together.counted.vertices, 4 + 3 * 5) << c.what;
        EXPECT_EQ(alone.counted.vertices, 4 + 3 * 5) << c.what;
    }
    device->EndFrame();
}
