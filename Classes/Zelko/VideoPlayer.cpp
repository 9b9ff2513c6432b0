/*
 * Drives one movie from an asynchronous key load to playback, either shown by a view or pulled
 * frame by frame as textures. loadVideo leads to prepareAsset, which hooks observers to the item
 * and the player; observeValueForKeyPath waits for both of their signals before it opens the play
 * calls and tells the delegate. For textures, prepareReader sets up a second decoding path beside
 * the player, and curFrameTexture keeps it level with the player's clock. Media-layer callbacks
 * enter through PostTo, which is why the members carry no lock. unloadPlayer takes everything down
 * again.
 */
#include "Classes/Zelko/VideoPlayer.h"
#include <cmath>
#include <utility>
#include "Classes/Zelko/CVTextureCache.h"
#include "Classes/Zelko/VideoPlayerView.h"
#include "Platform/Media/AVAssetReader.h"
#include "Platform/Media/AVMutableAudioMix.h"
#include "Platform/Media/AVMutableAudioMixInputParameters.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaObservers.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/Logging/LogSystem.h"

using namespace mediasw;

// One flag for the whole process: a route change reported to one player is acted on by whichever
// players are asked for a texture.
uint8_t AudioRouteChangedFlag = 0;

VideoPlayerDelegate::~VideoPlayerDelegate() = default;

// Filters and wrap modes belong to the bound texture, so it is bound for these calls and the
// previous binding is put back, leaving the caller's GL state as it was. GL's default minifying
// filter expects mipmaps and would leave a single-level frame incomplete. OpenGL ES 2 also demands
// clamping for sizes that are not powers of two, which video frames often have.
void SetVideoTextureSampling(uintptr_t texture)
{
    const int api = ZelkoSelectedRenderingAPI();
    GLESApiLayer* gl = GLESApiLayer::GetCurrent();
    if ((api != kZelkoApiOpenGLES2 && api != kZelkoApiOpenGLES3) || gl == nullptr || texture == 0)
        return;
    GLint previous = 0;
    gl->gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl->gl.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

// The token posted work holds: null once the player is gone.
struct VideoPlayer::Alive
{
    // Not owned; the player's destructor clears it.
    VideoPlayer* player = nullptr;
};

namespace
{
// Tags that pair each removeObserver with its addObserver; they are never dereferenced. The
// observer lambdas pass the same 1 and 2 as plain integers.
void* const kVideoPlayerItemStatusContext = reinterpret_cast<void*>(uintptr_t(1));
void* const kVideoPlayerCurrentItemContext = reinterpret_cast<void*>(uintptr_t(2));

// Compares by value, not by field, so 1/1 and 600/600 count as the same moment.
bool SameTime(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) == 0;
}

// Overwrites the struct without releasing what it held, so ReleaseVideoSampling has to come first,
// as in prepareReader.
void InitVideoSampling(CMVideoSampling& sampling)
{
    sampling = CMVideoSampling();
    sampling.cvTextureCache = CreateCVTextureCache();
}

// The texture goes before the cache it was made from, and the final reset leaves no stale pointer
// for a later call to find.
void ReleaseVideoSampling(CMVideoSampling& sampling)
{
    sampling.cvImageBuffer.reset();
    ReleaseCVTextureCacheTexture(sampling.cvTextureCacheTexture);
    ReleaseCVTextureCache(sampling.cvTextureCache);
    sampling = CMVideoSampling();
}

uintptr_t LastSampledVideoTexture(const CMVideoSampling& sampling)
{
    return sampling.cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(sampling.cvTextureCacheTexture) : 0;
}

// Replaces the last frame's texture with one for this sample. The old one is released and the
// cache flushed before the new one is made, so a handle returned for an earlier frame must not be
// used after this call.
uintptr_t SampleVideoFrame(CMVideoSampling& sampling, const CMSampleBuffer& sample, uint32_t* width, uint32_t* height)
{
    // Holding the buffer here keeps the pixels alive after the sample itself is released, which
    // happens as soon as the next one is read.
    sampling.cvImageBuffer = sample.imageBuffer;
    *width = sampling.cvImageBuffer ? sampling.cvImageBuffer->width() : 0;
    *height = sampling.cvImageBuffer ? sampling.cvImageBuffer->height() : 0;
    if (sampling.cvTextureCacheTexture != nullptr)
    {
        ReleaseCVTextureCacheTexture(sampling.cvTextureCacheTexture);
        sampling.cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(sampling.cvTextureCache);
    }
    sampling.cvTextureCacheTexture = CreateTextureFromCVTextureCache(sampling.cvTextureCache, sampling.cvImageBuffer, *width, *height);
    const uintptr_t handle = LastSampledVideoTexture(sampling);
    SetVideoTextureSampling(handle);
    return handle;
}
}

VideoPlayer::VideoPlayer() : m_Alive(std::make_shared<Alive>())
{
    m_Alive->player = this;
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kCMTimeZero;
}

// The token is cleared before the teardown, so work still queued, or posted while unloading, finds
// no player and does nothing.
VideoPlayer::~VideoPlayer()
{
    m_Alive->player = nullptr;
    unloadPlayer();
}

// Carries work from a media-layer thread to the main thread. The token is looked up only when the
// work runs, because the player may be destroyed between posting and running; the destructor runs
// on the same thread, so the player cannot vanish in the middle of the work.
template<class Work>
void VideoPlayer::PostTo(const std::weak_ptr<Alive>& alive, Work work)
{
    PostToMainThread([alive, work = std::move(work)]() mutable {
        if (std::shared_ptr<Alive> token = alive.lock(); token && token->player != nullptr)
            work(*token->player);
    });
}

// True means only that loading has begun: a failed key or an unplayable asset is reported later
// through the delegate. The completion holds the asset, since no member does until prepareAsset
// makes an item from it.
bool VideoPlayer::loadVideo(const std::shared_ptr<NSURL>& url)
{
    const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(url, AVURLAsset::Options());
    if (!asset)
        return false;
    asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, [alive = std::weak_ptr<Alive>(m_Alive), asset] {
        PostTo(alive, [asset](VideoPlayer& player) { player.prepareAsset(asset); });
    });
    return true;
}

void VideoPlayer::prepareAsset(const std::shared_ptr<AVURLAsset>& asset)
{
    // Both keys are checked before anything is replaced, so an asset that fails here leaves the
    // current item and its observers as they were.
    for (const char* key : {"tracks", "playable"})
    {
        std::shared_ptr<NSError> error;
        if (asset->statusOfValueForKey(key, &error) == AVKeyValueStatusFailed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // The player still holds the old item until the replacement below. Without this removal, that
    // item's end could reach the delegate as if the new movie had finished.
    if (m_PlayerItem)
    {
        m_PlayerItem->removeObserver("status", kVideoPlayerItemStatusContext);
        m_PlayerItem->removeNotificationObserver(m_EndObserver);
        m_PlayerItem.reset();
    }
    m_PlayerItem = AVPlayerItem::playerItemWithAsset(asset);
    // The initial option also delivers the value present at registration, so a status or current
    // item that was set beforehand is not missed.
    const uint32_t newAndInitial = NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial;
    const std::weak_ptr<Alive> alive = m_Alive;
    m_PlayerItem->addObserver("status", newAndInitial, kVideoPlayerItemStatusContext, [alive](const MediaChange& change) {
        PostTo(alive, [change](VideoPlayer& player) { player.observeValueForKeyPath(1, change); });
    });
    m_EndObserver = m_PlayerItem->addNotificationObserver(AVPlayerItemDidPlayToEndTimeNotification, [alive](const MediaChange&) {
        PostTo(alive, [](VideoPlayer& player) { player.playerItemDidReachEnd(); });
    });
    if (!m_Player)
    {
        m_Player = AVPlayer::initWithPlayerItem(m_PlayerItem);
        m_Player->addObserver("currentItem", newAndInitial, kVideoPlayerCurrentItemContext, [alive](const MediaChange& change) {
            PostTo(alive, [change](VideoPlayer& player) { player.observeValueForKeyPath(2, change); });
        });
        // No external playback and no audio session here: the session is always active, and no
        // route change is ever posted.
    }
    // A player just made already has this item and is only set to its start, with zero tolerance
    // to land exactly there; a reused player still has the previous item and gets the new one.
    if (m_Player->currentItem() == m_PlayerItem)
        m_Player->seekToTime(kCMTimeZero, kCMTimeZero, kCMTimeZero, nullptr);
    else
        m_Player->replaceCurrentItemWithPlayerItem(m_PlayerItem);
}

void VideoPlayer::observeValueForKeyPath(int context, const MediaChange& change)
{
    // The two signals may come in either order, and the later one announces readiness. For
    // example, the current item arrives first and sets m_ItemReady while m_AssetReady is false, so
    // nothing is announced; the ready status then sets m_AssetReady, finds m_ItemReady set and
    // calls onPlayerReady.
    if (context == 2)
    {
        if (!change.newIsNull && change.newValue != 0)
        {
            m_ItemReady = true;
            if (m_AssetReady)
            {
                m_PlayerReady = true;
                if (m_Delegate != nullptr)
                    m_Delegate->onPlayerReady();
            }
        }
        return;
    }
    // A status change posted before an unload can run after it, when there is no item left to ask.
    if (context != 1 || !m_PlayerItem)
        return;
    if (change.newValue == AVPlayerItemStatusReadyToPlay)
    {
        const std::vector<AVAssetTrack> video = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeVideo);
        if (!video.empty())
            m_VideoSize = video[0].naturalSize;
        m_Duration = m_PlayerItem->duration();
        m_AssetReady = true;
        if (m_ItemReady)
        {
            m_PlayerReady = true;
            if (m_Delegate != nullptr)
                m_Delegate->onPlayerReady();
        }
    }
    else if (change.newValue == AVPlayerItemStatusFailed)
        reportError(m_PlayerItem->error(), "prepareAsset");
}

// Common end of the three play calls: a failed preparation stops here without starting the player.
// Zeroed frame times make curFrameTexture read from the first sample on.
bool VideoPlayer::PlayAfterPreparation(bool prepared)
{
    if (!prepared)
        return false;
    m_LastFrameTimestamp = m_CurFrameTimestamp = kCMTimeZero;
    m_Player->play();
    return true;
}

// A null view is accepted and plays the movie without attaching it, which is also what
// playVideoPlayer does.
bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (!m_PlayerReady)
        return false;
    if (view != nullptr)
        view->setPlayer(m_Player);
    return PlayAfterPreparation(true);
}

bool VideoPlayer::playToTexture()
{
    if (!m_PlayerReady)
        return false;
    return PlayAfterPreparation(prepareReader());
}

bool VideoPlayer::playVideoPlayer()
{
    if (!m_PlayerReady)
        return false;
    return PlayAfterPreparation(true);
}

bool VideoPlayer::isPlaying() const
{
    return m_PlayerReady && m_Player->rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (m_PlayerReady && m_Player->rate() != 0.0f)
        m_Player->pause();
}

// Unlike the play calls this keeps the frame times, so texture playback goes on from the frame it
// had reached.
void VideoPlayer::resume()
{
    if (m_PlayerReady && m_Player->rate() == 0.0f)
        m_Player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(kCMTimeZero);
}

// A time scale of 1 can hold whole seconds only, so the fraction of a position such as 2.5 is not
// kept.
void VideoPlayer::seekTo(float seconds)
{
    seekToTimestamp(CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(const CMTime& time)
{
    // Infinite tolerance on both sides lets the player settle on a nearby position that is quick
    // to reach, rather than decode up to the exact time.
    if (m_Player)
        m_Player->seekToTime(time, kCMTimePositiveInfinity, kCMTimePositiveInfinity, nullptr);
    m_LastFrameTimestamp = m_CurFrameTimestamp = time;
}

bool VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return false;
    if (m_Reader)
        m_Reader->cancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
    // The reader works on local files only; CanPlayToTexture makes the same file test and lets a
    // caller ask beforehand.
    const std::shared_ptr<AVURLAsset> asset = std::dynamic_pointer_cast<AVURLAsset>(m_PlayerItem->asset());
    if (!asset || !asset->URL()->isFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::shared_ptr<NSError> error;
    m_Reader = AVAssetReader::assetReaderWithAsset(asset, &error);
    if (error)
        reportError(error, "prepareReader");
    // The reader reads the whole clip from its start: its range is the item's duration already.
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (video.empty())
    {
        // A movie without pictures has nothing to show as a texture.
        reportErrorWithString("no video track. no video to texture.", "prepareReader");
        m_Reader.reset();
        return false;
    }
    m_VideoOut = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
    if (!m_Reader || !m_VideoOut || !m_Reader->canAddOutput(*m_VideoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->addOutput(m_VideoOut);
    if (!m_Reader->startReading())
    {
        reportError(m_Reader->error(), "prepareReader");
        return false;
    }
    // The old picture and cache are given up only once the new reader is running, so a failed
    // attempt does not take them away.
    ReleaseSample();
    ReleaseVideoSampling(m_VideoSampling);
    InitVideoSampling(m_VideoSampling);
    return true;
}

void VideoPlayer::ReleaseSample()
{
    m_CMSampleBuffer.reset();
}

// Reads samples until one lies beyond the clock and shows that one. With frames at 0, 0.04, 0.08,
// 0.12 and 0.16 and the clock at 0.05, it reads three and shows 0.08. At 0.07 nothing is read and
// the same texture returns. At 0.13 it reads 0.12 and 0.16 and shows 0.16; 0.12 is skipped without
// ever becoming a texture.
uintptr_t VideoPlayer::curFrameTexture()
{
    if (!m_Reader)
        return 0;
    const uintptr_t last = LastSampledVideoTexture(m_VideoSampling);
    const std::shared_ptr<AVPlayerItem> item = m_Player ? m_Player->currentItem() : nullptr;
    const CMTime now = item ? item->currentTime() : kCMTimeZero;
    // Comes before the clock test below, because a stopped player's clock stands still and that
    // test would return first.
    if (AudioRouteChangedFlag == 1 && m_Player && m_Player->rate() == 0.0f)
        m_Player->setRate(1.0f);
    if (SameTime(now, m_CurTime) || m_Reader->status() != AVAssetReaderStatusReading)
        return last;
    m_CurTime = now;
    while (m_Reader->status() == AVAssetReaderStatusReading && CMTimeCompare(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        ReleaseSample();
        m_CMSampleBuffer = m_VideoOut->copyNextSampleBuffer();
        // No further sample: the last picture is dropped too, and the caller gets 0 instead of a
        // frozen frame.
        if (!m_CMSampleBuffer)
        {
            ReleaseVideoSampling(m_VideoSampling);
            return 0;
        }
        m_CurFrameTimestamp = m_CMSampleBuffer->presentationTimeStamp;
    }
    if (CMTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0 || !m_CMSampleBuffer)
        return last;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    uint32_t width = 0;
    uint32_t height = 0;
    const uintptr_t handle = SampleVideoFrame(m_VideoSampling, *m_CMSampleBuffer, &width, &height);
    // From the first texture on, the decoded picture's size replaces the track's natural size.
    m_VideoSize.width = width;
    m_VideoSize.height = height;
    return handle;
}

// Builds a fresh mix with one entry for each audio track, applying from time zero, and hands it to
// the item. A movie without audio gets an empty mix and the call still returns true.
bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>> parameters;
    for (const AVAssetTrack& track : m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio))
    {
        std::shared_ptr<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(track);
        input->setVolume(volume, kCMTimeZero);
        parameters.push_back(input);
    }
    std::shared_ptr<AVMutableAudioMix> mix = AVMutableAudioMix::audioMix();
    mix->setInputParameters(parameters);
    m_PlayerItem->setAudioMix(mix);
    return true;
}

float VideoPlayer::durationSeconds() const
{
    return CMTimeIsValid(m_Duration) ? float(CMTimeGetSeconds(m_Duration)) : 0.0f;
}

void VideoPlayer::cleanupCVTextureCache()
{
    ReleaseSample();
    ReleaseVideoSampling(m_VideoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (m_Reader)
        m_Reader->cancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
}

void VideoPlayer::cleanupPlayer()
{
    if (m_Player)
    {
        if (const std::shared_ptr<AVPlayerItem> current = m_Player->currentItem())
            current->removeObserver("status", kVideoPlayerItemStatusContext);
        m_Player->removeObserver("currentItem", kVideoPlayerCurrentItemContext);
        // A view given this player shares its ownership, so dropping our pointer alone would let
        // the movie play on.
        m_Player->pause();
        m_Player.reset();
    }
    if (m_PlayerItem)
    {
        m_PlayerItem->removeObserver("status", kVideoPlayerItemStatusContext);
        m_PlayerItem->removeNotificationObserver(m_EndObserver);
        m_PlayerItem.reset();
    }
}

// Clearing the three flags makes the play, pause and resume calls do nothing until another asset
// is ready. The delegate is kept for that next movie.
void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    m_VideoSize = CGSize();
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kCMTimeZero;
    m_ItemReady = m_AssetReady = m_PlayerReady = false;
}

void VideoPlayer::reportError(const std::shared_ptr<NSError>& error, const char* category)
{
    PrintfConsole("[%s]Error: %s\n", category, error ? error->localizedDescription.c_str() : "");
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(error);
}

// The text goes to the console only; the delegate receives a null error and cannot tell these
// failures apart.
void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    PrintfConsole("[%s]Error: %s\n", category, text);
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(nullptr);
}

bool VideoPlayer::CanPlayToTexture(const std::shared_ptr<NSURL>& url)
{
    return url && url->isFileURL();
}

// Scales both sides by the ratio of the aspects and asks whether rounding up restores them. A
// 1920x1080 video on a 1280x720 screen gives a scale of 1 and passes; on 1024x768 the scale is
// about 1.33, 1920 becomes 2560 and it fails. A scale slightly under 1 passes while each side
// loses less than a pixel, but one that pushes a side past its whole number rounds up to the next
// and fails.
bool VideoPlayer::CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize)
{
    const bool usable = videoSize.width > 0.0 && videoSize.height > 0.0 && screenSize.width > 0.0 && screenSize.height > 0.0 &&
                        std::isfinite(videoSize.width) && std::isfinite(videoSize.height) && std::isfinite(screenSize.width) &&
                        std::isfinite(screenSize.height);
    if (!usable)
        return false;
    const double screenAspect = screenSize.width / screenSize.height;
    const double videoAspect = videoSize.width / videoSize.height;
    const double scale = videoAspect / screenAspect;
    return videoSize.width == double(std::ceil(float(videoSize.width * scale))) &&
           videoSize.height == double(std::ceil(float(videoSize.height * scale)));
}

// Readiness and the item stay as they are, so the delegate may rewind and play again or unload.
void VideoPlayer::playerItemDidReachEnd()
{
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerDidFinishPlayingVideo();
}

// Only curFrameTexture acts on the flag, and only with a reader, so a movie played just to a view
// is unaffected.
void VideoPlayer::audioRouteChanged()
{
    AudioRouteChangedFlag = 1;
}
