#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DefaultTextureTables.h"

class Cubemap;
class Texture2D;
struct ColorRGBA32;

// The textures the engine generates at graphics start (plain colours, the flat normal map, the
// light and specular lookups, the dither masks, the random rotations and the default texture of
// every dimension), the default texture bindings materials fall back to, and the device's default
// binding of each built-in texture property. Created once by the render settings' start (in one
// fixed order: the random rotations follow one generator that is never reset) and forgotten by
// Reset, which destroys nothing (the objects stay with the object system). The accessors are
// plain reads: null (or 0) before Create, after Reset or once the object was destroyed. Main
// thread, except DefaultTextureIDForDimension.
namespace BuiltinTextures
{
    // Called for every pixel of the first image, rows y = 0 .. height - 1 in order, columns x
    // within a row; pixel points at (x, y), one bytes-per-pixel step after the one before.
    typedef void (*PixelFunction)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);

    // Creates every built-in texture (nothing when already created), then the default bindings
    // and the device's defaults.
    void Create();
    void Reset();
    bool IsCreated();
    // Gives each built-in texture property of the device its texture (indices 0-20).
    void BindDeviceDefaults();
    // The random-rotation generator's four words as they stand (the next texture continues them),
    // and setting them, for tests that need the sequence from a known state.
    void GetRandomState(uint32_t state[4]);
    void SetRandomState(const uint32_t state[4]);
    // The state the generator has at program start.
    extern const uint32_t kRandomStartState[4];

    Texture2D* White();
    Texture2D* Black();
    Texture2D* Attenuation();
    Texture2D* Halo();
    Cubemap* BlackCube();
    uint32_t BlackTextureID();
    uint32_t BlackCubeID();
    // The instance ID of the default texture of a dimension index (0-6), 0 when there is none.
    int32_t DefaultTextureForDimension(int dimension);
    // The default bindings and default texture IDs are in DefaultTextureTables.h, beside the device.
}

// A hidden, never saved 2D texture of that name, size, format and colour space filled by the
// pixel function and uploaded (with its mip chain rebuilt when asked), anisotropy 0; null when
// the size or format is refused.
Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, int32_t format, BuiltinTextures::PixelFunction pixels,
                                  int colorSpace, bool mipmaps, uint32_t hideFlags = 125);
// A 1 x 1 cube map in RGBA32, sRGB, every face the colour, clamped on all axes.
Cubemap* CreateBuiltinCubemap(const char* name, const ColorRGBA32& color);
void FillTexturePixels(Texture2D* texture, BuiltinTextures::PixelFunction pixels);
