/*
 * Turns one video stream into BGRA pixel buffers with times in seconds. Open has the demuxer build
 * the decoder, packet and frame, which Next then reuses for each picture. Until Open succeeds
 * there is no stream index to work with. Seeking resets the decoder and the draining flag, so that
 * Next can go on from the new position, even after the end.
 */
#include "Platform/Media/MediaVideoStream.h"
#include <algorithm>
#include <cmath>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace mediasw
{
MediaVideoStream::MediaVideoStream() = default;

MediaVideoStream::~MediaVideoStream()
{
    // Each of these frees accepts null, so a stream that never opened is destroyed the same way.
    sws_freeContext(m_Scale);
    av_frame_free(&m_Frame);
    av_packet_free(&m_Packet);
    avcodec_free_context(&m_Codec);
}

std::string MediaVideoStream::Open(const AVURLAsset& asset, int streamIndex)
{
    const std::string failure = m_Demuxer.Open(asset);
    if (!failure.empty())
        return failure;
    m_Format = m_Demuxer.Format();
    const std::string opened = m_Demuxer.OpenDecoder(streamIndex, AVMEDIA_TYPE_VIDEO, &m_Codec, &m_Packet, &m_Frame);
    if (!opened.empty())
        return opened;
    m_StreamIndex = streamIndex;
    return std::string();
}

int MediaVideoStream::Next(CVPixelBufferRef* pixels, double* seconds)
{
    if (m_Codec == nullptr)
        return -1;
    const int got = m_Demuxer.ReceiveFrame(m_StreamIndex, m_Codec, m_Packet, m_Frame, &m_Draining);
    if (got <= 0)
        return got;
    AVFrame& frame = *m_Frame;
    CVPixelBufferRef converted = CVPixelBuffer::Create(uint32_t(std::max(0, frame.width)), uint32_t(std::max(0, frame.height)));
    // The scaler is reused while the size and pixel format stay the same and replaced when the
    // stream changes them.
    if (converted)
        m_Scale = sws_getCachedContext(m_Scale, frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height, AV_PIX_FMT_BGRA,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!converted || m_Scale == nullptr)
    {
        av_frame_unref(m_Frame);
        return AVERROR(EINVAL);
    }
    uint8_t* planes[1] = { converted->baseAddress() };
    const int strides[1] = { int(converted->bytesPerRow()) };
    sws_scale(m_Scale, frame.data, frame.linesize, 0, frame.height, planes, strides);
    const AVRational base = m_Format->streams[m_StreamIndex]->time_base;
    // The decoder's best estimate wins over the raw timestamp. With a time base of 1/1000, 1500
    // becomes 1.5 seconds; a picture with neither gets NaN, which cannot pass for time 0.
    const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    *seconds = pts != AV_NOPTS_VALUE ? double(pts) * av_q2d(base) : std::nan("");
    *pixels = std::move(converted);
    av_frame_unref(m_Frame);
    return 1;
}

bool MediaVideoStream::SeekBefore(double seconds)
{
    if (m_Codec == nullptr)
        return false;
    const AVRational base = m_Format->streams[m_StreamIndex]->time_base;
    // Rounded down so the target never lies after the asked time: 0.25 seconds at 1/90 is 22.5, so
    // 22.
    const int64_t target = int64_t(std::floor(std::max(0.0, seconds) / av_q2d(base)));
    if (av_seek_frame(m_Format, m_StreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 && av_seek_frame(m_Format, m_StreamIndex, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Pictures decoded before the seek must not come out after it.
    avcodec_flush_buffers(m_Codec);
    m_Draining = false;
    return true;
}

double MediaVideoStream::FrameSeconds() const
{
    if (m_Format == nullptr || m_StreamIndex < 0)
        return 0.0;
    const AVStream& stream = *m_Format->streams[m_StreamIndex];
    const AVRational rate = stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? 1.0 / av_q2d(rate) : 0.0;
}
}
