/*
 * Gives libavformat a clip's bytes and hands out decoded frames. Open either passes a source name
 * on or, when the asset has none, builds an I/O context over ReadPacket and SeekPacket. Their
 * bytes come from Request, which asks the resource loader and blocks until the answer, and
 * ReadPacket keeps the last answered range as its cache. OpenDecoder and then ReceiveFrame follow
 * a successful Open. Cancel reaches the reading thread through an atomic flag and the pending
 * request, which a mutex guards.
 */
#include "Platform/Media/MediaDemuxer.h"
#include <algorithm>
#include <cstring>
#include "Platform/Media/AVAssetResourceLoader.h"
#include "Platform/Media/AVAssetResourceLoadingRequest.h"
#include "Platform/Media/AVURLAsset.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mediasw
{
namespace
{
const int kIOBufferBytes = 16384;
}

MediaDemuxer::MediaDemuxer() = default;

MediaDemuxer::~MediaDemuxer()
{
    Cancel();
    avformat_close_input(&m_Format);
    // libavformat leaves a custom I/O context to its owner. The buffer is freed through the
    // context because libavformat may have replaced the one made in Open.
    if (m_IO != nullptr)
    {
        av_freep(&m_IO->buffer);
        avio_context_free(&m_IO);
    }
}

void MediaDemuxer::Cancel()
{
    // Set first, so that later requests fail at their first check; one already past it fails at
    // the check after its wait.
    m_Cancelled.store(true);
    std::shared_ptr<AVAssetResourceLoadingRequest> pending;
    {
        // The request is copied under the lock and cancelled outside it, so the loader is not
        // called with the mutex held. The copy keeps the request alive if Request lets go of it
        // meanwhile.
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        pending = m_Pending;
    }
    if (pending && m_Loader)
        m_Loader->Cancel(pending);
}

std::string MediaDemuxer::Open(const AVURLAsset& asset)
{
    const std::string source = asset.DemuxerSourceName();
    AVDictionary* options = nullptr;
    if (!source.empty())
    {
        // A local peer that stops answering must not hold a reader for ever.
        av_dict_set(&options, "rw_timeout", "5000000", 0);
        // The timeout is in microseconds, so five seconds. Options libavformat did not take remain
        // in the dictionary, which is why it is freed on success and failure alike.
        const int opened = avformat_open_input(&m_Format, source.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            return "the clip cannot be opened";
    }
    else
    {
        m_Loader = asset.resourceLoader();
        m_URL = asset.URL();
        if (!m_Loader->HasDelegate())
            return "the URL's scheme is not supported";
        std::vector<uint8_t> probe;
        // The probe is sent for its content information, and its two bytes are dropped. Request
        // sets m_Length from it, which ReadPacket and SeekPacket need to find the end of the clip.
        if (!Request(true, 0, 2, &probe) || m_Length <= 0)
            return "the resource loader gave no content";
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferBytes));
        // The context keeps this as its opaque pointer, so the demuxer must stay at one address
        // while the context lives. It has no write callback: the clip is read only.
        m_IO = buffer != nullptr ? avio_alloc_context(buffer, kIOBufferBytes, 0, this, &MediaDemuxer::ReadPacket, nullptr, &MediaDemuxer::SeekPacket) : nullptr;
        m_Format = avformat_alloc_context();
        if (m_IO == nullptr || m_Format == nullptr)
        {
            // Once made, the context holds the buffer and the destructor frees both. Without a
            // context the buffer has no other owner.
            if (m_IO == nullptr)
                av_free(buffer);
            return "out of memory";
        }
        m_Format->pb = m_IO;
        m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Bytes asked of the delegate come as the clock needs them: the streams are measured from
        // the first requests, not from seconds read ahead.
        av_dict_set(&options, "probesize", "32768", 0);
        av_dict_set(&options, "analyzeduration", "200000", 0);
        // On failure libavformat frees m_Format and sets it to null, but leaves m_IO for the
        // destructor.
        const int opened = avformat_open_input(&m_Format, nullptr, nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            return "the clip's bytes cannot be demuxed";
    }
    if (avformat_find_stream_info(m_Format, nullptr) < 0)
        return "the clip's streams cannot be read";
    return std::string();
}

std::string MediaDemuxer::OpenDecoder(int streamIndex, int mediaType, AVCodecContext** codec, AVPacket** packet, AVFrame** frame) const
{
    const char* kind = mediaType == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (m_Format == nullptr || streamIndex < 0 || unsigned(streamIndex) >= m_Format->nb_streams || m_Format->streams[streamIndex]->codecpar->codec_type != mediaType)
        return std::string("the clip has no such ") + kind + " track";
    const AVCodec* decoder = avcodec_find_decoder(m_Format->streams[streamIndex]->codecpar->codec_id);
    if (decoder == nullptr)
        return std::string("no decoder for the ") + kind + " track";
    *codec = avcodec_alloc_context3(decoder);
    *packet = av_packet_alloc();
    *frame = av_frame_alloc();
    if (*codec == nullptr || *packet == nullptr || *frame == nullptr)
        return "out of memory";
    // The parameters carry setup bytes that some decoders need, such as AAC from MP4, so they are
    // copied in before the decoder is opened.
    if (avcodec_parameters_to_context(*codec, m_Format->streams[streamIndex]->codecpar) < 0 || avcodec_open2(*codec, decoder, nullptr) < 0)
        return std::string("the ") + kind + " decoder refused the track";
    return std::string();
}

int MediaDemuxer::ReceiveFrame(int streamIndex, AVCodecContext* codec, AVPacket* packet, AVFrame* frame, bool* draining)
{
    for (;;)
    {
        // Frames are taken before packets are sent, since one packet may yield none or several.
        // EAGAIN here means the decoder wants input, so the loop goes on to read a packet.
        const int received = avcodec_receive_frame(codec, frame);
        if (received >= 0)
            return 1;
        if (received == AVERROR_EOF)
            return 0;
        if (received != AVERROR(EAGAIN))
            return received;
        if (*draining)
            return 0;
        // A read that fails, at the end or otherwise, starts draining: the null packet makes the
        // decoder give out the frames it still holds before 0 is returned.
        if (av_read_frame(m_Format, packet) < 0)
        {
            *draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        int sent = 0;
        if (packet->stream_index == streamIndex)
            sent = avcodec_send_packet(codec, packet);
        // Released before the result is checked, so no return leaves the packet holding data.
        // Packets of other streams end here with sent still 0.
        av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            return sent;
    }
}

bool MediaDemuxer::Request(bool contentInformation, int64_t offset, int64_t length, std::vector<uint8_t>* bytes)
{
    if (m_Cancelled.load())
        return false;
    const std::shared_ptr<AVAssetResourceLoadingRequest> request = AVAssetResourceLoadingRequest::Make(m_URL, contentInformation, offset, length);
    {
        // Published before the loader is asked, so that a Cancel during the wait can find it.
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Pending = request;
    }
    // Set before the hook runs, so a hook that looks at IsStarved sees true.
    m_Waiting.store(true);
    m_Loader->Ask(request);
    if (m_OnWait)
        m_OnWait();
    const bool finished = request->WaitUntilFinished();
    m_Waiting.store(false);
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Pending.reset();
    }
    // The flag is read again because an answer may arrive although Cancel has been called; its
    // bytes are then dropped.
    if (!finished || m_Cancelled.load())
        return false;
    if (contentInformation)
    {
        const AVAssetResourceLoadingRequest::ContentInformation information = request->GetContentInformation();
        m_Length = information.contentLength;
    }
    bytes->clear();
    for (const std::shared_ptr<NSData>& data : request->TakeAnswers())
        bytes->insert(bytes->end(), data->bytes(), data->bytes() + data->length());
    // More than was asked is not the clip's.
    if (length >= 0 && int64_t(bytes->size()) > length)
        bytes->resize(size_t(length));
    return true;
}

int MediaDemuxer::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    MediaDemuxer& self = *static_cast<MediaDemuxer*>(opaque);
    if (size <= 0)
        return 0;
    if (self.m_Position >= self.m_Length)
        return AVERROR_EOF;
    // A cached range of 32768 bytes from 65536 serves positions 65536 to 98303; a read at 98304
    // asks anew. The cache starts out empty, so the first read misses too.
    const int64_t cachedEnd = self.m_CachedOffset + int64_t(self.m_Cached.size());
    if (self.m_Position < self.m_CachedOffset || self.m_Position >= cachedEnd)
    {
        // The last request is shortened to the clip's end: at 98304 of 100000 bytes it asks for
        // 1696.
        const int64_t length = std::min(kRequestBytes, self.m_Length - self.m_Position);
        std::vector<uint8_t> bytes;
        if (!self.Request(false, self.m_Position, length, &bytes))
            return self.m_Cancelled.load() ? AVERROR_EXIT : AVERROR(EIO);
        // Nothing returned before the known end is an error, as a count of 0 would bring the
        // reader no further.
        if (bytes.empty())
            return AVERROR(EIO);
        self.m_CachedOffset = self.m_Position;
        self.m_Cached.swap(bytes);
    }
    const int64_t available = self.m_CachedOffset + int64_t(self.m_Cached.size()) - self.m_Position;
    // A read stops at the end of the cached range: with 1000 bytes left there, a call for 16384
    // returns 1000 and libavformat calls again for more.
    const int count = int(std::min<int64_t>(size, available));
    std::memcpy(buffer, self.m_Cached.data() + (self.m_Position - self.m_CachedOffset), size_t(count));
    self.m_Position += count;
    return count;
}

int64_t MediaDemuxer::SeekPacket(void* opaque, int64_t offset, int whence)
{
    MediaDemuxer& self = *static_cast<MediaDemuxer*>(opaque);
    // AVSEEK_FORCE is a flag that may be added to whence, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE)
    {
        // This asks for the clip's size and must leave the position alone.
        case AVSEEK_SIZE: return self.m_Length;
        case SEEK_SET: break;
        case SEEK_CUR: offset += self.m_Position; break;
        case SEEK_END: offset += self.m_Length; break;
        default: return -1;
    }
    // An offset equal to the length is accepted, and the next read then reports the end. The cache
    // is kept, so a seek within its range costs no new request.
    if (offset < 0 || offset > self.m_Length)
        return -1;
    self.m_Position = offset;
    return offset;
}
}
