// The animator controller's readers over any stored bytes, and the assembly of its runtime
// constant from what they read. Input: a mode byte (bit 0: the version-tolerant reader over the
// controller's own type tree instead of the binary reader; bit 1, with bit 0: the other byte
// order), then the controller's data. An assembled constant names only states, selectors, trees,
// clips and machines it holds; the controller written reads back and writes the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
namespace anim = Morvane::animation;

// Accepts three forms of destination: the all-ones value, a plain state index, or
// kSelectorStateEncoding plus a selector index. Anything else aborts, so a transition can't lead
// outside its own machine.
void RequireDestination(uint32_t destination, const anim::StateMachineConstant& machine)
{
    if (destination == 0xFFFFFFFFu || destination < machine.m_StateCount)
        return;
    // The lower bound comes first because the subtraction is unsigned: a smaller destination would
    // wrap to a huge number. With two selector states, the base and base + 1 pass, while base + 2
    // falls through to the abort.
    if (destination >= anim::kSelectorStateEncoding && destination - anim::kSelectorStateEncoding < machine.m_SelectorStateCount)
        return;
    abort();
}

// Checks layers first, then each machine with its states, blend trees and selectors. Counts are
// taken as the true lengths of their arrays, and every element pointer except a blend tree is
// dereferenced without a null test.
void RequireUsableConstant(const anim::ControllerConstant& constant, uint32_t clipCount)
{
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const anim::LayerConstant& layer = *constant.m_LayerArray.Get()[i].Get();
        // This has to precede the next check, which uses the same index to reach into the machine
        // array.
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            abort();
        if (layer.m_StateMachineSynchronizedLayerIndex >= constant.m_StateMachineArray.Get()[layer.m_StateMachineIndex].Get()->m_SynchronizedLayerCount)
            abort();
    }
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const anim::StateMachineConstant& machine = *constant.m_StateMachineArray.Get()[m].Get();
        // A machine without states has no valid default, so its m_DefaultState is left unchecked.
        if (machine.m_StateCount != 0 && machine.m_DefaultState >= machine.m_StateCount)
            abort();
        for (uint32_t s = 0; s < machine.m_StateCount; ++s)
        {
            const anim::StateConstant& state = *machine.m_StateArray.Get()[s].Get();
            // A state holds one blend tree index per synchronized layer. Together with the layer
            // check above, this means a layer's synchronized index also fits the list of every
            // state in its machine.
            if (state.m_BlendTreeIndexCount != machine.m_SynchronizedLayerCount)
                abort();
            for (uint32_t t = 0; t < state.m_TransitionCount; ++t)
                RequireDestination(state.m_TransitionArray.Get()[t].Get()->m_Destination, machine);
            for (uint32_t k = 0; k < state.m_BlendTreeIndexCount; ++k)
            {
                const anim::BlendTreeConstant* tree = anim::GetStateBlendTree(state, k);
                // A null tree is allowed and ends the loop before its node count is read.
                for (uint32_t n = 0; tree != nullptr && n < tree->nodeCount; ++n)
                {
                    const anim::BlendTreeNodeConstant& node = *tree->nodes.Get()[n].Get();
                    if (node.clipIndex != anim::BlendTreeNodeConstant::kNoClip && node.clipIndex >= clipCount)
                        abort();
                    for (uint32_t c = 0; c < node.childCount; ++c)
                    {
                        // Children must come after their parent, so a descent through the tree
                        // always moves to higher indices and can't loop. In a tree of four nodes,
                        // node 1 may name only 2 or 3.
                        if (node.childIndices.Get()[c] <= n || node.childIndices.Get()[c] >= tree->nodeCount)
                            abort();
                    }
                }
            }
        }
        for (uint32_t t = 0; t < machine.m_AnyStateTransitionCount; ++t)
            RequireDestination(machine.m_AnyStateTransitionArray.Get()[t].Get()->m_Destination, machine);
        for (uint32_t s = 0; s < machine.m_SelectorStateCount; ++s)
        {
            const anim::SelectorStateConstant& selector = *machine.m_SelectorStateArray.Get()[s].Get();
            for (uint32_t t = 0; t < selector.m_TransitionCount; ++t)
                RequireDestination(selector.m_TransitionArray.Get()[t].Get()->m_Destination, machine);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnimatorController* controller = CreateObject<AnimatorController>();
    if (!ReadFuzzInputObject(*controller, data, size))
    {
        DeleteObject(controller);
        return 0;
    }
    // Loading has to finish before the constant is requested. A null constant is accepted: it
    // skips the index checks, but the controller still goes through the write and read comparison.
    controller->OnAfterLoad(kDefaultAwakeFromLoad);
    if (const anim::ControllerConstant* constant = controller->GetControllerConstant())
        RequireUsableConstant(*constant, controller->GetClipConstantCount());
    std::vector<uint8_t> written = WriteFuzzObject(*controller);
    AnimatorController* again = CreateObject<AnimatorController>();
    // The second controller gets no OnAfterLoad, so the comparison covers reading and writing
    // alone.
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    // Sizes are compared first, which keeps memcmp within both buffers.
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(controller);
    return 0;
}
