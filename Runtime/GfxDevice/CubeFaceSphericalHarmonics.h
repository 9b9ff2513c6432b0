#pragma once
// The projection of one cube-map face, read back to the CPU, onto the nine spherical-harmonic
// functions of bands 0-2, added to a set of coefficients: how the render settings turn a sky cube
// into the ambient probe. A plain function of its arguments: any thread.
#include <cstdint>
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"

// Texture formats a face may be in: 8-bit ARGB (red, green, blue in bytes 1-3) or four floats
// per texel (red, green, blue the floats at 4, 8 and 12).
constexpr int32_t kCubeFaceFormatARGB32 = 5;
constexpr int32_t kCubeFaceFormatARGBFloat = 6;

struct CubeFaceImage
{
    int32_t format;
    int32_t size;
    int32_t rowPitch;
    const uint8_t* data;
};

// The direction of texel (column j, row i) is center + u * column + v * row, u and v the texel
// centres in -1..1.
struct CubeFaceBasis
{
    Vector3f column;
    Vector3f row;
    Vector3f center;
};

// The bases of the six faces in the device's order +X, -X, +Y, -Y, +Z, -Z.
extern const CubeFaceBasis kCubeFaceBases[6];

// Adds the face with the weight 4 pi / 6 / (sum of texel solid-angle weights); with linearize the
// colours are decoded from sRGB first. A face of another format adds nothing.
void AddCubeFaceToSphericalHarmonics(SphericalHarmonicsL2& output, const CubeFaceImage& image, const CubeFaceBasis& basis, bool linearize);
