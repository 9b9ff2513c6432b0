// The machine's audio device as the kit's output, over SDL's own test drivers: "disk" writes what
// the device receives to a file, "dummy" discards it, and an unknown driver name is a machine
// without audio. Also driver changes while running, on the device and on the scripted output.
#include <gtest/gtest.h>
#include <SDL.h>
#include <pthread.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

using namespace audiokit;

namespace
{
constexpr size_t kBlockFrames = 1024;

// Environment variables for SDL, put back as they were when the test ends.
class ScopedEnvironment
{
public:
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_Saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const char* name, const std::string& value)
    {
        if (m_Saved.count(name) == 0)
        {
            const char* old = getenv(name);
            m_Saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name, value.c_str(), 1);
    }

private:
    std::map<std::string, std::optional<std::string> > m_Saved;
};

// Waits for something the device's thread does; false after a generous time on a loaded machine.
bool WaitFor(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

uint64_t DSPClock(System* system)
{
    unsigned int hi = 0, lo = 0;
    EXPECT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    return (uint64_t(hi) << 32) | lo;
}

std::vector<float> ReadFloats(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> floats(bytes.size() / sizeof(float));
    memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

size_t FirstNonZero(const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return i;
    return samples.size();
}

// The name of the thread a unit's callback ran on, kept by the unit.
struct ThreadName
{
    std::mutex lock;
    std::string name;
};

FMOD_RESULT NoteThread(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    void* userdata = nullptr;
    reinterpret_cast<DSP*>(state->instance)->getUserData(&userdata);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    ThreadName* seen = static_cast<ThreadName*>(userdata);
    {
        std::lock_guard<std::mutex> held(seen->lock);
        seen->name = name;
    }
    memcpy(out, in, sizeof(float) * length * unsigned(inchannels));
    return FMOD_OK;
}

std::atomic<int> g_DeviceCallbacks{0};
FMOD_RESULT CountDeviceCallback(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        g_DeviceCallbacks.fetch_add(1);
    return FMOD_OK;
}

// A mono tone of the given length as a container sound of the system.
Sound* Tone(System* system, const TemporaryFolder& folder, uint32_t frames, const char* name)
{
    Sound* sound = nullptr;
    EXPECT_EQ(OpenSoundBytes(system, folder, SoundBankBytes(SineSamples(440, 48000, frames, 0.5), 48000, 1), FMOD_SOUND_TYPE_FSB,
                             FMOD_LOOP_OFF, &sound, name),
              FMOD_OK);
    return sound;
}

class DeviceOutputTest : public ::testing::Test
{
protected:
    // A system that may pick the device, on the named SDL driver.
    System* Create(const char* driver, bool allowed = true)
    {
        m_Environment.Set("SDL_AUDIODRIVER", driver);
        m_Environment.Set("SDL_DISKAUDIOFILE", m_Folder.PathOf("device.raw"));
        System* system = nullptr;
        EXPECT_EQ(System_Create(&system), FMOD_OK);
        if (system != nullptr)
        {
            EXPECT_EQ(system->allowDeviceOutput(allowed), FMOD_OK);
        }
        return system;
    }

    ScopedEnvironment m_Environment;
    TemporaryFolder m_Folder{"audiodevice"};
};
} // namespace

// Through the disk driver the device receives, block for block, what a tap on the same run sees,
// mixed on SDL's thread; the same sound rendered on the silent output gives the same samples.
TEST_F(DeviceOutputTest, TheDiskDriverReceivesWhatTheTapSees)
{
    System* system = Create("disk");
    ASSERT_NE(system, nullptr);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    ASSERT_EQ(system->getOutput(&output), FMOD_OK);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_DEVICE);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 1);
    int rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, &rate, &mode), FMOD_OK);
    EXPECT_EQ(rate, 48000) << "the disk device states no rate: the mixer's";
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);

    RecordingAudioOutput tap;
    ASSERT_TRUE(tap.Attach(system));
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    ThreadName thread;
    FMOD_DSP_DESCRIPTION description{};
    snprintf(description.name, sizeof(description.name), "Thread");
    description.read = NoteThread;
    description.userdata = &thread;
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&description, &unit), FMOD_OK);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(master->addDSP(unit, nullptr), FMOD_OK);

    constexpr uint32_t kToneFrames = 12000;
    Sound* sound = Tone(system, m_Folder, kToneFrames, "tone.resS");
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    const uint64_t after = DSPClock(system) + kToneFrames + 4 * kBlockFrames;
    ASSERT_TRUE(WaitFor([&] {
        system->update();
        return DSPClock(system) > after;
    }));
    {
        std::lock_guard<std::mutex> held(thread.lock);
        EXPECT_EQ(thread.name.rfind("SDLAudio", 0), 0u) << "mixed on " << thread.name;
    }
    ASSERT_EQ(system->release(), FMOD_OK);

    const std::vector<float> captured = tap.Samples();
    const std::vector<float> received = ReadFloats(m_Folder.PathOf("device.raw"));
    ASSERT_GE(captured.size(), 2 * kToneFrames);
    ASSERT_GE(received.size(), captured.size());
    // The device may have played silence before its first pull: align on a block.
    size_t at = 0;
    bool aligned = false;
    for (; !aligned && at + captured.size() <= received.size(); at += 2 * kBlockFrames)
        aligned = std::equal(captured.begin(), captured.end(), received.begin() + long(at));
    EXPECT_TRUE(aligned) << "the device's file does not hold the tap's blocks on any block boundary";

    // The silent output renders the one sound to the same samples from its first non-zero one.
    System* silent = nullptr;
    ASSERT_EQ(System_Create(&silent), FMOD_OK);
    ASSERT_EQ(silent->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    TestAudioClock clock;
    ASSERT_EQ(silent->setOutputClock(TestAudioClock::Read, &clock), FMOD_OK);
    RecordingAudioOutput silentTap;
    ASSERT_TRUE(silentTap.Attach(silent));
    ASSERT_EQ(silent->init(16, 0, nullptr), FMOD_OK);
    ASSERT_EQ(silent->playSound(FMOD_CHANNEL_FREE, Tone(silent, m_Folder, kToneFrames, "tone2.resS"), false, &channel), FMOD_OK);
    clock.seconds = double(kToneFrames + 2 * kBlockFrames) / 48000.0;
    ASSERT_EQ(silent->update(), FMOD_OK);
    const std::vector<float> reference = silentTap.Samples();
    ASSERT_EQ(silent->release(), FMOD_OK);
    const size_t a = FirstNonZero(captured), b = FirstNonZero(reference);
    ASSERT_LT(a, captured.size());
    ASSERT_EQ(b, 2u) << "the tone's first frame is 0: its second frame's left sample is the first non-zero one";
    const size_t length = 2 * size_t(kToneFrames) - b;
    ASSERT_LE(a + length, captured.size());
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(std::vector<float>(captured.begin() + long(a), captured.begin() + long(a + length)),
                                                   std::vector<float>(reference.begin() + long(b), reference.begin() + long(b + length)), 0.0f));
}

// With the dummy driver the DSP clock moves on SDL's thread and a tap sees every block in order.
TEST_F(DeviceOutputTest, TheDummyDriverAdvancesTheClockWithEveryBlockTapped)
{
    System* system = Create("dummy");
    ASSERT_NE(system, nullptr);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 1);
    RecordingAudioOutput tap;
    ASSERT_TRUE(tap.Attach(system));
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    ASSERT_TRUE(WaitFor([&] { return DSPClock(system) >= 10 * kBlockFrames; }));
    ASSERT_EQ(system->release(), FMOD_OK);
    const std::vector<unsigned long long> clocks = tap.BlockClocks();
    ASSERT_GE(clocks.size(), 10u);
    for (size_t i = 0; i < clocks.size(); ++i)
        ASSERT_EQ(clocks[i], i * kBlockFrames);
}

// Which output runs: the device only when allowed and usable; the silent output otherwise.
TEST_F(DeviceOutputTest, AutoDetectPicksTheDeviceOnlyWhenAllowedAndPresent)
{
    struct Case
    {
        const char* driver;
        bool allowed;
        FMOD_OUTPUTTYPE expected;
    };
    const Case cases[] = {
        {"dummy", true, FMOD_OUTPUTTYPE_DEVICE},
        {"dummy", false, FMOD_OUTPUTTYPE_NOSOUND},
        {"no-such-audio-driver", true, FMOD_OUTPUTTYPE_NOSOUND},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.driver) + (c.allowed ? " allowed" : " not allowed"));
        System* system = Create(c.driver, c.allowed);
        ASSERT_NE(system, nullptr);
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
        ASSERT_EQ(system->getOutput(&output), FMOD_OK);
        EXPECT_EQ(output, c.expected);
        TestAudioClock clock;
        ASSERT_EQ(system->setOutputClock(TestAudioClock::Read, &clock), FMOD_OK);
        ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
        ASSERT_EQ(system->getOutput(&output), FMOD_OK);
        EXPECT_EQ(output, c.expected);
        if (c.expected == FMOD_OUTPUTTYPE_NOSOUND)
        {
            // The silent output mixes by its clock inside update, whatever SDL offers.
            clock.seconds = 3.5 * double(kBlockFrames) / 48000.0;
            ASSERT_EQ(system->update(), FMOD_OK);
            EXPECT_EQ(DSPClock(system), 3 * kBlockFrames);
        }
        ASSERT_EQ(system->release(), FMOD_OK);
    }

    // Asked for by number, a machine without audio has no driver and does not start.
    System* system = Create("no-such-audio-driver");
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_DEVICE), FMOD_OK);
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 0);
    EXPECT_EQ(system->init(16, 0, nullptr), FMOD_ERR_OUTPUT_INIT);
    ASSERT_EQ(system->release(), FMOD_OK);
}

// Driver ids come from the device names: the same in every system, and not zero.
TEST_F(DeviceOutputTest, DriverNamesAndIdsAreTheSameInEverySystem)
{
    std::vector<std::pair<std::string, std::vector<uint8_t> > > seen;
    for (int round = 0; round < 2; ++round)
    {
        System* system = Create("dummy");
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_DEVICE), FMOD_OK);
        int drivers = 0;
        ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
        ASSERT_EQ(drivers, 1);
        char name[64];
        FMOD_GUID id{};
        ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &id), FMOD_OK);
        EXPECT_EQ(system->getDriverInfo(1, name, sizeof(name), &id), FMOD_ERR_INVALID_PARAM);
        std::vector<uint8_t> bytes(sizeof(id));
        memcpy(bytes.data(), &id, sizeof(id));
        seen.push_back({name, bytes});
        ASSERT_EQ(system->release(), FMOD_OK);
    }
    EXPECT_FALSE(seen[0].first.empty());
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[0].second, std::vector<uint8_t>(16, 0));
}

// A device that does not open leaves the running one playing; a device that does takes over.
TEST_F(DeviceOutputTest, SetDriverWhileRunningKeepsThePreviousDeviceWhenTheNewOneFails)
{
    System* system = Create("disk");
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    ASSERT_TRUE(WaitFor([&] { return DSPClock(system) >= 2 * kBlockFrames; }));
    // The disk device cannot write its file into a folder that does not exist.
    m_Environment.Set("SDL_DISKAUDIOFILE", m_Folder.PathOf("missing/device.raw"));
    EXPECT_EQ(system->setDriver(0), FMOD_ERR_OUTPUT_INIT);
    int driver = -1;
    ASSERT_EQ(system->getDriver(&driver), FMOD_OK);
    EXPECT_EQ(driver, 0);
    const uint64_t before = DSPClock(system);
    EXPECT_TRUE(WaitFor([&] { return DSPClock(system) > before + 2 * kBlockFrames; })) << "the previous device stopped";
    m_Environment.Set("SDL_DISKAUDIOFILE", m_Folder.PathOf("second.raw"));
    EXPECT_EQ(system->setDriver(0), FMOD_OK);
    const uint64_t moved = DSPClock(system);
    EXPECT_TRUE(WaitFor([&] { return DSPClock(system) > moved + 2 * kBlockFrames; }));
    ASSERT_EQ(system->release(), FMOD_OK);
    EXPECT_FALSE(ReadFloats(m_Folder.PathOf("second.raw")).empty()) << "the new device received the blocks";
}

// The same over a registered output: a refused init or a format outside the kit's limits answers
// FMOD_ERR_OUTPUT_INIT and keeps the driver that ran; a good one takes over.
TEST(AudioKitOutputs, SetDriverWhileRunningKeepsTheDriverThatRanOnFailure)
{
    ScriptedAudioOutput output;
    output.drivers.push_back({"Speakers", {}, 0, 48000, FMOD_SPEAKERMODE_STEREO});
    output.drivers.push_back({"Refusing", {}, 0, 48000, FMOD_SPEAKERMODE_STEREO});
    output.drivers.push_back({"Too slow", {}, 0, 500, FMOD_SPEAKERMODE_STEREO});
    output.drivers.push_back({"Headphones", {}, 0, 48000, FMOD_SPEAKERMODE_STEREO});
    output.refusedDriver = 1;
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE(output.Register(system))), FMOD_OK);
    EXPECT_EQ(system->setDriver(2), FMOD_ERR_OUTPUT_INIT) << "refused before init too";
    TestAudioClock clock;
    ASSERT_EQ(system->setOutputClock(TestAudioClock::Read, &clock), FMOD_OK);
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    EXPECT_EQ(output.initDriver, 0);
    for (int refused : {1, 2})
    {
        SCOPED_TRACE(refused);
        EXPECT_EQ(system->setDriver(refused), FMOD_ERR_OUTPUT_INIT);
        int driver = -1;
        ASSERT_EQ(system->getDriver(&driver), FMOD_OK);
        EXPECT_EQ(driver, 0);
        EXPECT_EQ(output.initDriver, 0);
    }
    clock.seconds = 1.5 * double(kBlockFrames) / 48000.0;
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(output.blocks.load(), 1) << "the driver that ran still receives the blocks";
    ASSERT_EQ(system->setDriver(3), FMOD_OK);
    EXPECT_EQ(output.initDriver, 3);
    clock.seconds = 2.5 * double(kBlockFrames) / 48000.0;
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(output.blocks.load(), 2);
    ASSERT_EQ(system->release(), FMOD_OK);
}

// SDL's playback-device additions and removals come as one system callback inside the next update;
// capture devices do not count.
TEST_F(DeviceOutputTest, DeviceListChangesArriveOnceInsideUpdate)
{
    System* system = Create("dummy");
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    ASSERT_EQ(system->setCallback(CountDeviceCallback), FMOD_OK);
    g_DeviceCallbacks = 0;
    ASSERT_EQ(system->update(), FMOD_OK);
    const int atStart = g_DeviceCallbacks.load(); // SDL may report the devices it found at start
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_AUDIODEVICEADDED;
    event.adevice.iscapture = 1;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_DeviceCallbacks.load(), atStart) << "a capture device is not an output's";
    event.adevice.iscapture = 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    event.type = SDL_AUDIODEVICEREMOVED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_EQ(g_DeviceCallbacks.load(), atStart) << "the callback waits for update";
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_DeviceCallbacks.load(), atStart + 1);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_DeviceCallbacks.load(), atStart + 1);
    ASSERT_EQ(system->release(), FMOD_OK);
    SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
}
