#pragma once
#include <memory>
#include <mutex>
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Classes/Zelko/UICancelGestureRecognizer.h"
#include "Classes/Zelko/VideoPlayer.h"
#include "Classes/Zelko/VideoPlayerView.h"

namespace mediasw
{
class NSURL;
}

// The shell's movie controller record: a player that starts by itself once ready, the view that
// shows it over the root view, its background, control style and scaling mode (1 aspect fit, 2
// aspect fill), and its natural size once known. Its notifications reach the movie object as
// calls: the source and media types and the natural size once the movie is ready, did-finish at
// its end or on an error.
struct MPMoviePlayerController
{
    VideoPlayer player;
    VideoPlayerView view;
    float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int64_t controlStyle = 0;
    int64_t scalingMode = 1;
    mediasw::CGSize naturalSize;
    int movieSourceType = 0;
    int movieMediaTypes = 0;
    std::unique_ptr<UICancelGestureRecognizer> recognizer;
};

// A full-screen movie through the MediaPlayer-style controller: pauses the engine when made,
// builds and shows the controller's view over the root view on the next run-loop turn, ends on
// the controller's finish, on an unknown source or no media, or on a tap when asked, and resumes
// the engine then. Lives in its class's process-wide slot from the start until finish. Main thread.
class MPVideoPlayback : public ZelkoViewControllerListener, public VideoPlayerDelegate, public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    static std::shared_ptr<MPVideoPlayback> initAndPlay(const std::shared_ptr<mediasw::NSURL>& url, const float background[4], int64_t controlMode,
                                                        int64_t scalingMode, bool cancelOnTouch);
    ~MPVideoPlayback() override;

    // The current movie's slot.
    static std::shared_ptr<MPVideoPlayback>& Current();

    void actuallyStartTheMovie(const std::shared_ptr<mediasw::NSURL>& url);
    void moviePlayBackDidFinish();
    void moviePlayBackSourceTypeAvailable();
    void moviePlayBackMediaTypesAvailable();
    void moviePlayBackNaturalSizeAvailable();
    void audioRouteChanged();
    void handleTap(UICancelGestureRecognizer& recognizer);
    void finish();

    MPMoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

    bool RespondsTo(ViewControllerSelector selector) const override { return selector == kViewDidLayoutSubviews; }
    void ViewDidLayoutSubviews(const ShellNotification&) override;

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const std::shared_ptr<mediasw::NSError>& error) override;

private:
    MPVideoPlayback() = default;

    std::recursive_mutex m_FinishLock;
    std::unique_ptr<MPMoviePlayerController> m_MoviePlayer;
    float m_Background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 1;
    bool m_CancelOnTouch = false;
    bool m_Listening = false;
};
