// One director frame (prepare and process stages) over 100 Animators, each a generic rig of 30
// transforms playing the test controller's two-clip blend-tree state, against a plain main-thread
// loop that samples the same two clips per rig with EvaluateClip, blends their values with the
// same weights and sets the 29 animated local positions through Transform.
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

// ratio-target: AnimatorFrame <= 2.0

namespace
{
namespace anim = Morvane::animation;

constexpr int kRigs = 100;
constexpr int kBones = 29;
constexpr float kFrame = 1.0f / 60.0f;
constexpr DirectorAudioReading kNoAudio{false, 0, 0, 0};

std::string BoneName(int bone)
{
    return "Bone" + std::to_string(bone);
}

// A second-long clip moving every bone along a curve of its own; the clip's index changes the curves.
AnimationClip* MakeClip(int index)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName(index == 0 ? "Walk" : index == 1 ? "Run" : "Wave");
    for (int b = 0; b < kBones; ++b)
    {
        AnimationCurveVec3 curve;
        for (int k = 0; k <= 4; ++k)
        {
            const float t = 0.25f * float(k);
            const float phase = 0.3f * float(b) + float(index);
            curve.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(std::sin(phase + t), std::cos(phase + 2.0f * t), 0.1f * float(b))));
        }
        clip->AddPositionCurve(curve, core::string(BoneName(b).c_str()));
    }
    clip->EnsureClipConstant();
    return clip;
}

struct Scene
{
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> rigs;
    std::vector<Animator*> animators;

    explicit Scene(bool withAnimators)
    {
        for (int i = 0; i < 3; ++i)
            clips.push_back(MakeClip(i));
        controller = CreateObject<AnimatorController>();
        AnimatorController::Records records = TestControllerRecords::Make(clips);
        records.behaviours.clear();
        records.layers.resize_initialized(1);
        for (AnimatorStateRecord& state : records.machines[0].m_States)
        {
            state.m_Motions.resize_initialized(1);
            // The blend-tree state plays for ever.
            state.m_Transitions.clear();
        }
        records.machines[0].m_AnyStateTransitions.clear();
        controller->SetRecords(std::move(records));
        for (int r = 0; r < kRigs; ++r)
        {
            GameObject* rig = withAnimators ? CreateGameObject("Rig", true, "Transform", "Animator", nullptr)
                                            : CreateGameObject("Rig", true, "Transform", nullptr);
            rig->GetTransformPtr()->SetLocalPosition(Vector3f(float(r), 0, 0));
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = CreateGameObject(BoneName(b).c_str(), true, "Transform", nullptr);
                bone->GetTransformPtr()->SetParent(rig->GetTransformPtr(), false);
            }
            rigs.push_back(rig);
            if (withAnimators)
            {
                Animator* animator = rig->QueryComponent<Animator>();
                animator->SetController(controller);
                animators.push_back(animator);
            }
        }
    }
    ~Scene()
    {
        for (GameObject* rig : rigs)
            DestroyObjectImmediately(rig);
        GetDirectorManager().ProcessGraphOperations();
        DeleteObject(controller);
        for (AnimationClip* clip : clips)
            DeleteObject(clip);
    }
};

void DirectorFrame()
{
    DirectorManager& director = GetDirectorManager();
    director.SampleTime(1.0f, kFrame, kFrame, kNoAudio);
    director.RunPhase(kDirectorAnimationBegin);
    director.RunPhase(kDirectorAnimationEnd);
}

// Per frame once warm: the C heap calls outside the stages' temporary job allocations and the
// engine blocks the frames kept.
void BM_AnimatorFrame_Ours(benchmark::State& state)
{
    WaitForStartingThreads();
    Scene scene(true);
    for (int i = 0; i < 3; ++i)
        DirectorFrame();
    const int64_t liveBefore = CountEngineLiveAllocations();
    StartCountingAllocations();
    for (auto _ : state)
        DirectorFrame();
    const double heap = double(StopCountingAllocations());
    state.counters["heap_allocations_per_frame"] = heap / double(state.iterations());
    state.counters["engine_blocks_kept"] = double(CountEngineLiveAllocations() - liveBefore);
    state.counters["us_per_animator"] = benchmark::Counter(double(kRigs) * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kRigs);
}
BENCHMARK(BM_AnimatorFrame_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same work on the main thread: per rig both clips sampled at its time, their position slots
// blended with the tree's weights (0.5 each at Speed 0.5) and the bones set.
void BM_AnimatorFrame_Anchor(benchmark::State& state)
{
    Scene scene(false);
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    dynamic_array<AnimationClip*> list(kMemTempAlloc);
    list.push_back(scene.clips[0]);
    list.push_back(scene.clips[1]);
    AnimationSetBindings* set = BuildAnimationSet(list, heap);
    const anim::ValueArrayConstant& constant = *set->set->values;
    // Each position slot's bone, found by the path hash the slot's entry carries.
    std::vector<std::vector<Transform*>> slotBones(kRigs, std::vector<Transform*>(constant.m_Count, nullptr));
    std::vector<int32_t> slotOfEntry(constant.m_Count, -1);
    for (uint32_t e = 0; e < constant.m_Count; ++e)
    {
        const anim::ValueConstant& entry = constant.m_ValueArray.Get()[e];
        if (entry.m_Type != anim::kPositionType)
            continue;
        for (int b = 0; b < kBones; ++b)
        {
            const std::string name = BoneName(b);
            if (ComputeCRC32(name.c_str(), name.size()) != entry.m_ID)
                continue;
            slotOfEntry[e] = int32_t(entry.m_Index);
            for (int r = 0; r < kRigs; ++r)
                slotBones[size_t(r)][e] = &scene.rigs[size_t(r)]->GetTransformPtr()->GetChild(b);
        }
    }
    struct Sampler
    {
        anim::ClipMemory* memory;
        anim::ClipOutput* output;
    };
    std::vector<Sampler> samplers;
    for (int r = 0; r < kRigs; ++r)
        for (int i = 0; i < 2; ++i)
        {
            const anim::Clip& clip = *scene.clips[size_t(i)]->GetClipConstant()->m_Clip.Get();
            samplers.push_back(Sampler{anim::CreateClipMemory(clip, heap), anim::CreateClipOutput(clip, heap)});
        }
    const float weights[2] = {0.5f, 0.5f};
    float time = 0.0f;
    const auto frame = [&] {
        time = std::fmod(time + 0.5f * kFrame, 1.0f);
        for (int r = 0; r < kRigs; ++r)
        {
            for (int i = 0; i < 2; ++i)
            {
                const anim::Clip& clip = *scene.clips[size_t(i)]->GetClipConstant()->m_Clip.Get();
                Sampler& sampler = samplers[size_t(r * 2 + i)];
                anim::EvaluateClip(clip, anim::ClipInput{time}, *sampler.memory, *sampler.output);
            }
            for (uint32_t e = 0; e < constant.m_Count; ++e)
            {
                const int32_t slot = slotOfEntry[e];
                if (slot < 0)
                    continue;
                Vector3f blended(0, 0, 0);
                for (int i = 0; i < 2; ++i)
                {
                    const int16_t curve = set->set->clips[i].positionCurve[slot];
                    const float* v = samplers[size_t(r * 2 + i)].output->values + curve;
                    blended = blended + Vector3f(v[0], v[1], v[2]) * weights[i];
                }
                slotBones[size_t(r)][e]->SetLocalPosition(blended);
            }
        }
    };
    frame();
    StartCountingAllocations();
    for (auto _ : state)
    {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["heap_allocations_per_frame"] = double(StopCountingAllocations()) / double(state.iterations());
    state.counters["engine_blocks_kept"] = 0;
    state.counters["us_per_animator"] = benchmark::Counter(double(kRigs) * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kRigs);
    for (Sampler& sampler : samplers)
    {
        anim::DestroyClipOutput(sampler.output, heap);
        anim::DestroyClipMemory(sampler.memory, heap);
    }
    ReleaseAnimationSetBindings(set, heap);
}
BENCHMARK(BM_AnimatorFrame_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
