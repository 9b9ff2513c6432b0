#include "Modules/Audio/AudioClip.h"
#include "Modules/Audio/SoundBank.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI SampleClip::s_TypeRecord;
RTTI AudioClip::s_TypeRecord;

void SampleClip::RegisterClass()
{
    RegisterObjectClassOf<SampleClip>("SampleClip", "", "Audio", 271, kClassFlagNone);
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
