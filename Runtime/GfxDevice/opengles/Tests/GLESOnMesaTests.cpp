#include <gtest/gtest.h>
#include <string>
#include <vector>
// Called by name here, to check the layer against the driver.
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/HeadlessGLContext.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// These run the layer on the machine's real OpenGL ES context. They check core facts only, never
// the driver's version: the rules themselves are pinned by the scripted tests.
namespace
{
std::vector<std::string> ConsoleLines(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.Lines())
        lines.push_back(line.text.substr(0, line.text.size() - (line.text.empty() || line.text.back() != '\n' ? 0 : 1)));
    return lines;
}

std::string DriverString(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

// A layer initialised at the level on a real context, its console lines captured.
struct MesaLayer
{
    HeadlessGLContext context{3, 32, 32};
    GraphicsCapsScope scope;
    GLESApiLayer layer;
    LogCapture log;
    GLESDeviceLevel level = kGLESDeviceLevelNone;

    explicit MesaLayer(GLESDeviceLevel requested)
    {
        if (context.IsValid())
            level = layer.Init(requested);
    }
    ~MesaLayer() { GLESApiLayer::SetCurrent(nullptr); }
    const GraphicsCaps& Caps() { return scope.Caps(); }
};
}

TEST(GLESOnMesa, InitAtES30ResolvesTheCoreAndDescribesTheDriver)
{
    // The driver's extension list is printed when -verbose asks for it.
    CommandLineScope options({"-verbose"});
    MesaLayer mesa(kGLESDeviceLevelES30);
    ASSERT_TRUE(mesa.context.IsValid());
    GLESApiLayer& layer = mesa.layer;
    EXPECT_EQ(mesa.level, kGLESDeviceLevelES30);
    EXPECT_NE(layer.GetContextHandle(), kGLESInvalidContextHandle);
    EXPECT_TRUE(layer.CheckErrors("Init", __FILE__, __LINE__)) << mesa.log.Text();

    const GraphicsCaps& caps = mesa.Caps();
    EXPECT_EQ(caps.gles.level, 2);
    EXPECT_GE(caps.gles.majorVersion, 3);
    EXPECT_TRUE(caps.gles.hasSync);
    EXPECT_TRUE(caps.gles.hasSamplerObjects);
    EXPECT_TRUE(caps.gles.hasTextureSwizzle);
    EXPECT_TRUE(caps.gles.hasUniformBuffers);
    EXPECT_GE(caps.gles.maxTransformFeedbackBuffers, 1);
    EXPECT_EQ(caps.shaderCapsFlags & 0x4000u, 0u);
    EXPECT_GT(caps.maxTextureSize, 0);

    // Core slots are the program's own GL entry points.
    EXPECT_NE(reinterpret_cast<void*>(layer.gl.glDrawElements), nullptr);
    EXPECT_NE(reinterpret_cast<void*>(layer.gl.glGetStringi), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glClear), reinterpret_cast<void*>(&glClear));
    // The EXT multisample alias is taken only where the extension is reported.
    const bool multisampledRenderToTexture = layer.QueryExtension("GL_EXT_multisampled_render_to_texture");
    if (!multisampledRenderToTexture)
    {
        EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glRenderbufferStorageMultisample),
                  reinterpret_cast<void*>(&glRenderbufferStorageMultisample));
    }

    const std::vector<std::string> lines = ConsoleLines(mesa.log);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Renderer: " + DriverString(GL_RENDERER));
    EXPECT_EQ(lines[0].rfind("Renderer: llvmpipe", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Vendor:   " + DriverString(GL_VENDOR));
    EXPECT_EQ(lines[2], "Version:  " + DriverString(GL_VERSION));
    EXPECT_EQ(lines[3], "GLES:     3");
    EXPECT_EQ(caps.driverName.substr(0, 5), core::string("Mesa "));
    // The extension lines are the driver's list, read here directly.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::vector<std::string> extensions;
    for (GLint i = 0; i < count; ++i)
        extensions.push_back(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), extensions);
}

TEST(GLESOnMesa, InitAtExtendedES31HasComputeAndImages)
{
    MesaLayer mesa(kGLESDeviceLevelES31AEP);
    ASSERT_TRUE(mesa.context.IsValid());
    EXPECT_EQ(mesa.level, kGLESDeviceLevelES31AEP);
    const GraphicsCaps& caps = mesa.Caps();
    EXPECT_NE(caps.shaderCapsFlags & 0x4000u, 0u);
    EXPECT_NE(caps.shaderCapsFlags & 0x8000u, 0u);
    EXPECT_GE(caps.maxRandomWriteTargets, 1);
    EXPECT_TRUE(caps.gles.hasVertexArrayObject);
    EXPECT_NE(reinterpret_cast<void*>(mesa.layer.gl.glDispatchCompute), nullptr);
    EXPECT_TRUE(mesa.layer.CheckErrors("Init", __FILE__, __LINE__)) << mesa.log.Text();
}

TEST(GLESOnMesa, EveryFormatHasItsUsageAndTheCommonOnesAreSet)
{
    MesaLayer mesa(kGLESDeviceLevelES30);
    ASSERT_TRUE(mesa.context.IsValid());
    const GraphicsCaps& caps = mesa.Caps();
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_NE(caps.formatUsage[format], 0u) << format;
    for (int format : {8, 92, 120})
        EXPECT_TRUE(caps.IsFormatSupported(format, 0)) << format;
    for (int format : {8, 92})
        EXPECT_TRUE(caps.IsFormatSupported(format, 3)) << format;
}
