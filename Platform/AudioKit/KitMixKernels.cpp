// Four values at a time, one at a time for the rest; the resampling takes four frames at a time
// where the position's sums are known in advance. Both ways give the plain loops' values exactly.
#include "Platform/AudioKit/KitMixKernels.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audiokit
{
namespace
{
inline void MixFrame(const float* samples, int64_t origin, double position, const MonoToStereoGains& gains, float* o)
{
    const int64_t i = int64_t(position); // never negative here; the signed conversion is the quick one
    const float f = float(position - double(i));
    const float s0 = samples[i - origin], s1 = samples[i - origin + 1];
    const float v = (s0 + (s1 - s0) * f) * gains.volume;
    o[0] += (v * gains.left) * gains.mix;
    o[1] += (v * gains.right) * gains.mix;
}

#if defined(__SSE2__)
uint64_t BitsOf(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits)
{
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Frames over which position += step is a fixed integer step of the position's bit pattern.
// Inside one binade [2^e, 2^(e+1)) the doubles are the multiples of u = 2^(e-52), in order of
// their bits, so each sum that stays inside rounds to adding the multiple of u nearest to step:
// the same every frame, unless step lies exactly halfway between two multiples (the tie then
// goes to the even neighbour, which alternates, and the run is empty).
struct ExactRun
{
    uint64_t bits = 0;  // of the run's first position
    uint64_t stride = 0; // added to the bits per frame
    unsigned frames = 0; // positions all inside the binade and below the limit
};

ExactRun FindRun(double position, double step, double limit, unsigned count)
{
    ExactRun run;
    // Below 2^31 the 32-bit conversions of four frames at a time are the plain ones.
    if (!(position > 0.0) || !(limit > position) || !(limit <= 2147483648.0))
        return run;
    const uint64_t bits = BitsOf(position);
    const int biased = int(bits >> 52);
    if (biased == 0)
        return run; // subnormal
    const double units = std::ldexp(step, 52 - (biased - 1023)); // step / u, exact
    if (!(units < 4503599627370496.0)) // 2^52: the step leaves the binade at once
        return run;
    const double whole = std::floor(units);
    const double fraction = units - whole;
    if (fraction == 0.5)
        return run;
    run.bits = bits;
    run.stride = uint64_t(whole) + (fraction > 0.5 ? 1u : 0u);
    const uint64_t end = std::min(uint64_t(biased + 1) << 52, BitsOf(limit));
    const uint64_t frames = run.stride == 0 ? count : (end - bits + run.stride - 1) / run.stride;
    run.frames = unsigned(std::min<uint64_t>(frames, count));
    return run;
}

inline __m128 LoadPair(const float* at)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
}

// frames is a multiple of 4; out holds two floats a frame.
void MixRun(const float* samples, int64_t origin, const ExactRun& run, unsigned frames, const MonoToStereoGains& gains, float* out)
{
    const __m128 volume = _mm_set1_ps(gains.volume), left = _mm_set1_ps(gains.left), right = _mm_set1_ps(gains.right),
                 mix = _mm_set1_ps(gains.mix);
    const __m128i stride4 = _mm_set1_epi64x(int64_t(4 * run.stride));
    __m128i bits01 = _mm_set_epi64x(int64_t(run.bits + run.stride), int64_t(run.bits));
    __m128i bits23 = _mm_add_epi64(bits01, _mm_set1_epi64x(int64_t(2 * run.stride)));
    for (unsigned k = 0; k < frames; k += 4, out += 8)
    {
        const __m128d p01 = _mm_castsi128_pd(bits01), p23 = _mm_castsi128_pd(bits23);
        const __m128i i01 = _mm_cvttpd_epi32(p01), i23 = _mm_cvttpd_epi32(p23);
        const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(i01))), _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(i23))));
        const __m128i i = _mm_unpacklo_epi64(i01, i23);
        const __m128 a = LoadPair(samples + (_mm_cvtsi128_si32(i) - origin));
        const __m128 b = LoadPair(samples + (_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1)) - origin));
        const __m128 c = LoadPair(samples + (_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 2)) - origin));
        const __m128 d = LoadPair(samples + (_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 3)) - origin));
        const __m128 ab = _mm_unpacklo_ps(a, b), cd = _mm_unpacklo_ps(c, d); // s0 s0 s1 s1 of two frames each
        const __m128 s0 = _mm_movelh_ps(ab, cd), s1 = _mm_movehl_ps(cd, ab);
        const __m128 v = _mm_mul_ps(_mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(s1, s0), f)), volume);
        const __m128 l = _mm_mul_ps(_mm_mul_ps(v, left), mix), r = _mm_mul_ps(_mm_mul_ps(v, right), mix);
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(l, r)));
        bits01 = _mm_add_epi64(bits01, stride4);
        bits23 = _mm_add_epi64(bits23, stride4);
    }
}

// The same frames when the step is exactly 1 (a source at the mixer's rate, unpitched): each sum
// adds 1 exactly, so frame k reads the source's frames first + k and first + k + 1 with the
// fraction of the run's first position. The samples are read four in a row rather than gathered;
// the arithmetic is MixRun's.
void MixUnitStepRun(const float* samples, int64_t origin, double position, unsigned frames, const MonoToStereoGains& gains, float* out)
{
    const __m128 volume = _mm_set1_ps(gains.volume), left = _mm_set1_ps(gains.left), right = _mm_set1_ps(gains.right),
                 mix = _mm_set1_ps(gains.mix);
    const int64_t first = int64_t(position);
    const __m128 f = _mm_set1_ps(float(position - double(first)));
    const float* s = samples + (first - origin);
    for (unsigned k = 0; k < frames; k += 4, out += 8)
    {
        const __m128 s0 = _mm_loadu_ps(s + k), s1 = _mm_loadu_ps(s + k + 1);
        const __m128 v = _mm_mul_ps(_mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(s1, s0), f)), volume);
        const __m128 l = _mm_mul_ps(_mm_mul_ps(v, left), mix), r = _mm_mul_ps(_mm_mul_ps(v, right), mix);
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(l, r)));
    }
}
#endif
} // namespace

unsigned ResampleMonoToFront(const float* samples, int64_t origin, double& position, double step, double limit, unsigned count,
                             const MonoToStereoGains& gains, float* out, unsigned outChannels)
{
    unsigned k = 0;
    while (k < count && position >= 0 && position < limit)
    {
#if defined(__SSE2__)
        if (outChannels == 2 && count - k >= 4)
        {
            const ExactRun run = FindRun(position, step, limit, count - k);
            const unsigned frames = run.frames & ~3u;
            if (frames != 0)
            {
                if (step == 1.0)
                    MixUnitStepRun(samples, origin, position, frames, gains, out + 2 * size_t(k));
                else
                    MixRun(samples, origin, run, frames, gains, out + 2 * size_t(k));
                position = FromBits(run.bits + (frames - 1) * run.stride) + step; // the last frame's sum, as the plain loop makes it
                k += frames;
                continue;
            }
            // Near a binade's edge or on a tie: a few plain frames, then look again.
            for (unsigned plain = 0; plain < 4 && k < count && position >= 0 && position < limit; ++plain, ++k)
            {
                MixFrame(samples, origin, position, gains, out + 2 * size_t(k));
                position += step;
            }
            continue;
        }
#endif
        MixFrame(samples, origin, position, gains, out + size_t(k) * outChannels);
        position += step;
        ++k;
    }
    return k;
}

void AddScaledBlock(float* into, const float* from, float mix, size_t count)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(mix);
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(into + k, _mm_add_ps(_mm_loadu_ps(into + k), _mm_mul_ps(_mm_loadu_ps(from + k), scale)));
#endif
    for (; k < count; ++k)
        into[k] += from[k] * mix;
}

void ScaleBlock(float* block, float gain, size_t count)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(gain);
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(block + k, _mm_mul_ps(_mm_loadu_ps(block + k), scale));
#endif
    for (; k < count; ++k)
        block[k] = block[k] * gain;
}
} // namespace audiokit
