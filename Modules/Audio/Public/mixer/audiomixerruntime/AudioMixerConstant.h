#pragma once
// The read-only description of one mixer that the runtime builds its graph from: groups (group 0
// is the master), effects in processing order, snapshots of parameter values with their transition
// curves, group names, plug-in effect names and exposed parameters. One relocatable block: every
// OffsetPtr is a distance from its own field. Layouts are fixed (offsets asserted below).
// CheckAudioMixerConstant answers whether every count, index, offset and name list of a block
// stays inside it; the runtime reads nothing of a block that failed.
#include <cstddef>
#include <cstdint>
#include "Runtime/Serialization/OffsetPtr.h"

struct AudioMixerGroupGUID
{
    uint32_t data[4];
};

struct AudioMixerGroupConstant
{
    int32_t parentIndex;  // -1 for the master
    uint32_t volumeIndex; // parameter of the group volume in dB
    uint32_t pitchIndex;  // parameter of the pitch factor
    uint8_t mute;
    uint8_t solo;
    uint8_t bypassEffects;
    uint8_t unused;
};
static_assert(sizeof(AudioMixerGroupConstant) == 16, "a group record is 16 bytes");

// Effect types below 0 name the engine's internal effects.
enum AudioMixerEffectType : int32_t
{
    kAudioMixerDuckVolume = -5,
    kAudioMixerReceive = -4,
    kAudioMixerSend = -3,
    kAudioMixerEmbeddedFader = -2,
    kAudioMixerFirstPluginType = 1000,
};

constexpr uint32_t kAudioMixerNoIndex = 0xFFFFFFFFu;

struct AudioMixerEffectConstant
{
    int32_t type;
    uint32_t groupIndex;
    uint32_t sendTargetEffectIndex; // kAudioMixerNoIndex: none
    uint32_t wetLevelIndex;         // parameter of the wet or send level in dB, or none
    uint32_t dryLevelEffectIndex;   // effect whose level scales the dry path, or none
    uint8_t bypass;
    uint8_t unused[3];
    uint32_t parameterCount;
    uint32_t unused2;
    OffsetPtr<uint32_t> parameterIndices; // the mixer parameter feeding each DSP parameter
};
static_assert(sizeof(AudioMixerEffectConstant) == 40 && offsetof(AudioMixerEffectConstant, parameterIndices) == 32,
              "an effect record is 40 bytes");

struct AudioMixerSnapshotConstant
{
    uint32_t unused;
    uint32_t valueCount;
    OffsetPtr<float> values;
    int32_t transitionType;
    uint32_t overrideCount;
    OffsetPtr<int32_t> overrideTypes;
    OffsetPtr<uint32_t> overrideIndices;
};
static_assert(sizeof(AudioMixerSnapshotConstant) == 40 && offsetof(AudioMixerSnapshotConstant, overrideIndices) == 32,
              "a snapshot record is 40 bytes");

struct AudioMixerConstant
{
    uint32_t groupCount;
    uint32_t unused0;
    OffsetPtr<AudioMixerGroupConstant> groups;
    OffsetPtr<AudioMixerGroupGUID> groupGUIDs;
    uint32_t effectCount;
    uint32_t unused1;
    OffsetPtr<AudioMixerEffectConstant> effects;
    uint8_t unused2[8];
    uint32_t sideChainBufferCount;
    uint32_t unused3;
    int32_t snapshotCount;
    uint32_t unused4;
    OffsetPtr<AudioMixerSnapshotConstant> snapshots;
    uint8_t unused5[16];
    OffsetPtr<char> groupNames;
    uint8_t unused6[24];
    OffsetPtr<char> pluginEffectNames;
    uint32_t exposedParameterCount;
    uint8_t unused7[12];
    OffsetPtr<uint32_t> exposedParameterIndices;
};
static_assert(offsetof(AudioMixerConstant, groups) == 8 && offsetof(AudioMixerConstant, effectCount) == 24 &&
                  offsetof(AudioMixerConstant, sideChainBufferCount) == 48 && offsetof(AudioMixerConstant, snapshots) == 64 &&
                  offsetof(AudioMixerConstant, groupNames) == 88 && offsetof(AudioMixerConstant, pluginEffectNames) == 120 &&
                  offsetof(AudioMixerConstant, exposedParameterCount) == 128 &&
                  offsetof(AudioMixerConstant, exposedParameterIndices) == 144 && sizeof(AudioMixerConstant) == 152,
              "the constant's layout");

// The mixer's parameter count: the value count of snapshot 0 (of a checked block).
inline uint32_t GetAudioMixerParameterCount(const AudioMixerConstant& constant)
{
    return constant.snapshots.Get()[0].valueCount;
}

// Whether the block of that many bytes holds a constant whose every array, index and name list
// stays inside it: groups in a tree under group 0 (the only one without a parent), parameter
// indices below the parameter count, snapshots with at least that many values, effect, send and
// dry indices below the effect count, no more side-chain buffers than effects and enough for the
// internal effects that need one, a name for every group and every plug-in effect.
bool CheckAudioMixerConstant(const AudioMixerConstant* constant, size_t blockSize);
// The index-th null-terminated name of a checked list.
const char* GetAudioMixerName(const char* names, uint32_t index);
