#pragma once
// A binding record as an Animator builds it, for the playables' tests: a small scene ("Root" over
// "A" and "B"), clips made in code that animate it, the animation set of those clips and the
// generic binding set over the scene, all owned by the helper. Generic records only: the avatar,
// its root motion and humanoid records are the Animator's to build.
#include <vector>
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Math/Vector3.h"

class AnimationClip;
class GameObject;
class Transform;
struct AnimationSetBindings;
struct GenericBindingSet;

class TestAnimationBindings
{
public:
    TestAnimationBindings();
    ~TestAnimationBindings();
    TestAnimationBindings(const TestAnimationBindings&) = delete;
    TestAnimationBindings& operator=(const TestAnimationBindings&) = delete;

    // A one-second clip moving "A" from 'from' to 'to' (and the root's position when root is set);
    // added to the set at the next Build.
    AnimationClip* AddClip(const Vector3f& from, const Vector3f& to, bool root = false);
    // A clip of no length holding "A" at the position.
    AnimationClip* AddStillClip(const Vector3f& position);
    // The set of the clips added so far, the bindings over the scene and the record from them.
    const AnimatorBindingRecord& Build();

    const AnimatorBindingRecord& Record() const { return m_Record; }
    const AnimationSetBindings* SetBindings() const { return m_Set; }
    Transform& RootTransform();
    Transform& TransformA();

private:
    void Release();

    Morvane::memory::ChainedAllocator m_Allocator{65536, kMemAnimation};
    GameObject* m_Root = nullptr;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    std::vector<AnimationClip*> m_Clips;
    AnimationSetBindings* m_Set = nullptr;
    GenericBindingSet* m_Bindings = nullptr;
    AnimatorBindingRecord m_Record;
};
