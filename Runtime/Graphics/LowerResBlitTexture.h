#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialization/SerializeTraits.h"

class LowerResBlitTexture;
template<>
struct SerializeTraits<LowerResBlitTexture>
{
    static const char* GetTypeString() { return "LowerResBlitTexture"; }
};

// A texture identity for the display's back-buffer colour surface, so the platform layer can draw
// a back buffer rendered below the screen's resolution onto the screen. It owns no image and no
// device texture: the present step writes its size and maps its handle to the display surface's
// native texture; destroying it removes only that mapping. Sampler settings never reach the
// device for it. Main thread.
class LowerResBlitTexture : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    void ApplySamplerSettings() override {}
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromDevice(bool) override {}
    void ReloadToDevice() override {}
    bool ExtractImage() const { return false; }

    // The present step: the size with its texel size (the vertical one negated on Metal), then the
    // handle mapped to the display surface's native texture.
    void SetSize(int width, int height);
    void BindNativeTexture(void* nativeTexture);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The one blit texture, made on first request (hide flags 61) and kept until shutdown.
LowerResBlitTexture* GetLowerResBlitTexture();
