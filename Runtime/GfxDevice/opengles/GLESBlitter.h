#pragma once
#include <cstdint>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GfxDeviceGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

// A built-in program that copies a texture into the bound framebuffer by drawing one triangle that
// covers the viewport, optionally turning linear colour into sRGB. Colour mode 0 writes alpha 1,
// mode 1 keeps the texture's alpha. Init makes the program, its two buffers and four render states
// once; a program that fails to link is deleted, Init answers false and draws draw nothing.
// Used on the thread that owns the GL context; Destroy with that context current.
class GLESBlitter
{
public:
    GLESBlitter() = default;
    GLESBlitter(const GLESBlitter&) = delete;
    GLESBlitter& operator=(const GLESBlitter&) = delete;

    bool Init(GfxDeviceGLES& device, int colorMode, bool convertToSRGB);
    void Destroy(GfxDeviceGLES& device);
    void Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
    void DrawFull(GfxDeviceGLES& device, TextureID texture);
    // The source rectangle of a textureWidth x textureHeight texture into the destination
    // viewport; the device's viewport and scissor are what they were afterwards.
    void DrawToRectangle(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int x, int y, int width, int height,
                         const GfxDisplayRect& destination);

    GLuint GetProgram() const { return m_Program; }

    // The two stages' texts for a device level.
    static std::string MakeVertexSource(int level);
    static std::string MakeFragmentSource(int level, int colorMode, bool convertToSRGB);
    // The region's texture coordinates: offset x, y and scale x, y.
    static void ComputeUVOffsetAndScale(int textureWidth, int textureHeight, int x, int y, int width, int height, float out[4]);

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TextureLocation = -1;
    GLint m_UVOffsetAndScaleLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
};
