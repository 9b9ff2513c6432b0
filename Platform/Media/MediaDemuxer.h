#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace mediasw
{
class AVAssetResourceLoader;
class AVAssetResourceLoadingRequest;
class AVURLAsset;

// libavformat's demuxer over an asset's clip: by name for files and loopback http, or, for a
// scheme the layer cannot open, through an I/O context of its own whose reads become loading
// requests to the asset's resource loader (a two-byte probe with the content information first,
// then ranges), answered on the delegate's queue while the reading thread waits. A read waiting
// for its answer marks the demuxer starved; Cancel fails the waiting read and every later one.
// One thread reads; Cancel and IsStarved from any thread.
class MediaDemuxer
{
public:
    // Bytes asked for in one request.
    static constexpr int64_t kRequestBytes = 32768;

    MediaDemuxer();
    ~MediaDemuxer();
    MediaDemuxer(const MediaDemuxer&) = delete;
    MediaDemuxer& operator=(const MediaDemuxer&) = delete;

    // An empty text on success, else what failed.
    std::string Open(const AVURLAsset& asset);
    AVFormatContext* Format() const { return m_Format; }
    // Opens libavcodec's decoder for a stream of the media type (an AVMediaType), with a packet and
    // a frame for it; an empty text on success, else what failed (what was made is the caller's
    // to free either way).
    std::string OpenDecoder(int streamIndex, int mediaType, AVCodecContext** codec, AVPacket** packet, AVFrame** frame) const;
    // The stream's next decoded frame into frame, reading packets as the decoder asks: 1, 0 at
    // the end, negative on a failure. Damaged packets are dropped as the decoder asks.
    int ReceiveFrame(int streamIndex, AVCodecContext* codec, AVPacket* packet, AVFrame* frame, bool* draining);
    bool IsStarved() const { return m_Waiting.load(); }
    void Cancel();
    // Called on the reading thread each time a read starts waiting for its answer. Set before
    // Open.
    void SetWaitHook(std::function<void()> hook) { m_OnWait = std::move(hook); }

private:
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence);
    // Answers a request and waits for it; false when it failed or was cancelled.
    bool Request(bool contentInformation, int64_t offset, int64_t length, std::vector<uint8_t>* bytes);

    AVFormatContext* m_Format = nullptr;
    AVIOContext* m_IO = nullptr;
    std::shared_ptr<AVAssetResourceLoader> m_Loader;
    std::shared_ptr<class NSURL> m_URL;
    int64_t m_Length = -1;
    int64_t m_Position = 0;
    // The bytes of the last answered range.
    int64_t m_CachedOffset = 0;
    std::vector<uint8_t> m_Cached;
    std::function<void()> m_OnWait;
    std::atomic<bool> m_Waiting{ false };
    std::atomic<bool> m_Cancelled{ false };
    std::mutex m_PendingMutex;
    std::shared_ptr<AVAssetResourceLoadingRequest> m_Pending;
};
}
