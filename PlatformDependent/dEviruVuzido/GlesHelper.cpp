#include "PlatformDependent/dEviruVuzido/GlesHelper.h"
#include <cstring>
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/ZelkoSurfaceInterface.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GLESSurfaceCapabilities s_Capabilities;

constexpr GLenum kPackedDepthStencil = 0x88F0;
constexpr GLenum kDepth24 = 0x81A6;

GLESApiLayer* Api()
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    return device != nullptr ? &device->GetApi() : nullptr;
}

bool IsAPI3(const ZelkoDisplaySurfaceGLES& surface)
{
    return surface.api > 2;
}

bool Multisampled(const ZelkoDisplaySurfaceGLES& surface)
{
    return s_Capabilities.msaaAvailable && surface.msaaSamples > 1;
}

void DeleteFramebuffer(GLESApiLayer& api, uint32_t& name)
{
    if (name == 0)
        return;
    ZelkoForgetFramebufferGLES(name);
    GLESContextBoundName bound = {name, api.GetContextHandle()};
    api.DeleteFramebuffer(bound, GLESContextBoundName{0, api.GetContextHandle()});
    name = 0;
}

void DeleteRenderbuffer(GLESApiLayer& api, uint32_t& name)
{
    if (name == 0)
        return;
    GLuint gl = name;
    api.gl.glDeleteRenderbuffers(1, &gl);
    name = 0;
}

uint32_t GenerateFramebuffer(GLESApiLayer& api)
{
    return api.GenerateFramebuffer().name;
}

// Multisampled storage: one call on API 3; API 2's multisample extension is the same operation on
// this platform's contexts, which are all API 3 underneath.
void RenderbufferStorage(GLESApiLayer& api, int samples, GLenum format, uint32_t width, uint32_t height)
{
    if (samples > 1)
        api.gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, GLsizei(width), GLsizei(height));
    else
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(width), GLsizei(height));
}

// Discarding is one call on API 3 and the discard extension's on API 2; both are the core call
// here. The window's framebuffer 0 names its buffers, not attachments.
void Invalidate(GLESApiLayer& api, GLenum target, bool color, bool depthStencil, bool windowFramebuffer = false)
{
    GLenum attachments[3];
    GLsizei count = 0;
    if (color)
        attachments[count++] = windowFramebuffer ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0);
    if (depthStencil)
    {
        attachments[count++] = windowFramebuffer ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT);
        attachments[count++] = windowFramebuffer ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT);
    }
    if (count > 0)
        api.gl.glInvalidateFramebuffer(target, count, attachments);
}

RenderSurfaceBase MakeDescriptor(uint32_t width, uint32_t height, int samples)
{
    RenderSurfaceBase descriptor;
    memset(static_cast<void*>(&descriptor), 0, sizeof(descriptor));
    descriptor.width = width;
    descriptor.height = height;
    descriptor.depth = 1;
    descriptor.samples = uint32_t(samples > 1 ? samples : 1);
    descriptor.isBackBuffer = 1;
    return descriptor;
}

void DestroySurface(RenderSurfaceBase*& surface)
{
    ZelkoDestroyRenderSurface(surface);
    surface = nullptr;
}

// Whether the frame's target is only the window's own stand-in for the screen (the window's size,
// no texture cache) and the copy changes nothing of it: no colour conversion (a gamma colour
// space) and no alpha for the window to show (the present blitter would write it opaque).
bool IsPlainWindowCopy(const ZelkoDisplaySurfaceGLES& surface)
{
    return surface.windowSurface && !surface.windowHasAlpha && surface.targetFB != 0 && surface.targetW == surface.systemW &&
           surface.targetH == surface.systemH && surface.cvTextureCacheTexture == nullptr && ZelkoIsLinearColorSpace() == 0;
}

// Copies the window's target onto the window pixel for pixel with one framebuffer blit. The
// present blitter would clear the window and draw a textured triangle over it, which on the
// software rasteriser costs about twice the blit for a 1334 x 750 frame; the result is the same.
void CopyTargetOntoWindow(GLESApiLayer& api, const ZelkoDisplaySurfaceGLES& surface)
{
    ZelkoBindFramebufferGLES(1, surface.targetFB);
    ZelkoBindFramebufferGLES(0, surface.systemFB);
    // A blit is scissored: the whole frame goes whatever the last draw left on. GL's own state is
    // asked, since another display window's context has a state of its own.
    const bool scissored = api.gl.glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissored)
        api.gl.glDisable(GL_SCISSOR_TEST);
    const GLint w = GLint(surface.targetW);
    const GLint h = GLint(surface.targetH);
    api.gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissored)
        api.gl.glEnable(GL_SCISSOR_TEST);
}
}

void InitRenderingGLES(int api)
{
    if (api != 2 && api != 3)
    {
        AssertString("api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    if (api == 3)
    {
        s_Capabilities = GLESSurfaceCapabilities{true, true, true};
        return;
    }
    GLESApiLayer* gl = Api();
    s_Capabilities.discardFramebufferAvailable = gl != nullptr && gl->QueryExtension("GL_EXT_discard_framebuffer");
    s_Capabilities.msaaAvailable = gl != nullptr && gl->QueryExtension("GL_APPLE_framebuffer_multisample");
    s_Capabilities.packedDepthStencilAvailable = gl != nullptr && gl->QueryExtension("GL_OES_packed_depth_stencil");
}

const GLESSurfaceCapabilities& GetSurfaceCapabilitiesGLES()
{
    return s_Capabilities;
}

void SetSurfaceCapabilitiesGLES(const GLESSurfaceCapabilities& capabilities)
{
    s_Capabilities = capabilities;
}

void BuildSystemFramebufferGLES(ZelkoDisplaySurfaceGLES& surface)
{
    ReleaseSystemFramebufferGLES(surface);
    GLESApiLayer* api = Api();
    if (api == nullptr)
        return;
    surface.colorFormat = GL_RGBA8;
    surface.systemBuilt = true;
    // The window's framebuffer is the screen's own: nothing of ours stands behind it.
    if (surface.windowSurface)
    {
        ZelkoBindFramebufferGLES(0, 0);
        GLint alpha = 0;
        api->gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
        surface.windowHasAlpha = alpha > 0;
        return;
    }
    GLuint renderbuffer = 0;
    api->gl.glGenRenderbuffers(1, &renderbuffer);
    surface.systemColorRB = renderbuffer;
    api->gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    RenderbufferStorage(*api, 1, GL_RGBA8, surface.systemW, surface.systemH);
    surface.systemFB = GenerateFramebuffer(*api);
    ZelkoBindFramebufferGLES(0, surface.systemFB);
    api->gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    api->gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void ReleaseSystemFramebufferGLES(ZelkoDisplaySurfaceGLES& surface)
{
    GLESApiLayer* api = Api();
    if (api == nullptr)
        return;
    api->gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    ZelkoBindFramebufferGLES(0, 0);
    DeleteRenderbuffer(*api, surface.systemColorRB);
    // Without an offscreen framebuffer the depth renderbuffer is the system framebuffer's.
    if (surface.targetFB == 0 && surface.msaaFB == 0)
        DeleteRenderbuffer(*api, surface.depthRB);
    DeleteFramebuffer(*api, surface.systemFB);
    surface.systemBuilt = false;
}

void BuildTargetSurfaceGLES(ZelkoDisplaySurfaceGLES& surface)
{
    ReleaseTargetSurfaceGLES(surface);
    GLESApiLayer* api = Api();
    if (api == nullptr)
        return;
    // A window's frame is drawn into a target of the device's own and copied onto the window at
    // the present: the window's framebuffer has whatever depth and stencil its driver gave (none
    // at all on some), and the driver may store its rows the other way up, which rasterises
    // coplanar seams differently from the device's own surfaces. So every pass finds the depth and
    // stencil it expects, and a window's frame is the headless frame.
    const bool offscreen = surface.targetW != surface.systemW || surface.targetH != surface.systemH || surface.useCVTextureCache != 0 ||
                           surface.windowSurface;
    if (offscreen)
    {
        const ShellHooks& shell = GetShellHooks();
        if (surface.useCVTextureCache != 0 && shell.createTextureCache != nullptr)
            surface.cvTextureCache = shell.createTextureCache();
        if (surface.cvTextureCache != nullptr)
        {
            CVTexturePixelBuffer* pixels = nullptr;
            surface.cvTextureCacheTexture = shell.createReadableTextureFromCache(surface.cvTextureCache, surface.targetW, surface.targetH, &pixels);
            surface.cvPixelBuffer = pixels;
            surface.targetColorTexture = shell.glTextureFromCache(surface.cvTextureCacheTexture);
        }
        // Without a cache texture (no cache could be made) the target is a plain texture.
        const bool plain = surface.targetColorTexture == 0;
        GLuint texture = surface.targetColorTexture;
        if (plain)
            api->gl.glGenTextures(1, &texture);
        surface.targetColorTexture = texture;
        surface.targetFromCache = !plain;
        GLint previous = 0;
        api->gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        api->gl.glBindTexture(GL_TEXTURE_2D, texture);
        api->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        api->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (plain)
            api->gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(surface.targetW), GLsizei(surface.targetH), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        surface.targetFB = GenerateFramebuffer(*api);
        ZelkoBindFramebufferGLES(0, surface.targetFB);
        api->gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        api->gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    if (Multisampled(surface))
    {
        GLuint renderbuffer = 0;
        api->gl.glGenRenderbuffers(1, &renderbuffer);
        surface.msaaColorRB = renderbuffer;
        surface.msaaFB = GenerateFramebuffer(*api);
        ZelkoBindFramebufferGLES(0, surface.msaaFB);
        api->gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        RenderbufferStorage(*api, surface.msaaSamples, surface.colorFormat, surface.targetW, surface.targetH);
        api->gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        api->gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
}

void ReleaseTargetSurfaceGLES(ZelkoDisplaySurfaceGLES& surface)
{
    GLESApiLayer* api = Api();
    if (api == nullptr)
        return;
    if (surface.targetColorTexture != 0 && !surface.targetFromCache)
    {
        GLuint texture = surface.targetColorTexture;
        ZelkoForgetTextureGLES(texture);
        api->gl.glDeleteTextures(1, &texture);
    }
    surface.targetColorTexture = 0;
    surface.targetFromCache = false;
    ZelkoBindFramebufferGLES(0, 0);
    ZelkoBindFramebufferGLES(1, 0);
    // The cache texture goes before its cache; the pixel buffer goes with the target.
    const ShellHooks& shell = GetShellHooks();
    if (shell.releaseCacheTexture != nullptr && surface.cvTextureCacheTexture != nullptr)
        shell.releaseCacheTexture(surface.cvTextureCacheTexture);
    if (shell.releaseTextureCache != nullptr && surface.cvTextureCache != nullptr)
        shell.releaseTextureCache(surface.cvTextureCache);
    if (shell.releasePixelBuffer != nullptr)
        shell.releasePixelBuffer(static_cast<CVTexturePixelBuffer*>(surface.cvPixelBuffer));
    surface.cvTextureCache = surface.cvTextureCacheTexture = surface.cvPixelBuffer = nullptr;
    DeleteFramebuffer(*api, surface.targetFB);
    DeleteRenderbuffer(*api, surface.msaaColorRB);
    DeleteFramebuffer(*api, surface.msaaFB);
}

void BuildDepthBufferGLES(ZelkoDisplaySurfaceGLES& surface)
{
    ReleaseDepthBufferGLES(surface);
    GLESApiLayer* api = Api();
    if (api == nullptr)
        return;
    if (surface.disableDepthAndStencil != 0)
        return;
    const uint32_t drawn = surface.msaaFB != 0 ? surface.msaaFB : surface.targetFB != 0 ? surface.targetFB : surface.systemFB;
    const bool packed = s_Capabilities.packedDepthStencilAvailable;
    surface.depthFormat = packed ? kPackedDepthStencil : kDepth24;
    GLuint renderbuffer = 0;
    api->gl.glGenRenderbuffers(1, &renderbuffer);
    surface.depthRB = renderbuffer;
    api->gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    RenderbufferStorage(*api, Multisampled(surface) ? surface.msaaSamples : 1, surface.depthFormat, surface.targetW, surface.targetH);
    ZelkoBindFramebufferGLES(0, drawn);
    api->gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    if (packed)
        api->gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    api->gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void ReleaseDepthBufferGLES(ZelkoDisplaySurfaceGLES& surface)
{
    if (GLESApiLayer* api = Api())
        DeleteRenderbuffer(*api, surface.depthRB);
}

void BindEngineSurfacesGLES(ZelkoDisplaySurfaceGLES& surface)
{
    if (Api() == nullptr)
        return;
    const RenderSurfaceBase target = MakeDescriptor(surface.targetW, surface.targetH, surface.msaaSamples);
    const RenderSurfaceBase system = MakeDescriptor(surface.systemW, surface.systemH, 1);
    uint32_t framebuffer = surface.systemFB;
    uint32_t colorTexture = 0;
    uint32_t colorRenderbuffer = surface.systemColorRB;
    if (surface.msaaFB != 0)
    {
        framebuffer = surface.msaaFB;
        colorRenderbuffer = surface.msaaColorRB;
    }
    else if (surface.targetFB != 0)
    {
        framebuffer = surface.targetFB;
        colorTexture = surface.targetColorTexture;
        colorRenderbuffer = 0;
    }
    surface.renderColorBuffer =
        ZelkoCreateRenderColorSurfaceGLES(surface.renderColorBuffer, true, colorTexture, colorRenderbuffer, surface.colorFormat, target);
    // A depth surface is made anew: its kind (storage or none) follows the depth renderbuffer.
    DestroySurface(surface.renderDepthBuffer);
    if (surface.depthRB != 0)
        surface.renderDepthBuffer = ZelkoCreateRenderColorSurfaceGLES(nullptr, false, 0, surface.depthRB, surface.depthFormat, target);
    else
        surface.renderDepthBuffer = ZelkoCreateRenderSurface(nullptr, false, target);
    // Every display's objects live in the main display's context, whose back buffer is the main
    // display's: another display's pair is only registered.
    if (surface.mainDisplay)
        ZelkoCreateSystemFramebufferGLES(surface.renderColorBuffer, surface.renderDepthBuffer, framebuffer);
    else
        ZelkoRegisterFramebufferGLES(surface.renderColorBuffer, surface.renderDepthBuffer, framebuffer);

    // The system and resolve surfaces of the last bind go first: they are made anew each time.
    DestroySurface(surface.systemColorBuffer);
    DestroySurface(surface.systemDepthBuffer);
    DestroySurface(surface.resolvedColorBuffer);
    if (surface.msaaFB == 0 && surface.targetFB == 0)
        return;
    surface.systemColorBuffer = ZelkoCreateRenderColorSurfaceGLES(nullptr, true, 0, surface.systemColorRB, surface.colorFormat, system);
    surface.systemDepthBuffer = ZelkoCreateRenderSurface(nullptr, false, system);
    ZelkoRegisterFramebufferGLES(surface.systemColorBuffer, surface.systemDepthBuffer, surface.systemFB);
    if (surface.msaaFB != 0 && surface.targetFB != 0)
    {
        RenderSurfaceBase resolved = target;
        resolved.samples = 1;
        surface.resolvedColorBuffer = ZelkoCreateRenderColorSurfaceGLES(nullptr, true, surface.targetColorTexture, 0, surface.colorFormat, resolved);
    }
}

void ReleaseEngineSurfacesGLES(ZelkoDisplaySurfaceGLES& surface)
{
    DestroySurface(surface.renderColorBuffer);
    DestroySurface(surface.systemColorBuffer);
    DestroySurface(surface.renderDepthBuffer);
    DestroySurface(surface.systemDepthBuffer);
    DestroySurface(surface.resolvedColorBuffer);
}

void PreparePresentGLES(ZelkoDisplaySurfaceGLES& surface)
{
    GLESApiLayer* api = Api();
    const bool built = api != nullptr && surface.systemBuilt;
    if (built && Multisampled(surface) && surface.msaaFB != 0)
    {
        const uint32_t destination = surface.targetFB != 0 ? surface.targetFB : surface.systemFB;
        ZelkoBindFramebufferGLES(1, surface.msaaFB);
        ZelkoBindFramebufferGLES(0, destination);
        if (IsAPI3(surface) || s_Capabilities.discardFramebufferAvailable)
            Invalidate(*api, GL_READ_FRAMEBUFFER, false, true);
        const GLint w = GLint(surface.targetW);
        const GLint h = GLint(surface.targetH);
        api->gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++surface.work.resolves;
    }
    if (void (*resolved)() = GetShellHooks().frameResolved)
        resolved();
    if (!built)
        return;
    if (surface.targetColorTexture != 0 && IsPlainWindowCopy(surface))
    {
        CopyTargetOntoWindow(*api, surface);
        ++surface.work.copies;
    }
    else if (surface.targetColorTexture != 0)
    {
        if (surface.systemColorBuffer == nullptr || surface.systemDepthBuffer == nullptr)
            AssertString("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else if (ZelkoPresentSurface(surface.resolvedColorBuffer != nullptr ? surface.resolvedColorBuffer : surface.renderColorBuffer,
                                     surface.systemColorBuffer, surface.systemDepthBuffer))
            ++surface.work.copies;
    }
    // A readable target's pixel buffer holds the presented frame.
    if (surface.cvTextureCacheTexture != nullptr && GetShellHooks().readBackCacheTexture != nullptr)
        GetShellHooks().readBackCacheTexture(surface.cvTextureCacheTexture);
    if (s_Capabilities.discardFramebufferAvailable || IsAPI3(surface))
    {
        if (surface.msaaFB != 0)
        {
            ZelkoBindFramebufferGLES(1, surface.msaaFB);
            Invalidate(*api, GL_READ_FRAMEBUFFER, true, true);
        }
        if (surface.targetFB != 0)
        {
            ZelkoBindFramebufferGLES(0, surface.targetFB);
            Invalidate(*api, GL_DRAW_FRAMEBUFFER, true, true);
        }
        ZelkoBindFramebufferGLES(0, surface.systemFB);
        Invalidate(*api, GL_DRAW_FRAMEBUFFER, false, true, surface.systemFB == 0);
    }
}

void PresentRenderbufferGLES(ZelkoDisplaySurfaceGLES& surface)
{
    // Headless there is no screen to show the renderbuffer on; windowed the shell swaps the
    // window's buffers after the frame's present callback.
    if (GLESApiLayer* api = Api(); api != nullptr && surface.systemColorRB != 0)
        api->gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
}

bool ReadSystemFramebufferGLES(const ZelkoDisplaySurfaceGLES& surface, int* width, int* height, std::vector<uint8_t>& pixels)
{
    GLESApiLayer* api = Api();
    if (api == nullptr || !surface.systemBuilt || surface.systemW == 0 || surface.systemH == 0)
        return false;
    const int w = int(surface.systemW);
    const int h = int(surface.systemH);
    pixels.resize(size_t(w) * size_t(h) * 4);
    const GLESContextBoundName previous = api->GetBoundFramebuffer(1);
    ZelkoBindFramebufferGLES(1, surface.systemFB);
    api->gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    api->gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api->BindFramebuffer(1, previous);
    *width = w;
    *height = h;
    return true;
}
