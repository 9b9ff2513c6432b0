#pragma once
// What tests read of a sound's spectrum: the power spectrum of samples under a Hann window and how
// far its band from some frequency up lies under its strongest bin. Samples are mono values at a
// rate; a capture's channel or a clip's samples scaled to -1..1. Header only, no state.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace SpectrumSupport
{
// The power of each bin under a Hann window over the samples, zero-padded to a power of two of at
// least 8192 points; bin k is k x rate / size Hz (size is set).
inline std::vector<double> PowerSpectrum(const std::vector<double>& samples, size_t& size)
{
    size = 8192;
    while (size < samples.size())
        size *= 2;
    // Raw pointers into the buffers: the sanitized test builds are unoptimized, and a call per
    // element would make a long capture's spectra take seconds.
    std::vector<double> reBuffer(size, 0.0), imBuffer(size, 0.0);
    double* re = reBuffer.data();
    double* im = imBuffer.data();
    const double* in = samples.data();
    for (size_t i = 0; i < samples.size(); ++i)
        re[i] = in[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(samples.size())));
    for (size_t i = 1, j = 0; i < size; ++i)
    {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // The twiddles of the largest stage; a stage of length L takes every (size / L)th.
    std::vector<double> cosineBuffer(size / 2), sineBuffer(size / 2);
    double* cosines = cosineBuffer.data();
    double* sines = sineBuffer.data();
    for (size_t k = 0; k < size / 2; ++k)
    {
        cosines[k] = std::cos(-2 * M_PI * double(k) / double(size));
        sines[k] = std::sin(-2 * M_PI * double(k) / double(size));
    }
    for (size_t length = 2; length <= size; length *= 2)
    {
        const size_t stride = size / length;
        for (size_t start = 0; start < size; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const double c = cosines[k * stride], s = sines[k * stride];
                const size_t a = start + k, b = a + length / 2;
                const double tr = re[b] * c - im[b] * s, ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    std::vector<double> power(size / 2);
    double* out = power.data();
    for (size_t k = 0; k < size / 2; ++k)
        out[k] = re[k] * re[k] + im[k] * im[k];
    return power;
}

// How far (in dB) the strongest bin from `from` Hz up lies under the strongest bin of all.
inline double DecibelsAboveUnderPeak(const std::vector<double>& samples, int rate, double from)
{
    size_t size = 0;
    const std::vector<double> power = PowerSpectrum(samples, size);
    double peak = 0, high = 1e-300;
    const double* bins = power.data();
    for (size_t k = 0; k < power.size(); ++k)
    {
        peak = std::max(peak, bins[k]);
        if (double(k) * rate / double(size) >= from)
            high = std::max(high, bins[k]);
    }
    return 10 * std::log10(peak / high);
}

// The frequency of the strongest bin.
inline double PeakFrequency(const std::vector<double>& samples, int rate)
{
    size_t size = 0;
    const std::vector<double> power = PowerSpectrum(samples, size);
    size_t best = 0;
    for (size_t k = 1; k < power.size(); ++k)
        if (power[k] > power[best])
            best = k;
    return double(best) * rate / double(size);
}
} // namespace SpectrumSupport
