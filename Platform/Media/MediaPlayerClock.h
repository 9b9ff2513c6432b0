#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mediasw
{
class AVPlayerItem;

// The layer's clock thread: looks at the installed time source whenever it moved (or every few
// milliseconds for the steady clock) and lets every item that a player holds see the new time,
// which is where items reach their end and notice a decoder that fell behind. Items register
// themselves and are dropped once they are gone. Process-wide; any thread.
class MediaPlayerClock
{
public:
    // Made on first use; Destroy joins the thread and frees it (made again when next used).
    static MediaPlayerClock& Get();
    static void Destroy();
    // Null while none exists (what moving a time source tells nothing to).
    static MediaPlayerClock* Existing();

    void Register(const std::shared_ptr<AVPlayerItem>& item);
    // The installed source moved, or another was installed.
    void Moved();
    void SourceChanged();
    // Returns once the clock thread has shown every registered item the time as it is now, so a
    // test or a frame pump that moved the time knows the ends and stalls it causes are posted.
    void Sync();
    // Joins the clock thread and forgets the items; the next registration starts it again.
    void Stop();

private:
    MediaPlayerClock() = default;
    ~MediaPlayerClock();
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::vector<std::weak_ptr<AVPlayerItem>> m_Items;
    uint64_t m_Requested = 0;
    uint64_t m_Handled = 0;
    bool m_Stopping = false;
    std::thread m_Worker;
};
}
