#pragma once
// A script behaviour's OnAudioFilterRead as a kit DSP: each block runs the method on the kit's
// mixer thread, attached to the scripting domain, in place on the block (the managed float array
// of the script sample buffers). The DSP starts bypassed; the behaviour's enabling takes the
// bypass off. The callback state (the DSP's user data) outlives the filter: Release clears its
// filter pointer under its mutex, so a running callback finishes first and later ones find no
// filter; the kit's release callback hands the state to a background job that frees it. Made,
// released and destroyed on the main thread.
#include <mutex>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class AudioListener;
class AudioSource;
class MonoBehaviour;
class ScriptSampleBuffers;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter(); // Release
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // The DSP made when missing (nothing while audio is off), the domain remembered.
    void Init();
    audiokit::DSP* GetDSP();
    audiokit::DSP* GetDSPIfCreated() const { return m_DSP; }
    // The DSP released and forgotten; the domain cleared.
    void Release();
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    // The DSP's read callback as the kit calls it (kit thread), for measuring one block.
    static audiokit::FMOD_DSP_READCALLBACK ReadCallback() { return &AudioCustomFilter::Read; }

    // The bypass a reset keeps: read before the system closes, set again on the new DSP.
    bool m_SavedBypassState = true;
    // Who the filter's DSP is attached to: a source playing it as its sound, or a listener
    // hosting it. A filter serves one of them at a time.
    AudioSource* m_OwnerSource = nullptr;
    AudioListener* m_OwnerListener = nullptr;

private:
    struct CallbackState
    {
        AudioCustomFilter* filter;
        std::mutex lock;
    };
    static audiokit::FMOD_RESULT Read(audiokit::FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                      int outChannels);
    static audiokit::FMOD_RESULT ReleaseState(audiokit::FMOD_DSP_STATE* state);
    static void FreeState(void* state);
    void Process(float* in, float* out, unsigned int length, int inChannels);

    audiokit::DSP* m_DSP = nullptr;
    ScriptingDomainPtr m_Domain = nullptr;
    MonoBehaviour* m_Behaviour;
    ScriptSampleBuffers* m_Buffers = nullptr;
    bool m_ReportedLongBlock = false;
};
