#include "Modules/Audio/Tests/AudioMixerTestConstant.h"
#include <cstring>

namespace
{
// Places arrays one after the other, 8-byte aligned, and answers where each starts.
struct Layout
{
    size_t size = sizeof(AudioMixerConstant);
    size_t Add(size_t bytes)
    {
        const size_t at = size;
        size += (bytes + 7) / 8 * 8;
        return at;
    }
};

template<class T>
void Point(OffsetPtr<T>& pointer, uint8_t* base, size_t at, size_t count)
{
    pointer.Set(count == 0 ? nullptr : reinterpret_cast<T*>(base + at));
}
} // namespace

AudioMixerGroupGUID AudioMixerTestConstant::GroupGUID(uint32_t g)
{
    return AudioMixerGroupGUID{{g + 1, 0x6D697865u, g * 7, 0x72u}};
}

AudioMixerTestConstant::AudioMixerTestConstant(const TestMixerDescription& d)
{
    Layout layout;
    const size_t groupsAt = layout.Add(sizeof(AudioMixerGroupConstant) * d.groups.size());
    const size_t guidsAt = layout.Add(sizeof(AudioMixerGroupGUID) * d.groups.size());
    const size_t effectsAt = layout.Add(sizeof(AudioMixerEffectConstant) * d.effects.size());
    const size_t snapshotsAt = layout.Add(sizeof(AudioMixerSnapshotConstant) * d.snapshots.size());
    std::string groupNames, pluginNames;
    for (const TestMixerGroup& g : d.groups)
        groupNames.append(g.name).push_back('\0');
    for (const std::string& name : d.pluginNames)
        pluginNames.append(name).push_back('\0');
    const size_t groupNamesAt = layout.Add(groupNames.size());
    const size_t pluginNamesAt = layout.Add(pluginNames.size());
    const size_t exposedAt = layout.Add(sizeof(uint32_t) * d.exposed.size());
    std::vector<size_t> parametersAt, valuesAt, typesAt, indicesAt;
    for (const TestMixerEffect& e : d.effects)
        parametersAt.push_back(layout.Add(sizeof(uint32_t) * e.parameters.size()));
    for (const TestMixerSnapshot& s : d.snapshots)
    {
        valuesAt.push_back(layout.Add(sizeof(float) * s.values.size()));
        typesAt.push_back(layout.Add(sizeof(int32_t) * s.overrideTypes.size()));
        indicesAt.push_back(layout.Add(sizeof(uint32_t) * s.overrideIndices.size()));
    }
    m_Block.assign(layout.size / 8, 0);
    uint8_t* base = reinterpret_cast<uint8_t*>(m_Block.data());
    AudioMixerConstant& c = *Mutable();

    c.groupCount = uint32_t(d.groups.size());
    Point(c.groups, base, groupsAt, d.groups.size());
    Point(c.groupGUIDs, base, guidsAt, d.groups.size());
    for (size_t g = 0; g < d.groups.size(); ++g)
    {
        AudioMixerGroupConstant& group = c.groups.Get()[g];
        group.parentIndex = d.groups[g].parent;
        group.volumeIndex = d.groups[g].volumeIndex;
        group.pitchIndex = d.groups[g].pitchIndex;
        group.mute = d.groups[g].mute;
        group.solo = d.groups[g].solo;
        group.bypassEffects = d.groups[g].bypassEffects;
        c.groupGUIDs.Get()[g] = GroupGUID(uint32_t(g));
    }
    c.effectCount = uint32_t(d.effects.size());
    Point(c.effects, base, effectsAt, d.effects.size());
    for (size_t e = 0; e < d.effects.size(); ++e)
    {
        AudioMixerEffectConstant& effect = c.effects.Get()[e];
        const TestMixerEffect& from = d.effects[e];
        effect.type = from.type;
        effect.groupIndex = from.group;
        effect.sendTargetEffectIndex = from.sendTarget;
        effect.wetLevelIndex = from.wetLevel;
        effect.dryLevelEffectIndex = from.dryLevelEffect;
        effect.bypass = from.bypass;
        effect.parameterCount = uint32_t(from.parameters.size());
        Point(effect.parameterIndices, base, parametersAt[e], from.parameters.size());
        if (!from.parameters.empty())
            memcpy(effect.parameterIndices.Get(), from.parameters.data(), sizeof(uint32_t) * from.parameters.size());
    }
    c.sideChainBufferCount = d.sideChainBuffers;
    c.snapshotCount = int32_t(d.snapshots.size());
    Point(c.snapshots, base, snapshotsAt, d.snapshots.size());
    for (size_t s = 0; s < d.snapshots.size(); ++s)
    {
        AudioMixerSnapshotConstant& snapshot = c.snapshots.Get()[s];
        const TestMixerSnapshot& from = d.snapshots[s];
        snapshot.valueCount = uint32_t(from.values.size());
        Point(snapshot.values, base, valuesAt[s], from.values.size());
        if (!from.values.empty())
            memcpy(snapshot.values.Get(), from.values.data(), sizeof(float) * from.values.size());
        snapshot.transitionType = from.transitionType;
        snapshot.overrideCount = uint32_t(from.overrideIndices.size());
        Point(snapshot.overrideTypes, base, typesAt[s], from.overrideTypes.size());
        Point(snapshot.overrideIndices, base, indicesAt[s], from.overrideIndices.size());
        if (!from.overrideTypes.empty())
            memcpy(snapshot.overrideTypes.Get(), from.overrideTypes.data(), sizeof(int32_t) * from.overrideTypes.size());
        if (!from.overrideIndices.empty())
            memcpy(snapshot.overrideIndices.Get(), from.overrideIndices.data(), sizeof(uint32_t) * from.overrideIndices.size());
    }
    Point(c.groupNames, base, groupNamesAt, groupNames.size());
    if (!groupNames.empty())
        memcpy(c.groupNames.Get(), groupNames.data(), groupNames.size());
    Point(c.pluginEffectNames, base, pluginNamesAt, pluginNames.size());
    if (!pluginNames.empty())
        memcpy(c.pluginEffectNames.Get(), pluginNames.data(), pluginNames.size());
    c.exposedParameterCount = uint32_t(d.exposed.size());
    Point(c.exposedParameterIndices, base, exposedAt, d.exposed.size());
    if (!d.exposed.empty())
        memcpy(c.exposedParameterIndices.Get(), d.exposed.data(), sizeof(uint32_t) * d.exposed.size());
}
