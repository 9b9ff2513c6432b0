/*
 * Decodes an item's video on a worker thread into a short queue and answers which picture is shown
 * at a given time. Callers move m_Wanted or leave a seek request and signal m_Wake; Run decodes
 * and signals m_Progress, on which FrameAt waits. m_Mutex guards the queue and the flags, but is
 * released during stream calls and callbacks, so either may take long and a callback may call back
 * in. Start must follow construction before anything is decoded.
 */
#include "Platform/Media/MediaItemDecoder.h"
#include <chrono>
#include <cmath>
#include <pthread.h>
#include "Platform/Media/MediaVideoStream.h"

namespace mediasw
{
namespace
{
// Pictures decoded ahead of the wanted time, and the most the queue holds.
const size_t kFramesAhead = 4;
// Limits decoding ahead through NeedsMore; the decode loop of a seek does not check it.
const size_t kMostQueued = 24;
// A caller waiting for a picture gives up after this much real time (a wedged decoder must not
// hold the main thread for ever); in a healthy run the wait is one picture's decode.
const std::chrono::seconds kLongestWait(5);
}

// Keeps the stream's type out of the header. The worker decodes with it while other threads call
// Cancel and IsStarved, which the decoder does not cover with m_Mutex.
struct MediaItemDecoder::Context
{
    MediaVideoStream stream;
};

MediaItemDecoder::MediaItemDecoder(const std::shared_ptr<AVURLAsset>& source, int videoStream, Callbacks callbacks)
    : m_Source(source), m_VideoStream(videoStream), m_Callbacks(std::move(callbacks)), m_Context(new Context())
{
}

void MediaItemDecoder::Start()
{
    if (!m_Worker.joinable())
        m_Worker = std::thread(&MediaItemDecoder::Run, this);
}

// Stops the worker and waits for it, so it must not run on the decode thread, for instance from a
// callback: a thread cannot join itself.
MediaItemDecoder::~MediaItemDecoder()
{
    std::function<void(bool)> interrupted;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
        // Taken under the lock, so the worker and the destructor cannot both call it.
        interrupted = std::move(m_SeekCompletion);
    }
    m_Wake.notify_all();
    m_Progress.notify_all();
    // Must come before the join: a worker inside a stream call does not look at m_Stopping until
    // that call returns.
    m_Context->stream.Cancel();
    if (m_Worker.joinable())
        m_Worker.join();
    if (interrupted)
        interrupted(false);
}

void MediaItemDecoder::SetWantedTime(double sourceSeconds)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Only forwards: the outputs may have asked further ahead than the clock, and only a seek
        // goes back.
        if (m_Seeking || m_SeekAsked || sourceSeconds <= m_Wanted)
            return;
        m_Wanted = sourceSeconds;
        // Dropping passed pictures and moving the wanted time can both make NeedsMore true, hence
        // the wake below.
        DropPassed();
    }
    m_Wake.notify_all();
}

void MediaItemDecoder::Seek(double sourceSeconds, std::function<void(bool)> completion)
{
    std::function<void(bool)> interrupted;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        interrupted = std::move(m_SeekCompletion);
        m_SeekCompletion = std::move(completion);
        m_SeekAsked = true;
        m_SeekTarget = sourceSeconds;
        // Set directly, as this is the one way the wanted time may go back; it also makes
        // DropPassed discard the pictures between the key frame and the target.
        m_Wanted = sourceSeconds;
    }
    m_Wake.notify_all();
    // Called after the lock is released, since m_Mutex is not recursive and the completion may use
    // this decoder.
    if (interrupted)
        interrupted(false);
}

// Raises the wanted time so that the worker heads for it, waits until the answer is settled or the
// deadline passes, then picks the last queued picture not later than the time.
bool MediaItemDecoder::FrameAt(double sourceSeconds, MediaDecodedFrame* frame)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Seeking && !m_SeekAsked && sourceSeconds > m_Wanted)
    {
        m_Wanted = sourceSeconds;
        DropPassed();
        m_Wake.notify_all();
    }
    // Known once a seek in flight has landed and a later picture is decoded, or nothing more will
    // come.
    const auto known = [this, sourceSeconds] {
        // These end the wait without a settled answer; a picture already queued at or before the
        // time is still returned if no seek is under way.
        if (m_Stopping || m_Failed || m_Context->stream.IsStarved())
            return true;
        if (m_SeekAsked || m_Seeking)
            return false;
        // With pictures at 0.04 and 0.08, a request for 0.05 is settled only because 0.08 is
        // there: without it a picture at 0.05 might still come. After the end the last picture
        // stands for all later times.
        return m_Ended || (!m_Frames.empty() && m_Frames.back().sourceSeconds > sourceSeconds);
    };
    // In short slices: a read that starts waiting for its bytes does not tell.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (!known() && std::chrono::steady_clock::now() < deadline)
        m_Progress.wait_for(lock, std::chrono::milliseconds(5));
    // During a seek the queue holds pictures of the old position or on the way to the target, so
    // none may be shown.
    if (m_Seeking || m_SeekAsked)
        return false;
    const MediaDecodedFrame* shown = nullptr;
    for (const MediaDecodedFrame& candidate : m_Frames)
        if (candidate.sourceSeconds <= sourceSeconds + 1e-9)
            shown = &candidate;
    if (shown == nullptr)
        return false;
    *frame = *shown;
    return true;
}

bool MediaItemDecoder::IsStarved() const
{
    return m_Context->stream.IsStarved();
}

double MediaItemDecoder::DecodedUntil() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // With the last picture at 0.08 and 0.04 s a picture this gives 0.12; an empty queue, as just
    // after a seek begins, gives 0.
    return m_Frames.empty() ? 0.0 : m_Frames.back().sourceSeconds + m_FrameSeconds;
}

bool MediaItemDecoder::HasEnded() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Ended;
}

// The caller holds m_Mutex. With 0.05 wanted and 0.04, 0.08, 0.12 and 0.16 queued, three are ahead
// and one more is decoded; 0.20 makes four and the worker rests.
bool MediaItemDecoder::NeedsMore() const
{
    if (m_Ended || m_Failed || m_Frames.size() >= kMostQueued)
        return false;
    size_t ahead = 0;
    for (const MediaDecodedFrame& frame : m_Frames)
        if (frame.sourceSeconds > m_Wanted)
            ++ahead;
    return ahead < kFramesAhead;
}

void MediaItemDecoder::DropPassed()
{
    while (m_Frames.size() >= 2 && m_Frames[1].sourceSeconds <= m_Wanted + 1e-9)
        m_Frames.pop_front();
}

// Call it without m_Mutex: it takes the lock itself, and only after the slow decode.
int MediaItemDecoder::DecodeOne()
{
    MediaDecodedFrame frame;
    double seconds = 0.0;
    const int got = m_Context->stream.Next(&frame.pixels, &seconds);
    if (got <= 0)
        return got;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A picture without a usable time follows the last queued one by one picture's length, or gets
    // 0 if the queue is empty.
    frame.sourceSeconds = std::isfinite(seconds) ? seconds : (m_Frames.empty() ? 0.0 : m_Frames.back().sourceSeconds + m_FrameSeconds);
    // Goes on counting across seeks, so a picture decoded again gets a new number.
    frame.serial = m_NextSerial++;
    m_Frames.push_back(std::move(frame));
    DropPassed();
    return 1;
}

void MediaItemDecoder::Run()
{
    pthread_setname_np(pthread_self(), "MediaDecode");
    // Set before Open so that it is in place for waits during opening.
    m_Context->stream.SetWaitHook(m_Callbacks.starving);
    const std::string failure = m_Context->stream.Open(*m_Source, m_VideoStream);
    bool opened = failure.empty();
    // The clip counts as opened only if this does not fail. A result of 0, a track without
    // pictures, is opened and ended at once.
    int first = opened ? DecodeOne() : -1;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_FrameSeconds = m_Context->stream.FrameSeconds();
        m_Opened = opened && first >= 0;
        m_Failed = !m_Opened;
        m_Ended = first == 0;
    }
    m_Progress.notify_all();
    if (m_Callbacks.opened)
        m_Callbacks.opened(m_Opened, m_Opened ? nullptr : NSError::Make(AVFoundationErrorDomain, AVErrorFileFormatNotRecognized,
                                                                             failure.empty() ? "The clip's first picture cannot be decoded." : "The clip cannot be played: " + failure + "."));
    if (!m_Opened)
        return;

    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // After the end or a failure NeedsMore stays false, so the thread sleeps until a seek or
        // the destructor.
        m_Wake.wait(lock, [this] { return m_Stopping || m_SeekAsked || NeedsMore(); });
        if (m_Stopping)
            return;
        if (m_SeekAsked)
        {
            m_SeekAsked = false;
            // Changed under the same lock as m_SeekAsked, so no other thread can find both false
            // while the seek is unfinished.
            m_Seeking = true;
            m_Frames.clear();
            m_Ended = false;
            const double target = m_SeekTarget;
            lock.unlock();
            bool sought = m_Context->stream.SeekBefore(target);
            int got = 1;
            // Decodes until the picture after the target is known (or the end).
            while (sought && got > 0)
            {
                // For a target of 1.00 with the key frame at 0.80 and 0.04 s a picture, this runs
                // up to 1.04 and leaves 1.00 and 1.04 queued.
                got = DecodeOne();
                std::lock_guard<std::mutex> check(m_Mutex);
                if (m_SeekAsked || m_Stopping || (!m_Frames.empty() && m_Frames.back().sourceSeconds > target))
                    break;
            }
            lock.lock();
            m_Seeking = false;
            if (got == 0)
                m_Ended = true;
            if (!sought || got < 0)
                m_Failed = true;
            std::function<void(bool)> completion;
            // If a newer seek came in, m_SeekCompletion is already that seek's and this one's was
            // told false, so it must stay for the next round.
            if (!m_SeekAsked && !m_Stopping)
                completion = std::move(m_SeekCompletion);
            m_Progress.notify_all();
            if (completion)
            {
                lock.unlock();
                completion(sought && got >= 0);
                lock.lock();
            }
            continue;
        }
        lock.unlock();
        // A seek may be asked during this decode; the picture of the old position then enters the
        // queue, but the seek branch clears it, and m_Ended with it, before decoding anew.
        const int got = DecodeOne();
        lock.lock();
        if (got == 0)
            m_Ended = true;
        else if (got < 0)
            m_Failed = true;
        m_Progress.notify_all();
    }
}
}
