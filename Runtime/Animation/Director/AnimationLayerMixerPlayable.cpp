/*
 * Lays the outputs of several animation inputs over one another in index order, each with its own
 * weight, additive flag, body mask and skeleton mask. The setters keep one layer record per input;
 * Bind turns the skeleton masks into per-value flags and allocates an output for each layer, and
 * Unbind releases both. The two passes share EvaluateLayers, which hands each input the result of
 * the layers below as fallback values, while a callback masks the layer's output and blends it
 * into the destination. A lone non-additive input takes a shorter path where it writes the
 * destination directly.
 */
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationNodeMixing.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;

namespace
{
// A missing mask and one without elements both mean no restriction, so Bind lets such a layer
// through whole.
bool IsEmptyMask(const sk::SkeletonMask* mask)
{
    return mask == nullptr || mask->m_Count == 0;
}

// Whether the mask lets a transform or integer value of this path through.
bool SkeletonMaskPasses(const sk::SkeletonMask& mask, uint32_t path)
{
    const sk::SkeletonMaskElement* data = mask.m_Data.Get();
    for (uint32_t i = 0; data != nullptr && i < mask.m_Count; ++i)
    {
        // Path 0 matches no particular element: it passes as soon as one element has a positive
        // weight. With elements (7, weight 0) and (9, weight 1), paths 0 and 9 pass and 7 does
        // not.
        if (sk::SkeletonMaskWeight(data[i]) > 0.0f && (path == 0 || sk::SkeletonMaskPath(data[i]) == path))
            return true;
    }
    return false;
}

// Finds the mask byte that belongs to a value's type and its index within that type. The result is
// null for an index past the type's count and for types a skeleton mask does not govern here; Bind
// then leaves the flag as it was filled.
uint8_t* MaskFlag(anim::ValueArrayMask& mask, uint32_t type, uint32_t index)
{
    switch (type)
    {
        case anim::kIntType: return index < mask.m_IntCount ? mask.m_IntValues.Get() + index : nullptr;
        case anim::kPositionType: return index < mask.m_PositionCount ? mask.m_PositionValues.Get() + index : nullptr;
        case anim::kQuaternionType: return index < mask.m_QuaternionCount ? mask.m_QuaternionValues.Get() + index : nullptr;
        case anim::kScaleType: return index < mask.m_ScaleCount ? mask.m_ScaleValues.Get() + index : nullptr;
        default: return nullptr;
    }
}

bool LayerCarriesRoot(const AnimatorBindingRecord& b, const sk::SkeletonMask& mask)
{
    const anim::AvatarConstant* avatar = b.avatarConstant;
    const sk::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    const int32_t bone = avatar != nullptr ? avatar->m_RootMotionBoneIndex : -1;
    // The negative test has to come before the cast, since -1 stands for no avatar and would turn
    // into a huge unsigned index.
    if (skeleton == nullptr || bone < 0 || uint32_t(bone) >= skeleton->m_Count)
        return false;
    const int32_t entry = sk::SkeletonMaskFind(mask, skeleton->m_ID.Get()[bone]);
    return entry >= 0 && sk::SkeletonMaskWeight(mask.m_Data.Get()[entry]) > 0.0f;
}
} // namespace

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
    : AnimationPlayable(0)
    , m_LayerOutputs(kMemAnimation)
    , m_Layers(kMemAnimation)
{
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationLayerMixerPlayable;
}

bool AnimationLayerMixerPlayable::IsScriptClass(ScriptingClassPtr klass) const
{
    return klass == GetScriptClass() || AnimationPlayable::IsScriptClass(klass);
}

// Keeps one layer record per input. Everything Bind allocates is sized by the input count, so a
// change of size asks for a rebind. Resizing frees no mask copies itself; SetInputCount does that
// before it shrinks the records.
void AnimationLayerMixerPlayable::EnsureLayers()
{
    const size_t count = size_t(GetInputCount());
    if (m_Layers.size() == count)
        return;
    m_Layers.resize_initialized(count, LayerRecord());
    MarkNeedsRebind();
}

void AnimationLayerMixerPlayable::SetInputCount(int count)
{
    // Brings the records in line with the current inputs first, so the loop below sees each mask
    // that is about to be dropped. Going from 4 inputs to 2 frees the masks of records 2 and 3; a
    // negative count frees none.
    EnsureLayers();
    // The records of dropped layers go with their mask copies.
    for (size_t i = count < 0 ? m_Layers.size() : size_t(count); i < m_Layers.size(); ++i)
    {
        sk::DestroySkeletonMask(m_Layers[i].skeletonMask, m_Allocator);
        m_Layers[i].skeletonMask = nullptr;
    }
    AnimationPlayable::SetInputCount(count);
    EnsureLayers();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int inputIndex, int sourceOutputPort)
{
    EnsureLayers();
    const bool connected = AnimationPlayable::SetInputConnection(source, inputIndex, sourceOutputPort);
    // Covers a connection that changed the number of inputs; a refused one leaves the records
    // alone.
    if (connected)
        EnsureLayers();
    return connected;
}

void AnimationLayerMixerPlayable::SetInputWeight(int index, float weight)
{
    EnsureLayers();
    AnimationPlayable::SetInputWeight(index, weight);
    // The weight lives in two places: the record's copy decides whether the layer reports events,
    // and the input weight scales them.
    if (index >= 0 && size_t(index) < m_Layers.size())
        m_Layers[index].weight = weight;
    EnsureLayers();
}

// Changes the record's weight only; the weight of the playable input stays as it is.
void AnimationLayerMixerPlayable::SetLayerWeight(int index, float weight)
{
    EnsureLayers();
    if (index >= 0 && size_t(index) < m_Layers.size())
        m_Layers[index].weight = weight;
    EnsureLayers();
}

// Needs no rebind, because the passes read the flag from the record each time. For a lone input it
// also decides whether the short path applies.
void AnimationLayerMixerPlayable::SetLayerAdditive(int index, bool additive)
{
    EnsureLayers();
    if (index >= 0 && size_t(index) < m_Layers.size())
        m_Layers[index].additive = additive ? 1 : 0;
    EnsureLayers();
}

void AnimationLayerMixerPlayable::SetLayerMasks(int index, const Morvane::human::HumanPoseMask& bodyMask, const sk::SkeletonMask* skeletonMask)
{
    EnsureLayers();
    if (index >= 0 && size_t(index) < m_Layers.size())
    {
        LayerRecord& layer = m_Layers[index];
        layer.bodyMask = bodyMask;
        sk::DestroySkeletonMask(layer.skeletonMask, m_Allocator);
        // The record owns this copy, which is released by the next call for the layer, by
        // SetInputCount when the layer is dropped, or by OnDestroy.
        layer.skeletonMask = sk::CopySkeletonMask(skeletonMask, m_Allocator);
        // Bind bakes the skeleton mask into value flags, so a new mask has no effect on them until
        // the next bind. The body mask is read afresh in each pass.
        MarkNeedsRebind();
    }
    EnsureLayers();
}

void AnimationLayerMixerPlayable::OnDestroy()
{
    for (LayerRecord& layer : m_Layers)
    {
        sk::DestroySkeletonMask(layer.skeletonMask, m_Allocator);
        layer.skeletonMask = nullptr;
    }
    AnimationPlayable::OnDestroy();
}

void AnimationLayerMixerPlayable::Bind(const AnimatorBindingRecord& b)
{
    // Without a value constant nothing is allocated, yet the playable still counts as bound below;
    // the layer count then stays 0 and the passes have no layer to walk.
    if (!m_Bound && b.valueConstant != nullptr)
    {
        EnsureLayers();
        int n = GetInputCount();
        m_LayerOutputs.resize_initialized(size_t(n), nullptr);
        m_LayerValueMasks = m_Allocator.AllocateArray<anim::ValueArrayMask*>(size_t(n), alignof(void*));
        m_LayerIncludesRoot = m_Allocator.AllocateArray<uint8_t>(size_t(n), 1);
        m_LayerMaskPassesAll = m_Allocator.AllocateArray<uint8_t>(size_t(n), 1);
        // An allocator may return null for zero bytes, so null counts as a failure only when there
        // are layers. After a failure the count of 0 keeps the passes off the arrays, and Unbind
        // still releases those that were obtained.
        if (n > 0 && (m_LayerValueMasks == nullptr || m_LayerIncludesRoot == nullptr || m_LayerMaskPassesAll == nullptr))
            n = 0;
        m_LayerCount = n;
        for (int i = 0; i < n; ++i)
        {
            // Set before anything is created for the layer, so a failed allocation leaves null
            // here instead of an uninitialized pointer that Unbind would pass on.
            m_LayerValueMasks[i] = nullptr;
            m_LayerIncludesRoot[i] = 1;
            m_LayerMaskPassesAll[i] = 0;
            anim::AnimationNodeOutput* output =
                anim::CreateAnimationNodeOutput(*b.valueConstant, b.hasGenericRootMotion, b.isHuman != 0, b.avatarInputFlag, m_Allocator);
            m_LayerOutputs[i] = output;
            // The layer starts from the defaults, which a lone layer then gets as its fallback
            // values in the first evaluation.
            if (output != nullptr && b.defaultValues != nullptr)
                anim::ValueArrayCopy(*b.defaultValues, *output->m_Values);
            anim::ValueArrayMask* mask = anim::CreateValueArrayMask(*b.valueConstant, m_Allocator);
            m_LayerValueMasks[i] = mask;
            if (mask == nullptr)
                continue;
            // Starts with everything let through, because the loop below only touches types
            // MaskFlag knows. A float value, for one, keeps its flag whatever the skeleton mask
            // says.
            anim::ValueArrayMaskFill(*mask, true);
            const sk::SkeletonMask* skeletonMask = m_Layers[i].skeletonMask;
            if (IsEmptyMask(skeletonMask))
            {
                // Lets the passes skip combining the masks, which would change nothing when all
                // flags are set.
                m_LayerMaskPassesAll[i] = 1;
                continue;
            }
            for (uint32_t v = 0; v < b.valueConstant->m_Count; ++v)
            {
                const anim::ValueConstant& binding = b.valueConstant->m_ValueArray.Get()[v];
                if (uint8_t* flag = MaskFlag(*mask, binding.m_Type, binding.m_Index))
                    *flag = SkeletonMaskPasses(*skeletonMask, binding.m_ID) ? 1 : 0;
            }
            // The bottom layer keeps the root whatever its mask says; a higher one includes it
            // only when its mask gives the root motion bone a positive weight. The first pass
            // hands this to the blend.
            m_LayerIncludesRoot[i] = i == 0 || LayerCarriesRoot(b, *skeletonMask) ? 1 : 0;
        }
        // A lone layer normally takes the short path and needs no scratch. If it is additive,
        // EvaluateLayers makes a temporary one for each pass.
        if (n > 1)
        {
            m_LayerScratch = anim::CreateValueArray(*b.valueConstant, m_Allocator);
            m_LayerScratchConstant = m_LayerScratch != nullptr ? b.valueConstant : nullptr;
        }
    }
    m_Bound = true;
    m_NeedsRebind = false;
}

void AnimationLayerMixerPlayable::Unbind()
{
    if (m_Bound)
    {
        // Goes by the count taken at bind time, not the current inputs. If 3 layers were bound and
        // the input count has since dropped to 2, there are still 3 outputs and masks to release.
        for (int i = 0; i < m_LayerCount; ++i)
        {
            anim::DestroyValueArrayMask(m_LayerValueMasks[i], m_Allocator);
            anim::DestroyAnimationNodeOutput(m_LayerOutputs[i], m_Allocator);
        }
        if (m_LayerValueMasks != nullptr)
            m_Allocator.Deallocate(m_LayerValueMasks);
        if (m_LayerIncludesRoot != nullptr)
            m_Allocator.Deallocate(m_LayerIncludesRoot);
        if (m_LayerMaskPassesAll != nullptr)
            m_Allocator.Deallocate(m_LayerMaskPassesAll);
        m_LayerValueMasks = nullptr;
        m_LayerIncludesRoot = nullptr;
        m_LayerMaskPassesAll = nullptr;
        anim::DestroyValueArray(m_LayerScratch, m_Allocator);
        m_LayerScratch = nullptr;
        m_LayerScratchConstant = nullptr;
        m_LayerOutputs.clear();
        m_LayerCount = 0;
    }
    m_Bound = false;
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // Written as a negated comparison so that a NaN weight is skipped along with zero and
        // negative ones.
        if (GetInput(i) == nullptr || size_t(i) >= m_Layers.size() || !(m_Layers[i].weight > 0.0f))
            continue;
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectAnimationEvents(events, weight * GetInputWeight(i));
    }
}

// Both passes share the walk over the layers; pass(input, layerInput, layer output, j, weight,
// single) evaluates one layer and lays it over the destination.
template<class Pass>
void AnimationLayerMixerPlayable::EvaluateLayers(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& output,
                                                 Pass pass)
{
    // Inputs may have been added or removed since the last bind, so only layers that have both an
    // input and bound records are walked.
    const int n = std::min(GetInputCount(), m_LayerCount);
    // The passes test the same condition to decide whether to clear the output first; the two
    // tests have to stay in agreement, or the short path would run on a cleared output or the
    // layered walk on a stale one.
    if (n == 1 && m_Layers[0].additive == 0 && GetInputCount() == 1)
    {
        AnimationPlayable* layerInput = GetAnimationInput(0);
        if (layerInput == nullptr || m_LayerOutputs[0] == nullptr)
            return;
        AnimationPassInput single = input;
        single.additive = m_Layers[0].additive;
        single.bodyMask = m_Layers[0].bodyMask;
        // The layer's own values serve as fallback, so a value the input does not write keeps what
        // the layer last held. The input weight is not consulted here; the layer counts fully.
        single.fallbackValues = m_LayerOutputs[0]->m_Values;
        pass(*layerInput, single, *m_LayerOutputs[0], 0, 1.0f, true);
        return;
    }
    if (n == 0 || b.valueConstant == nullptr)
        return;
    // The bound scratch when the pass runs with the bindings it was made with, else one of its own.
    const bool ownScratch = m_LayerScratch == nullptr || m_LayerScratchConstant != b.valueConstant;
    anim::ValueArray* scratch = ownScratch ? anim::CreateValueArray(*b.valueConstant, m_Allocator) : m_LayerScratch;
    if (scratch == nullptr)
        return;
    // Takes all the values once, as the masked copies in the loop only bring over what layers have
    // written.
    anim::ValueArrayCopy(*output.m_Values, *scratch);
    for (int j = 0; j < n; ++j)
    {
        AnimationPlayable* layerInput = nullptr;
        const float weight = GetLiveInputWeight(j, layerInput);
        if (layerInput == nullptr || m_LayerOutputs[j] == nullptr || m_LayerValueMasks[j] == nullptr)
            continue;
        // Adds what the layers so far have written, so each layer falls back to the result beneath
        // it. If layer 0 wrote a position and layer 1 has no curve for it, layer 1 sees layer 0's
        // position. Both passes clear the mask beforehand, so the first round copies nothing.
        anim::ValueArrayCopyMasked(*output.m_Values, *scratch, *output.m_ValueMask);
        // A fresh copy for each layer keeps one layer's additive flag and masks from reaching the
        // next.
        AnimationPassInput layered = input;
        layered.additive = m_Layers[j].additive;
        layered.bodyMask = m_Layers[j].bodyMask;
        layered.fallbackValues = scratch;
        pass(*layerInput, layered, *m_LayerOutputs[j], j, weight, false);
    }
    if (ownScratch)
        anim::DestroyValueArray(scratch, m_Allocator);
}

void AnimationLayerMixerPlayable::EvaluateFirstPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, anim::AnimationNodeOutput& output)
{
    const bool single = GetInputCount() == 1 && m_LayerCount >= 1 && m_Layers[0].additive == 0;
    // The layered walk accumulates flags and motion in the output, so it has to start empty. On
    // the short path the input writes the output itself.
    if (!single)
    {
        anim::ResetAnimationNodeMotion(output);
        anim::ValueArrayMaskClear(*output.m_ValueMask);
    }
    EvaluateLayers(b, input, output,
                   [&](AnimationPlayable& layerInput, const AnimationPassInput& layered, anim::AnimationNodeOutput& layerOutput, int j, float weight,
                       bool straight) {
                       const anim::ValueArrayMask& layerMask = *m_LayerValueMasks[j];
                       if (straight)
                       {
                           // The input writes the destination directly, and the lines below copy
                           // the motion, root transform and floats back to the layer's output. The
                           // mask is combined before its flags are copied, so the layer's copy is
                           // already restricted.
                           layerInput.EvaluateFirstPass(b, layered, output);
                           anim::CopyAnimationNodeMotion(output, layerOutput, b.hasGenericRootMotion != 0, b.isHuman != 0, layered.bodyMask);
                           if (m_LayerMaskPassesAll[j] == 0)
                               anim::ValueArrayMaskAnd(layerMask, *output.m_ValueMask);
                           anim::ValueArrayCopyTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_Values, *layerOutput.m_Values);
                           anim::ValueArrayMaskCopyTransform(b.rootPositionIndex, b.rootRotationIndex, b.rootScaleIndex, *output.m_ValueMask,
                                                             *layerOutput.m_ValueMask);
                           anim::ValueArrayCopyFloats(*output.m_Values, *layerOutput.m_Values);
                           anim::ValueArrayMaskCopyFloats(*output.m_ValueMask, *layerOutput.m_ValueMask);
                           return;
                       }
                       layerInput.EvaluateFirstPass(b, layered, layerOutput);
                       // Combines the masks in this pass only when the rig has root curves or
                       // generic values are evaluated now; the second pass does it without this
                       // condition.
                       if ((b.hasRootCurves != 0 || layered.evaluateGenerics != 0) && m_LayerMaskPassesAll[j] == 0)
                           anim::ValueArrayMaskAnd(layerMask, *layerOutput.m_ValueMask);
                       BlendNodeOutputFirstPass(b, layered, layerOutput, output, weight, m_LayerIncludesRoot[j] != 0, layerOutput.m_MotionFlags != 0);
                       // Flags add up over the layers: 1 from one layer and 4 from another leave
                       // 5.
                       output.m_MotionFlags |= layerOutput.m_MotionFlags;
                   });
}

void AnimationLayerMixerPlayable::EvaluateSecondPass(const AnimatorBindingRecord& b, const AnimationPassInput& input, AnimationPassOutput& pass)
{
    anim::AnimationNodeOutput& output = *pass.nodeOutput;
    const bool single = GetInputCount() == 1 && m_LayerCount >= 1 && m_Layers[0].additive == 0;
    // Clears the mask and the human pose but not the motion, which the first pass has already put
    // in the output.
    if (!single)
    {
        anim::ValueArrayMaskClear(*output.m_ValueMask);
        anim::ResetAnimationNodeHuman(output);
    }
    EvaluateLayers(b, input, output,
                   [&](AnimationPlayable& layerInput, const AnimationPassInput& layered, anim::AnimationNodeOutput& layerOutput, int j, float weight,
                       bool straight) {
                       const anim::ValueArrayMask& layerMask = *m_LayerValueMasks[j];
                       if (straight)
                       {
                           // The input gets the caller's pass record itself, so its flags need no
                           // merging on this path.
                           layerInput.EvaluateSecondPass(b, layered, pass);
                           if (m_LayerMaskPassesAll[j] == 0)
                               anim::ValueArrayMaskAnd(layerMask, *output.m_ValueMask);
                           // Keeps the written values and their flags in the layer's output, where
                           // the next evaluation finds them as fallback.
                           anim::ValueArrayCopyMaskedAndFlags(*output.m_Values, *output.m_ValueMask, *layerOutput.m_Values, *layerOutput.m_ValueMask);
                           if (b.isHuman != 0 && output.m_HumanPose != nullptr)
                           {
                               // The body mask is applied to the destination first, so the copy
                               // after it can use the full body and still carry only the masked
                               // pose.
                               Morvane::human::HumanPoseResetUnmasked(*output.m_HumanPose, layered.bodyMask);
                               anim::CopyAnimationNodeHuman(output, layerOutput, Morvane::human::FullBodyMask());
                           }
                           return;
                       }
                       // A separate record directs the input into the layer's own output; the
                       // blend and the flag merge below then carry the result to the caller.
                       AnimationPassOutput layerPass;
                       layerPass.nodeOutput = &layerOutput;
                       layerInput.EvaluateSecondPass(b, layered, layerPass);
                       if (m_LayerMaskPassesAll[j] == 0)
                           anim::ValueArrayMaskAnd(layerMask, *layerOutput.m_ValueMask);
                       BlendNodeOutputSecondPass(b, layered, layerOutput, output, weight);
                       output.m_HumanWritten |= layerOutput.m_HumanWritten;
                       pass.flags[0] |= layerPass.flags[0];
                   });
}
