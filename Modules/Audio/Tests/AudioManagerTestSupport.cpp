/*
 * Puts a fresh time manager and audio manager in the global table for each test and restores the
 * earlier entries afterwards. The test's clock and the cleared boot options are in place before
 * the audio manager is created, so whatever it reads from them at creation is already the test's.
 */
#include "Modules/Audio/Tests/AudioManagerTestSupport.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"

double AudioManagerFixture::s_Now = 0;

void AudioManagerFixture::SetUp()
{
    m_SavedAudio = GetManagerFromTable(kAudioManagerSlot);
    m_SavedTime = GetManagerFromTable(kTimeManagerSlot);
    m_Time = CreateObject<TimeManager>();
    m_Time->SetTimeSource(&AudioManagerFixture::Now);
    SetManagerInTable(kTimeManagerSlot, m_Time);
    s_Now = 0;
    GetBootConfigData().Set("audio-record", nullptr);
    GetBootConfigData().Set("audio-output", nullptr);
    m_Manager = CreateObject<AudioManager>();
    SetManagerInTable(kAudioManagerSlot, m_Manager);
    m_BatchMode = IsBatchMode();
}

void AudioManagerFixture::TearDown()
{
    if (m_Manager != nullptr)
        DeleteObject(m_Manager);
    DeleteObject(m_Time);
    SetManagerInTable(kAudioManagerSlot, m_SavedAudio);
    SetManagerInTable(kTimeManagerSlot, m_SavedTime);
    SetBatchMode(m_BatchMode);
    AudioManager::SetDeviceOutputByDefault(false);
}

void AudioManagerFixture::AdvanceBlocks(int n)
{
    m_Blocks += n;
    // The half block keeps the time off a block boundary, where rounding could tip a count either
    // way: one block gives 1.5 * 1024 / 48000 = 0.032 s.
    s_Now = (double(m_Blocks) + 0.5) * 1024.0 / 48000.0;
    m_Manager->Update();
}

audiokit::System* AudioManagerFixture::AdoptSystem()
{
    audiokit::System* system = nullptr;
    EXPECT_EQ(audiokit::System_Create(&system), audiokit::FMOD_OK);
    m_Manager->AdoptFMODSystemForTests(system);
    return system;
}
