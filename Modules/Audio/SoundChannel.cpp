/*
 * Runs one play of a sound, from the request until the kit channel ends. Settings made before a
 * kit channel exists are buffered; SetFMODChannel later attaches the channel and sends them, and
 * from then on setters call the kit directly. An instance frees itself, either in Stop when it has
 * no kit channel or in the kit's end callback, so outside code holds it through its weak block.
 * Everything here runs on the main thread, the kit's callback included.
 */
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include <algorithm>
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Memory/MemoryManager.h"

using namespace audiokit;

namespace
{
constexpr const char* kSoundChannelUnit = "Modules/Audio/Public/sound/SoundChannel";
#define CHANNEL_CALL(call) AUDIO_KIT_CALL(kSoundChannelUnit, call)
} // namespace

// ---- SoundChannel ----

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    AUDIO_MAIN_THREAD_CHECK();
    // No owner keeps this pointer: the returned SoundChannel refers to the instance's weak block,
    // and Destroy frees the instance when the play ends.
    SoundChannelInstance* instance = ZELKO_NEW_ALIGNED(SoundChannelInstance, kMemAudio, 16)(handle, paused);
    return SoundChannel(instance->m_WeakPtr);
}

// ---- Construction and destruction ----

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused) : m_Sound(handle), m_Paused(paused)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Clears the pending bits, so Apply sends nothing that was not set. It also makes getDelay and
    // getReverbProperties answer with zeros until a setter has run.
    memset(static_cast<void*>(&m_Buffer), 0, sizeof(m_Buffer));
    // The kit channel later gets the address of this member, so the instance must stay at one
    // address while the channel can still call back.
    m_UserData = SoundUserDataGeneric::For(this);
    m_WeakPtr = ZELKO_NEW(WeakPtr<SoundChannelInstance>::SharedData, kMemAudio)(kMemAudio, this);
    // Without a manager the instance is in no manager list, and the destructor's RemoveFromList
    // has to cope with that.
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannels().PushFront(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_EffectDSP != nullptr)
        m_EffectDSP->release();
    m_EffectDSP = nullptr;
    // All three nodes leave their lists before the sound is released below, so no list still leads
    // to an instance that is half destroyed.
    m_InstanceNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // A stream is freed when its play ends: the clip lets go of the very instance it holds.
    if (SoundHandle::Instance* sound = m_Sound.GetInstance())
    {
        // Only a stream from a resource file qualifies, and only while the clip still holds this
        // same instance. If the clip has moved on to another one, that newer sound must not be
        // dropped by an old play ending.
        SampleClip* clip = sound->GetClip();
        if ((sound->GetMode() & FMOD_CREATESTREAM) != 0 && !sound->GetResource().m_Source.empty() && clip != nullptr &&
            clip->GetSoundHandle().GetInstance() == sound)
            clip->ReleaseSoundHandle();
    }
    // The target is cleared before our own reference goes, because other handles may keep the
    // block alive and must find it empty from now on.
    m_WeakPtr->ClearTarget();
    m_WeakPtr->Release();
    m_WeakPtr = nullptr;
    // Released last: this reference keeps the sound valid through the clip's release above. If it
    // is the final one, the sound itself can be disposed here.
    m_Sound.Release();
}

void SoundChannelInstance::Destroy(SoundChannelInstance* instance)
{
    ZELKO_DELETE(instance, kMemAudio);
}

// ---- Starting ----

void SoundChannelInstance::SetFMODChannel(Channel* channel)
{
    AUDIO_MAIN_THREAD_CHECK();
    // The member is set first because the Update functions called through ApplyBufferedParameters
    // return early while it is null. Passing null only detaches the instance.
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    // An effect made before the play started could not be attached until now.
    if (m_EffectDSP != nullptr)
        channel->addDSP(m_EffectDSP, nullptr);
    // The end callback finds its instance through this record. Without it the callback would
    // return early and the instance would never be freed by the kit.
    CHANNEL_CALL(channel->setUserData(&m_UserData));
    CHANNEL_CALL(channel->setCallback(&SoundChannelInstance::FMODChannelCallback));
    // Must be read before ApplyBufferedParameters, since UpdatePitch overwrites the channel's
    // frequency with a multiple of this value.
    CHANNEL_CALL(channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    // Volume, pitch and pause have no pending bits. Their members hold the current values, so they
    // are sent whether or not anything was buffered.
    UpdateVolume();
    UpdatePitch();
    // Comes last so that a channel started paused begins to sound only after its other settings
    // are in place.
    UpdatePauseState();
}

void SoundChannelInstance::ParameterBuffer::Apply(Channel* channel)
{
    AUDIO_MAIN_THREAD_CHECK();
    // One summary bit that the setters raise along with their own, so a play with nothing buffered
    // costs a single test.
    if ((pending & kAnyPending) == 0)
        return;
    uint32_t bits = pending & ~kAnyPending;
    // Tests a bit and clears it in the local copy, so each setting is sent once.
    auto take = [&bits](uint32_t mask) {
        const bool set = (bits & mask) != 0;
        bits &= ~mask;
        return set;
    };
    if (take(kMute))
        CHANNEL_CALL(channel->setMute(mute));
    if (take(kCallback))
        CHANNEL_CALL(channel->setCallback(callback));
    if (take(kLoop))
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    if (take(kPositionPCM))
        CHANNEL_CALL(channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM));
    if (take(kChannelGroup))
        CHANNEL_CALL(channel->setChannelGroup(channelGroup));
    if (take(kPriority))
        CHANNEL_CALL(channel->setPriority(priority));
    if (take(kReverb))
        CHANNEL_CALL(channel->setReverbProperties(&reverb));
    // The high and low halves travel in one call. setDelay marks both, so the high bit decides and
    // the low bit of the same type is cleared with it.
    for (int type = FMOD_DELAYTYPE_DSPCLOCK_START; type <= FMOD_DELAYTYPE_DSPCLOCK_PAUSE; ++type)
        if (take(kDelayHigh << type))
        {
            bits &= ~(kDelayLow << type);
            CHANNEL_CALL(channel->setDelay(FMOD_DELAYTYPE(type), delayHigh[type], delayLow[type]));
        }
    if (take(kPan))
        CHANNEL_CALL(channel->setPan(pan));
    if (take(kPosition))
    {
        // set3DAttributes marks position and velocity together, and one kit call sends both. A
        // half that was passed as null goes out with its last buffered value, or zero if it never
        // had one.
        bits &= ~kVelocity;
        CHANNEL_CALL(channel->set3DAttributes(&position, &velocity));
    }
    if (take(kConeOrientation))
        CHANNEL_CALL(channel->set3DConeOrientation(&coneOrientation));
    if (take(kConeInside))
    {
        // The inside angle's bit stands for all three cone values, which set3DConeSettings stores
        // and marks as a group.
        bits &= ~(kConeOutside | kConeOutsideVolume);
        CHANNEL_CALL(channel->set3DConeSettings(coneInsideAngle, coneOutsideAngle, coneOutsideVolume));
    }
    if (take(kMinDistance))
    {
        bits &= ~kMaxDistance;
        CHANNEL_CALL(channel->set3DMinMaxDistance(minDistance, maxDistance));
    }
    if (take(kPanLevel))
        CHANNEL_CALL(channel->set3DPanLevel(panLevel3D));
    if (take(kSpread))
        CHANNEL_CALL(channel->set3DSpread(spread3D));
    // The summary bit was stripped from bits at the top, so another Apply returns at once until a
    // setter raises it again.
    pending = bits;
}

// ---- Setters: buffered until the kit channel exists ----

#define BUFFER_OR_CALL(mask, call)                                                                                                         \
    do                                                                                                                                     \
    {                                                                                                                                      \
        if (m_FMODChannel == nullptr)                                                                                                      \
        {                                                                                                                                  \
            m_Buffer.pending |= (mask) | kAnyPending;                                                                                      \
            return FMOD_OK;                                                                                                                \
        }                                                                                                                                  \
        m_Buffer.pending &= ~(mask);                                                                                                       \
        return CHANNEL_CALL(call);                                                                                                         \
    } while (0)

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    AUDIO_MAIN_THREAD_CHECK();
    // The buffer takes the value whether or not a channel exists. BUFFER_OR_CALL then returns from
    // the function on both of its paths, so nothing placed after it would run.
    if (position != nullptr)
        m_Buffer.position = *position;
    if (velocity != nullptr)
        m_Buffer.velocity = *velocity;
    BUFFER_OR_CALL(kPosition | kVelocity, m_FMODChannel->set3DAttributes(position, velocity));
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    const float clampedMin = std::max(minDistance, 0.0f);
    // The maximum is raised to the clamped minimum: the direct call turns 5 and 3 into 5 and 5,
    // and -2 and -1 into 0 and 0.
    const float clampedMax = std::max(maxDistance, clampedMin);
    BUFFER_OR_CALL(kMinDistance | kMaxDistance, m_FMODChannel->set3DMinMaxDistance(clampedMin, clampedMax));
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.panLevel3D = level;
    BUFFER_OR_CALL(kPanLevel, m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float angle)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.spread3D = angle;
    BUFFER_OR_CALL(kSpread, m_FMODChannel->set3DSpread(std::clamp(angle, 0.0f, 360.0f)));
}

FMOD_RESULT SoundChannelInstance::set3DConeOrientation(const FMOD_VECTOR* orientation)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (orientation != nullptr)
        m_Buffer.coneOrientation = *orientation;
    // Sends the stored copy rather than the argument, so a null orientation repeats the last one
    // instead of passing null on.
    BUFFER_OR_CALL(kConeOrientation, m_FMODChannel->set3DConeOrientation(&m_Buffer.coneOrientation));
}

FMOD_RESULT SoundChannelInstance::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.coneInsideAngle = insideAngle;
    m_Buffer.coneOutsideAngle = outsideAngle;
    m_Buffer.coneOutsideVolume = outsideVolume;
    BUFFER_OR_CALL(kConeInside | kConeOutside | kConeOutsideVolume, m_FMODChannel->set3DConeSettings(insideAngle, outsideAngle, outsideVolume));
}

FMOD_RESULT SoundChannelInstance::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.callback = callback;
    BUFFER_OR_CALL(kCallback, m_FMODChannel->setCallback(callback));
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(ChannelGroup* group)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.channelGroup = group;
    BUFFER_OR_CALL(kChannelGroup, m_FMODChannel->setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, unsigned int high, unsigned int low)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Also guards the array indexing below; an invalid type changes nothing in the buffer.
    if (type < 0 || type > 3)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayHigh[type] = high;
    m_Buffer.delayLow[type] = low;
    BUFFER_OR_CALL((kDelayHigh << type) | (kDelayLow << type), m_FMODChannel->setDelay(type, high, low));
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.mute = mute;
    BUFFER_OR_CALL(kMute, m_FMODChannel->setMute(mute));
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.pan = pan;
    BUFFER_OR_CALL(kPan, m_FMODChannel->setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.priority = priority;
    BUFFER_OR_CALL(kPriority, m_FMODChannel->setPriority(priority));
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Rejected before the copy, which would dereference it.
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.reverb = *properties;
    BUFFER_OR_CALL(kReverb, m_FMODChannel->setReverbProperties(properties));
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.loop = loop;
    BUFFER_OR_CALL(kLoop, m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.positionPCM = position;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.pending |= kPositionPCM | kAnyPending;
        return FMOD_OK;
    }
    // Cleared first so that a new position replaces an older one still waiting for a retry; the
    // bit comes back only if the kit is not ready again.
    m_Buffer.pending &= ~kPositionPCM;
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    // Not ready (a stream still filling): Update tries again each frame.
    if (result == FMOD_ERR_NOTREADY)
        m_Buffer.pending |= kPositionPCM | kAnyPending;
    else
        ReportKitCallFailure(result, kSoundChannelUnit, __LINE__, "m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM)");
    // The caller gets FMOD_OK even when the kit refused the position: a position that came too
    // early is retried, and any other result goes to ReportKitCallFailure.
    return FMOD_OK;
}

#undef BUFFER_OR_CALL

// ---- Queries ----

FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low) const
{
    AUDIO_MAIN_THREAD_CHECK();
    if (type < 0 || type > 3)
        return FMOD_ERR_INVALID_PARAM;
    // Answers from the buffer, which setDelay fills in either state, so the kit is not asked. A
    // null pointer skips that half.
    if (high != nullptr)
        *high = m_Buffer.delayHigh[type];
    if (low != nullptr)
        *low = m_Buffer.delayLow[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const
{
    AUDIO_MAIN_THREAD_CHECK();
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = m_Buffer.reverb;
    // The buffered values are already in place as the answer for a play without a channel;
    // otherwise the kit writes over them.
    return m_FMODChannel != nullptr ? m_FMODChannel->getReverbProperties(properties) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing) const
{
    AUDIO_MAIN_THREAD_CHECK();
    *playing = false;
    // A play still waiting for its kit channel reports not playing, with FMOD_OK, so false alone
    // does not mean that it has ended.
    return m_FMODChannel != nullptr ? m_FMODChannel->isPlaying(playing) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    AUDIO_MAIN_THREAD_CHECK();
    *isVirtual = true;
    // Without a kit channel nothing is being mixed, so the play counts as virtual.
    return m_FMODChannel != nullptr ? m_FMODChannel->isVirtual(isVirtual) : FMOD_OK;
}

// ---- Volume, pitch, pause ----

void SoundChannelInstance::UpdateVolume()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    // The factors multiply: attenuation 0.5 and source volume 0.8 give 0.4, and a one-shot scale
    // of 0.5 makes that 0.2.
    float volume = m_SpatialAttenuation * m_SourceVolume;
    if (m_OneShot)
        volume *= m_OneShotVolumeScale;
    CHANNEL_CALL(m_FMODChannel->setVolume(volume));
}

void SoundChannelInstance::UpdatePitch()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    // Always computed from the base frequency, so repeated updates don't accumulate: 44100 Hz at
    // pitch 1.5 and Doppler 1 gives 66150 Hz each time.
    CHANNEL_CALL(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    CHANNEL_CALL(m_FMODChannel->setPaused(m_Paused));
}

// ---- Ending ----

void SoundChannelInstance::Stop()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_EffectDSP != nullptr)
        m_EffectDSP->release();
    // Must be null before the instance is destroyed below, or the destructor would release the
    // effect a second time.
    m_EffectDSP = nullptr;
    // With no kit channel there will be no end callback, so the instance has to be freed here. On
    // both paths the instance may be gone when Stop returns, and callers must not touch it
    // afterwards.
    if (m_FMODChannel == nullptr)
    {
        SoundChannelInstance* self = this;
        Destroy(self);
        return;
    }
    // The kit's end callback destroys the instance, inside this call.
    CHANNEL_CALL(m_FMODChannel->stop());
}

void SoundChannelInstance::Update()
{
    AUDIO_MAIN_THREAD_CHECK();
    // The position is the one setting that can stay pending on a live channel; SetPositionPCM
    // marks it when the kit is not ready.
    if (m_FMODChannel == nullptr || (m_Buffer.pending & kPositionPCM) == 0)
        return;
    // Called without CHANNEL_CALL so that a stream still filling does not report a failure on
    // every attempt. Any result but FMOD_OK leaves the bit set for the next update.
    if (m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.pending &= ~kPositionPCM;
}

FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* kitChannel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    // The kit has to raise its channel callbacks on the main thread, from its update or from a
    // call such as stop; the check ends the program otherwise.
    AUDIO_MAIN_THREAD_CHECK();
    Channel* channel = reinterpret_cast<Channel*>(kitChannel);
    void* userData = nullptr;
    CHANNEL_CALL(channel->getUserData(&userData));
    SoundChannelInstance* owner = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    // Only the end of a channel carrying our record matters. Other events, and channels whose user
    // data is null or has another tag, are ignored.
    if (userData == nullptr || static_cast<SoundUserDataGeneric*>(userData)->tag != SoundUserDataGeneric::GetTag<SoundChannelInstance>() ||
        type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    if (owner != nullptr)
    {
        // Detached before the instance is freed, so a later callback on this kit channel stops at
        // the null test above instead of reading freed memory.
        CHANNEL_CALL(channel->setUserData(nullptr));
        // The kit channel is over: nothing may reach it through the instance any more.
        owner->m_FMODChannel = nullptr;
        Destroy(owner);
    }
    return FMOD_OK;
}
