#pragma once
// Audio effects built from effect definitions: the record shared with native plug-in libraries
// and the engine's own effects (the master DSP among them). A wrapper turns a definition into a
// kit DSP description; a handle holds one wrapper per registered definition; an instance is a kit
// DSP whose user data is an effect state that the definition's callbacks receive.
//
// Layouts are fixed: plug-in libraries read and fill them. Handles and wrappers are made and
// dropped on the main thread; the forwarding callbacks run on the kit's threads and touch only
// their own state and the host info, whose fields are relaxed atomics for that reason.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"

// The one host record every effect instance reads: the DSP tick the master DSP advances (mixer
// thread), the flags (bit 0 set at every update, bit 1 while the player is paused) and the rate
// and block length the main thread writes.
struct AudioHostInfo
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<int32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
static_assert(sizeof(AudioHostInfo) == 24 && offsetof(AudioHostInfo, flags) == 8 && offsetof(AudioHostInfo, sampleRate) == 12,
              "the host record is {u64 tick; u32 flags; i32 rate; u32 length}");
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "plug-ins read the host record as plain words");

AudioHostInfo& GetAudioHostInfo();

struct AudioEffectState;
typedef int (*AudioEffectCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels,
                                          int outChannels);
typedef int (*AudioEffectSetPositionCallback)(AudioEffectState* state, unsigned int position);
typedef int (*AudioEffectSetFloatCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatCallback)(AudioEffectState* state, int index, float* value, char* valueText);
typedef int (*AudioEffectGetBufferCallback)(AudioEffectState* state, const char* name, float* buffer, int count);

// One parameter of a definition (64 bytes).
struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float minimum, maximum, defaultValue, displayScale, displayExponent;
    uint32_t padding;
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "a parameter definition is 64 bytes");

enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectSideChainTarget = 1u << 0,
    kAudioEffectSpatializer = 1u << 1,
    kAudioEffectAmbisonicDecoder = 1u << 2,
    kAudioEffectAppliesDefaultSpatializerData = 1u << 4,
};

// An effect definition (136 bytes); a result other than 0 from a callback is a failure.
struct AudioEffectDefinition
{
    static constexpr uint32_t kSize = 136;
    static constexpr uint32_t kParameterSize = 64;
    static constexpr size_t kNameLength = 32;

    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion, pluginVersion, channels; // not read by the engine
    uint32_t numParameters;
    uint64_t flags;
    char name[kNameLength];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatCallback setFloatParameter;
    AudioEffectGetFloatCallback getFloatParameter;
    AudioEffectGetBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioEffectDefinition) == 136 && offsetof(AudioEffectDefinition, name) == 32 &&
                  offsetof(AudioEffectDefinition, create) == 64 && offsetof(AudioEffectDefinition, getFloatBuffer) == 128,
              "the definition's layout is shared with plug-in libraries");

// What spatializers are handed: the listener and source matrices, the rest zero (160 bytes).
struct SpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float rest[8];
};
static_assert(sizeof(SpatializerData) == 160, "the spatializer data is 160 bytes");
void InitializeSpatializerData(SpatializerData& data); // two identity matrices, the rest zero

class AudioEffectWrapper;

// The state of one effect instance (128 bytes): the DSP's user data and the callbacks' argument.
struct AudioEffectState
{
    static constexpr uint32_t kStructSize = 80;
    static constexpr uint32_t kHostVersion = 0x10402;

    uint32_t structSize;
    int32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags; // bits 0-1 the host flags, bit 2 muted, bit 3 side-chain target
    uint32_t padding0;
    AudioHostInfo* hostInfo;
    SpatializerData* spatializerData;
    uint32_t dspBufferLength;
    uint32_t hostVersion;
    void* ambisonicData;
    // Past the size the plug-in is told (80): how many floats sideChainBuffer holds, as its owner
    // sized it; the rest zero.
    uint64_t sideChainFloats;
    uint8_t zero[24];
    AudioEffectWrapper* wrapper;
    audiokit::DSP* dsp;
};
static_assert(sizeof(AudioEffectState) == 128 && offsetof(AudioEffectState, hostInfo) == 48 &&
                  offsetof(AudioEffectState, dspBufferLength) == 64 && offsetof(AudioEffectState, wrapper) == 112,
              "the effect state's layout is shared with plug-in libraries");

// A definition turned into a kit description. Counted: every handle and instance holds one
// reference, and the last one frees it. Made on the main thread; released from any thread.
class AudioEffectWrapper
{
public:
    // Null (nothing kept) when the definition's size words are not 136 and 64 or its parameter
    // table is null with a non-zero count.
    static AudioEffectWrapper* Create(const AudioEffectDefinition& definition);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const AudioEffectDefinition& GetDefinition() const { return m_Definition; }
    const audiokit::FMOD_DSP_DESCRIPTION& GetDescription() const { return m_Description; }
    // The definition's name, compared within its 32-byte field.
    bool HasName(const char* name) const;

    AudioEffectWrapper() = default;
    ~AudioEffectWrapper(); // through Release only

private:

    audiokit::FMOD_DSP_DESCRIPTION m_Description{};
    AudioEffectDefinition m_Definition{};
    audiokit::FMOD_DSP_PARAMETERDESC* m_KitParameters = nullptr;
    char** m_DescriptionTexts = nullptr;
    std::atomic<int> m_References{0};
};

// One registered definition (or a built-in kit DSP type). Main thread only.
struct AudioEffectHandle
{
    AudioEffectWrapper* wrapper = nullptr;
    bool creationFailed = false;
    bool registered = true;
    int kitDSPType = 0;
};

// A handle over a new wrapper of the definition; null (nothing kept) when the wrapper is refused.
AudioEffectHandle* CreateAudioEffectHandle(const AudioEffectDefinition& definition);
void DestroyAudioEffectHandle(AudioEffectHandle* handle);

// A kit DSP running the handle's definition, or null (the state freed) when the kit or the
// definition's create callback refuses it. spatializerOut, when given, receives the instance's
// spatializer data.
audiokit::DSP* CreateAudioEffectInstance(AudioEffectHandle* handle, audiokit::System* system, void* effectData, float* sideChainBuffer,
                                         size_t sideChainFloats, void* ambisonicData, SpatializerData** spatializerOut = nullptr);

// The state of an instance made by CreateAudioEffectInstance; null for any other DSP.
AudioEffectState* GetAudioEffectState(audiokit::DSP* dsp);
