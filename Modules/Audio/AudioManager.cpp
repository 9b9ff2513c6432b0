#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI AudioManager::s_TypeRecord;

namespace
{
// A value a file holds, brought into [low, high]; a value that is not a number becomes low.
template<class T>
T Clamped(T value, T low, T high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
} // namespace

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    Reset();
}

void AudioManager::Reset()
{
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_SpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
}

void AudioManager::CheckConsistency()
{
    m_Volume = Clamped(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamped(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamped(m_DopplerFactor, 0.0f, 10.0f);
    m_SpeakerMode = Clamped(m_SpeakerMode, 1, 7);
    m_SampleRate = Clamped(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamped(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamped(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamped(m_RealVoiceCount, 1, 255);
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(AudioManager)

bool AudioManager::ValidateFMODResult(audiokit::FMOD_RESULT result, const char* message)
{
    return ValidateFMODResult(result, 0, "", message);
}

bool AudioManager::ValidateFMODResult(audiokit::FMOD_RESULT result, int line, const char* file, const char* message)
{
    if (result == audiokit::FMOD_OK)
        return true;
    m_LastErrorString = audiokit::FMOD_ErrorString(result);
    m_LastErrorCode = int(result);
    DebugStringToFile(Format("%s: \"%s\" (%d)", message, m_LastErrorString.c_str(), m_LastErrorCode).c_str(), file, line, kError);
    return false;
}

void ReportKitCallFailure(audiokit::FMOD_RESULT result, const char* unit, int line, const char* call)
{
    if (result == audiokit::FMOD_OK)
        return;
    DebugStringToFile(Format("%s(%d) : Error executing %s (%s)", unit, line, call, audiokit::FMOD_ErrorString(result)).c_str(), unit, line,
                      kError);
}

AudioManager* GetAudioManagerPtr()
{
    return dynamic_pptr_cast<AudioManager>(GetManagerFromTable(kAudioManagerSlot));
}

void AudioManager::RegisterClass()
{
    RegisterObjectClassOf<AudioManager>("AudioManager", "", "Audio", 11, kClassFlagNone);
}
