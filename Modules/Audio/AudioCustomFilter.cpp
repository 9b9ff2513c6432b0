/*
 * Runs a script's audio callback as a unit in the mixer. Init creates the unit with a small heap
 * state as its user data; the mixer then calls Read, which copies the block through and, under the
 * state's lock, hands it to Process to run the script method on a managed array. The unit points
 * at that state and not at the filter, so Release can cut the link under the lock and let the
 * filter go. ReleaseState then disposes of the state, on a background job where there is a queue.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include <cstring>
#include <new>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
constexpr const char* kAudioCustomFilterUnit = "Modules/Audio/Public/AudioCustomFilter";
}

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Release();
}

// Can be called repeatedly: without a usable audio system everything stays unset for a later try,
// and an existing unit is kept while only the domain is fetched anew.
void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        m_Buffers = manager->GetScriptSampleBuffers();
        FMOD_DSP_DESCRIPTION dspdesc{};
        strcpy(dspdesc.name, "Script filter");
        dspdesc.read = &AudioCustomFilter::Read;
        dspdesc.release = &AudioCustomFilter::ReleaseState;
        auto* state = static_cast<CallbackState*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(CallbackState), 16));
        new (state) CallbackState{this, {}};
        dspdesc.userdata = state;
        // No unit exists to hand the state to ReleaseState, so it is destroyed and freed here by
        // hand.
        if (AUDIO_KIT_CALL(kAudioCustomFilterUnit, GetAudioManagerPtr()->GetFMODSystem()->createDSP(&dspdesc, &m_DSP)) != FMOD_OK)
        {
            state->~CallbackState();
            ZELKO_FREE(kMemAudio, state);
            m_DSP = nullptr;
            return;
        }
        // Starts bypassed, so the new unit does not run the script until the bypass is lifted.
        m_DSP->setBypass(true);
        manager->AddCustomFilter(this);
    }
    m_Domain = GetScriptingDomain();
}

DSP* AudioCustomFilter::GetDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Release()
{
    if (m_DSP != nullptr)
    {
        void* userData = nullptr;
        m_DSP->getUserData(&userData);
        if (auto* state = static_cast<CallbackState*>(userData))
        {
            // A callback in progress ends first; every later one finds no filter.
            std::lock_guard<std::mutex> held(state->lock);
            state->filter = nullptr;
        }
        // Must stay outside the block above: releasing the unit leads to ReleaseState, which may
        // free the state, and the lock guard has to unlock the mutex inside it before that.
        AUDIO_KIT_CALL(kAudioCustomFilterUnit, m_DSP->release());
        m_DSP = nullptr;
    }
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveCustomFilter(this);
    m_Domain = nullptr;
}

FMOD_RESULT AudioCustomFilter::Read(FMOD_DSP_STATE* kitState, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* userData = nullptr;
    const FMOD_RESULT result = reinterpret_cast<DSP*>(kitState->instance)->getUserData(&userData);
    if (result != FMOD_OK)
        return result;
    // The block passes unchanged unless the script rewrites it.
    memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    auto* state = static_cast<CallbackState*>(userData);
    if (state == nullptr)
        return FMOD_OK;
    std::lock_guard<std::mutex> held(state->lock);
    if (state->filter != nullptr)
        state->filter->Process(in, out, length, inChannels);
    return FMOD_OK;
}

void AudioCustomFilter::Process(float* in, float* out, unsigned int length, int inChannels)
{
    if (m_Behaviour == nullptr || !m_Behaviour->GetEnabled() || m_Buffers == nullptr || m_Domain == nullptr)
        return;
    ScriptingMethodPtr method = m_Behaviour->GetMethod(kSlotAudioFilterRead);
    ScriptingObjectPtr instance = m_Behaviour->GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    ScopedThreadAttach attach(m_Domain);
    // The managed array belongs to the shared buffers, so the lock is held from fetching it until
    // the result is copied out; otherwise another filter could overwrite the samples in between.
    std::lock_guard<std::recursive_mutex> buffers(m_Buffers->FilterLock());
    const int64_t floats = int64_t(length) * int64_t(inChannels);
    // With a capacity of 4096, a block of 1024 frames and 8 channels makes 8192 floats and is
    // skipped. The flag limits the error to one per filter.
    if (floats > m_Buffers->GetFilterCapacity())
    {
        if (!m_ReportedLongBlock)
            ErrorStringObject(Format("A block of %lld samples is longer than the script filters' %d; it passes unfiltered.", (long long)floats,
                                     int(m_Buffers->GetFilterCapacity()))
                                  .c_str(),
                              m_Behaviour->GetInstanceID());
        m_ReportedLongBlock = true;
        return;
    }
    ScriptingArrayPtr array = m_Buffers->GetFilterArray(int32_t(floats));
    if (array == nullptr)
        return;
    float* samples = static_cast<float*>(GetScriptingArrayElementPtr(array, 0, sizeof(float)));
    memcpy(samples, in, size_t(floats) * sizeof(float));
    ScriptingInvocation invocation(instance, method);
    invocation.AddArray(array);
    invocation.AddInt(inChannels);
    invocation.logExceptions = false;
    invocation.contextInstanceID = m_Behaviour->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // Returning before the copy below leaves out as Read filled it, so a throwing script lets the
    // sound pass unchanged and its half-edited samples are dropped.
    if (exception != nullptr)
    {
        LogScriptingException(exception, m_Behaviour->GetInstanceID(), "");
        return;
    }
    memcpy(out, samples, size_t(floats) * sizeof(float));
}

FMOD_RESULT AudioCustomFilter::ReleaseState(FMOD_DSP_STATE* kitState)
{
    void* userData = nullptr;
    reinterpret_cast<DSP*>(kitState->instance)->getUserData(&userData);
    if (userData == nullptr)
        return FMOD_OK;
    // Without a queue the state is freed at once on the calling thread.
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleJob(&AudioCustomFilter::FreeState, userData);
    else
        FreeState(userData);
    return FMOD_OK;
}

void AudioCustomFilter::FreeState(void* userData)
{
    auto* state = static_cast<CallbackState*>(userData);
    state->~CallbackState();
    ZELKO_FREE(kMemAudio, state);
}
