/*
 * Answers whether an item has a picture not yet handed out for a given time, and hands it out.
 * Both questions go through Fetch, which asks the item's decoder and keeps the result, so a check
 * followed by a copy for the same time looks up once. The item is held weakly, and m_Mutex guards
 * all of this state.
 */
#include "Platform/Media/AVPlayerItemVideoOutput.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/MediaItemDecoder.h"

namespace mediasw
{
const char* const kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
const char* const kCVPixelBufferOpenGLESCompatibilityKey = "OpenGLESCompatibility";
const char* const kCVPixelBufferIOSurfacePropertiesKey = "IOSurfaceProperties";
const char* const kCVPixelBufferMetalCompatibilityKey = "MetalCompatibility";

std::shared_ptr<AVPlayerItemVideoOutput> AVPlayerItemVideoOutput::initWithPixelBufferAttributes(const Attributes& attributes)
{
    const Attributes::const_iterator format = attributes.find(kCVPixelBufferPixelFormatTypeKey);
    // A missing format is accepted; the other attributes are not examined.
    if (format != attributes.end() && format->second != int64_t(kCVPixelFormatType_32BGRA))
        return nullptr;
    return std::shared_ptr<AVPlayerItemVideoOutput>(new AVPlayerItemVideoOutput());
}

void AVPlayerItemVideoOutput::AttachItem(const std::shared_ptr<AVPlayerItem>& item)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Item = item;
    // A picture kept from the former item must not answer for the new one.
    m_FetchedFor = kCMTimeInvalid;
    m_Fetched.reset();
}

bool AVPlayerItemVideoOutput::Fetch(const CMTime& itemTime)
{
    // Runs under the caller's lock. Only a successful lookup is reused; a failed one is repeated
    // at the next call.
    if (CMTimeIsValid(m_FetchedFor) && CMTimeCompare(m_FetchedFor, itemTime) == 0 && m_Fetched)
        return true;
    const std::shared_ptr<AVPlayerItem> item = m_Item.lock();
    MediaDecodedFrame frame;
    if (!item || !item->FrameAtItemTime(itemTime, &frame))
    {
        m_FetchedFor = kCMTimeInvalid;
        m_Fetched.reset();
        return false;
    }
    m_FetchedFor = itemTime;
    m_FetchedSerial = frame.serial;
    m_FetchedItemSeconds = frame.sourceSeconds / item->asset()->SourceSecondsPerSecond();
    m_Fetched = frame.pixels;
    return true;
}

bool AVPlayerItemVideoOutput::hasNewPixelBufferForItemTime(const CMTime& itemTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Two times within one picture give the same serial, so after a copy the second is not new.
    return Fetch(itemTime) && m_FetchedSerial != m_LastHandedOut;
}

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(const CMTime& itemTime, CMTime* displayTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!Fetch(itemTime))
        return nullptr;
    m_LastHandedOut = m_FetchedSerial;
    if (displayTime != nullptr)
        *displayTime = CMTimeMakeWithSeconds(m_FetchedItemSeconds, 1000000);
    // The local reference holds the pixels while the cache is emptied.
    CVPixelBufferRef pixels = m_Fetched;
    // The next question looks again: the item may have moved on.
    m_FetchedFor = kCMTimeInvalid;
    m_Fetched.reset();
    return pixels;
}
}
