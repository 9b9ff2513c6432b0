#include <gtest/gtest.h>
#include "Classes/Zelko/VideoReadBufferPool.h"

namespace
{
// A trim timer the test ticks itself: it only records starts and cancellations.
struct ManualTrimTimer
{
    static int starts;
    static int cancels;
    static void Start() { ++starts; }
    static void Cancel() { ++cancels; }
};
int ManualTrimTimer::starts = 0;
int ManualTrimTimer::cancels = 0;
const VideoReadBufferPool::TrimTimer kManualTimer = { &ManualTrimTimer::Start, &ManualTrimTimer::Cancel };

// Makes the pool empty and on the manual timer for the scope of a test, and empty with its own
// timer again afterwards.
struct ManualTrimTimerScope
{
    ManualTrimTimerScope()
    {
        VideoReadBufferPool::Destroy();
        VideoReadBufferPool::SetTrimTimer(&kManualTimer);
        ManualTrimTimer::starts = ManualTrimTimer::cancels = 0;
    }
    ~ManualTrimTimerScope()
    {
        VideoReadBufferPool::Destroy();
        VideoReadBufferPool::SetTrimTimer(nullptr);
        EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 0);
    }
};
}

TEST(VideoReadBufferPool, SizeClassesArePowersOfTwoFrom128KiBTo16MiB)
{
    struct Case { size_t bytes; int sizeClass; };
    const Case cases[] = {
        { 0, -1 }, { 1, 0 }, { 2, 0 }, { 131072, 0 }, { 131073, 1 }, { 262144, 1 },
        { 2097152, 4 }, { 2097153, 5 }, { 16777215, 7 }, { 16777216, 7 }, { 16777217, -1 }, { size_t(1) << 40, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoReadBufferPool::SizeClassOf(c.bytes), c.sizeClass) << c.bytes;
    EXPECT_EQ(VideoReadBufferPool::ClassBytes(0), 131072u);
    EXPECT_EQ(VideoReadBufferPool::ClassBytes(7), 16777216u);
}

TEST(VideoReadBufferPool, ReleasedBuffersAreReusedLastInFirstOutWithinTheirClass)
{
    ManualTrimTimerScope manualTimer;
    // The 2-byte probe takes a whole class-0 buffer; a 100000-byte read reuses it.
    uint8_t* probe = static_cast<uint8_t*>(VideoReadBufferPool::Allocate(2));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(probe) % VideoReadBufferPool::kAlignment, 0u);
    probe[131071] = 7; // the whole class size is there
    VideoReadBufferPool::Release(probe, 2);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 1);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCountOfClass(0), 1u);
    EXPECT_EQ(ManualTrimTimer::starts, 1) << "the first pooled buffer starts the timer";
    EXPECT_TRUE(VideoReadBufferPool::IsTrimTimerRunning());
    EXPECT_EQ(VideoReadBufferPool::Allocate(100000), probe);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 0);

    // Another class never hands out this one's buffers; the newest pooled comes back first.
    void* large = VideoReadBufferPool::Allocate(2097152);
    void* other = VideoReadBufferPool::Allocate(131072);
    VideoReadBufferPool::Release(probe, 100000);
    VideoReadBufferPool::Release(other, 131072);
    VideoReadBufferPool::Release(large, 2097152);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCountOfClass(0), 2u);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCountOfClass(4), 1u);
    EXPECT_EQ(VideoReadBufferPool::Allocate(5), other);
    EXPECT_EQ(VideoReadBufferPool::Allocate(5), probe);
    EXPECT_EQ(VideoReadBufferPool::Allocate(2000000), large);
    EXPECT_EQ(ManualTrimTimer::starts, 1) << "the timer kept running";
    for (void* buffer : { static_cast<void*>(probe), other })
        VideoReadBufferPool::Release(buffer, 1);
    VideoReadBufferPool::Release(large, 2000000);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 3);
}

TEST(VideoReadBufferPool, RequestsWithoutAClassNeverReachThePool)
{
    ManualTrimTimerScope manualTimer;
    EXPECT_EQ(VideoReadBufferPool::Allocate(0), nullptr);
    EXPECT_EQ(VideoReadBufferPool::Allocate(VideoReadBufferPool::kLargestRequestBytes + 1), nullptr);
    int local = 0;
    VideoReadBufferPool::Release(&local, 0);
    VideoReadBufferPool::Release(&local, VideoReadBufferPool::kLargestRequestBytes + 1);
    VideoReadBufferPool::Release(nullptr, 100);
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 0);
    EXPECT_EQ(ManualTrimTimer::starts, 0);
}

TEST(VideoReadBufferPool, ALoneBufferIsFreedOnTheEleventhTickWhichStopsTheTimer)
{
    ManualTrimTimerScope manualTimer;
    VideoReadBufferPool::Release(VideoReadBufferPool::Allocate(4096), 4096);
    ASSERT_EQ(ManualTrimTimer::starts, 1);
    for (int tick = 1; tick <= 10; ++tick)
    {
        VideoReadBufferPool::Trim();
        EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 1) << tick;
    }
    EXPECT_EQ(ManualTrimTimer::cancels, 0);
    VideoReadBufferPool::Trim();
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 0);
    EXPECT_EQ(ManualTrimTimer::cancels, 1);
    EXPECT_FALSE(VideoReadBufferPool::IsTrimTimerRunning());
    // The next pooled buffer starts it again.
    VideoReadBufferPool::Release(VideoReadBufferPool::Allocate(4096), 4096);
    EXPECT_EQ(ManualTrimTimer::starts, 2);
}

TEST(VideoReadBufferPool, ACrowdedClassFreesItsOldestBuffersSooner)
{
    ManualTrimTimerScope manualTimer;
    // Nine buffers of one class: the threshold starts at 1, so from the second tick on the front
    // entries go, each raising the threshold for the next.
    void* buffers[9];
    for (void*& buffer : buffers)
        buffer = VideoReadBufferPool::Allocate(300000);
    for (void* buffer : buffers)
        VideoReadBufferPool::Release(buffer, 300000);
    ASSERT_EQ(VideoReadBufferPool::GetPooledCountOfClass(2), 9u);
    VideoReadBufferPool::Trim(); // ages 0 -> 1
    VideoReadBufferPool::Trim(); // ages 1 -> 2
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 9);
    VideoReadBufferPool::Trim(); // all at 2 > 1: the first goes, then 2 > 2 fails
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 8);
    // The newest (last released) stays at the back and is handed out first.
    EXPECT_EQ(VideoReadBufferPool::Allocate(300000), buffers[8]);
    VideoReadBufferPool::Release(buffers[8], 300000);
}

TEST(VideoReadBufferPool, ThePoolsOwnTimerTrimsAtOnceAndStopsWithThePool)
{
    VideoReadBufferPool::Destroy();
    VideoReadBufferPool::Release(VideoReadBufferPool::Allocate(1000), 1000);
    EXPECT_TRUE(VideoReadBufferPool::IsTrimTimerRunning());
    VideoReadBufferPool::Destroy(); // cancels and joins the thread, frees the buffer
    EXPECT_FALSE(VideoReadBufferPool::IsTrimTimerRunning());
    EXPECT_EQ(VideoReadBufferPool::GetPooledCount(), 0);
}
