/*
 * Counted handles to kit sounds and the instance behind them. A handle holds a reference on a
 * shared block that points at the instance, so it turns empty when the instance goes. When a
 * handle lets go, the instance checks whether it is still wanted and, if not, passes itself to the
 * manager for disposal. A sound opens as a container in m_FSB, from which UpdateLoadState draws
 * the subsound in m_Sound. Channels asked for before that wait in m_PendingChannels until the
 * manager starts them.
 */
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
constexpr const char* kSoundHandleUnit = "Modules/Audio/Public/sound/SoundHandle";

int ClipInstanceID(const SoundHandle::Instance* instance)
{
    const SampleClip* clip = instance->GetClip();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}
} // namespace

// ---- SoundHandle ----

SoundHandle::SoundHandle(Instance* instance)
{
    if (instance != nullptr)
        Assign(instance->GetWeakPtr());
}

SoundHandle::SoundHandle(const SoundHandle& other)
{
    Assign(other.m_Data);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    if (this != &other)
        Assign(other.m_Data);
    return *this;
}

SoundHandle::~SoundHandle()
{
    Assign(nullptr);
}

void SoundHandle::Release()
{
    Assign(nullptr);
}

// The new block gains its reference before the old one loses its own, so assigning the block
// already held can't drop it to zero. m_Data is switched before the old instance is asked to go,
// so this handle no longer points at it by then.
void SoundHandle::Assign(WeakPtr<Instance>::SharedData* data)
{
    if (data != nullptr)
        data->AddRef();
    WeakPtr<Instance>::SharedData* old = m_Data;
    m_Data = data;
    if (old == nullptr)
        return;
    // Read before the release, since the block may go with its last reference.
    Instance* instance = old->GetTarget();
    old->Release();
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Data != nullptr ? m_Data->GetTarget() : nullptr;
}

int SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->GetLoadState() : kLoadNone;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AUDIO_MAIN_THREAD_CHECK();
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->GetLoadState() == kLoadFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

// ---- Instance ----

SoundHandle::Instance::Instance(SampleClip* clip, FMOD_MODE mode)
    : m_LoadState((mode & FMOD_NONBLOCKING) != 0 ? kLoadOpening : kLoadOpeningSubSound), m_Mode(mode)
{
    m_UserData = SoundUserDataGeneric::For(this);
    if (clip != nullptr)
    {
        m_Clip = clip->GetWeakPtr();
        m_Clip->AddRef();
    }
    // The instance drops its own hold on this block in Dispose or in the destructor, whichever
    // comes first.
    m_WeakPtr = ZELKO_NEW(WeakPtr<Instance>::SharedData, kMemAudio)(kMemAudio, this);
}

// Channels stop while the sound still exists, and handles turn empty before it is released. When
// m_FSB is set, m_Sound is at most a subsound drawn from it, so only the container is released.
SoundHandle::Instance::~Instance()
{
    StopChannels();
    if (m_WeakPtr != nullptr)
    {
        m_WeakPtr->ClearTarget();
        m_WeakPtr->Release();
        m_WeakPtr = nullptr;
    }
    LeaveTwinRing();
    // The kit waits for a read callback in progress before the sound goes.
    if (m_FSB != nullptr)
        AUDIO_KIT_CALL(kSoundHandleUnit, m_FSB->release());
    else if (m_Sound != nullptr)
        AUDIO_KIT_CALL(kSoundHandleUnit, m_Sound->release());
    m_FSB = nullptr;
    m_Sound = nullptr;
    m_Node.RemoveFromList();
    while (!m_PendingChannels.IsEmpty())
        m_PendingChannels.First()->RemoveFromList();
    if (m_Clip != nullptr)
        m_Clip->Release();
    m_Clip = nullptr;
}

SampleClip* SoundHandle::Instance::GetClip() const
{
    return m_Clip != nullptr ? m_Clip->GetTarget() : nullptr;
}

float SoundHandle::Instance::GetLengthMS() const
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_LoadState != kLoadLoaded || m_Sound == nullptr)
        return 0.0f;
    unsigned int length = 0;
    AUDIO_KIT_CALL(kSoundHandleUnit, m_Sound->getLength(&length, FMOD_TIMEUNIT_MS));
    return float(length);
}

void SoundHandle::Instance::StopChannels()
{
    while (!m_Channels.IsEmpty())
    {
        ListElement* first = m_Channels.First();
        SoundChannelInstance* channel = static_cast<ListNode<SoundChannelInstance>*>(first)->GetData();
        // A stop the kit refuses leaves the channel alive: it leaves this list all the same.
        first->RemoveFromList();
        channel->Stop();
    }
}

// Inserts other right after this one in a circular list: with A and B in the ring, A joining C
// gives A, C, B. The own m_TwinNext is overwritten last because the lines before still need the
// old neighbour.
void SoundHandle::Instance::JoinTwinRing(Instance* other)
{
    other->LeaveTwinRing();
    other->m_TwinNext = m_TwinNext;
    other->m_TwinPrev = this;
    m_TwinNext->m_TwinPrev = other;
    m_TwinNext = other;
}

// A lone instance links to itself, so leaving twice changes nothing; Dispose and later the
// destructor do just that.
void SoundHandle::Instance::LeaveTwinRing()
{
    m_TwinPrev->m_TwinNext = m_TwinNext;
    m_TwinNext->m_TwinPrev = m_TwinPrev;
    m_TwinNext = m_TwinPrev = this;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    AUDIO_MAIN_THREAD_CHECK();
    // A sound still opening stays where it is even with no handle left; if the open fails, Update
    // makes this test itself.
    if (IsUnreferenced() && (m_LoadState == kLoadLoaded || m_LoadState == kLoadFailed))
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    AUDIO_MAIN_THREAD_CHECK();
    // Keeps the block referenced through the teardown. Once the target is cleared, this handle's
    // own release finds no instance and asks for no second disposal.
    SoundHandle self(this);
    StopChannels();
    // Outstanding handles turn empty; the block lives on while they hold it.
    if (m_WeakPtr != nullptr)
    {
        m_WeakPtr->ClearTarget();
        WeakPtr<Instance>::SharedData* block = m_WeakPtr;
        m_WeakPtr = nullptr;
        block->Release();
    }
    LeaveTwinRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

FMOD_RESULT SoundHandle::Instance::UpdateLoadState()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_LoadState != kLoadOpening && m_LoadState != kLoadOpeningSubSound)
        return FMOD_OK;
    Sound* opening = m_LoadState == kLoadOpening ? m_FSB : m_Sound;
    if (opening == nullptr)
    {
        m_LoadState = kLoadFailed;
        return FMOD_OK;
    }
    int openState = 0;
    // A query that returns an error leaves the load state as it was, so the next call asks again.
    const FMOD_RESULT result = opening->getOpenState(&openState, nullptr, nullptr);
    if (result != FMOD_OK)
        return result;
    if (openState == 2)
    {
        m_LoadState = kLoadFailed;
        return FMOD_OK;
    }
    if (openState != 0)
        return FMOD_OK;
    if (m_LoadState == kLoadOpening)
    {
        int subSounds = 0;
        Sound* sub = nullptr;
        if (m_FSB->getNumSubSounds(&subSounds) == FMOD_OK && subSounds > 0 && m_FSB->getSubSound(m_SubSoundIndex, &sub) == FMOD_OK &&
            sub != nullptr)
        {
            m_Sound = sub;
            m_LoadState = kLoadOpeningSubSound;
        }
        else
        {
            // With no subsound to draw, for example subSounds at 0, the container itself becomes
            // the playable sound. Clearing m_FSB leaves the destructor one sound to release,
            // through m_Sound.
            m_Sound = m_FSB;
            m_FSB = nullptr;
            m_LoadState = kLoadLoaded;
            return FMOD_OK;
        }
    }
    // The container got its user data at creation; the subsound needs it set here.
    AUDIO_KIT_CALL(kSoundHandleUnit, m_Sound->setUserData(&m_UserData));
    m_LoadState = kLoadLoaded;
    return FMOD_OK;
}

FMOD_RESULT SoundHandle::Instance::StartChannel(SoundChannelInstance* channel)
{
    System* system = GetSoundManager() != nullptr ? GetSoundManager()->GetSystem() : nullptr;
    if (system == nullptr || m_Sound == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    Channel* kitChannel = nullptr;
    // Started paused, so that SetFMODChannel can apply the channel's settings before anything is
    // heard.
    const FMOD_RESULT result = system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &kitChannel);
    if (result == FMOD_OK)
        channel->SetFMODChannel(kitChannel);
    else if (result == FMOD_ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", ClipInstanceID(this));
    else if (result == FMOD_ERR_NOTREADY)
        WarningStringObject(Format("Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result)).c_str(),
                            ClipInstanceID(this));
    else
        ErrorStringObject(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)).c_str(), ClipInstanceID(this));
    return result;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AUDIO_MAIN_THREAD_CHECK();
    SoundManager* manager = GetSoundManager();
    if (m_LoadState == kLoadFailed || manager == nullptr)
        return SoundChannel();
    ZELKO_FAIL_IF(m_Disposed, SoundChannel(), "Error: Trying to play disposed sound!\n");
    // With this flag the first play uses this instance, and another play while it still has a
    // channel gets a new twin of the same resource. The caller's handle is then moved to the twin.
    if ((m_Flags & kFlagInstancePerPlay) != 0 && !m_Channels.IsEmpty())
    {
        SoundHandle twin = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, GetClip(), true);
        Instance* other = twin.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        JoinTwinRing(other);
        if (other->GetLoadState() == kLoadFailed)
        {
            manager->DisposeSound(other);
            return SoundChannel();
        }
        handle = twin;
        // The new twin has no channels yet, so this call can't branch into a further twin.
        if (other->GetLoadState() == kLoadLoaded)
            return other->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        other->m_PendingChannels.PushBack(channel->m_PendingNode);
        other->m_Channels.PushBack(channel->m_InstanceNode);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.GetInstance();
    if (m_LoadState != kLoadLoaded)
    {
        // The channel goes into both lists: one gets it started later, the other lets StopChannels
        // reach it before then.
        m_PendingChannels.PushBack(instance->m_PendingNode);
        m_Channels.PushBack(instance->m_InstanceNode);
        return channel;
    }
    const FMOD_RESULT result = StartChannel(instance);
    if (result == FMOD_OK)
    {
        m_Channels.PushBack(instance->m_InstanceNode);
        return channel;
    }
    // Not ready is no failure here: the channel is kept and Update tries it again. Any other error
    // destroys it and returns an empty channel.
    if (result == FMOD_ERR_NOTREADY)
    {
        m_PendingChannels.PushBack(instance->m_PendingNode);
        m_Channels.PushBack(instance->m_InstanceNode);
        return channel;
    }
    SoundChannelInstance::Destroy(instance);
    return SoundChannel();
}
