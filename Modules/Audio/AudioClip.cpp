/*
 * Turns audio clips into FMOD sounds and feeds FMOD the samples that do not come from a stored
 * resource. SampleClip holds the sound handle and loads it through the SoundManager from a
 * resource; AudioClip adds serialization, opening ahead of the main load step, and sounds fed by a
 * download, a movie or script methods. The state of those extra sources sits in LegacyData, made
 * on first need, and its presence changes how CreateSound and GetLength work. FMOD calls back into
 * the static functions at the end, which find their clip through the sound's user data or their
 * download through a file handle.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/SoundBank.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/ZelkoWebRequest/Public/IWWWStream.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
// The mode without the warning a tracker clip loading in the background gives.
uint32_t ModeOf(int loadType, int channels, float length, bool tracker, bool background, int compression)
{
    // The result is built from independent choices: looping 3D is the base, then hardware or
    // software by compression format, then timing or background opening, then how the samples are
    // held.
    uint32_t mode = FMOD_LOOP_NORMAL | FMOD_3D;
    mode |= compression == 4 || compression == 5 || compression == 8 ? FMOD_HARDWARE : FMOD_SOFTWARE;
    // Tracker format wins over background loading, so a tracker clip gets no FMOD_NONBLOCKING even
    // when m_LoadInBackground is set, and opening it blocks.
    if (tracker)
        mode |= FMOD_ACCURATETIME;
    else if (background)
        mode |= FMOD_NONBLOCKING;
    // The stored load type is only a request. A stereo clip of 0.3 s set to streaming is held
    // compressed in memory instead, while a six-channel clip set to compressed in memory is
    // streamed unless it is PCM.
    int effective = loadType;
    if (channels < 3 && loadType == SampleClip::kStreaming && length < 0.5f)
        effective = SampleClip::kCompressedInMemory;
    else if (channels >= 3 && loadType == SampleClip::kCompressedInMemory && compression != SampleClip::kCompressionPCM)
        effective = SampleClip::kStreaming;
    if (effective == SampleClip::kDecompressOnLoad)
        mode |= FMOD_CREATESAMPLE;
    else if (effective == SampleClip::kCompressedInMemory)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (effective == SampleClip::kStreaming)
        mode |= FMOD_CREATESTREAM;
    return mode;
}
}

RTTI SampleClip::s_TypeRecord;
RTTI AudioClip::s_TypeRecord;

void SampleClip::RegisterClass()
{
    RegisterObjectClassOf<SampleClip>("SampleClip", "", "Audio", 271, kClassFlagNone);
}

uint32_t SampleClip::CalculateFMODMode() const
{
    if (m_IsTrackerFormat && m_LoadInBackground)
        ErrorStringObject("At present background loading of tracked music files is not supported and will therefore block the system. "
                          "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                          GetInstanceID());
    return ModeOf(m_LoadType, m_Channels, m_Length, m_IsTrackerFormat, m_LoadInBackground, m_CompressionFormat);
}

// Calls ModeOf directly rather than CalculateFMODMode, because the latter logs the tracker warning
// and loading a clip would then log it twice.
uint32_t SampleClip::CalculateSoundFlags() const
{
    const uint32_t mode = ModeOf(m_LoadType, m_Channels, m_Length, m_IsTrackerFormat, m_LoadInBackground, m_CompressionFormat);
    // The test uses the mode, not m_LoadType, so it follows the load type really applied: a 0.3 s
    // stereo clip set to streaming has no FMOD_CREATESTREAM and gets 0, unless it is a tracker
    // clip held compressed in memory.
    const bool ownInstances = (mode & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory);
    return ownInstances ? 1u : 0u;
}

void AudioClip::RegisterClass()
{
    RegisterObjectClassOf<AudioClip>("AudioClip", "", "Audio", 83, kClassFlagNone);
}

// One function serves reading, writing and the other transfer kinds, so the names, the order and
// the Align calls together define the stored layout. Changing any of them changes how existing
// data is read.
template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Transfer(m_Ambisonic, "m_Ambisonic");
    // Pads after the flags so that the next field starts on an aligned offset; the reader and the
    // writer must pad at the same places.
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AudioClip)

int AudioClip::GetFormatFromExtension(const core::string& extension)
{
    const struct
    {
        const char* extension;
        int type;
    } kTypes[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10}, {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    // The extension is given without its dot and case does not matter: "OGG" gives 14. An unknown
    // or empty extension gives 0, which InitStream takes as "type not known".
    for (const auto& entry : kTypes)
        if (StrICmp(extension.c_str(), entry.extension) == 0)
            return entry.type;
    return 0;
}

bool AudioClip::ReadSamples(dynamic_array<int16_t>& samples) const
{
    // The output is emptied first and the bank is read into a local array that is swapped in only
    // on success, so a caller never sees samples from a failed or mismatched read.
    samples.clear();
    core::string error;
    SoundBankInfo info;
    dynamic_array<int16_t> read(kMemAudioData);
    bool ok = false;
    if (m_CompressionFormat != kCompressionPCM || m_BitsPerSample != 16)
        error = Format("it is stored with compression format %d and %d bits per sample; only 16-bit PCM (format %d) is read",
                       int(m_CompressionFormat), int(m_BitsPerSample), int(kCompressionPCM));
    else if (ReadSoundBank(m_Resource, info, read, error))
    {
        // The bank is decoded on its own terms, so its channel count and rate are compared with
        // the clip's fields; a caller that interprets the samples by those fields would otherwise
        // get the wrong pitch or channel order.
        if (info.channels != uint32_t(m_Channels) || info.frequency != uint32_t(m_Frequency))
            error = Format("its sound bank holds %u channels at %u Hz, the clip %d channels at %d Hz", info.channels, info.frequency,
                           int(m_Channels), int(m_Frequency));
        else
            ok = true;
    }
    ZELKO_FAIL_IF_OBJECT(!ok, false, GetInstanceID(), "The samples of AudioClip '%s' can't be read: %s", GetName(), error.c_str());
    samples.swap(read);
    return true;
}

// ---- Legacy data ----

struct AudioClip::LegacyData
{
    // The type and format are kept as plain ints and cast to the FMOD enums when a sound is made.
    // A soundType of 0 means that it is not known yet.
    int soundType = 0;
    int soundFormat = 0;
    // Bytes waiting for moviepcmread. Access them only under s_QueuedAudioDataLock, since the
    // producer and FMOD's callback may run on different threads.
    dynamic_array<uint8_t> queuedAudioData{kMemAudioData};
    bool scriptCreated = false;
    int scriptLength = 0;
    bool scriptStream = true;
    // Holds a reference taken by InitStream. It is released when the stream is replaced, when a
    // movie takes over, or when the clip is cleaned up.
    IWWWStream* stream = nullptr;
    bool externalSource = false;
    void* movie = nullptr;
    // Read by the kit's threads before they call scripts, cleared on the main thread.
    std::atomic<ScriptingDomainPtr> domain{nullptr};
    ScriptingMethodPtr readMethod = nullptr;
    ScriptingMethodPtr setPositionMethod = nullptr;
    bool streamingDownload = false;
    bool compressedDownload = false;
};

namespace
{
// Guards every clip's queued audio data.
std::mutex s_QueuedAudioDataLock;
// Seconds that StreamOpen waits for a download to become ready. Atomic, as it can be set while
// another thread is opening a stream.
std::atomic<double> s_StreamOpenWait{10.0};

// The common gate for code that needs sound: null when there is no audio manager, when audio is
// disabled, or when the manager has no SoundManager. Callers treat these cases alike.
SoundManager* RunningSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    return manager->GetSoundManager();
}

bool AudioEnabled()
{
    return RunningSoundManager() != nullptr;
}

// The clip a kit callback's sound belongs to; null unless the sound's user data is one of our
// instances and its clip is still alive.
AudioClip* ClipOfSound(FMOD_SOUND* kitSound)
{
    Sound* sound = reinterpret_cast<Sound*>(kitSound);
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK)
        return nullptr;
    SoundHandle::Instance* instance = SoundUserDataGeneric::OwnerOf<SoundHandle::Instance>(userData);
    if (instance == nullptr)
        return nullptr;
    // An instance may belong to a SampleClip that is not an AudioClip, so the cast is checked and
    // gives null for one.
    return dynamic_cast<AudioClip*>(instance->GetClip());
}

// A download stream's read position, the kit's file handle.
struct StreamFile
{
    // Borrowed: StreamOpen takes no reference, so the stream has to outlive the open handle.
    // CleanupBeforeDestroy therefore unloads the clip's sounds before it releases the stream.
    IWWWStream* stream;
    unsigned int position;
    unsigned int size;
};

constexpr int kTrackerTypes[] = {FMOD_SOUND_TYPE_IT, FMOD_SOUND_TYPE_MOD, FMOD_SOUND_TYPE_S3M, FMOD_SOUND_TYPE_XM};
} // namespace

// ---- SampleClip ----

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The shared block points back to this clip and is reference counted, so it can outlive the
    // clip; holders then find a cleared target instead of a dangling pointer.
    m_WeakPtr = ZELKO_NEW(WeakPtr<SampleClip>::SharedData, kMemAudio)(kMemAudio, this);
}

SampleClip::~SampleClip()
{
    m_WeakPtr->ClearTarget();
    m_WeakPtr->Release();
    m_WeakPtr = nullptr;
}

void SampleClip::CleanupBeforeDestroy()
{
    // The clip must leave the list it is linked into before it goes away, or the list would keep a
    // node inside freed memory.
    m_ModifiedNode.RemoveFromList();
    m_WeakPtr->ClearTarget();
    Super::CleanupBeforeDestroy();
}

int SampleClip::GetLoadState() const
{
    if (!AudioEnabled())
        return SoundHandle::kLoadNone;
    return m_Sound.GetLoadState();
}

void SampleClip::LoadBaseSound()
{
    SoundManager* manager = RunningSoundManager();
    // A clip without a resource source, such as one made by a script, keeps the handle it has.
    if (manager == nullptr || m_Resource.m_Source.empty())
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), CalculateSoundFlags(), this, false);
}

// Returns true whether or not the sound could be loaded, and also when audio is off; use
// GetLoadState to learn the outcome.
bool SampleClip::LoadAudioData()
{
    SoundManager* manager = RunningSoundManager();
    if (manager == nullptr)
        return true;
    LoadBaseSound();
    // A clip that is not preloaded now differs from its stored setting, so it is registered as
    // modified. UnloadAudioData does the reverse for a preloaded clip.
    if (!m_PreloadAudioData)
        manager->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    SoundManager* manager = RunningSoundManager();
    if (manager == nullptr)
        return true;
    const int state = m_Sound.GetLoadState();
    // Only a warning: the unload goes ahead in every state. A state other than loaded or failed
    // triggers it, including a clip that was never loaded.
    if (state != SoundHandle::kLoadLoaded && state != SoundHandle::kLoadFailed)
        WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be "
                            "doing too many dynamic load/unload operations which will negatively affect performance.",
                            GetInstanceID());
    manager->UnloadClip(this);
    if (m_PreloadAudioData)
        manager->RegisterModifiedClip(this);
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (!AudioEnabled())
        return SoundChannel();
    // A clip that was not preloaded is loaded here on its first play.
    if (m_Sound.IsNull())
        LoadBaseSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsNull() || startTime == 0)
        return channel;
    // The start time is a 64-bit DSP clock value that FMOD takes as two 32-bit halves, high first:
    // 0x100000005 is passed as 1 and 5. A start time of 0 means no delay and has returned already.
    AUDIO_KIT_CALL("Modules/Audio/Public/AudioClip", channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, uint32_t(startTime >> 32),
                                                                      uint32_t(startTime & 0xFFFFFFFFu)));
    return channel;
}

// ---- AudioClip: loading ----

AudioClip::~AudioClip()
{
    // CleanupBeforeDestroy sets both this pointer and the stream to null after freeing them, so
    // these branches act only on what it did not handle. LegacyData itself is freed only here.
    if (m_PreOpenedSound != nullptr)
        SoundManager::DestroyInstance(m_PreOpenedSound);
    if (m_LegacyData != nullptr)
    {
        if (m_LegacyData->stream != nullptr)
            m_LegacyData->stream->Release();
        ZELKO_DELETE(m_LegacyData, kMemAudio);
    }
}

// Creating the data has an effect of its own: from then on CreateSound looks at the legacy sources
// first and GetLength asks the sound instead of m_Length while audio is on.
AudioClip::LegacyData& AudioClip::GetOrCreateLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = ZELKO_NEW(LegacyData, kMemAudio);
    return *m_LegacyData;
}

void AudioClip::CleanupBeforeDestroy()
{
    // UnloadSound skips UnloadClip for a clip with no resource source, which is why the manager is
    // asked again below; downloads, movies and script clips depend on that second call.
    UnloadSound();
    // Every kit sound of this clip goes before the weak reference is cleared: the kit waits for
    // a read callback in progress, so none reaches the clip afterwards.
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadClip(this);
    if (m_PreOpenedSound != nullptr)
        SoundManager::DestroyInstance(m_PreOpenedSound);
    m_PreOpenedSound = nullptr;
    if (m_LegacyData != nullptr && m_LegacyData->stream != nullptr)
    {
        m_LegacyData->stream->Release();
        m_LegacyData->stream = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// Opens the sound ahead of OnAfterLoad and parks it in m_PreOpenedSound. It leaves m_Sound alone;
// OnAfterLoad hands the parked sound to the manager.
void AudioClip::OnAfterLoadThreaded()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr || manager->GetSoundManager() == nullptr)
        return;
    // Streaming clips are not opened early, nor are clips without preload or a resource. An
    // instance already parked is kept, since overwriting the pointer would leak it.
    if (!m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty() || m_PreOpenedSound != nullptr)
        return;
    m_PreOpenedSound = SoundManager::CreateSound(manager->GetFMODSystem(), m_Resource.m_Source.c_str(), CalculateFMODMode(), this,
                                                 m_Resource.m_Size, m_Resource.m_Offset, nullptr, nullptr);
}

void AudioClip::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    SoundManager* manager = RunningSoundManager();
    if (manager == nullptr)
        return;
    // This mode bit chooses between two paths: when set, only a pre-opened sound is adopted and
    // nothing is loaded if there is none; when clear, a preloaded clip that does not stream is
    // loaded here.
    if ((int(mode) & 2) != 0 && m_PreOpenedSound != nullptr)
    {
        m_Sound = manager->IntegrateFMODSound(m_PreOpenedSound, m_Resource, CalculateSoundFlags(), m_SubsoundIndex, SoundHandle::kLoadOpening);
        // The manager has taken over the instance. Keeping the pointer would make
        // CleanupBeforeDestroy destroy it a second time.
        m_PreOpenedSound = nullptr;
    }
    else if ((int(mode) & 2) == 0 && m_PreloadAudioData && m_LoadType != kStreaming)
        LoadSound();
}

// The old sound goes first, because UnloadSound also clears the script domain that CreateSound
// stores for the new one. A sound that is still opening counts as success; only an empty handle or
// a failed state gives false.
bool AudioClip::LoadSound()
{
    if (!AudioEnabled())
        return false;
    UnloadSound();
    m_Sound = CreateSound();
    return !m_Sound.IsNull() && m_Sound.GetLoadState() != SoundHandle::kLoadFailed;
}

void AudioClip::UnloadSound()
{
    SoundManager* manager = RunningSoundManager();
    if (manager == nullptr)
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        manager->UnloadClip(this);
    // With a null domain the script callbacks return FMOD_OK without calling a script, until
    // CreateSound stores a domain again.
    if (m_LegacyData != nullptr)
        m_LegacyData->domain.store(nullptr);
}

// Picks the source in a fixed order: resource when there is no legacy data, then download or
// movie, then script, and the resource again when legacy data names no source.
SoundHandle AudioClip::CreateSound()
{
    SoundManager* manager = RunningSoundManager();
    if (manager == nullptr)
        return SoundHandle();
    if (m_LegacyData == nullptr)
    {
        LoadBaseSound();
        return m_Sound;
    }
    LegacyData& legacy = *m_LegacyData;
    if (legacy.externalSource)
    {
        AudioManager* audio = GetAudioManagerPtr();
        SoundHandle::Instance* instance = nullptr;
        if (legacy.stream != nullptr)
        {
            // A download that is neither ready nor finished yields an empty handle, so LoadSound
            // returns false and has to be called again later.
            if (!legacy.stream->IsReadyToPlay() && !legacy.stream->IsDone())
                return SoundHandle();
            instance = audio->CreateFMODSound(this, legacy.soundType, legacy.soundFormat, m_Frequency, m_Channels, legacy.streamingDownload,
                                              legacy.compressedDownload);
        }
        else if (legacy.movie != nullptr)
            instance = audio->CreateFMODSoundFromMovie(this);
        else
            return m_Sound;
        SoundHandle handle = manager->GetHandleFromFMODSound(instance, 0, this);
        // The manager may answer with a handle to another instance or an empty one. The instance
        // made above then has no owner and is destroyed here to avoid a leak.
        if (handle.GetInstance() != instance && instance != nullptr)
            SoundManager::DestroyInstance(instance);
        return handle;
    }
    if (legacy.scriptCreated)
    {
        FMOD_CREATESOUNDEXINFO exinfo;
        memset(&exinfo, 0, sizeof(exinfo));
        // FMOD requires the structure's size to be filled in; the memset leaves every field not
        // set below at its default of zero.
        exinfo.cbsize = sizeof(exinfo);
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(legacy.soundType);
        exinfo.format = FMOD_SOUND_FORMAT(legacy.soundFormat);
        exinfo.defaultfrequency = m_Frequency;
        // In bytes, at four per float sample: 2 channels of 44100 frames give 352800.
        exinfo.numchannels = m_Channels;
        // Checked when the clip was made: it fits 32 bits.
        exinfo.length = unsigned(int64_t(m_Channels) * int64_t(legacy.scriptLength) * 4);
        exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        const FMOD_MODE mode = legacy.scriptStream ? 0x4D2u : 0x552u;
        // Stored before the sound is created, because FMOD may call the read callback while
        // creating it, and a null domain would make that callback skip the script.
        legacy.domain.store(GetScriptingDomain());
        // The reader's arrays are made here, on the main thread: the kit's threads only use them.
        GetAudioManagerPtr()->GetScriptSampleBuffers();
        AUDIO_KIT_CALL("Modules/Audio/Public/AudioClip", GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this));
        return m_Sound;
    }
    LoadBaseSound();
    return m_Sound;
}

float AudioClip::GetLength() const
{
    // With audio on, a legacy clip reports the length of its FMOD sound, converted from
    // milliseconds: 2500 gives 2.5. A movie or a clip without a sound gives 0. In the other cases
    // the stored m_Length is returned.
    if (AudioEnabled() && m_LegacyData != nullptr)
    {
        if (m_LegacyData->movie != nullptr)
            return 0.0f;
        const SoundHandle::Instance* instance = m_Sound.GetInstance();
        return instance != nullptr ? instance->GetLengthMS() / 1000.0f : 0.0f;
    }
    return m_Length;
}

void AudioClip::OnBeforeDomainUnload()
{
    if (m_LegacyData == nullptr)
        return;
    // Cleared here as well as in UnloadSound, because UnloadSound returns early when audio is not
    // running.
    m_LegacyData->domain.store(nullptr);
    if (m_LegacyData->scriptCreated)
    {
        UnloadSound();
        // A script-made clip cannot go on without its script methods, so it is deleted. This must
        // stay the last step, as the object may not be used afterwards.
        DeleteObject(this);
    }
}

// ---- AudioClip: legacy sources ----

int AudioClip::GetFormatFromURL(const char* url)
{
    // The dot is looked for only after the last slash, so one in a folder or host name is not
    // taken for an extension. "music.d/song.OGG?x=1" leaves "song.OGG?x=1", then "OGG", and gives
    // 14; "music.d/song" gives 0. The url must not be null.
    const char* component = strrchr(url, '/');
    component = component != nullptr ? component + 1 : url;
    const char* dot = strrchr(component, '.');
    if (dot == nullptr)
        return 0;
    // A query or fragment after the extension is no part of it.
    core::string extension(dot + 1, strcspn(dot + 1, "?#"));
    return GetFormatFromExtension(extension);
}

bool AudioClip::InitStream(IWWWStream* stream, const char* url, void* movie, bool streaming, bool compressed, int soundType)
{
    LegacyData& legacy = GetOrCreateLegacyData();
    // Without a stream the call only sets or clears the movie, and it returns true even if no
    // sound could be made.
    if (stream == nullptr)
    {
        SetMovie(movie);
        if (movie != nullptr)
        {
            legacy.externalSource = true;
            LoadSound();
        }
        return true;
    }
    if (soundType == 0)
        soundType = GetFormatFromURL(url != nullptr ? url : "");
    ZELKO_FAIL_IF_OBJECT(soundType == 0, false, GetInstanceID(),
                         "Unable to determine the audio type from the URL (%s) . Please specify the type.", url != nullptr ? url : "");
    // Both checks come before the stream is retained, so a refused call leaves the current stream
    // and settings as they were.
    if (streaming)
        for (int tracker : kTrackerTypes)
            ZELKO_FAIL_IF_OBJECT(soundType == tracker, false, GetInstanceID(),
                                 "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.");
    // The new stream is retained before the old one is released: if both are the same object,
    // releasing first could destroy it.
    stream->Retain();
    if (legacy.stream != nullptr)
        legacy.stream->Release();
    legacy.stream = stream;
    legacy.soundType = soundType;
    legacy.externalSource = true;
    legacy.streamingDownload = streaming;
    legacy.compressedDownload = compressed;
    {
        std::lock_guard<std::mutex> held(s_QueuedAudioDataLock);
        legacy.queuedAudioData.reserve(65536);
    }
    // The result is ignored on purpose of the flow: a download that is not ready yet has no sound,
    // and the call still succeeds.
    LoadSound();
    SetMovie(movie);
    return true;
}

bool AudioClip::CreateUserSound(const char* name, int lengthSamples, int channels, int frequency, bool stream, ScriptingMethodPtr readMethod,
                                ScriptingMethodPtr setPositionMethod)
{
    // The byte length the kit is given: channels x frames x 4, which must be positive and fit 32 bits.
    const int64_t bytes = int64_t(channels) * int64_t(lengthSamples) * 4;
    // Checked in 64 bits before the clip is changed. 2 channels of 600,000,000 frames need
    // 4,800,000,000 bytes, above the limit of 4,294,967,295, and are refused.
    ZELKO_FAIL_IF_OBJECT(lengthSamples <= 0 || channels <= 0 || frequency <= 0 || bytes > int64_t(0xFFFFFFFFu), false, GetInstanceID(),
                         "Error: Cannot create FMOD::Sound instance for resource %s, (%s)", name, FMOD_ErrorString(FMOD_ERR_INVALID_PARAM));
    SetName(name);
    LegacyData& legacy = GetOrCreateLegacyData();
    legacy.scriptCreated = true;
    legacy.scriptLength = lengthSamples;
    legacy.scriptStream = stream;
    legacy.readMethod = readMethod;
    legacy.setPositionMethod = setPositionMethod;
    legacy.soundFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_Channels = channels;
    m_Frequency = frequency;
    m_BitsPerSample = 32;
    // Frames over rate, in seconds: 88200 frames at 44100 Hz give 2.0. The channel count plays no
    // part, as a frame holds one sample for each channel.
    m_Length = float(double(lengthSamples) / double(frequency));
    m_LoadType = stream ? kStreaming : kDecompressOnLoad;
    // Runs last, because CreateSound reads the name, channels, frequency, format and methods set
    // above.
    return LoadSound();
}

// A null movie only clears the pointer. A non-null one replaces the download: the stream is
// released and the clip takes the fixed movie format of mono 16-bit PCM at 22050 Hz. With audio
// off nothing changes.
void AudioClip::SetMovie(void* movie)
{
    if (!AudioEnabled())
        return;
    LegacyData& legacy = GetOrCreateLegacyData();
    legacy.movie = movie;
    if (movie == nullptr)
        return;
    legacy.externalSource = true;
    if (legacy.stream != nullptr)
        legacy.stream->Release();
    legacy.stream = nullptr;
    m_Channels = 1;
    m_BitsPerSample = 16;
    m_Frequency = 22050;
    legacy.soundType = FMOD_SOUND_TYPE_RAW;
    legacy.soundFormat = FMOD_SOUND_FORMAT_PCM16;
}

void* AudioClip::GetMovie() const
{
    return m_LegacyData != nullptr ? m_LegacyData->movie : nullptr;
}

IWWWStream* AudioClip::GetStream() const
{
    return m_LegacyData != nullptr ? m_LegacyData->stream : nullptr;
}

// All or nothing: with 3000 bytes queued, a request for 4096 fails and leaves the queue as it is;
// with 5000 queued it succeeds and 904 remain. The bytes are copied into the buffer that
// *destination points to.
bool AudioClip::GetQueuedAudioData(void** destination, unsigned int n)
{
    if (!AudioEnabled() || m_LegacyData == nullptr)
        return false;
    // Held from the size check to the erase, since QueueAudioData could otherwise grow the array
    // and move its storage during the copy.
    std::lock_guard<std::mutex> held(s_QueuedAudioDataLock);
    dynamic_array<uint8_t>& queued = m_LegacyData->queuedAudioData;
    if (queued.size() < n)
        return false;
    memcpy(*destination, queued.data(), n);
    queued.erase(queued.begin(), queued.begin() + n);
    return true;
}

void AudioClip::QueueAudioData(const void* bytes, size_t n)
{
    LegacyData& legacy = GetOrCreateLegacyData();
    std::lock_guard<std::mutex> held(s_QueuedAudioDataLock);
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    legacy.queuedAudioData.insert(legacy.queuedAudioData.end(), from, from + n);
}

// The size is a snapshot: it can change as soon as the lock is released, so GetQueuedAudioData
// checks again for itself.
size_t AudioClip::GetQueuedAudioDataSize() const
{
    std::lock_guard<std::mutex> held(s_QueuedAudioDataLock);
    return m_LegacyData != nullptr ? m_LegacyData->queuedAudioData.size() : 0;
}

// ---- Kit callbacks ----

FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    ZELKO_FAIL_IF(clip->m_LegacyData == nullptr, FMOD_ERR_FILE_NOTFOUND, "Trying to call moviepcmread on non-legacy AudioClip!");
    // Too few queued bytes is reported as "not ready" rather than as an end of file, so the movie
    // sound can go on once more data is queued.
    return clip->GetQueuedAudioData(&data, length) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    LegacyData* legacy = clip->m_LegacyData;
    ZELKO_FAIL_IF(legacy == nullptr, FMOD_ERR_FILE_EOF, "Trying to call ScriptPCMReadCallback on non-legacy AudioClip!");
    AudioManager* manager = GetAudioManagerPtr();
    // Uses the buffers only if they exist already; CreateSound makes them beforehand, so that this
    // thread does not have to.
    ScriptSampleBuffers* buffers = manager != nullptr ? manager->GetScriptSampleBuffersIfMade() : nullptr;
    ScriptingDomainPtr domain = legacy->domain.load();
    ScriptingObjectPtr target = clip->GetScriptingHolder().Resolve();
    if (buffers == nullptr || domain == nullptr || legacy->readMethod == nullptr)
        return FMOD_OK;
    ScopedThreadAttach attach(domain);
    // The reader arrays are shared between clips. The lock covers both the script call and the
    // copy, so another clip's callback cannot overwrite the samples in between.
    std::lock_guard<std::recursive_mutex> held(buffers->ReaderLock());
    // A request longer than the reader array is served in pieces of the array's length, one
    // script call each, in order.
    const uint32_t capacity = uint32_t(buffers->GetReaderCapacity() > 0 ? buffers->GetReaderCapacity() : 0);
    uint8_t* out = static_cast<uint8_t*>(data);
    // The length is in bytes and a sample is a four-byte float. 8192 bytes are 2048 samples; with
    // a capacity of 1000 the script is called for 1000, 1000 and 48.
    uint32_t remaining = length / 4;
    // The capacity test is needed because pieces of length 0 would never reduce what remains.
    while (remaining > 0 && capacity > 0)
    {
        const uint32_t piece = remaining < capacity ? remaining : capacity;
        ScriptingArrayPtr array = buffers->GetReaderArray(int32_t(piece));
        if (array == nullptr)
            break;
        ScriptingInvocation invocation(target, legacy->readMethod);
        invocation.AddArray(array);
        // Logging is turned off in the invocation because the exception is logged below with the
        // clip's ID; otherwise it could appear twice.
        invocation.logExceptions = false;
        invocation.contextInstanceID = clip->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            LogScriptingException(exception, clip->GetInstanceID(), "");
            // After an exception the rest of the request is not filled, but pieces already copied
            // stay and the callback still returns FMOD_OK.
            break;
        }
        memcpy(out, GetScriptingArrayElementPtr(array, 0, sizeof(float)), size_t(piece) * 4);
        out += size_t(piece) * 4;
        remaining -= piece;
    }
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    LegacyData* legacy = clip->m_LegacyData;
    ZELKO_FAIL_IF(legacy == nullptr, FMOD_ERR_FILE_COULDNOTSEEK, "Trying to call ScriptPCMSetPositionCallback on non-legacy AudioClip!");
    ScriptingDomainPtr domain = legacy->domain.load();
    if (domain == nullptr || legacy->setPositionMethod == nullptr)
        return FMOD_OK;
    ScopedThreadAttach attach(domain);
    ScriptingInvocation invocation(clip->GetScriptingHolder().Resolve(), legacy->setPositionMethod);
    invocation.AddInt(int32_t(position));
    invocation.contextInstanceID = clip->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    // The exception is not turned into an error code, so a failing script method does not make the
    // seek fail.
    invocation.Invoke(&exception);
    return FMOD_OK;
}

void AudioClip::SetStreamOpenWaitForTests(double seconds)
{
    s_StreamOpenWait.store(seconds);
}

FMOD_RESULT AudioClip::StreamOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    void* address = nullptr;
    // The "file name" is the stream's address written as text, which is how an IWWWStream gets
    // through FMOD's file interface. It is valid only within this process and while the stream
    // lives.
    ZELKO_FAIL_IF(name == nullptr || sscanf(name, "0x%p", &address) != 1, FMOD_ERR_INVALID_PARAM,
                  "Error obtaining IWWWStream from formatted string: %s", name != nullptr ? name : "");
    IWWWStream* stream = static_cast<IWWWStream*>(address);
    if (stream == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The download gets a bounded time to become ready; one that failed ends the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(s_StreamOpenWait.load());
    while (!stream->IsReadyToPlay())
    {
        if (stream->GetError() != nullptr || std::chrono::steady_clock::now() >= deadline)
            return FMOD_ERR_FILE_NOTFOUND;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The size is read under the stream's lock, as the download may still be changing its data.
    stream->LockPartialData();
    const size_t total = stream->GetTotalSize();
    stream->UnlockPartialData();
    // FMOD's sizes are 32-bit, so a larger total is capped: 5,000,000,000 bytes become
    // 4,294,967,295. The handle belongs to FMOD until StreamClose deletes it.
    StreamFile* file = ZELKO_NEW(StreamFile, kMemAudio){stream, 0, unsigned(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total)};
    if (size != nullptr)
        *size = file->size;
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT AudioClip::StreamClose(void* handle, void*)
{
    StreamFile* file = static_cast<StreamFile*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Frees only the read position; the stream is left to its owner.
    ZELKO_DELETE(file, kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::StreamRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    StreamFile* file = static_cast<StreamFile*>(handle);
    // Set first so that every early return reports zero bytes read.
    if (read != nullptr)
        *read = 0;
    if (file == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    file->stream->LockPartialData();
    const size_t available = file->stream->GetAvailableBytes();
    // Has to come before the subtraction below, which is unsigned and would wrap to a huge count.
    if (available < file->position)
    {
        file->stream->UnlockPartialData();
        return FMOD_ERR_NOTREADY;
    }
    // Copies the smaller of what has arrived and what was asked for. With 1000 bytes available,
    // position 900 and a request for 256, 100 bytes are copied, the position becomes 1000 and
    // FMOD_ERR_FILE_EOF is returned.
    const size_t count = available - file->position < size ? available - file->position : size;
    // Done under the lock, because the download may move its buffer when more data arrives.
    memcpy(buffer, file->stream->GetPartialData() + file->position, count);
    file->stream->UnlockPartialData();
    file->position += unsigned(count);
    if (read != nullptr)
        *read = unsigned(count);
    return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioClip::StreamSeek(void* handle, unsigned int position, void*)
{
    StreamFile* file = static_cast<StreamFile*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    file->stream->LockPartialData();
    const size_t available = file->stream->GetAvailableBytes();
    file->stream->UnlockPartialData();
    // Seeking is limited to bytes that have arrived. Position equal to the available count is
    // allowed, and a read from there returns no bytes until more arrive. A refused seek keeps the
    // old position.
    if (position > available || position > file->size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    file->position = position;
    return FMOD_OK;
}
