#include "Platform/Media/AVAsset.h"

namespace mediasw
{
AVAsset::~AVAsset() = default;

std::vector<AVAssetTrack> AVAsset::tracksWithMediaType(const char* mediaType) const
{
    std::vector<AVAssetTrack> matching;
    for (const AVAssetTrack& track : tracks())
        if (track.mediaType == mediaType)
            matching.push_back(track);
    return matching;
}
}
