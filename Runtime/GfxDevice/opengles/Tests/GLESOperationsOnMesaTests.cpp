/*
 * Runs the layer's shader, texture, buffer, clear and blit operations on a real OpenGL ES context
 * and checks the results with direct GL queries and pixel reads. MesaOperations brings up the
 * context, the layer and the context table for a test, which goes on only if ready is set. The
 * layer and the direct calls share one GL state, so framebuffers are bound through the layer,
 * which keeps its record of the bindings in step, and direct calls then act on what is bound.
 * CheckErrors is called after groups of steps to catch GL errors.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
// Called by name here, to read back what the layer made.
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/HeadlessGLContext.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/ReferencePaths.h"

// The layer's operations on the machine's real OpenGL ES context, and the frames they make.
namespace
{
constexpr int32_t kMesaFormatRGBA8 = 8;

// A layer initialised at ES 3.1 on a real context of the given size, its state reset through a
// context table, console lines captured.
struct MesaOperations
{
    // Member order matters: the context is built before the layer and destroyed after it, so GL is
    // still there while the layer and the table go away.
    HeadlessGLContext context;
    GraphicsCapsScope scope;
    GLESApiLayer layer;
    GLESContextTable contexts;
    LogCapture log;
    // Stays false when no context could be made or the reset raised a GL error. Tests assert it
    // before they touch the layer.
    bool ready = false;

    explicit MesaOperations(int size = 64) : context(3, size, size)
    {
        if (!context.IsValid())
            return;
        // Comes first because the steps below need a working layer: the table switches through it,
        // and the default framebuffer is named with its context handle.
        layer.Init(kGLESDeviceLevelES31);
        contexts.SwitchToContext(layer, GLESContextTable::kCurrentContext);
        // The test's framebuffer is the context's default one.
        contexts.SetDefaultFramebuffer({context.GetFramebuffer(), layer.GetContextHandle()});
        layer.ResetState(contexts);
        ready = layer.CheckErrors("reset", __FILE__, __LINE__);
    }
    // Runs before the members are destroyed, so the current layer is cleared while this one still
    // exists.
    ~MesaOperations() { GLESApiLayer::SetCurrent(nullptr); }
    GLESContextBoundName Named(GLuint name) const { return {name, layer.GetContextHandle()}; }
};

// The read framebuffer's colour, top row first.
RGBAImage ReadFrame(int width, int height)
{
    // Reads whatever is bound for reading, so callers bind the framebuffer to target 1 first. GL
    // returns the bottom row first, and FromBottomUpRows turns the image over so that At(0, 0) is
    // the top left. Rows of four-byte pixels meet GL's default pack alignment of 4 without
    // padding.
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    return RGBAImage::FromBottomUpRows(width, height, rows.data());
}

// A framebuffer with one colour texture of the layer's making.
struct TextureTarget
{
    // The names are not released by a destructor; a test calls Destroy while its MesaOperations is
    // still alive.
    GLuint texture = 0;
    GLESContextBoundName framebuffer = kGLESNoContextBoundName;

    TextureTarget(MesaOperations& mesa, int size)
    {
        texture = mesa.layer.CreateTexture(GL_TEXTURE_2D, kMesaFormatRGBA8, 1, 1, size, size, 1);
        framebuffer = mesa.layer.GenerateFramebuffer();
        // The attachment call below acts on the bound draw framebuffer, so the new one must be
        // bound first. It is still bound when the constructor returns.
        mesa.layer.BindFramebuffer(0, framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    void Destroy(MesaOperations& mesa)
    {
        // The framebuffer goes before the texture attached to it.
        mesa.layer.DeleteFramebuffer(framebuffer, mesa.contexts.GetDefaultFramebuffer());
        mesa.layer.DeleteTexture(texture);
    }
};

// In the order top left, top right, bottom left, bottom right. QuadrantTexels and the corner
// checks of the blit test both index it this way, so the order must stay the same in all of them.
const uint8_t kQuadrants[4][4] = {{230, 40, 30, 255}, {40, 200, 60, 255}, {30, 60, 220, 255}, {240, 220, 40, 255}};

// 64 x 64 texels: red top left, green top right, blue bottom left, yellow bottom right (rows top-down).
std::vector<uint8_t> QuadrantTexels()
{
    std::vector<uint8_t> texels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The row half adds 0 or 2 and the column half 0 or 1. At x = 40, y = 10 that is 0 +
            // 1, green; at x = 10, y = 40 it is 2 + 0, blue.
            const int quadrant = (y < 32 ? 0 : 2) + (x < 32 ? 0 : 1);
            std::copy(kQuadrants[quadrant], kQuadrants[quadrant] + 4, &texels[(size_t(y) * 64 + size_t(x)) * 4]);
        }
    return texels;
}
}

// Follows one program from compiling to deletion, then makes a compile error and a link error to
// see how each is reported.
TEST(GLESOperationsOnMesa, ShadersAndProgramsCompileAndLinkWithTheDriversMessages)
{
    MesaOperations mesa;
    ASSERT_TRUE(mesa.ready) << mesa.log.Text();
    GLESApiLayer& layer = mesa.layer;
    const char* vertex = "#version 300 es\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    const char* fragment = "#version 300 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    // Stage 0 is the vertex stage and stage 4 the fragment stage. CreateProgram takes the stages
    // in that order, with 0 for those the program lacks.
    GLuint vs = layer.CompileShader(0, vertex);
    GLuint fs = layer.CompileShader(4, fragment);
    ASSERT_TRUE(layer.CheckShader(vs, 1));
    ASSERT_TRUE(layer.CheckShader(fs, 2));
    GLuint program = layer.CreateProgram(vs, 0, 0, 0, fs);
    layer.LinkProgram(program);
    ASSERT_TRUE(layer.CheckProgram(program));
    GLint attached = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    // GL keeps a deleted shader alive while it is attached to a program, so detaching first lets
    // the deletes below take effect at once.
    layer.DetachShaders(program, vs, 0, 0, 0, fs);
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    layer.DeleteShader(vs);
    layer.DeleteShader(fs);
    // The layer overwrites the caller's variable with this value on deletion, so an old name is
    // not left behind.
    EXPECT_EQ(vs, 0xFFFFFFFFu);

    // Deleting the current program unbinds it first.
    layer.UseProgram(program, false);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), program);
    // GL merely flags a program for deletion while it is current. The queries below therefore
    // check both the driver's binding and the layer's own record of it.
    layer.DeleteProgram(program);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(layer.GetCurrentProgram(), 0u);
    EXPECT_EQ(program, 0xFFFFFFFFu);
    // Checked before the failing shaders below, which log on purpose.
    EXPECT_TRUE(mesa.log.Entries().empty()) << mesa.log.Text();

    // A compile error: the driver's log goes to the console as it stands.
    GLuint broken = layer.CompileShader(4, "#version 300 es\nvoid main() { undeclared = 1; }\n");
    // A failed check also resets the name to 0xFFFFFFFF, so no separate delete follows.
    EXPECT_FALSE(layer.CheckShader(broken, 3));
    EXPECT_EQ(broken, 0xFFFFFFFFu);
    // The message may span several console lines, so they are joined before the search. Looking
    // for the undeclared identifier avoids depending on the driver's wording.
    std::string console;
    for (const LogCapture::Line& line : mesa.log.Lines())
        console += line.text;
    EXPECT_NE(console.find("undeclared"), std::string::npos) << console;
    EXPECT_EQ(console.back(), '\n');

    // A link error: the vertex stage's output type does not match the fragment stage's input.
    GLuint v2 = layer.CompileShader(0, "#version 300 es\nout vec2 v;\nvoid main() { v = vec2(0.0); gl_Position = vec4(0.0); }\n");
    GLuint f2 = layer.CompileShader(
        4, "#version 300 es\nprecision mediump float;\nin vec3 v;\nout vec4 c;\nvoid main() { c = vec4(v, 1.0); }\n");
    // Both stages are valid by themselves; the vec2 and vec3 versions of v clash when they are
    // linked.
    ASSERT_TRUE(layer.CheckShader(v2, 4));
    ASSERT_TRUE(layer.CheckShader(f2, 5));
    GLuint failing = layer.CreateProgram(v2, 0, 0, 0, f2);
    layer.LinkProgram(failing);
    // Drops the compile error's output so that the single entry expected below can come from
    // CheckProgram alone.
    mesa.log.Clear();
    EXPECT_FALSE(layer.CheckProgram(failing));
    EXPECT_EQ(failing, 0xFFFFFFFFu);
    ASSERT_EQ(mesa.log.Entries().size(), 1u) << mesa.log.Text();
    // A search limited to position 0 tests that the message starts with this prefix; the rest is
    // the driver's text.
    EXPECT_EQ(mesa.log.Entries()[0].message.rfind("-------- GLSL link error: ", 0), 0u) << mesa.log.Text();
    layer.DeleteShader(v2);
    layer.DeleteShader(f2);
    EXPECT_TRUE(layer.CheckErrors("programs", __FILE__, __LINE__));
}

TEST(GLESOperationsOnMesa, TexturesGetTheLevelsTheOperationsAllocate)
{
    MesaOperations mesa;
    ASSERT_TRUE(mesa.ready) << mesa.log.Text();
    GLESApiLayer& layer = mesa.layer;
    struct Case
    {
        GLenum target;
        int mips, width, height, depth;
        // The level count the layer should answer, equal to mips in every case here.
        int levels;
    };
    // Seven levels are the full chain of a 64 texel side: 64, 32, 16, 8, 4, 2, 1. The depth is the
    // number of layers for the array and a real dimension for the 3D texture.
    const Case cases[] = {
        {GL_TEXTURE_2D, 1, 64, 64, 1, 1}, {GL_TEXTURE_2D, 7, 64, 64, 1, 7}, {GL_TEXTURE_2D_ARRAY, 3, 16, 16, 4, 3},
        {GL_TEXTURE_CUBE_MAP, 5, 16, 16, 1, 5}, {GL_TEXTURE_3D, 2, 8, 8, 8, 2},
    };
    for (const Case& c : cases)
    {
        GLuint texture = layer.GenerateTexture();
        EXPECT_EQ(layer.AllocateTextureStorage(texture, c.target, kMesaFormatRGBA8, c.mips, 1, c.width, c.height, c.depth), c.levels);
        glBindTexture(c.target, texture);
        GLint immutable = 0, immutableLevels = 0, maxLevel = 0;
        // Immutable storage shows that the levels were allocated together, and its level count is
        // compared with what the layer answered.
        glGetTexParameteriv(c.target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        glGetTexParameteriv(c.target, GL_TEXTURE_IMMUTABLE_LEVELS, &immutableLevels);
        glGetTexParameteriv(c.target, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        EXPECT_EQ(immutable, 1) << c.target;
        EXPECT_EQ(immutableLevels, c.levels) << c.target;
        // The maximum level is a zero-based index, so 7 levels give 6. GL starts it at 1000, so
        // this value has to be set by the layer.
        EXPECT_EQ(maxLevel, c.levels - 1) << c.target;
        glBindTexture(c.target, 0);
        // Storage again is a no-op that still answers the levels.
        EXPECT_EQ(layer.AllocateTextureStorage(texture, c.target, kMesaFormatRGBA8, c.mips, 1, c.width, c.height, c.depth), c.levels);
        layer.DeleteTexture(texture);
        EXPECT_TRUE(layer.CheckErrors("textures", __FILE__, __LINE__)) << c.target;
    }
}

TEST(GLESOperationsOnMesa, BuffersFillAndCopyThroughTheShadowedBindings)
{
    MesaOperations mesa;
    ASSERT_TRUE(mesa.ready) << mesa.log.Text();
    GLESBufferManager manager(mesa.layer);
    DataBufferGLES* source = manager.Acquire(256, kGLESBufferUsageVertexDynamic, false);
    DataBufferGLES* destination = manager.Acquire(256, kGLESBufferUsageVertexCopy, true);
    std::vector<uint8_t> bytes(256);
    // As 7 is odd, the 256 products modulo 256 all differ, so a copy from a wrong offset shows up.
    // Byte 37, for example, is 259 - 256 = 3.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    source->Upload(0, 256, bytes.data());
    // Takes 64 bytes from offset 16 of the source to offset 32 of the destination. Destination
    // byte 32 is then source byte 16, which is 112, and byte 95 is source byte 79. The loop below
    // expects zero outside that range.
    destination->CopyFrom(*source, 16, 32, 64);
    const uint8_t* mapped = static_cast<const uint8_t*>(destination->Map(0, 256, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(mapped[i], i >= 32 && i < 96 ? bytes[i - 16] : 0) << i;
    // The mapping ends before the buffer is released; mapped must not be read after this.
    destination->Unmap();
    manager.Release(source);
    manager.Release(destination);
    EXPECT_TRUE(mesa.layer.CheckErrors("buffers", __FILE__, __LINE__)) << mesa.log.Text();
    // The real fences of the driver signal: after a finished frame the buffers are back.
    mesa.layer.Submit(1);
    manager.AdvanceFrame();
    mesa.layer.Submit(1);
    manager.AdvanceFrame();
    // Both released buffers must have left the pending count after two rounds of Submit and
    // AdvanceFrame; which round cleared them is not checked.
    EXPECT_EQ(manager.GetPendingCount(), 0u);
}

TEST(GLESOperationsOnMesa, AMultisampledClearResolvesToExactlyItsColour)
{
    MesaOperations mesa;
    ASSERT_TRUE(mesa.ready) << mesa.log.Text();
    GLESApiLayer& layer = mesa.layer;
    ASSERT_TRUE(mesa.scope.Caps().hasMultisampleRenderBuffers);
    // The second argument is the sample count: 4 for the image that is cleared, 1 for the one it
    // resolves into.
    GLuint multisampled = layer.CreateRenderbuffer(kMesaFormatRGBA8, 4, 64, 64);
    GLuint single = layer.CreateRenderbuffer(kMesaFormatRGBA8, 1, 64, 64);
    GLint samples = 0;
    // Asks the driver for the real sample count, since GL may allocate more samples than were
    // requested.
    glBindRenderbuffer(GL_RENDERBUFFER, multisampled);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(samples, 4);

    GLESContextBoundName source = layer.GenerateFramebuffer();
    GLESContextBoundName destination = layer.GenerateFramebuffer();
    layer.BindFramebuffer(0, source);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampled);
    layer.BindFramebuffer(0, destination);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, single);
    ASSERT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    // The destination was bound last, and a clear writes to the draw framebuffer, so the source
    // has to be bound again.
    layer.BindFramebuffer(0, source);
    glViewport(0, 0, 64, 64);
    // Each channel times 255 is a whole number: 0.2 gives 51, 0.6 gives 153, 1.0 gives 255 and 0.8
    // gives 204. No rounding enters, so the resolved bytes can be compared exactly.
    const float color[4] = {0.2f, 0.6f, 1.0f, 0.8f};
    layer.Clear(GL_COLOR_BUFFER_BIT, color, false, 0, 1.0f);
    layer.BlitFramebufferSameSize(source, 3, destination, 64, 64, 0);
    EXPECT_EQ(layer.GetBoundFramebuffer(0), source) << "the draw binding is given back";

    // ReadFrame takes its pixels from the read binding, target 1, which must be the resolved image
    // because glReadPixels cannot read a multisampled framebuffer.
    layer.BindFramebuffer(1, destination);
    const RGBAImage frame = ReadFrame(64, 64);
    const uint8_t expected[4] = {51, 153, 255, 204};
    // Counting the mismatches gives one failure for the whole frame instead of up to 4096.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            wrong += memcmp(frame.At(x, y), expected, 4) != 0 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "first pixel " << int(frame.At(0, 0)[0]) << "," << int(frame.At(0, 0)[1]) << "," << int(frame.At(0, 0)[2])
                        << "," << int(frame.At(0, 0)[3]);
    EXPECT_TRUE(layer.CheckErrors("resolve", __FILE__, __LINE__)) << mesa.log.Text();

    // Both framebuffers go before the renderbuffers attached to them.
    layer.DeleteFramebuffer(source, mesa.contexts.GetDefaultFramebuffer());
    layer.DeleteFramebuffer(destination, mesa.contexts.GetDefaultFramebuffer());
    layer.DeleteRenderbuffer(multisampled);
    layer.DeleteRenderbuffer(single);
    EXPECT_EQ(multisampled, 0xFFFFFFFFu);
    EXPECT_TRUE(layer.CheckErrors("cleanup", __FILE__, __LINE__)) << mesa.log.Text();
}

TEST(GLESOperationsOnMesa, AQuadrantTextureBlitsDownAndUpToItsReferences)
{
    MesaOperations mesa;
    ASSERT_TRUE(mesa.ready) << mesa.log.Text();
    GLESApiLayer& layer = mesa.layer;
    TextureTarget full(mesa, 64);
    // Rows go to GL bottom-up, so the image's top row is the texture's last.
    std::vector<uint8_t> texels = QuadrantTexels();
    std::vector<uint8_t> bottomUp(texels.size());
    // Row 0 of the image lands in row 63 of the upload and row 63 in row 0. ReadFrame turns the
    // rows over again, so the readback can be compared with texels directly.
    for (int y = 0; y < 64; ++y)
        memcpy(&bottomUp[size_t(63 - y) * 64 * 4], &texels[size_t(y) * 64 * 4], 64 * 4);
    layer.UploadTextureLevel(full.texture, GL_TEXTURE_2D, 0, kMesaFormatRGBA8, 0, 64, 64, 1, 0, bottomUp.data());

    TextureTarget half(mesa, 32);
    TextureTarget doubled(mesa, 128);
    const int whole[4] = {0, 0, 64, 64};
    const int down[4] = {0, 0, 32, 32};
    const int up[4] = {0, 0, 128, 128};
    // The blits form a chain: the second one enlarges the 32 pixel result of the first, so their
    // order cannot change.
    layer.BlitFramebuffer(full.framebuffer, 3, half.framebuffer, kGLESNoContextBoundName, whole, down, 0);
    layer.BlitFramebuffer(half.framebuffer, 3, doubled.framebuffer, kGLESNoContextBoundName, down, up, 0);
    ASSERT_TRUE(layer.CheckErrors("blits", __FILE__, __LINE__)) << mesa.log.Text();

    layer.BindFramebuffer(1, full.framebuffer);
    const RGBAImage source = ReadFrame(64, 64);
    layer.BindFramebuffer(1, half.framebuffer);
    const RGBAImage small = ReadFrame(32, 32);
    layer.BindFramebuffer(1, doubled.framebuffer);
    const RGBAImage large = ReadFrame(128, 128);

    // Trusting no reference: the source reads back exactly as uploaded, and every corner of each
    // frame has its quadrant's exact colour (linear filtering only mixes along the seams).
    EXPECT_EQ(source.pixels, texels);
    for (const RGBAImage* frame : {&source, &small, &large})
    {
        // The frames are square, so the last column and the last row share this index: 63, 31 and
        // 127.
        const int last = frame->width - 1;
        // The same order as kQuadrants, so one index picks both the corner and its colour.
        const int corners[4][2] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            EXPECT_EQ(0, memcmp(frame->At(corners[quadrant][0], corners[quadrant][1]), kQuadrants[quadrant], 4))
                << frame->width << " corner " << quadrant;
    }
    // The references cover the whole frame, including the mixed pixels along the seams that the
    // corner checks leave out.
    EXPECT_TRUE(MatchesReference(small, ReferencePath("QuadrantsBlitDown.png")));
    EXPECT_TRUE(MatchesReference(large, ReferencePath("QuadrantsBlitUp.png")));

    // Done by hand while the layer and its context still exist, and before the last error check so
    // that it covers the deletions too.
    full.Destroy(mesa);
    half.Destroy(mesa);
    doubled.Destroy(mesa);
    EXPECT_TRUE(layer.CheckErrors("cleanup", __FILE__, __LINE__)) << mesa.log.Text();
}
