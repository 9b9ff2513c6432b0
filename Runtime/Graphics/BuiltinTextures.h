#pragma once
#include <cstdint>
#include "Runtime/Shaders/TextureBinding.h"

class Texture2D;

// Textures the engine makes itself. Generated textures are engine objects (hidden, not saved);
// the white texture is made on first request and remembered by instance ID, so a destroyed one
// is simply made again. Main thread.
namespace BuiltinTextures
{
    // Fills the block (x, y, width, height) of the texture's CPU image; texels points at (x, y).
    typedef void (*FillCallback)(Texture2D* texture, uint8_t* texels, int x, int y, int width, int height);

    // A new texture of that name, size and format, filled by the callback and uploaded; null when
    // the size or format is refused.
    Texture2D* CreateGenerated(const char* name, int width, int height, int32_t format, FillCallback fill);
    Texture2D* White();

    // The device texture ID of the default texture of a binding dimension (2D: the white texture
    // once made), 0 when there is none. Any thread; the main thread records them.
    uint32_t DefaultTextureIDForDimension(int dimension);
    void SetDefaultTextureIDForDimension(int dimension, uint32_t textureID);
    // A destroyed texture stops being anybody's default.
    void ForgetDefaultTexture(uint32_t textureID);
    // What a texture property with nothing bound binds: the default texture of the dimension (1,
    // any, takes the 2D one). The default kind selects no other default yet.
    Tessik::TextureBinding DefaultTexEnvForDimension(int dimension, int defaultKind);
}
