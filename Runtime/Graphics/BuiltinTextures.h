#pragma once
#include <cstdint>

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
}
