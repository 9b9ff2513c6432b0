/*
 * Opens kit sounds and carries each instance through its life, which is told by the list its
 * m_Node is in: m_Loading while it opens, m_Loaded once it can play or has failed, m_Disposed
 * until it is destroyed. Update drives these moves and starts the waiting channels, so it has to
 * run regularly. Disposal only queues an instance; the deletion comes in a later pass of Update,
 * or in AbandonOpening when waiting takes too long. The lists have no lock, and the entry points
 * check for the main thread.
 */
#include "Modules/Audio/Public/sound/SoundManager.h"
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
constexpr const char* kSoundManagerUnit = "Modules/Audio/Public/sound/SoundManager";
constexpr int kCompressionAAC = 7;

// The cast holds only for lists of instance nodes: m_Loading, m_Loaded and m_Disposed. m_Channels
// and m_ModifiedClips link other types and need their own cast.
SoundHandle::Instance* InstanceOf(ListElement* element)
{
    return static_cast<ListNode<SoundHandle::Instance>*>(element)->GetData();
}

// The list's instances, so that the walk survives instances moving between lists.
std::vector<SoundHandle::Instance*> Snapshot(List& list)
{
    // The pointers are plain and keep nothing alive, so a loop over them must not touch an entry
    // again after destroying it.
    std::vector<SoundHandle::Instance*> instances;
    for (ListElement* element = list.First(); element != list.GetHead(); element = element->GetNext())
        instances.push_back(InstanceOf(element));
    return instances;
}

// The steady clock doesn't jump when the system time is set, which the deadlines rely on. Only
// differences between two readings mean anything.
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

SoundManager::SoundManager(System* system) : m_System(system)
{
    AUDIO_MAIN_THREAD_CHECK();
    // The callbacks are static and find the manager through GetSoundManager, so they are
    // registered without a pointer to this object.
    GetGlobalCallbacks().playerShutdown.Register(&SoundManager::OnExitPlayModeStatic);
    GetGlobalCallbacks().sharedArray2.Register(&SoundManager::OnBeforeDomainUnloadStatic);
}

SoundManager::~SoundManager()
{
    AUDIO_MAIN_THREAD_CHECK();
    GetGlobalCallbacks().playerShutdown.Unregister(&SoundManager::OnExitPlayModeStatic);
    GetGlobalCallbacks().sharedArray2.Unregister(&SoundManager::OnBeforeDomainUnloadStatic);
    // One bound for the whole shutdown: sounds still opening, then the disposed ones.
    const double deadline = Seconds() + m_OpenWaitLimit;
    // Waiting on m_Loading moves finished sounds to m_Loaded, which is why that list is emptied
    // only afterwards. Both waits share the deadline: if the limit were 10 s and the first took 4,
    // the second would have 6 left.
    WaitUntilEmpty(m_Loading, deadline);
    AbandonOpening(m_Loading);
    for (SoundHandle::Instance* instance : Snapshot(m_Loaded))
        DisposeSound(instance);
    WaitUntilEmpty(m_Disposed, deadline);
    AbandonOpening(m_Disposed);
    // Channels and clips are only unlinked, not destroyed, so that their nodes don't point into
    // lists that are about to go.
    while (!m_Channels.IsEmpty())
        m_Channels.First()->RemoveFromList();
    while (!m_ModifiedClips.IsEmpty())
        m_ModifiedClips.First()->RemoveFromList();
}

// ---- Creating kit sounds ----

SoundHandle::Instance* SoundManager::CreateSound(System* system, const char* nameOrData, FMOD_MODE mode, SampleClip* clip, uint64_t size,
                                                 uint64_t offset, FMOD_CREATESOUNDEXINFO* info, FMOD_RESULT* result, bool logFailure)
{
    FMOD_CREATESOUNDEXINFO own;
    if (info == nullptr)
    {
        memset(&own, 0, sizeof(own));
        own.cbsize = sizeof(own);
        own.length = unsigned(size);
        own.fileoffset = unsigned(offset);
        // Only a blocking open names the expected type up front; the retry below drops that hint
        // if the format doesn't match.
        if ((mode & FMOD_NONBLOCKING) == 0)
            own.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        info = &own;
    }
    // The instance has to exist before the sound, because the kit is handed the address of its
    // m_UserData when the open starts. This also writes to an info passed in by the caller.
    SoundHandle::Instance* instance = ZELKO_NEW_ALIGNED(SoundHandle::Instance, kMemAudio, 16)(clip, mode);
    info->userdata = &instance->m_UserData;
    Sound* sound = nullptr;
    // The kit's info holds 32-bit ranges: a resource beyond them can't be opened.
    FMOD_RESULT created = size > 0xFFFFFFFFull || offset > 0xFFFFFFFFull ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    // The range test keeps a cut-off value from the kit: a size of 0x100000000 would have become a
    // length of 0 in the 32-bit field, and ends as an invalid parameter instead.
    if (created == FMOD_OK)
        created = system != nullptr ? system->createSound(nameOrData, mode, info, &sound) : FMOD_ERR_INVALID_HANDLE;
    // One more try with the type left to the kit. This error can only have come from createSound,
    // so system is not null here.
    if (created == FMOD_ERR_FORMAT)
    {
        info->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        created = system->createSound(nameOrData, mode, info, &sound);
    }
    if (result != nullptr)
        *result = created;
    if (created != FMOD_OK)
    {
        // With FMOD_OPENUSER the first argument isn't taken as a name, so the message leaves it
        // blank.
        const char* name = (mode & (FMOD_OPENUSER)) != 0 || nameOrData == nullptr ? "" : nameOrData;
        if (logFailure)
            ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", name, FMOD_ErrorString(created)).c_str());
        // Neither m_FSB nor m_Sound is set yet, so the destructor has nothing to release through
        // the kit.
        ZELKO_DELETE(instance, kMemAudio);
        return nullptr;
    }
    // A new sound starts out as the container; the callers decide whether it stays there or moves
    // to m_Sound. The instance is in no list until IntegrateFMODSound adds it.
    instance->m_FSB = sound;
    return instance;
}

// The destructor takes m_Node off whatever list it is in, so callers don't unlink the instance
// first.
void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    ZELKO_DELETE(instance, kMemAudio);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Only a loaded instance is shared. Two requests for the same resource made while the first is
    // still opening give two instances. CreateChannel passes forceNew to get a twin even though a
    // match exists.
    if (!forceNew)
        for (ListElement* element = m_Loaded.First(); element != m_Loaded.GetHead(); element = element->GetNext())
        {
            SoundHandle::Instance* instance = InstanceOf(element);
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                instance->m_LoadState == SoundHandle::kLoadLoaded &&
                (instance->m_Flags & SoundHandle::kFlagInstancePerPlay) == 0 && !instance->m_Disposed)
                return SoundHandle(instance);
        }
    SoundHandle::Instance* instance =
        CreateSound(m_System, resource.m_Source.c_str(), mode, clip, resource.m_Size, resource.m_Offset, nullptr, nullptr);
    if (instance != nullptr)
        return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadOpening);
    // A resource that does not open leaves its clip a failed sound, which plays nothing and which
    // the clip reports as failed, until its last handle goes.
    SoundHandle::Instance* failed = ZELKO_NEW_ALIGNED(SoundHandle::Instance, kMemAudio, 16)(clip, mode);
    failed->m_LoadState = SoundHandle::kLoadFailed;
    failed->m_SubSoundIndex = subSoundIndex;
    failed->m_Flags = flags;
    failed->m_Resource = resource;
    // Listed with the loaded sounds so that UnloadClip finds it too. Its state keeps the search
    // above from handing it out again.
    m_Loaded.PushBack(failed->m_Node);
    return SoundHandle(failed);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                             int subSoundIndex, int state)
{
    AUDIO_MAIN_THREAD_CHECK();
    instance->m_SubSoundIndex = subSoundIndex;
    // A blocking open is complete by now, so the subsound is drawn at once and the instance skips
    // m_Loading. A non-blocking one goes through UpdateLoadState instead.
    if (state == SoundHandle::kLoadOpening && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        int subSounds = 0;
        Sound* sub = nullptr;
        if (instance->m_FSB != nullptr && instance->m_FSB->getNumSubSounds(&subSounds) == FMOD_OK && subSounds > 0 &&
            instance->m_FSB->getSubSound(subSoundIndex, &sub) == FMOD_OK && sub != nullptr)
            instance->m_Sound = sub;
        else
        {
            // Without a usable subsound the container is played itself. It moves rather than being
            // copied, so the destructor releases it once.
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        AUDIO_KIT_CALL(kSoundManagerUnit, instance->m_Sound->setUserData(&instance->m_UserData));
    (state == SoundHandle::kLoadLoaded ? m_Loaded : m_Loading).PushBack(instance->m_Node);
    SampleClip* clip = instance->GetClip();
    Sound* looped = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (clip != nullptr && clip->GetCompressionFormat() == kCompressionAAC && looped != nullptr)
    {
        // A stored length of 2.0 at a frequency of 44100 gives 88200 + 2112 = 90312, so the loop
        // runs from sample 2112 to 90312. The sum is done in double because a float holds whole
        // samples exactly only up to 16777216, about 380 s at that rate.
        const unsigned int end = unsigned(double(clip->GetStoredLength()) * double(clip->GetFrequency()) + 2112.0);
        AUDIO_KIT_CALL(kSoundManagerUnit, looped->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM));
    }
    return SoundHandle(instance);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, SoundHandle& handle,
                                              uint32_t flags, SampleClip* clip)
{
    AUDIO_MAIN_THREAD_CHECK();
    FMOD_RESULT result = FMOD_OK;
    SoundHandle::Instance* instance = CreateSound(m_System, nameOrData, mode, clip, 0, 0, info, &result);
    // On failure the caller's handle is emptied, so it can't go on naming the sound it held
    // before.
    if (instance == nullptr)
    {
        handle.Release();
        return result;
    }
    // The opened sound is played as a whole, with no subsound search; the index -1 and the loaded
    // state record that.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadLoaded);
    return FMOD_OK;
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip*)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (instance == nullptr)
        return SoundHandle();
    Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // A sound that a loaded instance already plays gets a handle to that instance, so two
    // instances don't end up releasing the same sound.
    for (ListElement* element = m_Loaded.First(); element != m_Loaded.GetHead(); element = element->GetNext())
        if (InstanceOf(element)->m_Sound == sound)
            return SoundHandle(InstanceOf(element));
    // The opening state polls m_FSB, so the sound has to sit there before the instance is
    // integrated again.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadOpening);
}

// ---- Run time ----

void SoundManager::UpdateChannels()
{
    AUDIO_MAIN_THREAD_CHECK();
    for (ListElement* element = m_Channels.First(); element != m_Channels.GetHead();)
    {
        // Read first, as the channel's Update may take it off the list.
        ListElement* next = element->GetNext();
        static_cast<ListNode<SoundChannelInstance>*>(element)->GetData()->Update();
        element = next;
    }
}

void SoundManager::StartPendingChannels(SoundHandle::Instance* instance)
{
    // A channel leaves the pending list only when its start succeeds. One that is refused stays
    // and is tried again by the next Update, while its entry in m_Channels is left alone.
    for (ListElement* element = instance->m_PendingChannels.First(); element != instance->m_PendingChannels.GetHead();)
    {
        ListElement* next = element->GetNext();
        SoundChannelInstance* channel = static_cast<ListNode<SoundChannelInstance>*>(element)->GetData();
        // SetFMODChannel applies the buffer, the volume, the pitch and the pause state.
        if (instance->StartChannel(channel) == FMOD_OK)
            element->RemoveFromList();
        element = next;
    }
}

void SoundManager::Update()
{
    AUDIO_MAIN_THREAD_CHECK();
    UpdateChannels();
    for (SoundHandle::Instance* instance : Snapshot(m_Loading))
    {
        // The result isn't needed: after an error the state is still an opening one, and the sound
        // is polled again at the next Update.
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadLoaded)
        {
            StartPendingChannels(instance);
            m_Loaded.PushBack(instance->m_Node);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadFailed)
        {
            // Its holders see it failed until the last of them lets go (which disposes it).
            if (instance->IsUnreferenced())
                DisposeSound(instance);
            else
                m_Loaded.PushBack(instance->m_Node);
        }
    }
    // Plays the kit deferred (not ready) on sounds that were loaded already are tried again.
    for (ListElement* element = m_Loaded.First(); element != m_Loaded.GetHead(); element = element->GetNext())
    {
        SoundHandle::Instance* instance = InstanceOf(element);
        if (!instance->m_PendingChannels.IsEmpty())
            StartPendingChannels(instance);
    }
    for (SoundHandle::Instance* instance : Snapshot(m_Disposed))
    {
        // A sound disposed while opening is polled to the end of its open, loaded or failed, and
        // only then destroyed, in the same pass if it has just finished.
        if (instance->m_LoadState != SoundHandle::kLoadLoaded && instance->m_LoadState != SoundHandle::kLoadFailed)
            instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadLoaded || instance->m_LoadState == SoundHandle::kLoadFailed)
            DestroyInstance(instance);
    }
}

// Moves the instance to the m_Disposed list but doesn't delete it, so a caller may still use its
// pointer until the next Update. The flag of the same name makes a repeat harmless: CreateChannel
// disposes of a failed twin, and the release of its local handle may then ask again.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (instance->m_Disposed)
        return;
    m_Disposed.PushBack(instance->m_Node);
    instance->m_Disposed = true;
}

// Returns true once the list is empty and false when time runs out. Each pass is a full Update, so
// other lists change and channels may start meanwhile. The deadline is tested after the pass, so
// even one already past allows a single round.
bool SoundManager::WaitUntilEmpty(List& list, double deadline)
{
    while (!list.IsEmpty())
    {
        Update();
        if (m_System != nullptr)
            AUDIO_KIT_CALL(kSoundManagerUnit, m_System->update());
        if (list.IsEmpty())
            break;
        if (Seconds() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void SoundManager::AbandonOpening(List& list)
{
    for (SoundHandle::Instance* instance : Snapshot(list))
    {
        // This points into the instance's own string, so the message has to be built before the
        // instance is destroyed.
        const char* name = instance->m_Resource.m_Source.c_str();
        ErrorString(Format("A sound still opening after %g s of waiting is released unopened: resource %s at %llu (%llu bytes)", m_OpenWaitLimit,
                           name, (unsigned long long)instance->m_Resource.m_Offset, (unsigned long long)instance->m_Resource.m_Size)
                        .c_str());
        // Releasing through the kit cancels the open.
        DestroyInstance(instance);
    }
}

void SoundManager::FlushDisposedSounds()
{
    AUDIO_MAIN_THREAD_CHECK();
    // Blocks the main thread for about m_OpenWaitLimit at most. It covers the whole m_Disposed
    // list, whichever clip the sounds belong to.
    if (!WaitUntilEmpty(m_Disposed, Seconds() + m_OpenWaitLimit))
        AbandonOpening(m_Disposed);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Both lists are copied before the loop because Dispose moves instances out of them.
    std::vector<SoundHandle::Instance*> instances = Snapshot(m_Loading);
    const std::vector<SoundHandle::Instance*> loaded = Snapshot(m_Loaded);
    instances.insert(instances.end(), loaded.begin(), loaded.end());
    for (SoundHandle::Instance* instance : instances)
    {
        SampleClip* owner = instance->GetClip();
        // An instance whose clip object is gone can't be matched by owner, so it is matched by
        // resource. One owned by another living clip is kept, even if the resource is the same.
        if (owner == clip || (owner == nullptr && instance->m_Resource == clip->GetResource()))
            instance->Dispose();
    }
    FlushDisposedSounds();
    clip->m_ModifiedNode.RemoveFromList();
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    AUDIO_MAIN_THREAD_CHECK();
    // The list links a node inside the clip itself, so the node has to be taken out before either
    // the clip or the list goes.
    m_ModifiedClips.PushBack(clip->m_ModifiedNode);
}

// ---- Global callbacks ----

void SoundManager::OnExitPlayModeStatic()
{
    AUDIO_MAIN_THREAD_CHECK();
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    // Collected as IDs, not pointers: handling one clip may change the list or remove another
    // clip.
    std::vector<InstanceID> clips;
    for (ListElement* element = manager->m_ModifiedClips.First(); element != manager->m_ModifiedClips.GetHead(); element = element->GetNext())
        clips.push_back(static_cast<ListNode<SampleClip>*>(element)->GetData()->GetInstanceID());
    for (InstanceID id : clips)
    {
        // A clip that has gone since the IDs were gathered comes back as null and is passed over.
        SampleClip* clip = dynamic_cast<SampleClip*>(Object::IDToPointer(id));
        if (clip == nullptr)
            continue;
        if (clip->GetPreloadAudioData())
        {
            clip->m_ModifiedNode.RemoveFromList();
            // A clip that isn't persistent has nothing on disk to reload, so it is only taken off
            // the list.
            if (clip->IsPersistent() && IsPersistentManagerCreated())
                GetPersistentManager().ReloadFromDisk(*clip);
        }
        else
            clip->UnloadAudioData();
    }
}

void SoundManager::OnBeforeDomainUnloadStatic()
{
    AUDIO_MAIN_THREAD_CHECK();
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    std::vector<InstanceID> clips;
    // Failed sounds are in this list too. A clip with two instances here is gathered twice and
    // gets two calls, so OnBeforeDomainUnload has to bear repeats.
    for (SoundHandle::Instance* instance : Snapshot(manager->m_Loaded))
        if (SampleClip* clip = instance->GetClip())
            clips.push_back(clip->GetInstanceID());
    for (InstanceID id : clips)
        if (SampleClip* clip = dynamic_cast<SampleClip*>(Object::IDToPointer(id)))
            clip->OnBeforeDomainUnload();
}
