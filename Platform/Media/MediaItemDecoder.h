#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include "Platform/Media/CVPixelBuffer.h"
#include "Platform/Media/NSError.h"

namespace mediasw
{
class AVURLAsset;

// One decoded picture of an item, at its time in the source clip, numbered in decoding order.
struct MediaDecodedFrame
{
    CVPixelBufferRef pixels;
    double sourceSeconds = 0.0;
    uint64_t serial = 0;
};

// The decode thread of one player item: opens the source clip with libavformat, decodes its video
// track with libavcodec and converts each picture to BGRA with libswscale, a few frames ahead of
// the time the item wants, into a short queue whose front is the picture shown at that time.
// Seeks restart decoding at the key frame before their target and complete once the picture at
// the target is decoded; a seek asked while another runs interrupts it. Decoding stops at the end
// of the clip, on a failure, or when the source stops giving data (starved), and goes on when a
// seek or more data comes. Any thread; the thread's callbacks run on the decode thread.
class MediaItemDecoder
{
public:
    struct Callbacks
    {
        // Once: the clip opened and its first picture decoded (true), or it failed (false, error).
        std::function<void(bool, const std::shared_ptr<NSError>&)> opened;
        // Each time decoding starts waiting for the clip's bytes.
        std::function<void()> starving;
    };

    MediaItemDecoder(const std::shared_ptr<AVURLAsset>& source, int videoStream, Callbacks callbacks);
    ~MediaItemDecoder();
    MediaItemDecoder(const MediaItemDecoder&) = delete;
    MediaItemDecoder& operator=(const MediaItemDecoder&) = delete;

    // Starts the decode thread; its callbacks may run from then on.
    void Start();

    // Keeps pictures ahead of this time and drops those before the one shown at it; a time before
    // the one wanted so far changes nothing (only a seek goes back).
    void SetWantedTime(double sourceSeconds);
    // completion(true) on the decode thread once the picture at the target is decoded;
    // completion(false) at once on this thread for the seek it interrupts.
    void Seek(double sourceSeconds, std::function<void(bool)> completion);
    // The picture shown at the time: waits while the decoder is working towards it; false when
    // none is (before the first picture, after a failure, while starved or seeking elsewhere).
    bool FrameAt(double sourceSeconds, MediaDecodedFrame* frame);
    // The source gave no data for the time wanted (the decoder waits for more).
    bool IsStarved() const;
    // Decoded up to this source time (the end of the last picture decoded).
    double DecodedUntil() const;
    bool HasEnded() const;

private:
    struct Context;
    void Run();
    // Decodes the next picture into the queue: 1, 0 at the end, negative on a failure.
    int DecodeOne();
    bool NeedsMore() const;
    void DropPassed();

    const std::shared_ptr<AVURLAsset> m_Source;
    const int m_VideoStream;
    Callbacks m_Callbacks;
    std::unique_ptr<Context> m_Context;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Progress;
    std::deque<MediaDecodedFrame> m_Frames;
    double m_Wanted = 0.0;
    double m_FrameSeconds = 0.0;
    bool m_Opened = false;
    bool m_Failed = false;
    bool m_Ended = false;
    bool m_Stopping = false;
    bool m_SeekAsked = false;
    bool m_Seeking = false;
    double m_SeekTarget = 0.0;
    std::function<void(bool)> m_SeekCompletion;
    uint64_t m_NextSerial = 1;
    std::thread m_Worker;
};
}
