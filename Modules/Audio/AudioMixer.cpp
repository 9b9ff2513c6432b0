/*
 * Creates mixer runtimes on demand and keeps the links between sources, mixer groups and mixers
 * valid as these come and go. Groups are named by instance ID and looked up in a shared registry,
 * so a group that has gone is simply not found. Most entry points first pass through
 * EnsureMixerInitialized, which builds the constant, the runtime and the sinks, then applies mute
 * and solo and routes the mixer. Routing connects a mixer to another mixer's group or to the
 * manager's own channel group, then reconnects what plays into it. Per-frame updates and the
 * release of runtimes walk the registered mixers.
 */
#include "Modules/Audio/Public/AudioMixer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
constexpr const char* kAudioMixerUnit = "Modules/Audio/Public/AudioMixer";

// The live mixers and groups; main thread.
struct MixerRegistry
{
    // Plain pointers that own nothing: mixers and groups enter and leave in their constructors and
    // destructors.
    std::vector<AudioMixer*> mixers;
    std::map<int32_t, AudioMixerGroup*> groups;
    // One effect handle shared by all sinks, made on first use by SinkHandle.
    AudioEffectHandle* sinkHandle = nullptr;
};
MixerRegistry* s_MixerRegistry = nullptr;

// Creates the registry on first use. Code that only looks up or removes tests s_MixerRegistry
// instead, so it does not create one just to find it empty.
MixerRegistry& Registry()
{
    if (s_MixerRegistry == nullptr)
        s_MixerRegistry = ZELKO_NEW(MixerRegistry, kMemAudio)();
    return *s_MixerRegistry;
}

void DestroyMixerRegistry(void*)
{
    if (s_MixerRegistry == nullptr)
        return;
    // The handle is reachable only through the registry, so it has to go first.
    DestroyAudioEffectHandle(s_MixerRegistry->sinkHandle);
    ZELKO_DELETE(s_MixerRegistry, kMemAudio);
}

InitCleanupRegistry::Node s_MixerRegistryNode;
RegisterInitCleanup s_MixerRegistryRegistration(s_MixerRegistryNode, nullptr, &DestroyMixerRegistry, 0);

// The manager with a running kit, or null while audio is off.
AudioManager* RunningManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    return manager;
}

// Every active source redoes its routing: all of them with every, else those whose output group
// belongs to mixer (null: those whose named group or its mixer has gone).
void RerouteSources(const AudioMixer* mixer, bool every)
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    for (AudioSource* source : manager->GetActiveSources())
    {
        const int32_t named = source->GetOutputAudioMixerGroup().GetInstanceID();
        AudioMixerGroup* group = AudioMixerGroup::Find(named);
        const AudioMixer* owner = group != nullptr ? group->m_Mixer : nullptr;
        // A source that names no group (0) is touched only with every set. With mixer null, this
        // picks sources whose ID is set but leads to no group, or to a group whose m_Mixer was
        // cleared.
        if (every || (named != 0 && owner == mixer))
            source->ApplyOutputRouting();
    }
}

bool EnsureOrReport(AudioMixer& mixer)
{
    if (EnsureMixerInitialized(mixer))
        return true;
    ErrorString("Mixer is not initialized");
    return false;
}

// The sink's process: a copy of what passes into its buffer while there is room.
int SinkProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    MixerSink& sink = *static_cast<MixerSink*>(state->effectData);
    // Samples over all channels: 128 frames of 2 channels make 256.
    const size_t samples = size_t(length) * size_t(inChannels > 0 ? inChannels : 0);
    float* buffer = sink.buffer.load(std::memory_order_acquire);
    const uint32_t written = sink.written.load(std::memory_order_relaxed);
    // Also keeps the subtraction below from wrapping. With capacity 1000 and 900 written, a block
    // of 256 samples adds 100; later blocks are no longer recorded but still pass through.
    if (buffer != nullptr && written < sink.capacity)
    {
        const uint32_t n = uint32_t(std::min<size_t>(samples, sink.capacity - written));
        memcpy(buffer + written, in, size_t(n) * sizeof(float));
        // Stored with release order after the copy, so a thread that reads the count with acquire
        // order also sees the samples it covers.
        sink.written.store(written + n, std::memory_order_release);
    }
    // Muting affects only the output; the input has been recorded by now.
    if (sink.muteOutput.load(std::memory_order_relaxed) != 0)
        memset(out, 0, samples * sizeof(float));
    else if (out != in)
        memcpy(out, in, samples * sizeof(float));
    return 0;
}

AudioEffectHandle* SinkHandle()
{
    MixerRegistry& registry = Registry();
    if (registry.sinkHandle == nullptr)
    {
        AudioEffectDefinition definition{};
        definition.structSize = AudioEffectDefinition::kSize;
        definition.parameterStructSize = AudioEffectDefinition::kParameterSize;
        strcpy(definition.name, "Mixer");
        definition.process = SinkProcess;
        registry.sinkHandle = CreateAudioEffectHandle(definition);
    }
    return registry.sinkHandle;
}
} // namespace

// ---- Groups and mixers ----

AudioMixerGroup::AudioMixerGroup(AudioMixer* mixer, const AudioMixerGroupGUID& guid) : m_Mixer(mixer), m_GUID(guid)
{
    m_InstanceID = AllocateRuntimeInstanceID();
    Registry().groups[m_InstanceID] = this;
}

AudioMixerGroup::~AudioMixerGroup()
{
    Registry().groups.erase(m_InstanceID);
}

// ID 0 means no group. Callers also have to check m_Mixer on the result, since a group can outlive
// its mixer.
AudioMixerGroup* AudioMixerGroup::Find(int32_t instanceID)
{
    if (instanceID == 0 || s_MixerRegistry == nullptr)
        return nullptr;
    auto it = s_MixerRegistry->groups.find(instanceID);
    return it != s_MixerRegistry->groups.end() ? it->second : nullptr;
}

AudioMixer::AudioMixer(const char* name) : m_Allocator(&GetDefaultAudioMixerAllocator()), m_Name(name)
{
    RegisterAudioMixer(this); // the manager updates every mixer that exists
}

AudioMixer::~AudioMixer()
{
    // Unregistering and clearing the groups' links come before any rerouting, so that the calls
    // below can neither list this mixer nor reach it through a group.
    UnregisterAudioMixer(this);
    // Groups that outlive their mixer must not lead back to it.
    if (s_MixerRegistry != nullptr)
        for (auto& entry : s_MixerRegistry->groups)
            if (entry.second->m_Mixer == this)
                entry.second->m_Mixer = nullptr;
    ReleaseMixerRuntime(*this);
    // With a runtime, ReleaseMixerRuntime has already emptied this list; it returns early without
    // one, and then the sinks are still here.
    for (MixerSink* sink : m_Sinks)
        ZELKO_DELETE(sink, kMemAudio);
    m_Sinks.clear();
    // Sources and mixers that played into it go back to the listener path, not to the kit's master
    // where the kit leaves the children of a released group.
    RerouteSources(nullptr, false);
    if (RunningManager() == nullptr)
        return;
    const std::vector<AudioMixer*> mixers = GetAudioMixers();
    // Mixers without a runtime are passed over, because SetMixerOutput would create one for them;
    // they are routed when their runtime is made.
    for (AudioMixer* other : mixers)
        if (other->m_Runtime != nullptr && other->m_OutputGroup != 0 && GetOutputGroupMixer(*other) == nullptr)
            SetMixerOutput(*other);
}

// Only records the sink, which the mixer owns; InitSinks makes its unit. The returned pointer ends
// with the mixer's runtime, or at the next InitSinks if the buffer is null by then.
MixerSink* AudioMixer::AddSink(AudioMixerGroup* group, float* buffer, uint32_t capacity, bool muteOutput)
{
    MixerSink* sink = ZELKO_NEW(MixerSink, kMemAudio)();
    sink->group = group;
    sink->buffer.store(buffer, std::memory_order_relaxed);
    sink->capacity = buffer != nullptr ? capacity : 0;
    sink->muteOutput.store(muteOutput ? 1 : 0, std::memory_order_relaxed);
    m_Sinks.push_back(sink);
    return sink;
}

// Turns decibels into a power ratio: 0 gives an exponent of 0 and a ratio of about 1, -20 an
// exponent near -6.65 and a ratio of about 0.01.
float MixerThresholdPowerRatio(float decibels)
{
    return FastExp2(3.3229959f * (decibels * 0.1f));
}

AudioMixer* GetOutputGroupMixer(const AudioMixer& mixer)
{
    AudioMixerGroup* group = AudioMixerGroup::Find(mixer.m_OutputGroup);
    return group != nullptr ? group->m_Mixer : nullptr;
}

// ---- Routing ----

bool EnsureMixerInitialized(AudioMixer& mixer)
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return false;
    if (mixer.m_Runtime != nullptr)
        return true;
    if (mixer.m_Constant == nullptr)
        mixer.BuildConstant();
    if (mixer.m_Constant == nullptr)
        return false;
    // m_Runtime must be set before the steps below. They come back into this function through
    // EnsureOrReport, and with the pointer still null they would build the runtime again without
    // end.
    mixer.m_Runtime = CreateAudioMixerMemory(mixer.m_Constant, mixer.m_ConstantSize, manager->GetFMODSystem(), *mixer.m_Allocator,
                                             mixer.GetStartSnapshotIndex(), mixer.m_SuspendEnabled ? kAudioMixerSuspendEnabled : 0);
    if (mixer.m_Runtime == nullptr)
        return false;
    InitSinks(mixer);
    mixer.OnRuntimeCreated();
    ApplyMuteSolo(mixer);
    UpdateEffectBypass(*mixer.m_Constant, *mixer.m_Runtime);
    return true;
}

void UpdateMixer(AudioMixer& mixer, float deltaTime)
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr || !EnsureOrReport(mixer))
        return;
    // Zero when suspending is off; the conversion itself gives a positive ratio for ordinary
    // decibel values.
    const float threshold = mixer.m_SuspendEnabled ? MixerThresholdPowerRatio(mixer.m_ThresholdDecibels) : 0.0f;
    UpdateAudioMixer(*mixer.m_Constant, *mixer.m_Runtime, manager->GetFMODSystem(), deltaTime, threshold);
}

// Once any group is solo, mute flags are ignored and a group is heard only if it or an ancestor is
// solo. Take master 0 with children 1 and 3, and 2 under 1: solo on 1 silences 0 and 3, while mute
// on 1 with no solo silences 1 and 2.
std::vector<bool> ComputeSilencedGroups(const AudioMixerConstant& constant)
{
    const AudioMixerGroupConstant* groups = constant.groups.Get();
    const uint32_t count = constant.groupCount;
    bool anySolo = false;
    for (uint32_t g = 0; g < count; ++g)
        anySolo = anySolo || groups[g].solo != 0;
    std::vector<bool> silenced(count, false);
    for (uint32_t g = 0; g < count; ++g)
    {
        // Up to the master: the constant was checked to be a tree.
        bool marked = false;
        for (int32_t at = int32_t(g); at >= 0 && !marked; at = groups[at].parentIndex)
            marked = anySolo ? groups[at].solo != 0 : groups[at].mute != 0;
        silenced[g] = anySolo ? !marked : marked;
    }
    return silenced;
}

void ApplyMuteSolo(AudioMixer& mixer)
{
    if (RunningManager() == nullptr || !EnsureOrReport(mixer))
        return;
    const std::vector<bool> silenced = ComputeSilencedGroups(*mixer.m_Constant);
    for (uint32_t g = 0; g < silenced.size(); ++g)
        SetGroupSilenced(*mixer.m_Constant, *mixer.m_Runtime, g, silenced[g]);
    // The mixer this one plays into is routed first, then this one, so the chain is reconnected
    // from the output side.
    if (AudioMixer* owner = GetOutputGroupMixer(mixer))
        RouteMixer(*owner);
    RouteMixer(mixer);
    RerouteMixerDependents(&mixer);
}

void RouteMixer(AudioMixer& mixer)
{
    if (RunningManager() == nullptr)
        return;
    SetMixerOutput(mixer);
    RerouteMixerDependents(&mixer);
}

// An output ID of 0, or one whose group has gone, quietly keeps the default target. The error is
// for a group that exists but cannot be used: it closes a loop, has lost its mixer or yields no
// channel group.
void SetMixerOutput(AudioMixer& mixer)
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr || !EnsureOrReport(mixer))
        return;
    ChannelGroup* target = manager->GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* group = AudioMixerGroup::Find(mixer.m_OutputGroup))
    {
        // A group down the output chain that leads back here would close a loop in the graph.
        bool loops = false;
        std::vector<const AudioMixer*> seen;
        for (const AudioMixer* at = group->m_Mixer; at != nullptr && !loops; at = GetOutputGroupMixer(*at))
        {
            // Stops on a ring further down that does not include this mixer, which the loops test
            // would never end. If A plays into B and B into A, routing A visits B, then A, and
            // sets loops.
            if (std::find(seen.begin(), seen.end(), at) != seen.end())
                break;
            seen.push_back(at);
            loops = at == &mixer;
        }
        // May create the runtime of the mixer that owns the group, so routing one mixer can bring
        // up those it plays into.
        ChannelGroup* groupChannelGroup = loops || group->m_Mixer == nullptr ? nullptr : GetMixerGroupChannelGroup(*group->m_Mixer, group->m_GUID);
        if (groupChannelGroup != nullptr)
            target = groupChannelGroup;
        else
            ErrorString(Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", mixer.GetName()).c_str());
    }
    ConnectMixerOutput(*mixer.m_Runtime, target);
}

ChannelGroup* GetMixerGroupChannelGroup(AudioMixer& mixer, const AudioMixerGroupGUID& guid)
{
    if (RunningManager() == nullptr || !EnsureOrReport(mixer))
        return nullptr;
    return GetGroupChannelGroup(*mixer.m_Constant, *mixer.m_Runtime, guid);
}

// Lifts the suspension of this mixer and of each one its output passes through, since a suspended
// mixer further down could still hold the sound back. The walk ends at the first mixer that cannot
// be initialized.
void PropagateMixerChain(AudioMixer& mixer)
{
    if (RunningManager() == nullptr)
        return;
    std::vector<AudioMixer*> visited;
    for (AudioMixer* at = &mixer; at != nullptr; at = GetOutputGroupMixer(*at))
    {
        if (std::find(visited.begin(), visited.end(), at) != visited.end())
            break; // outputs that lead back round: each mixer once
        visited.push_back(at);
        if (!EnsureOrReport(*at))
            break;
        SetMixerSuspended(*at->m_Runtime, false);
    }
}

// Null means everything: every active source and every registered mixer. Otherwise only direct
// dependents are reconnected; mixers further up keep their links to groups that have not moved.
void RerouteMixerDependents(AudioMixer* mixer)
{
    if (RunningManager() == nullptr)
        return;
    RerouteSources(mixer, mixer == nullptr);
    // The list is copied: routing may create runtimes but never adds or removes mixers.
    const std::vector<AudioMixer*> mixers = GetAudioMixers();
    for (AudioMixer* other : mixers)
        if (mixer == nullptr || GetOutputGroupMixer(*other) == mixer)
            SetMixerOutput(*other);
}

// Null tells the caller that there is no usable group, whether the ID is 0, the group or its mixer
// has gone, or audio is off.
ChannelGroup* GetSourceOutputChannelGroup(int32_t outputGroupInstanceID)
{
    AudioMixerGroup* group = AudioMixerGroup::Find(outputGroupInstanceID);
    if (group == nullptr || group->m_Mixer == nullptr || RunningManager() == nullptr)
        return nullptr;
    return GetMixerGroupChannelGroup(*group->m_Mixer, group->m_GUID);
}

void WakeSourceOutputMixer(int32_t outputGroupInstanceID)
{
    AudioMixerGroup* group = AudioMixerGroup::Find(outputGroupInstanceID);
    // Does not create a runtime for the source's own mixer, though PropagateMixerChain may do so
    // for mixers further down.
    if (group != nullptr && group->m_Mixer != nullptr && group->m_Mixer->m_Runtime != nullptr)
        PropagateMixerChain(*group->m_Mixer);
}

// Can run repeatedly: it drops sinks whose buffer has become null and makes units for those that
// have none yet. A sink added after the runtime was created gets its unit only when this runs
// again.
void InitSinks(AudioMixer& mixer)
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < mixer.m_Sinks.size();)
    {
        MixerSink* sink = mixer.m_Sinks[i];
        if (sink->buffer.load(std::memory_order_relaxed) == nullptr)
        {
            // The unit goes before the sink, because SinkProcess reads and writes the sink through
            // the unit's effect data.
            if (sink->m_DSP != nullptr)
                AUDIO_KIT_CALL(kAudioMixerUnit, sink->m_DSP->release());
            ZELKO_DELETE(sink, kMemAudio);
            // Fills the gap with the last sink, so order is not kept: dropping B from A, B, C
            // leaves A, C. If the dropped sink is the last, the slot is assigned to itself and
            // then popped.
            mixer.m_Sinks[i] = mixer.m_Sinks.back();
            mixer.m_Sinks.pop_back();
            continue; // the sink moved here is looked at next
        }
        if (sink->m_DSP == nullptr && sink->group != nullptr)
        {
            sink->m_DSP = CreateAudioEffectInstance(SinkHandle(), manager->GetFMODSystem(), sink, nullptr, 0, nullptr);
            ChannelGroup* outputGroup = sink->group->m_Mixer != nullptr ? GetMixerGroupChannelGroup(*sink->group->m_Mixer, sink->group->m_GUID) : nullptr;
            if (sink->m_DSP != nullptr && outputGroup != nullptr)
                AUDIO_KIT_CALL(kAudioMixerUnit, outputGroup->addDSP(sink->m_DSP, NULL));
        }
        ++i;
    }
}

void ReleaseSinks(AudioMixer& mixer)
{
    for (MixerSink* sink : mixer.m_Sinks)
    {
        if (sink->m_DSP != nullptr)
            AUDIO_KIT_CALL(kAudioMixerUnit, sink->m_DSP->release());
        ZELKO_DELETE(sink, kMemAudio);
    }
    mixer.m_Sinks.clear();
}

// Keeps m_Constant, so a later EnsureMixerInitialized can build a new runtime from it. The sinks
// are deleted, however, and have to be added again.
void ReleaseMixerRuntime(AudioMixer& mixer)
{
    if (mixer.m_Runtime == nullptr)
        return;
    ReleaseSinks(mixer);
    // Asks for the manager directly, not through RunningManager, so the memory is also given back
    // when audio is disabled; the system passed on may then be null.
    AudioManager* manager = GetAudioManagerPtr();
    DestroyAudioMixerMemory(mixer.m_Runtime, *mixer.m_Constant, manager != nullptr ? manager->GetFMODSystem() : nullptr, *mixer.m_Allocator);
    mixer.m_Runtime = nullptr;
}

// ---- The manager's mixers ----

void RegisterAudioMixer(AudioMixer* mixer)
{
    std::vector<AudioMixer*>& mixers = Registry().mixers;
    if (std::find(mixers.begin(), mixers.end(), mixer) == mixers.end())
        mixers.push_back(mixer);
}

void UnregisterAudioMixer(AudioMixer* mixer)
{
    if (s_MixerRegistry == nullptr)
        return;
    std::vector<AudioMixer*>& mixers = s_MixerRegistry->mixers;
    mixers.erase(std::remove(mixers.begin(), mixers.end(), mixer), mixers.end());
}

// This is the live list: copy it before doing anything that may create or destroy a mixer.
const std::vector<AudioMixer*>& GetAudioMixers()
{
    return Registry().mixers;
}

void UpdateAudioMixers(float deltaTime, float unscaledDeltaTime)
{
    if (s_MixerRegistry == nullptr)
        return;
    const std::vector<AudioMixer*> mixers = s_MixerRegistry->mixers;
    // Each mixer picks its own clock, so one on unscaled time keeps its pace when game time is
    // slowed.
    for (AudioMixer* mixer : mixers)
        UpdateMixer(*mixer, mixer->m_UseUnscaledTime ? unscaledDeltaTime : deltaTime);
}

// The mixers stay registered, and with the kit running again the next update or routing call
// recreates their runtimes.
void ReleaseAudioMixerRuntimes()
{
    if (s_MixerRegistry == nullptr)
        return;
    for (AudioMixer* mixer : s_MixerRegistry->mixers)
        ReleaseMixerRuntime(*mixer);
}
