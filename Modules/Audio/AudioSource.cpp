/*
 * Plays a clip, one-shots, script filters and externally supplied channels for one component, and
 * keeps their kit channels in step with its settings and position. Channels feed a dry group,
 * which normally feeds a wet group carrying the filters, which feeds a mixer or manager group.
 * Setters and the transform flow into m_Cache through UpdateParameterCache, and
 * ApplyCachedParameters then writes the cache to each channel, so the cache must be refreshed
 * first. UpdateSource repeats this for live channels, from either the frame or the fixed update.
 * Groups and plug-in instances are made on demand and released by Deactivate.
 */
#include "Modules/Audio/Public/AudioSource.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

RTTI AudioBehaviour::s_TypeRecord;
RTTI AudioSource::s_TypeRecord;

// Yields the kit's result as well as reporting failures, so it can stand inside a condition, as in
// the getInput and isVirtual tests further down.
#define SOURCE_CALL(call) AUDIO_KIT_CALL(AUDIO_SOURCE_UNIT, call)

namespace
{
// Dereferences without a test: call it only after AudioDisabled or a null check has shown that the
// manager exists.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

// A missing manager counts as disabled, so one test guards both cases before playback starts.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

// A handle can outlast its sound; it is live only while it still resolves to an instance.
bool IsLive(const SoundChannel& channel)
{
    return channel.GetInstance() != nullptr;
}

// A curve with exactly one key stands for a constant. ClampSingleKey, EvaluateDistanceCurve and
// the old-version repair all test for a key count of 1 to recognise it.
void SetSingleKey(AnimationCurve& curve, float value)
{
    const Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.Assign(keys.begin(), keys.end());
}

// Curves with several keys are left as they are; their values are clamped after evaluation
// instead, in UpdateParameterCache and ComputeRolloffAttenuation.
void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    if (curve.GetKeyCount() == 1)
        curve.GetKey(0).value = std::clamp(curve.GetKey(0).value, low, high);
}

// The element must be a real node. The list's head carries no one-shot, which is why the loops
// stop at GetHead() before calling this.
AudioSource::OneShot* OneShotOf(ListElement* element)
{
    return static_cast<ListNode<AudioSource::OneShot>*>(element)->GetData();
}

void CopyMatrix(float* destination, const Matrix4x4f& matrix)
{
    std::memcpy(destination, matrix.GetPtr(), sizeof(float) * 16);
}

// With reset false, as in the constructor, the rolloff curve stays empty and the pan level is 1;
// CheckConsistency fills an empty curve later. With reset true the rolloff falls from 1 to 0 over
// normalised distance and the pan level is 0.
void DefaultCurves(AnimationCurve& rolloff, AnimationCurve& panLevel, AnimationCurve& spread, AnimationCurve& reverbZoneMix, bool reset)
{
    if (reset)
        SetKeys(rolloff, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    else
        rolloff.Assign(nullptr, nullptr);
    SetSingleKey(panLevel, reset ? 0.0f : 1.0f);
    SetSingleKey(spread, 0.0f);
    SetSingleKey(reverbZoneMix, 1.0f);
}

// A fixed offset used as the relative position while no listener exists; with no listener the
// relative velocity is zero, so it never reaches the Doppler pitch.
const Vector3f kNoListenerRelativePosition(0.0f, 0.0f, 1.0f);
}

// ---- Extension properties ----

uint32_t ReadExtensionName(const dynamic_array<AudioExtensionProperty>& properties, int index)
{
    // An index out of range gives 0, which a caller cannot tell from a stored 0.
    return index >= 0 && size_t(index) < properties.size() ? properties[size_t(index)].extensionName : 0u;
}

uint32_t ReadExtensionPropertyName(const dynamic_array<AudioExtensionProperty>& properties, int index)
{
    return index >= 0 && size_t(index) < properties.size() ? properties[size_t(index)].propertyName : 0u;
}

float ReadExtensionPropertyValue(const dynamic_array<AudioExtensionProperty>& properties, int index)
{
    return index >= 0 && size_t(index) < properties.size() ? properties[size_t(index)].value : 0.0f;
}

void ClearExtensionProperties(dynamic_array<AudioExtensionProperty>& properties, uint32_t extensionName)
{
    // Walks backwards and fills each hole with the last element. Elements behind the index have
    // already been tested, so the one moved in needs no second look. The order of the remaining
    // properties is not kept.
    for (size_t i = properties.size(); i-- > 0;)
    {
        if (properties[i].extensionName != extensionName)
            continue;
        properties[i] = properties.back();
        properties.pop_back();
    }
}

// ---- Construction, defaults and the stored form ----

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LiveChannelScratch(kMemAudio), m_ExtensionProperties(kMemAudio), m_ExternalChannels(kMemAudio)
{
    DefaultCurves(m_RolloffCustomCurve, m_PanLevelCustomCurve, m_SpreadCustomCurve, m_ReverbZoneMixCustomCurve, false);
}

AudioSource::~AudioSource()
{
    // The nodes are linked into lists outside this object, so they are taken out before its memory
    // goes.
    m_ScheduledNode.RemoveFromList();
    m_SourceNode.RemoveFromList();
    // FreeOneShot unlinks the node it is given, so the list shrinks on each pass and the loop
    // ends. It does not stop the sound; Stop(true) does that.
    while (!m_OneShots.IsEmpty())
        FreeOneShot(OneShotOf(m_OneShots.First()));
    ZELKO_FREE(kMemAudio, m_AmbisonicData);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_OutputAudioMixerGroup = PPtr<AudioMixerGroup>();
    m_AudioClip = PPtr<AudioClip>();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    DefaultCurves(m_RolloffCustomCurve, m_PanLevelCustomCurve, m_SpreadCustomCurve, m_ReverbZoneMixCustomCurve, true);
    // A fresh cache also forgets the last position, which UpdateParameterCache uses to work out
    // the velocity.
    m_Cache = AudioParameterCache{};
    m_ExtensionProperties.clear();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // std::clamp compares, and each comparison with NaN is false, so a NaN would come through
    // unchanged without this test.
    m_Volume = std::isnan(m_Volume) ? 0.0f : std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Keeps the maximum above the minimum, so 1 gives about 1.000001. At large values the sum
    // rounds back, for example 500 stays 500, which is why ComputeRolloffAttenuation still tests
    // the difference before it divides.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);

    // An empty curve gets a linear fall from 1 to 0, so later evaluation has keys to work on.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
        SetKeys(m_RolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    else
        ClampSingleKey(m_RolloffCustomCurve, 0.0f, 1.0f);
    for (AnimationCurve* curve : {&m_PanLevelCustomCurve, &m_SpreadCustomCurve})
    {
        if (curve->GetKeyCount() == 0)
            SetSingleKey(*curve, 0.0f);
        else
            ClampSingleKey(*curve, 0.0f, 1.0f);
    }
    if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 0)
        SetSingleKey(m_ReverbZoneMixCustomCurve, 1.0f);
    else
        ClampSingleKey(m_ReverbZoneMixCustomCurve, 0.0f, 1.1f);

    // An old 2D sound stays 2D and dry.
    AudioClip* clip = GetAudioClip();
    // Applies only to data stored in an older version, with the clip found, a constant pan level
    // and a clip not marked as 3D. A pan level with several keys was shaped by hand and is kept.
    if (m_LoadedFromOldVersion && clip != nullptr && m_PanLevelCustomCurve.GetKeyCount() == 1 && !clip->GetLegacy3D())
    {
        m_PanLevelCustomCurve.GetKey(0).value = 0.0f;
        if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 1)
            m_ReverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
    }
}

// The old rolloff as a custom curve over world distance: v(d) = clamp(volume x g(d)) with
// g(d) = 1 / ((d - 1) r + 1), keys at 0, 0.1, 0.2, 0.4 ... below the maximum distance and at it.
void AudioSource::ConvertOldRolloff(float minVolume, float maxVolume, float rolloffFactor)
{
    // The old format folded the volume into the curve's limits, so the volume is part of each key
    // value.
    const float volume = m_Volume;
    auto v = [&](float d) {
        // At short distances the denominator can reach zero or below: with a factor of 1 and d = 0
        // it is 0, and g is taken as 1. At d = 3.2 with the same factor g is 1 / 3.2 = 0.3125,
        // which is then scaled by the volume and held between the two limits.
        const float denominator = (d - 1.0f) * rolloffFactor + 1.0f;
        const float g = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(minVolume, std::min(maxVolume, volume * g));
    };
    m_RolloffCustomCurve.Assign(nullptr, nullptr);
    // Skips a time that already has a key, so the closing key at the maximum distance cannot
    // duplicate the one at 0 when that distance is 0.
    auto add = [&](float time, float value, float inSlope, float outSlope) {
        for (int i = 0; i < m_RolloffCustomCurve.GetKeyCount(); ++i)
            if (m_RolloffCustomCurve.GetKey(i).time == time)
                return;
        Keyframe key(time, value);
        key.inSlope = inSlope;
        key.outSlope = outSlope;
        m_RolloffCustomCurve.AddKey(key);
    };
    // With a maximum distance of 500 the curve gets this key, 13 doubling keys from 0.1 to 409.6,
    // and a last one at 500, 15 in all.
    add(0.0f, v(0.0f), 0.0f, 0.0f);
    // The count is bounded: a non-finite maximum distance would never end the doubling.
    for (float d = 0.1f; d < m_MaxDistance && std::isfinite(d) && m_RolloffCustomCurve.GetKeyCount() < 160; d *= 2.0f)
    {
        // The slopes come from differences a tenth of the distance to either side. In and out
        // slopes are taken separately, so a corner where the clamp begins or ends is kept.
        const float step = d / 10.0f;
        add(d, v(d), (v(d) - v(d - step)) / step, (v(d + step) - v(d)) / step);
    }
    // The doubling stops short of the maximum distance, so the end point is added on its own with
    // flat slopes.
    add(m_MaxDistance, v(m_MaxDistance), 0.0f, 0.0f);
}

// One body serves reading, writing, type description and reference remapping. The order, names and
// Align calls define the stored layout, so a change here needs a new version number and a branch
// for older data.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Only the safe reader can meet data of another version, so the conversion code is compiled
    // for that transfer type alone.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // Remembered for CheckConsistency, which needs the clip as well to decide whether the
        // sound was 2D.
        m_LoadedFromOldVersion = !transfer.IsStoredVersion(4);
        // Version 1 has its own short field list with volume limits and a rolloff factor. It is
        // read completely here and the function returns, as the fields below are not in that data.
        if (transfer.IsStoredVersion(1))
        {
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            // Must follow the reads: it uses the volume just loaded along with the three local
            // values.
            ConvertOldRolloff(minVolume, maxVolume, rolloffFactor);
            m_RolloffMode = kRolloffCustom;
            return;
        }
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    // Pads after the one-byte bool so that the float which follows starts on an aligned offset;
    // the other Align calls do the same after their groups of bools.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // Version 2 kept the distance curves' keys in world distance. Data whose maximum distance
        // is not a positive finite number keeps its times: a scale of 1/0 would make every key
        // time infinite; the consistency check then repairs the distance.
        if (transfer.IsStoredVersion(2) && m_MaxDistance > 0.0f && std::isfinite(m_MaxDistance))
        {
            // Turns world distance into a fraction of the maximum: with a maximum of 500, a key at
            // 250 moves to 0.5. EvaluateDistanceCurve divides the distance by the same maximum.
            const float scale = 1.0f / m_MaxDistance;
            m_RolloffCustomCurve.ScaleTime(scale);
            m_PanLevelCustomCurve.ScaleTime(scale);
            m_SpreadCustomCurve.ScaleTime(scale);
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AudioSource)

// ---- Properties ----

AudioClip* AudioSource::GetAudioClip() const
{
    // An id that finds no object, or finds one of another type, gives null, so callers treat a
    // lost clip like no clip.
    Object* object = Object::FindObjectInMemory(m_AudioClip.GetInstanceID());
    return object != nullptr && object->Is<AudioClip>() ? static_cast<AudioClip*>(object) : nullptr;
}

void AudioSource::SetVolume(float volume)
{
    // A NaN would pass a comparison clamp and be refused by the kit in every later update.
    m_Volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch)
{
    // Infinite and NaN values are refused before anything is stored, so the previous pitch stays
    // in force.
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (AudioClip* clip = GetAudioClip())
    {
        // Backward playback needs samples that can be read in any order: PCM clips and clips
        // decompressed on load qualify. For the others the call returns with the old pitch kept.
        if (pitch < 0.0f && clip->GetCompressionFormat() != SampleClip::kCompressionPCM && clip->GetLoadType() != SampleClip::kDecompressOnLoad)
        {
            WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
                                "AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
                                GetInstanceID());
            return;
        }
        // A legacy clip backed by a stream cannot go backwards either, but here the value is
        // clamped instead of refused, so -1 becomes 0.
        if (clip->IsLegacy() && clip->GetStream() != nullptr)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    // Stored first, then pushed to the main channel and each live one-shot, so the sounds of this
    // source change together.
    m_Pitch = pitch;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPitch(pitch);
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.GetHead(); e = e->GetNext())
        if (SoundChannelInstance* shot = OneShotOf(e)->channel.GetInstance())
            shot->SetPitch(pitch);
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compares ids, so setting the same clip again returns early and does not interrupt it.
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_AudioClip.GetInstanceID())
        return;
    // Stops only the main sound, while one-shots have clips of their own and play on. It runs
    // before the new id is stored.
    Stop(false);
    m_AudioClip = PPtr<AudioClip>(id);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        SOURCE_CALL(main->SetLoop(loop));
    // One-shots are held at no loop whatever the setting; a looping one would never end and never
    // be freed by UpdateSource.
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.GetHead(); e = e->GetNext())
        if (SoundChannelInstance* shot = OneShotOf(e)->channel.GetInstance())
            SOURCE_CALL(shot->SetLoop(false));
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = spatialize != m_Spatialize;
    m_Spatialize = spatialize;
    bool recreated = false;
    // Compares the wish with what exists: a plug-in instance is missing or no longer wanted.
    // Without a dry group nothing has been set up yet, and CreateChannelGroups will do this when
    // playback starts.
    if (spatialize != (m_SpatializerDSP != nullptr) && m_DryGroup != nullptr)
    {
        // Handles both directions, as it releases the instance when the flag is off and makes one
        // when it is on. The flag must therefore be stored before this call.
        CreateChannelGroups();
        recreated = true;
    }
    // Also counts a call that went through CreateChannelGroups with the flag unchanged, so the
    // count can rise without a new setting.
    if (changed || recreated)
        ++m_ChangeCount;
}

void AudioSource::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group)
{
    // The new group is stored first because ApplyOutputRouting reads it from the member. Before
    // the groups exist that call does nothing, and CreateChannelGroups routes them later.
    m_OutputAudioMixerGroup = group;
    ApplyOutputRouting();
}

// ---- Lifecycle ----

void AudioSource::OnAfterLoad(AwakeFromLoadMode mode)
{
    if (IsActive() && GetEnabled())
    {
        // For these load modes the cached position is set to the present one before parameters are
        // applied. Otherwise the velocity, taken as position change over time, would show a jump
        // from the old position and bend the Doppler pitch.
        if ((int(mode) & 0xD) != 0)
            if (Transform* transform = GetGameObject().GetTransformPtr())
                m_Cache.position = transform->GetPosition();
        ApplyAllParameters();
    }
    else if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr)
        UpdateParameterCache();
    Super::OnAfterLoad(mode);
}

void AudioSource::CleanupBeforeDestroy()
{
    // External channels were started elsewhere but are played through this source, so they are
    // stopped with it.
    for (SoundChannel& channel : m_ExternalChannels)
        if (SoundChannelInstance* instance = channel.GetInstance())
            instance->Stop();
    m_ExternalChannels.clear();
    // The external list is already empty, so only a live main sound or one-shot can still hold the
    // filters back.
    ReleaseFilterDSPsWhenSilent(false);
    Super::CleanupBeforeDestroy();
}

void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddSource(*this);
    if (m_PlayOnAwake)
    {
        // Without a listener the start is put off: Update plays the sound on its next call, and
        // the clip's data is requested now so that it can be loading meanwhile.
        if (manager->GetActiveListener() != nullptr)
        {
            m_PlayOnAwakePending = false;
            Play(0.0);
        }
        else
        {
            m_PlayOnAwakePending = true;
            if (AudioClip* clip = GetAudioClip())
                clip->LoadAudioData();
        }
    }
    if (m_ExternalChannels.empty())
        return;
    // Channels still listed need groups again, since Deactivate releases both and sets them to
    // null.
    CreateChannelGroups();
    // The index moves on only past a channel that is kept; after an erase the next one has slid
    // into the same slot.
    for (size_t i = 0; i < m_ExternalChannels.size();)
    {
        SoundChannelInstance* instance = m_ExternalChannels[i].GetInstance();
        if (instance == nullptr)
        {
            m_ExternalChannels.erase(m_ExternalChannels.begin() + i);
            continue;
        }
        SOURCE_CALL(instance->setChannelGroup(m_DryGroup));
        ApplyCachedParameters(m_ExternalChannels[i]);
        // Lifts the mute that Deactivate put on external channels, unless the source itself is
        // muted.
        SOURCE_CALL(instance->setMute(m_Mute));
        ++i;
    }
    ApplyFilterChain();
    ApplyAllParameters();
    CopySpatializerAndAmbisonicData();
}

void AudioSource::RemoveFromManager()
{
    // Runs while the source is still registered, so sounds and DSPs are gone before the manager
    // lets go of it.
    Deactivate();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(*this);
    m_SourceNode.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

void AudioSource::Deactivate()
{
    // Comes first: the channels sit in the dry group and pass through the DSPs that are released
    // below.
    Stop(true);
    if (GameObject* go = GetGameObjectPtr())
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go->GetComponentAtIndex(i));
            AudioCustomFilter* filter = behaviour != nullptr ? behaviour->GetAudioCustomFilter() : nullptr;
            // Another source may have claimed the filter since, so only a link back to this one is
            // cleared.
            if (filter != nullptr && filter->m_OwnerSource == this)
                filter->m_OwnerSource = nullptr;
        }
    // This pointer was handed out together with the DSP by CreateAudioEffectInstance, so the two
    // are dropped together.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        SOURCE_CALL(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
    if (m_AmbisonicData != nullptr)
    {
        // The parameter array is a separate allocation held by the block, so it goes first, while
        // the pointer to it can still be read.
        if (m_AmbisonicData->parameters != nullptr)
            ZELKO_DELETE(m_AmbisonicData->parameters, kMemAudio);
        ZELKO_FREE(kMemAudio, m_AmbisonicData);
        m_AmbisonicData = nullptr;
    }
    if (m_DryGroup != nullptr)
        SOURCE_CALL(m_DryGroup->release());
    if (m_WetGroup != nullptr)
        SOURCE_CALL(m_WetGroup->release());
    // Null tells CreateChannelGroups to make new groups and makes ApplyOutputRouting and
    // ApplyFilterChain return early until then.
    m_DryGroup = m_WetGroup = nullptr;
    m_LiveChannelScratch.clear();
    if (!m_ExternalChannels.empty())
    {
        for (size_t i = 0; i < m_ExternalChannels.size();)
        {
            if (SoundChannelInstance* instance = m_ExternalChannels[i].GetInstance())
            {
                // Muted, not stopped: an external channel goes on running silently after this
                // source has let go of it.
                SOURCE_CALL(instance->setMute(true));
                ++i;
            }
            else
                m_ExternalChannels.erase(m_ExternalChannels.begin() + i);
        }
        // Passes true because the external list is still filled at this point, which would
        // otherwise keep the filters attached.
        ReleaseFilterDSPsWhenSilent(true);
    }
    m_ExternalChannels.clear();
}

void AudioSource::DecideUpdateMode()
{
    // Decided on the first update of either kind. Update and FixedUpdate both ask, and the stored
    // answer lets exactly one of them do the work, so parameters are not applied twice.
    if (m_UpdateMode != kUpdateUndecided)
        return;
    // A source under a rigidbody moves in physics steps, so it is sampled in the fixed update; a
    // frame-based sample would see uneven motion.
    m_UpdateMode = IsUnderRigidbody(GetGameObject()) ? kUpdateFixed : kUpdateFrame;
}

void AudioSource::Update()
{
    if (m_PlayOnAwakePending)
    {
        // Cleared before Play, so the start is tried once even if Play returns early.
        m_PlayOnAwakePending = false;
        // The object may have moved while the start was waiting, so the cache is refreshed before
        // a channel is made.
        UpdateParameterCache();
        Play(0.0);
    }
    DecideUpdateMode();
    if (m_UpdateMode == kUpdateFrame)
        UpdateSource();
}

void AudioSource::FixedUpdate()
{
    DecideUpdateMode();
    if (m_UpdateMode == kUpdateFixed)
        UpdateSource();
}

// ---- Groups, routing and the filter chain ----

void AudioSource::CreateChannelGroups()
{
    // Safe to repeat: groups and a plug-in instance that exist are kept, and only what is missing
    // is made. Without a running kit nothing happens and the groups stay null.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DryGroup == nullptr)
        SOURCE_CALL(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_DryGroup));
    if (m_WetGroup == nullptr)
        SOURCE_CALL(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_WetGroup));
    if (!m_Spatialize)
    {
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            SOURCE_CALL(m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr && !manager->GetSpatializerPlugin().empty())
    {
        if (AudioEffectHandle* definition = manager->FindSpatializerDefinition())
        {
            // On success this also fills m_SpatializerData, the block shared with the plug-in
            // through which matrices, blend and distances are passed.
            m_SpatializerDSP =
                CreateAudioEffectInstance(definition, manager->GetFMODSystem(), nullptr, nullptr, 0, nullptr, &m_SpatializerData);
            // The new DSP is in no group yet; ApplyFilterChain puts it on the dry or the wet one.
            if (m_SpatializerDSP != nullptr)
                ApplyFilterChain();
            else
            {
                m_SpatializerData = nullptr;
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project audio settings and "
                                    "make sure that the selected spatializer is compatible with the target.",
                                    GetInstanceID());
            }
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio "
                                "project settings, but the associated plugin was not found or initialized properly. Please make sure "
                                "that the selected spatializer is compatible with the target.",
                                GetInstanceID());
    }
    ApplyOutputRouting();
}

void AudioSource::ApplyOutputRouting()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_DryGroup == nullptr || m_WetGroup == nullptr || manager == nullptr)
        return;
    // A mixer group wins. Failing that, one of four manager groups is chosen by two flags:
    // listener effects bypassed or not, and listener volume ignored or not.
    ChannelGroup* newParentGroup = GetSourceOutputChannelGroup(m_OutputAudioMixerGroup.GetInstanceID());
    if (newParentGroup == nullptr)
        newParentGroup = m_BypassListenerEffects
                             ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume())
                             : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume());
    if (newParentGroup == nullptr)
        return;
    ChannelGroup* parentGroup = nullptr;
    SOURCE_CALL(m_DryGroup->getParentGroup(&parentGroup));
    // With effects bypassed the dry group feeds the output directly and misses the filters on the
    // wet group. Otherwise it feeds the wet group. The parent is compared first, so an unchanged
    // route is not connected again.
    if (m_BypassEffects)
    {
        if (parentGroup != newParentGroup)
            SOURCE_CALL(newParentGroup->addGroup(m_DryGroup));
    }
    else if (parentGroup != m_WetGroup)
        SOURCE_CALL(m_WetGroup->addGroup(m_DryGroup));
    // Cleared so that a failed query below reads as no parent, not as the dry group's parent.
    parentGroup = nullptr;
    SOURCE_CALL(m_WetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        SOURCE_CALL(newParentGroup->addGroup(m_WetGroup));
    // Ends by rebuilding the chain, because the choice of group for the spatializer depends on the
    // same bypass flag.
    ApplyFilterChain();
}

void AudioSource::CollectFilterDSPs(dynamic_array<DSP*>& dsps, bool create)
{
    // Built-in filter components do not exist in this program: script filters only.
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        // The two forms differ in effect: with create set, a script that has a filter gets its DSP
        // made now, while release code asks only for DSPs that already exist.
        void* dsp = create ? behaviour->GetOrCreateAudioCustomFilterDSP() : behaviour->GetAudioCustomFilterDSPIfCreated();
        if (dsp != nullptr)
            dsps.push_back(static_cast<DSP*>(dsp));
    }
}

void AudioSource::ApplyFilterChain()
{
    if (m_WetGroup == nullptr)
        return;
    dynamic_array<DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    // The filter that is itself played as the main sound is the source of the signal, so it must
    // not also be inserted into the wet group.
    DSP* soundDSP = m_CustomFilterSound != nullptr ? m_CustomFilterSound->GetDSPIfCreated() : nullptr;
    for (DSP* dsp : dsps)
    {
        if (dsp == soundDSP)
            continue;
        // Taken out before it is added, so repeated calls leave each filter in the chain once and
        // follow the present component order.
        SOURCE_CALL(dsp->remove());
        SOURCE_CALL(m_WetGroup->addDSP(dsp, 0));
    }
    // The filters on the wet group are this source's: a listener on the object leaves them here.
    GameObject& go = GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go.GetComponentAtIndex(i)))
            if (AudioCustomFilter* filter = behaviour->GetAudioCustomFilter(); filter != nullptr && filter->GetDSPIfCreated() != nullptr)
                filter->m_OwnerSource = this;
    if (m_SpatializerDSP != nullptr)
    {
        // Moved afresh each time, since the group depends on flags that may have changed. After
        // the effects means the wet group; with effects bypassed the dry signal skips that group,
        // so the dry one is used.
        SOURCE_CALL(m_SpatializerDSP->remove());
        if (m_SpatializePostEffects && !m_BypassEffects)
            SOURCE_CALL(m_WetGroup->addDSP(m_SpatializerDSP, NULL));
        else
            SOURCE_CALL(m_DryGroup->addDSP(m_SpatializerDSP, NULL));
    }
    // Carries the present virtual state over to a spatializer that may have been made a moment
    // ago.
    SetEffectsActive(!m_AllChannelsVirtual);
}

void AudioSource::SetEffectsActive(bool active)
{
    // Only the spatializer is switched; script filters stay as they are.
    if (m_SpatializerDSP != nullptr)
        SOURCE_CALL(m_SpatializerDSP->setActive(active));
}

void AudioSource::ReleaseFilterDSPsWhenSilent(bool always)
{
    // Does nothing while a sound may still pass through the filters. External channels count as
    // such a sound unless always is set; the main sound and one-shots hold the filters in either
    // case.
    if (IsLive(m_Channel) || !m_OneShots.IsEmpty() || (!always && !m_ExternalChannels.empty()))
        return;
    dynamic_array<DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, false);
    for (DSP* dsp : dsps)
        SOURCE_CALL(dsp->remove());
    // With nothing left to sound, a start still waiting in the manager's schedule is withdrawn
    // too.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnscheduleSource(*this);
}

// ---- Playback ----

void AudioSource::RunPlayHook()
{
    // Tested before the wrapper is made, which spares that work when no script listens, and
    // InvokeOnAudioSourcePlay relies on the method being present.
    if (GetAudioScriptingClasses().audioSettings_InvokeOnAudioSourcePlay == nullptr)
        return;
    if (ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(this))
        AudioSettingsProxy::InvokeOnAudioSourcePlay(wrapper);
}

void AudioSource::CopySpatializerAndAmbisonicData()
{
    // Each plug-in block exists only for some sources, so either may be null. The cache must be up
    // to date, as the matrices are copied from it as they stand.
    if (m_SpatializerData != nullptr)
    {
        std::memcpy(m_SpatializerData->listenerMatrix, m_Cache.listenerMatrix, sizeof(m_Cache.listenerMatrix));
        std::memcpy(m_SpatializerData->sourceMatrix, m_Cache.sourceMatrix, sizeof(m_Cache.sourceMatrix));
    }
    if (m_AmbisonicData != nullptr)
    {
        std::memcpy(m_AmbisonicData->listenerMatrix, m_Cache.listenerMatrix, sizeof(m_Cache.listenerMatrix));
        std::memcpy(m_AmbisonicData->sourceMatrix, m_Cache.sourceMatrix, sizeof(m_Cache.sourceMatrix));
        m_AmbisonicData->outputChannels = m_Cache.outputChannels;
    }
}

void AudioSource::Play(double scheduledTime)
{
    if (AudioDisabled())
        return;
    // A source outside the manager gets no updates, so the request is refused with a warning and
    // is not kept for later.
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->IsAmbisonic() && m_Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
                            "attenuation, and SetSpatializerFloat script calls may not work as expected.",
                            GetInstanceID());
    // Comes before a channel is made, because the channel is placed in the dry group further down.
    CreateChannelGroups();
    if (clip != nullptr && clip->GetLoadState() != SoundHandle::kLoadLoaded)
        clip->LoadAudioData();

    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        // The dry group may have been made anew just above, so the channel is attached to it again
        // before it resumes.
        SOURCE_CALL(main->setChannelGroup(m_DryGroup));
        // A paused sound resumes where it was: the pause is lifted and the function returns
        // without a new channel, a position change or the script hook. The scheduled time is not
        // used on this path.
        if (main->GetPaused())
        {
            ApplyAllParameters();
            ApplyCachedParameters(m_Channel);
            CopySpatializerAndAmbisonicData();
            m_Paused = false;
            UpdatePauseState();
            WakeSourceOutputMixer(m_OutputAudioMixerGroup.GetInstanceID());
            return;
        }
        // A sound that is running is cut off and started again below; one-shots go on.
        Stop(false);
    }

    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true);
        // No channel could be made. The script hook still runs, so scripts hear of the request
        // even when nothing sounds.
        if (!IsLive(m_Channel))
        {
            RunPlayHook();
            return;
        }
        clip->IncrementPlayCount();
    }
    else if (GameObject* go = GetGameObjectPtr())
    {
        // With no clip, the first script filter that has a DSP becomes the sound itself and the
        // search ends there. Filters after it are put on the wet group by ApplyFilterChain.
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go->GetComponentAtIndex(i));
            if (behaviour == nullptr)
                continue;
            DSP* dsp = static_cast<DSP*>(behaviour->GetOrCreateAudioCustomFilterDSP());
            AudioCustomFilter* filter = behaviour->GetAudioCustomFilter();
            if (dsp == nullptr || filter == nullptr)
                continue;
            m_CustomFilterSound = filter;
            filter->m_OwnerSource = this;
            // The DSP may still sit in the wet group from an earlier chain; it has to leave before
            // it can be played as a sound.
            SOURCE_CALL(dsp->remove());
            Channel* fmodChannel = nullptr;
            // Started paused, so that mode, rate, group and parameters are set before it is heard.
            const FMOD_RESULT result = GetAudioManager().GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, dsp, true, &fmodChannel);
            if (result == FMOD_ERR_CHANNEL_ALLOC)
            {
                WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
                return;
            }
            ZELKO_FAIL_IF_OBJECT_VOID(result != FMOD_OK, GetInstanceID(), "Sound could not be played. FMOD Error: %s",
                                      FMOD_ErrorString(result));
            const FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
            SOURCE_CALL(fmodChannel->setMode(mode));
            int samplerate = 0;
            // A generated sound has no rate of its own, so it runs at the mixer's output rate and
            // is not resampled.
            SOURCE_CALL(GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
            SOURCE_CALL(fmodChannel->setFrequency(float(samplerate)));
            // Wraps the kit channel in a SoundChannel with an empty sound handle, so the code
            // below treats it like a clip's channel.
            m_Channel = SoundChannel::Create(SoundHandle(), true);
            m_Channel->SetFMODChannel(fmodChannel);
            break;
        }
    }

    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        SOURCE_CALL(main->setChannelGroup(m_DryGroup));
        // Must come before the matrices are copied, because it creates the block they are copied
        // into.
        if (clip != nullptr && clip->IsAmbisonic())
            SetupAmbisonicDecoder(m_Channel);
        ApplyFilterChain();
        ApplyAllParameters();
        // ApplyAllParameters has just refreshed the cache; this writes it to the new channel,
        // which would otherwise start with kit defaults until the next update.
        ApplyCachedParameters(m_Channel);
        CopySpatializerAndAmbisonicData();
        m_Paused = false;
        // The start position is set before ScheduleSource, so playback begins there even with a
        // start time of 0.
        SOURCE_CALL(main->SetPositionPCM(m_StartPositionPCM));
        GetAudioManager().ScheduleSource(*this, scheduledTime);
        WakeSourceOutputMixer(m_OutputAudioMixerGroup.GetInstanceID());
    }
    RunPlayHook();
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (AudioDisabled())
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (clip.IsAmbisonic() && m_Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
                            "attenuation, and SetSpatializerFloat script calls will not work as expected.",
                            GetInstanceID());
    CreateChannelGroups();
    if (clip.GetLoadState() != SoundHandle::kLoadLoaded)
        clip.LoadAudioData();
    // Lives on the heap because its list node is part of it; FreeOneShot, or the branch just
    // below, deletes it.
    OneShot* shot = ZELKO_NEW(OneShot, kMemAudio)();
    shot->channel = clip.CreateChannel(true);
    shot->clip = clip.GetInstanceID();
    SoundChannelInstance* instance = shot->channel.GetInstance();
    // Nothing has been linked yet, so deleting the record is enough. Unlike a failed Play, this
    // path leaves without the script hook.
    if (instance == nullptr)
    {
        ZELKO_DELETE(shot, kMemAudio);
        return;
    }
    clip.IncrementPlayCount();
    // The scale belongs to this shot alone; the source's own volume arrives separately through
    // SetSourceVolume, so one does not overwrite the other.
    instance->SetOneShotVolume(volumeScale, true);
    SOURCE_CALL(instance->SetLoop(false));
    if (clip.IsAmbisonic())
        SetupAmbisonicDecoder(shot->channel);
    ApplyFilterChain();
    SOURCE_CALL(instance->setChannelGroup(m_DryGroup));
    // An object without a transform plays from the origin. UpdateParameterCache returns early in
    // that case and would not supply a position.
    const Vector3f position = GetGameObject().GetTransformPtr() != nullptr ? GetGameObject().GetTransformPtr()->GetPosition() : Vector3f(0, 0, 0);
    const FMOD_VECTOR at{position.x, position.y, position.z};
    SOURCE_CALL(instance->set3DAttributes(&at, nullptr));
    // Linked before ApplyAllParameters, which reaches one-shots through the list when it sets
    // pitch and loop.
    m_OneShots.PushBack(shot->node);
    ApplyAllParameters();
    ApplyCachedParameters(shot->channel);
    CopySpatializerAndAmbisonicData();
    GetAudioManager().AddSource(*this);
    m_Paused = false;
    // A shot is not scheduled like the main sound, so its pause state is set here. Since m_Paused
    // was cleared, this also resumes a main sound that the source had paused.
    UpdatePauseState();
    WakeSourceOutputMixer(m_OutputAudioMixerGroup.GetInstanceID());
    RunPlayHook();
}

void AudioSource::FreeOneShot(OneShot* shot)
{
    // The node is a member of the shot, so it must leave the list before its memory is freed.
    shot->node.RemoveFromList();
    ZELKO_DELETE(shot, kMemAudio);
}

void AudioSource::Stop(bool stopOneShots)
{
    // Also cancels a start that is waiting for Update, so a stopped source does not begin by
    // itself later.
    m_PlayOnAwakePending = false;
    m_HasScheduledStart = false;
    m_HasScheduledEnd = false;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->Stop();
    // Replacing the handle makes the source read as silent at once, which
    // ReleaseFilterDSPsWhenSilent depends on at the end.
    m_Channel = SoundChannel();
    if (stopOneShots)
        while (!m_OneShots.IsEmpty())
        {
            OneShot* shot = OneShotOf(m_OneShots.First());
            if (SoundChannelInstance* instance = shot->channel.GetInstance())
                instance->Stop();
            // Removes the first node, so First() gives the next shot on the following pass.
            FreeOneShot(shot);
        }
    if (m_CustomFilterSound != nullptr)
    {
        // The filter belongs to its script and is only detached, not released, so a later Play can
        // use it again.
        if (DSP* dsp = m_CustomFilterSound->GetDSPIfCreated())
            SOURCE_CALL(dsp->remove());
        m_CustomFilterSound->m_OwnerSource = nullptr;
        m_CustomFilterSound = nullptr;
    }
    ReleaseFilterDSPsWhenSilent(false);
}

bool AudioSource::IsPlaying() const
{
    AudioManager* manager = GetAudioManagerPtr();
    // A scheduled start or any listed one-shot counts as playing. A finished one-shot stays listed
    // until UpdateSource frees it, so the answer can lag by one update.
    if ((m_ScheduledNode.IsInList() || !m_OneShots.IsEmpty()) && !m_Paused)
        return true;
    // Without a main channel, a start still waiting for Update is reported as playing.
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return m_PlayOnAwakePending;
    if (main->GetPaused())
        return false;
    bool playing = false;
    if (main->isPlaying(&playing) == FMOD_OK && playing)
        return true;
    (void)manager;
    // A channel with no kit channel behind it counts as still playing, as it has not been seen to
    // end; one with a kit channel that says it is idle does not.
    return main->GetFMODChannel() == nullptr;
}

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const bool managerPaused = manager->IsPaused(m_IgnoreListenerPause);
    // Notes the clock when a manager pause begins; 0 means that no pause is being timed. A second
    // call during the same pause keeps the first value.
    if (managerPaused && m_PauseStartDSPClock == 0)
        m_PauseStartDSPClock = manager->GetDSPClock();
    else if (!managerPaused && m_PauseStartDSPClock != 0)
    {
        if (m_HasScheduledStart || m_HasScheduledEnd)
            ShiftScheduledDelays(manager->GetDSPClock() - m_PauseStartDSPClock);
        // Cleared after the shift, so the same pause is not added to the delays twice.
        m_PauseStartDSPClock = 0;
    }
    // Either reason is enough to pause. Only the manager's pause moves scheduled times; the
    // source's own pause leaves them.
    const bool paused = managerPaused || m_Paused;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPaused(paused);
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.GetHead(); e = e->GetNext())
        if (SoundChannelInstance* shot = OneShotOf(e)->channel.GetInstance())
            shot->SetPaused(paused);
}

void AudioSource::ShiftScheduledDelays(uint64_t ticks)
{
    // Moves scheduled times later by the length of the pause, so the sound keeps its distance from
    // now instead of starting or ending during the time that was lost.
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    for (FMOD_DELAYTYPE type : {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END})
    {
        // Only a delay that was set is moved; adding ticks to an unset one would create a start or
        // end nobody asked for.
        if ((type == FMOD_DELAYTYPE_DSPCLOCK_START && !m_HasScheduledStart) || (type == FMOD_DELAYTYPE_DSPCLOCK_END && !m_HasScheduledEnd))
            continue;
        unsigned int high = 0, low = 0;
        SOURCE_CALL(main->getDelay(type, &high, &low));
        // The kit splits the 64-bit clock into two halves, so they are joined before adding to let
        // the carry through: high 1 and low 0xFFFFFF00 plus 0x200 give high 2 and low 0x100.
        const uint64_t shifted = ((uint64_t(high) << 32) | low) + ticks;
        SOURCE_CALL(main->setDelay(type, unsigned(shifted >> 32), unsigned(shifted & 0xFFFFFFFFu)));
    }
}

void AudioSource::SetupAmbisonicDecoder(const SoundChannel& channel)
{
    // The block is made once and reused by later ambisonic sounds until Deactivate frees it.
    if (m_AmbisonicData == nullptr)
    {
        m_AmbisonicData = static_cast<AmbisonicData*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(AmbisonicData), 16));
        // The memory is raw, so it is zeroed before the fields that must not be zero are set: both
        // matrices, the volume and the parameter array.
        std::memset(static_cast<void*>(m_AmbisonicData), 0, sizeof(AmbisonicData));
        Matrix4x4f identity;
        identity.SetIdentity();
        CopyMatrix(m_AmbisonicData->listenerMatrix, identity);
        CopyMatrix(m_AmbisonicData->sourceMatrix, identity);
        m_AmbisonicData->volume = 1.0f;
        m_AmbisonicData->parameters = ZELKO_NEW(dynamic_array<float>, kMemAudio)(kMemAudio);
    }
    // The channels of this program make no decoder DSP of their own.
    if (channel.GetInstance() != nullptr)
        WarningStringObject("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created successfully. "
                            "Make sure an ambisonic decoder is selected in the audio settings.",
                            GetInstanceID());
}

// Takes on a channel started elsewhere, so it gets this source's group, filters, position and
// volume. A dead handle or disabled audio is ignored.
void AudioSource::AddExternalChannel(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (AudioDisabled() || instance == nullptr)
        return;
    CreateChannelGroups();
    SOURCE_CALL(instance->setChannelGroup(m_DryGroup));
    ApplyFilterChain();
    // The channel is not in the list yet, and the setters called here do not visit that list.
    // ApplyCachedParameters is therefore called on it directly.
    ApplyAllParameters();
    ApplyCachedParameters(channel);
    CopySpatializerAndAmbisonicData();
    GetAudioManager().AddSource(*this);
    m_ExternalChannels.push_back(channel);
    WakeSourceOutputMixer(m_OutputAudioMixerGroup.GetInstanceID());
}

// Takes a plain Object, so the type is tested before the cast; another type or a null channel does
// nothing.
void AudioSource::PlaySampleProviderChannel(Object& source, AudioSampleProviderChannel* channel)
{
    // The provider's kit channel plays through the source beside whatever the source plays.
    if (channel == nullptr || !source.Is<AudioSource>())
        return;
    static_cast<AudioSource&>(source).AddExternalChannel(channel->GetSoundChannel());
}

// The instance pointers are borrowed and the array uses temporary memory, so use the result at
// once and do not store it. Finished shots are left out but not freed.
dynamic_array<AudioSource::LiveOneShot> AudioSource::GetLiveOneShots() const
{
    dynamic_array<LiveOneShot> shots(kMemTempAlloc);
    // Only walks the list; the cast is there because First() is called on a non-const list.
    List& list = const_cast<List&>(m_OneShots);
    for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
        if (SoundChannelInstance* instance = OneShotOf(e)->channel.GetInstance())
            shots.push_back(LiveOneShot{OneShotOf(e)->clip, instance});
    return shots;
}

// ---- Parameters ----

void AudioSource::ApplyAllParameters()
{
    // Brings stored fields back into range, then sends them through the public setters so that
    // live channels hear of them. The cache is refreshed last, after each value has been clamped.
    ApplyOutputRouting();
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    SetPitch(m_Pitch);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Only ensures that the maximum is not below the minimum; equal values are allowed here and
    // handled in ComputeRolloffAttenuation.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    UpdateParameterCache();
}

float AudioSource::EvaluateDistanceCurve(AnimationCurve& curve, float distance) const
{
    // A constant needs no distance. The negated test also catches a NaN maximum, and then the
    // first key's value is used, or 0 for an empty curve.
    if (curve.GetKeyCount() == 1 || !(m_MaxDistance > 0.0f))
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    // Curves run over a fraction of the maximum distance: 50 with a maximum of 500 is looked up at
    // 0.1.
    return curve.Evaluate(distance / m_MaxDistance);
}

float AudioSource::ComputeRolloffAttenuation(float distance) const
{
    AudioManager* manager = GetAudioManagerPtr();
    // Uses the project's rolloff scale, or 1, which changes nothing, while no manager exists.
    return ComputeRolloffAttenuation(distance, manager != nullptr ? manager->GetRolloffScale() : 1.0f);
}

float AudioSource::ComputeRolloffAttenuation(float distance, float scale) const
{
    const float m = m_MinDistance, M = m_MaxDistance;
    float result = 1.0f;
    switch (m_RolloffMode)
    {
        case kRolloffLogarithmic:
        {
            // The scale stretches only the part beyond the minimum: with minimum 1, distance 4 and
            // scale 2 the distance becomes 1 + 2 x 3 = 7, and the gain falls from 0.25 to about
            // 0.14.
            if (scale != 1.0f && m < distance)
                distance = m + scale * (distance - m);
            // The small floor avoids a division by zero at the listener's position. Inside the
            // minimum distance the quotient is above 1, and the clamp at the end makes it full
            // volume.
            result = m / std::max(distance, 0.000001f);
            break;
        }
        case kRolloffLinear:
            // With minimum 1 and maximum 5, a distance of 2 gives 3 / 4 = 0.75. Equal distances
            // would divide by zero, so they give 1.
            result = M - m > 0.0f ? (M - distance) / (M - m) : 1.0f;
            break;
        case kRolloffCustom:
            result = M > 0.0f ? const_cast<AnimationCurve&>(m_RolloffCustomCurve).Evaluate(distance / M) : 1.0f;
            break;
        default:
            break;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

void AudioSource::UpdateParameterCache()
{
    AudioManager* manager = GetAudioManagerPtr();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
    // Without a transform the cache keeps its former values, and callers then apply those.
    if (transform == nullptr)
        return;
    AudioParameterCache& c = m_Cache;

    // 1. position and motion
    const Vector3f position = transform->GetPosition();
    // Physics is reached through a hook that may be unset; the source then falls back to the
    // velocity worked out from its own movement.
    Rigidbody* (*findRigidbody)(const GameObject&) = GetPhysicsComponentHooks().findRigidbody;
    Rigidbody* body = findRigidbody != nullptr ? findRigidbody(GetGameObject()) : nullptr;
    if (body != nullptr && GetIPhysics() != nullptr)
        c.velocity = GetIPhysics()->GetRigidbodyVelocity(*body);
    else
        c.velocity = (position - c.position) * AudioVelocityInverseDeltaTime();
    // Stored only after the velocity was taken, since that needs the previous position.
    c.position = position;
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    // Position and velocity are both source minus listener, so a positive dot product in the
    // Doppler step means the two are moving apart.
    if (listener != nullptr)
    {
        c.relativePosition = position - listener->GetPosition();
        c.relativeVelocity = c.velocity - listener->GetVelocity();
        c.distance = Magnitude(c.relativePosition);
    }
    else
    {
        c.relativeVelocity = Vector3f(0, 0, 0);
        c.relativePosition = kNoListenerRelativePosition;
        c.distance = 0.0f;
    }

    // 2. curves
    c.spatialBlendLevel = std::clamp(EvaluateDistanceCurve(m_PanLevelCustomCurve, c.distance), 0.0f, 1.0f);
    const float spread = EvaluateDistanceCurve(m_SpreadCustomCurve, c.distance);
    // A fraction of a full circle in degrees, so 0.5 becomes 180.
    c.spread = spread < 0.0f ? 0.0f : std::min(spread, 1.0f) * 360.0f;
    c.stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);

    // 3. distances
    c.minDistance = m_MinDistance;
    c.maxDistance = m_MaxDistance;

    // 4. reverb
    c.reverbZoneMix = m_BypassReverbZones ? 0.0f : std::clamp(EvaluateDistanceCurve(m_ReverbZoneMixCustomCurve, c.distance), 0.0f, 1.1f);
    // Converts the mix to hundredths of a decibel. Above 1 it rises linearly, so 1.1 gives 1000;
    // between 0 and 1 it is logarithmic, so 0.5 gives -602; 0 is set to the floor of -10000, as
    // its logarithm is not finite.
    if (c.reverbZoneMix > 1.0f)
        c.reverbRoom = int((c.reverbZoneMix - 1.0f) * 10000.0f);
    else if (c.reverbZoneMix > 0.0f)
        c.reverbRoom = int(std::log10(c.reverbZoneMix) * 2000.0f);
    else
        c.reverbRoom = -10000;

    // 5. Doppler, with the level the previous update copied
    c.dopplerPitch = 1.0f;
    if (m_DopplerLevel > 0.0f && c.spatialBlendLevel > 0.0f)
    {
        const float b = c.spatialBlendLevel;
        const float F = manager != nullptr ? manager->GetDopplerFactor() : 1.0f;
        const float length = Magnitude(c.relativePosition);
        // Speed along the line to the listener. A source exactly at the listener has no such line,
        // and 0 avoids the division by a zero length.
        const float v = length > 0.0f ? Dot(c.relativePosition, c.relativeVelocity) / length : 0.0f;
        // With factor and level 1 and a source receding at 34, the ratio is 306 / 340 = 0.9; a
        // blend of 0.5 makes that 0.95. The floor keeps the pitch above zero when the source
        // recedes faster than sound.
        c.dopplerPitch = 1.0f - b + b * std::max((340.0f - F * c.dopplerLevel * v) / 340.0f, 0.000001f);
    }
    // 6.
    c.dopplerLevel = m_DopplerLevel;

    // 7. matrices
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    CopyMatrix(c.sourceMatrix, localToWorld);
    // With no listener the source's own matrix is used for both, so the block always holds a
    // filled-in matrix.
    if (listener != nullptr)
        CopyMatrix(c.listenerMatrix, listener->GetWorldToLocal());
    else
        CopyMatrix(c.listenerMatrix, localToWorld);

    // 8.
    c.outputChannels = manager != nullptr ? manager->GetSpeakerModeChannelCount() : 2;

    // 9. attenuation, with the spatializer's own when it has one
    c.attenuation = ComputeRolloffAttenuation(c.distance, manager != nullptr ? manager->GetRolloffScale() : 1.0f);
    typedef int (*AttenuationCallback)(void* state, float distance, float attenuation, float* out);
    AttenuationCallback callback = nullptr;
    // The callback is optional and is read as raw bytes at a fixed offset in the plug-in's block.
    // The offsets used here and in ApplyCachedParameters are part of the layout shared with
    // plug-ins.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        std::memcpy(&callback, reinterpret_cast<const uint8_t*>(m_SpatializerData) + 144, sizeof(callback));
    if (callback != nullptr)
    {
        void* state = nullptr;
        SOURCE_CALL(m_SpatializerDSP->getUserData(&state));
        // Starts at the engine's value and is taken over only when the callback returns 0, so a
        // failing plug-in leaves the attenuation as computed.
        float out = c.attenuation;
        if (callback(state, c.distance, c.attenuation, &out) == 0)
            c.attenuation = out;
    }

    // 10. volume and audibility
    float volume = m_Volume;
    float audibilityFactor = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        // The blend is read back from the plug-in's block, where ApplyCachedParameters last wrote
        // it, so it is the value of the previous application.
        float spatialBlend;
        std::memcpy(&spatialBlend, reinterpret_cast<const uint8_t*>(m_SpatializerData) + 128, sizeof(float));
        // Blends between no attenuation and the full one: an attenuation of 0.25 at a blend of 0.5
        // gives -0.75 x 0.5 + 1 = 0.625.
        audibilityFactor = (c.attenuation - 1.0f) * spatialBlend + 1.0f;
        float gain = 1.0f;
        AudioEffectState* effect = GetAudioEffectState(m_SpatializerDSP);
        const bool plugInAttenuates = effect != nullptr && effect->wrapper != nullptr && (effect->wrapper->GetDefinition().flags & 8u) != 0;
        // A plug-in whose flag is set attenuates by itself. Volume and connection gain then stay
        // as they are, and the factor only tells the dry group how audible the sound is.
        if (!plugInAttenuates)
        {
            // When the spatializer sits on the dry group, the factor goes into the volume: 0.8 x
            // 0.625 = 0.5, and the audibility factor returns to 1 so that it is not counted twice.
            // After the effects it becomes the gain of the spatializer's input instead, which
            // leaves the filters an unattenuated signal.
            if (!m_SpatializePostEffects || m_BypassEffects)
            {
                volume *= audibilityFactor;
                audibilityFactor = 1.0f;
            }
            else
                gain = audibilityFactor;
        }
        DSP* dsp = m_SpatializerDSP;
        DSPConnection* dspCon = nullptr;
        // The DSP has no input until it is connected in a group, so a missing connection is passed
        // over.
        if (SOURCE_CALL(dsp->getInput(0, NULL, &dspCon)) == FMOD_OK && dspCon != nullptr)
            SOURCE_CALL(dspCon->setMix(gain));
    }
    if (m_DryGroup != nullptr)
        SOURCE_CALL(m_DryGroup->setAudibilityFactor(audibilityFactor));
    c.volume = volume;

    // 11.
    c.mute = m_Mute;
    c.priority = m_Priority;
}

// Writes the cache to one channel and tells whether the kit has made it virtual. It computes
// nothing about distance anew, so UpdateParameterCache has to run first.
bool AudioSource::ApplyCachedParameters(const SoundChannel& soundChannel)
{
    SoundChannelInstance* instance = soundChannel.GetInstance();
    // A dead channel reports virtual, so it cannot keep the spatializer active for the others.
    if (instance == nullptr)
        return true;
    SoundChannelInstance& channel = *instance;
    const AudioParameterCache& cache = m_Cache;
    // Both parts are needed. When they exist the plug-in does the placement, so the channel gets
    // an attenuation of 1 and centred panning; otherwise distance and position would be applied
    // twice.
    const bool spatialized = m_SpatializerDSP != nullptr && m_SpatializerData != nullptr;
    // This program's channels carry no ambisonic decoder DSP: the plain paths apply.

    // 1. distance attenuation
    channel.SetSpatialAttenuation(spatialized ? 1.0f : cache.attenuation * cache.spatialBlendLevel + (1.0f - cache.spatialBlendLevel));

    // 3. position and motion
    const FMOD_VECTOR position{cache.position.x, cache.position.y, cache.position.z};
    const FMOD_VECTOR velocity{cache.velocity.x, cache.velocity.y, cache.velocity.z};
    SOURCE_CALL(channel.set3DAttributes(&position, &velocity));

    // 4. panning
    if (spatialized)
    {
        SOURCE_CALL(channel.set3DPanLevel(0.0f));
        SOURCE_CALL(channel.setPan(0.0f));
    }
    else
    {
        SOURCE_CALL(channel.set3DPanLevel(cache.spatialBlendLevel));
        SOURCE_CALL(channel.set3DSpread(cache.spread));
        SOURCE_CALL(channel.setPan(cache.stereoPan));
    }
    uint8_t* spatializer = reinterpret_cast<uint8_t*>(m_SpatializerData);
    // Does nothing without a block, which spares each call below a test. memcpy writes the float
    // by byte offset without treating the block as another type.
    auto putFloat = [](uint8_t* record, size_t offset, float value) {
        if (record != nullptr)
            std::memcpy(record + offset, &value, sizeof(float));
    };
    putFloat(spatializer, 128, cache.spatialBlendLevel);
    putFloat(spatializer, 136, cache.spread);
    putFloat(spatializer, 140, cache.stereoPan);
    if (m_AmbisonicData != nullptr)
    {
        m_AmbisonicData->spatialBlend = cache.spatialBlendLevel;
        m_AmbisonicData->spread = cache.spread;
        m_AmbisonicData->stereoPan = cache.stereoPan;
    }

    // 5. distances
    SOURCE_CALL(channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance));
    putFloat(spatializer, 152, cache.minDistance);
    putFloat(spatializer, 156, cache.maxDistance);

    // 6. reverb send
    FMOD_REVERB_CHANNELPROPERTIES props{};
    // Read first, so changing the room level leaves the channel's other reverb settings as they
    // are.
    SOURCE_CALL(channel.getReverbProperties(&props));
    putFloat(spatializer, 132, cache.reverbZoneMix);
    if (m_AmbisonicData != nullptr)
        m_AmbisonicData->reverbZoneMix = cache.reverbZoneMix;
    // With a plug-in block present the direct reverb send is turned down to its floor, as the mix
    // has been handed to the block instead.
    props.Room = spatializer != nullptr || m_AmbisonicData != nullptr ? -10000 : cache.reverbRoom;
    SOURCE_CALL(channel.setReverbProperties(&props));

    // 7. Doppler
    channel.SetDopplerPitch(cache.dopplerPitch);

    // 8. volume
    channel.SetSourceVolume(cache.volume);

    // 9, 10.
    SOURCE_CALL(channel.setMute(cache.mute));
    SOURCE_CALL(channel.setPriority(cache.priority));

    // 12. virtual
    bool isVirtual = true;
    // If the query fails the channel counts as virtual, matching the result for a dead one.
    if (SOURCE_CALL(channel.isVirtual(&isVirtual)) != FMOD_OK)
        return true;
    return isVirtual;
}

void AudioSource::UpdateSource()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Live channels are gathered first and then served in a second pass, so that finished
    // one-shots can be freed while the list is walked.
    m_LiveChannelScratch.clear();
    if (IsLive(m_Channel))
        m_LiveChannelScratch.push_back(m_Channel);
    else
    {
        // The main sound has ended, so its scheduled times no longer apply and are not shifted by
        // a later pause.
        m_HasScheduledStart = m_HasScheduledEnd = false;
        if (manager != nullptr)
            manager->UnscheduleSource(*this);
    }
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.GetHead();)
    {
        OneShot* shot = OneShotOf(e);
        // The next element is taken before the shot can be freed, since freeing destroys the node
        // the loop stands on.
        e = e->GetNext();
        if (IsLive(shot->channel))
            m_LiveChannelScratch.push_back(shot->channel);
        else
            FreeOneShot(shot);
    }
    for (const SoundChannel& channel : m_ExternalChannels)
        if (IsLive(channel))
            m_LiveChannelScratch.push_back(channel);
    // A silent source stops here and spares the curves and matrices. Its cached position then
    // stays where it was when the last sound ended.
    if (m_LiveChannelScratch.empty())
        return;

    UpdateParameterCache();
    bool allVirtual = true;
    // The call stands on the left of the && so that it runs for each channel; the other way round,
    // the first audible channel would keep the rest from being updated.
    for (const SoundChannel& channel : m_LiveChannelScratch)
        allVirtual = ApplyCachedParameters(channel) && allVirtual;
    m_LiveChannelScratch.clear();

    // The spatializer rests only when each live channel is virtual and the manager allows it. One
    // audible channel is enough to keep it running.
    allVirtual = allVirtual && manager != nullptr && manager->GetVirtualizeEffects();
    // Switched only on a change, so the kit is not called in each update.
    if (allVirtual != m_AllChannelsVirtual)
    {
        SetEffectsActive(!allVirtual);
        m_AllChannelsVirtual = allVirtual;
    }
    // Comes after the cache is refreshed, so the plug-ins get this update's matrices.
    CopySpatializerAndAmbisonicData();
}

// ---- Registration ----

namespace
{
void OnComponentAdded(Object* receiver, int32_t, MessageData*)
{
    // A new component may be a script with a filter, so the chain is rebuilt. Before the wet group
    // exists the call returns at once, and playback builds the chain later.
    static_cast<AudioSource*>(receiver)->ApplyFilterChain();
}
}

void AudioSource::InitializeClass()
{
    // The handler is added to the table under this class's type, and its parameter type is taken
    // from the message itself so that the two agree.
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidAddComponent, &OnComponentAdded, kDidAddComponent.parameterType);
}

void AudioBehaviour::RegisterClass()
{
    // Abstract: it serves as the common base type and no object of exactly this class is made.
    RegisterObjectClassOf<AudioBehaviour>("AudioBehaviour", "", "Audio", 180, kClassFlagAbstract);
}

void AudioSource::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // InitializeClass is passed as a callback and not called here, so the message handler is added
    // when the class system initialises the class.
    callbacks.initialize = &AudioSource::InitializeClass;
    RegisterObjectClassOf<AudioSource>("AudioSource", "", "Audio", 82, kClassFlagNone, callbacks);
}
