/*
 * Drives the video player over a generated clip: loading, playing to a view, seeking, reaching the
 * end, fetching frames as textures, and failing. Loading and seeking finish later, so the tests
 * wait with PumpUntil while events reach PlayerEvents, and a play call is accepted only after the
 * ready event. Media time comes from a clock that moves only when a test advances it, which makes
 * frame choice and the end of the clip repeatable. The last test draws the fetched texture on a
 * Mesa device and compares its pixels with the pictures the clip was made from.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include "Classes/Zelko/VideoPlayer.h"
#include "Classes/Zelko/VideoPlayerView.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Media/NSError.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Platform/Media/Tests/MediaTestPump.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Threading/Thread.h"

using namespace mediasw;

namespace
{
// Counts events instead of setting flags, so one delivered twice makes a test fail.
struct PlayerEvents : VideoPlayerDelegate
{
    int ready = 0;
    int finished = 0;
    int errors = 0;
    bool lastErrorHadObject = false;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const std::shared_ptr<NSError>& error) override
    {
        ++errors;
        lastErrorHadObject = error != nullptr;
    }
};

// A one-second clip of ten 64 x 48 pictures, a manual media clock at 50 s, a player telling
// events; the test thread is the main thread, whose queue the pump drains.
class VideoPlayerTest : public ::testing::Test
{
protected:
    // Encoding and decoding the clip happens once for each suite; its tests share the folder and
    // the decoded pictures.
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder("video-player");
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
        // The clock starts away from zero and is installed before the player is created.
        m_Clock->Set(50.0);
        SetMediaTimeSource(m_Clock);
        m_Player.reset(new VideoPlayer());
        // The player is given the address of m_Events. m_Player is declared after it and reset in
        // TearDown, so the player goes first.
        m_Player->setDelegate(&m_Events);
    }
    void TearDown() override
    {
        // The player goes first, then what is still waiting on the main queue, then the media
        // threads; the clock is taken away only when none of them is left to read it.
        m_Player.reset();
        ClearMainThreadQueue();
        // An item whose decoder callback held it last is released on the layer's notification
        // queue: the queues run what they hold and stop here, so no item outlives its test (nor
        // the program, whose leak check would find it).
        MediaLayerStopThreads();
        SetMediaTimeSource(nullptr);
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return PumpMediaUntil(done, [] { DrainMainThreadQueue(); });
    }
    bool LoadReady(const std::shared_ptr<NSURL>& url)
    {
        // The wait also ends on an error, so a failed load returns false without waiting any
        // longer. Exactly one ready event is required. Both counters must be zero on entry: an old
        // error would end the wait at once.
        return m_Player->loadVideo(url) && PumpUntil([this] { return m_Events.ready > 0 || m_Events.errors > 0; }) && m_Events.ready == 1;
    }
    static std::shared_ptr<NSURL> ClipURL() { return NSURL::fileURLWithPath(s_Folder->PathOf("clip.mkv")); }

    static TemporaryFolder* s_Folder;
    static std::vector<std::vector<uint8_t>>* s_Decoded;
    std::shared_ptr<ManualMediaTimeSource> m_Clock;
    PlayerEvents m_Events;
    std::unique_ptr<VideoPlayer> m_Player;
};
TemporaryFolder* VideoPlayerTest::s_Folder;
std::vector<std::vector<uint8_t>>* VideoPlayerTest::s_Decoded;

// A suite name of its own for tests that need a GL device. The suite setup runs again for it, with
// a fresh folder and clip.
class VideoPlayerOnMesa : public VideoPlayerTest
{
};
}

TEST(VideoPlayerAspect, FillIsChosenOnlyWhenTheVideoIsAtMostAPixelNarrowerInAspect)
{
    struct Case
    {
        double videoW, videoH, screenW, screenH;
        bool fill;
    };
    // Scaled to the screen's height, 1920 x 1080 on 1334 x 750 is 1333.3 wide, less than a pixel
    // short, so it fills. On 1136 x 640 it would be 1137.8 wide, wider than the screen, so it does
    // not. 1024 x 768 gives 1000, which is 334 short. A zero in any dimension means no fill.
    const Case cases[] = {
        {1920, 1080, 1334, 750, true},  {1920, 1080, 1136, 640, false}, {1024, 768, 1334, 750, false}, {1334, 750, 1334, 750, true},
        {0, 1080, 1334, 750, false},    {1920, 0, 1334, 750, false},    {1920, 1080, 0, 750, false},   {1920, 1080, 1334, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(CGSize{c.videoW, c.videoH}, CGSize{c.screenW, c.screenH}), c.fill)
            << c.videoW << " x " << c.videoH << " on " << c.screenW << " x " << c.screenH;
    // Only the kind of URL decides: neither the file nor the web address has to exist.
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(NSURL::fileURLWithPath("/a/b.mkv")));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(NSURL::URLWithString("http://127.0.0.1/b.mkv")));
}

TEST_F(VideoPlayerTest, AFileBecomesReadyOncePlaysToAViewSeeksToWholeSecondsAndTellsItsEnd)
{
    EXPECT_EQ(m_Player->durationSeconds(), 0.0f);
    VideoPlayerView view;
    EXPECT_FALSE(m_Player->playToView(&view)) << "no play form before readiness";
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_FALSE(m_Player->playVideoPlayer());
    EXPECT_FALSE(m_Player->setAudioVolume(0.5f));
    ASSERT_TRUE(LoadReady(ClipURL()));
    EXPECT_EQ(m_Player->player()->rate(), 0.0f) << "nothing started the player before";
    EXPECT_TRUE(m_Player->readyToPlay());
    EXPECT_EQ(m_Player->videoSize().width, 64.0);
    EXPECT_EQ(m_Player->videoSize().height, 48.0);
    EXPECT_NEAR(m_Player->durationSeconds(), 1.0f, 0.01f);
    EXPECT_TRUE(m_Player->setAudioVolume(0.5f));
    // Setting the volume has given the item an audio mix; before readiness the same call was
    // refused.
    ASSERT_TRUE(m_Player->player()->currentItem()->audioMix());

    ASSERT_TRUE(m_Player->playToView(&view));
    EXPECT_EQ(view.player(), m_Player->player());
    EXPECT_TRUE(m_Player->isPlaying());
    m_Player->pause();
    EXPECT_FALSE(m_Player->isPlaying());
    m_Player->seekTo(0.7f);
    // A seek completes later, so the item's time is polled until it is exactly the target.
    ASSERT_TRUE(PumpUntil([this] { return CMTimeCompare(m_Player->player()->currentItem()->currentTime(), CMTimeMake(1, 1)) == 0; }))
        << "0.7 s at timescale 1 is the whole second 1";
    // This form takes the time as a fraction, so 7/10 is kept and not rounded to a second.
    m_Player->seekToTimestamp(CMTimeMake(7, 10));
    ASSERT_TRUE(PumpUntil([this] { return CMTimeCompare(m_Player->player()->currentItem()->currentTime(), CMTimeMake(7, 10)) == 0; }));
    m_Player->resume();
    EXPECT_TRUE(m_Player->isPlaying());
    // From 0.7 s this moves the media time to 1.2 s, past the end of the one-second clip.
    m_Clock->Advance(0.5);
    ASSERT_TRUE(PumpUntil([this] { return m_Events.finished > 0; }));
    EXPECT_EQ(m_Events.finished, 1);
    EXPECT_EQ(m_Events.errors, 0);
    EXPECT_EQ(m_Events.ready, 1);

    m_Player->unloadPlayer();
    EXPECT_FALSE(m_Player->readyToPlay());
    EXPECT_EQ(m_Player->player(), nullptr);
    EXPECT_EQ(m_Player->videoSize().width, 0.0);
    EXPECT_EQ(m_Player->durationSeconds(), 0.0f);
}

TEST_F(VideoPlayerTest, AMissingFileIsReportedAndAWebClipGivesNoTexture)
{
    {
        // The capture ends with this block, so the one further down counts only its own lines.
        LogCapture log;
        // Starting the load succeeds even for a missing file; the failure arrives later as an
        // error event.
        ASSERT_TRUE(m_Player->loadVideo(NSURL::fileURLWithPath(s_Folder->PathOf("missing.mkv"))));
        ASSERT_TRUE(PumpUntil([this] { return m_Events.errors > 0; }));
        EXPECT_EQ(log.CountLines("[prepareAsset]Error: "), 1);
        EXPECT_TRUE(m_Events.lastErrorHadObject);
        EXPECT_EQ(m_Events.ready, 0);
    }
    LoopbackPeer server;
    ASSERT_TRUE(server.Start({"/usr/bin/python3", ZELKO_MEDIA_CLIP_SERVER, s_Folder->Path()}, s_Folder->Path(), s_Folder->PathOf("server.log")));
    // The server picks its port and reports it, so the URL can only be built after this.
    const int port = server.ReadAcceptPort(10.0);
    ASSERT_GT(port, 0);
    // The error of the first half would otherwise end the wait in LoadReady at once and make it
    // return false.
    m_Events = PlayerEvents();
    ASSERT_TRUE(LoadReady(NSURL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/clip.mkv")));
    LogCapture log;
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_EQ(log.CountLines("[prepareReader]Error: non-file url. no video to texture."), 1);
    // No pumping is needed here: playToTexture reports the error before it returns.
    EXPECT_EQ(m_Events.errors, 1);
    EXPECT_FALSE(m_Events.lastErrorHadObject) << "a text error carries no error object";
    EXPECT_EQ(m_Player->player()->rate(), 0.0f);
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
    m_Player->unloadPlayer();
}

TEST_F(VideoPlayerTest, AMovieWithoutPicturesGivesNoTextureAndSaysSo)
{
    // A WAV file of a tenth of a second of silence: a clip the layer plays, with no video track.
    const uint32_t frames = 4800;
    // A 44-byte header and 4800 two-byte samples, 9644 bytes. The samples stay zero, which is the
    // silence; at 48000 a second they last 0.1 s.
    std::vector<uint8_t> wav(44 + frames * 2, 0);
    // Stores the low byte first, as WAV requires, whatever the host's byte order: 48000 (0xBB80)
    // becomes 80 BB 00 00.
    auto put32 = [&wav](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = uint8_t(value >> (8 * i));
    };
    memcpy(&wav[0], "RIFF", 4);
    // The RIFF size leaves out the first eight bytes, the tag and the size itself: 9644 - 8 =
    // 9636.
    put32(4, uint32_t(wav.size() - 8));
    memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Two 16-bit fields written as one value: the low half is the format, the high half the
    // channel count.
    put32(20, 1 | (1u << 16)); // PCM, one channel
    put32(24, 48000);
    // Bytes a second: 48000 frames of two bytes.
    put32(28, 48000 * 2);
    put32(32, 2 | (16u << 16)); // two bytes a frame, 16 bits
    memcpy(&wav[36], "data", 4);
    put32(40, frames * 2);
    const std::string path = s_Folder->Write("silence.wav", wav.data(), wav.size());
    ASSERT_TRUE(LoadReady(NSURL::fileURLWithPath(path)));
    // The clip is ready although it has no picture, so readiness alone does not promise a video
    // size.
    EXPECT_EQ(m_Player->videoSize().width, 0.0);
    LogCapture log;
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_EQ(log.CountLines("[prepareReader]Error: "), 1) << log.Text();
    EXPECT_EQ(m_Events.errors, 1);
    EXPECT_EQ(m_Player->player()->rate(), 0.0f);
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
}

TEST_F(VideoPlayerOnMesa, TheTextureOfTheFrameDueNowIsTheGeneratedPictureOfTheFirstFrameLaterThanTheClock)
{
    // The GL device has to exist before playToTexture and the frame fetches, which create
    // textures.
    MesaDevice mesa(kZelkoApiOpenGLES3, 1334, 750);
    ASSERT_NE(mesa.device, nullptr);
    ASSERT_TRUE(LoadReady(ClipURL()));
    ASSERT_TRUE(m_Player->playToTexture());
    m_Player->pause();
    // The same default description the clip was written from, so its size and pictures match the
    // file.
    const TestClipDescription clip;

    // The clock at t = 0.35 s: the first frame later than it is frame 4 (0.4 s).
    m_Player->seekToTimestamp(CMTimeMake(35, 100));
    ASSERT_TRUE(PumpUntil([this] { return CMTimeCompare(m_Player->player()->currentItem()->currentTime(), CMTimeMake(35, 100)) == 0; }));
    const uintptr_t handle = m_Player->curFrameTexture();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(m_Player->curFrameTexture(), handle) << "the clock did not move: the same texture, no sample read";
    EXPECT_EQ(m_Player->videoSize().width, 64.0);

    // Drawn one texel a pixel by the device's blitter into the 1334 x 750 target and read back.
    GfxDeviceGLES& device = *mesa;
    const TextureID id = device.CreateTextureID();
    // Gives the player's GL texture an id of the device, which is what the blitter takes.
    device.RegisterNativeTexture(id, GLuint(handle), kTexDim2D);
    GLESBlitter* blitter = device.GetBlitter();
    ASSERT_NE(blitter, nullptr);
    ZelkoSetMainDisplayAsRenderTarget();
    // The choice of render target is only pending until this call; the drawing and the read-back
    // need it in effect.
    device.GetFramebuffers().ApplyPending(true);
    // Source and target have the same size, so nothing is scaled or filtered into neighbouring
    // texels. The offset from the corner also shows that the position is respected.
    const GfxDisplayRect where = {100, 200, clip.width, clip.height};
    blitter->DrawToRectangle(device, clip.width, clip.height, id, 0, 0, clip.width, clip.height, where);
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows;
    ASSERT_TRUE(ZelkoReadSystemFramebufferGLES(&width, &height, rows));
    ASSERT_EQ(width, 1334);
    device.UnregisterNativeTexture(id);
    device.FreeTextureID(id);

    // The region's rows as GL stores them are the texture's rows, which are the picture's rows.
    auto differenceFrom = [&](const std::vector<uint8_t>& bgra) {
        // The result is the worst difference of any colour channel. The framebuffer is RGBA and
        // the pictures BGRA, so channel c is compared with byte 2 - c: red, c = 0, with byte 2.
        // Alpha is left out.
        int largest = 0;
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x)
            {
                // Rows are as long as the whole framebuffer, so the picture's first pixel is at
                // (200 * 1334 + 100) * 4.
                const uint8_t* drawn = &rows[(size_t(where.y + y) * size_t(width) + size_t(where.x + x)) * 4];
                const uint8_t* expected = &bgra[(size_t(y) * size_t(clip.width) + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(int(drawn[c]) - int(expected[2 - c])));
            }
        return largest;
    };
    // Measures what encoding and decoding alone did to frame 4, as the largest colour difference
    // between the generated and the decoded picture. The loss differs with the codec, so it is
    // measured here and not assumed.
    int decodeError = 0;
    const std::vector<uint8_t> generated = TestClipPicture(clip, 4);
    for (size_t i = 0; i < generated.size(); ++i)
        if (i % 4 != 3)
            decodeError = std::max(decodeError, std::abs(int(generated[i]) - int((*s_Decoded)[4][i])));
    // Two more levels for the rounding of the colour conversion and the drawing.
    const int tolerance = decodeError + 2;
    EXPECT_LE(differenceFrom(generated), tolerance);
    // The neighbouring frames must lie outside the tolerance, or the match with frame 4 would
    // prove nothing about which frame was chosen.
    EXPECT_GT(differenceFrom(TestClipPicture(clip, 3)), tolerance);
    EXPECT_GT(differenceFrom(TestClipPicture(clip, 5)), tolerance);

    // The clock moves on to 0.55 s: frame 6, a new texture.
    m_Player->seekToTimestamp(CMTimeMake(55, 100));
    ASSERT_TRUE(PumpUntil([this] { return CMTimeCompare(m_Player->player()->currentItem()->currentTime(), CMTimeMake(55, 100)) == 0; }));
    // Only a texture is asked for; its number could not prove it new, as GL may reuse a freed
    // name.
    EXPECT_NE(m_Player->curFrameTexture(), 0u);

    // After an audio-route change a paused texture-path player plays again at the next fetch.
    EXPECT_EQ(m_Player->player()->rate(), 0.0f);
    m_Player->audioRouteChanged();
    // Called for its effect: the fetch is what starts the player again, so the texture it returns
    // is not needed.
    m_Player->curFrameTexture();
    EXPECT_EQ(m_Player->player()->rate(), 1.0f);
    AudioRouteChangedFlag = 0; // the process's flag, for the next tests
    m_Player->unloadPlayer();
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
    // Checked last, so it covers the fetches, the drawing and the unloading.
    EXPECT_TRUE(mesa.log.Entries().empty());
}
