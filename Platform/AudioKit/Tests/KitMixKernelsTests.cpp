// The mixer's quick resampling loop against the plain per-frame loop it stands for: the same
// frame count, the same final position and the same output bits, across the places where the
// position's sums change their rounding (binade edges, halfway steps, steps below the grid).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include "Platform/AudioKit/KitMixKernels.h"

using namespace audiokit;

namespace
{
struct Render
{
    unsigned frames;
    double position;
    std::vector<float> out;
};

Render Plain(const std::vector<float>& samples, int64_t origin, double position, double step, double limit, unsigned count,
             const MonoToStereoGains& g, std::vector<float> out, unsigned outChannels)
{
    unsigned k = 0;
    for (; k < count && position >= 0 && position < limit; ++k)
    {
        const int64_t i = int64_t(position);
        const float f = float(position - double(i));
        const float s0 = samples[size_t(i - origin)], s1 = samples[size_t(i - origin + 1)];
        const float v = (s0 + (s1 - s0) * f) * g.volume;
        float* o = out.data() + size_t(k) * outChannels;
        o[0] += (v * g.left) * g.mix;
        o[1] += (v * g.right) * g.mix;
        position += step;
    }
    return {k, position, out};
}

Render Quick(const std::vector<float>& samples, int64_t origin, double position, double step, double limit, unsigned count,
             const MonoToStereoGains& g, std::vector<float> out, unsigned outChannels)
{
    const unsigned frames = ResampleMonoToFront(samples.data(), origin, position, step, limit, count, g, out.data(), outChannels);
    return {frames, position, out};
}

uint64_t Bits(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Case
{
    const char* name;
    double position, step, limit;
    unsigned count, outChannels;
};

// Samples cover the frames from origin (the position's integer part, less a margin) to the limit.
void ExpectSameAsPlain(const Case& c, std::mt19937& random)
{
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // The frames the plain loop can reach: below the limit, within count steps.
    const int64_t origin = int64_t(std::floor(c.position)) - 2;
    const double reach = std::min(c.limit, std::max(c.position, 0.0) + c.step * (c.count + 1));
    const size_t sampleCount = size_t(std::ceil(reach) - double(origin)) + 3;
    std::vector<float> samples(sampleCount);
    for (float& s : samples)
        s = value(random);
    std::vector<float> out(size_t(c.count) * c.outChannels);
    for (float& o : out)
        o = value(random) * 0.25f;
    const MonoToStereoGains gains{0.8f, 0.3f, 0.9f, 0.7f};
    const Render plain = Plain(samples, origin, c.position, c.step, c.limit, c.count, gains, out, c.outChannels);
    const Render quick = Quick(samples, origin, c.position, c.step, c.limit, c.count, gains, out, c.outChannels);
    EXPECT_EQ(quick.frames, plain.frames);
    EXPECT_EQ(Bits(quick.position), Bits(plain.position));
    EXPECT_EQ(memcmp(quick.out.data(), plain.out.data(), out.size() * sizeof(float)), 0);
}
} // namespace

TEST(KitMixKernelsTest, ResamplingMatchesThePlainLoopBitForBit)
{
    const double tie = 1.0 + std::ldexp(1.0, -43); // halfway between two multiples of the grid of [1024, 2048)
    const Case cases[] = {
        {"pitch 1.05 from the start", 0.0, 1.05, 96000.0, 1024, 2},
        {"a slower rate", 0.0, 22050.0 / 48000.0, 50000.0, 1024, 2},
        {"across the binade edge at 1024", 1000.3, 1.05, 96000.0, 1024, 2},
        {"across the binade edge at 65536", 65000.7, 1.7, 96000.0, 1024, 2},
        {"a step of a few bits", 3.0, 1.5, 5000.0, 1024, 2},
        {"a step halfway between grid points, even start", 1030.25, tie, 2000.0, 1024, 2},
        {"a step halfway between grid points, odd start", 1030.25 + std::ldexp(1.0, -42), tie, 2000.0, 1024, 2},
        {"a step below half the grid stands still", 1073741824.5, 1e-8, 1073741900.0, 1024, 2},
        {"a step just above half the grid", 1073741824.5, std::ldexp(1.0, -22) * 0.6, 1073741900.0, 1024, 2},
        {"near the largest position of the quick path", 2147482000.25, 1.3, 2147483648.0, 1024, 2},
        {"past the quick path's positions", 2147483648.5, 1.3, 2147490000.0, 1024, 2},
        {"the limit ends the block early", 10.0, 1.05, 500.75, 1024, 2},
        {"the limit right away", 499.9, 1.05, 500.0, 1024, 2},
        {"counts that are no multiple of four", 17.2, 0.9, 9000.0, 1023, 2},
        {"a short count", 17.2, 0.9, 9000.0, 3, 2},
        {"a large step", 100.0, 700.25, 400000.0, 512, 2},
        {"six output channels", 12.5, 1.05, 5000.0, 1024, 6},
        {"a negative start plays nothing", -0.5, 1.05, 5000.0, 1024, 2},
        {"the unit step from the start", 0.0, 1.0, 96000.0, 1024, 2},
        {"the unit step between frames", 7.375, 1.0, 96000.0, 1024, 2},
        {"the unit step across the binade edge at 1024", 1000.5, 1.0, 96000.0, 1024, 2},
        {"the unit step up to the limit", 3.25, 1.0, 700.0, 1024, 2},
        {"the unit step near the largest position of the quick path", 2147483000.5, 1.0, 2147483648.0, 1024, 2},
    };
    std::mt19937 random(20261219);
    for (const Case& c : cases)
        ExpectSameAsPlain(c, random);
    // Steps and starts drawn at random: the roundings of the sums vary with both.
    std::uniform_real_distribution<double> step(0.01, 8.0), start(0.0, 200000.0);
    for (int n = 0; n < 200; ++n)
    {
        const Case c{"drawn", start(random), step(random), 210000.0, 1024, 2};
        ExpectSameAsPlain(c, random);
    }
}

// At the unit step the quick loop reads the samples in a row: signed zeros, infinities and the
// NaNs they make must still come out as the plain loop's bits.
TEST(KitMixKernelsTest, TheUnitStepKeepsThePlainLoopsBitsForSpecialSamples)
{
    const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, 1.0f, -0.0f, -0.0f, 0.0f, INFINITY, INFINITY, -1.0f, -0.0f};
    std::vector<float> samples(64 + 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = specials[i % (sizeof(specials) / sizeof(specials[0]))];
    for (double start : {1.0, 1.5})
    {
        std::vector<float> out(2 * 60, -0.0f);
        const MonoToStereoGains gains{1.0f, 0.5f, -0.5f, 1.0f};
        const Render plain = Plain(samples, 0, start, 1.0, 62.0, 60, gains, out, 2);
        const Render quick = Quick(samples, 0, start, 1.0, 62.0, 60, gains, out, 2);
        EXPECT_EQ(quick.frames, plain.frames) << start;
        EXPECT_EQ(Bits(quick.position), Bits(plain.position)) << start;
        EXPECT_EQ(memcmp(quick.out.data(), plain.out.data(), out.size() * sizeof(float)), 0) << start;
    }
}
