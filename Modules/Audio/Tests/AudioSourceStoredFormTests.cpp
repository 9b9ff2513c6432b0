// The audio source's stored form: version 4 under its names in every kind and both byte orders,
// version 1's rolloff turned into curve keys, version 2's world-distance curves scaled (and left
// alone when the stored maximum distance is 0), the consistency check's clamps, and the fix-up
// that keeps an old 2D sound 2D.
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

namespace
{
// Owns one source that belongs to no game object here. The destructor deletes it on any way out of
// the block, including the early return of a failed ASSERT, so a test may hold several at once
// without cleanup code.
struct SourceScope
{
    AudioSource* source = CreateObject<AudioSource>();
    ~SourceScope() { DeleteObject(source); }
};

// Byte offsets of the version-4 binary form (after the behaviour's 16 bytes).
constexpr size_t kVolumeAt = 44, kPitchAt = 48, kPriorityAt = 56, kMinDistanceAt = 64, kMaxDistanceAt = 68;

// Overwrites four bytes at a byte offset, in the machine's own byte order. memcpy is used because
// a float may not be written through a cast pointer into a byte buffer. The caller must make sure
// that at + 4 lies within the vector, as nothing is checked here.
void PokeFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

float PeekFloat(const std::vector<uint8_t>& bytes, size_t at)
{
    float value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Replaces the curve's whole key list rather than adding to it, so the keys that construction or a
// reset left behind do not mix with the given ones.
void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.Assign(keys.begin(), keys.end());
}

// The version-4 form in the other byte order: the three references' 64-bit path IDs, the flag
// bytes as they are, every other value (curve counts and keys included) a 32-bit word.
std::vector<uint8_t> OtherByteOrder(std::vector<uint8_t> bytes)
{
    // Reverses size bytes in place, starting at the given offset. The casts are there because
    // iterator arithmetic takes a signed distance.
    auto flip = [&](size_t at, size_t size) { std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + size)); };
    // The walk relies on fixed offsets. A reference is a 4-byte file ID followed by an 8-byte path
    // ID, so the references at 0, 16 and 28 put their path IDs at 4, 20 and 32. A field added or
    // moved in the stored form shifts these numbers, and they must then follow.
    for (size_t at = 0; at < bytes.size();)
    {
        if (at == 4 || at == 20 || at == 32)
        {
            // A path ID has to be turned as one 8-byte value. Turned as two words, its halves
            // would stay in the old order and the number read back would be wrong.
            flip(at, 8);
            at += 8;
        }
        else if (at == 12 || at == 40 || at == 52 || at == 80)
            at += 4;
        else
        {
            // The words skipped above hold single-byte flags with their padding. Reversing 01 00
            // 00 00 would move a set flag into the last byte of its word, where another flag or
            // padding belongs. From offset 84 on there are curves alone, whose values are 32-bit
            // words.
            flip(at, 4);
            at += 4;
        }
    }
    return bytes;
}
}

// Walks the children of the stored root side by side with a table of names and types, so a
// renamed, retyped, reordered or missing field fails at its own row. The second half then reads
// the bytes at fixed offsets, which ties the layout to the names.
TEST(AudioSourceStoredForm, VersionFourHoldsEveryFieldInOrderUnderItsName)
{
    SourceScope scope;
    const StoredData stored = StoreObject(*scope.source);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 4);
    struct Field
    {
        const char* name;
        const char* type;
    } const fields[] = {{"m_GameObject", "PPtr<GameObject>"},
                        {"m_Enabled", "UInt8"},
                        {"OutputAudioMixerGroup", "PPtr<AudioMixerGroup>"},
                        {"m_audioClip", "PPtr<AudioClip>"},
                        {"m_PlayOnAwake", "bool"},
                        {"m_Volume", "float"},
                        {"m_Pitch", "float"},
                        {"Loop", "bool"},
                        {"Mute", "bool"},
                        {"Spatialize", "bool"},
                        {"SpatializePostEffects", "bool"},
                        {"Priority", "int"},
                        {"DopplerLevel", "float"},
                        {"MinDistance", "float"},
                        {"MaxDistance", "float"},
                        {"Pan2D", "float"},
                        {"rolloffMode", "int"},
                        {"BypassEffects", "bool"},
                        {"BypassListenerEffects", "bool"},
                        {"BypassReverbZones", "bool"},
                        {"rolloffCustomCurve", "AnimationCurve"},
                        {"panLevelCustomCurve", "AnimationCurve"},
                        {"spreadCustomCurve", "AnimationCurve"},
                        {"reverbZoneMixCustomCurve", "AnimationCurve"}};
    TypeTreeCursor node = stored.tree.Root().FirstChild();
    for (const Field& field : fields)
    {
        // Fatal, so that a tree with too few fields ends the test here instead of asking an empty
        // cursor for its name.
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.Name(), field.name);
        EXPECT_STREQ(node.Type(), field.type) << field.name;
        node = node.NextSibling();
    }
    // The cursor must be used up after the last row. A field added to the stored form without a
    // row in the table fails here.
    EXPECT_TRUE(node.IsNull());
    for (const char* child : {"OutputAudioMixerGroup.m_FileID", "OutputAudioMixerGroup.m_PathID", "rolloffCustomCurve.m_Curve",
                              "rolloffCustomCurve.m_PreInfinity", "rolloffCustomCurve.m_PostInfinity", "rolloffCustomCurve.m_RotationOrder"})
        EXPECT_FALSE(stored.tree.Root().FindChildByPath(child).IsNull()) << child;

    // The construction defaults as laid out, the alignments included.
    const std::vector<uint8_t>& b = stored.bytes;
    ASSERT_GE(b.size(), 84u);
    // The behaviour's 16 bytes and two references of 12 bytes each put this flag at 16 + 24 = 40.
    // It is one byte padded to a word, which is why the volume follows at 44 and not at 41.
    EXPECT_EQ(b[40], 1) << "play on awake";
    EXPECT_EQ(PeekFloat(b, kVolumeAt), 1.0f);
    EXPECT_EQ(PeekFloat(b, kPitchAt), 1.0f);
    // Four one-byte flags share this word, so one comparison with 0 covers them together. The word
    // at 80 works alike, with three bypass flags and a byte of padding.
    EXPECT_EQ(PeekInt32(b, 52), 0) << "loop, mute and the spatializer flags";
    EXPECT_EQ(PeekInt32(b, kPriorityAt), 128);
    EXPECT_EQ(PeekFloat(b, 60), 1.0f) << "Doppler level";
    EXPECT_EQ(PeekFloat(b, kMinDistanceAt), 1.0f);
    EXPECT_EQ(PeekFloat(b, kMaxDistanceAt), 500.0f);
    EXPECT_EQ(PeekFloat(b, 72), 0.0f) << "pan";
    EXPECT_EQ(PeekInt32(b, 76), 0) << "logarithmic";
    EXPECT_EQ(PeekInt32(b, 80), 0) << "no bypass";
    EXPECT_EQ(PeekInt32(b, 84), 0) << "construction leaves the rolloff curve without keys";
}

// The two starting states differ on purpose of the checks below: construction leaves the rolloff
// curve empty and the pan level at 1, while a reset gives a falling rolloff from 1 at time 0 to 0
// at time 1 and a pan level of 0. Tests that need a 3D or a 2D source pick between them.
TEST(AudioSourceStoredForm, ConstructionAndResetGiveTheirOwnCurves)
{
    SourceScope scope;
    AudioSource& source = *scope.source;
    EXPECT_EQ(source.GetRolloffCurve().GetKeyCount(), 0);
    ASSERT_EQ(source.GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 1.0f) << "3D after construction";
    source.Reset();
    ASSERT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).time, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).value, 0.0f);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 0.0f) << "2D after a reset";
    EXPECT_EQ(source.GetSpreadCurve().GetKey(0).value, 0.0f);
    EXPECT_EQ(source.GetReverbZoneMixCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(0).inWeight, 1.0f / 3.0f);
}

// The values set here differ from the defaults, for example volume 0.25 against 1 and priority 7
// against 128, so a field that a read skips shows up as its default. They are stored bit for bit,
// which is why exact comparison of floats is right.
TEST(AudioSourceStoredForm, ChangedValuesComeBackThroughEveryKindInBothByteOrders)
{
    SourceScope scope;
    AudioSource& source = *scope.source;
    source.Reset();
    source.SetVolume(0.25f);
    source.SetPlayOnAwake(false);
    source.SetLoop(true);
    source.SetMute(true);
    source.SetPriority(7);
    source.SetDopplerLevel(2.5f);
    source.SetMinDistance(2.0f);
    source.SetMaxDistance(40.0f);
    source.SetPan2D(-0.5f);
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    // BypassEffects stays false while its two neighbours are set. The three flags lie in adjacent
    // bytes, so a read that is off by one byte gives a different pattern and fails.
    source.SetBypassListenerEffects(true);
    source.SetBypassReverbZones(true);
    SetKeys(source.GetRolloffCurve(), {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 0.25f), Keyframe(1.0f, 0.0f)});
    SetKeys(source.GetSpreadCurve(), {Keyframe(0.0f, 0.5f)});
    const StoredData stored = StoreObject(source);

    // An ASSERT inside the lambda leaves the lambda alone, not the test. It keeps GetKey(1) from
    // being asked of a curve with too few keys, and the other ways of reading are still checked
    // afterwards.
    auto check = [](AudioSource& read, const char* how) {
        EXPECT_EQ(read.GetVolume(), 0.25f) << how;
        EXPECT_FALSE(read.GetPlayOnAwake()) << how;
        EXPECT_TRUE(read.GetLoop()) << how;
        EXPECT_TRUE(read.GetMute()) << how;
        EXPECT_EQ(read.GetPriority(), 7) << how;
        EXPECT_EQ(read.GetDopplerLevel(), 2.5f) << how;
        EXPECT_EQ(read.GetMinDistance(), 2.0f) << how;
        EXPECT_EQ(read.GetMaxDistance(), 40.0f) << how;
        EXPECT_EQ(read.GetPan2D(), -0.5f) << how;
        EXPECT_EQ(read.GetRolloffMode(), AudioSource::kRolloffLinear) << how;
        EXPECT_FALSE(read.GetBypassEffects()) << how;
        EXPECT_TRUE(read.GetBypassListenerEffects()) << how;
        EXPECT_TRUE(read.GetBypassReverbZones()) << how;
        ASSERT_EQ(read.GetRolloffCurve().GetKeyCount(), 3) << how;
        EXPECT_EQ(read.GetRolloffCurve().GetKey(1).time, 0.5f) << how;
        EXPECT_EQ(read.GetSpreadCurve().GetKey(0).value, 0.5f) << how;
    };
    // Each way of reading gets a fresh source. With a shared one, values left by an earlier read
    // would hide a later read that does nothing.
    SourceScope binary;
    ReadObjectBytes(*binary.source, stored.bytes);
    check(*binary.source, "binary");
    SourceScope tolerant;
    ASSERT_TRUE(ReadObjectTolerantly(*tolerant.source, stored));
    check(*tolerant.source, "tolerant");
    SourceScope swapped;
    // The type tree is the same as before. Just the bytes are turned, and the flag tells the
    // reader to turn them back.
    ASSERT_TRUE(ReadObjectTolerantly(*swapped.source, StoredData{stored.tree, OtherByteOrder(stored.bytes)}, kTransferSwapBytes));
    check(*swapped.source, "tolerant, swapped");
}

// Version 1 stored a volume range and a rolloff factor instead of curves: they become the keys
// of a custom rolloff curve over world distance, v(d) = clamp(volume / ((d - 1) r + 1)).
TEST(AudioSourceStoredForm, VersionOneTurnsTheOldRolloffIntoCurveKeys)
{
    // Old data is made from a current object: the bytes stay as version 4 wrote them, while the
    // tree gets version 1 and the old names. This works because each renamed field is a float in
    // both forms and keeps its place.
    SourceScope scope;
    AudioSource& old = *scope.source;
    old.SetVolume(1.0f);
    old.SetDopplerLevel(2.0f); // stored as the rolloff factor
    old.SetMinDistance(0.1f);  // as the minimum volume
    old.SetMaxDistance(0.9f);  // as the maximum volume
    StoredData stored = StoreObject(old);
    stored.tree.GetNode(stored.tree.Root()).m_Version = 1;
    stored.tree.SetName(stored.tree.Root().FindChildByPath("DopplerLevel"), "m_RolloffFactor");
    stored.tree.SetName(stored.tree.Root().FindChildByPath("MinDistance"), "m_MinVolume");
    stored.tree.SetName(stored.tree.Root().FindChildByPath("MaxDistance"), "m_MaxVolume");

    SourceScope copy;
    AudioSource& read = *copy.source;
    ASSERT_TRUE(ReadObjectTolerantly(read, stored));
    EXPECT_EQ(read.GetRolloffMode(), AudioSource::kRolloffCustom);
    // The renamed tree holds no MaxDistance, so the reading source keeps the 500 from its
    // construction. The 0.9 stored in that place must arrive as the maximum volume instead.
    EXPECT_EQ(read.GetMaxDistance(), 500.0f) << "no other field is read";
    const AnimationCurve& curve = read.GetRolloffCurve();
    // 0, then 0.1 doubling while below 500 (thirteen times), then 500.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).value, 0.9f) << "a denominator of -1 counts as no rolloff, capped by the maximum";
    // The doubling keys are 0.1 * 2^k for k = 0 to 12. Key 0 is distance 0, so key 13 has k = 12
    // and lies at 409.6. Doubled once more it would be 819.2, past 500, so the end key follows.
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
    EXPECT_EQ(curve.GetKey(14).time, 500.0f);
    // At 500 with r = 2 the formula gives 1 / 999, far below the minimum volume of 0.1. Its
    // neighbours are raised to 0.1 as well, so the difference between them, and with it the slope,
    // is exactly 0.
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 0.1f) << "held at the minimum volume";
    EXPECT_EQ(curve.GetKey(14).inSlope, 0.0f);
    // d = 1.6: v = 1 / 2.2; slopes over a tenth of d on each side.
    const Keyframe& key = curve.GetKey(5);
    EXPECT_FLOAT_EQ(key.time, 1.6f);
    EXPECT_NEAR(key.value, 1.0f / 2.2f, 1e-6f);
    // The step is 0.16. At 1.44 the denominator is 0.44 * 2 + 1 = 1.88, and at 1.76 it is 0.76 * 2
    // + 1 = 2.52. Both volumes lie between 0.1 and 0.9, so no clamp bends the slopes: about -0.48
    // on the left and -0.36 on the right.
    EXPECT_NEAR(key.inSlope, (1.0f / 2.2f - 1.0f / 1.88f) / 0.16f, 1e-4f);
    EXPECT_NEAR(key.outSlope, (1.0f / 2.52f - 1.0f / 2.2f) / 0.16f, 1e-4f);
}

// Version 2 kept key times as world distances. With a maximum of 100, the key at 50 moves to 50 /
// 100 = 0.5. With a maximum of 0 there is nothing to divide by, so the key stays at 50.
TEST(AudioSourceStoredForm, VersionTwoScalesTheDistanceCurvesUnlessTheMaximumIsZero)
{
    struct Case
    {
        const char* what;
        float maxDistance;
        float expectedTime;
        float expectedMaxAfterCheck;
    } const cases[] = {
        {"scaled by 1 / 100", 100.0f, 0.5f, 100.0f},
        {"a stored maximum of 0 keeps the times", 0.0f, 50.0f, 1.000001f},
    };
    for (const Case& c : cases)
    {
        SourceScope scope;
        AudioSource& old = *scope.source;
        old.Reset();
        old.SetMaxDistance(c.maxDistance);
        SetKeys(old.GetRolloffCurve(), {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.5f)});
        SetKeys(old.GetPanLevelCurve(), {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.0f)});
        SetKeys(old.GetReverbZoneMixCurve(), {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.0f)});
        StoredData stored = StoreObject(old);
        // The version number alone selects the conversion here, since the field names are those of
        // the current form.
        stored.tree.GetNode(stored.tree.Root()).m_Version = 2;

        SourceScope copy;
        AudioSource& read = *copy.source;
        ASSERT_TRUE(ReadObjectTolerantly(read, stored));
        EXPECT_FLOAT_EQ(read.GetRolloffCurve().GetKey(1).time, c.expectedTime) << c.what;
        EXPECT_FLOAT_EQ(read.GetPanLevelCurve().GetKey(1).time, c.expectedTime) << c.what;
        EXPECT_EQ(read.GetReverbZoneMixCurve().GetKey(1).time, 50.0f) << c.what << ": the reverb mix is not scaled";
        // Slopes change along with the times, so a scale taken from a maximum of 0 would show here
        // as an infinite or NaN slope even if the times looked right.
        EXPECT_TRUE(std::isfinite(read.GetRolloffCurve().GetKey(1).inSlope)) << c.what;
        read.CheckConsistency();
        // The times are compared before the consistency check runs, because the check replaces the
        // maximum: 0 is below the minimum distance of 1 and becomes 1.000001.
        EXPECT_FLOAT_EQ(read.GetMaxDistance(), c.expectedMaxAfterCheck) << c.what;
    }
}

// Each row gives the raw inputs first and the expected results after them, in the same order. The
// ranges they show are volume 0 to 1, pitch -3 to 3, priority 0 to 256, reverb mix up to 1.1 and
// rolloff up to 1.
TEST(AudioSourceConsistency, StoredValuesAreBroughtIntoRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float volume, pitch;
        int32_t priority;
        float minDistance, maxDistance;
        float reverbKey, rolloffKey;
        float expectedVolume, expectedPitch;
        int32_t expectedPriority;
        float expectedMin, expectedMax, expectedReverb, expectedRolloff;
    } const cases[] = {
        {"in range", 0.5f, 1.5f, 10, 1.0f, 20.0f, 0.5f, 0.5f, 0.5f, 1.5f, 10, 1.0f, 20.0f, 0.5f, 0.5f},
        {"volume above", 1.5f, 1.0f, 128, 1.0f, 500.0f, 1.0f, 1.0f, 1.0f, 1.0f, 128, 1.0f, 500.0f, 1.0f, 1.0f},
        {"volume below, pitch above", -2.0f, 5.0f, 128, 1.0f, 500.0f, 1.0f, 1.0f, 0.0f, 3.0f, 128, 1.0f, 500.0f, 1.0f, 1.0f},
        {"volume NaN, pitch below", nan, -4.0f, 128, 1.0f, 500.0f, 1.0f, 1.0f, 0.0f, -3.0f, 128, 1.0f, 500.0f, 1.0f, 1.0f},
        {"priority above", 1.0f, 1.0f, 300, 1.0f, 500.0f, 1.0f, 1.0f, 1.0f, 1.0f, 256, 1.0f, 500.0f, 1.0f, 1.0f},
        {"priority below, negative minimum", 1.0f, 1.0f, -5, -1.0f, 500.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0f, 500.0f, 1.0f, 1.0f},
        {"maximum below the minimum", 1.0f, 1.0f, 128, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 128, 1.0f, 1.000001f, 1.0f, 1.0f},
        {"reverb mix key of 2, rolloff key of 1.5", 1.0f, 1.0f, 128, 1.0f, 500.0f, 2.0f, 1.5f, 1.0f, 1.0f, 128, 1.0f, 500.0f, 1.1f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SourceScope scope;
        AudioSource& source = *scope.source;
        source.SetPriority(c.priority);
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        SetKeys(source.GetReverbZoneMixCurve(), {Keyframe(0.0f, c.reverbKey)});
        SetKeys(source.GetRolloffCurve(), {Keyframe(0.0f, c.rolloffKey)});
        // The setters clamp: the raw values go in through the stored form.
        std::vector<uint8_t> bytes = WriteObjectBytes(source);
        // Volume and pitch lie before the curves, so their offsets hold whatever number of keys
        // was set above. Patching a field behind the curves would need the key counts.
        PokeFloat(bytes, kVolumeAt, c.volume);
        PokeFloat(bytes, kPitchAt, c.pitch);
        ReadObjectBytes(source, bytes);
        source.CheckConsistency();
        // An exact comparison also proves that the NaN is gone, since a NaN compares unequal to
        // any number, itself included.
        EXPECT_EQ(source.GetVolume(), c.expectedVolume) << c.what;
        EXPECT_EQ(source.GetPitch(), c.expectedPitch) << c.what;
        EXPECT_EQ(source.GetPriority(), c.expectedPriority) << c.what;
        EXPECT_EQ(source.GetMinDistance(), c.expectedMin) << c.what;
        // A maximum below the minimum is lifted to just above it: 0.5 with a minimum of 1 becomes
        // 1.000001. The two never end up equal in that row, which keeps their difference usable as
        // a divisor.
        EXPECT_FLOAT_EQ(source.GetMaxDistance(), c.expectedMax) << c.what;
        EXPECT_FLOAT_EQ(source.GetReverbZoneMixCurve().GetKey(0).value, c.expectedReverb) << c.what;
        EXPECT_EQ(source.GetRolloffCurve().GetKey(0).value, c.expectedRolloff) << c.what;
    }

    // Curves without keys get their defaults.
    SourceScope empty;
    // The four curves are emptied first, so what is found afterwards comes from the check. The
    // results match those of a reset, which means that a source with no pan level keys becomes 2D.
    AudioSource& source = *empty.source;
    for (AnimationCurve* curve : {&source.GetRolloffCurve(), &source.GetPanLevelCurve(), &source.GetSpreadCurve(), &source.GetReverbZoneMixCurve()})
        curve->Assign(nullptr, nullptr);
    source.CheckConsistency();
    EXPECT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 0.0f);
    EXPECT_EQ(source.GetSpreadCurve().GetKey(0).value, 0.0f);
    EXPECT_EQ(source.GetReverbZoneMixCurve().GetKey(0).value, 1.0f);
}

// An old sound whose clip is not a 3D one stays 2D and dry; current data and 3D clips keep theirs.
TEST(AudioSourceConsistency, AnOldTwoDimensionalSoundStaysTwoDimensional)
{
    // The outcome depends on the stored version and the clip together. In the table, the pan level
    // and the reverb mix fall from 1 to 0 just where the version is 3 and the clip is not 3D.
    struct Case
    {
        const char* what;
        int storedVersion;
        bool legacy3D;
        float expectedPan, expectedReverb;
    } const cases[] = {
        {"version 3, 2D clip", 3, false, 0.0f, 0.0f},
        {"version 3, 3D clip", 3, true, 1.0f, 1.0f},
        {"version 4, 2D clip", 4, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = CreateObject<AudioClip>();
        clip->SetLegacy3DForTests(c.legacy3D);
        SourceScope scope;
        StoredData stored = StoreObject(*scope.source); // construction: pan level 1, reverb mix 1
        stored.tree.GetNode(stored.tree.Root()).m_Version = c.storedVersion;
        SourceScope copy;
        ASSERT_TRUE(ReadObjectTolerantly(*copy.source, stored));
        copy.source->SetAudioClip(clip); // an unsaved clip has no stored reference
        // Runs after the clip is set, because the fix-up looks at the clip's 3D flag. The version
        // has to be remembered from the read until this call.
        copy.source->CheckConsistency();
        EXPECT_EQ(copy.source->GetPanLevelCurve().GetKey(0).value, c.expectedPan) << c.what;
        EXPECT_EQ(copy.source->GetReverbZoneMixCurve().GetKey(0).value, c.expectedReverb) << c.what;
        DeleteObject(clip);
    }
}
