#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Media/AVAssetResourceLoader.h"
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Media/CMTime.h"
#include "Platform/Media/CVPixelBuffer.h"
#include "Platform/Media/MTAudioProcessingTap.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Threading/SimpleLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace mediasw
{
class AVMutableComposition;
class AVPlayer;
class AVPlayerItem;
class AVPlayerItemVideoOutput;
class AVURLAsset;
class NSURL;
struct MediaChange;
}
class VideoDataFileProvider;
struct PlayerPriv;

// The decoding back end of one playing clip: opens it by URL (a file, loopback http, or a byte
// range of a data file through the private scheme), prepares a player on an item of a time-scaled
// composition of the clip, configures the video output once both the item and the player's
// current item are ready, and plays, pauses, seeks, loops and serves high rates through the
// composition's multiplier. Positions the owner sees are in the clip's own time. Everything that
// touches the item, the outputs or the owner runs on the main thread, from UpdateQueueFlush: the
// layer's completions, observations and notifications arrive on its threads and only queue their
// work. The owner calls every other message on the main thread.
class AVFoundationMediaLoader : public mediasw::AVAssetResourceLoaderDelegate
{
public:
    typedef void (*ErrorCallback)(void* target, const core::string& message);
    typedef void (*TargetCallback)(void* target);
    typedef std::function<void()> Block;

    // Per-track volume and mute of a track the system plays itself.
    struct DirectAudioInfo
    {
        float volume = 1.0f;
        float mute = 0.0f;
    };

    static constexpr uint64_t kMinimumReadChunk = 131072;
    static constexpr uint64_t kMaximumReadChunk = 16777216;

    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    // Opening and preparation.
    bool Open(const std::shared_ptr<mediasw::NSURL>& url);
    bool OpenWithURL(const core::string& url);
    void Close();

    // The private scheme: a byte range of a file (size 0: to its end) served to the layer through
    // the resource loader.
    static const char* const kPrivateScheme;
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    static bool SchemeSupported(const std::string& scheme);
    bool shouldWaitForLoadingOfRequestedResource(mediasw::AVAssetResourceLoader& loader,
                                                 const std::shared_ptr<mediasw::AVAssetResourceLoadingRequest>& request) override;
    // Serialises reads of the data provider; tests hold it to hold reads back.
    SimpleLock& GetDataProviderLock() { return m_DataProviderLock; }
    bool IsReady() const;
    bool IsPlaying() const { return m_PlayState != 2; }
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(TargetCallback callback, void* target);
    void SetReachedEndCallback(TargetCallback callback, void* target);
    void UpdateQueueAdd(Block block);
    void UpdateQueueFlush();
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Prepare(const std::shared_ptr<mediasw::AVURLAsset>& asset, const std::vector<std::string>& keys);
    void ObserveValueForKeyPath(const mediasw::MediaChange& change);
    void ConfigureOutput();
    void PlayerReachedEnd();
    void HandleStallNotification();

    // Playback control and timing.
    void Play();
    void Pause();
    void Stop();
    void SeekTo(const mediasw::CMTime& clipTime);
    void SeekTo(const mediasw::CMTime& clipTime, bool doCallbacks, TargetCallback completion, void* completionTarget, const mediasw::CMTime& toleranceBefore,
                const mediasw::CMTime& toleranceAfter);
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetEffectivePlayerRate(float rate);
    mediasw::CMTime GetCurrentTime() const;
    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0.0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0.0; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    bool GetLoop() const { return m_Looping; }
    void SetLoop(bool loop);
    void SetSeekCompletedCallback(TargetCallback callback, void* target);
    // The picture for a clip time (converted to item time through itemTime), or null.
    mediasw::CVPixelBufferRef CopyPixelBufferForItemTime(mediasw::CMTime* itemTime);

    // Audio tracks.
    bool ConfigureAudioOutput();
    void StopOutput();
    void SetDirectAudioVolume(float volume, uint64_t track);
    float GetDirectAudioVolume(uint64_t track) const;
    void SetDirectAudioMute(bool mute, uint64_t track);
    bool GetDirectAudioMute(uint64_t track) const;
    uint16_t GetNumAudioTracks() const { return uint16_t(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint64_t track) const;
    uint16_t GetNumAudioChannels(uint64_t track) const;
    const std::vector<mediasw::MTAudioProcessingTapRef>& GetAudioTaps() const { return m_AudioTaps; }
    const dynamic_array<DirectAudioInfo>& GetDirectAudioInfos() const { return m_DirectAudioInfos; }

    // The processing tap's callbacks.
    static void AudioTapInit(mediasw::MTAudioProcessingTap* tap, void* clientInfo, void** tapStorageOut);
    static void AudioTapPrepare(mediasw::MTAudioProcessingTap* tap, int64_t maxFrames, const mediasw::AudioStreamBasicDescription* processingFormat);
    static void AudioTapProcess(mediasw::MTAudioProcessingTap* tap, int64_t numberFrames, mediasw::MTAudioProcessingTapFlags flags,
                                mediasw::AudioBufferList* bufferListInOut, int64_t* numberFramesOut, mediasw::MTAudioProcessingTapFlags* flagsOut);
    static void AudioTapFinalize(mediasw::MTAudioProcessingTap* tap);

    // What the playback's owner and the tests read.
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    const mediasw::CMTime& GetPendingSeekTime() const { return m_PendingSeekTime; }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize.load(); }
    // The measured read size, set by the owner's tests to answer requests as a measured clip would.
    void SetReadChunkSize(uint64_t size) { m_ReadChunkSize.store(size); }
    int32_t GetFailedLoadTracksAttempts() const { return m_FailedLoadTracksAttempts; }
    const std::shared_ptr<mediasw::AVPlayer>& GetPlayer() const { return m_Player; }
    const std::shared_ptr<mediasw::AVPlayerItem>& GetPlayerItem() const { return m_PlayerItem; }
    const std::shared_ptr<mediasw::AVMutableComposition>& GetComposition() const { return m_Composition; }
    const std::shared_ptr<mediasw::AVPlayerItemVideoOutput>& GetVideoOutput() const { return m_VideoOutput; }

    // The clip time over the multiplier (item time), or the time multiplied back.
    static mediasw::CMTime DivideTime(const mediasw::CMTime& time, int32_t divisor);
    // The read size for a track's data rate at a frame rate.
    static uint64_t ReadChunkSizeFor(double estimatedDataRate, double frameRate);
    static bool TrackHasAlpha(const mediasw::AVAssetTrack& track);

private:
    void ResetState();
    void RemoveObservers();
    void ApplyDirectAudio(uint64_t track, float volume);

    std::shared_ptr<mediasw::AVURLAsset> m_Asset;
    std::shared_ptr<mediasw::AVPlayerItem> m_PlayerItem;
    std::shared_ptr<mediasw::AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    mediasw::CMTime m_PendingSeekTime;
    bool m_ChangingCompositionRateMultiplier = false;
    std::shared_ptr<mediasw::AVPlayer> m_Player;
    std::shared_ptr<mediasw::AVPlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    SimpleLock m_DataProviderLock;
    // One tap or none a track; a standard vector, since taps are counted references.
    std::vector<mediasw::MTAudioProcessingTapRef> m_AudioTaps;
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    // Measured on the main thread, read by the resource loader's answers.
    std::atomic<uint64_t> m_ReadChunkSize{ 0 };
    int32_t m_FailedLoadTracksAttempts = 0;
    int32_t m_PlayState = 2;
    mediasw::CGSize m_TrackSize;
    int32_t m_TimeScale = 0;
    double m_Duration = 0.0;
    float m_PlaybackRate = 1.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    const bool m_HasSplitAlpha;
    int32_t m_Status = 0;
    ErrorCallback m_ErrorCallback = nullptr;
    TargetCallback m_ReadyCallback = nullptr;
    TargetCallback m_ReachedEndCallback = nullptr;
    TargetCallback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::vector<Block> m_UpdateQueue;
    ReadWriteSpinLock m_UpdateQueueLock;
    PlayerPriv* m_PlayerPriv;
    // The layer's registrations of this loader, dropped by Close.
    uint64_t m_EndObserver = 0;
    uint64_t m_StallObserver = 0;
    // How the layer's late answers (key loads, seek completions) reach this loader, or nothing
    // once it is gone.
    struct Handle;
    std::shared_ptr<Handle> m_Handle;
};
