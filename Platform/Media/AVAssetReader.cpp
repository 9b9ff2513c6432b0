#include "Platform/Media/AVAssetReader.h"
#include <cmath>
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaVideoStream.h"

namespace mediasw
{
// The stream of one reading and its track's time base.
struct AVAssetReaderTrackOutput::Decoder
{
    MediaVideoStream stream;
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
    CVPixelBufferRef pixels;
    double seconds = 0.0;
    const int got = m_Decoder->stream.Next(&pixels, &seconds);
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
    std::shared_ptr<CMSampleBuffer> sample = std::make_shared<CMSampleBuffer>();
    sample->imageBuffer = pixels;
    // At the track's own timescale, so whole frame times stay exact.
    const int32_t timescale = m_Track.naturalTimeScale > 0 ? m_Track.naturalTimeScale : 90000;
    if (std::isfinite(seconds))
        sample->presentationTimeStamp = CMTimeMake(int64_t(std::llround(seconds * timescale)), timescale);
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
    const std::string failure = decoder->stream.Open(*m_Asset, m_Output->m_Track.streamIndex);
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
