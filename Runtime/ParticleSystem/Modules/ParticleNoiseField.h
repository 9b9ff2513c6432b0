#pragma once
// Gradient noise of one, two and three dimensions over a 256-cell period (the reference
// permutation, the quintic fade), answered as its exact partial derivatives along the first two
// coordinates rather than as a value: the noise module builds a divergence-free field from them.
// Pure functions over constant tables; any thread.
#include <cstdint>

// The scaled partial derivatives of one noise potential along its first and second coordinate
// (g2 is 0 in one dimension).
struct NoiseDerivatives
{
    float g1;
    float g2;
};

// The noise at a point of unscaled coordinates with its partial derivatives along every
// coordinate (those past the noise's dimensions are 0).
struct NoiseSample
{
    float value;
    float d[3];
};

// The cell of a coordinate within the period (0 to 255) and its fraction in [0, 1). A coordinate
// outside the 32-bit integer range is reduced into the period first (the float is a multiple of
// 256 there, so its cell is 0), and a NaN or infinite coordinate reads cell 0 at fraction 0: the
// conversion of such a float to an integer is undefined and differs between processors.
void NoiseCell(float t, int32_t& cell, float& fraction);

NoiseSample SampleNoise1D(float a);
NoiseSample SampleNoise2D(float a, float b);
NoiseSample SampleNoise3D(float a, float b, float c);

// The derivatives at coordinates scaled by frequency f, times f (and times the dimension's
// normalising factor: 2 in one dimension, the square root of 2 in two, 1 in three).
NoiseDerivatives NoiseGradient1D(float a, float f);
NoiseDerivatives NoiseGradient2D(float a, float b, float f);
NoiseDerivatives NoiseGradient3D(float a, float b, float c, float f);

// Layers of the same noise: layer k at frequency f × octaveScale^k weighs octaveMultiplier^k, and
// the weighted sum is divided by the sum of the weights (octaves of 1 or below: the first layer).
NoiseDerivatives FractalNoiseGradient1D(float a, float f, int32_t octaves, float octaveScale, float octaveMultiplier);
NoiseDerivatives FractalNoiseGradient2D(float a, float b, float f, int32_t octaves, float octaveScale, float octaveMultiplier);
NoiseDerivatives FractalNoiseGradient3D(float a, float b, float c, float f, int32_t octaves, float octaveScale, float octaveMultiplier);

// The permutation of 0..255, twice in a row so that an index up to 511 needs no wrap.
const int32_t* GetNoisePermutation();
