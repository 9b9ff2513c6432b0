#pragma once
#include <cstdint>

// Texture caches that would turn pixel buffers into textures of the rendering API without a copy.
// This platform has none: making a cache or a cache texture says so with the platform's error text
// and the "unsupported" code and answers null, and the callers fall back to plain textures. Pixel
// buffers are CPU buffers of 32-bit BGRA pixels. The caller releases what it made (null is fine).
// Main thread.

struct CVTexturePixelBuffer
{
    uint32_t width = 0;
    uint32_t height = 0;
    // 'BGRA'.
    uint32_t pixelFormat = 0x42475241u;
    uint32_t bytesPerRow = 0;
    uint8_t* pixels = nullptr;
};

// The code the texture caches answer with: the operation is not supported.
constexpr int32_t kCVTextureCacheUnsupported = -6663;

void* CreateCVTextureCache();
void FlushCVTextureCache(void* cache);
void* CreateTextureFromCVTextureCache(void* cache, CVTexturePixelBuffer* image, uint32_t width, uint32_t height);
// The cache texture's GL name (a programming error under Metal), its Metal texture (a programming
// error under OpenGL ES), or whichever the selected API has (the GL name widened, never a pointer).
uint32_t GetGLTextureFromCVTextureCache(void* texture);
void* GetMetalTextureFromCVTextureCache(void* texture);
uintptr_t GetTextureFromCVTextureCache(void* texture);
// Null for a size of 0 or one whose bytes would not fit in memory.
CVTexturePixelBuffer* CreatePixelBufferForTextureCache(uint32_t width, uint32_t height);
// The pixel buffer comes out through the argument even when the texture cannot be made.
void* CreateReadableRTFromCVTextureCache(void* cache, uint32_t width, uint32_t height, CVTexturePixelBuffer** pixelBuffer);
void ReleasePixelBufferForTextureCache(CVTexturePixelBuffer* buffer);
