#pragma once
// The sound assets: a sample clip is any sound the audio system can play, an audio clip the kind
// the game's sources and one-shots take. A clip describes its samples (format, channels, rate,
// length, load options) and where they are stored: a sound-bank container at the byte range of a
// resource file that m_Resource names (SoundBank.h). No mixer runs yet, so a clip is never turned
// into a sound that plays; its samples can be read back. The sources refer to clips by instance
// ID. Main thread, or the loading thread before the clip is integrated.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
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

    SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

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
};

class AudioClip : public SampleClip
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

    // The stored form: the name, then the format and load options, then the resource and the
    // compression format, in that order with their alignments in every transfer kind.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // In seconds: the stored length, as no sound of the clip is ever opened.
    float GetLength() const { return m_Length; }

    // The kit's sound type of a file extension ("ogg", "MP3", ...; letter case ignored), 0 when
    // it names none.
    static int GetFormatFromExtension(const core::string& extension);

    // The clip's samples read back from its resource: frame after frame, one value per channel.
    // False, with one error naming the clip (and its instance ID) and samples left empty, when the
    // clip names no resource, the resource can't be read or is damaged (SoundBank.h), or the
    // container's format, channels or rate are not the clip's own.
    bool ReadSamples(dynamic_array<int16_t>& samples) const;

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
};
