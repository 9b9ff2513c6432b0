#pragma once
// The mixer's inner loops. Each gives the values of the plain loop it stands for, bit for bit (the
// tests compute expected samples from those loops); plain functions over the caller's buffers, no
// state, any thread.
//
// The resampling of the commonest case: a mono source, linearly resampled at a positive step,
// panned onto the front pair of an interleaved block (a stereo block takes the quick path). The
// plain per-frame loop it stands for: i = int(position), f = float(position - i),
//   v = (s[i] + (s[i + 1] - s[i]) x f) x volume, out[L] += (v x left) x mix,
//   out[R] += (v x right) x mix, position += step (in double).
#include <cstddef>
#include <cstdint>

namespace audiokit
{
struct MonoToStereoGains
{
    float volume, left, right, mix;
};

// Mixes frames into out (outChannels floats a frame, at least 2, the pair first) for as long as
// 0 <= position < limit and fewer than count are done; returns how many were done and leaves
// position after the last. samples[j] is the source's frame j + origin: a frame at position p
// reads the source's frames int(p) and int(p) + 1, which must be there for every p below limit.
unsigned ResampleMonoToFront(const float* samples, int64_t origin, double& position, double step, double limit, unsigned count,
                             const MonoToStereoGains& gains, float* out, unsigned outChannels);

// into[k] += from[k] x mix for k below count (the buffers do not overlap).
void AddScaledBlock(float* into, const float* from, float mix, size_t count);
// block[k] = block[k] x gain for k below count.
void ScaleBlock(float* block, float gain, size_t count);
} // namespace audiokit
