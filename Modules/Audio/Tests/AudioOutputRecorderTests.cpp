// The output recorder: every final block in a 32-bit float WAV file that is readable at each
// update, the same samples a second tap sees; a file that cannot be written reported once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/AudioOutputRecorder.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/WavFile.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace audiokit;

TEST_F(SilentOutputTest, TheRecorderWritesTheFinalMixReadableAtEveryUpdate)
{
    AudioOutputRecorder recorder;
    const std::string path = m_Folder.PathOf("mix.wav");
    int id = 0;
    ASSERT_EQ(recorder.Attach(m_System, core::string(path.c_str()), &id), FMOD_OK);
    EXPECT_GT(id, 0);
    EXPECT_EQ(AudioOutputRecorder::s_OutputRate, 48000);
    EXPECT_EQ(AudioOutputRecorder::s_OutputChannels, 2);
    EXPECT_NE(AudioOutputRecorder::s_OutputState, nullptr);
    Play(Bank(SineSamples(750, 48000, 48000, 0.5), 48000));

    for (const int blocks : {10, 15})
    {
        SCOPED_TRACE(blocks);
        AdvanceBlocks(blocks - int(m_Recorder.Frames() / 1024));
        if (blocks == 10)
            recorder.Update(); // as at every update: an interrupted run leaves this file
        else
            recorder.Close();
        WavFile file;
        std::string error;
        ASSERT_TRUE(WavFile::Load(path, file, error)) << error;
        EXPECT_EQ(file.format, FMOD_SOUND_FORMAT_PCMFLOAT);
        EXPECT_EQ(file.channels, 2u);
        EXPECT_EQ(file.sampleRate, 48000u);
        EXPECT_EQ(file.FrameCount(), uint32_t(blocks * 1024));
        EXPECT_EQ(recorder.FramesWritten(), uint64_t(blocks * 1024));
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(file.samples, m_Recorder.Samples(), 0.0f));
    }
    EXPECT_FALSE(recorder.IsWriting());
}

TEST_F(SilentOutputTest, ARecordingFileThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn)
{
    LogCapture log;
    AudioOutputRecorder recorder;
    const std::string path = m_Folder.PathOf("no-such-folder/mix.wav");
    ASSERT_EQ(recorder.Attach(m_System, core::string(path.c_str())), FMOD_OK);
    Play(Bank(SineSamples(750, 48000, 4800, 0.5), 48000));
    AdvanceBlocks(3);
    recorder.Update();
    AdvanceBlocks(3);
    recorder.Close();
    EXPECT_FALSE(recorder.IsWriting());
    EXPECT_EQ(recorder.FramesWritten(), 0u);
    EXPECT_EQ(m_Recorder.Frames(), 6u * 1024) << "the mix goes on";
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find(path), std::string::npos) << log.Entries()[0].message;
}
