// The displays' surfaces on the machine's Mesa: what a rebuild makes and rebuilds, the resolve and
// copy of a smaller multisampled target, the depth buffer's kinds (a window's among them), the
// display list the engine hears of as screens come and go, and another display's own context,
// headless and in a window of its own.
#include <gtest/gtest.h>
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <SDL2/SDL.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Shell/ShellDisplayWindow.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellScreens.h"
#include "Platform/Shell/ShellTouches.h"
#include "Platform/Shell/ShellWindow.h"
#include "Classes/Zelko/CVTextureCache.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/GlesHelper.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoSurfaceInterface.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
const std::string kReferences = std::string(ZELKO_DISPLAY_REFERENCES_FOLDER) + "/";

// The surface capabilities a test scripts, put back afterwards.
class CapabilitiesScope
{
public:
    explicit CapabilitiesScope(const GLESSurfaceCapabilities& capabilities) : m_Saved(GetSurfaceCapabilitiesGLES())
    {
        SetSurfaceCapabilitiesGLES(capabilities);
    }
    ~CapabilitiesScope() { SetSurfaceCapabilitiesGLES(m_Saved); }

private:
    GLESSurfaceCapabilities m_Saved;
};

const GLESSurfaceCapabilities kAPI3 = {true, true, true};

// The blit texture a present made goes with the test, so the next one finds a fresh one.
struct BlitTextureScope
{
    ~BlitTextureScope()
    {
        if (LowerResBlitTexture* texture = ScreenManager::Instance().GetBlitTexture())
            DeleteObject(texture);
    }
};

// A display of its own over the main screen (so its pair is the device's back buffer), with a
// view of the given size in points at scale 1, on a Mesa device. The display goes before the device.
struct MesaDisplay
{
    BlitTextureScope blitTexture;
    MesaDevice mesa;
    CapabilitiesScope capabilities;
    ShellView view;
    DisplayConnection display{&ShellScreens::Main()};

    MesaDisplay(int width, int height, const GLESSurfaceCapabilities& caps = kAPI3, bool windowSurface = false) : capabilities(caps)
    {
        view.width = float(width);
        view.height = float(height);
        view.contentScaleFactor = 1.0f;
        display.CreateWithView(&view, windowSurface);
    }
    ZelkoDisplaySurfaceGLES& Surface() { return *display.GetSurface(); }
    GLESApiLayer& Api() { return mesa->GetApi(); }

    // The GL object attached to the framebuffer's attachment (0: none).
    GLint Attached(uint32_t framebuffer, GLenum attachment)
    {
        GLESApiLayer& api = Api();
        const GLESContextBoundName previous = api.GetBoundFramebuffer(0);
        ZelkoBindFramebufferGLES(0, framebuffer);
        GLint type = GL_NONE;
        api.gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        GLint name = 0;
        if (type != GL_NONE)
            api.gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        api.BindFramebuffer(0, previous);
        return type == GL_NONE ? 0 : name;
    }
    GLint RenderbufferSamples(uint32_t renderbuffer)
    {
        GLint samples = -1;
        Api().gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        Api().gl.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        Api().gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return samples;
    }
    RGBAImage Read()
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadSystemFramebufferGLES(Surface(), &width, &height, pixels));
        return RGBAImage::FromBottomUpRows(width, height, pixels.data());
    }
};

RenderingSurfaceParams Params(int samples, int width, int height, bool depth = true)
{
    RenderingSurfaceParams params;
    params.msaaSampleCount = samples;
    params.renderW = width;
    params.renderH = height;
    params.disableDepthAndStencil = depth ? 0 : 1;
    return params;
}

bool Same(const uint8_t* pixel, const uint8_t (&expected)[4])
{
    return pixel[0] == expected[0] && pixel[1] == expected[1] && pixel[2] == expected[2] && pixel[3] == expected[3];
}
}

TEST(DisplaySurfaces, ARebuildRebuildsOnlyWhatItsRequestOrTheViewChanged)
{
    MesaDisplay m(640, 480);
    ASSERT_NE(m.mesa.device, nullptr) << m.mesa.log.Text();
    m.display.RecreateSurface(Params(0, 0, 0));
    ASSERT_NE(m.display.GetSurface(), nullptr);
    EXPECT_EQ(m.Surface().targetW, 640u) << "0 x 0 asks for the screen's size";
    EXPECT_EQ(m.Surface().targetH, 480u);

    struct Case
    {
        const char* what;
        float viewWidth;
        RenderingSurfaceParams params;
        DisplaySurfaceWork rebuilt;  // system, target, depth, engine surfaces
    };
    const Case cases[] = {
        {"the same request", 640, Params(0, -1, -1), {0, 0, 0, 0}},
        {"a 640 x 480 target, the screen's size", 640, Params(0, 640, 480), {0, 0, 0, 0}},
        {"a smaller target", 640, Params(0, 320, 240), {0, 1, 1, 1}},
        {"the same smaller target", 640, Params(0, 320, 240), {0, 0, 0, 0}},
        {"four samples", 640, Params(4, 320, 240), {0, 1, 1, 1}},
        {"depth off", 640, Params(4, 320, 240, false), {0, 0, 1, 0}},
        {"a new view size", 800, Params(4, 320, 240, false), {1, 1, 1, 1}},
        {"back to the screen's size", 800, Params(0, -1, -1, false), {0, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        m.view.width = c.viewWidth;
        const DisplaySurfaceWork before = m.Surface().work;
        m.display.RecreateSurface(c.params);
        const DisplaySurfaceWork& after = m.Surface().work;
        EXPECT_EQ(after.systemBuilds - before.systemBuilds, c.rebuilt.systemBuilds) << c.what;
        EXPECT_EQ(after.targetBuilds - before.targetBuilds, c.rebuilt.targetBuilds) << c.what;
        EXPECT_EQ(after.depthBuilds - before.depthBuilds, c.rebuilt.depthBuilds) << c.what;
        EXPECT_EQ(after.engineSurfaceBinds - before.engineSurfaceBinds, c.rebuilt.engineSurfaceBinds) << c.what;
    }
    EXPECT_EQ(m.Surface().systemW, 800u);
    EXPECT_EQ(m.Surface().targetW, 800u);
    EXPECT_EQ(m.Surface().depthRB, 0u) << "depth stays off";
}

TEST(DisplaySurfaces, TheScreensSizeWithoutSamplesIsTheSystemFramebufferAlone)
{
    MesaDisplay m(64, 48);
    ASSERT_NE(m.mesa.device, nullptr);
    m.display.RecreateSurface(Params(0, -1, -1));
    ZelkoDisplaySurfaceGLES& s = m.Surface();
    EXPECT_NE(s.systemFB, 0u);
    EXPECT_EQ(s.targetFB, 0u);
    EXPECT_EQ(s.msaaFB, 0u);
    EXPECT_EQ(s.targetColorTexture, 0u);
    EXPECT_EQ(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemDepthBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);
    EXPECT_EQ(m.Attached(s.systemFB, GL_DEPTH_ATTACHMENT), GLint(s.depthRB)) << "the depth belongs to the system framebuffer";
    EXPECT_EQ(m.mesa->GetFramebuffers().GetDefaultFramebuffer().name, s.systemFB) << "the engine renders straight into it";

    m.mesa->SetBackBufferActive();
    m.mesa->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const int blits = ZelkoGetPresentBlitCountGLES();
    m.display.Present();
    EXPECT_EQ(ZelkoGetPresentBlitCountGLES(), blits) << "nothing to copy";
    EXPECT_EQ(s.work.copies, 0);
    const uint8_t green[4] = {0, 255, 0, 255};
    const RGBAImage frame = m.Read();
    EXPECT_TRUE(Same(frame.At(32, 24), green)) << int(frame.At(32, 24)[0]) << " " << int(frame.At(32, 24)[1]) << " " << int(frame.At(32, 24)[2]) << " " << int(frame.At(32, 24)[3]);
}

TEST(DisplaySurfaces, ASmallerMultisampledTargetIsResolvedAndCopiedOntoTheScreen)
{
    MesaDisplay m(640, 480);
    ASSERT_NE(m.mesa.device, nullptr);
    m.display.RecreateSurface(Params(4, 320, 240));
    ZelkoDisplaySurfaceGLES& s = m.Surface();
    ASSERT_NE(s.msaaFB, 0u);
    ASSERT_NE(s.targetFB, 0u);
    EXPECT_EQ(m.RenderbufferSamples(s.msaaColorRB), 4);
    EXPECT_EQ(m.RenderbufferSamples(s.depthRB), 4) << "the depth is multisampled with the colour";
    EXPECT_EQ(m.Attached(s.msaaFB, GL_DEPTH_ATTACHMENT), GLint(s.depthRB));
    EXPECT_EQ(m.Attached(s.msaaFB, GL_STENCIL_ATTACHMENT), GLint(s.depthRB)) << "packed depth and stencil";
    EXPECT_EQ(s.depthFormat, 0x88F0u);
    EXPECT_EQ(m.Attached(s.targetFB, GL_COLOR_ATTACHMENT0), GLint(s.targetColorTexture));
    EXPECT_EQ(m.mesa->GetFramebuffers().GetDefaultFramebuffer().name, s.msaaFB) << "the engine draws into the multisampled one";
    ASSERT_NE(s.resolvedColorBuffer, nullptr);
    ASSERT_NE(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemColorBuffer->width, 640u);
    EXPECT_EQ(s.renderColorBuffer->width, 320u);
    EXPECT_EQ(s.renderColorBuffer->samples, 4u);

    // Blue over the target, red over its left half: the copy doubles both.
    m.mesa->SetBackBufferActive();
    m.mesa->SetViewport(GfxDisplayRect{0, 0, 320, 240});
    m.mesa->DisableScissor();
    m.mesa->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f), 1.0f, 0);
    m.mesa->SetScissorRect(GfxDisplayRect{0, 0, 160, 240});
    m.mesa->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m.mesa->DisableScissor();
    const int blits = ZelkoGetPresentBlitCountGLES();
    m.display.Present();
    EXPECT_EQ(s.work.resolves, 1);
    EXPECT_EQ(s.work.copies, 1);
    EXPECT_EQ(ZelkoGetPresentBlitCountGLES(), blits + 1);
    const RGBAImage frame = m.Read();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    const uint8_t blue[4] = {51, 102, 204, 255};
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_TRUE(Same(frame.At(480, 240), blue)) << int(frame.At(480, 240)[0]) << " " << int(frame.At(480, 240)[1]) << " "
                                                 << int(frame.At(480, 240)[2]);
    EXPECT_TRUE(Same(frame.At(160, 240), red)) << "the left half, twice as wide";
    EXPECT_TRUE(MatchesReference(frame, kReferences + "resolved-copy-640x480.png"));
    EXPECT_TRUE(m.mesa.log.Entries().empty()) << m.mesa.log.Text();
}

TEST(DisplaySurfaces, AReadableTargetsPixelBufferHoldsThePresentedFrame)
{
    MesaDisplay m(64, 32);
    ASSERT_NE(m.mesa.device, nullptr);
    RenderingSurfaceParams params = Params(0, 0, 0);
    params.useCVTextureCache = 1;
    m.display.RecreateSurface(params);
    ZelkoDisplaySurfaceGLES& s = m.Surface();
    ASSERT_NE(s.cvTextureCacheTexture, nullptr) << "the target is the cache's texture";
    ASSERT_NE(s.cvPixelBuffer, nullptr);
    EXPECT_TRUE(s.targetFromCache);
    EXPECT_EQ(m.Attached(s.targetFB, GL_COLOR_ATTACHMENT0), GLint(s.targetColorTexture));

    // Green over the frame, red over its bottom left quarter (GL's first rows).
    m.mesa->SetBackBufferActive();
    m.mesa->SetViewport(GfxDisplayRect{0, 0, 64, 32});
    m.mesa->DisableScissor();
    m.mesa->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    m.mesa->SetScissorRect(GfxDisplayRect{0, 0, 32, 16});
    m.mesa->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m.mesa->DisableScissor();
    m.display.Present();
    // The buffer's rows are the target's as GL stores them, in BGRA.
    const mediasw::CVPixelBuffer& pixels = *static_cast<CVTexturePixelBuffer*>(s.cvPixelBuffer)->buffer;
    ASSERT_EQ(pixels.width(), 64u);
    const uint8_t* redCorner = pixels.baseAddress();
    const uint8_t* greenCorner = pixels.baseAddress() + 31 * pixels.bytesPerRow() + 63 * 4;
    EXPECT_TRUE(redCorner[0] == 0 && redCorner[1] == 0 && redCorner[2] == 255 && redCorner[3] == 255) << int(redCorner[2]);
    EXPECT_TRUE(greenCorner[0] == 0 && greenCorner[1] == 255 && greenCorner[2] == 0) << int(greenCorner[1]);
    // And the screen shows the same frame.
    const RGBAImage frame = m.Read();
    EXPECT_EQ(frame.At(63, 0)[1], 255);
    EXPECT_EQ(frame.At(0, 31)[0], 255);
    m.display.RecreateSurface(Params(0, 0, 0));
    EXPECT_EQ(m.Surface().cvPixelBuffer, nullptr) << "the buffer goes with its target";
    EXPECT_TRUE(m.mesa.log.Entries().empty()) << m.mesa.log.Text();
}

TEST(DisplaySurfaces, DepthComesInTheKindsTheContextOffers)
{
    struct Case
    {
        const char* what;
        GLESSurfaceCapabilities caps;
        int api;
        bool depthOff;
        bool window;
        uint32_t format;  // 0: no depth renderbuffer
        bool stencil;
    };
    // A window is drawn into a target of the device's own at the window's size (0 x 0 asks for
    // it), whatever depth and stencil the window's driver gave its framebuffer: the passes find
    // the depth and stencil they expect in it.
    const Case cases[] = {
        {"API 3, packed", kAPI3, 3, false, false, 0x88F0u, true},
        {"API 2 without packed depth-stencil", {true, false, false}, 2, false, false, 0x81A6u, false},
        {"depth disabled", kAPI3, 3, true, false, 0u, false},
        {"a window, API 3", kAPI3, 3, false, true, 0x88F0u, true},
        {"a window, API 2 without packed depth-stencil", {true, false, false}, 2, false, true, 0x81A6u, false},
        {"a window, depth disabled", kAPI3, 3, true, true, 0u, false},
    };
    for (const Case& c : cases)
    {
        MesaDisplay m(64, 64, c.caps, c.window);
        ASSERT_NE(m.mesa.device, nullptr);
        m.display.InitRendering();
        m.Surface().api = c.api;
        m.display.RecreateSurface(c.window ? Params(0, 0, 0, !c.depthOff) : Params(0, 32, 32, !c.depthOff));
        ZelkoDisplaySurfaceGLES& s = m.Surface();
        ASSERT_NE(s.targetFB, 0u) << c.what;
        EXPECT_EQ(s.targetW, c.window ? 64u : 32u) << c.what;
        ASSERT_NE(s.renderDepthBuffer, nullptr) << c.what;
        if (c.format == 0)
        {
            EXPECT_EQ(s.depthRB, 0u) << c.what;
            EXPECT_TRUE(IsSurfaceWithoutStorage(s.renderDepthBuffer)) << "a depth surface without storage: " << c.what;
            continue;
        }
        EXPECT_EQ(s.depthFormat, c.format) << c.what;
        EXPECT_EQ(m.Attached(s.targetFB, GL_DEPTH_ATTACHMENT), GLint(s.depthRB)) << c.what;
        EXPECT_EQ(m.Attached(s.targetFB, GL_STENCIL_ATTACHMENT), c.stencil ? GLint(s.depthRB) : 0) << c.what;
        EXPECT_EQ(static_cast<RenderSurfaceGLES*>(s.renderDepthBuffer)->renderbuffer, s.depthRB) << c.what;
    }
}

TEST(DisplaySurfaces, ARequestedResolutionTakesEffectAfterTheNextPresent)
{
    MesaDisplay m(64, 64);
    ASSERT_NE(m.mesa.device, nullptr);
    m.display.RecreateSurface(Params(0, -1, -1));
    m.display.RequestRenderingResolution(32.0f, 16.0f);
    EXPECT_EQ(m.Surface().targetW, 64u) << "not before the present";
    m.display.Present();
    EXPECT_EQ(m.Surface().targetW, 32u);
    EXPECT_EQ(m.Surface().targetH, 16u);
    EXPECT_FALSE(m.display.NeedsRecreateSurface());
    const int targets = m.Surface().work.targetBuilds;
    m.display.Present();
    EXPECT_EQ(m.Surface().work.targetBuilds, targets) << "once";
}

TEST(DisplaySurfaces, AnIdOutOfTheResourceMapsRangeAbandonsTheCopy)
{
    MesaDisplay m(64, 64);
    ASSERT_NE(m.mesa.device, nullptr);
    m.display.RecreateSurface(Params(0, 32, 32));
    ZelkoDisplaySurfaceGLES& s = m.Surface();
    const int blits = ZelkoGetPresentBlitCountGLES();
    const uint32_t blitID = uint32_t(m.mesa->CreateTextureID());
    {
        LogCapture log;
        EXPECT_FALSE(ZelkoPresentSurfaceThrough(0x100000u, s.renderColorBuffer, s.systemColorBuffer, s.systemDepthBuffer));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Resource ID out of range in GetResource: 1048576 (max is 1048575)"}));
    }
    const TextureID sourceID = s.renderColorBuffer->textureID;
    s.renderColorBuffer->textureID = 0x100001u;
    {
        LogCapture log;
        EXPECT_FALSE(ZelkoPresentSurfaceThrough(blitID, s.renderColorBuffer, s.systemColorBuffer, s.systemDepthBuffer));
        EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
    }
    s.renderColorBuffer->textureID = sourceID;
    EXPECT_EQ(ZelkoGetPresentBlitCountGLES(), blits) << "neither copy was drawn";
    EXPECT_TRUE(ZelkoPresentSurfaceThrough(blitID, s.renderColorBuffer, s.systemColorBuffer, s.systemDepthBuffer));
    EXPECT_EQ(ZelkoGetPresentBlitCountGLES(), blits + 1);
    m.mesa->UnregisterNativeTexture(blitID);
    m.mesa->FreeTextureID(blitID);
}

TEST(DisplaySurfaces, TheAntiAliasingSamplesAreTheQualityLevelsWithinFour)
{
    EXPECT_EQ(ZelkoGetAntiAliasingSamples(-1), 0) << "no quality settings: the default, clamped";
    EXPECT_EQ(ZelkoGetAntiAliasingSamples(7), 4);
    EXPECT_EQ(ZelkoGetAntiAliasingSamples(2), 2);
    QualitySettings* settings = CreateObject<QualitySettings>();
    settings->Reset();
    GameManager* previous = GetManagerFromTable(kQualitySettingsSlot);
    SetManagerInTable(kQualitySettingsSlot, settings);
    settings->GetLevels()[size_t(settings->GetCurrentIndex())].antiAliasing = 8;
    EXPECT_EQ(ZelkoGetAntiAliasingSamples(0), 4);
    settings->GetLevels()[size_t(settings->GetCurrentIndex())].antiAliasing = 2;
    EXPECT_EQ(ZelkoGetAntiAliasingSamples(0), 2);
    SetManagerInTable(kQualitySettingsSlot, previous);
    DeleteObject(settings);
}

TEST(DisplayManager, TheEngineHearsOfAtMostEightScreensAndADisconnectedScreensCamerasGoBack)
{
    DisplayManager& manager = DisplayManager::Instance();
    const size_t before = manager.GetDisplayCount();
    ASSERT_EQ(before, 1u) << "the device's own screen alone";
    manager.UpdateDisplayListCacheInZelko();
    EXPECT_EQ(ZelkoDisplayCount(), 1);
    EXPECT_EQ(ZelkoGetDisplayInfo(0)->handle, ZelkoGetMainDisplay());

    std::vector<ShellScreen*> screens;
    for (int i = 0; i < 8; ++i)
    {
        ShellScreen description;
        description.width = float(100 + i);
        description.height = 50.0f;
        screens.push_back(ShellScreens::Connect(description));
    }
    EXPECT_EQ(ZelkoDisplayCount(), 9);
    EXPECT_EQ(ZelkoGetDisplayCacheCount(), 8u) << "the ninth screen is left out of the engine's list";
    EXPECT_EQ(ZelkoGetDisplayInfo(0)->handle, ZelkoGetMainDisplay()) << "the main screen first";
    int width = -1;
    int height = -1;
    ZelkoGetDisplaySystemSize(screens[1], &width, &height);
    EXPECT_EQ(width, 101) << "another screen's view is made at its first query";
    EXPECT_EQ(height, 50);
    EXPECT_TRUE(ZelkoIsDisplayViewCreated(screens[1]));
    EXPECT_FALSE(ZelkoIsDisplayViewCreated(screens[2]));
    int bogus = 0;
    width = -1;
    ZelkoGetDisplayRenderingSize(&bogus, &width, &height);
    EXPECT_EQ(width, -1) << "a handle that is no screen is no display";

    // A camera rendering into the screen's surfaces goes back to the back buffer.
    DisplayConnection* display = manager.GetDisplay(screens[1]);
    ASSERT_NE(display, nullptr);
    RenderSurfaceBase color = {};
    RenderSurfaceBase depth = {};
    display->GetSurface()->renderColorBuffer = &color;
    display->GetSurface()->renderDepthBuffer = &depth;
    GameObject* onScreen = CreateGameObject("OnScreen", true, "Transform", "Camera", nullptr);
    GameObject* elsewhere = CreateGameObject("Elsewhere", true, "Transform", "Camera", nullptr);
    RenderSurfaceBase other = {};
    onScreen->QueryComponent<Camera>()->SetTargetBuffers(&color, &other);
    elsewhere->QueryComponent<Camera>()->SetTargetBuffers(&other, &other);
    // Not the shell's surfaces: the test's records leave before the connection frees them.
    ShellScreen* leaving = screens[1];
    ShellScreens::Disconnect(leaving);
    EXPECT_EQ(onScreen->QueryComponent<Camera>()->GetTargetColorBuffer(), nullptr);
    EXPECT_EQ(elsewhere->QueryComponent<Camera>()->GetTargetColorBuffer(), &other);
    EXPECT_EQ(manager.GetDisplay(leaving), nullptr);
    EXPECT_EQ(ZelkoDisplayCount(), 8);
    DestroyObjectImmediately(onScreen);
    DestroyObjectImmediately(elsewhere);

    for (ShellScreen* screen : screens)
        if (screen != leaving)
            ShellScreens::Disconnect(screen);
    EXPECT_EQ(ZelkoDisplayCount(), 1);
    EXPECT_EQ(ShellScreens::All().size(), 1u);
}

namespace
{
// A connected screen of 100 x 60 points at scale 1, disconnected at the end unless a test did.
struct ConnectedScreen
{
    ShellScreen* screen;
    ConnectedScreen()
    {
        ShellScreen description;
        description.width = 100.0f;
        description.height = 60.0f;
        screen = ShellScreens::Connect(description);
    }
    ~ConnectedScreen()
    {
        if (ShellScreens::IsScreen(screen))
            ShellScreens::Disconnect(screen);
    }
    // The engine's first size query, which builds the display's surface; the screen's display.
    DisplayConnection* QueryRenderingSize() const
    {
        int width = -1;
        int height = -1;
        ZelkoGetDisplayRenderingSize(screen, &width, &height);
        EXPECT_EQ(width, 100);
        EXPECT_EQ(height, 60);
        return DisplayManager::Instance().GetDisplay(screen);
    }
};

// A 4 x 4 texture of the current context, for another context to see.
GLuint MakeTexture(GLESApiLayer& api)
{
    GLuint texture = 0;
    api.gl.glGenTextures(1, &texture);
    api.gl.glBindTexture(GL_TEXTURE_2D, texture);
    api.gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api.gl.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// GL's object queries, which the device's entry points leave out.
bool IsGLObject(const char* query, GLuint name)
{
    using IsObjectFunction = GLboolean (*)(GLuint);
    auto function = reinterpret_cast<IsObjectFunction>(eglGetProcAddress(query));
    return function != nullptr && function(name) == GL_TRUE;
}

struct SharedContextRefusal
{
    SharedContextRefusal() { ZelkoRefuseSharedGLESContextsForTests(true); }
    ~SharedContextRefusal() { ZelkoRefuseSharedGLESContextsForTests(false); }
};
}

TEST(DisplayManager, ANonMainDisplayBuildsItsSurfaceInASharedContext)
{
    MesaDevice mesa;
    ASSERT_NE(mesa.device, nullptr);
    GLESApiLayer& api = mesa->GetApi();
    ShellGLContext* master = ZelkoGetMasterGLESContext();
    ASSERT_NE(master, nullptr);
    const GLuint masterTexture = MakeTexture(api);
    const GLESContextBoundName drawBound = api.GetBoundFramebuffer(0);
    const int contextsBefore = ShellGLContext::GetLiveContextCount();

    ConnectedScreen second;
    DisplayConnection* display = second.QueryRenderingSize();
    ASSERT_NE(display, nullptr);
    ShellGLContext* own = display->GetContext();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, master);
    EXPECT_EQ(display->GetSurface()->context, own);
    EXPECT_EQ(ShellGLContext::GetLiveContextCount(), contextsBefore + 1);
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), master->GetHandle()) << "the main context is current after the build";
    EXPECT_EQ(api.GetContextHandle(), master->GetHandle());
    EXPECT_EQ(api.GetBoundFramebuffer(0), drawBound) << "the layer's bindings are the main context's again";

    // The display's framebuffer is its context's, over a renderbuffer the master's context sees;
    // the master's texture is seen from the display's context.
    const ZelkoDisplaySurfaceGLES& surface = *display->GetSurface();
    ASSERT_NE(surface.systemColorRB, 0u);
    EXPECT_TRUE(IsGLObject("glIsRenderbuffer", surface.systemColorRB));
    ASSERT_TRUE(own->MakeCurrent());
    EXPECT_TRUE(IsGLObject("glIsTexture", masterTexture)) << "the shared context sees the master's objects";
    api.gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    EXPECT_EQ(api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    api.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(GLuint(attached), surface.systemColorRB) << "the system framebuffer was built in the display's context";
    api.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(AcquireGLESContext());

    // Presenting every display leaves the main context current too.
    DisplayManager::Instance().Present();
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), master->GetHandle());

    // Disconnecting frees the context and the display's objects; its cameras go back.
    GameObject* onScreen = CreateGameObject("OnSecondScreen", true, "Transform", "Camera", nullptr);
    onScreen->QueryComponent<Camera>()->SetTargetBuffers(surface.renderColorBuffer, surface.renderDepthBuffer);
    const uint32_t renderbuffer = surface.systemColorRB;
    ShellScreens::Disconnect(second.screen);
    EXPECT_EQ(onScreen->QueryComponent<Camera>()->GetTargetColorBuffer(), nullptr);
    EXPECT_EQ(ShellGLContext::GetLiveContextCount(), contextsBefore);
    EXPECT_FALSE(IsGLObject("glIsRenderbuffer", renderbuffer));
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), master->GetHandle());
    DestroyObjectImmediately(onScreen);
    api.gl.glDeleteTextures(1, &masterTexture);
}

TEST(DisplayManager, ADisplayWithoutItsOwnContextGetsNoSurfaceAndItsQueriesWriteNothing)
{
    MesaDevice mesa;
    ASSERT_NE(mesa.device, nullptr);
    SharedContextRefusal refusal;
    ConnectedScreen second;
    mesa.log.Clear();
    int width = -1;
    int height = -1;
    ZelkoGetDisplaySystemSize(second.screen, &width, &height);
    ZelkoGetDisplayRenderingSize(second.screen, &width, &height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_FALSE(ZelkoIsDisplayViewCreated(second.screen));
    EXPECT_EQ(mesa.log.CountLines("A display gets no surface"), 1) << "told of once";
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), ZelkoGetMasterGLESContext()->GetHandle());
}

namespace
{
// The player's window under SDL's offscreen video driver (no display server), with an OpenGL ES 3
// context, as the engine's master while the test runs: the shell's windowed mode. The driver
// setting and the headless master come back afterwards.
class WindowedMaster
{
public:
    WindowedMaster()
    {
        const char* driver = getenv("SDL_VIDEODRIVER");
        m_HadDriver = driver != nullptr;
        if (driver != nullptr)
            m_SavedDriver = driver;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!m_Window.Create(64, 64, 3) || !m_Window.HasGLESContext())
            return;
        // SDL's video and its GL library stay loaded for the rest of the program once a window was
        // made here: destroying the last GL window unloads the library (and quitting the video
        // terminates its EGL display), which unloads Mesa's driver with its blocks still counted,
        // and the leak check at the program's exit then reports them from a module it can no
        // longer name.
        static const bool videoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        EXPECT_TRUE(videoKept) << SDL_GetError();
        ShellWindowGLESContext context;
        context.makeCurrent = [](void* window) { return static_cast<ShellWindow*>(window)->MakeCurrent(); };
        context.releaseCurrent = [](void* window) { static_cast<ShellWindow*>(window)->ReleaseCurrent(); };
        context.window = &m_Window;
        ZelkoSetWindowGLESContext(context);
    }
    ~WindowedMaster()
    {
        ZelkoSetWindowGLESContext(ShellWindowGLESContext());
        m_Window.Destroy();
        if (m_HadDriver)
            setenv("SDL_VIDEODRIVER", m_SavedDriver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    WindowedMaster(const WindowedMaster&) = delete;
    WindowedMaster& operator=(const WindowedMaster&) = delete;
    bool IsUp() const { return ZelkoIsWindowedGLES(); }
    // The requests of the events queued since the last call, as the shell's frame polls them.
    int PollRequests() { return m_Window.PollRequests(); }

private:
    ShellWindow m_Window;
    std::string m_SavedDriver;
    bool m_HadDriver = false;
};
}

// The render worker takes the window's context from the main thread and gives it back through
// the device's ownership hooks: after one side's release the other's acquire makes the window's
// context current there, and it can draw, each time it moves.
TEST(DisplayManager, TheWindowsContextMovesToAnotherThreadAndBackThroughTheOwnershipHooks)
{
    WindowedMaster windowed;
    ASSERT_TRUE(windowed.IsUp());
    ASSERT_TRUE(AcquireGLESContext());
    const uint64_t window = ShellGLContext::GetCurrentContextHandle();
    ASSERT_NE(window, 0u);
    typedef const unsigned char* (*GetStringFn)(unsigned);
    const GetStringFn getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    for (int move = 0; move < 2; ++move)
    {
        SCOPED_TRACE("move " + std::to_string(move));
        ReleaseGLESContext();
        EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), 0u) << "released on the main thread";
        bool acquired = false;
        uint64_t onWorker = 0;
        bool drawsThere = false;
        uint64_t afterRelease = 1;
        std::thread worker([&] {
            acquired = AcquireGLESContext();
            onWorker = ShellGLContext::GetCurrentContextHandle();
            drawsThere = getString(GL_VERSION) != nullptr;
            ReleaseGLESContext();
            afterRelease = ShellGLContext::GetCurrentContextHandle();
        });
        worker.join();
        EXPECT_TRUE(acquired);
        EXPECT_EQ(onWorker, window) << "the window's context is current on the other thread";
        EXPECT_TRUE(drawsThere);
        EXPECT_EQ(afterRelease, 0u) << "released on the other thread";
        ASSERT_TRUE(AcquireGLESContext());
        EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), window) << "current on the main thread again";
        EXPECT_NE(getString(GL_VERSION), nullptr);
    }
}

// Windowed, another display gets, on its first size query, a borderless window of its screen's
// size whose context sees the main window's objects, the main context current afterwards; what
// its context draws into the display's target shows in that window after the present (read back
// from the window's own framebuffer); disconnecting closes the window.
TEST(DisplayManager, AWindowedDisplayPresentsItsColourInABorderlessWindowOfItsOwn)
{
    // The present's copy makes the screen's blit texture: it goes with the test.
    BlitTextureScope blitTexture;
    WindowedMaster windowed;
    ASSERT_TRUE(windowed.IsUp());
    MesaDevice mesa;
    ASSERT_NE(mesa.device, nullptr);
    GLESApiLayer& api = mesa->GetApi();
    const uint64_t master = ShellGLContext::GetCurrentContextHandle();
    ASSERT_NE(master, 0u);
    const GLuint masterTexture = MakeTexture(api);

    ConnectedScreen second;
    DisplayConnection* display = second.QueryRenderingSize();
    ASSERT_NE(display, nullptr);
    ShellDisplayWindow* own = display->GetDisplayWindow();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(display->GetContext(), nullptr) << "no headless context beside the window's";
    EXPECT_TRUE(own->IsBorderless());
    int drawableWidth = 0;
    int drawableHeight = 0;
    own->GetDrawableSize(drawableWidth, drawableHeight);
    EXPECT_EQ(drawableWidth, 100);
    EXPECT_EQ(drawableHeight, 60);
    EXPECT_NE(own->GetContextHandle(), master);
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), master) << "the main context is current after the build";
    EXPECT_EQ(api.GetContextHandle(), master);
    EXPECT_TRUE(ShellDisplayWindow::IsDisplayWindow(own->GetWindowID()));
    // The display window's own events (here its focus going) ask nothing of the application.
    windowed.PollRequests();
    SDL_Event focus = {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = own->GetWindowID();
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    EXPECT_EQ(windowed.PollRequests() & ShellWindow::kResign, 0);

    // The display's frame, drawn in its own context into its target, shows in its window after
    // the present: read back from the window's own framebuffer.
    const ZelkoDisplaySurfaceGLES& surface = *display->GetSurface();
    ASSERT_NE(surface.targetFB, 0u);
    EXPECT_EQ(surface.systemFB, 0u) << "the window's framebuffer is the display's own";
    ASSERT_TRUE(own->MakeCurrent());
    EXPECT_TRUE(IsGLObject("glIsTexture", masterTexture)) << "the window's context sees the master's objects";
    api.gl.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB);
    EXPECT_EQ(api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    api.gl.glViewport(0, 0, 100, 60);
    api.gl.glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
    api.gl.glClear(GL_COLOR_BUFFER_BIT);
    api.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(AcquireGLESContext());
    DisplayManager::Instance().Present();
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), master) << "the main context is current after the present";
    EXPECT_EQ(surface.work.copies, 1);

    ASSERT_TRUE(own->MakeCurrent());
    uint8_t pixel[4] = {};
    api.gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    api.gl.glReadPixels(50, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const uint8_t green[4] = {51, 153, 102, 255};
    EXPECT_TRUE(Same(pixel, green)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]) << " " << int(pixel[3]);
    ASSERT_TRUE(AcquireGLESContext());

    const uint32_t windowID = own->GetWindowID();
    ShellScreens::Disconnect(second.screen);
    EXPECT_FALSE(ShellDisplayWindow::IsDisplayWindow(windowID)) << "the window went with its display";
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), master);
    api.gl.glDeleteTextures(1, &masterTexture);
    EXPECT_TRUE(mesa.log.Entries().empty()) << mesa.log.Text();
}

// A window's frame target of the window's own size is copied onto the window whole by one blit
// (the present blitter draws nothing): pixel for pixel, although the device's last clear left a
// scissor on. A smaller rendering resolution is still scaled onto the window by the blitter.
TEST(DisplaySurfaces, AWindowsOwnSizeTargetIsBlitOntoTheWindowWholeAndASmallerOneDrawnByTheBlitter)
{
    WindowedMaster windowed;
    ASSERT_TRUE(windowed.IsUp());
    MesaDisplay m(64, 64, kAPI3, true);
    ASSERT_NE(m.mesa.device, nullptr);
    m.display.RecreateSurface(Params(0, 0, 0));
    ZelkoDisplaySurfaceGLES& s = m.Surface();
    ASSERT_NE(s.targetFB, 0u);
    EXPECT_EQ(s.systemFB, 0u) << "the window's own framebuffer";
    EXPECT_FALSE(s.windowHasAlpha) << "the offscreen driver's window keeps no alpha";

    // Blue over the target, red over its left half under a scissor the device keeps on.
    const auto drawFrame = [&m](int width, int height) {
        m.mesa->SetBackBufferActive();
        m.mesa->SetViewport(GfxDisplayRect{0, 0, width, height});
        m.mesa->DisableScissor();
        m.mesa->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f), 1.0f, 0);
        m.mesa->SetScissorRect(GfxDisplayRect{0, 0, width / 2, height});
        m.mesa->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    };
    const uint8_t blue[4] = {51, 102, 204, 255};
    const uint8_t red[4] = {255, 0, 0, 255};
    drawFrame(64, 64);
    int blits = ZelkoGetPresentBlitCountGLES();
    m.display.Present();
    EXPECT_EQ(s.work.copies, 1);
    EXPECT_EQ(ZelkoGetPresentBlitCountGLES(), blits) << "no blitter draw";
    RGBAImage frame = m.Read();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 64);
    size_t wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            wrong += Same(frame.At(x, y), x < 32 ? red : blue) ? 0 : 1;
    EXPECT_EQ(wrong, 0u) << "pixels of the window unlike the target's; at (48, 32): " << int(frame.At(48, 32)[0]) << " "
                         << int(frame.At(48, 32)[1]) << " " << int(frame.At(48, 32)[2]) << " " << int(frame.At(48, 32)[3]);

    m.display.RecreateSurface(Params(0, 32, 32));
    ASSERT_EQ(s.targetW, 32u);
    drawFrame(32, 32);
    m.mesa->DisableScissor();
    blits = ZelkoGetPresentBlitCountGLES();
    m.display.Present();
    EXPECT_EQ(s.work.copies, 2);
    EXPECT_EQ(ZelkoGetPresentBlitCountGLES(), blits + 1) << "scaled by the blitter";
    frame = m.Read();
    EXPECT_TRUE(Same(frame.At(16, 32), red)) << "the left half, twice as wide";
    EXPECT_TRUE(Same(frame.At(48, 32), blue));
    EXPECT_TRUE(m.mesa.log.Entries().empty()) << m.mesa.log.Text();
}
