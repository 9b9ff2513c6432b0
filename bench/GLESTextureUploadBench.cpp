// Uploading a new 1024 x 1024 RGBA8 texture with its 11 mip levels and deleting the one before:
// through the OpenGL ES device (UploadTexture2D of a new texture id, then DeleteTexture of the
// previous), against the same GL calls made directly: glGenTextures, glBindTexture, the texture
// parameters the device sets (filters, base and maximum level, the format's swizzle),
// glTexStorage2D with 11 levels, 11 glTexSubImage2D and glDeleteTextures of the previous texture.
// Each iteration ends with glFinish on both sides, so both leave the same texture behind.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "bench/GLESBenchDevice.h"
#include "bench/HeapLimits.h"

// ratio-target: GLESTextureUpload2D <= 1.1

namespace
{
constexpr int kSize = 1024;
constexpr int kMips = 11;
constexpr int kRGBA8 = 8;

// The 11 levels one after another, each a flat grey of its own; one chain for the program, so
// that both sides copy from the same place.
const std::vector<uint8_t>& TheChain()
{
    static const std::vector<uint8_t> chain = [] {
        std::vector<uint8_t> data;
        for (int mip = 0; mip < kMips; ++mip)
        {
            const size_t side = size_t(kSize >> mip);
            data.insert(data.end(), side * side * 4, uint8_t(20 * mip));
        }
        return data;
    }();
    return chain;
}

// The driver allocates each texture's 5.6 MB of storage from the C heap and frees it at the
// delete. Whether the heap then gives that memory back to the kernel (to be faulted in again,
// page by page, at the next upload: five times the time of an upload) depended on the limits the
// C library derives from the sizes of blocks freed before, that is on what had run before in the
// process. Fixed limits keep the storage in the heap for every repetition of both sides.
GLESBenchDevice& TheDevice()
{
    static const bool heapLimitsFixed = FixHeapLimits(32 << 20, 256 << 20);
    static GLESBenchDevice device;
    (void)heapLimitsFixed;
    return device;
}

void BM_GLESTextureUpload2D_Ours(benchmark::State& state)
{
    GfxDeviceGLES* device = TheDevice().device;
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const std::vector<uint8_t>& chain = TheChain();
    device->InvalidateState();
    TextureID previous = 0;
    for (auto _ : state)
    {
        const TextureID texture = device->CreateTextureID();
        device->UploadTexture2D(texture, 2, kRGBA8, chain.data(), chain.size(), kSize, kSize, kMips, 0);
        if (previous != 0)
        {
            device->DeleteTexture(previous);
            device->FreeTextureID(previous);
        }
        previous = texture;
        glFinish();
    }
    device->DeleteTexture(previous);
    device->FreeTextureID(previous);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.size()));
}
BENCHMARK(BM_GLESTextureUpload2D_Ours)->Unit(benchmark::kMillisecond);

void BM_GLESTextureUpload2D_Anchor(benchmark::State& state)
{
    GfxDeviceGLES* device = TheDevice().device;
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const std::vector<uint8_t>& chain = TheChain();
    glActiveTexture(GL_TEXTURE0);
    GLuint previous = 0;
    for (auto _ : state)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_GREEN);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ALPHA);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kMips - 1);
        glTexStorage2D(GL_TEXTURE_2D, kMips, GL_RGBA8, kSize, kSize);
        const uint8_t* level = chain.data();
        for (int mip = 0; mip < kMips; ++mip)
        {
            const int side = kSize >> mip;
            glTexSubImage2D(GL_TEXTURE_2D, mip, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, level);
            level += size_t(side) * size_t(side) * 4;
        }
        if (previous != 0)
            glDeleteTextures(1, &previous);
        previous = texture;
        glFinish();
    }
    glDeleteTextures(1, &previous);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.size()));
    // The device's shadow no longer describes the bindings.
    device->InvalidateState();
}
BENCHMARK(BM_GLESTextureUpload2D_Anchor)->Unit(benchmark::kMillisecond);
}
