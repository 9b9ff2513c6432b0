/*
 * Drives the media loader through a real playback object against small clips written to disk, with
 * a hand-set clock as the only source of media time. A test opens a clip, flushes the loader's
 * queue until a callback has been counted or a seek has landed, then reads the state back through
 * the loader's getters. Clock moves and queue flushes are separate steps, so a test first moves
 * the clock and then flushes for whatever that move set off. Derived fixtures add clips embedded
 * in larger files, served through the loader's own URL scheme, and audio tracks sent along
 * different routes. Pictures are checked by comparing them with the clip's decoded frames.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <thread>
#include "Classes/Zelko/AVFoundationMediaLoader.h"
#include "Classes/Zelko/AVFoundationVideoPlayback.h"
#include "Classes/Zelko/VideoReadBufferPool.h"
#include "Platform/Media/AVAssetResourceLoadingRequest.h"
#include "Platform/Media/MediaDemuxer.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Platform/Media/AVMutableAudioMix.h"
#include "Platform/Media/AVMutableComposition.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Platform/Media/Tests/MediaTestPump.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Threading/Thread.h"

using namespace mediasw;

namespace
{
// The loader's callbacks as counts and texts.
struct LoaderEvents
{
    // Counters rather than flags, so that a callback that fires twice fails a test that expects
    // exactly one.
    int ready = 0;
    int reachedEnd = 0;
    int seekCompleted = 0;
    std::vector<std::string> errors;

    // Each callback gets back the target given at registration and casts it unchecked, so the
    // pointer registered with these functions must be that of a LoaderEvents which outlives the
    // loader.
    static void OnError(void* target, const core::string& message) { static_cast<LoaderEvents*>(target)->errors.emplace_back(message.c_str()); }
    static void OnReady(void* target) { ++static_cast<LoaderEvents*>(target)->ready; }
    static void OnReachedEnd(void* target) { ++static_cast<LoaderEvents*>(target)->reachedEnd; }
    static void OnSeekCompleted(void* target) { ++static_cast<LoaderEvents*>(target)->seekCompleted; }
};

// A one-second clip of ten 64 x 48 pictures with a tone, a manual media clock, and a playback
// whose loader reports into events; the test thread is the main thread.
class MediaLoaderTest : public ::testing::Test
{
protected:
    // Runs once for each suite built on this fixture, derived ones included, so every suite has a
    // folder and a decoded clip of its own. Tests of one suite share that folder, so a test that
    // writes a file there uses a name of its own and leaves clip.mkv alone.
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder("media-loader");
        std::string error;
        ASSERT_TRUE(WriteTestClip(TestClipDescription(), s_Folder->PathOf("clip.mkv"), &error)) << error;
        s_Decoded = new std::vector<std::vector<uint8_t>>();
        ASSERT_TRUE(DecodeTestClipPictures(s_Folder->PathOf("clip.mkv"), s_Decoded, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_Decoded;
        delete s_Folder;
    }
    void SetUp() override
    {
        SetCurrentThreadAsMainThread();
        m_Clock = std::make_shared<ManualMediaTimeSource>();
        // Starting at 50 and not at 0 keeps host time and clip time apart: an item time that
        // wrongly carried the clock's value would miss the expected values by 50 seconds.
        m_Clock->Set(50.0);
        SetMediaTimeSource(m_Clock);
        MakePlayback(false);
    }
    void TearDown() override
    {
        // The playback goes first, while its clock is still installed and m_Events is still alive.
        // Left to the destructor, m_Events would go before m_Playback, because members are
        // destroyed in reverse order of declaration, and the loader holds a pointer to it.
        m_Playback.reset();
        SetMediaTimeSource(nullptr);
    }

    // Replaces the playback with a fresh one. The old one is destroyed before the events are
    // cleared, so nothing it reports on its way out is counted for the new one. SetUp has already
    // called this with false, so a test that wants split alpha calls it again before opening a
    // clip.
    void MakePlayback(bool splitAlpha)
    {
        m_Playback.reset();
        m_Events = LoaderEvents();
        m_Playback.reset(new AVFoundationVideoPlayback(splitAlpha));
        Loader().SetErrorCallback(&LoaderEvents::OnError, &m_Events);
        Loader().SetReadyCallback(&LoaderEvents::OnReady, &m_Events);
        Loader().SetReachedEndCallback(&LoaderEvents::OnReachedEnd, &m_Events);
    }

    AVFoundationMediaLoader& Loader() { return m_Playback->GetLoader(); }
    static std::string ClipPath() { return s_Folder->PathOf("clip.mkv"); }

    // Flushes the loader's queue while the layer answers, until done holds (false after a long
    // real-time wait, which only a broken loader reaches).
    bool PumpUntil(const std::function<bool()>& done)
    {
        return PumpMediaUntil(done, [this] { m_Playback->Update(); });
    }
    // Flushes until nothing the loader waits for is in flight: no pending seek or multiplier change.
    bool Settle()
    {
        // An invalid pending seek time means that no seek is under way. Seeks and multiplier
        // changes finish only while the queue is flushed, so tests settle before they read a time
        // that depends on one.
        return PumpUntil([this] { return !CMTimeIsValid(Loader().GetPendingSeekTime()) && !Loader().IsChangingCompositionRateMultiplier(); });
    }
    bool OpenReady(const std::string& url)
    {
        // The wait ends on an error too, so a clip that fails to open gives false at once instead
        // of running into the long timeout. The count must be exactly 1: a second successful
        // opening on the same playback would make it 2 and give false, since only MakePlayback
        // clears the events.
        return Loader().OpenWithURL(core::string(url.c_str())) && PumpUntil([this] { return m_Events.ready > 0 || !m_Events.errors.empty(); }) &&
               m_Events.ready == 1;
    }

    // The index of the decoded picture that the buffer equals within 2, -1 for none.
    static int PictureIndex(const CVPixelBuffer& pixels) { return MatchingPictureIndex(pixels, *s_Decoded, 2); }

    static TemporaryFolder* s_Folder;
    static std::vector<std::vector<uint8_t>>* s_Decoded;
    std::shared_ptr<ManualMediaTimeSource> m_Clock;
    std::unique_ptr<AVFoundationVideoPlayback> m_Playback;
    LoaderEvents m_Events;
};
TemporaryFolder* MediaLoaderTest::s_Folder;
std::vector<std::vector<uint8_t>>* MediaLoaderTest::s_Decoded;

// Adds nothing to the fixture; the separate class gives these tests a suite name, and with it a
// folder and a clip of their own.
class MediaLoaderOpening : public MediaLoaderTest
{
};
class MediaLoaderTiming : public MediaLoaderTest
{
};
}

TEST_F(MediaLoaderOpening, AFileClipBecomesReadyOnceWithItsTrackMeasurements)
{
    EXPECT_EQ(Loader().GetTimeScale(), 1000000000) << "neutral before measuring";
    EXPECT_EQ(Loader().GetWidth(), 0u);
    // The message looks before it indexes, because the opening can also fail by timeout, with no
    // error recorded.
    ASSERT_TRUE(OpenReady(ClipPath())) << (m_Events.errors.empty() ? "" : m_Events.errors[0]);
    // The refused call must leave the first clip untouched: the checks that follow still find the
    // loader ready, with that clip's size.
    EXPECT_FALSE(Loader().Open(NSURL::fileURLWithPath(ClipPath()))) << "an asset is already held";
    EXPECT_TRUE(Loader().IsReady());
    EXPECT_FALSE(Loader().IsPlaying());
    EXPECT_EQ(Loader().GetWidth(), 64u);
    EXPECT_EQ(Loader().GetHeight(), 48u);
    EXPECT_DOUBLE_EQ(Loader().GetFrameRate(), 10.0);
    // Ten pictures at 10 per second; the muxer rounds the track's end to its millisecond ticks.
    EXPECT_NEAR(Loader().GetDuration(), 1.0, 0.005);
    EXPECT_GT(Loader().GetTimeScale(), 0);
    EXPECT_EQ(Loader().GetPixelFormat(), 0);
    EXPECT_EQ(Loader().GetReadChunkSize(), AVFoundationMediaLoader::kMinimumReadChunk) << "the container gives no data rate";
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 1);
    ASSERT_TRUE(Loader().GetComposition());
    EXPECT_EQ(CMTimeCompare(Loader().GetComposition()->duration(), Loader().GetComposition()->SourceAsset()->duration()), 0) << "back at the clip's own speed";
    EXPECT_EQ(Loader().GetPlayerItem()->audioTimePitchAlgorithm(), AVAudioTimePitchAlgorithmTimeDomain);
    const std::shared_ptr<AVURLAsset> asset = std::static_pointer_cast<AVURLAsset>(Loader().GetComposition()->SourceAsset());
    EXPECT_EQ(asset->statusOfValueForKey("duration", nullptr), AVKeyValueStatusLoaded) << "a file loads three keys";
    EXPECT_TRUE(asset->prefersPreciseDuration());
    int enabledVideo = 0;
    // The comparison and the enabled flag combine to a bool that adds 0 or 1, so the sum is the
    // number of video tracks switched on.
    for (const std::shared_ptr<AVPlayerItemTrack>& track : Loader().GetPlayerItem()->tracks())
        enabledVideo += track->assetTrack.mediaType == AVMediaTypeVideo && track->enabled;
    EXPECT_EQ(enabledVideo, 1);
    ASSERT_TRUE(Loader().GetVideoOutput());
    // Holding the shared pointer keeps the first output alive, so a replacement could not reuse
    // its address and pass the equality check below.
    const std::shared_ptr<AVPlayerItemVideoOutput> output = Loader().GetVideoOutput();

    // Output is configured once: asked again, nothing changes.
    Loader().ConfigureOutput();
    // Time passes and the queue is flushed before the checks, so a second configuration that was
    // merely queued would show as a ready count of 2 or as another output.
    m_Clock->Advance(0.5);
    ASSERT_TRUE(PumpUntil([] { return true; }));
    EXPECT_EQ(m_Events.ready, 1);
    EXPECT_EQ(Loader().GetVideoOutput(), output);
    EXPECT_TRUE(m_Events.errors.empty());
}

// Same opening as for a file, but the clip comes from a small server process on the loopback. The
// duration key stays unloaded here, while a file loads it, and the seek shows that pictures can
// still be reached by time: at 10 pictures a second, 4/10 s is picture 4.
TEST_F(MediaLoaderOpening, AClipServedOverLoopbackHttpBecomesReadyWithTwoKeysAndPlays)
{
    LoopbackPeer server;
    ASSERT_TRUE(server.Start({ "/usr/bin/python3", ZELKO_MEDIA_CLIP_SERVER, s_Folder->Path() }, s_Folder->Path(), s_Folder->PathOf("server.log")));
    const int port = server.ReadAcceptPort(10.0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(OpenReady("http://127.0.0.1:" + std::to_string(port) + "/clip.mkv")) << (m_Events.errors.empty() ? "" : m_Events.errors[0]);
    const std::shared_ptr<AVURLAsset> asset = std::static_pointer_cast<AVURLAsset>(Loader().GetComposition()->SourceAsset());
    EXPECT_EQ(asset->statusOfValueForKey("duration", nullptr), AVKeyValueStatusUnknown) << "a web URL loads two keys";
    EXPECT_EQ(Loader().GetWidth(), 64u);
    EXPECT_DOUBLE_EQ(Loader().GetFrameRate(), 10.0);
    Loader().SeekTo(CMTimeMake(4, 10));
    ASSERT_TRUE(Settle());
    CMTime time = CMTimeMake(4, 10);
    const CVPixelBufferRef pixels = Loader().CopyPixelBufferForItemTime(&time);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(PictureIndex(*pixels), 4);
    // Closed by hand because the server is a local variable and ends with this body, before
    // TearDown destroys the playback.
    Loader().Close();
}

// The address has a capital scheme, and the error must repeat it exactly as given. One error is
// reported for the whole series of attempts, not one for each failed load, and no player item has
// been made by then.
TEST_F(MediaLoaderOpening, AWebURLLoadsTwoKeysAndFailingTracksAreRetriedFourTimes)
{
    LogCapture log;
    // Nothing answers on port 9 of the loopback: every load of "tracks" fails.
    const std::string url = "HTTPS://127.0.0.1:9/clip.mkv";
    ASSERT_TRUE(Loader().OpenWithURL(core::string(url.c_str())));
    ASSERT_TRUE(PumpUntil([this] { return !m_Events.errors.empty(); }));
    ASSERT_EQ(m_Events.errors.size(), 1u);
    EXPECT_EQ(m_Events.errors[0], "Player failed to load \"" + url + "\"");
    EXPECT_EQ(Loader().GetStatus(), 2);
    EXPECT_EQ(Loader().GetFailedLoadTracksAttempts(), 5) << "the first load and four retries";
    EXPECT_FALSE(Loader().GetPlayerItem());
}

TEST_F(MediaLoaderOpening, ASuccessfulLoadAfterFailedOnesResetsTheCount)
{
    const std::string later = s_Folder->PathOf("later.mkv");
    // Makes sure the first loads fail; removing a file that does not exist is no error.
    std::filesystem::remove(later);
    ASSERT_TRUE(Loader().OpenWithURL(core::string(later.c_str())));
    // The file appears after two failed loads. The loader gives up at the fifth, as the test above
    // shows, so attempts are left to find the clip, and the success must set the count back from 2
    // to 0.
    ASSERT_TRUE(PumpUntil([this] { return Loader().GetFailedLoadTracksAttempts() == 2; }));
    std::filesystem::copy_file(ClipPath(), later);
    ASSERT_TRUE(PumpUntil([this] { return m_Events.ready > 0 || !m_Events.errors.empty(); }));
    EXPECT_TRUE(m_Events.errors.empty());
    EXPECT_EQ(Loader().GetFailedLoadTracksAttempts(), 0);
    EXPECT_EQ(Loader().GetStatus(), 0);
}

// A backslash is an ordinary character in a POSIX file name, so the file here really has one in
// its name. Only that file exists, not slash.mkv in a folder called back, so the clip becomes
// ready only if the path is taken from the text before the replacement.
TEST_F(MediaLoaderOpening, ABackslashWarnsAndThePathComesFromTheTextBeforeItsReplacement)
{
    const std::string path = s_Folder->PathOf("back\\slash.mkv");
    std::filesystem::copy_file(ClipPath(), path, std::filesystem::copy_options::overwrite_existing);
    LogCapture log;
    ASSERT_TRUE(OpenReady(path));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n" + path + "\n");
    // Masked, so the check asks for this one bit and leaves the entry's other mode bits open.
    EXPECT_EQ(log.Entries()[0].mode & 0x200, 0x200);
}

TEST_F(MediaLoaderOpening, AFailedOpeningClosesAndSetsStatusTwo)
{
    EXPECT_FALSE(Loader().OpenWithURL(core::string()));
    // Moves the status off 2, so the 2 expected at the end must come from the second refused
    // opening and not from the empty URL above.
    Loader().SetStatus(7);
    EXPECT_EQ(Loader().GetStatus(), 7);
    EXPECT_TRUE(Loader().Open(NSURL::fileURLWithPath(ClipPath())));
    EXPECT_FALSE(Loader().OpenWithURL(core::string(ClipPath().c_str()))) << "an asset is held";
    EXPECT_EQ(Loader().GetStatus(), 2);
    EXPECT_FALSE(Loader().IsReady());
}

// Nothing moves the clock while the clip opens, so the opening itself uses up no media time. The
// player already runs at rate 1 when ready arrives, and a clock step of 0.3 s therefore puts the
// item at 0.3 s.
TEST_F(MediaLoaderOpening, APlayAskedBeforeReadyStartsOnceTheOutputIsConfigured)
{
    ASSERT_TRUE(Loader().OpenWithURL(core::string(ClipPath().c_str())));
    Loader().Play();
    EXPECT_TRUE(Loader().IsPlaying()) << "a pending play counts as playing";
    ASSERT_TRUE(PumpUntil([this] { return m_Events.ready > 0; }));
    EXPECT_EQ(Loader().GetPlayer()->rate(), 1.0f);
    m_Clock->Advance(0.3);
    EXPECT_TRUE(Settle());
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), 0.3, 1e-6);
}

// The size starts from the bytes of one frame, data rate divided by frame rate, and goes to the
// nearest power of two within 131072 to 16777216. For example 2000000 / 25 = 80000 would round to
// 65536, which the lower bound lifts to 131072; 3145728 lies exactly between 2097152 and 4194304
// and takes the larger. Input that gives no usable quotient takes the lower bound.
TEST(MediaLoaderOpeningChunk, TheReadChunkFollowsTheDataRateAndAFrameRateOfZeroReadsTheSmallest)
{
    struct Case
    {
        double dataRate;
        double frameRate;
        uint64_t chunk;
    };
    const Case cases[] = {
        { 2000000.0, 25.0, 131072 },                                     // 80000 lies nearer 65536
        { 2000000.0, 1.0, 2097152 },                                      // 2000000 lies nearer 2097152
        { 3145728.0, 1.0, 4194304 },                                      // a tie goes up
        { 1e12, 1.0, 16777216 },                                          // the largest
        { 2000000.0, 0.0, 131072 },                                       // no frame rate
        { std::numeric_limits<double>::infinity(), 25.0, 131072 },       // not finite
        { std::numeric_limits<double>::quiet_NaN(), 25.0, 131072 },
        { 0.0, 30.0, 131072 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AVFoundationMediaLoader::ReadChunkSizeFor(c.dataRate, c.frameRate), c.chunk) << c.dataRate << " / " << c.frameRate;
}

// Dividing multiplies the timescale and keeps the value: 8/10 by 4 becomes 8/40, which is 0.2 s
// with nothing rounded. A timescale has 32 bits, so 1000000000 times 8 does not fit and the result
// has to be reached another way; hence the tolerance there instead of an exact comparison.
// Division by zero follows the sign: 0 gives an invalid time, 3 positive infinity, -3 negative
// infinity, and an indefinite time stays indefinite.
TEST(MediaLoaderOpeningChunk, DivideTimeScalesTheTimescaleAndHandlesZero)
{
    EXPECT_EQ(CMTimeCompare(AVFoundationMediaLoader::DivideTime(CMTimeMake(8, 10), 4), CMTimeMake(2, 10)), 0);
    EXPECT_EQ(AVFoundationMediaLoader::DivideTime(CMTimeMake(8, 10), 4).timescale, 40);
    const CMTime overflow = AVFoundationMediaLoader::DivideTime(CMTimeMake(1000000000, 1000000000), 8);
    EXPECT_NEAR(CMTimeGetSeconds(overflow), 0.125, 1e-9) << "the timescale would overflow";
    EXPECT_FALSE(CMTimeIsValid(AVFoundationMediaLoader::DivideTime(kCMTimeZero, 0)));
    EXPECT_TRUE(CMTimeIsPositiveInfinity(AVFoundationMediaLoader::DivideTime(CMTimeMake(3, 1), 0)));
    EXPECT_TRUE(CMTimeIsNegativeInfinity(AVFoundationMediaLoader::DivideTime(CMTimeMake(-3, 1), 0)));
    EXPECT_TRUE(CMTimeIsIndefinite(AVFoundationMediaLoader::DivideTime(kCMTimeIndefinite, 0)));
}

// The playback rate is split into a whole multiplier, by which the composition is shortened, and a
// player rate, whose product is the rate asked for: 3 = 4 x 0.75. The multiplier depends on the
// one before it, so the steps only hold in this order.
TEST_F(MediaLoaderTiming, RatesChooseTheMultiplierAndThePlayerRate)
{
    ASSERT_TRUE(OpenReady(ClipPath()));
    Loader().SetPlaybackRate(0.0f);
    EXPECT_EQ(Loader().GetPlaybackRate(), 0.0f) << "paused: only stored";
    // Playing with a stored rate of 0 would stand still, so Play turns it into 1.
    Loader().Play();
    EXPECT_EQ(Loader().GetPlaybackRate(), 1.0f);
    EXPECT_EQ(Loader().GetPlayer()->rate(), 1.0f);
    ASSERT_TRUE(Settle());

    struct Step
    {
        float rate;
        int32_t multiplier;
        float playerRate;
    };
    // Up from 1 to 4, kept at 4 for 6 (not above twice 4), down to 2 for 2 (at most half of 4), up
    // to 8 for 6 from 2.
    const Step steps[] = { { 2.0f, 1, 2.0f }, { 3.0f, 4, 0.75f }, { 6.0f, 4, 1.5f }, { 2.0f, 2, 1.0f }, { 6.0f, 8, 0.75f } };
    const double clipSeconds = CMTimeGetSeconds(Loader().GetComposition()->SourceAsset()->duration());
    for (const Step& step : steps)
    {
        Loader().SetPlaybackRate(step.rate);
        EXPECT_EQ(Loader().GetCompositionRateMultiplier(), step.multiplier) << step.rate;
        EXPECT_EQ(Loader().GetPlayer()->rate(), step.playerRate) << step.rate;
        // The composition shrinks with the multiplier: a clip of about one second lasts about 0.25
        // s at multiplier 4.
        EXPECT_NEAR(CMTimeGetSeconds(Loader().GetComposition()->duration()), clipSeconds / step.multiplier, 1e-9) << step.rate;
        // A change of multiplier is still in flight after the call, so each step waits for it
        // before asking for the next.
        ASSERT_TRUE(Settle()) << step.rate;
    }
    const float before = Loader().GetPlaybackRate();
    Loader().SetPlaybackRate(std::numeric_limits<float>::infinity());
    Loader().SetPlaybackRate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Loader().GetPlaybackRate(), before) << "a rate that is not finite is refused";
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 8);
}

// Changing the rate also seeks, and the half second of tolerance lies on the side playback is
// heading for: earlier times for -1, later times for 1. The other side is zero.
TEST_F(MediaLoaderTiming, ABackwardRateSeeksWithTheToleranceBeforeAndAForwardOneWithTheToleranceAfter)
{
    ASSERT_TRUE(OpenReady(ClipPath()));
    Loader().Play();
    ASSERT_TRUE(Settle());
    const CMTime half = CMTimeMakeWithSeconds(0.5, Loader().GetTimeScale());
    struct Case
    {
        float rate;
        CMTime before;
        CMTime after;
    };
    const Case cases[] = { { -1.0f, half, kCMTimeZero }, { 1.0f, kCMTimeZero, half } };
    for (const Case& c : cases)
    {
        Loader().SetPlaybackRate(c.rate);
        // Preset to invalid, which equals neither zero nor half a second, so a tolerance the
        // player leaves unwritten fails the comparison.
        CMTime before = kCMTimeInvalid;
        CMTime after = kCMTimeInvalid;
        Loader().GetPlayer()->LastSeekTolerances(&before, &after);
        EXPECT_EQ(CMTimeCompare(before, c.before), 0) << c.rate;
        EXPECT_EQ(CMTimeCompare(after, c.after), 0) << c.rate;
        EXPECT_EQ(Loader().GetPlayer()->rate(), c.rate);
        ASSERT_TRUE(Settle());
    }
}

// Callers speak clip time while the player item runs in the shortened composition's time. At
// multiplier 4 a seek to 0.8 s puts the item at 0.2 s, and the pending seek and the current time
// are both given back as 0.8 s. Pausing keeps the multiplier, so the conversion still applies
// while paused.
TEST_F(MediaLoaderTiming, SeeksAtMultiplierFourAskForAQuarterAndTheTimeComesBackInClipTime)
{
    ASSERT_TRUE(OpenReady(ClipPath()));
    Loader().Play();
    Loader().SetPlaybackRate(3.0f);
    ASSERT_TRUE(Settle());
    Loader().Pause();
    ASSERT_EQ(Loader().GetCompositionRateMultiplier(), 4);
    Loader().SeekTo(CMTimeMake(8, 10));
    EXPECT_EQ(CMTimeCompare(Loader().GetPendingSeekTime(), CMTimeMake(8, 10)), 0);
    ASSERT_TRUE(Settle());
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetPlayerItem()->currentTime()), 0.2, 1e-9);
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), 0.8, 1e-9);

    CMTime time = CMTimeMake(8, 10);
    const CVPixelBufferRef pixels = Loader().CopyPixelBufferForItemTime(&time);
    EXPECT_NEAR(CMTimeGetSeconds(time), 0.2, 1e-9) << "the item time is written back";
    ASSERT_TRUE(pixels);
    EXPECT_EQ(PictureIndex(*pixels), 8);
    // A new variable is needed: the call above overwrote time with the item time 0.2, and passing
    // that in again would ask for clip time 0.2 instead of 0.8.
    CMTime again = CMTimeMake(8, 10);
    EXPECT_FALSE(Loader().CopyPixelBufferForItemTime(&again)) << "nothing new at the same time";
}

// The first seek proves that the callback works and brings the count to 1. The second is stopped
// before the queue is flushed, and settling afterwards gives a forgotten callback every chance to
// arrive, so a count still at 1 means it was dropped. Stop also leaves the clip at time zero.
TEST_F(MediaLoaderTiming, StopForgetsAPendingSeekCallback)
{
    ASSERT_TRUE(OpenReady(ClipPath()));
    Loader().SeekTo(CMTimeMake(5, 10), true, &LoaderEvents::OnSeekCompleted, &m_Events, kCMTimeZero, kCMTimeZero);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Events.seekCompleted, 1);
    Loader().SeekTo(CMTimeMake(7, 10), true, &LoaderEvents::OnSeekCompleted, &m_Events, kCMTimeZero, kCMTimeZero);
    Loader().Stop();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Events.seekCompleted, 1);
    EXPECT_FALSE(Loader().IsPlaying());
    EXPECT_EQ(CMTimeCompare(Loader().GetCurrentTime(), kCMTimeZero), 0);
}

// The picture holds colour and alpha side by side, so the reported width is half the stored one,
// 64 / 2 = 32, and the height is unchanged. Pixel format 1 is reported even before a clip is
// opened, where the plain playback reports 0 once its clip is ready.
TEST_F(MediaLoaderTiming, SplitAlphaHalvesTheWidthAndAlwaysHasAlpha)
{
    MakePlayback(true);
    EXPECT_EQ(Loader().GetPixelFormat(), 1);
    ASSERT_TRUE(OpenReady(ClipPath()));
    EXPECT_TRUE(Loader().HasSplitAlpha());
    EXPECT_EQ(Loader().GetWidth(), 32u);
    EXPECT_EQ(Loader().GetHeight(), 48u);
    EXPECT_EQ(Loader().GetPixelFormat(), 1);
}

// Plays past the end twice, first without a loop and then with one. Without a loop the time stops
// at the duration although the clock went on to 1.2 s, and playing ends.
TEST_F(MediaLoaderTiming, TheEndCallsBackAndALoopStartsAgainWhileSetLoopBeforeReadyIsIgnored)
{
    ASSERT_TRUE(Loader().OpenWithURL(core::string(ClipPath().c_str())));
    Loader().SetLoop(true);
    EXPECT_FALSE(Loader().GetLoop()) << "ignored before ready";
    ASSERT_TRUE(PumpUntil([this] { return m_Events.ready > 0; }));

    Loader().Play();
    m_Clock->Advance(1.2);
    ASSERT_TRUE(PumpUntil([this] { return m_Events.reachedEnd == 1; }));
    EXPECT_FALSE(Loader().IsPlaying());
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), Loader().GetDuration(), 1e-9);

    Loader().SetLoop(true);
    EXPECT_TRUE(Loader().GetLoop());
    EXPECT_EQ(Loader().GetPlayer()->actionAtItemEnd(), AVPlayerActionAtItemEndNone);
    // The first run left the clip at its end, so it has to be taken back to the start before the
    // loop can be played through.
    Loader().SeekTo(kCMTimeZero);
    ASSERT_TRUE(Settle());
    Loader().Play();
    m_Clock->Advance(1.1);
    ASSERT_TRUE(PumpUntil([this] { return m_Events.reachedEnd == 2; }));
    EXPECT_TRUE(Loader().IsPlaying()) << "a loop plays on";
    ASSERT_TRUE(Settle());
    // The clock ran about 0.1 s past the end, but that surplus is not carried into the next round:
    // once the seek has landed the time is exactly 0, and it counts on from there.
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), 0.0, 1e-9) << "sought back to the start";
    m_Clock->Advance(0.25);
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), 0.25, 1e-6);
}

namespace
{
// A trim timer that never ticks: the pool's classes hold what the test gave back.
void PoolTimerHoldsStill()
{
}
// Both entries do nothing. The object has static storage, so the address handed to the pool stays
// valid for as long as the program runs.
const VideoReadBufferPool::TrimTimer kPoolTimerStill = { &PoolTimerHoldsStill, &PoolTimerHoldsStill };

// Clips stored inside larger files, served through the private scheme.
class MediaLoaderPrivateScheme : public MediaLoaderTest
{
protected:
    // The data file: junk, the clip, junk; the clip's offset and size through the arguments.
    static std::string StoreInside(const TestClipDescription& clip, const std::string& name, uint64_t* offset, uint64_t* size)
    {
        // Writes the clip as a plain .mp4 file first, then a .data file of 1000 + size + 500 bytes
        // with the clip in the middle. The plain file stays, so a test can decode it for
        // comparison. The name always ends in .mp4, so callers set the clip's container to MP4
        // themselves. Without the offset a reader would meet 1000 bytes of 'j' where the
        // container's header belongs.
        std::string error;
        const std::string clipPath = s_Folder->PathOf(name + ".mp4");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a path.
        EXPECT_TRUE(WriteTestClip(clip, clipPath, &error)) << error;
        std::ifstream in(clipPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        *offset = 1000;
        *size = bytes.size();
        return s_Folder->Write(name + ".data", std::string(1000, 'j') + bytes + std::string(500, 'k'));
    }

    // Builds a request by hand, so a test can pass it straight to the loader with a chosen range
    // and look at the answers without a player in between.
    static std::shared_ptr<AVAssetResourceLoadingRequest> Ask(const char* url, bool information, int64_t offset, int64_t length)
    {
        return AVAssetResourceLoadingRequest::Make(NSURL::URLWithString(url), information, offset, length);
    }
};
}

TEST_F(MediaLoaderPrivateScheme, AClipStoredInsideALargerFileOpensThroughTheSchemeAndShowsItsPictures)
{
    TestClipDescription clip;
    clip.container = TestClipDescription::kMP4;
    uint64_t offset = 0;
    uint64_t size = 0;
    const std::string data = StoreInside(clip, "inside", &offset, &size);
    std::vector<std::vector<uint8_t>> decoded;
    std::string error;
    // This clip is encoded separately in another container, so its pictures are compared with a
    // decoding of its own and not with the suite's s_Decoded.
    ASSERT_TRUE(DecodeTestClipPictures(s_Folder->PathOf("inside.mp4"), &decoded, &error)) << error;

    EXPECT_FALSE(Loader().OpenWithFile(core::string(), 0, 0));
    ASSERT_TRUE(Loader().OpenWithFile(core::string(data.c_str()), offset, size));
    EXPECT_FALSE(Loader().OpenWithFile(core::string(data.c_str()), offset, size)) << "a provider is held";
    ASSERT_TRUE(PumpUntil([this] { return m_Events.ready > 0 || !m_Events.errors.empty(); }));
    // The text after the check is evaluated only when the check fails, which means that there is
    // an error to index.
    ASSERT_TRUE(m_Events.errors.empty()) << m_Events.errors[0];
    const std::shared_ptr<AVURLAsset> asset = std::static_pointer_cast<AVURLAsset>(Loader().GetComposition()->SourceAsset());
    EXPECT_EQ(asset->URL()->scheme(), "zelkovideo");
    EXPECT_EQ(asset->URL()->absoluteString().find("zelkovideo://"), 0u);
    EXPECT_EQ(Loader().GetWidth(), 64u);
    EXPECT_NEAR(Loader().GetDuration(), 1.0, 0.005);
    EXPECT_GE(Loader().GetReadChunkSize(), AVFoundationMediaLoader::kMinimumReadChunk);

    Loader().SeekTo(CMTimeMake(6, 10));
    ASSERT_TRUE(Settle());
    CMTime time = CMTimeMake(6, 10);
    const CVPixelBufferRef pixels = Loader().CopyPixelBufferForItemTime(&time);
    ASSERT_TRUE(pixels);
    EXPECT_LE(LargestPictureDifference(*pixels, decoded[6]), 2);
    Loader().Close();
    EXPECT_EQ(Loader().GetStatus(), 0);
    EXPECT_FALSE(Loader().IsReady());
}

TEST_F(MediaLoaderPrivateScheme, RequestsAreAnsweredInChunksUpToEightAndTheProbeReusesItsBuffer)
{
    const std::string data = s_Folder->PathOf("large.data");
    {
        std::ofstream out(data, std::ios::binary);
    }
    // Extending an empty file fills it with zeros, which gives 24 MiB without writing them.
    std::filesystem::resize_file(data, 24u << 20);
    // Empties the pool before the still timer goes in, so buffers from earlier tests cannot
    // disturb the counts below.
    VideoReadBufferPool::Destroy();
    VideoReadBufferPool::SetTrimTimer(&kPoolTimerStill);
    // Offset 0 and size 0 stand for the whole file; the content length of 24 MiB checked below
    // confirms it.
    ASSERT_TRUE(Loader().OpenWithFile(core::string(data.c_str()), 0, 0));
    // Zeros are no clip: once the layer has given up on them (after its retries) nothing else asks
    // the provider for bytes, and the requests below are the pool's only users.
    ASSERT_TRUE(PumpUntil([this] { return !m_Events.errors.empty(); }));

    // The two-byte probe with the content information: a class-0 buffer, reused for 100000 bytes.
    const std::shared_ptr<AVAssetResourceLoadingRequest> probe = Ask("zelkovideo:///clip", true, 0, 2);
    AVAssetResourceLoader resourceLoader;
    ASSERT_TRUE(Loader().shouldWaitForLoadingOfRequestedResource(resourceLoader, probe));
    EXPECT_TRUE(probe->WaitUntilFinished());
    EXPECT_EQ(probe->GetContentInformation().contentType, "public.mpeg-4");
    EXPECT_EQ(probe->GetContentInformation().contentLength, int64_t(24u << 20));
    EXPECT_TRUE(probe->GetContentInformation().byteRangeAccessSupported);
    std::vector<std::shared_ptr<NSData>> answers = probe->TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->length(), 2u);
    // Kept only to compare addresses; the buffer goes back to the pool when the answers are
    // dropped, so it must not be read through this pointer.
    const uint8_t* probeBuffer = answers[0]->bytes();
    const size_t pooledBefore = VideoReadBufferPool::GetPooledCountOfClass(0);
    // TakeAnswers has moved the data out of the request, so clearing this list drops the last
    // reference and the buffer returns to its class.
    answers.clear();
    EXPECT_EQ(VideoReadBufferPool::GetPooledCountOfClass(0), pooledBefore + 1) << "back in class 0";
    const std::shared_ptr<AVAssetResourceLoadingRequest> next = Ask("zelkovideo:///clip", false, 10, 100000);
    ASSERT_TRUE(Loader().shouldWaitForLoadingOfRequestedResource(resourceLoader, next));
    answers = next->TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    // The same address shows that the buffer of the two-byte probe was large enough for 100000
    // bytes and was taken from the pool again.
    EXPECT_EQ(answers[0]->bytes(), probeBuffer);
    answers.clear();

    struct Case
    {
        uint64_t chunk;
        int64_t length;
        size_t answers;
        size_t bytes;
    };
    // Each request gets a limited number of bytes and is then finished, even when it asked for
    // more: of 20 MiB, eight reads of 2 MiB deliver 16 and leave 4 unanswered. A chunk of 0 stands
    // for a rate not yet measured. The last case ends with a short read, 2 MiB and then 1 MiB.
    const Case cases[] = {
        { 2097152, 20 << 20, 8, 16 << 20 }, // eight reads of 2 MiB, then finished
        { 0, 20 << 20, 2, 8 << 20 },        // before measuring: 4 MiB reads, 8 MiB in all
        { 2097152, 3 << 20, 2, 3 << 20 },   // the rest after one whole chunk
    };
    for (const Case& c : cases)
    {
        Loader().SetReadChunkSize(c.chunk);
        const std::shared_ptr<AVAssetResourceLoadingRequest> request = Ask("zelkovideo:///clip", false, 0, c.length);
        ASSERT_TRUE(Loader().shouldWaitForLoadingOfRequestedResource(resourceLoader, request));
        EXPECT_TRUE(request->WaitUntilFinished());
        EXPECT_EQ(request->TakeAnswers().size(), c.answers) << c.chunk << " " << c.length;
        EXPECT_EQ(request->AnsweredBytes(), c.bytes) << c.chunk << " " << c.length;
    }

    // No bytes: finished without a read or a buffer; the scheme in capitals and reads past the end
    // are refused.
    const int32_t pooled = VideoReadBufferPool::GetPooledCount();
    const std::shared_ptr<AVAssetResourceLoadingRequest> empty = Ask("zelkovideo:///clip", false, 0, 0);
    ASSERT_TRUE(Loader().shouldWaitForLoadingOfRequestedResource(resourceLoader, empty));
    EXPECT_TRUE(empty->WaitUntilFinished());
    EXPECT_EQ(empty->AnsweredBytes(), 0u);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), pooled);
    EXPECT_TRUE(AVFoundationMediaLoader::SchemeSupported("zelkovideo"));
    EXPECT_FALSE(AVFoundationMediaLoader::SchemeSupported("ZELKOVIDEO"));
    EXPECT_FALSE(Loader().shouldWaitForLoadingOfRequestedResource(resourceLoader, Ask("ZELKOVIDEO:///clip", false, 0, 10)));
    // Valid offsets end at 24 MiB - 1, so a request starting exactly at the file's size is already
    // past the end.
    EXPECT_FALSE(Loader().shouldWaitForLoadingOfRequestedResource(resourceLoader, Ask("zelkovideo:///clip", false, int64_t(24u << 20), 10)));
    Loader().Close();
    VideoReadBufferPool::Destroy();
    VideoReadBufferPool::SetTrimTimer(nullptr);
}

TEST_F(MediaLoaderPrivateScheme, AClipWhoseReadsAreHeldBackStallsAndIsSoughtAgain)
{
    TestClipDescription clip;
    clip.container = TestClipDescription::kMP4;
    // Larger pictures and more of them make the file big enough that it cannot all have been read
    // by the time the test holds the reads back.
    clip.width = 640;
    clip.height = 480;
    clip.frameCount = 30;
    uint64_t offset = 0;
    uint64_t size = 0;
    const std::string data = StoreInside(clip, "stall", &offset, &size);
    ASSERT_GT(size, uint64_t(4 * MediaDemuxer::kRequestBytes)) << "the clip needs several reads";
    ASSERT_TRUE(Loader().OpenWithFile(core::string(data.c_str()), offset, size));
    ASSERT_TRUE(PumpUntil([this] { return m_Events.ready > 0 || !m_Events.errors.empty(); }));
    ASSERT_TRUE(m_Events.errors.empty()) << m_Events.errors[0];
    Loader().Play();
    ASSERT_TRUE(Settle());

    LogCapture log;
    const std::string stalled = "Video playback stalled at ";
    const auto stallPosted = [&log, &stalled] { return log.Text().find(stalled) != std::string::npos; };
    // Holding this lock keeps the provider from delivering bytes. No ASSERT may stand between here
    // and the unlock, since a failing one leaves the function at once and the lock would stay
    // taken during teardown.
    Loader().GetDataProviderLock().Lock();
    // The clock moves past what is decoded; the decoder, waiting for bytes, falls behind it.
    m_Clock->Advance(1.5);
    // The result is left unchecked here for that reason; the outcome is kept in a local and
    // asserted after the unlock.
    PumpUntil(stallPosted);
    const bool stalledOnce = stallPosted();
    // Read while the bytes are still held back, because once they flow the seek completes and its
    // pending time is cleared.
    const CMTime soughtTo = Loader().GetPendingSeekTime();
    Loader().GetDataProviderLock().Unlock();
    ASSERT_TRUE(stalledOnce);
    ASSERT_EQ(log.Entries().size(), 1u);
    const double at = CMTimeGetSeconds(soughtTo);
    EXPECT_EQ(log.Entries()[0].message, Format("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", at).c_str());
    EXPECT_EQ(log.Entries()[0].mode & 0x200, 0x200);
    EXPECT_GT(at, 0.0);
    EXPECT_LT(at, Loader().GetDuration());

    // Released, the seek lands and the clip plays on from where it stalled.
    ASSERT_TRUE(Settle());
    // The clock has not moved since the stall, so after the seek the time must be the one sought,
    // without the 1.5 s that ran ahead.
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), at, 1e-6);
    m_Clock->Advance(0.2);
    EXPECT_NEAR(CMTimeGetSeconds(Loader().GetCurrentTime()), at + 0.2, 1e-6);
    CMTime time = Loader().GetCurrentTime();
    EXPECT_TRUE(Loader().CopyPixelBufferForItemTime(&time));
}

namespace
{
// The clip's one audio track routed as the test asks: through the engine into a provider of its
// own (provider only), or left to the system (direct), or disabled.
class MediaLoaderAudio : public MediaLoaderTest
{
protected:
    enum Route { kRouted, kDirect, kDisabled };

    // Describes the audio track at index 0. It appends to the list, so a test calls it once, and
    // before opening the clip, when the loader sets up its tracks.
    void SetRoute(Route route)
    {
        VideoTrackOutput track;
        track.enabled = route != kDisabled;
        // Mind the names: directOutput is true for kRouted, the route through the engine into the
        // provider, and false for kDirect, which leaves the track to the system.
        track.directOutput = route == kRouted;
        m_Playback->GetTrackOutputs().push_back(track);
    }
    AudioSampleProvider* Provider() { return m_Playback->GetTrackSampleProvider(0).Get(); }
    // Moves the clock and waits until the clock thread has handed the passed slices to the taps.
    void Advance(double seconds)
    {
        // The clock moves before the Sync; the other way round Sync would return with no new
        // slices handed over.
        m_Clock->Advance(seconds);
        MediaPlayerClock::Get().Sync();
    }
};
}

// A route is configured although the clip has no audio track. The entry is simply left without
// effect, and questions about track 0 get neutral answers, 0 channels and an empty language code.
TEST_F(MediaLoaderAudio, AClipWithoutAudioSetsNoMix)
{
    TestClipDescription silent;
    silent.withAudio = false;
    std::string error;
    ASSERT_TRUE(WriteTestClip(silent, s_Folder->PathOf("silent.mkv"), &error)) << error;
    SetRoute(kRouted);
    ASSERT_TRUE(OpenReady(s_Folder->PathOf("silent.mkv")));
    EXPECT_EQ(Loader().GetNumAudioTracks(), 0);
    EXPECT_FALSE(Loader().GetPlayerItem()->audioMix());
    EXPECT_EQ(Loader().GetNumAudioChannels(0), 0);
    EXPECT_EQ(std::string(Loader().GetAudioLanguageCode(0).c_str()), "");
}

// The tap list still has an entry for the track, only an empty one, so indices keep matching the
// tracks. The channel count is also still known, because it belongs to the clip and not to the
// route.
TEST_F(MediaLoaderAudio, ADisabledTrackGetsNoTapAndIsSwitchedOff)
{
    SetRoute(kDisabled);
    ASSERT_TRUE(OpenReady(ClipPath()));
    EXPECT_EQ(Loader().GetNumAudioTracks(), 1);
    EXPECT_FALSE(Loader().GetAudioTaps()[0]);
    EXPECT_EQ(Loader().GetDirectAudioInfos().size(), 0u);
    for (const std::shared_ptr<AVPlayerItemTrack>& track : Loader().GetPlayerItem()->tracks())
    {
        if (track->assetTrack.mediaType == AVMediaTypeAudio)
        {
            EXPECT_FALSE(track->enabled);
        }
    }
    EXPECT_EQ(Loader().GetNumAudioChannels(0), 1);
}

// The volume asked for and the volume in the mix are kept apart. Muting puts 0 into the mix, a
// change to 0.25 while muted is only stored, and unmuting installs a new mix that carries the
// 0.25.
TEST_F(MediaLoaderAudio, ADirectTrackKeepsItsVolumeWhileMutedAndGetsItBackUnmuted)
{
    SetRoute(kDirect);
    ASSERT_TRUE(OpenReady(ClipPath()));
    EXPECT_FALSE(Loader().GetAudioTaps()[0]);
    ASSERT_EQ(Loader().GetDirectAudioInfos().size(), 1u);
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 1.0f);
    EXPECT_FALSE(Loader().GetDirectAudioMute(0));
    EXPECT_EQ(Loader().GetDirectAudioVolume(3), 0.0f) << "no such track";

    Loader().SetDirectAudioMute(true, 0);
    // Held so that the checks below can tell an untouched mix from a replaced one by its address.
    std::shared_ptr<AVMutableAudioMix> mix = Loader().GetPlayerItem()->audioMix();
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->inputParameters().size(), 1u);
    EXPECT_EQ(mix->inputParameters()[0]->volume(), 0.0f);
    Loader().SetDirectAudioVolume(0.25f, 0);
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix(), mix) << "muted: the mix is not touched";
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 0.25f);
    Loader().SetDirectAudioMute(false, 0);
    ASSERT_NE(Loader().GetPlayerItem()->audioMix(), mix);
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters()[0]->volume(), 0.25f);
    // The clip has no track 7: both calls are ignored, and the mute reads back as false.
    Loader().SetDirectAudioVolume(0.5f, 7);
    Loader().SetDirectAudioMute(true, 7);
    EXPECT_FALSE(Loader().GetDirectAudioMute(7));
}

TEST_F(MediaLoaderAudio, ARoutedTrackQueuesTheDeliveredSlicesAndASeekDiscardsTheBacklog)
{
    SetRoute(kRouted);
    ASSERT_TRUE(OpenReady(ClipPath()));
    ASSERT_TRUE(Loader().GetAudioTaps()[0]);
    ASSERT_TRUE(Provider());
    EXPECT_EQ(Provider()->GetChannelCount(), 1);
    EXPECT_EQ(Provider()->GetSampleRate(), 48000u);
    Loader().Play();
    ASSERT_TRUE(Settle());

    // Half a second passes 23 whole slices of 1024 frames.
    Advance(0.5);
    // 0.5 s at 48000 Hz is 24000 frames, or 23.4 slices; the part of a slice that has not fully
    // passed is not delivered.
    EXPECT_EQ(Provider()->GetBufferedFrames(), 23u * 1024u);
    std::vector<float> played(4096);
    Provider()->ConsumeSampleFrames(played.data(), played.size());
    float loudest = 0.0f;
    for (float sample : played)
        loudest = std::max(loudest, std::fabs(sample));
    EXPECT_NEAR(loudest, 0.5f, 0.05f) << "the tone's amplitude";

    // Taken before the seek, since the slices that follow add to the queue and would change the
    // number to compare with.
    const uint32_t buffered = Provider()->GetBufferedFrames();
    Loader().SeekTo(CMTimeMake(2, 10));
    ASSERT_TRUE(Settle());
    // The seek alone skips nothing: the backlog is marked for skipping when the first slice after
    // it arrives. 0.05 s is 2400 frames, enough for two whole slices.
    Advance(0.05);
    EXPECT_EQ(uint32_t(Provider()->GetPendingSkipFrames()), buffered) << "the slice after the seek drops what was queued";

    // Stopped: slices still come but queue nothing.
    const uint32_t before = Provider()->GetBufferedFrames();
    Loader().StopOutput();
    EXPECT_TRUE(Loader().IsTerminated());
    // 0.2 s is 9600 frames, so nine slices would have been queued if the output were still
    // running.
    Advance(0.2);
    EXPECT_EQ(Provider()->GetBufferedFrames(), before);
}
