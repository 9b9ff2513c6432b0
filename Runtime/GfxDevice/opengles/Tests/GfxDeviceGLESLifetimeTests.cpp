#include <gtest/gtest.h>
// First: it brings the GL prototypes the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESScriptedLayer.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/PlayerLoop.h"

// The OpenGL ES device from Init to its end and across contexts: Init's GL calls in order, depth
// and stencil clears read back, deletions queued for a context that is not current, sparse
// textures over a scripted driver, and the frame timing a present carries.
namespace
{

constexpr int32_t kLifetimeFormatRGBA8 = 8;

const GLCallLog* s_InitLog = nullptr;
size_t s_CallsAtInitializeEvent = 0;

void RecordDeviceEvent(void*, int32_t, int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize && s_InitLog != nullptr)
        s_CallsAtInitializeEvent = s_InitLog->Calls().size();
}

size_t LastIndexOf(const std::vector<GLCallLog::Call>& calls, const std::string& name)
{
    size_t last = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == name)
            last = i;
    return last;
}

bool IsQuery(const std::string& name)
{
    return name.rfind("glGet", 0) == 0 || name.rfind("glIs", 0) == 0;
}

// One present from inside a player-loop frame.
void PresentFromTheLoop()
{
    GetRealGfxDevice().PresentFrame();
}
}

TEST(GfxDeviceGLESLifetime, InitReadsTheDriverBeforeItSetsStateAndAnnouncesTheDeviceLast)
{
    GraphicsCapsScope caps;
    SelectedAPIScope api(kZelkoApiOpenGLES3);
    LogCapture log;
    GfxDeviceGLES* device = ZELKO_NEW_ALIGNED(GfxDeviceGLES, kMemGfxDevice, alignof(GfxDeviceGLES))();
    {
        // The driver is scripted from the device's first call on: every slot Init loads records.
        GLCallLog calls(device->GetApi());
        calls.ScriptContext(3, 2, {});
        device->SetEntryPointResolver(&GLCallLog::ResolveToRecorders);
        s_InitLog = &calls;
        s_CallsAtInitializeEvent = 0;
        AddNativePluginForTests(NativePluginRecord{&RecordDeviceEvent, nullptr, nullptr});
        const bool made = device->Init(kGLESDeviceLevelES30);
        RemoveNativePluginsForTests();
        s_InitLog = nullptr;
        ASSERT_TRUE(made) << log.Text();
        const std::vector<GLCallLog::Call> all = calls.Calls();
        ASSERT_FALSE(all.empty());
        // 1. The layer reads the driver (its version string among the first answers) before any
        // command reaches it.
        size_t firstCommand = all.size();
        for (size_t i = 0; i < all.size() && firstCommand == all.size(); ++i)
            if (!IsQuery(all[i].name))
                firstCommand = i;
        ASSERT_LT(firstCommand, all.size());
        size_t versionQuery = all.size();
        for (size_t i = 0; i < all.size() && versionQuery == all.size(); ++i)
            if (all[i].name == "glGetString" && all[i].arguments[0] == GL_VERSION)
                versionQuery = i;
        EXPECT_LT(versionQuery, firstCommand);
        EXPECT_LT(LastIndexOf(all, "glGetString"), firstCommand) << "every string query precedes the first command, " << all[firstCommand].name;

        // 2. Three full state resets follow, each ending with the stencil and cull state: the
        // context's registration, the state record's reset and InvalidateState's.
        EXPECT_EQ(calls.Count("glStencilMask"), 3);
        // 3. InvalidateState sets the front face after the last reset: clockwise, as the
        // front-face inversion and the user backface flag are equal (both off).
        const size_t frontFace = LastIndexOf(all, "glFrontFace");
        ASSERT_LT(frontFace, all.size());
        EXPECT_GT(frontFace, LastIndexOf(all, "glStencilMask"));
        EXPECT_EQ(all[frontFace].arguments[0], GL_CW);

        // 4. The device announces itself once its GL work is done.
        EXPECT_EQ(s_CallsAtInitializeEvent, all.size());
        EXPECT_EQ(log.CountLines("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "), 1)
            << log.Text();
    }
    // The log put back the empty table the layer had before Init: the driver's own entry points
    // for the device's release of what it made.
    device->GetApi().LoadEntryPoints(kGLESDeviceLevelES30);
    ZELKO_DELETE(device, kMemGfxDevice);
}

TEST(GfxDeviceGLESOnMesa, DepthAndStencilClearsReadBackInTheBackBufferAndInRenderTextures)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    // Reading depth and stencil back is an extension on OpenGL ES; Mesa offers both.
    ASSERT_NE(strstr(extensions, "GL_NV_read_depth"), nullptr) << extensions;
    ASSERT_NE(strstr(extensions, "GL_NV_read_stencil"), nullptr) << extensions;
    struct Case
    {
        const char* what;
        bool backBuffer;
        bool depthTexture;
        float depth;
        int stencil;
    };
    const Case cases[] = {
        {"the back buffer's depth-stencil renderbuffer", true, false, 0.25f, 0x5A},
        {"a render texture's depth renderbuffer", false, false, 0.75f, 0xA5},
        {"a render texture's depth texture", false, true, 0.5f, 0x3C},
    };
    constexpr int kSide = 16;
    for (const Case& c : cases)
    {
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        device->BeginFrame();
        if (c.backBuffer)
            device->SetBackBufferActive();
        else
        {
            color = device->CreateRenderColorSurface(device->CreateTextureID(), kSide, kSide, 1, 1, 0, 0, 0);
            depth = device->CreateRenderDepthSurface(c.depthTexture ? device->CreateTextureID() : 0, kSide, kSide, 1, 1,
                                                     GetDepthGraphicsFormatFallback(2), 0, 0);
            ASSERT_NE(depth, nullptr) << c.what;
            device->SetRenderTargets(OneTarget(color, depth));
        }
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), c.depth, c.stencil);

        GLESApiLayer& api = device->GetApi();
        const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
        const GLESFramebufferManager& framebuffers = device->GetFramebuffers();
        api.BindFramebuffer(1, c.backBuffer ? framebuffers.GetDefaultFramebuffer() : framebuffers.GetCurrentFramebuffer());
        ASSERT_EQ(glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << c.what;
        // Depth reads as unsigned normalized 32-bit values (a fixed-point buffer reads no floats).
        std::vector<uint32_t> depths(kSide * kSide, 0);
        std::vector<uint8_t> stencils(kSide * kSide, 0);
        glReadPixels(0, 0, kSide, kSide, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depths.data());
        glReadPixels(0, 0, kSide, kSide, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencils.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
        api.BindFramebuffer(1, previous);
        // A 24-bit depth holds the cleared value to within one step.
        const auto [low, high] = std::minmax_element(depths.begin(), depths.end());
        EXPECT_NEAR(double(*low) / 4294967295.0, c.depth, 1.0 / (1 << 23)) << c.what;
        EXPECT_NEAR(double(*high) / 4294967295.0, c.depth, 1.0 / (1 << 23)) << c.what;
        EXPECT_EQ(std::count(stencils.begin(), stencils.end(), uint8_t(c.stencil)), kSide * kSide) << c.what;

        device->EndFrame();
        device->SetBackBufferActive();
        if (color != nullptr)
            device->DestroyRenderSurface(&color);
        if (depth != nullptr)
            device->DestroyRenderSurface(&depth);
    }
    EXPECT_EQ(device.log.Text(), "");
}

TEST(GfxDeviceGLESOnMesa, ASurfaceDestroyedInAnotherContextLeavesItsFramebufferQueuedForTheContextThatMadeIt)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    ShellGLContext* master = ZelkoMainDisplayGLESContext();
    ASSERT_NE(master, nullptr);

    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    device->SetRenderTargets(OneTarget(color, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    const GLuint masterFramebuffer = device->GetFramebuffers().GetCurrentFramebuffer().name;
    const GLuint texture = GetTextureRecordGLES(color->textureID)->name;
    ASSERT_TRUE(glIsFramebuffer(masterFramebuffer));

    // A second context sharing the master's objects renders the same texture through a
    // framebuffer of its own (framebuffers are never shared).
    ShellGLContext* other = ShellGLContext::Create(3, master);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->MakeCurrent());
    device->ResyncToContext(other->GetHandle());
    device->SetRenderTargets(OneTarget(color, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const GLuint otherFramebuffer = device->GetFramebuffers().GetCurrentFramebuffer().name;
    ASSERT_TRUE(glIsFramebuffer(otherFramebuffer));
    EXPECT_EQ(device->GetContextTable().GetContextCount(), 2u);

    const RenderSurfaceBase* destroyed = color;
    device->SetBackBufferActive();
    device->DestroyRenderSurface(&color);
    EXPECT_FALSE(glIsFramebuffer(otherFramebuffer)) << "the current context's framebuffer goes at once";
    EXPECT_FALSE(glIsTexture(texture)) << "the texture is shared: it goes in any context";

    // Back in the master context (the table's first, which "current" names) its framebuffer
    // still exists until the device resyncs to it.
    ASSERT_TRUE(ZelkoSetCurrentGLESContext(master));
    EXPECT_TRUE(glIsFramebuffer(masterFramebuffer));
    device->ResyncStateFromContext();
    EXPECT_EQ(device->GetContextTable().GetCurrent(), device->GetContextTable().GetMaster());
    EXPECT_FALSE(glIsFramebuffer(masterFramebuffer)) << "the queued deletion reached the context that made it";
    EXPECT_NE(device->GetActiveRenderColorSurface(0), destroyed) << "the master's targets forgot the surface";
    ZELKO_DELETE(other, kMemGfxDevice);
    EXPECT_EQ(device.log.Text(), "");
}

TEST(GfxDeviceGLESSparseTextures, TilesCommitAndUploadTheirBlocksClippedToTheMip)
{
    GLESScriptedLayer s(kGLESDeviceLevelGL45, 4, 5, {"GL_ARB_sparse_texture"});
    RecordingGfxDevice device;
    LogCapture console;
    // The scripted driver's 128 x 128 pages and two sparse levels (mips 2 and on are the tail).
    struct Answer
    {
        static void GL_APIENTRY PageSize(GLenum, GLenum, GLenum, GLsizei, GLint* out) { *out = 128; }
        static void GL_APIENTRY Levels(GLenum, GLenum, GLint* out) { *out = 2; }
    };
    s.layer.gl.glGetInternalformativ = &Answer::PageSize;
    s.layer.gl.glGetTexParameteriv = &Answer::Levels;
    const TextureID texture = device.CreateTextureID();
    const uint64_t tiles = CreateSparseTextureGLES(device, s.layer, texture, 256, 256, kLifetimeFormatRGBA8, 4);
    EXPECT_EQ(tiles, uint64_t(128) | (uint64_t(128) << 32));
    SparseTextureInfoGLES info = {};
    ASSERT_TRUE(FindSparseTextureGLES(texture, &info));
    EXPECT_EQ(info.firstTailMip, 2);
    const GLuint name = GetTextureRecordGLES(texture)->name;
    EXPECT_NE(name, 0u);

    struct Case
    {
        const char* what;
        int tileX, tileY, mip;
        bool withData;
        // glTexPageCommitment: level, x, y, width, height, commit (empty: none)
        std::vector<int64_t> commitment;
        // glTexSubImage2D: level, x, y, width, height (empty: none)
        std::vector<int64_t> upload;
    };
    const std::vector<uint8_t> block(128 * 128 * 4, 0x42);
    const Case cases[] = {
        {"tile (1, 0) of mip 0", 1, 0, 0, true, {0, 128, 0, 128, 128, GL_TRUE}, {0, 128, 0, 128, 128}},
        {"tile (0, 0) of mip 2 lies in the tail: uploaded, never committed", 0, 0, 2, true, {}, {2, 0, 0, 64, 64}},
        {"tile (0, 0) of mip 1 without data is decommitted", 0, 0, 1, false, {1, 0, 0, 128, 128, GL_FALSE}, {}},
        {"a tile outside the mip does nothing", 1, 0, 1, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        s.log.Clear();
        UploadSparseTextureTileGLES(device, s.layer, texture, c.tileX, c.tileY, c.mip, c.withData ? block.data() : nullptr, block.size(), 0);
        std::vector<int64_t> commitment;
        for (const GLCallLog::Call& call : s.log.CallsOf("glTexPageCommitment"))
            commitment = {call.arguments[1], call.arguments[2], call.arguments[3], call.arguments[5], call.arguments[6], call.arguments[8]};
        EXPECT_EQ(commitment, c.commitment) << c.what;
        std::vector<int64_t> upload;
        for (const GLCallLog::Call& call : s.log.CallsOf("glTexSubImage2D"))
            upload = {call.arguments[1], call.arguments[2], call.arguments[3], call.arguments[4], call.arguments[5]};
        EXPECT_EQ(upload, c.upload) << c.what;
    }
    EXPECT_EQ(console.Text(), "");

    // Data shorter than the tile's block is refused before anything reaches GL.
    s.log.Clear();
    UploadSparseTextureTileGLES(device, s.layer, texture, 0, 0, 0, block.data(), block.size() - 1, 0);
    EXPECT_EQ(console.Lines().size(), 1u) << console.Text();
    EXPECT_EQ(s.log.Count("glTexPageCommitment") + s.log.Count("glTexSubImage2D"), 0);

    // A forgotten texture, and one whose storage could not be made, take no tiles.
    ForgetSparseTexture(texture);
    EXPECT_FALSE(FindSparseTextureGLES(texture, nullptr));
    s.log.Clear();
    UploadSparseTextureTileGLES(device, s.layer, texture, 0, 0, 0, block.data(), block.size(), 0);
    EXPECT_TRUE(s.log.Calls().empty());
    console.Clear();
    const TextureID uneven = device.CreateTextureID();
    EXPECT_EQ(CreateSparseTextureGLES(device, s.layer, uneven, 200, 256, kLifetimeFormatRGBA8, 1), uint64_t(1) | (uint64_t(1) << 32));
    EXPECT_FALSE(FindSparseTextureGLES(uneven, nullptr));
    EXPECT_EQ(console.Lines().size(), 1u) << "the driver's tile rule is logged";
    DeleteTextureRecordGLES(s.layer, texture, true);
    DeleteTextureRecordGLES(s.layer, uneven, true);
}

TEST(GfxDeviceGLESOnMesa, APresentCarriesThePlayerLoopsFrameTiming)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePresentAfterDraw, &PresentFromTheLoop);
    PlayerLoop();
    PlayerLoop();
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePresentAfterDraw, nullptr);
    const FrameTimingRecord inside = GetLastGLESFrameRecord().frameTiming;
    const FrameTimingRecord now = GetFrameTimingRecord();
    EXPECT_EQ(inside.insideLoop, 1u);
    EXPECT_EQ(inside.frameIndex, now.frameIndex) << "the second frame's own present";
    EXPECT_EQ(inside.frameStartNs, now.frameStartNs);
    EXPECT_EQ(inside.previousFrameNs, inside.frameStartNs - inside.previousFrameStartNs);
    EXPECT_GT(inside.previousFrameStartNs, 0u);
    EXPECT_GT(inside.previousLoopNs, 0u) << "the first frame's time in the loop";
    EXPECT_LE(inside.previousLoopNs, inside.previousFrameNs);

    device->PresentFrame();
    const FrameTimingRecord outside = GetLastGLESFrameRecord().frameTiming;
    EXPECT_EQ(outside.insideLoop, 0u);
    EXPECT_EQ(outside.frameIndex, inside.frameIndex);
    EXPECT_GE(outside.sinceFrameStartNs, inside.sinceFrameStartNs);
    EXPECT_EQ(GetLastGLESFrameRecord().presents, 3);
}
