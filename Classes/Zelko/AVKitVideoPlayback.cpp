/*
 * Plays one movie full screen while the engine is paused. initAndPlay pauses and schedules the
 * build, actuallyStartTheMovie creates the controller and the player, and the ready callback joins
 * the two and shows the view. The movie's end, an error, a tap or a dismissal leads to finish,
 * which tears everything down and resumes the engine. A file-wide pointer records which controller
 * is on screen, so that showing and hiding can tell whose view is up.
 */
#include "Classes/Zelko/AVKitVideoPlayback.h"
#include <cstring>
#include "Classes/UI/ZelkoViewController.h"
#include "Classes/ZelkoAppController.h"
#include "Classes/Zelko/FullScreenMovie.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"

using namespace mediasw;

const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

namespace
{
// The controller presented over the top-most controller, or none.
AVPlayerViewController* s_PresentedMovieController = nullptr;

// The colour and the fill flag are copied as they are now, so later changes to the controller do
// not reach this record. The view and recognizer are borrowed by pointer and stay owned by the
// controller.
void ShowController(AVPlayerViewController& controller)
{
    FullScreenMovieScreen screen;
    screen.view = &controller.view;
    memcpy(screen.background, controller.background, sizeof(screen.background));
    screen.aspectFill = controller.videoGravity == AVLayerVideoGravityResizeAspectFill;
    screen.recognizer = controller.recognizer.get();
    ShowFullScreenMovieView(screen);
}
}

std::shared_ptr<AVKitVideoPlayback>& AVKitVideoPlayback::Current()
{
    static std::shared_ptr<AVKitVideoPlayback> current;
    return current;
}

bool AVKitVideoPlayback::PrefersStatusBarHidden()
{
    // While a movie controller exists the bar follows its controls: controls shown gives false, so
    // the bar stays visible.
    if (const std::shared_ptr<AVKitVideoPlayback>& current = Current(); current && current->m_Controller)
        return !current->m_Controller->showsPlaybackControls;
    return ZelkoViewController::PrefersStatusBarHidden();
}

unsigned AVKitVideoPlayback::SupportedInterfaceOrientations()
{
    const ZelkoAppController* controller = GetAppController();
    const ZelkoViewController* root = controller != nullptr ? controller->GetRootViewController() : nullptr;
    // Without a root controller the mask has bits 1 to 4 set: 2 + 4 + 8 + 16 = 30.
    return root != nullptr ? root->SupportedInterfaceOrientations() : (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::shared_ptr<NSURL>& url, const float background[4], bool showControls,
                                                                    const std::string& videoGravity, bool cancelOnTouch)
{
    std::shared_ptr<AVKitVideoPlayback> playback(new AVKitVideoPlayback());
    ZelkoPause(1);
    memcpy(playback->m_Background, background, sizeof(playback->m_Background));
    playback->m_ShowControls = showControls;
    playback->m_VideoGravity = videoGravity;
    playback->m_CancelOnTouch = cancelOnTouch;
    // The settings above must be stored first, since actuallyStartTheMovie copies them into the
    // controller.
    ScheduleFullScreenMovieBuild(playback, url);
    return playback;
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::shared_ptr<NSURL>& url)
{
    m_Controller.reset(new AVPlayerViewController());
    m_Controller->showsPlaybackControls = m_ShowControls;
    memcpy(m_Controller->background, m_Background, sizeof(m_Background));
    m_Controller->videoGravity = m_VideoGravity;
    m_Controller->transitioningDelegate = this;
    if (m_CancelOnTouch)
        m_Controller->recognizer.reset(new UICancelGestureRecognizer([this](UICancelGestureRecognizer& recognizer) { handleTap(recognizer); }));
    m_Player.reset(new VideoPlayer());
    m_Player->setDelegate(this);
    m_Player->loadVideo(url);
}

void AVKitVideoPlayback::handleTap(UICancelGestureRecognizer& recognizer)
{
    if (m_CancelOnTouch && recognizer.state() == UICancelGestureRecognizer::kStateEnded)
        finish();
}

void AVKitVideoPlayback::onPlayerReady()
{
    // Either is null once finish has run, and a late ready callback then does nothing.
    if (!m_Controller || !m_Player)
        return;
    m_Controller->setPlayer(m_Player->player());
    const ShellView& root = GetShellMainView();
    // Only plain aspect gravity is widened to fill; a caller's choice of stretch or fill stays.
    // This comes before ShowController, which reads the gravity once.
    if (VideoPlayer::CheckScalingModeAspectFill(m_Player->videoSize(), CGSize{root.width, root.height}) &&
        m_Controller->videoGravity == AVLayerVideoGravityResizeAspect)
        m_Controller->videoGravity = AVLayerVideoGravityResizeAspectFill;
    m_Player->playVideoPlayer();
    // Presented over the top-most controller unless it is that controller already or on its way.
    if (s_PresentedMovieController != m_Controller.get() && !m_Controller->isBeingPresented)
    {
        s_PresentedMovieController = m_Controller.get();
        m_Controller->presented = true;
        ShowController(*m_Controller);
    }
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerTryResume()
{
    if (m_Player && !m_Player->isPlaying())
        m_Player->resume();
}

void AVKitVideoPlayback::onPlayerError(const std::shared_ptr<NSError>&)
{
    finish();
}

void* AVKitVideoPlayback::animationControllerForDismissedController(AVPlayerViewController* controller)
{
    if (controller != nullptr && controller == m_Controller.get())
        finish();
    return nullptr;
}

// Can run repeatedly: each block tests for what it tears down and clears it, so the destructor's
// call after an earlier finish finds no player or controller left. The lock is recursive, so a
// callback that re-enters on the same thread does not deadlock.
void AVKitVideoPlayback::finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_FinishLock);
    if (m_Controller && s_PresentedMovieController == m_Controller.get() && !m_Controller->isBeingDismissed)
    {
        s_PresentedMovieController = nullptr;
        m_Controller->presented = false;
        HideFullScreenMovieView(&m_Controller->view);
    }
    if (m_Player)
    {
        // Detached before unloading, so that the unload cannot call back into this playback.
        m_Player->setDelegate(nullptr);
        m_Player->unloadPlayer();
        // The player may be the caller (its end or error): it goes after this turn.
        std::shared_ptr<VideoPlayer> player(m_Player.release());
        PostToMainThread([player] {});
    }
    if (m_Controller)
    {
        HideFullScreenMovieView(&m_Controller->view);
        std::shared_ptr<AVPlayerViewController> controller(m_Controller.release());
        PostToMainThread([controller] {});
    }
    if (std::shared_ptr<AVKitVideoPlayback>& slot = Current(); slot.get() == this)
    {
        // Emptying the slot could drop the last reference while this method still runs and holds
        // its lock, so the posted block keeps the object alive until a later turn.
        std::shared_ptr<AVKitVideoPlayback> self = std::move(slot);
        PostToMainThread([self] {});
    }
    if (ZelkoIsPaused() != 0)
        ZelkoPause(0);
}
