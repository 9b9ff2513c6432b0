#pragma once
#include <cstdint>
#include "Runtime/Math/Color.h"

struct GradientColorKey
{
    ColorRGBAf color; // alpha unused
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// The flattened gradient particle colour code reads: colours at ascending breakpoints in [0, 1]
// whose last used entry is 1.0, entries after timeCount up to the next multiple of four also 1.0,
// and invSpans[i] = 1 / (times[i] − times[i − 1]) for i >= 1. A plain value.
struct OptimizedGradient
{
    ColorRGBA32 colors[16];
    float times[16];
    float invSpans[16];
    int32_t timeCount;
};

// Four colours as four lanes per channel (lane i is element i of each channel). A plain value.
struct ColorRGBAf4
{
    float r[4];
    float g[4];
    float b[4];
    float a[4];
};

// Colour gradient of up to eight colour keys and eight alpha keys, each list in ascending time
// (16-bit fractions of 65535) and holding 2 to 8 keys after any setter. keys[i] holds colour key i
// in r, g, b and alpha key i in a. Mode 0 blends between keys, any other mode is fixed (a time
// takes the first key at or after it). A plain value: one writer at a time.
class Gradient
{
public:
    enum Mode
    {
        kModeBlend = 0,
        kModeFixed = 1
    };
    static constexpr int kMaxKeys = 8;

    ColorRGBAf keys[kMaxKeys];
    uint16_t ctime[kMaxKeys];
    uint16_t atime[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

    Gradient();
    ~Gradient() = default;

    // At most eight keys are kept; fewer than two become two of the one colour at times 0 and 1.
    void SetColorKeys(const GradientColorKey* colorKeys, int count);
    void SetAlphaKeys(const GradientAlphaKey* alphaKeys, int count);
    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();
    void BuildOptimized(OptimizedGradient& out) const;

    // Four times in [0, 1] at once: interpolated, stepped, or by the gradient's mode and packed.
    // Key counts above eight count as eight. Pure functions: any thread.
    ColorRGBAf4 EvaluateBlend4(const float times[4]) const;
    ColorRGBAf4 EvaluateFixed4(const float times[4]) const;
    void Evaluate4ToColorRGBA(const float times[4], ColorRGBA32 out[4]) const;
    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
    static void Pack4(const ColorRGBAf4& colors, ColorRGBA32 out[4]);
};

// Key time (0 to 1) as a 16-bit fraction of 65535, rounded; NaN gives 0.
uint16_t NormalizedToWord(float time);
