#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Media/CMTimeRange.h"

namespace mediasw
{
typedef uint32_t FourCharCode;
constexpr FourCharCode MakeFourCharCode(char a, char b, char c, char d)
{
    return (FourCharCode(uint8_t(a)) << 24) | (FourCharCode(uint8_t(b)) << 16) | (FourCharCode(uint8_t(c)) << 8) | FourCharCode(uint8_t(d));
}

extern const char* const AVMediaTypeVideo; // "vide"
extern const char* const AVMediaTypeAudio; // "soun"

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
};

// What a track's samples are: the media type and subtype as four-character codes, the coded
// picture's dimensions for video, the channel count and rate for audio, and the bit depth
// extension (0 when the stream gives none). Plain value type.
struct CMFormatDescription
{
    FourCharCode mediaType = 0;
    FourCharCode mediaSubType = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t channelCount = 0;
    double sampleRate = 0.0;
    int32_t depth = 0;
};

// One stream of an asset as the asset measured it on loading: immutable once the asset has loaded
// its "tracks" key. Plain value type.
struct AVAssetTrack
{
    int32_t trackID = 0;
    std::string mediaType;
    CGSize naturalSize;
    int32_t naturalTimeScale = 0;
    CMTimeRange timeRange = kCMTimeRangeInvalid;
    float nominalFrameRate = 0.0f;
    float estimatedDataRate = 0.0f; // bits per second, 0 when unknown
    bool enabled = true;
    std::string languageCode; // the stream's language tag, empty when it has none
    std::vector<CMFormatDescription> formatDescriptions;
    int streamIndex = -1; // the demuxer's stream
};
}
