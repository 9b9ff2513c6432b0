/*
 * Opens a clip once on the loading queue, measures its tracks and duration, and answers property
 * reads from the stored result. loadValuesAsynchronouslyForKeys marks the keys as loading, queues
 * the probe and then settles each key's status before calling the completion. Tracks and
 * playability are given only after their own key has loaded, while the duration needs just a
 * successful probe. All results, statuses and errors are shared between threads under m_Mutex.
 */
#include "Platform/Media/AVURLAsset.h"
#include <algorithm>
#include "Platform/Media/AVAssetResourceLoader.h"
#include "Platform/Media/MediaDemuxer.h"
#include "Platform/Media/MediaDispatchQueue.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mediasw
{
const char* const AVURLAssetPreferPreciseDurationAndTimingKey = "AVURLAssetPreferPreciseDurationAndTimingKey";
const char* const AVFoundationErrorDomain = "AVFoundationErrorDomain";
const char* const AVMediaTypeVideo = "vide";
const char* const AVMediaTypeAudio = "soun";

namespace
{
const char* const kKnownKeys[] = { "tracks", "playable", "duration" };

bool IsKnownKey(const std::string& key)
{
    for (const char* known : kKnownKeys)
        if (key == known)
            return true;
    return false;
}

bool IsLoopbackHost(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// Translates the codec into the four-character code a format description carries. The listed PCM
// layouts share one code; a codec not listed keeps the tag found in the container.
FourCharCode SubTypeOf(const AVCodecParameters& codec)
{
    switch (codec.codec_id)
    {
        case AV_CODEC_ID_MPEG4: return MakeFourCharCode('m', 'p', '4', 'v');
        case AV_CODEC_ID_H264: return MakeFourCharCode('a', 'v', 'c', '1');
        case AV_CODEC_ID_HEVC: return MakeFourCharCode('h', 'v', 'c', '1');
        case AV_CODEC_ID_PRORES: return MakeFourCharCode('a', 'p', '4', 'h');
        case AV_CODEC_ID_AAC: return MakeFourCharCode('a', 'a', 'c', ' ');
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_F32LE:
        case AV_CODEC_ID_PCM_S24LE:
            return MakeFourCharCode('l', 'p', 'c', 'm');
        case AV_CODEC_ID_RAWVIDEO:
            // Uncompressed BGRA keeps its pixel format's code, as the alpha test expects.
            return codec.format == AV_PIX_FMT_BGRA ? MakeFourCharCode('B', 'G', 'R', 'A') : codec.codec_tag;
        default: return codec.codec_tag;
    }
}

// Converts a stream's tick count into a CMTime, invalid when the count is unknown or the time base
// unusable.
CMTime StreamTime(int64_t ticks, AVRational base)
{
    if (ticks == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0)
        return kCMTimeInvalid;
    // ticks * num / den seconds at the timescale den / num when it is whole, else at den.
    if (base.num == 1)
        return CMTimeMake(ticks, base.den);
    // With a base of 1001/30000, 30 ticks become 30/30000 times 1001, which is 30030/30000 or
    // 1.001 s. Working in whole numbers avoids rounding.
    return CMTimeMultiply(CMTimeMake(ticks, base.den), base.num);
}

// Describes one stream as an asset track. The media type stays empty for a stream that is neither
// video nor audio, which tells Probe to leave it out.
AVAssetTrack MeasureTrack(const AVFormatContext& format, const AVStream& stream)
{
    const AVCodecParameters& codec = *stream.codecpar;
    AVAssetTrack track;
    // A stream without an id of its own is numbered from its index plus one, so the first gets 1
    // and not 0.
    track.trackID = stream.id != 0 ? stream.id : stream.index + 1;
    track.streamIndex = stream.index;
    // Only a base of the form 1/n has a whole timescale: 1/90000 gives 90000, while 1001/30000
    // gives 0.
    track.naturalTimeScale = stream.time_base.num == 1 ? stream.time_base.den : 0;
    CMTime start = StreamTime(stream.start_time, stream.time_base);
    CMTime duration = StreamTime(stream.duration, stream.time_base);
    // The container's overall duration, counted in units of AV_TIME_BASE per second, stands in
    // when the stream does not state one.
    if (!CMTimeIsNumeric(duration) && format.duration != AV_NOPTS_VALUE)
        duration = CMTimeMake(format.duration, AV_TIME_BASE);
    if (!CMTimeIsNumeric(start))
        start = kCMTimeZero;
    // The range is numeric in any case: an unknown start or duration becomes zero, so Probe can
    // compare durations without testing them.
    track.timeRange = CMTimeRangeMake(start, CMTimeIsNumeric(duration) ? duration : kCMTimeZero);
    track.estimatedDataRate = float(codec.bit_rate > 0 ? codec.bit_rate : 0);
    if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0))
        track.languageCode = language->value;

    CMFormatDescription description;
    description.mediaSubType = SubTypeOf(codec);
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO)
    {
        track.mediaType = AVMediaTypeVideo;
        description.mediaType = MakeFourCharCode('v', 'i', 'd', 'e');
        description.width = codec.width;
        description.height = codec.height;
        // A depth is given only for uncompressed BGRA, whose 32 bits include alpha; 0 stands for
        // all else.
        description.depth = codec.codec_id == AV_CODEC_ID_RAWVIDEO && codec.format == AV_PIX_FMT_BGRA ? 32 : 0;
        track.naturalSize = CGSize{ double(codec.width), double(codec.height) };
        // The average rate comes first, the stream's base rate only if the average is unknown.
        // 30000/1001 yields about 29.97, and with neither known the rate is 0, which an item
        // treats as unable to step.
        const AVRational rate = stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        track.nominalFrameRate = rate.num > 0 && rate.den > 0 ? float(av_q2d(rate)) : 0.0f;
    }
    else if (codec.codec_type == AVMEDIA_TYPE_AUDIO)
    {
        track.mediaType = AVMediaTypeAudio;
        description.mediaType = MakeFourCharCode('s', 'o', 'u', 'n');
        description.channelCount = uint32_t(std::max(0, codec.ch_layout.nb_channels));
        description.sampleRate = double(codec.sample_rate);
    }
    else
        return track;
    track.formatDescriptions.push_back(description);
    return track;
}
}

std::shared_ptr<AVURLAsset> AVURLAsset::initWithURL(const std::shared_ptr<NSURL>& url, const Options& options)
{
    if (!url)
        return nullptr;
    // A missing option counts as false.
    const Options::const_iterator precise = options.find(AVURLAssetPreferPreciseDurationAndTimingKey);
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url, precise != options.end() && precise->second));
}

AVURLAsset::AVURLAsset(const std::shared_ptr<NSURL>& url, bool preferPrecise)
    : m_URL(url), m_PreferPrecise(preferPrecise), m_ResourceLoader(std::make_shared<AVAssetResourceLoader>())
{
}

AVURLAsset::~AVURLAsset() = default;

// Gives the name a demuxer can open by itself: a path for a file or a URL without a scheme, the
// full URL for a web address on this machine. An empty result means that only the resource
// loader's delegate can supply the bytes, and Probe refuses the asset if there is none.
std::string AVURLAsset::DemuxerSourceName() const
{
    const std::string& scheme = m_URL->scheme();
    if (scheme.empty() || m_URL->isFileURL())
        return m_URL->path();
    if ((EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https")) && IsLoopbackHost(m_URL->host()))
        return m_URL->absoluteString();
    return std::string();
}

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Keys already loaded or failed keep their status, so a repeated request does not make a
        // finished property look pending.
        for (const std::string& key : keys)
            if (m_KeyStatus[key] != AVKeyValueStatusLoaded && m_KeyStatus[key] != AVKeyValueStatusFailed)
                m_KeyStatus[key] = AVKeyValueStatusLoading;
    }
    // The queued work holds the asset, which therefore lives until the completion has run even if
    // the caller lets go of it.
    std::shared_ptr<AVURLAsset> self = shared_from_this();
    MediaDispatchQueue::LoadingQueue().Async([self, keys, completion]() {
        // Called without m_Mutex, which Probe locks itself. Once one probe has finished, later
        // requests for any key return from it at once and only settle their statuses.
        self->Probe();
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            for (const std::string& key : keys)
            {
                // Each key is settled on its own. A request for "tracks" and "artist" on a good
                // clip loads the first and fails the second, and a probe error is given to every
                // known key requested.
                if (!IsKnownKey(key))
                {
                    self->m_KeyStatus[key] = AVKeyValueStatusFailed;
                    self->m_KeyErrors[key] = NSError::Make(AVFoundationErrorDomain, AVErrorUnknown, "The key \"" + key + "\" is not a property of an asset.");
                }
                else if (self->m_ProbeError)
                {
                    self->m_KeyStatus[key] = AVKeyValueStatusFailed;
                    self->m_KeyErrors[key] = self->m_ProbeError;
                }
                else
                    self->m_KeyStatus[key] = AVKeyValueStatusLoaded;
            }
        }
        // The completion runs on the loading queue and after the lock is released, so it can read
        // statuses and properties, which take m_Mutex.
        if (completion)
            completion();
    });
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, std::shared_ptr<NSError>* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::map<std::string, AVKeyValueStatus>::const_iterator found = m_KeyStatus.find(key);
    const AVKeyValueStatus status = found != m_KeyStatus.end() ? found->second : AVKeyValueStatusUnknown;
    if (error != nullptr)
    {
        // The error is written on every call, as null unless the key has failed, so a caller's old
        // value does not linger.
        const std::map<std::string, std::shared_ptr<NSError>>::const_iterator failure = m_KeyErrors.find(key);
        *error = status == AVKeyValueStatusFailed && failure != m_KeyErrors.end() ? failure->second : nullptr;
    }
    return status;
}

bool AVURLAsset::isPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::map<std::string, AVKeyValueStatus>::const_iterator found = m_KeyStatus.find("playable");
    // A clip that was probed for another key still answers false until "playable" itself has been
    // loaded.
    return found != m_KeyStatus.end() && found->second == AVKeyValueStatusLoaded && m_Playable;
}

CMTime AVURLAsset::duration() const
{
    // Known once the clip has been probed for any key (a property read after its key has not
    // been loaded is answered as a synchronous load would).
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Probed && !m_ProbeError ? m_Duration : kCMTimeInvalid;
}

std::vector<AVAssetTrack> AVURLAsset::tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::map<std::string, AVKeyValueStatus>::const_iterator found = m_KeyStatus.find("tracks");
    // An empty list can thus mean either that the key is not loaded or that the clip has no video
    // or audio; the key's status tells them apart.
    return found != m_KeyStatus.end() && found->second == AVKeyValueStatusLoaded ? m_Tracks : std::vector<AVAssetTrack>();
}

std::shared_ptr<AVURLAsset> AVURLAsset::SourceAsset() const
{
    // In a const method shared_from_this yields a pointer to const, so the cast is needed to hand
    // out the asset itself. The result shares ownership with the existing pointers.
    return std::const_pointer_cast<AVURLAsset>(shared_from_this());
}

void AVURLAsset::Probe()
{
    // The demuxers' own diagnostics would reach the console of every run that opens a damaged
    // clip; the layer reports through its errors instead.
    static const bool s_Quiet = (av_log_set_level(AV_LOG_FATAL), true);
    // The static's initializer sets the log level once for the process; this line merely marks the
    // variable as used.
    static_cast<void>(s_Quiet);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Probed)
            return;
    }
    // Results are gathered in locals and stored together at the end. Opening a clip can take long,
    // and status calls from other threads do not wait for it.
    std::shared_ptr<NSError> error;
    std::vector<AVAssetTrack> tracks;
    bool playable = false;
    CMTime duration = kCMTimeInvalid;
    // With neither a name to open nor a delegate to ask, the probe fails before a demuxer is made.
    if (DemuxerSourceName().empty() && !m_ResourceLoader->HasDelegate())
    {
        const bool web = EqualsIgnoringCase(m_URL->scheme(), "http") || EqualsIgnoringCase(m_URL->scheme(), "https");
        error = NSError::Make(AVFoundationErrorDomain, AVErrorUnsupportedURL,
                              web ? "web-loopback-only: " + m_URL->absoluteString() : "The URL's scheme is not supported: " + m_URL->absoluteString());
    }
    else
    {
        MediaDemuxer demuxer;
        // Open reports success with an empty string and otherwise gives the reason, which goes
        // into the error's message.
        const std::string failure = demuxer.Open(*this);
        if (!failure.empty())
            error = NSError::Make(AVFoundationErrorDomain, AVErrorFileFormatNotRecognized, "Cannot open " + m_URL->absoluteString() + ": " + failure);
        else
        {
            const AVFormatContext* format = demuxer.Format();
            for (unsigned i = 0; i < format->nb_streams; ++i)
            {
                AVAssetTrack track = MeasureTrack(*format, *format->streams[i]);
                if (track.mediaType.empty())
                    continue;
                // Playable when some track has a decoder.
                if (avcodec_find_decoder(format->streams[i]->codecpar->codec_id) != nullptr)
                    playable = true;
                tracks.push_back(std::move(track));
            }
            // The container's duration is preferred. Without it the longest track decides: tracks
            // of 9.8 s and 10 s give 10 s, and a clip with no tracks gives 0.
            if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
                duration = CMTimeMake(format->duration, AV_TIME_BASE);
            else
            {
                duration = kCMTimeZero;
                for (const AVAssetTrack& track : tracks)
                    if (CMTimeCompare(track.timeRange.duration, duration) > 0)
                        duration = track.timeRange.duration;
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Set after a failure too, so a clip that could not be opened is not tried again and its error
    // stays the answer.
    m_Probed = true;
    m_ProbeError = error;
    m_Tracks = std::move(tracks);
    m_Playable = playable;
    m_Duration = duration;
}
}
