// The mixer runtime's arithmetic and its internal effects: the fast powers, the transitions, the
// fader and meter, and the ducking compressor, with the effect definitions that make them kit
// DSPs through the ordinary effect-instance creation.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include "Runtime/Memory/MemoryManager.h"

// ---- Arithmetic ----

namespace
{
// Four lanes of the fast power of two, step for step as FastExp2 does it (the same operations in
// the same order, so each lane's result is the scalar one); the lane-wise selections become the
// processor's min and max.
typedef float Float4 __attribute__((vector_size(16)));
// Vector comparisons yield lanes of this type holding -1 for true and 0 for false, which
// FastExp2x4 adds directly as corrections.
typedef int32_t Int4 __attribute__((vector_size(16)));

// a > b ? a : b and a < b ? a : b lane by lane (b where a is NaN). The compilers blend these
// against a constant instead of using the instructions that do exactly this.
inline Float4 Max4(Float4 a, Float4 b)
{
#if defined(__SSE__)
    return __builtin_ia32_maxps(a, b);
#else
    return a > b ? a : b;
#endif
}

inline Float4 Min4(Float4 a, Float4 b)
{
#if defined(__SSE__)
    return __builtin_ia32_minps(a, b);
#else
    return a < b ? a : b;
#endif
}

// Splits x into a whole part i and a fraction f, builds 2^i from exponent bits and approximates
// 2^f by a quadratic. The quadratic is 1 at f = 0 and 2 at f = 1 to float precision, so the curve
// has no jump at whole numbers. For x = 2.5, i is 2 and f is 0.5, giving 1.4206 * 4 = 5.682, where
// the exact value is 5.657.
inline Float4 FastExp2x4(Float4 x)
{
    const Float4 low = {-127.0f, -127.0f, -127.0f, -127.0f};
    const Float4 high = {128.0f, 128.0f, 128.0f, 128.0f};
    x = Max4(x, low); // NaN takes -127, as in the scalar form
    x = Min4(x, high);
    Int4 i = __builtin_convertvector(x, Int4);
    // The conversion truncates toward zero, which is one too high for negative fractions: -1.5
    // becomes -1, -1 > -1.5 adds -1, and i ends as -2 with f = 0.5.
    i += __builtin_convertvector(i, Float4) > x; // true is -1: floor without a library call
    const Float4 f = x - __builtin_convertvector(i, Float4);
    // i lies in -127..128 here, so 255 is the one biased exponent above 254: taking 1 from it
    // where it equals 255 (true is -1) is the clamp in two operations instead of a select.
    Int4 exponent = i + 127;
    // Exponent 255 would encode infinity, so x = 128 yields 2^127 instead. At the other end i =
    // -127 gives exponent 0, whose bits are 0.0, so the result is exactly zero.
    exponent += exponent == 255;
    const Float4 power = std::bit_cast<Float4>(exponent << 23);
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

// Copying through memcpy puts no alignment demand on the pointer, so the block functions accept
// arrays that start at any float.
inline Float4 Load4(const float* from)
{
    Float4 v;
    memcpy(&v, from, sizeof(v));
    return v;
}

inline void Store4(float* to, Float4 v)
{
    memcpy(to, &v, sizeof(v));
}
} // namespace

// With n = 15 this runs one pass of eight, one of four and three scalar calls. Each pass loads its
// inputs before it stores, so y may be the same array as x.
void FastExp2Block(const float* x, float* y, size_t n)
{
    // Eight a pass: two independent vectors in flight and half the loop's own instructions.
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const Float4 a = FastExp2x4(Load4(x + i));
        const Float4 b = FastExp2x4(Load4(x + i + 4));
        Store4(y + i, a);
        Store4(y + i + 4, b);
    }
    for (; i + 4 <= n; i += 4)
        Store4(y + i, FastExp2x4(Load4(x + i)));
    for (; i < n; ++i)
        y[i] = FastExp2(x[i]);
}

// The constants and the order of operations mirror DecibelsToLinear, so a gain does not depend on
// whether its element falls in a vector or in the tail. Both sides of the selection are computed,
// and lanes at or below -80 dB take exact zero.
void DecibelsToLinearBlock(const float* decibels, float* gains, size_t n)
{
    const Float4 silence = {-80.0f, -80.0f, -80.0f, -80.0f};
    const Float4 zero = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Float4 d = Load4(decibels + i);
        Store4(gains + i, d <= silence ? zero : FastExp2x4(3.322996f * (d / 20.0f)));
    }
    for (; i < n; ++i)
        gains[i] = DecibelsToLinear(decibels[i]);
}

// Uses 10^y = 2^(y * log2 10); the factor is a close approximation of log2 10, which is about
// 3.3219.
float FastPow10(float y)
{
    return FastExp2(3.322996f * y);
}

// At -80 dB and below the gain is exactly zero rather than 0.0001, so silence is true silence. 0
// dB gives 1, and -20 dB gives about 0.1005 because of the fast power's error.
float DecibelsToLinear(float decibels)
{
    return decibels <= -80.0f ? 0.0f : FastPow10(decibels / 20.0f);
}

// Takes the exponent from the float's bits, then overwrites it with 127 so the mantissa lies in 1
// to 2, where a cubic approximates the logarithm. The cubic is 0 at m = 0 and 1 at m = 1 to float
// precision, so it joins up at powers of two. For x = 8 the result is 3 + 0. The sign bit is
// masked off, and an input of 0 gives -127, not minus infinity.
float FastLog2(float x)
{
    uint32_t bits;
    memcpy(&bits, &x, sizeof(bits));
    const int exponent = int((bits >> 23) & 0xFF) - 127;
    const uint32_t mantissaBits = (bits & 0x7FFFFFu) | (127u << 23);
    float mantissa;
    memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float m = mantissa - 1.0f;
    return float(exponent) + 1.4379071f * m - 0.6322882f * m * m + 0.19438113f * m * m * m;
}

// Only type 1 uses the clamped u. Types 0, 2 and 3 use t as given, so callers need to keep it
// within 0 to 1 to stay between the ends. From 0 to 10 at t = 0.25, types 0 to 3 give 2.5, 1.5625,
// 0.625 and 5.
float AudioMixerTransition(int type, float start, float target, float t)
{
    // Equal ends return before the type is looked at, so even an unknown type gives the target
    // here rather than 0.
    if (start == target)
        return target;
    const float u = std::min(std::max(t, 0.0f), 1.0f);
    switch (type)
    {
        case 0: return start + t * (target - start);
        case 1: return start + (3.0f * u * u - 2.0f * u * u * u) * (target - start);
        case 2: return start + t * t * (target - start);
        case 3: return start + std::sqrt(t) * (target - start);
        // The two steps differ in when they jump: type 4 leaves the start as soon as t is positive
        // beyond a tiny margin, type 5 holds it until t reaches 1.
        case 4: return t > 0.000000001f ? target : start;
        case 5: return t >= 1.0f ? target : start;
        default: return 0.0f;
    }
}

// ---- Fader and meter ----

float MixerMeterState::GetFloat(int slot) const
{
    // Slots store raw 32-bit patterns, so floats and integers share one array and a slot must be
    // read with the type it was written with. Relaxed access keeps a single value whole across
    // threads but orders nothing between slots: a reader may see one slot from this block and
    // another from the last. The const_cast is there because atomic_ref needs a non-const object.
    const uint32_t bits = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(slots[slot])).load(std::memory_order_relaxed);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

void MixerMeterState::SetFloat(int slot, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    std::atomic_ref<uint32_t>(slots[slot]).store(bits, std::memory_order_relaxed);
}

int32_t MixerMeterState::GetInt(int slot) const
{
    return int32_t(std::atomic_ref<uint32_t>(const_cast<uint32_t&>(slots[slot])).load(std::memory_order_relaxed));
}

void MixerMeterState::SetInt(int slot, int32_t value)
{
    std::atomic_ref<uint32_t>(slots[slot]).store(uint32_t(value), std::memory_order_relaxed);
}

float MixerEffectState::GetLevel() const
{
    return std::atomic_ref<float>(const_cast<float&>(level)).load(std::memory_order_relaxed);
}

// SendProcess picks this value up once per block and ramps toward it, so a change made from
// another thread does not step the signal abruptly.
void MixerEffectState::SetLevel(float value)
{
    std::atomic_ref<float>(level).store(value, std::memory_order_relaxed);
}

// Turns time constants into per-frame factors. Nominally, 1 percent of a mean-square step is left
// after 0.3 s, a peak falls to a tenth in 1.7 s, a released hold falls to about 0.316 in one
// second, and holds last 2 s. At 48000 Hz the hold length is 96000 frames. The rate is a divisor,
// so it must be positive, and a changed rate needs a new call.
void InitMeter(MixerMeterState& state, int sampleRate)
{
    const float sr = float(sampleRate);
    // 0.01^e and 0.1^e as 2^(e log2 b), both by the fast forms.
    state.SetFloat(MixerMeterState::kMeanSquareCoefficient, 1.0f - FastExp2(FastLog2(0.01f) / (0.3f * sr)));
    state.SetFloat(MixerMeterState::kPeakDecay, FastExp2(FastLog2(0.1f) / (1.7f * sr)));
    state.SetFloat(MixerMeterState::kHoldRelease, FastExp2(3.322996f * (-0.5f / sr)));
    state.SetInt(MixerMeterState::kHoldLength, int32_t(2.0f * sr));
}

namespace
{
// A level and its hold with the hold's counter: the hold follows a rise at once and, once its
// counter has run out, releases by the factor each frame.
void Hold(float level, float& hold, int32_t& counter, int32_t holdLength, float release)
{
    // A new maximum restarts the countdown; otherwise the hold stays put for holdLength frames
    // before it decays. The tiny constant added on release keeps the value from sinking into
    // denormal floats, which can be slow to compute with.
    if (hold < level)
    {
        hold = level;
        counter = holdLength;
    }
    else if (counter <= 0)
        hold = hold * release + 1e-16f;
    else
        --counter;
}
} // namespace

// Applies the volume ramp first, then meters, then measures loudness. The last two read the
// output, so they see the signal after the volume. in and out may be the same buffer.
void ProcessFaderAndMeter(MixerMeterState& state, const float* in, float* out, unsigned int frames, int channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    const uint32_t flags = state.GetFlags();
    const float target = state.GetFloat(MixerMeterState::kTargetVolume);
    if ((flags & MixerMeterState::kAppliesVolume) != 0 && std::fabs(target - 1.0f) >= 0.001f && frames > 0)
    {
        const float current = state.GetFloat(MixerMeterState::kCurrentVolume);
        // The ramp spreads a volume change over the block to avoid a click. From 0 to 0.5 in four
        // frames the gains are 0.125, 0.25, 0.375 and 0.5. The last one is set to the target
        // directly, so rounding in the step does not build up from block to block.
        const float step = (target - current) / float(frames);
        for (unsigned int i = 0; i < frames; ++i)
        {
            // The block's last frame is at the target, which the next block starts from.
            const float gain = i + 1 == frames ? target : current + step * float(i + 1);
            for (int c = 0; c < channels; ++c)
                out[size_t(i) * size_t(channels) + size_t(c)] = in[size_t(i) * size_t(channels) + size_t(c)] * gain;
        }
        state.SetFloat(MixerMeterState::kCurrentVolume, target);
    }
    else if (out != in)
        memcpy(out, in, samples * sizeof(float));

    if ((flags & MixerMeterState::kMetering) != 0)
    {
        // Only kMaxChannels channels have slots. Further ones are still faded but not metered, and
        // the sample stride below stays the full channel count.
        const int metered = std::min(channels, MixerMeterState::kMaxChannels);
        const float coefficient = state.GetFloat(MixerMeterState::kMeanSquareCoefficient);
        const float decay = state.GetFloat(MixerMeterState::kPeakDecay);
        const float release = state.GetFloat(MixerMeterState::kHoldRelease);
        const int32_t holdLength = state.GetInt(MixerMeterState::kHoldLength);
        float largestPeak = 0, largestPeakHold = 0, largestMeanSquare = 0, largestMeanSquareHold = 0;
        for (int c = 0; c < metered; ++c)
        {
            // Each channel owns six consecutive slots. They are copied to locals for the frame
            // loop and stored once afterwards, so atomic access is paid per block and not per
            // sample.
            const int base = MixerMeterState::kChannelSlots + c * 6;
            float peak = state.GetFloat(base + MixerMeterState::kPeak);
            float peakHold = state.GetFloat(base + MixerMeterState::kPeakHold);
            float meanSquare = state.GetFloat(base + MixerMeterState::kMeanSquare);
            float meanSquareHold = state.GetFloat(base + MixerMeterState::kMeanSquareHold);
            int32_t peakCounter = state.GetInt(base + MixerMeterState::kPeakHoldCounter);
            int32_t meanSquareCounter = state.GetInt(base + MixerMeterState::kMeanSquareHoldCounter);
            for (unsigned int i = 0; i < frames; ++i)
            {
                const float x = out[size_t(i) * size_t(channels) + size_t(c)];
                meanSquare += (x * x - meanSquare) * coefficient + 1e-16f;
                Hold(meanSquare, meanSquareHold, meanSquareCounter, holdLength, release);
                const float magnitude = std::fabs(x);
                // The peak jumps up at once and otherwise decays by a factor per frame, while the
                // mean square above is smoothed in both directions.
                peak = magnitude >= peak ? magnitude : peak * decay + 1e-16f;
                Hold(peak, peakHold, peakCounter, holdLength, release);
            }
            state.SetFloat(base + MixerMeterState::kPeak, peak);
            state.SetFloat(base + MixerMeterState::kPeakHold, peakHold);
            state.SetFloat(base + MixerMeterState::kMeanSquare, meanSquare);
            state.SetFloat(base + MixerMeterState::kMeanSquareHold, meanSquareHold);
            state.SetInt(base + MixerMeterState::kPeakHoldCounter, peakCounter);
            state.SetInt(base + MixerMeterState::kMeanSquareHoldCounter, meanSquareCounter);
            largestPeak = std::max(largestPeak, peak);
            largestPeakHold = std::max(largestPeakHold, peakHold);
            largestMeanSquare = std::max(largestMeanSquare, meanSquare);
            largestMeanSquareHold = std::max(largestMeanSquareHold, meanSquareHold);
        }
        // These are the maxima over the metered channels for the block just finished, and they are
        // zero when no channel was metered.
        state.SetFloat(MixerMeterState::kFramePeak, largestPeak);
        state.SetFloat(MixerMeterState::kLargestPeakHold, largestPeakHold);
        state.SetFloat(MixerMeterState::kLargestMeanSquare, largestMeanSquare);
        state.SetFloat(MixerMeterState::kLargestMeanSquareHold, largestMeanSquareHold);
    }

    if ((flags & MixerMeterState::kSuspendEnabled) != 0)
    {
        const float coefficient = state.GetFloat(MixerMeterState::kMeanSquareCoefficient);
        float loudness = state.GetFloat(MixerMeterState::kLoudness);
        for (unsigned int i = 0; i < frames; ++i)
        {
            // Loudness follows the loudest channel of each frame, squared, and includes channels
            // beyond the metered limit.
            float p = 0;
            for (int c = 0; c < channels; ++c)
                p = std::max(p, std::fabs(out[size_t(i) * size_t(channels) + size_t(c)]));
            loudness += (p * p - loudness) * coefficient + 1e-16f;
        }
        state.SetFloat(MixerMeterState::kLoudness, loudness);
        // The main thread may set the countdown meanwhile: only a positive one counts down here.
        std::atomic_ref<uint32_t> countdown(state.slots[MixerMeterState::kSuspendCountdown]);
        // If another thread changes the countdown between the load and the exchange, the exchange
        // fails, seen receives the new value and the loop tests it again. A zero or negative value
        // written meanwhile therefore survives. With 1000 left and a block of 1024 frames, the
        // result is clamped to 0.
        uint32_t seen = countdown.load(std::memory_order_relaxed);
        while (int32_t(seen) > 0)
        {
            const int32_t left = std::max<int64_t>(int64_t(int32_t(seen)) - int64_t(frames), 0);
            if (countdown.compare_exchange_weak(seen, uint32_t(left), std::memory_order_relaxed))
                break;
        }
    }
}

// ---- "Duck Volume" ----

namespace
{
// An entry's position is its parameter index. ProcessDuckVolume unpacks p[0] to p[6] in this
// order, so moving an entry here requires the same move there.
const AudioEffectParameterDefinition kDuckParameters[DuckVolumeState::kParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80, 0, -10, 1, 1, 0},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10, 2, 1, 1, 0},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0, 10, 0.1f, 1, 3, 0},
    {"Release Time", "s", "Release time for sidechain level detector", 0, 10, 0.3f, 1, 3, 0},
    {"Make-up Gain", "dB", "Make-up gain", -80, 40, 0, 1, 1, 0},
    {"Knee", "dB", "Sharpness of compression curve knee", 0, 50, 10, 1, 1, 0},
    {"Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0, 1, 1,
     100, 1, 0},
};

// Gives the smoothing factor that leaves 1 percent of a step after product updates: a product of 1
// gives 0.99. A zero time returns 1, so the envelope follows the detector at once and the division
// by zero is avoided.
float DetectorCoefficient(float time, int sampleRate, int channels)
{
    const double product = double(time) * double(sampleRate) * double(channels);
    return product <= 0 ? 1.0f : float(1.0 - std::pow(0.01, 1.0 / product));
}
} // namespace

// Unit gain starts the effect transparent, and the zeroed framesLeft makes the first processed
// frame compute a gain target.
void InitDuckVolumeState(DuckVolumeState& state)
{
    memset(&state, 0, sizeof(state));
    state.gain = 1.0f;
    for (int i = 0; i < DuckVolumeState::kParameterCount; ++i)
        state.parameters[i] = kDuckParameters[i].defaultValue;
}

void SetDuckVolumeParameter(DuckVolumeState& state, int index, float value)
{
    if (index < 0 || index >= DuckVolumeState::kParameterCount)
        return;
    std::atomic_ref<float>(state.parameters[index]).store(value, std::memory_order_relaxed);
}

// Each frame's detector level is the largest squared sample over the channels, smoothed into an
// envelope. A gain target is derived from the envelope every eighth frame and approached linearly
// in between. A null side chain counts as silence. The frame is read for detection before it is
// written, so out may equal in.
void ProcessDuckVolume(DuckVolumeState& state, const float* in, float* out, const float* sideChain, unsigned int frames, int channels,
                       int sampleRate)
{
    // The parameters are read once per call, so a change from another thread takes effect with the
    // next call and cannot alter a curve halfway through.
    float p[DuckVolumeState::kParameterCount];
    for (int i = 0; i < DuckVolumeState::kParameterCount; ++i)
        p[i] = std::atomic_ref<float>(state.parameters[i]).load(std::memory_order_relaxed);
    const float threshold = p[0], ratio = p[1], attackTime = p[2], releaseTime = p[3], makeUpGain = p[4], knee = p[5], mix = p[6];
    const float attack = DetectorCoefficient(attackTime, sampleRate, channels);
    const float releaseCoefficient = DetectorCoefficient(releaseTime, sampleRate, channels);
    const float makeup = float(std::pow(10.0, double(makeUpGain) * 0.05));
    // The envelope is a power, so decibels convert with a tenth instead of a twentieth. A
    // threshold of -10 dB gives a factor of 10, and an envelope of 0.1 then becomes e = 1, exactly
    // at the threshold.
    const float thresholdFactor = float(std::pow(10.0, -double(threshold) * 0.1));
    const float kneeFactor = float(std::pow(10.0, -double(knee) * 0.1));
    // The half turns a power into an amplitude gain. With ratio 2 the slope is -0.25, so a level
    // 20 dB over the threshold (e = 100) gives 100^-0.25 = 0.316, a 10 dB cut.
    const float slope = (1.0f / ratio - 1.0f) * 0.5f;
    for (unsigned int i = 0; i < frames; ++i)
    {
        const size_t at = size_t(i) * size_t(channels);
        float detector = 0;
        for (int c = 0; c < channels; ++c)
        {
            const float x = in[at + size_t(c)];
            const float s = sideChain != nullptr ? sideChain[at + size_t(c)] : 0.0f;
            // A mix of 0 detects on the source alone, 1 on the side chain alone.
            const float v = x + (s - x) * mix;
            detector = std::max(detector, v * v);
        }
        // The floor keeps the envelope positive, so the logarithms taken of it here and in
        // DuckGetBuffer stay finite once a frame has been processed.
        detector = std::max(detector, 1e-11f);
        state.envelope += (detector - state.envelope) * (detector > state.envelope ? attack : releaseCoefficient) + 1e-16f;
        if (state.framesLeft <= 0)
        {
            const float e = state.envelope * thresholdFactor;
            float target;
            if (e < kneeFactor)
                target = makeup;
            else if (e < 1.0f / kneeFactor)
            {
                // d is the distance in decibels from the knee's lower edge, running from 0 to
                // twice the knee. The quadratic meets the flat part at d = 0 and the power law at
                // d = 2 * knee, so the gain has no jump at either edge. With knee 10 and ratio 2,
                // a level at the threshold has d = 10 and is cut by 1.25 dB. With knee 0 both
                // edges are 1 and this branch is not reached.
                const float d = 10.0f * std::log10(e) + knee;
                target = makeup * float(std::pow(10.0, double(slope) * 0.025 * double(d) * double(d) / double(knee > 0 ? knee : 1.0f)));
            }
            else
                target = makeup * std::pow(e, slope);
            // The step and the remaining count live in the state, so a ramp begun near the end of
            // one block continues in the next.
            state.gainStep = (target - state.gain) / 8.0f;
            state.framesLeft = 8;
        }
        --state.framesLeft;
        state.gain += state.gainStep;
        for (int c = 0; c < channels; ++c)
            out[at + size_t(c)] = state.gain * in[at + size_t(c)];
    }
}

// ---- The internal effects as effect definitions ----

namespace
{
size_t Samples(unsigned int length, int channels)
{
    return size_t(length) * size_t(channels > 0 ? channels : 0);
}

// A nonzero return reports the failed allocation, with effectData left untouched. On success the
// instance owns the state until DuckRelease frees it.
int DuckCreate(AudioEffectState* state)
{
    auto* duck = static_cast<DuckVolumeState*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(DuckVolumeState), 16));
    if (duck == nullptr)
        return 1;
    InitDuckVolumeState(*duck);
    state->effectData = duck;
    return 0;
}

int DuckRelease(AudioEffectState* state)
{
    ZELKO_FREE(kMemAudio, state->effectData);
    state->effectData = nullptr;
    return 0;
}

int DuckProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The side chain is read only within the floats its owner made.
    const size_t samples = Samples(length, inChannels);
    const float* sideChain = state->sideChainBuffer != nullptr && state->sideChainFloats >= samples ? state->sideChainBuffer : nullptr;
    if (sideChain == nullptr && state->sideChainBuffer != nullptr)
    {
        // A block longer than the buffer: the part beyond it counts as silence.
        const unsigned int covered = unsigned(state->sideChainFloats / size_t(inChannels > 0 ? inChannels : 1));
        ProcessDuckVolume(*static_cast<DuckVolumeState*>(state->effectData), in, out, state->sideChainBuffer, covered, inChannels,
                          state->sampleRate);
        ProcessDuckVolume(*static_cast<DuckVolumeState*>(state->effectData), in + Samples(covered, inChannels),
                          out + Samples(covered, inChannels), nullptr, length - covered, inChannels, state->sampleRate);
        return 0;
    }
    ProcessDuckVolume(*static_cast<DuckVolumeState*>(state->effectData), in, out, sideChain, length, inChannels, state->sampleRate);
    return 0;
}

int DuckSetFloat(AudioEffectState* state, int index, float value)
{
    SetDuckVolumeParameter(*static_cast<DuckVolumeState*>(state->effectData), index, value);
    return 0;
}

// A null value pointer is accepted and the call then only tells whether the index exists.
int DuckGetFloat(AudioEffectState* state, int index, float* value, char*)
{
    if (index < 0 || index >= DuckVolumeState::kParameterCount)
        return 1;
    if (value != nullptr)
        *value = std::atomic_ref<float>(static_cast<DuckVolumeState*>(state->effectData)->parameters[index]).load(std::memory_order_relaxed);
    return 0;
}

int DuckGetBuffer(AudioEffectState* state, const char*, float* buffer, int count)
{
    const DuckVolumeState& duck = *static_cast<const DuckVolumeState*>(state->effectData);
    // The envelope is a power and the gain an amplitude, hence the factors 10 and 20. At most
    // these two values are written, whatever count asks for.
    const float values[2] = {10.0f * std::log10(duck.envelope), 20.0f * std::log10(duck.gain)};
    for (int i = 0; i < count && i < 2; ++i)
        buffer[i] = values[i];
    return 0;
}

// Adds what the sends have gathered in the shared buffer to the input. Samples beyond the buffer's
// length pass through unchanged, by memmove because in and out may be the same memory.
int ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const size_t samples = Samples(length, inChannels);
    const size_t shared = state->sideChainBuffer != nullptr ? std::min(samples, size_t(state->sideChainFloats)) : 0;
    for (size_t i = 0; i < shared; ++i)
        out[i] = in[i] + state->sideChainBuffer[i];
    if (samples > shared)
        memmove(out + shared, in + shared, (samples - shared) * sizeof(float));
    return 0;
}

// Adds a scaled copy of the input to the shared buffer and passes the input on unchanged. It
// accumulates rather than overwrites, so several sends can feed one buffer, and clearing it
// between blocks is left to the buffer's owner.
int SendProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const size_t samples = Samples(length, inChannels);
    auto* effect = static_cast<MixerEffectState*>(state->effectData);
    float* buffer = state->sideChainBuffer;
    if (buffer != nullptr && length > 0)
    {
        const size_t shared = std::min(samples, size_t(state->sideChainFloats));
        const float from = effect->currentSendLevel;
        const float to = effect->GetLevel();
        const float step = (to - from) / float(length);
        for (size_t i = 0; i < shared; ++i)
        {
            // The integer division gives all channels of a frame the same gain. From 0 to 1 over
            // four frames the gains are 0, 0.25, 0.5 and 0.75, and the next block begins at 1.
            // With no channels samples is 0, so the division is not executed.
            const float g = from + step * float(i / size_t(inChannels));
            buffer[i] += g * in[i];
        }
        effect->currentSendLevel = to;
    }
    if (out != in)
        memcpy(out, in, samples * sizeof(float));
    return 0;
}

int FaderProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    ProcessFaderAndMeter(*static_cast<MixerMeterState*>(state->effectData), in, out, length, inChannels);
    return 0;
}

// The value-initialized struct is all zero, so copying at most one byte less than the name's size
// always leaves a terminator, and callbacks not assigned later stay null.
AudioEffectDefinition Definition(const char* name, uint64_t flags)
{
    AudioEffectDefinition definition{};
    definition.structSize = AudioEffectDefinition::kSize;
    definition.parameterStructSize = AudioEffectDefinition::kParameterSize;
    definition.flags = flags;
    strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

// Only the ducking effect has create and release callbacks. The send and both faders cast
// effectData to MixerEffectState or MixerMeterState without creating it, so that state has to be
// attached to the instance before processing.
struct InternalEffects
{
    AudioEffectDefinition duck, receive, send, embeddedFader, vuFader;
    InternalEffects()
    {
        duck = Definition("Duck Volume", kAudioEffectSideChainTarget);
        duck.numParameters = DuckVolumeState::kParameterCount;
        duck.parameters = const_cast<AudioEffectParameterDefinition*>(kDuckParameters);
        duck.create = DuckCreate;
        duck.release = DuckRelease;
        duck.process = DuckProcess;
        duck.setFloatParameter = DuckSetFloat;
        duck.getFloatParameter = DuckGetFloat;
        duck.getFloatBuffer = DuckGetBuffer;
        receive = Definition("Receive", kAudioEffectSideChainTarget);
        receive.process = ReceiveProcess;
        send = Definition("Send", 0);
        send.process = SendProcess;
        embeddedFader = Definition("EmbeddedFader", 0);
        embeddedFader.process = FaderProcess;
        vuFader = Definition("VUFader", 0);
        vuFader.process = FaderProcess;
    }
};
} // namespace

// Matches the exact, case-sensitive name and returns null for an unknown one. The definitions are
// a function-local static, built on the first call, so returned pointers stay valid and must not
// be freed.
const AudioEffectDefinition* FindAudioMixerInternalEffect(const char* name)
{
    static const InternalEffects effects; // constant once built: nothing to reset
    const AudioEffectDefinition* all[] = {&effects.duck, &effects.receive, &effects.send, &effects.embeddedFader, &effects.vuFader};
    for (const AudioEffectDefinition* definition : all)
        if (strcmp(definition->name, name) == 0)
            return definition;
    return nullptr;
}
