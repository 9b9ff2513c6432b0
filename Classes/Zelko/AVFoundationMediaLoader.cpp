/*
 * Opens a video from a web address, a local path or a byte range of a file and plays it through
 * the media layer. The route is OpenWithURL or OpenWithFile, Open, Prepare, ObserveValueForKeyPath
 * and ConfigureOutput, after which IsReady holds. Answers from other threads arrive as blocks that
 * UpdateQueueFlush runs on the main thread, so without flushes neither preparation nor seeks move
 * on. High rates are reached by squeezing the composition, and m_CompositionRateMultiplier
 * converts between clip time and the squeezed item time. Close releases the media objects and
 * allows another open.
 */
#include "Classes/Zelko/AVFoundationMediaLoader.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <new>
#include <limits>
#include <mutex>
#include "Classes/Zelko/AVFoundationVideoPlayback.h"
#include "Classes/Zelko/PlayerPriv.h"
#include "Modules/Video/VideoDataProvider.h"
#include "Classes/Zelko/VideoReadBufferPool.h"
#include "Platform/Media/AVAssetResourceLoadingRequest.h"
#include "Platform/Media/AVMutableAudioMix.h"
#include "Platform/Media/AVMutableComposition.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/AVPlayerItemVideoOutput.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/NSData.h"
#include "Platform/Media/NSURL.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace mediasw;

// Lets callbacks of the media layer outlive the loader. They hold a weak reference to this record,
// and the loader's destructor clears the pointer under the mutex, so a late callback finds either
// no record or a null loader.
struct AVFoundationMediaLoader::Handle
{
    std::mutex mutex;
    AVFoundationMediaLoader* loader = nullptr;

    // Queues the block on the loader when it still exists.
    static void Queue(const std::weak_ptr<Handle>& weak, Block block)
    {
        const std::shared_ptr<Handle> handle = weak.lock();
        if (!handle)
            return;
        std::lock_guard<std::mutex> lock(handle->mutex);
        // Queued with the mutex still held: the destructor needs the same mutex to clear loader,
        // so it cannot finish while the block is being added.
        if (handle->loader != nullptr)
            handle->loader->UpdateQueueAdd(std::move(block));
    }
};

namespace
{
// Tokens that tell the loader's two observations apart.
char s_ItemStatusContextToken;
char s_CurrentItemContextToken;
// Only the addresses are used. Prepare gives both observations the same block, and
// ObserveValueForKeyPath compares change.context with these two.
void* const kItemStatusContext = &s_ItemStatusContextToken;
void* const kCurrentItemContext = &s_CurrentItemContextToken;

bool IsWebScheme(const std::string& scheme)
{
    return EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https");
}

// "%@://%@" escaped as a URL: bytes outside the unreserved set and the URL's own delimiters become
// %XX escapes of their UTF-8 bytes.
std::string PercentEscaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Read as unsigned so that bytes from 0x80 up give a valid index for the high digit: 0xC3
    // becomes %C3.
    for (const unsigned char c : text)
    {
        // strchr also matches the terminating zero, hence the separate test of c below. A space
        // becomes %20. '%' is not in the set and becomes %25, so text that is already escaped gets
        // escaped again.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
        if (plain && c != 0)
            escaped += char(c);
        else
        {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

// The media layer's threads stop with the engine: nothing of theirs frees memory after the
// engine's memory is gone.
void StopMediaLayerFromRegistry(void*)
{
    MediaLayerStopThreads();
}

InitCleanupRegistry::Node s_MediaLayerNode;
RegisterInitCleanup s_MediaLayerRegistration(s_MediaLayerNode, nullptr, &StopMediaLayerFromRegistry, 0);

// The blocks of one flush, shared by every loader: flushes run on the main thread only.
std::vector<AVFoundationMediaLoader::Block>& FlushScratch()
{
    static std::vector<AVFoundationMediaLoader::Block> scratch;
    return scratch;
}
}

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_PendingSeekTime(kCMTimeInvalid), m_DirectAudioInfos(kMemVideo), m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(playerPriv), m_Handle(std::make_shared<Handle>())
{
    m_Handle->loader = this;
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    // Close comes first, while the handle still points here. Clearing the pointer afterwards turns
    // seek and load callbacks that are still to come into no-ops.
    Close();
    std::lock_guard<std::mutex> lock(m_Handle->mutex);
    m_Handle->loader = nullptr;
}

// ---- Opening and preparation -------------------------------------------------------------------

bool AVFoundationMediaLoader::Open(const std::shared_ptr<NSURL>& url)
{
    // One asset at a time: an open loader refuses until Close, or the retry in Prepare, has
    // dropped the asset.
    if (m_Asset)
        return false;
    m_Asset = AVURLAsset::initWithURL(url, { { AVURLAssetPreferPreciseDurationAndTimingKey, true } });
    if (!m_Asset)
        return false;
    // Set before any key is loaded, since an address of the private scheme can only be read
    // through shouldWaitForLoadingOfRequestedResource. Without a provider there is nothing for the
    // delegate to serve.
    if (m_DataProvider != nullptr)
        m_Asset->resourceLoader()->setDelegate(this, &MediaDispatchQueue::HighPriorityQueue());
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_ReadChunkSize = 0;
    m_TrackSize = CGSize();
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_SourceHasAlpha = false;
    m_Initialized = true;

    // Prepare demands each key in this list. A web asset is not asked for its duration, so a
    // missing one cannot fail the open there.
    std::vector<std::string> keys = { "tracks", "playable" };
    if (!IsWebScheme(url->scheme()))
        keys.push_back("duration");
    const std::shared_ptr<AVURLAsset> asset = m_Asset;
    const std::weak_ptr<Handle> handle = m_Handle;
    // Two hops: the completion may come on another thread, so it only queues, and the queued block
    // looks the loader up again when a flush runs it.
    asset->loadValuesAsynchronouslyForKeys(keys, [handle, asset, keys]() {
        Handle::Queue(handle, [handle, asset, keys]() {
            const std::shared_ptr<Handle> held = handle.lock();
            if (held && held->loader != nullptr)
                held->loader->Prepare(held->loader->m_Asset, keys);
        });
    });
    return true;
}

bool AVFoundationMediaLoader::OpenWithURL(const core::string& url)
{
    if (url.empty())
        return false;
    std::string text(url.c_str(), url.size());
    if (text.find('\\') != std::string::npos)
    {
        WarningString(Format("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n%s\n", text.c_str()).c_str());
        for (char& c : text)
            if (c == '\\')
                c = '/';
    }
    bool opened = false;
    const std::shared_ptr<NSURL> parsed = NSURL::URLWithString(text);
    // Only http and https reach the layer as a URL. Other text, including text that does not
    // parse, is resolved to a local path and opened as a file.
    if (parsed && IsWebScheme(parsed->scheme()))
        opened = Open(parsed);
    else
    {
        const core::string path = ResolveVideoURLToPath(url);
        const std::shared_ptr<NSURL> file = NSURL::fileURLWithPath(std::string(path.c_str(), path.size()));
        opened = file && Open(file);
    }
    if (!opened)
    {
        // Close sets m_Status back to 0 through ResetState, so the failure value 2 has to be
        // written after it.
        Close();
        m_Status = 2;
        return false;
    }
    return true;
}

// Runs in a flush once the keys have answered. It checks them, builds the composition and the
// item, starts the observations and creates the player; readiness itself arrives later through
// ObserveValueForKeyPath.
void AVFoundationMediaLoader::Prepare(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    if (!asset || asset != m_Asset)
        return;
    // The asset parameter may refer to m_Asset itself, which the retry below resets, so the text
    // for the error message is taken first.
    const std::string urlText = asset->URL()->absoluteString();
    for (const std::string& key : keys)
    {
        if (asset->statusOfValueForKey(key, nullptr) == AVKeyValueStatusLoaded)
            continue;
        if (key == "tracks")
        {
            // Tracks that fail to load are retried by opening the same address again: failures one
            // to four reopen, the fifth reports. Open leaves this counter alone; clearing it there
            // would make the retries endless. Other keys get no retry.
            ++m_FailedLoadTracksAttempts;
            if (m_FailedLoadTracksAttempts <= 4)
            {
                const std::shared_ptr<NSURL> url = asset->URL();
                // Open refuses while m_Asset is set. The URL is held in a local because this reset
                // may free the asset.
                m_Asset.reset();
                if (Open(url))
                    return;
            }
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", urlText.c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;

    const bool playable = asset->isPlayable();
    if (!playable)
        WarningString("Video unsupported by hardware: may not play smoothly or play at all.");
    if (playable)
    {
        // The asset is wrapped in a composition because the composition's time range can be
        // rescaled, which SetEffectivePlayerRate needs for high rates. A video that is not
        // playable gets none, and its rate goes straight to the player.
        m_Composition = AVMutableComposition::composition();
        m_Composition->insertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->duration()), asset, kCMTimeZero, nullptr);
        // Squeezed to half length for now: an asset of 10 s gives an item of 5 s.
        // ObserveValueForKeyPath stretches it back to 10 s once the tracks are read.
        m_Composition->scaleTimeRange(CMTimeRangeMake(kCMTimeZero, m_Composition->duration()), DivideTime(asset->duration(), 2));
        m_PlayerItem = AVPlayerItem::playerItemWithAsset(m_Composition);
        if (m_PlayerItem)
            m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
    }
    else
    {
        m_Composition.reset();
        m_CompositionRateMultiplier = 1;
        m_PlayerItem = AVPlayerItem::playerItemWithAsset(asset);
    }
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", urlText.c_str());
        return;
    }

    // The layer tells on its own threads; the loader's fields change on the main thread only, so
    // each answer is queued for the next flush.
    const auto observe = [this](const MediaChange& change) {
        UpdateQueueAdd([this, change]() { ObserveValueForKeyPath(change); });
    };
    // The Initial option also reports the present value, so a status reached before this call is
    // not missed.
    m_PlayerItem->addObserver("status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, kItemStatusContext, observe);
    m_EndObserver = m_PlayerItem->addNotificationObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                          [this](const MediaChange&) { UpdateQueueAdd([this]() { PlayerReachedEnd(); }); });
    m_StallObserver = m_PlayerItem->addNotificationObserver(AVPlayerItemPlaybackStalledNotification,
                                                            [this](const MediaChange&) { UpdateQueueAdd([this]() { HandleStallNotification(); }); });

    m_Player = AVPlayer::initWithPlayerItem(m_PlayerItem);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", urlText.c_str());
        return;
    }
    m_Player->addObserver("currentItem", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, kCurrentItemContext, observe);
    m_Player->replaceCurrentItemWithPlayerItem(m_PlayerItem);
}

// Gathers the two halves of readiness, which may come in either order: the item's status brings
// the track data, the player's current item sets m_PlayerItemReady. wasReady makes sure that only
// the change completing the pair queues ConfigureOutput.
void AVFoundationMediaLoader::ObserveValueForKeyPath(const MediaChange& change)
{
    const bool wasReady = m_PlayerItemReady && m_AssetTracksReady;
    if (change.context == kItemStatusContext && change.name == "status" && m_PlayerItem)
    {
        const std::string urlText = m_Asset ? m_Asset->URL()->absoluteString() : std::string();
        if (change.newValue == AVPlayerItemStatusFailed)
        {
            const std::shared_ptr<NSError> error = m_PlayerItem->error();
            ReportError("Error decoding %s\n%s", urlText.c_str(), error ? error->localizedDescription.c_str() : "");
        }
        else if (change.newValue == AVPlayerItemStatusReadyToPlay && !m_AssetTracksReady && m_Asset)
        {
            const std::vector<AVAssetTrack> video = m_Asset->tracksWithMediaType(AVMediaTypeVideo);
            if (video.empty())
                ReportError("No video tracks found in %s", urlText.c_str());
            else
            {
                // Size, duration, frame rate and alpha all come from the first video track, the
                // same one ConfigureOutput leaves enabled.
                const AVAssetTrack& track = video[0];
                if (!track.formatDescriptions.empty())
                    m_TrackSize = CGSize{ double(track.formatDescriptions[0].width), double(track.formatDescriptions[0].height) };
                else
                    m_TrackSize = track.naturalSize;
                m_TimeScale = track.naturalTimeScale;
                m_Duration = CMTimeGetSeconds(track.timeRange.duration);
                m_FrameRate = track.nominalFrameRate;
                m_SourceHasAlpha = TrackHasAlpha(track);
                // Read by the resource loader's queue, which works with default sizes as long as
                // this is 0.
                m_ReadChunkSize = ReadChunkSizeFor(track.estimatedDataRate, m_FrameRate);
                m_AssetTracksReady = true;
                // Back to full length, undoing the halving in Prepare. From here on item time
                // equals clip time until a rate change picks another multiplier.
                m_CompositionRateMultiplier = 1;
                if (m_Composition)
                    m_Composition->scaleTimeRange(CMTimeRangeMake(kCMTimeZero, m_Composition->duration()), DivideTime(m_Asset->duration(), 1));
                // An item with a composition already has TimeDomain from Prepare; passing through
                // Varispeed makes the second call an actual change of value.
                m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
                m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
            }
        }
    }
    else if (change.context == kCurrentItemContext)
    {
        if (!change.newIsNull)
            m_PlayerItemReady = true;
    }
    if (m_PlayerItemReady && m_AssetTracksReady && !wasReady)
        UpdateQueueAdd([this]() { ConfigureOutput(); });
}

// Rounds the data per frame to the nearer power of two and clamps it to the allowed chunk range. A
// data rate of 8,000,000 at 30 frames gives 266,666, which lies between 262,144 and 524,288 and
// nearer the lower, so the result is 262,144 before the clamp.
uint64_t AVFoundationMediaLoader::ReadChunkSizeFor(double estimatedDataRate, double frameRate)
{
    // A frame rate of 0 or a rate that does not divide to a finite size reads the smallest chunk.
    const double perFrame = estimatedDataRate / frameRate;
    // Written as a negated comparison so that a frame rate that is not a number is caught too.
    if (!(frameRate > 0.0) || !std::isfinite(perFrame) || perFrame < 0.0)
        return kMinimumReadChunk;
    // Capped by hand, because converting a double beyond the range of uint32_t is undefined in
    // C++.
    const uint32_t b = perFrame >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(perFrame);
    uint64_t chunk = 0;
    // No bytes a frame has no power of two above it; past 2^31 the next one does not fit in 32
    // bits: the smallest and the largest chunk.
    if (b == 0)
        return kMinimumReadChunk;
    if (b > 0x80000000u)
        return kMaximumReadChunk;
    else
    {
        // Copies the top set bit of b - 1 into all lower bits; adding 1 then gives the smallest
        // power of two not below b. For b = 5, 4 (100) fills to 7 (111) and the power is 8.
        // Starting from b - 1 keeps an exact power such as 8 at 8.
        uint32_t p = b - 1;
        p |= p >> 1;
        p |= p >> 2;
        p |= p >> 4;
        p |= p >> 8;
        p |= p >> 16;
        const uint64_t power = uint64_t(p) + 1;
        // For b = 5 the distances are 1 down to 4 and 3 up to 8, so 4 is taken. For b = 6 both are
        // 2, and the strict comparison lets the tie go up to 8.
        chunk = double(b) - double(power) / 2.0 < double(power) - double(b) ? power / 2 : power;
    }
    return std::min(std::max(chunk, kMinimumReadChunk), kMaximumReadChunk);
}

bool AVFoundationMediaLoader::TrackHasAlpha(const AVAssetTrack& track)
{
    if (track.formatDescriptions.empty())
        return false;
    const CMFormatDescription& description = track.formatDescriptions[0];
    if (description.mediaSubType == 32 || description.mediaSubType == MakeFourCharCode('B', 'G', 'R', 'A'))
        return true;
    // This subtype alone does not settle the question, so the depth decides: 32 counts as alpha,
    // 24 does not.
    if (description.mediaSubType == MakeFourCharCode('a', 'p', '4', 'h'))
        return description.depth == 32;
    return false;
}

// Runs from the update queue and does its work once per item: an existing output ends it, and so
// does an item that Close has dropped in the meantime.
void AVFoundationMediaLoader::ConfigureOutput()
{
    if (m_VideoOutput || !m_PlayerItem)
        return;
    m_VideoOutput = AVPlayerItemVideoOutput::initWithPixelBufferAttributes({
        { kCVPixelBufferPixelFormatTypeKey, int64_t(kCVPixelFormatType_32BGRA) },
        { kCVPixelBufferOpenGLESCompatibilityKey, 1 },
        { kCVPixelBufferIOSurfacePropertiesKey, 0 },
        { kCVPixelBufferMetalCompatibilityKey, 1 },
    });
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->addOutput(m_VideoOutput);
    ConfigureAudioOutput();
    // The first video track stays enabled and further ones are turned off. Audio tracks are
    // skipped because ConfigureAudioOutput has just set them.
    bool first = true;
    for (const std::shared_ptr<AVPlayerItemTrack>& track : m_PlayerItem->tracks())
    {
        if (track->assetTrack.mediaType != AVMediaTypeVideo)
            continue;
        track->setEnabled(first);
        first = false;
    }
    // Set before the callback, so that the owner can already call Play or SetLoop from it; both
    // test IsReady. If it does play, m_PlayState is 1 and the test below does not start playback
    // twice.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    if (m_PlayState == 0)
        Play();
}

bool AVFoundationMediaLoader::IsReady() const
{
    return m_Player && m_PlayerReady;
}

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(TargetCallback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(TargetCallback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

void AVFoundationMediaLoader::SetSeekCompletedCallback(TargetCallback callback, void* target)
{
    m_SeekCompletedCallback = callback;
    m_SeekCompletedCallbackTarget = target;
}

// Can be called from the layer's threads as well as the main thread. After termination the block
// is dropped, so a caller must not count on it running.
void AVFoundationMediaLoader::UpdateQueueAdd(Block block)
{
    WriteSpinLockScope lock(m_UpdateQueueLock);
    if (!IsTerminated())
        m_UpdateQueue.push_back(std::move(block));
}

// Takes the whole queue in one swap, so the lock is not held while blocks run and they may add
// more; those wait for the next flush. IsTerminated is asked before each block because an earlier
// one may have ended the loader.
void AVFoundationMediaLoader::UpdateQueueFlush()
{
    std::vector<Block>& scratch = FlushScratch();
    {
        WriteSpinLockScope lock(m_UpdateQueueLock);
        scratch.swap(m_UpdateQueue);
    }
    // Moved out first: a block may flush again (a callback of the owner) or queue more work.
    std::vector<Block> running;
    running.swap(scratch);
    for (Block& block : running)
        if (!IsTerminated())
            block();
}

// Takes printf arguments and calls the error callback at once on the main thread, or through the
// queue from another one. The lambda owns a copy of the text, since the arguments are gone by the
// time a queued call runs.
void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char small[512];
    // The first vsnprintf uses up its argument list, so it gets a copy and the original stays for
    // a second pass. A text of 600 characters does not fit in 512: the string grows to 601 for the
    // terminating zero and is then cut back to 600.
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    std::string message;
    if (length >= 0 && size_t(length) < sizeof(small))
        message.assign(small, size_t(length));
    else if (length >= 0)
    {
        message.resize(size_t(length) + 1);
        vsnprintf(&message[0], message.size(), format, arguments);
        message.resize(size_t(length));
    }
    va_end(arguments);
    const auto call = [this, message]() {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, core::string(message.c_str(), message.size()));
    };
    if (IsMainThread())
        call();
    else
        UpdateQueueAdd(call);
}

// Has to run while m_PlayerItem and m_Player are still set, because the removal goes through them.
// Close therefore calls it before its resets.
void AVFoundationMediaLoader::RemoveObservers()
{
    if (m_PlayerItem)
    {
        m_PlayerItem->removeObserver("status", kItemStatusContext);
        m_PlayerItem->removeNotificationObserver(m_EndObserver);
        m_PlayerItem->removeNotificationObserver(m_StallObserver);
    }
    if (m_Player)
        m_Player->removeObserver("currentItem", kCurrentItemContext);
    m_EndObserver = 0;
    m_StallObserver = 0;
}

// Takes things down in order of dependency: first whatever can still call in (observers, the
// loader delegate, the taps), then the media objects, then the data provider the delegate was
// reading from. Pointers are tested before use, so it also works on a closed or half-opened
// loader.
void AVFoundationMediaLoader::Close()
{
    if (m_Player)
        m_Player->pause();
    RemoveObservers();
    // Waits for an answer that is running, so the provider may go below.
    if (m_Asset)
        m_Asset->resourceLoader()->setDelegate(nullptr, nullptr);
    if (m_PlayerItem && m_VideoOutput)
        m_PlayerItem->removeOutput(m_VideoOutput);
    if (m_Player)
        m_Player->replaceCurrentItemWithPlayerItem(nullptr);
    // Waits for a slice in process: no tap runs once the loader is closed.
    if (m_PlayerItem)
        m_PlayerItem->setAudioMix(nullptr);
    for (MTAudioProcessingTapRef& tap : m_AudioTaps)
        tap.reset();
    m_VideoOutput.reset();
    m_Asset.reset();
    m_PlayerItem.reset();
    m_Composition.reset();
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kCMTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player.reset();
    if (m_DataProvider != nullptr)
    {
        // Built with placement new in OpenWithFile, so it is destroyed by hand and its memory
        // returned under the same label.
        m_DataProvider->~VideoDataFileProvider();
        FreeWithLabel(m_DataProvider, kMemVideo);
        m_DataProvider = nullptr;
    }
    ResetState();
}

// Clears the callbacks and their targets too, so an owner that opens again after Close has to
// register them again.
void AVFoundationMediaLoader::ResetState()
{
    m_TrackSize = CGSize();
    m_Duration = 0.0;
    m_PlaybackRate = 1.0f;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_PlayState = 2;
    m_Status = 0;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = nullptr;
    m_ReadyCallbackTarget = nullptr;
    m_ReachedEndCallbackTarget = nullptr;
    m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}

// An end reported while a new multiplier is settling is not taken for the end of the clip.
// Otherwise a looping clip seeks to zero and keeps its state, while a single one goes to state 2.
// The owner's callback is queued for a later flush and comes on each loop as well.
void AVFoundationMediaLoader::PlayerReachedEnd()
{
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(kCMTimeZero);
    else
        m_PlayState = 2;
    UpdateQueueAdd([this]() {
        if (m_ReachedEndCallback != nullptr)
            m_ReachedEndCallback(m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const CMTime now = GetCurrentTime();
    WarningString(Format("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", CMTimeGetSeconds(now)).c_str());
    // GetCurrentTime gives clip time, which is what SeekTo takes, so this seeks to the spot
    // playback has already reached.
    SeekTo(now);
}

// ---- The private scheme -------------------------------------------------------------------------

const char* const AVFoundationMediaLoader::kPrivateScheme = "zelkovideo";

bool AVFoundationMediaLoader::SchemeSupported(const std::string& scheme)
{
    return scheme == kPrivateScheme;
}

bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    if (m_DataProvider != nullptr || path.empty())
        return false;
    void* memory = MallocWithLabel(sizeof(VideoDataFileProvider), alignof(VideoDataFileProvider), kMemVideo, 0, __FILE__, __LINE__);
    m_DataProvider = new (memory) VideoDataFileProvider();
    bool opened = m_DataProvider->Init(path.c_str(), offset, size);
    if (opened)
    {
        const std::string text = std::string(kPrivateScheme) + "://" + std::string(path.c_str(), path.size());
        const std::shared_ptr<NSURL> url = NSURL::URLWithString(PercentEscaped(text));
        opened = url && Open(url);
    }
    if (!opened)
    {
        // Also frees the provider allocated above, even when its Init failed.
        Close();
        m_Status = 2;
        return false;
    }
    return true;
}

// Answers one read of the private scheme, on the queue given in Open. Returning false tells the
// layer that the request is not being handled, which is also the answer when a buffer or a read
// fails.
bool AVFoundationMediaLoader::shouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
{
    if (!SchemeSupported(request->URL()->scheme()) || m_DataProvider == nullptr)
        return false;
    if (request->hasContentInformationRequest())
    {
        request->setContentType("public.mpeg-4");
        request->setContentLength(int64_t(m_DataProvider->GetSize()));
        request->setByteRangeAccessSupported(true);
    }
    if (!request->hasDataRequest())
        return true;
    // A request for no bytes has nothing to read and no buffer class: finished as it is.
    if (request->requestedLength() <= 0)
    {
        request->finishLoading();
        return true;
    }
    uint64_t remaining = uint64_t(request->requestedLength());
    uint64_t offset = uint64_t(request->requestedOffset());
    // Loaded once, so that chunk and limit always belong together. Until the tracks are read, a
    // chunk is 4,194,304 bytes and the limit 8,388,608, two full reads. With a measured chunk of
    // 262,144 the limit is 2,097,152, or eight reads.
    const uint64_t measured = m_ReadChunkSize.load();
    const uint64_t chunk = measured != 0 ? measured : 4194304;
    const uint64_t limit = measured != 0 ? 8 * measured : 8388608;
    for (;;)
    {
        const uint64_t n = std::min(chunk, remaining);
        void* buffer = VideoReadBufferPool::Allocate(size_t(n));
        if (buffer == nullptr)
            return false;
        uint64_t got = 0;
        {
            SimpleLockScope lock(m_DataProviderLock);
            got = m_DataProvider->ReadAt(offset, n, buffer);
        }
        // Wrapped before got is tested, so the deleter hands the buffer back to the pool on the
        // failure path too. It releases n, the size allocated, and not got, which may be smaller.
        const std::shared_ptr<NSData> data =
            NSData::initWithBytesNoCopy(buffer, size_t(got), [n](void* bytes, size_t) { VideoReadBufferPool::Release(bytes, size_t(n)); });
        if (got == 0)
            return false;
        request->respondWithData(data);
        if (got == remaining || request->isCancelled())
            break;
        // A short read is no error; the next one goes on where it stopped. Once the limit is
        // reached, the request is finished with less than it asked for: of 20 MiB with default
        // sizes, 8 MiB are delivered.
        remaining -= got;
        offset += got;
        if (uint64_t(request->requestedLength()) - remaining >= limit)
            break;
    }
    request->finishLoading();
    return true;
}

// ---- Playback control and timing ---------------------------------------------------------------

CMTime AVFoundationMediaLoader::DivideTime(const CMTime& time, int32_t divisor)
{
    // Division by zero gives an infinity with the sign of the time, and an invalid time for zero.
    // A time that is not a plain valid number comes back unchanged.
    if (divisor == 0)
    {
        if ((time.flags & 0x1d) != kCMTimeFlags_Valid)
            return time;
        if (time.value == 0)
            return kCMTimeInvalid;
        return (time.value > 0) == (time.timescale > 0) ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    }
    // Dividing raises the timescale and leaves the value alone, which loses no precision: 600/600
    // (1 s) divided by 4 is 600/2400 (0.25 s). The product is formed in 64 bits; if it is not
    // positive or does not fit a timescale, floating point takes over below.
    const int64_t timescale = int64_t(time.timescale) * divisor;
    if (timescale > 0 && timescale <= std::numeric_limits<int32_t>::max())
    {
        const CMTime divided = CMTimeMake(time.value, int32_t(timescale));
        if (CMTimeIsValid(divided))
            return divided;
    }
    return CMTimeMultiplyByFloat64(time, 1.0 / double(divisor));
}

// m_PlayState holds the wish as well as the fact: 0 means play as soon as ready, 1 playing, 2
// paused, stopped or ended. ConfigureOutput picks up a waiting 0.
void AVFoundationMediaLoader::Play()
{
    if (!IsReady())
    {
        m_PlayState = 0;
        return;
    }
    // A rate of 0 would leave the picture standing, so Play turns it into normal speed.
    if (m_PlaybackRate == 0.0f)
        m_PlaybackRate = 1.0f;
    SetEffectivePlayerRate(m_PlaybackRate);
    m_PlayState = 1;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->pause();
    m_PlayState = 2;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->pause();
        // Zero tolerances make the seek exact. With doCallbacks set, the null completion also
        // clears the stored seek callback.
        SeekTo(kCMTimeZero, true, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
    }
    m_PlayState = 2;
}

void AVFoundationMediaLoader::SeekTo(const CMTime& clipTime)
{
    SeekTo(clipTime, false, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
}

// Takes clip time and converts it to item time for the player. With doCallbacks the completion
// replaces the stored one, null included. Without a player the time is only remembered, and
// SetEffectivePlayerRate seeks to it later if there is a composition.
void AVFoundationMediaLoader::SeekTo(const CMTime& clipTime, bool doCallbacks, TargetCallback completion, void* completionTarget, const CMTime& toleranceBefore,
                                     const CMTime& toleranceAfter)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completionTarget;
    }
    m_PendingSeekTime = clipTime;
    if (!m_Player)
        return;
    const std::weak_ptr<Handle> handle = m_Handle;
    // With a multiplier of 4, clip time 10 s is item time 2.5 s. The completion holds only the
    // weak handle, as the loader may be gone when it comes.
    m_Player->seekToTime(DivideTime(clipTime, m_CompositionRateMultiplier), toleranceBefore, toleranceAfter, [handle, doCallbacks](bool finished) {
        if (!finished)
            return;
        Handle::Queue(handle, [handle, doCallbacks]() {
            const std::shared_ptr<Handle> held = handle.lock();
            AVFoundationMediaLoader* loader = held ? held->loader : nullptr;
            if (loader == nullptr)
                return;
            // An invalid time means that no seek is outstanding; SetEffectivePlayerRate then takes
            // the position from the item.
            loader->m_PendingSeekTime = kCMTimeInvalid;
            if (loader->m_ChangingCompositionRateMultiplier)
            {
                // Cleared first, because SetEffectivePlayerRate picks no new multiplier while the
                // flag is set. Applying the rate again catches a SetPlaybackRate that came during
                // the change.
                loader->m_ChangingCompositionRateMultiplier = false;
                loader->SetEffectivePlayerRate(loader->m_PlaybackRate);
            }
            if (doCallbacks && loader->m_SeekCompletedCallback != nullptr)
                loader->m_SeekCompletedCallback(loader->m_SeekCompletedCallbackTarget);
        });
    });
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem && m_PlayerItem->canStepForward();
}

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->stepByCount(1);
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    // A rate that is not a number would reach the multiplier's logarithm and integer conversion.
    if (!std::isfinite(rate))
        return;
    m_PlaybackRate = rate;
    if (m_PlayState == 1)
        SetEffectivePlayerRate(rate);
}

// Splits the rate into a multiplier n, by which the composition is squeezed, and the player's own
// rate p = rate / n. Starting from m = 1, rate 6 is above 2; log2 of 6 is 2.58 and rounds to 3, so
// n = 8 and p = 0.75. A negative rate uses its size for n and keeps its sign in p.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!std::isfinite(rate) || !m_Player)
        return;
    if (!m_Composition)
    {
        m_Player->setRate(rate);
        return;
    }
    const float a = std::fabs(rate);
    const int32_t m = m_CompositionRateMultiplier;
    int32_t n = m;
    // The multiplier changes only when the rate leaves the band between m / 2 and 2 * m, so small
    // changes do not rescale the composition. At m = 4, rate 3 keeps n = 4 with p = 0.75, while
    // rate 2 gives n = 2. Rate 0 has a logarithm of minus infinity, which the maximum turns into
    // 0, so n = 1.
    if (!m_ChangingCompositionRateMultiplier && ((m >= 2 && a <= float(m / 2)) || a > 2.0f * float(m)))
        n = int32_t(std::exp2(std::floor(std::max(std::log2(double(a)), 0.0) + 0.5)));
    const float p = rate / float(n);
    if (n == m && m_Player->rate() == p)
        return;
    m_Player->pause();
    // Computed with the old multiplier, before the rescale below: item time 2.5 s at m = 4 is clip
    // time 10 s. A seek still under way wins, since the item has not arrived there yet.
    if (!CMTimeIsValid(m_PendingSeekTime))
        m_PendingSeekTime = m_PlayerItem ? CMTimeMultiply(m_PlayerItem->currentTime(), m) : kCMTimeZero;
    if (n != m)
    {
        // The seek below converts with this field, so it has to hold n by then. For an asset of 60
        // s, n = 4 squeezes the composition to 15 s.
        m_CompositionRateMultiplier = n;
        m_ChangingCompositionRateMultiplier = true;
        m_Composition->scaleTimeRange(CMTimeRangeMake(kCMTimeZero, m_Composition->duration()), DivideTime(m_Asset->duration(), n));
        m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
        m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
    }
    // Half a second of real playing time, given as item time: rate 6 with n = 8 allows 0.375 s,
    // which lasts 0.5 s at p = 0.75. It is granted only in the direction of play, so the seek does
    // not land behind the wanted spot.
    const CMTime tolerance = CMTimeMakeWithSeconds(double(a) * 0.5 / double(n), GetTimeScale());
    const CMTime before = rate > 0.0f ? kCMTimeZero : tolerance;
    const CMTime after = rate < 0.0f ? kCMTimeZero : tolerance;
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, before, after);
    m_Player->play();
    // play sets the player's rate to 1, so p has to be written after it.
    m_Player->setRate(p);
}

// Gives clip time. While the multiplier is changing, the item's time may still belong to the old
// scale, so the target of the running seek is returned.
CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kCMTimeZero;
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    return CMTimeMultiply(m_PlayerItem->currentTime(), m_CompositionRateMultiplier);
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    const uint32_t width = uint32_t(m_TrackSize.width);
    // A split-alpha frame is twice as wide as its picture, so 3840 is reported as 1920; the height
    // is not affected.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? uint32_t(m_TrackSize.height) : 0;
}

int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    // Split alpha settles the answer even before the tracks are read.
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

// Ignored before the loader is ready, so looping has to be set from the ready callback or later.
// With None the player does not pause at the end, and the seek to zero in PlayerReachedEnd closes
// the loop.
void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->setActionAtItemEnd(loop ? AVPlayerActionAtItemEndNone : AVPlayerActionAtItemEndPause);
}

// Once there is an output, the caller's clip time is overwritten with item time, even if no new
// buffer is found: 10 s becomes 2.5 s at a multiplier of 4.
CVPixelBufferRef AVFoundationMediaLoader::CopyPixelBufferForItemTime(CMTime* itemTime)
{
    if (itemTime == nullptr || !m_VideoOutput)
        return nullptr;
    *itemTime = DivideTime(*itemTime, m_CompositionRateMultiplier);
    if (!m_VideoOutput->hasNewPixelBufferForItemTime(*itemTime))
        return nullptr;
    return m_VideoOutput->copyPixelBufferForItemTime(*itemTime, nullptr);
}

// ---- Audio tracks ------------------------------------------------------------------------------

namespace
{
// The storage of one tap: what its callbacks need on the audio thread.
struct AudioTapStorage
{
    explicit AudioTapStorage(PlayerPriv* ownerRecord) : owner(ownerRecord), samples(kMemVideo) {}

    PlayerPriv* owner;
    // Interleaved samples of one slice; its size, set in AudioTapPrepare, is the limit
    // AudioTapProcess keeps to.
    dynamic_array<float> samples;
    uint16_t trackIndex = 0;
    // Set on the main thread by StopOutput, read by the tap's thread.
    std::atomic<bool> stopped{ false };
    uint32_t channels = 0;
    AudioSampleProviderRef provider;
};

AudioTapStorage* StorageOf(MTAudioProcessingTap* tap)
{
    return static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
}

bool IsValidSourceRange(const CMTimeRange& range)
{
    return CMTimeIsValid(range.start) && CMTimeIsValid(range.duration) && range.duration.epoch == 0 && range.duration.value >= 0;
}
}

// clientInfo is the player record put into the callbacks by ConfigureAudioOutput. AudioTapFinalize
// is the counterpart that destroys and frees this storage.
void AVFoundationMediaLoader::AudioTapInit(MTAudioProcessingTap*, void* clientInfo, void** tapStorageOut)
{
    void* memory = MallocWithLabel(sizeof(AudioTapStorage), 16, kMemVideo, 0, __FILE__, __LINE__);
    *tapStorageOut = new (memory) AudioTapStorage(static_cast<PlayerPriv*>(clientInfo));
}

// Sizes the array for the largest slice ahead of time, so AudioTapProcess needs no allocation of
// its own: 4096 frames of 2 channels take 8192 floats.
void AVFoundationMediaLoader::AudioTapPrepare(MTAudioProcessingTap* tap, int64_t maxFrames, const AudioStreamBasicDescription* processingFormat)
{
    AudioTapStorage* storage = StorageOf(tap);
    if (storage == nullptr || processingFormat == nullptr || maxFrames <= 0)
        return;
    storage->channels = processingFormat->mChannelsPerFrame;
    const size_t count = size_t(maxFrames) * processingFormat->mChannelsPerFrame;
    if (storage->samples.capacity() < count)
        storage->samples.reserve(count);
    storage->samples.resize_uninitialized(count);
}

// Takes the track's sound away from the system and queues it, interleaved, on the track's
// provider. The frame count given back stays 0 on every path.
void AVFoundationMediaLoader::AudioTapProcess(MTAudioProcessingTap* tap, int64_t numberFrames, MTAudioProcessingTapFlags, AudioBufferList* bufferListInOut,
                                              int64_t* numberFramesOut, MTAudioProcessingTapFlags* flagsOut)
{
    *numberFramesOut = 0;
    AudioTapStorage* storage = StorageOf(tap);
    if (storage == nullptr)
        return;
    CMTimeRange range = kCMTimeRangeInvalid;
    int64_t delivered = 0;
    if (MTAudioProcessingTapGetSourceAudio(tap, numberFrames, bufferListInOut, flagsOut, &range, &delivered) != 0)
        return;
    const size_t c = bufferListInOut->mBuffers.size();
    if (c == 0)
        return;
    // A slice larger than the prepared array is cut, not written past the end: 8192 floats hold
    // 4096 frames of 2 channels.
    if (storage->samples.size() < c * size_t(delivered))
        delivered = int64_t(storage->samples.size() / c);
    for (size_t b = 0; b < c; ++b)
    {
        AudioBuffer& buffer = bufferListInOut->mBuffers[b];
        const size_t available = std::min<size_t>(size_t(delivered), buffer.mDataByteSize / sizeof(float));
        // Each buffer is one channel, and channel b of frame i goes to b + i * c. With two
        // channels, frame 3 of channel 1 lands at index 7.
        for (size_t i = 0; i < available; ++i)
            storage->samples[b + i * c] = buffer.mData[i];
        // The tap passes nothing on: the system plays nothing of this track.
        buffer.mDataByteSize = 0;
    }
    AVFoundationVideoPlayback* playback = storage->owner != nullptr ? storage->owner->playback : nullptr;
    // Tested only after the buffers have been emptied, so a stopped or disabled track does not
    // fall back to being played by the system.
    if (storage->stopped.load() || playback == nullptr || !playback->IsTrackEnabled(storage->trackIndex))
        return;
    if (IsValidSourceRange(range) && range.duration.value != 0)
    {
        if (storage->provider)
        {
            // The frames delivered, never more than the array holds for the provider's channels.
            const size_t providerChannels = std::max<size_t>(1, storage->provider->GetChannelCount());
            // A provider that reports no channels counts as one, which keeps this division
            // defined.
            const uint32_t frames = uint32_t(std::min<size_t>(size_t(delivered), storage->samples.size() / providerChannels));
            storage->provider->QueueSampleFrames(storage->samples.data(), frames);
        }
    }
    else
        playback->DiscardTrackBacklogs();
}

void AVFoundationMediaLoader::AudioTapFinalize(MTAudioProcessingTap* tap)
{
    AudioTapStorage* storage = StorageOf(tap);
    if (storage == nullptr)
        return;
    storage->~AudioTapStorage();
    FreeWithLabel(storage, kMemVideo);
}

// Switches the item's audio tracks on or off and gives a tap to each enabled one that has an audio
// output; other enabled tracks are left to the system. Having no item or no audio counts as
// success.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    if (!m_PlayerItem)
        return true;
    const std::vector<AVAssetTrack> audio = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    const size_t n = audio.size();
    if (n < 1)
        return true;
    AVFoundationVideoPlayback* playback = m_PlayerPriv != nullptr ? m_PlayerPriv->playback : nullptr;
    if (playback == nullptr)
        return false;
    m_AudioTaps.resize(n);
    m_AudioTaps.shrink_to_fit();
    std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>> parameters;
    bool direct = false;
    for (size_t i = 0; i < n; ++i)
    {
        const uint16_t index = uint16_t(i);
        const bool enabled = playback->IsTrackEnabled(index);
        // The item's list holds video tracks too, so i is no index into it and the track ID makes
        // the link.
        for (const std::shared_ptr<AVPlayerItemTrack>& itemTrack : m_PlayerItem->tracks())
            if (itemTrack->assetTrack.trackID == audio[i].trackID)
            {
                if (itemTrack->assetTrack.mediaType == AVMediaTypeAudio)
                    itemTrack->setEnabled(enabled);
                break;
            }
        if (!enabled)
            continue;
        if (!playback->TrackHasAudioOutput(index))
        {
            direct = true;
            continue;
        }
        const uint16_t channels = audio[i].formatDescriptions.empty() ? 0 : uint16_t(audio[i].formatDescriptions[0].channelCount);
        const uint32_t rate = audio[i].formatDescriptions.empty() ? 0 : uint32_t(audio[i].formatDescriptions[0].sampleRate);
        if (!playback->SetupTrackAudio(index, channels, rate))
            return false;
        MTAudioProcessingTapCallbacks callbacks;
        callbacks.version = kMTAudioProcessingTapCallbacksVersion_0;
        callbacks.clientInfo = m_PlayerPriv;
        callbacks.init = &AudioTapInit;
        callbacks.finalize = &AudioTapFinalize;
        callbacks.prepare = &AudioTapPrepare;
        callbacks.process = &AudioTapProcess;
        MTAudioProcessingTapRef tap;
        if (MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PostEffects, &tap) != 0 || !tap)
            return false;
        m_AudioTaps[i] = tap;
        // The init callback has run inside MTAudioProcessingTapCreate, so the storage exists.
        // Track and provider are filled in before setAudioMix below puts the tap to work.
        AudioTapStorage* storage = StorageOf(tap.get());
        storage->trackIndex = index;
        AcquireAudioSampleProvider(playback->TrackSampleProviderId(index), storage->provider);
        const std::shared_ptr<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(audio[i]);
        input->setAudioTapProcessor(tap);
        parameters.push_back(input);
    }
    if (direct)
    {
        // Sized for all n audio tracks, so that a track number is the index. Entries from an
        // earlier call keep their volume and mute; added ones arrive uninitialized and get their
        // defaults in the loop.
        const size_t previous = m_DirectAudioInfos.size();
        m_DirectAudioInfos.resize_uninitialized(n);
        for (size_t i = previous; i < n; ++i)
            m_DirectAudioInfos[i] = DirectAudioInfo();
        m_DirectAudioInfos.shrink_to_fit();
    }
    const std::shared_ptr<AVMutableAudioMix> mix = AVMutableAudioMix::audioMix();
    mix->setInputParameters(parameters);
    m_PlayerItem->setAudioMix(mix);
    return true;
}

// Cuts the loader off from the player record. Existing taps see the stopped flag and queue no more
// samples, ConfigureAudioOutput can no longer make new ones, and waiting blocks are dropped
// without running.
void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    if (m_PlayerItem)
        if (const std::shared_ptr<AVMutableAudioMix> mix = m_PlayerItem->audioMix())
            for (const std::shared_ptr<AVMutableAudioMixInputParameters>& input : mix->inputParameters())
                if (input->audioTapProcessor())
                    if (AudioTapStorage* storage = StorageOf(input->audioTapProcessor().get()))
                        storage->stopped.store(true);
    WriteSpinLockScope lock(m_UpdateQueueLock);
    m_UpdateQueue.clear();
}

void AVFoundationMediaLoader::ApplyDirectAudio(uint64_t track, float volume)
{
    if (!m_PlayerItem)
        return;
    const std::vector<AVAssetTrack> audio = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (track >= audio.size())
        return;
    const std::shared_ptr<AVMutableAudioMixInputParameters> input = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(audio[track]);
    input->setVolume(volume, kCMTimeZero);
    const std::shared_ptr<AVMutableAudioMix> mix = AVMutableAudioMix::audioMix();
    mix->setInputParameters({ input });
    m_PlayerItem->setAudioMix(mix);
}

// While the track is muted the volume is only stored, and SetDirectAudioMute applies it on
// unmuting. A track beyond the array is ignored; entries are first made when ConfigureAudioOutput
// finds a track the system plays.
void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint64_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ApplyDirectAudio(track, volume);
}

// An unknown track reads as 0, the same as a track turned fully down.
float AVFoundationMediaLoader::GetDirectAudioVolume(uint64_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint64_t track)
{
    const float value = mute ? 1.0f : 0.0f;
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == value)
        return;
    m_DirectAudioInfos[track].mute = value;
    // Muting leaves the stored volume alone: a track at 0.4 goes to 0 and comes back at 0.4.
    ApplyDirectAudio(track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint64_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint64_t track) const
{
    if (!m_PlayerItem)
        return core::string(kMemVideo);
    const std::vector<AVAssetTrack> audio = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (track >= audio.size())
        return core::string(kMemVideo);
    return core::string(audio[track].languageCode.c_str(), audio[track].languageCode.size(), kMemVideo);
}

// Zero stands for no item, a track out of range or a track without a format description.
uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint64_t track) const
{
    if (!m_PlayerItem)
        return 0;
    const std::vector<AVAssetTrack> audio = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (track >= audio.size() || audio[track].formatDescriptions.empty())
        return 0;
    return uint16_t(audio[track].formatDescriptions[0].channelCount);
}
