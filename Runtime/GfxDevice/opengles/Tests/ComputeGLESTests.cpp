/*
 * Dispatches a compute shader that fills an image with a known gradient, then checks the texels,
 * the barriers issued on the way and the refusals of bad input. Image writes leave work pending:
 * the dispatch itself issues no barrier, and the next draw that samples the image does. Expected
 * texels are computed on the CPU with the shader's formula, and the GL call log shows which calls
 * reached the driver. Further tests look at random-write targets and at the buffer, counter and
 * image parameters reflected from a graphics program.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
// Called by name here, to give the dispatches their image and read it back.
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"

// Compute programs, random-write targets and memory barriers at the two compute levels on Mesa:
// OpenGL ES 3.1 and 3.1 with the extension pack.
using namespace glsltest;

namespace
{
// Each texel of the image written from its own coordinates.
const char kWriteImage[] =
    "#version 310 es\n"
    "layout(local_size_x = 8, local_size_y = 8) in;\n"
    "layout(rgba8, binding = 0) writeonly uniform highp image2D _Result;\n"
    "void main()\n"
    "{\n"
    "    ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "    imageStore(_Result, p, vec4(float(p.x) / 15.0, float(p.y) / 15.0, float(p.x + p.y) / 30.0, 1.0));\n"
    "}\n";

// Repeats the formula of kWriteImage and must change along with it. At x = 3 the red channel is 3
// / 15 = 0.2, which gives 51. Alpha is answered before the array is indexed, since it has only
// three entries.
uint8_t ExpectedChannel(int c, int x, int y)
{
    const float v[3] = {float(x) / 15.0f, float(y) / 15.0f, float(x + y) / 30.0f};
    return c == 3 ? 255 : uint8_t(std::lround(v[c] * 255.0f));
}

::testing::AssertionResult HoldsTheComputedTexels(const std::vector<uint8_t>& texels)
{
    // Stops at the first texel that is off and names it, so a failure reports a single position.
    for (int y = 0; y < kImageSide; ++y)
        for (int x = 0; x < kImageSide; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const int got = texels[size_t((y * kImageSide + x) * 4 + c)];
                // A difference of one step is allowed because the driver may round halves
                // differently: x + y = 9 gives 0.3 * 255 = 76.5 in the blue channel, stored as 76
                // or 77.
                if (std::abs(got - int(ExpectedChannel(c, x, y))) > 1)
                    return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") channel " << c << " is " << got;
            }
    return ::testing::AssertionSuccess();
}

// The bit masks passed to glMemoryBarrier in call order, so a test can check the number of
// barriers as well as their kind.
std::vector<int64_t> Barriers(const GLCallLog& calls)
{
    std::vector<int64_t> bits;
    for (const GLCallLog::Call& call : calls.CallsOf("glMemoryBarrier"))
        bits.push_back(call.arguments[0]);
    return bits;
}

// Parameterized by the API level. Tests assert Ready() before they use Make, which needs an
// existing device.
class ComputeOnMesa : public ::testing::TestWithParam<int>
{
protected:
    GlslMesaDevice device{GetParam()};

    bool Ready()
    {
        return device.device != nullptr && (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) != 0;
    }
    ComputeProgram* Make(const char* source)
    {
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), strlen(source));
    }
};
}

// The barrier is put off until something reads the image, and it is issued once: the dispatch
// records none, the first sampling draw records exactly the fetch barrier, and a repeated draw
// with no write in between records none.
TEST_P(ComputeOnMesa, ADispatchWritesAnImageThatTheNextDrawSamplesAfterOneFetchBarrier)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    ComputeProgram* compute = Make(kWriteImage);
    ASSERT_NE(compute, nullptr) << device.log.Text();
    ImageTexture image(*device, 9101, GL_RGBA8);
    Program sampler(ShaderText("TwoTextures.glsl"));
    ASSERT_TRUE(sampler->IsSupported()) << device.log.Text();
    std::vector<TextureBinding> bindings;
    // Every texture the program samples is given the same image, so whichever one it shows, the
    // result comes from the dispatch.
    for (const TextureParam& t : sampler.Parameters().GetTextureParams())
        bindings.push_back(TextureBinding{t.index, -1, 0, image.id});
    PropertyBuffer properties;
    properties.End().Textures(bindings).Finish();
    // Each vertex is a position in x and y followed by a texture coordinate, 16 bytes in all; the
    // second channel below therefore starts at byte 8.
    const float quad[] = {-1, -1, 0, 0, -1, 1, 0, 1, 1, -1, 1, 0, 1, 1, 1, 1};
    GfxBufferDesc desc;
    desc.size = sizeof(quad);
    desc.target = 1;
    GfxBuffer* vertices = device->CreateBuffer(desc);
    device->UpdateBuffer(vertices, quad, 0);
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 2};
    layout.channels[4] = {0, 8, 0, 2};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    const VertexStreamSource stream{vertices, 16};
    DrawBuffersRange range;
    range.topology = 1;
    range.vertexCount = 4;

    // Recording starts after the setup, so only barriers caused by the dispatch and the draws are
    // counted.
    GLCallLog calls(device->GetApi());
    device->BindImageTexture(image.id, 0);
    // The shader works on 8 x 8 texels per group, so dividing the side by 8 gives one invocation
    // per texel.
    device->DispatchComputeProgram(compute, kImageSide / 8, kImageSide / 8, 1);
    EXPECT_TRUE(Barriers(calls).empty());
    device->BeginFrame();
    Apply(*device, sampler, properties);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    EXPECT_EQ(Barriers(calls), std::vector<int64_t>{GL_TEXTURE_FETCH_BARRIER_BIT});
    calls.Clear();
    Apply(*device, sampler, properties);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    EXPECT_TRUE(Barriers(calls).empty());
    device->EndFrame();
    EXPECT_TRUE(HoldsTheComputedTexels(image.Read()));
    // The drawn quad shows the image: the screen's bottom-left corner is texel (0, 0).
    const RGBAImage frame = device.ReadScreen();
    // Rows of the screen image run from the top, so the bottom-left corner is in the last row.
    // Texel (0, 0) has red 0 and alpha 1; the small allowance on red covers filtering and
    // rounding.
    const uint8_t* corner = frame.At(0, frame.height - 1);
    EXPECT_EQ(corner[3], 255);
    EXPECT_LE(corner[0], 2);

    device->DeleteBuffer(vertices);
    device->DestroyComputeProgram(compute);
    // The program is passed by reference, and destroying it clears the caller's pointer.
    EXPECT_EQ(compute, nullptr);
}

// The group counts come from a buffer at a byte offset, and the image must turn out the same as
// with a direct dispatch.
TEST_P(ComputeOnMesa, AnIndirectDispatchReadsItsGroupCountsFromABuffer)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    ComputeProgram* compute = Make(kWriteImage);
    ASSERT_NE(compute, nullptr) << device.log.Text();
    ImageTexture image(*device, 9102, GL_RGBA8);
    // The first word is a decoy skipped by offset 4. If the offset were ignored, 0xDEAD would be
    // taken as the group count in x.
    const uint32_t groups[4] = {0xDEAD, kImageSide / 8, kImageSide / 8, 1};
    GfxBufferDesc desc;
    desc.size = sizeof(groups);
    desc.target = 0x4;
    GfxBuffer* arguments = device->CreateBuffer(desc);
    device->UpdateBuffer(arguments, groups, 0);
    device->BindImageTexture(image.id, 0);
    device->DispatchComputeProgramIndirect(compute, arguments, 4);
    // No draw follows that would bring its own barrier, so the test issues one before reading the
    // image back.
    glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    EXPECT_TRUE(HoldsTheComputedTexels(image.Read()));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    device->DeleteBuffer(arguments);
    device->DestroyComputeProgram(compute);
}

// The two sources fail at different stages. A call to an undeclared function fails to compile, so
// the link message must be absent. A function that is declared but never defined compiles and
// fails only at the link.
TEST_P(ComputeOnMesa, ProgramsThatDoNotCompileOrLinkAreRefused)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    EXPECT_EQ(Make("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefinedThing(); }\n"), nullptr);
    EXPECT_EQ(device.log.Text().find("ERROR: Unable to link compute shader!"), std::string::npos);
    // Cleared so that the link message found below can only come from the second program.
    device.log.Clear();
    EXPECT_EQ(Make("#version 310 es\nlayout(local_size_x = 1) in;\nvoid helper();\nvoid main() { helper(); }\n"), nullptr);
    EXPECT_NE(device.log.Text().find("ERROR: Unable to link compute shader!"), std::string::npos) << device.log.Text();
}

// OpenGL ES does not accept an sRGB format for an image unit, so the bind goes through a view of
// the same storage in GL_RGBA8. Two binds must share one view, kept in the texture's record.
TEST_P(ComputeOnMesa, AnSRGBTextureIsBoundAsAnImageThroughOneLinearView)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    ImageTexture image(*device, 9103, GL_SRGB8_ALPHA8);
    GLCallLog calls(device->GetApi());
    device->BindImageTexture(image.id, 2);
    device->BindImageTexture(image.id, 3);
    const TextureRecordGLES* record = GetTextureRecordGLES(image.id);
    const std::vector<GLCallLog::Call> binds = calls.CallsOf("glBindImageTexture");
    if (!GraphicsCaps::Instance().gles.hasTextureView)
    {
        // Without views nothing can be bound.
        EXPECT_TRUE(binds.empty());
        EXPECT_EQ(record->linearViewName, 0u);
        return;
    }
    EXPECT_EQ(calls.Count("glTextureView"), 1);
    ASSERT_EQ(binds.size(), 2u);
    for (const GLCallLog::Call& bind : binds)
    {
        // Of glBindImageTexture's arguments, index 1 is the texture name and index 6 the format.
        EXPECT_EQ(bind.arguments[1], int64_t(record->linearViewName));
        EXPECT_EQ(bind.arguments[6], int64_t(GL_RGBA8));
    }
    EXPECT_NE(record->linearViewName, record->name);
}

// GoogleTest pairs the levels with the suite's tests when it starts, so the TEST_P further down
// runs at both levels too.
INSTANTIATE_TEST_SUITE_P(Levels, ComputeOnMesa, ::testing::Values(int(kZelkoApiOpenGLES3) + 1, int(kZelkoApiOpenGLES3) + 2));

TEST(RandomWriteTargets, IndicesOutsideZeroToSevenAreRefusedAndChangeNothing)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    device->SetRandomWriteTargetTexture(2, 77);
    // Values next to both ends of the range and far outside it. Four indices with two calls each
    // give the 8 messages counted below.
    for (int index : {-1, 8, -100000, 1 << 30})
    {
        device->SetRandomWriteTargetTexture(index, 5);
        device->SetRandomWriteTargetBuffer(index, nullptr);
    }
    EXPECT_EQ(CountOccurrences(device.log.Text(), "Random write target index out of bounds"), 8) << device.log.Text();
    // A reference to the device's own state, so the checks after later calls see the changes
    // without fetching it again.
    const GLESRandomWriteTargets& targets = device->GetRandomWriteTargets();
    EXPECT_EQ(targets.highestIndex, 2);
    EXPECT_EQ(targets.textures[2], 77u);
    EXPECT_TRUE(device->HasRandomWriteTargets());
    // A buffer at an index replaces the texture there.
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 0x4;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    device->SetRandomWriteTargetBuffer(2, buffer);
    EXPECT_EQ(targets.textures[2], 0u);
    EXPECT_EQ(targets.buffers[2], buffer);
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasRandomWriteTargets());
    EXPECT_EQ(targets.buffers[2], nullptr);
    device->DeleteBuffer(buffer);
}

// Reflection matches a counter with a storage block by name, Data_counter belonging to Data. The
// list is indexed by binding first, with an entry even for the unused binding 0, and counters that
// have no block follow.
TEST_P(ComputeOnMesa, StorageBlocksCarryTheCounterOfTheirNameAndImagesTheirUnits)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    const std::string text =
        "#version 310 es\n"
        "#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
        "#ifdef FRAGMENT\n"
        "layout(binding = 0, offset = 4) uniform atomic_uint Data_counter;\n"
        "layout(binding = 0, offset = 8) uniform atomic_uint Lonely_counter;\n"
        "layout(std430, binding = 1) buffer Data { uint values[]; };\n"
        "layout(rgba8, binding = 3) writeonly uniform highp image2D _Target;\n"
        "out mediump vec4 c;\n"
        "void main() { values[atomicCounterIncrement(Data_counter)] = atomicCounterIncrement(Lonely_counter);\n"
        "  imageStore(_Target, ivec2(0), vec4(1.0)); c = vec4(1.0); }\n"
        "#endif\n";
    Program program(text);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const GpuProgramParameters& parameters = program.Parameters();
    // The gap at binding 0, the block at 1 with its counter, the counter without a block.
    const std::vector<UAVParam>& buffers = parameters.GetUAVParams();
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers[0].index, 0);
    EXPECT_EQ(buffers[1].nameID, FastPropertyName::Make("Data"));
    EXPECT_EQ(buffers[1].index, 1);
    // The two words are the counter's binding and its byte offset, as declared in the shader: 0
    // and 4.
    EXPECT_EQ(buffers[1].words[0], 0);
    EXPECT_EQ(buffers[1].words[1], 4);
    EXPECT_EQ(buffers[2].nameID, FastPropertyName::Make("Lonely"));
    // Without a block there is no storage binding, hence -1, but the counter's offset of 8 is
    // still kept.
    EXPECT_EQ(buffers[2].index, -1);
    EXPECT_EQ(buffers[2].words[1], 8);
    // Both counters sit on binding 0, which is listed only once.
    EXPECT_EQ(parameters.GetAtomicCounterBindings(), std::vector<int32_t>{0});
    ASSERT_EQ(parameters.GetImages().size(), 1u);
    // An image is packed into 64 bits, with the name id in the low half and the image unit in the
    // high half.
    EXPECT_EQ(int32_t(parameters.GetImages()[0] & 0xFFFFFFFFu), FastPropertyName::Make("_Target"));
    EXPECT_EQ(int32_t(parameters.GetImages()[0] >> 32), 3);
}
