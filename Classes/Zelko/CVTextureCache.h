#pragma once
#include <cstdint>
#include "Platform/Media/CVPixelBuffer.h"

namespace metalsw
{
class MTLTexture;
}

// Texture caches that turn the media layer's pixel buffers into textures of the rendering API in
// use (Metal when the shell selected it, OpenGL ES otherwise). A cache belongs to the main
// display's GL context or to the shell's Metal device and is made only while that exists. A cache
// texture is a texture of the API (GL_TEXTURE_2D of internal format RGBA, or a BGRA8Unorm Metal
// texture) holding its pixel buffer's picture, and it keeps the buffer: GPU memory here is not the
// CPU's, so the picture is uploaded when the texture is made, and a readable target's drawn pixels
// go back to its buffer through ReadBackCVTextureCacheTexture (the present does it each frame).
// Pixel buffers reach callers as CVTexturePixelBuffer, one counted reference to the layer's
// buffer. The caller releases what it made (null is fine); a cache goes after its textures.
// Main thread, with the main display's context current under OpenGL ES.

class CVTextureCache;
class CVTextureCacheTexture;

struct CVTexturePixelBuffer
{
    mediasw::CVPixelBufferRef buffer;
};

// The codes the failure texts print: the API or its device is missing; the API refused.
constexpr int32_t kCVTextureCacheUnsupported = -6663;
constexpr int32_t kCVTextureCacheAllocationFailed = -6662;
constexpr int32_t kCVTextureCacheInvalidArgument = -6661;

CVTextureCache* CreateCVTextureCache();
void FlushCVTextureCache(CVTextureCache* cache);
void ReleaseCVTextureCache(CVTextureCache* cache);
// Null, with the platform's text, for a missing cache or image, a size other than the image's, or
// a texture the API does not make.
CVTextureCacheTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, const mediasw::CVPixelBufferRef& image, uint32_t width,
                                                       uint32_t height);
void ReleaseCVTextureCacheTexture(CVTextureCacheTexture* texture);
// The cache texture's GL name (a programming error under Metal), its Metal texture (a programming
// error under OpenGL ES), or whichever the selected API has (the GL name widened, never a pointer).
// 0 or null for a null texture.
uint32_t GetGLTextureFromCVTextureCache(const CVTextureCacheTexture* texture);
metalsw::MTLTexture* GetMetalTextureFromCVTextureCache(const CVTextureCacheTexture* texture);
uintptr_t GetTextureFromCVTextureCache(const CVTextureCacheTexture* texture);
// A cleared buffer; null for a size of 0 or one whose bytes would not fit in memory.
CVTexturePixelBuffer* CreatePixelBufferForTextureCache(uint32_t width, uint32_t height);
// The pixel buffer comes out through the argument even when the texture cannot be made.
CVTextureCacheTexture* CreateReadableRTFromCVTextureCache(CVTextureCache* cache, uint32_t width, uint32_t height,
                                                          CVTexturePixelBuffer** pixelBuffer);
void ReleasePixelBufferForTextureCache(CVTexturePixelBuffer* buffer);
// Copies what was drawn into the cache texture back into its pixel buffer (rows top first, as the
// texture's rows are stored); false for a null texture or when the API cannot read it.
bool ReadBackCVTextureCacheTexture(CVTextureCacheTexture* texture);
