// The system object: configuration, outputs and taps, start and stop, the update that mixes the
// silent output's due blocks on the mixer thread, and the object factories.
#include <pthread.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include "Platform/AudioKit/DeviceOutput.h"
#include "Platform/AudioKit/KitCallText.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/SoundLoader.h"
#include "Platform/AudioKit/SoundStream.h"
#include "Platform/AudioKit/VorbisDecoder.h"

namespace audiokit
{
namespace
{
constexpr unsigned int kKitVersion = 0x00010000;
// The upper bound both for the setSoftwareChannels argument and for the channel pool that init
// builds.
constexpr int kMaxChannelSlots = 4093;
const char kSilentDriverName[] = "Zelko silent output";
const FMOD_GUID kSilentDriverId = {0x5A454C4B, 0x0A55, 0x0002, {'s', 'i', 'l', 'e', 'n', 't', 0, 1}};
constexpr int kSilentDriverRate = 48000;

// Copies at most size - 1 characters and always ends the text, since strncpy leaves out the
// terminator when the source fills its limit. With size 8, "Zelko silent output" becomes "Zelko s"
// and a zero. A null buffer or a size of 0 or less is left alone.
void CopyName(char* into, int size, const char* name)
{
    if (into == nullptr || size <= 0)
        return;
    strncpy(into, name, size_t(size) - 1);
    into[size - 1] = 0;
}

// The callback handed to registered output drivers. They know only their FMOD_OUTPUT_STATE, so the
// cast back to OutputInstance holds only while state sits at the very start of that struct. It
// just raises an atomic flag; update later turns the flag into the program's callback on its own
// caller's thread.
void OnDeviceListChanged(FMOD_OUTPUT_STATE* state)
{
    OutputInstance* instance = reinterpret_cast<OutputInstance*>(state);
    if (instance != nullptr && instance->system != nullptr)
        instance->system->deviceListChanged.store(true);
}
} // namespace

void SetCallObserver(System* system, KitCallObserver* observer)
{
    Impl(system)->observer.store(observer);
}

// Hands out a system only when it is complete: on any failure the caller's pointer is not written.
FMOD_RESULT System_Create(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* made = KitNew<SystemImpl>();
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    // The constructor cannot return an error, so its two essential allocations are checked here.
    // The destructor copes with a half-built system, which lets a plain KitDelete clean up.
    if (made->masterGroup == nullptr || made->outputUnit == nullptr)
    {
        KitDelete(made);
        return FMOD_ERR_MEMORY;
    }
    *system = made;
    return FMOD_OK;
}

// Builds the fixed part of the mixing graph. Connect takes the feeding unit first and the
// receiving unit second, so the master group's head ends up as an input of the output unit.
SystemImpl::SystemImpl()
{
    outputUnit = NewUnit(UnitKind::Output);
    masterGroup = NewGroup("ChannelGroup master", true);
    if (outputUnit != nullptr && masterGroup != nullptr)
        Connect(masterGroup->head, outputUnit);
    // The global reverb unit: a silent input of the output unit that the program may move.
    if (DSPImpl* reverb = outputUnit != nullptr ? NewUnit(UnitKind::Mixer) : nullptr)
    {
        snprintf(reverb->description.name, sizeof(reverb->description.name), "SFX Reverb");
        Connect(reverb, outputUnit);
    }
}

// Frees whatever the program did not release itself. The mixer thread must already be joined,
// because destroying a std::thread that is still joinable terminates the process; System::release
// therefore runs close first.
SystemImpl::~SystemImpl()
{
    // The loader lets go of every sound before the sounds go.
    KitDelete(loader);
    KitDelete(device);
    KitDelete(spareDecoder);
    for (ChannelImpl* channel : channelPool)
    {
        KitDelete(channel->decoder);
        KitDelete(channel);
    }
    for (SoundImpl* sound : sounds)
    {
        // Samples that the sound does not own are left to whoever does.
        if (sound->ownsSamples)
            KitFree(sound->data.samples, FMOD_MEMORY_SAMPLE, "sound");
        if (sound->parent == nullptr)
            KitDelete(sound->stream); // a bank's sub-sound plays its bank's stream
        KitDelete(sound);
    }
    for (ChannelGroupImpl* group : groups)
        KitDelete(group);
    for (DSPImpl* unit : units)
    {
        // A connection joins two units but is freed from the receiving side only, so that it is
        // deleted once.
        for (DSPConnectionImpl* connection : unit->inputs)
            KitDelete(connection);
        KitDelete(unit);
    }
    for (ReverbImpl* reverb : reverbs)
        KitDelete(reverb);
    for (OutputTapImpl* tap : taps)
        KitDelete(tap);
    for (RegisteredOutput* output : registered)
        KitDelete(output);
}

// The caller must hold `lock`. The wait gives it up while a block is being mixed and takes it back
// before returning, so on return no block is in progress and none of the state under the lock is
// in use by one. Code that changes the graph, the tap list or a channel slot calls this first and
// makes its change before letting the lock go.
void SystemImpl::WaitForBlock(std::unique_lock<std::mutex>& held)
{
    blockDone.wait(held, [this] { return !blockInProgress; });
}

// The origin of the time returned is arbitrary: it differs between the program's clock and the
// steady clock. Only differences from clockStart mean anything, which is why setOutputClock has to
// recompute clockStart when the source changes.
double SystemImpl::ClockSeconds()
{
    if (clock != nullptr)
        return clock(clockUserData);
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The channel count given to setSoftwareFormat counts only in raw mode, where 6 gives 6 and 0
// falls back to 2. In the other modes the speaker mode alone decides.
int SystemImpl::OutputChannels() const
{
    if (speakerMode == FMOD_SPEAKERMODE_RAW)
        return softwareOutputChannels > 0 ? softwareOutputChannels : 2;
    return SpeakerModeChannelCount(speakerMode);
}

// Handles from registerOutput share the number space of FMOD_OUTPUTTYPE, so setOutput accepts
// either and this lookup tells them apart. Null means that the value names no registered output.
RegisteredOutput* SystemImpl::FindRegistered(unsigned int handle)
{
    for (RegisteredOutput* output : registered)
        if (output->handle == handle)
            return output;
    return nullptr;
}

// Returns null when the chosen output is not a registered one, and callers read that as the silent
// output once they have ruled out the device. Otherwise it returns the one instance the system
// keeps for its own output, as opposed to the instances inside taps.
OutputInstance* SystemImpl::SystemOutputInstance()
{
    RegisteredOutput* output = FindRegistered(unsigned(outputType));
    if (output == nullptr)
        return nullptr;
    // The instance is rebuilt only when another output has been chosen. Otherwise it must stay as
    // it is, because it holds the driver's state and whether it is open. setOutput is refused
    // while the system runs, so a change of choice does not drop a running instance.
    if (systemOutput.description != &output->description)
    {
        systemOutput = OutputInstance();
        systemOutput.system = this;
        systemOutput.description = &output->description;
        systemOutput.state.plugindata = output->description.userdata;
        systemOutput.state.devicelistchanged = OnDeviceListChanged;
    }
    return &systemOutput;
}

// The device object is made on first need and then kept. If the allocation fails the result is
// null, and the next call tries again.
DeviceOutput* SystemImpl::Device()
{
    if (device == nullptr)
        device = KitNew<DeviceOutput>(this);
    return device;
}

// Resolves the autodetect choice into a real output. Once the system runs, the answer is the one
// init settled on, so a later allowDeviceOutput does not change what the running system reports or
// does.
FMOD_OUTPUTTYPE SystemImpl::EffectiveOutput()
{
    if (initialised)
        return runningOutput;
    if (outputType != FMOD_OUTPUTTYPE_AUTODETECT)
        return outputType;
    // Only a program that allows it gets the device: headless runs stay silent and repeatable.
    return deviceAllowed && Device() != nullptr && device->DriverCount() > 0 ? FMOD_OUTPUTTYPE_DEVICE : FMOD_OUTPUTTYPE_NOSOUND;
}

// Counts the drivers of the output that would run now. `count` must not be null; the public
// callers check that.
FMOD_RESULT SystemImpl::OutputDriverCount(int* count)
{
    if (EffectiveOutput() == FMOD_OUTPUTTYPE_DEVICE)
    {
        *count = Device() != nullptr ? device->DriverCount() : 0;
        return FMOD_OK;
    }
    OutputInstance* instance = SystemOutputInstance();
    if (instance == nullptr)
    {
        *count = 1; // the silent output
        return FMOD_OK;
    }
    // Without this callback there is no count, so CheckDriver and setDriver fail with the same
    // error for this output.
    if (instance->description->getnumdrivers == nullptr)
        return FMOD_ERR_UNSUPPORTED;
    *count = 0;
    return instance->description->getnumdrivers(&instance->state, count);
}

// Accepts ids from 0 to count - 1. A count of 0 refuses every id, so after FMOD_OK on the device
// output the caller knows that `device` is not null and uses it directly.
FMOD_RESULT SystemImpl::CheckDriver(int id)
{
    int count = 0;
    const FMOD_RESULT result = OutputDriverCount(&count);
    if (result != FMOD_OK)
        return result;
    return id < 0 || id >= count ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
}

// Opens an output instance with the current driver, rate, layout and block settings. Calling it on
// an open instance does nothing, so a change of driver has to close the instance first. An output
// without an init callback counts as open.
FMOD_RESULT SystemImpl::InitInstance(OutputInstance& instance)
{
    if (instance.initialised)
        return FMOD_OK;
    FMOD_RESULT result = FMOD_OK;
    if (instance.description->init != nullptr)
    {
        // The callback gets pointers to these two locals, so whatever it writes there leaves
        // sampleRate and the mixer's format as they were.
        int rate = sampleRate;
        FMOD_SOUND_FORMAT wanted = FMOD_SOUND_FORMAT_PCMFLOAT;
        result = instance.description->init(&instance.state, driver, 0, &rate, OutputChannels(), &wanted, int(blockLength), blockCount,
                                            nullptr);
    }
    instance.initialised = result == FMOD_OK;
    return result;
}

// May be called on an instance that was never opened or is already closed: the driver's close
// callback runs once for each successful open.
void SystemImpl::CloseInstance(OutputInstance& instance)
{
    if (instance.initialised && instance.description->close != nullptr)
        instance.description->close(&instance.state);
    instance.initialised = false;
}

// ---- Output and driver ----

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    KIT_CALL(Impl(this), "System::setOutput", output);
    SystemImpl* self = Impl(this);
    // A running output cannot be swapped here; the program has to call close first. Changing the
    // driver within the same output is possible while running, through setDriver.
    if (self->initialised)
        return FMOD_ERR_INVALID_PARAM;
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_NOSOUND && output != FMOD_OUTPUTTYPE_DEVICE &&
        self->FindRegistered(unsigned(output)) == nullptr)
        return FMOD_ERR_UNSUPPORTED;
    self->outputType = output;
    // A driver index has meaning only within one output, so a new output starts again at its first
    // driver.
    self->driver = 0;
    return FMOD_OK;
}

// Reports the resolved output, so a program that left the choice on autodetect gets the device or
// the silent output here and not the autodetect value.
FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    KIT_CALL(Impl(this), "System::getOutput", output);
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = Impl(this)->EffectiveOutput();
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_CALL(Impl(this), "System::getNumDrivers", numdrivers);
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return Impl(this)->OutputDriverCount(numdrivers);
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    KIT_CALL(Impl(this), "System::getDriverInfo", id, name, namelen, guid);
    SystemImpl* self = Impl(this);
    // This check also makes sure that the device object exists before it is used below.
    FMOD_RESULT result = self->CheckDriver(id);
    if (result != FMOD_OK)
        return result;
    if (self->EffectiveOutput() == FMOD_OUTPUTTYPE_DEVICE)
        return self->device->DriverInfo(id, name, namelen, guid, nullptr, nullptr);
    OutputInstance* instance = self->SystemOutputInstance();
    if (instance == nullptr)
    {
        CopyName(name, namelen, kSilentDriverName);
        if (guid != nullptr)
            *guid = kSilentDriverId;
        return FMOD_OK;
    }
    // The buffer starts empty, so an output without a name callback yields an empty string. The
    // last byte is set afterwards because the driver may fill the buffer to its end without a
    // terminator. For namelen 16 that is index 15.
    if (name != nullptr && namelen > 0)
    {
        name[0] = 0;
        if (instance->description->getdrivername != nullptr)
            result = instance->description->getdrivername(&instance->state, id, name, namelen);
        name[namelen - 1] = 0;
    }
    if (result == FMOD_OK && guid != nullptr)
    {
        *guid = FMOD_GUID{};
        if (instance->description->getdriverinfo != nullptr)
        {
            // The driver callback fills all of its results at once; these three exist only to
            // receive the values that this call does not return.
            FMOD_CAPS caps = 0;
            int rate = 0;
            FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO;
            result = instance->description->getdriverinfo(&instance->state, id, guid, &caps, &rate, &mode);
        }
    }
    return result;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    KIT_CALL(Impl(this), "System::getDriverCaps", id, caps, controlpaneloutputrate, controlpanelspeakermode);
    SystemImpl* self = Impl(this);
    FMOD_RESULT result = self->CheckDriver(id);
    if (result != FMOD_OK)
        return result;
    // These starting values are the answer for the silent output and for a registered output that
    // offers no driver facts: no caps, 48000 Hz, stereo.
    FMOD_CAPS foundCaps = 0;
    int rate = kSilentDriverRate;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO;
    OutputInstance* instance = self->SystemOutputInstance();
    if (self->EffectiveOutput() == FMOD_OUTPUTTYPE_DEVICE)
    {
        result = self->device->DriverInfo(id, nullptr, 0, nullptr, &rate, &mode);
        if (result != FMOD_OK)
            return result;
    }
    else if (instance != nullptr && instance->description->getdriverinfo != nullptr)
    {
        FMOD_GUID guid{};
        result = instance->description->getdriverinfo(&instance->state, id, &guid, &foundCaps, &rate, &mode);
        if (result != FMOD_OK)
            return result;
    }
    // The caller's variables are written only after every query has succeeded, so a failed call
    // leaves them untouched. Each of them may be null.
    if (caps != nullptr)
        *caps = foundCaps;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = rate;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    KIT_CALL(Impl(this), "System::setDriver", driver);
    SystemImpl* self = Impl(this);
    int count = 0;
    FMOD_RESULT result = self->OutputDriverCount(&count);
    if (result != FMOD_OK)
        return result;
    // With 2 drivers, -1, 0 and 1 pass. The value -1 asks for the default, which is driver 0.
    if (driver < -1 || driver >= count)
        return FMOD_ERR_INVALID_PARAM;
    if (driver < 0)
        driver = 0;
    // The format is checked before anything changes, so a refused driver leaves both the stored
    // choice and a running output as they were.
    result = self->CheckDriverFormat(driver);
    if (result != FMOD_OK)
        return result;
    // While running, the switch happens now. Before init the index is only remembered, and init
    // opens that driver.
    if (self->initialised)
        return self->SwitchDriver(driver);
    self->driver = driver;
    return FMOD_OK;
}

// Checks whether the mixer could run the driver's reported rate and speaker mode, without opening
// it. `id` must already be within the driver count.
FMOD_RESULT SystemImpl::CheckDriverFormat(int id)
{
    if (EffectiveOutput() == FMOD_OUTPUTTYPE_DEVICE)
        return device->CheckFormat(id);
    OutputInstance* instance = SystemOutputInstance();
    if (instance == nullptr || instance->description->getdriverinfo == nullptr)
        return FMOD_OK;
    // A driver's facts are outside data: a rate or layout the mixer cannot run is refused.
    FMOD_GUID guid{};
    FMOD_CAPS caps = 0;
    int rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO;
    if (instance->description->getdriverinfo(&instance->state, id, &guid, &caps, &rate, &mode) != FMOD_OK)
        return FMOD_OK; // a driver without facts may still open; init says
    // A rate of 0 means that the driver names none, and it passes. Otherwise 44100 passes while
    // 500 or 384000 is refused. The mode must lie within the known enumeration values.
    if ((rate != 0 && (rate < 1000 || rate > 192000)) || mode < FMOD_SPEAKERMODE_RAW || mode > FMOD_SPEAKERMODE_STEREO_MATRIX)
        return FMOD_ERR_OUTPUT_INIT;
    return FMOD_OK;
}

// Moves a running output to another driver. `driver` ends up naming the new driver only if that
// one opened.
FMOD_RESULT SystemImpl::SwitchDriver(int id)
{
    if (runningOutput == FMOD_OUTPUTTYPE_DEVICE)
    {
        // The stored index follows only a successful open, so after a failure getDriver still
        // reports the earlier one.
        const FMOD_RESULT result = device->Open(id);
        if (result == FMOD_OK)
            driver = id;
        return result;
    }
    OutputInstance* instance = SystemOutputInstance();
    if (instance == nullptr)
    {
        driver = id; // the silent output's one driver
        return FMOD_OK;
    }
    // Blocks reach a registered output only inside update, on this thread: none is in flight.
    const int previous = driver;
    // The order matters: InitInstance returns at once on an instance that is still open, and it
    // reads the index from `driver`. So the instance is closed first, then the index is set, then
    // the instance is opened.
    CloseInstance(*instance);
    driver = id;
    if (InitInstance(*instance) == FMOD_OK)
        return FMOD_OK;
    // The new driver did not open, so the index goes back and the earlier driver is opened again.
    // The caller gets an error either way, since the switch it asked for did not happen.
    driver = previous;
    InitInstance(*instance);
    return FMOD_ERR_OUTPUT_INIT;
}

FMOD_RESULT System::allowDeviceOutput(bool allowed)
{
    // This matters only while the output is on autodetect and the system is not running.
    KIT_CALL(Impl(this), "System::allowDeviceOutput", allowed);
    Impl(this)->deviceAllowed = allowed;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KIT_CALL(Impl(this), "System::getDriver", driver);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = Impl(this)->driver;
    return FMOD_OK;
}

// Keeps a copy of the description and returns a handle for setOutput or createOutputTap. Entries
// are allocated one by one and listed by pointer, so the addresses of their descriptions, which
// output instances hold, stay valid as the list grows.
FMOD_RESULT System::registerOutput(const FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle)
{
    KIT_CALL(Impl(this), "System::registerOutput", description, handle);
    SystemImpl* self = Impl(this);
    if (description == nullptr || handle == nullptr || description->name == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    RegisteredOutput* output = KitNew<RegisteredOutput>();
    if (output == nullptr)
        return FMOD_ERR_MEMORY;
    output->description = *description;
    // The name is copied with its terminator and the copied description is pointed at it, so the
    // caller may free its own string after this call.
    output->name.assign(description->name, description->name + strlen(description->name) + 1);
    output->description.name = output->name.data();
    // Handles run upward from kFirstRegisteredOutput in the order of registration: the third
    // output gets that value plus 2. This stays unique because entries remain listed until the
    // system is destroyed.
    output->handle = kFirstRegisteredOutput + unsigned(self->registered.size());
    {
        std::lock_guard<std::mutex> held(self->lock);
        self->registered.push_back(output);
    }
    *handle = output->handle;
    return FMOD_OK;
}

// Adds a further instance of a registered output beside the system's own. The tap belongs to the
// system and lasts until OutputTap::release or System::close, whichever comes first; after that
// the pointer is dead.
FMOD_RESULT System::createOutputTap(unsigned int handle, OutputTap** tap, int* id)
{
    KIT_CALL(Impl(this), "System::createOutputTap", handle, tap, id);
    SystemImpl* self = Impl(this);
    if (tap == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    RegisteredOutput* output = self->FindRegistered(handle);
    if (output == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    OutputTapImpl* made = KitNew<OutputTapImpl>();
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    made->instance.system = self;
    made->instance.description = &output->description;
    made->instance.state.plugindata = output->description.userdata;
    made->instance.state.devicelistchanged = OnDeviceListChanged;
    made->id = self->nextTapId++;
    // On a running system the tap is opened before it joins the list, so a block does not meet an
    // unopened one and a failure leaves nothing to undo. On a stopped system init opens it.
    if (self->initialised)
    {
        const FMOD_RESULT result = self->InitInstance(made->instance);
        if (result != FMOD_OK)
        {
            KitDelete(made);
            return result;
        }
    }
    {
        // The list may change only between blocks.
        std::unique_lock<std::mutex> held(self->lock);
        self->WaitForBlock(held);
        self->taps.push_back(made);
    }
    *tap = made;
    if (id != nullptr)
        *id = made->id;
    return FMOD_OK;
}

// Takes the tap off the list first and closes it afterwards. Once it is off the list with no block
// in progress, later blocks cannot reach it, so the driver's close callback can run without the
// lock.
FMOD_RESULT OutputTap::release()
{
    KIT_CALL(static_cast<OutputTapImpl*>(this)->instance.system, "OutputTap::release");
    OutputTapImpl* self = static_cast<OutputTapImpl*>(this);
    SystemImpl* system = self->instance.system;
    {
        std::unique_lock<std::mutex> held(system->lock);
        system->WaitForBlock(held);
        bool found = false;
        for (size_t i = 0; i < system->taps.size(); ++i)
            if (system->taps[i] == self)
            {
                system->taps.erase(system->taps.begin() + long(i));
                found = true;
                break;
            }
        // A tap that the system does not list is refused before it is closed or deleted.
        if (!found)
            return FMOD_ERR_INVALID_HANDLE;
    }
    system->CloseInstance(self->instance);
    KitDelete(self);
    return FMOD_OK;
}

// A null clock goes back to the steady clock. On a running system clockStart is moved so that
// elapsed time matches what is already mixed: at 48000 Hz with a DSP clock of 48000, a new clock
// that reads 10 s gives a clockStart of 9 s, and update sees 1 s elapsed. Without this, a jump
// between the two origins would ask for a huge batch of blocks or for none.
FMOD_RESULT System::setOutputClock(FMOD_OUTPUT_CLOCK clock, void* userdata)
{
    KIT_CALL(Impl(this), "System::setOutputClock", clock, userdata);
    SystemImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->lock);
    self->clock = clock;
    self->clockUserData = userdata;
    // Blocks already mixed stay mixed: the new clock takes over from the current DSP clock.
    if (self->initialised)
        self->clockStart = self->ClockSeconds() - double(self->dspClock) / double(self->sampleRate);
    return FMOD_OK;
}

// ---- Format ----

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    KIT_CALL(Impl(this), "System::setSoftwareChannels", numsoftwarechannels);
    SystemImpl* self = Impl(this);
    if (self->initialised || numsoftwarechannels < 0 || numsoftwarechannels > kMaxChannelSlots)
        return FMOD_ERR_INVALID_PARAM;
    self->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                      FMOD_DSP_RESAMPLER resamplemethod)
{
    KIT_CALL(Impl(this), "System::setSoftwareFormat", samplerate, format, numoutputchannels, maxinputchannels, resamplemethod);
    SystemImpl* self = Impl(this);
    // Zero is allowed for both channel counts: OutputChannels turns an output count of 0 into 2 in
    // raw mode, and an input limit of 0 is stored as 8. Nothing is stored unless every argument
    // passes.
    if (self->initialised || samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 8 ||
        maxinputchannels < 0 || maxinputchannels > 8)
        return FMOD_ERR_INVALID_PARAM;
    self->sampleRate = samplerate;
    self->format = format;
    self->softwareOutputChannels = numoutputchannels;
    self->maxInputChannels = maxinputchannels == 0 ? 8 : maxinputchannels;
    self->resampler = resamplemethod;
    return FMOD_OK;
}

// Reports how the mixer works, not what setSoftwareFormat was given: the format is always float at
// 32 bits, the resampler always linear, and the channel count the resolved one. Each pointer may
// be null.
FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                      FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    KIT_CALL(Impl(this), "System::getSoftwareFormat", samplerate, format, numoutputchannels, maxinputchannels, resamplemethod, bits);
    SystemImpl* self = Impl(this);
    if (samplerate != nullptr)
        *samplerate = self->sampleRate;
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels != nullptr)
        *numoutputchannels = self->OutputChannels();
    if (maxinputchannels != nullptr)
        *maxinputchannels = self->maxInputChannels;
    if (resamplemethod != nullptr)
        *resamplemethod = FMOD_DSP_RESAMPLER_LINEAR;
    if (bits != nullptr)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KIT_CALL(Impl(this), "System::setDSPBufferSize", bufferlength, numbuffers);
    SystemImpl* self = Impl(this);
    // Both values are fixed while running, since drivers are opened with them, generator buffers
    // are sized by the block length and update counts time in whole blocks. At 48000 Hz a length
    // of 1024 makes a block of about 21.3 ms.
    if (self->initialised || bufferlength < 16 || bufferlength > 16384 || numbuffers < 1 || numbuffers > 64)
        return FMOD_ERR_INVALID_PARAM;
    self->blockLength = bufferlength;
    self->blockCount = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    KIT_CALL(Impl(this), "System::getDSPBufferSize", bufferlength, numbuffers);
    SystemImpl* self = Impl(this);
    if (bufferlength != nullptr)
        *bufferlength = self->blockLength;
    if (numbuffers != nullptr)
        *numbuffers = self->blockCount;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    KIT_CALL(Impl(this), "System::setSpeakerMode", speakermode);
    SystemImpl* self = Impl(this);
    if (self->initialised || speakermode < FMOD_SPEAKERMODE_RAW || speakermode > FMOD_SPEAKERMODE_STEREO_MATRIX)
        return FMOD_ERR_INVALID_PARAM;
    self->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    KIT_CALL(Impl(this), "System::setStreamBufferSize", filebuffersize, filebuffersizetype);
    SystemImpl* self = Impl(this);
    // This may also be called while the system runs. A size of 0 is refused, as is a unit other
    // than the four listed.
    if (filebuffersize == 0 || (filebuffersizetype != FMOD_TIMEUNIT_MS && filebuffersizetype != FMOD_TIMEUNIT_PCM &&
                                filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES))
        return FMOD_ERR_INVALID_PARAM;
    self->streamBufferSize = filebuffersize;
    self->streamBufferUnit = filebuffersizetype;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                                  FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign)
{
    KIT_CALL(Impl(this), "System::setFileSystem", useropen, userclose, userread, userseek, userasyncread, userasynccancel, blockalign);
    (void)blockalign; // every read is whole: there is no block to align
    SystemImpl* self = Impl(this);
    if (userasyncread != nullptr || userasynccancel != nullptr)
        return FMOD_ERR_UNSUPPORTED;
    // The four callbacks work as a set: all of them replace the current ones and all null clears
    // them. A partial set is refused, so open and read cannot come from different owners.
    const bool all = useropen && userclose && userread && userseek;
    const bool none = !useropen && !userclose && !userread && !userseek;
    if (!all && !none)
        return FMOD_ERR_INVALID_PARAM;
    // The lock covers all four stores, so code that takes it does not see half of the old set and
    // half of the new.
    std::lock_guard<std::mutex> held(self->lock);
    self->fileOpen = useropen;
    self->fileClose = userclose;
    self->fileRead = userread;
    self->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KIT_CALL(Impl(this), "System::setCallback", callback);
    Impl(this)->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KIT_CALL(Impl(this), "System::set3DRolloffCallback", callback);
    Impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KIT_CALL(Impl(this), "System::set3DSettings", dopplerscale, distancefactor, rolloffscale);
    // Everything is checked before the first store, so a refused call changes nothing. The
    // distance factor must also be above zero.
    if (!Finite(dopplerscale) || !Finite(distancefactor) || !Finite(rolloffscale) || distancefactor <= 0)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* self = Impl(this);
    self->dopplerScale = dopplerscale;
    self->distanceFactor = distancefactor;
    self->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                            const FMOD_VECTOR* up)
{
    KIT_CALL(Impl(this), "System::set3DListenerAttributes", listener, pos, vel, forward, up);
    if (listener < 0 || listener >= 4)
        return FMOD_ERR_INVALID_PARAM;
    // A null vector means that the caller leaves that value as it is. The others must be finite in
    // all three parts, and all are checked before any is stored.
    for (const FMOD_VECTOR* v : {pos, vel, forward, up})
        if (v != nullptr && (!Finite(v->x) || !Finite(v->y) || !Finite(v->z)))
            return FMOD_ERR_INVALID_PARAM;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->lock);
    if (pos != nullptr)
        self->listener[listener] = *pos;
    // Positions are kept for each of the four listeners, but velocity and orientation only for
    // listener 0. For the other three those arguments are checked and then dropped.
    if (listener == 0)
    {
        if (vel != nullptr)
            self->listenerVelocity = *vel;
        if (forward != nullptr)
            self->listenerForward = *forward;
        if (up != nullptr)
            self->listenerUp = *up;
    }
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    KIT_CALL(Impl(this), "System::getVersion", version);
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *version = kKitVersion;
    return FMOD_OK;
}

// ---- Start, run, stop ----

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata)
{
    KIT_CALL(Impl(this), "System::init", maxchannels, flags, extradriverdata);
    (void)flags;
    (void)extradriverdata; // the extra driver data of other platforms' outputs
    SystemImpl* self = Impl(this);
    if (self->initialised || maxchannels < 1 || maxchannels > kMaxChannelSlots)
        return FMOD_ERR_INVALID_PARAM;
    // The choice is resolved once, while `initialised` is still false, and stored in runningOutput
    // further down. From then on EffectiveOutput returns that stored value.
    const FMOD_OUTPUTTYPE running = self->EffectiveOutput();
    OutputInstance* output = running == FMOD_OUTPUTTYPE_DEVICE ? nullptr : self->SystemOutputInstance();
    if (running == FMOD_OUTPUTTYPE_DEVICE)
    {
        // All that can be refused without opening the device is tested here, before any state
        // changes. The device itself is opened at the very end.
        int drivers = 0;
        if (self->OutputDriverCount(&drivers) != FMOD_OK || drivers < 1 || self->driver >= drivers ||
            self->CheckDriverFormat(self->driver) != FMOD_OK)
            return FMOD_ERR_OUTPUT_INIT;
    }
    if (output != nullptr)
    {
        int drivers = 0;
        // A registered output needs at least one driver. It is opened before the buffers and
        // channels are made, because a driver that refuses should stop the start early.
        if (self->OutputDriverCount(&drivers) != FMOD_OK || drivers < 1)
            return FMOD_ERR_OUTPUT_INIT;
        if (self->InitInstance(*output) != FMOD_OK)
            return FMOD_ERR_OUTPUT_INIT;
    }
    {
        std::lock_guard<std::mutex> held(self->lock);
        for (DSPImpl* unit : self->units)
            if (!self->SizeBuffers(unit))
                return FMOD_ERR_MEMORY;
        // The pool only grows. After a run with 64 channels, a start with 32 keeps all 64, and
        // channel objects from an earlier run are used again. Their mixing units are made later,
        // on a slot's first play.
        while (int(self->channelPool.size()) < maxchannels)
        {
            ChannelImpl* channel = KitNew<ChannelImpl>();
            if (channel == nullptr)
                return FMOD_ERR_MEMORY;
            channel->system = self;
            self->channelPool.push_back(channel);
        }
        // Clock and start time are set together, so that block 0 is due from this moment.
        self->dspClock = 0;
        self->clockStart = self->ClockSeconds();
    }
    // Taps made before the start are opened here, since createOutputTap opens them itself only on
    // a running system.
    for (OutputTapImpl* tap : self->taps)
        self->InitInstance(tap->instance);
    // The mixer thread does not exist yet, so these counters need no lock here.
    self->blocksAsked = self->blocksMixed = 0;
    self->runningOutput = running;
    self->initialised = true;
    if (running == FMOD_OUTPUTTYPE_DEVICE)
    {
        // The device's own thread mixes from here on.
        if (self->device->Open(self->driver) != FMOD_OK)
        {
            // The device refused after the system was marked as running, so that mark and the
            // opened taps are taken back.
            self->initialised = false;
            for (OutputTapImpl* tap : self->taps)
                self->CloseInstance(tap->instance);
            return FMOD_ERR_OUTPUT_INIT;
        }
        return FMOD_OK;
    }
    // The silent output and registered outputs have no clocked thread of their own: update asks
    // for their blocks and this thread mixes them.
    self->StartMixer();
    return FMOD_OK;
}

// Stops in reverse order: channels, then the threads that mix, then the outputs those threads may
// write to. On a stopped system it does nothing and succeeds. Sounds, groups and units survive for
// the next init.
FMOD_RESULT System::close()
{
    KIT_CALL(Impl(this), "System::close");
    SystemImpl* self = Impl(this);
    if (!self->initialised)
        return FMOD_OK;
    // The lock is not held here, as at every other call of EndChannel in the system's code,
    // because an end callback may call back into the system.
    for (ChannelImpl* channel : self->channelPool)
        if (channel->inUse)
            self->EndChannel(channel);
    // Outputs and taps may be closed only after mixing has stopped, since a block in progress
    // could still deliver to them.
    self->StopMixer();
    if (self->device != nullptr)
        self->device->Close();
    self->initialised = false;
    if (OutputInstance* output = self->SystemOutputInstance())
        self->CloseInstance(*output);
    // A tap lives for one run of the output: the next start registers its own.
    for (OutputTapImpl* tap : self->taps)
    {
        self->CloseInstance(tap->instance);
        KitDelete(tap);
    }
    self->taps.clear();
    return FMOD_OK;
}

// The system pointer and every object the system still owns are dead after this call.
FMOD_RESULT System::release()
{
    KIT_CALL(Impl(this), "System::release");
    close();
    KitDelete(Impl(this));
    return FMOD_OK;
}

void SystemImpl::StartMixer()
{
    // A mixer from an earlier run has left this flag set. It is cleared before the new thread
    // starts, which would otherwise leave at once.
    mixerQuit = false;
    mixer = std::thread([this] {
        // Named by itself before its first block: a thread starts with its creator's name.
        pthread_setname_np(pthread_self(), "ZelkoAudioMixer");
        MixerThread();
    });
}

// Returns once the mixer thread has ended. It does nothing harmful when no thread was started, as
// with the device output.
void SystemImpl::StopMixer()
{
    {
        // The flag changes under jobLock. Otherwise the mixer could test it, find it clear, miss
        // the notification and then sleep for good, and the join would never return.
        std::lock_guard<std::mutex> held(jobLock);
        mixerQuit = true;
    }
    jobReady.notify_all();
    if (mixer.joinable())
        mixer.join();
}

namespace
{
// The most blocks one update may ask for and still spin while they are mixed.
constexpr uint64_t kShortMixBatch = 4;

// The hand-off between update and the mixer happens once a frame: a waiting side first yields for
// a moment before it sleeps, so that back-to-back frames do not pay a wake-up each.
template<class Ready>
void YieldThenWait(std::unique_lock<std::mutex>& held, std::condition_variable& condition, std::chrono::microseconds spin, Ready ready)
{
    // The caller holds the lock, and `ready` is only ever evaluated with it held. The deadline
    // covers the yielding phase only; the sleep after it has no time limit.
    const auto until = std::chrono::steady_clock::now() + spin;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() >= until)
        {
            // The wait tests `ready` again before sleeping and after each wake-up, so a
            // notification sent during the spin is not lost and a spurious one does no harm. With
            // a spin of 0 the code comes here on its first pass.
            condition.wait(held, ready);
            return;
        }
        // The lock is let go around the yield, since the other side needs it to make the condition
        // true.
        held.unlock();
        std::this_thread::yield();
        held.lock();
    }
}
} // namespace

// Waits for a larger block target, mixes up to it and reports back, until StopMixer sets
// mixerQuit. The target blocksAsked belongs to update and the count blocksMixed to this thread;
// both are published under jobLock.
void SystemImpl::MixerThread()
{
    std::unique_lock<std::mutex> held(jobLock);
    for (;;)
    {
        YieldThenWait(held, jobReady, std::chrono::microseconds(200), [this] { return mixerQuit || blocksMixed < blocksAsked; });
        // A stop takes precedence over blocks that are asked for but not begun. A batch that has
        // begun is mixed to its end first.
        if (mixerQuit)
            return;
        // The blocks asked so far are mixed without the lock: taken per block, it met the
        // waiting update's checks and made the mixer sleep and wake in the middle of a batch.
        while (blocksMixed < blocksAsked)
        {
            // A snapshot of the target, because update may change blocksAsked once the lock is
            // released. The enclosing loop then picks up what was added. Reading blocksMixed
            // without the lock works because only this thread writes it while it runs.
            const uint64_t asked = blocksAsked;
            held.unlock();
            for (uint64_t block = blocksMixed; block < asked; ++block)
                MixBlock();
            held.lock();
            // The whole batch is published in one step, so a waiting update sees either none or
            // all of it.
            blocksMixed = asked;
        }
        jobFinished.notify_all();
    }
}

// The program's regular call. It places and ranks the voices first, so that the blocks mixed next
// use fresh positions and ranks, then has the due blocks mixed, and delivers callbacks last, with
// no lock held.
FMOD_RESULT System::update()
{
    KIT_CALL(Impl(this), "System::update");
    SystemImpl* self = Impl(this);
    self->Place3DChannels();
    {
        std::lock_guard<std::mutex> held(self->lock);
        self->RankVoices();
    }
    // The device output mixes on its own thread at its own pace, so no blocks are asked for here.
    if (self->initialised && self->runningOutput != FMOD_OUTPUTTYPE_DEVICE)
    {
        // Every whole block due by the clock since init, mixed on the mixer thread while we wait.
        const double elapsed = self->ClockSeconds() - self->clockStart;
        // Only whole blocks count. With 0.05 s elapsed at 48000 Hz and a length of 1024, 2400 /
        // 1024 is 2.34, so 2 blocks are due in total; if 1 has been asked for already, 1 more is
        // mixed. The remainder is not lost, because the count is always taken from the start.
        const double due = std::floor(elapsed * double(self->sampleRate) / double(self->blockLength));
        std::unique_lock<std::mutex> held(self->jobLock);
        // A clock that reads earlier than its start gives a negative count, which must not be
        // converted to an unsigned number.
        const uint64_t target = due > 0 ? uint64_t(due) : 0;
        // The target only rises. If the clock stands still or runs back, nothing is mixed until it
        // passes the old target again.
        if (target > self->blocksAsked)
        {
            // A frame's block or two is mixed in a moment, worth yielding for; a longer batch (a
            // clock that jumped ahead) is waited for asleep, so that this thread's spinning does not
            // take the processor the mixer runs on from it.
            const bool shortBatch = target - self->blocksMixed <= kShortMixBatch;
            // Set under jobLock, so the mixer cannot miss the new target between its test and its
            // sleep.
            self->blocksAsked = target;
            self->jobReady.notify_all();
            // Returns only when the whole batch is mixed. A step from 5 blocks to 7 yields for up
            // to 2000 microseconds before sleeping; a step from 5 to 50 exceeds the limit of 4 and
            // sleeps at once.
            YieldThenWait(held, self->jobFinished, std::chrono::microseconds(shortBatch ? 2000 : 0),
                          [self] { return self->blocksMixed >= self->blocksAsked; });
        }
    }
    // Channels the mixer ended get their end callback here, on the caller's thread.
    KitVector<ChannelImpl*> ended;
    {
        // The channels are gathered under the lock and ended after it is released, since
        // EndChannel is called without it. The endsDue flag spares the walk over the pool in
        // updates where nothing ended.
        std::lock_guard<std::mutex> held(self->lock);
        if (self->endsDue)
            for (ChannelImpl* channel : self->channelPool)
                if (channel->inUse && channel->ending)
                    ended.push_back(channel);
        self->endsDue = false;
    }
    for (ChannelImpl* channel : ended)
        self->EndChannel(channel);
    // The exchange clears the flag as it reads it, so several changes since the last update make
    // one callback, and a change that arrives during the callback is kept for the next update.
    // Without a callback set, the change is simply dropped.
    if (self->deviceListChanged.exchange(false) && self->systemCallback != nullptr)
        self->systemCallback(reinterpret_cast<FMOD_SYSTEM*>(static_cast<System*>(self)), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                             nullptr);
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KIT_CALL(Impl(this), "System::getDSPClock", hi, lo);
    SystemImpl* self = Impl(this);
    uint64_t clock;
    {
        // The clock is copied under the lock, so both halves come from the same moment. A clock of
        // 0x100000005 is returned as hi 1 and lo 5.
        std::lock_guard<std::mutex> held(self->lock);
        clock = self->dspClock;
    }
    if (hi != nullptr)
        *hi = unsigned(clock >> 32);
    if (lo != nullptr)
        *lo = unsigned(clock & 0xFFFFFFFFu);
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    KIT_CALL(Impl(this), "System::getMasterChannelGroup", channelgroup);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = Impl(this)->masterGroup;
    return FMOD_OK;
}

// ---- Objects ----

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    // Opens a sound before returning, or queues it when the mode is non-blocking. Once the result
    // pointer has been cleared, a failure on either path leaves it null.
    KIT_CALL(Impl(this), "System::createSound", name_or_data, mode, exinfo, sound);
    SystemImpl* self = Impl(this);
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    // The caller states the size of the struct it filled in. Any other size means a different
    // layout, whose fields must not be read.
    if (exinfo != nullptr && exinfo->cbsize != int(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* made = KitNew<SoundImpl>();
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    made->system = self;
    // From here OpenLater owns the new sound and deletes it itself if it fails.
    if ((mode & FMOD_NONBLOCKING) != 0)
        return self->OpenLater(name_or_data, mode, exinfo, made, sound);
    const FMOD_RESULT result = OpenSound(self, name_or_data, mode, exinfo, made);
    if (result != FMOD_OK)
    {
        // A failed open may have left data behind, so that is discarded before the sound itself is
        // deleted.
        DiscardSoundData(made);
        KitDelete(made);
        return result;
    }
    {
        // A sub-sound is listed as an object of its own, since the destructor frees sounds by
        // walking this list and not through their parents.
        std::lock_guard<std::mutex> held(self->lock);
        self->sounds.push_back(made);
        if (made->subSound != nullptr)
            self->sounds.push_back(made->subSound);
    }
    *sound = made;
    return FMOD_OK;
}

// The sound exists at once, opening (state 1), and the loader opens it as createSound would.
FMOD_RESULT SystemImpl::OpenLater(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* made, Sound** sound)
{
    // The name has to be copied for later, so a null one is refused here rather than by the
    // loader.
    if (name == nullptr)
    {
        KitDelete(made);
        return FMOD_ERR_INVALID_PARAM;
    }
    // The loader reads the name and the info struct after this call has returned, when the
    // caller's copies may be gone. The info is copied as a plain struct, so anything its pointers
    // refer to must live until the sound has opened.
    made->pendingName.assign(name, name + strlen(name) + 1);
    made->pendingHasInfo = exinfo != nullptr;
    if (exinfo != nullptr)
        made->pendingInfo = *exinfo;
    made->mode = mode;
    made->userData.store(exinfo != nullptr ? exinfo->userdata : nullptr);
    // The state is set before the sound is queued, because the loader may start on it at once.
    made->openState.store(1);
    if (loader == nullptr)
        loader = KitNew<SoundLoader>(this);
    {
        // The sound is listed before it is queued, so it already belongs to the system when the
        // loader gets it. If queueing fails, the entry is taken out again below.
        std::lock_guard<std::mutex> held(lock);
        sounds.push_back(made);
    }
    if (loader == nullptr || !loader->Queue(made))
    {
        std::lock_guard<std::mutex> held(lock);
        sounds.erase(std::find(sounds.begin(), sounds.end(), made));
        KitDelete(made);
        return FMOD_ERR_MEMORY;
    }
    *sound = made;
    return FMOD_OK;
}

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    KIT_CALL(Impl(this), "System::createDSP", description, dsp);
    SystemImpl* self = Impl(this);
    // A description that claims parameters must bring the array that describes them.
    if (description == nullptr || dsp == nullptr || description->numparameters < 0 ||
        (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    for (int i = 0; i < description->numparameters; ++i)
    {
        const FMOD_DSP_PARAMETERDESC& p = description->paramdesc[i];
        // The limits and the default must be finite, and the range must not be reversed. All
        // parameters are checked before a unit is made, so a refusal has nothing to undo.
        if (!Finite(p.min) || !Finite(p.max) || !Finite(p.defaultval) || p.min > p.max)
            return FMOD_ERR_INVALID_PARAM;
    }
    DSPImpl* unit;
    {
        // There is no wait for the block in progress, unlike in createChannelGroup: the new unit
        // is not connected to anything yet.
        std::unique_lock<std::mutex> held(self->lock);
        unit = self->NewUnit(UnitKind::Custom);
        if (unit == nullptr)
            return FMOD_ERR_MEMORY;
        unit->description = *description;
        // The name is a fixed array that the caller may have filled to its last byte, so the
        // terminator is forced.
        unit->description.name[sizeof(unit->description.name) - 1] = 0;
        unit->description.paramdesc = nullptr; // the caller's array may go; the values are kept below
        unit->parameters.resize(size_t(description->numparameters));
        for (int i = 0; i < description->numparameters; ++i)
            unit->parameters[size_t(i)] = description->paramdesc[i].defaultval;
        unit->userData.store(description->userdata);
    }
    // The ranges are kept apart from the caller's array, for setParameter's checks.
    unit->description.paramdesc = nullptr;
    if (description->numparameters > 0)
    {
        // The unit gets its own copy of the parameter table. Until it exists, paramdesc is null,
        // so freeing the unit on the error path does not touch the caller's array.
        void* memory = KitAllocate(sizeof(FMOD_DSP_PARAMETERDESC) * size_t(description->numparameters), FMOD_MEMORY_GENERAL, "parameters");
        if (memory == nullptr)
        {
            std::unique_lock<std::mutex> held(self->lock);
            self->FreeUnit(unit);
            return FMOD_ERR_MEMORY;
        }
        memcpy(memory, description->paramdesc, sizeof(FMOD_DSP_PARAMETERDESC) * size_t(description->numparameters));
        unit->description.paramdesc = static_cast<FMOD_DSP_PARAMETERDESC*>(memory);
    }
    // The unit's own create callback runs last, when the values and ranges are in place, and
    // without the lock. If it fails, the unit is freed, its error goes to the caller and no unit
    // is handed out.
    if (unit->description.create != nullptr)
    {
        const FMOD_RESULT result = unit->description.create(&unit->state);
        if (result != FMOD_OK)
        {
            std::unique_lock<std::mutex> held(self->lock);
            self->FreeUnit(unit);
            return result;
        }
    }
    *dsp = unit;
    return FMOD_OK;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    KIT_CALL(Impl(this), "System::createDSPByType", type, dsp);
    SystemImpl* self = Impl(this);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The mixer unit is the only built-in type on offer. Other effects have to come in through
    // createDSP.
    if (type != FMOD_DSP_TYPE_MIXER)
        return FMOD_ERR_UNSUPPORTED;
    std::lock_guard<std::mutex> held(self->lock);
    DSPImpl* unit = self->NewUnit(UnitKind::Mixer);
    if (unit == nullptr)
        return FMOD_ERR_MEMORY;
    strcpy(unit->description.name, "Zelko mixer unit");
    *dsp = unit;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    KIT_CALL(Impl(this), "System::createChannelGroup", name, channelgroup);
    SystemImpl* self = Impl(this);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> held(self->lock);
    // Attaching a group changes the graph that a block walks, so the change has to wait until no
    // block is in progress.
    self->WaitForBlock(held);
    ChannelGroupImpl* group = self->NewGroup(name == nullptr ? "" : name, false);
    if (group == nullptr)
        return FMOD_ERR_MEMORY;
    // A new group always starts under the master group. A null name was taken as an empty one.
    self->AttachGroup(group, self->masterGroup);
    *channelgroup = group;
    return FMOD_OK;
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    KIT_CALL(Impl(this), "System::createReverb", reverb);
    SystemImpl* self = Impl(this);
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* made = KitNew<ReverbImpl>();
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    made->system = self;
    std::lock_guard<std::mutex> held(self->lock);
    self->reverbs.push_back(made);
    *reverb = made;
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    KIT_CALL(Impl(this), "System::playSound", channelid, sound, paused, channel);
    // The program cannot choose a channel by number: only the request for a free one is accepted.
    if (sound == nullptr || channel == nullptr || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    // A sound from a non-blocking open may not have its data yet.
    if (!Impl(sound)->Ready())
        return FMOD_ERR_NOTREADY;
    ChannelImpl* started = nullptr;
    const FMOD_RESULT result = Impl(this)->StartChannel(Impl(sound), nullptr, paused, &started);
    if (result == FMOD_OK)
        *channel = started;
    return result;
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    KIT_CALL(Impl(this), "System::playDSP", channelid, dsp, paused, channel);
    // Units that the system made for its own graph cannot be played as a source.
    if (dsp == nullptr || channel == nullptr || channelid != FMOD_CHANNEL_FREE || Impl(dsp)->Internal())
        return FMOD_ERR_INVALID_PARAM;
    // A unit that names no channel count (a filter's description leaves it 0) plays in the
    // output's.
    const int channels = Impl(dsp)->description.channels;
    // The read callback produces the audio here, so a unit without one has nothing to play. Up to
    // 8 channels are accepted.
    if (channels < 0 || channels > 8 || Impl(dsp)->description.read == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ChannelImpl* started = nullptr;
    const FMOD_RESULT result = Impl(this)->StartChannel(nullptr, Impl(dsp), paused, &started);
    if (result == FMOD_OK)
        *channel = started;
    return result;
}

// The common path of playSound and playDSP: exactly one of `played` and `generator` is set. It
// finds or frees a slot, prepares everything that can fail, then resets the slot and attaches it
// under the lock. The caller's pointer is written only on success.
FMOD_RESULT SystemImpl::StartChannel(SoundImpl* played, DSPImpl* generator, bool paused, ChannelImpl** started)
{
    if (!initialised)
        return FMOD_ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> held(lock);
    WaitForBlock(held);
    ChannelImpl* slot = nullptr;
    // At most two passes: the first looks for a free slot and, finding none, ends a less important
    // channel; the second looks again. There is no third try if the freed slot has gone to someone
    // else.
    for (int attempt = 0; attempt < 2 && slot == nullptr; ++attempt)
    {
        // Among the free slots the one with the lowest freedAt wins: with free slots at 3 and 9,
        // the one at 3 is taken.
        for (ChannelImpl* candidate : channelPool)
            if (!candidate->inUse && (slot == nullptr || candidate->freedAt < slot->freedAt))
                slot = candidate;
        if (slot != nullptr || attempt == 1)
            break;
        // Every channel is taken: the new one (priority 128) takes the place of a less important one.
        ChannelImpl* victim = StealCandidate(128);
        if (victim == nullptr)
            break;
        // The lock must be released for EndChannel, and the pool may change meanwhile. That is why
        // the victim's slot is not used directly but searched for again.
        held.unlock();
        EndChannel(victim);
        held.lock();
        WaitForBlock(held);
    }
    if (slot == nullptr)
        return FMOD_ERR_CHANNEL_ALLOC;
    if (played != nullptr && played->stream != nullptr)
    {
        // One channel plays a stream at a time: a second play starts it again.
        ChannelImpl* previous = nullptr;
        // Streams are compared, not sounds, because the sub-sounds of a bank share their bank's
        // stream.
        for (ChannelImpl* candidate : channelPool)
            if (candidate->inUse && candidate->sound != nullptr && candidate->sound->stream == played->stream)
                previous = candidate;
        if (previous != nullptr)
        {
            // The chosen slot is not marked as in use yet, so with the lock released another play
            // can take it. It is tested again once the lock is back.
            held.unlock();
            EndChannel(previous);
            held.lock();
            WaitForBlock(held);
            if (slot->inUse)
                return FMOD_ERR_CHANNEL_ALLOC; // taken by an end callback's play meanwhile
        }
    }
    // The two units of a slot are made on its first play and stay with it for later ones, with the
    // source feeding the head.
    if (slot->head == nullptr)
    {
        slot->head = NewUnit(UnitKind::ChannelHead);
        slot->source = NewUnit(UnitKind::ChannelSource);
        if (slot->head == nullptr || slot->source == nullptr)
            return FMOD_ERR_MEMORY;
        slot->head->channel = slot->source->channel = slot;
        Connect(slot->source, slot->head);
    }
    // This buffer and the decoder below are obtained before the slot is marked as in use, so a
    // failure leaves the slot free for the next play.
    if (generator != nullptr && !slot->generated.Resize(size_t(blockLength) * 16))
        return FMOD_ERR_MEMORY;
    SoundStream* decoder = nullptr;
    if (played != nullptr && played->encoded != nullptr)
    {
        // A compressed sample: this channel decodes its own copy as it plays.
        decoder = SoundStream::OpenCompressed(this, played);
        if (decoder == nullptr)
            return FMOD_ERR_MEMORY;
    }
    // A fresh channel: the sound's own rate (a unit's: the mixer's), volume 1, pan 0, priority
    // 128, no delays, the master group.
    slot->inUse = true;
    slot->ending = false;
    // The serial rises with every start, so it gives the order in which channels began.
    slot->startedAt = ++startSerial;
    slot->sound = played;
    // Counts the started channels whose sound is 3D, so every end of such a channel has to be
    // matched by a decrease.
    if (played != nullptr && (played->mode & FMOD_3D) != 0)
        ++channels3D;
    slot->decoder = decoder;
    slot->generator = generator;
    slot->callback = nullptr;
    slot->userData.store(nullptr);
    slot->priority = 128;
    slot->spread = 0;
    slot->reverb = FMOD_REVERB_CHANNELPROPERTIES{};
    // Resets all mixing parameters at once, so nothing from the slot's last play carries over. The
    // lines that follow set only what differs from the defaults.
    slot->parameters = ChannelParameters();
    slot->parameters.paused = paused;
    slot->parameters.frequency = played != nullptr ? played->data.frequency : float(sampleRate);
    slot->parameters.loop = played != nullptr && (played->mode & FMOD_LOOP_NORMAL) != 0;
    slot->parameters.panLevel = played != nullptr && (played->mode & FMOD_3D) != 0 ? 1.0f : 0.0f; // 3D channels start placed
    // Asks for a start from position 0, since the slot may still hold the place where its last
    // play stopped.
    slot->positionRequested = true;
    slot->requestedPosition = 0;
    slot->reportedPosition = 0;
    slot->mixedBefore = false; // a fresh play starts on its own gains, unramped
    slot->head->active = slot->source->active = true;
    slot->head->bypass = slot->source->bypass = false;
    // The slot's connections are used again as well, so levels changed during an earlier play go
    // back to full.
    for (DSPConnectionImpl* connection : slot->head->inputs)
        connection->mix = 1.0f;
    // Attached last and still under the lock, so a block cannot meet a half-prepared channel. The
    // caller may move it to another group afterwards.
    AttachChannel(slot, masterGroup);
    *started = slot;
    return FMOD_OK;
}
} // namespace audiokit
