/*
 * Connects the shell to the running OpenGL ES device: it builds, reads back and frees the system
 * framebuffer, wraps the shell's GL objects in surface records and draws the present blit. Calls
 * that need the device look it up anew and return early, with null or false where they have a
 * result, when none runs. Recreating the system framebuffer releases the old one, makes objects
 * and surface records, then hands them to the framebuffer manager as its default. That framebuffer
 * and the present blitter live in file statics without a lock, and both have to be released while
 * the device is still current for their GL side to be cleaned up.
 */
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The renderbuffers are made with these two formats while their surface records get GL_RGBA8 and
// GL_DEPTH24_STENCIL8, so a change to one side needs the same change on the other.
constexpr int32_t kGraphicsFormatRGBA8 = 8;
constexpr int32_t kGraphicsFormatDepth24Stencil8 = 92;

// The system framebuffer's objects: plain data, released by the device's end.
struct SystemFramebuffer
{
    GLESContextBoundName framebuffer;
    // Renderbuffer names, both 0 when windowed.
    GLuint color;
    GLuint depth;
    // Non-null only while a system framebuffer exists; the size query and the readback test this
    // pointer for that.
    RenderSurfaceGLES* colorSurface;
    RenderSurfaceGLES* depthSurface;
    int width;
    int height;
    bool windowed;
};
SystemFramebuffer s_System = {kGLESNoContextBoundName, 0, 0, nullptr, nullptr, 0, 0, false};

// The present blitter of the device that runs: plain pointers, freed by the device's end.
GLESBlitter* s_PresentBlitter = nullptr;
// The conversion mode the blitter was made for, meaningful only while s_PresentBlitter is not
// null.
bool s_PresentBlitterSRGB = false;
int s_PresentBlits = 0;

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing. The reference count is a separate allocation and has to go before the record that
// points to it.
void FreeShellSurface(GfxDeviceGLES& device, RenderSurfaceGLES*& surface)
{
    if (surface == nullptr)
        return;
    // The shell's GL objects are deleted by their owner; only the records go here.
    if (surface->refCount != nullptr)
        ZELKO_DELETE(surface->refCount, kMemGfxDevice);
    surface->refCount = nullptr;
    device.DeallocRenderSurface(surface);
    surface = nullptr;
}
}

bool IsGLESDeviceRunning()
{
    return GfxDeviceGLES::GetCurrent() != nullptr;
}

void ZelkoBindFramebufferGLES(int target, uint32_t framebuffer)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    GLESApiLayer& api = device->GetApi();
    // Framebuffer objects belong to one context, so the bare name is paired with the current
    // context's handle before the layer sees it.
    api.BindFramebuffer(target, GLESContextBoundName{framebuffer, api.GetContextHandle()});
    // The shell's own GL work on what it binds (the present's resolve blit) runs under the
    // scissor test the device asked for last, which the layer otherwise gives GL at its next
    // command only.
    api.ApplyScissorTest();
}

// Only the layer's context handle is set here; no framebuffer is bound. The result is the layer's
// own, or false without a device.
bool ZelkoSetDefaultFramebufferGLES(uint64_t contextHandle)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    return device != nullptr && device->GetApi().SetContextHandle(contextHandle);
}

void ZelkoForgetTextureGLES(uint32_t texture)
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
    {
        // GL may hand a deleted texture's name out again. Both the state record and the layer have
        // to drop it, or a new texture with the same name could be taken for the one already
        // bound.
        device->GetStateRecord().ForgetTexture(texture);
        device->GetApi().ForgetTexture(texture);
    }
}

RenderSurfaceBase* ZelkoCreateRenderColorSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer,
                                                     uint32_t internalFormat, const RenderSurfaceBase& descriptor)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    // Texture name 0 means there is no texture to wrap; the surface then has id 0 and rests on the
    // renderbuffer, or on neither for the window's own framebuffer.
    const TextureID id = texture != 0 ? WrapShellTextureGLES(*device, gles, texture) : 0;
    return CreateShellSurfaceGLES(*device, gles, isColor, 2, id, renderbuffer, internalFormat, 0, descriptor);
}

// Makes a surface record with no texture, renderbuffer or format, marked by
// kSurfaceWithoutStorage.
RenderSurfaceBase* ZelkoCreateRenderSurface(RenderSurfaceBase* surface, bool isColor, const RenderSurfaceBase& descriptor)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return nullptr;
    return CreateShellSurfaceGLES(*device, static_cast<RenderSurfaceGLES*>(surface), isColor, 2, 0, 0, 0, kSurfaceWithoutStorage, descriptor);
}

void ZelkoCreateSystemFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    const GLESContextBoundName pair = {framebuffer, device->GetApi().GetContextHandle()};
    device->GetContextTable().SetDefaultFramebuffer(pair);
    GLESFramebufferManager& framebuffers = device->GetFramebuffers();
    framebuffers.SetUpDefaultFromSurfaces(color, depth, pair);
    // The device is given the manager's own records, not the caller's surfaces, which were just
    // copied. The qualified call runs the base class's version and bypasses an override.
    device->GfxDevice::SetBackBufferSurfaces(&framebuffers.GetDefaultColor(), &framebuffers.GetDefaultDepth());
    // A requested setup of the default records names them by address, and their contents just
    // changed: it is set anew, so its framebuffer is looked up again before the resync binds it.
    framebuffers.SetRenderTargets(GLESFramebufferManager::MakeSetup(&framebuffers.GetDefaultColor(), &framebuffers.GetDefaultDepth()));
    framebuffers.Resync();
    device->SetBackBufferActive();
}

// Device and size are checked before anything is released, so a call with width 0 returns false
// and leaves the present framebuffer as it was.
bool ZelkoRecreateSystemFramebufferGLES(int width, int height, bool windowed)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr || width < 1 || height < 1)
        return false;
    // Has to come before s_System is filled: it deletes the old objects by the names stored there
    // and then resets the whole struct.
    ZelkoReleaseSystemFramebufferGLES();
    GLESApiLayer& api = device->GetApi();
    RenderSurfaceBase descriptor;
    // Fields not set below stay zero.
    memset(static_cast<void*>(&descriptor), 0, sizeof(descriptor));
    descriptor.width = uint32_t(width);
    descriptor.height = uint32_t(height);
    descriptor.depth = 1;
    descriptor.samples = 1;
    descriptor.isBackBuffer = 1;
    s_System.width = width;
    s_System.height = height;
    s_System.windowed = windowed;
    if (windowed)
    {
        // Name 0 is the framebuffer the window system provides, so there are no renderbuffers to
        // make and both surfaces get renderbuffer 0.
        s_System.framebuffer = GLESContextBoundName{0, api.GetContextHandle()};
        s_System.colorSurface = static_cast<RenderSurfaceGLES*>(ZelkoCreateRenderColorSurfaceGLES(nullptr, true, 0, 0, GL_RGBA8, descriptor));
        s_System.depthSurface = static_cast<RenderSurfaceGLES*>(ZelkoCreateRenderColorSurfaceGLES(nullptr, false, 0, 0, GL_DEPTH24_STENCIL8, descriptor));
    }
    else
    {
        s_System.color = api.CreateRenderbuffer(kGraphicsFormatRGBA8, 1, width, height);
        s_System.depth = api.CreateRenderbuffer(kGraphicsFormatDepth24Stencil8, 1, width, height);
        s_System.framebuffer = api.GenerateFramebuffer();
        // The draw binding is borrowed for the two attachments and put back afterwards, so the
        // layer's callers find what they had bound.
        const GLESContextBoundName previous = api.GetBoundFramebuffer(0);
        api.BindFramebuffer(0, s_System.framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s_System.color);
        // Depth and stencil share one packed renderbuffer, attached once for both.
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s_System.depth);
        api.BindFramebuffer(0, previous);
        s_System.colorSurface =
            static_cast<RenderSurfaceGLES*>(ZelkoCreateRenderColorSurfaceGLES(nullptr, true, 0, s_System.color, GL_RGBA8, descriptor));
        s_System.depthSurface =
            static_cast<RenderSurfaceGLES*>(ZelkoCreateRenderColorSurfaceGLES(nullptr, false, 0, s_System.depth, GL_DEPTH24_STENCIL8, descriptor));
    }
    // Comes last because the manager copies its default records from these two surfaces.
    ZelkoCreateSystemFramebufferGLES(s_System.colorSurface, s_System.depthSurface, s_System.framebuffer.name);
    return true;
}

// Either pointer may be null; without a system framebuffer the size is 0 by 0.
void ZelkoGetSystemFramebufferSizeGLES(int* width, int* height)
{
    if (width != nullptr)
        *width = s_System.colorSurface != nullptr ? s_System.width : 0;
    if (height != nullptr)
        *height = s_System.colorSurface != nullptr ? s_System.height : 0;
}

// Unlike the size query, this writes through width and height unchecked, so both must be valid.
// When it returns false, neither they nor the pixels are touched. Rows arrive bottom first, as
// glReadPixels delivers them.
bool ZelkoReadSystemFramebufferGLES(int* width, int* height, std::vector<uint8_t>& pixels)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr || s_System.colorSurface == nullptr)
        return false;
    GLESApiLayer& api = device->GetApi();
    // Whatever the frame left pending is bound first, so the read sees the finished frame.
    device->GetFramebuffers().ApplyPending(false);
    const int w = s_System.width;
    const int h = s_System.height;
    // Four bytes per pixel, widened before multiplying so that a large size does not overflow int:
    // 640 by 480 needs 1,228,800 bytes.
    pixels.resize(size_t(w) * size_t(h) * 4);
    // Taken after ApplyPending, which may itself change bindings, so what is restored is the state
    // that call left.
    const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
    api.BindFramebuffer(1, s_System.framebuffer);
    // RGBA rows are multiples of 4 bytes whatever the width (3 pixels make 12), so this alignment
    // adds no padding and the buffer size above is exact.
    api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    api.gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.BindFramebuffer(1, previous);
    *width = w;
    *height = h;
    return true;
}

// Null while there is no system framebuffer. The pointer goes stale at the next release or
// recreation, which frees the record.
RenderSurfaceBase* ZelkoMainDisplayColorSurface()
{
    return s_System.colorSurface;
}

RenderSurfaceBase* ZelkoMainDisplayDepthSurface()
{
    return s_System.depthSurface;
}

void ZelkoSetMainDisplayAsRenderTarget()
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->SetBackBufferActive();
}

// Without a device nothing is freed and s_System keeps its contents.
void ZelkoReleaseSystemFramebufferGLES()
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    GLESApiLayer& api = device->GetApi();
    // The window's framebuffer is not ours to delete, and the reset value holds no object. The
    // framebuffer goes before its renderbuffers, since GL keeps a deleted renderbuffer's storage
    // while a framebuffer that is not bound still has it attached.
    if (!s_System.windowed && s_System.framebuffer.name != 0 && !(s_System.framebuffer == kGLESNoContextBoundName))
        api.DeleteFramebuffer(s_System.framebuffer, GLESContextBoundName{0, api.GetContextHandle()});
    if (s_System.color != 0)
        api.DeleteRenderbuffer(s_System.color);
    if (s_System.depth != 0)
        api.DeleteRenderbuffer(s_System.depth);
    FreeShellSurface(*device, s_System.colorSurface);
    FreeShellSurface(*device, s_System.depthSurface);
    // Back to the initial values, so a repeated release finds nothing to delete.
    s_System = SystemFramebuffer{kGLESNoContextBoundName, 0, 0, nullptr, nullptr, 0, 0, false};
}

void ZelkoDestroyShellSurfaceGLES(RenderSurfaceBase* surface)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr || surface == nullptr)
        return;
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles->textureID != 0)
    {
        // The record is looked up by its id, so it is deleted before the id is given back for
        // reuse.
        DeleteTextureRecordGLES(device->GetApi(), gles->textureID, false);
        device->FreeTextureID(gles->textureID);
        gles->textureID = 0;
    }
    // Only the local pointer is nulled; the caller's copy is dangling from here on. A renderbuffer
    // the surface names is left to its owner.
    FreeShellSurface(*device, gles);
}

// Makes the manager use the shell's own framebuffer for this pair of surfaces instead of creating
// one. Whoever deletes that framebuffer has to report it through ZelkoForgetFramebufferGLES, or
// the setup stays mapped to a dead name.
void ZelkoRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    const GLESContextBoundName pair = {framebuffer, device->GetApi().GetContextHandle()};
    device->GetFramebuffers().RegisterFramebuffer(GLESFramebufferManager::MakeSetup(color, depth), pair);
}

void ZelkoForgetFramebufferGLES(uint32_t framebuffer)
{
    // Name 0 is skipped because the default framebuffer is not an object that can be deleted.
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent(); device != nullptr && framebuffer != 0)
        device->GetFramebuffers().ForgetFramebuffer(GLESContextBoundName{framebuffer, device->GetApi().GetContextHandle()});
}

uint32_t ZelkoGetTextureNameGLES(uint32_t textureID)
{
    // Id 0 and an id without a record both give 0, which GL reads as no texture.
    const TextureRecordGLES* record = textureID != 0 ? GetTextureRecordGLES(textureID) : nullptr;
    return record != nullptr ? record->name : 0;
}

bool ZelkoDrawPresentBlitterGLES(uint32_t textureID, bool linearColorSpace)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return false;
    // Conversion needs both conditions: linear colour space on a device without sRGB support gives
    // false and a plain copy mode.
    const bool convertToSRGB = linearColorSpace && GraphicsCaps::Instance().hasSRGBReadWrite;
    // A blitter serves one mode only, so a change of mode frees it and the next lines make
    // another.
    if (s_PresentBlitter != nullptr && s_PresentBlitterSRGB != convertToSRGB)
        ZelkoReleasePresentBlitterGLES();
    if (s_PresentBlitter == nullptr)
    {
        s_PresentBlitter = ZELKO_NEW(GLESBlitter, kMemGfxDevice)();
        s_PresentBlitterSRGB = convertToSRGB;
    }
    // Runs on each call, also for a blitter kept from before. On failure nothing has been bound or
    // cleared, the count stands, and the blitter is kept for the next attempt.
    if (!s_PresentBlitter->Init(*device, 0, convertToSRGB))
        return false;
    // True because the colour clear follows at once, which makes a don't-care clear redundant.
    device->GetFramebuffers().ApplyPending(true);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Colour only: with the depth and stencil flags false, the trailing 0 and 1.0 have no effect.
    ClearGLES(device->GetApi(), true, false, false, transparent, 0, 1.0f);
    s_PresentBlitter->DrawFull(*device, textureID);
    ++s_PresentBlits;
    return true;
}

// Destroy needs a device and is skipped without one, but the object itself is freed either way.
void ZelkoReleasePresentBlitterGLES()
{
    if (s_PresentBlitter == nullptr)
        return;
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        s_PresentBlitter->Destroy(*device);
    ZELKO_DELETE(s_PresentBlitter, kMemGfxDevice);
    s_PresentBlitter = nullptr;
}

int ZelkoGetPresentBlitCountGLES()
{
    return s_PresentBlits;
}
