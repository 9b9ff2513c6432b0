#include "Platform/Media/AVAssetReader.h"
#include <algorithm>
#include "Platform/Media/AVURLAsset.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace mediasw
{
// The demuxer, decoder and converter of one reading, and the frames the decoder has given but the
// caller has not taken yet.
struct AVAssetReaderTrackOutput::Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AVRational timeBase = { 0, 1 };
    bool draining = false;
    bool ended = false;
    int64_t framesOut = 0;

    ~Decoder()
    {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Opens the source; an empty text on success, else what failed.
    std::string Open(const std::string& source, int stream)
    {
        if (avformat_open_input(&format, source.c_str(), nullptr, nullptr) < 0)
            return "the clip cannot be opened";
        if (avformat_find_stream_info(format, nullptr) < 0)
            return "the clip's streams cannot be read";
        if (stream < 0 || unsigned(stream) >= format->nb_streams || format->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            return "the clip has no such video track";
        streamIndex = stream;
        timeBase = format->streams[stream]->time_base;
        const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        if (decoder == nullptr)
            return "no decoder for the video track";
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (codec == nullptr || packet == nullptr || frame == nullptr)
            return "out of memory";
        if (avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            return "the video decoder refused the track";
        return std::string();
    }

    // The next decoded frame in frame: 1, 0 at the end, negative on a decoding failure.
    int NextFrame()
    {
        for (;;)
        {
            const int received = avcodec_receive_frame(codec, frame);
            if (received >= 0)
                return 1;
            if (received == AVERROR_EOF)
                return 0;
            if (received != AVERROR(EAGAIN))
                return received;
            if (draining)
                return 0;
            const int read = av_read_frame(format, packet);
            if (read < 0)
            {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            int sent = 0;
            if (packet->stream_index == streamIndex)
                sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            // A damaged packet is dropped as the decoder asks; the next one may decode.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                return sent;
        }
    }
};

std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(const AVAssetTrack& track, uint32_t pixelFormat)
{
    if (track.mediaType != AVMediaTypeVideo || pixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    return std::shared_ptr<AVAssetReaderTrackOutput>(new AVAssetReaderTrackOutput(track));
}

AVAssetReaderTrackOutput::AVAssetReaderTrackOutput(const AVAssetTrack& track) : m_Track(track)
{
}

AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput() = default;

std::shared_ptr<CMSampleBuffer> AVAssetReaderTrackOutput::copyNextSampleBuffer()
{
    if (m_Reader == nullptr || m_Reader->m_Status != AVAssetReaderStatusReading || !m_Decoder)
        return nullptr;
    Decoder& decoder = *m_Decoder;
    const int got = decoder.NextFrame();
    if (got == 0)
    {
        m_Reader->m_Status = AVAssetReaderStatusCompleted;
        return nullptr;
    }
    if (got < 0)
    {
        m_Reader->Fail("Decoding the video track failed.");
        return nullptr;
    }
    AVFrame& frame = *decoder.frame;
    CVPixelBufferRef pixels = CVPixelBuffer::Create(uint32_t(std::max(0, frame.width)), uint32_t(std::max(0, frame.height)));
    if (!pixels)
    {
        m_Reader->Fail("A decoded frame has no size.");
        return nullptr;
    }
    decoder.scale = sws_getCachedContext(decoder.scale, frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height,
                                         AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (decoder.scale == nullptr)
    {
        m_Reader->Fail("A decoded frame cannot be converted to BGRA.");
        return nullptr;
    }
    uint8_t* planes[1] = { pixels->baseAddress() };
    const int strides[1] = { int(pixels->bytesPerRow()) };
    sws_scale(decoder.scale, frame.data, frame.linesize, 0, frame.height, planes, strides);

    std::shared_ptr<CMSampleBuffer> sample = std::make_shared<CMSampleBuffer>();
    sample->imageBuffer = pixels;
    const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (pts != AV_NOPTS_VALUE && decoder.timeBase.num > 0 && decoder.timeBase.den > 0)
        sample->presentationTimeStamp = CMTimeMultiply(CMTimeMake(pts, decoder.timeBase.den), decoder.timeBase.num);
    ++decoder.framesOut;
    av_frame_unref(decoder.frame);
    return sample;
}

std::shared_ptr<AVAssetReader> AVAssetReader::assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset, std::shared_ptr<NSError>* error)
{
    if (error != nullptr)
        *error = nullptr;
    if (!asset || asset->statusOfValueForKey("tracks", nullptr) != AVKeyValueStatusLoaded)
    {
        if (error != nullptr)
            *error = NSError::Make(AVFoundationErrorDomain, AVErrorUnknown, "The asset's tracks have not loaded.");
        return nullptr;
    }
    return std::shared_ptr<AVAssetReader>(new AVAssetReader(asset));
}

AVAssetReader::AVAssetReader(const std::shared_ptr<AVURLAsset>& asset) : m_Asset(asset)
{
}

AVAssetReader::~AVAssetReader()
{
    if (m_Output)
    {
        m_Output->m_Decoder.reset();
        m_Output->m_Reader = nullptr;
    }
}

bool AVAssetReader::canAddOutput(const AVAssetReaderTrackOutput& output) const
{
    return m_Status == AVAssetReaderStatusUnknown && !m_Output && output.m_Reader == nullptr;
}

void AVAssetReader::addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output)
{
    if (!output || !canAddOutput(*output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool AVAssetReader::startReading()
{
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    if (!m_Output)
    {
        Fail("The reader has no output.");
        return false;
    }
    std::unique_ptr<AVAssetReaderTrackOutput::Decoder> decoder(new AVAssetReaderTrackOutput::Decoder());
    const std::string failure = decoder->Open(m_Asset->DemuxerSourceName(), m_Output->m_Track.streamIndex);
    if (!failure.empty())
    {
        Fail("The reader cannot start: " + failure + ".");
        return false;
    }
    m_Output->m_Decoder = std::move(decoder);
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::cancelReading()
{
    if (m_Output)
        m_Output->m_Decoder.reset();
    if (m_Status == AVAssetReaderStatusUnknown || m_Status == AVAssetReaderStatusReading)
        m_Status = AVAssetReaderStatusCancelled;
}

void AVAssetReader::Fail(const std::string& description)
{
    m_Status = AVAssetReaderStatusFailed;
    m_Error = NSError::Make(AVFoundationErrorDomain, AVErrorUnknown, description);
    if (m_Output)
        m_Output->m_Decoder.reset();
}
}
