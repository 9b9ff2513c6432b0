// The Metal device's reads of rendered pixels: the back buffer into memory, the current target
// into an image, and a region of it into a render texture. A CPU read ends the pass and waits for
// the GPU; the targets then load their contents when the next pass opens. Regions are checked in
// 64 bits against both sides before anything is read.
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
const char kRestrictedReadMessage[] = "Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.";

// The texture a surface is read from: its resolved copy when it has one.
MTLTexture* ReadTextureOf(const RenderSurfaceMetal& surface)
{
    return surface.resolveTexture != nullptr ? surface.resolveTexture : surface.texture;
}

// Whether the rectangle lies inside width x height, in 64 bits (no sum wraps).
bool RegionInside(int64_t x, int64_t y, int64_t w, int64_t h, int64_t width, int64_t height)
{
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height;
}
}

// A read ends the pass in the middle of a frame. If the next pass opened with a clear or
// don't-care action, everything drawn so far would be lost, so both the surfaces' own actions and
// the copies kept in m_Targets are changed to load.
void GfxDeviceMetal::PrepareTargetsForRead()
{
    if (m_Targets.colorCount > 0 && m_Targets.color[0] != nullptr)
        m_Targets.color[0]->loadAction = kGfxLoadActionLoad;
    if (m_Targets.depth != nullptr)
        m_Targets.depth->loadAction = kGfxLoadActionLoad;
    for (uint8_t& action : m_Targets.colorLoadAction)
        action = kGfxLoadActionLoad;
    m_Targets.depthLoadAction = kGfxLoadActionLoad;
}

// Commits the pending work, waits for it and copies the region into `out`, in a format chosen from
// the texture's. The caller must have checked the region, and must call BeginCommandBuffer
// afterwards even on failure, because the commit happens before the tests that can fail.
bool GfxDeviceMetal::ReadSurfacePixels(const RenderSurfaceMetal& surface, int x, int y, int width, int height, OwnedImage& out)
{
    PrepareTargetsForRead();
    MTLTexture* texture = ReadTextureOf(surface);
    CloseRenderEncoder();
    Commit(2);
    // Metal rows count from the top; a render texture's reads count as it was drawn.
    if (m_State.invertProjection == 0)
        y = int(surface.height) - y - height;
    if (texture == nullptr)
    {
        ErrorString("Metal: the surface to read has no texture; nothing is read");
        return false;
    }
    // Metal doesn't allow getBytes on a framebuffer-only texture, so the read is refused before
    // the call.
    if (texture->framebufferOnly())
    {
        ErrorString(kRestrictedReadMessage);
        return false;
    }
    out.Init(width, height, PixelFormatToReadbackFormat(texture->pixelFormat()));
    // An empty region has no pixels to hold and counts as success with an invalid image. For any
    // other size, missing memory is a failure.
    if (out.GetData() == nullptr)
        return width == 0 || height == 0;
    const MTLRegion region = MTLRegionMake2D(NSUInteger(x), NSUInteger(y), NSUInteger(width), NSUInteger(height));
    const NSUInteger rowBytes = NSUInteger(out.GetPitch());
    // A cube surface is read from the face being drawn to, which this overload takes as the slice.
    // The shorter overload used otherwise reads the first slice.
    if (surface.dimension == 4 && m_Targets.cubemapFace >= 0)
        texture->getBytes(out.GetData(), rowBytes, rowBytes * NSUInteger(height), region, 0, NSUInteger(m_Targets.cubemapFace));
    else
        texture->getBytes(out.GetData(), rowBytes, region, 0);
    return true;
}

// The view may have another pixel format than the surface, so the pixels pass through a temporary
// image and are converted on the way into the view.
bool GfxDeviceMetal::ReadIntoView(const ImageView& view, const RenderSurfaceMetal& surface, int x, int y, int width, int height)
{
    OwnedImage read;
    if (!ReadSurfacePixels(surface, x, y, width, height, read))
        return false;
    // A successful read without an image means the region was empty, so there is nothing to
    // convert.
    if (!read.IsValid())
        return true;
    // The read's rows run from the top, an image's from the bottom: one converting pass that
    // reads the bottom row first.
    return CopyImageEx(view, 0, 0, read, false, kImageCopyModeCopy, true);
}

// `right` and `bottom` are exclusive. The destination receives tightly packed RGBA with 4 bytes a
// pixel, so 640 x 480 needs 1,228,800 bytes from the caller. A rectangle with its edges swapped
// has a negative size and is refused.
bool GfxDeviceMetal::ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination)
{
    const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
    SetBackBufferActive();
    const RenderSurfaceMetal* back = static_cast<const RenderSurfaceMetal*>(m_BackBufferColor);
    if (destination == nullptr || back == nullptr || !RegionInside(left, top, width, height, back->width, back->height))
    {
        ErrorString(Format("Metal: the back buffer readback (%d, %d) to (%d, %d) lies outside the back buffer; nothing is read", left, top, right,
                           bottom).c_str());
        return false;
    }
    ImageView view;
    view.Init(int(width), int(height), int(width) * 4, kTexFormatRGBA32, destination);
    // Empty rectangles skip the read and succeed. The result is stored so that the command buffer
    // can be begun again on success and failure alike.
    const bool read = width == 0 || height == 0 || ReadIntoView(view, *back, left, top, int(width), int(height));
    BeginCommandBuffer();
    return read;
}

// Reads from the first colour target into part of the caller's image. The source and destination
// rectangles are checked separately, so neither is trimmed to fit the other.
bool GfxDeviceMetal::ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY)
{
    const ImageView* destination = static_cast<const ImageView*>(image);
    const RenderSurfaceMetal* source = m_Targets.colorCount > 0 ? static_cast<const RenderSurfaceMetal*>(m_Targets.color[0]) : nullptr;
    if (source == nullptr || !RegionInside(x, y, width, height, source->width, source->height))
    {
        ErrorString("Reading pixels out of bounds of the current active render texture");
        return false;
    }
    if (destination == nullptr || destination->GetData() == nullptr ||
        !RegionInside(destinationX, destinationY, width, height, destination->GetWidth(), destination->GetHeight()))
    {
        ErrorString(Format("Metal: ReadPixels' %d x %d pixels at (%d, %d) do not fit the destination image; nothing is read", width, height,
                           destinationX, destinationY).c_str());
        return false;
    }
    // A memoryless texture exists only in tile memory during its pass and has no stored pixels to
    // read.
    if ((source->flags & kSurfaceCreateMemoryless) != 0)
        return false;
    PrepareTargetsForRead();
    ImageView view;
    // The view keeps the full image's pitch but starts at the destination pixel, so rows land in
    // place without touching their neighbours. With 4-byte pixels, a pitch of 1024 and a
    // destination of (8, 2), it starts at 2048 + 32 = 2080 bytes.
    view.Init(width, height, destination->GetPitch(), destination->GetFormat(),
              destination->GetData() + int64_t(destination->GetPitch()) * destinationY + int64_t(ComputeImageByteSize(destinationX, 1, destination->GetFormat())));
    const bool read = width == 0 || height == 0 || ReadIntoView(view, *source, x, y, width, height);
    BeginCommandBuffer();
    return read;
}

// Copies to the render texture's top left corner, on the GPU when the pixel formats match and
// through the CPU otherwise.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    // Metal performs load actions, clears among them, as a pass begins. The encoder is therefore
    // obtained before PrepareTargetsForRead changes those actions to load.
    if (EnsureRenderEncoder() == nullptr)
        return;
    const RenderSurfaceMetal* source = m_Targets.colorCount > 0 ? static_cast<const RenderSurfaceMetal*>(m_Targets.color[0]) : nullptr;
    RenderSurfaceMetal* destination = static_cast<RenderSurfaceMetal*>(surface);
    if (source == nullptr || destination == nullptr)
        return CloseRenderEncoder();
    if ((source->flags & kSurfaceCreateMemoryless) != 0)
    {
        ErrorString("Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.");
        return;
    }
    MTLTexture* from = ReadTextureOf(*source);
    MTLTexture* to = destination->texture;
    if (from == nullptr || to == nullptr ||
        !RegionInside(x, y, width, height, int64_t(from->width()), int64_t(from->height())) || width > int64_t(to->width()) ||
        height > int64_t(to->height()))
    {
        ErrorString(Format("Metal: the grab of %d x %d pixels at (%d, %d) lies outside its source or its render texture; nothing is copied", width,
                           height, x, y).c_str());
        return CloseRenderEncoder();
    }
    if (from->framebufferOnly())
    {
        ErrorString("Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.");
        return CloseRenderEncoder();
    }
    PrepareTargetsForRead();
    // Splitting a multisampled pass makes the next one load depth, which a don't-care store would
    // have discarded. The encoder is already open, so the change to store depends on deferred
    // store actions, which are settled as the pass ends.
    if (GraphicsCaps::Instance().metalHasDeferredStoreActions && source->samples >= 2 && m_Targets.depthStoreAction == kGfxStoreActionDontCare)
    {
        if (m_Targets.depth != nullptr)
            m_Targets.depth->storeAction = kGfxStoreActionStore;
        m_Targets.depthStoreAction = kGfxStoreActionStore;
    }
    if (from->pixelFormat() == to->pixelFormat())
    {
        CloseRenderEncoder();
        if (MTLBlitCommandEncoder* blit = GetBlitEncoder())
        {
            // Blit origins count from the top. For a source 720 high, 200 rows from y = 100 start
            // at 720 - 300 = 420.
            blit->copyFromTexture(from, 0, 0, MTLOrigin{NSUInteger(x), from->height() - NSUInteger(y + height), 0},
                                  MTLSize{NSUInteger(width), NSUInteger(height), 1}, to, 0, 0, MTLOrigin{0, 0, 0});
            blit->endEncoding();
        }
        return;
    }
    // Another format: read on the CPU and write the destination's own layout, rows as read.
    const int32_t format = PixelFormatImageFormat(to->pixelFormat());
    if (format == 0)
    {
        ErrorString(Format("Metal: a grab into a render texture of pixel format %d cannot be converted; nothing is copied", int(to->pixelFormat())).c_str());
        return CloseRenderEncoder();
    }
    OwnedImage read;
    if (ReadSurfacePixels(*source, x, y, width, height, read) && read.IsValid())
    {
        OwnedImage converted(width, height, format);
        // Written directly by the CPU, which is in order because ReadSurfacePixels has already
        // waited for the GPU work committed before it.
        if (CopyImage(read, converted))
            to->replaceRegion(MTLRegionMake2D(0, 0, NSUInteger(width), NSUInteger(height)), 0, 0, converted.GetData(), NSUInteger(converted.GetPitch()),
                              NSUInteger(converted.GetPitch()) * NSUInteger(height));
    }
    // Reached after a failed read too, since ReadSurfacePixels has committed the command buffer in
    // either case.
    BeginCommandBuffer();
    CloseRenderEncoder();
}
