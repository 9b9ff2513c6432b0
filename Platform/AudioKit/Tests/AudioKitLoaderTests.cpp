// Sounds created with FMOD_NONBLOCKING: opened on the loader thread through the file hooks, their
// state 1 until then and 0 or 2 after, and a release while opening that waits for the loader.
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Runtime/Misc/Tests/Support/ThreadWaits.h"

using namespace audiokit;

namespace
{
// File hooks over stdio that note the thread of every call and can hold a call until the test
// lets it go.
struct HookedFiles
{
    std::mutex lock;
    std::condition_variable opened;
    bool holdOpen = false, holdRead = false;
    std::set<std::string> threads;
    int reads = 0, closes = 0;
    std::atomic<pid_t> heldThread{0};

    void Note()
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        threads.insert(name);
    }
    void Hold(bool& flag, std::unique_lock<std::mutex>& held)
    {
        heldThread.store(CurrentKernelThreadID());
        opened.wait(held, [&] { return !flag; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> held(lock);
        holdOpen = holdRead = false;
        opened.notify_all();
    }
};
HookedFiles* g_Files = nullptr;

FMOD_RESULT HookOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    std::unique_lock<std::mutex> held(g_Files->lock);
    g_Files->Note();
    g_Files->Hold(g_Files->holdOpen, held);
    return OpenStdioFile(name, size, handle);
}

FMOD_RESULT HookClose(void* handle, void*)
{
    std::lock_guard<std::mutex> held(g_Files->lock);
    g_Files->Note();
    ++g_Files->closes;
    fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}

FMOD_RESULT HookRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    std::unique_lock<std::mutex> held(g_Files->lock);
    g_Files->Note();
    ++g_Files->reads;
    g_Files->Hold(g_Files->holdRead, held);
    *read = unsigned(fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *read == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT HookSeek(void* handle, unsigned int position, void*)
{
    std::lock_guard<std::mutex> held(g_Files->lock);
    g_Files->Note();
    return fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

class NonBlockingOpenTest : public SilentOutputTest
{
protected:
    void SetUp() override
    {
        SilentOutputTest::SetUp();
        g_Files = &m_Files;
        ASSERT_EQ(m_System->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, 0), FMOD_OK);
    }
    void TearDown() override
    {
        m_Files.Release();
        SilentOutputTest::TearDown();
        g_Files = nullptr;
    }

    Sound* OpenLater(const std::vector<uint8_t>& bytes, const char* name)
    {
        const std::string path = m_Folder.Write(name, bytes.data(), bytes.size());
        FMOD_CREATESOUNDEXINFO info;
        memset(&info, 0, sizeof(info));
        info.cbsize = sizeof(info);
        info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(path.c_str(), FMOD_NONBLOCKING | FMOD_CREATESAMPLE | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
        return sound;
    }

    int State(Sound* sound)
    {
        int state = -1;
        EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr), FMOD_OK);
        return state;
    }

    // Runs update until the open has ended; its final state.
    int WaitForOpen(Sound* sound)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int state = State(sound);
        while (state == 1 && std::chrono::steady_clock::now() < until)
        {
            AdvanceBlocks(1);
            std::this_thread::yield();
            state = State(sound);
        }
        return state;
    }

    HookedFiles m_Files;
};
} // namespace

// The open runs on the loader with its file calls there; the sound answers 1 and refuses what
// needs its samples until the open ends, then it is ready (0), or failed (2) for a damaged file.
TEST_F(NonBlockingOpenTest, TheStateIsOpeningUntilTheLoaderEndsThenReadyOrFailed)
{
    const std::vector<int16_t> tone = SineSamples(1000, 48000, 4800);
    m_Files.holdOpen = true;
    Sound* sound = OpenLater(SoundBankBytes(tone, 48000, 1), "tone.resS");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(State(sound), 1);
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_ERR_NOTREADY);
    Channel* channel = nullptr;
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_ERR_NOTREADY);
    AdvanceBlocks(2);
    EXPECT_EQ(State(sound), 1) << "the loader is still held inside the open hook";
    m_Files.Release();
    ASSERT_EQ(WaitForOpen(sound), 0);
    ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 4800u);
    int subsounds = 0;
    ASSERT_EQ(sound->getNumSubSounds(&subsounds), FMOD_OK);
    EXPECT_EQ(subsounds, 1);
    m_Recorder.Clear();
    Play(sound);
    AdvanceBlocks(2);
    EXPECT_EQ(Left()[1], float(tone[1]) / 32768.0f * std::cos(0.785398163397448309616f));
    // The kernel keeps 15 characters of a thread's name.
    EXPECT_EQ(m_Files.threads, std::set<std::string>{std::string("ZelkoAudioLoader").substr(0, 15)});

    std::vector<uint8_t> damaged = SoundBankBytes(tone, 48000, 1);
    damaged.resize(damaged.size() / 2);
    Sound* broken = OpenLater(damaged, "broken.resS");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(WaitForOpen(broken), 2);
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, broken, false, &channel), FMOD_ERR_NOTREADY);
    EXPECT_EQ(broken->release(), FMOD_OK);
    EXPECT_EQ(sound->release(), FMOD_OK);
}

// A release while the loader reads the file stops the open after the read in progress and returns
// once the file is closed; a sound still waiting in the queue goes at once.
TEST_F(NonBlockingOpenTest, AReleaseWhileOpeningWaitsForTheLoaderToLetGo)
{
    // Three reads' worth of samples (the kit reads a range in pieces of 1 MiB).
    const std::vector<int16_t> samples = SineSamples(100, 48000, 1300000);
    m_Files.holdRead = true;
    Sound* opening = OpenLater(SoundBankBytes(samples, 48000, 1), "long.resS");
    Sound* queued = OpenLater(SoundBankBytes(SineSamples(100, 48000, 100), 48000, 1), "short.resS");
    ASSERT_NE(opening, nullptr);
    ASSERT_NE(queued, nullptr);
    ASSERT_TRUE(WaitUntilThreadSleeps(m_Files.heldThread, [] { return false; })) << "the loader never reached its first read";
    EXPECT_EQ(queued->release(), FMOD_OK) << "a queued open is dropped without waiting";

    std::atomic<pid_t> releasing{0};
    std::atomic<bool> returned{false};
    int closesWhenReturned = -1, readsWhenReturned = -1;
    std::thread releaser([&] {
        releasing.store(CurrentKernelThreadID());
        EXPECT_EQ(opening->release(), FMOD_OK);
        std::lock_guard<std::mutex> held(m_Files.lock);
        closesWhenReturned = m_Files.closes;
        readsWhenReturned = m_Files.reads;
        returned.store(true);
    });
    ASSERT_TRUE(WaitUntilThreadSleeps(releasing, [&] { return returned.load(); })) << "release returned while the loader held the sound";
    m_Files.Release();
    releaser.join();
    EXPECT_EQ(closesWhenReturned, 1) << "release returned before the loader closed the file";
    EXPECT_EQ(readsWhenReturned, 1) << "the loader went on reading a released sound";
}
