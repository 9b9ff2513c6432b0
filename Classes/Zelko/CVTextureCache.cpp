#include "Classes/Zelko/CVTextureCache.h"
#include <cstdlib>
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// A buffer larger than this is no screen's: refusing it keeps a bad size from taking the memory.
constexpr uint64_t kMaxPixelBufferBytes = 1ull << 30;

// The display surfaces below the shell make and release their target's cache through this hook.
const RunBeforeMain s_TextureCacheHookInstaller([] {
    ShellHooks& hooks = GetShellHooks();
    hooks.createTextureCache = &CreateCVTextureCache;
    hooks.createReadableTextureFromCache = &CreateReadableRTFromCVTextureCache;
    hooks.glTextureFromCache = &GetGLTextureFromCVTextureCache;
    hooks.releasePixelBuffer = &ReleasePixelBufferForTextureCache;
});
}

void* CreateCVTextureCache()
{
    PrintfConsole("Error at CVOpenGLESTextureCacheCreate: %d\n", kCVTextureCacheUnsupported);
    return nullptr;
}

void FlushCVTextureCache(void*)
{
}

void* CreateTextureFromCVTextureCache(void*, CVTexturePixelBuffer*, uint32_t, uint32_t)
{
    PrintfConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kCVTextureCacheUnsupported);
    return nullptr;
}

uint32_t GetGLTextureFromCVTextureCache(void*)
{
    if (ZelkoSelectedRenderingAPI() == kZelkoApiMetal)
        AssertString("ZelkoSelectedRenderingAPI() != apiMetal");
    // No cache texture exists here: it has no name.
    return 0;
}

void* GetMetalTextureFromCVTextureCache(void*)
{
    if (ZelkoSelectedRenderingAPI() != kZelkoApiMetal)
        AssertString("ZelkoSelectedRenderingAPI() == apiMetal");
    return nullptr;
}

uintptr_t GetTextureFromCVTextureCache(void* texture)
{
    if (ZelkoSelectedRenderingAPI() == kZelkoApiMetal)
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return uintptr_t(GetGLTextureFromCVTextureCache(texture));
}

CVTexturePixelBuffer* CreatePixelBufferForTextureCache(uint32_t width, uint32_t height)
{
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    if (width == 0 || height == 0 || bytes > kMaxPixelBufferBytes)
        return nullptr;
    uint8_t* pixels = static_cast<uint8_t*>(calloc(size_t(bytes), 1));
    if (pixels == nullptr)
        return nullptr;
    CVTexturePixelBuffer* buffer = static_cast<CVTexturePixelBuffer*>(calloc(1, sizeof(CVTexturePixelBuffer)));
    if (buffer == nullptr)
    {
        free(pixels);
        return nullptr;
    }
    *buffer = CVTexturePixelBuffer();
    buffer->width = width;
    buffer->height = height;
    buffer->bytesPerRow = width * 4u;
    buffer->pixels = pixels;
    return buffer;
}

void* CreateReadableRTFromCVTextureCache(void* cache, uint32_t width, uint32_t height, CVTexturePixelBuffer** pixelBuffer)
{
    CVTexturePixelBuffer* buffer = CreatePixelBufferForTextureCache(width, height);
    void* texture = CreateTextureFromCVTextureCache(cache, buffer, width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    else
        ReleasePixelBufferForTextureCache(buffer);
    return texture;
}

void ReleasePixelBufferForTextureCache(CVTexturePixelBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    free(buffer->pixels);
    free(buffer);
}
