/*
 * Builds animation sets from small hand-made clips and checks the layout that comes out: which
 * curves share a slot, in what order slots and values lie, and which clips get index tables. Tests
 * create clips through the fixture, add curves and call Build, which makes the clips' constants
 * before joining them into one set. The result is then read for the whole set, through its
 * bindings and value constants, and for one clip, through Entry, whose tables map a slot to the
 * place of the clip's values, or to -1. The fixture owns the clips, the heap and the latest
 * result, so a test that builds twice releases the earlier result itself.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/MuscleClipBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Utilities/CRC32.h"

namespace AnimationSetBuilderTests
{
namespace anim = Morvane::animation;

// Two keys, one second apart. Passing the same vector twice gives a curve that holds one value,
// which is how the tests make a transform constant within a clip.
AnimationCurveVec3 Vector(const Vector3f& a, const Vector3f& b)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, a));
    curve.AddKey(KeyframeTpl<Vector3f>(1.0f, b));
    return curve;
}

AnimationCurve Float(float a, float b)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, a));
    curve.AddKey(Keyframe(1.0f, b));
    return curve;
}

// Hashes the characters without the terminating zero. Binding paths, attributes and value IDs are
// compared against this, so the length must stay strlen and not the array size.
uint32_t Hash(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

class AnimationSetBuilder : public ::testing::Test
{
protected:
    void SetUp() override { anim::InitMuscleBindingNames(); }
    // The result is released before the clips it was built from, while m_Heap still exists. The
    // clip list is not emptied here, so a test that calls this by hand must clear m_Clips and
    // m_Result afterwards, or the fixture's own call would destroy the same objects twice.
    void TearDown() override
    {
        ReleaseAnimationSetBindings(m_Result, m_Heap);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediately(clip);
    }
    AnimationClip* NewClip()
    {
        AnimationClip* clip = CreateObject<AnimationClip>();
        clip->SetName("Clip");
        m_Clips.push_back(clip);
        return clip;
    }
    // Takes every clip made so far, in the order of the NewClip calls. The returned reference
    // points into m_Result and ends with its release; a second Build overwrites that pointer.
    const AnimationSetBindings& Build()
    {
        for (AnimationClip* clip : m_Clips)
            clip->EnsureClipConstant();
        m_Result = BuildAnimationSet(m_Clips, m_Heap);
        EXPECT_NE(m_Result, nullptr);
        return *m_Result;
    }
    // Index i is the clip's position in m_Clips. Valid only after Build has filled m_Result.
    const anim::AnimationSetClip& Entry(size_t i) { return m_Result->set->clips[i]; }

    Morvane::memory::HeapAllocator m_Heap{kMemAnimation};
    dynamic_array<AnimationClip*> m_Clips{kMemTempAlloc};
    AnimationSetBindings* m_Result = nullptr;
};

TEST_F(AnimationSetBuilder, AQuaternionAndAnEulerCurveOfOneBoneShareOneSlot)
{
    AnimationCurveQuat rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    // A unit quaternion: 0.6 squared plus 0.8 squared is 1.
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    NewClip()->AddRotationCurve(rotation, core::string("Bone"));
    AnimationCurveVec3 euler = Vector(Vector3f(0, 0, 0), Vector3f(0, 90, 0));
    // The rotation order travels with the curve into the clip's entry, where eulerOrder is
    // expected to return the same 2.
    euler.m_RotationOrder = 2;
    AnimationClip* second = NewClip();
    second->AddPositionCurve(Vector(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), core::string("Other"));
    second->AddEulerCurve(euler, core::string("Bone"));
    const AnimationSetBindings& r = Build();
    ASSERT_EQ(r.transformBindingCount, 2u);
    // Position before rotation; one quaternion slot for both clips.
    EXPECT_EQ(r.transformBindings[0].attribute, uint32_t(kTransformBindingPosition));
    EXPECT_EQ(r.transformBindings[1].path, Hash("Bone"));
    EXPECT_EQ(r.varyingTransformCount, 2u);
    // The tables count slots within one kind, so the rotation is slot 0 here although it is
    // transformBindings[1]. A clip fills either the quaternion or the Euler table for it and
    // leaves -1 in the other.
    EXPECT_EQ(Entry(0).quaternionCurve[0], 0);
    EXPECT_EQ(Entry(0).eulerCurve[0], -1);
    EXPECT_EQ(Entry(0).positionCurve[0], -1);
    EXPECT_EQ(Entry(1).quaternionCurve[0], -1);
    // The Euler angles start at float 3 because this clip's position takes floats 0 to 2.
    EXPECT_EQ(Entry(1).eulerCurve[0], 3);
    EXPECT_EQ(Entry(1).eulerOrder[0], 2);
    EXPECT_EQ(Entry(1).positionCurve[0], 0);
    // Clip 0 holds one quaternion, 4 floats; clip 1 holds a position and Euler angles, 3 + 3 = 6.
    // The shared slot does not make their float counts equal.
    EXPECT_EQ(Entry(0).valueCount, 4u);
    EXPECT_EQ(Entry(1).valueCount, 6u);
    const anim::ValueArrayConstant& values = *r.set->values;
    ASSERT_EQ(values.m_Count, 2u);
    // The value constant is a quaternion even though one of the clips animates the bone by Euler
    // angles.
    EXPECT_EQ(values.m_ValueArray.Get()[1].m_Type, uint32_t(anim::kQuaternionType));
    EXPECT_EQ(values.m_ValueArray.Get()[1].m_ID, Hash("Bone"));
    EXPECT_EQ(r.set->index1, 4);
}

TEST_F(AnimationSetBuilder, TransformsConstantInEveryClipSortLastWithTheirValues)
{
    struct Case
    {
        float secondScale;
        bool constant;
    };
    // Being constant inside each clip is not enough; the clips must also agree. A difference of
    // about 0.0000005 still counts as equal, while 0.00001 makes the scale a varying transform, so
    // the tolerance lies between the two.
    const Case cases[] = {{1.0f, true}, {1.0000005f, true}, {1.00001f, false}};
    for (const Case& c : cases)
    {
        // Each case starts from an empty fixture. The clear matters because TearDown destroys the
        // clips but leaves their pointers in the list, and the next Build would walk them.
        TearDown();
        m_Result = nullptr;
        m_Clips.clear();
        AnimationClip* first = NewClip();
        first->AddScaleCurve(Vector(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), core::string("Bone"));
        first->AddPositionCurve(Vector(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), core::string("Bone"));
        AnimationClip* second = NewClip();
        second->AddScaleCurve(Vector(Vector3f(1, c.secondScale, 1), Vector3f(1, c.secondScale, 1)), core::string("Bone"));
        const AnimationSetBindings& r = Build();
        ASSERT_EQ(r.transformBindingCount, 2u) << c.secondScale;
        EXPECT_EQ(r.transformBindings[0].attribute, uint32_t(kTransformBindingPosition));
        EXPECT_EQ(r.transformBindings[1].attribute, uint32_t(kTransformBindingScale));
        if (c.constant)
        {
            EXPECT_EQ(r.varyingTransformCount, 1u) << c.secondScale;
            ASSERT_EQ(r.constantValueCount, 3u);
            // Element 1 is y, the component the cases change. The comparison is exact, so in the
            // second case it shows that the first clip's 1.0 is kept and not the other's
            // 1.0000005.
            EXPECT_EQ(r.constantValues[1], 1.0f);
            // The clips' varying floats end before the constant scale.
            EXPECT_EQ(Entry(0).valueCount, 3u);
        }
        else
        {
            EXPECT_EQ(r.varyingTransformCount, 2u) << c.secondScale;
            EXPECT_EQ(r.constantValueCount, 0u);
        }
        // The place of the scale within a clip does not depend on whether it is constant: it
        // follows the 3 position floats in clip 0 and comes first in clip 1, which has no
        // position.
        EXPECT_EQ(Entry(0).scaleCurve[0], 3);
        EXPECT_EQ(Entry(1).scaleCurve[0], 0);
    }
}

TEST_F(AnimationSetBuilder, ClipsWithoutConstantsParametersAndGravity)
{
    AnimationClip* legacy = NewClip();
    legacy->SetLegacy(true);
    legacy->AddFloatCurve(Float(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    AnimationClip* animated = NewClip();
    animated->AddFloatCurve(Float(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    animated->AddFloatCurve(Float(0, 1), core::string(""), Animator::GetTypeStatic(), core::string(anim::GetMuscleBindingName(60).c_str()));
    const AnimationSetBindings& r = Build();
    // A legacy clip has no constant to take curves from, so its tables stay null. Its entry
    // remains, which keeps entry indices equal to clip indices.
    EXPECT_EQ(Entry(0).floatCurve, nullptr);
    EXPECT_EQ(Entry(0).positionCurve, nullptr);
    EXPECT_EQ(Entry(0).clip, legacy);
    // The muscle value has no slot of its own.
    EXPECT_EQ(r.floatBindingCount, 1u);
    EXPECT_EQ(r.floatBindings[0].attribute, Hash("m_IsActive"));
    EXPECT_EQ(Entry(1).floatCurve[0], 0);
    // One float for m_IsActive and one for the muscle: the muscle still counts among the clip's
    // values although it gets no float binding.
    EXPECT_EQ(Entry(1).valueCount, 2u);
    EXPECT_EQ(r.set->index0, -1);
    EXPECT_EQ(r.set->flags, 0u);

    // Build would overwrite the pointer, so the first result is given back to the heap here. The
    // two earlier clips stay in the list and take part in the second set as well.
    ReleaseAnimationSetBindings(m_Result, m_Heap);
    m_Result = nullptr;
    NewClip()->AddFloatCurve(Float(0, 1), core::string(""), Animator::GetTypeStatic(), core::string("GravityWeight"));
    NewClip()->AddFloatCurve(Float(0, 1), core::string(""), Animator::GetTypeStatic(), core::string("RootT.x"));
    const AnimationSetBindings& withGravity = Build();
    EXPECT_EQ(withGravity.set->index0, 1);
    EXPECT_EQ(withGravity.set->flags, 1u);
}

// A reference binding sorted before an enum binding still reads the int slot the value constant
// gives it: enums first, then references.
TEST_F(AnimationSetBuilder, IntSlotsFollowTheValueLayout)
{
    AnimationClip* clip = NewClip();
    clip->AddFloatCurve(Float(0, 1), core::string(""), Animator::GetTypeStatic(), core::string("m_Mode"));
    PPtrCurve references;
    PPtrKeyframe key;
    key.value = PPtr<Object>(5);
    references.curve.push_back(key);
    references.attribute = "m_Target";
    references.classID = GameObject::GetTypeStatic();
    clip->AddPPtrCurve(references);
    // The constant has to exist before its bindings can be edited below. Build asks for it again,
    // and the test relies on that call keeping the edited one.
    clip->EnsureClipConstant();
    // The float curve stands for an enum field of a script.
    dynamic_array<GenericBinding>& bindings = const_cast<AnimationClipBindingConstant&>(clip->GetBindingConstant()).genericBindings;
    ASSERT_EQ(bindings.size(), 2u);
    for (GenericBinding& b : bindings)
        b.isIntCurve = !b.isPPtrCurve;
    const AnimationSetBindings& r = Build();
    ASSERT_EQ(r.enumBindingCount, 1u);
    ASSERT_EQ(r.referenceBindingCount, 1u);
    const anim::ValueConstant* values = r.set->values->m_ValueArray.Get();
    ASSERT_EQ(r.set->values->m_Count, 2u);
    // The ID tells which binding a value belongs to and m_Index tells its int slot, so the table
    // lookups below go through m_Index and not through the order of genericBindings.
    EXPECT_EQ(values[0].m_ID, Hash("m_Mode"));
    EXPECT_EQ(values[0].m_Index, 0u);
    EXPECT_EQ(values[1].m_ID, Hash("m_Target"));
    EXPECT_EQ(values[1].m_Index, 1u);
    // The enum's floats come first in the clip (streamed float), the reference second.
    EXPECT_EQ(Entry(0).intCurve[values[0].m_Index], 0);
    EXPECT_EQ(Entry(0).intIsReference[values[0].m_Index], 0);
    EXPECT_EQ(Entry(0).intCurve[values[1].m_Index], 1);
    EXPECT_EQ(Entry(0).intIsReference[values[1].m_Index], 1);
    EXPECT_EQ(Entry(0).referenceCount, 1u);
}

// Two script assets of one managed class name one property; scripts of another class do not.
TEST_F(AnimationSetBuilder, ScriptsOfOneManagedClassShareASlot)
{
    auto script = [](const char* className) {
        MonoScript* s = CreateObject<MonoScript>();
        s->Initialize(core::string("text"), core::string(className), core::string("BehaviourTests"), core::string("Assembly-CSharp"));
        s->Rebuild();
        return s;
    };
    MonoScript* first = script("Receiver");
    MonoScript* second = script("Receiver");
    MonoScript* other = script("LifeCycle");
    ASSERT_NE(first->GetClass(), nullptr);
    ASSERT_EQ(first->GetClass(), second->GetClass());
    ASSERT_NE(other->GetClass(), nullptr);
    ASSERT_NE(other->GetClass(), first->GetClass());
    // The curves agree in path, type and attribute and differ only in the script's instance ID, so
    // the managed class alone decides which of them meet in a slot.
    for (MonoScript* s : {first, second, other})
        NewClip()->AddFloatCurve(Float(0, 1), core::string(""), MonoBehaviour::GetTypeStatic(), core::string("speed"), s->GetInstanceID());
    const AnimationSetBindings& r = Build();
    ASSERT_EQ(r.floatBindingCount, 2u);
    for (uint32_t slot = 0; slot < 2; ++slot)
    {
        // Holds in whichever order the two slots come. In the slot of Receiver the first two clips
        // have a place and the third has -1; in the slot of LifeCycle it is the other way round.
        EXPECT_EQ(Entry(0).floatCurve[slot], Entry(1).floatCurve[slot]) << slot;
        EXPECT_NE(Entry(0).floatCurve[slot], Entry(2).floatCurve[slot]) << slot;
    }
    for (MonoScript* s : {first, second, other})
        DestroyObjectImmediately(s);
}

TEST_F(AnimationSetBuilder, AClipBeyondTheTablesRangeGetsNoTablesAndOneError)
{
    AnimationClip* wide = NewClip();
    wide->SetName("Wide");
    // 10923 scales of 3 floats make 32769 values, just past 32767, the largest signed 16-bit
    // number. One curve fewer would give 32766.
    for (int i = 0; i < 10923; ++i)
        wide->AddScaleCurve(Vector(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), core::string(std::to_string(i).c_str()));
    NewClip()->AddFloatCurve(Float(0, 1), core::string(""), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    // Capturing begins after the clips are made, so the single expected entry comes from building
    // the set.
    LogCapture log;
    const AnimationSetBindings& r = Build();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'Wide'"), std::string::npos);
    EXPECT_EQ(Entry(0).scaleCurve, nullptr);
    // The clip after the oversized one is laid out as usual, and the oversized clip's transforms
    // still count among the set's bindings.
    EXPECT_EQ(Entry(1).floatCurve[0], 0);
    EXPECT_EQ(r.transformBindingCount, 10923u);
}
} // namespace AnimationSetBuilderTests
