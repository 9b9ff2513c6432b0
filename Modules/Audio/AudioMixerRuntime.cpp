/*
 * Turns the constant description of an audio mixer into live FMOD channel groups and DSP units and
 * keeps them in step with the mixer's values. CreateAudioMixerMemory builds the group tree,
 * effects and meters, then runs a first UpdateAudioMixer. An update interpolates snapshot values,
 * lays exposed parameters over them, compares the result with what was last applied and sends the
 * differences to the kit. AudioMixerMemory holds the shared state in arrays indexed as in the
 * constant, so the two must belong together. A kit object that could not be made leaves a null
 * slot, which later steps test for.
 */
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerRuntime.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/mixer/audiomixerruntime/AudioMixerGroupGraphCheck.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace audiokit;

namespace
{
// Kit failures of the runtime go to the console, and the operation goes on.
FMOD_RESULT Printed(FMOD_RESULT result, const char* file, int line)
{
    // The result is handed back unchanged, so a caller can log a failure and still branch on it.
    if (result != FMOD_OK)
        PrintfConsole("FMOD error in %s line %d: code=%s (%d)\n", file, line, FMOD_ErrorString(result), int(result));
    return result;
}
// A macro, so that the file and line printed are those of the failing call and not of Printed.
#define MIXER_KIT_CALL(call) Printed((call), __FILE__, __LINE__)

// Serves as the "nothing here yet" mark in two arrays: a parameter never applied, and an exposed
// parameter with no value set.
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();

// Sets each parameter's dirty byte to whether its value differs from its applied copy (a NaN
// differs, as with !=) and tells whether any does. Four values a compare where the target has
// vector compares: an update runs this over every parameter every frame, mostly to find nothing.
bool MarkChangedValues(const float* values, const float* applied, uint8_t* dirty, uint32_t n)
{
    // Shared by both loops: the vector loop stops with at most three values left, and the scalar
    // loop goes on from there. With n = 10 the first covers 0 to 7 and the second 8 and 9.
    uint32_t i = 0;
    int changed = 0;
#if defined(__SSE2__)
    static_assert(std::endian::native == std::endian::little, "the dirty bytes are stored little-endian");
    for (; i + 4 <= n; i += 4)
    {
        // Unaligned loads, so the arrays need no particular alignment.
        const int mask = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(values + i), _mm_loadu_ps(applied + i)));
        // Lane k's bit becomes byte k's 0 or 1.
        const uint32_t bytes = uint32_t(mask & 1) | uint32_t(mask & 2) << 7 | uint32_t(mask & 4) << 14 | uint32_t(mask & 8) << 21;
        // Writes four dirty bytes at once. If lanes 1 and 3 differ, mask is 10 and bytes is
        // 0x01000100, which lands in memory as 0, 1, 0, 1.
        memcpy(dirty + i, &bytes, sizeof(bytes));
        changed |= mask;
    }
#endif
    // Handles the tail, or the whole array where the vector loop is not compiled in.
    for (; i < n; ++i)
    {
        const bool differs = values[i] != applied[i];
        dirty[i] = differs;
        changed |= int(differs);
    }
    return changed != 0;
}

// Allocation and release must use the same memory label, so both are fixed here to kMemAudio.
class LabelAllocator : public AudioMixerAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override { return ZELKO_MALLOC_ALIGNED(kMemAudio, size, alignment); }
    void Free(void* memory) override { ZELKO_FREE(kMemAudio, memory); }
};
LabelAllocator s_LabelAllocator;

// One handle per internal effect, made on first use and dropped at engine cleanup.
struct InternalHandles
{
    AudioEffectHandle* duck = nullptr;
    AudioEffectHandle* receive = nullptr;
    AudioEffectHandle* send = nullptr;
    AudioEffectHandle* embeddedFader = nullptr;
    AudioEffectHandle* vuFader = nullptr;
};
InternalHandles s_Handles;

// Fills the slot it is given by reference, so later calls for that effect reuse the handle. The
// lookup result is dereferenced directly: the name must be one FindAudioMixerInternalEffect knows.
AudioEffectHandle* Handle(AudioEffectHandle*& slot, const char* name)
{
    if (slot == nullptr)
        slot = CreateAudioEffectHandle(*FindAudioMixerInternalEffect(name));
    return slot;
}

void DestroyHandles(void*)
{
    // Pointers to the slots, not copies of the handles, so the loop can null them. Handle() then
    // makes a fresh handle if a mixer is created after the cleanup.
    AudioEffectHandle** all[] = {&s_Handles.duck, &s_Handles.receive, &s_Handles.send, &s_Handles.embeddedFader, &s_Handles.vuFader};
    for (AudioEffectHandle** handle : all)
    {
        DestroyAudioEffectHandle(*handle);
        *handle = nullptr;
    }
}

InitCleanupRegistry::Node s_HandlesNode;
// Only a cleanup function is registered; the handles are made on demand, so there is nothing to do
// at initialisation.
RegisterInitCleanup s_HandlesRegistration(s_HandlesNode, nullptr, &DestroyHandles, 0);

// No constructor runs, so T must be a type for which all-zero bytes are a valid start state.
// Memory from here goes back through the same allocator's Free.
template<class T>
T* AllocateZeroed(AudioMixerAllocator& allocator, size_t count)
{
    // A count of zero gives null rather than an empty block. Code that copies whole arrays
    // therefore tests the count first, and the teardown skips null arrays.
    if (count == 0)
        return nullptr;
    // Alignment is at least 16 bytes: a float array is raised from 4 to 16, while a type that asks
    // for 32 keeps 32.
    T* memory = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T)));
    memset(static_cast<void*>(memory), 0, sizeof(T) * count);
    return memory;
}

// The registered plug-in definition of that name (byte comparison), or null.
AudioEffectHandle* FindPluginEffect(const char* name)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    size_t count = 0;
    AudioEffectHandle* const* handles = manager->GetEffectDefinitions(&count);
    // Entries without a handle or wrapper are passed over; if two plug-ins share a name, the first
    // in the manager's list wins.
    for (size_t i = 0; i < count; ++i)
        if (handles[i] != nullptr && handles[i]->wrapper != nullptr && handles[i]->wrapper->HasName(name))
            return handles[i];
    return nullptr;
}

// Falls back to 48000 when there is no system, the query fails or the rate is not positive, so the
// result is always above zero.
int OutputSampleRate(System* system)
{
    int rate = 0;
    if (system == nullptr || system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK || rate <= 0)
        return 48000;
    return rate;
}

// Decides whether an effect's unit should be bypassed, from its level, its own bypass setting and
// its group's. It reads the level kept in the effect state, so SetLevel has to come before it.
void ApplyBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t index)
{
    const AudioMixerEffectConstant& effect = constant.effects.Get()[index];
    MixerEffectState& state = memory.effectStates[index];
    if (state.dsp == nullptr)
        return;
    const bool silent = state.GetLevel() == 0.0f;
    const bool asked = silent || constant.groups.Get()[effect.groupIndex].bypassEffects != 0 || effect.bypass != 0;
    // The bypass settings reach only types of 0 and above. The internal effects have negative
    // types and keep running, except that a Send is bypassed while its level is exactly 0.
    const bool bypass = (asked && effect.type >= 0) || (effect.type == kAudioMixerSend && silent);
    // The unit's present state is read first, so that setBypass is called only for a real change.
    bool current = false;
    MIXER_KIT_CALL(state.dsp->getBypass(&current));
    if (current != bypass)
        MIXER_KIT_CALL(state.dsp->setBypass(bypass));
}

// The head unit of the master group is the switch for suspending the whole mixer. Null when the
// master group is missing or the kit call fails.
DSP* MasterHead(const AudioMixerMemory& memory)
{
    DSP* head = nullptr;
    if (memory.groupChannelGroups[0] != nullptr)
        MIXER_KIT_CALL(memory.groupChannelGroups[0]->getDSPHead(&head));
    return head;
}
} // namespace

AudioMixerAllocator& GetDefaultAudioMixerAllocator()
{
    return s_LabelAllocator;
}

// Returns null only for a missing system or a constant that fails its check; later kit failures
// are logged and leave gaps. The memory keeps pointers to the constant and the allocator, so both
// must outlive it. The caller owns the result and gives it back through DestroyAudioMixerMemory.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant* constant, size_t blockSize, System* system, AudioMixerAllocator& allocator,
                                         int startSnapshot, uint32_t flags)
{
    // Must come first: the steps below use group 0, parent indices, send targets and snapshot 0
    // without testing them again.
    if (system == nullptr || !CheckAudioMixerConstant(constant, blockSize))
        return nullptr;
    const AudioMixerConstant& c = *constant;
    const uint32_t groupCount = c.groupCount;
    const uint32_t effectCount = c.effectCount;
    const AudioMixerGroupConstant* groups = c.groups.Get();
    const AudioMixerEffectConstant* effects = c.effects.Get();

    // 1. The memory and its group and effect arrays.
    AudioMixerMemory* memory = AllocateZeroed<AudioMixerMemory>(allocator, 1);
    memory->constant = constant;
    memory->allocator = &allocator;
    memory->groupChannelGroups = AllocateZeroed<ChannelGroup*>(allocator, groupCount);
    memory->groupMeterDSPs = AllocateZeroed<DSP*>(allocator, groupCount);
    memory->faderStates = AllocateZeroed<MixerMeterState>(allocator, groupCount);
    memory->meterStates = AllocateZeroed<MixerMeterState>(allocator, groupCount);
    memory->effectStates = AllocateZeroed<MixerEffectState>(allocator, effectCount);
    memory->silenced = AllocateZeroed<uint8_t>(allocator, groupCount);

    // 2. The group new mixers hang below, muted.
    MIXER_KIT_CALL(system->createChannelGroup("MuteGroup", &memory->muteGroup));
    // The mixer stays unheard below this group until ConnectMixerOutput adds its master to another
    // parent. GetGroupChannelGroup also hands this group out in place of a silenced one.
    if (memory->muteGroup != nullptr)
        MIXER_KIT_CALL(memory->muteGroup->setMute(true));

    // 3. The output format.
    int sampleRate = 0, outputChannels = 0;
    // A failed query clears both numbers, so that the two fallbacks below apply instead of
    // half-filled values.
    if (system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr) != FMOD_OK)
        sampleRate = outputChannels = 0;
    if (sampleRate <= 0)
        sampleRate = 48000;
    if (outputChannels <= 0)
        outputChannels = 8;
    // If the length stays 0, sideChainFloats becomes 0 and step 6 hands out no buffers.
    unsigned int bufferLength = 0;
    int bufferCount = 0;
    MIXER_KIT_CALL(system->getDSPBufferSize(&bufferLength, &bufferCount));

    // 4. Meter states and channel groups.
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        MixerMeterState& meter = memory->meterStates[g];
        // Only the master measures loudness, which the suspension test in UpdateAudioMixer reads.
        if (g == 0)
        {
            InitMeter(meter, sampleRate);
            meter.SetFlags(meter.GetFlags() | MixerMeterState::kMetering);
        }
        // To begin with, the meter of a group also applies its volume; an embedded fader found in
        // step 7 takes that job away from it.
        meter.SetFlags(meter.GetFlags() | MixerMeterState::kAppliesVolume);
        MIXER_KIT_CALL(system->createChannelGroup(GetAudioMixerName(c.groupNames.Get(), g), &memory->groupChannelGroups[g]));
    }

    // 5. The tree: the master below the "MuteGroup", every other group below its parent.
    if (memory->muteGroup != nullptr && memory->groupChannelGroups[0] != nullptr)
        MIXER_KIT_CALL(memory->muteGroup->addGroup(memory->groupChannelGroups[0]));
    // Starts at 1 because the master was attached above. All groups have been created by now, so
    // this loop does not depend on parents coming before children.
    for (uint32_t g = 1; g < groupCount; ++g)
    {
        ChannelGroup* parent = memory->groupChannelGroups[groups[g].parentIndex];
        if (parent != nullptr && memory->groupChannelGroups[g] != nullptr)
            MIXER_KIT_CALL(parent->addGroup(memory->groupChannelGroups[g]));
    }

    // 6. Side-chain buffers, handed out in effect order to the effects that are side-chain targets.
    memory->sideChainFloats = size_t(bufferLength) * size_t(outputChannels);
    // All side-chain buffers are one allocation; the effect states hold pointers into it and must
    // not free them.
    memory->sideChainBuffers = AllocateZeroed<float>(allocator, size_t(c.sideChainBufferCount) * memory->sideChainFloats);
    // Temporary table, so that step 7 can use the plug-ins found here without a second search. It
    // is freed after that step.
    AudioEffectHandle** plugins = AllocateZeroed<AudioEffectHandle*>(allocator, effectCount);
    uint32_t nextBuffer = 0;
    // A pass of its own before any unit is made: a Send may then target an effect that comes later
    // in the order and still find its buffer.
    for (uint32_t e = 0; e < effectCount; ++e)
    {
        bool target = effects[e].type == kAudioMixerDuckVolume || effects[e].type == kAudioMixerReceive;
        if (effects[e].type >= kAudioMixerFirstPluginType)
        {
            // A plug-in type is an index in disguise: kAudioMixerFirstPluginType + 2 stands for
            // entry 2 of pluginEffectNames.
            plugins[e] = FindPluginEffect(GetAudioMixerName(c.pluginEffectNames.Get(), uint32_t(effects[e].type - kAudioMixerFirstPluginType)));
            target = plugins[e] != nullptr && (plugins[e]->wrapper->GetDefinition().flags & kAudioEffectSideChainTarget) != 0;
        }
        // When the counted buffers are used up, further targets keep a null buffer, and a Send
        // aimed at one of them gets no unit.
        if (target && nextBuffer < c.sideChainBufferCount && memory->sideChainFloats > 0)
        {
            // Buffer k starts k * sideChainFloats into the block; with 8192 floats each, the
            // second target begins at float 8192.
            memory->effectStates[e].sideChainBuffer = memory->sideChainBuffers + size_t(nextBuffer++) * memory->sideChainFloats;
            memory->effectStates[e].sideChainFloats = memory->sideChainFloats;
        }
    }

    // 7. The effects, in order.
    for (uint32_t e = 0; e < effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = effects[e];
        MixerEffectState& state = memory->effectStates[e];
        ChannelGroup* group = memory->groupChannelGroups[effect.groupIndex];
        // Used only in the failure message below; the cases replace it where another number fits
        // better.
        int failedKitType = 1;
        switch (effect.type)
        {
            case kAudioMixerDuckVolume:
            case kAudioMixerReceive:
            {
                AudioEffectHandle* handle =
                    effect.type == kAudioMixerDuckVolume ? Handle(s_Handles.duck, "Duck Volume") : Handle(s_Handles.receive, "Receive");
                // Receive is handed its own effect state, while Duck Volume gets null there; both
                // work on the buffer assigned in step 6.
                state.dsp = CreateAudioEffectInstance(handle, system, effect.type == kAudioMixerReceive ? &state : nullptr, state.sideChainBuffer,
                                                      state.sideChainFloats, nullptr);
                break;
            }
            case kAudioMixerSend:
            {
                const uint32_t target = effect.sendTargetEffectIndex;
                if (target == kAudioMixerNoIndex || memory->effectStates[target].sideChainBuffer == nullptr)
                    continue; // nothing to send into: no unit, and nothing to say
                // A Send owns no buffer of its own. It shares the target's, which is how its
                // signal gets to the receiving effect.
                state.sideChainBuffer = memory->effectStates[target].sideChainBuffer;
                state.sideChainFloats = memory->effectStates[target].sideChainFloats;
                state.dsp = CreateAudioEffectInstance(Handle(s_Handles.send, "Send"), system, &state, state.sideChainBuffer,
                                                      state.sideChainFloats, nullptr);
                break;
            }
            case kAudioMixerEmbeddedFader:
            {
                MixerMeterState& fader = memory->faderStates[effect.groupIndex];
                state.dsp = CreateAudioEffectInstance(Handle(s_Handles.embeddedFader, "EmbeddedFader"), system, &fader, nullptr, 0, nullptr);
                InitMeter(fader, sampleRate);
                fader.SetFlags(fader.GetFlags() | MixerMeterState::kAppliesVolume);
                MixerMeterState& meter = memory->meterStates[effect.groupIndex];
                // The fader now applies the group's volume, so the meter must stop doing it, or
                // the gain would count twice: 0.5 would be heard as 0.25.
                meter.SetFlags(meter.GetFlags() & ~uint32_t(MixerMeterState::kAppliesVolume));
                break;
            }
            default:
                if (effect.type >= kAudioMixerFirstPluginType)
                {
                    const char* name = GetAudioMixerName(c.pluginEffectNames.Get(), uint32_t(effect.type - kAudioMixerFirstPluginType));
                    // A plug-in that is not registered costs only this effect: its unit stays null
                    // and the rest of the chain is still built.
                    if (plugins[e] == nullptr)
                    {
                        ErrorString(Format("Audio effect %s could not be found. Check that the project contains the correct native audio "
                                           "plugin libraries and that the importer settings are set up correctly.",
                                           name)
                                        .c_str());
                        continue;
                    }
                    state.dsp = CreateAudioEffectInstance(plugins[e], system, nullptr, state.sideChainBuffer, state.sideChainFloats, nullptr);
                    if (state.dsp == nullptr)
                        ErrorString(Format("Audio effect %s could not be found. Check that the project contains the correct native audio "
                                           "plugin libraries and that the importer settings are set up correctly.",
                                           plugins[e]->wrapper->GetDefinition().name)
                                        .c_str());
                    failedKitType = 0;
                }
                else if (effect.type == 0)
                    failedKitType = 0; // names no kit type and no plug-in
                else
                {
                    // The kit's own types; other negative types are pass-through units.
                    failedKitType = effect.type > 0 ? effect.type : int(FMOD_DSP_TYPE_MIXER);
                    if (MIXER_KIT_CALL(system->createDSPByType(FMOD_DSP_TYPE(failedKitType), &state.dsp)) != FMOD_OK)
                    {
                        // Makes sure the null test below sees the failure, whatever the call left
                        // in the pointer.
                        state.dsp = nullptr;
                        ErrorString("Could not initialise internal audio effect");
                    }
                }
                break;
        }
        // The state keeps its place in the array even without a unit, so effect indices go on
        // matching the constant.
        if (state.dsp == nullptr)
        {
            ErrorString(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                               failedKitType)
                            .c_str());
            continue;
        }
        if (effect.type >= kAudioMixerDuckVolume && effect.type <= kAudioMixerEmbeddedFader) // internal: bypassed until running
            MIXER_KIT_CALL(state.dsp->setBypass(true));
        if (group != nullptr)
            MIXER_KIT_CALL(group->addDSP(state.dsp, nullptr));
    }
    allocator.Free(plugins);

    // 8. A meter on every group whose meter state applies the volume or meters, after its effects.
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        MixerMeterState& meter = memory->meterStates[g];
        // A group whose embedded fader took over the volume has neither flag left and gets no
        // meter unit. The master still gets one, because it keeps kMetering.
        if ((meter.GetFlags() & (MixerMeterState::kAppliesVolume | MixerMeterState::kMetering)) == 0)
            continue;
        DSP* dsp = CreateAudioEffectInstance(Handle(s_Handles.vuFader, "VUFader"), system, &meter, nullptr, 0, nullptr);
        memory->groupMeterDSPs[g] = dsp;
        if (dsp == nullptr)
            continue;
        MIXER_KIT_CALL(dsp->setBypass(true));
        if (memory->groupChannelGroups[g] != nullptr)
            MIXER_KIT_CALL(memory->groupChannelGroups[g]->addDSP(dsp, nullptr));
    }

    // 9. Levels, and a dry path beside every effect with a wet level.
    for (uint32_t e = 0; e < effectCount; ++e)
    {
        MixerEffectState& state = memory->effectStates[e];
        // Full level for a working unit matters where an effect has no wet level: nothing sets the
        // level later, and at 0 ApplyBypass would take the effect for silent.
        state.SetLevel(state.dsp != nullptr ? 1.0f : 0.0f);
        state.currentSendLevel = 0.0f;
        // Effects that stop here keep null wet and dry connections, and the update then skips
        // setMix for them.
        if (state.dsp == nullptr || effects[e].type < kAudioMixerEmbeddedFader || effects[e].wetLevelIndex == kAudioMixerNoIndex)
            continue;
        DSP* input = nullptr;
        DSP* output = nullptr;
        // The neighbours are read only now, when all units including the meters are in the chain;
        // a unit added later would change who they are. Linking output straight to input puts a
        // path around the effect, next to the one through it.
        MIXER_KIT_CALL(state.dsp->getInput(0, &input, nullptr));
        MIXER_KIT_CALL(state.dsp->getOutput(0, &output, &state.wetConnection));
        if (input != nullptr && output != nullptr)
            MIXER_KIT_CALL(output->addInput(input, &state.dryConnection));
    }

    // 10. The values.
    const uint32_t n = GetAudioMixerParameterCount(c);
    // Clamped to the snapshots there are: with 3 of them, -1 becomes 0 and 7 becomes 2.
    memory->snapshotIndex = uint32_t(std::min(std::max(startSnapshot, 0), c.snapshotCount - 1));
    memory->parameterCount = n;
    memory->startValues = AllocateZeroed<float>(allocator, n);
    memory->values = AllocateZeroed<float>(allocator, n);
    memory->snapshotValues = AllocateZeroed<float>(allocator, n);
    memory->appliedValues = AllocateZeroed<float>(allocator, n);
    memory->linearValues = AllocateZeroed<float>(allocator, n);
    memory->dirty = AllocateZeroed<uint8_t>(allocator, n);
    memory->targetValues = AllocateZeroed<float>(allocator, n);
    memory->exposedValues = AllocateZeroed<float>(allocator, c.exposedParameterCount);
    // Minus infinity differs from any finite value, so the first update marks those parameters
    // dirty and sends them. Left at zero, a parameter whose value is 0 would look applied already
    // and never reach its unit.
    for (uint32_t i = 0; i < n; ++i)
        memory->appliedValues[i] = kNegativeInfinity;
    // Until a real value is written here, the snapshot's value counts for that exposed parameter.
    for (uint32_t k = 0; k < c.exposedParameterCount; ++k)
        memory->exposedValues[k] = kNegativeInfinity;
    // Progress 1 with no duration means that no transition is under way.
    memory->progress = 1.0f;
    memory->duration = 0.0f;
    memory->explicitMode = 0;
    // The start values come from snapshot 0, whatever snapshotIndex says. The count is tested
    // because the arrays are null when there are no parameters.
    if (n > 0)
        memcpy(memory->startValues, c.snapshots.Get()[0].values.Get(), sizeof(float) * n);

    // 11. Running: every unit on, suspension when asked, and everything applied once.
    for (uint32_t e = 0; e < effectCount; ++e)
        if (memory->effectStates[e].dsp != nullptr)
            MIXER_KIT_CALL(memory->effectStates[e].dsp->setBypass(false));
    for (uint32_t g = 0; g < groupCount; ++g)
        if (memory->groupMeterDSPs[g] != nullptr)
            MIXER_KIT_CALL(memory->groupMeterDSPs[g]->setBypass(false));
    // Without this flag UpdateAudioMixer returns before its suspension step, and the mixer is
    // never suspended by it.
    if ((flags & kAudioMixerSuspendEnabled) != 0)
        memory->meterStates[0].SetFlags(memory->meterStates[0].GetFlags() | MixerMeterState::kSuspendEnabled);
    // No time passes here; the call is there to send the initial values to the new units. The
    // group graph is checked after it.
    UpdateAudioMixer(c, *memory, system, 0.0f, 10000.0f);
    CheckAudioMixerGroupGraph(c, *memory);
    return memory;
}

// Expected once a frame, with deltaTime in the same unit as memory.duration. The threshold is the
// loudness under which an idle mixer may be suspended.
void UpdateAudioMixer(const AudioMixerConstant& constant, AudioMixerMemory& memory, System* system, float deltaTime, float threshold)
{
    // 1. Progress.
    const bool wasDone = memory.progress >= 1.0f;
    // Testing the duration first avoids a division by zero and ends such a transition at once.
    // Otherwise progress grows by the elapsed share: 0.5 with a delta of 0.1 and a duration of 2
    // becomes 0.55, and it stops at 1.
    memory.progress = memory.duration <= 0.0f ? 1.0f : std::min(memory.progress + deltaTime / memory.duration, 1.0f);
    const float t = memory.progress;
    const uint32_t n = memory.parameterCount;

    // 2. Values. Once the interpolation has ended its result stays what it was: start values,
    // targets, curves and progress no longer change.
    const bool settled = memory.settled != 0 && wasDone && t >= 1.0f && memory.settledMode == memory.explicitMode;
    // wasDone holds the state before this update's step, so a transition started with progress
    // below 1 is computed at least once, even when its duration is 0. A change of explicitMode
    // also forces a new computation.
    if (settled)
    {
        // Copied back although nothing moves, because step 3 writes exposed parameters into
        // values. Once an exposed value is cleared to minus infinity, the snapshot's value thus
        // returns.
        if (n > 0)
            memcpy(memory.values, memory.snapshotValues, sizeof(float) * n);
    }
    else if (memory.explicitMode != 0)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float a = memory.startValues[i], b = memory.targetValues[i];
            // The equality test is needed for infinities: minus infinity on both sides would make
            // b - a a NaN. Otherwise this is a straight line: from -80 to 0 at t = 0.25 gives -60.
            memory.values[i] = a == b ? b : a + t * (b - a);
        }
    }
    else
    {
        const AudioMixerSnapshotConstant& snapshot = constant.snapshots.Get()[memory.snapshotIndex];
        const float* targets = snapshot.values.Get();
        for (uint32_t i = 0; i < n; ++i)
            memory.values[i] = AudioMixerTransition(snapshot.transitionType, memory.startValues[i], targets[i], t);
        // Parameters with a curve of their own are computed again from the start value, replacing
        // the result of the snapshot's common curve. If an index occurs twice, the last entry
        // holds.
        for (uint32_t k = 0; k < snapshot.overrideCount; ++k)
        {
            const uint32_t i = snapshot.overrideIndices.Get()[k];
            memory.values[i] = AudioMixerTransition(snapshot.overrideTypes.Get()[k], memory.startValues[i], targets[i], t);
        }
    }
    if (!settled)
    {
        // Saved before the exposed parameters are laid over the values, so this copy holds the
        // pure interpolation result.
        if (n > 0)
            memcpy(memory.snapshotValues, memory.values, sizeof(float) * n);
        memory.settled = t >= 1.0f ? 1 : 0;
        memory.settledMode = memory.explicitMode;
    }

    // 3. Exposed parameters.
    for (uint32_t k = 0; k < constant.exposedParameterCount; ++k)
        if (memory.exposedValues[k] != kNegativeInfinity)
            memory.values[constant.exposedParameterIndices.Get()[k]] = memory.exposedValues[k];

    // 4. What changed.
    const bool anyDirty = MarkChangedValues(memory.values, memory.appliedValues, memory.dirty, n);
    // The gains of steps 6 and 7, four at a time: a transition changes most values at once.
    if (anyDirty)
        DecibelsToLinearBlock(memory.values, memory.linearValues, n);

    // 6. Group volume and pitch.
    const AudioMixerGroupConstant* groups = constant.groups.Get();
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        ChannelGroup* group = memory.groupChannelGroups[g];
        if (memory.dirty[groups[g].volumeIndex])
        {
            const float gain = memory.linearValues[groups[g].volumeIndex];
            // The flag picks the unit that carries the volume: the embedded fader's state if the
            // group has one, otherwise the meter's. A group without a fader has a zeroed fader
            // state, so it is passed over.
            MixerMeterState* states[] = {&memory.faderStates[g], &memory.meterStates[g]};
            for (MixerMeterState* state : states)
                if ((state->GetFlags() & MixerMeterState::kAppliesVolume) != 0)
                    state->SetFloat(MixerMeterState::kTargetVolume, gain);
            if (group != nullptr)
                MIXER_KIT_CALL(group->setAudibilityFactor(gain));
        }
        // Pitch is sent as stored; it is not a decibel value, so it does not come from
        // linearValues.
        if (memory.dirty[groups[g].pitchIndex] && group != nullptr)
            MIXER_KIT_CALL(group->setPitch(memory.values[groups[g].pitchIndex]));
    }

    // 7. Wet and dry levels, then the bypass rule; 8. effect parameters.
    const AudioMixerEffectConstant* effects = constant.effects.Get();
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = effects[e];
        MixerEffectState& state = memory.effectStates[e];
        if (state.dsp == nullptr)
            continue;
        // Levels are touched only when this effect's own wet level changed.
        if (effect.wetLevelIndex != kAudioMixerNoIndex && memory.dirty[effect.wetLevelIndex])
        {
            const float level = memory.linearValues[effect.wetLevelIndex];
            state.SetLevel(level);
            // The named effect's level is stored linear: it scales the dry path as it is.
            float dryFactor = 1.0f;
            if (effect.dryLevelEffectIndex != kAudioMixerNoIndex && memory.effectStates[effect.dryLevelEffectIndex].dryConnection != nullptr)
                dryFactor = memory.effectStates[effect.dryLevelEffectIndex].GetLevel();
            if (state.wetConnection != nullptr)
                MIXER_KIT_CALL(state.wetConnection->setMix(level));
            // The dry path gets what the wet one leaves, scaled by the factor: level 0.25 with
            // factor 0.5 gives 0.75 * 0.5 = 0.375.
            if (state.dryConnection != nullptr)
                MIXER_KIT_CALL(state.dryConnection->setMix((1.0f - level) * dryFactor));
            // Comes after SetLevel, since a level of 0 turns the bypass on and a level above 0 may
            // lift it.
            ApplyBypass(constant, memory, e);
        }
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
        {
            // Two numberings meet here: k is the parameter's number within the unit, i its place
            // in the mixer's value arrays.
            const uint32_t i = effect.parameterIndices.Get()[k];
            if (!memory.dirty[i])
                continue;
            const FMOD_RESULT result = state.dsp->setParameter(int(k), memory.values[i]);
            // A value outside the unit's range is passed over silently; other failures are
            // printed. The macro gets the finished result here, so the parameter is not set a
            // second time.
            if (result != FMOD_ERR_INVALID_PARAM_RANGE)
                MIXER_KIT_CALL(result);
        }
    }

    // 9. Applied.
    if (anyDirty)
        memcpy(memory.appliedValues, memory.values, sizeof(float) * n);

    // 10. Suspension (only a mixer that may suspend has anything to decide).
    MixerMeterState& master = memory.meterStates[0];
    if ((master.GetFlags() & MixerMeterState::kSuspendEnabled) == 0)
        return;
    // Any playing channel wakes the mixer, and while the head is active this call also restarts
    // the countdown on each update.
    if (IsGroupPlaying(memory.groupChannelGroups[0]))
        SetMixerSuspended(memory, false);
    else if (master.GetFloat(MixerMeterState::kLoudness) < threshold && master.GetInt(MixerMeterState::kSuspendCountdown) == 0)
    {
        // With -1 the test for 0 above fails, so the mixer is not suspended again on later
        // updates. The countdown is set anew in SetMixerSuspended.
        master.SetInt(MixerMeterState::kSuspendCountdown, -1);
        SetMixerSuspended(memory, true);
    }
    (void)system;
}

// The constant and the allocator must be those used at creation: the counts bound the loops and
// the blocks go back to their allocator. A null memory is ignored.
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, System* system, AudioMixerAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // Units go before the groups they sit in, and all kit objects before the arrays, because units
    // were given pointers to effect states, meter states and side-chain buffers.
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        if (memory->effectStates[e].dsp != nullptr)
            MIXER_KIT_CALL(memory->effectStates[e].dsp->release());
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (memory->groupMeterDSPs[g] != nullptr)
            MIXER_KIT_CALL(memory->groupMeterDSPs[g]->release());
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (memory->groupChannelGroups[g] != nullptr)
            MIXER_KIT_CALL(memory->groupChannelGroups[g]->release());
    if (memory->muteGroup != nullptr)
        MIXER_KIT_CALL(memory->muteGroup->release());
    // Placed between the releases and the frees, so that the kit's update still finds those states
    // in memory.
    if (system != nullptr)
        MIXER_KIT_CALL(system->update());
    // The side-chain block appears once; the pointers into it held by the effect states are not
    // freed separately.
    void* arrays[] = {memory->groupChannelGroups, memory->groupMeterDSPs, memory->faderStates, memory->meterStates, memory->effectStates,
                      memory->startValues, memory->values, memory->snapshotValues, memory->appliedValues, memory->linearValues,
                      memory->dirty, memory->exposedValues, memory->targetValues, memory->silenced, memory->sideChainBuffers};
    for (void* array : arrays)
        if (array != nullptr)
            allocator.Free(array);
    allocator.Free(memory);
}

// Hangs the master below the given group, which takes it away from the muted one. The graph is
// checked even if the call failed, and the kit's result goes back to the caller.
FMOD_RESULT ConnectMixerOutput(AudioMixerMemory& memory, ChannelGroup* parentGroup)
{
    if (parentGroup == nullptr || memory.groupChannelGroups[0] == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_RESULT result = MIXER_KIT_CALL(parentGroup->addGroup(memory.groupChannelGroups[0]));
    CheckAudioMixerGroupGraph(*memory.constant, memory);
    return result;
}

// Gives the channel group that sounds for this mixer group should be played into. Null means that
// the GUID is unknown or that the kit group could not be made.
ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const AudioMixerGroupGUID& guid)
{
    const AudioMixerGroupGUID* guids = constant.groupGUIDs.Get();
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (memcmp(guids[g].data, guid.data, sizeof(guid.data)) == 0)
            return memory.silenced[g] != 0 ? memory.muteGroup : memory.groupChannelGroups[g];
    return nullptr;
}

void SetGroupSilenced(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t groupIndex, bool silenced)
{
    if (groupIndex >= constant.groupCount)
        return;
    // GetGroupChannelGroup reads this mark, so it affects groups looked up from now on; channels
    // already playing are not moved here.
    memory.silenced[groupIndex] = silenced ? 1 : 0;
    CheckAudioMixerGroupGraph(constant, memory);
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = constant.effects.Get()[e];
        // Internal effects, with their negative types, are left alone, as are effects of other
        // groups and those without a unit.
        if (effect.groupIndex != groupIndex || effect.type < 0 || memory.effectStates[e].dsp == nullptr)
            continue;
        if (AudioEffectState* state = GetAudioEffectState(memory.effectStates[e].dsp))
        {
            // The plug-in reads its flags on the mixer thread, which also refreshes the host bits.
            std::atomic_ref<uint32_t> flags(state->flags);
            // An atomic read-modify-write changes this one bit and keeps bits the mixer thread
            // sets at the same moment; a plain load and store could lose them. Relaxed order is
            // enough, because no other data is passed along with the flag.
            if (silenced)
                flags.fetch_or(4u, std::memory_order_relaxed);
            else
                flags.fetch_and(~4u, std::memory_order_relaxed);
        }
    }
}

// Applies the bypass rule to all effects again, for when a group's or an effect's bypass setting
// has changed without a change of level.
void UpdateEffectBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        ApplyBypass(constant, memory, e);
}

// Searches depth first, the group's own channels before its children, and stops at the first
// channel that plays. A kit query that fails counts as nothing playing, and so does a null group.
bool IsGroupPlaying(ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int children = 0;
    if (group->getNumGroups(&children) == FMOD_OK)
        for (int i = 0; i < children; ++i)
        {
            ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && IsGroupPlaying(child))
                return true;
        }
    return false;
}

void SetMixerSuspended(AudioMixerMemory& memory, bool suspended)
{
    DSP* head = MasterHead(memory);
    if (head == nullptr)
        return;
    bool active = false;
    MIXER_KIT_CALL(head->getActive(&active));
    // Only a head that is already active restarts the countdown; the call that wakes the mixer
    // just turns the head on. The countdown starts at the output rate, for example 48000.
    if (active && !suspended)
    {
        System* system = nullptr;
        MIXER_KIT_CALL(head->getSystemObject(&system));
        memory.meterStates[0].SetInt(MixerMeterState::kSuspendCountdown, OutputSampleRate(system));
    }
    MIXER_KIT_CALL(head->setActive(!suspended));
}

bool IsMixerSuspended(const AudioMixerMemory& memory)
{
    DSP* head = MasterHead(memory);
    // Starts as true, so a mixer without a master head is reported as not suspended.
    bool active = true;
    if (head != nullptr)
        MIXER_KIT_CALL(head->getActive(&active));
    return !active;
}
