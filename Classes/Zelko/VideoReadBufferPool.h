#pragma once
#include <cstddef>
#include <cstdint>

// The process-wide pool of the large buffers that answer reads of clips served through the private
// URL scheme. Buffers come in eight power-of-two classes of 2^17 (128 KiB) to 2^24 (16 MiB) bytes,
// aligned to 16 and labelled Video; a request takes the class of the power of two not below it.
// Released buffers wait at the back of their class's queue; a once-a-second trim ages them and
// frees the oldest (a lone buffer after about eleven ticks, sooner in a crowded class). The trim
// timer runs only while buffers are pooled. Requests of 0 bytes or above 16 MiB have no class:
// they get no buffer and never enter the pool. Any thread: each class has its own short lock,
// held only to push or pop, and the timer's start and stop are serialised by a lock of their own.
class VideoReadBufferPool
{
public:
    static constexpr int kClassCount = 8;
    static constexpr size_t kSmallestClassBytes = size_t(1) << 17;
    static constexpr size_t kLargestRequestBytes = size_t(1) << 24;
    static constexpr size_t kAlignment = 16;

    // What drives Trim: Start asks for a tick at once and then one a second until Cancel (which
    // may be called from within a tick). The default is a thread of the pool's own; tests install
    // one they tick themselves.
    struct TrimTimer
    {
        void (*start)();
        void (*cancel)();
    };

    // The class of a request of n bytes, -1 for 0 or more than 16 MiB.
    static int SizeClassOf(size_t n);
    static size_t ClassBytes(int sizeClass) { return kSmallestClassBytes << sizeClass; }

    // A buffer of the whole class size for n bytes: the most recently pooled of the class, or a
    // new one. Null for a request without a class.
    static void* Allocate(size_t n);
    // Gives back a buffer taken with Allocate for the same n; null is ignored.
    static void Release(void* buffer, size_t n);
    // Starts the timer when buffers are pooled and none runs, stops it when none are pooled.
    static void UpdateTrimTimer();
    // One tick: ages every class and frees what has waited too long.
    static void Trim();

    static int32_t GetPooledCount();
    static size_t GetPooledCountOfClass(int sizeClass);
    static bool IsTrimTimerRunning();

    // Null restores the pool's own timer. Set while no timer runs.
    static void SetTrimTimer(const TrimTimer* timer);
    // Process start and end (the registry calls these): the end stops the timer and frees every
    // pooled buffer, so the pool is empty again.
    static void Create();
    static void Destroy();
};
