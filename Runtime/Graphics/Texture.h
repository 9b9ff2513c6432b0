#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

enum TextureFilterMode { kTexFilterNearest = 0, kTexFilterBilinear = 1, kTexFilterTrilinear = 2 };
enum TextureWrapMode { kTexWrapRepeat = 0, kTexWrapClamp = 1 };
enum TextureDimension { kTexDimUnknown = -1, kTexDimNone = 0, kTexDim2D = 2, kTexDim3D = 3, kTexDimCUBE = 4 };

// The base of every texture: its size as drawn, the size of its stored data (larger for padded
// textures), its sampling settings and the device's handle for it (given once, at creation).
// Main thread.
class Texture : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    bool HasTrackedTypeAttribute() const override { return true; }
    // Clears the texture's ID from the global shader properties, so no binding there names a
    // texture that is gone.
    void CleanupBeforeDestroy() override;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetDataWidth() const { return GetWidth(); }
    virtual int GetDataHeight() const { return GetHeight(); }
    virtual TextureDimension GetDimension() const { return kTexDim2D; }
    // The size of the device texture (the drawn size unless a class keeps another on the device).
    virtual int GetGPUWidth() const { return GetWidth(); }
    virtual int GetGPUHeight() const { return GetHeight(); }
    // What a texture property binding asks: whether it must not be sampled now, whether it binds
    // as a multisampled texture (1) and the value it reports for binding; render textures answer
    // from their state, every other texture false, 0 and 0.
    virtual bool IsUnsampleable() const { return false; }
    virtual int IsMultisampledBinding() const { return 0; }
    virtual uint32_t GetBindingExtraValue() const { return 0; }
    // The encoding of the texels (0 plain; HDR lightmap encodings and normal maps otherwise) and the
    // colour-space value stored with the texture; together they give the "_HDR" decode vector.
    virtual int GetUsageMode() const { return 0; }
    virtual int GetStoredColorSpace() const { return 0; }
    virtual bool HasMipMap() const { return false; }
    // True where the texture's UVs must not be rescaled for padding.
    virtual bool IsNonScalable() const { return false; }
    virtual int32_t GetStoredFormatField() const { return 0; }
    // The size of one texel in UV units of the drawn size.
    float GetTexelSizeX() const { return GetWidth() > 0 ? 1.0f / float(GetWidth()) : 0.0f; }
    float GetTexelSizeY() const { return GetHeight() > 0 ? 1.0f / float(GetHeight()) : 0.0f; }

    int32_t GetTextureID() const { return m_TexID; }
    void SetFilterMode(int mode) { m_FilterMode = mode; }
    int GetFilterMode() const { return m_FilterMode; }
    // Sets the wrap mode of the u, v and w axes at once.
    void SetWrapMode(int mode) { m_WrapU = m_WrapV = m_WrapW = mode; }
    int GetWrapModeU() const { return m_WrapU; }
    int GetWrapModeV() const { return m_WrapV; }
    int GetWrapModeW() const { return m_WrapW; }

    // The mip levels dropped from textures with mip maps when they are sampled.
    static int GetGlobalMipLimit() { return s_GlobalMipLimit; }
    static void SetGlobalMipLimit(int limit) { s_GlobalMipLimit = limit < 0 ? 0 : limit; }

    // The stored part every texture starts with: the name and the fallback settings.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    int32_t m_TexID;
    int m_FilterMode;
    int m_WrapU;
    int m_WrapV;
    int m_WrapW;
    int m_Aniso;
    float m_MipBias;
    int32_t m_ForcedFallbackFormat;
    bool m_DownscaleFallback;

private:
    static int s_GlobalMipLimit;
};
