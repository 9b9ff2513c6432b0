#pragma once
#include "Runtime/Graphics/Texture2D.h"

template<>
struct SerializeTraits<class Cubemap>
{
    static const char* GetTypeString() { return "Cubemap"; }
};

// The six-face texture: a 2D texture whose image storage always holds six square faces of equal
// size (in the device's face order +X, -X, +Y, -Y, +Z, -Z), uploaded as one cube texture that
// always clamps on all three axes. Everything else (readability, pixel access, Apply) is the 2D
// texture's. Main thread.
class Cubemap : public Texture2D
{
    ZELKO_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);

    // Six faces of width x width; false, with the error logged and the texture unchanged, for
    // sides the device cannot take ("NPOT Cubemaps are not supported"), faces that are not square
    // or what the 2D storage refuses. The image count argument is ignored.
    bool ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount);

    int GetLayerCount() const { return 6; }
    void RebuildMipLevels() override;
    void UploadToDevice() override;
};
