// The audio manager over the kit: start-up with its fallback chain over the scripted output, the
// group tree, the master DSP and the moved reverb, shutdown order, pause bookkeeping, device
// selection and changes, resets with the configuration notification, the scheduled-start tick, and
// the audio module's interface and player-loop steps.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <algorithm>
#include <string>
#include <vector>
#include "Modules/Audio/AudioOutputRecorder.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Modules/Audio/Tests/AudioManagerTestSupport.h"
#include "Platform/AudioKit/KitCallObserver.h"
#include "Platform/AudioKit/ReverbPresets.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/Tests/KitCallRecorder.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

using namespace audiokit;

namespace
{
std::string DSPName(DSP* dsp)
{
    char name[32] = {};
    if (dsp == nullptr || dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        return "";
    return name;
}

std::vector<std::string> InputNames(DSP* dsp)
{
    std::vector<std::string> names;
    int count = 0;
    dsp->getNumInputs(&count);
    for (int i = 0; i < count; ++i)
    {
        DSP* input = nullptr;
        dsp->getInput(i, &input, nullptr);
        names.push_back(DSPName(input));
    }
    return names;
}

// Kit calls that fail a given number of times; it lets go of the system when the system goes
// (the manager releases it when every output fails).
class KitFaults : public KitCallObserver
{
public:
    explicit KitFaults(System* system) : m_System(system) { SetCallObserver(system, this); }
    ~KitFaults() override
    {
        if (m_System != nullptr)
            SetCallObserver(m_System, nullptr);
    }
    FMOD_RESULT OnCall(const void*, const char* call, const char*) override
    {
        if (strcmp(call, "System::release") == 0)
        {
            m_System = nullptr;
            return FMOD_OK;
        }
        auto fault = fails.find(call);
        if (fault == fails.end() || fault->second <= 0)
            return FMOD_OK;
        --fault->second;
        return FMOD_ERR_INVALID_PARAM;
    }
    std::map<std::string, int> fails;

private:
    System* m_System;
};

// The manager's tests of start-up and run time.
class AudioStartupTest : public AudioManagerFixture
{
};
} // namespace

// Headless start-up: the four groups in their tree, the master DSP below the master head, the
// global reverb moved from the output unit below the master DSP, the buffer length read back; the
// master DSP counts every mixed frame into the host record, and the recorder's file holds exactly
// those frames, all silent.
TEST_F(AudioStartupTest, StartUpBuildsTheTreeAndTheMasterDSPCountsTheFramesItPasses)
{
    const std::string wav = m_Folder.PathOf("out.wav");
    GetBootConfigData().Set("audio-record", wav.c_str());
    LogCapture log;
    m_Manager->OnAfterLoad(kDefaultAwakeFromLoad);
    System* system = m_Manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(log.Text(), "");

    ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    int groups = 0;
    ASSERT_EQ(master->getNumGroups(&groups), FMOD_OK);
    ASSERT_EQ(groups, 2);
    const std::pair<ChannelGroup*, ChannelGroup*> expected[] = {
        {m_Manager->GetChannelGroup_FX_IgnoreVolume(), m_Manager->GetChannelGroup_FX_UseVolume()},
        {m_Manager->GetChannelGroup_NoFX_IgnoreVolume(), m_Manager->GetChannelGroup_NoFX_UseVolume()}};
    for (int i = 0; i < 2; ++i)
    {
        ChannelGroup* top = nullptr;
        ChannelGroup* below = nullptr;
        ChannelGroup* parent = nullptr;
        master->getGroup(i, &top);
        EXPECT_EQ(top, expected[i].first);
        top->getGroup(0, &below);
        EXPECT_EQ(below, expected[i].second);
        below->getParentGroup(&parent);
        EXPECT_EQ(parent, top);
    }

    DSP* head = nullptr;
    DSP* output = nullptr;
    DSP* masterDSP = nullptr;
    DSP* mix = nullptr;
    master->getDSPHead(&head);
    head->getOutput(0, &output, nullptr);
    head->getInput(0, &masterDSP, nullptr);
    EXPECT_EQ(masterDSP, m_Manager->GetMasterDSP());
    EXPECT_EQ(DSPName(masterDSP), "MasterDSP");
    masterDSP->getInput(0, &mix, nullptr);
    for (const std::string& name : InputNames(output))
        EXPECT_NE(name, "SFX Reverb");
    const std::vector<std::string> mixed = InputNames(mix);
    EXPECT_EQ(std::count(mixed.begin(), mixed.end(), "SFX Reverb"), 1);

    EXPECT_EQ(m_Manager->GetConfiguredDSPBufferSize(), 1024);
    EXPECT_EQ(m_Manager->GetDSPBufferSize(), 1024u);
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 48000);
    EXPECT_EQ(m_Manager->GetSpeakerModeChannelCount(), 2);
    EXPECT_EQ(GetAudioHostInfo().sampleRate.load(), 48000);
    EXPECT_EQ(GetAudioHostInfo().dspBufferLength.load(), 1024u);
    EXPECT_EQ(GetAudioHostInfo().dspTick.load(), 0u);

    AdvanceBlocks(7);
    AdvanceBlocks(5);
    EXPECT_EQ(m_Manager->GetDSPClock(), 12u * 1024);
    EXPECT_EQ(GetAudioHostInfo().dspTick.load(), 12u * 1024);
    EXPECT_EQ(GetAudioHostInfo().flags.load() & 3u, 1u);
    m_Manager->SetPlayerPause(true);
    m_Manager->Update();
    EXPECT_EQ(GetAudioHostInfo().flags.load() & 3u, 3u);
    m_Manager->SetPlayerPause(false);
    m_Manager->Update();
    EXPECT_EQ(GetAudioHostInfo().flags.load() & 3u, 1u);

    DeleteObject(m_Manager);
    m_Manager = nullptr;
    std::ifstream file(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t dataBytes = 0;
    memcpy(&dataBytes, bytes.data() + data + 4, 4);
    EXPECT_EQ(dataBytes, 12u * 1024 * 2 * 4);
    ASSERT_EQ(bytes.size(), data + 8 + dataBytes);
    std::vector<float> samples(dataBytes / 4);
    memcpy(samples.data(), bytes.data() + data + 8, dataBytes);
    for (float sample : samples)
        ASSERT_EQ(sample, 0.0f);
}

// A tone played below FX_UseVol passes the master DSP unchanged: the capture is the tone, sample
// for sample (a stereo source at pan 0 keeps its values), and the listener volume on the UseVol
// groups scales it.
TEST_F(AudioStartupTest, ToneBelowUseVolPassesTheMasterDSPUnchanged)
{
    System* system = AdoptSystem();
    RecordingAudioOutput capture;
    ASSERT_TRUE(capture.Attach(system));
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    const std::vector<int16_t> tone = SineSamples(440.0, 48000, 8 * 1024, 0.5, 2);
    Sound* sound = nullptr;
    ASSERT_EQ(OpenSoundBytes(system, m_Folder, SoundBankBytes(tone, 48000, 2), FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF | FMOD_CREATESAMPLE, &sound),
              FMOD_OK);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    m_Manager->SetVolume(0.5f);
    EXPECT_EQ(m_Manager->GetAppliedVolume(), 0.5f);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    AdvanceBlocks(4);
    std::vector<float> expected;
    for (size_t i = 0; i < 4 * 1024; ++i)
        expected.push_back(float(tone[2 * i]) / 32768.0f * 0.5f);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(capture.Channel(0), expected, 0.0f));
    EXPECT_EQ(GetAudioHostInfo().dspTick.load(), capture.Frames());
    sound->release();
}

// Start-up over devices that behave each their own way: the fallback chain, the speaker-mode
// narrowing, the rate fallbacks, the buffer defaulting and the clamps, each with its texts.
TEST_F(AudioStartupTest, OutputSetUpFallsBackAsEachDeviceAnswers)
{
    struct Case
    {
        const char* name;
        std::vector<ScriptedAudioOutput::Driver> drivers;
        AudioManager::Configuration settings; // speaker mode, rate, buffer, virtual and real voices
        std::vector<std::pair<const char*, int>> faults; // kit call, how many times it fails
        bool batch;
        std::vector<std::string> texts; // each in the log or on the console
        bool started, emulated;
        int rate, channels, dspBufferSize, virtualVoices;
    };
    const ScriptedAudioOutput::Driver stereo{"Speakers", {1, 2, 3, {4}}, 0, 44100, FMOD_SPEAKERMODE_STEREO};
    const ScriptedAudioOutput::Driver mono{"Mono", {5, 6, 7, {8}}, 0, 22050, FMOD_SPEAKERMODE_MONO};
    const AudioManager::Configuration defaults{2, 0, 0, 512, 32};
    const std::string emulated = "FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please "
                                 "check your audio drivers and/or hardware for malfunction.";
    const Case cases[] = {
        {"the device as it is", {stereo}, defaults, {}, false, {}, true, false, 48000, 2, 1024, 512},
        {"a refused custom rate falls back to the kit's",
         {stereo},
         {2, 4000, 0, 512, 32},
         {},
         false,
         {"FMOD failed to set the software format to the custom sample rate 4000, trying software fallback rate 48000"},
         true,
         false,
         48000,
         2,
         1024,
         512},
        {"then to the driver's rate",
         {stereo},
         {2, 4000, 0, 512, 32},
         {{"System::setSoftwareFormat", 2}},
         false,
         {"FMOD failed to set the software format to the custom sample rate 4000, trying software fallback rate 48000",
          "FMOD failed to set the software format to the previously acquired software sample rate 48000, trying device driver's system "
          "output rate 44100",
          "Forced to initialize FMOD to to the device driver's system output rate 44100, this may impact performance and/or give "
          "inconsistent experiences compared to selected sample rate 4000"},
         true,
         false,
         44100,
         2,
         1024,
         512},
        {"a mono driver narrows 5.1", {mono}, {5, 0, 0, 512, 32}, {}, false, {}, true, false, 48000, 1, 1024, 512},
        {"mode 7 is never narrowed", {mono}, {7, 0, 0, 512, 32}, {}, false, {}, true, false, 48000, 2, 1024, 512},
        {"a refused speaker mode falls back to stereo",
         {stereo},
         {2, 0, 0, 512, 32},
         {{"System::setSpeakerMode", 1}},
         false,
         {"FMOD could not set speaker mode to the one specified in the project settings (2). Falling back to stereo."},
         true,
         false,
         48000,
         2,
         1024,
         512},
        {"settings out of range are clamped", {stereo}, {9, 100000, 0, 0, 32}, {}, false, {}, true, false, 96000, 2, 1024, 1},
        {"a buffer length of the project's", {stereo}, {2, 0, 512, 512, 32}, {}, false, {}, true, false, 48000, 2, 512, 512},
        {"no device: the silent output, interactive line", {}, defaults, {}, false, {emulated}, true, true, 48000, 2, 1024, 512},
        {"no device in batch mode", {}, defaults, {}, true, {"FMOD initialized on nosound output"}, true, false, 48000, 2, 1024, 512},
        {"every output fails",
         {stereo},
         defaults,
         {{"System::init", 3}},
         false,
         {"FMOD failed to initialize the output device.: \"",
          "Unable to initalize any audio device (even FMOD nosound device), please check your audio drivers and/or hardware for "
          "malfunction"},
         false,
         false,
         0,
         0,
         1024,
         512},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
        m_Manager = CreateObject<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Manager);
        m_Manager->SetSettingsForTests(c.settings);
        SetBatchMode(c.batch);
        System* system = AdoptSystem();
        ScriptedAudioOutput output;
        output.drivers = c.drivers;
        const unsigned int type = output.Register(system);
        KitFaults faults(system);
        for (const auto& [call, times] : c.faults)
            faults.fails[call] = times;
        LogCapture log;
        EXPECT_EQ(m_Manager->InitFMOD(int(type)), c.started);
        std::string said = log.Text();
        for (const LogCapture::Line& line : log.Lines())
            said += line.text;
        for (const std::string& text : c.texts)
            EXPECT_NE(said.find(text), std::string::npos) << text << "\nin: " << said;
        if (c.texts.empty())
        {
            EXPECT_EQ(log.Text(), "");
        }
        EXPECT_EQ(m_Manager->IsRunningOnEmulatedOutput(), c.emulated);
        if (!c.started)
        {
            EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
            EXPECT_TRUE(m_Manager->IsAudioDisabled());
            // Off for the rest of the run: a later start-up returns at once.
            log.Clear();
            m_Manager->OnAfterLoad(kDefaultAwakeFromLoad);
            EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        int rate = 0, channels = 0;
        system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(m_Manager->GetConfiguredDSPBufferSize(), c.dspBufferSize);
        EXPECT_EQ(m_Manager->GetVirtualVoiceCount(), c.virtualVoices);
        if (!c.drivers.empty() && !c.emulated)
        {
            EXPECT_EQ(output.initDriver, 0);
        }
        // The kit system goes before its scripted output and call recorder.
        DeleteObject(m_Manager);
        m_Manager = nullptr;
    }
}

// Shutdown releases the groups in their order, then the master DSP, then closes the system.
TEST_F(AudioStartupTest, CloseReleasesTheGroupsThenTheMasterDSPThenClosesTheSystem)
{
    System* system = AdoptSystem();
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    KitCallRecorder calls(system);
    const void* watched[] = {system, m_Manager->GetChannelGroup_FX_IgnoreVolume(), m_Manager->GetChannelGroup_NoFX_IgnoreVolume(),
                             m_Manager->GetChannelGroup_FX_UseVolume(), m_Manager->GetChannelGroup_NoFX_UseVolume(), m_Manager->GetMasterDSP()};
    for (const void* object : watched)
        calls.Watch(object);
    std::vector<std::string> names;
    m_Manager->CloseFMOD();
    for (const std::string& call : calls.Calls())
        if (call.find("release") != std::string::npos || call.find("close") != std::string::npos)
            names.push_back(call.substr(0, call.find('(')));
    EXPECT_EQ(names, (std::vector<std::string>{"ChannelGroup::release", "ChannelGroup::release", "ChannelGroup::release",
                                               "ChannelGroup::release", "DSP::release", "System::close"}));
    std::vector<const void*> order;
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume(), nullptr);
    EXPECT_EQ(m_Manager->GetMasterDSP(), nullptr);
    EXPECT_EQ(m_Manager->GetChannelGroup_FMODMaster(), nullptr);
}

// Overlapping script and player pauses count the paused ticks once, from the first pause to the
// last resume.
TEST_F(AudioStartupTest, OverlappingPausesCountThePausedTicksOnce)
{
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    AdvanceBlocks(2);
    m_Manager->SetPause(true);
    AdvanceBlocks(3);
    m_Manager->SetPlayerPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(true));
    AdvanceBlocks(4);
    m_Manager->SetPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 0u);
    AdvanceBlocks(1);
    m_Manager->SetPlayerPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 8u * 1024);
    EXPECT_FALSE(m_Manager->IsPaused(false));
    // Repeating a state changes nothing.
    m_Manager->SetPlayerPause(false);
    m_Manager->SetPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(false));
    EXPECT_FALSE(m_Manager->IsPaused(true));
    AdvanceBlocks(2);
    m_Manager->SetPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 10u * 1024);
}

// Resuming the player after a start on the silent fallback runs one full reset, with the
// configuration notification.
TEST_F(AudioStartupTest, ResumingAfterAStartOnTheSilentFallbackResetsOnce)
{
    System* system = AdoptSystem();
    ScriptedAudioOutput output; // no driver
    ASSERT_TRUE(m_Manager->InitFMOD(int(output.Register(system))));
    ASSERT_TRUE(m_Manager->IsRunningOnEmulatedOutput());
    static int s_Changes;
    s_Changes = 0;
    auto counter = [](bool) { ++s_Changes; };
    GetGlobalCallbacks().audioConfigurationChanged.Register(counter);
    m_Manager->SetPlayerPause(true);
    EXPECT_EQ(s_Changes, 0);
    m_Manager->SetPlayerPause(false);
    EXPECT_EQ(s_Changes, 1);
    EXPECT_FALSE(m_Manager->IsRunningOnEmulatedOutput());
    m_Manager->SetPlayerPause(true);
    m_Manager->SetPlayerPause(false);
    EXPECT_EQ(s_Changes, 1);
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(counter);
    EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr);
}

// A handler that changes the configuration inside itself is stopped at the third nesting level,
// and the depth comes back.
TEST_F(AudioStartupTest, ConfigurationChangesNestedTwiceAreRefusedAtTheThird)
{
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    static int s_Calls;
    static int s_DeviceChanges;
    s_Calls = s_DeviceChanges = 0;
    auto handler = [](bool deviceWasChanged) {
        ++s_Calls;
        s_DeviceChanges += deviceWasChanged;
        GetAudioManagerPtr()->ResetSoundSystem();
    };
    GetGlobalCallbacks().audioConfigurationChanged.Register(handler);
    LogCapture log;
    m_Manager->ResetSoundSystem();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(handler);
    EXPECT_EQ(s_Calls, 2);
    EXPECT_EQ(s_DeviceChanges, 0);
    EXPECT_EQ(log.Text(), "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted "
                          "after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response "
                          "to device changes.\n");
    // Later changes are delivered again: the depth went back to 0.
    static int s_Later;
    s_Later = 0;
    auto later = [](bool) { ++s_Later; };
    GetGlobalCallbacks().audioConfigurationChanged.Register(later);
    m_Manager->ResetSoundSystem();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(later);
    EXPECT_EQ(s_Later, 1);
    EXPECT_NE(m_Manager->GetMasterDSP(), nullptr);
}

// Selecting devices by id: the default, the current one, a match, a match that fails to open
// (the driver kept) and no match; a device-list change re-applies the current device or asks for
// a reset.
TEST_F(AudioStartupTest, DevicesAreSelectedByIdAndFollowedWhenTheListChanges)
{
    System* system = AdoptSystem();
    ScriptedAudioOutput output;
    output.drivers = {{"One", {1, 0, 0, {0}}, 0, 48000, FMOD_SPEAKERMODE_STEREO},
                      {"Two", {2, 0, 0, {0}}, 0, 48000, FMOD_SPEAKERMODE_STEREO},
                      {"Three", {3, 0, 0, {0}}, 0, 48000, FMOD_SPEAKERMODE_STEREO}};
    ASSERT_TRUE(m_Manager->InitFMOD(int(output.Register(system))));
    int driver = -1;
    const FMOD_GUID one{1, 0, 0, {0}}, two{2, 0, 0, {0}}, three{3, 0, 0, {0}}, none{9, 0, 0, {0}};
    EXPECT_EQ(m_Manager->GetNumOutputDrivers(), 3);

    EXPECT_TRUE(m_Manager->SetOutputDeviceById(&one)); // already current: nothing changes
    EXPECT_TRUE(m_Manager->SetOutputDeviceById(&two));
    system->getDriver(&driver);
    EXPECT_EQ(driver, 1);
    EXPECT_EQ(memcmp(&m_Manager->GetCurrentOutputDeviceId(), &two, sizeof(two)), 0);
    output.refusedDriver = 2;
    EXPECT_FALSE(m_Manager->SetOutputDeviceById(&three));
    system->getDriver(&driver);
    EXPECT_EQ(driver, 1);
    EXPECT_FALSE(m_Manager->SetOutputDeviceById(&none));
    EXPECT_TRUE(m_Manager->SetOutputDeviceById(nullptr));
    system->getDriver(&driver);
    EXPECT_EQ(driver, 0);

    static std::vector<bool>* s_Changes;
    std::vector<bool> changes;
    s_Changes = &changes;
    auto changed = [](bool device) { s_Changes->push_back(device); };
    GetGlobalCallbacks().audioConfigurationChanged.Register(changed);
    m_Manager->Update(); // the pending change of the selection above
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    output.RaiseDeviceListChange();
    m_Manager->Update(); // the callback inside the kit's update, the notification after it
    m_Manager->Update();
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
    // The current device cannot be opened any more: a warning, and the reset follows the kit's
    // update (whose callback asked for it) in the same frame.
    EXPECT_TRUE(m_Manager->SetOutputDeviceById(&two));
    m_Manager->Update();
    changes.clear();
    // The first device goes: "Two" is the first driver now, and it no longer opens.
    output.drivers.erase(output.drivers.begin());
    output.refusedDriver = 0;
    LogCapture log;
    output.RaiseDeviceListChange();
    m_Manager->Update();
    EXPECT_EQ(log.Text(), "Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.\n");
    EXPECT_FALSE(m_Manager->IsResetRequested());
    EXPECT_EQ(changes, (std::vector<bool>{false}));
    EXPECT_NE(m_Manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(changed);
}

// The system callback's types: 7 answers 37 with a second data pointer, other types 0.
TEST_F(AudioStartupTest, SystemCallbackAnswersTypeSevenByItsData)
{
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    auto* system = reinterpret_cast<FMOD_SYSTEM*>(m_Manager->GetFMODSystem());
    int data = 0;
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE(7), nullptr, &data), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE(7), &data, nullptr), FMOD_OK);
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE(3), &data, &data), FMOD_OK);
    // The silent output's one driver is current already: the change is only noted.
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr), FMOD_OK);
    EXPECT_FALSE(m_Manager->IsResetRequested());
}

// A project with audio off never creates a system; the interface answers for a missing manager.
TEST_F(AudioStartupTest, DisabledAudioAndAMissingManagerAnswerTheirDefaults)
{
    m_Manager->SetDisableAudio(true);
    m_Manager->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(m_Manager->InitFMOD(0));
    const bool created = GetIAudio() == nullptr;
    if (created)
        CreateAudioModule();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsAudioDisabled());
    SetManagerInTable(kAudioManagerSlot, nullptr);
    EXPECT_TRUE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetNumOutputDrivers(), 0);
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    EXPECT_FALSE(audio->SetOutputDeviceById(nullptr));
    audio->DestroyAudioCustomFilter(nullptr);
    EXPECT_TRUE(audio->IsAudioFileTypeSupported("wav"));
    EXPECT_FALSE(audio->IsAudioFileTypeSupported("mp3"));
    SetManagerInTable(kAudioManagerSlot, m_Manager);
    if (created)
        DestroyAudioModule();
}

// The module's three steps are installed while it exists; the fixed step runs only in a frame in
// which the game plays, and every slot reaches the manager.
TEST_F(AudioStartupTest, ModuleStepsReachTheManager)
{
    const bool created = GetIAudio() == nullptr;
    if (created)
        CreateAudioModule();
    PlayerLoopSystemTable& table = GetPlayerLoopSystemTable();
    EXPECT_EQ(table.updateSlots[kPlayerLoopFixedUpdateAudioFixedUpdate], &AudioFixedUpdateStep);
    EXPECT_EQ(table.updateSlots[kPlayerLoopPostLateUpdateUpdateAudio], &UpdateAudioStep);
    EXPECT_EQ(table.updateSlots[kPlayerLoopPostLateUpdateUpdateVideoTextures], &UpdateVideoTexturesStep);
    IAudio* audio = GetIAudio();
    audio->AwakeAudioManager(kDefaultAwakeFromLoad);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetOutputSampleRate(), 48000);
    EXPECT_EQ(audio->GetDSPBufferSize(), 1024u);
    EXPECT_EQ(audio->GetNumOutputDrivers(), 1);
    s_Now = 3.5 * 1024 / 48000;
    UpdateAudioStep();
    EXPECT_EQ(audio->GetDSPClock(), 3u * 1024);
    audio->SetPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(false));
    audio->SetPlayerPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(true));
    EXPECT_EQ(audio->SetDSPBypass(m_Manager->GetMasterDSP(), true), FMOD_OK);
    bool bypass = false;
    m_Manager->GetMasterDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    if (created)
    {
        DestroyAudioModule();
        EXPECT_EQ(GetIAudio(), nullptr);
        EXPECT_EQ(table.updateSlots[kPlayerLoopPostLateUpdateUpdateAudio], nullptr);
    }
}

// The start tick of a scheduled source: absolute times add the paused ticks, delays the clock;
// the tick saturates, and a time that is not finite counts as no delay.
TEST(AudioScheduledStart, TickIsTheTimeAtTheRateSaturated)
{
    struct Case
    {
        double t;
        uint64_t expected;
    };
    const uint64_t paused = 1000, now = 50000;
    const Case cases[] = {
        {0.5, 24000 + paused},       {-0.25, 12000 + now},        {0.0, 0},
        {1e30, UINT64_MAX},          {-1e300, UINT64_MAX},        {INFINITY, 0},
        {-INFINITY, 0},              {NAN, 0},                    {1.5 / 48000.0, 1 + paused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScheduledStartTick(c.t, 48000, paused, now), c.expected) << c.t;
    EXPECT_EQ(ScheduledStartTick(1.0, 48000, UINT64_MAX - 10, now), UINT64_MAX);
}

// The scripts' sample arrays: one object at every length asked, never longer than it is; the
// filter array holds a block of the larger channel count, which with 8 input channels stays the
// same from stereo to 5.1; a new start of the system makes them for its format.
TEST_F(AudioStartupTest, ScriptSampleBuffersHandOutOneArrayAtTheLengthsAskedWithinItsSize)
{
    System* system = AdoptSystem();
    ScriptedAudioOutput output;
    output.drivers = {{"Surround", {1, 0, 0, {0}}, 0, 48000, FMOD_SPEAKERMODE_5POINT1}};
    const int type = int(output.Register(system));
    ASSERT_TRUE(m_Manager->InitFMOD(type));
    ScriptSampleBuffers* buffers = m_Manager->GetScriptSampleBuffers();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->GetReaderCapacity(), 4096);
    EXPECT_EQ(buffers->GetFilterCapacity(), 1024 * 8);
    ScriptingArrayPtr first = buffers->GetReaderArray(1024);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(first), 1024);
    ScriptingArrayPtr second = buffers->GetReaderArray(512);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetScriptingArrayLength(second), 512);
    EXPECT_EQ(GetScriptingArrayLength(buffers->GetReaderArray(100000)), 4096) << "the length word stays within the array";
    EXPECT_EQ(GetScriptingArrayLength(buffers->GetFilterArray(1 << 30)), 1024 * 8);

    // The same device in 5.1: 6 output channels, still 8 inputs at most; then a shorter block.
    for (int blockLength : {1024, 256})
    {
        m_Manager->CloseFMOD();
        m_Manager->SetSettingsForTests({5, 0, blockLength, 512, 32});
        ASSERT_TRUE(m_Manager->InitFMOD(type));
        int channels = 0;
        system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        EXPECT_EQ(channels, 6);
        EXPECT_EQ(output.initChannels, 6);
        EXPECT_EQ(m_Manager->GetScriptSampleBuffers(), buffers);
        EXPECT_EQ(buffers->GetFilterCapacity(), blockLength * 8);
    }
}

namespace
{
// The manager's reverb and system calls in order (the reroute seen by its first call), each
// start's list from its init on; failures scripted as KitFaults scripts them.
class ReverbCalls : public KitFaults
{
public:
    using KitFaults::KitFaults;
    FMOD_RESULT OnCall(const void* object, const char* call, const char* arguments) override
    {
        const std::string name = call;
        if (name == "System::init")
            calls.clear();
        if (name.rfind("Reverb::", 0) == 0 || name == "System::createReverb" || name == "System::update" || name == "DSP::getNumInputs" ||
            name == "System::close")
            calls.push_back(name);
        return KitFaults::OnCall(object, call, arguments);
    }
    std::vector<std::string> calls;
};

class AudioReverbZones : public AudioManagerFixture
{
protected:
    void TearDown() override
    {
        for (AudioManager::ReverbZone* zone : {&m_First, &m_Second})
            m_Manager->RemoveReverbZone(*zone);
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object);
        AudioManagerFixture::TearDown();
    }
    FMOD_VECTOR PositionOf(const AudioManager::ReverbZone& zone, float* minDistance = nullptr, float* maxDistance = nullptr)
    {
        FMOD_VECTOR position = {};
        EXPECT_EQ(zone.kitReverb->get3DAttributes(&position, minDistance, maxDistance), FMOD_OK);
        return position;
    }
    FMOD_REVERB_PROPERTIES PropertiesOf(const AudioManager::ReverbZone& zone)
    {
        FMOD_REVERB_PROPERTIES properties = {};
        EXPECT_EQ(zone.kitReverb->getProperties(&properties), FMOD_OK);
        return properties;
    }
    GameObject* m_Object = nullptr;
    AudioManager::ReverbZone m_First;
    AudioManager::ReverbZone m_Second;
};

bool SameProperties(const FMOD_REVERB_PROPERTIES& a, const FMOD_REVERB_PROPERTIES& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

TEST_F(AudioReverbZones, ResetRecreatesEveryZonesReverbAndCloseReleasesIt)
{
    System* system = AdoptSystem();
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    ReverbCalls recorded(system);
    m_Object = CreateGameObject("Zone", true, "Transform", nullptr);
    Transform* transform = m_Object->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_First.transform = transform;
    m_First.reverbPreset = 26;
    m_First.minDistance = 2.0f;
    m_First.maxDistance = 9.0f;
    m_Second.reverbPreset = 27;
    m_Second.room = -500;
    m_Second.decayTime = 3.5f;
    m_Second.density = 40.0f;

    // Added to a running system, a zone gets its reverb placed at once.
    m_Manager->AddReverbZone(m_First);
    m_Manager->AddReverbZone(m_Second);
    m_Manager->AddReverbZone(m_First);
    EXPECT_EQ(m_Manager->GetReverbZoneCount(), 2u);
    ASSERT_NE(m_First.kitReverb, nullptr);
    ASSERT_NE(m_Second.kitReverb, nullptr);
    float minDistance = 0, maxDistance = 0;
    const FMOD_VECTOR placed = PositionOf(m_First, &minDistance, &maxDistance);
    EXPECT_EQ(placed.x, 1.0f);
    EXPECT_EQ(placed.z, 3.0f);
    EXPECT_EQ(minDistance, 2.0f);
    EXPECT_EQ(maxDistance, 9.0f);
    EXPECT_TRUE(SameProperties(PropertiesOf(m_First), *GetReverbPreset(26)));

    // Each frame places every zone after the listeners and sources, before the kit's update.
    transform->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    recorded.calls.clear();
    m_Manager->Update();
    std::vector<std::string> frame;
    for (const std::string& call : recorded.calls)
        if (call != "DSP::getNumInputs")
            frame.push_back(call);
    const std::vector<std::string> expectedFrame = {"Reverb::set3DAttributes", "Reverb::setProperties", "Reverb::set3DAttributes",
                                                    "Reverb::setProperties", "System::update"};
    EXPECT_EQ(std::vector<std::string>(frame.begin(), frame.begin() + std::min(frame.size(), expectedFrame.size())), expectedFrame);
    EXPECT_EQ(PositionOf(m_First).y, 5.0f);

    // The reset releases both with the system's other objects, then makes them anew in order.
    LogCapture log;
    m_Manager->ResetSoundSystem();
    // (The reroute begins with the kit's update.)
    const std::vector<std::string> perZone = {"System::createReverb", "Reverb::setActive", "System::update", "DSP::getNumInputs",
                                              "Reverb::set3DAttributes", "Reverb::setProperties", "System::update"};
    std::vector<std::string> expected = perZone;
    expected.insert(expected.end(), perZone.begin(), perZone.end());
    const auto first = std::find(recorded.calls.begin(), recorded.calls.end(), "System::createReverb");
    ASSERT_GE(size_t(recorded.calls.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + ptrdiff_t(expected.size())), expected);
    ASSERT_NE(m_First.kitReverb, nullptr);
    bool active = false;
    EXPECT_EQ(m_First.kitReverb->getActive(&active), FMOD_OK);
    EXPECT_TRUE(active);
    EXPECT_EQ(PositionOf(m_First).z, 6.0f);
    const FMOD_REVERB_PROPERTIES own = PropertiesOf(m_Second);
    FMOD_REVERB_PROPERTIES expectedOwn = *GetReverbPreset(0);
    expectedOwn.Room = -500;
    expectedOwn.DecayTime = 3.5f;
    expectedOwn.Density = 40.0f;
    expectedOwn.RoomHF = m_Second.roomHF;
    expectedOwn.Reflections = m_Second.reflections;
    expectedOwn.ReflectionsDelay = m_Second.reflectionsDelay;
    expectedOwn.Reverb = m_Second.reverb;
    expectedOwn.ReverbDelay = m_Second.reverbDelay;
    expectedOwn.Diffusion = m_Second.diffusion;
    expectedOwn.DecayHFRatio = m_Second.decayHFRatio;
    EXPECT_TRUE(SameProperties(own, expectedOwn)) << "past the presets: the off preset with the zone's values";
    EXPECT_EQ(log.Text(), "");

    // A reverb the kit refuses: its error once, the zone skipped (no activation, no frames) until
    // the next reset, which makes it.
    recorded.fails["System::createReverb"] = 1;
    m_Manager->ResetSoundSystem();
    EXPECT_EQ(m_First.kitReverb, nullptr);
    EXPECT_NE(m_Second.kitReverb, nullptr);
    EXPECT_EQ(log.CountLines(FMOD_ErrorString(FMOD_ERR_INVALID_PARAM)), 1) << log.Text();
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), "Reverb::setActive"), 1);
    recorded.calls.clear();
    m_Manager->Update();
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), "Reverb::set3DAttributes"), 1);
    m_Manager->ResetSoundSystem();
    EXPECT_NE(m_First.kitReverb, nullptr);

    // Closing releases every zone's reverb; the zones stay for the next start.
    recorded.calls.clear();
    m_Manager->CloseFMOD();
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), "Reverb::release"), 2);
    EXPECT_EQ(m_First.kitReverb, nullptr);
    EXPECT_EQ(m_Second.kitReverb, nullptr);
    EXPECT_EQ(m_Manager->GetReverbZoneCount(), 2u);
}

TEST_F(AudioReverbZones, DisabledAudioMakesNoReverbAndThePresetsAreTheKitsTable)
{
    System* system = AdoptSystem();
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    ReverbCalls recorded(system);
    m_Manager->SetDisableAudio(true);
    m_Manager->AddReverbZone(m_First);
    m_Manager->ResetSoundSystem();
    EXPECT_EQ(m_First.kitReverb, nullptr);
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), "System::createReverb"), 0);
    m_Manager->SetDisableAudio(false);

    ASSERT_NE(GetReverbPreset(0), nullptr);
    EXPECT_EQ(GetReverbPreset(0)->Room, -10000);
    ASSERT_NE(GetReverbPreset(26), nullptr);
    EXPECT_FALSE(SameProperties(*GetReverbPreset(26), *GetReverbPreset(1)));
    EXPECT_EQ(GetReverbPreset(27), nullptr);
    EXPECT_EQ(GetReverbPreset(-1), nullptr);
    AudioManager::ReverbZone zone;
    zone.reverbPreset = 0;
    EXPECT_TRUE(SameProperties(AudioManager::GetReverbZoneProperties(zone), *GetReverbPreset(0)));
    zone.reverbPreset = 26;
    EXPECT_TRUE(SameProperties(AudioManager::GetReverbZoneProperties(zone), *GetReverbPreset(26)));
    zone.reverbPreset = 27;
    zone.room = -123;
    const FMOD_REVERB_PROPERTIES own = AudioManager::GetReverbZoneProperties(zone);
    EXPECT_EQ(own.Room, -123);
    EXPECT_EQ(own.Environment, GetReverbPreset(0)->Environment) << "what the zone does not give comes from the off preset";
}
