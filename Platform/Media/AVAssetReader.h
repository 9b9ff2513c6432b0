#pragma once
#include <memory>
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Media/CMTime.h"
#include "Platform/Media/CVPixelBuffer.h"
#include "Platform/Media/NSError.h"

namespace mediasw
{
class AVURLAsset;

enum AVAssetReaderStatus
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

// One decoded picture and its presentation time in the clip's own time.
struct CMSampleBuffer
{
    CVPixelBufferRef imageBuffer;
    CMTime presentationTimeStamp = kCMTimeInvalid;
};

class AVAssetReader;

// The video track whose frames a reader hands out, decoded by libavcodec and converted to BGRA
// by libswscale, in presentation order. Only video tracks and only BGRA output are offered.
class AVAssetReaderTrackOutput
{
public:
    // Null for a track that is not video or a pixel format other than BGRA.
    static std::shared_ptr<AVAssetReaderTrackOutput> assetReaderTrackOutputWithTrack(const AVAssetTrack& track, uint32_t pixelFormat);
    ~AVAssetReaderTrackOutput();

    const AVAssetTrack& track() const { return m_Track; }
    // The next frame, or null at the end of the track, before startReading or after a failure
    // (the reader's status tells which).
    std::shared_ptr<CMSampleBuffer> copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    struct Decoder;
    explicit AVAssetReaderTrackOutput(const AVAssetTrack& track);

    AVAssetTrack m_Track;
    AVAssetReader* m_Reader = nullptr; // the reader it was added to, which outlives its reads
    std::unique_ptr<Decoder> m_Decoder;
};

// Reads the decoded frames of one of an asset's video tracks from the start, on the caller's
// thread. The asset's "tracks" key must have loaded. One thread uses a reader and its output.
class AVAssetReader
{
public:
    // Null, with the reason in error when given, for an asset without loaded tracks.
    static std::shared_ptr<AVAssetReader> assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset, std::shared_ptr<NSError>* error);
    ~AVAssetReader();

    bool canAddOutput(const AVAssetReaderTrackOutput& output) const;
    void addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output);
    // Opens the clip and the output's decoder; false with a failed status when either fails.
    bool startReading();
    void cancelReading();
    AVAssetReaderStatus status() const { return m_Status; }
    const std::shared_ptr<NSError>& error() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    explicit AVAssetReader(const std::shared_ptr<AVURLAsset>& asset);
    void Fail(const std::string& description);

    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVAssetReaderTrackOutput> m_Output;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    std::shared_ptr<NSError> m_Error;
};
}
