#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Platform/Media/CVPixelBuffer.h"
#include "Platform/Media/MediaDemuxer.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwsContext;
struct AVPacket;
struct AVFrame;

namespace mediasw
{
class AVURLAsset;

// One video stream of a clip read in presentation order on the caller's thread: libavformat
// demuxes, libavcodec decodes and libswscale converts each picture into a new BGRA pixel buffer
// with its time in seconds. Damaged packets are dropped as the decoder asks. One thread uses it.
class MediaVideoStream
{
public:
    MediaVideoStream();
    ~MediaVideoStream();
    MediaVideoStream(const MediaVideoStream&) = delete;
    MediaVideoStream& operator=(const MediaVideoStream&) = delete;

    // An empty text on success, else what failed.
    std::string Open(const AVURLAsset& asset, int streamIndex);
    // The next picture: 1 with pixels and its time, 0 at the end, negative on a failure.
    int Next(CVPixelBufferRef* pixels, double* seconds);
    // Goes back to the key frame at or before the time; false when the demuxer cannot.
    bool SeekBefore(double seconds);
    // The length of one frame from the stream's rate, 0 when it gives none.
    double FrameSeconds() const;
    // The clip's bytes are late (a read waits for the resource loader); any thread.
    bool IsStarved() const { return m_Demuxer.IsStarved(); }
    // Fails a read that waits and every later one; any thread.
    void Cancel() { m_Demuxer.Cancel(); }
    void SetWaitHook(std::function<void()> hook) { m_Demuxer.SetWaitHook(std::move(hook)); }

private:

    MediaDemuxer m_Demuxer;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    SwsContext* m_Scale = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    int m_StreamIndex = -1;
    bool m_Draining = false;
};
}
