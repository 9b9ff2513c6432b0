#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Media/MediaDemuxer.h"

struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace mediasw
{
class AVURLAsset;

// One audio stream of a clip decoded in order on the caller's thread: libavcodec decodes,
// libswresample converts to 32-bit float channels at the stream's own rate. One thread uses it.
class MediaAudioStream
{
public:
    MediaAudioStream();
    ~MediaAudioStream();
    MediaAudioStream(const MediaAudioStream&) = delete;
    MediaAudioStream& operator=(const MediaAudioStream&) = delete;

    // An empty text on success, else what failed.
    std::string Open(const AVURLAsset& asset, int streamIndex);
    uint32_t ChannelCount() const { return m_Channels; }
    uint32_t SampleRate() const { return m_Rate; }
    // Appends the next decoded frames to the channels; 1 with the first frame's index (in frames
    // at the stream's rate), 0 at the end, negative on a failure.
    int Next(std::vector<std::vector<float>>* channels, int64_t* firstFrame);
    // Back to the packet at or before the time; false when the demuxer cannot.
    bool SeekBefore(double seconds);

private:
    MediaDemuxer m_Demuxer;
    AVCodecContext* m_Codec = nullptr;
    SwrContext* m_Resample = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    int m_StreamIndex = -1;
    uint32_t m_Channels = 0;
    uint32_t m_Rate = 0;
    bool m_Draining = false;
    int64_t m_NextFrame = 0;
    // Whether m_NextFrame is where the last decoded frame ended (not a seek's target).
    bool m_Continues = false;
};
}
