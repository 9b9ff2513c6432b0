#pragma once
// What the audio manager's tests share: a manager in slot 3 on a clock the test moves (the time
// manager of slot 7), with the boot options, the run mode and the output default put back
// afterwards. On the test's thread.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

class TimeManager;

class AudioManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Moves the clock on by n whole blocks of 1024 frames at 48000 Hz (to the middle of the next)
    // and runs the manager's update.
    void AdvanceBlocks(int n);
    // A system of the test's own (for a scripted output or a recorder) that the manager adopts.
    audiokit::System* AdoptSystem();
    // The clock's reading, for the time manager's source.
    static double Now() { return s_Now; }

    static double s_Now;
    GameManager* m_SavedAudio = nullptr;
    GameManager* m_SavedTime = nullptr;
    TimeManager* m_Time = nullptr;
    AudioManager* m_Manager = nullptr;
    bool m_BatchMode = false;
    long m_Blocks = 0;
    TemporaryFolder m_Folder{"audiomanager"};
};
