// The API layer's framebuffer, renderbuffer and blit operations.
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Creates, deletes and blits framebuffers, creates and deletes renderbuffers, and reads the bit
// depths of the bound framebuffer. A framebuffer is held as a GL name paired with the context that
// made it, because GL does not share framebuffer objects between contexts. Binds go through
// BindFramebuffer, which shadows slot 0 for drawing and slot 1 for reading, so a blit can note
// both slots, rebind them freely and put them back. Renderbuffer binds are not shadowed; the
// binding is left at zero after use.
constexpr GLenum kGLCoverageSamplesNV = 0x8ED4;
constexpr GLenum kGLScaledResolveNicest = 0x90BB;
constexpr GLenum kGLCoverageBuffersNV = 0x8ED3;
// Written over a framebuffer once it is deleted, so deleting it again does nothing.
const GLESContextBoundName kDeletedFramebuffer = {0xFFFFFFFFu, kGLESInvalidContextHandle};
}

GLESContextBoundName GLESApiLayer::GenerateFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return GLESContextBoundName{name, m_ContextHandle};
}

void GLESApiLayer::DeleteFramebuffer(GLESContextBoundName& framebuffer, GLESContextBoundName replacement)
{
    if (framebuffer.name == 0 || framebuffer == kDeletedFramebuffer)
        return;
    // A framebuffer cannot replace itself: the binds below would find it already in the shadow,
    // skip the GL call and leave the deleted name there.
    if (framebuffer == replacement)
        replacement = kGLESNoContextBoundName;
    if (m_Framebuffers[0] == framebuffer)
        BindFramebuffer(0, replacement);
    if (m_Framebuffers[1] == framebuffer)
        BindFramebuffer(1, replacement);
    // For a framebuffer of another context this gives all ones instead of its number, so a
    // framebuffer of the current context with the same number is not deleted by mistake.
    const GLuint name = ContextNameForGL(framebuffer);
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = kDeletedFramebuffer;
}

void GLESApiLayer::BlitFramebuffer(GLESContextBoundName source, int readBufferCode, GLESContextBoundName destination,
                                   GLESContextBoundName scratch, const int sourceRect[4], const int destinationRect[4], int maskKind)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    ApplyScissorTest();
    const GLESContextBoundName savedDraw = m_Framebuffers[0];
    const GLESContextBoundName savedRead = m_Framebuffers[1];

    BindFramebuffer(0, source);
    // GL answers GL_SAMPLE_BUFFERS for the draw framebuffer, which is why the source was first
    // bound to slot 0.
    const bool multisampled = GetInteger(GL_SAMPLE_BUFFERS) != 0;
    const bool sizesDiffer = sourceRect[2] != destinationRect[2] || sourceRect[3] != destinationRect[3];
    GLenum filter = sizesDiffer ? GL_LINEAR : GL_NEAREST;
    if (sizesDiffer && multisampled)
        filter = kGLScaledResolveNicest;

    const GLbitfield mask = kGLESBlitMask[maskKind >= 0 && maskKind < 4 ? maskKind : 0];
    bool sRGBDisabled = false;
    // The disable goes through the shadowed setter and is remembered, so the last step turns
    // conversion on again only if it was on before.
    if (caps.hasSRGBReadWrite && caps.gles.blitWithoutSRGBConversion && IsEnabled(kGLESCapFramebufferSRGB) && (maskKind & 1) != 0)
    {
        Disable(kGLESCapFramebufferSRGB);
        sRGBDisabled = true;
    }
    // Without scaled resolve, GL cannot resolve samples and change size in one blit. A
    // multisampled 1920x1080 source going to 960x540 is first resolved at 1920x1080 into scratch,
    // then scaled with GL_LINEAR. Scratch keeps the source coordinates, so it must reach as far as
    // the source rectangle's far corner.
    const bool twoSteps = sizesDiffer && multisampled && !caps.gles.hasScaledResolve;

    // The read buffer is state of the framebuffer bound for reading, so it is fetched before slot
    // 1 changes and set again after savedRead is back.
    const GLint savedReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    if (readBufferCode != 1)
    {
        const GLenum readBuffer = ContextNameForGL(source) == 0 ? GL_BACK
                                  : readBufferCode >= 0 && readBufferCode < 11 ? kGLESReadBuffer[readBufferCode]
                                                                               : GL_NONE;
        gl.glReadBuffer(readBuffer);
    }

    // Rectangles arrive as x, y, width, height and GL wants two corners: {10, 20, 100, 50} becomes
    // 10, 20 to 110, 70.
    const int sx0 = sourceRect[0], sy0 = sourceRect[1], sx1 = sourceRect[0] + sourceRect[2], sy1 = sourceRect[1] + sourceRect[3];
    const int dx0 = destinationRect[0], dy0 = destinationRect[1];
    const int dx1 = destinationRect[0] + destinationRect[2], dy1 = destinationRect[1] + destinationRect[3];
    if (!twoSteps)
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    }
    else
    {
        BindFramebuffer(0, scratch);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0, sy0, sx1, sy1, mask, GL_NEAREST);
        BindFramebuffer(1, scratch);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, GL_LINEAR);
    }

    BindFramebuffer(1, savedRead);
    if (readBufferCode != 1)
        gl.glReadBuffer(GLenum(savedReadBuffer));
    BindFramebuffer(0, savedDraw);
    if (sRGBDisabled)
        Enable(kGLESCapFramebufferSRGB);
}

void GLESApiLayer::BlitFramebufferSameSize(GLESContextBoundName source, int readBufferCode, GLESContextBoundName destination, int width,
                                           int height, int maskKind)
{
    if (!GraphicsCaps::Instance().gles.hasBlitFramebuffer)
        return;
    // One rectangle for both sides means the sizes match, so the two-step path is not taken and no
    // scratch framebuffer is needed.
    const int rect[4] = {0, 0, width, height};
    BlitFramebuffer(source, readBufferCode, destination, kGLESNoContextBoundName, rect, rect, maskKind);
}

void GLESApiLayer::SetDrawBuffers(int count, const GLenum* buffers)
{
    // ES has no glDrawBuffer, so even a single buffer uses the array call there. On desktop a
    // count of zero changes nothing.
    if (count > 1 || IsGLESDeviceLevelES(m_Level))
        gl.glDrawBuffers(count, buffers);
    else if (count == 1 && gl.glDrawBuffer != nullptr)
        gl.glDrawBuffer(buffers[0]);
}

void GLESApiLayer::GetFramebufferBits(uint32_t bits[10])
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        bits[i] = uint32_t(GetInteger(names[i]));
    const bool msaa = caps.hasMultisampleRenderBuffers || caps.hasMultisampleAutoResolve;
    // Values 6 to 9 are queried only when the capabilities cover them and are zero otherwise.
    bits[6] = msaa ? uint32_t(GetInteger(GL_SAMPLE_BUFFERS)) : 0;
    bits[7] = msaa ? uint32_t(GetInteger(GL_SAMPLES)) : 0;
    bits[8] = caps.gles.hasNVCoverageSample ? uint32_t(GetInteger(kGLCoverageSamplesNV)) : 0;
    bits[9] = caps.gles.hasNVCoverageSample ? uint32_t(GetInteger(kGLCoverageBuffersNV)) : 0;
}

GLuint GLESApiLayer::CreateRenderbuffer(int32_t format, int samples, int width, int height)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internal = m_Translation->GetFormat(format).internalFormat;
    if (samples > 1 && caps.hasMultisampleRenderBuffers)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLESApiLayer::DeleteRenderbuffer(GLuint& name)
{
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &name);
    name = 0xFFFFFFFFu;
}
