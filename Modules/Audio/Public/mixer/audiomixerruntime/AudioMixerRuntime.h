#pragma once
// One mixer's live kit graph, built from its constant: a channel group per mixer group (the master
// below a muted "MuteGroup" until ConnectMixerOutput attaches it elsewhere), the effects on those
// groups (the kit's DSP types, native plug-ins and the internal "Duck Volume", "Send", "Receive",
// "EmbeddedFader" and "VUFader"), wet and dry connections for effects with a wet level, and the
// parameter state that UpdateAudioMixer interpolates between snapshot values and applies when it
// changed (group volume and pitch, wet levels, effect parameters, bypass), and suspension of the
// whole graph when nothing plays into it and it is quiet.
//
// Main thread, except the internal effects' process callbacks on the kit's mixer thread: they read
// the target volumes, levels and flags the main thread writes as relaxed atomics (taken up at the
// next block), and write the meters and the suspend countdown the same way.
#include <bit>
#include <cstddef>
#include <cstdint>
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerConstant.h"
#include "Platform/AudioKit/AudioKit.h"

// Where the memory's arrays come from and go back to: the mixer's.
class AudioMixerAllocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* memory) = 0;

protected:
    ~AudioMixerAllocator() = default;
};
// The audio label's allocator.
AudioMixerAllocator& GetDefaultAudioMixerAllocator();

// The fader and meter state of a group (256 bytes of f32 slots).
struct MixerMeterState
{
    enum Slot : int
    {
        kTargetVolume = 0,
        kCurrentVolume = 1,
        kMeanSquareCoefficient = 2,
        kPeakDecay = 3,
        kHoldRelease = 4,
        kLoudness = 5,
        kHoldLength = 6,    // i32 samples
        kFlags = 7,         // u32
        kSuspendCountdown = 8, // i32 samples
        kChannelSlots = 9,  // six per channel, up to 8 channels
        kFramePeak = 57,
        kLargestPeakHold = 58,
        kLargestMeanSquare = 59,
        kLargestMeanSquareHold = 60,
    };
    enum Flags : uint32_t
    {
        kAppliesVolume = 1,
        kMetering = 2,
        kSuspendEnabled = 4,
    };
    enum ChannelSlot : int
    {
        kPeak = 0,
        kPeakHold = 1,
        kMeanSquare = 2,
        kMeanSquareHold = 3,
        kPeakHoldCounter = 4,      // i32
        kMeanSquareHoldCounter = 5 // i32
    };
    static constexpr int kMaxChannels = 8;

    // Every slot is 32 bits; the shared ones are read and written as relaxed atomics.
    float GetFloat(int slot) const;
    void SetFloat(int slot, float value);
    int32_t GetInt(int slot) const;
    void SetInt(int slot, int32_t value);
    uint32_t GetFlags() const { return uint32_t(GetInt(kFlags)); }
    void SetFlags(uint32_t flags) { SetInt(kFlags, int32_t(flags)); }
    float GetChannel(int channel, int slot) const { return GetFloat(kChannelSlots + channel * 6 + slot); }

    alignas(16) uint32_t slots[64];
};
static_assert(sizeof(MixerMeterState) == 256, "a meter state is 256 bytes");

struct MixerEffectState
{
    audiokit::DSP* dsp;
    audiokit::DSPConnection* wetConnection;
    audiokit::DSPConnection* dryConnection;
    float level;            // linear; written by the main thread, read by a send (relaxed)
    float currentSendLevel; // the send's ramp (mixer thread)
    float* sideChainBuffer;
    size_t sideChainFloats;

    float GetLevel() const;
    void SetLevel(float value);
};

struct AudioMixerMemory
{
    const AudioMixerConstant* constant;
    AudioMixerAllocator* allocator;
    audiokit::ChannelGroup** groupChannelGroups;
    audiokit::DSP** groupMeterDSPs;
    MixerMeterState* faderStates;
    MixerMeterState* meterStates;
    MixerEffectState* effectStates;
    uint32_t parameterCount;
    float* startValues;
    float* values;
    float* snapshotValues; // the interpolation's result before exposed values replace some
    float* appliedValues;
    float* linearValues; // every value as a gain from dB, made when anything changed
    uint8_t* dirty;
    float* exposedValues;
    float* targetValues;
    float progress;
    float duration;
    uint8_t explicitMode;
    // The interpolation ended (progress 1) in this mode: its result cannot change any more.
    uint8_t settled;
    uint8_t settledMode;
    uint32_t snapshotIndex;
    uint8_t* silenced;
    audiokit::ChannelGroup* muteGroup;
    float* sideChainBuffers;
    size_t sideChainFloats; // per buffer
};

// CreateAudioMixerMemory's flag: the mixer suspends itself when idle and quiet.
constexpr uint32_t kAudioMixerSuspendEnabled = 1;

// The live graph of a constant block of blockSize bytes; null when the block fails
// CheckAudioMixerConstant (nothing made) or without a system. startSnapshot is clamped to the
// snapshots there are. Kit failures are printed on the console and creation goes on; missing
// plug-ins and failed effects are logged as errors and leave the effect without a DSP.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant* constant, size_t blockSize, audiokit::System* system,
                                         AudioMixerAllocator& allocator, int startSnapshot, uint32_t flags);
// deltaTime in seconds; threshold a linear power (0: never suspend for quietness).
void UpdateAudioMixer(const AudioMixerConstant& constant, AudioMixerMemory& memory, audiokit::System* system, float deltaTime,
                      float threshold);
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, audiokit::System* system,
                             AudioMixerAllocator& allocator);
// The master group below parentGroup (instead of where it was); the kit's result.
audiokit::FMOD_RESULT ConnectMixerOutput(AudioMixerMemory& memory, audiokit::ChannelGroup* parentGroup);
// The group's channel group, the "MuteGroup" while it is silenced, or null for an unknown GUID.
audiokit::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory,
                                             const AudioMixerGroupGUID& guid);
void SetGroupSilenced(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t groupIndex, bool silenced);
void UpdateEffectBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
void SetMixerSuspended(AudioMixerMemory& memory, bool suspended);
bool IsMixerSuspended(const AudioMixerMemory& memory);
bool IsGroupPlaying(audiokit::ChannelGroup* group);

// ---- The runtime's arithmetic ----

// 2^x by the quadratic over the fraction, x clamped to at least -127 (NaN too); the power of two
// of floor(x) placed in the exponent field (0 at -127), saturating above 2^127. Inline: the
// decibel conversions of every update and the benchmarks' loops call it.
inline float FastExp2(float x)
{
    // Written so that the clamps are the processor's min and max (NaN takes -127).
    x = x > -127.0f ? x : -127.0f;
    x = x < 128.0f ? x : 128.0f;
    int i = int(x);
    i -= float(i) > x ? 1 : 0; // floor without a library call
    const float f = x - float(i);
    const int exponent = i + 127 < 254 ? i + 127 : 254;
    const float power = std::bit_cast<float>(uint32_t(exponent) << 23);
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

// FastExp2 of n values, four at a time: every result is exactly FastExp2's.
void FastExp2Block(const float* x, float* y, size_t n);
// DecibelsToLinear of n values, four at a time, with the same results.
void DecibelsToLinearBlock(const float* decibels, float* gains, size_t n);
// 10^(y) as 2^(3.322996 y) through FastExp2 (the runtime's own multiplier).
float FastPow10(float y);
// A level in dB as a linear gain: 0 at or below -80 dB.
float DecibelsToLinear(float decibels);
// log2 by the exponent and a cubic over the mantissa fraction.
float FastLog2(float x);
// The transition of the given type from start to target at progress t.
float AudioMixerTransition(int type, float start, float target, float t);
// Sets the meter's smoothing, decay and hold slots for the sample rate.
void InitMeter(MixerMeterState& state, int sampleRate);
// The fader and meter of one block (frames x channels, interleaved) from in to out.
void ProcessFaderAndMeter(MixerMeterState& state, const float* in, float* out, unsigned int frames, int channels);

// ---- "Duck Volume" ----

struct DuckVolumeState
{
    static constexpr int kParameterCount = 7;
    float envelope;
    float gain;
    float gainStep;
    float parameters[kParameterCount]; // threshold, ratio, attack, release, make-up, knee, side-chain mix
    int32_t framesLeft;
};
static_assert(sizeof(DuckVolumeState) == 44, "the ducking state is 44 bytes");
void InitDuckVolumeState(DuckVolumeState& state);
// Index outside 0..6 is ignored.
void SetDuckVolumeParameter(DuckVolumeState& state, int index, float value);
// One block; sideChain holds at least frames x channels floats (null: silence).
void ProcessDuckVolume(DuckVolumeState& state, const float* in, float* out, const float* sideChain, unsigned int frames, int channels,
                       int sampleRate);

struct AudioEffectDefinition;
// The internal effects' definitions, by name ("Duck Volume", "Receive", "Send", "EmbeddedFader",
// "VUFader"); null for another name.
const AudioEffectDefinition* FindAudioMixerInternalEffect(const char* name);
