/*
 * Decides whether a block of bytes can be used as an AudioMixerConstant: each array is tested
 * against the block's bounds before an element of it is read, and each index against the count it
 * selects from. Groups are checked before effects because an effect's group index is held against
 * the group count. GetAudioMixerName has no bound of its own, so it depends on HoldsNames having
 * accepted the name list here.
 */
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerConstant.h"
#include <cstring>

namespace
{
// The "none" value passes, so code that uses such an index must compare it with kAudioMixerNoIndex
// before indexing.
bool IndexOrNone(uint32_t index, uint32_t count)
{
    return index == kAudioMixerNoIndex || index < count;
}
} // namespace

bool CheckAudioMixerConstant(const AudioMixerConstant* constant, size_t blockSize)
{
    // Size and alignment come first because the lines below already read fields through the
    // struct.
    if (constant == nullptr || blockSize < sizeof(AudioMixerConstant) || reinterpret_cast<uintptr_t>(constant) % alignof(AudioMixerConstant) != 0)
        return false;
    const BlobBounds block(constant, blockSize);
    const AudioMixerConstant& c = *constant;

    // Snapshots first: snapshot 0 gives the parameter count every index is checked against.
    if (c.snapshotCount < 1 || !block.Holds(c.snapshots, uint64_t(c.snapshotCount)))
        return false;
    const AudioMixerSnapshotConstant* snapshots = c.snapshots.Get();
    const uint32_t n = snapshots[0].valueCount;
    for (int32_t s = 0; s < c.snapshotCount; ++s)
    {
        const AudioMixerSnapshotConstant& snapshot = snapshots[s];
        // A snapshot may have more values than snapshot 0, but just its first n are known to lie
        // in the block.
        if (snapshot.valueCount < n || !block.Holds(snapshot.values, n) ||
            !block.Holds(snapshot.overrideTypes, snapshot.overrideCount) ||
            !block.Holds(snapshot.overrideIndices, snapshot.overrideCount))
            return false;
        for (uint32_t k = 0; k < snapshot.overrideCount; ++k)
            if (snapshot.overrideIndices.Get()[k] >= n)
                return false;
    }

    // Groups: a tree under group 0, the one group without a parent.
    if (c.groupCount < 1 || !block.Holds(c.groups, c.groupCount) || !block.Holds(c.groupGUIDs, c.groupCount) ||
        !block.HoldsNames(c.groupNames, c.groupCount))
        return false;
    const AudioMixerGroupConstant* groups = c.groups.Get();
    if (groups[0].parentIndex != -1)
        return false;
    for (uint32_t g = 0; g < c.groupCount; ++g)
    {
        if (groups[g].volumeIndex >= n || groups[g].pitchIndex >= n)
            return false;
        if (g == 0)
            continue;
        // Up the parents: group 0 within groupCount steps, or the parents loop.
        uint32_t at = g;
        uint32_t steps = 0;
        // With groupCount 3, group 1 under 2 and group 2 under 1, the walk from 1 goes 2, 1, 2 and
        // fails when steps becomes 4.
        while (at != 0)
        {
            const int32_t parent = groups[at].parentIndex;
            if (parent < 0 || uint32_t(parent) >= c.groupCount || ++steps > c.groupCount)
                return false;
            at = uint32_t(parent);
        }
    }

    // Effects.
    if (!block.Holds(c.effects, c.effectCount) || c.sideChainBufferCount > c.effectCount)
        return false;
    uint32_t sideChainUsers = 0;
    uint32_t pluginNames = 0;
    for (uint32_t e = 0; e < c.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = c.effects.Get()[e];
        if (effect.groupIndex >= c.groupCount || !IndexOrNone(effect.sendTargetEffectIndex, c.effectCount) ||
            !IndexOrNone(effect.wetLevelIndex, n) || !IndexOrNone(effect.dryLevelEffectIndex, c.effectCount) ||
            !block.Holds(effect.parameterIndices, effect.parameterCount))
            return false;
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
            if (effect.parameterIndices.Get()[k] >= n)
                return false;
        if (effect.type == kAudioMixerDuckVolume || effect.type == kAudioMixerReceive)
            ++sideChainUsers;
        if (effect.type >= kAudioMixerFirstPluginType)
        {
            // The highest plugin type sets how many names must exist: kAudioMixerFirstPluginType +
            // 2 needs three, even if the lower two types are unused.
            const uint32_t name = uint32_t(effect.type - kAudioMixerFirstPluginType) + 1;
            pluginNames = name > pluginNames ? name : pluginNames;
        }
    }
    if (sideChainUsers > c.sideChainBufferCount || !block.HoldsNames(c.pluginEffectNames, pluginNames))
        return false;

    // Exposed parameters.
    if (!block.Holds(c.exposedParameterIndices, c.exposedParameterCount))
        return false;
    for (uint32_t k = 0; k < c.exposedParameterCount; ++k)
        if (c.exposedParameterIndices.Get()[k] >= n)
            return false;
    return true;
}

// Names lie end to end, each with its terminator. In "A\0BC\0", index 1 skips two bytes and
// returns "BC". The index must be below the number of names checked.
const char* GetAudioMixerName(const char* names, uint32_t index)
{
    for (uint32_t i = 0; i < index; ++i)
        names += strlen(names) + 1;
    return names;
}
