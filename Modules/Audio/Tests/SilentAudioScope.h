#pragma once
// A running audio manager on the silent output for tests that play sounds without listening to
// them: for its lifetime it holds slot 3 (the manager there before comes back at the end), so a
// source's plays make real channels, and it makes clips whose plays are real channels: clips over
// one container of a minute of silence written into the test's folder, so a play outlives the
// frames a test runs. On the test's thread.
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialization/StreamingInfo.h"

class SilentAudioScope
{
public:
    // folder: where the container goes (the test's own).
    explicit SilentAudioScope(const std::string& folder) : m_Container(folder + "/silence.resS")
    {
        m_Saved = GetManagerFromTable(kAudioManagerSlot);
        AudioManager::SetDeviceOutputByDefault(false);
        m_Manager = CreateObject<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Manager);
        m_Running = m_Manager->InitFMOD(0);
        audiokit::SoundBankInfo info;
        info.channels = 1;
        info.frequency = kRate;
        info.frameCount = kRate * 60;
        std::vector<int16_t> samples(info.frameCount, 0);
        m_Bytes.resize(size_t(SoundBankSize(info)));
        AppendSoundBank(info, samples.data(), m_Bytes.data());
        if (FILE* file = std::fopen(m_Container.c_str(), "wb"))
        {
            std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), file);
            std::fclose(file);
        }
    }
    ~SilentAudioScope()
    {
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
        DeleteObject(m_Manager);
        SetManagerInTable(kAudioManagerSlot, m_Saved);
        std::remove(m_Container.c_str());
    }
    SilentAudioScope(const SilentAudioScope&) = delete;
    SilentAudioScope& operator=(const SilentAudioScope&) = delete;

    bool IsRunning() const { return m_Running; }
    AudioManager& Manager() { return *m_Manager; }
    // A clip of a minute of silence; the scope destroys it.
    AudioClip* MakeClip()
    {
        AudioClip* clip = CreateObject<AudioClip>();
        clip->SetFormat(kRate, 1, 16, 60.0f);
        StreamedResource resource;
        resource.m_Source = m_Container.c_str();
        resource.m_Size = m_Bytes.size();
        clip->SetResource(resource);
        clip->LoadAudioData();
        m_Clips.push_back(clip);
        return clip;
    }

private:
    static constexpr int kRate = 8000;
    GameManager* m_Saved = nullptr;
    AudioManager* m_Manager = nullptr;
    bool m_Running = false;
    std::string m_Container;
    std::vector<uint8_t> m_Bytes;
    std::vector<AudioClip*> m_Clips;
};
