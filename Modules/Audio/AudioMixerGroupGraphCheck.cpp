/*
 * Compares the channel groups held in a mixer's memory with the tree that its constant describes,
 * and words the first mismatch as text. ValidateAudioMixerGroupGraph does the comparison and can
 * be called in any build, while CheckAudioMixerGroupGraph turns its answer into an assertion.
 */
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerGroupGraphCheck.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
// The group of the mixer whose channel group this is, or -1.
int32_t GroupOf(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const ChannelGroup* channelGroup)
{
    // The first match wins, which is what exposes sharing: if groups 1 and 3 have the same channel
    // group, looking up group 3's returns 1. A null argument would match an empty slot, so callers
    // exclude null first.
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (memory.groupChannelGroups[g] == channelGroup)
            return int32_t(g);
    return -1;
}

// A failed query looks the same as having no parent.
ChannelGroup* ParentOf(ChannelGroup* group)
{
    ChannelGroup* parent = nullptr;
    if (group->getParentGroup(&parent) != FMOD_OK)
        return nullptr;
    return parent;
}
}

bool ValidateAudioMixerGroupGraph(const AudioMixerConstant& constant, const AudioMixerMemory& memory, core::string& problem)
{
    // The loop below takes an empty string to mean no problem, so text left by the caller has to
    // go first.
    problem.clear();
    // The arrays in memory are indexed by this constant's group count, so the pairing is settled
    // before they are read.
    if (memory.constant != &constant)
    {
        problem = "the memory was made from another constant";
        return false;
    }
    const AudioMixerGroupConstant* groups = constant.groups.Get();
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // The silenced flag is tested even for a group without a channel group; the other tests
        // need one.
        ChannelGroup* own = memory.groupChannelGroups[g];
        if (memory.silenced[g] > 1)
            problem = Format("group %u's silenced flag is %u", g, unsigned(memory.silenced[g]));
        else if (own == nullptr)
            continue;
        else if (GroupOf(constant, memory, own) != int32_t(g))
            problem = Format("group %u's channel group also serves group %d", g, GroupOf(constant, memory, own));
        else if (g != 0)
        {
            // The parent index is used unchecked, so the constant must already have passed
            // CheckAudioMixerConstant.
            ChannelGroup* expected = memory.groupChannelGroups[groups[g].parentIndex];
            ChannelGroup* parent = ParentOf(own);
            if (expected != nullptr && parent != expected)
            {
                const int32_t actual = parent == nullptr ? -1 : GroupOf(constant, memory, parent);
                problem = actual >= 0 ? Format("group %u hangs below group %d instead of its parent %d", g, actual, groups[g].parentIndex)
                                      : Format("group %u does not hang below its parent %d", g, groups[g].parentIndex);
            }
        }
        if (!problem.empty())
            return false;
    }
    if (constant.groupCount > 0 && memory.groupChannelGroups[0] != nullptr)
    {
        // Past this many steps the chain loops outside the mixer; the kit refuses such loops.
        constexpr int kDeepestOutput = 1024;
        // The walk starts at the master's parent, so meeting any mixer group, the master included,
        // means a loop. Running out of steps is not reported.
        int steps = 0;
        for (ChannelGroup* at = ParentOf(memory.groupChannelGroups[0]); at != nullptr && steps < kDeepestOutput; at = ParentOf(at), ++steps)
            if (const int32_t loop = GroupOf(constant, memory, at); loop >= 0)
            {
                problem = Format("the master's output reaches its own group %d", loop);
                return false;
            }
    }
    return true;
}

// Without asserts the graph is not walked at all, and the casts only silence unused-parameter
// warnings.
void CheckAudioMixerGroupGraph(const AudioMixerConstant& constant, const AudioMixerMemory& memory)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateAudioMixerGroupGraph(constant, memory, problem))
        AssertString(Format("The audio mixer's group graph is inconsistent: %s.", problem.c_str()).c_str());
#else
    static_cast<void>(constant);
    static_cast<void>(memory);
#endif
}
