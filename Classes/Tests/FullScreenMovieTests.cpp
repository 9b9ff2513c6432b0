/*
 * Drives full-screen movies through both playback classes and checks that the engine pauses while
 * one plays and resumes when it ends, whether at the clip's end, by a touch, by dismissal or by a
 * direct finish. The fixture replaces the media clock with a manual one, and its pump drains the
 * main-thread queue while waiting for a condition. A table test covers the fitted and filled
 * rectangles. The last test runs the player as a child process and compares its captured frames
 * with the clip's decoded pictures.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include "Classes/UI/ZelkoViewController.h"
#include "Classes/Zelko/AVKitVideoPlayback.h"
#include "Classes/Zelko/FullScreenMovie.h"
#include "Classes/Zelko/MPVideoPlayback.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Platform/Media/Tests/MediaTestPump.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/PreferencesStore.h"
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Threading/Thread.h"

using namespace mediasw;

namespace
{
const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// A one-second clip, a manual media clock, the engine running (not paused) before and after.
class FullScreenMovie : public ::testing::Test
{
protected:
    // The clip is written once and shared by the fixture's tests, which only read it; each test
    // gets its own clock, preferences and build settings.
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder("full-screen-movie");
        std::string error;
        ASSERT_TRUE(WriteTestClip(TestClipDescription(), s_Folder->PathOf("clip.mkv"), &error)) << error;
    }
    static void TearDownTestSuite() { delete s_Folder; }
    void SetUp() override
    {
        // A pause saves the player's preferences (and any an earlier test left unsaved): into a
        // store of the test's own, gone with it, not the user's.
        m_Home = std::make_unique<TemporaryFolder>("movie-user");
        m_Preferences = std::make_unique<PreferencesStore>(core::string(m_Home->PathOf("preferences.txt").c_str()));
        SetStandardPreferences(m_Preferences.get());
        SetCurrentThreadAsMainThread();
        m_Clock = std::make_shared<ManualMediaTimeSource>();
        // Media time stands at 10 seconds until a test calls Advance, so how long a test waits
        // does not decide how far a movie has played.
        m_Clock->Set(10.0);
        SetMediaTimeSource(m_Clock);
        // The player's pause changes only with build settings loaded.
        m_Build = CreateObject<BuildSettings>();
        m_Build->Reset();
        SetManagerInTable(kBuildSettingsSlot, m_Build);
        // Comes after the preferences store and the build settings are in place, because changing
        // the pause relies on both.
        ZelkoPause(0);
    }
    void TearDown() override
    {
        // Movies are finished first, then the work they queued for the main thread is run, and
        // anything still queued after that is dropped so it cannot reach the next test.
        FinishFullScreenMovies();
        DrainMainThreadQueue();
        ClearMainThreadQueue();
        // The pause is lifted while the build settings are still in the manager table; the table
        // entry is then cleared before the object is deleted, so the table never points at a
        // deleted object.
        SetPlayerPause(kPlayerRunning, false);
        SetManagerInTable(kBuildSettingsSlot, nullptr);
        DeleteObject(m_Build);
        SetMediaTimeSource(nullptr);
        // The layer's threads end before the test's store goes, so none writes there afterwards.
        MediaLayerStopThreads();
        SetStandardPreferences(nullptr);
        // The store goes only after it stopped being the standard one, and before the folder that
        // holds its file.
        m_Preferences.reset();
        m_Home.reset();
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        // The drain step matters because the playback classes do part of their work on the
        // main-thread queue; a wait without it could miss the condition.
        return PumpMediaUntil(done, [] { DrainMainThreadQueue(); });
    }
    static std::string ClipPath() { return s_Folder->PathOf("clip.mkv"); }
    // An AVKit movie started and presented.
    AVKitVideoPlayback* StartAVKit(bool cancelOnTouch, bool showControls = false)
    {
        AVKitVideoPlayback::Current() = AVKitVideoPlayback::initAndPlay(NSURL::fileURLWithPath(ClipPath()), kBlack, showControls,
                                                                         AVLayerVideoGravityResizeAspect, cancelOnTouch);
        AVKitVideoPlayback* movie = AVKitVideoPlayback::Current().get();
        if (!PumpUntil([movie] { return movie->videoViewController() != nullptr && movie->videoViewController()->presented; }))
            return nullptr;
        return movie;
    }

    static TemporaryFolder* s_Folder;
    std::shared_ptr<ManualMediaTimeSource> m_Clock;
    BuildSettings* m_Build = nullptr;
    std::unique_ptr<TemporaryFolder> m_Home;
    std::unique_ptr<PreferencesStore> m_Preferences;
};
TemporaryFolder* FullScreenMovie::s_Folder;
}

TEST_F(FullScreenMovie, AnAVKitMoviePausesTheEngineShowsOnceReadyAndEndsAtItsEndResumingTheEngine)
{
    ASSERT_TRUE(ZelkoPlayFullScreenMovie(ClipPath().c_str(), kBlack, 0, 1, false));
    EXPECT_TRUE(IsFullScreenMoviePlaying());
    EXPECT_NE(ZelkoIsPaused(), 0) << "the engine pauses at the start";
    EXPECT_FALSE(ZelkoPlayFullScreenMovie(ClipPath().c_str(), kBlack, 0, 1, false)) << "one movie at a time";
    AVKitVideoPlayback* movie = AVKitVideoPlayback::Current().get();
    ASSERT_TRUE(PumpUntil([movie] { return movie->videoViewController() != nullptr && movie->videoViewController()->presented; }));
    EXPECT_EQ(GetFullScreenMovieScreen().view, &movie->videoViewController()->view);
    // The view shows the very player that the playback object controls, not a second one.
    EXPECT_EQ(movie->videoViewController()->view.player(), movie->videoPlayer()->player());
    EXPECT_TRUE(movie->videoPlayer()->isPlaying());
    EXPECT_TRUE(AVKitVideoPlayback::PrefersStatusBarHidden()) << "no controls: no status bar";
    // Moves the clock from 10.0 to 11.5, past the end of the one-second clip.
    m_Clock->Advance(1.5);
    // The condition asks the global state and not the movie pointer, because the movie may be
    // destroyed as soon as it ends.
    ASSERT_TRUE(PumpUntil([] { return !IsFullScreenMoviePlaying(); }));
    EXPECT_EQ(ZelkoIsPaused(), 0) << "the engine resumes at the end";
    EXPECT_EQ(GetFullScreenMovieScreen().view, nullptr);
    // With no movie left, the answer comes from the view controller's own preference again.
    EXPECT_EQ(AVKitVideoPlayback::PrefersStatusBarHidden(), ZelkoViewController::PrefersStatusBarHidden());
}

TEST_F(FullScreenMovie, ATapEndsAnAVKitMovieOnlyWithCancelOnTouchAndFinishTwiceResumesOnlyAPausedEngine)
{
    AVKitVideoPlayback* movie = StartAVKit(false, true);
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(AVKitVideoPlayback::PrefersStatusBarHidden()) << "controls shown: the status bar too";
    UICancelGestureRecognizer tap([](UICancelGestureRecognizer&) {});
    tap.touchesBegan();
    movie->handleTap(tap);
    EXPECT_TRUE(IsFullScreenMoviePlaying()) << "no cancel on touch: the tap changes nothing";
    // The touch is delivered in any case, as the left operand; the check fails only if the touch
    // was taken and also ended the movie, so the return value alone decides nothing.
    EXPECT_FALSE(FullScreenMovieTouchBegan() && !IsFullScreenMoviePlaying());
    EXPECT_TRUE(IsFullScreenMoviePlaying());

    // This copy keeps the object alive once finish has cleared the current movie; the repeated
    // calls below would otherwise use a destroyed object.
    const std::shared_ptr<AVKitVideoPlayback> keep = AVKitVideoPlayback::Current();
    keep->finish();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_EQ(ZelkoIsPaused(), 0);
    // Pausing by hand after the movie ended tells the two cases apart: the second finish finds a
    // paused engine and resumes it, the third finds it running and leaves it so.
    ZelkoPause(1);
    keep->finish();
    EXPECT_EQ(ZelkoIsPaused(), 0) << "a second finish still resumes a paused engine";
    keep->finish();
    EXPECT_EQ(ZelkoIsPaused(), 0);
    EXPECT_EQ(keep->videoPlayer(), nullptr);

    movie = StartAVKit(true);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(GetFullScreenMovieScreen().recognizer, nullptr);
    EXPECT_TRUE(FullScreenMovieTouchBegan());
    EXPECT_FALSE(IsFullScreenMoviePlaying()) << "the first touch ends a movie that ends on a touch";
    EXPECT_EQ(ZelkoIsPaused(), 0);
}

TEST_F(FullScreenMovie, DismissalEndsTheMovieWithNoAnimationAndTryResumePlaysAPausedPlayer)
{
    AVKitVideoPlayback* movie = StartAVKit(false);
    ASSERT_NE(movie, nullptr);
    movie->videoPlayer()->pause();
    EXPECT_FALSE(movie->videoPlayer()->isPlaying());
    TryResumeFullScreenMovie();
    EXPECT_TRUE(movie->videoPlayer()->isPlaying());
    // Dismissal is matched by the controller's address, so a controller the movie does not own
    // must leave it playing.
    AVPlayerViewController other;
    EXPECT_EQ(movie->animationControllerForDismissedController(&other), nullptr);
    EXPECT_TRUE(IsFullScreenMoviePlaying()) << "another controller's dismissal is not this movie's";
    EXPECT_EQ(movie->animationControllerForDismissedController(movie->videoViewController()), nullptr);
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    // No movie is left here; the call has no result to check and must simply do nothing harmful.
    TryResumeFullScreenMovie();
}

TEST_F(FullScreenMovie, AMediaPlayerMovieShowsAtOnceSwitchesAMatchingAspectToFillAndEndsOnATap)
{
    ShellView& root = GetShellMainView();
    // A copy of the whole view, so the size forced on the shared root view can be put back below.
    const ShellView saved = root;
    root.width = 64.0f;
    root.height = 48.0f;
    MPVideoPlayback::Current() = MPVideoPlayback::initAndPlay(NSURL::fileURLWithPath(ClipPath()), kBlack, 0, 1, true);
    MPVideoPlayback* movie = MPVideoPlayback::Current().get();
    EXPECT_NE(ZelkoIsPaused(), 0);
    ASSERT_TRUE(PumpUntil([movie] { return movie->moviePlayer() != nullptr; }));
    EXPECT_EQ(GetFullScreenMovieScreen().view, &movie->moviePlayer()->view) << "the view shows before the movie is ready";
    EXPECT_FALSE(GetFullScreenMovieScreen().aspectFill);
    // Fill is chosen only once the movie is playing, which is why aspectFill is still false above.
    // The clip and the screen then have the same 4:3 shape, so filling cuts nothing off.
    ASSERT_TRUE(PumpUntil([movie] { return movie->moviePlayer()->player.isPlaying(); }));
    EXPECT_EQ(movie->moviePlayer()->scalingMode, 2) << "64 x 48 on a 64 x 48 screen: aspect fill";
    EXPECT_TRUE(GetFullScreenMovieScreen().aspectFill);
    root = saved;
    EXPECT_TRUE(FullScreenMovieTouchBegan());
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_EQ(ZelkoIsPaused(), 0);
}

TEST(FullScreenMovieRectangle, FitLeavesBarsAndFillCoversTheScreen)
{
    struct Case
    {
        double w, h;
        int screenW, screenH;
        bool fill;
        int rect[4];
    };
    // Each rectangle is left, top, width, height. Fitting 64 x 48 takes the smaller scale, 750 /
    // 48 = 15.625, giving 1000 x 750 with (1334 - 1000) / 2 = 167 on the left. Filling takes 1334
    // / 64 = 20.84, giving a height of 1000.5, rounded to 1001, and a top of -125.25, rounded to
    // -125. A zero width has no aspect, so the whole screen is used.
    const Case cases[] = {
        {64, 48, 1334, 750, false, {167, 0, 1000, 750}},
        {64, 48, 1334, 750, true, {0, -125, 1334, 1001}},
        {1920, 1080, 1334, 750, false, {0, 0, 1333, 750}},
        {0, 48, 1334, 750, false, {0, 0, 1334, 750}},
    };
    for (const Case& c : cases)
    {
        int rect[4];
        FullScreenMovieRectangle(CGSize{c.w, c.h}, c.screenW, c.screenH, c.fill, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rect[i], c.rect[i]) << c.w << " x " << c.h << " fill " << c.fill << " [" << i << "]";
    }
}

// The player headless on Mesa with the game's data: the events start a one-second clip at frame
// 150 on the title menu. The engine pauses while the clip shows aspect-fitted between black bars
// (64 x 48 on 1334 x 750: 1000 x 750 from x = 167), its pictures moving on with the frame clock;
// once the clip ended the engine resumes and the menu is back by frame 195.
TEST(FullScreenMovieProcess, AMovieStartedOnTheTitleMenuShowsFittedInBlackBarsAndTheMenuComesBack)
{
    std::string folder = ZELKO_PLAYER_PATH;
    // Cuts the file name off the player's path; the child is started in that folder as
    // ./ZelkoPlayer.
    folder.erase(folder.rfind('/'));
    TemporaryFolder work("movie-run");
    const TestClipDescription clip;
    std::string error;
    ASSERT_TRUE(WriteTestClip(clip, work.PathOf("clip.mkv"), &error)) << error;
    std::vector<std::vector<uint8_t>> decoded;
    ASSERT_TRUE(DecodeTestClipPictures(work.PathOf("clip.mkv"), &decoded, &error)) << error;
    {
        // The inner block closes the stream, so the event line is on disk before the child process
        // reads it.
        std::ofstream events(work.PathOf("movie.events"));
        events << "150 movie clip.mkv\n";
    }
    TemporaryFolder home("movie-home");
    TemporaryFolder captures("movie-frames");
    const ChildRun run = RunWithOwnUserFolders(folder, home.Path(),
                                               "./ZelkoPlayer -no-frame-pacing -input-events " + work.PathOf("movie.events") +
                                                   " -frame-count 196 -capture-frames " + captures.Path() + " -capture-frame-list 155,165,195");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    RGBAImage frames[3];
    const char* names[3] = {"frame-00155.png", "frame-00165.png", "frame-00195.png"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReadPNG(captures.PathOf(names[i]), &frames[i])) << names[i] << "\n" << run.output;

    // The picture's texels at their centres on the screen (15.625 pixels a texel, rows top first),
    // each read at the pixel nearest it: half a pixel off a texel's centre the filter takes at most
    // 1/31.25 of a neighbour, so a shown picture is within 255 / 31.25 + 2 of the decoded one, and
    // any other picture of the clip (the blocks move and the frame number changes) is farther.
    const int tolerance = int(255 / 31.25) + 2;
    auto pictureIndex = [&](const RGBAImage& frame, int* largestBar) {
        *largestBar = 0;
        // Samples every seventh row at three columns left of the picture, which starts at x = 167,
        // and three right of it, which ends at x = 1167. The brightest channel found is returned,
        // so 0 means black bars.
        for (int y = 0; y < frame.height; y += 7)
            for (int x : {0, 80, 160, 1174, 1250, 1333})
                for (int c = 0; c < 3; ++c)
                    *largestBar = std::max(*largestBar, int(frame.At(x, y)[c]));
        int matches = 0;
        int match = -1;
        for (size_t i = 0; i < decoded.size(); ++i)
        {
            int largest = 0;
            for (int ty = 0; ty < clip.height; ++ty)
                for (int tx = 0; tx < clip.width; ++tx)
                {
                    // For tx = 0 the centre is 0.5 * 15.625 - 0.5 = 7.31, so x is 167 + 7 = 174;
                    // for tx = 63 it is 991.69, so x is 1159, still inside the picture.
                    const int x = 167 + int(std::lround((tx + 0.5) * 15.625 - 0.5));
                    const int y = int(std::lround((ty + 0.5) * 15.625 - 0.5));
                    const uint8_t* shown = frame.At(x, y);
                    const uint8_t* expected = &decoded[i][(size_t(ty) * clip.width + tx) * 4];
                    // The decoded pictures hold their colour channels in the opposite order to the
                    // PNG, hence 2 - c.
                    for (int c = 0; c < 3; ++c)
                        largest = std::max(largest, std::abs(int(shown[c]) - int(expected[2 - c])));
                }
            if (largest <= tolerance)
                ++matches, match = int(i);
        }
        // Two matches are as useless as none: the frame must point to one picture for the
        // comparison of indices below to mean anything, so both give -1.
        return matches == 1 ? match : -1;
    };
    int bars155 = 0;
    int bars165 = 0;
    const int shown155 = pictureIndex(frames[0], &bars155);
    const int shown165 = pictureIndex(frames[1], &bars165);
    EXPECT_EQ(bars155, 0) << "black bars beside the fitted picture";
    EXPECT_EQ(bars165, 0);
    EXPECT_GE(shown155, 0) << "frame 155 shows one of the clip's pictures, and only that one";
    EXPECT_GT(shown165, shown155) << "the pictures move on with the frame clock";
    // Ten frames at 30 per second are a third of the clip's second: three or four of its pictures.
    EXPECT_GE(shown165 - shown155, 2);
    EXPECT_LE(shown165 - shown155, 4);
    // At x = 2 this pixel lies where the left bar was, so it would be black if the movie were
    // still showing.
    const uint8_t* corner = frames[2].At(2, frames[2].height - 3);
    EXPECT_TRUE(corner[0] == 49 && corner[1] == 77 && corner[2] == 121) << int(corner[0]) << ", " << int(corner[1]) << ", " << int(corner[2]);
}
