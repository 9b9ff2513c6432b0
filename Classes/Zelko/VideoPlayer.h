#pragma once
#include <cstdint>
#include <memory>
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Media/CMTime.h"
#include "Platform/Media/CVPixelBuffer.h"

namespace mediasw
{
class AVAssetReader;
class AVAssetReaderTrackOutput;
class AVPlayer;
class AVPlayerItem;
class AVURLAsset;
class NSURL;
struct CMSampleBuffer;
struct MediaChange;
struct NSError;
}
class CVTextureCache;
class CVTextureCacheTexture;
class VideoPlayerView;

// What a VideoPlayer tells its owner, on the main thread: the movie is ready to play, it played to
// its end, or it failed (error null for failures that carry none).
class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate();
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    virtual void onPlayerError(const std::shared_ptr<mediasw::NSError>& error) = 0;
};

// The texture path's cache state: the cache, the cache texture of the last frame and that frame's
// image buffer, all owned.
struct CMVideoSampling
{
    CVTextureCache* cvTextureCache = nullptr;
    CVTextureCacheTexture* cvTextureCacheTexture = nullptr;
    mediasw::CVPixelBufferRef cvImageBuffer;
};

// A frame's texture is sampled linearly and clamped at its edges (OpenGL ES; nothing to set under
// Metal, whose samplers say it).
void SetVideoTextureSampling(uintptr_t texture);

// Set by any player that heard of an audio-route change; never cleared. This platform has no
// audio session that posts one: only audioRouteChanged sets it.
extern uint8_t AudioRouteChangedFlag;

// Plays one movie at a time with the media layer's player: loads the asset's "tracks" and
// "playable" keys, makes an item (the player is made once and reused for later assets), tells the
// delegate when both the item is ready and the player's current item is set, when the item played
// to its end and when anything failed ("[%s]Error: %s\n" with a category). It plays to a view (the
// view's player is this player's), without preparation, or to a texture: an asset reader decodes
// the file's video track in step with the player's clock, and each frame the clock has passed
// becomes a texture of the rendering API in use through a texture cache; a frame is decoded only
// when the clock moved and at most one texture is alive. The layer's completions, observations and
// notifications arrive on its threads and are posted to the main thread (the shell's queue), where
// everything else runs too; a player destroyed meanwhile leaves its posted work undone.
class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    void setDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    VideoPlayerDelegate* delegate() const { return m_Delegate; }
    const std::shared_ptr<mediasw::AVPlayer>& player() const { return m_Player; }

    bool loadVideo(const std::shared_ptr<mediasw::NSURL>& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const mediasw::CMTime& time);
    // The GL name or the Metal texture (as an integer) of the frame due now; 0 when none.
    uintptr_t curFrameTexture();
    bool setAudioVolume(float volume);
    bool readyToPlay() const { return m_PlayerReady; }
    mediasw::CGSize videoSize() const { return m_VideoSize; }
    mediasw::CMTime duration() const { return m_Duration; }
    float durationSeconds() const;
    void unloadPlayer();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void reportError(const std::shared_ptr<mediasw::NSError>& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);

    static bool CanPlayToTexture(const std::shared_ptr<mediasw::NSURL>& url);
    // Whether a video of that size fills the screen when scaled to fill it, losing less than a
    // pixel; false for a zero or non-finite size.
    static bool CheckScalingModeAspectFill(mediasw::CGSize videoSize, mediasw::CGSize screenSize);

    void playerItemDidReachEnd();
    void audioRouteChanged();
    // A key-value observation (context 1: the item's status, 2: the player's current item).
    void observeValueForKeyPath(int context, const mediasw::MediaChange& change);

    // The asset's keys loaded (main thread).
    void prepareAsset(const std::shared_ptr<mediasw::AVURLAsset>& asset);

private:
    bool prepareReader();
    bool PlayAfterPreparation(bool prepared);
    void ReleaseSample();
    struct Alive;
    // Layer callbacks: posted to the main thread, dropped there when the player is gone.
    template<class Work>
    static void PostTo(const std::weak_ptr<Alive>& alive, Work work);

    std::shared_ptr<Alive> m_Alive;
    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<mediasw::AVPlayerItem> m_PlayerItem;
    std::shared_ptr<mediasw::AVPlayer> m_Player;
    std::shared_ptr<mediasw::AVAssetReader> m_Reader;
    std::shared_ptr<mediasw::AVAssetReaderTrackOutput> m_VideoOut;
    std::shared_ptr<mediasw::CMSampleBuffer> m_CMSampleBuffer;
    CMVideoSampling m_VideoSampling;
    mediasw::CMTime m_Duration;
    mediasw::CMTime m_CurTime;
    mediasw::CMTime m_CurFrameTimestamp;
    mediasw::CMTime m_LastFrameTimestamp;
    mediasw::CGSize m_VideoSize;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    uint64_t m_EndObserver = 0;
};
