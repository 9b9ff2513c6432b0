#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The audio kit's mode bits and sound types that clips choose between.
constexpr uint32_t FMOD_LOOP_NORMAL = 0x2;
constexpr uint32_t FMOD_3D = 0x10;
constexpr uint32_t FMOD_HARDWARE = 0x20;
constexpr uint32_t FMOD_SOFTWARE = 0x40;
constexpr uint32_t FMOD_CREATESTREAM = 0x80;
constexpr uint32_t FMOD_CREATESAMPLE = 0x100;
constexpr uint32_t FMOD_CREATECOMPRESSEDSAMPLE = 0x200;
constexpr uint32_t FMOD_ACCURATETIME = 0x4000;
constexpr uint32_t FMOD_NONBLOCKING = 0x10000;

// The mode without the warning a tracker clip loading in the background gives.
uint32_t ModeOf(int loadType, int channels, float length, bool tracker, bool background, int compression)
{
    uint32_t mode = FMOD_LOOP_NORMAL | FMOD_3D;
    mode |= compression == 4 || compression == 5 || compression == 8 ? FMOD_HARDWARE : FMOD_SOFTWARE;
    if (tracker)
        mode |= FMOD_ACCURATETIME;
    else if (background)
        mode |= FMOD_NONBLOCKING;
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

uint32_t SampleClip::CalculateSoundFlags() const
{
    const uint32_t mode = ModeOf(m_LoadType, m_Channels, m_Length, m_IsTrackerFormat, m_LoadInBackground, m_CompressionFormat);
    const bool ownInstances = (mode & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory);
    return ownInstances ? 1u : 0u;
}

void AudioClip::RegisterClass()
{
    RegisterObjectClassOf<AudioClip>("AudioClip", "", "Audio", 83, kClassFlagNone);
}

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
    for (const auto& entry : kTypes)
        if (StrICmp(extension.c_str(), entry.extension) == 0)
            return entry.type;
    return 0;
}

bool AudioClip::ReadSamples(dynamic_array<int16_t>& samples) const
{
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
        if (info.channels != uint32_t(m_Channels) || info.frequency != uint32_t(m_Frequency))
            error = Format("its sound bank holds %u channels at %u Hz, the clip %d channels at %d Hz", info.channels, info.frequency,
                           int(m_Channels), int(m_Frequency));
        else
            ok = true;
    }
    if (!ok)
    {
        ErrorStringObject(Format("The samples of AudioClip '%s' can't be read: %s", GetName(), error.c_str()).c_str(), GetInstanceID());
        return false;
    }
    samples.swap(read);
    return true;
}
