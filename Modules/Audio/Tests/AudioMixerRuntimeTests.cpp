// The mixer runtime over test constants: its arithmetic, the constant check, creation (the group
// tree, every effect type, meters, wet and dry paths), updates (snapshots, overrides, exposed
// values, bypass), the internal effects' processing, and over the running kit: a mixer silent until
// connected, a group heard through its fader, ducking from a send, suspension and waking.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerGroupGraphCheck.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Modules/Audio/Tests/AudioMixerTestConstant.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace audiokit;

namespace
{
// An exposed slot set to this leaves its parameter to the snapshot, so the tests write it to hand
// back a parameter they had overridden.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

// Parameters: 0 master volume, 1 pitch, 2 group A volume, 3 group B volume, 4 send level,
// 5 ducking threshold, 6 ducking ratio, 7 a spare level.
TestMixerDescription Standard()
{
    TestMixerDescription d;
    // A row is name, parent group, volume parameter and pitch parameter. Parent -1 marks the root,
    // and all three groups share pitch parameter 1.
    d.groups = {{"Master", -1, 0, 1}, {"A", 0, 2, 1}, {"B", 0, 3, 1}};
    TestMixerEffect fader;
    fader.type = kAudioMixerEmbeddedFader;
    fader.group = 1;
    TestMixerEffect duck;
    duck.type = kAudioMixerDuckVolume;
    duck.group = 1;
    // These are indices into the snapshot's values, not settings: the unit's first two parameters,
    // Threshold and Ratio, read values 5 and 6, which the snapshot below sets to -40 and 10.
    duck.parameters = {5, 6};
    TestMixerEffect send;
    send.type = kAudioMixerSend;
    send.group = 2;
    // The target is an index into d.effects, so it names the ducking unit only while the order
    // {fader, duck, send} below holds. Tests also reach the send as effect 2 by that order.
    send.sendTarget = 1;
    send.wetLevel = 4;
    d.effects = {fader, duck, send};
    // The ducking unit needs a buffer to be keyed through. The constant check refuses 0 here, and
    // also a count above the number of effects.
    d.sideChainBuffers = 1;
    TestMixerSnapshot snapshot;
    // One value per parameter, in parameter order. The send starts at -80 dB, which counts as
    // silence, so nothing ducks until a test raises value 4.
    snapshot.values = {0, 1, -6, 0, -80, -40, 10, 0};
    d.snapshots = {snapshot};
    return d;
}

bool Bypassed(DSP* dsp)
{
    // The ASSERT_ macros return from a void function and would not compile here, so a failed query
    // is recorded by EXPECT_ and the function still returns a value.
    bool bypass = false;
    EXPECT_EQ(dsp->getBypass(&bypass), FMOD_OK);
    return bypass;
}
} // namespace

// ---- Arithmetic ----

TEST(AudioMixerArithmetic, FastPowersFollowTheirFormulas)
{
    // 2^x = (0.31772992 f^2 + 0.6822701 f + 1) 2^floor(x), x at least -127.
    for (float x : {-125.5f, -10.5f, -0.9968988f, 0.0f, 0.25f, 3.75f, 20.0f})
    {
        // Rounding down, not towards zero, keeps f in 0..1 for negative x too: -10.5 splits into
        // -11 and 0.5. For 3.75 the parts are 3 and 0.75, the polynomial gives 1.6904 and the
        // result is 13.523, where the true power is 13.454.
        const float i = std::floor(x), f = x - i;
        EXPECT_FLOAT_EQ(FastExp2(x), (0.31772992f * f * f + 0.6822701f * f + 1.0f) * std::ldexp(1.0f, int(i))) << x;
    }
    EXPECT_EQ(FastExp2(-127.0f), 0.0f) << "an exponent field of 0";
    // Inputs below -127 are held at -127, so a huge negative input gives a plain 0 instead of
    // running the exponent field out of its range.
    EXPECT_EQ(FastExp2(-400.0f), FastExp2(-127.0f));
    // -80 dB would be 1e-4 by the formula. The exact 0 is a cut-off, and the bypass rule and
    // silent sends tested further down rest on it.
    EXPECT_EQ(DecibelsToLinear(-80.0f), 0.0f);
    EXPECT_EQ(DecibelsToLinear(-120.0f), 0.0f);
    // By the fast form -6 dB is 10^-0.3 = 2^-0.9968988, split into -1 and 0.0031012: 1.002119 x
    // 0.5 = 0.50106. The exact value is 0.50119, so expected levels must use the fast number.
    EXPECT_NEAR(DecibelsToLinear(-6.0f), 0.50106f, 1e-5f);
    EXPECT_NEAR(DecibelsToLinear(0.0f), 1.0f, 1e-6f);
    // The multiplier is 3.322996, not log2(10).
    EXPECT_EQ(FastPow10(1.0f), FastExp2(3.322996f));
    EXPECT_EQ(FastPow10(-0.3f), FastExp2(3.322996f * -0.3f));
    for (float x : {0.01f, 0.1f, 1.0f, 3.0f, 1000.0f})
        EXPECT_NEAR(FastLog2(x), std::log2(x), 5e-3f) << x;
    // Between powers of two the logarithm is only close, within the 5e-3 allowed above; at a power
    // of two it has to come out right.
    EXPECT_FLOAT_EQ(FastLog2(8.0f), 3.0f);
}

TEST(AudioMixerArithmetic, FourAtATimeThePowersAreTheScalarOnes)
{
    // Every kind of input, in a count that leaves a tail after the groups of four.
    std::vector<float> x = {std::numeric_limits<float>::quiet_NaN(), -1e9f, -400.0f, -127.0f, -126.5f, -26.6f, -1.0f, -0.25f, 0.0f,
                            0.999f, 1.0f, 7.5f, 127.0f, 127.9f, 128.0f, 1e9f, std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 200; ++i)
        x.push_back(-30.0f + 0.173f * float(i));
    // 17 listed inputs and 200 generated ones make 217, one more than a multiple of four. Adding
    // inputs may lose that remainder and with it the tail, which this line would report.
    ASSERT_NE(x.size() % 4, 0u);
    // From each of eight starts, so every input meets each lane of the groups of eight and of
    // four and the one-at-a-time tail.
    for (size_t start = 0; start < 8; ++start)
    {
        // The output is filled with -1, which no power of two can be, so an element the block form
        // failed to write shows up as a mismatch.
        std::vector<float> y(x.size() - start, -1.0f);
        FastExp2Block(x.data() + start, y.data(), y.size());
        // The comparison is exact, not within a tolerance. Since NaN does not equal itself, the
        // NaN input passes only if both forms turn it into the same ordinary number.
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(y[i], FastExp2(x[start + i])) << x[start + i] << " from " << start;
    }

    // -80 and -79.99 lie on the two sides of the cut-off, so the block form must choose between
    // zero and the formula element by element. Nine values again leave one after the groups of
    // four.
    std::vector<float> decibels = {-200.0f, -80.0f, -79.99f, -60.0f, -6.0f, 0.0f, 6.0f, 24.0f, -40.0f};
    std::vector<float> gains(decibels.size(), -1.0f);
    DecibelsToLinearBlock(decibels.data(), gains.data(), decibels.size());
    for (size_t i = 0; i < decibels.size(); ++i)
        ASSERT_EQ(gains[i], DecibelsToLinear(decibels[i])) << decibels[i];
    EXPECT_EQ(gains[1], 0.0f);
    EXPECT_NEAR(gains[4], 0.50106f, 1e-5f);
}

TEST(AudioMixerArithmetic, TransitionsByType)
{
    struct Case
    {
        int type;
        float t, expected;
    };
    // With start 0 and target 10 the rows pin the curves: 0 is linear, 1 is 3t^2 - 2t^3 (1.5625 at
    // a quarter), 2 is t^2, 3 is the square root of t, 4 jumps as soon as t leaves 0, and 5 jumps
    // only when t reaches 1. Types outside 0..5 give 0 here.
    const Case cases[] = {
        {0, 0.25f, 2.5f},  {1, 0.5f, 5.0f},     {1, 0.25f, 10.0f * (3 * 0.0625f - 2 * 0.015625f)},
        {2, 0.5f, 2.5f},   {3, 0.25f, 5.0f},    {4, 0.0f, 0.0f},
        {4, 1e-6f, 10.0f}, {5, 0.999f, 0.0f},   {5, 1.0f, 10.0f},
        {6, 0.5f, 0.0f},   {-1, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AudioMixerTransition(c.type, 0.0f, 10.0f, c.t), c.expected) << c.type << " at " << c.t;
    for (int type : {0, 1, 4, 5, 99})
        EXPECT_EQ(AudioMixerTransition(type, 3.0f, 3.0f, 0.5f), 3.0f) << "equal start and target give the target";
}

TEST(AudioMixerArithmetic, MeterSlotsOfAKnownBlock)
{
    MixerMeterState state{};
    InitMeter(state, 48000);
    const float c = state.GetFloat(MixerMeterState::kMeanSquareCoefficient);
    // Both powers by the fast forms, which near 1 are some 5% off in the coefficient.
    EXPECT_EQ(c, 1.0f - FastExp2(FastLog2(0.01f) / (0.3f * 48000.0f)));
    EXPECT_NEAR(c, 1.0f - std::pow(0.01f, 1.0f / (0.3f * 48000.0f)), 2e-5f);
    // The peak falls to a tenth over 1.7 seconds, 81600 frames at 48000 Hz, while the mean square
    // above falls to a hundredth over 0.3 seconds, 14400 frames. Both depend on the rate given to
    // InitMeter.
    EXPECT_EQ(state.GetFloat(MixerMeterState::kPeakDecay), FastExp2(FastLog2(0.1f) / (1.7f * 48000.0f)));
    EXPECT_EQ(state.GetFloat(MixerMeterState::kHoldRelease), FastExp2(3.322996f * (-0.5f / 48000.0f)));
    // The hold is counted in frames: two seconds at 48000 Hz.
    EXPECT_EQ(state.GetInt(MixerMeterState::kHoldLength), 96000);
    state.SetFlags(MixerMeterState::kMetering);
    const float block[4] = {0.5f, -0.25f, 0.0f, 0.0f}; // two stereo frames
    float out[4];
    ProcessFaderAndMeter(state, block, out, 2, 2);
    EXPECT_EQ(memcmp(out, block, sizeof(out)), 0) << "metering alone passes the block on";
    // The left channel holds 0.5 and then 0. Its mean square starts at 0, moves by the share c
    // towards 0.25 and then by the same share back towards 0. The 1e-16 added at each step keeps
    // the stored value above zero.
    const float ms0 = (0.25f - 0.0f) * c + 1e-16f;
    const float msLeft = ms0 + (0.0f - ms0) * c + 1e-16f;
    EXPECT_FLOAT_EQ(state.GetChannel(0, MixerMeterState::kMeanSquare), msLeft);
    EXPECT_FLOAT_EQ(state.GetChannel(0, MixerMeterState::kMeanSquareHold), ms0) << "the hold keeps the highest";
    EXPECT_FLOAT_EQ(state.GetChannel(0, MixerMeterState::kPeakHold), 0.5f);
    EXPECT_FLOAT_EQ(state.GetChannel(0, MixerMeterState::kPeak), 0.5f * state.GetFloat(MixerMeterState::kPeakDecay) + 1e-16f);
    // The peak in the first frame starts the hold at its full length, and the second, quieter
    // frame takes one off. The decaying peak has likewise dropped by one step while the held one
    // is still 0.5.
    EXPECT_EQ(state.GetInt(int(MixerMeterState::kChannelSlots) + int(MixerMeterState::kPeakHoldCounter)), 96000 - 1);
    // Peaks are taken from magnitudes, so the right channel's -0.25 is held as 0.25.
    EXPECT_FLOAT_EQ(state.GetChannel(1, MixerMeterState::kPeakHold), 0.25f);
    EXPECT_FLOAT_EQ(state.GetFloat(MixerMeterState::kLargestPeakHold), 0.5f);
    EXPECT_FLOAT_EQ(state.GetFloat(MixerMeterState::kFramePeak), state.GetChannel(0, MixerMeterState::kPeak));

    // The fader ramps to its target over the block; loudness follows the frame peaks.
    MixerMeterState fader{};
    InitMeter(fader, 48000);
    // Metering is left off here: this state only applies a volume and keeps the loudness and
    // countdown that suspension needs.
    fader.SetFlags(MixerMeterState::kAppliesVolume | MixerMeterState::kSuspendEnabled);
    fader.SetFloat(MixerMeterState::kTargetVolume, 0.5f);
    fader.SetInt(MixerMeterState::kSuspendCountdown, 3);
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float faded[8];
    ProcessFaderAndMeter(fader, ones, faded, 4, 2);
    // The volume starts at 0 and gains 0.5 / 4 = 0.125 per frame. The first frame already has one
    // step, and the last lands on the target, so the next block starts from 0.5 without a jump.
    EXPECT_FLOAT_EQ(faded[0], 0.125f);
    EXPECT_FLOAT_EQ(faded[7], 0.5f);
    EXPECT_FLOAT_EQ(fader.GetFloat(MixerMeterState::kCurrentVolume), 0.5f);
    // The block has four frames but only three were left to count. The countdown must stop at 0,
    // since -1 is the value found in a suspended mixer.
    EXPECT_EQ(fader.GetInt(MixerMeterState::kSuspendCountdown), 0) << "counted down, not below 0";
    EXPECT_GT(fader.GetFloat(MixerMeterState::kLoudness), 0.0f);
}

TEST(AudioMixerArithmetic, DuckVolumeParametersStateAndGain)
{
    const AudioEffectDefinition* duck = FindAudioMixerInternalEffect("Duck Volume");
    ASSERT_NE(duck, nullptr);
    ASSERT_EQ(duck->numParameters, 7u);
    EXPECT_EQ(duck->flags & kAudioEffectSideChainTarget, kAudioEffectSideChainTarget);
    struct Row
    {
        const char* name;
        const char* unit;
        float minimum, maximum, value, scale, exponent;
    };
    // Columns are name, unit, minimum, maximum, default, display scale and display exponent. The
    // row order is also the parameter index used by SetDuckVolumeParameter and by a mixer
    // constant, so moving a row would rebind existing settings.
    const Row rows[] = {{"Threshold", "dB", -80, 0, -10, 1, 1},   {"Ratio", "%", 0.2f, 10, 2, 1, 1},
                        {"Attack Time", "s", 0, 10, 0.1f, 1, 3},  {"Release Time", "s", 0, 10, 0.3f, 1, 3},
                        {"Make-up Gain", "dB", -80, 40, 0, 1, 1}, {"Knee", "dB", 0, 50, 10, 1, 1},
                        {"Sidechain Mix", "%", 0, 1, 1, 100, 1}};
    for (int i = 0; i < 7; ++i)
    {
        const AudioEffectParameterDefinition& p = duck->parameters[i];
        EXPECT_STREQ(p.name, rows[i].name);
        EXPECT_STREQ(p.unit, rows[i].unit);
        EXPECT_EQ(p.minimum, rows[i].minimum);
        EXPECT_EQ(p.maximum, rows[i].maximum);
        EXPECT_EQ(p.defaultValue, rows[i].value);
        EXPECT_EQ(p.displayScale, rows[i].scale);
        EXPECT_EQ(p.displayExponent, rows[i].exponent);
    }
    EXPECT_STREQ(duck->parameters[6].description,
                 "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.");
    for (const char* name : {"Receive", "Send", "EmbeddedFader", "VUFader"})
        EXPECT_NE(FindAudioMixerInternalEffect(name), nullptr) << name;
    EXPECT_EQ(FindAudioMixerInternalEffect("Chorus"), nullptr);

    DuckVolumeState state;
    InitDuckVolumeState(state);
    SetDuckVolumeParameter(state, 7, 99.0f);
    SetDuckVolumeParameter(state, -1, 99.0f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(state.parameters[i], rows[i].value) << "an index outside 0..6 changes nothing";
    // A loud side chain ducks a quiet input towards makeup x e^p once past the knee.
    SetDuckVolumeParameter(state, 2, 0.0f); // instant attack
    // 4800 frames are 0.1 seconds, no longer than the default attack time. With the attack set to
    // 0 the envelope reaches the side chain's level within this single call.
    std::vector<float> in(2 * 4800, 0.1f), side(2 * 4800, 1.0f), out(2 * 4800);
    ProcessDuckVolume(state, in.data(), out.data(), side.data(), 4800, 2, 48000);
    const float e = 1.0f * 10.0f; // envelope 1 x 10^(10/10)
    // With threshold -10 dB and ratio 2, e is 10 and the gain is 10^-0.25 = 0.562, so the input of
    // 0.1 leaves at about 0.056.
    EXPECT_NEAR(state.gain, std::pow(e, (1.0f / 2.0f - 1.0f) * 0.5f), 1e-4f);
    EXPECT_NEAR(out.back(), 0.1f * state.gain, 1e-6f);
    // Silence on both sides: the gain goes back to the make-up gain.
    DuckVolumeState quiet;
    InitDuckVolumeState(quiet);
    std::fill(in.begin(), in.end(), 0.0f);
    // The side chain may be null, even though the default mix listens to it alone. The make-up
    // gain is 0 dB, hence a gain of 1.
    ProcessDuckVolume(quiet, in.data(), out.data(), nullptr, 4800, 2, 48000);
    EXPECT_NEAR(quiet.gain, 1.0f, 1e-6f);
    // The float buffer: the envelope and gain in dB.
    AudioEffectState effectState{};
    effectState.effectData = &state;
    float buffer[2] = {};
    ASSERT_EQ(duck->getFloatBuffer(&effectState, "Metering", buffer, 2), 0);
    // The envelope is a power, so its decibels use a factor of 10; the gain is an amplitude and
    // uses 20.
    EXPECT_FLOAT_EQ(buffer[0], 10.0f * std::log10(state.envelope));
    EXPECT_FLOAT_EQ(buffer[1], 20.0f * std::log10(state.gain));
}

// ---- The constant check ----

namespace
{
// Writes a raw stored offset, as damaged data would hold it.
template<class T>
void StoreOffset(OffsetPtr<T>& pointer, int64_t offset)
{
    // OffsetPtr::Set takes a pointer and so cannot express an offset that leads to no address.
    // Copying eight raw bytes can, but it relies on the 64-bit offset lying at the start of the
    // object.
    memcpy(static_cast<void*>(&pointer), &offset, sizeof(offset));
}
} // namespace

TEST(AudioMixerConstantCheck, RefusesEveryKindOfBadIndex)
{
    {
        AudioMixerTestConstant good(Standard());
        EXPECT_TRUE(CheckAudioMixerConstant(good.Get(), good.Size()));
        // A block shorter than the header has to be refused by its size alone, before a field is
        // read from it.
        EXPECT_FALSE(CheckAudioMixerConstant(good.Get(), sizeof(AudioMixerConstant) - 1));
        EXPECT_FALSE(CheckAudioMixerConstant(nullptr, 1000));
    }
    struct Case
    {
        const char* what;
        std::function<void(TestMixerDescription&)> change;
    };
    // The valid description has groups 0..2, effects 0..2 and parameters 0..7, so most of the bad
    // indices are the first one past the end, where an off-by-one in the check would show. In the
    // parent loop both indices are in range, and only following the parents finds it.
    const Case cases[] = {
        {"a parent past the groups", [](TestMixerDescription& d) { d.groups[2].parent = 3; }},
        {"parents in a loop", [](TestMixerDescription& d) { d.groups[1].parent = 2, d.groups[2].parent = 1; }},
        {"a second group without parent", [](TestMixerDescription& d) { d.groups[2].parent = -1; }},
        {"a master with a parent", [](TestMixerDescription& d) { d.groups[0].parent = 1; }},
        {"a volume past the parameters", [](TestMixerDescription& d) { d.groups[1].volumeIndex = 8; }},
        {"a pitch past the parameters", [](TestMixerDescription& d) { d.groups[2].pitchIndex = 100; }},
        {"an effect on no group", [](TestMixerDescription& d) { d.effects[0].group = 3; }},
        {"a send target past the effects", [](TestMixerDescription& d) { d.effects[2].sendTarget = 3; }},
        {"a wet level past the parameters", [](TestMixerDescription& d) { d.effects[2].wetLevel = 8; }},
        {"a dry effect past the effects", [](TestMixerDescription& d) { d.effects[0].dryLevelEffect = 7; }},
        {"an effect parameter past the parameters", [](TestMixerDescription& d) { d.effects[1].parameters = {5, 8}; }},
        {"a snapshot with fewer values", [](TestMixerDescription& d) { TestMixerSnapshot short_;
                                                           short_.values = {0, 1};
                                                           d.snapshots.push_back(short_); }},
        {"an override past the parameters", [](TestMixerDescription& d) { d.snapshots[0].overrideTypes = {1}, d.snapshots[0].overrideIndices = {8}; }},
        {"an exposed parameter past the parameters", [](TestMixerDescription& d) { d.exposed = {2, 8}; }},
        {"more side-chain buffers than effects", [](TestMixerDescription& d) { d.sideChainBuffers = 4; }},
        {"a side-chain effect without a buffer", [](TestMixerDescription& d) { d.sideChainBuffers = 0; }},
        {"no snapshot", [](TestMixerDescription& d) { d.snapshots.clear(); }},
        {"no group", [](TestMixerDescription& d) { d.groups.clear(); }},
    };
    for (const Case& c : cases)
    {
        // The description is built afresh for each case, so that a refusal can come only from the
        // one change made to it.
        TestMixerDescription d = Standard();
        c.change(d);
        AudioMixerTestConstant bad(d);
        EXPECT_FALSE(CheckAudioMixerConstant(bad.Get(), bad.Size())) << c.what;
    }
    // Offsets and name lists that leave the block.
    struct Damage
    {
        const char* what;
        std::function<void(AudioMixerTestConstant&)> change;
    };
    // These cases edit the finished block, because the description cannot express such damage. The
    // group count of 2^30 also needs wide arithmetic: times an element of four bytes or more, the
    // size no longer fits in 32 bits.
    const Damage damages[] = {
        {"groups outside the block", [](AudioMixerTestConstant& b) { b.Mutable()->groups.Set(b.Mutable()->groups.Get() + 100000); }},
        {"snapshot values outside the block",
         [](AudioMixerTestConstant& b) { b.Mutable()->snapshots.Get()[0].values.Set(reinterpret_cast<float*>(b.Mutable()) - 64); }},
        {"a misaligned effect array",
         [](AudioMixerTestConstant& b) {
             // One byte further on, the array still starts inside the block, so a range check
             // alone would accept it.
             b.Mutable()->effects.Set(reinterpret_cast<AudioMixerEffectConstant*>(reinterpret_cast<char*>(b.Mutable()->effects.Get()) + 1));
         }},
        {"group names running off the block",
         [](AudioMixerTestConstant& b) {
             // The block's last byte becomes a character and the names start there, so no
             // terminator follows. The scan has to stop at the block's end instead of reading on
             // until it finds a zero.
             char* last = reinterpret_cast<char*>(b.Mutable()) + b.Size() - 1;
             *last = 'x';
             b.Mutable()->groupNames.Set(last);
         }},
        {"more groups than the arrays hold", [](AudioMixerTestConstant& b) { b.Mutable()->groupCount = 1u << 30; }},
        // Offsets no address can take: adding them to the field's address would overflow.
        {"groups at the largest offset", [](AudioMixerTestConstant& b) { StoreOffset(b.Mutable()->groups, INT64_MAX); }},
        {"groups at the smallest offset", [](AudioMixerTestConstant& b) { StoreOffset(b.Mutable()->groups, INT64_MIN); }},
        {"snapshots just below address 0",
         [](AudioMixerTestConstant& b) { StoreOffset(b.Mutable()->snapshots, -int64_t(reinterpret_cast<uintptr_t>(&b.Mutable()->snapshots)) - 8); }},
        {"group names at the largest offset", [](AudioMixerTestConstant& b) { StoreOffset(b.Mutable()->groupNames, INT64_MAX - 7); }},
    };
    for (const Damage& damage : damages)
    {
        AudioMixerTestConstant bad(Standard());
        damage.change(bad);
        EXPECT_FALSE(CheckAudioMixerConstant(bad.Get(), bad.Size())) << damage.what;
    }
}

// ---- Over the running kit ----

class AudioMixerRuntimeTest : public RunningAudioFixture
{
protected:
    void TearDown() override
    {
        // The mixer's units belong to the running kit and are released through m_System, so they
        // have to go before the base fixture takes the kit down.
        Destroy();
        RunningAudioFixture::TearDown();
    }
    AudioMixerMemory* Create(const TestMixerDescription& d, uint32_t flags = 0, int snapshot = 0)
    {
        // The old memory goes first, because destroying it needs the constant it was made from,
        // which the next line replaces.
        Destroy();
        m_Constant = std::make_unique<AudioMixerTestConstant>(d);
        // The result is null when the constant is refused. Destroy then has nothing to release,
        // and the constant stays until the next Create.
        m_Memory = CreateAudioMixerMemory(m_Constant->Get(), m_Constant->Size(), m_System, GetDefaultAudioMixerAllocator(), snapshot, flags);
        return m_Memory;
    }
    void Destroy()
    {
        if (m_Memory != nullptr)
            DestroyAudioMixerMemory(m_Memory, *m_Constant->Get(), m_System, GetDefaultAudioMixerAllocator());
        m_Memory = nullptr;
    }
    // The memory is dereferenced unchecked, so a test must first assert that Create returned
    // something.
    void Update(float dt, float threshold = 0.0f) { UpdateAudioMixer(*m_Constant->Get(), *m_Memory, m_System, dt, threshold); }

    // The runtime memory keeps a pointer to this constant and is destroyed with its help, so the
    // constant must outlive it.
    std::unique_ptr<AudioMixerTestConstant> m_Constant;
    AudioMixerMemory* m_Memory = nullptr;
};

TEST_F(AudioMixerRuntimeTest, ARefusedConstantMakesNothing)
{
    TestMixerDescription d = Standard();
    d.groups[1].parent = 7;
    LogCapture log;
    EXPECT_EQ(Create(d), nullptr);
    EXPECT_EQ(log.CountLines("FMOD error"), 0);
    // A refused constant is reported by the null result alone. No kit call may fail on the way and
    // nothing is written to the log.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AudioMixerRuntimeTest, TheGroupTreeHangsBelowTheMuteGroupUntilConnected)
{
    ASSERT_NE(Create(Standard()), nullptr);
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(m_Memory->groupChannelGroups[0]->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, m_Memory->muteGroup);
    for (uint32_t g : {1u, 2u})
    {
        ASSERT_EQ(m_Memory->groupChannelGroups[g]->getParentGroup(&parent), FMOD_OK);
        EXPECT_EQ(parent, m_Memory->groupChannelGroups[0]);
    }
    // The fader applies group A's volume, so A gets no meter unit; the master and B do.
    EXPECT_NE(m_Memory->groupMeterDSPs[0], nullptr);
    EXPECT_EQ(m_Memory->groupMeterDSPs[1], nullptr);
    EXPECT_NE(m_Memory->groupMeterDSPs[2], nullptr);
    EXPECT_EQ(m_Memory->faderStates[1].GetFlags(), uint32_t(MixerMeterState::kAppliesVolume));
    EXPECT_EQ(m_Memory->meterStates[0].GetFlags(), uint32_t(MixerMeterState::kAppliesVolume | MixerMeterState::kMetering));
    EXPECT_NEAR(m_Memory->faderStates[1].GetFloat(MixerMeterState::kTargetVolume), 0.50106f, 1e-5f);
    // The send shares the ducking effect's buffer; a send at -80 dB is bypassed.
    EXPECT_EQ(m_Memory->effectStates[2].sideChainBuffer, m_Memory->effectStates[1].sideChainBuffer);
    EXPECT_NE(m_Memory->effectStates[1].sideChainBuffer, nullptr);
    EXPECT_TRUE(Bypassed(m_Memory->effectStates[2].dsp));
    EXPECT_FALSE(Bypassed(m_Memory->effectStates[1].dsp)) << "ducking is never bypassed";

    ConstantSource a;
    a.Play(m_System, GetGroupChannelGroup(*m_Constant->Get(), *m_Memory, AudioMixerTestConstant::GroupGUID(1)));
    AdvanceBlocks(2);
    EXPECT_EQ(LastLeft(), 0.0f) << "not connected: silent";
    ASSERT_EQ(ConnectMixerOutput(*m_Memory, m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    // The fader ramps over one block and then holds its target, so the second block has a steady
    // level that can be compared closely.
    AdvanceBlocks(2);
    EXPECT_FLOAT_EQ(LastLeft(), 0.5f * m_Memory->faderStates[1].GetFloat(MixerMeterState::kTargetVolume)) << "through A's fader";
    // A's constant 0.5 reaches the master as 0.5 x 0.50106 = 0.2505, only just above the limit
    // asked for here.
    EXPECT_GT(m_Memory->meterStates[0].GetFloat(MixerMeterState::kLargestPeakHold), 0.25f) << "the master meters";

    // Silenced, A's channels are handed the "MuteGroup".
    SetGroupSilenced(*m_Constant->Get(), *m_Memory, 1, true);
    EXPECT_EQ(GetGroupChannelGroup(*m_Constant->Get(), *m_Memory, AudioMixerTestConstant::GroupGUID(1)), m_Memory->muteGroup);
    // An unknown GUID gives null and not the "MuteGroup", so a caller can tell a missing group
    // from a silenced one.
    EXPECT_EQ(GetGroupChannelGroup(*m_Constant->Get(), *m_Memory, AudioMixerGroupGUID{{9, 9, 9, 9}}), nullptr);
}

// The graphs the runtime builds, connects and silences pass the check; each break of the graph
// staged on purpose is found and named, and the next change of the graph reports it as an
// assertion where the engine checks them.
TEST_F(AudioMixerRuntimeTest, TheGroupGraphCheckFindsEachBrokenLink)
{
    LogCapture quiet;
    ASSERT_NE(Create(Standard()), nullptr);
    const AudioMixerConstant& c = *m_Constant->Get();
    ASSERT_EQ(ConnectMixerOutput(*m_Memory, m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    SetGroupSilenced(c, *m_Memory, 1, true);
    SetGroupSilenced(c, *m_Memory, 1, false);
    EXPECT_EQ(CountOccurrences(quiet.Text(), "group graph is inconsistent"), 0) << quiet.Text();
    ChannelGroup** groups = m_Memory->groupChannelGroups;
    // One case overwrites groups[2] itself, so the real pointer is kept here to put back.
    ChannelGroup* second = groups[2];
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    // The lambdas capture by reference and are called with true and then false. An ASSERT_ inside
    // one leaves only that lambda, and the validation after the call then shows that the step did
    // not happen. The rule text must match the message, group numbers included.
    const Case cases[] = {
        {"a group below its sibling", [&](bool on) { ASSERT_EQ((on ? groups[1] : groups[0])->addGroup(groups[2]), FMOD_OK); },
         "group 2 hangs below group 1 instead of its parent 0"},
        {"one channel group for two groups", [&](bool on) { groups[2] = on ? groups[1] : second; }, "group 2's channel group also serves group 1"},
        {"a silenced flag that is neither", [&](bool on) { m_Memory->silenced[2] = on ? 2 : 0; }, "group 2's silenced flag is 2"},
        {"memory of another constant", [&](bool on) { m_Memory->constant = on ? nullptr : &c; }, "made from another constant"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        core::string problem;
        // A case has to start from a sound graph, or a break left over from the one before could
        // be taken for its own.
        ASSERT_TRUE(ValidateAudioMixerGroupGraph(c, *m_Memory, problem)) << problem.c_str();
        k.breakOrRestore(true);
        EXPECT_FALSE(ValidateAudioMixerGroupGraph(c, *m_Memory, problem));
        EXPECT_NE(std::string(problem.c_str()).find(k.rule), std::string::npos) << problem.c_str();
        {
            LogCapture log;
            // Group 1 is already audible, so this call asks for nothing new; it serves to run the
            // check that goes with a change. The report is expected once where the engine checks
            // assertions and not at all elsewhere.
            SetGroupSilenced(c, *m_Memory, 1, false);
            EXPECT_EQ(CountOccurrences(log.Text(), "The audio mixer's group graph is inconsistent: "), EngineChecksAsserts() ? 1 : 0) << log.Text();
        }
        // The last restore matters as well: teardown releases the memory through these same
        // pointers.
        k.breakOrRestore(false);
        EXPECT_TRUE(ValidateAudioMixerGroupGraph(c, *m_Memory, problem)) << problem.c_str();
    }
}

TEST_F(AudioMixerRuntimeTest, ASendIntoTheSideChainDucksTheOtherGroup)
{
    TestMixerDescription d = Standard();
    d.snapshots[0].values[4] = 0.0f; // the send at full level
    ASSERT_NE(Create(d), nullptr);
    ASSERT_EQ(ConnectMixerOutput(*m_Memory, m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    const AudioMixerConstant& c = *m_Constant->Get();
    ConstantSource a, b;
    a.Play(m_System, GetGroupChannelGroup(c, *m_Memory, AudioMixerTestConstant::GroupGUID(1)));
    // Group A is measured alone first. B has nothing playing, so its open send carries silence and
    // does not duck.
    AdvanceBlocks(8);
    const float alone = LastLeft();
    EXPECT_NEAR(alone, 0.5f * 0.50106f, 1e-5f);
    b.Play(m_System, GetGroupChannelGroup(c, *m_Memory, AudioMixerTestConstant::GroupGUID(2)));
    // 60 blocks of 1024 frames are 1.28 seconds at 48000 Hz, many times the default attack of 0.1
    // seconds, so the envelope has settled.
    AdvanceBlocks(60);
    // The side chain's level 0.25 past threshold -40 dB and ratio 10: e = 2500, well past the
    // knee, so A's gain is e^((1/10 - 1) / 2); B adds its own 0.5.
    const float gain = std::pow(0.25f * 10000.0f, (0.1f - 1.0f) * 0.5f);
    // B's constant 0.5 has the power 0.25, and 0.25 x 10^4 = 2500. The gain is 2500^-0.45 =
    // 0.0296, which leaves A at about 0.0074, so the sum is near 0.507.
    EXPECT_NEAR(LastLeft(), 0.5f + alone * gain, 2e-3f);
    EXPECT_LT(LastLeft(), 0.5f + alone * 0.5f) << "ducked";
}

TEST_F(AudioMixerRuntimeTest, EffectsOfEveryTypeFollowTheirCreationRules)
{
    TestMixerDescription d = Standard();
    auto effect = [](int32_t type, uint32_t group) {
        TestMixerEffect e;
        e.type = type;
        e.group = group;
        return e;
    };
    // The numbers in these comments are positions in d.effects and return as the indices of s[]
    // below, so a new effect belongs at the end.
    d.effects.push_back(effect(1, 2));     // 3: the kit's pass-through type, with a wet level
    d.effects.back().wetLevel = 7;
    d.effects.push_back(effect(-1, 2));    // 4: another negative type: a pass-through unit
    d.effects.push_back(effect(5, 2));     // 5: a kit type this kit does not have
    d.effects.push_back(effect(1000, 2));  // 6: a plug-in nobody registered
    d.effects.push_back(effect(-3, 2));    // 7: a send to nowhere
    d.effects.push_back(effect(-3, 2));    // 8: a send into a unit without a buffer
    // Effect 3 is the pass-through unit. The index is valid, so the constant check accepts it, and
    // it is left to creation to find that there is no buffer to send into.
    d.effects.back().sendTarget = 3;
    d.effects.push_back(effect(0, 2));     // 9: names nothing
    d.effects.push_back(effect(-4, 0));    // 10: a receive on the master
    // Two effects need a buffer: the ducking unit and the receive on the master.
    d.sideChainBuffers = 2;
    d.pluginNames = {"Missing Reverb"};
    // Parameter 7 is the wet level of effect 3. Exposing it lets the end of this test move that
    // level through exposedValues[0] without a snapshot change.
    d.exposed = {7};
    LogCapture log;
    ASSERT_NE(Create(d), nullptr);
    const MixerEffectState* s = m_Memory->effectStates;
    EXPECT_NE(s[3].dsp, nullptr);
    EXPECT_NE(s[3].wetConnection, nullptr);
    EXPECT_NE(s[3].dryConnection, nullptr);
    EXPECT_EQ(s[4].dryConnection, nullptr) << "no wet level, no dry path";
    EXPECT_NE(s[4].dsp, nullptr);
    EXPECT_EQ(s[5].dsp, nullptr);
    EXPECT_EQ(s[6].dsp, nullptr);
    EXPECT_EQ(s[7].dsp, nullptr);
    EXPECT_EQ(s[8].dsp, nullptr);
    EXPECT_EQ(s[9].dsp, nullptr);
    EXPECT_NE(s[10].dsp, nullptr);
    EXPECT_NE(s[10].sideChainBuffer, nullptr);
    EXPECT_EQ(s[3].GetLevel(), 1.0f);
    EXPECT_EQ(s[5].GetLevel(), 0.0f);
    const std::string text = log.Text();
    EXPECT_EQ(CountOccurrences(text, "Could not initialise internal audio effect"), 1) << text;
    EXPECT_EQ(CountOccurrences(text, "AudioMixer: Instantiation of DSP effect of type 5 failed."), 1) << text;
    EXPECT_EQ(CountOccurrences(text, "AudioMixer: Instantiation of DSP effect of type 0 failed."), 1) << text;
    EXPECT_EQ(CountOccurrences(text, "Audio effect Missing Reverb could not be found. Check that the project contains the correct native "
                                     "audio plugin libraries and that the importer settings are set up correctly."),
              1)
        << text;
    // The two are those of types 5 and 0. The plug-in nobody registered has its own message
    // instead.
    EXPECT_EQ(CountOccurrences(text, "AudioMixer: Instantiation"), 2) << "sends to nowhere say nothing";
    EXPECT_EQ(log.CountLines("FMOD error in "), 1) << "the kit's refusal on the console";

    // The bypass rule: a kit unit whose wet level falls to -80 dB is bypassed, back when it rises;
    // the group's bypass switch bypasses kit units but never internal effects.
    EXPECT_FALSE(Bypassed(s[3].dsp));
    float* level = &m_Memory->exposedValues[0];
    *level = -80.0f;
    // A step of 0 leaves the transition where it is, yet exposed values are still read and
    // applied.
    Update(0);
    EXPECT_EQ(s[3].GetLevel(), 0.0f);
    EXPECT_TRUE(Bypassed(s[3].dsp));
    *level = -6.0f;
    Update(0);
    EXPECT_NEAR(s[3].GetLevel(), 0.50106f, 1e-5f);
    EXPECT_FALSE(Bypassed(s[3].dsp));
}

TEST_F(AudioMixerRuntimeTest, UpdatesInterpolateSnapshotsWithOverridesAndExposedValues)
{
    TestMixerDescription d = Standard();
    TestMixerSnapshot second;
    // Only parameters 0, 1 and 7 differ from the first snapshot, so the others can show that an
    // unchanged value is not marked dirty.
    second.values = {-20, 2, -6, 0, -80, -40, 10, 10};
    second.transitionType = 0;
    // Type 5 jumps at the end of the transition, and the override gives it to parameter 7 alone;
    // the rest follow the linear type 0.
    second.overrideTypes = {5};
    second.overrideIndices = {7};
    d.snapshots.push_back(second);
    d.exposed = {3};
    ASSERT_NE(Create(d, 0, 5), nullptr);
    EXPECT_EQ(m_Memory->snapshotIndex, 1u) << "the start snapshot clamped to the last";
    EXPECT_EQ(m_Memory->progress, 1.0f);
    // Created with duration 0: the targets at once (the override's step at t = 1 too).
    EXPECT_EQ(m_Memory->values[0], -20.0f);
    EXPECT_EQ(m_Memory->values[7], 10.0f);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(m_Memory->appliedValues[i], m_Memory->values[i]);
    // A transition over two seconds from snapshot 0's values.
    m_Memory->duration = 2.0f;
    m_Memory->progress = 0.0f;
    // 0.5 of 2 seconds puts the progress at 0.25: the master volume goes from 0 to a quarter of
    // -20, and the pitch from 1 to a quarter of the way to 2.
    Update(0.5f);
    EXPECT_FLOAT_EQ(m_Memory->values[0], -5.0f);
    EXPECT_FLOAT_EQ(m_Memory->values[1], 1.25f);
    EXPECT_EQ(m_Memory->values[7], 0.0f) << "the override holds until the end";
    EXPECT_TRUE(m_Memory->dirty[0]);
    EXPECT_FALSE(m_Memory->dirty[2]) << "unchanged values are not applied again";
    EXPECT_NEAR(m_Memory->meterStates[0].GetFloat(MixerMeterState::kTargetVolume), DecibelsToLinear(-5.0f), 1e-6f);
    // An exposed value replaces the snapshot's; -infinity leaves it.
    m_Memory->exposedValues[0] = -12.0f;
    Update(0.5f);
    EXPECT_EQ(m_Memory->values[3], -12.0f);
    EXPECT_TRUE(m_Memory->dirty[3]);
    m_Memory->exposedValues[0] = kMinusInfinity;
    // The progress was 0.5 and 1.5 / 2 would carry it to 1.25. It stops at 1, so the values end
    // exactly on the targets and the step override takes effect.
    Update(1.5f);
    EXPECT_EQ(m_Memory->progress, 1.0f);
    EXPECT_EQ(m_Memory->values[3], 0.0f);
    EXPECT_EQ(m_Memory->values[7], 10.0f);
    // Explicit mode goes to its own targets.
    m_Memory->explicitMode = 1;
    for (uint32_t i = 0; i < 8; ++i)
        m_Memory->targetValues[i] = m_Memory->startValues[i];
    // The other targets were just set to their start values, so only the master volume moves: a
    // quarter of the way from 0 to 4 is 1.
    m_Memory->targetValues[0] = 4.0f;
    m_Memory->progress = 0.0f;
    Update(0.5f);
    EXPECT_FLOAT_EQ(m_Memory->values[0], 1.0f);
    EXPECT_EQ(m_Memory->values[2], -6.0f);
}

TEST_F(AudioMixerRuntimeTest, AnIdleQuietMixerSuspendsAfterItsCountdownAndWakesWhenPlayedInto)
{
    ASSERT_NE(Create(Standard(), kAudioMixerSuspendEnabled), nullptr);
    ASSERT_EQ(ConnectMixerOutput(*m_Memory, m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    EXPECT_TRUE(IsMixerSuspended(*m_Memory)) << "nothing plays into a new mixer";
    ConstantSource a;
    // The source goes straight into the channel group, past the lookup by GUID, so it is left to
    // the update to notice the channel and wake the mixer.
    a.Play(m_System, m_Memory->groupChannelGroups[2]);
    Update(0, 1e-6f);
    EXPECT_FALSE(IsMixerSuspended(*m_Memory)) << "a channel wakes it";
    Update(0, 1e-6f);
    EXPECT_EQ(m_Memory->meterStates[0].GetInt(MixerMeterState::kSuspendCountdown), 48000) << "one second while it plays";
    AdvanceBlocks(4);
    a.Stop();
    // Under a second of quiet: still running.
    for (int i = 0; i < 40; ++i)
    {
        // The countdown runs in frames as audio is processed, and the update then decides on it,
        // so both calls are needed in this order.
        AdvanceBlocks(1);
        Update(1024.0f / 48000.0f, 1e-6f);
    }
    // 40 blocks are 40960 frames, and 45056 with the four played before the stop: both short of
    // the 48000 of the countdown. The ten blocks that follow carry the quiet stretch alone to
    // 51200, past it.
    EXPECT_FALSE(IsMixerSuspended(*m_Memory));
    EXPECT_GT(m_Memory->meterStates[0].GetInt(MixerMeterState::kSuspendCountdown), 0);
    for (int i = 0; i < 10; ++i)
    {
        AdvanceBlocks(1);
        Update(1024.0f / 48000.0f, 1e-6f);
    }
    EXPECT_TRUE(IsMixerSuspended(*m_Memory)) << "a second without channels and quiet";
    EXPECT_EQ(m_Memory->meterStates[0].GetInt(MixerMeterState::kSuspendCountdown), -1);
    ConstantSource again;
    // This time the source plays into group 1 instead of group 2, so waking does not hang on one
    // particular group.
    again.Play(m_System, m_Memory->groupChannelGroups[1]);
    Update(0, 1e-6f);
    EXPECT_FALSE(IsMixerSuspended(*m_Memory));
}
