/*
 * Builds a small scene, animation clips and the bindings between them, and presents the result as
 * an AnimatorBindingRecord for tests. Clips are added first and Build then turns all of them into
 * an animation set, binds that set to the root transform and copies the pointers into the record.
 * The record owns nothing: it's valid until the next Build, Release or the destruction of this
 * object. Adding a clip doesn't update a record already built.
 */
#include "Runtime/Animation/Tests/Support/AnimationBindingRecord.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/GenericBindingSet.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Makes a two-key curve from time 0 to 1. As the span is one second, the slope equals the
// difference: from 0 to 2 the slope is 2 and the sample at 0.5 is 1.
AnimationCurveVec3 StraightLine(const Vector3f& from, const Vector3f& to)
{
    AnimationCurveVec3 curve;
    KeyframeTpl<Vector3f> first(0.0f, from), last(1.0f, to);
    // Linear tangents, so a sample halfway lies halfway.
    first.outSlope = last.inSlope = first.inSlope = last.outSlope = to - from;
    curve.AddKey(first);
    curve.AddKey(last);
    return curve;
}
} // namespace

// A and B are children of the root, and their names are the paths used by the clips' curves, so
// renaming either would leave its curves without a target.
TestAnimationBindings::TestAnimationBindings()
{
    m_Root = CreateGameObject("Root", true, "Transform", nullptr);
    m_A = CreateGameObject("A", true, "Transform", nullptr);
    m_A->GetTransformPtr()->SetParent(m_Root->GetTransformPtr(), false);
    m_B = CreateGameObject("B", true, "Transform", nullptr);
    m_B->GetTransformPtr()->SetParent(m_Root->GetTransformPtr(), false);
    // The scene's own values are the defaults the blends fill in.
    m_A->GetTransformPtr()->SetLocalPosition(Vector3f(7.0f, 8.0f, 9.0f));
}

// The bindings and the set go before the clips they were built from, and the scene goes last. A
// and B are destroyed along with their root.
TestAnimationBindings::~TestAnimationBindings()
{
    Release();
    for (AnimationClip* clip : m_Clips)
        DestroyObjectImmediately(clip);
    DestroyObjectImmediately(m_Root);
}

// The bindings were created from the set, so they're destroyed first. Clearing the record last
// keeps it from handing out pointers into freed memory.
void TestAnimationBindings::Release()
{
    DestroyGenericBindings(m_Bindings, m_Allocator);
    ReleaseAnimationSetBindings(m_Set, m_Allocator);
    m_Bindings = nullptr;
    m_Set = nullptr;
    m_Record.Clear();
}

Transform& TestAnimationBindings::RootTransform()
{
    return *m_Root->GetTransformPtr();
}

Transform& TestAnimationBindings::TransformA()
{
    return *m_A->GetTransformPtr();
}

// Moves A from one point to the other and always scales B from 1 to 2, so each clip animates two
// transforms. With root set, a second position curve follows the same line. The clip stays owned
// by this object; callers must not destroy it.
AnimationClip* TestAnimationBindings::AddClip(const Vector3f& from, const Vector3f& to, bool root)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName("TestClip");
    clip->AddPositionCurve(StraightLine(from, to), core::string("A"));
    clip->AddScaleCurve(StraightLine(Vector3f(1, 1, 1), Vector3f(2, 2, 2)), core::string("B"));
    if (root)
        clip->AddPositionCurve(StraightLine(from, to), core::string(""));
    // Comes after the last curve, so that the runtime data includes all of them.
    clip->EnsureClipConstant();
    m_Clips.push_back(clip);
    return clip;
}

// Makes a clip with a single key and a length of zero, for code that must cope with a range where
// start and stop are equal.
AnimationClip* TestAnimationBindings::AddStillClip(const Vector3f& position)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName("StillClip");
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, position));
    clip->AddPositionCurve(curve, core::string("A"));
    clip->EnsureClipConstant();
    // A clip's range is never empty; its constant's can be.
    if (Morvane::animation::ClipMuscleConstant* constant = clip->GetClipConstant())
        constant->m_StopTime = constant->m_StartTime;
    m_Clips.push_back(clip);
    return clip;
}

// Rebuilds from all clips added so far. If the set or its bindings can't be made, or there are no
// values, the record comes back cleared, so callers should check it before use. The same object is
// returned each time, so a reference from an earlier call sees the new contents.
const AnimatorBindingRecord& TestAnimationBindings::Build()
{
    Release();
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    for (AnimationClip* clip : m_Clips)
        clips.push_back(clip);
    m_Set = BuildAnimationSet(clips, m_Allocator);
    m_Bindings = m_Set != nullptr ? CreateGenericBindings(*m_Set, RootTransform(), nullptr, false, m_Allocator) : nullptr;
    if (m_Bindings == nullptr || m_Bindings->values == nullptr)
        return m_Record;
    const GenericBindingValues& values = *m_Bindings->values;
    const Morvane::animation::AnimationSet& set = *m_Set->set;
    m_Record.version = 2;
    m_Record.valueConstant = values.constant;
    m_Record.defaultValues = values.defaults;
    m_Record.valueSet = &values;
    m_Record.clipCount = set.clipCount;
    m_Record.clips = set.clips;
    m_Record.setValues = set.values;
    m_Record.setIndex0 = set.index0;
    m_Record.setIndex1 = set.index1;
    m_Record.setFlags = set.flags;
    m_Record.skeletonBindings = values.nodes;
    m_Record.gravityWeightIndex = -1;
    m_Record.rootPositionIndex = m_Bindings->rootPositionIndex;
    m_Record.rootRotationIndex = m_Bindings->rootRotationIndex;
    m_Record.rootScaleIndex = m_Bindings->rootScaleIndex;
    // An index of 0 is a real slot and a negative one means there is none, hence the comparison
    // with >= 0. One root curve of any kind is enough.
    m_Record.hasRootCurves = m_Record.rootPositionIndex >= 0 || m_Record.rootRotationIndex >= 0 || m_Record.rootScaleIndex >= 0;
    m_Record.allConstantsMatch = m_Bindings->allConstantsMatch;
    m_Record.floatBindings = m_Set->floatBindings;
    m_Record.floatBindingCount = m_Set->floatBindingCount;
    return m_Record;
}
