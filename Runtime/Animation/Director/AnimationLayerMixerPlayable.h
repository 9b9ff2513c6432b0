#pragma once
// An animation playable that stacks its inputs as layers: each layer is evaluated into a node
// output of its own, restricted by the values its skeleton mask lets through, and laid over the
// layers below it with its weight, override or additive. One record per input keeps the layer's
// weight, masks and mode; the records follow the input count and changing them asks for a
// rebinding. Binding makes the per-layer outputs and value masks from the layer's own allocator.
// Records change on the main thread; the passes run on the evaluating thread.
#include <cstdint>
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Morvane/Human.h"

namespace Morvane::animation
{
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;
}
namespace Morvane::skeleton
{
struct SkeletonMask;
}

struct LayerRecord
{
    // The layer's own copy; null for none.
    Morvane::skeleton::SkeletonMask* skeletonMask = nullptr;
    Morvane::human::HumanPoseMask bodyMask = Morvane::human::FullBodyMask();
    float weight = 0;
    uint8_t reserved = 0;
    uint8_t additive = 0;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();

    void SetInputCount(int count) override;
    bool SetInputConnection(Playable* source, int inputIndex, int sourceOutputPort) override;
    void SetInputWeight(int index, float weight) override;
    void OnDestroy() override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;

    void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output) override;
    void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output) override;
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight) override;
    void Bind(const AnimatorBindingRecord& bindings) override;
    void Unbind() override;

    // The layer mixer's own operations, after the animation ones.
    virtual void ForwardDestroy() { OnDestroy(); }
    virtual LayerRecord* GetLayer(int index) { return &m_Layers[index]; }
    virtual const LayerRecord* GetLayerConst(int index) const { return &m_Layers[index]; }

    // Resizes the records to the input count, asking for a rebinding when they change.
    void EnsureLayers();
    void SetLayerWeight(int index, float weight);
    void SetLayerAdditive(int index, bool additive);
    // index must name a layer.
    float GetLayerWeight(int index) const { return m_Layers[index].weight; }
    // Keeps a copy of the skeleton mask (none for null) and asks for a rebinding.
    void SetLayerMasks(int index, const Morvane::human::HumanPoseMask& bodyMask, const Morvane::skeleton::SkeletonMask* skeletonMask);
    int GetLayerCount() const { return int(m_Layers.size()); }

    // While bound: the layer's value mask, whether it carries the root motion, its last output.
    const Morvane::animation::ValueArrayMask* GetLayerValueMask(int index) const { return m_LayerValueMasks[index]; }
    bool LayerIncludesRoot(int index) const { return m_LayerIncludesRoot[index] != 0; }
    const Morvane::animation::AnimationNodeOutput* GetLayerOutput(int index) const { return m_LayerOutputs[index]; }
    int GetBoundLayerCount() const { return m_LayerCount; }

private:
    template<class Pass>
    void EvaluateLayers(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output,
                        Pass pass);

    dynamic_array<Morvane::animation::AnimationNodeOutput*> m_LayerOutputs;
    Morvane::animation::ValueArrayMask** m_LayerValueMasks = nullptr;
    int32_t m_LayerCount = 0;
    uint8_t* m_LayerIncludesRoot = nullptr;
    // Per layer: its value mask lets every value through (no skeleton mask), so a pass's mask
    // needs no combining with it.
    uint8_t* m_LayerMaskPassesAll = nullptr;
    // The values the layers of a pass lay themselves over, made with the bindings for several
    // layers and reused every pass.
    Morvane::animation::ValueArray* m_LayerScratch = nullptr;
    const Morvane::animation::ValueArrayConstant* m_LayerScratchConstant = nullptr;
    dynamic_array<LayerRecord> m_Layers;
};
