// One director frame (prepare and process stages) over 100 Animators, each a generic rig of 30
// transforms playing the test controller's two-clip blend-tree state, against a plain main-thread
// loop that does the same work per rig and frame: it advances the state's time by the state's
// speed and its speed parameter, weighs the tree's clips from the rig's own "Speed" parameter with
// the blend-tree evaluation, reads the rig's world pose (the Animator reads it for its root-motion
// frame), samples both clips with EvaluateClip at the looped state time, blends their values with
// those weights and sets the 29 animated local positions through Transform. The controller has
// one layer at weight 1 and no transition out of the state, the clips carry no events and no root
// curves: there is no transition, layer mix, event or root motion to do on either side.
#include <benchmark/benchmark.h>
#include <algorithm>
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
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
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

// The same work on the main thread, per rig: the state's time advanced, the tree's weights from the
// rig's parameters, the rig's world pose read, both clips sampled at the state's time, their
// position slots blended with the weights and the bones set.
void BM_AnimatorFrame_Anchor(benchmark::State& state)
{
    Scene scene(false);
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    // The blend-tree state the Animators play, its speed parameter and the controller's parameters.
    const anim::ControllerConstant& controller = *scene.controller->GetControllerConstant();
    const anim::StateConstant& moveState = *controller.m_StateMachineArray.Get()[0].Get()->m_StateArray.Get()[0].Get();
    const anim::BlendTreeConstant& tree = *anim::GetStateBlendTree(moveState, 0);
    const anim::ValueArrayConstant* parameterConstant = controller.m_Values.Get();
    const int32_t speedEntry = anim::FindValueIndex(parameterConstant, moveState.m_SpeedParameterID);
    if (speedEntry < 0)
    {
        state.SkipWithError("the blend-tree state has no speed parameter");
        return;
    }
    const uint32_t speedSlot = parameterConstant->m_ValueArray.Get()[speedEntry].m_Index;
    uint32_t workspaceSize = tree.nodeCount;
    for (uint32_t n = 0; n < tree.nodeCount; ++n)
        workspaceSize = std::max(workspaceSize, tree.nodes.Get()[n].Get()->childCount);
    anim::BlendTreeWorkspace* workspace = anim::CreateBlendTreeWorkspace(workspaceSize, heap);
    anim::BlendTreeOutput* leaves = anim::CreateBlendTreeOutput(2, heap);
    struct Rig
    {
        anim::ValueArray* parameters;
        float stateTime;
    };
    std::vector<Rig> rigs;
    for (int r = 0; r < kRigs; ++r)
    {
        anim::ValueArray* parameters = anim::CreateValueArray(*parameterConstant, heap);
        anim::ValueArrayCopy(*controller.m_DefaultValues.Get(), *parameters);
        rigs.push_back(Rig{parameters, 0.0f});
    }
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
    const anim::ClipMuscleConstant* const* clipConstants = scene.controller->GetClipConstants();
    const uint32_t clipConstantCount = scene.controller->GetClipConstantCount();
    bool leavesInSet = true;
    const auto frame = [&] {
        for (int r = 0; r < kRigs; ++r)
        {
            Rig& rig = rigs[size_t(r)];
            Transform& root = *scene.rigs[size_t(r)]->GetTransformPtr();
            benchmark::DoNotOptimize(root.GetPosition());
            benchmark::DoNotOptimize(root.GetRotation());
            const anim::BlendTreeInput treeInput{parameterConstant, rig.parameters};
            anim::EvaluateBlendTree(tree, treeInput, *leaves, *workspace, clipConstants, clipConstantCount);
            const float speed = moveState.m_Speed * rig.parameters->m_FloatValues.Get()[speedSlot];
            const float duration = leaves->duration > 0.0f ? leaves->duration : 1.0f;
            rig.stateTime += kFrame * speed / duration;
            const float looped = rig.stateTime - std::floor(rig.stateTime);
            float weights[2] = {0.0f, 0.0f};
            for (uint32_t e = 0; e < leaves->maxLeaves; ++e)
            {
                const anim::BlendTreeLeaf& leaf = leaves->entries[e];
                if (leaf.clipIndex == anim::BlendTreeNodeConstant::kNoClip)
                    break;
                if (leaf.clipIndex >= 2)
                {
                    leavesInSet = false;
                    continue;
                }
                weights[leaf.clipIndex] = leaf.weight;
                const anim::ClipMuscleConstant& clipConstant = *scene.clips[leaf.clipIndex]->GetClipConstant();
                const float clipTime = clipConstant.m_StartTime + looped * (clipConstant.m_StopTime - clipConstant.m_StartTime);
                Sampler& sampler = samplers[size_t(r * 2) + leaf.clipIndex];
                anim::EvaluateClip(*clipConstant.m_Clip.Get(), anim::ClipInput{clipTime}, *sampler.memory, *sampler.output);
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
    if (!leavesInSet)
        state.SkipWithError("the blend tree weighs a clip beyond the two sampled");
    for (Sampler& sampler : samplers)
    {
        anim::DestroyClipOutput(sampler.output, heap);
        anim::DestroyClipMemory(sampler.memory, heap);
    }
    for (Rig& rig : rigs)
        anim::DestroyValueArray(rig.parameters, heap);
    anim::DestroyBlendTreeOutput(leaves, heap);
    anim::DestroyBlendTreeWorkspace(workspace, heap);
    ReleaseAnimationSetBindings(set, heap);
}
BENCHMARK(BM_AnimatorFrame_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
