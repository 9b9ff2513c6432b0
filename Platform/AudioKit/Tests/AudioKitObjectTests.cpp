// The kit's objects and their contracts: results of refused calls, callbacks and the threads they
// come on, outputs and drivers, the memory hooks, and release while the mixer runs a callback.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/Tests/KitCallRecorder.h"
#include "Runtime/Misc/Tests/Support/ThreadWaits.h"

using namespace audiokit;

namespace
{
// Set at the start of the end-callback test, before a callback is installed, so CountEnd can
// compare its own thread with the one that calls update and stop.
std::thread::id g_MainThread;
// These results are atomic because a callback on a wrong thread is one of the outcomes the test
// looks for, and it must be recorded without a data race.
std::atomic<int> g_EndCallbacks{0};
std::atomic<bool> g_EndOnOtherThread{false};
std::atomic<void*> g_EndUserData{nullptr};

// Records one end per call: the thread first, then the user data, and the count last, so a reader
// that sees the count raised also sees the data that belongs to it. The user data is fetched
// through the handle, which shows that the channel can still be used inside its own end callback.
FMOD_RESULT CountEnd(FMOD_CHANNEL* handle, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    if (std::this_thread::get_id() != g_MainThread)
        g_EndOnOtherThread = true;
    void* data = nullptr;
    reinterpret_cast<Channel*>(handle)->getUserData(&data);
    g_EndUserData = data;
    g_EndCallbacks.fetch_add(1);
    return FMOD_OK;
}
} // namespace

TEST(AudioKitErrors, EveryCodeHasItsOwnTextAndOthersAreUnknown)
{
    EXPECT_STREQ(FMOD_ErrorString(FMOD_OK), "No errors.");
    EXPECT_STREQ(FMOD_ErrorString(FMOD_RESULT(96)), "Unknown error.");
    EXPECT_STREQ(FMOD_ErrorString(FMOD_RESULT(-1)), "Unknown error.");
    // The set drops duplicates, so it reaches 96 entries only if codes 0 to 95 all have different
    // texts. The codes 96 and -1 above lie just outside the two ends of that range.
    std::set<std::string> texts;
    for (int code = 0; code < 96; ++code)
        texts.insert(FMOD_ErrorString(FMOD_RESULT(code)));
    EXPECT_EQ(texts.size(), 96u);
    EXPECT_NE(std::string(FMOD_ErrorString(FMOD_ERR_CHANNEL_ALLOC)).find("channel"), std::string::npos);
}

TEST_F(SilentOutputTest, TheSilentOutputIsOneStereoDriverAt48000)
{
    FMOD_OUTPUTTYPE output = 0;
    ASSERT_EQ(m_System->getOutput(&output), FMOD_OK);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    int drivers = 0;
    ASSERT_EQ(m_System->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 1);
    char name[64];
    FMOD_GUID id{};
    ASSERT_EQ(m_System->getDriverInfo(0, name, sizeof(name), &id), FMOD_OK);
    EXPECT_GT(strlen(name), 0u);
    int rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(m_System->getDriverCaps(0, nullptr, &rate, &mode), FMOD_OK);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);
    // With one driver only index 0 exists, so index 1 is the first that must be refused.
    EXPECT_EQ(m_System->getDriverCaps(1, nullptr, &rate, &mode), FMOD_ERR_INVALID_PARAM);
    int samplerate = 0, channels = 0, inputs = 0;
    ASSERT_EQ(m_System->getSoftwareFormat(&samplerate, nullptr, &channels, &inputs, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(samplerate, 48000);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(inputs, 8);
    unsigned int length = 0;
    ASSERT_EQ(m_System->getDSPBufferSize(&length, nullptr), FMOD_OK);
    EXPECT_EQ(length, 1024u);
    // The recorder's view is compared as well, so the format the system reports and the one the
    // attached output was given cannot drift apart.
    EXPECT_EQ(m_Recorder.Rate(), 48000);
    EXPECT_EQ(m_Recorder.Channels(), 2);
}

TEST(AudioKitSystem, SpeakerModesGiveTheirChannelCounts)
{
    // Indexed by the numeric speaker mode: mode 6 gives 8 channels and mode 7 gives 2. Entry 0
    // only fills the place of the raw mode, which the loop skips by starting at 1.
    const int expected[] = {0, 1, 2, 4, 5, 6, 8, 2};
    for (int mode = 1; mode <= 7; ++mode)
    {
        // Each mode gets a fresh system, since the mode is chosen before init. The recorder lives
        // in the same loop pass and the system is released before that pass ends, so the output
        // outlives its user.
        System* system = nullptr;
        ASSERT_EQ(System_Create(&system), FMOD_OK);
        RecordingAudioOutput recorder;
        ASSERT_TRUE(recorder.Attach(system));
        ASSERT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE(mode)), FMOD_OK);
        ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
        int channels = 0;
        system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        EXPECT_EQ(channels, expected[mode]) << mode;
        EXPECT_EQ(recorder.Channels(), expected[mode]) << mode;
        system->release();
    }
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), FMOD_OK);
    // Mode 7 is the last one accepted in the loop, so 8 is the first value past the range.
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE(8)), FMOD_ERR_INVALID_PARAM);
    system->release();
}

TEST_F(SilentOutputTest, EndCallbacksComeInsideUpdateAndInsideStop)
{
    g_MainThread = std::this_thread::get_id();
    g_EndCallbacks = 0;
    g_EndOnOtherThread = false;
    int marker = 0;
    // At blocks of 1024 frames, 1500 frames fill the first block and end 476 frames into the
    // second. That is why no end is expected after one block and exactly one after two.
    Sound* sound = Bank(SineSamples(500, 48000, 1500, 0.5), 48000);
    // Started paused so that the callback and the user data are in place before a frame is mixed.
    Channel* channel = Play(sound, nullptr, true);
    channel->setCallback(CountEnd);
    channel->setUserData(&marker);
    channel->setPaused(false);
    AdvanceBlocks(1);
    EXPECT_EQ(g_EndCallbacks.load(), 0);
    AdvanceBlocks(1); // the sound's end falls in this block: the callback comes in this update
    EXPECT_EQ(g_EndCallbacks.load(), 1);
    EXPECT_EQ(g_EndUserData.load(), &marker);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE) << "an ended channel is gone";

    Channel* stopped = Play(sound);
    stopped->setCallback(CountEnd);
    ASSERT_EQ(stopped->stop(), FMOD_OK);
    EXPECT_EQ(g_EndCallbacks.load(), 2) << "stop returns after the callback";
    // Three blocks are 3072 frames, more than the sound's 1500. If stop had left the channel
    // running, or its end were reported a second time, the count would pass 2 here.
    AdvanceBlocks(3);
    EXPECT_EQ(g_EndCallbacks.load(), 2);
    EXPECT_FALSE(g_EndOnOtherThread.load());
}

TEST_F(SilentOutputTest, ChannelsRunOutAndNewOnesStartAsDocumented)
{
    Sound* sound = Bank(SineSamples(500, 22050, 500), 22050);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    float frequency = 0;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, 22050.0f);
    // Starts as true, the opposite of the expected answer, so the check fails if the call leaves
    // the variable untouched.
    bool isVirtual = true;
    channel->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    ChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    int count = 0;
    master->getNumChannels(&count);
    EXPECT_EQ(count, 1);
    // Counts from 1 because one channel is already taken, which makes 64 in all. They are all
    // paused and no update runs, so none can end and free its place, and the next playSound must
    // find no channel left.
    for (int i = 1; i < 64; ++i)
        ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_ERR_CHANNEL_ALLOC);
}

TEST_F(SilentOutputTest, NonFiniteValuesAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Channel* channel = Play(Bank(SineSamples(500, 48000, 4800), 48000), nullptr, true);
    ChannelGroup* group = Group("g");
    DSP* dsp = nullptr;
    // The unit is only needed for the connection that addDSP hands back, which is the object
    // setMix is called on below.
    ASSERT_EQ(m_System->createDSPByType(FMOD_DSP_TYPE_MIXER, &dsp), FMOD_OK);
    DSPConnection* connection = nullptr;
    ASSERT_EQ(group->addDSP(dsp, &connection), FMOD_OK);
    const FMOD_VECTOR bad{0, nan, 0};
    // Each entry pairs a name for the failure message with a call taking the value under test. The
    // two attribute calls ignore that value and pass a vector whose y is NaN. Twelve entries with
    // three values each make 36 refused calls.
    const std::vector<std::pair<const char*, std::function<FMOD_RESULT(float)> > > calls = {
        {"setVolume", [&](float v) { return channel->setVolume(v); }},
        {"setFrequency", [&](float v) { return channel->setFrequency(v); }},
        {"setPan", [&](float v) { return channel->setPan(v); }},
        {"set3DSpread", [&](float v) { return channel->set3DSpread(v); }},
        {"set3DPanLevel", [&](float v) { return channel->set3DPanLevel(v); }},
        {"set3DMinMaxDistance", [&](float v) { return channel->set3DMinMaxDistance(1, v); }},
        {"set3DAttributes", [&](float) { return channel->set3DAttributes(&bad, nullptr); }},
        {"group setVolume", [&](float v) { return group->setVolume(v); }},
        {"group setPitch", [&](float v) { return group->setPitch(v); }},
        {"setAudibilityFactor", [&](float v) { return group->setAudibilityFactor(v); }},
        {"setMix", [&](float v) { return connection->setMix(v); }},
        {"set3DListenerAttributes", [&](float) { return m_System->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : calls)
        for (const float value : {nan, inf, -inf})
            EXPECT_EQ(call(value), FMOD_ERR_INVALID_PARAM) << name << " " << value;
    // Reads one of the values back: after NaN and both infinities were refused, the channel still
    // has the 48000 it took from its sound.
    float frequency = 0;
    channel->getFrequency(&frequency);
    EXPECT_EQ(frequency, 48000.0f);
}

TEST_F(SilentOutputTest, GroupsRefuseCyclesAndKnowTheirTree)
{
    ChannelGroup *a = Group("a"), *b = Group("b"), *master = nullptr;
    m_System->getMasterChannelGroup(&master);
    // The tree is now master, then a, then b. The three refused calls below would each close a
    // loop: a under its own child, a under itself, and the master under its descendant.
    ASSERT_EQ(a->addGroup(b), FMOD_OK);
    EXPECT_EQ(b->addGroup(a), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(a->addGroup(a), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(b->addGroup(master), FMOD_ERR_INVALID_PARAM);
    ChannelGroup* parent = nullptr;
    b->getParentGroup(&parent);
    EXPECT_EQ(parent, a);
    // The test never places a under another group, yet its parent is the master. The refused calls
    // above have not moved it either.
    a->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    int count = 0;
    a->getNumGroups(&count);
    EXPECT_EQ(count, 1);
    ChannelGroup* child = nullptr;
    ASSERT_EQ(a->getGroup(0, &child), FMOD_OK);
    EXPECT_EQ(child, b);
    // The count is 1, so index 0 is the only valid one and 1 is the first past the end.
    EXPECT_EQ(a->getGroup(1, &child), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(master->release(), FMOD_ERR_INVALID_PARAM);

    // The head's neighbours: the output above, the added unit and then the mix unit below.
    DSP *head = nullptr, *above = nullptr, *below = nullptr, *mixer = nullptr;
    ASSERT_EQ(m_System->createDSPByType(FMOD_DSP_TYPE_MIXER, &mixer), FMOD_OK);
    // Adding a unit to a group inserts it directly below the group's head, so the head's input 0
    // is expected to be this unit rather than the mix unit.
    ASSERT_EQ(master->addDSP(mixer, nullptr), FMOD_OK);
    master->getDSPHead(&head);
    ASSERT_EQ(head->getOutput(0, &above, nullptr), FMOD_OK);
    EXPECT_NE(above, nullptr);
    ASSERT_EQ(head->getInput(0, &below, nullptr), FMOD_OK);
    EXPECT_EQ(below, mixer);
    // The mixer already feeds the head. Taking the head as its input would make the signal path a
    // ring with no unit to start from.
    EXPECT_EQ(mixer->addInput(head, nullptr), FMOD_ERR_INVALID_PARAM) << "a unit may not feed itself";
    // The head belongs to its group, so it cannot be released on its own; the master group itself
    // was refused in the same way above.
    EXPECT_EQ(head->release(), FMOD_ERR_INVALID_PARAM);
    DSP* other = nullptr;
    EXPECT_EQ(m_System->createDSPByType(FMOD_DSP_TYPE(2), &other), FMOD_ERR_UNSUPPORTED);
}

namespace
{
// Writes the value into the test's vector, reached through plugindata. The call to at() throws on
// an index outside the vector, so an index that slipped past the kit's range check could not go
// unnoticed.
FMOD_RESULT StoreParameter(FMOD_DSP_STATE* state, int index, float value)
{
    static_cast<std::vector<float>*>(state->plugindata)->at(size_t(index)) = value;
    return FMOD_OK;
}

// Moves the description's user data into plugindata, where StoreParameter looks for it. This
// relies on the user data being readable through the instance while the create callback runs.
FMOD_RESULT CreateStore(FMOD_DSP_STATE* state)
{
    void* data = nullptr;
    reinterpret_cast<DSP*>(state->instance)->getUserData(&data);
    state->plugindata = data;
    return FMOD_OK;
}
} // namespace

TEST_F(SilentOutputTest, UnitParametersAreCheckedAgainstTheirDescription)
{
    // One slot per described parameter. The unit keeps a pointer to this vector, so it has to live
    // until the unit is released at the end of the test.
    std::vector<float> stored(2, 0.0f);
    FMOD_DSP_PARAMETERDESC parameters[2] = {{0.0f, 10.0f, 5.0f, "gain", "dB", "a gain"}, {-1.0f, 1.0f, 0.0f, "tilt", "", "a tilt"}};
    FMOD_DSP_DESCRIPTION description{};
    snprintf(description.name, sizeof(description.name), "Checked");
    description.version = 3;
    description.create = CreateStore;
    description.numparameters = 2;
    description.paramdesc = parameters;
    description.setparameter = StoreParameter;
    description.userdata = &stored;
    DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), FMOD_OK);
    float value = 0;
    // Nothing has been set yet and the description has no callback for reading parameters, so the
    // 5 must come from the default in the parameter's description.
    ASSERT_EQ(dsp->getParameter(0, &value, nullptr, 0), FMOD_OK);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(dsp->setParameter(2, 0.0f), FMOD_ERR_INVALID_PARAM_RANGE);
    EXPECT_EQ(dsp->setParameter(-1, 0.0f), FMOD_ERR_INVALID_PARAM_RANGE);
    // Parameter 1 runs from -1 to 1, so 1.5 is out of range. NaN on the next line gets the plain
    // parameter error instead, the same answer the other setters give to values that are not
    // finite.
    EXPECT_EQ(dsp->setParameter(1, 1.5f), FMOD_ERR_INVALID_PARAM_RANGE);
    EXPECT_EQ(dsp->setParameter(0, std::numeric_limits<float>::quiet_NaN()), FMOD_ERR_INVALID_PARAM);
    // An accepted value must arrive in two places: in the vector through the callback, and in what
    // getParameter returns. -0.5 is exact in binary, so both can be compared with equality.
    ASSERT_EQ(dsp->setParameter(1, -0.5f), FMOD_OK);
    EXPECT_EQ(stored[1], -0.5f);
    dsp->getParameter(1, &value, nullptr, 0);
    EXPECT_EQ(value, -0.5f);
    char name[32];
    unsigned int version = 0;
    ASSERT_EQ(dsp->getInfo(name, &version, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_STREQ(name, "Checked");
    EXPECT_EQ(version, 3u);
    System* owner = nullptr;
    dsp->getSystemObject(&owner);
    EXPECT_EQ(owner, m_System);
    EXPECT_EQ(dsp->release(), FMOD_OK);
}

namespace
{
// A unit whose callback holds the mixer until the test lets it go.
struct HeldUnit
{
    // Guards inside, go and events, and is the mutex that changed waits with. The atomic members
    // can be read without it.
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false, go = false;
    std::atomic<int> calls{0};
    // Counts the reads that begin after the test has seen release return; it must stay at 0.
    std::atomic<int> callsAfterRelease{0};
    std::atomic<bool> released{false};
    std::vector<std::string> events;

    // Passes the input through and, on its first call only, reports that it is inside and sleeps
    // until go is set. Later calls do not wait. "read" is logged after the wait, so an entry
    // stands for a callback that has got past its waiting point, not one that has merely begun.
    static FMOD_RESULT Read(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int channels, int)
    {
        void* data = nullptr;
        reinterpret_cast<DSP*>(state->instance)->getUserData(&data);
        HeldUnit* self = static_cast<HeldUnit*>(data);
        if (self->released)
            self->callsAfterRelease.fetch_add(1);
        // The size is in bytes over interleaved samples: 1024 frames of 2 channels are 2048
        // floats, or 8192 bytes.
        memcpy(out, in, sizeof(float) * length * unsigned(channels));
        std::unique_lock<std::mutex> held(self->lock);
        self->calls.fetch_add(1);
        if (self->calls == 1)
        {
            self->inside = true;
            self->changed.notify_all();
            // The wait gives up the mutex while it sleeps, which lets the test take it and set go.
            // The predicate covers spurious wakes and a go that was set before the wait began.
            self->changed.wait(held, [self] { return self->go; });
        }
        self->events.push_back("read");
        return FMOD_OK;
    }

    // Logs under the same lock as Read, so the order of events is the true order of the callbacks.
    static FMOD_RESULT Release(FMOD_DSP_STATE* state)
    {
        void* data = nullptr;
        reinterpret_cast<DSP*>(state->instance)->getUserData(&data);
        HeldUnit* self = static_cast<HeldUnit*>(data);
        std::lock_guard<std::mutex> held(self->lock);
        self->events.push_back("release");
        return FMOD_OK;
    }
};
} // namespace

// release of a unit whose callback is running returns after that callback, and none follows.
TEST_F(SilentOutputTest, ReleasingAUnitWaitsForItsCallbackAndNoneFollows)
{
    HeldUnit unit;
    FMOD_DSP_DESCRIPTION description{};
    snprintf(description.name, sizeof(description.name), "Held");
    description.read = HeldUnit::Read;
    description.release = HeldUnit::Release;
    description.userdata = &unit;
    DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), FMOD_OK);
    ChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);

    // The update runs on a helper thread, as the device output's own thread would mix.
    m_Clock.seconds = 4.5 * 1024.0 / 48000.0;
    // The update cannot run on the test's thread: it stays inside Read until go is set, and that
    // is done further down by this thread.
    std::thread updater([this] { m_System->update(); });
    {
        // Goes on only once the callback is known to be running. Without this, release could come
        // before the first read and the test would prove nothing.
        std::unique_lock<std::mutex> held(unit.lock);
        unit.changed.wait(held, [&] { return unit.inside; });
    }
    std::atomic<pid_t> releaser{0};
    std::atomic<bool> releaseReturned{false};
    // The released flag is set only after release has returned, so a Read that sees it is
    // certainly too late. The kernel thread id is published first, for the wait below to watch
    // this thread.
    std::thread release([&] {
        releaser = CurrentKernelThreadID();
        EXPECT_EQ(dsp->release(), FMOD_OK);
        unit.released = true;
        releaseReturned = true;
    });
    // A release that waits shows as a sleeping thread. The lambda tells the helper when release
    // has already returned, so it need not wait for a sleep that will not come.
    EXPECT_TRUE(WaitUntilThreadSleeps(releaser, [&] { return releaseReturned.load(); })) << "release returned while the callback ran";
    {
        // Set under the lock so the change cannot fall between the callback's check of go and its
        // sleep, where the notification would be lost.
        std::lock_guard<std::mutex> held(unit.lock);
        unit.go = true;
    }
    unit.changed.notify_all();
    release.join();
    updater.join();
    // Taken after both joins, when neither helper thread can add to it. The number is not fixed,
    // because later blocks of the same update may or may not run the unit before release takes it
    // out, so the test compares with this snapshot.
    const int calls = unit.calls;
    AdvanceBlocks(4);
    EXPECT_EQ(unit.calls.load(), calls);
    EXPECT_EQ(unit.callsAfterRelease.load(), 0);
    ASSERT_FALSE(unit.events.empty());
    // With "release" last and as many "read" entries as calls, each read that began had finished
    // before the release callback ran. Both threads are joined, so events is read without the
    // lock.
    EXPECT_EQ(unit.events.back(), "release");
    EXPECT_EQ(std::count(unit.events.begin(), unit.events.end(), "read"), calls);
}

namespace
{
std::atomic<int> g_SystemCallbacks{0};
FMOD_RESULT CountSystemCallback(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        g_SystemCallbacks.fetch_add(1);
    return FMOD_OK;
}
} // namespace

TEST(AudioKitOutputs, AScriptedOutputGivesItsDriversAndItsDeviceChangesArriveOnceInUpdate)
{
    ScriptedAudioOutput output;
    // The id is filled with distinct numbers up to 11 in its last byte, so the check of Data4[7]
    // shows that the whole id was carried over, not just its start.
    output.drivers.push_back({"Speakers", {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, 0x4, 44100, FMOD_SPEAKERMODE_5POINT1});
    output.drivers.push_back({"Headphones", {}, 0, 48000, FMOD_SPEAKERMODE_STEREO});
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), FMOD_OK);
    const unsigned int handle = output.Register(system);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE(handle)), FMOD_OK);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 2);
    char name[64];
    FMOD_GUID id{};
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &id), FMOD_OK);
    EXPECT_STREQ(name, "Speakers");
    EXPECT_EQ(id.Data4[7], 11);
    FMOD_CAPS caps = 0;
    int rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(0, &caps, &rate, &mode), FMOD_OK);
    EXPECT_EQ(caps, 0x4u);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_5POINT1);
    // Driver 1 is the 48000 stereo entry, and the values init passes to the output below agree
    // with it rather than with driver 0's 44100 and 5.1. The refused index 2 leaves that choice
    // alone.
    ASSERT_EQ(system->setDriver(1), FMOD_OK);
    EXPECT_EQ(system->setDriver(2), FMOD_ERR_INVALID_PARAM);

    // A failed init must leave the system able to try again: the same system, with its output and
    // driver still chosen, succeeds once the output does.
    output.initResult = FMOD_ERR_OUTPUT_INIT;
    EXPECT_EQ(system->init(16, 0, nullptr), FMOD_ERR_OUTPUT_INIT);
    output.initResult = FMOD_OK;
    TestAudioClock clock;
    system->setOutputClock(TestAudioClock::Read, &clock);
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    EXPECT_EQ(output.initRate, 48000);
    EXPECT_EQ(output.initChannels, 2);
    ASSERT_EQ(system->setCallback(CountSystemCallback), FMOD_OK);
    g_SystemCallbacks = 0;
    // The change is raised on another thread, as a device might do it, and the join makes sure it
    // has been raised before the count is checked. A callback made directly from that thread would
    // already show as 1.
    std::thread device([&] { output.RaiseDeviceListChange(); });
    device.join();
    EXPECT_EQ(g_SystemCallbacks.load(), 0) << "the callback waits for update";
    // 2.5 blocks are 2560 frames. Only whole blocks are delivered, so the output gets 2, and the
    // spare half keeps the result clear of rounding at a block boundary.
    clock.seconds = 2.5 * 1024 / 48000.0;
    system->update();
    EXPECT_EQ(g_SystemCallbacks.load(), 1);
    EXPECT_EQ(output.blocks.load(), 2) << "the system output receives the final blocks";
    // The clock has not moved and no new change was raised, so a second callback here would mean
    // the first was not cleared.
    system->update();
    EXPECT_EQ(g_SystemCallbacks.load(), 1);
    EXPECT_EQ(system->release(), FMOD_OK);
}

namespace
{
struct HookCounts
{
    std::mutex lock;
    // The blocks not yet freed, each with the type it was allocated with, so HookFree can compare
    // the types and the test can see what is left over.
    std::vector<std::pair<void*, FMOD_MEMORY_TYPE> > live;
    std::set<FMOD_MEMORY_TYPE> seen;
    int misaligned = 0;
};
// The hooks take no user pointer, so they reach their counts through this global. It must be set
// before the hooks are installed and stay set until they are removed.
HookCounts* g_Hooks = nullptr;

void* HookAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // the next 16: 20 becomes 32, and 16 stays 16.
    void* memory = aligned_alloc(16, (size + 15) & ~15u);
    std::lock_guard<std::mutex> held(g_Hooks->lock);
    g_Hooks->live.push_back({memory, type});
    g_Hooks->seen.insert(type);
    return memory;
}

void* HookRealloc(void*, unsigned int, FMOD_MEMORY_TYPE, const char*) { return nullptr; }

// Looks the block up by address, compares its type and drops it from the list. A pointer that is
// not in the list is still passed to free.
void HookFree(void* memory, FMOD_MEMORY_TYPE type, const char*)
{
    std::lock_guard<std::mutex> held(g_Hooks->lock);
    for (size_t i = 0; i < g_Hooks->live.size(); ++i)
        if (g_Hooks->live[i].first == memory)
        {
            EXPECT_EQ(g_Hooks->live[i].second, type) << "freed with other type bits than allocated";
            g_Hooks->live.erase(g_Hooks->live.begin() + long(i));
            break;
        }
    free(memory);
}
} // namespace

// Every allocation takes the hooks with its type bits, the engine's labels follow from them, and
// nothing is left once the system is gone.
TEST(AudioKitMemory, AllocationsTakeTheHooksWithTheirTypeBits)
{
    HookCounts counts;
    g_Hooks = &counts;
    ASSERT_EQ(Memory_Initialize(nullptr, 0, HookAlloc, HookRealloc, HookFree, FMOD_MEMORY_ALLTYPES), FMOD_OK);
    {
        TemporaryFolder folder("audiokit-memory");
        System* system = nullptr;
        ASSERT_EQ(System_Create(&system), FMOD_OK);
        // Creating the system has already taken memory through the hooks. Swapping them now would
        // send those blocks to a different free function from the one that matches their
        // allocation.
        EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_ERR_INVALID_PARAM)
            << "the hooks stay while the kit holds memory";
        ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
        Sound* sound = nullptr;
        ASSERT_EQ(OpenSoundBytes(system, folder, SoundBankBytes(SineSamples(100, 8000, 800), 8000, 1), FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF,
                                 &sound),
                  FMOD_OK);
        DSP* dsp = nullptr;
        ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_MIXER, &dsp), FMOD_OK);
        {
            // The lock is held while the lists are read, because a kit thread may allocate at the
            // same moment.
            std::lock_guard<std::mutex> held(counts.lock);
            EXPECT_TRUE(counts.seen.count(FMOD_MEMORY_GENERAL));
            EXPECT_TRUE(counts.seen.count(FMOD_MEMORY_SAMPLE)) << "decoded samples";
            EXPECT_TRUE(counts.seen.count(FMOD_MEMORY_DSPBUFFER)) << "mix buffers";
            for (const auto& [memory, type] : counts.live)
                EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
        }
        EXPECT_EQ(system->release(), FMOD_OK);
    }
    {
        std::lock_guard<std::mutex> held(counts.lock);
        EXPECT_TRUE(counts.live.empty()) << counts.live.size() << " blocks left";
    }
    // The same call that was refused above is accepted now that no block is live. It must come
    // before g_Hooks is cleared, since a hook called after that would follow a null pointer.
    EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_OK);
    g_Hooks = nullptr;
}

TEST(AudioKitSystem, DebugLevelIsKept)
{
    FMOD_DEBUGLEVEL before = 0;
    // The level is shared by the whole process, so it is saved here and put back at the end,
    // leaving other tests unaffected.
    ASSERT_EQ(Debug_GetLevel(&before), FMOD_OK);
    ASSERT_EQ(Debug_SetLevel(0x09000000), FMOD_OK);
    FMOD_DEBUGLEVEL level = 0;
    Debug_GetLevel(&level);
    EXPECT_EQ(level, 0x09000000u);
    Debug_SetLevel(before);
}

// The call log keeps the calls on the watched objects in order with their arguments; the fault
// hook makes a named call answer a code the next n times, and the call then runs again.
TEST_F(SilentOutputTest, TheCallLogAndTheFaultHookSeeTheChosenCalls)
{
    KitCallRecorder recorder(m_System);
    Sound* sound = Bank(SineSamples(500, 48000, 4800), 48000);
    // Both channels play the same sound, but only one is watched, so the 0.25 set on the other
    // must be absent from the log. The Play calls come before Watch and do not appear either.
    Channel *watched = Play(sound, nullptr, true), *other = Play(sound, nullptr, true);
    recorder.Watch(watched);
    watched->setVolume(0.5f);
    other->setVolume(0.25f);
    watched->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 4096);
    watched->setPaused(false);
    // This also fixes how arguments are written: a float in short form, an enum as its number (the
    // delay type is 1) and a bool as a word.
    const std::vector<std::string> expected = {"Channel::setVolume(0.5)", "Channel::setDelay(1, 0, 4096)", "Channel::setPaused(false)"};
    EXPECT_EQ(recorder.Calls(), expected);

    // The fault is chosen by the call's name and a count. With 2 given, the first two playSound
    // calls fail and the third runs normally.
    recorder.FailNext("System::playSound", FMOD_ERR_CHANNEL_ALLOC, 2);
    Channel* channel = nullptr;
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    recorder.FailNext("Channel::setVolume", FMOD_ERR_INVALID_HANDLE, 1);
    EXPECT_EQ(watched->setVolume(0.75f), FMOD_ERR_INVALID_HANDLE);
    // A call that was made to fail is still logged with its arguments, so the log shows what was
    // asked for and not only what succeeded.
    EXPECT_EQ(recorder.Calls().back(), "Channel::setVolume(0.75)");
}

namespace
{
// A unit that generates a ramp per channel: frame k of channel c is (k + 1) x (c + 1) / 8192.
FMOD_RESULT Ramp(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int outchannels)
{
    // k starts at 0 on each call, so the ramp begins again with every block. The products are
    // small whole numbers and 8192 is a power of two, so the results are exact floats, and frame
    // 1024 of channel 6 is 0.75, still below full scale.
    for (unsigned int k = 0; k < length; ++k)
        for (int c = 0; c < outchannels; ++c)
            out[k * unsigned(outchannels) + unsigned(c)] = float(k + 1) * float(c + 1) / 8192.0f;
    return FMOD_OK;
}
} // namespace

// A unit played as a channel is read in its own channel count (the output's when it names none,
// as a filter's description does) at the mixer rate and panned like a sound of that many
// channels; its channel stands at position 0; the global reverb unit waits, silent, below the
// output.
TEST_F(SilentOutputTest, AUnitPlaysAsAChannelOfItsOwnChannelCount)
{
    for (const int channels : {1, 6, 0})
    {
        SCOPED_TRACE(channels);
        // Drops the blocks of the previous pass, so Left and Right hold just the two blocks, 2048
        // frames, mixed in this one.
        m_Recorder.Clear();
        FMOD_DSP_DESCRIPTION description{};
        snprintf(description.name, sizeof(description.name), "Ramp");
        description.channels = channels;
        description.read = Ramp;
        DSP* dsp = nullptr;
        ASSERT_EQ(m_System->createDSP(&description, &dsp), FMOD_OK);
        Channel* channel = nullptr;
        ASSERT_EQ(m_System->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel), FMOD_OK);
        // A generated signal has no length to seek in, so only its start is accepted as a
        // position.
        EXPECT_EQ(channel->setPosition(0, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(channel->setPosition(1, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
        channel->setPaused(false);
        AdvanceBlocks(2);
        const std::vector<float> left = Left(), right = Right();
        ASSERT_EQ(left.size(), 2048u);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Maps the frame back to its place in the block, because the ramp restarts there:
            // frame 1024 of the recording is k = 0 again.
            const size_t k = i % 1024;
            if (channels == 1)
            {
                // One channel at centre goes to the two sides at equal power, so each gets
                // cos(pi/4), about 0.7071. The last frame of a block is 0.125 before panning and
                // about 0.0884 after it.
                const float v = float(k + 1) / 8192.0f * 1.0f;
                ASSERT_EQ(left[i], v * std::cos(0.785398163397448309616f)) << i;
            }
            else
            {
                // Six channels onto two: the first two, channel to channel (two of two the same).
                ASSERT_EQ(left[i], float(k + 1) * 1.0f / 8192.0f * 1.0f) << i;
                // Channel 1 of the ramp is twice channel 0, so the right side ends a block at 0.25
                // where the left ends at 0.125. Swapped or mixed channels would show at once.
                ASSERT_EQ(right[i], float(k + 1) * 2.0f / 8192.0f * 1.0f) << i;
            }
        }
        EXPECT_EQ(dsp->release(), FMOD_OK) << "its channel ends first";
        bool playing = true;
        // Releasing the unit has ended the channel that played it, so the old handle is refused
        // just like that of a sound that ran out.
        EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    }
    FMOD_DSP_DESCRIPTION none{};
    // Creating a unit with nine channels is accepted; the refusal comes only when it is to be
    // played as a channel.
    none.channels = 9;
    none.read = Ramp;
    DSP* wide = nullptr;
    ASSERT_EQ(m_System->createDSP(&none, &wide), FMOD_OK);
    Channel* channel = nullptr;
    EXPECT_EQ(m_System->playDSP(FMOD_CHANNEL_FREE, wide, true, &channel), FMOD_ERR_INVALID_PARAM);

    ChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    DSP *head = nullptr, *output = nullptr, *input = nullptr;
    master->getDSPHead(&head);
    head->getOutput(0, &output, nullptr);
    int inputs = 0;
    output->getNumInputs(&inputs);
    // An assertion rather than an expectation, because the next line asks for input 1, which
    // exists only if there are two.
    ASSERT_EQ(inputs, 2);
    ASSERT_EQ(output->getInput(1, &input, nullptr), FMOD_OK);
    char name[32];
    input->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "SFX Reverb");
}
