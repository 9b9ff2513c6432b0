#pragma once
// The kit's objects behind the facade classes of AudioKit.h, shared by the kit's sources only.
//
// Ownership: the system owns every object made from it (sounds, units, groups, channel slots,
// reverbs, taps) and frees what is left at release. Threading: fields marked "main" are written
// by calls under the system's state lock; fields marked "mix" belong to the mixer thread, which
// copies the main fields into them under the lock at each block's start; graph links (inputs,
// outputs, group and channel lists) change only under the lock and only between blocks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{
class KitCallObserver;
class DeviceOutput;
class SoundLoader;
class VorbisDecoder;

// ---- Memory: every allocation through the hooks, with its type bits ----

void* KitAllocate(size_t size, FMOD_MEMORY_TYPE type, const char* source);
void KitFree(void* pointer, FMOD_MEMORY_TYPE type, const char* source);
// For the kit's small bookkeeping containers: a hook refusing a few bytes leaves the kit no way
// on, so it stops the program with a message (sample data and buffers use KitAllocate and answer
// FMOD_ERR_MEMORY instead).
void* KitAllocateOrDie(size_t size, FMOD_MEMORY_TYPE type);

template<class T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_GENERAL>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() = default;
    template<class U>
    KitAllocator(const KitAllocator<U, Type>&) {}
    T* allocate(size_t count)
    {
        return static_cast<T*>(KitAllocateOrDie(count * sizeof(T), Type));
    }
    void deallocate(T* pointer, size_t) { KitFree(pointer, Type, "container"); }
    template<class U>
    struct rebind
    {
        typedef KitAllocator<U, Type> other;
    };
    bool operator==(const KitAllocator&) const { return true; }
    bool operator!=(const KitAllocator&) const { return false; }
};

template<class T>
using KitVector = std::vector<T, KitAllocator<T> >;

template<class T, class... Args>
T* KitNew(Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), FMOD_MEMORY_GENERAL, "object");
    return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}

template<class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, FMOD_MEMORY_GENERAL, "object");
}

// A float buffer of the mixer (DSP buffer memory).
struct KitBuffer
{
    float* data = nullptr;
    size_t count = 0;
    bool Resize(size_t floats);
    void Free();
    ~KitBuffer() { Free(); }
};

struct SystemImpl;
struct DSPImpl;
struct ChannelImpl;
struct ChannelGroupImpl;
struct SoundImpl;

// ---- Graph ----

struct DSPConnectionImpl : DSPConnection
{
    DSPImpl* input = nullptr;
    DSPImpl* output = nullptr;
    float mix = 1.0f;    // main
    float mixMix = 1.0f; // mix
};

enum class UnitKind
{
    Custom,        // a program's description
    Mixer,         // createDSPByType(1): passes the sum of its inputs on
    GroupHead,     // a group's volume and mute at its output
    GroupMix,      // sums a group's child groups and channels
    ChannelHead,   // the top of a channel's chain, into its group's mix
    ChannelSource, // a channel's sound, resampled and panned
    Output,        // what the output pulls
};

struct DSPImpl : DSP
{
    SystemImpl* system = nullptr;
    UnitKind kind = UnitKind::Custom;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    KitVector<DSPConnectionImpl*> inputs, outputs;
    KitVector<float> parameters;
    std::atomic<void*> userData{nullptr};
    ChannelGroupImpl* group = nullptr; // of a head or mix unit
    ChannelImpl* channel = nullptr;    // of a channel's head or source
    bool active = true, bypass = false; // main
    bool mixActive = true, mixBypass = false;
    float mixGain = 1.0f; // mix: a group head's volume, 0 when muted
    uint64_t processedBlock = ~uint64_t(0);
    KitBuffer buffer, inBuffer; // mix
    const float* result = nullptr; // mix: the block's output (its buffer, or a sole input's)
    // A group's mix unit: the faded ends of channels stopped since the last block, added to the
    // sum of block stopTailBlock only (made lazily: most units never carry one).
    KitBuffer stopTail;
    uint64_t stopTailBlock = 0;
    bool stopTailPending = false;

    bool Internal() const { return kind != UnitKind::Custom && kind != UnitKind::Mixer; }
};

// ---- Sounds ----

// The file calls a sound is opened with: the extended info's, else the system's, else stdio.
struct FileHooks
{
    FMOD_FILE_OPENCALLBACK open;
    FMOD_FILE_CLOSECALLBACK close;
    FMOD_FILE_READCALLBACK read;
    FMOD_FILE_SEEKCALLBACK seek;
};
FileHooks SoundFileHooks(SystemImpl* system, const FMOD_CREATESOUNDEXINFO* exinfo);
// The bytes of the file a sound is: fileoffset and length of the extended info (length 0: to the
// end), checked against the file's size; FMOD_ERR_FILE_BAD for a range outside it.
FMOD_RESULT SoundRange(unsigned int fileSize, const FMOD_CREATESOUNDEXINFO* exinfo, uint64_t& offset, uint64_t& length);

struct SoundData
{
    float* samples = nullptr; // frames x channels, interleaved (sample memory)
    uint32_t frames = 0;
    int channels = 0;
    float frequency = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    uint64_t rawBytes = 0;
};

class SoundStream;

struct SoundImpl : Sound
{
    SystemImpl* system = nullptr;
    SoundImpl* parent = nullptr;   // of a bank's sub-sound
    SoundImpl* subSound = nullptr; // of a bank
    SoundData data;                // a sub-sound shares its bank's samples
    bool ownsSamples = false;
    FMOD_MODE mode = 0;
    uint32_t loopStart = 0, loopEnd = 0; // main; inclusive PCM frames
    std::atomic<void*> userData{nullptr};
    // A non-blocking open: 1 while the loader has it, then 0 (ready) or 2 (failed, openResult);
    // the loader's input is kept here until then.
    std::atomic<int> openState{0};
    std::atomic<bool> cancelOpen{false};
    FMOD_RESULT openResult = FMOD_OK;
    KitVector<char> pendingName;
    FMOD_CREATESOUNDEXINFO pendingInfo{};
    bool pendingHasInfo = false;

    bool Ready() const { return openState.load(std::memory_order_acquire) == 0; }

    SoundStream* stream = nullptr; // of a stream or user sound: its frames come while it plays
    // A compressed Vorbis sample keeps its Ogg stream (sample memory); each channel playing it
    // decodes its own copy as it plays. A sub-sound shares its bank's.
    const uint8_t* encoded = nullptr;
    uint64_t encodedSize = 0;
    bool ownsEncoded = false;

    bool Compressed() const { return (mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0; }
};

// ---- Channels ----

// What the voice ranking reads comes first, so that a ranking of many channels reads few lines.
struct ChannelParameters
{
    bool paused = true;
    bool mute = false;
    bool loop = false;
    bool isVirtual = false; // ranked out of the real voices: silent, its position advancing
    float volume = 1.0f;
    // 3D placement: the level L mixes the 2D pan with the positional one, and the gain takes
    // 1 - L + L x the rolloff answer (both worked out in update from the listener).
    float gain3D = 1.0f;
    float panLevel = 0.0f;
    float pan3D = 0.0f;
    float frequency = 0;
    float pan = 0;
    uint64_t delays[4] = {0, 0, 0, 0}; // by FMOD_DELAYTYPE; 0 is none
    uint32_t loopStart = 0, loopEnd = 0;
    float pitch = 1.0f; // the product of the group pitches above
};

// The fields every update reads of every channel (the voice ranking's) come first.
struct ChannelImpl : Channel
{
    SystemImpl* system = nullptr;
    bool inUse = false;
    bool ending = false;   // the mixer (or stop) ended it; the end callback is due
    int priority = 128;
    uint64_t startedAt = 0; // start order, the last key of the voice ranking
    SoundImpl* sound = nullptr;
    ChannelGroupImpl* group = nullptr;
    ChannelParameters parameters; // main
    float audibility = 0;   // of the last steal
    uint64_t freedAt = 0;  // the order slots are reused in
    SoundStream* decoder = nullptr; // of a compressed sample: this channel's own decoding
    DSPImpl* generator = nullptr; // a unit played as the channel's source, at the mixer rate
    KitBuffer generated;          // mix: its silent input and its block, in its own channel count
    DSPImpl* head = nullptr;
    DSPImpl* source = nullptr;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    std::atomic<void*> userData{nullptr};
    float spread = 0, minDistance = 1, maxDistance = 10000;
    float coneInside = 360, coneOutside = 360, coneVolume = 1;
    FMOD_VECTOR position3D{}, velocity3D{}, coneOrientation{0, 0, 1};
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    bool positionRequested = false;
    double requestedPosition = 0;
    double reportedPosition = 0;
    // mix
    ChannelParameters mix;
    double position = 0;
    bool mixEnded = false, mixPausedByDelay = false;
    // The volume and pan gains the last heard block ended on. A change from them is ramped across
    // the next block: a gain held per block would step the wave where a listener or a source
    // moves fast, a click. A channel's first heard block starts on its own gains.
    float mixedVolume = 0, mixedLeft = 1, mixedRight = 1;
    bool mixedBefore = false;
};

// A playing channel in the voice ranking: priority and audibility in one number that orders as
// the two do, copied out of the channel so that the ranking reads it in place (the start order,
// for the ties, is read from the channel).
struct VoiceRank
{
    uint64_t key;
    ChannelImpl* channel;
};

// ---- Groups ----

struct ChannelGroupImpl : ChannelGroup
{
    SystemImpl* system = nullptr;
    KitVector<char> name;
    DSPImpl* head = nullptr;
    DSPImpl* mixUnit = nullptr;
    ChannelGroupImpl* parent = nullptr;
    KitVector<ChannelGroupImpl*> children;
    KitVector<ChannelImpl*> channels;
    float volume = 1.0f, pitch = 1.0f, audibility = 1.0f;
    bool mute = false;
    bool master = false;
    float rankFactor = 1.0f; // main: volume x audibility factor (0 when muted), as of the last ranking
};

struct ReverbImpl : Reverb
{
    SystemImpl* system = nullptr;
    FMOD_VECTOR position{};
    float minDistance = 0, maxDistance = 0;
    FMOD_REVERB_PROPERTIES properties{};
    bool active = true;
};

// ---- Outputs ----

// A registered output as it runs: its state first, so a callback's state finds the instance.
struct OutputInstance
{
    FMOD_OUTPUT_STATE state{};
    SystemImpl* system = nullptr;
    const FMOD_OUTPUT_DESCRIPTION* description = nullptr;
    bool initialised = false;
};

struct RegisteredOutput
{
    FMOD_OUTPUT_DESCRIPTION description{};
    KitVector<char> name;
    unsigned int handle = 0;
};

struct OutputTapImpl : OutputTap
{
    OutputInstance instance;
    int id = 0;
};

// ---- System ----

struct SystemImpl : System
{
    SystemImpl();
    ~SystemImpl();

    // Waits, under the state lock, until no block is being mixed.
    void WaitForBlock(std::unique_lock<std::mutex>& lock);

    // Graph links, under the lock between blocks.
    DSPConnectionImpl* Connect(DSPImpl* input, DSPImpl* output, size_t at = size_t(-1));
    void Disconnect(DSPConnectionImpl* connection);
    void DisconnectAll(DSPImpl* unit, bool inputs, bool outputs);
    void RemoveUnit(DSPImpl* unit); // out of the graph, its inputs joined to its outputs
    bool Reaches(DSPImpl* from, DSPImpl* target) const; // target is among from's inputs, at any depth
    DSPImpl* NewUnit(UnitKind kind);
    void FreeUnit(DSPImpl* unit);
    bool SizeBuffers(DSPImpl* unit);
    ChannelGroupImpl* NewGroup(const char* name, bool master);
    void InsertBelowHead(DSPImpl* head, DSPImpl* dsp, DSPConnectionImpl** connection);
    void AttachChannel(ChannelImpl* channel, ChannelGroupImpl* group);
    void DetachChannel(ChannelImpl* channel);
    void AttachGroup(ChannelGroupImpl* child, ChannelGroupImpl* parent);
    void DetachGroup(ChannelGroupImpl* child);

    // Channels: the end (callback, then the slot is free again).
    FMOD_RESULT StartChannel(SoundImpl* sound, DSPImpl* generator, bool paused, ChannelImpl** started);
    // The decoder that checked a compressed sample's bytes is kept, standing at the first frame,
    // for the play that usually follows: that play takes it in place of opening the stream again
    // (the header and codebook set-up). One at a time, the last sample checked's, so that samples
    // loaded and never played hold no decoder. Keep and Drop take the lock; Take is called with it.
    void KeepSpareDecoder(const uint8_t* bytes, VorbisDecoder* decoder);
    VorbisDecoder* TakeSpareDecoder(const uint8_t* bytes);
    void DropSpareDecoder(const uint8_t* bytes);
    void EndChannel(ChannelImpl* channel);
    void FreeChannelLocked(ChannelImpl* channel);

    // Output.
    int OutputChannels() const;
    FMOD_RESULT OutputDriverCount(int* count);
    FMOD_RESULT CheckDriver(int id); // FMOD_OK when the output has a driver of that number
    OutputInstance* SystemOutputInstance();
    RegisteredOutput* FindRegistered(unsigned int handle);
    FMOD_RESULT InitInstance(OutputInstance& instance);
    void CloseInstance(OutputInstance& instance);
    void StartMixer();
    void StopMixer();
    void MixerThread();
    // The output init runs (or ran) on: a registered one, the silent output or the device.
    FMOD_OUTPUTTYPE EffectiveOutput();
    DeviceOutput* Device(); // made on first use; null when out of memory
    FMOD_RESULT OpenLater(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* made, Sound** sound);
    FMOD_RESULT CheckDriverFormat(int id); // FMOD_ERR_OUTPUT_INIT for a format the kit does not mix
    FMOD_RESULT SwitchDriver(int id);    // while running
    // Mixer side: one block through the graph, delivered to the output and the taps. The block
    // lives in the unit that made it, which the main thread may release as soon as the block is
    // done: a reader that keeps it gives copyTo (blockLength x output channels floats), filled
    // while the block is still in progress.
    const float* MixBlock(float* copyTo = nullptr);
    const float* Process(DSPImpl* unit); // once a block; later pulls get the same block
    const float* Output(DSPImpl* unit);
    void SumInputs(DSPImpl* unit, float* into);
    void RenderChannel(ChannelImpl* channel, float* into, bool accumulate, float mix);
    // Main thread, under the lock with no block being mixed: a channel stopped while it sounds
    // leaves its next kStopFadeFrames frames, faded to zero, in its group's mix unit.
    void KeepStopTail(ChannelImpl* channel);
    static constexpr unsigned kStopFadeFrames = 256;
    // Main thread, under the lock with no block being mixed: from's pending fade, scaled by gain,
    // added to to's (a released group hands its fades on).
    void MoveStopTail(DSPImpl* from, DSPImpl* to, float gain);
    void PrepareStopTail(DSPImpl* unit, size_t count);
    KitBuffer stopScratch; // main, under the lock
    void TakeSnapshot();
    void Place3DChannels(); // main thread, in update: positional pans and rolloff answers
    // Under the lock: the playing channels ranked by priority, audibility and start order; the
    // first softwareChannels are real, the others virtual.
    void RankVoices();
    void RefreshRankFactors();
    float Audibility(const ChannelImpl* channel) const; // the group factors as of the last refresh
    // Under the lock: the least important channel of a priority number above the given one.
    ChannelImpl* StealCandidate(int priority);
    void WriteBack();
    double ClockSeconds();

    std::atomic<KitCallObserver*> observer{nullptr};

    // main
    std::mutex lock;
    std::condition_variable blockDone;
    bool blockInProgress = false;

    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    int sampleRate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    int softwareOutputChannels = 0;
    int maxInputChannels = 8;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    unsigned int blockLength = 1024;
    int blockCount = 4;
    int softwareChannels = 64;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferUnit = FMOD_TIMEUNIT_RAWBYTES;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    FMOD_VECTOR listener[4]{};
    FMOD_VECTOR listenerVelocity{}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    FMOD_OUTPUT_CLOCK clock = nullptr;
    void* clockUserData = nullptr;
    double clockStart = 0;

    bool initialised = false;
    bool deviceAllowed = false;
    FMOD_OUTPUTTYPE runningOutput = FMOD_OUTPUTTYPE_NOSOUND; // while initialised
    DeviceOutput* device = nullptr;
    SoundLoader* loader = nullptr; // made on the first non-blocking open
    VorbisDecoder* spareDecoder = nullptr; // under the lock: see KeepSpareDecoder
    const uint8_t* spareBytes = nullptr;   // the compressed sample bytes it decodes
    KitVector<RegisteredOutput*> registered;
    KitVector<OutputTapImpl*> taps;
    int nextTapId = 1;
    OutputInstance systemOutput;
    std::atomic<bool> deviceListChanged{false};

    KitVector<ChannelImpl*> channelPool;
    int channels3D = 0;   // main, under the lock: channels playing a 3D sound
    bool endsDue = false; // main, under the lock: the mixer ended channels since update last looked
    KitVector<VoiceRank> rankScratch; // main, under the lock: the voice ranking's list
    KitVector<uint64_t> rankHeap;     // main, under the lock: the ranking's lowest keys
    uint64_t freeSerial = 0;
    uint64_t startSerial = 0;
    KitVector<ChannelGroupImpl*> groups;
    KitVector<DSPImpl*> units;
    // Every unit but the channel slots' heads and sources: the snapshot reaches those through their
    // channels, so that a pool of mostly free slots costs a block nothing.
    KitVector<DSPImpl*> unitsOutsideSlots;
    KitVector<SoundImpl*> sounds;
    KitVector<ReverbImpl*> reverbs;
    ChannelGroupImpl* masterGroup = nullptr;
    DSPImpl* outputUnit = nullptr;
    uint64_t dspClock = 0; // frames mixed since init

    // the mixer thread's hand-off
    std::thread mixer;
    std::mutex jobLock;
    std::condition_variable jobReady, jobFinished;
    uint64_t blocksAsked = 0, blocksMixed = 0;
    bool mixerQuit = false;
    // mix
    uint64_t blockSerial = 0;
    uint64_t mixClock = 0;
    KitVector<OutputInstance*> mixTargets;
};

inline SystemImpl* Impl(System* system) { return static_cast<SystemImpl*>(system); }
inline SoundImpl* Impl(Sound* sound) { return static_cast<SoundImpl*>(sound); }
inline ChannelImpl* Impl(Channel* channel) { return static_cast<ChannelImpl*>(channel); }
inline ChannelGroupImpl* Impl(ChannelGroup* group) { return static_cast<ChannelGroupImpl*>(group); }
inline DSPImpl* Impl(DSP* dsp) { return static_cast<DSPImpl*>(dsp); }
inline DSPConnectionImpl* Impl(DSPConnection* connection) { return static_cast<DSPConnectionImpl*>(connection); }
inline ReverbImpl* Impl(Reverb* reverb) { return static_cast<ReverbImpl*>(reverb); }

inline bool Finite(float value) { return value - value == 0.0f; }

// Opens a sound's bytes (file hooks, extended info) and decodes them: sound bank or WAV. The
// sound's cancelOpen stops the reading early.
FMOD_RESULT OpenSound(SystemImpl* system, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound);
// Frees what a failed open left in the sound (its sub-sound and samples).
void DiscardSoundData(SoundImpl* sound);
} // namespace audiokit
