#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include "Platform/Media/AVMutableAudioMix.h"
#include "Platform/Media/AVMutableAudioMixInputParameters.h"
#include "Platform/Media/AVMutableComposition.h"
#include "Platform/Media/MediaAudioDevice.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/AVPlayerItemVideoOutput.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Media/MTAudioProcessingTap.h"
#include "Platform/Media/Tests/MediaTestClip.h"

using namespace mediasw;

namespace
{
const std::chrono::seconds kPatience(20);

// Returns once everything queued for observers so far has been delivered.
void DrainNotifications()
{
    MediaDispatchQueue::NotificationQueue().Sync();
}

// A one-second clip of ten pictures, its libavcodec decode, and a manual clock installed for the
// test; each test opens the clip afresh.
class MediaLayerPlayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new std::filesystem::path(std::filesystem::temp_directory_path() / ("media-player-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*s_Folder);
        s_Path = new std::string((*s_Folder / "clip.mkv").string());
        std::string error;
        ASSERT_TRUE(WriteTestClip(TestClipDescription(), *s_Path, &error)) << error;
        s_Decoded = new std::vector<std::vector<uint8_t>>();
        ASSERT_TRUE(DecodeTestClipPictures(*s_Path, s_Decoded, &error)) << error;
        ASSERT_EQ(s_Decoded->size(), 10u);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*s_Folder);
        delete s_Folder;
        delete s_Path;
        delete s_Decoded;
    }
    void SetUp() override
    {
        m_Clock = std::make_shared<ManualMediaTimeSource>();
        m_Clock->Set(100.0);
        SetMediaTimeSource(m_Clock);
    }
    void TearDown() override { SetMediaTimeSource(nullptr); }

    static std::shared_ptr<AVURLAsset> LoadedAsset()
    {
        const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(NSURL::fileURLWithPath(*s_Path), {});
        std::promise<void> done;
        asset->loadValuesAsynchronouslyForKeys({ "tracks", "playable", "duration" }, [&done] { done.set_value(); });
        done.get_future().wait();
        return asset;
    }

    // An item on the asset that has become ready, played by a player with an output.
    void Open(const std::shared_ptr<AVAsset>& asset)
    {
        m_Item = AVPlayerItem::playerItemWithAsset(asset);
        ASSERT_TRUE(m_Item);
        std::promise<void> ready;
        std::atomic<bool> told{ false };
        m_Item->addObserver("status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, &m_Item, [&](const MediaChange& change) {
            if (change.newValue == AVPlayerItemStatusReadyToPlay && !told.exchange(true))
                ready.set_value();
        });
        ASSERT_EQ(ready.get_future().wait_for(kPatience), std::future_status::ready);
        m_Item->removeObserver("status", &m_Item);
        m_Player = AVPlayer::initWithPlayerItem(m_Item);
        m_Output = AVPlayerItemVideoOutput::initWithPixelBufferAttributes({ { kCVPixelBufferPixelFormatTypeKey, int64_t(kCVPixelFormatType_32BGRA) } });
        ASSERT_TRUE(m_Output);
        m_Item->addOutput(m_Output);
    }

    // The index of the decoded picture that the buffer equals within 2, -1 for none.
    static int PictureIndex(const CVPixelBuffer& pixels) { return MatchingPictureIndex(pixels, *s_Decoded, 2); }

    int ShownAt(double itemSeconds)
    {
        const CMTime time = CMTimeMakeWithSeconds(itemSeconds, 600);
        if (!m_Output->hasNewPixelBufferForItemTime(time))
            return -2;
        const CVPixelBufferRef pixels = m_Output->copyPixelBufferForItemTime(time, nullptr);
        return pixels ? PictureIndex(*pixels) : -3;
    }

    static std::filesystem::path* s_Folder;
    static std::string* s_Path;
    static std::vector<std::vector<uint8_t>>* s_Decoded;
    std::shared_ptr<ManualMediaTimeSource> m_Clock;
    std::shared_ptr<AVPlayerItem> m_Item;
    std::shared_ptr<AVPlayer> m_Player;
    std::shared_ptr<AVPlayerItemVideoOutput> m_Output;
};
std::filesystem::path* MediaLayerPlayer::s_Folder;
std::string* MediaLayerPlayer::s_Path;
std::vector<std::vector<uint8_t>>* MediaLayerPlayer::s_Decoded;
}

TEST_F(MediaLayerPlayer, ACompositionPlaysItsClipFasterByItsScale)
{
    const std::shared_ptr<AVURLAsset> asset = LoadedAsset();
    const std::shared_ptr<AVMutableComposition> composition = AVMutableComposition::composition();
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(composition->insertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->duration()), AVURLAsset::initWithURL(NSURL::fileURLWithPath(*s_Path), {}),
                                              kCMTimeZero, &error))
        << "an asset whose keys have not loaded";
    ASSERT_TRUE(error);
    ASSERT_TRUE(composition->insertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->duration()), asset, kCMTimeZero, &error));
    EXPECT_FALSE(composition->insertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->duration()), asset, kCMTimeZero, &error)) << "a second range";
    EXPECT_EQ(CMTimeCompare(composition->duration(), asset->duration()), 0);
    EXPECT_EQ(composition->tracks().size(), asset->tracks().size());

    composition->scaleTimeRange(CMTimeRangeMake(kCMTimeZero, composition->duration()), CMTimeMake(asset->duration().value, asset->duration().timescale * 2));
    const double half = CMTimeGetSeconds(asset->duration()) / 2;
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(composition->duration()), half);
    EXPECT_DOUBLE_EQ(composition->SourceSecondsPerSecond(), 2.0);
    composition->scaleTimeRange(CMTimeRangeMake(kCMTimeZero, CMTimeMake(1, 3)), CMTimeMake(5, 1));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(composition->duration()), half) << "only the whole range scales";

    Open(composition);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(m_Item->duration()), half);
    EXPECT_EQ(ShownAt(0.25), 5) << "item time 0.25 is clip time 0.5";
    EXPECT_EQ(ShownAt(0.45), 9);
}

TEST_F(MediaLayerPlayer, TheItemTimeMovesAtThePlayersRateAndTheOutputHandsOutEachPictureOnce)
{
    Open(LoadedAsset());
    EXPECT_EQ(m_Item->status(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(m_Item->tracks().size(), 2u);
    EXPECT_EQ(CMTimeCompare(m_Item->currentTime(), kCMTimeZero), 0);
    m_Clock->Advance(0.3);
    EXPECT_EQ(CMTimeCompare(m_Item->currentTime(), kCMTimeZero), 0) << "a paused player holds still";
    EXPECT_EQ(ShownAt(0.0), 0);
    EXPECT_EQ(ShownAt(0.05), -2) << "the same picture is not new";

    m_Player->play();
    m_Clock->Advance(0.35);
    EXPECT_NEAR(CMTimeGetSeconds(m_Item->currentTime()), 0.35, 1e-6);
    EXPECT_EQ(ShownAt(0.35), 3);
    m_Player->setRate(2.0f);
    m_Clock->Advance(0.2);
    EXPECT_NEAR(CMTimeGetSeconds(m_Item->currentTime()), 0.75, 1e-6);
    EXPECT_EQ(ShownAt(CMTimeGetSeconds(m_Item->currentTime())), 7);
    m_Player->pause();
    m_Clock->Advance(1.0);
    EXPECT_NEAR(CMTimeGetSeconds(m_Item->currentTime()), 0.75, 1e-6);
}

TEST_F(MediaLayerPlayer, SeeksCompleteOnTheNotificationQueueAndAnInterruptedSeekReportsFalse)
{
    Open(LoadedAsset());
    // The decoder may land the first seek before the second is asked for (a preempted test
    // thread); that seek then rightly reports true. Each round checks both answers, and the rounds
    // go on until one second seek arrived while the first was still in flight, which all but the
    // most contrived schedules give at once.
    constexpr int kMostRounds = 50;
    bool interrupted = false;
    for (int round = 0; round < kMostRounds && !interrupted; ++round)
    {
        SCOPED_TRACE(round);
        std::promise<bool> first;
        std::promise<std::pair<bool, std::thread::id>> second;
        std::atomic<bool> firstBeforeSecond{ false };
        std::atomic<bool> secondAnswered{ false };
        m_Player->seekToTime(CMTimeMake(2, 10), kCMTimeZero, kCMTimeZero, [&](bool finished) {
            firstBeforeSecond = !secondAnswered.load();
            first.set_value(finished);
        });
        m_Player->seekToTime(CMTimeMake(7, 10), kCMTimeZero, kCMTimeZero, [&](bool finished) {
            secondAnswered = true;
            second.set_value({ finished, std::this_thread::get_id() });
        });
        std::future<bool> firstDone = first.get_future();
        std::future<std::pair<bool, std::thread::id>> secondDone = second.get_future();
        ASSERT_EQ(secondDone.wait_for(kPatience), std::future_status::ready);
        ASSERT_EQ(firstDone.wait_for(kPatience), std::future_status::ready);
        const bool firstFinished = firstDone.get();
        // Answers come in the order the seeks ended: a first seek that landed answers first.
        EXPECT_TRUE(!firstFinished || firstBeforeSecond.load());
        interrupted = !firstFinished;
        const std::pair<bool, std::thread::id> answer = secondDone.get();
        EXPECT_TRUE(answer.first);
        EXPECT_NE(answer.second, std::this_thread::get_id());
    }
    EXPECT_TRUE(interrupted) << "no first seek was interrupted in " << kMostRounds << " rounds";
    EXPECT_EQ(CMTimeCompare(m_Item->currentTime(), CMTimeMake(7, 10)), 0) << "exactly the target";
    EXPECT_EQ(ShownAt(0.7), 7);
    m_Item->stepByCount(1);
    EXPECT_NEAR(CMTimeGetSeconds(m_Item->currentTime()), 0.8, 1e-6);
    EXPECT_EQ(ShownAt(0.8), 8);
}

TEST_F(MediaLayerPlayer, TheEndIsPostedOnceAndPausesThePlayerUnlessItsActionIsNone)
{
    for (const AVPlayerActionAtItemEnd action : { AVPlayerActionAtItemEndPause, AVPlayerActionAtItemEndNone })
    {
        SCOPED_TRACE(action);
        Open(LoadedAsset());
        m_Player->setActionAtItemEnd(action);
        std::atomic<int> ends{ 0 };
        std::promise<void> ended;
        const uint64_t id = m_Item->addNotificationObserver(AVPlayerItemDidPlayToEndTimeNotification, [&](const MediaChange&) {
            if (ends.fetch_add(1) == 0)
                ended.set_value();
        });
        m_Player->play();
        m_Clock->Advance(0.9);
        MediaPlayerClock::Get().Sync();
        EXPECT_EQ(ends.load(), 0);
        m_Clock->Advance(0.2);
        MediaPlayerClock::Get().Sync();
        ASSERT_EQ(ended.get_future().wait_for(kPatience), std::future_status::ready);
        EXPECT_EQ(CMTimeCompare(m_Item->currentTime(), m_Item->duration()), 0) << "the time stops at the end";
        EXPECT_EQ(m_Player->rate(), action == AVPlayerActionAtItemEndPause ? 0.0f : 1.0f);
        m_Clock->Advance(0.5);
        MediaPlayerClock::Get().Sync();
        DrainNotifications();
        m_Item->removeNotificationObserver(id);
        EXPECT_EQ(ends.load(), 1);
    }
}

namespace
{
// What a tap heard: every slice's samples of the first channel, in order.
struct HeardSamples
{
    std::mutex mutex;
    std::vector<float> samples;
    int invalidRanges = 0;
};

void ProcessIntoHeard(MTAudioProcessingTap* tap, int64_t numberFrames, MTAudioProcessingTapFlags, AudioBufferList* list, int64_t* framesOut,
                      MTAudioProcessingTapFlags* flagsOut)
{
    CMTimeRange range = kCMTimeRangeInvalid;
    MTAudioProcessingTapGetSourceAudio(tap, numberFrames, list, flagsOut, &range, framesOut);
    HeardSamples& heard = *static_cast<HeardSamples*>(tap->Callbacks().clientInfo);
    std::lock_guard<std::mutex> lock(heard.mutex);
    if (!CMTimeRangeIsValid(range))
    {
        ++heard.invalidRanges;
        return;
    }
    const float* samples = list->mBuffers[0].mData;
    heard.samples.insert(heard.samples.end(), samples, samples + *framesOut);
}
}

TEST_F(MediaLayerPlayer, ATapHearsTheClipsSamplesWithoutGapsWhereTheContainersTimesAreCoarser)
{
    // Matroska stamps its packets in milliseconds, which a packet of samples rarely lasts exactly:
    // the stamps' rounding is no gap in the samples.
    const std::shared_ptr<AVURLAsset> asset = LoadedAsset();
    const std::vector<AVAssetTrack> audio = asset->tracksWithMediaType(AVMediaTypeAudio);
    ASSERT_EQ(audio.size(), 1u);
    HeardSamples heard;
    MTAudioProcessingTapCallbacks callbacks;
    callbacks.clientInfo = &heard;
    callbacks.process = &ProcessIntoHeard;
    MTAudioProcessingTapRef tap;
    ASSERT_EQ(MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PreEffects, &tap), 0);
    const std::shared_ptr<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(audio[0]);
    input->setAudioTapProcessor(tap);
    const std::shared_ptr<AVMutableAudioMix> mix = AVMutableAudioMix::audioMix();
    mix->setInputParameters({input});
    ASSERT_NO_FATAL_FAILURE(Open(asset));
    m_Item->setAudioMix(mix);
    m_Player->play();
    for (int i = 0; i < 40; ++i)
    {
        m_Clock->Advance(1024.0 / 48000.0);
        MediaPlayerClock::Get().Sync();
    }
    m_Item->setAudioMix(nullptr);
    const TestClipDescription clip;
    std::lock_guard<std::mutex> lock(heard.mutex);
    ASSERT_GE(heard.samples.size(), 38u * 1024u);
    float largest = 0.0f;
    for (size_t i = 0; i < heard.samples.size(); ++i)
        largest = std::max(largest, std::fabs(heard.samples[i] - TestClipToneSample(clip, int64_t(i))));
    EXPECT_LT(largest, 1e-3f) << "each sample where the clip has it";
}

TEST_F(MediaLayerPlayer, AnObserverHearsOnlyChangesAfterItRegisteredAndTheInitialValueOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open(LoadedAsset()));
    // The notification queue held up while a player is made with its item and an observer comes:
    // the making's change is still queued, and is not this observer's to hear.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    MediaDispatchQueue::NotificationQueue().Async([released] { released.wait(); });
    const std::shared_ptr<AVPlayer> player = AVPlayer::initWithPlayerItem(m_Item);
    std::atomic<int> heard{0};
    player->addObserver("currentItem", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, &heard,
                        [&heard](const MediaChange&) { ++heard; });
    EXPECT_EQ(heard.load(), 1) << "the initial value, at once";
    release.set_value();
    DrainNotifications();
    EXPECT_EQ(heard.load(), 1);
    player->replaceCurrentItemWithPlayerItem(nullptr);
    DrainNotifications();
    EXPECT_EQ(heard.load(), 2) << "a change after it registered";
    player->removeObserver("currentItem", &heard);
}

TEST_F(MediaLayerPlayer, ADirectTrackPlaysOnTheLayersDeviceAtItsMixVolumeOnlyWhileTheDirectOutputIsOn)
{
    // SDL's disk driver stands for the machine's device: it writes what it plays into a file, in
    // real time, silence while nothing is queued.
    const std::string played = (*s_Folder / "played.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    const std::shared_ptr<AVURLAsset> asset = LoadedAsset();
    const std::vector<AVAssetTrack> audio = asset->tracksWithMediaType(AVMediaTypeAudio);
    ASSERT_EQ(audio.size(), 1u);
    const std::shared_ptr<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(audio[0]);
    input->setVolume(0.5f, kCMTimeZero);
    const std::shared_ptr<AVMutableAudioMix> mix = AVMutableAudioMix::audioMix();
    mix->setInputParameters({input});

    // Off (a headless run's default): the track is dropped and no device opens.
    ASSERT_FALSE(IsMediaDirectAudioOutputEnabled());
    ASSERT_NO_FATAL_FAILURE(Open(asset));
    m_Item->setAudioMix(mix);
    m_Player->play();
    m_Clock->Advance(0.2);
    MediaPlayerClock::Get().Sync();
    EXPECT_FALSE(std::filesystem::exists(played));
    m_Player.reset();
    m_Item.reset();

    SetMediaDirectAudioOutput(true);
    ASSERT_NO_FATAL_FAILURE(Open(asset));
    m_Item->setAudioMix(mix);
    m_Player->play();
    for (int i = 0; i < 24; ++i)
    {
        m_Clock->Advance(1024.0 / 48000.0);
        MediaPlayerClock::Get().Sync();
    }
    SetMediaDirectAudioOutput(false);
    // Half a second of the clip has been queued: wait (in real time, as the device plays) until
    // the file holds it after the silence the device began with. The device plays exact silence
    // whenever its queue runs dry, which a loaded machine's decoding may let happen between two
    // slices: those gaps (runs of 16 or more zeros; the tone has none) are no part of the clip.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kPatience;
    std::vector<float> heard;
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(played, error);
        if (!error && size >= sizeof(float) * 48000)
        {
            FILE* file = fopen(played.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            std::vector<float> samples(size_t(size / sizeof(float)));
            samples.resize(fread(samples.data(), sizeof(float), samples.size(), file));
            fclose(file);
            size_t firstLoud = 0;
            while (firstLoud < samples.size() && std::fabs(samples[firstLoud]) < 1e-4f)
                ++firstLoud;
            heard.clear();
            for (size_t i = firstLoud; i < samples.size();)
            {
                size_t zeros = 0;
                while (i + zeros < samples.size() && samples[i + zeros] == 0.0f)
                    ++zeros;
                if (zeros < 16)
                    heard.insert(heard.end(), samples.begin() + long(i), samples.begin() + long(i + std::max<size_t>(zeros, 1)));
                i += std::max<size_t>(zeros, 1);
            }
            if (heard.size() >= 24000)
                break;
        }
        std::this_thread::yield();
    }
    m_Player.reset();
    m_Item.reset();
    ASSERT_GE(heard.size(), 24000u) << "the half second was played";
    const TestClipDescription clip;
    float loudest = 0.0f;
    float largest = 0.0f;
    for (size_t i = 0; i < 24000; ++i)
    {
        loudest = std::max(loudest, std::fabs(heard[i]));
        largest = std::max(largest, std::fabs(heard[i] - 0.5f * TestClipToneSample(clip, int64_t(i) + 1)));
    }
    EXPECT_NEAR(loudest, 0.25f, 0.01f) << "the tone at the mix's volume";
    EXPECT_LT(largest, 0.05f) << "the clip's own samples, in order";
}
