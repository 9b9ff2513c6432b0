/*
 * Exercises constant generation through AnimationClip itself, from added curves, events and
 * settings to the finished muscle clip constant. Tests fill the fixture's clip, call
 * EnsureClipConstant, and then read the bindings, the index array, the stored settings and sampled
 * values. A change made after generation is followed by ClearClipConstant and a second
 * EnsureClipConstant. Clips that cannot have a constant are expected to report a null pointer and
 * size zero. Motion curve helpers are also called directly, so their keys can be checked before
 * packing.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Animation/MuscleClipBuilder.h"
#include "Runtime/Animation/Tests/Support/HandBuiltClips.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"

namespace MuscleClipGenerationTests
{
namespace anim = Morvane::animation;

// Keys sit at 0 and 1 s, and the four slopes share one value. With equal ends and the default
// slope the curve is constant, as for the layer curve; unequal ends give a moving curve.
AnimationCurve TwoKeys(float a, float b, float slope = 0.0f)
{
    AnimationCurve curve;
    Keyframe first(0.0f, a), last(1.0f, b);
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = slope;
    curve.AddKey(first);
    curve.AddKey(last);
    return curve;
}

AnimationCurveVec3 VectorKeys(const Vector3f& a, const Vector3f& b)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, a));
    curve.AddKey(KeyframeTpl<Vector3f>(1.0f, b));
    return curve;
}

// Gives the CRC32 of the characters without the terminating zero, the form in which paths and
// attribute names appear in generated bindings.
uint32_t Hash(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

class MuscleClipGeneration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names must be set up before a test asks GetMuscleBindingName for one.
        anim::InitMuscleBindingNames();
        m_Clip = CreateObject<AnimationClip>();
        // The log tests search for this name in quotes to see that a message identifies its clip.
        m_Clip->SetName("Walk");
    }
    void TearDown() override { DestroyObjectImmediately(m_Clip); }

    // Dereferences the constant, so it may be called only after EnsureClipConstant has produced
    // one.
    std::vector<float> Sample(float time) { return ClipTestSupport::SampleOnce(*m_Clip->GetClipConstant()->m_Clip.Get(), time); }
    AnimationClip* m_Clip = nullptr;
};

TEST_F(MuscleClipGeneration, ACodeBuiltClipGetsItsConstantInCurveOrder)
{
    m_Clip->AddPositionCurve(VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 0, 2)), core::string(""));
    AnimationCurveVec3 euler = VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 90, 0));
    m_Clip->AddEulerCurve(euler, core::string("Body"));
    m_Clip->AddScaleCurve(VectorKeys(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), core::string("Body"));
    // This curve stays in the clip's own list although generation refuses it. That is why
    // m_IsActive is later read from GetFloatCurves()[1], not from index 0.
    m_Clip->AddFloatCurve(TwoKeys(0.0f, 1.0f, 1.0f), core::string("Body/Light"), Transform::GetTypeStatic(), core::string("m_Intensity"));
    m_Clip->AddFloatCurve(TwoKeys(0.2f, 0.8f), core::string("Body/Light"), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    m_Clip->AddFloatCurve(TwoKeys(0.1f, 0.4f), core::string(""), Animator::GetTypeStatic(), core::string(anim::GetMuscleBindingName(60).c_str()));
    m_Clip->AddFloatCurve(TwoKeys(3.0f, 3.0f), core::string("Body"), GameObject::GetTypeStatic(), core::string("m_Layer"));
    // Capturing starts after the curves are added, so the single entry expected below comes from
    // generation.
    LogCapture log;
    m_Clip->EnsureClipConstant();

    // The float curve bound to Transform is refused.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
    anim::ClipMuscleConstant* constant = m_Clip->GetClipConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_GT(m_Clip->GetClipConstantSize(), 2400u);
    // Without a reference pose the stored size equals the measured blob length; the additive test
    // below covers the case where it is smaller.
    EXPECT_EQ(m_Clip->GetClipConstantSize(), constant->MeasureBlobLength());
    EXPECT_TRUE(m_Clip->AnimatesRootTransform());

    // Streamed (high quality): position, Euler, the two moving floats; then the constants: the
    // scale and the layer.
    const dynamic_array<GenericBinding>& b = m_Clip->GetBindingConstant().genericBindings;
    // Seven curves were added and one was refused.
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0].attribute, uint32_t(kTransformBindingPosition));
    EXPECT_EQ(b[0].path, 0u);
    EXPECT_EQ(b[1].attribute, uint32_t(kTransformBindingEuler));
    EXPECT_EQ(b[1].path, Hash("Body"));
    // An Euler binding carries its rotation order in the custom type, since the three angles mean
    // nothing without it.
    EXPECT_EQ(b[1].customType, uint8_t(euler.m_RotationOrder));
    EXPECT_EQ(b[2].attribute, Hash("m_IsActive"));
    EXPECT_EQ(b[3].attribute, 60u);
    EXPECT_EQ(b[3].customType, kMuscleBindingCustomType);
    EXPECT_EQ(b[4].attribute, uint32_t(kTransformBindingScale));
    EXPECT_EQ(b[5].attribute, Hash("m_Layer"));
    const anim::Clip& clip = *constant->m_Clip.Get();
    // Columns 0-2 are the position, 3-5 the Euler angles, 6 m_IsActive and 7 the muscle. The
    // constant store follows with the scale in 8-10 and the layer in 11, which gives the counts 8
    // and 4 and the column numbers used below.
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 8u);
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 0u);
    EXPECT_EQ(clip.m_ConstantClip.curveCount, 4u);
    EXPECT_EQ(constant->m_IndexArray[60], 7);

    // The settings' defaults, whatever the keys.
    EXPECT_EQ(constant->m_StartTime, 0.0f);
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_FALSE(constant->m_LoopTime);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    // Column 2 is the position's z, which reaches 2 at the stop time of 1 s.
    EXPECT_EQ(constant->m_ValueArrayDelta.Get()[2].m_Stop, 2.0f);

    // Sampling gives each streamed curve its own value, the constants exactly.
    AnimationCurveVec3 position = m_Clip->GetPositionCurves()[0].curve;
    AnimationCurveVec3 eulerReference = m_Clip->GetEulerCurves()[0].curve;
    AnimationCurve active = m_Clip->GetFloatCurves()[1].curve;
    for (float t : {0.0f, 0.15f, 0.5f, 0.77f, 1.0f, 2.0f})
    {
        const std::vector<float> values = Sample(t);
        EXPECT_NEAR(values[2], position.EvaluateClamp(t).z, 1e-5f) << t;
        // Angles run up to 90 here, so rounding is larger in absolute terms than for the small
        // position and activity values, and the tolerance is wider.
        EXPECT_NEAR(values[4], eulerReference.EvaluateClamp(t).y, 1e-4f) << t;
        EXPECT_NEAR(values[6], active.EvaluateClamp(t), 1e-5f) << t;
        EXPECT_EQ(values[8], 1.0f);
        EXPECT_EQ(values[11], 3.0f);
    }
}

TEST_F(MuscleClipGeneration, LegacyAndEmptyClipsKeepNoUsableConstant)
{
    m_Clip->AddFloatCurve(TwoKeys(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    m_Clip->SetLegacy(true);
    // A legacy clip ends up without a constant and without bindings, even though its curve is
    // usable.
    m_Clip->EnsureClipConstant();
    EXPECT_EQ(m_Clip->GetClipConstant(), nullptr);
    EXPECT_TRUE(m_Clip->GetBindingConstant().genericBindings.empty());

    AnimationClip* empty = CreateObject<AnimationClip>();
    empty->EnsureClipConstant();
    EXPECT_EQ(empty->GetClipConstant(), nullptr);
    EXPECT_EQ(empty->GetClipConstantSize(), 0u);
    // An unusable curve counts as none.
    empty->AddFloatCurve(AnimationCurve(), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    // The first, empty outcome is dropped so that generation runs again with the new curve.
    empty->ClearClipConstant();
    empty->EnsureClipConstant();
    EXPECT_EQ(empty->GetClipConstantSize(), 0u);
    DestroyObjectImmediately(empty);
}

TEST_F(MuscleClipGeneration, MotionCurvesComeFromTheRootUnlessTheClipHasItsOwn)
{
    m_Clip->SetGenerateMotionCurves(true);
    m_Clip->AddPositionCurve(VectorKeys(Vector3f(0, 0, 0), Vector3f(1, 0, 2)), core::string(""));
    // Both curves sit on the root path: the position supplies motion entries 0 to 2 and the Euler
    // curve entries 3 to 6, the four quaternion components.
    m_Clip->AddEulerCurve(VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 90, 0)), core::string(""));
    m_Clip->EnsureClipConstant();
    const anim::ClipMuscleConstant* constant = m_Clip->GetClipConstant();
    ASSERT_NE(constant, nullptr);
    // Motion curves derived from the root do not count here; the result turns true below, once the
    // clip carries a motion curve of its own.
    EXPECT_FALSE(m_Clip->HasMotionCurves());
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_NE(constant->m_IndexArray[i], -1) << i;
    // "MotionT.z" follows the position curve's z.
    EXPECT_NEAR(constant->m_ValueArrayDelta.Get()[constant->m_IndexArray[2]].m_Stop, 2.0f, 1e-6f);

    // A clip of its own "MotionT.y": no motion curves from the position, four from the Euler curve.
    m_Clip->AddFloatCurve(TwoKeys(0, 1), core::string(""), Animator::GetTypeStatic(), core::string("MotionT.y"));
    m_Clip->ClearClipConstant();
    m_Clip->EnsureClipConstant();
    EXPECT_TRUE(m_Clip->HasMotionCurves());
    // The pointer is fetched again because the earlier constant was cleared.
    const anim::ClipMuscleConstant* own = m_Clip->GetClipConstant();
    // Replacement works by group, not by component: one translation curve of the clip's own
    // suppresses the derived x and z as well, while the rotation group is still derived.
    EXPECT_EQ(own->m_IndexArray[0], -1);
    EXPECT_EQ(own->m_IndexArray[2], -1);
    EXPECT_NE(own->m_IndexArray[1], -1);
    for (int32_t i = 3; i < 7; ++i)
        EXPECT_NE(own->m_IndexArray[i], -1) << i;
}

TEST_F(MuscleClipGeneration, EulerMotionCurvesSampleEveryFrameWithoutSignJumps)
{
    // A full turn and a half: 540 degrees over one second.
    AnimationCurveVec3 euler = VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 540, 0));
    dynamic_array<NamedFloatCurve> list(kMemTempAlloc);
    // One second at 30 frames a second gives 31 keys for each of the four components.
    MakeEulerMotionCurves(list, euler, 30.0f);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[3].name, "MotionQ.w");
    for (const NamedFloatCurve& c : list)
        EXPECT_EQ(c.curve.GetKeyCount(), 31);
    // A full turn takes a quaternion to its negative, and both mean the same rotation.
    // Neighbouring frames are 18 degrees apart on average, so their dot product is near cos(9
    // degrees), about 0.99; a flipped sign would make it about -0.99, and interpolating the
    // components separately would then pass close to zero.
    for (int k = 1; k < 31; ++k)
    {
        float dot = 0;
        for (const NamedFloatCurve& c : list)
            dot += c.curve.GetKey(k).value * c.curve.GetKey(k - 1).value;
        EXPECT_GT(dot, 0.0f) << k;
    }

    dynamic_array<NamedFloatCurve> position(kMemTempAlloc);
    AnimationCurveVec3 moving = VectorKeys(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // A different slope in each component shows whether slopes end up in the right curve.
    moving.GetKey(0).outSlope = Vector3f(7, 8, 9);
    MakePositionMotionCurves(position, moving);
    ASSERT_EQ(position.size(), 3u);
    EXPECT_STREQ(position[1].name, "MotionT.y");
    // Position curves are split key by key, not resampled: key 1 is still the source's second key,
    // with y = 5, and the z curve keeps its out slope of 9.
    EXPECT_EQ(position[1].curve.GetKey(1).value, 5.0f);
    EXPECT_EQ(position[2].curve.GetKey(0).outSlope, 9.0f);
}

TEST_F(MuscleClipGeneration, WeightedKeysAreBakedBeforeBuilding)
{
    AnimationCurve weighted = TwoKeys(0.0f, 1.0f);
    // The first key is weighted on its outgoing side and the second on its incoming side, so the
    // weights at both ends of the only segment matter.
    weighted.GetKey(0).weightedMode = 2;
    weighted.GetKey(0).outWeight = 0.9f;
    weighted.GetKey(1).weightedMode = 1;
    weighted.GetKey(1).inWeight = 0.05f;
    m_Clip->AddFloatCurve(weighted, core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    m_Clip->EnsureClipConstant();
    const anim::Clip& clip = *m_Clip->GetClipConstant()->m_Clip.Get();
    // The stream holds the baked keys, not the two weighted ones.
    EXPECT_GT(clip.m_StreamedClip.dataSize, 2u + 5u * 2u + 3u * 7u);
    AnimationCurve reference = weighted;
    // Baking approximates the weighted shape with ordinary keys, hence a tolerance of 0.02 rather
    // than the 1e-5 used for unweighted curves.
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f})
        EXPECT_NEAR(Sample(t)[0], reference.EvaluateClamp(t), 0.02f) << t;
}

TEST_F(MuscleClipGeneration, AZeroSampleRateGeneratesAtThirtyWithOneWarning)
{
    m_Clip->SetSampleRate(0.0f);
    // High quality would stream this curve. Normal quality makes it dense, and the dense store is
    // where the sample rate and frame count can be read.
    m_Clip->SetUseHighQualityCurve(false);
    AnimationCurve dense;
    for (int k = 0; k <= 4; ++k)
        dense.AddKey(Keyframe(0.25f * float(k), float(k % 2)));
    m_Clip->AddFloatCurve(dense, core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    PPtrCurve references;
    references.curve.push_back(PPtrKeyframe());
    references.attribute = "m_Sprite";
    references.classID = GameObject::GetTypeStatic();
    m_Clip->AddPPtrCurve(references);
    LogCapture log;
    m_Clip->EnsureClipConstant();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'Walk'"), std::string::npos);
    // The object reference curve's single key does not extend the range, which still ends with the
    // float curve's last key.
    EXPECT_EQ(m_Clip->GetRange().second, 1.0f);
    const anim::Clip& clip = *m_Clip->GetClipConstant()->m_Clip.Get();
    EXPECT_EQ(clip.m_DenseClip.m_SampleRate, 30.0f);
    // The fallback rate of 30 over one second gives 30 intervals and 31 frames.
    EXPECT_EQ(clip.m_DenseClip.m_FrameCount, 31);
}

TEST_F(MuscleClipGeneration, ClipsTooLongForTheirStorageGetTheEmptyConstantAndOneError)
{
    m_Clip->SetUseHighQualityCurve(false);
    m_Clip->SetSampleRate(30.0f);
    AnimationCurve dense;
    for (int k = 0; k <= 4; ++k)
        dense.AddKey(Keyframe(0.25f * float(k), float(k % 2)));
    m_Clip->AddFloatCurve(dense, core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    AnimationEvent late;
    // The curve ends at 1 s, so it is the event that stretches the clip. At 30 frames a second
    // that means about 3.0e10 dense frames, more than a 32-bit count can hold.
    late.time = 1.0e9f;
    m_Clip->AddEvent(late);
    LogCapture log;
    m_Clip->EnsureClipConstant();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'Walk'"), std::string::npos);
    // Failure leaves the same state as an empty clip, so callers have to handle a null constant
    // after EnsureClipConstant.
    EXPECT_EQ(m_Clip->GetClipConstant(), nullptr);
    EXPECT_EQ(m_Clip->GetClipConstantSize(), 0u);
}

// An additive clip keeps its reference clip's values at the reference time where its own curves
// are, converting rotations between its Euler curve and the reference's quaternion; the stored
// size leaves the reference pose out.
TEST_F(MuscleClipGeneration, AnAdditiveClipTakesItsReferencePose)
{
    AnimationClip* reference = CreateObject<AnimationClip>();
    reference->AddPositionCurve(VectorKeys(Vector3f(1, 2, 3), Vector3f(5, 6, 7)), core::string("Bone"));
    reference->AddFloatCurve(TwoKeys(0.25f, 0.25f), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    const Quaternionf turn(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationCurveQuat rotation;
    // One key means the same rotation at any reference time.
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, turn));
    reference->AddRotationCurve(rotation, core::string("Arm"));

    // The curves go in with a different order and mix than in the reference, so values have to be
    // matched by path and attribute, not by position in the list.
    m_Clip->AddFloatCurve(TwoKeys(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    m_Clip->AddPositionCurve(VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), core::string("Bone"));
    AnimationCurveVec3 euler = VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 45, 0));
    m_Clip->AddEulerCurve(euler, core::string("Arm"));
    m_Clip->AddFloatCurve(TwoKeys(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_Layer"));
    AnimationClipSettings settings;
    settings.hasAdditiveReferencePose = true;
    settings.additiveReferencePoseClip = PPtr<AnimationClip>(reference->GetInstanceID());
    settings.additiveReferencePoseTime = 0.5f;
    m_Clip->SetSettings(settings);
    m_Clip->EnsureClipConstant();

    anim::ClipMuscleConstant* constant = m_Clip->GetClipConstant();
    ASSERT_NE(constant, nullptr);
    // Generating the additive clip also generated its reference's constant; the test never asked
    // for that directly.
    EXPECT_NE(reference->GetClipConstant(), nullptr);
    // The pose has a float per value, not per curve: 3 + 3 + 1 + 1 = 8.
    ASSERT_EQ(constant->m_ValueArrayReferencePoseCount, 8u);
    const float* pose = constant->m_ValueArrayReferencePose.Get();
    // Position (0-2), Euler (3-5), m_IsActive (6), m_Layer (7).
    EXPECT_NEAR(pose[0], 3.0f, 1e-5f);
    EXPECT_NEAR(pose[2], 5.0f, 1e-5f);
    // The reference holds a quaternion, but the additive clip stores Euler angles, so the
    // conversion uses the rotation order of the additive clip's curve.
    const Vector3f expected = QuaternionToEuler(turn, euler.m_RotationOrder);
    EXPECT_NEAR(pose[4], expected.y, 1e-5f);
    EXPECT_EQ(pose[6], 0.25f);
    // The reference has no m_Layer curve, and this slot holds 0.
    EXPECT_EQ(pose[7], 0.0f);
    EXPECT_LT(m_Clip->GetClipConstantSize(), constant->MeasureBlobLength());
    DestroyObjectImmediately(reference);

    // A reference that resolves to nothing leaves the pose empty.
    AnimationClip* alone = CreateObject<AnimationClip>();
    alone->AddFloatCurve(TwoKeys(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    // The settings still ask for a reference pose; only the clip they name is gone. The constant
    // is built all the same, with a pose count of zero.
    settings.additiveReferencePoseClip = PPtr<AnimationClip>(0);
    alone->SetSettings(settings);
    alone->EnsureClipConstant();
    EXPECT_EQ(alone->GetClipConstant()->m_ValueArrayReferencePoseCount, 0u);
    DestroyObjectImmediately(alone);
}

TEST_F(MuscleClipGeneration, SettingsReachTheConstant)
{
    m_Clip->AddPositionCurve(VectorKeys(Vector3f(0, 0, 0), Vector3f(0, 0, 2)), core::string(""));
    AnimationClipSettings settings;
    // The flags are set against the defaults checked earlier, where looping is off and
    // keepOriginalPositionY is on, so a setting that failed to arrive would show.
    settings.loopTime = true;
    settings.mirror = true;
    settings.cycleOffset = 0.25f;
    settings.keepOriginalPositionY = false;
    settings.stopTime = 0.5f;
    m_Clip->SetSettings(settings);
    m_Clip->EnsureClipConstant();
    const anim::ClipMuscleConstant* constant = m_Clip->GetClipConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->m_LoopTime);
    EXPECT_TRUE(constant->m_Mirror);
    EXPECT_FALSE(constant->m_KeepOriginalPositionY);
    EXPECT_EQ(constant->m_CycleOffset, 0.25f);
    // The stop time comes from the settings, although the position curve has a key at 1 s.
    EXPECT_EQ(constant->m_StopTime, 0.5f);
}
} // namespace MuscleClipGenerationTests
