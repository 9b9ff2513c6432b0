/*
 * Runs the engine's FMOD system: starts it from the stored settings, drives it each frame, and
 * closes and rebuilds it when settings or devices change. Loading leads to InitFMOD, which tries
 * outputs through SetupFMODOutput and then builds the master DSP and the channel groups. Update
 * moves sources, reverb zones and mixers before the kit's own update, and carries out a requested
 * reset only after it. A reset is CloseFMOD then InitFMOD, followed by restoring clips, sources,
 * script filters and reverb zones, whose kit objects do not outlive the close. A null m_FMODSystem
 * means there is no sound, and the run-time methods then return early or give zero. Changes of
 * device or settings are gathered in flags and announced by ProcessConfigurationChanged.
 */
#include "Modules/Audio/Public/AudioManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Audio/AudioKitHooks.h"
#include "Modules/Audio/AudioOutputRecorder.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/AudioScriptingClasses.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/ReverbPresets.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI AudioManager::s_TypeRecord;

using namespace audiokit;

namespace
{
// The unit's path in the call-text reports.
constexpr const char* kAudioManagerUnit = "Modules/Audio/Public/AudioManager";
// The macro yields the call's result, so it can stand alone as a statement or be compared with
// FMOD_OK, as RerouteReverbUnit does.
#define KIT_CALL(call) AUDIO_KIT_CALL(kAudioManagerUnit, call)

// The array of effect handles is allocated once at this size and does not grow; when it is full,
// RefreshRegisteredEffects skips further new definitions.
constexpr size_t kEffectDefinitionCapacity = 1024;
constexpr int kSilentOutput = FMOD_OUTPUTTYPE_NOSOUND;

bool s_DeviceOutputByDefault = false;
// Kept outside the manager's start-up path because every reset runs InitFMOD, and so reads the
// option again; the warning must not repeat each time.
bool s_ReportedOutputOption = false;

// The master DSP: a pass-through copy that counts the frames it mixed.
int MasterDSPProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // One writer (the mixer thread); readers elsewhere take the value relaxed.
    std::atomic<uint64_t>& tick = state->hostInfo->dspTick;
    // The length counts frames, not samples: a block of 512 frames adds 512 whatever the channel
    // count. InitFMOD seeds the tick from the kit's DSP clock, and this continues from there.
    tick.store(tick.load(std::memory_order_relaxed) + length, std::memory_order_relaxed);
    // The size follows the input's channels: 512 stereo frames are 512 * 2 * 4 = 4096 bytes.
    memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}

} // namespace

// The braces zero the fields that are not set here. InitFMOD turns this definition into a handle
// once and creates a fresh DSP from that handle at every start.
AudioEffectDefinition MasterDSPDefinition()
{
    AudioEffectDefinition definition{};
    definition.structSize = AudioEffectDefinition::kSize;
    definition.parameterStructSize = AudioEffectDefinition::kParameterSize;
    strcpy(definition.name, "MasterDSP");
    definition.process = MasterDSPProcess;
    return definition;
}

namespace
{
bool SameDevice(const FMOD_GUID& a, const FMOD_GUID& b)
{
    return memcmp(&a, &b, sizeof(FMOD_GUID)) == 0;
}

// A null pointer and an all-zero id both mean the default device, so resetting a stored id to
// FMOD_GUID{} is how the code goes back to it.
bool IsDefaultDevice(const FMOD_GUID* id)
{
    static const FMOD_GUID kZero{};
    return id == nullptr || SameDevice(*id, kZero);
}

// A value a file holds, brought into [low, high]; a value that is not a number becomes low.
template<class T>
T Clamped(T value, T low, T high)
{
    // The comparison is negated on purpose: any comparison with NaN is false, so NaN lands here
    // and becomes low. Writing it as value < low would let NaN through.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
} // namespace

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // The settings get usable values before a file is read into them. No kit object is made here;
    // OnAfterLoad starts the system once the stored values are in place.
    Reset();
    // This block belongs to the manager and is freed in CleanupBeforeDestroy.
    // GetDefaultSpatializerData hands out the pointer itself, so it must not be used after that.
    m_DefaultSpatializerData = static_cast<SpatializerData*>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(SpatializerData), 16));
    InitializeSpatializerData(*m_DefaultSpatializerData);
}

void AudioManager::Reset()
{
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_SpeakerMode = 2;
    // Zero leaves the choice to the kit: SetupFMODOutput skips the custom rate when this is 0, and
    // a zero buffer size below selects the block length the kit reported at the first setup.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_PreferredOutputDeviceId = FMOD_GUID{};
    m_CurrentOutputDeviceId = FMOD_GUID{};
}

// SetupFMODOutput calls this first, so values from a file are in range before they reach the kit.
// For example, a virtual voice count of 0 becomes 1 and one of 5000 becomes 4095.
void AudioManager::CheckConsistency()
{
    m_Volume = Clamped(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamped(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamped(m_DopplerFactor, 0.0f, 10.0f);
    m_SpeakerMode = Clamped(m_SpeakerMode, 1, 7);
    m_SampleRate = Clamped(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamped(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamped(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamped(m_RealVoiceCount, 1, 255);
}

// The names and their order are the stored layout, so changing either affects data already saved.
// The strings have variable length and the flags are single bytes, hence the Align calls after
// them. The output device ids are not stored.
template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(AudioManager)

bool AudioManager::ValidateFMODResult(audiokit::FMOD_RESULT result, const char* message)
{
    return ValidateFMODResult(result, 0, "", message);
}

// Returns true only for FMOD_OK. A failure is logged and kept in the last-error fields; a success
// leaves those fields as they were, so they describe the latest failure and not the latest call.
bool AudioManager::ValidateFMODResult(audiokit::FMOD_RESULT result, int line, const char* file, const char* message)
{
    if (result == audiokit::FMOD_OK)
        return true;
    m_LastErrorString = audiokit::FMOD_ErrorString(result);
    m_LastErrorCode = int(result);
    DebugStringToFile(Format("%s: \"%s\" (%d)", message, m_LastErrorString.c_str(), m_LastErrorCode).c_str(), file, line, kError);
    return false;
}

// Unlike ValidateFMODResult, this only logs and leaves the manager's last-error fields alone, so
// it works without a manager instance.
void ReportKitCallFailure(audiokit::FMOD_RESULT result, const char* unit, int line, const char* call)
{
    if (result == audiokit::FMOD_OK)
        return;
    DebugStringToFile(Format("%s(%d) : Error executing %s (%s)", unit, line, call, audiokit::FMOD_ErrorString(result)).c_str(), unit, line,
                      kError);
}

// The result can be null, and callers such as SystemCallback and GetDefaultSpatializerData test
// for that.
AudioManager* GetAudioManagerPtr()
{
    return dynamic_pptr_cast<AudioManager>(GetManagerFromTable(kAudioManagerSlot));
}

void AudioManager::RegisterClass()
{
    RegisterObjectClassOf<AudioManager>("AudioManager", "", "Audio", 11, kClassFlagNone);
}

// ---- Start-up ----

void AudioManager::SetDeviceOutputByDefault(bool device)
{
    // A running system keeps its output; the new default is read at the next InitFMOD, and counts
    // only if the boot option is absent or unknown.
    s_DeviceOutputByDefault = device;
}

// The boot option "audio-output" ("silent" or "device"; the shell refuses other values on its
// command line); an unknown value from "boot.config" is reported once and the default holds.
bool AudioManager::ReadOutputOption(bool* device)
{
    *device = s_DeviceOutputByDefault;
    const char* value = GetBootConfigData().GetValue("audio-output");
    // An absent option is not an error: the default already written to *device stands. False is
    // returned only for an unknown value, and even then *device is set.
    if (value == nullptr)
        return true;
    if (strcmp(value, "silent") == 0)
        *device = false;
    else if (strcmp(value, "device") == 0)
        *device = true;
    else
    {
        if (!s_ReportedOutputOption)
            WarningString(Format("The boot option audio-output \"%s\" is unknown (silent or device); the %s output is used.", value,
                                 s_DeviceOutputByDefault ? "device" : "silent")
                              .c_str());
        s_ReportedOutputOption = true;
        return false;
    }
    return true;
}

// Runs for the first load and for later ones. The first starts the system; a later one rebuilds it
// only if a setting that the kit takes at start-up has changed. Volume and rolloff can change on a
// running system and are simply applied at the end.
void AudioManager::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if (m_DisableAudio)
        return;
    // After InitFMOD the pointer is tested instead of the result, because a start that fails on
    // all outputs releases the system and leaves it null.
    if (m_FMODSystem == nullptr)
    {
        InitFMOD(0);
        m_IsPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // A completed InitFMOD records these same five settings, so right after a first start the
    // comparison holds and the system is not started twice.
    const Configuration wanted{m_SpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount};
    if (!(wanted == m_ActiveConfiguration))
    {
        ResetSoundSystem();
        if (m_FMODSystem == nullptr)
            return;
    }
    // The groups may have just been created anew by a start or a reset, so the stored volume has
    // to be set on them again.
    m_AppliedVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        KIT_CALL(m_ChannelGroup_FX_UseVolume->setVolume(m_Volume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        KIT_CALL(m_ChannelGroup_NoFX_UseVolume->setVolume(m_Volume));
    // The kit's own Doppler stays off: each source computes its Doppler pitch.
    KIT_CALL(m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// A false result does not say whether a system exists: failed creation and failure of all outputs
// leave m_FMODSystem null, while other failed steps leave it set. Callers here therefore look at
// the pointer.
bool AudioManager::InitFMOD(int requestedOutput)
{
    if (m_DisableAudio)
        return false;
    FMOD_DEBUGLEVEL level = 0;
    // The level is written only if it could be read and differs from the wanted one, and only the
    // unsupported answer is reported.
    if (Debug_GetLevel(&level) == FMOD_OK && level != 0x09000000u && Debug_SetLevel(0x09000000u) == FMOD_ERR_UNSUPPORTED)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Zelko with the Debug (-D postfixed) version of the "
                    "FMOD libraries, or turn off the FMOD logging switches.");
    // CloseFMOD closes the system object but does not release it, so a reset arrives here with the
    // pointer set and reuses the object. The allocator and file hooks are thus installed once per
    // created object.
    if (m_FMODSystem == nullptr)
    {
        // FMOD requires its memory hooks to be installed before any system is created, so this
        // must stay ahead of System_Create.
        Memory_Initialize(nullptr, 0, AudioKitAllocate, AudioKitReallocate, AudioKitFree, FMOD_MEMORY_ALLTYPES);
        if (!ValidateFMODResult(System_Create(&m_FMODSystem), "FMOD failed to create System object ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        KIT_CALL(m_FMODSystem->setFileSystem(AudioKitFileOpen, AudioKitFileClose, AudioKitFileRead, AudioKitFileSeek, nullptr, nullptr, -1));
    }
    // Headless runs mix on the engine's clock, so that every run mixes the same blocks.
    KIT_CALL(m_FMODSystem->setOutputClock(&EngineClock::Read, &m_Clock));
    bool device = false;
    ReadOutputOption(&device);
    KIT_CALL(m_FMODSystem->allowDeviceOutput(device));
    // Asking for the device by its type lets a machine without one take the fallback chain.
    if (requestedOutput == FMOD_OUTPUTTYPE_AUTODETECT)
        requestedOutput = device ? FMOD_OUTPUTTYPE_DEVICE : FMOD_OUTPUTTYPE_AUTODETECT;
    unsigned int version = 0;
    KIT_CALL(m_FMODSystem->getVersion(&version));

    // The recorder outlives a reset: CloseFMOD only detaches it, and the same object is registered
    // again with the reopened system.
    if (m_OutputRecorder == nullptr)
        m_OutputRecorder = ZELKO_NEW(AudioOutputRecorder, kMemAudio)();
    const char* recordPath = GetBootConfigData().GetValue("audio-record");
    unsigned int recorderHandle = 0;
    // Register fills recorderHandle and Create consumes it; the short-circuit of || keeps that
    // order and skips Create if registering failed.
    if (!ValidateFMODResult(m_OutputRecorder->Register(m_FMODSystem, core::string(recordPath != nullptr ? recordPath : ""), &recorderHandle),
                            "FMOD failed to register internal output recorder ... ") ||
        !ValidateFMODResult(m_OutputRecorder->Create(m_FMODSystem, recorderHandle, &m_OutputRecorderId),
                            "FMOD failed to create internal output recorder ... "))
        return false;

    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to set stream buffer size ... ") ||
        !ValidateFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... ") ||
        !ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(nullptr), "FMOD failed to setup 3D rolloffs ... "))
        return false;

    // There are three attempts in order: the requested output with the chosen or kit rate, the
    // same output with the driver's rate, and finally the silent output.
    if (!SetupFMODOutput(false, requestedOutput) && !SetupFMODOutput(true, requestedOutput))
    {
        if (!SetupFMODOutput(false, kSilentOutput))
        {
            ErrorString("Unable to initalize any audio device (even FMOD nosound device), please check your audio drivers and/or hardware "
                        "for malfunction");
            // CloseFMOD detaches the recorder before its file is closed here. Setting
            // m_DisableAudio afterwards makes later calls to InitFMOD return at once instead of
            // failing through all attempts again.
            CloseFMOD();
            if (m_OutputRecorder != nullptr)
                m_OutputRecorder->Close();
            m_FMODSystem->release();
            m_FMODSystem = nullptr;
            m_DisableAudio = true;
            return false;
        }
        // Only an interactive session notes the fallback; SetPlayerPause reads the flag when the
        // application resumes and then tries the real devices again.
        if (IsInteractiveSession())
        {
            PrintfConsole("FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please check "
                          "your audio drivers and/or hardware for malfunction.\n");
            m_RunningOnEmulatedOutput = true;
        }
        else
            PrintfConsole("FMOD initialized on nosound output\n");
    }

    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup master channel groups ... "))
        return false;

    // These values are published for code that runs elsewhere, such as the mixer's DSP callbacks.
    // Each stands on its own, so relaxed stores are enough.
    AudioHostInfo& host = GetAudioHostInfo();
    int rate = 0;
    KIT_CALL(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    host.sampleRate.store(rate, std::memory_order_relaxed);
    unsigned int blockLength = 0;
    KIT_CALL(m_FMODSystem->getDSPBufferSize(&blockLength, nullptr));
    host.dspBufferLength.store(blockLength, std::memory_order_relaxed);
    unsigned int hi = 0, lo = 0;
    KIT_CALL(m_FMODSystem->getDSPClock(&hi, &lo));
    // The kit gives its 64-bit clock in two halves: hi = 1 and lo = 5 make 4294967296 + 5 =
    // 4294967301. The cast must come before the shift, or the high half would be lost.
    host.dspTick.store((uint64_t(hi) << 32) | lo, std::memory_order_relaxed);

    // The handle is kept across resets, but the DSP made from it is released in CloseFMOD, so
    // every start needs a new instance.
    if (m_MasterDSPHandle == nullptr)
        m_MasterDSPHandle = CreateAudioEffectHandle(MasterDSPDefinition());
    m_MasterDSP = CreateAudioEffectInstance(m_MasterDSPHandle, m_FMODSystem, nullptr, nullptr, 0, nullptr);
    if (m_MasterDSP != nullptr)
        KIT_CALL(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    // The tree is master, then the two IgnoreVolume groups, each holding its UseVolume group.
    // Volume is set only on the inner groups, so whatever plays directly in an outer group is not
    // scaled by it, while settings on an outer group reach both.
    const char* kGroups = "FMOD failed to setup channel groups ... ";
    if (!ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroups) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroups))
        return false;

    // The groups must be attached first, because the rerouting walks down through the inputs of
    // the master group's DSP head.
    RerouteReverbUnit();
    // The settings themselves are recorded, including the block length that SetupFMODOutput read
    // back, because OnAfterLoad compares against them. This replaces the speaker mode that
    // SetupFMODOutput may have lowered to the driver's.
    m_ActiveConfiguration = {m_SpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount};
    // The scripts' arrays follow the format the system now runs with.
    if (m_ScriptSampleBuffers != nullptr)
        m_ScriptSampleBuffers->Allocate(m_FMODSystem);
    // CloseFMOD deletes the sound manager, so a reset makes a new one here, bound to the reopened
    // system.
    if (m_SoundManager == nullptr)
        m_SoundManager = ZELKO_NEW(SoundManager, kMemAudio)(m_FMODSystem);
    return true;
}

ScriptSampleBuffers* AudioManager::GetScriptSampleBuffers()
{
    // Without a running system there is no format to size the arrays by, so nothing is created and
    // the result may be null.
    if (m_DisableAudio || m_FMODSystem == nullptr)
        return m_ScriptSampleBuffers;
    if (m_ScriptSampleBuffers == nullptr)
    {
        // Created on first use. From then on InitFMOD calls Allocate again at each start, so the
        // arrays fit the new format.
        m_ScriptSampleBuffers = ZELKO_NEW(ScriptSampleBuffers, kMemAudio)();
        m_ScriptSampleBuffers->Allocate(m_FMODSystem);
    }
    return m_ScriptSampleBuffers;
}

// Configures one output and opens it. FMOD accepts the speaker mode, block size, software format
// and channel count only before init, so all of them are set ahead of it. A false result lets
// InitFMOD go on to its next attempt.
bool AudioManager::SetupFMODOutput(bool forceDriverRate, int outputType)
{
    CheckConsistency();
    const int output = m_DisableAudio ? kSilentOutput : outputType;
    if (!ValidateFMODResult(m_FMODSystem->setOutput(output), Format("FMOD was unable to select requested output: %d", output).c_str()))
        return false;
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // An output without drivers counts as a failed attempt, which moves InitFMOD on towards the
    // silent output.
    if (drivers < 1)
        return false;
    int driver = 0;
    if (!ValidateFMODResult(m_FMODSystem->getDriver(&driver), "FMOD failed to get driver the current driver ... "))
        return false;
    int driverRate = 0;
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    if (!ValidateFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, &driverRate, &driverMode),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = int(driverMode);

    m_ActiveConfiguration = {m_SpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount};
    // The lower mode wins, except for the matrix mode, which is passed on as set. With a setting
    // of 5 and a driver reporting 2, mode 2 is used; a setting of 1 on the same driver stays 1.
    if (m_DriverSpeakerMode < m_SpeakerMode && m_SpeakerMode != FMOD_SPEAKERMODE_STEREO_MATRIX)
        m_ActiveConfiguration.speakerMode = m_DriverSpeakerMode;

    // The extra driver data of the phone's output: its audio category and two switches.
    struct ExtraDriverData
    {
        int32_t category;
        uint8_t forceSpeakers;
        uint8_t mixWithOthers;
        uint8_t padding[2];
    } extra{};
    // init receives this struct as an untyped pointer, so its size and field order have to match
    // what the output reads; the explicit padding keeps the size fixed.
    static_assert(sizeof(ExtraDriverData) == 8, "the extra driver data is 8 bytes");
    if (const PlayerSettings* settings = FindPlayerSettings())
    {
        // Recording takes precedence over muting other sources: with both set the category is 4,
        // with muting alone 2, and with neither 1. Mixing with others is the inverse of the muting
        // setting, whatever the category.
        extra.category = settings->prepareIOSForRecording ? 4 : settings->muteOtherAudioSources ? 2 : 1;
        extra.forceSpeakers = settings->forceIOSSpeakersWhenRecording;
        extra.mixWithOthers = !settings->muteOtherAudioSources;
    }
    else
    {
        // Without player settings the result equals settings with all three switches off: category
        // 1, mixing allowed and the speakers not forced.
        extra.category = 1;
        extra.mixWithOthers = 1;
    }

    // A refused mode only gives a warning; the attempt fails only if stereo is refused as well.
    if (m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE(m_ActiveConfiguration.speakerMode)) != FMOD_OK)
    {
        WarningString(Format("FMOD could not set speaker mode to the one specified in the project settings (%d). Falling back to stereo.",
                             m_SpeakerMode)
                          .c_str());
        if (!ValidateFMODResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }

    unsigned int bufferLength = 0;
    int bufferCount = 0;
    if (!ValidateFMODResult(m_FMODSystem->getDSPBufferSize(&bufferLength, &bufferCount), "FMOD failed to get number of DSP buffers"))
        return false;
    // Remembered at the first setup only, since later setups read back the length an earlier one
    // had set. If the kit starts with 1024 and the project asks for 256, a later setting of 0
    // still returns to 1024.
    if (m_DefaultDSPBufferLength == 0)
        m_DefaultDSPBufferLength = int(bufferLength);
    const unsigned int length = m_DSPBufferSize != 0 ? unsigned(m_DSPBufferSize) : unsigned(m_DefaultDSPBufferLength);
    // Only the block length is chosen here; the number of blocks goes back to the kit as it was
    // read.
    if (!ValidateFMODResult(m_FMODSystem->setDSPBufferSize(length, bufferCount), "FMOD failed to set DSP Buffer size ... "))
        return false;

    int kitRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!ValidateFMODResult(m_FMODSystem->getSoftwareFormat(&kitRate, &format, nullptr, nullptr, &resampler, nullptr),
                            "FMOD failed to get software format ... "))
        return false;
    // The rates are tried in order: the project's, the kit's own, then the driver's. With a
    // setting of 96000 that is refused and a kit rate of 48000, 48000 is tried next. A setting of
    // 0 starts with the kit's rate.
    const int activeRate = m_ActiveConfiguration.sampleRate;
    bool rateSet = false;
    if (!forceDriverRate)
    {
        if (activeRate != 0)
        {
            // The result is compared directly and not through ValidateFMODResult, so a refused
            // rate is a warning and not a recorded error as long as another rate remains.
            rateSet = m_FMODSystem->setSoftwareFormat(activeRate, format, 0, 8, resampler) == FMOD_OK;
            if (!rateSet)
                WarningString(
                    Format("FMOD failed to set the software format to the custom sample rate %d, trying software fallback rate %d", activeRate,
                           kitRate)
                        .c_str());
        }
        if (!rateSet)
        {
            rateSet = m_FMODSystem->setSoftwareFormat(kitRate, format, 0, 8, resampler) == FMOD_OK;
            if (!rateSet)
                WarningString(Format("FMOD failed to set the software format to the previously acquired software sample rate %d, trying "
                                     "device driver's system output rate %d",
                                     kitRate, driverRate)
                                  .c_str());
        }
    }
    // Reached when both earlier rates were refused, or straight away when forceDriverRate is set.
    // This is the last rate, so a refusal here fails the attempt.
    if (!rateSet)
    {
        WarningString(Format("Forced to initialize FMOD to to the device driver's system output rate %d, this may impact performance and/or "
                             "give inconsistent experiences compared to selected sample rate %d",
                             driverRate, activeRate != 0 ? activeRate : kitRate)
                          .c_str());
        if (!ValidateFMODResult(m_FMODSystem->setSoftwareFormat(driverRate, format, 0, 8, resampler),
                                "FMOD failed to set the software format to the device driver's system output rate"))
            return false;
    }

    if (!ValidateFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;
    // The virtual voice count is the kit's channel limit, while the real count set above limits
    // how many voices are mixed in software at once.
    if (!ValidateFMODResult(m_FMODSystem->init(m_VirtualVoiceCount, 0, &extra), "FMOD failed to initialize the output device."))
        return false;
    // The length the kit really uses is written back into the setting, so after a start
    // m_DSPBufferSize is normally not 0 and a reset asks for the same length again.
    unsigned int actual = 0;
    if (m_FMODSystem->getDSPBufferSize(&actual, nullptr) == FMOD_OK)
        m_DSPBufferSize = int(actual);
    return true;
}

// Moves reverb units that feed the master head's parent to a unit two inputs below the head, so
// the reverb's output passes through the master head with the rest of the sound. If any unit along
// the way is absent, the graph is left as it is.
void AudioManager::RerouteReverbUnit()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    KIT_CALL(m_FMODSystem->update());
    DSP* dspMaster = nullptr;
    DSP* dspMasterParent = nullptr;
    DSP* dspTarget = nullptr;
    KIT_CALL(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    KIT_CALL(dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (dspMasterParent == nullptr)
        return;
    KIT_CALL(dspMaster->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    // The call is made on the unit found above, and its first input then overwrites the same
    // pointer; that second unit is the one that receives the reverb.
    KIT_CALL(dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    KIT_CALL(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        DSP* dspToBeRerouted = nullptr;
        if (KIT_CALL(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) != FMOD_OK || dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        if (KIT_CALL(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)) != FMOD_OK)
            continue;
        if (strncmp(namebuf, "SFX Reverb", sizeof(namebuf)) != 0)
            continue;
        // The two arguments stand for inputs and outputs: the reverb keeps what feeds it and loses
        // only its outputs, so after addInput it plays through the target alone.
        KIT_CALL(dspToBeRerouted->disconnectAll(false, true));
        KIT_CALL(dspTarget->addInput(dspToBeRerouted, NULL));
        // The reverb left the parent's inputs: the next one now stands at this index.
        --n;
        // With inputs A, reverb, B and n = 1, the move leaves A, B. Stepping n back to 0 lets the
        // loop's increment return to 1, where B now stands, and the count drops to 2 to match.
        --numInputs;
    }
}

// ---- Shutdown ----

void AudioManager::CloseFMOD()
{
    // Afterwards the system object still exists but is closed: InitFMOD can open it again, or the
    // caller can release it. Objects made by the kit are dropped first, while the system is still
    // open.
    if (m_FMODSystem == nullptr)
        return;
    // Script filters keep their bypass through the reset; their DSPs go with the system.
    while (!m_CustomFilters.empty())
    {
        AudioCustomFilter* customFilter = m_CustomFilters.back();
        DSP* dsp = customFilter->GetDSPIfCreated();
        // The bypass state has to be read before Release gives up the DSP; RestoreCustomFilters
        // puts it back on the new one.
        KIT_CALL(dsp->getBypass(&customFilter->m_SavedBypassState));
        customFilter->Release(); // leaves the list
        // Added only after Release, because RemoveCustomFilter takes a filter out of both lists;
        // added earlier, it could be dropped from the restore list again.
        m_ResetFilters.push_back(customFilter);
    }
    ReleaseReverbZones();
    ReleaseSourcesAndListeners();
    ReleaseAudioMixerRuntimes();
    DetachAllProviderChannels();
    // The table holds addresses of the members, so the loop can clear each pointer as well as
    // release its group.
    ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
                               &m_ChannelGroup_NoFX_UseVolume};
    for (ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            KIT_CALL((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        KIT_CALL(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group was obtained from the system and not created here, so its pointer is only
    // forgotten and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    // Every clip lets go of its kit sound before the manager of sounds goes.
    if (m_SoundManager != nullptr)
    {
        dynamic_array<Object*> clips(kMemTempAlloc);
        Object::FindObjectsOfType(AudioClip::GetTypeStatic(), clips, false);
        for (Object* clip : clips)
            static_cast<AudioClip*>(clip)->UnloadSound();
        ZELKO_DELETE(m_SoundManager, kMemAudio);
    }
    // The kit lets go of its taps when it closes; the recording file stays for the next start.
    if (m_OutputRecorder != nullptr)
        m_OutputRecorder->Detach();
    KIT_CALL(m_FMODSystem->close());
}

// The handles are destroyed before the array that holds them. With the pointer null and the count
// 0, a later GetEffectDefinitions allocates a new, empty array.
void AudioManager::ReleaseEffectDefinitions()
{
    for (size_t i = 0; i < m_EffectDefinitionCount; ++i)
        DestroyAudioEffectHandle(m_EffectDefinitions[i]);
    ZELKO_FREE(kMemAudio, m_EffectDefinitions);
    m_EffectDefinitions = nullptr;
    m_EffectDefinitionCount = 0;
}

// Unlike a reset, this also releases the system object and drops everything that a reset keeps:
// the recorder, the filters waiting for restoration, the script buffers and the effect handles.
void AudioManager::CleanupBeforeDestroy()
{
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        KIT_CALL(m_FMODSystem->release());
        m_FMODSystem = nullptr;
    }
    if (m_OutputRecorder != nullptr)
    {
        m_OutputRecorder->Close();
        ZELKO_DELETE(m_OutputRecorder, kMemAudio);
    }
    // CloseFMOD has just moved the script filters into this list for a restart, which will not
    // come, so they are forgotten instead of restored.
    m_ResetFilters.clear();
    UnlinkSourcesAndListeners();
    if (m_ScriptSampleBuffers != nullptr)
        ZELKO_DELETE(m_ScriptSampleBuffers, kMemAudio);
    // Effect handles go after the system, so no DSP made from them is still being mixed when they
    // are destroyed.
    ReleaseEffectDefinitions();
    DestroyAudioEffectHandle(m_MasterDSPHandle);
    m_MasterDSPHandle = nullptr;
    ZELKO_FREE(kMemAudio, m_DefaultSpatializerData);
    m_DefaultSpatializerData = nullptr;
    Super::CleanupBeforeDestroy();
}

int AudioManager::GetSpeakerModeChannelCount() const
{
    // Indexed by mode - 1: mode 3 gives 4 channels, mode 5 gives 6 and mode 6 gives 8. Without a
    // system, or for a mode outside 1 to 6, the answer is stereo.
    static const int kChannels[] = {1, 2, 4, 5, 6, 8};
    const int mode = m_ActiveConfiguration.speakerMode;
    if (m_FMODSystem == nullptr || mode < 1 || mode > 6)
        return 2;
    return kChannels[mode - 1];
}

// ---- Run time ----

uint64_t ScheduledStartTick(double t, int rate, uint64_t pausedTicks, uint64_t now)
{
    // Positive t is a time on a timeline that stands still during pauses, so the paused ticks are
    // added; negative t is a delay from now. At 48000 Hz, t = 2 with 4800 paused ticks gives 96000
    // + 4800 = 100800, and t = -0.5 with now = 100000 gives 24000 + 100000 = 124000.
    if (!std::isfinite(t) || t == 0)
        return 0;
    // A rate of zero or less gives 0 ticks, so the result is then just the base chosen below.
    const double ticks = std::fabs(t) * double(rate > 0 ? rate : 0);
    // 2^64 is exactly representable: every value at or above it saturates.
    const uint64_t whole = !(ticks < 18446744073709551616.0) ? UINT64_MAX : uint64_t(ticks);
    const uint64_t base = t > 0 ? pausedTicks : now;
    // The room left above base is tested before adding, since an unsigned sum would wrap to a
    // small tick and start the sound at once instead of far in the future.
    return whole > UINT64_MAX - base ? UINT64_MAX : whole + base;
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Sources, zones and mixers are brought up to date before the kit's update below, so that it
    // works with this frame's state.
    ProcessScheduledSources();
    UpdateSourcesAndListeners(false);
    // Zones whose reverb could not be created stay in the list; they are skipped because
    // UpdateReverbZone uses kitReverb without a test.
    for (ReverbZone* zone : m_ReverbZones)
        if (zone->kitReverb != nullptr)
            UpdateReverbZone(*zone);
    UpdateMixers();
    AudioHostInfo& host = GetAudioHostInfo();
    host.sampleRate.store(GetOutputSampleRate(), std::memory_order_relaxed);
    // Bit 1 is always set here and bit 2 follows the player's pause; the other bits are read and
    // written back unchanged. The listener pause does not show in these flags.
    uint32_t flags = host.flags.load(std::memory_order_relaxed) | 1u;
    flags = m_IsPlayerPaused ? flags | 2u : flags & ~2u;
    host.flags.store(flags, std::memory_order_relaxed);
    KIT_CALL(m_FMODSystem->update());
    if (m_OutputRecorder != nullptr)
        m_OutputRecorder->Update();
    // SystemCallback runs inside a call into the kit, where the system cannot be closed, so it
    // only raises this flag. The flag is cleared first, so that a request made during the reset is
    // kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    // After a reset this normally finds nothing pending, since ResetSoundSystem has already
    // announced the change; it serves device switches that needed no reset.
    ProcessConfigurationChanged();
    AudioSettingsProxy::InvokeOnAudioManagerUpdate();
}

void AudioManager::UpdateMixers()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the mixers are still updated, but with no time passing.
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const float unscaled = time != nullptr ? time->GetFrameChannel().unscaledDeltaTime : 0.0f;
    UpdateAudioMixers(delta, unscaled);
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // True marks the fixed step; Update passes false, so the callee can tell the two apart.
    UpdateSourcesAndListeners(true);
}

void AudioManager::SetPause(bool paused)
{
    // The early return keeps a repeated request from visiting all the sources again.
    if (paused == m_IsPaused)
        return;
    m_IsPaused = paused;
    UpdatePauseState();
}

void AudioManager::SetPlayerPause(bool paused)
{
    if (paused == m_IsPlayerPaused)
        return;
    m_IsPlayerPaused = paused;
    // Resuming is the moment to leave the silent fallback that InitFMOD noted. The reset comes
    // before UpdatePauseState, so that the pause state is applied to the rebuilt sources.
    if (!paused && m_RunningOnEmulatedOutput)
    {
        // The application came back: the real devices get another try.
        ResetSoundSystem();
        m_RunningOnEmulatedOutput = false;
    }
    UpdatePauseState();
}

bool AudioManager::IsPaused(bool ignoreListenerPause) const
{
    // ignoreListenerPause lifts only the pause set through SetPause; a paused player counts as
    // paused in both cases.
    return m_IsPlayerPaused || (m_IsPaused && !ignoreListenerPause);
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t clock = GetDSPClock();
    // The two pauses share one start mark, set by the first and cleared when neither holds, so
    // overlapping pauses are counted once. Pausing at tick 10000 and resuming at 14800 adds 4800
    // to m_PausedDSPTicks.
    if (m_IsPaused || m_IsPlayerPaused)
    {
        if (m_PauseStartDSPClock == 0)
            m_PauseStartDSPClock = clock;
    }
    else if (m_PauseStartDSPClock != 0)
    {
        m_PausedDSPTicks += clock - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
    }
    // The source list is circular and its head holds no source, so reaching the head again ends
    // the loop.
    for (ListElement* e = m_Sources.First(); e != m_Sources.GetHead(); e = e->GetNext())
        static_cast<ListNode<AudioSource>*>(e)->GetData()->UpdatePauseState();
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int hi = 0, lo = 0;
    // If the call fails, both halves keep their zeros and the clock reads 0, without a log entry.
    m_FMODSystem->getDSPClock(&hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}

int AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        return 0;
    return rate;
}

// Asks the kit for the length in use instead of returning m_DSPBufferSize, which holds the
// setting.
unsigned int AudioManager::GetDSPBufferSize() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int blockSize = 0;
    if (KIT_CALL(m_FMODSystem->getDSPBufferSize(&blockSize, NULL)) != FMOD_OK)
        return 0;
    return blockSize;
}

int AudioManager::GetNumOutputDrivers() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    if (KIT_CALL(m_FMODSystem->getNumDrivers(&numDrivers)) != FMOD_OK)
        return 0;
    return numDrivers;
}

// True means the wanted device is in use, even if nothing had to change. Only a real switch to a
// device found by id raises the change flags here; callers that need an announcement in the other
// cases raise them themselves.
bool AudioManager::SetOutputDeviceById(const FMOD_GUID* id)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (IsDefaultDevice(id))
    {
        m_CurrentOutputDeviceId = FMOD_GUID{};
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    const FMOD_GUID wanted = *id; // id may be the current id, which a success rewrites
    int drivers = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&drivers) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[64];
    FMOD_GUID guid{};
    // Already on the wanted device: setDriver is not called, so the running output is not
    // disturbed.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &guid) == FMOD_OK && SameDevice(guid, wanted))
        return true;
    for (int index = 0; index < drivers; ++index)
    {
        // Devices are matched by id and not by index, because indices can shift when the device
        // list changes. An entry whose information cannot be read is passed over.
        if (m_FMODSystem->getDriverInfo(index, name, sizeof(name), &guid) != FMOD_OK || !SameDevice(guid, wanted))
            continue;
        const FMOD_RESULT result = m_FMODSystem->setDriver(index);
        if (result == FMOD_OK)
        {
            m_ConfigurationChangedPending = true;
            m_DeviceWasChanged = true;
            m_CurrentOutputDeviceId = wanted;
            return true;
        }
        // The device was found but its output would not open, so the former driver is selected
        // again and the search ends. After other errors the search goes on.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetPreferredOutputDeviceId(const FMOD_GUID* id)
{
    // This only stores the choice, with null meaning the default device; the output is not
    // switched here.
    m_PreferredOutputDeviceId = id != nullptr ? *id : FMOD_GUID{};
}

// Changes the playing volume but not the stored m_Volume, so the next OnAfterLoad brings the
// stored value back. Only the two UseVolume groups are affected.
void AudioManager::SetVolume(float volume)
{
    if (m_FMODSystem == nullptr)
        return;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        KIT_CALL(m_ChannelGroup_FX_UseVolume->setVolume(volume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        KIT_CALL(m_ChannelGroup_NoFX_UseVolume->setVolume(volume));
    m_AppliedVolume = volume;
}

FMOD_RESULT AudioManager::SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* data2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        int drivers = 0;
        const FMOD_RESULT result = reinterpret_cast<System*>(system)->getNumDrivers(&drivers);
        // With no device left there is nothing to switch to, so the current id is kept and no
        // reset is requested.
        if (result != FMOD_OK || drivers == 0)
            return result;
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return FMOD_OK;
        // Selects the current device again by id. The flags are raised here as well, because
        // SetOutputDeviceById returns true without raising them for the default device and for one
        // that is already selected.
        if (manager->SetOutputDeviceById(&manager->m_CurrentOutputDeviceId))
        {
            manager->m_ConfigurationChangedPending = true;
            manager->m_DeviceWasChanged = true;
            return FMOD_OK;
        }
        WarningString("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.");
        manager->m_ResetRequested = true;
        return FMOD_OK;
    }
    if (int(type) == 7)
        return data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    return FMOD_OK;
}

// Opens a clip's downloaded data as a kit sound. The result is null if the system, the clip or its
// stream is absent, or if creation fails; a failure is stored in the last-error fields but not
// logged, so the caller decides what to report.
SoundHandle::Instance* AudioManager::CreateFMODSound(AudioClip* clip, int soundType, int format, int frequency, int channels, bool stream,
                                                    bool compressed)
{
    if (m_FMODSystem == nullptr || clip == nullptr || clip->GetStream() == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    memset(&exinfo, 0, sizeof(exinfo));
    // FMOD checks this size to know which layout of the struct it was given, so it must be set
    // after the struct is cleared.
    exinfo.cbsize = sizeof(exinfo);
    exinfo.numchannels = channels;
    exinfo.defaultfrequency = frequency;
    exinfo.format = FMOD_SOUND_FORMAT(format);
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(soundType);
    exinfo.useropen = &AudioClip::StreamOpen;
    exinfo.userclose = &AudioClip::StreamClose;
    exinfo.userread = &AudioClip::StreamRead;
    exinfo.userseek = &AudioClip::StreamSeek;
    // The stream callbacks are static functions; this pointer is how they get back to the clip,
    // which therefore has to outlive the sound.
    exinfo.userdata = clip;
    FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    // MPEG data is scanned so that seeking and length are accurate, which costs time at opening;
    // for other types the tags are skipped.
    mode |= soundType == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH : FMOD_IGNORETAGS;
    // Streaming takes precedence: with both stream and compressed set, the sound is a stream.
    mode |= stream ? FMOD_CREATESTREAM : compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    // Raw data has no header, so the kit relies on the format, channels and frequency filled in
    // above.
    if (soundType == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    // The download stream's address is the name the file hooks parse back.
    char name[32];
    snprintf(name, sizeof(name), "0x%p", static_cast<void*>(clip->GetStream()));
    FMOD_RESULT result = FMOD_OK;
    SoundHandle::Instance* instance = SoundManager::CreateSound(m_FMODSystem, name, mode, clip, 0, 0, &exinfo, &result, false);
    if (instance == nullptr)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastErrorCode = int(result);
    }
    return instance;
}

SoundHandle::Instance* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip)
{
    if (m_FMODSystem == nullptr || clip == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(exinfo);
    // The largest value the field can hold: the samples come from the callback, so no real length
    // is known when the sound is created.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 22050;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.decodebuffersize = 4096;
    exinfo.pcmreadcallback = &AudioClip::moviepcmread;
    exinfo.userdata = clip;
    // FMOD_OPENUSER makes the kit take its samples from pcmreadcallback instead of a file, which
    // is why no name is passed below.
    const FMOD_MODE mode = FMOD_IGNORETAGS | FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    FMOD_RESULT result = FMOD_OK;
    SoundHandle::Instance* instance = SoundManager::CreateSound(m_FMODSystem, nullptr, mode, clip, 0, 0, &exinfo, &result, false);
    if (!ValidateFMODResult(result, __LINE__, "", "Failed to create FMOD sound from movie"))
        return nullptr;
    return instance;
}

void AudioManager::AddReverbZone(ReverbZone& zone)
{
    // Adding a zone twice has no effect, so Update and a reset visit it once. The list only points
    // to the zone, which must be removed before it is destroyed.
    if (std::find(m_ReverbZones.begin(), m_ReverbZones.end(), &zone) != m_ReverbZones.end())
        return;
    m_ReverbZones.push_back(&zone);
    // A zone added to a running system gets its reverb now, as after a reset.
    zone.creationFailed = false;
    RecreateReverbZone(zone);
}

void AudioManager::RemoveReverbZone(ReverbZone& zone)
{
    const auto it = std::find(m_ReverbZones.begin(), m_ReverbZones.end(), &zone);
    if (it == m_ReverbZones.end())
        return;
    // The reverb is already null if the system was closed in the meantime, because
    // ReleaseReverbZones clears it; the test prevents a second release.
    if (zone.kitReverb != nullptr)
        KIT_CALL(zone.kitReverb->release());
    zone.kitReverb = nullptr;
    m_ReverbZones.erase(it);
}

FMOD_REVERB_PROPERTIES AudioManager::GetReverbZoneProperties(const ReverbZone& zone)
{
    // A known preset overrides the zone's own values completely. Otherwise preset 0 supplies the
    // fields that a zone does not have, and the zone's values are written over the rest; preset 0
    // must therefore exist.
    if (const FMOD_REVERB_PROPERTIES* preset = GetReverbPreset(zone.reverbPreset))
        return *preset;
    FMOD_REVERB_PROPERTIES properties = *GetReverbPreset(0);
    properties.Room = zone.room;
    properties.RoomHF = zone.roomHF;
    properties.RoomLF = zone.roomLF;
    properties.DecayTime = zone.decayTime;
    properties.DecayHFRatio = zone.decayHFRatio;
    properties.Reflections = zone.reflections;
    properties.ReflectionsDelay = zone.reflectionsDelay;
    properties.Reverb = zone.reverb;
    properties.ReverbDelay = zone.reverbDelay;
    properties.HFReference = zone.hfReference;
    properties.LFReference = zone.lfReference;
    properties.Diffusion = zone.diffusion;
    properties.Density = zone.density;
    return properties;
}

// Needs a non-null kitReverb, which both callers ensure. A zone without a transform is placed at
// the origin.
void AudioManager::UpdateReverbZone(ReverbZone& zone)
{
    const Vector3f position = zone.transform != nullptr ? zone.transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR at = {position.x, position.y, position.z};
    KIT_CALL(zone.kitReverb->set3DAttributes(&at, zone.minDistance, zone.maxDistance));
    const FMOD_REVERB_PROPERTIES properties = GetReverbZoneProperties(zone);
    KIT_CALL(zone.kitReverb->setProperties(&properties));
}

void AudioManager::RecreateReverbZone(ReverbZone& zone)
{
    // A zone that failed once is not tried again until AddReverbZone or a reset clears
    // creationFailed, so the error is not repeated.
    if (m_FMODSystem == nullptr || IsAudioDisabled() || zone.creationFailed)
        return;
    if (zone.kitReverb == nullptr)
    {
        const FMOD_RESULT result = m_FMODSystem->createReverb(&zone.kitReverb);
        if (result != FMOD_OK)
        {
            // Nothing to activate or place: the zone waits for the next reset, told of once.
            zone.kitReverb = nullptr;
            zone.creationFailed = true;
            ErrorString(FMOD_ErrorString(result));
            return;
        }
    }
    KIT_CALL(zone.kitReverb->setActive(true));
    // A newly created reverb may have added a unit to the DSP graph, so the graph is searched
    // again and such a unit is moved below the master head.
    RerouteReverbUnit();
    UpdateReverbZone(zone);
    KIT_CALL(m_FMODSystem->update());
}

// Only the kit's objects go. The zones stay in the list, so that ResetSoundSystem can give each of
// them a new reverb.
void AudioManager::ReleaseReverbZones()
{
    for (ReverbZone* zone : m_ReverbZones)
    {
        if (zone->kitReverb != nullptr)
            KIT_CALL(zone->kitReverb->release());
        zone->kitReverb = nullptr;
    }
}

// The order matters: the system is rebuilt first, then the clips get their sounds back, and only
// then the sources that play them, the script filters and the reverb zones.
void AudioManager::ResetSoundSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD(0);
    // Clips leave the modified list and reopen their sounds from their files.
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(AudioClip::GetTypeStatic(), clips, false);
    for (Object* object : clips)
    {
        AudioClip* clip = static_cast<AudioClip*>(object);
        clip->UnlinkFromModifiedClips();
        // CloseFMOD unloaded every clip's sound. Only clips stored in a file can be read again; a
        // clip made at run time is not reloaded here.
        if (clip->IsPersistent() && IsPersistentManagerCreated())
            GetPersistentManager().ReloadFromDisk(*clip);
    }
    RestoreSourcesAndListeners();
    RestoreCustomFilters();
    for (ReverbZone* zone : m_ReverbZones)
    {
        zone->creationFailed = false;
        RecreateReverbZone(*zone);
    }
    // Only the pending flag is raised; m_DeviceWasChanged stays as it was, so listeners hear of a
    // device change only if one was noted before.
    m_ConfigurationChangedPending = true;
    ProcessConfigurationChanged();
}

void AudioManager::ProcessConfigurationChanged()
{
    if (!m_ConfigurationChangedPending)
        return;
    // Both flags are copied and cleared before any listener runs, since a listener may itself
    // change the configuration; clearing them afterwards would wipe out that new change.
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChangedPending = false;
    m_DeviceWasChanged = false;
    // The depth is 0 for the outer call and 1 for one nested inside a listener, and both are
    // announced; at depth 2 the error is logged instead. The count rises in either case, so the
    // decrement below always matches.
    if (m_ConfigurationChangedDepth++ < 2)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke(deviceWasChanged);
        AudioSettingsProxy::InvokeOnAudioConfigurationChanged(deviceWasChanged);
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after "
                    "two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device "
                    "changes.");
    --m_ConfigurationChangedDepth;
}

void AudioManager::AddCustomFilter(AudioCustomFilter* filter)
{
    // Removing first keeps the filter in the list once, and also takes it off the restore list if
    // it was waiting there.
    RemoveCustomFilter(filter);
    m_CustomFilters.push_back(filter);
}

void AudioManager::RemoveCustomFilter(AudioCustomFilter* filter)
{
    // Both lists are searched, because a filter may go away between CloseFMOD and
    // RestoreCustomFilters, which would otherwise use a dangling pointer.
    for (std::vector<AudioCustomFilter*>* list : {&m_CustomFilters, &m_ResetFilters})
        list->erase(std::remove(list->begin(), list->end(), filter), list->end());
}

void AudioManager::RestoreCustomFilters()
{
    std::vector<AudioCustomFilter*> filters;
    // The list is emptied into a local one first: obtaining a DSP may register the filter again,
    // and AddCustomFilter edits m_ResetFilters, which would disturb a loop running over it.
    filters.swap(m_ResetFilters);
    for (AudioCustomFilter* customFilter : filters)
        if (DSP* dsp = customFilter->GetDSP())
            KIT_CALL(dsp->setBypass(customFilter->m_SavedBypassState));
}

// ---- Effect plug-ins ----

AudioEffectHandle* const* AudioManager::GetEffectDefinitions(size_t* count)
{
    // Allocated on first use. The array stays with the manager, and only the first *count entries
    // hold handles; the rest of the memory is not initialized.
    if (m_EffectDefinitions == nullptr)
        m_EffectDefinitions =
            static_cast<AudioEffectHandle**>(ZELKO_MALLOC_ALIGNED(kMemAudio, sizeof(AudioEffectHandle*) * kEffectDefinitionCapacity, 16));
    *count = m_EffectDefinitionCount;
    return m_EffectDefinitions;
}

// Brings the handle list in line with the loaded plug-ins in three passes: unmark the handles,
// mark or add those the plug-ins name, then remove the unmarked ones. A handle may thus be
// destroyed here, so pointers kept from before may no longer hold.
AudioEffectHandle* const* AudioManager::RefreshRegisteredEffects(size_t* count)
{
    *count = 0;
    if (m_DisableAudio || m_FMODSystem == nullptr)
        return nullptr;
    size_t known = 0;
    // Called for its side effect: it allocates the array if there is none yet, as the passes below
    // write into it.
    GetEffectDefinitions(&known);
    // Handles with a non-zero kitDSPType start out marked, so they survive even if no plug-in
    // lists them any more.
    for (size_t i = 0; i < m_EffectDefinitionCount; ++i)
        m_EffectDefinitions[i]->registered = m_EffectDefinitions[i]->kitDSPType != 0;
    for (int32_t plugin = 0; plugin < GetNativePluginCount(); ++plugin)
    {
        void* table = nullptr;
        const int32_t definitions = GetNativePluginEffectDefinitions(plugin, &table);
        auto* const* list = static_cast<AudioEffectDefinition* const*>(table);
        for (int32_t d = 0; list != nullptr && d < definitions; ++d)
        {
            const AudioEffectDefinition* definition = list[d];
            if (definition == nullptr)
                continue;
            char name[AudioEffectDefinition::kNameLength];
            strncpy(name, definition->name, sizeof(name) - 1);
            // strncpy writes no terminator when the name fills the buffer, so the last byte is set
            // by hand.
            name[sizeof(name) - 1] = 0;
            bool seen = false;
            // Effects are matched by name alone, so if two plug-ins offer the same name, the first
            // one found is kept. The assignment in the body marks the handle and ends the loop
            // together.
            for (size_t i = 0; i < m_EffectDefinitionCount && !seen; ++i)
                if (m_EffectDefinitions[i]->wrapper != nullptr && m_EffectDefinitions[i]->wrapper->HasName(name))
                    seen = m_EffectDefinitions[i]->registered = true;
            if (seen || m_EffectDefinitionCount >= kEffectDefinitionCapacity)
                continue;
            if (AudioEffectHandle* handle = CreateAudioEffectHandle(*definition))
                m_EffectDefinitions[m_EffectDefinitionCount++] = handle;
        }
    }
    // The last handle moves into a removed one's place and is examined there in turn.
    for (size_t i = 0; i < m_EffectDefinitionCount;)
    {
        if (m_EffectDefinitions[i]->registered)
        {
            ++i;
            continue;
        }
        DestroyAudioEffectHandle(m_EffectDefinitions[i]);
        // With A, B, C and B unmarked at i = 1, C moves to slot 1 and the count becomes 2; i stays
        // 1, so C is checked next. The order can change, so indices must not be kept across a
        // refresh.
        m_EffectDefinitions[i] = m_EffectDefinitions[--m_EffectDefinitionCount];
    }
    *count = m_EffectDefinitionCount;
    return m_EffectDefinitions;
}

AudioEffectHandle* AudioManager::FindDefinition(const core::string& name, uint64_t kindBits)
{
    if (name.empty())
        return nullptr;
    for (size_t i = 0; i < m_EffectDefinitionCount; ++i)
    {
        AudioEffectHandle* handle = m_EffectDefinitions[i];
        // One shared bit between the flags and kindBits is enough. Plug-ins may use the same name
        // for effects of different kinds, so the name alone does not decide.
        if (handle->wrapper != nullptr && (handle->wrapper->GetDefinition().flags & kindBits) != 0 && handle->wrapper->HasName(name.c_str()))
            return handle;
    }
    return nullptr;
}

AudioEffectHandle* AudioManager::FindSpatializerDefinition()
{
    return FindDefinition(m_SpatializerPlugin, kAudioEffectSpatializer);
}

AudioEffectHandle* AudioManager::FindAmbisonicDecoderDefinition(uint64_t kindBits)
{
    return FindDefinition(m_AmbisonicDecoderPlugin, kindBits);
}

core::string AudioManager::GetSpatializerPluginName()
{
    // Once a lookup has succeeded, the setting is returned without searching. Changing the setting
    // breaks the equality and so forces a new search.
    if (!m_SpatializerPlugin.empty() && m_SpatializerPlugin == m_CachedSpatializerName)
        return m_SpatializerPlugin;
    AudioEffectHandle* handle = FindSpatializerDefinition();
    // A configured name without a matching effect gives an empty string and is not cached, so a
    // plug-in registered later can still be found.
    if (handle == nullptr)
        return core::string();
    m_CachedSpatializerName = m_SpatializerPlugin;
    return core::string(handle->wrapper->GetDefinition().name);
}

core::string AudioManager::GetAmbisonicDecoderPluginName(uint64_t kindBits)
{
    // Works like GetSpatializerPluginName, with a cached name of its own.
    if (!m_AmbisonicDecoderPlugin.empty() && m_AmbisonicDecoderPlugin == m_CachedAmbisonicDecoderName)
        return m_AmbisonicDecoderPlugin;
    AudioEffectHandle* handle = FindAmbisonicDecoderDefinition(kindBits);
    if (handle == nullptr)
        return core::string();
    m_CachedAmbisonicDecoderName = m_AmbisonicDecoderPlugin;
    return core::string(handle->wrapper->GetDefinition().name);
}

// ---- The engine's clock ----

double AudioManager::EngineClock::Read(void* clock)
{
    EngineClock& self = *static_cast<EngineClock*>(clock);
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the last reading is repeated, so the kit sees a clock that stands
    // still instead of one that jumps back.
    if (time == nullptr)
        return self.last;
    // The address serves only to recognise a change of time source; it is not dereferenced.
    void* source = reinterpret_cast<void*>(time->GetTimeSource());
    if (self.source != source)
    {
        // A new source (the headless pump's virtual clock replacing the start-up clock) counts
        // from its own zero, on from the last reading.
        if (self.source != nullptr)
            self.base = self.last;
        self.source = source;
    }
    self.last = self.base + time->Now();
    return self.last;
}

// Null if there is no manager, or once it has cleaned up. All callers get the same block, so a
// change made through this pointer is seen by all of them.
SpatializerData* GetDefaultSpatializerData()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDefaultSpatializerData() : nullptr;
}

#undef KIT_CALL
