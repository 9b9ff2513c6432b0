/*
 * Spreads the leaves of one state's blend tree over the clip inputs and keeps their weights,
 * speeds and times in step with the state. AssignBlendTree fills the inputs in node order and
 * stores the state's flags and speed. ApplyBlendTree then finds an input by its leaf's ordinal, so
 * both must count leaves alike, and SetLeafTimes passes times only to inputs that carry weight.
 * These three leave the last input alone; SetPoseWeight sets it.
 */
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/StateMachine.h"

namespace anim = Morvane::animation;

namespace
{
// Gives null when the input is not exactly a clip playable, so each caller tests the result before
// using it.
AnimationClipPlayable* BlendTreeClipInput(const Playable& playable, int index)
{
    return ExactPlayableCast<AnimationClipPlayable>(playable.GetInput(index));
}
} // namespace

void AnimationBlendTreePlayable::CreateClipInputs(PlayableGraph* graph, int count)
{
    SetInputCount(count);
    for (int i = 0; i < count; ++i)
    {
        AnimationClipPlayable* clip = AnimationClipPlayable::Create(graph);
        clip->SetCreationTag(kClipInputCreationTag);
        AnimationPlayable::ConnectQuiet(clip, this, -1, i);
        SetInputWeight(i, 0.0f);
    }
}

void AnimationBlendTreePlayable::AssignBlendTree(const anim::BlendTreeConstant* tree, const anim::StateConstant* state, const anim::AnimationSet* set)
{
    if (tree == nullptr || state == nullptr)
        return;
    // The last input is the pose: only the ones before it take clips.
    const int clipInputs = GetInputCount() - 1;
    // Counts leaves, not nodes: a node without a clip does not advance it. With nodes {no clip,
    // clip 4, clip 2} and two clip inputs, input 0 gets clip 4 and input 1 gets clip 2.
    int next = 0;
    for (uint32_t n = 0; n < tree->nodeCount; ++n)
    {
        const anim::BlendTreeNodeConstant* node = tree->nodes.Get()[n].Get();
        if (node == nullptr)
            continue;
        AnimationClipPlayable* clip = next < clipInputs ? BlendTreeClipInput(*this, next) : nullptr;
        if (clip != nullptr)
        {
            AnimatorStateInfo& info = clip->GetStateInfo();
            memcpy(info.stateIdentifiers, state->m_StateIdentifiers, sizeof(info.stateIdentifiers));
            info.tag = state->m_TagID;
            info.loop = state->m_Loop ? 1 : 0;
        }
        if (node->clipIndex == anim::BlendTreeNodeConstant::kNoClip)
            continue;
        // A leaf beyond the clip inputs has nowhere to play; an index outside the set names no clip.
        if (next < clipInputs)
        {
            // A leaf whose index lies outside the set still takes up its input, with a null clip,
            // so the leaves after it keep the input their ordinal names.
            const bool inSet = set != nullptr && node->clipIndex < set->clipCount;
            if (clip != nullptr)
                clip->SetClip(inSet ? const_cast<AnimationClip*>(set->clips[node->clipIndex].clip) : nullptr);
        }
        ++next;
    }
    // next also counts leaves that found no input, hence the min: three leaves over two clip
    // inputs give 2. Without any input clipInputs is -1, and the max holds the count at 0.
    m_ClipCount = uint32_t(std::min(next, std::max(clipInputs, 0)));
    // Inputs beyond the new tree's leaves may still hold clips of a larger tree assigned before;
    // they let them go here.
    for (int i = int(m_ClipCount); i < clipInputs; ++i)
    {
        AnimationClipPlayable* clip = BlendTreeClipInput(*this, i);
        if (clip != nullptr && clip->GetClip() != nullptr)
            clip->SetClip(nullptr);
    }
    m_StateClipFlag = state->m_ClipFlag ? 1 : 0;
    m_StateKeepValues = state->m_KeepValuesFlag ? 1 : 0;
    m_StateSpeed = state->m_Speed;
}

void AnimationBlendTreePlayable::ApplyBlendTree(const anim::BlendTreeConstant& tree, const anim::StateConstant& state, const anim::BlendTreeInput& treeInput,
                                                anim::BlendTreeOutput& treeOutput, anim::BlendTreeWorkspace& workspace,
                                                const anim::ClipMuscleConstant* const* clips, uint32_t clipCount, bool mirror, float cycle)
{
    // Evaluated ahead of the early return, so the caller gets treeOutput even when the state has
    // no clips.
    anim::EvaluateBlendTree(tree, treeInput, treeOutput, workspace, clips, clipCount);
    if (m_ClipCount == 0)
        return;
    const int clipInputs = GetInputCount() - 1;
    for (uint32_t e = 0; e < treeOutput.maxLeaves && e < m_ClipCount; ++e)
    {
        const anim::BlendTreeLeaf& leaf = treeOutput.entries[e];
        if (leaf.clipIndex == anim::BlendTreeNodeConstant::kNoClip)
            break;
        // An ordinal past the clip inputs would weigh the pose or nothing at all.
        if (leaf.leafOrdinal >= uint32_t(std::max(clipInputs, 0)))
            continue;
        const int input = int(leaf.leafOrdinal);
        SetInputWeight(input, leaf.weight);
        AnimationClipPlayable* clip = BlendTreeClipInput(*this, input);
        if (clip == nullptr)
            continue;
        // A state speed of 2 and a reciprocal factor of 0.5 play the leaf at 1.
        clip->SetTimeFactor(state.m_Speed * leaf.reciprocalFactor);
        // Two mirrorings cancel out: a flagged leaf under a mirrored state plays unmirrored.
        clip->SetMirror(leaf.leafFlag != mirror);
        float leafValue;
        memcpy(&leafValue, &leaf.leafValue, sizeof(leafValue));
        // Mirroring shifts the leaf by half a cycle: with a leaf value of 0.1 and a cycle of 0.25
        // the offset is 0.85 mirrored and 0.35 otherwise.
        clip->SetCycleOffset((mirror ? 0.5f : 0.0f) + leafValue + cycle);
    }
}

bool AnimationBlendTreePlayable::SetLeafTimes(float& duration, float& speedModifier, bool driven, float clipTime, float stateTime, float previousTime)
{
    bool weighted = false;
    for (int i = 0; i + 1 < GetInputCount(); ++i)
    {
        const float weight = GetInputWeight(i);
        // An input of negative weight still gets its times, but only a positive weight makes the
        // result true.
        if (weight != 0.0f)
        {
            // A clip playable's animation asset is its clip: no type test is needed.
            AnimationClipPlayable* clip = BlendTreeClipInput(*this, i);
            if (clip != nullptr && clip->GetClip() != nullptr)
            {
                const float length = clip->GetClipLength();
                clip->SetClipFlag(m_StateClipFlag != 0);
                float* times = clip->GetNormalizedTimes();
                // A negative first entry tells the clip's event collection to use the playable's
                // own time. Otherwise the pair holds the previous and the current time: {0.2, 0.3}
                // becomes {0.3, 0.4} at clipTime 0.4. The same time once more gives {0.4, 0.4}, an
                // empty span, and after that nothing moves.
                if (!driven)
                    times[0] = -1.0f;
                else if (times[0] != clipTime)
                {
                    times[0] = times[1];
                    times[1] = clipTime;
                }
                // clipTime is a share of the clip, so 0.25 of a 2 second clip is 0.5. SetTime also
                // records the time it replaces as the previous one, so SetPreviousTime has to come
                // after it.
                clip->SetTime(double(length) * clipTime);
                clip->SetPreviousTime(length * previousTime);
                clip->SetTransitionInfo(m_StateMemory);
                clip->SetKeepValues(m_StateKeepValues != 0);
                AnimatorStateInfo& info = clip->GetStateInfo();
                info.time = stateTime;
                info.duration = duration;
                info.speed = m_StateSpeed;
                info.speedModifier = speedModifier;
            }
        }
        if (weight > 0.0f)
            weighted = true;
    }
    return weighted;
}

void AnimationBlendTreePlayable::SetPoseWeight(bool usePose)
{
    const int last = GetInputCount() - 1;
    if (last < 0)
        return;
    SetInputWeight(last, usePose ? 1.0f : 0.0f);
    if (usePose)
    {
        if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(GetInput(last)))
            pose->RequestCapture();
    }
}
