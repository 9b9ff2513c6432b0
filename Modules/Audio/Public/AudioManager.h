#pragma once
// The project's audio settings (manager-table slot 3, class "AudioManager"): the listener volume,
// the 3D rolloff and Doppler scales, the speaker mode, the mixer's rate and buffer length, the
// virtual and real voice counts, the spatializer and ambisonic-decoder plug-in names, and whether
// audio is off and effects are virtualised. Stored in this order in every transfer kind; Reset
// gives the defaults and CheckConsistency clamps what a file holds into the ranges the kit runs
// with. The kit's start-up over these settings builds on them. Main thread only.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"

namespace audiokit
{
enum FMOD_RESULT : int;
}

class AudioManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    AudioManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetVolume() const { return m_Volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetSpeakerMode() const { return m_SpeakerMode; }
    int GetSampleRate() const { return m_SampleRate; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }

    // The result check of the kit calls that stop their caller: FMOD_OK passes; any other result
    // is kept (text and code) and posted as the error "message: "text" (code)", with the caller's
    // line and file in the second form; false then.
    bool ValidateFMODResult(audiokit::FMOD_RESULT result, const char* message);
    bool ValidateFMODResult(audiokit::FMOD_RESULT result, int line, const char* file, const char* message);
    const core::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

private:
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_SpeakerMode; // the kit's speaker-mode numbers, 1 to 7
    int m_SampleRate;    // 0: the kit's rate
    int m_DSPBufferSize; // 0: the kit's block length
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    core::string m_LastErrorString;
    int m_LastErrorCode = 0;
};

// The call-text report of a kit call whose failure does not stop its caller: the error
// "unit(line) : Error executing call (text)", with the unit's source path, the line of the call,
// the call as written and the kit's text of the result. Nothing for FMOD_OK.
void ReportKitCallFailure(audiokit::FMOD_RESULT result, const char* unit, int line, const char* call);
// Runs a kit call and reports its failure in the call-text format; the result, for callers that
// branch on it.
#define AUDIO_KIT_CALL(unit, call) ReportedKitCall((call), (unit), __LINE__, #call)
inline audiokit::FMOD_RESULT ReportedKitCall(audiokit::FMOD_RESULT result, const char* unit, int line, const char* call)
{
    ReportKitCallFailure(result, unit, line, call);
    return result;
}

// The manager of slot 3; null before the global managers are loaded.
AudioManager* GetAudioManagerPtr();
