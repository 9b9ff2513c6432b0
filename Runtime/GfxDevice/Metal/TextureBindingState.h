#pragma once
#include <array>
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace metalsw
{
class MTLSamplerState;
class MTLTexture;
class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;
}

// Which texture and sampler state sits in each binding slot of the compute, vertex and fragment
// stages (0, 1, 2), and which slots changed since they were last sent: a flush sends the dirty
// ranges (or, for a new encoder, every bound one) with one call per range. Sampler states are made
// from a record's 6-byte key on first use and kept for the device's life; an id without a record
// binds a 4 x 4 transparent-black texture. Also keeps the uploads waiting to be copied into the
// textures handed to native code. Holds strong references. The device's thread.
class TextureBindingState
{
public:
    static constexpr int kStageCount = 3;
    static constexpr int kTextureSlots = 64;
    static constexpr int kSamplerSlots = 16;

    // First bound, first dirty, last bound, last dirty slot; empty is first -1, last 0.
    struct BindRange
    {
        int32_t boundFirst = -1, dirtyFirst = -1, boundLast = 0, dirtyLast = 0;
        void Add(int slot);
        void ClearDirty() { dirtyFirst = -1, dirtyLast = 0; }
    };

    // An upload's texture to be copied into the exported texture of its id.
    struct PendingCopy
    {
        metalsw::MTLTexture* texture;  // strong
        TextureID id;
    };

    TextureBindingState() { m_PendingCopies.reserve(4); }
    ~TextureBindingState();
    TextureBindingState(const TextureBindingState&) = delete;
    TextureBindingState& operator=(const TextureBindingState&) = delete;

    // One binding (slots -1: not used); false and nothing changed for id 0.
    bool SetTexture(int stage, int textureSlot, int samplerSlot, TextureID id);
    // Sends a stage's slots to the render encoder's vertex (kind 1) or fragment (kind 2) function,
    // or to a compute encoder (kind 0): the dirty ranges, or with all the bound ones. A flush to
    // the stage's own kind empties its dirty ranges.
    void FlushBindings(int stage, int kind, metalsw::MTLRenderCommandEncoder* encoder, bool all);
    void FlushBindings(int stage, metalsw::MTLComputeCommandEncoder* encoder, bool all);
    void ClearStages(int firstStage, int lastStage);
    // The cached or new sampler state of the key (autoreleased), or null without a device.
    metalsw::MTLSamplerState* GetSamplerState(const uint8_t key[6]);

    const BindRange& GetTextureRange(int stage) const { return m_TextureRanges[stage]; }
    const BindRange& GetSamplerRange(int stage) const { return m_SamplerRanges[stage]; }
    metalsw::MTLTexture* GetTexture(int stage, int slot) const { return m_Textures[stage][slot]; }
    metalsw::MTLSamplerState* GetSampler(int stage, int slot) const { return m_Samplers[stage][slot]; }
    size_t GetSamplerCacheSize() const { return m_SamplerCache.size(); }

    void AddPendingCopy(metalsw::MTLTexture* texture, TextureID id);
    const dynamic_array<PendingCopy>& GetPendingCopies() const { return m_PendingCopies; }
    void ClearPendingCopies();

private:
    const MetalTextureRecord& DefaultRecord();
    // The ranges to send to an encoder of the kind, through the encoder's calls.
    template<class Encoder>
    void SendBindings(int stage, int kind, Encoder& encoder, bool all);

    std::map<std::array<uint8_t, 6>, metalsw::MTLSamplerState*> m_SamplerCache;
    metalsw::MTLTexture* m_Textures[kStageCount][kTextureSlots] = {};
    BindRange m_TextureRanges[kStageCount];
    metalsw::MTLSamplerState* m_Samplers[kStageCount][kSamplerSlots] = {};
    uint8_t m_SamplerKeys[kStageCount][kSamplerSlots][6] = {};
    BindRange m_SamplerRanges[kStageCount];
    MetalTextureRecord m_DefaultRecord;
    dynamic_array<PendingCopy> m_PendingCopies{kMemGfxDevice};
};
