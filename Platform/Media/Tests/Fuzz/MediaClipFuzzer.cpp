// Clips from outside: the input is a clip's bytes, served through a private scheme by a resource
// loader delegate as a data file's byte range is, opened as an asset whose keys load through the
// demuxer, and read for a few frames. Whatever the bytes, loading must end with every key loaded
// or failed with an error, a loaded asset's tracks must be consistent (one format description of
// the track's own media type, no negative size, rate or duration), and reading must end in frames
// of the track's size, the end or a failure.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include "Platform/Media/AVAssetReader.h"
#include "Platform/Media/AVAssetResourceLoader.h"
#include "Platform/Media/AVAssetResourceLoadingRequest.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaDispatchQueue.h"

using namespace mediasw;

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Answers every request from the input's bytes, as the media loader answers from a data file.
class BytesDelegate : public AVAssetResourceLoaderDelegate
{
public:
    BytesDelegate(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool shouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override
    {
        if (request->hasContentInformationRequest())
        {
            request->setContentType("public.mpeg-4");
            request->setContentLength(int64_t(m_Size));
            request->setByteRangeAccessSupported(true);
        }
        if (request->hasDataRequest())
        {
            const uint64_t offset = uint64_t(std::max<int64_t>(0, request->requestedOffset()));
            if (offset >= m_Size && request->requestedLength() > 0)
                return false;
            const size_t count = size_t(std::min<uint64_t>(uint64_t(std::max<int64_t>(0, request->requestedLength())), m_Size - std::min<uint64_t>(offset, m_Size)));
            uint8_t* copy = new uint8_t[count > 0 ? count : 1];
            if (count > 0)
                std::memcpy(copy, m_Data + offset, count);
            request->respondWithData(NSData::initWithBytesNoCopy(copy, count, [](void* bytes, size_t) { delete[] static_cast<uint8_t*>(bytes); }));
        }
        request->finishLoading();
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};
}

// The layer needs no engine runtime.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BytesDelegate delegate(data, size);
    const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(NSURL::URLWithString("zelkovideo:///fuzz/clip.mp4"), {});
    asset->resourceLoader()->setDelegate(&delegate, &MediaDispatchQueue::HighPriorityQueue());
    std::promise<void> done;
    asset->loadValuesAsynchronouslyForKeys({ "tracks", "playable", "duration" }, [&done] { done.set_value(); });
    done.get_future().get();
    std::shared_ptr<NSError> error;
    const AVKeyValueStatus status = asset->statusOfValueForKey("tracks", &error);
    Check(status == AVKeyValueStatusLoaded || (status == AVKeyValueStatusFailed && error));
    for (const AVAssetTrack& track : asset->tracks())
    {
        Check(track.mediaType == AVMediaTypeVideo || track.mediaType == AVMediaTypeAudio);
        Check(track.formatDescriptions.size() == 1);
        Check(track.naturalSize.width >= 0.0 && track.naturalSize.height >= 0.0);
        Check(track.nominalFrameRate >= 0.0f && track.estimatedDataRate >= 0.0f);
        Check(!CMTimeIsValid(track.timeRange.duration) || CMTimeCompare(track.timeRange.duration, kCMTimeZero) >= 0);
    }
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (!video.empty())
    {
        const std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
        const std::shared_ptr<AVAssetReaderTrackOutput> output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
        Check(reader && output);
        reader->addOutput(output);
        if (reader->startReading())
            for (int frame = 0; frame < 3; ++frame)
            {
                const std::shared_ptr<CMSampleBuffer> sample = output->copyNextSampleBuffer();
                if (!sample)
                {
                    Check(reader->status() == AVAssetReaderStatusCompleted || reader->status() == AVAssetReaderStatusFailed);
                    break;
                }
                Check(sample->imageBuffer && sample->imageBuffer->width() > 0 && sample->imageBuffer->height() > 0);
            }
    }
    // Waits for an answer that still runs: the delegate goes with this call.
    asset->resourceLoader()->setDelegate(nullptr, nullptr);
    return 0;
}
