#include "Modules/Audio/Public/AudioSampleProvider.h"
#include <map>
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
// The ID map: each entry holds the map's counted reference.
struct ProviderRegistry
{
    Mutex lock;
    typedef std::map<uint32_t, AudioSampleProviderRef, std::less<uint32_t>,
                     StlAllocator<std::pair<const uint32_t, AudioSampleProviderRef>, kMemAudioId> > Map;
    Map providers;
    uint32_t nextId = 1;
};
ProviderRegistry* s_Registry = nullptr;
Mutex s_RegistryCreation;

ProviderRegistry& GetRegistry()
{
    s_RegistryCreation.Lock();
    if (s_Registry == nullptr)
        s_Registry = ZELKO_NEW(ProviderRegistry, kMemAudio)();
    ProviderRegistry& registry = *s_Registry;
    s_RegistryCreation.Unlock();
    return registry;
}

void DestroyRegistry(void*)
{
    s_RegistryCreation.Lock();
    ProviderRegistry* registry = s_Registry;
    s_Registry = nullptr;
    s_RegistryCreation.Unlock();
    if (registry != nullptr)
        ZELKO_DELETE(registry, kMemAudio);
}

InitCleanupRegistry::Node s_RegistryNode;
RegisterInitCleanup s_RegistryRegistration(s_RegistryNode, nullptr, &DestroyRegistry, 0);
}

AudioSampleProvider::AudioSampleProvider(uint32_t id, uint16_t channelCount, uint32_t sampleRate)
    : m_Id(id), m_ChannelCount(channelCount), m_SampleRate(sampleRate), m_RefCount(0), m_Output(true),
      m_WrittenSamples(0), m_ReadSamples(0), m_AvailableSampleFrames(0)
{
}

void AudioSampleProvider::Release()
{
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    AudioSampleProvider* self = this;
    ZELKO_DELETE(self, kMemAudio);
}

uint32_t AudioSampleProvider::Create(uint16_t channelCount, uint32_t sampleRate)
{
    ProviderRegistry& registry = GetRegistry();
    registry.lock.Lock();
    uint32_t id = registry.nextId++;
    if (registry.nextId == 0)
        registry.nextId = 1;
    AudioSampleProvider* provider = ZELKO_NEW(AudioSampleProvider, kMemAudio)(id, channelCount, sampleRate);
    registry.providers[id].Set(provider);
    registry.lock.Unlock();
    return id;
}

bool AudioSampleProvider::Lookup(uint32_t id, AudioSampleProviderRef& slot)
{
    ProviderRegistry& registry = GetRegistry();
    registry.lock.Lock();
    ProviderRegistry::Map::const_iterator it = registry.providers.find(id);
    const bool found = it != registry.providers.end();
    if (found)
        slot = it->second;
    registry.lock.Unlock();
    return found;
}

void AudioSampleProvider::RefreshAvailableFrames(AudioSampleProvider& provider)
{
    if (provider.m_ChannelCount == 0)
        return;
    const uint64_t written = provider.m_WrittenSamples.load();
    const uint64_t read = provider.m_ReadSamples.load();
    provider.m_AvailableSampleFrames.store(written >= read ? (written - read) / provider.m_ChannelCount : 0);
}

void AudioSampleProvider::SetOutputFlag(AudioSampleProvider& provider, bool output)
{
    provider.m_Output.store(output);
}

AudioSampleProviderRef::AudioSampleProviderRef(const AudioSampleProviderRef& other) : m_Provider(nullptr)
{
    Set(other.m_Provider);
}

AudioSampleProviderRef& AudioSampleProviderRef::operator=(const AudioSampleProviderRef& other)
{
    Set(other.m_Provider);
    return *this;
}

void AudioSampleProviderRef::Set(AudioSampleProvider* provider)
{
    if (provider != nullptr)
        provider->Retain();
    AudioSampleProvider* previous = m_Provider;
    m_Provider = provider;
    if (previous != nullptr)
        previous->Release();
}

void AudioSampleProviderRef::Reset()
{
    Set(nullptr);
}

bool IsAudioSystemEnabled()
{
    return false;
}

AudioSampleProviderChannel* AudioSampleProviderChannel::Create(uint32_t)
{
    // Without a running mixer no channel can be started.
    return nullptr;
}

