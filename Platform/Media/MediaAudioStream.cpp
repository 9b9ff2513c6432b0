/*
 * Turns one audio stream of a clip into blocks of planar float samples, each with its frame index,
 * by pulling decoded frames through the demuxer and converting them with libswresample. Next
 * carries the expected position from block to block in m_NextFrame, so that coarse container
 * stamps do not break up continuous sound. SeekBefore moves the demuxer, empties the decoder and
 * drops that continuity, so the first stamp after it is taken as it stands.
 */
#include "Platform/Media/MediaAudioStream.h"
#include <cmath>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace mediasw
{
MediaAudioStream::MediaAudioStream() = default;

MediaAudioStream::~MediaAudioStream()
{
    // These calls accept null pointers, so a stream whose Open stopped part way is freed the same
    // way.
    swr_free(&m_Resample);
    av_frame_free(&m_Frame);
    av_packet_free(&m_Packet);
    avcodec_free_context(&m_Codec);
}

std::string MediaAudioStream::Open(const AVURLAsset& asset, int streamIndex)
{
    const std::string failure = m_Demuxer.Open(asset);
    if (!failure.empty())
        return failure;
    const std::string opened = m_Demuxer.OpenDecoder(streamIndex, AVMEDIA_TYPE_AUDIO, &m_Codec, &m_Packet, &m_Frame);
    if (!opened.empty())
        return opened;
    m_StreamIndex = streamIndex;
    if (m_Codec->sample_rate <= 0 || m_Codec->ch_layout.nb_channels <= 0)
        return "the audio track has no format";
    m_Rate = uint32_t(m_Codec->sample_rate);
    m_Channels = uint32_t(m_Codec->ch_layout.nb_channels);
    // Layout and rate are equal on both sides, so the conversion changes the sample format alone.
    if (swr_alloc_set_opts2(&m_Resample, &m_Codec->ch_layout, AV_SAMPLE_FMT_FLTP, m_Codec->sample_rate, &m_Codec->ch_layout, m_Codec->sample_fmt, m_Codec->sample_rate,
                            0, nullptr) < 0 ||
        swr_init(m_Resample) < 0)
        return "the audio track cannot be converted";
    return std::string();
}

int MediaAudioStream::Next(std::vector<std::vector<float>>* channels, int64_t* firstFrame)
{
    if (m_Codec == nullptr)
        return -1;
    const int got = m_Demuxer.ReceiveFrame(m_StreamIndex, m_Codec, m_Packet, m_Frame, &m_Draining);
    if (got <= 0)
        return got;
    const AVRational base = m_Demuxer.Format()->streams[m_StreamIndex]->time_base;
    // With a time base of 1/1000 at 48000 Hz, a stamp of 21 becomes frame 1008. A frame without a
    // stamp is placed at m_NextFrame.
    const int64_t pts = m_Frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_Frame->best_effort_timestamp : m_Frame->pts;
    *firstFrame = pts != AV_NOPTS_VALUE ? int64_t(std::llround(double(pts) * av_q2d(base) * m_Rate)) : m_NextFrame;
    // A stamp within one tick of the stream's time base of where the last frame ended continues
    // it: containers stamp in coarser units (Matroska in milliseconds) than a sample lasts, and
    // their rounding is neither a gap nor an overlap of samples.
    const int64_t tickFrames = std::max<int64_t>(1, int64_t(std::ceil(av_q2d(base) * m_Rate)));
    // In that case a tick is 48 frames: a block stamped 1008 after one that ended at 1024 is 16
    // off and starts at 1024, while one stamped 1104 is 80 off and keeps its place as a gap.
    if (m_Continues && std::llabs(*firstFrame - m_NextFrame) <= tickFrames)
        *firstFrame = m_NextFrame;
    const int count = m_Frame->nb_samples;
    // Each call overwrites the vectors from their start, so the caller must use the samples before
    // the next call.
    channels->resize(m_Channels);
    std::vector<uint8_t*> planes(m_Channels);
    for (uint32_t c = 0; c < m_Channels; ++c)
    {
        (*channels)[c].resize(size_t(count));
        planes[c] = reinterpret_cast<uint8_t*>((*channels)[c].data());
    }
    // extended_data is read because data has too few slots for planar audio of more than eight
    // channels.
    const int converted = swr_convert(m_Resample, planes.data(), count, const_cast<const uint8_t**>(m_Frame->extended_data), count);
    av_frame_unref(m_Frame);
    if (converted < 0)
        return converted;
    for (uint32_t c = 0; c < m_Channels; ++c)
        (*channels)[c].resize(size_t(converted));
    m_NextFrame = *firstFrame + converted;
    m_Continues = true;
    return 1;
}

bool MediaAudioStream::SeekBefore(double seconds)
{
    if (m_Codec == nullptr)
        return false;
    const AVRational base = m_Demuxer.Format()->streams[m_StreamIndex]->time_base;
    const int64_t target = int64_t(std::floor(std::max(0.0, seconds) / av_q2d(base)));
    if (av_seek_frame(m_Demuxer.Format(), m_StreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Without the flush the decoder could still hand out frames from before the seek, and one that
    // was drained would take no more packets.
    avcodec_flush_buffers(m_Codec);
    m_Draining = false;
    // The target serves as the index of a block without a stamp. The packet reached may lie well
    // before it, so m_Continues stays false and no stamp is pulled towards it.
    m_NextFrame = int64_t(std::llround(std::max(0.0, seconds) * m_Rate));
    m_Continues = false;
    return true;
}
}
