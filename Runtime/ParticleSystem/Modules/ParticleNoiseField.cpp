/*
 * Computes gradient noise in one to three dimensions together with its exact slopes, and hands the
 * slopes on as the derivatives a curl is built from. A coordinate is split by NoiseCell into a
 * lattice cell and a fraction, the cell is hashed through a permutation table to pick corner
 * gradients, and the corner values are blended with a fade curve. The NoiseGradient functions
 * scale the coordinates by a frequency and the slopes to match; the fractal ones sum several such
 * layers through LayerNoise. The only shared state is constant tables.
 */
#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"
#include <cmath>

namespace
{
constexpr int32_t kNoiseReferencePermutation[256] = {151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69,
    142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237,
    149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133,
    230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196,
    135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
    207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43,
    172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12,
    191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4,
    150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180};

// The 256 entries stored twice, so that a hash plus a cell plus 1, at most 255 + 255 + 1 = 511,
// needs no wrapping. Entry 256 equals entry 0, which joins cell 255 to cell 0 without a seam.
struct NoisePermutationTable
{
    int32_t values[512];
    constexpr NoisePermutationTable() : values()
    {
        for (int i = 0; i < 512; ++i)
            values[i] = kNoiseReferencePermutation[i & 255];
    }
};
// Built at compile time, so it is ready before any run-time initialisation could use it.
constexpr NoisePermutationTable kNoisePermutation;

// One over the square root of 2, which gives the diagonal gradients length 1 like the axis ones.
constexpr float kNoiseDiagonal = 0.70710677f;
constexpr float kNoiseGradients2D[8][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}, {kNoiseDiagonal, kNoiseDiagonal},
    {-kNoiseDiagonal, kNoiseDiagonal}, {kNoiseDiagonal, -kNoiseDiagonal}, {-kNoiseDiagonal, -kNoiseDiagonal}};
// Sixteen entries let a mask of 15 choose one; the last four repeat earlier directions.
constexpr float kNoiseGradients3D[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

// 6x^5 - 15x^4 + 10x^3: 0 at 0, 0.5 at 0.5 and 1 at 1. Its slope is 0 at both ends, so
// neighbouring cells meet smoothly.
float NoiseFade(float x)
{
    return x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f);
}
// The exact derivative of NoiseFade, 1.875 at 0.5; the two must be changed together or the slopes
// no longer match the values.
float NoiseFadeSlope(float x)
{
    return 30.0f * x * x * (x * (x - 2.0f) + 1.0f);
}
float NoiseGradient1DOf(int32_t hash)
{
    return (hash & 1) != 0 ? -1.0f : 1.0f;
}

// Layer n runs at f times octaveScale^n with weight octaveMultiplier^n. Three octaves with a
// multiplier of 0.5 weigh 1, 0.5 and 0.25, and the sum is divided by 1.75.
template<class Primitive>
NoiseDerivatives LayerNoise(Primitive primitive, float f, int32_t octaves, float octaveScale, float octaveMultiplier)
{
    NoiseDerivatives sum = primitive(f);
    if (octaves < 2)
        return sum;
    float frequency = f, weight = 1.0f, weights = 1.0f;
    for (int32_t layer = 1; layer < octaves; ++layer)
    {
        frequency *= octaveScale;
        weight *= octaveMultiplier;
        const NoiseDerivatives g = primitive(frequency);
        sum.g1 += weight * g.g1;
        sum.g2 += weight * g.g2;
        weights += weight;
    }
    // Dividing by the total weight makes this an average. The first weight is 1, so the divisor is
    // at least 1 for multipliers of 0 or more.
    return NoiseDerivatives{sum.g1 / weights, sum.g2 / weights};
}
}

// The table has static storage and 512 entries, so the pointer stays valid and the caller must not
// free it.
const int32_t* GetNoisePermutation()
{
    return kNoisePermutation.values;
}

// Splits t into its floor, wrapped to 0..255, and the rest. The fraction can round up to exactly 1
// for a tiny negative t, which the fade then resolves to the far corner.
void NoiseCell(float t, int32_t& cell, float& fraction)
{
    // Infinity and NaN cannot be converted to an integer, so they read the corner of cell 0.
    if (!std::isfinite(t))
    {
        cell = 0;
        fraction = 0.0f;
        return;
    }
    // Converting a value outside the int32_t range is undefined. The pattern repeats every 256
    // cells, so the remainder names the same cell.
    if (!(std::fabs(t) < 2147483648.0f))
        t = std::fmod(t, 256.0f);
    float whole = float(int32_t(t));
    // The conversion truncates towards zero, so negatives need one step down: -1.25 becomes -1,
    // then -2, with a fraction of 0.75 and cell 254.
    if (whole > t)
        whole -= 1.0f;
    fraction = t - whole;
    cell = int32_t(whole) & 255;
}

NoiseSample SampleNoise1D(float a)
{
    const int32_t* perm = kNoisePermutation.values;
    int32_t i;
    float x;
    NoiseCell(a, i, x);
    const float e0 = NoiseGradient1DOf(perm[i]), e1 = NoiseGradient1DOf(perm[i + 1]);
    const float u = NoiseFade(x);
    // The far corner's ramp minus the near one's. With e0 = 1, e1 = -1 and x = 0.5 it is 0, the
    // value is 0.5 and the slope 0: the peak of the cell.
    const float span = e1 * (x - 1.0f) - e0 * x;
    NoiseSample s;
    s.value = e0 * x + u * span;
    // Product rule: the blended corner slopes plus the fade's own slope times the span.
    s.d[0] = e0 + u * (e1 - e0) + NoiseFadeSlope(x) * span;
    s.d[1] = s.d[2] = 0.0f;
    return s;
}

NoiseSample SampleNoise2D(float a, float b)
{
    const int32_t* perm = kNoisePermutation.values;
    int32_t i, j;
    float x, y;
    NoiseCell(a, i, x);
    NoiseCell(b, j, y);
    // Hashes of the two columns; adding j or j + 1 then reaches the four corners.
    const int32_t A = perm[i], B = perm[i + 1];
    const float* e00 = kNoiseGradients2D[perm[A + j] & 7];
    const float* e10 = kNoiseGradients2D[perm[B + j] & 7];
    const float* e01 = kNoiseGradients2D[perm[A + j + 1] & 7];
    const float* e11 = kNoiseGradients2D[perm[B + j + 1] & 7];
    const float d00 = e00[0] * x + e00[1] * y;
    const float d10 = e10[0] * (x - 1.0f) + e10[1] * y;
    const float d01 = e01[0] * x + e01[1] * (y - 1.0f);
    const float d11 = e11[0] * (x - 1.0f) + e11[1] * (y - 1.0f);
    const float u = NoiseFade(x), v = NoiseFade(y);
    // The part of the blend that depends on u and v together; it appears in the value and in both
    // slopes.
    const float k = d00 - d10 - d01 + d11;
    NoiseSample s;
    s.value = d00 + u * (d10 - d00) + v * (d01 - d00) + u * v * k;
    for (int axis = 0; axis < 2; ++axis)
        s.d[axis] = e00[axis] + u * (e10[axis] - e00[axis]) + v * ((e01[axis] - e00[axis]) + u * (e00[axis] - e10[axis] - e01[axis] + e11[axis]));
    // The loop above covers only the corner gradients; these lines add what comes from the fade
    // weights changing with x and y.
    s.d[0] += NoiseFadeSlope(x) * ((d10 - d00) + v * k);
    s.d[1] += NoiseFadeSlope(y) * ((d01 - d00) + u * k);
    s.d[2] = 0.0f;
    return s;
}

NoiseSample SampleNoise3D(float a, float b, float c)
{
    const int32_t* perm = kNoisePermutation.values;
    int32_t cells[3];
    float p[3];
    NoiseCell(a, cells[0], p[0]);
    NoiseCell(b, cells[1], p[1]);
    NoiseCell(c, cells[2], p[2]);
    // Corner n holds offsets (n & 1, n >> 1 & 1, n >> 2 & 1).
    const float* e[8];
    float d[8];
    for (int n = 0; n < 8; ++n)
    {
        const int32_t da = n & 1, db = (n >> 1) & 1, dc = (n >> 2) & 1;
        // Each lookup returns at most 255, so the next index stays within the 512 entries.
        e[n] = kNoiseGradients3D[perm[perm[perm[cells[0] + da] + cells[1] + db] + cells[2] + dc] & 15];
        d[n] = e[n][0] * (p[0] - float(da)) + e[n][1] * (p[1] - float(db)) + e[n][2] * (p[2] - float(dc));
    }
    const float w[3] = {NoiseFade(p[0]), NoiseFade(p[1]), NoiseFade(p[2])};
    // The trilinear blend of eight values and its slope along each weight.
    const auto blend = [&w](const float* q) {
        const float x0 = q[0] + w[0] * (q[1] - q[0]), x1 = q[2] + w[0] * (q[3] - q[2]);
        const float x2 = q[4] + w[0] * (q[5] - q[4]), x3 = q[6] + w[0] * (q[7] - q[6]);
        const float y0 = x0 + w[1] * (x1 - x0), y1 = x2 + w[1] * (x3 - x2);
        return y0 + w[2] * (y1 - y0);
    };
    NoiseSample s;
    s.value = blend(d);
    for (int axis = 0; axis < 3; ++axis)
    {
        float component[8], slope[8];
        for (int n = 0; n < 8; ++n)
            component[n] = e[n][axis];
        // The blend's change along this axis' weight: the far side's corners minus the near
        // side's, blended over the other two weights (the weight of 1 picks the far side).
        const int bit = 1 << axis;
        const float kept[3] = {axis == 0 ? 1.0f : w[0], axis == 1 ? 1.0f : w[1], axis == 2 ? 1.0f : w[2]};
        // For axis 1, corner 3 holds d[3] - d[1], and the near corners hold 0.
        for (int n = 0; n < 8; ++n)
            slope[n] = (n & bit) != 0 ? d[n] - d[n ^ bit] : 0.0f;
        const float x0 = slope[0] + kept[0] * (slope[1] - slope[0]), x1 = slope[2] + kept[0] * (slope[3] - slope[2]);
        const float x2 = slope[4] + kept[0] * (slope[5] - slope[4]), x3 = slope[6] + kept[0] * (slope[7] - slope[6]);
        const float y0 = x0 + kept[1] * (x1 - x0), y1 = x2 + kept[1] * (x3 - x2);
        const float across = y0 + kept[2] * (y1 - y0);
        // The same product rule as in one dimension: blended gradient components plus the fade
        // slope times the difference across the cell.
        s.d[axis] = blend(component) + NoiseFadeSlope(p[axis]) * across;
    }
    return s;
}

// Sampling at a * f multiplies the slope by f. The 2 scales the noise, which peaks at 0.5, to a
// peak of 1.
NoiseDerivatives NoiseGradient1D(float a, float f)
{
    const NoiseSample s = SampleNoise1D(a * f);
    return NoiseDerivatives{2.0f * f * s.d[0], 0.0f};
}

NoiseDerivatives NoiseGradient2D(float a, float b, float f)
{
    const NoiseSample s = SampleNoise2D(a * f, b * f);
    // The square root of 2 plays the part that 2 does in one dimension.
    const float scale = f * 1.4142135f;
    return NoiseDerivatives{scale * s.d[0], scale * s.d[1]};
}

// The slope along c is dropped: the result carries only the first two, so callers put the axis
// they don't differentiate last.
NoiseDerivatives NoiseGradient3D(float a, float b, float c, float f)
{
    const NoiseSample s = SampleNoise3D(a * f, b * f, c * f);
    return NoiseDerivatives{f * s.d[0], f * s.d[1]};
}

// The lambda fixes the position, so LayerNoise varies the frequency alone; the two overloads below
// do the same with more coordinates.
NoiseDerivatives FractalNoiseGradient1D(float a, float f, int32_t octaves, float octaveScale, float octaveMultiplier)
{
    return LayerNoise([a](float frequency) { return NoiseGradient1D(a, frequency); }, f, octaves, octaveScale, octaveMultiplier);
}

NoiseDerivatives FractalNoiseGradient2D(float a, float b, float f, int32_t octaves, float octaveScale, float octaveMultiplier)
{
    return LayerNoise([a, b](float frequency) { return NoiseGradient2D(a, b, frequency); }, f, octaves, octaveScale, octaveMultiplier);
}

NoiseDerivatives FractalNoiseGradient3D(float a, float b, float c, float f, int32_t octaves, float octaveScale, float octaveMultiplier)
{
    return LayerNoise([a, b, c](float frequency) { return NoiseGradient3D(a, b, c, frequency); }, f, octaves, octaveScale, octaveMultiplier);
}
