#pragma once
// The sound assets: a sample clip is any sound the audio system can play, an audio clip the kind
// the game's sources and one-shots take. A clip describes its samples (format, channels, rate,
// length, load options) and where they are stored: a sound-bank container at the byte range of a
// resource file that m_Resource names (SoundBank.h). The clip turns its options into a kit mode,
// gets its kit sound from the sound manager (shared with clips of the same resource and mode) and
// creates the channels sources play. A legacy clip takes its audio from a download stream, a movie
// or two script callbacks that the kit calls on its own threads instead. The sources refer to
// clips by instance ID. Main thread, except the threaded after-load step (the loading thread,
// before the clip is integrated) and the kit callbacks, which reach the clip only through its
// weak reference; a dying clip releases its sound (waiting for a callback in progress) before it
// clears that reference.
#include <atomic>
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Utilities/DynamicArray.h"

// What every sound asset holds. Its own stored form is its name alone: the derived clip stores
// the rest.
class SampleClip : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2
    };
    // m_CompressionFormat: 16-bit PCM, or Vorbis (our number: one that keeps the kit's mode
    // software), which our data builder stores for clips marked compressed.
    static constexpr int32_t kCompressionPCM = 0;
    static constexpr int32_t kCompressionVorbis = 1;

    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;

    void CleanupBeforeDestroy() override;
    // Nothing for a sample clip; a legacy clip forgets its scripting domain.
    virtual void OnBeforeDomainUnload() {}

    // 0 while audio is off or the clip has no sound, else its sound's load state.
    int GetLoadState() const;
    // The clip's sound from the sound manager, when audio runs and a resource is named.
    void LoadBaseSound();
    // Before a play: loads the sound; a clip whose preload is off is registered as modified.
    bool LoadAudioData();
    // Unloads the sound; a clip whose preload is on is registered as modified.
    bool UnloadAudioData();
    // A channel of the clip's sound (loaded first when it has none); a start time that is not 0
    // delays it to that DSP clock. Empty while audio is off or the sound failed.
    SoundChannel CreateChannel(bool paused, uint64_t startTime = 0);

    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    void ReleaseSoundHandle() { m_Sound.Release(); }
    WeakPtr<SampleClip>::SharedData* GetWeakPtr() const { return m_WeakPtr; }
    float GetStoredLength() const { return m_Length; }
    void IncrementPlayCount() { m_PlayCount.fetch_add(1, std::memory_order_relaxed); }
    int GetPlayCount() const { return m_PlayCount.load(std::memory_order_relaxed); }
    bool IsModified() const { return m_ModifiedNode.IsInList(); }
    void UnlinkFromModifiedClips() { m_ModifiedNode.RemoveFromList(); }

    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    bool IsAmbisonic() const { return m_Ambisonic; }
    int GetLoadType() const { return m_LoadType; }
    int GetSubsoundIndex() const { return m_SubsoundIndex; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    bool GetLoadInBackground() const { return m_LoadInBackground; }
    bool GetLegacy3D() const { return m_Legacy3D; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int GetCompressionFormat() const { return m_CompressionFormat; }

    // The kit mode the clip's sound is to be created with, from its format and load options; a
    // tracker clip that asks to load in the background logs that it can't and opens blocking.
    uint32_t CalculateFMODMode() const;
    // The sound manager's flags for the clip's sound: bit 0 when every play needs a sound
    // instance of its own (streams, and tracker clips kept compressed in memory).
    uint32_t CalculateSoundFlags() const;

protected:
    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f; // seconds
    int32_t m_LoadType = kDecompressOnLoad;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = kCompressionPCM;
    SoundHandle m_Sound;

private:
    friend class SoundManager;
    WeakPtr<SampleClip>::SharedData* m_WeakPtr = nullptr;
    ListNode<SampleClip> m_ModifiedNode{this};
    std::atomic<int> m_PlayCount{0};
};

class IWWWStream;

class AudioClip : public SampleClip
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    struct LegacyData;

    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnAfterLoadThreaded() override;
    void OnBeforeDomainUnload() override;

    // The stored form: the name, then the format and load options, then the resource and the
    // compression format, in that order with their alignments in every transfer kind.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // In seconds: through the kit for a legacy clip (0 for a movie), else the stored length.
    float GetLength() const;

    // The kit's sound type of a file extension ("ogg", "MP3", ...; letter case ignored), 0 when
    // it names none.
    static int GetFormatFromExtension(const core::string& extension);
    // The sound type a URL names by the extension of its last path component (0: none).
    static int GetFormatFromURL(const char* url);

    // The clip's samples read back from its resource: frame after frame, one value per channel.
    // False, with one error naming the clip (and its instance ID) and samples left empty, when the
    // clip names no resource, the resource can't be read or is damaged (SoundBank.h), or the
    // container's format, channels or rate are not the clip's own.
    bool ReadSamples(dynamic_array<int16_t>& samples) const;

    // Releases the clip's sound and opens it again; false when no sound came of it.
    bool LoadSound();
    void UnloadSound();
    SoundHandle CreateSound();
    // A legacy clip over a download stream or a movie; false with an error for a URL whose type
    // can't be told or a tracker type asked to stream.
    bool InitStream(IWWWStream* stream, const char* url, void* movie, bool streaming, bool compressed, int soundType);
    // A legacy clip whose samples two script methods give (read: float[]; set position: int),
    // length in sample frames; false with the creation's error when the length is out of range.
    bool CreateUserSound(const char* name, int lengthSamples, int channels, int frequency, bool stream, ScriptingMethodPtr readMethod,
                         ScriptingMethodPtr setPositionMethod);
    void SetMovie(void* movie);
    void* GetMovie() const;
    IWWWStream* GetStream() const;
    bool IsLegacy() const { return m_LegacyData != nullptr; }
    // The queued samples a movie feeds: n bytes taken off the front, or false when fewer are there.
    bool GetQueuedAudioData(void** destination, unsigned int n);
    void QueueAudioData(const void* bytes, size_t n);
    size_t GetQueuedAudioDataSize() const;

    // Kit callbacks (the kit's threads).
    static audiokit::FMOD_RESULT moviepcmread(audiokit::FMOD_SOUND* sound, void* data, unsigned int length);
    static audiokit::FMOD_RESULT ScriptPCMReadCallback(audiokit::FMOD_SOUND* sound, void* data, unsigned int length);
    static audiokit::FMOD_RESULT ScriptPCMSetPositionCallback(audiokit::FMOD_SOUND* sound, int subsound, unsigned int position,
                                                              audiokit::FMOD_TIMEUNIT type);
    static audiokit::FMOD_RESULT StreamOpen(const char* name, int unicode, unsigned int* size, void** handle, void** userdata);
    static audiokit::FMOD_RESULT StreamClose(void* handle, void* userdata);
    static audiokit::FMOD_RESULT StreamRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void* userdata);
    static audiokit::FMOD_RESULT StreamSeek(void* handle, unsigned int position, void* userdata);
    // How long the stream's open waits for the download to become ready (10 s; tests shorten it).
    static void SetStreamOpenWaitForTests(double seconds);

    // For clips made by code.
    void SetFormat(int frequency, int channels, int bitsPerSample, float length)
    {
        m_Frequency = frequency;
        m_Channels = channels;
        m_BitsPerSample = bitsPerSample;
        m_Length = length;
    }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    void SetCompressionFormat(int format) { m_CompressionFormat = format; }
    void SetLoadOptions(int loadType, bool preload, bool background)
    {
        m_LoadType = loadType;
        m_PreloadAudioData = preload;
        m_LoadInBackground = background;
    }
    void SetTrackerFormat(bool tracker) { m_IsTrackerFormat = tracker; }
    void SetLegacy3DForTests(bool legacy3D) { m_Legacy3D = legacy3D; }

private:
    LegacyData& GetOrCreateLegacyData();

    LegacyData* m_LegacyData = nullptr;
    // Opened on the loading thread, integrated by OnAfterLoad on the main thread.
    SoundHandle::Instance* m_PreOpenedSound = nullptr;
};
