#pragma once
// The mixer constants of the tests: a description in plain containers laid out as one relocatable
// block, exactly as the runtime reads it. The builder writes whatever it is given, bad indices
// included, so tests can also make blocks the check must refuse; Mutable() gives the block to
// damage further (offsets, counts).
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerConstant.h"

struct TestMixerGroup
{
    std::string name;
    int32_t parent = 0; // -1 for the master
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false, solo = false, bypassEffects = false;
};

struct TestMixerEffect
{
    int32_t type = 0;
    uint32_t group = 0;
    uint32_t sendTarget = kAudioMixerNoIndex;
    uint32_t wetLevel = kAudioMixerNoIndex;
    uint32_t dryLevelEffect = kAudioMixerNoIndex;
    bool bypass = false;
    std::vector<uint32_t> parameters;
};

struct TestMixerSnapshot
{
    std::vector<float> values;
    int32_t transitionType = 0;
    std::vector<int32_t> overrideTypes;
    std::vector<uint32_t> overrideIndices;
};

struct TestMixerDescription
{
    std::vector<TestMixerGroup> groups;
    std::vector<TestMixerEffect> effects;
    std::vector<TestMixerSnapshot> snapshots;
    std::vector<std::string> pluginNames;
    std::vector<uint32_t> exposed;
    uint32_t sideChainBuffers = 0;
};

class AudioMixerTestConstant
{
public:
    explicit AudioMixerTestConstant(const TestMixerDescription& description);
    AudioMixerTestConstant(const AudioMixerTestConstant&) = delete;
    AudioMixerTestConstant& operator=(const AudioMixerTestConstant&) = delete;

    const AudioMixerConstant* Get() const { return reinterpret_cast<const AudioMixerConstant*>(m_Block.data()); }
    AudioMixerConstant* Mutable() { return reinterpret_cast<AudioMixerConstant*>(m_Block.data()); }
    size_t Size() const { return m_Block.size() * sizeof(uint64_t); }
    // The GUID the builder gave group g: {g + 1, 0x6D697865, g * 7, 0x72}.
    static AudioMixerGroupGUID GroupGUID(uint32_t g);

private:
    std::vector<uint64_t> m_Block;
};
