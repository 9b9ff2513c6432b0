#pragma once
#include <memory>
#include <mutex>
#include <string>
#include "Classes/Zelko/UICancelGestureRecognizer.h"
#include "Classes/Zelko/VideoPlayer.h"
#include "Classes/Zelko/VideoPlayerView.h"

namespace mediasw
{
class NSURL;
}
class AVKitVideoPlayback;

extern const char* const AVLayerVideoGravityResizeAspect;
extern const char* const AVLayerVideoGravityResizeAspectFill;
extern const char* const AVLayerVideoGravityResize;

// The shell's player view controller record: the player it shows through its view, whether it
// shows playback controls, its background and video gravity, its transitioning delegate (told
// when the controller is dismissed) and where it is in being presented or dismissed.
struct AVPlayerViewController
{
    VideoPlayerView view;
    bool showsPlaybackControls = true;
    float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::string videoGravity = AVLayerVideoGravityResizeAspect;
    AVKitVideoPlayback* transitioningDelegate = nullptr;
    bool presented = false;
    bool isBeingPresented = false;
    bool isBeingDismissed = false;
    std::unique_ptr<UICancelGestureRecognizer> recognizer;

    void setPlayer(const std::shared_ptr<mediasw::AVPlayer>& player) { view.setPlayer(player); }
};

// A full-screen movie in the player view controller, fed by a VideoPlayer: pauses the engine when
// made, builds the controller and starts loading on the next run-loop turn, presents the
// controller over the screen once the player is ready, ends at the movie's end, on an error, when
// the controller is dismissed or on a tap when asked, and resumes the engine then. Lives in its
// class's process-wide slot from the start until finish. Main thread.
class AVKitVideoPlayback : public VideoPlayerDelegate, public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // The player view controller class is the shell's own: always there.
    static bool IsSupported() { return true; }
    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::shared_ptr<mediasw::NSURL>& url, const float background[4], bool showControls,
                                                           const std::string& videoGravity, bool cancelOnTouch);
    ~AVKitVideoPlayback() override;

    static std::shared_ptr<AVKitVideoPlayback>& Current();
    // The status-bar answer of the player view controller class: hidden exactly when the current
    // movie's controller shows no controls; without a movie, the root view controller's answer.
    static bool PrefersStatusBarHidden();
    // The orientations of the player view controller class: the root view controller's, so the
    // movie keeps the game's (all four without a root view controller).
    static unsigned SupportedInterfaceOrientations();

    void actuallyStartTheMovie(const std::shared_ptr<mediasw::NSURL>& url);
    void handleTap(UICancelGestureRecognizer& recognizer);
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerTryResume();
    void onPlayerError(const std::shared_ptr<mediasw::NSError>& error) override;
    // The controller was dismissed (by the user): ends the movie when it is this one's. No
    // animation controller is given (the default animation).
    void* animationControllerForDismissedController(AVPlayerViewController* controller);
    void finish();

    AVPlayerViewController* videoViewController() const { return m_Controller.get(); }
    VideoPlayer* videoPlayer() const { return m_Player.get(); }

private:
    AVKitVideoPlayback() = default;

    std::recursive_mutex m_FinishLock;
    std::unique_ptr<AVPlayerViewController> m_Controller;
    std::unique_ptr<VideoPlayer> m_Player;
    float m_Background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
};
