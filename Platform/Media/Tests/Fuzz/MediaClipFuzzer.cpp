// Clips from outside: the input is a clip file, opened by file URL as an asset whose keys load
// through the demuxer. Whatever the bytes, loading must end with every key loaded or failed with
// an error, and a loaded asset's tracks must be consistent (one format description of the
// track's own media type, no negative size, rate or duration).
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <unistd.h>
#include "Platform/Media/AVURLAsset.h"

using namespace mediasw;

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
}

// The layer needs no engine runtime.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = "/tmp/media-clip-fuzz-" + std::to_string(::getpid()) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (written)
    {
        const std::shared_ptr<AVURLAsset> asset = AVURLAsset::initWithURL(NSURL::fileURLWithPath(path), {});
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
    }
    std::remove(path.c_str());
    return 0;
}
