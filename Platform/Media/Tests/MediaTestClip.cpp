/*
 * Builds small video files with FFmpeg and reads them back, so that tests can compare pixels with
 * pictures computed from a description. Writing paints each frame as BGRA, converts it to YUV
 * 4:2:0, encodes it and interleaves it with a tone computed sample by sample; reading runs the
 * other way, back to BGRA. Writing has a fixed order: open the encoders, copy their parameters to
 * the streams, write the header, send frames, flush, write the trailer. Errors leave as false plus
 * an optional message, while owning pointers free the FFmpeg objects on the way out.
 */
#include "Platform/Media/Tests/MediaTestClip.h"
#include "Platform/Media/CVPixelBuffer.h"
#include <algorithm>
#include <cmath>
#include <memory>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace mediasw
{
namespace
{
// These FFmpeg calls take the address of a pointer so that they can null it; the by-value
// parameter gives them a local copy to null.
struct CodecContextDeleter { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct FrameDeleter { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketDeleter { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct ScaleDeleter { void operator()(SwsContext* s) const { sws_freeContext(s); } };
struct OutputDeleter
{
    // avformat_free_context does not close the file, so it is closed first, while the context that
    // holds pb still exists. pb is null when setup stopped before the file was opened.
    void operator()(AVFormatContext* f) const
    {
        if (f->pb != nullptr)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
typedef std::unique_ptr<AVCodecContext, CodecContextDeleter> CodecContextPtr;
typedef std::unique_ptr<AVFrame, FrameDeleter> FramePtr;

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // av_strerror writes a generic text even for a code it does not know, so its result needs no
    // check.
    av_strerror(code, text, sizeof(text));
    return text;
}

// Returns false in both cases, so a caller can fail in one return statement. A code of 0 means
// there is no FFmpeg error to add, and the message is then the given text alone.
bool Fail(std::string* error, const std::string& what, int code = 0)
{
    if (error != nullptr)
        *error = code != 0 ? what + ": " + AvErrorText(code) : what;
    return false;
}

// Sends one frame (or the flush, for null) and writes every packet that comes out.
int EncodeAndWrite(AVCodecContext* codec, AVFrame* frame, AVStream* stream, AVFormatContext* output, AVPacket* packet)
{
    // Each earlier call drained the codec until it asked for input, so it has room for this frame.
    // After the null frame the codec takes no more.
    int result = avcodec_send_frame(codec, frame);
    if (result < 0)
        return result;
    for (;;)
    {
        result = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants another frame before it gives a packet, AVERROR_EOF that
        // a flush has handed out everything. Both are the normal end of the loop.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        // The muxer may replace a stream's time base when it writes the header, so the value is
        // read here for each packet. With ticks of 1/10 s in the codec and 1/1000 s in the stream,
        // pts 3 becomes 300.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, which is why one
        // packet can serve the whole clip without an unref here.
        result = av_interleaved_write_frame(output, packet);
        if (result < 0)
            return result;
    }
}
}

std::vector<uint8_t> TestClipPicture(const TestClipDescription& clip, int frameIndex)
{
    static const uint8_t kBlockColours[8][3] = {
        { 230, 40, 40 }, { 40, 200, 60 }, { 50, 70, 220 }, { 240, 220, 50 },
        { 200, 60, 210 }, { 60, 210, 220 }, { 250, 250, 250 }, { 120, 120, 120 },
    };
    std::vector<uint8_t> picture(size_t(clip.width) * size_t(clip.height) * 4);
    // The lower bound of 1 keeps the divisions below valid for tiny clips. A 64 x 48 clip has
    // blocks of 16 x 24 and a bit row 8 high with cells 8 wide.
    const int blockWidth = std::max(1, clip.width / 4);
    const int blockHeight = std::max(1, clip.height / 2);
    const int bitRowHeight = std::max(1, clip.height / 6);
    const int bitWidth = std::max(1, clip.width / 8);
    for (int y = 0; y < clip.height; ++y)
        for (int x = 0; x < clip.width; ++x)
        {
            uint8_t rgb[3];
            if (y < bitRowHeight)
            {
                // The frame number's low 8 bits, most significant first: white for 1, black for 0.
                const int bit = std::min(7, x / bitWidth);
                // Frame 5 is 00000101, so cells 5 and 7 are white: x 40 to 47 and 56 to 63 at
                // width 64. Columns left over when the width is no multiple of 8 belong to cell 7.
                const uint8_t level = ((frameIndex >> (7 - bit)) & 1) ? 255 : 0;
                rgb[0] = rgb[1] = rgb[2] = level;
            }
            else
            {
                // The blocks turn by one place a frame.
                const int block = (std::min(3, x / blockWidth) + 4 * std::min(1, y / blockHeight) + frameIndex) % 8;
                for (int c = 0; c < 3; ++c)
                    rgb[c] = kBlockColours[block][c];
            }
            uint8_t* pixel = &picture[(size_t(y) * size_t(clip.width) + size_t(x)) * 4];
            // The table is in red, green, blue order and the picture in blue, green, red, alpha,
            // hence the swap.
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
            pixel[3] = 255;
        }
    return picture;
}

float TestClipToneSample(const TestClipDescription& clip, int64_t sampleIndex)
{
    // Rounded to the nearest sample: 0.25 s at 48000 Hz starts the tone at sample 12000.
    const int64_t start = int64_t(std::llround(clip.toneStartSeconds * clip.sampleRate));
    if (sampleIndex < start)
        return 0.0f;
    // Time counts from the tone's start, so the sine begins at phase 0 without a jump. At 1000 Hz
    // and 48000 samples a second, its first peak is 12 samples in.
    const double t = double(sampleIndex - start) / double(clip.sampleRate);
    return float(clip.toneAmplitude * std::sin(2.0 * M_PI * clip.toneHz * t));
}

bool WriteTestClip(const TestClipDescription& clip, const std::string& path, std::string* error)
{
    // The 4:2:0 format halves the colour planes in both directions, which is why odd sizes are
    // refused. The frame rate is a divisor further down and must not be 0.
    if (clip.width <= 0 || clip.height <= 0 || (clip.width % 2) != 0 || (clip.height % 2) != 0 || clip.frameRate <= 0 || clip.frameCount <= 0)
        return Fail(error, "a clip needs an even positive size, a frame rate and frames");
    // The encoders' statistics lines are no news to a test (a quieter level set by the layer stays).
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
    const char* format = clip.container == TestClipDescription::kMP4 ? "mp4" : "matroska";
    AVFormatContext* rawOutput = nullptr;
    // The named format decides the container, not the ending of the path. No file is created yet.
    int result = avformat_alloc_output_context2(&rawOutput, nullptr, format, path.c_str());
    if (result < 0 || rawOutput == nullptr)
        return Fail(error, "no output context", result);
    std::unique_ptr<AVFormatContext, OutputDeleter> output(rawOutput);

    const AVCodec* videoEncoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (videoEncoder == nullptr)
        return Fail(error, "no MPEG-4 part 2 encoder");
    AVStream* videoStream = avformat_new_stream(output.get(), nullptr);
    CodecContextPtr video(avcodec_alloc_context3(videoEncoder));
    if (videoStream == nullptr || !video)
        return Fail(error, "no video stream");
    video->width = clip.width;
    video->height = clip.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the loop can use the frame number as the timestamp.
    video->time_base = AVRational{ 1, clip.frameRate };
    video->framerate = AVRational{ clip.frameRate, 1 };
    video->gop_size = 5;
    // Without B-frames the packets leave the encoder in presentation order.
    video->max_b_frames = 0;
    video->bit_rate = 0;
    video->global_quality = FF_QP2LAMBDA * 2; // near-lossless, so decoded frames stay close to the pictures
    // This flag makes the encoder hold the quantiser given in global_quality instead of steering
    // towards a bit rate.
    video->flags |= AV_CODEC_FLAG_QSCALE;
    // Containers with this flag keep the codec's setup data in their header and not in the
    // packets. The encoder must know before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((result = avcodec_open2(video.get(), videoEncoder, nullptr)) < 0)
        return Fail(error, "the video encoder refused its settings", result);
    // Copied after the open, because the encoder's setup data exists only from then on.
    avcodec_parameters_from_context(videoStream->codecpar, video.get());
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = video->framerate;

    CodecContextPtr audio;
    AVStream* audioStream = nullptr;
    if (clip.withAudio)
    {
        const bool aac = clip.container == TestClipDescription::kMP4;
        const AVCodec* audioEncoder = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
        if (audioEncoder == nullptr)
            return Fail(error, "no audio encoder");
        audioStream = avformat_new_stream(output.get(), nullptr);
        audio.reset(avcodec_alloc_context3(audioEncoder));
        if (audioStream == nullptr || !audio)
            return Fail(error, "no audio stream");
        // The AAC encoder takes planar floats and the PCM one interleaved 16-bit integers; the
        // sample loop below chooses its layout by this field.
        audio->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        audio->sample_rate = clip.sampleRate;
        av_channel_layout_default(&audio->ch_layout, clip.channelCount);
        audio->time_base = AVRational{ 1, clip.sampleRate };
        audio->bit_rate = aac ? 128000 : 0;
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((result = avcodec_open2(audio.get(), audioEncoder, nullptr)) < 0)
            return Fail(error, "the audio encoder refused its settings", result);
        avcodec_parameters_from_context(audioStream->codecpar, audio.get());
        audioStream->time_base = audio->time_base;
    }

    // Opened after both encoders accepted their settings, so a refused description creates no
    // file.
    if (!(output->oformat->flags & AVFMT_NOFILE) && (result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail(error, "cannot write " + path, result);
    if ((result = avformat_write_header(output.get(), nullptr)) < 0)
        return Fail(error, "the container refused its header", result);

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc());
    std::unique_ptr<SwsContext, ScaleDeleter> scale(sws_getContext(clip.width, clip.height, AV_PIX_FMT_BGRA,
        clip.width, clip.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!packet || !picture || !scale)
        return Fail(error, "out of memory");
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = clip.width;
    picture->height = clip.height;
    // The format and size must be set before this call, which derives the planes from them.
    if ((result = av_frame_get_buffer(picture.get(), 0)) < 0)
        return Fail(error, "no picture buffer", result);

    FramePtr sound;
    int64_t samplesWritten = 0;
    // The tone's length follows the video: 10 frames at 10 a second and 48000 Hz give 48000
    // samples. Multiplying first keeps the fraction when the rates do not divide evenly.
    const int64_t totalSamples = int64_t(clip.frameCount) * clip.sampleRate / clip.frameRate;
    if (audio)
    {
        sound.reset(av_frame_alloc());
        sound->format = audio->sample_fmt;
        sound->sample_rate = clip.sampleRate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        // AAC wants frames of its own fixed size. PCM reports 0, meaning that it takes chunks of
        // any size.
        sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
        if ((result = av_frame_get_buffer(sound.get(), 0)) < 0)
            return Fail(error, "no sound buffer", result);
    }

    for (int frame = 0; frame < clip.frameCount; ++frame)
    {
        const std::vector<uint8_t> bgra = TestClipPicture(clip, frame);
        const uint8_t* sourcePlanes[1] = { bgra.data() };
        const int sourceStrides[1] = { clip.width * 4 };
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        if ((result = av_frame_make_writable(picture.get())) < 0)
            return Fail(error, "picture not writable", result);
        sws_scale(scale.get(), sourcePlanes, sourceStrides, 0, clip.height, picture->data, picture->linesize);
        picture->pts = frame;
        if ((result = EncodeAndWrite(video.get(), picture.get(), videoStream, output.get(), packet.get())) < 0)
            return Fail(error, "video encoding failed", result);

        // Sound up to the end of this frame, in whole encoder frames (the last one padded).
        const int64_t soundEnd = int64_t(frame + 1) * clip.sampleRate / clip.frameRate;
        // Keeps the sound level with the pictures, so the muxer has little to hold back. At 10
        // frames a second and 48000 Hz, the first picture needs 4800 samples and gets five frames
        // of 1024, that is 5120; the surplus counts towards the next picture.
        while (audio && samplesWritten < soundEnd)
        {
            if ((result = av_frame_make_writable(sound.get())) < 0)
                return Fail(error, "sound not writable", result);
            for (int i = 0; i < sound->nb_samples; ++i)
            {
                const int64_t index = samplesWritten + i;
                // Past the clip's length the frame is filled with silence. For 48000 samples, 47
                // frames of 1024 hold 48128, so the last 128 are zero.
                const float value = index < totalSamples ? TestClipToneSample(clip, index) : 0.0f;
                for (int c = 0; c < clip.channelCount; ++c)
                {
                    // Planar sound has one plane for each channel. Interleaved sound has them all
                    // in plane 0, with sample i of channel c at i * channelCount + c.
                    if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(sound->data[c])[i] = value;
                    else
                        reinterpret_cast<int16_t*>(sound->data[0])[i * clip.channelCount + c] = int16_t(std::lrint(value * 32767.0f));
                }
            }
            sound->pts = samplesWritten;
            samplesWritten += sound->nb_samples;
            if ((result = EncodeAndWrite(audio.get(), sound.get(), audioStream, output.get(), packet.get())) < 0)
                return Fail(error, "audio encoding failed", result);
        }
    }
    // An encoder may keep frames back, so both are flushed before the trailer closes the file.
    if ((result = EncodeAndWrite(video.get(), nullptr, videoStream, output.get(), packet.get())) < 0)
        return Fail(error, "video flush failed", result);
    if (audio && (result = EncodeAndWrite(audio.get(), nullptr, audioStream, output.get(), packet.get())) < 0)
        return Fail(error, "audio flush failed", result);
    if ((result = av_write_trailer(output.get())) < 0)
        return Fail(error, "the container refused its trailer", result);
    return true;
}

// Decoded pictures are appended to what the vector already holds, and those decoded before a
// failure stay in it.
bool DecodeTestClipPictures(const std::string& path, std::vector<std::vector<uint8_t>>* pictures, std::string* error)
{
    AVFormatContext* rawInput = nullptr;
    int result = avformat_open_input(&rawInput, path.c_str(), nullptr, nullptr);
    if (result < 0)
        return Fail(error, "cannot open " + path, result);
    // Takes ownership only after a successful open, as avformat_open_input frees the context
    // itself when it fails.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(rawInput, [](AVFormatContext* f) { avformat_close_input(&f); });
    if ((result = avformat_find_stream_info(input.get(), nullptr)) < 0)
        return Fail(error, "no stream information", result);
    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr)
        return Fail(error, "no video stream", streamIndex);
    CodecContextPtr video(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(video.get(), input->streams[streamIndex]->codecpar);
    if ((result = avcodec_open2(video.get(), decoder, nullptr)) < 0)
        return Fail(error, "the decoder refused the stream", result);
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    std::unique_ptr<SwsContext, ScaleDeleter> scale;
    // Collects all frames the decoder has ready. It returns 0 both when more input is wanted and
    // at the end, and a negative code for real errors.
    auto receive = [&]() -> int {
        for (;;)
        {
            const int received = avcodec_receive_frame(video.get(), frame.get());
            if (received < 0)
                return received == AVERROR(EAGAIN) || received == AVERROR_EOF ? 0 : received;
            // The converter is made from the first frame, when the size and pixel format are
            // known, and then kept, so the stream must not change size on the way.
            if (!scale)
                scale.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                                           AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
            std::vector<uint8_t> bgra(size_t(frame->width) * size_t(frame->height) * 4);
            uint8_t* planes[1] = { bgra.data() };
            const int strides[1] = { frame->width * 4 };
            sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            pictures->push_back(std::move(bgra));
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0)
    {
        if (packet->stream_index == streamIndex)
        {
            result = avcodec_send_packet(video.get(), packet.get());
            if (result >= 0)
                result = receive();
        }
        // The packet is given back before the result is tested, so the error path releases it too.
        av_packet_unref(packet.get());
        if (result < 0)
            return Fail(error, "decoding failed", result);
    }
    // The null packet tells the decoder that the input has ended, so that it hands out the frames
    // it still holds.
    avcodec_send_packet(video.get(), nullptr);
    if ((result = receive()) < 0)
        return Fail(error, "decoding failed", result);
    return true;
}

int LargestPictureDifference(const CVPixelBuffer& pixels, const std::vector<uint8_t>& picture)
{
    // 256 is one more than two bytes can differ, so a picture that is too small fails any
    // tolerance up to 255.
    if (picture.size() < size_t(pixels.width()) * pixels.height() * 4)
        return 256;
    int largest = 0;
    // Walks bytes, four to a pixel, so alpha counts as well. Rows of the buffer are bytesPerRow
    // apart and may be padded, those of the picture are packed.
    for (uint32_t y = 0; y < pixels.height(); ++y)
        for (uint32_t x = 0; x < pixels.width() * 4; ++x)
            largest = std::max(largest, std::abs(int(pixels.baseAddress()[y * pixels.bytesPerRow() + x]) - int(picture[(size_t(y) * pixels.width()) * 4 + x])));
    return largest;
}

int MatchingPictureIndex(const CVPixelBuffer& pixels, const std::vector<std::vector<uint8_t>>& pictures, int tolerance)
{
    // The measure is the largest difference and not a mean, so one changed bit cell, as between
    // frames 0 and 8, is enough to tell two pictures apart.
    for (size_t i = 0; i < pictures.size(); ++i)
        if (LargestPictureDifference(pixels, pictures[i]) <= tolerance)
            return int(i);
    return -1;
}
}
