/*
 * Runs an asset's time line as an anchor (an item time and the clock reading it was set at) from
 * which the present time is computed on demand, and keeps the decoder and the tapped audio in step
 * with it. SetRate, SeekTo and a stall move the anchor; ClockTick passes the computed time to the
 * decoder and the audio and detects the end. Item times are multiplied by SourceSecondsPerSecond
 * wherever they go to the decoder or the audio. m_Mutex guards the time line and m_AudioMutex the
 * audio; no method here holds both at once.
 */
#include "Platform/Media/AVPlayerItem.h"
#include <algorithm>
#include <cmath>
#include "Platform/Media/AVMutableAudioMix.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItemVideoOutput.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaAudioDevice.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/MediaItemAudio.h"
#include "Platform/Media/MediaItemDecoder.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"

namespace mediasw
{
const char* const AVAudioTimePitchAlgorithmTimeDomain = "TimeDomain";
const char* const AVAudioTimePitchAlgorithmVarispeed = "Varispeed";

namespace
{
// The timescale of the item times the clock makes (the anchors keep their own).
const int32_t kClockTimescale = 1000000;
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVAsset>& asset)
{
    if (!asset)
        return nullptr;
    std::shared_ptr<AVPlayerItem> item(new AVPlayerItem(asset));
    // Start calls shared_from_this for the decoder's callbacks, which does not work inside the
    // constructor.
    item->Start();
    return item;
}

AVPlayerItem::AVPlayerItem(const std::shared_ptr<AVAsset>& asset) : m_Asset(asset), m_PitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain)
{
    // The track list is taken once, here. A URL asset answers with no tracks until its "tracks"
    // key is loaded, so an item made earlier has none and Start reports it as failed.
    for (const AVAssetTrack& track : asset->tracks())
    {
        std::shared_ptr<AVPlayerItemTrack> itemTrack = std::make_shared<AVPlayerItemTrack>();
        itemTrack->assetTrack = track;
        m_Tracks.push_back(std::move(itemTrack));
    }
}

AVPlayerItem::~AVPlayerItem()
{
    // Joins the decode thread before the state its callbacks use goes.
    m_Decoder.reset();
    m_Audio.reset();
}

void AVPlayerItem::setAudioMix(const std::shared_ptr<AVMutableAudioMix>& mix)
{
    std::unique_ptr<MediaItemAudio> audio(new MediaItemAudio(m_Asset->SourceAsset(), mix, m_Tracks));
    // Audio that nothing listens to is dropped, so that a null m_Audio lets ticks and seeks skip
    // the work.
    if (!audio->HearsAnything())
        audio.reset();
    if (audio)
    {
        const double now = MediaTimeNow();
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The new audio starts at the item's present position in source time, not at the beginning
        // of the clip. SecondsAt needs m_Mutex, which is released again before m_AudioMutex is
        // taken.
        audio->Seek(SecondsAt(now) * m_Asset->SourceSecondsPerSecond());
    }
    // Declared outside the block so that the old audio is destroyed after m_AudioMutex is
    // released, and a clock tick need not wait for that.
    std::unique_ptr<MediaItemAudio> previous;
    {
        std::lock_guard<std::mutex> lock(m_AudioMutex);
        previous = std::move(m_Audio);
        m_Audio = std::move(audio);
        m_AudioMix = mix;
    }
}

std::shared_ptr<AVMutableAudioMix> AVPlayerItem::audioMix() const
{
    std::lock_guard<std::mutex> lock(m_AudioMutex);
    return m_AudioMix;
}

namespace
{
// The decoder's callbacks run on its thread and hold the item while they do. The item owns the
// decoder, whose end joins that thread: when the callback's reference is the last (the owner let
// go meanwhile), the item must end elsewhere, so the notification queue takes that reference.
void ReleaseOffDecoderThread(std::shared_ptr<AVPlayerItem> item)
{
    if (item && item.use_count() == 1)
        MediaDispatchQueue::NotificationQueue().Async([held = std::move(item)]() mutable { held.reset(); });
}
}

void AVPlayerItem::Start()
{
    const std::shared_ptr<AVURLAsset> source = m_Asset->SourceAsset();
    const std::vector<AVAssetTrack> video = m_Asset->tracksWithMediaType(AVMediaTypeVideo);
    if (!source || video.empty())
    {
        // Nothing to decode ahead: ready at once when the clip has any track.
        Opened(source && !m_Tracks.empty(),
               NSError::Make(AVFoundationErrorDomain, AVErrorContentIsUnavailable, "The item has no tracks to play."));
        return;
    }
    // The callbacks hold the item weakly: the item owns the decoder and the decoder owns the
    // callbacks, so a strong pointer would form a cycle and neither would ever be freed.
    const std::weak_ptr<AVPlayerItem> self = shared_from_this();
    MediaItemDecoder::Callbacks callbacks;
    callbacks.opened = [self](bool ok, const std::shared_ptr<NSError>& error) {
        std::shared_ptr<AVPlayerItem> item = self.lock();
        if (item)
            item->Opened(ok, error);
        ReleaseOffDecoderThread(std::move(item));
    };
    // The clock may have passed what is decoded already: a stall shows at once, not at its next tick.
    callbacks.starving = [self]() {
        std::shared_ptr<AVPlayerItem> item = self.lock();
        if (item)
            item->CheckStall(MediaTimeNow());
        ReleaseOffDecoderThread(std::move(item));
    };
    const float rate = video[0].nominalFrameRate;
    // Length of one picture in source seconds, 0.04 at 25 pictures a second. An unknown rate gives
    // 0, which makes canStepForward answer false.
    m_FrameSeconds = rate > 0.0f ? 1.0 / rate : 0.0;
    // m_Decoder is assigned before the decoder starts, because the starving callback reaches
    // CheckStall, which reads it from the decode thread.
    m_Decoder.reset(new MediaItemDecoder(source, video[0].streamIndex, std::move(callbacks)));
    m_Decoder->Start();
    // Without a mix every audio track is a direct one.
    if (IsMediaDirectAudioOutputEnabled())
        setAudioMix(nullptr);
}

void AVPlayerItem::Opened(bool ok, const std::shared_ptr<NSError>& error)
{
    MediaChange change;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = ok ? AVPlayerItemStatusReadyToPlay : AVPlayerItemStatusFailed;
        // Start passes an error even when the item is ready, so it is kept only for a failure.
        m_Error = ok ? nullptr : error;
        change.name = "status";
        change.newValue = m_Status;
    }
    m_Observers.Post(weak_from_this(), change);
}

AVPlayerItemStatus AVPlayerItem::status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

std::shared_ptr<NSError> AVPlayerItem::error() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error;
}

CMTime AVPlayerItem::duration() const
{
    return m_Asset->duration();
}

// Computes the item time at a clock reading; the caller holds m_Mutex. With an anchor of 2 s, a
// rate of 1.5 and 4 s elapsed, the time is 2 + 1.5 * 4 = 8 s, or 6 s if the asset lasts only 6 s.
// While paused or stalled the anchor itself is the answer.
double AVPlayerItem::SecondsAt(double now) const
{
    if (m_Rate == 0.0f || m_Stalled)
        return m_AnchorSeconds;
    const double end = std::max(0.0, CMTimeGetSeconds(m_Asset->duration()));
    // Without a finite duration the upper bound is 0, so a running item stays at 0.
    return std::clamp(m_AnchorSeconds + double(m_Rate) * (now - m_AnchorNow), 0.0, std::isfinite(end) ? end : 0.0);
}

// Moves the anchor to the present time, under the caller's lock. It has to run before the rate
// changes: after 10 s at rate 1, switching to rate 2 without it would count the whole 10 s double
// and jump to 20 s.
void AVPlayerItem::Reanchor(double now)
{
    const double seconds = SecondsAt(now);
    // When the time has not moved, the CMTime that was set stays as it is, with its own timescale
    // and no rounding.
    if (seconds != m_AnchorSeconds)
        m_AnchorTime = CMTimeMakeWithSeconds(seconds, kClockTimescale);
    m_AnchorSeconds = seconds;
    m_AnchorNow = now;
}

CMTime AVPlayerItem::currentTime() const
{
    const double now = MediaTimeNow();
    std::lock_guard<std::mutex> lock(m_Mutex);
    const double seconds = SecondsAt(now);
    // A still item answers with the exact time it was sought to, so callers can compare the two.
    return seconds == m_AnchorSeconds ? m_AnchorTime : CMTimeMakeWithSeconds(seconds, kClockTimescale);
}

bool AVPlayerItem::canStepForward() const
{
    if (!m_Decoder || m_FrameSeconds <= 0.0)
        return false;
    const double now = MediaTimeNow();
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The frame length is turned from source into item seconds. There must be room for a whole
    // further picture before the end: at 9.97 s of 10 s, a step of 0.04 s is refused.
    return SecondsAt(now) + m_FrameSeconds / m_Asset->SourceSecondsPerSecond() < CMTimeGetSeconds(m_Asset->duration());
}

void AVPlayerItem::stepByCount(int count)
{
    if (count <= 0 || !canStepForward())
        return;
    const double step = m_FrameSeconds / m_Asset->SourceSecondsPerSecond();
    // Three steps of 0.04 s from 1 s seek to 1.12 s. Only the first step is known to fit; SeekTo
    // limits the rest to the duration.
    const CMTime target = CMTimeMakeWithSeconds(CMTimeGetSeconds(currentTime()) + step * count, kClockTimescale);
    SeekTo(target, nullptr);
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    if (!output)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // An output added twice is kept once, so a single removeOutput detaches it.
        if (std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
            return;
        m_Outputs.push_back(output);
    }
    // AttachItem takes the output's lock, which the output also holds while it waits for a
    // picture. Calling it without m_Mutex keeps clock ticks and the decoder's stall check from
    // waiting behind that.
    output->AttachItem(shared_from_this());
}

void AVPlayerItem::removeOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::vector<std::shared_ptr<AVPlayerItemVideoOutput>>::iterator found = std::find(m_Outputs.begin(), m_Outputs.end(), output);
        if (found == m_Outputs.end())
            return;
        m_Outputs.erase(found);
    }
    output->AttachItem(nullptr);
}

std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> AVPlayerItem::outputs() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Outputs;
}

void AVPlayerItem::setAudioTimePitchAlgorithm(const std::string& algorithm)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PitchAlgorithm = algorithm;
}

std::string AVPlayerItem::audioTimePitchAlgorithm() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PitchAlgorithm;
}

void AVPlayerItem::addObserver(const std::string& keyPath, uint32_t options, void* context, MediaObservers::Callback callback)
{
    const uint64_t id = m_Observers.Add(keyPath, context, std::move(callback));
    if ((options & NSKeyValueObservingOptionInitial) != 0 && keyPath == "status")
    {
        MediaChange change;
        change.name = keyPath;
        change.newValue = status();
        m_Observers.DeliverNow(id, change);
    }
}

void AVPlayerItem::removeObserver(const std::string& keyPath, void* context)
{
    m_Observers.Remove(keyPath, context);
}

uint64_t AVPlayerItem::addNotificationObserver(const char* name, MediaObservers::Callback callback)
{
    return m_Observers.Add(name, nullptr, std::move(callback));
}

void AVPlayerItem::removeNotificationObserver(uint64_t id)
{
    m_Observers.Remove(id);
}

void AVPlayerItem::AttachPlayer(const std::shared_ptr<AVPlayer>& player)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Player = player;
}

void AVPlayerItem::SetRate(float rate)
{
    const double now = MediaTimeNow();
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The time played so far is fixed at the old rate before the new one is stored.
    Reanchor(now);
    m_Rate = rate;
    // Stopping arms the end notification again, so an item that is started once more while at its
    // end posts it anew.
    if (rate <= 0.0f)
        m_EndPosted = false;
}

void AVPlayerItem::SeekTo(const CMTime& itemTime, std::function<void(bool)> completion)
{
    const double now = MediaTimeNow();
    double seconds = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const double end = CMTimeGetSeconds(m_Asset->duration());
        // The target is held between 0 and the duration: in a 10 s asset a seek to 12 s lands on
        // 10 s. A time that is not numeric counts as 0.
        seconds = std::clamp(CMTimeIsNumeric(itemTime) ? CMTimeGetSeconds(itemTime) : 0.0, 0.0, std::isfinite(end) ? std::max(0.0, end) : 0.0);
        m_AnchorSeconds = seconds;
        // The caller's own CMTime is kept when it was not limited, so currentTime returns it
        // unrounded while the item is still.
        m_AnchorTime = CMTimeIsNumeric(itemTime) && CMTimeGetSeconds(itemTime) == seconds ? itemTime : CMTimeMakeWithSeconds(seconds, kClockTimescale);
        m_AnchorNow = now;
        m_EndPosted = false;
        // A seek is what ends a stall; SetRate leaves the flag alone.
        m_Stalled = false;
    }
    // Completions reach the caller on the notification queue, like every other answer.
    std::function<void(bool)> posted;
    if (completion)
        posted = [completion](bool finished) {
            MediaDispatchQueue::NotificationQueue().Async([completion, finished]() { completion(finished); });
        };
    {
        std::lock_guard<std::mutex> lock(m_AudioMutex);
        if (m_Audio)
            m_Audio->Seek(seconds * m_Asset->SourceSecondsPerSecond());
    }
    // The time line has moved already, so currentTime gives the target while the decoder is still
    // on its way. Without a decoder there is nothing to wait for, and the seek completes with
    // true.
    if (m_Decoder)
        m_Decoder->Seek(seconds * m_Asset->SourceSecondsPerSecond(), std::move(posted));
    else if (posted)
        posted(true);
}

bool AVPlayerItem::FrameAtItemTime(const CMTime& itemTime, MediaDecodedFrame* frame)
{
    if (!m_Decoder || !CMTimeIsNumeric(itemTime))
        return false;
    return m_Decoder->FrameAt(CMTimeGetSeconds(itemTime) * m_Asset->SourceSecondsPerSecond(), frame);
}

void AVPlayerItem::ClockTick(double now)
{
    bool postEnd = false;
    double seconds = 0.0;
    std::shared_ptr<AVPlayer> player;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        seconds = SecondsAt(now);
        const double end = CMTimeGetSeconds(m_Asset->duration());
        // m_EndPosted limits the notification to one per arrival, although every later tick also
        // finds the time at the end. A seek or a stop clears it.
        if (m_Rate > 0.0f && std::isfinite(end) && seconds >= end && !m_EndPosted)
        {
            m_EndPosted = true;
            postEnd = true;
            // The strong reference keeps the player alive until ItemReachedEnd has returned.
            player = m_Player.lock();
        }
    }
    if (m_Decoder)
        m_Decoder->SetWantedTime(seconds * m_Asset->SourceSecondsPerSecond());
    CheckStall(now);
    {
        std::lock_guard<std::mutex> lock(m_AudioMutex);
        if (m_Audio)
            m_Audio->Advance(seconds * m_Asset->SourceSecondsPerSecond());
    }
    if (postEnd)
    {
        MediaChange change;
        change.name = AVPlayerItemDidPlayToEndTimeNotification;
        // Posting and calling the player wait until m_Mutex is free: a pause at the end comes back
        // through SetRate, which locks it and would deadlock.
        m_Observers.Post(weak_from_this(), change);
        if (player)
            player->ItemReachedEnd(*this);
    }
}

void AVPlayerItem::CheckStall(double now)
{
    if (!m_Decoder)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A decoder that waits for bytes the clock has passed holds the item where it is.
        const double source = SecondsAt(now) * m_Asset->SourceSecondsPerSecond();
        // A starved decoder alone is no stall. With pictures decoded until 4 s, the item plays on
        // at 3.9 s and stalls at 4.1 s. Once m_Stalled is set, further calls return here, so one
        // stall posts one notification.
        if (m_Rate == 0.0f || m_Stalled || !m_Decoder->IsStarved() || source <= m_Decoder->DecodedUntil())
            return;
        // The anchor has to move before the flag is set: SecondsAt returns the anchor for a
        // stalled item, so in the other order the time would fall back to the last anchor.
        Reanchor(now);
        m_Stalled = true;
    }
    MediaChange change;
    change.name = AVPlayerItemPlaybackStalledNotification;
    m_Observers.Post(weak_from_this(), change);
}
}
