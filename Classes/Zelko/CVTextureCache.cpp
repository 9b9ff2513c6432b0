/*
 * Turns BGRA pixel buffers into textures of the selected rendering API and copies drawn pixels
 * back into them. A cache only records its API and the device or context it serves; the work
 * happens per texture, which uploads the buffer's picture when made and keeps a reference to the
 * buffer so that a later read-back has somewhere to write. Under OpenGL ES red and blue are
 * swapped on the way in and again on the way out, while Metal takes the bytes as they are. The
 * same functions are also installed as shell hooks that pass caches and textures as untyped
 * pointers.
 */
#include "Classes/Zelko/CVTextureCache.h"
#include <cstring>
#include <new>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/RunBeforeMain.h"

// A cache of one API: the GL context it was made over, or the Metal device it holds.
class CVTextureCache
{
public:
    // Chosen once when the cache is made. Of the two pointers below, only the one for this API is
    // set.
    bool metal = false;
    ShellGLContext* context = nullptr;
    // Retained for as long as the cache lives and released in ReleaseCVTextureCache; null in an
    // OpenGL ES cache.
    metalsw::MTLDevice* device = nullptr;
};

// A texture of its cache's API over one pixel buffer, which it keeps.
class CVTextureCacheTexture
{
public:
    bool metal = false;
    // A counted reference of its own, so the pixels outlive the CVTexturePixelBuffer they came
    // from if that is released first.
    mediasw::CVPixelBufferRef image;
    uint32_t width = 0;
    uint32_t height = 0;
    // A texture handed to a caller has either this name or metalTexture set, never both; creation
    // deletes the object when neither could be made.
    GLuint glName = 0;
    metalsw::MTLTexture* metalTexture = nullptr;
};

namespace
{
// A buffer larger than this is no screen's: refusing it keeps a bad size from taking the memory.
constexpr uint64_t kMaxPixelBufferBytes = 1ull << 30;

bool CacheUsesMetal()
{
    return ZelkoSelectedRenderingAPI() == kZelkoApiMetal;
}

// The display surfaces below the shell make and release their target's cache through these hooks.
void* HookCreateCache()
{
    return CreateCVTextureCache();
}
// The casts in these wrappers are valid only for pointers that came out of the create hooks, since
// a void pointer carries no type to check.
void* HookCreateReadable(void* cache, uint32_t width, uint32_t height, CVTexturePixelBuffer** pixelBuffer)
{
    return CreateReadableRTFromCVTextureCache(static_cast<CVTextureCache*>(cache), width, height, pixelBuffer);
}
uint32_t HookGLName(void* texture)
{
    return GetGLTextureFromCVTextureCache(static_cast<CVTextureCacheTexture*>(texture));
}
void HookReleaseCache(void* cache)
{
    ReleaseCVTextureCache(static_cast<CVTextureCache*>(cache));
}
void HookReleaseTexture(void* texture)
{
    ReleaseCVTextureCacheTexture(static_cast<CVTextureCacheTexture*>(texture));
}
bool HookReadBack(void* texture)
{
    return ReadBackCVTextureCacheTexture(static_cast<CVTextureCacheTexture*>(texture));
}

const RunBeforeMain s_TextureCacheHookInstaller([] {
    ShellHooks& hooks = GetShellHooks();
    hooks.createTextureCache = &HookCreateCache;
    hooks.createReadableTextureFromCache = &HookCreateReadable;
    hooks.glTextureFromCache = &HookGLName;
    // Installed without a wrapper: this hook takes the typed buffer pointer, so there is nothing
    // to cast.
    hooks.releasePixelBuffer = &ReleasePixelBufferForTextureCache;
    hooks.releaseTextureCache = &HookReleaseCache;
    hooks.releaseCacheTexture = &HookReleaseTexture;
    hooks.readBackCacheTexture = &HookReadBack;
});

// The picture in GL's RGBA byte order, rows packed, in the buffer's row order.
void CopyBGRAAsRGBA(const mediasw::CVPixelBuffer& image, std::vector<uint8_t>* rgba)
{
    const uint32_t width = image.width();
    // The copy is packed at 4 bytes a pixel, while the source steps by bytesPerRow, which may
    // include padding. A picture 3 pixels wide takes 12 bytes a row here whatever the source's
    // stride is.
    rgba->resize(size_t(width) * image.height() * 4u);
    for (uint32_t y = 0; y < image.height(); ++y)
    {
        const uint8_t* source = image.baseAddress() + y * image.bytesPerRow();
        uint8_t* destination = rgba->data() + size_t(y) * width * 4u;
        for (uint32_t x = 0; x < width; ++x, source += 4, destination += 4)
        {
            // B, G, R, A becomes R, G, B, A: the bytes 10 20 30 255 come out as 30 20 10 255.
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
            destination[3] = source[3];
        }
    }
}

// Answers 0 when GL makes no name or refuses the upload, and leaves the caller's 2D texture
// binding as it found it.
GLuint MakeGLTexture(GLESApiLayer& api, const mediasw::CVPixelBuffer& image)
{
    std::vector<uint8_t> rgba;
    CopyBGRAAsRGBA(image, &rgba);
    // Errors left by earlier calls are drained first, so that the check after the upload reports
    // only what happened here.
    while (api.gl.glGetError() != GL_NO_ERROR)
    {
    }
    GLuint name = 0;
    api.gl.glGenTextures(1, &name);
    if (name == 0)
        return 0;
    GLint previous = 0;
    api.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    api.gl.glBindTexture(GL_TEXTURE_2D, name);
    // Rows are width times 4 bytes, already a multiple of 4, so this alignment makes GL expect no
    // padding and matches the packed copy.
    api.gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    api.gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width()), GLsizei(image.height()), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.data());
    api.gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // The upload can fail for a size over the GL limit or for lack of memory. The name exists by
    // then and has to be deleted, or it would leak.
    if (api.gl.glGetError() != GL_NO_ERROR)
    {
        api.gl.glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

// Attaches the texture to a temporary framebuffer, reads it into a packed RGBA copy and writes
// that to the pixel buffer as BGRA. When the framebuffer is not complete the pixel buffer keeps
// its old contents.
bool ReadBackGL(GLESApiLayer& api, const CVTextureCacheTexture& texture)
{
    GLuint framebuffer = 0;
    api.gl.glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0)
        return false;
    // Target 1 is the read binding, which the GL_READ_FRAMEBUFFER calls below work on. What was
    // bound there is remembered so it can be put back.
    const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
    ZelkoBindFramebufferGLES(1, framebuffer);
    api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.glName, 0);
    const bool complete = api.gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    std::vector<uint8_t> rgba(size_t(texture.width) * texture.height * 4u);
    if (complete)
    {
        api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        api.gl.glReadPixels(0, 0, GLsizei(texture.width), GLsizei(texture.height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Rebinding comes before the delete, because GL resets a binding to 0 when the framebuffer
    // bound there is deleted.
    api.BindFramebuffer(1, previous);
    api.gl.glDeleteFramebuffers(1, &framebuffer);
    // GL may hand the deleted name out again, so nothing remembered under it may carry over to the
    // next framebuffer of that name.
    ZelkoForgetFramebufferGLES(framebuffer);
    if (!complete)
        return false;
    mediasw::CVPixelBuffer& image = *texture.image;
    // Row 0 read from GL goes to row 0 of the buffer without a flip, since the upload stored the
    // rows in that same order.
    for (uint32_t y = 0; y < texture.height; ++y)
    {
        const uint8_t* source = rgba.data() + size_t(y) * texture.width * 4u;
        uint8_t* destination = image.baseAddress() + y * image.bytesPerRow();
        for (uint32_t x = 0; x < texture.width; ++x, source += 4, destination += 4)
        {
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
            destination[3] = source[3];
        }
    }
    return true;
}
}

// The cache is put together on the stack and copied to the heap only once it has a device or a
// context, so the failure path has nothing to free.
CVTextureCache* CreateCVTextureCache()
{
    CVTextureCache cache;
    cache.metal = CacheUsesMetal();
    if (cache.metal)
        cache.device = ZelkoGetMetalDevice();
    else if (GLESApiLayer::GetCurrent() != nullptr)
        cache.context = ZelkoMainDisplayGLESContext();
    if (cache.device == nullptr && cache.context == nullptr)
    {
        PrintfConsole("Error at CVOpenGLESTextureCacheCreate: %d\n", kCVTextureCacheUnsupported);
        return nullptr;
    }
    // This reference belongs to the heap copy made next. The failure path returns before it, so
    // each retain is matched by one release.
    metalsw::Retain(cache.device);
    return new CVTextureCache(cache);
}

void FlushCVTextureCache(CVTextureCache*)
{
    // Each texture's storage goes when it is released: there is nothing kept to reclaim.
}

void ReleaseCVTextureCache(CVTextureCache* cache)
{
    if (cache == nullptr)
        return;
    metalsw::Release(cache->device);
    delete cache;
}

CVTextureCacheTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, const mediasw::CVPixelBufferRef& image, uint32_t width,
                                                       uint32_t height)
{
    // Holds the code for the stage reached: it stays at the invalid argument until the checks pass
    // and then becomes the allocation failure, so the log tells a bad call from an API that
    // refused.
    int32_t result = kCVTextureCacheInvalidArgument;
    CVTextureCacheTexture* texture = nullptr;
    // The sizes must match exactly because both the upload and the read-back walk the image's
    // memory using the texture's width and height.
    if (cache != nullptr && image && image->width() == width && image->height() == height)
    {
        texture = new CVTextureCacheTexture();
        texture->metal = cache->metal;
        texture->image = image;
        texture->width = width;
        texture->height = height;
        result = kCVTextureCacheAllocationFailed;
        if (cache->metal)
        {
            metalsw::MTLTextureDescriptor descriptor;
            // BGRA is the buffer's own byte order, so replaceRegion can take its memory directly,
            // padding included through bytesPerRow.
            descriptor.pixelFormat = metalsw::MTLPixelFormatBGRA8Unorm;
            descriptor.width = width;
            descriptor.height = height;
            // Render target use is asked for as well as shader reads, because readable targets
            // that get drawn into are made through this function too.
            descriptor.usage = metalsw::MTLTextureUsageShaderRead | metalsw::MTLTextureUsageRenderTarget;
            texture->metalTexture = cache->device->newTextureWithDescriptor(&descriptor);
            if (texture->metalTexture != nullptr)
                texture->metalTexture->replaceRegion(metalsw::MTLRegionMake2D(0, 0, width, height), 0, image->baseAddress(), image->bytesPerRow());
        }
        else if (GLESApiLayer* api = GLESApiLayer::GetCurrent())
            texture->glName = MakeGLTexture(*api, *image);
        // One test covers every failure: Metal made no texture, no GL context is current, or the
        // GL upload failed. Deleting the object also drops its reference to the image.
        if (texture->glName == 0 && texture->metalTexture == nullptr)
        {
            delete texture;
            texture = nullptr;
        }
    }
    if (texture == nullptr)
        PrintfConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", result);
    return texture;
}

void ReleaseCVTextureCacheTexture(CVTextureCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    metalsw::Release(texture->metalTexture);
    if (texture->glName != 0)
    {
        // Done before the delete, while the name still belongs to this texture; afterwards GL may
        // give the same name to a new one.
        ZelkoForgetTextureGLES(texture->glName);
        if (GLESApiLayer* api = GLESApiLayer::GetCurrent())
            api->gl.glDeleteTextures(1, &texture->glName);
    }
    delete texture;
}

uint32_t GetGLTextureFromCVTextureCache(const CVTextureCacheTexture* texture)
{
    if (ZelkoSelectedRenderingAPI() == kZelkoApiMetal)
        AssertString("ZelkoSelectedRenderingAPI() != apiMetal");
    return texture != nullptr ? texture->glName : 0;
}

metalsw::MTLTexture* GetMetalTextureFromCVTextureCache(const CVTextureCacheTexture* texture)
{
    if (ZelkoSelectedRenderingAPI() != kZelkoApiMetal)
        AssertString("ZelkoSelectedRenderingAPI() == apiMetal");
    return texture != nullptr ? texture->metalTexture : nullptr;
}

// Chooses by the selected API, the same condition the two getters assert on, so the getter called
// here is the one whose assertion holds.
uintptr_t GetTextureFromCVTextureCache(const CVTextureCacheTexture* texture)
{
    if (ZelkoSelectedRenderingAPI() == kZelkoApiMetal)
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return uintptr_t(GetGLTextureFromCVTextureCache(texture));
}

CVTexturePixelBuffer* CreatePixelBufferForTextureCache(uint32_t width, uint32_t height)
{
    // Multiplied in 64 bits: 65536 by 65536 pixels at 4 bytes would wrap to 0 in 32 bits and pass
    // the limit. A buffer of 16384 by 16384 is exactly 2^30 bytes and is still accepted.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    if (width == 0 || height == 0 || bytes > kMaxPixelBufferBytes)
        return nullptr;
    mediasw::CVPixelBufferRef image = mediasw::CVPixelBuffer::Create(width, height);
    if (!image)
        return nullptr;
    // The layer's pictures start undefined; a target's buffer is read before anything is drawn.
    memset(image->baseAddress(), 0, image->dataSize());
    // If the wrapper cannot be allocated, the local image reference frees the pixels on return and
    // the caller gets null.
    CVTexturePixelBuffer* buffer = new (std::nothrow) CVTexturePixelBuffer();
    if (buffer != nullptr)
        buffer->buffer = std::move(image);
    return buffer;
}

CVTextureCacheTexture* CreateReadableRTFromCVTextureCache(CVTextureCache* cache, uint32_t width, uint32_t height,
                                                          CVTexturePixelBuffer** pixelBuffer)
{
    // A refused buffer goes on as an empty reference, so the texture creation fails on its
    // argument check and logs the reason in one place.
    CVTexturePixelBuffer* buffer = CreatePixelBufferForTextureCache(width, height);
    CVTextureCacheTexture* texture =
        CreateTextureFromCVTextureCache(cache, buffer != nullptr ? buffer->buffer : mediasw::CVPixelBufferRef(), width, height);
    // With no out argument the wrapper is released here. The texture has its own reference to the
    // pixels and can still be read back.
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    else
        ReleasePixelBufferForTextureCache(buffer);
    return texture;
}

void ReleasePixelBufferForTextureCache(CVTexturePixelBuffer* buffer)
{
    delete buffer;
}

bool ReadBackCVTextureCacheTexture(CVTextureCacheTexture* texture)
{
    if (texture == nullptr)
        return false;
    // Goes by the handle the texture holds, not by the selected API. Metal writes BGRA straight
    // into the buffer's memory at its stride, so no swizzled copy is needed.
    if (texture->metalTexture != nullptr)
    {
        texture->metalTexture->getBytes(texture->image->baseAddress(), texture->image->bytesPerRow(),
                                        metalsw::MTLRegionMake2D(0, 0, texture->width, texture->height), 0);
        return true;
    }
    GLESApiLayer* api = GLESApiLayer::GetCurrent();
    return api != nullptr && texture->glName != 0 && ReadBackGL(*api, *texture);
}
