/*
 * Checks how float, vector, rotation and object reference curves are classified and packed into a
 * muscle clip constant. Small factories make curves and bindings from literal keys, and the Add
 * functions hand them to a MuscleClipBuilder. PrepareMuscleClip has to accept the builder before
 * BuildMuscleClip fills the bindings and returns the constant; BuiltClip runs these two steps in
 * that order and keeps the allocator beside the result. The tests then look at the constant from
 * two sides: raw stream words and counts, and sampled values compared with the source curves.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/MuscleClipBuilder.h"
#include "Runtime/Animation/Tests/Support/HandBuiltClips.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace MuscleClipBuilderTests
{
namespace anim = Morvane::animation;

// Lowest finite float, expected as the time of a stream's leading key. Sample times before the
// first real key, such as -1, still fall after it.
constexpr float kLowest = -std::numeric_limits<float>::max();

AnimationCurve FloatCurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// Both sides of the key get the same slope. Passing INFINITY makes it a stepped key, which the
// classification table uses.
Keyframe SlopedKey(float time, float value, float slope)
{
    Keyframe key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

AnimationCurveQuat QuaternionCurveOf(std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    AnimationCurveQuat curve;
    for (const auto& key : keys)
        curve.AddKey(KeyframeTpl<Quaternionf>(key.first, key.second));
    return curve;
}

// The attribute is the length of the name, not a hash, so expectations can use small numbers: "c"
// gives 1, "ss" gives 2 and "dense" gives 5. Path and type are fixed, so two names of equal length
// in one test would give identical bindings.
GenericBinding FloatBinding(const char* attribute)
{
    GenericBinding binding;
    binding.path = 7;
    binding.attribute = uint32_t(std::strlen(attribute));
    binding.typeID = 114;
    return binding;
}

// The muscle index goes straight into the attribute, and the Animator type together with the
// custom type marks it as a muscle. The index also selects the slot of m_IndexArray that the
// layout test reads.
GenericBinding MuscleBinding(uint32_t index)
{
    GenericBinding binding;
    binding.attribute = index;
    binding.typeID = Animator::GetTypeStatic()->persistentTypeID;
    binding.customType = kMuscleBindingCustomType;
    return binding;
}

TEST(MuscleClipBuilder, ClassificationFollowsValuesSlopesAndSizes)
{
    struct Case
    {
        const char* what;
        AnimationCurve curve;
        bool highQuality;
        MuscleClipCurveKind kind;
    };
    std::vector<Keyframe> fiveKeys;
    // At 30 frames a second a frame lasts about 0.033 s: keys 0.25 s apart are 7.5 frames apart,
    // while keys 0.01 s apart fall within one frame. The same five keys are dense in normal
    // quality and streamed in high quality, and one infinite slope among them is enough to stream
    // them in normal quality too. An infinite key time makes a curve unusable; a NaN value does
    // not.
    const Case cases[] = {
        {"three equal keys", FloatCurveOf({Keyframe(0, 2), Keyframe(0.5f, 2), Keyframe(1, 2)}), true, kClipCurveConstant},
        {"one sloped key", FloatCurveOf({Keyframe(0, 2), SlopedKey(0.5f, 2, 0.1f), Keyframe(1, 2)}), true, kClipCurveStreamed},
        {"two keys over a second", FloatCurveOf({Keyframe(0, 0), Keyframe(1, 1)}), false, kClipCurveStreamed},
        {"five keys a quarter apart", FloatCurveOf({Keyframe(0, 0), Keyframe(0.25f, 1), Keyframe(0.5f, 0), Keyframe(0.75f, 1), Keyframe(1, 0)}), false,
         kClipCurveDense},
        {"five keys in high quality", FloatCurveOf({Keyframe(0, 0), Keyframe(0.25f, 1), Keyframe(0.5f, 0), Keyframe(0.75f, 1), Keyframe(1, 0)}), true,
         kClipCurveStreamed},
        {"keys closer than a frame",
         FloatCurveOf({Keyframe(0, 0), Keyframe(0.01f, 1), Keyframe(0.02f, 0), Keyframe(0.03f, 1), Keyframe(0.04f, 0), Keyframe(0.05f, 1)}), false,
         kClipCurveStreamed},
        {"a stepped later key", FloatCurveOf({Keyframe(0, 0), Keyframe(0.25f, 1), SlopedKey(0.5f, 0, INFINITY), Keyframe(0.75f, 1), Keyframe(1, 0)}),
         false, kClipCurveStreamed},
        {"a single sloped key", FloatCurveOf({SlopedKey(0, 1, 1)}), false, kClipCurveDense},
        {"no keys", AnimationCurve(), false, kClipCurveUnusable},
        {"an infinite end", FloatCurveOf({Keyframe(0, 0), Keyframe(INFINITY, 1)}), false, kClipCurveUnusable},
        {"a non-finite constant", FloatCurveOf({Keyframe(0, NAN)}), false, kClipCurveDense},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyFloatCurve(c.curve, 30.0f, c.highQuality), c.kind) << c.what;

    // A rotation whose keys alternate between q and -q is one rotation held.
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f), minusQ(0.0f, -0.6f, 0.0f, -0.8f);
    // Comparing raw components would see movement here, since every component of q changes sign at
    // 0.5 s. Both are unit quaternions (0.36 + 0.64 = 1), so only the sign differs.
    EXPECT_EQ(ClassifyQuaternionCurve(QuaternionCurveOf({{0.0f, q}, {0.5f, minusQ}, {1.0f, q}}), 30.0f, true), kClipCurveConstant);
    EXPECT_EQ(ClassifyQuaternionCurve(QuaternionCurveOf({{0.0f, q}, {1.0f, Quaternionf(0, 0, 0, 1)}}), 30.0f, true), kClipCurveStreamed);
}

// Holds a built constant together with the allocator and bindings given to BuildMuscleClip, so
// they last as long as the test inspects it. The accessors dereference the constant, so Build has
// to succeed first.
struct BuiltClip
{
    Morvane::memory::ChainedAllocator allocator{4096, kMemAnimation};
    AnimationClipBindingConstant bindings;
    anim::ClipMuscleConstant* constant = nullptr;

    const anim::Clip& clip() const { return *constant->m_Clip.Get(); }
    // Returns void because the ASSERT macros leave the enclosing function with a plain return.
    void Build(MuscleClipBuilder& builder)
    {
        ASSERT_TRUE(PrepareMuscleClip(builder));
        constant = BuildMuscleClip(builder, bindings, allocator);
        ASSERT_NE(constant, nullptr);
    }
    // Copies the stream into a vector so that tests can walk it by index with a known end.
    std::vector<uint32_t> Words() const
    {
        const anim::StreamedClip& s = clip().m_StreamedClip;
        return std::vector<uint32_t>(s.data.Get(), s.data.Get() + s.dataSize);
    }
    std::vector<float> Sample(float time) const { return ClipTestSupport::SampleOnce(clip(), time); }
};

// Stream words are unsigned integers, and a key's time is stored as the bits of a float. Copying
// the bytes recovers it without breaking aliasing rules.
float WordFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// The key times of a stream, in order.
std::vector<float> KeyTimes(const std::vector<uint32_t>& words)
{
    std::vector<float> times;
    // A key is its time, its entry count and then five words per entry. With one entry the next
    // key starts 2 + 5 = 7 words on; with none, 2 words on. Testing w + 1 keeps both header words
    // in range.
    for (size_t w = 0; w + 1 < words.size(); w += 2 + 5 * size_t(words[w + 1]))
        times.push_back(WordFloat(words[w]));
    return times;
}

TEST(MuscleClipBuilder, AStreamHoldsALeadingKeyEachSegmentAndTheTerminatingKey)
{
    const AnimationCurve curve = FloatCurveOf({SlopedKey(0, 1, 2), SlopedKey(1, 3, 0)});
    MuscleClipBuilder builder;
    builder.startTime = 0;
    builder.stopTime = 1;
    AddFloatCurve(curve, FloatBinding("a"), builder, true);
    BuiltClip built;
    built.Build(builder);
    const std::vector<uint32_t> words = built.Words();
    // The leading key precedes the curve's own two keys, and an infinite time closes the stream.
    // The comparison is exact because key times are carried over, not computed.
    EXPECT_EQ(KeyTimes(words), (std::vector<float>{kLowest, 0.0f, 1.0f, INFINITY}));
    // The closing key has no entries, so its count is the last word of the stream.
    EXPECT_EQ(words.back(), 0u);
    EXPECT_EQ(built.clip().m_StreamedClip.curveCount, 1u);
    // Every finite time has the curve's own value.
    AnimationCurve reference = curve;
    // Times outside the keys are included: -1 has to give the first value, 1, and 4 the last, 3.
    for (float t : {-1.0f, 0.0f, 0.1f, 0.37f, 0.5f, 0.99f, 1.0f, 4.0f})
        EXPECT_NEAR(built.Sample(t)[0], reference.EvaluateClamp(t), 1e-5f) << t;
}

TEST(MuscleClipBuilder, StoresAreLaidOutStreamedDenseConstantAndByKind)
{
    const AnimationCurve constantCurve = FloatCurveOf({Keyframe(0, 5), Keyframe(1, 5)});
    const AnimationCurve denseCurve = FloatCurveOf({Keyframe(0, 0), Keyframe(0.25f, 1), Keyframe(0.5f, 0), Keyframe(0.75f, 1), Keyframe(1, 0)});
    const AnimationCurve streamedCurve = FloatCurveOf({Keyframe(0, 0), Keyframe(1, 1)});
    AnimationCurveVec3 position;
    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)));
    const AnimationCurveQuat rotation = QuaternionCurveOf({{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 0.6f, 0, 0.8f)}});

    MuscleClipBuilder builder;
    builder.startTime = 0;
    builder.stopTime = 1;
    // Curves go in with the constant first and the position near the end, so an output that merely
    // kept insertion order would fail the checks below.
    AddFloatCurve(constantCurve, FloatBinding("c"), builder, false);
    AddFloatCurve(denseCurve, FloatBinding("dense"), builder, false);
    AddFloatCurve(streamedCurve, FloatBinding("ss"), builder, false);
    AddQuaternionCurve(rotation, core::string("Child"), builder, false);
    AddPositionCurve(position, core::string(""), builder, false);
    AddFloatCurve(denseCurve, MuscleBinding(60), builder, false);
    // An attribute beyond the 200-entry table writes no entry.
    AddFloatCurve(denseCurve, MuscleBinding(200), builder, false);
    BuiltClip built;
    built.Build(builder);

    // Streamed: position (0-2), rotation (3-6), float (7); dense: three floats; constant: one.
    EXPECT_EQ(built.clip().m_StreamedClip.curveCount, 8u);
    // The dense store takes columns 8 to 10: "dense", muscle 60 and muscle 200. The last has a
    // column and a binding although it has no index entry. The constant follows at column 11.
    EXPECT_EQ(built.clip().m_DenseClip.m_CurveCount, 3u);
    EXPECT_EQ(built.clip().m_ConstantClip.curveCount, 1u);
    // One second at 30 frames a second is 30 intervals, and the frame at the stop time makes 31.
    EXPECT_EQ(built.clip().m_DenseClip.m_FrameCount, 31);
    EXPECT_EQ(built.constant->m_IndexArray[60], 9);
    for (int32_t i = 0; i < 200; ++i)
        EXPECT_EQ(built.constant->m_IndexArray[i], i == 60 ? 9 : -1) << i;
    const dynamic_array<GenericBinding>& b = built.bindings.genericBindings;
    // Bindings count curves, not floats: the position has one binding for three values and the
    // rotation one for four. That is why 7 bindings go with 12 values.
    ASSERT_EQ(b.size(), 7u);
    // In output order, whatever order the curves came in.
    EXPECT_EQ(b[0].attribute, uint32_t(kTransformBindingPosition));
    EXPECT_EQ(b[0].path, 0u);
    EXPECT_EQ(b[1].attribute, uint32_t(kTransformBindingQuaternion));
    EXPECT_EQ(b[1].typeID, Transform::GetTypeStatic()->persistentTypeID);
    EXPECT_EQ(b[2].attribute, 2u);
    EXPECT_EQ(b[3].attribute, 5u);
    EXPECT_EQ(b[4].attribute, 60u);
    EXPECT_EQ(b[6].attribute, 1u);
    EXPECT_EQ(built.constant->m_ValueArrayCount, 12u);

    // Streamed values follow their curves, dense ones their frames, the constant exactly.
    AnimationCurveVec3 positionReference = position;
    AnimationCurve denseReference = denseCurve;
    AnimationCurve streamedReference = streamedCurve;
    for (float t : {0.0f, 0.2f, 1.0f / 3.0f, 0.5f, 0.9f})
    {
        const std::vector<float> values = built.Sample(t);
        const Vector3f p = positionReference.EvaluateClamp(t);
        EXPECT_NEAR(values[0], p.x, 1e-5f) << t;
        EXPECT_NEAR(values[2], p.z, 1e-5f) << t;
        EXPECT_NEAR(values[7], streamedReference.EvaluateClamp(t), 1e-5f) << t;
        // A dense value lies on the straight line between its two neighbouring frames, not on the
        // curve itself. The key at 0.25 s falls at frame 7.5, so its peak is not sampled, and the
        // expected value has to be rebuilt from frames k and k + 1.
        const float frame = t * 30.0f;
        const int32_t k = int32_t(frame);
        const float s0 = denseReference.EvaluateClamp(float(k) / 30.0f), s1 = denseReference.EvaluateClamp(float(k + 1) / 30.0f);
        EXPECT_NEAR(values[8], s0 + (frame - float(k)) * (s1 - s0), 1e-5f) << t;
        EXPECT_EQ(values[11], 5.0f);
    }
    // Within each key the entries are in output order.
    const std::vector<uint32_t> words = built.Words();
    for (size_t w = 0; w + 1 < words.size(); w += 2 + 5 * size_t(words[w + 1]))
    {
        // The first word of an entry is compared with that of the entry before it. Strictly rising
        // values also rule out the same curve appearing twice in one key.
        for (uint32_t e = 1; e < words[w + 1]; ++e)
            EXPECT_LT(words[w + 2 + 5 * (e - 1)], words[w + 2 + 5 * e]);
    }
}

TEST(MuscleClipBuilder, AZeroLengthClipHasTwoDenseFrames)
{
    const AnimationCurve curve = FloatCurveOf({SlopedKey(0, 1, 1)});
    MuscleClipBuilder builder;
    builder.startTime = builder.stopTime = 0;
    AddFloatCurve(curve, FloatBinding("x"), builder, false);
    BuiltClip built;
    built.Build(builder);
    // Start and stop coincide, yet two frames are stored, so interpolation has a pair to work
    // with. One curve over two frames gives the two samples checked next.
    EXPECT_EQ(built.clip().m_DenseClip.m_FrameCount, 2);
    EXPECT_EQ(built.clip().m_DenseClip.m_SampleArraySize, 2u);
}

TEST(MuscleClipBuilder, ObjectReferenceCurvesStepThroughTheirMapping)
{
    PPtrCurve references;
    for (int32_t k = 0; k < 3; ++k)
    {
        PPtrKeyframe key;
        // Keys at 0, 0.5 and 1 s refer to instance IDs 100, 101 and 102.
        key.time = 0.5f * float(k);
        key.value = PPtr<Object>(100 + k);
        references.curve.push_back(key);
    }
    const AnimationCurve floatCurve = FloatCurveOf({Keyframe(0, 0), Keyframe(1, 1)});
    MuscleClipBuilder builder;
    builder.startTime = 0;
    builder.stopTime = 1;
    AddPPtrCurve(references, FloatBinding("sprite"), builder);
    AddFloatCurve(floatCurve, FloatBinding("f"), builder, true);
    PPtrCurve empty;
    // A curve without keys adds neither a binding nor a mapping entry, so the counts below stay at
    // 2 and 3.
    AddPPtrCurve(empty, FloatBinding("none"), builder);
    BuiltClip built;
    built.Build(builder);
    ASSERT_EQ(built.bindings.pptrCurveMapping.size(), 3u);
    EXPECT_EQ(built.bindings.pptrCurveMapping[2].GetInstanceID(), 102);
    EXPECT_EQ(built.bindings.genericBindings.size(), 2u);
    // Column 1 holds an index into pptrCurveMapping, not an instance ID; the float curve has
    // column 0. At 0.2 s the first key still holds, at 0.7 s the second, and past the end the last
    // one stays.
    EXPECT_EQ(built.Sample(0.2f)[1], 0.0f);
    EXPECT_EQ(built.Sample(0.7f)[1], 1.0f);
    EXPECT_EQ(built.Sample(5.0f)[1], 2.0f);
}

TEST(MuscleClipBuilder, RefusedAndUnbuildableClips)
{
    {
        // A float curve on Transform warns and is left out, whatever its keys.
        LogCapture log;
        const AnimationCurve curve = FloatCurveOf({Keyframe(0, 0), Keyframe(1, 1)});
        GenericBinding binding = FloatBinding("m_LocalPosition.x");
        binding.typeID = Transform::GetTypeStatic()->persistentTypeID;
        MuscleClipBuilder builder;
        AddFloatCurve(curve, binding, builder, true);
        // The refused curve was the only content, so there is nothing left to prepare.
        EXPECT_FALSE(PrepareMuscleClip(builder));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
    }
    {
        // Events alone build a constant with no curves.
        MuscleClipBuilder builder;
        builder.hasEvents = true;
        builder.startTime = 0;
        builder.stopTime = 1;
        BuiltClip built;
        built.Build(builder);
        EXPECT_EQ(anim::GetClipCurveCount(built.clip()), 0u);
    }
    {
        // Dense frames of a clip a billion seconds long do not fit the 32-bit sample count.
        const AnimationCurve curve = FloatCurveOf({Keyframe(0, 0), Keyframe(0.25f, 1), Keyframe(0.5f, 0), Keyframe(0.75f, 1), Keyframe(1, 0)});
        MuscleClipBuilder builder;
        builder.startTime = 0;
        builder.stopTime = 1.0e9f;
        AddFloatCurve(curve, FloatBinding("x"), builder, false);
        // Preparation succeeds; the size is refused only while building. At 30 frames a second,
        // 1.0e9 seconds need about 3.0e10 frames, against a 32-bit limit of roughly 4.3e9.
        // BuiltClip is not used here because it asserts a non-null constant.
        ASSERT_TRUE(PrepareMuscleClip(builder));
        Morvane::memory::ChainedAllocator allocator(4096, kMemAnimation);
        AnimationClipBindingConstant bindings;
        EXPECT_EQ(BuildMuscleClip(builder, bindings, allocator), nullptr);
    }
}
} // namespace MuscleClipBuilderTests
