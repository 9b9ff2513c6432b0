/*
 * Plays one movie through an MPMoviePlayerController while the engine is paused. The controller is
 * built one run-loop turn after initAndPlay; when its player is ready, the movie's properties are
 * filled in, checked and playback begins. The movie's end, an error, a failed check and a
 * completed tap all lead to finish, which takes everything down and resumes the engine. Because
 * finish can run inside the player's own callbacks, it leaves the freeing of the controller and of
 * this object to a later main-thread turn.
 */
#include "Classes/Zelko/MPVideoPlayback.h"
#include <cstring>
#include "Classes/Zelko/FullScreenMovie.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"

using namespace mediasw;

std::shared_ptr<MPVideoPlayback>& MPVideoPlayback::Current()
{
    static std::shared_ptr<MPVideoPlayback> current;
    return current;
}

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::initAndPlay(const std::shared_ptr<NSURL>& url, const float background[4], int64_t controlMode,
                                                              int64_t scalingMode, bool cancelOnTouch)
{
    std::shared_ptr<MPVideoPlayback> playback(new MPVideoPlayback());
    ZelkoPause(1);
    memcpy(playback->m_Background, background, sizeof(playback->m_Background));
    playback->m_ControlMode = controlMode;
    playback->m_ScalingMode = scalingMode;
    playback->m_CancelOnTouch = cancelOnTouch;
    // The listener is registered as a bare pointer, so it must be unregistered before this object
    // is gone; m_Listening tells finish that this is still to be done.
    ZelkoRegisterViewControllerListener(playback.get());
    playback->m_Listening = true;
    ScheduleFullScreenMovieBuild(playback, url);
    return playback;
}

MPVideoPlayback::~MPVideoPlayback()
{
    finish();
}

void MPVideoPlayback::actuallyStartTheMovie(const std::shared_ptr<NSURL>& url)
{
    std::unique_ptr<MPMoviePlayerController> controller(new MPMoviePlayerController());
    if (!controller->player.loadVideo(url))
        return;
    memcpy(controller->background, m_Background, sizeof(m_Background));
    controller->controlStyle = m_ControlMode;
    controller->scalingMode = m_ScalingMode;
    // The player refers to this object without owning it, which is why finish clears the delegate
    // before it unloads the player.
    controller->player.setDelegate(this);
    // The recogniser's callback holds a bare this as well. It is reached through the screen
    // record, which finish clears first.
    if (m_CancelOnTouch)
        controller->recognizer.reset(new UICancelGestureRecognizer([this](UICancelGestureRecognizer& recognizer) { handleTap(recognizer); }));
    m_MoviePlayer = std::move(controller);
    // The view goes over the root view at once; it shows the background until pictures come.
    FullScreenMovieScreen screen;
    screen.view = &m_MoviePlayer->view;
    memcpy(screen.background, m_Background, sizeof(screen.background));
    screen.aspectFill = m_MoviePlayer->scalingMode == 2;
    screen.recognizer = m_MoviePlayer->recognizer.get();
    ShowFullScreenMovieView(screen);
}

void MPVideoPlayback::onPlayerReady()
{
    if (!m_MoviePlayer)
        return;
    VideoPlayer& player = m_MoviePlayer->player;
    m_MoviePlayer->movieSourceType = 1; // a file
    // A movie without a picture, such as one with sound only, has a width of 0 and so gets media
    // types 0, which makes the media types check finish it.
    m_MoviePlayer->movieMediaTypes = (player.videoSize().width > 0.0 ? 1 : 0);
    m_MoviePlayer->naturalSize = player.videoSize();
    moviePlayBackSourceTypeAvailable();
    // The check just made may have called finish, which empties m_MoviePlayer. The player
    // reference points into that controller, so it must not be used before this test.
    if (!m_MoviePlayer)
        return;
    moviePlayBackMediaTypesAvailable();
    if (!m_MoviePlayer)
        return;
    moviePlayBackNaturalSizeAvailable();
    // The controller plays by itself once it can.
    player.playToView(&m_MoviePlayer->view);
}

void MPVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    moviePlayBackDidFinish();
}

void MPVideoPlayback::onPlayerError(const std::shared_ptr<NSError>&)
{
    moviePlayBackDidFinish();
}

void MPVideoPlayback::moviePlayBackDidFinish()
{
    finish();
}

void MPVideoPlayback::moviePlayBackSourceTypeAvailable()
{
    if (m_MoviePlayer && m_MoviePlayer->movieSourceType == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable()
{
    if (m_MoviePlayer && m_MoviePlayer->movieMediaTypes == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    if (!m_MoviePlayer)
        return;
    const ShellView& root = GetShellMainView();
    // Only aspect fit is ever changed, and only to aspect fill; a movie started with another
    // scaling mode keeps it.
    if (VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->naturalSize, CGSize{root.width, root.height}) && m_MoviePlayer->scalingMode == 1)
    {
        m_MoviePlayer->scalingMode = 2;
        // The screen record is a copy taken when the view was shown, so the new mode has to be
        // written there too, and only while that record is still this movie's.
        FullScreenMovieScreen screen = GetFullScreenMovieScreen();
        if (screen.view == &m_MoviePlayer->view)
        {
            screen.aspectFill = true;
            ShowFullScreenMovieView(screen);
        }
    }
}

void MPVideoPlayback::audioRouteChanged()
{
    if (m_MoviePlayer)
        m_MoviePlayer->player.resume();
}

void MPVideoPlayback::ViewDidLayoutSubviews(const ShellNotification&)
{
    // The view's frame is the root view's bounds: the movie drawing fills the main display.
}

void MPVideoPlayback::handleTap(UICancelGestureRecognizer& recognizer)
{
    if (recognizer.state() == UICancelGestureRecognizer::kStateEnded)
        finish();
}

// Each step is guarded by its own state, so a repeated call, such as the one from the destructor,
// skips what is already done.
void MPVideoPlayback::finish()
{
    // Recursive, so that a call back into finish on the same thread while the player is being
    // taken down does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_FinishLock);
    if (m_MoviePlayer)
    {
        // The order matters: the screen record points into the controller and goes first, and the
        // delegate is cleared before the unload so that unloading cannot call back into this
        // object.
        HideFullScreenMovieView(&m_MoviePlayer->view);
        m_MoviePlayer->player.pause();
        m_MoviePlayer->player.setDelegate(nullptr);
        m_MoviePlayer->player.unloadPlayer();
        // The controller may be the caller (its player's end or error): it goes after this turn.
        std::shared_ptr<MPMoviePlayerController> controller(m_MoviePlayer.release());
        // The task has no work to do; the reference it captures keeps the controller alive until
        // the queue has run and dropped it.
        PostToMainThread([controller] {});
    }
    if (m_Listening)
    {
        ZelkoUnregisterViewControllerListener(this);
        m_Listening = false;
    }
    // The slot held the only lasting reference: the object goes once this call has returned.
    if (std::shared_ptr<MPVideoPlayback>& slot = Current(); slot.get() == this)
    {
        // Moving the reference out empties the slot at once, so IsFullScreenMoviePlaying no longer
        // counts this movie although the object itself lives a little longer.
        std::shared_ptr<MPVideoPlayback> self = std::move(slot);
        PostToMainThread([self] {});
    }
    // Ends the pause that initAndPlay began, and makes no call when the engine is already running.
    if (ZelkoIsPaused() != 0)
        ZelkoPause(0);
}
