// The sound manager and its handles over the audio kit on the silent output: sharing, the twin
// ring of streams, plays asked for while a sound opens, the release of sounds nobody holds, the
// kit's answers a play reacts to, the loop points of AAC clips, unloading and the modified-clip
// list, the bounded wait for sounds that never finish opening, and the main-thread rule.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include "Modules/ZelkoWebRequest/Tests/Support/TestWWWStream.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs frames until the clip's sound has left the opening states (bounded).
void FrameUntilOpened(SoundTest& test, const SampleClip& clip, void (SoundTest::*frame)(int))
{
    for (int i = 0; i < 2000 && (clip.GetLoadState() == SoundHandle::kLoadOpening || clip.GetLoadState() == SoundHandle::kLoadOpeningSubSound);
         ++i)
    {
        (test.*frame)(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class SoundManagerTest : public SoundTest
{
protected:
    void FrameUntilLoaded(const SampleClip& clip) { FrameUntilOpened(*this, clip, &SoundManagerTest::Frame); }
};
} // namespace

// Clips with one range, sub-sound and mode share one loaded instance whose kit length is the
// container's; the handles going leave the instance unreferenced, so it is disposed and the next
// update frees it. A damaged container fails (state 4) and plays nothing, whether it opened in the
// background or blocking (with the creation error naming the resource), until its handles go.
TEST_F(SoundManagerTest, ClipsOfOneRangeShareOneInstanceUntilTheLastHandleGoes)
{
    Start();
    const std::vector<int16_t> tone = SineSamples(440.0, 48000, 24000, 0.5);
    AudioClip* first = MakeClip(tone, 48000, 1, SampleClip::kDecompressOnLoad, true, false, "shared.resS");
    AudioClip* second = CreateObject<AudioClip>();
    m_Clips.push_back(second);
    second->SetFormat(48000, 1, 16, first->GetStoredLength());
    second->SetResource(first->GetResource());

    EXPECT_TRUE(first->LoadAudioData());
    EXPECT_TRUE(second->LoadAudioData());
    SoundHandle::Instance* instance = first->GetSoundHandle().GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(second->GetSoundHandle().GetInstance(), instance);
    EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadLoaded);
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 1u);
    EXPECT_EQ(instance->GetClip(), first);
    unsigned int frames = 0;
    ASSERT_EQ(instance->GetSound()->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 24000u);
    EXPECT_NEAR(instance->GetLengthMS(), 500.0f, 1.0f);
    EXPECT_FALSE(first->IsModified()) << "preloaded clips load without being marked";

    first->ReleaseSoundHandle();
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u) << "the second clip still holds it";
    second->ReleaseSoundHandle();
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 1u);
    Frame();
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u);
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 0u);

    LogCapture log;
    std::vector<uint8_t> damaged = SoundBankBytes(tone, 48000, 1);
    damaged[0] ^= 0xFF;
    AudioClip* background = MakeClipOver(damaged, 48000, 1, 0.5f, SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, "bad.resS");
    background->SetLoadOptions(SampleClip::kDecompressOnLoad, true, true);
    background->LoadAudioData();
    FrameUntilLoaded(*background);
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kLoadFailed);
    EXPECT_TRUE(background->CreateChannel(false).IsNull());
    Frame();
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kLoadFailed);

    AudioClip* blocking = MakeClipOver(damaged, 48000, 1, 0.5f, SampleClip::kDecompressOnLoad, SampleClip::kCompressionPCM, "bad2.resS");
    EXPECT_FALSE(blocking->LoadSound());
    EXPECT_EQ(blocking->GetLoadState(), SoundHandle::kLoadFailed);
    EXPECT_TRUE(blocking->CreateChannel(false).IsNull());
    background->ReleaseSoundHandle();
    blocking->ReleaseSoundHandle();
    Frame();
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 0u) << "failed sounds go with their last handle";
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u);
    EXPECT_TRUE(Contains(log.Text(), "Error: Cannot create FMOD::Sound instance for resource " + std::string(blocking->GetResource().m_Source.c_str())))
        << log.Text();
}

// A streamed clip played twice at once gets a second instance in the first one's twin ring; each
// stream is freed when its play ends, and the clip lets go of the one it held.
TEST_F(SoundManagerTest, AStreamPlayedTwiceGetsATwinAndEachIsFreedWhenItsPlayEnds)
{
    Start();
    AudioClip* clip = MakeClip(SineSamples(330.0, 48000, 36000, 0.5), 48000, 1, SampleClip::kStreaming);
    EXPECT_EQ(clip->CalculateSoundFlags(), SoundHandle::kFlagInstancePerPlay);
    SoundChannel one = clip->CreateChannel(false);
    SoundChannel two = clip->CreateChannel(false);
    ASSERT_FALSE(one.IsNull());
    ASSERT_FALSE(two.IsNull());
    // A clip's mode loops; its sources turn the loop off for a single play.
    one->SetLoop(false);
    two->SetLoop(false);
    SoundHandle::Instance* firstInstance = one->GetSoundHandle().GetInstance();
    SoundHandle::Instance* twin = two->GetSoundHandle().GetInstance();
    ASSERT_NE(firstInstance, nullptr);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(firstInstance, twin);
    EXPECT_EQ(firstInstance->GetNextTwin(), twin);
    EXPECT_EQ(twin->GetNextTwin(), firstInstance);
    EXPECT_EQ(clip->GetSoundHandle().GetInstance(), twin) << "the clip's handle moves to the new instance";

    for (int i = 0; i < 200 && (!one.IsNull() || !two.IsNull()); ++i)
        Frame();
    EXPECT_TRUE(one.IsNull());
    EXPECT_TRUE(two.IsNull());
    EXPECT_TRUE(clip->GetSoundHandle().IsNull()) << "the stream the clip held went with its play";
    Frame();
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 0u);
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u);
    EXPECT_EQ(Count(Sounds().GetChannels()), 0u);
}

// A play asked for while the sound opens in the background waits in the pending list and starts,
// paused state and buffered parameters applied in the Apply order, in the update in which the
// sound becomes loaded; a second pending play stopped before then is freed at once. Dropping the
// last handle while the sound opens leaves it to finish opening in the loaded list.
TEST_F(SoundManagerTest, APlayAskedForWhileOpeningStartsInTheLoadingUpdate)
{
    Start();
    AudioClip* clip = MakeClip(SineSamples(440.0, 48000, 4800, 0.5), 48000, 1, SampleClip::kDecompressOnLoad, true, true);
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    SoundChannel stopped = clip->CreateChannel(true);
    ASSERT_FALSE(stopped.IsNull());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadOpening);
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    const FMOD_VECTOR position{1, 2, 3};
    EXPECT_EQ(channel->setPan(-0.5f), FMOD_OK);
    channel->SetSourceVolume(0.25f);
    EXPECT_EQ(channel->set3DAttributes(&position, nullptr), FMOD_OK);
    EXPECT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 96000), FMOD_OK);
    EXPECT_EQ(channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    stopped->Stop();
    EXPECT_TRUE(stopped.IsNull()) << "a pending play is freed at once";
    EXPECT_TRUE(m_Calls->ChannelCalls().empty());

    FrameUntilLoaded(*clip);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    const std::vector<std::string> calls = m_Calls->ChannelCalls();
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    const std::vector<std::string> expected = {"Channel::setUserData", "Channel::setCallback",   "Channel::getFrequency", "Channel::setChannelGroup",
                                               "Channel::setDelay",    "Channel::setPan",        "Channel::set3DAttributes",
                                               "Channel::setVolume",   "Channel::setFrequency",  "Channel::setPaused"};
    EXPECT_EQ(names, expected) << ::testing::PrintToString(calls);
    EXPECT_TRUE(Contains(calls[5], "-0.5")) << calls[5];
    EXPECT_TRUE(Contains(calls[7], "0.25")) << calls[7];
    EXPECT_TRUE(Contains(calls[9], "true")) << calls[9];
    unsigned int high = 1, low = 0;
    EXPECT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD_OK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 96000u);

    // Dropping the handles of a sound still opening does not dispose it.
    AudioClip* opening = MakeClip(SineSamples(220.0, 48000, 4800, 0.5), 48000, 1, SampleClip::kDecompressOnLoad, true, true);
    opening->LoadAudioData();
    opening->ReleaseSoundHandle();
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u);
    for (int i = 0; i < 2000 && Count(Sounds().GetLoadingList()) > 0; ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 2u) << "it stays loaded until its clip is unloaded";
    Sounds().UnloadClip(opening);
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 1u);
}

// The kit's answers to a play: 10 (no channel) gives a warning and no channel; 54 (not ready)
// keeps the play pending, and the next update starts it although the sound was loaded already;
// any other failure gives the error and no channel. A blocking open refused as an unsupported
// format is tried once more without the suggested type.
TEST_F(SoundManagerTest, ThePlaysAnswersAndTheRetryOfAnUnsupportedFormat)
{
    Start();
    LogCapture log;
    m_Calls->FailNext("System::createSound", FMOD_ERR_FORMAT, 1);
    AudioClip* clip = MakeClip(SineSamples(440.0, 48000, 4800, 0.5), 48000, 1);
    clip->LoadAudioData();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded) << log.Text();

    struct Case
    {
        FMOD_RESULT answer;
        bool channel;
        const char* text;
        int mode;
    };
    const Case cases[] = {
        {FMOD_ERR_CHANNEL_ALLOC, false, "Ran out of virtual channels. Sound will not be played.", kScriptingWarning},
        {FMOD_ERR_NOTREADY, true, "Streaming system overload -- deferring playback. FMOD Error: ", kScriptingWarning},
        {FMOD_ERR_INVALID_HANDLE, false, "Sound could not be played. FMOD Error: ", kError},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(int(test.answer));
        log.Clear();
        m_Calls->FailNext("System::playSound", test.answer, 1);
        SoundChannel channel = clip->CreateChannel(true);
        EXPECT_EQ(!channel.IsNull(), test.channel);
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_TRUE(Contains(log.Entries()[0].message, test.text)) << log.Text();
        EXPECT_EQ(log.Entries()[0].instanceID, clip->GetInstanceID());
        if (test.channel)
        {
            EXPECT_EQ(channel->GetFMODChannel(), nullptr);
            Frame();
            EXPECT_NE(channel->GetFMODChannel(), nullptr) << "the deferred play is tried again";
            channel->Stop();
        }
    }
    EXPECT_EQ(Count(Sounds().GetChannels()), 0u);
}

// An AAC clip of 1 s at 44100 Hz gets the loop points 2112 to 46212 samples.
TEST_F(SoundManagerTest, AnAACClipGetsItsLoopPoints)
{
    Start();
    // The decoded form carries the encoder's priming frames beyond the second the clip stores.
    AudioClip* clip = MakeClipOver(SoundBankBytes(SineSamples(440.0, 44100, 48000, 0.5), 44100, 1), 44100, 1, 1.0f,
                                   SampleClip::kDecompressOnLoad, 7, "aac.resS");
    delete m_Calls;
    m_Calls = nullptr;
    struct LoopLog : KitCallRecorder
    {
        using KitCallRecorder::KitCallRecorder;
        std::vector<std::string> loops;
        FMOD_RESULT OnCall(const void* object, const char* call, const char* arguments) override
        {
            if (strcmp(call, "Sound::setLoopPoints") == 0)
                loops.push_back(arguments);
            return KitCallRecorder::OnCall(object, call, arguments);
        }
    } log(m_System);
    clip->LoadAudioData();
    ASSERT_EQ(log.loops.size(), 1u);
    EXPECT_TRUE(Contains(log.loops[0], "2112")) << log.loops[0];
    EXPECT_TRUE(Contains(log.loops[0], "46212")) << log.loops[0];
}

// Unloading: a sound still opening warns; a preloaded clip that a script unloaded is marked
// modified, and so is a clip without preload that a play loaded. At exit of play mode the
// preloaded one leaves the list and the other is unloaded again.
TEST_F(SoundManagerTest, UnloadingAndTheModifiedClipsAtTheEndOfPlay)
{
    Start();
    LogCapture log;
    AudioClip* preloaded = MakeClip(SineSamples(440.0, 48000, 4800, 0.5), 48000, 1);
    AudioClip* onDemand = MakeClip(SineSamples(330.0, 48000, 4800, 0.5), 48000, 1, SampleClip::kDecompressOnLoad, false);
    AudioClip* background = MakeClip(SineSamples(220.0, 48000, 4800, 0.5), 48000, 1, SampleClip::kDecompressOnLoad, true, true);

    preloaded->LoadAudioData();
    EXPECT_FALSE(preloaded->IsModified());
    EXPECT_TRUE(preloaded->UnloadAudioData());
    EXPECT_TRUE(preloaded->IsModified());
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadNone);

    SoundChannel play = onDemand->CreateChannel(true);
    EXPECT_FALSE(play.IsNull());
    onDemand->LoadAudioData();
    EXPECT_TRUE(onDemand->IsModified());
    EXPECT_TRUE(log.Entries().empty()) << log.Text();

    background->LoadAudioData();
    ASSERT_EQ(background->GetLoadState(), SoundHandle::kLoadOpening);
    background->UnloadAudioData();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(Contains(log.Entries()[0].message, "Dynamically unloading a sound that hasn't finished loading yet.")) << log.Text();
    EXPECT_EQ(log.Entries()[0].instanceID, background->GetInstanceID());
    EXPECT_EQ(Count(Sounds().GetLoadingList()), 0u) << "the flush waited for its open";

    SoundManager::OnExitPlayModeStatic();
    EXPECT_FALSE(preloaded->IsModified());
    EXPECT_FALSE(onDemand->IsModified());
    EXPECT_FALSE(background->IsModified());
    EXPECT_EQ(onDemand->GetLoadState(), SoundHandle::kLoadNone);
    EXPECT_TRUE(play.IsNull()) << "its play went with its sound";
}

// A sound whose opening never ends (a download that never becomes ready) does not hang the
// flush: after the bound it is released through the kit, which cancels the open, and freed with
// one error naming its resource.
TEST_F(SoundManagerTest, TheFlushGivesUpOnASoundThatNeverOpens)
{
    Start();
    LogCapture log;
    AudioClip::SetStreamOpenWaitForTests(0.3);
    Sounds().SetOpenWaitLimitForTests(0.05);
    TestWWWStream* stream = TestWWWStream::Create(1024);
    char name[32];
    snprintf(name, sizeof(name), "0x%p", static_cast<void*>(stream));
    FMOD_CREATESOUNDEXINFO info;
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = FMOD_SOUND_TYPE_WAV;
    info.useropen = &AudioClip::StreamOpen;
    info.userclose = &AudioClip::StreamClose;
    info.userread = &AudioClip::StreamRead;
    info.userseek = &AudioClip::StreamSeek;
    SoundHandle::Instance* instance =
        SoundManager::CreateSound(m_System, name, FMOD_NONBLOCKING | FMOD_CREATESAMPLE | FMOD_SOFTWARE, nullptr, 0, 0, &info, nullptr);
    ASSERT_NE(instance, nullptr);
    StreamedResource resource;
    resource.m_Source = "stalled-download.wav";
    SoundHandle handle = Sounds().IntegrateFMODSound(instance, resource, 0, -1, SoundHandle::kLoadOpening);
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadOpening);
    handle->Dispose();
    EXPECT_TRUE(handle.IsNull());
    Sounds().FlushDisposedSounds();
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u);
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_TRUE(Contains(log.Entries()[0].message, "stalled-download.wav")) << log.Text();
    AudioClip::SetStreamOpenWaitForTests(10.0);
    stream->Release();
}

// The sound manager's operations belong to the main thread: from another they stop the program
// with the operation's signature.
TEST_F(SoundManagerTest, AnOperationFromAnotherThreadStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] {
                SoundHandle handle;
                handle.CreateChannel(false);
            });
            other.join();
        },
        "Function .*SoundHandle::CreateChannel.* may only be called from main thread!");
}
