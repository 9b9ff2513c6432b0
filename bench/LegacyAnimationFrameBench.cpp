// One legacy animation step over many Animation components, each half-way through a cross-fade
// of two states over the positions and rotations of six children, against a plain loop that
// evaluates the same curves at the same times, blends them with the same weights and sets the same
// local positions and rotations through Transform.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

// ratio-target: LegacyAnimationFrame <= 2.0

namespace
{
constexpr int kComponents = 200;
constexpr int kChildren = 6;
// Each name is both the child object's name and the path its curves are added under, so the two
// must stay identical. The position in this array is also the index that ties a child to its
// curves in the anchor.
const char* const kChildNames[kChildren] = {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"};

// A clip moving and turning every child, each curve a little different.
AnimationClip* MakeClip(const char* name, float phase)
{
    // The scene that calls this keeps the pointer and destroys the clip in its destructor.
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    for (int c = 0; c < kChildren; ++c)
    {
        AnimationCurveVec3 position;
        AnimationCurveQuat rotation;
        for (int k = 0; k <= 4; ++k)
        {
            const float t = 0.25f * float(k);
            // The five keys span exactly one sine period, so the last key repeats the first and
            // the clip's ends meet. With phase 0 and child 0, s runs 0, 1, 0, -1, 0.
            const float s = std::sin(phase + t * 6.2831853f + float(c));
            position.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(0.1f * s, 0.05f * float(c) + 0.02f * s, 0.0f)));
            // A quaternion stores half the turn, so this is a rotation about Y of at most 0.4
            // radians either way.
            const float half = 0.2f * s;
            rotation.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half))));
        }
        // Smoothing waits until all five keys are in, because a key's tangent depends on its
        // neighbours.
        position.SmoothAllTangents();
        rotation.SmoothAllTangents();
        clip->AddPositionCurve(position, core::string(kChildNames[c]));
        clip->AddRotationCurve(rotation, core::string(kChildNames[c]));
    }
    return clip;
}

struct Scene
{
    // Member initializers run before the constructor body, so both clips exist when the body
    // copies their curves. Index 0 is Walk and 1 is Run here, in the curve copies and in the blend
    // states alike.
    AnimationClip* clips[2] = {MakeClip("Walk", 0.0f), MakeClip("Run", 1.0f)};
    std::vector<GameObject*> roots;
    std::vector<Animation*> animations;
    // The anchor's copy of what each component blends: its children and both states.
    struct Blend
    {
        Transform* children[kChildren];
        AnimationState* states[2];
    };
    std::vector<Blend> blends;
    // The clips' curves, copied: evaluation keeps a cache in the curve.
    std::vector<AnimationCurveVec3> positions[2];
    std::vector<AnimationCurveQuat> rotations[2];

    Scene()
    {
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < kChildren; ++c)
            {
                // Curve c belongs to child c only because MakeClip adds the curves in the order of
                // kChildNames.
                positions[k].push_back(clips[k]->GetPositionCurves()[size_t(c)].curve);
                rotations[k].push_back(clips[k]->GetRotationCurves()[size_t(c)].curve);
            }
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject* root = CreateGameObject("Actor", true, "Transform", "Animation", nullptr);
            Blend blend{};
            for (int c = 0; c < kChildren; ++c)
            {
                GameObject* child = CreateGameObject(kChildNames[c], true, "Transform", nullptr);
                child->GetTransformPtr()->SetParent(root->GetTransformPtr());
                blend.children[c] = child->GetTransformPtr();
            }
            Animation& animation = *root->QueryComponent<Animation>();
            // All 200 components share the same two clips.
            animation.SetClips(nullptr, {clips[0], clips[1]});
            animation.Play(core::string("Walk"), Animation::kStopSameLayer);
            AnimationState* run = animation.GetState(core::string("Run"));
            // A fade far longer than the run keeps both states blending.
            animation.CrossFadeState(*run, Animation::kStopSameLayer, false, 1000.0f);
            blend.states[0] = animation.GetState(core::string("Walk"));
            blend.states[1] = run;
            roots.push_back(root);
            animations.push_back(&animation);
            blends.push_back(blend);
        }
    }
    ~Scene()
    {
        // The roots go before the clips, since their Animation components still refer to them.
        for (GameObject* root : roots)
            DestroyObjectImmediately(root);
        for (AnimationClip* clip : clips)
            DestroyObjectImmediately(clip);
    }

    static void Step() { GetAnimationManagerPtr()->Update(); }

    void Anchor()
    {
        for (const Blend& blend : blends)
        {
            // Nothing here advances the states, so every timed pass reads the weights and times
            // that the step before the loop left.
            const float wa = blend.states[0]->GetWeight();
            const float wb = blend.states[1]->GetWeight();
            // Weights need not add up to one: 0.5 and 0.25 give 0.75, so the position becomes two
            // thirds of pa plus one third of pb. The fallback of 1 avoids dividing by zero when
            // both weights are zero.
            const float total = wa + wb > 0.0f ? wa + wb : 1.0f;
            const float ta = float(blend.states[0]->GetTime());
            const float tb = float(blend.states[1]->GetTime());
            for (int c = 0; c < kChildren; ++c)
            {
                const Vector3f pa = positions[0][size_t(c)].Evaluate(ta);
                const Vector3f pb = positions[1][size_t(c)].Evaluate(tb);
                Quaternionf qa = rotations[0][size_t(c)].Evaluate(ta);
                Quaternionf qb = rotations[1][size_t(c)].Evaluate(tb);
                // q and -q are the same rotation, so a negative dot product flips the second one
                // to blend along the shorter arc. With w of 1 and -1 at equal weights, the
                // unflipped sum would cancel to zero.
                const float sign = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f ? -1.0f : 1.0f;
                Quaternionf q(qa.x * wa + qb.x * wb * sign, qa.y * wa + qb.y * wb * sign, qa.z * wa + qb.z * wb * sign,
                              qa.w * wa + qb.w * wb * sign);
                // A weighted sum of unit quaternions is generally not of unit length. Normalizing
                // also cancels the weights' total, which is why only the position is scaled by it.
                const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
                blend.children[c]->SetLocalPosition((pa * wa + pb * wb) * (1.0f / total));
                blend.children[c]->SetLocalRotation(q);
            }
        }
    }
};

// Per step once warm: the C heap calls and the engine blocks the steps kept.
void BM_LegacyAnimationFrame_Ours(benchmark::State& state)
{
    WaitForStartingThreads();
    Scene scene;
    Scene::Step();
    Scene::Step();
    const int64_t liveBefore = CountEngineLiveAllocations();
    StartCountingAllocations();
    for (auto _ : state)
        Scene::Step();
    // Counting stops before the counters are filled in, because inserting into that map allocates
    // too.
    const double heap = double(StopCountingAllocations());
    state.counters["heap_allocations_per_step"] = heap / double(state.iterations());
    // This is the net change over the whole run, not per step; a block allocated and freed within
    // the loop leaves no trace.
    state.counters["engine_blocks_kept"] = double(CountEngineLiveAllocations() - liveBefore);
    // 200 components times 6 children times 2 makes 2400 items a step, the same figure as in the
    // anchor, so the item rates compare directly.
    state.SetItemsProcessed(state.iterations() * kComponents * kChildren * 2);
}
// Wall-clock time also covers work a step may hand to other threads, which the calling thread's
// CPU time would miss.
BENCHMARK(BM_LegacyAnimationFrame_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LegacyAnimationFrame_Anchor(benchmark::State& state)
{
    // The anchor needs the full scene as well, since it reads its weights and times from the real
    // animation states and writes to real transforms.
    Scene scene;
    Scene::Step();
    StartCountingAllocations();
    for (auto _ : state)
    {
        scene.Anchor();
        benchmark::ClobberMemory();
    }
    state.counters["heap_allocations_per_step"] = double(StopCountingAllocations()) / double(state.iterations());
    // A fixed zero, not a measurement.
    state.counters["engine_blocks_kept"] = 0;
    state.SetItemsProcessed(state.iterations() * kComponents * kChildren * 2);
}
BENCHMARK(BM_LegacyAnimationFrame_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
