#pragma once
// What the kit's tests share: a system on the silent output driven by a clock the test moves,
// with a recorder attached; sound files written into a temporary folder; and the scripted test
// output, a registered output whose drivers, capabilities, failures and device-list changes a test
// describes. Every helper runs on the test's thread.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

// A clock the silent output mixes by, moved only by the test.
struct TestAudioClock
{
    double seconds = 0;
    static double Read(void* clock) { return static_cast<TestAudioClock*>(clock)->seconds; }
};

// Signed 16-bit samples of a sine (amplitude 1 is full scale, 32767).
std::vector<int16_t> SineSamples(double frequency, int rate, uint32_t frames, double amplitude = 1.0, int channels = 1);
// The bytes of a sound-bank container of the samples.
std::vector<uint8_t> SoundBankBytes(const std::vector<int16_t>& samples, int rate, int channels);
// Opens bytes written to a file of the folder as the given type (0 probes); the result of createSound.
audiokit::FMOD_RESULT OpenSoundBytes(audiokit::System* system, const TemporaryFolder& folder, const std::vector<uint8_t>& bytes,
                                     audiokit::FMOD_SOUND_TYPE type, audiokit::FMOD_MODE mode, audiokit::Sound** sound,
                                     const char* name = "sound.bin");

// A unit that doubles its block.
audiokit::DSP* Doubler(audiokit::System* system);

// stdio's open of a file for the tests' file hooks: its size and handle (a FILE*).
audiokit::FMOD_RESULT OpenStdioFile(const char* name, unsigned int* size, void** handle);

// The reference scene: five sounds over three groups ("Effects" holding "Voices", a doubling unit
// on "Effects", "Music" at 0.6), one of them a looping sample, each with its start delay; then
// extras (if any) plays more, and the clock moves on by one second. bank opens samples as a
// container sound of the system.
typedef std::function<audiokit::Sound*(const std::vector<int16_t>&, int, int, audiokit::FMOD_MODE)> SceneBank;
void PlayReferenceScene(audiokit::System* system, const SceneBank& bank, const std::function<void(double)>& advance,
                        const std::function<void()>& extras = {});

// A test with the kit started on the silent output (48000 Hz stereo, blocks of 1024) and recorded.
class SilentOutputTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the clock on and runs update, which mixes every whole block due.
    void Advance(double seconds);
    // Moves the clock on by exactly n blocks (to the middle of the next, so no rounding loses one).
    void AdvanceBlocks(int n);
    // Stops a channel (if it still plays) and mixes the one block its fade-out is heard in, so
    // that the next case records from silence.
    void StopAndFade(audiokit::Channel* channel);
    // Plays a sound unpaused on a new channel, in the group given (master when null).
    audiokit::Channel* Play(audiokit::Sound* sound, audiokit::ChannelGroup* group = nullptr, bool paused = false);
    audiokit::Sound* Bank(const std::vector<int16_t>& samples, int rate, int channels = 1, audiokit::FMOD_MODE mode = audiokit::FMOD_LOOP_OFF);
    audiokit::ChannelGroup* Group(const char* name);
    std::vector<float> Left() const { return m_Recorder.Channel(0); }
    std::vector<float> Right() const { return m_Recorder.Channel(1); }

    audiokit::System* m_System = nullptr;
    TestAudioClock m_Clock;
    RecordingAudioOutput m_Recorder;
    TemporaryFolder m_Folder{"audiokit"};
    int m_Files = 0;
    long m_Blocks = 0;
};

// A registered output that a test describes, run as the system output.
class ScriptedAudioOutput
{
public:
    struct Driver
    {
        std::string name;
        audiokit::FMOD_GUID id{};
        audiokit::FMOD_CAPS caps = 0;
        int rate = 48000;
        audiokit::FMOD_SPEAKERMODE speakerMode = audiokit::FMOD_SPEAKERMODE_STEREO;
    };

    std::vector<Driver> drivers;
    audiokit::FMOD_RESULT initResult = audiokit::FMOD_OK;
    int refusedDriver = -1; // init of this driver answers FMOD_ERR_OUTPUT_INIT
    int initDriver = -1;    // the driver of the last init that succeeded
    std::atomic<int> blocks{0};
    int initRate = 0, initChannels = 0;

    // Registers the description; its handle is the output type to pass to setOutput.
    unsigned int Register(audiokit::System* system);
    // What a device does when one is plugged in or out: tell the kit (any thread).
    void RaiseDeviceListChange();

private:
    static audiokit::FMOD_RESULT NumDrivers(audiokit::FMOD_OUTPUT_STATE* state, int* count);
    static audiokit::FMOD_RESULT DriverName(audiokit::FMOD_OUTPUT_STATE* state, int id, char* name, int length);
    static audiokit::FMOD_RESULT DriverInfo(audiokit::FMOD_OUTPUT_STATE* state, int id, audiokit::FMOD_GUID* guid, audiokit::FMOD_CAPS* caps,
                                            int* rate, audiokit::FMOD_SPEAKERMODE* mode);
    static audiokit::FMOD_RESULT Init(audiokit::FMOD_OUTPUT_STATE* state, int driver, audiokit::FMOD_INITFLAGS flags, int* rate,
                                      int channels, audiokit::FMOD_SOUND_FORMAT* format, int bufferLength, int bufferCount, void* extra);
    static audiokit::FMOD_RESULT Block(audiokit::FMOD_OUTPUT_STATE* state, const float* samples, unsigned int frames, int channels,
                                       unsigned long long clock);

    std::atomic<audiokit::FMOD_OUTPUT_STATE*> m_State{nullptr};
};
