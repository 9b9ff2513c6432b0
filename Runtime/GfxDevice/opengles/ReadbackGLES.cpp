// The OpenGL ES device's readback, grabs and resolves: pixels of the current render target into
// CPU images and textures, and multisampled surfaces into their resolve textures. Every path
// applies the pending render-target setup first and gives the framebuffer bindings back.
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include <algorithm>
#include <memory>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr int32_t kFormatRGBA8 = 8;
constexpr int32_t kFormatRGBA32Float = 52;
constexpr int32_t kTextureFormatRGBA32 = 4;
constexpr uint32_t kReadbackSurfaceSRGB = 4;
constexpr int kStoreActionDiscard = 3;
constexpr int kBlitColor = 0;
constexpr int kBlitDepth = 1;
constexpr int kReadColorAttachment0 = 3;

// The gate of ResolveColor and NeedsResolveGLES: true when multisampled renderbuffers exist and
// the driver does not resolve them by itself. Otherwise no resolve is needed or made.
bool ResolvesAreExplicit()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    return caps.hasMultisampleRenderBuffers && !caps.hasMultisampleAutoResolve;
}

// Colour and alpha component counts; false for packed formats, which report none.
bool GetComponents(int32_t format, uint32_t& color, uint32_t& alpha)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & kGraphicsFormatFlagPacked) != 0)
        return false;
    color = desc.colorComponents;
    alpha = desc.alphaComponents;
    return true;
}

// Whether both formats have component counts and the source has at least the destination's.
bool CoversComponents(int32_t source, int32_t destination)
{
    uint32_t sc = 0, sa = 0, dc = 0, da = 0;
    // A source with 3 colour and 1 alpha components covers a destination with 3 and 0. The reverse
    // fails, because the destination's alpha would have no source.
    return GetComponents(source, sc, sa) && GetComponents(destination, dc, da) && sc >= dc && sa >= da;
}

RenderSurfaceGLES* CurrentColorSurface(GLESFramebufferManager& framebuffers)
{
    const RenderTargetSetup& setup = framebuffers.GetCurrentSetup();
    return setup.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(setup.color[0]) : nullptr;
}

// The two framebuffer bindings of the layer, given back when the scope ends (the read binding
// only when restoreRead is set).
class SavedFramebufferBindings
{
public:
    explicit SavedFramebufferBindings(GLESApiLayer& api, bool restoreRead = true)
        : m_Api(api), m_Draw(api.GetBoundFramebuffer(0)), m_Read(api.GetBoundFramebuffer(1)), m_RestoreRead(restoreRead)
    {
    }
    ~SavedFramebufferBindings()
    {
        if (m_RestoreRead)
            RestoreRead();
        RestoreDraw();
    }
    SavedFramebufferBindings(const SavedFramebufferBindings&) = delete;
    SavedFramebufferBindings& operator=(const SavedFramebufferBindings&) = delete;
    // Public so that a method can give a binding back early, before it destroys a surface whose
    // framebuffer is bound. The destructor then binds the same name once more.
    void RestoreDraw() { m_Api.BindFramebuffer(0, m_Draw); }
    void RestoreRead() { m_Api.BindFramebuffer(1, m_Read); }

private:
    GLESApiLayer& m_Api;
    GLESContextBoundName m_Draw;
    GLESContextBoundName m_Read;
    bool m_RestoreRead;
};

// Makes a single-sampled 2D colour surface of the source's size in the given format. The caller
// owns it together with its texture ID, and gives both up through DestroyTemporarySurface.
RenderSurfaceGLES* CreateTemporarySurface(GfxDeviceGLES& device, const RenderSurfaceBase& source, int32_t format)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(true));
    surface->textureID = device.CreateTextureID();
    surface->width = source.width;
    surface->height = source.height;
    surface->depth = 1;
    surface->samples = 1;
    surface->flags = 0;
    surface->dimension = 2;
    surface->isBackBuffer = 0;
    CreateColorRenderSurfaceGLES(device.GetApi(), *surface, format);
    return surface;
}

void DestroyTemporarySurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    // Read before the surface is given back: the ID is freed last, when the surface may no longer
    // be touched.
    const TextureID id = surface->textureID;
    device.DestroyRenderSurfacePlatform(surface);
    device.DeallocRenderSurface(surface);
    device.FreeTextureID(id);
}

// The colour attachment of the current setup that holds the source; the attachment count when
// none does.
int FindAttachment(const RenderTargetSetup& setup, const RenderSurfaceGLES& source)
{
    for (int i = 0; i < setup.colorCount; ++i)
    {
        const RenderSurfaceGLES* attached = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        if (attached == nullptr)
            continue;
        // An attachment with a renderbuffer is matched by that alone. Otherwise the texture IDs
        // are compared, and the source must have no renderbuffer either, or surfaces of different
        // kinds could match.
        if (attached->renderbuffer != 0 ? attached->renderbuffer == source.renderbuffer
                                        : source.renderbuffer == 0 && attached->textureID == source.textureID)
            return i;
    }
    return setup.colorCount;
}

// Resolves from the current framebuffer into the destination at its full size; there is no
// rectangle to pass. It takes one of three routes: the ES 2.0 extension call, a single blit, or
// one blit per slice for a layered destination. On each return past this first test the bindings
// come back as saved leaves its scope.
void ResolveColor(GfxDeviceGLES& device, RenderSurfaceGLES& destination, RenderSurfaceGLES& source)
{
    if (!ResolvesAreExplicit())
        return;
    GLESApiLayer& api = device.GetApi();
    GLESFramebufferManager& framebuffers = device.GetFramebuffers();
    const RenderTargetSetup& setup = framebuffers.GetCurrentSetup();
    const GLESContextBoundName current = framebuffers.GetCurrentFramebuffer();
    SavedFramebufferBindings saved(api);
    // The setup does not keep the depth contents, so GL is told before the resolve, and a tiled
    // GPU need not store them.
    if (setup.depthStoreAction == kStoreActionDiscard && GraphicsCaps::Instance().gles.hasInvalidateFramebuffer &&
        api.gl.glInvalidateFramebuffer != nullptr)
    {
        api.BindFramebuffer(0, current);
        const bool defaultFramebuffer = current.name == 0;
        // The default framebuffer names its buffers GL_DEPTH and GL_STENCIL, while framebuffer
        // objects use the attachment names; GL rejects the wrong kind.
        const GLenum attachments[2] = {GLenum(defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT),
                                       GLenum(defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT)};
        api.gl.glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 2, attachments);
    }
    const int attachment = FindAttachment(setup, source);
    const GLESContextBoundName target = framebuffers.GetFramebufferForColor(&destination, 0);
    if (api.GetLevel() == kGLESDeviceLevelES20 && source.samples > 1)
    {
        // The extension call takes no arguments: it resolves from the read framebuffer into the
        // draw framebuffer, so both must be bound first.
        api.BindFramebuffer(1, current);
        api.BindFramebuffer(0, target);
        if (api.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
            api.gl.glResolveMultisampleFramebufferAPPLE();
        return;
    }
    const int size[4] = {0, 0, int(destination.width), int(destination.height)};
    const int readBuffer = kReadColorAttachment0 + std::min(attachment, 7);
    // Slices count for dimension 5 alone, and a depth of 0 is taken as 1. A depth of 6 gives six
    // blits, a depth of 1 the single blit below.
    const int slices = destination.dimension == 5 ? int(std::max(1u, destination.depth)) : 1;
    if (slices < 2)
    {
        api.BlitFramebuffer(current, readBuffer, target, kGLESNoContextBoundName, size, size, kBlitColor);
        return;
    }
    // Each slice of a layered source reaches the blit through the scratch read framebuffer.
    const TextureRecordGLES* record = GetTextureRecordGLES(source.textureID);
    const GLESContextBoundName scratch = framebuffers.GetScratchFramebuffer();
    for (int slice = 0; slice < slices && record != nullptr; ++slice)
    {
        api.BindFramebuffer(1, scratch);
        api.gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, record->name, 0, slice);
        // depthSlice matches the layer just attached to the scratch framebuffer, so source slice 3
        // lands in destination slice 3.
        RenderTargetSetup layer = GLESFramebufferManager::MakeSetup(&destination, nullptr);
        layer.depthSlice = slice;
        api.BlitFramebuffer(scratch, kReadColorAttachment0, framebuffers.GetFramebuffer(layer), kGLESNoContextBoundName, size, size,
                            kBlitColor);
    }
}

// The source resolved into a temporary surface of the destination's format, bound for reading;
// null when the source needs no resolve.
RenderSurfaceGLES* ResolveIntoTemporary(GfxDeviceGLES& device, RenderSurfaceGLES& source, const RenderSurfaceBase& destination)
{
    if (!NeedsResolveGLES(device, source, &destination))
        return nullptr;
    RenderSurfaceGLES* temporary = CreateTemporarySurface(device, source, GetEffectiveSurfaceFormatGLES(destination));
    ResolveColor(device, *temporary, source);
    // Has to follow ResolveColor, which puts the earlier bindings back as it returns. The callers
    // then read the resolved pixels through the read binding, and destroy the temporary
    // themselves.
    device.GetApi().BindFramebuffer(1, device.GetFramebuffers().GetFramebufferForColor(temporary, 0));
    return temporary;
}

bool CheckReadRectangle(const ImageView* image, int width, int height, int destinationX, int destinationY)
{
    ZELKO_FAIL_IF(image == nullptr || image->GetData() == nullptr, false, "ReadPixels was given no image to read into");
    // Sizes are subtracted from the image instead of added to the position, so that a large
    // position cannot overflow an int. A width of 100 in an image 256 wide allows destinationX up
    // to 156.
    const bool fits = width >= 0 && height >= 0 && destinationX >= 0 && destinationY >= 0 && destinationX <= image->GetWidth() - width &&
                      destinationY <= image->GetHeight() - height;
    if (!fits)
        ErrorString(Format("ReadPixels rectangle %d x %d at (%d, %d) does not fit the %d x %d image", width, height, destinationX,
                           destinationY, image->GetWidth(), image->GetHeight())
                        .c_str());
    return fits;
}
}

int32_t GetEffectiveSurfaceFormatGLES(const RenderSurfaceBase& surface)
{
    if (surface.isBackBuffer != 0)
    {
        const GraphicsCaps& caps = GraphicsCaps::Instance();
        return (surface.flags & kReadbackSurfaceSRGB) != 0 ? caps.defaultRenderFormat : caps.defaultLinearRenderFormat;
    }
    return static_cast<const RenderSurfaceGLES&>(surface).graphicsFormat;
}

// Tells whether the pixels have to pass through ResolveColor before use. Multisampling calls for
// it, and so does a change between float and normalized formats where blits exist. With a null
// destination the sample count alone decides.
bool NeedsResolveGLES(GfxDeviceGLES& device, const RenderSurfaceBase& source, const RenderSurfaceBase* destination)
{
    if (!ResolvesAreExplicit())
        return false;
    // A blit converts between float and normalized formats, never to or from integer ones: those
    // go by the paths below.
    const int32_t from = static_cast<const RenderSurfaceGLES&>(source).graphicsFormat;
    const int32_t to = destination != nullptr ? static_cast<const RenderSurfaceGLES*>(destination)->graphicsFormat : 0;
    if (destination != nullptr && GraphicsCaps::Instance().gles.hasBlitFramebuffer && IsGraphicsFormatFloat(from) != IsGraphicsFormatFloat(to) &&
        !IsGraphicsFormatInteger(from) && !IsGraphicsFormatInteger(to))
        return true;
    // GL_SAMPLES describes the bound draw framebuffer, so the back buffer has to be bound for
    // drawing when this is asked.
    if (source.isBackBuffer != 0)
        return device.GetApi().GetInteger(GL_SAMPLES) > 0;
    return source.samples > 1;
}

// ---- The device's operations ----

bool GfxDeviceGLES::ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination)
{
    const int width = right - left;
    const int height = bottom - top;
    ZELKO_FAIL_IF(width < 0 || height < 0 || destination == nullptr, false, "ReadbackImage refused the rectangle (%d, %d) to (%d, %d)",
                  left, top, right, bottom);
    ImageView image;
    // The rows are packed without gaps. The rectangle (10, 20) to (110, 70) is 100 x 50 pixels
    // with a pitch of 400, so destination must hold 20000 bytes.
    image.Init(width, height, width * 4, kTextureFormatRGBA32, destination);
    if (width == 0 || height == 0)
        return true;
    return ReadPixels(&image, left, top, width, height, 0, 0);
}

// Reads a rectangle of the current colour target into an image. A multisampled target is first
// resolved into a temporary surface. glReadPixels then writes straight into the image where the
// formats allow it, or else into a four-channel buffer that is converted afterwards. The result is
// false when the image is missing or the rectangle does not fit it.
bool GfxDeviceGLES::ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY)
{
    const ImageView* view = static_cast<const ImageView*>(image);
    if (!CheckReadRectangle(view, width, height, destinationX, destinationY))
        return false;
    GLESFramebufferManager& framebuffers = GetFramebuffers();
    // Has to come before the bindings are recorded: with a target change still pending, the
    // previous target would be bound and its pixels read.
    framebuffers.ApplyPending(false);
    // The read binding stays on the target read: every reader binds its own read framebuffer,
    // and switching back would cost the driver two framebuffer changes per read.
    SavedFramebufferBindings saved(m_Api, false);
    m_Api.BindFramebuffer(1, m_Api.GetBoundFramebuffer(0));
    RenderSurfaceGLES* source = CurrentColorSurface(framebuffers);
    if (source == nullptr)
        source = &framebuffers.GetDefaultColor();
    if (source->graphicsFormat == 0)
        source->graphicsFormat = kFormatRGBA8;
    // The source stands in as its own destination, so the formats agree and the sample count alone
    // decides. A non-null result has left the temporary bound for reading.
    RenderSurfaceGLES* temporary = ResolveIntoTemporary(*this, *source, *source);

    const int32_t sourceFormat = source->graphicsFormat;
    const int32_t imageFormat = GetGraphicsFormat(view->GetFormat(), false);
    const uint32_t blockSize = GetGraphicsFormatBlockSize(imageFormat);
    // The pitch is negative in a flipped image, hence the signed arithmetic. Position (10, 2) with
    // a pitch of 1024 and 4-byte pixels lies 2048 + 40 = 2088 bytes in.
    uint8_t* target = view->GetData() + intptr_t(destinationY) * view->GetPitch() + intptr_t(destinationX) * blockSize;
    uint32_t color = 0, alpha = 0;
    const bool fourComponents = GetComponents(imageFormat, color, alpha) && color + alpha == 4;
    // Halves widen straight into a float image only when the source has four channels too: GL
    // packs a read in the source's own channels, so a one- or two-channel source goes through the
    // converter, which reads all four.
    uint32_t sourceColor = 0, sourceAlpha = 0;
    const bool fourSourceComponents = GetComponents(sourceFormat, sourceColor, sourceAlpha) && sourceColor + sourceAlpha == 4;
    // GL writes floats in R, G, B, A order: an image of another channel order (the ARGB float
    // format) goes through the converter, which reorders.
    const bool floatIntoFloat = imageFormat == kFormatRGBA32Float && IsGraphicsFormatHalfFloat(sourceFormat) && fourSourceComponents;
    const GLESFormatRecord& gl = m_Api.GetTranslationTables().GetFormat(sourceFormat);
    if (width > 0 && height > 0)
    {
        // A flipped image (rows upwards in memory) is written row by row by the converter.
        if (fourComponents && (imageFormat == sourceFormat || floatIntoFloat) && view->GetPitch() > 0)
        {
            // Straight into the image: its rows may be longer than the rectangle's. GL's own
            // packing (rows 4-byte aligned) is kept where it fits, so the driver's fast path runs.
            const bool tight = view->GetPitch() == int(blockSize) * width && (view->GetPitch() % 4) == 0;
            // A row of 100 RGBA8 pixels in a pitch of 400 is tight and keeps the default packing.
            // In a pitch of 1024 the row length is set to 256 pixels, so GL steps to the next
            // image row after writing 100.
            if (!tight)
            {
                m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
                m_Api.gl.glPixelStorei(GL_PACK_ROW_LENGTH, blockSize != 0 ? GLint(uint32_t(view->GetPitch()) / blockSize) : 0);
            }
            m_Api.gl.glReadPixels(x, y, width, height, gl.externalFormat, floatIntoFloat ? GLenum(GL_FLOAT) : gl.type, target);
            if (!tight)
            {
                m_Api.gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
                m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            }
        }
        else
        {
            // Two intermediate formats serve all sources: float ones are read as 32-bit floats to
            // keep their range, the others as RGBA8.
            const int32_t readFormat = IsGraphicsFormatFloat(sourceFormat) ? kFormatRGBA32Float : kFormatRGBA8;
            const uint64_t size = ComputeGraphicsFormatImageSize(width, height, readFormat);
            uint8_t* buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(size), 16));
            m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, readFormat == kFormatRGBA8 ? GLenum(GL_UNSIGNED_BYTE) : GLenum(GL_FLOAT), buffer);
            m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // Goes from the buffer's contiguous rows to the image's own pitch and channel order.
            // The pitch keeps its sign, so a flipped image is filled upwards.
            ConvertGraphicsFormatImageWithPitch(readFormat, buffer, imageFormat, target, view->GetPitch(), width, height, 1);
            ZELKO_FREE(kMemTempAlloc, buffer);
        }
    }
    // The read binding is given back just when there was a temporary: it then points at the
    // temporary's framebuffer, which should not stay bound while that surface is destroyed.
    saved.RestoreDraw();
    if (temporary != nullptr)
        saved.RestoreRead();
    DestroyTemporarySurface(*this, temporary);
    return true;
}

// Copies a rectangle of the current colour target into a texture. Depending on formats and
// surfaces it uses a direct resolve, a GL copy, a blit, a round trip through the CPU or a draw by
// the blitter. Null, back-buffer and renderbuffer destinations are ignored.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    if (surface == nullptr || surface->isBackBuffer != 0)
        return;
    RenderSurfaceGLES& destination = *static_cast<RenderSurfaceGLES*>(surface);
    GLESFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.ApplyPending(false);
    TextureRecordGLES* record = GetTextureRecordGLES(destination.textureID);
    // A surface without a GL texture (a renderbuffer) has nothing to grab into.
    if (record == nullptr || record->name == 0 || destination.renderbuffer != 0)
        return;
    RenderSurfaceGLES* source = CurrentColorSurface(framebuffers);
    if (source == nullptr)
        source = &framebuffers.GetDefaultColor();
    SavedFramebufferBindings saved(m_Api);
    m_Api.BindFramebuffer(1, m_Api.GetBoundFramebuffer(0));
    const uint64_t written = record->lastWriteStamp;

    RenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolveGLES(*this, *source, &destination))
    {
        m_StateRecord->EnsureBarrier(written, kGLESBarrierFramebuffer);
        const int32_t g = GetEffectiveSurfaceFormatGLES(*source);
        const int32_t h = GetEffectiveSurfaceFormatGLES(destination);
        // ResolveColor takes no rectangle, so it can fill the destination directly only when the
        // grab spans the whole source. A part goes through a temporary of the source's size, in
        // which x and y still apply.
        const bool whole = x == 0 && y == 0 && uint32_t(width) == source->width && uint32_t(height) == source->height;
        if (whole && (g == h || CoversComponents(g, h)))
        {
            ResolveColor(*this, destination, *source);
            return;
        }
        temporary = ResolveIntoTemporary(*this, *source, destination);
    }

    const TextureBinding binding = {0, 0, 0, destination.textureID};
    // glCopyTexSubImage2D writes to the texture bound on the active unit, so the destination is
    // bound through the device's texture state first.
    SetTextures(kShaderFragment, 1, &binding);
    m_StateRecord->EnsureBarrier(written, kGLESBarrierTextureUpdate);
    RenderSurfaceGLES& from = temporary != nullptr ? *temporary : *source;
    // Worked out anew, because a temporary already has the destination's format, which makes g and
    // h equal.
    const int32_t g = GetEffectiveSurfaceFormatGLES(from);
    const int32_t h = GetEffectiveSurfaceFormatGLES(destination);
    const bool gInteger = IsGraphicsFormatInteger(g);
    const bool sameIntegerness = gInteger == IsGraphicsFormatInteger(h);
    const TextureRecordGLES* fromRecord = from.textureID != 0 && from.renderbuffer == 0 ? GetTextureRecordGLES(from.textureID) : nullptr;
    const bool fromHasTexture = from.isBackBuffer == 0 && fromRecord != nullptr && fromRecord->name != 0;
    // The blitter samples a texture, so a back buffer or renderbuffer has to go by the copies
    // here. Integer formats take the same way.
    if (!fromHasTexture || gInteger)
    {
        const bool desktop = IsGLESDeviceLevelDesktop(m_Api.GetLevel());
        // Equal formats are copied on any level. Different ones must agree on being integer or
        // not, and outside desktop GL the source must also be non-float and have the destination's
        // components: RGBA8 into RGB8 passes, the reverse goes on to the blit.
        if (g == h || (sameIntegerness && (desktop || (!IsGraphicsFormatFloat(g) && CoversComponents(g, h)))))
            m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (GraphicsCaps::Instance().gles.hasBlitFramebuffer && sameIntegerness)
        {
            const int sourceRect[4] = {x, y, width, height};
            const int destinationRect[4] = {0, 0, width, height};
            m_Api.BlitFramebuffer(m_Api.GetBoundFramebuffer(1), 1, framebuffers.GetFramebufferForColor(&destination, 0), kGLESNoContextBoundName,
                                  sourceRect, destinationRect, kBlitColor);
        }
        else if (width > 0 && height > 0)
        {
            // Neither a copy nor a blit converts between these formats: the pixels go through the CPU.
            m_StateRecord->EnsureBarrier(written, kGLESBarrierPixelBuffer);
            // Four bytes per RGBA8 pixel, multiplied as size_t so that the product is not formed
            // in int: 1920 x 1080 takes 8294400 bytes.
            const size_t size = size_t(width) * size_t(height) * 4;
            uint8_t* buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
            m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
            m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            m_Api.UploadTextureLevel(record->name, record->target, 0, kFormatRGBA8, 0, width, height, 1, GLsizei(size), buffer);
            ZELKO_FREE(kMemTempAlloc, buffer);
        }
    }
    else if (GLESBlitter* blitter = GetBlitter())
    {
        // Both framebuffers are bound for the draw and given back below. When GetBlitter returns
        // null, this branch is skipped and the destination keeps its contents.
        m_Api.BindFramebuffer(1, framebuffers.GetFramebufferForColor(&from, 0));
        m_Api.BindFramebuffer(0, framebuffers.GetFramebufferForColor(&destination, 0));
        const GfxDisplayRect whole = {0, 0, int(destination.width), int(destination.height)};
        blitter->DrawToRectangle(*this, int(from.width), int(from.height), from.textureID, x, y, width, height, whole);
    }
    // The bindings return before the temporary goes, since its framebuffer may still be bound for
    // reading.
    saved.RestoreRead();
    saved.RestoreDraw();
    DestroyTemporarySurface(*this, temporary);
}

// The source has to belong to the current setup, because ResolveColor reads from the current
// framebuffer. Null arguments are ignored silently; non-color surfaces and a destination without a
// GL texture are refused with a warning.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (source->isColor == 0 || destination->isColor == 0)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const TextureRecordGLES* record = GetTextureRecordGLES(destination->textureID);
    if (record == nullptr || record->name == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    m_StateRecord->EnsureBarrier(record->lastWriteStamp, kGLESBarrierFramebuffer);
    GetFramebuffers().ApplyPending(false);
    ResolveColor(*this, *static_cast<RenderSurfaceGLES*>(destination), *static_cast<RenderSurfaceGLES*>(source));
}

// The unnamed first argument takes no part: the depth comes from the current framebuffer. On
// devices without framebuffer blits the pending setup is applied and nothing is copied.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    if (depth == nullptr)
        return;
    if (const TextureRecordGLES* record = GetTextureRecordGLES(depth->textureID))
        m_StateRecord->EnsureBarrier(record->lastWriteStamp, kGLESBarrierFramebuffer);
    GLESFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.ApplyPending(false);
    if (!GraphicsCaps::Instance().gles.hasBlitFramebuffer)
        return;
    const int size[4] = {0, 0, int(depth->width), int(depth->height)};
    m_Api.BlitFramebuffer(framebuffers.GetCurrentFramebuffer(), 1, framebuffers.GetFramebufferForDepth(depth), kGLESNoContextBoundName, size,
                          size, kBlitDepth);
}

// Creates the blitter on first need; the device owns it and callers borrow the pointer. Init runs
// on each call that gets this far, not just after creation. Its first failure is remembered, and
// later calls return null at once.
GLESBlitter* GfxDeviceGLES::GetBlitter()
{
    if (m_BlitterFailed)
        return nullptr;
    if (m_Blitter == nullptr)
        m_Blitter = std::make_unique<GLESBlitter>();
    if (!m_Blitter->Init(*this, 1, false))
    {
        m_BlitterFailed = true;
        return nullptr;
    }
    return m_Blitter.get();
}
