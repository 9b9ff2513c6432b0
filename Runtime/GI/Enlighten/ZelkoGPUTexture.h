#pragma once
#include <cstdint>
#include "Platform/GIKit/GIKit.h"

// Points the kit at one output of a system inside the CPU copy of its atlas texture: rows
// rowPitch bytes apart from address on, width x height texels in the kit format given. The
// address stays valid only while the atlas keeps its pixels in place. Made and freed through the
// kit's allocator; the kit writes through it on its worker while an update runs.
class ZelkoGPUTextureUpdater : public gikit::Enlighten::IGpuTextureUpdater
{
public:
    ZelkoGPUTextureUpdater(int32_t format, int32_t rowPitch, void* address, int32_t width, int32_t height, int32_t colorSpace,
                           int32_t outputIndex)
        : m_Format(format), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Address(address), m_ColorSpace(colorSpace),
          m_OutputIndex(outputIndex)
    {
    }
    void Release() override;
    void* GetTextureAddress() override { return m_Address; }
    int32_t GetRowPitch() override { return m_RowPitch; }
    void* GetNativeTexture() override { return nullptr; }
    bool IsReadyForUpdate() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void MarkDirty() override {}
    void ClearDirty() override {}
    bool IsFormat(int32_t format) override { return format == m_Format; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }

private:
    ~ZelkoGPUTextureUpdater() override = default;

    int32_t m_Format;
    int32_t m_RowPitch;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Address;
    int32_t m_ColorSpace;
    int32_t m_OutputIndex;
};

// One output texture of a system as the kit sees it; owns its updater and releases it with itself.
class ZelkoGPUTexture : public gikit::Enlighten::IGpuTexture
{
public:
    explicit ZelkoGPUTexture(gikit::Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override;
    gikit::Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    ~ZelkoGPUTexture() override = default;

    gikit::Enlighten::IGpuTextureUpdater* m_Updater;
};

// Null when the allocation fails.
ZelkoGPUTextureUpdater* CreateGPUTextureUpdater(int32_t format, int32_t rowPitch, void* address, int32_t width, int32_t height,
                                                int32_t colorSpace, int32_t outputIndex);
// Null for a null updater (or when the allocation fails, the updater then released).
ZelkoGPUTexture* CreateGPUTexture(gikit::Enlighten::IGpuTextureUpdater* updater);

// The kit format of a system's output: irradiance (output 0) is RGB9e5 (11) when the engine's
// irradiance texture has the shared-exponent format (TextureFormat 22), else RGBM (3);
// directionality (output 1) is always 3.
int32_t GetSystemOutputKitFormat(int32_t outputIndex, int32_t irradianceTextureFormat);
