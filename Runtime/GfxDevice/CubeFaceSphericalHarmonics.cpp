/*
 * Projects one cube face onto nine spherical-harmonic coefficients and adds the result to the
 * caller's set. Each texel is read as three floats, decoded from sRGB if asked, and summed with
 * its solid-angle weight into a local set, which is then scaled and added. The full sphere is
 * covered only after all six faces have been added with their own bases.
 */
#include "Runtime/GfxDevice/CubeFaceSphericalHarmonics.h"
#include <cmath>
#include <cstring>

// For the first face, u = 0.5 and v = -0.5 give the direction (1, 0.5, -0.5) before normalising.
const CubeFaceBasis kCubeFaceBases[6] = {
    {Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
    {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f)},
    {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f)},
    {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f)},
    {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)},
    {Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)},
};

namespace
{
// Entries 1, 3, 5 and 7 are negative, as in basisValues, so the signs cancel: coefficient 1 grows
// with light from +y.
constexpr float kFinalFactors[SphericalHarmonicsL2::kCoeffCount] = {0.2820948f, -0.3257350f, 0.3257350f, -0.3257350f, 0.2731371f,
                                                                   -0.2731371f, 0.0788479f, -0.2731371f, 0.1365685f};

float Linearize(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    // Reached by float colours above 1, which the sRGB curve does not cover.
    return std::pow(c, 2.2f);
}

// Any format but ARGB32 is read as floats, so the caller must have checked it.
void ReadTexel(const CubeFaceImage& image, int row, int column, float rgb[3])
{
    const uint8_t* line = image.data + size_t(row) * size_t(image.rowPitch);
    if (image.format == kCubeFaceFormatARGB32)
    {
        const uint8_t* texel = line + size_t(column) * 4;
        for (int k = 0; k < 3; ++k)
            rgb[k] = float(texel[1 + k]) * 0.003921569f;
    }
    else
    {
        const uint8_t* texel = line + size_t(column) * 16;
        // memcpy, because the row pitch need not keep the floats aligned.
        std::memcpy(rgb, texel + 4, sizeof(float) * 3);
    }
}
}

void AddCubeFaceToSphericalHarmonics(SphericalHarmonicsL2& output, const CubeFaceImage& image, const CubeFaceBasis& basis, bool linearize)
{
    if ((image.format != kCubeFaceFormatARGB32 && image.format != kCubeFaceFormatARGBFloat) || image.size <= 0 || image.data == nullptr)
        return;
    // Summed apart, so that the scaling below leaves what output already holds alone.
    SphericalHarmonicsL2 local;
    local.Clear();
    float weightSum = 0.0f;
    const int n = image.size;
    const float step = 2.0f / float(n);
    for (int i = 0; i < n; ++i)
    {
        // Texel centres: a size of 4 gives -0.75, -0.25, 0.25 and 0.75.
        const float v = -1.0f + 1.0f / float(n) + step * float(i);
        for (int j = 0; j < n; ++j)
        {
            const float u = -1.0f + 1.0f / float(n) + step * float(j);
            const float r2 = 1.0f + u * u + v * v;
            // Texels away from the centre cover less solid angle: the weight is 4 at u = v = 0 and
            // nears 0.77 at a corner.
            const float w = 4.0f / (std::sqrt(r2) * r2);
            Vector3f d(basis.center.x + u * basis.column.x + v * basis.row.x, basis.center.y + u * basis.column.y + v * basis.row.y,
                       basis.center.z + u * basis.column.z + v * basis.row.z);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float x = d.x / length, y = d.y / length, z = d.z / length;
            const float basisValues[SphericalHarmonicsL2::kCoeffCount] = {
                0.2820948f,           -0.4886025f * y,      0.4886025f * z, -0.4886025f * x, 1.0925485f * x * y, -1.0925485f * y * z,
                0.9461747f * (z * z - 0.3333333f), -1.0925485f * x * z, 0.5462742f * (x * x - y * y)};
            float rgb[3];
            ReadTexel(image, i, j, rgb);
            for (int k = 0; k < 3; ++k)
            {
                const float c = linearize ? Linearize(rgb[k]) : rgb[k];
                for (int b = 0; b < SphericalHarmonicsL2::kCoeffCount; ++b)
                    local.GetCoefficient(k, b) += basisValues[b] * w * c;
            }
            weightSum += w;
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < SphericalHarmonicsL2::kCoeffCount; ++b)
            local.GetCoefficient(k, b) *= kFinalFactors[b];
    // Dividing by the weight sum makes the result independent of the face size.
    output.AddWeighted(local, 12.566371f / weightSum / 6.0f);
}
