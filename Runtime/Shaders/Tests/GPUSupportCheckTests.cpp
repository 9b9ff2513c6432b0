/*
 * Pins the exact texts with which GraphicsCaps refuses a GPU; CheckGPUSupport answers with an
 * empty string when the GPU is accepted. The table test fills its own record for each row and
 * passes the renderer as an argument. The player test instead installs a record and a recording
 * device through scopes, starts the player's graphics, and looks for the refusal in the captured
 * log.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"

TEST(GPUSupportCheck, EveryRendererLevelAndVersionGetsItsText)
{
    struct Case
    {
        int renderer;
        int level;
        int major;
        int minor;
        bool sRGB;
        int colorSpace;
        const char* expected;
    };
    // The level selects the version that is required: 2 asks for 3.0, so 2.0 is refused and 3.2
    // passes; 3 asks for 3.1; 1 asks for 2.0. Level 6 asks for 3.2, but not when the renderer is
    // kGfxRendererOpenGLES3x. A version of 0.0 gets a text that names no driver version.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 3, 0, true, kGammaColorSpace, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 2, true, kGammaColorSpace, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 0, true, kGammaColorSpace,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, true, kGammaColorSpace, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 3, 3, 0, true, kGammaColorSpace,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 1, true, kGammaColorSpace, ""},
        {kGfxRendererOpenGLES20, 1, 1, 1, false, kGammaColorSpace,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES20, 1, 2, 0, false, kGammaColorSpace, ""},
        {kGfxRendererOpenGLES3x, 6, 1, 0, true, kGammaColorSpace, ""},  // a desktop level: not checked here
        {kGfxRendererOpenGLESExtra, 6, 3, 1, true, kGammaColorSpace,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLESExtra, 6, 4, 5, true, kGammaColorSpace, ""},
        {kGfxRendererMetal, 0, 0, 0, true, kGammaColorSpace, ""},
        // Linear rendering without sRGB wins over every version check, except on the null device.
        {kGfxRendererOpenGLES3x, 2, 2, 0, false, kLinearColorSpace, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, 0, 0, 0, false, kLinearColorSpace, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererNull, 0, 0, 0, false, kLinearColorSpace, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 0, true, kLinearColorSpace, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 0, false, kGammaColorSpace, ""},
    };
    for (const Case& c : cases)
    {
        ColorSpaceScope colorSpace(c.colorSpace);
        GraphicsCaps caps;
        caps.rendererName = "Test GPU";
        caps.gles.level = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        caps.hasSRGBReadWrite = c.sRGB;
        EXPECT_EQ(caps.CheckGPUSupport(c.renderer), core::string(c.expected)) << c.renderer << " level " << c.level;
    }
}

TEST(GPUSupportCheck, PlayerGraphicsStartRefusesAnOpenGLES2DriverAtLevel2)
{
    GraphicsCapsScope capsScope;
    RecordingGfxDevice device;
    device.SetRendererForTests(kGfxRendererOpenGLES3x);
    // The device is declared before its scope, so it is destroyed after the scope that refers to
    // it.
    GfxDeviceScope deviceScope(device);
    GraphicsCaps& caps = capsScope.Caps();
    caps.rendererName = "Scripted GPU";
    caps.gles.level = 2;
    caps.gles.majorVersion = 2;
    caps.gles.minorVersion = 0;
    // With sRGB present the linear rendering check cannot answer first, so the version text comes
    // out in either colour space.
    caps.hasSRGBReadWrite = true;
    LogCapture log;
    EXPECT_FALSE(PlayerInitEngineGraphics());
    // The lines are joined without a separator, so the line end expected below has to come from
    // the logged text itself.
    std::string console;
    for (const LogCapture::Line& line : log.Lines())
        console += line.text;
    EXPECT_NE(console.find("PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU (Scripted GPU) or OpenGL "
                              "ES drivers only supports OpenGL 2.0\n"),
              std::string::npos)
        << console;

    // The null renderer passes the same record.
    device.SetRendererForTests(kGfxRendererNull);
    // Without an argument the renderer comes from the current device: the record still says level
    // 2 with version 2.0, and only the device has changed.
    EXPECT_EQ(caps.CheckGPUSupport(), core::string());
}
