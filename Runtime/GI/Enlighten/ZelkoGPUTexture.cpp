/*
 * Constructs the kit's texture objects in memory from the kit's allocator and takes them apart the
 * same way. Each Release runs its destructor by hand and returns the block with the alignment and
 * tag it was allocated with, so nothing may touch the object afterwards. The texture takes over
 * the updater it is given and releases it before itself.
 */
#include "Runtime/GI/Enlighten/ZelkoGPUTexture.h"

#include <new>
#include "Runtime/Graphics/TextureFormat.h"

using namespace gikit;

namespace
{
constexpr const char* kUpdaterTag = "ZelkoGPUTextureUpdater";
constexpr const char* kTextureTag = "ZelkoGPUTexture";
} // namespace

void ZelkoGPUTextureUpdater::Release()
{
    this->~ZelkoGPUTextureUpdater();
    Geo::GeoAlignedFree(this, alignof(ZelkoGPUTextureUpdater), kUpdaterTag);
}

void ZelkoGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~ZelkoGPUTexture();
    Geo::GeoAlignedFree(this, alignof(ZelkoGPUTexture), kTextureTag);
}

ZelkoGPUTextureUpdater* CreateGPUTextureUpdater(int32_t format, int32_t rowPitch, void* address, int32_t width, int32_t height,
                                                int32_t colorSpace, int32_t outputIndex)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(ZelkoGPUTextureUpdater), alignof(ZelkoGPUTextureUpdater), kUpdaterTag);
    if (memory == nullptr)
        return nullptr;
    return new (memory) ZelkoGPUTextureUpdater(format, rowPitch, address, width, height, colorSpace, outputIndex);
}

ZelkoGPUTexture* CreateGPUTexture(Enlighten::IGpuTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(ZelkoGPUTexture), alignof(ZelkoGPUTexture), kTextureTag);
    if (memory == nullptr)
    {
        // The updater passes to this call even on failure, so the caller must not release it again
        // after a null result.
        updater->Release();
        return nullptr;
    }
    return new (memory) ZelkoGPUTexture(updater);
}

int32_t GetSystemOutputKitFormat(int32_t outputIndex, int32_t irradianceTextureFormat)
{
    // An output other than 0 gets RGBM whatever the irradiance format is.
    if (outputIndex == 0 && irradianceTextureFormat == kTexFormatRGB9e5Float)
        return Enlighten::kTextureFormatRGB9E5;
    return Enlighten::kTextureFormatRGBM;
}
