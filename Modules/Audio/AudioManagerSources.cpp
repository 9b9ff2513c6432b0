// The audio manager's lists of active sources, sources waiting for a scheduled start and active
// listeners, and its walks over them: the per-frame and fixed-step updates, the scheduled starts,
// and the release and restore around a shutdown or reset of the kit.
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/Object.h"

using namespace audiokit;

namespace
{
// The cast is unchecked, so T must match the list: AudioSource for the active and scheduled lists,
// AudioListener for the listeners.
template<class T>
T* Owner(ListElement* element)
{
    return static_cast<ListNode<T>*>(element)->GetData();
}

// Walks the whole list, so the cost grows with its length. An empty list, where First() is the
// head itself, gives 0.
size_t CountOf(const List& list)
{
    size_t count = 0;
    List& walked = const_cast<List&>(list);
    for (ListElement* e = walked.First(); e != walked.GetHead(); e = e->GetNext())
        ++count;
    return count;
}
}

// A source that is already linked keeps its place, so adding it twice changes nothing.
void AudioManager::AddSource(AudioSource& source)
{
    if (!source.m_SourceNode.IsInList())
        m_Sources.PushBack(source.m_SourceNode);
}

// Clears both links, so a source removed while it waits for a scheduled start is not picked up by
// ProcessScheduledSources.
void AudioManager::RemoveSource(AudioSource& source)
{
    source.m_SourceNode.RemoveFromList();
    source.m_ScheduledNode.RemoveFromList();
}

// The last request wins: the old link goes first, because the node can sit in the list only once,
// and the new time replaces the old one.
void AudioManager::ScheduleSource(AudioSource& source, double time)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_ScheduledTime = time;
    m_ScheduledSources.PushBack(source.m_ScheduledNode);
}

void AudioManager::UnscheduleSource(AudioSource& source)
{
    source.m_ScheduledNode.RemoveFromList();
}

// Handles what was queued since the last call. The whole queue is emptied at the end, so a source
// without a channel instance at this point is dropped, not tried again.
void AudioManager::ProcessScheduledSources()
{
    // Read once, so every source of this pass is placed against the same clock value.
    const uint64_t now = GetDSPClock();
    SafeListIterator walk(m_ScheduledSources);
    while (ListElement* element = walk.Next())
    {
        AudioSource& source = *Owner<AudioSource>(element);
        SoundChannelInstance* main = source.GetMainChannel().GetInstance();
        if (main == nullptr)
            continue;
        const double t = source.m_ScheduledTime;
        // Zero stands for no set time: no delay is written and the source simply joins the active
        // ones.
        if (t != 0.0)
        {
            const uint64_t start = ScheduledStartTick(t, GetOutputSampleRate(), m_PausedDSPTicks, now);
            // The 64-bit tick goes in as two 32-bit halves, high half first: 0x100000005 is passed
            // as 1 and 5.
            AUDIO_KIT_CALL(AUDIO_SOURCE_UNIT, main->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start & 0xFFFFFFFFu)));
            source.MarkScheduledStart();
        }
        AddSource(source);
        // Comes after the delay, so that a channel set running here already has its start tick.
        source.UpdatePauseState();
    }
    while (!m_ScheduledSources.IsEmpty())
        m_ScheduledSources.First()->RemoveFromList();
}

void AudioManager::AddListener(AudioListener& listener)
{
    // Unlinking first moves a listener that is added again to the end, which is where
    // GetActiveListener looks.
    listener.m_ListenerNode.RemoveFromList();
    m_Listeners.PushBack(listener.m_ListenerNode);
}

AudioListener* AudioManager::GetActiveListener()
{
    return m_Listeners.IsEmpty() ? nullptr : Owner<AudioListener>(m_Listeners.Last());
}

size_t AudioManager::GetSourceCount() const
{
    return CountOf(m_Sources);
}

// Returns a copy of the list, so callers may do things that link or unlink sources while they loop
// over it. The pointers do not keep the sources alive.
std::vector<AudioSource*> AudioManager::GetActiveSources() const
{
    std::vector<AudioSource*> sources;
    List& walked = const_cast<List&>(m_Sources);
    for (ListElement* e = walked.First(); e != walked.GetHead(); e = e->GetNext())
        sources.push_back(Owner<AudioSource>(e));
    return sources;
}

size_t AudioManager::GetListenerCount() const
{
    return CountOf(m_Listeners);
}

void AudioManager::UpdateSourcesAndListeners(bool fixedStep)
{
    // Listeners first, so every source of the step reads this step's listener.
    for (List* list : {&m_Listeners, &m_Sources})
    {
        SafeListIterator walk(*list);
        while (ListElement* element = walk.Next())
        {
            // The list's address decides the element type, so another list in the loop above would
            // need its own case here.
            AudioBehaviour* behaviour = list == &m_Listeners ? static_cast<AudioBehaviour*>(Owner<AudioListener>(element))
                                                             : static_cast<AudioBehaviour*>(Owner<AudioSource>(element));
            if (fixedStep)
                behaviour->FixedUpdate();
            else
                behaviour->Update();
        }
    }
}

void AudioManager::ReleaseSourcesAndListeners()
{
    // Every source stops what it plays and lets go of its kit objects, active or not.
    dynamic_array<Object*> sources(kMemTempAlloc);
    Object::FindObjectsOfType(AudioSource::GetTypeStatic(), sources, false);
    // The loop runs over its own array, not m_Sources, so a source that unlinks itself here does
    // not disturb it.
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->Deactivate();
    for (ListElement* e = m_Listeners.First(); e != m_Listeners.GetHead(); e = e->GetNext())
        Owner<AudioListener>(e)->ReleaseFilters();
}

// Sources are found by type, so those outside the active list are restored too, while a listener
// gets its filters back only if it is still linked.
void AudioManager::RestoreSourcesAndListeners()
{
    dynamic_array<Object*> sources(kMemTempAlloc);
    Object::FindObjectsOfType(AudioSource::GetTypeStatic(), sources, false);
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->OnAfterLoad(kDefaultAwakeFromLoad);
    for (ListElement* e = m_Listeners.First(); e != m_Listeners.GetHead(); e = e->GetNext())
        Owner<AudioListener>(e)->ApplyFilters();
}

void AudioManager::UnlinkSourcesAndListeners()
{
    // The lists' heads go with the manager: no source or listener may keep a link into them.
    for (List* list : {&m_Sources, &m_ScheduledSources, &m_Listeners})
        while (!list->IsEmpty())
            list->First()->RemoveFromList();
}
