#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include "Platform/Media/CMTime.h"
#include "Platform/Media/CVPixelBuffer.h"

namespace mediasw
{
class AVPlayerItem;

extern const char* const kCVPixelBufferPixelFormatTypeKey;
extern const char* const kCVPixelBufferOpenGLESCompatibilityKey;
extern const char* const kCVPixelBufferIOSurfacePropertiesKey;
extern const char* const kCVPixelBufferMetalCompatibilityKey;

// Hands out the pictures of the item it was added to as BGRA pixel buffers: a picture is new for
// an item time when it is the one shown at that time and this output has not handed it out yet.
// Asking waits while the item's decoder works towards that time. One thread pulls from an output.
class AVPlayerItemVideoOutput
{
public:
    typedef std::map<std::string, int64_t> Attributes;
    // Null for a pixel format other than BGRA.
    static std::shared_ptr<AVPlayerItemVideoOutput> initWithPixelBufferAttributes(const Attributes& attributes);

    bool hasNewPixelBufferForItemTime(const CMTime& itemTime);
    // The picture shown at the item time (null when none); its time through displayTime when given.
    CVPixelBufferRef copyPixelBufferForItemTime(const CMTime& itemTime, CMTime* displayTime);

    // The item adds and removes itself.
    void AttachItem(const std::shared_ptr<AVPlayerItem>& item);

private:
    AVPlayerItemVideoOutput() = default;
    bool Fetch(const CMTime& itemTime);

    std::mutex m_Mutex;
    std::weak_ptr<AVPlayerItem> m_Item;
    uint64_t m_LastHandedOut = 0;
    // The picture last looked up, so a copy after a check does not look again.
    CMTime m_FetchedFor = kCMTimeInvalid;
    uint64_t m_FetchedSerial = 0;
    double m_FetchedItemSeconds = 0.0;
    CVPixelBufferRef m_Fetched;
};
}
