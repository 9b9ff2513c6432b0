/*
 * Lets effects written against the engine's own definition struct run as units of the audio kit.
 * An AudioEffectWrapper keeps a deep copy of a definition and a kit description whose callbacks
 * are the Forward functions. CreateAudioEffectInstance gives each such unit an AudioEffectState as
 * user data; every forwarding callback fetches it with StateOf, finds the definition through its
 * wrapper and calls the matching function if there is one. Wrappers are reference counted: the
 * handle holds one reference and each state another, so a definition outlives its handle while
 * units still use it.
 */
#include "Modules/Audio/Public/AudioEffect.h"
#include <cstring>
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Memory/MemoryManager.h"

using namespace audiokit;

namespace
{
AudioHostInfo s_HostInfo;

constexpr size_t kStateAlignment = 16;

// A definition callback's answer as the kit's: any non-zero result is "unsupported".
FMOD_RESULT KitResult(int result)
{
    return result == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

// The state of the unit a forwarding callback runs for: a kit error as it came, no state 36.
FMOD_RESULT StateOf(FMOD_DSP_STATE* kitState, AudioEffectState** state)
{
    void* userData = nullptr;
    const FMOD_RESULT result = reinterpret_cast<DSP*>(kitState->instance)->getUserData(&userData);
    if (result != FMOD_OK)
        return result;
    *state = static_cast<AudioEffectState*>(userData);
    return *state != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

void RefreshFromHost(AudioEffectState& state)
{
    const AudioHostInfo& host = *state.hostInfo;
    // The mixer runtime sets the muted bit from the main thread: only the host bits change here.
    std::atomic_ref<uint32_t> flags(state.flags);
    // Only the low two bits come from the host. With flags 13 and host bits 2 the exchange stores
    // (13 & ~3) | 2 = 14, keeping 8 and 4. If another thread changes flags in between, the loop
    // retries with the fresh value, so that change is not lost.
    const uint32_t hostBits = host.flags.load(std::memory_order_relaxed) & 3u;
    uint32_t seen = flags.load(std::memory_order_relaxed);
    while (!flags.compare_exchange_weak(seen, (seen & ~3u) | hostBits, std::memory_order_relaxed))
    {
    }
    state.currentDSPTick = host.dspTick.load(std::memory_order_relaxed);
    state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferLength = host.dspBufferLength.load(std::memory_order_relaxed);
}

void FreeState(AudioEffectState* state)
{
    if (state->wrapper != nullptr)
        state->wrapper->Release();
    ZELKO_FREE(kMemAudio, state);
}

// Runs inside createDSP, so it needs the wrapper and hostInfo that CreateAudioEffectInstance has
// already stored; state->dsp is still null at this point.
FMOD_RESULT ForwardCreate(FMOD_DSP_STATE* kitState)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    RefreshFromHost(*state);
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    if ((definition.flags & kAudioEffectSpatializer) != 0)
    {
        auto* data = static_cast<SpatializerData*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(SpatializerData), kStateAlignment));
        if (data == nullptr)
            return FMOD_ERR_MEMORY;
        InitializeSpatializerData(*data);
        state->spatializerData = data;
    }
    kitState->plugindata = state;
    const FMOD_RESULT result = definition.create != nullptr ? KitResult(definition.create(state)) : FMOD_OK;
    // A failed create gives back its spatializer data here, because FreeState does not free it.
    if (result != FMOD_OK && (definition.flags & kAudioEffectSpatializer) != 0)
    {
        ZELKO_FREE(kMemAudio, state->spatializerData);
        state->spatializerData = nullptr;
    }
    return result;
}

FMOD_RESULT ForwardRelease(FMOD_DSP_STATE* kitState)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    // Cleared first, so that GetAudioEffectState and any later callback find no state instead of
    // one about to be freed.
    reinterpret_cast<DSP*>(kitState->instance)->setUserData(nullptr);
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    const FMOD_RESULT result = definition.release != nullptr ? KitResult(definition.release(state)) : FMOD_OK;
    // Comes after the definition's own release, which may still use this data. The default set is
    // shared between effects and is left alone.
    if ((definition.flags & kAudioEffectSpatializer) != 0 && state->spatializerData != GetDefaultSpatializerData())
        ZELKO_FREE(kMemAudio, state->spatializerData);
    FreeState(state);
    return result;
}

// A missing callback counts as success, here and in the position and parameter forwards.
FMOD_RESULT ForwardReset(FMOD_DSP_STATE* kitState)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.reset != nullptr ? KitResult(definition.reset(state)) : FMOD_OK;
}

FMOD_RESULT ForwardRead(FMOD_DSP_STATE* kitState, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    RefreshFromHost(*state);
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    const uint32_t flags = std::atomic_ref<uint32_t>(state->flags).load(std::memory_order_relaxed);
    const bool sideChain = (flags & 8u) != 0 && state->sideChainBuffer != nullptr;
    // Within the buffer its owner sized: the block may carry more channels than it was made for.
    const size_t wanted = size_t(length) * size_t(inChannels > 0 ? inChannels : 0);
    // For 1024 frames of 6 channels wanted is 6144; with a side-chain buffer of 2048 floats only
    // those 2048 are cleared.
    const size_t zeroed = wanted < state->sideChainFloats ? wanted : size_t(state->sideChainFloats);
    // True when more ticks have passed than this block covers. At length 1024, going from tick
    // 2048 to 3072 is continuous, while going from 2048 to 5120 is a gap: the side chain's content
    // is stale and is cleared before processing. Without a gap the effect gets to read the buffer
    // first, and it is cleared afterwards for the next block.
    const bool gap = uint64_t(length) < state->currentDSPTick - state->previousDSPTick;
    if (sideChain && gap)
        memset(state->sideChainBuffer, 0, zeroed * sizeof(float));
    FMOD_RESULT result = FMOD_OK;
    if (definition.process != nullptr)
        result = KitResult(definition.process(state, in, out, length, inChannels, outChannels));
    if (sideChain && !gap)
        memset(state->sideChainBuffer, 0, zeroed * sizeof(float));
    // Updated even when process fails, so a failed block is not taken for a gap by the next one.
    state->previousDSPTick = state->currentDSPTick;
    return result;
}

FMOD_RESULT ForwardSetPosition(FMOD_DSP_STATE* kitState, unsigned int position)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.setPosition != nullptr ? KitResult(definition.setPosition(state, position)) : FMOD_OK;
}

FMOD_RESULT ForwardSetParameter(FMOD_DSP_STATE* kitState, int index, float value)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.setFloatParameter != nullptr ? KitResult(definition.setFloatParameter(state, index, value)) : FMOD_OK;
}

FMOD_RESULT ForwardGetParameter(FMOD_DSP_STATE* kitState, int index, float* value, char* valueText)
{
    AudioEffectState* state = nullptr;
    if (FMOD_RESULT result = StateOf(kitState, &state); result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.getFloatParameter != nullptr ? KitResult(definition.getFloatParameter(state, index, value, valueText)) : FMOD_OK;
}

// At most size - 1 bytes of a field that need not be terminated, then the terminator.
void CopyField(char* to, size_t size, const char* from, size_t fromSize)
{
    size_t n = 0;
    while (n + 1 < size && n < fromSize && from[n] != 0)
    {
        to[n] = from[n];
        ++n;
    }
    // Written even when nothing was copied, so size must be at least 1.
    to[n] = 0;
}
} // namespace

AudioHostInfo& GetAudioHostInfo()
{
    return s_HostInfo;
}

void InitializeSpatializerData(SpatializerData& data)
{
    memset(&data, 0, sizeof(data));
    // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix, which makes both
    // matrices the identity.
    for (int i = 0; i < 4; ++i)
    {
        data.listenerMatrix[i * 5] = 1.0f;
        data.sourceMatrix[i * 5] = 1.0f;
    }
}

// ---- Wrapper ----

AudioEffectWrapper* AudioEffectWrapper::Create(const AudioEffectDefinition& definition)
{
    // Both sizes must match exactly, since the definition and its parameter array are read with
    // the layout compiled in here. The limit of 65536 parameters keeps the count well within int.
    // A refusal returns null before anything is allocated.
    if (definition.structSize != AudioEffectDefinition::kSize || definition.parameterStructSize != AudioEffectDefinition::kParameterSize ||
        (definition.numParameters > 0 && definition.parameters == nullptr) || definition.numParameters > 0x10000)
        return nullptr;
    AudioEffectWrapper* wrapper = ZELKO_NEW(AudioEffectWrapper, kMemAudio)();
    wrapper->m_Definition = definition;
    CopyField(wrapper->m_Definition.name, sizeof(wrapper->m_Definition.name), definition.name, sizeof(definition.name));
    CopyField(wrapper->m_Description.name, sizeof(wrapper->m_Description.name), definition.name, sizeof(definition.name));
    const int count = int(definition.numParameters);
    wrapper->m_Description.numparameters = count;
    // The struct copy above still points at the caller's array; the pointer is dropped so that the
    // wrapper neither keeps nor frees memory it does not own.
    wrapper->m_Definition.parameters = nullptr;
    if (count > 0)
    {
        wrapper->m_KitParameters =
            static_cast<FMOD_DSP_PARAMETERDESC*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(FMOD_DSP_PARAMETERDESC) * size_t(count), 16));
        wrapper->m_Definition.parameters = static_cast<AudioEffectParameterDefinition*>(
            ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(AudioEffectParameterDefinition) * size_t(count), 16));
        wrapper->m_DescriptionTexts = static_cast<char**>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(char*) * size_t(count), 16));
        for (int i = 0; i < count; ++i)
        {
            const AudioEffectParameterDefinition& from = definition.parameters[i];
            AudioEffectParameterDefinition& copy = wrapper->m_Definition.parameters[i];
            copy = from;
            FMOD_DSP_PARAMETERDESC& kit = wrapper->m_KitParameters[i];
            memset(&kit, 0, sizeof(kit));
            kit.min = from.minimum;
            kit.max = from.maximum;
            kit.defaultval = from.defaultValue;
            CopyField(kit.name, sizeof(kit.name), from.name, sizeof(from.name));
            CopyField(kit.label, sizeof(kit.label), from.unit, sizeof(from.unit));
            const char* text = from.description != nullptr ? from.description : "";
            const size_t length = strlen(text);
            // One copy of the text serves both the kit's parameter and the definition's;
            // m_DescriptionTexts is the owner from which the destructor frees it once.
            char* own = static_cast<char*>(ZELKO_MALLOC_ALIGNED(kMemAudio, length + 1, 16));
            memcpy(own, text, length + 1);
            wrapper->m_DescriptionTexts[i] = own;
            kit.description = own;
            copy.description = own;
        }
    }
    wrapper->m_Description.paramdesc = wrapper->m_KitParameters;
    wrapper->m_Description.create = ForwardCreate;
    wrapper->m_Description.release = ForwardRelease;
    wrapper->m_Description.reset = ForwardReset;
    wrapper->m_Description.read = ForwardRead;
    wrapper->m_Description.setposition = ForwardSetPosition;
    wrapper->m_Description.setparameter = ForwardSetParameter;
    wrapper->m_Description.getparameter = ForwardGetParameter;
    wrapper->m_References.store(1, std::memory_order_relaxed);
    return wrapper;
}

AudioEffectWrapper::~AudioEffectWrapper()
{
    for (int i = 0; m_DescriptionTexts != nullptr && i < m_Description.numparameters; ++i)
        ZELKO_FREE(kMemAudio, m_DescriptionTexts[i]);
    ZELKO_FREE(kMemAudio, m_DescriptionTexts);
    ZELKO_FREE(kMemAudio, m_KitParameters);
    ZELKO_FREE(kMemAudio, m_Definition.parameters);
}

// The caller that takes the count from 1 to 0 deletes the wrapper; acquire-release ordering makes
// the other holders' earlier writes visible to it before the destructor runs. A holder must not
// touch the wrapper after giving up its reference.
void AudioEffectWrapper::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        AudioEffectWrapper* self = this;
        ZELKO_DELETE(self, kMemAudio);
    }
}

// A name with no terminator within kNameLength bytes matches nothing, and it is not read past that
// limit.
bool AudioEffectWrapper::HasName(const char* name) const
{
    const size_t length = strnlen(name, AudioEffectDefinition::kNameLength);
    return length < AudioEffectDefinition::kNameLength && strncmp(m_Definition.name, name, AudioEffectDefinition::kNameLength) == 0;
}

// ---- Handles and instances ----

AudioEffectHandle* CreateAudioEffectHandle(const AudioEffectDefinition& definition)
{
    AudioEffectWrapper* wrapper = AudioEffectWrapper::Create(definition);
    if (wrapper == nullptr)
        return nullptr;
    AudioEffectHandle* handle = ZELKO_NEW(AudioEffectHandle, kMemAudio)();
    handle->wrapper = wrapper; // the creation's reference
    return handle;
}

// Gives up only the handle's reference; units made from the handle keep the wrapper alive through
// their own.
void DestroyAudioEffectHandle(AudioEffectHandle* handle)
{
    if (handle == nullptr)
        return;
    if (handle->wrapper != nullptr)
        handle->wrapper->Release();
    ZELKO_DELETE(handle, kMemAudio);
}

// A built-in kit type needs no state, so that path returns early and leaves spatializerOut
// untouched. Otherwise the state must be filled in before createDSP, because ForwardCreate runs
// within that call. On success the state lives until ForwardRelease. The effect data, side-chain
// buffer and ambisonic data are only pointed at and stay the caller's to manage.
DSP* CreateAudioEffectInstance(AudioEffectHandle* handle, System* system, void* effectData, float* sideChainBuffer, size_t sideChainFloats,
                               void* ambisonicData, SpatializerData** spatializerOut)
{
    if (handle == nullptr || system == nullptr)
        return nullptr;
    DSP* dsp = nullptr;
    if (handle->kitDSPType != 0)
        return system->createDSPByType(FMOD_DSP_TYPE(handle->kitDSPType), &dsp) == FMOD_OK ? dsp : nullptr;
    if (handle->wrapper == nullptr)
        return nullptr;
    auto* state = static_cast<AudioEffectState*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(AudioEffectState), kStateAlignment));
    if (state == nullptr)
        return nullptr;
    memset(state, 0, sizeof(*state));
    state->structSize = AudioEffectState::kStructSize;
    state->effectData = effectData;
    handle->wrapper->Retain();
    state->wrapper = handle->wrapper;
    state->sideChainBuffer = sideChainBuffer;
    state->sideChainFloats = sideChainBuffer != nullptr ? sideChainFloats : 0;
    state->ambisonicData = ambisonicData;
    state->hostInfo = &s_HostInfo;
    state->hostVersion = AudioEffectState::kHostVersion;
    const AudioEffectDefinition& definition = handle->wrapper->GetDefinition();
    if ((definition.flags & kAudioEffectSideChainTarget) != 0)
        state->flags |= 8u;
    // A local copy, since userdata differs per unit while the wrapper's description is shared by
    // all of its units.
    FMOD_DSP_DESCRIPTION description = handle->wrapper->GetDescription();
    description.userdata = state;
    if (system->createDSP(&description, &dsp) != FMOD_OK || dsp == nullptr)
    {
        FreeState(state);
        return nullptr;
    }
    state->dsp = dsp;
    // Comes after createDSP, in which ForwardCreate gives spatializers their own data; only an
    // effect left without any gets the shared default.
    if (state->spatializerData == nullptr && (definition.flags & kAudioEffectAppliesDefaultSpatializerData) != 0)
        state->spatializerData = GetDefaultSpatializerData();
    if (spatializerOut != nullptr)
        *spatializerOut = state->spatializerData;
    return dsp;
}

AudioEffectState* GetAudioEffectState(DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    auto* state = static_cast<AudioEffectState*>(userData);
    // Also gives null for a unit still inside createDSP, whose state has no dsp stored yet.
    return state->dsp == dsp ? state : nullptr;
}
