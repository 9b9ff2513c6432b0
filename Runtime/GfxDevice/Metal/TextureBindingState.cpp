/*
 * Records texture and sampler bindings per stage and sends them to Metal encoders as slot ranges.
 * SetTexture turns an id into a record, stores its texture and the sampler state made from its
 * key, and widens the stage's ranges. FlushBindings wraps the encoder in a small adapter, through
 * which SendBindings sends the dirty or the bound range. A binding set after a flush reaches the
 * encoder with the next one. The slots, the sampler cache, the default texture and the pending
 * copies hold separate references, so each is released on its own.
 */
#include "Runtime/GfxDevice/Metal/TextureBindingState.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
constexpr uint32_t kMaxTextureRecordID = 1u << 20;
}

// Widens both ranges to cover the slot. Adding 3 and 7 gives dirty and bound 3 to 7, with the
// slots between included even if empty; after ClearDirty, adding 1 gives dirty 1 to 1 and bound 1
// to 7. The bound range thus contains the dirty one and shrinks only when ClearStages resets it.
void TextureBindingState::BindRange::Add(int slot)
{
    if (slot < 0)
        return;
    if (dirtyFirst < 0)
        dirtyFirst = dirtyLast = slot;
    else
    {
        dirtyFirst = std::min(dirtyFirst, int32_t(slot));
        dirtyLast = std::max(dirtyLast, int32_t(slot));
    }
    if (boundFirst < 0)
        boundFirst = dirtyFirst, boundLast = dirtyLast;
    else
    {
        boundFirst = std::min(boundFirst, dirtyFirst);
        boundLast = std::max(boundLast, dirtyLast);
    }
}

TextureBindingState::~TextureBindingState()
{
    ClearStages(0, kStageCount - 1);
    for (auto& entry : m_SamplerCache)
        Release(entry.second);
    Release(m_DefaultRecord.texture);
    ClearPendingCopies();
}

void TextureBindingState::AddPendingCopy(MTLTexture* texture, TextureID id)
{
    // The entry keeps its own reference, so the caller may drop its one before the copy is made.
    m_PendingCopies.push_back(PendingCopy{Retain(texture), id});
}

void TextureBindingState::ClearPendingCopies()
{
    // The entries are plain pointers, so clearing the array alone would leak their references.
    for (const PendingCopy& copy : m_PendingCopies)
        Release(copy.texture);
    m_PendingCopies.clear();
}

const MetalTextureRecord& TextureBindingState::DefaultRecord()
{
    // Made on first use. Without a device the texture stays null, and the next call tries again.
    if (m_DefaultRecord.texture == nullptr)
        if (MTLDevice* device = GetMetalDevice())
        {
            m_DefaultRecord.texture =
                device->newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 4, false));
            // Transparent black: 4 rows of 16 bytes.
            const uint8_t black[64] = {};
            if (m_DefaultRecord.texture != nullptr)
                m_DefaultRecord.texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, 0, black, 16, 64);
        }
    // Point filtering, clamped on every axis, no anisotropy, no flags.
    const uint8_t key[6] = {0, 1, 1, 1, 0, 0};
    memcpy(m_DefaultRecord.samplerKey, key, 6);
    return m_DefaultRecord;
}

bool TextureBindingState::SetTexture(int stage, int textureSlot, int samplerSlot, TextureID id)
{
    // Slots come from program data: one outside its table is refused (a sampler slot of -1 is none).
    if (textureSlot < 0 || textureSlot >= kTextureSlots || samplerSlot < -1 || samplerSlot >= kSamplerSlots)
    {
        ErrorString(Format("Metal: texture slot %d with sampler slot %d lies outside the %d texture and %d sampler slots; the binding is refused",
                           textureSlot, samplerSlot, kTextureSlots, kSamplerSlots)
                        .c_str());
        return false;
    }
    const uint32_t value = uint32_t(id);
    // The map logs an id out of its range; such an id, and one without a record, bind the default.
    const MetalTextureRecord* record = value < kMaxTextureRecordID && value != 0 ? GetMetalTextureRecord(id) : nullptr;
    if (value >= kMaxTextureRecordID)
        GetMetalTextureRecord(id);
    if (record == nullptr || record->texture == nullptr)
    {
        // Id 0 leaves the slot's previous binding in place instead of replacing it with the
        // default.
        if (value == 0)
            return false;
        record = &DefaultRecord();
    }
    if (stage < 0 || stage >= kStageCount)
        return true;
    // Binding the texture a slot already holds does not mark it dirty, so a repeated binding costs
    // no encoder call.
    if (textureSlot >= 0 && textureSlot < kTextureSlots && m_Textures[stage][textureSlot] != record->texture)
    {
        Assign(m_Textures[stage][textureSlot], record->texture);
        m_TextureRanges[stage].Add(textureSlot);
    }
    if (samplerSlot >= 0 && samplerSlot < kSamplerSlots)
    {
        uint8_t* stored = m_SamplerKeys[stage][samplerSlot];
        // The null test makes an empty slot take its sampler even if the stored key bytes happen
        // to match, and tries again where an earlier creation gave no state.
        if (memcmp(stored, record->samplerKey, 6) != 0 || m_Samplers[stage][samplerSlot] == nullptr)
        {
            memcpy(stored, record->samplerKey, 6);
            Assign(m_Samplers[stage][samplerSlot], GetSamplerState(record->samplerKey));
            m_SamplerRanges[stage].Add(samplerSlot);
        }
    }
    return true;
}

namespace
{
// The calls of each kind of encoder a flush sends: kind 1 the vertex function's, 2 the fragment
// function's of a render encoder, 0 a compute encoder's.
struct RenderBindingCalls
{
    MTLRenderCommandEncoder* encoder;
    // Fixed for the whole flush: true sends to the vertex function, false to the fragment
    // function.
    bool vertex;
    void Texture(MTLTexture* texture, NSUInteger slot) { vertex ? encoder->setVertexTexture(texture, slot) : encoder->setFragmentTexture(texture, slot); }
    void Textures(MTLTexture* const* textures, NSUInteger slot, NSUInteger count)
    {
        vertex ? encoder->setVertexTextures(textures, slot, count) : encoder->setFragmentTextures(textures, slot, count);
    }
    void Sampler(MTLSamplerState* sampler, NSUInteger slot)
    {
        vertex ? encoder->setVertexSamplerState(sampler, slot) : encoder->setFragmentSamplerState(sampler, slot);
    }
    void Samplers(MTLSamplerState* const* samplers, NSUInteger slot, NSUInteger count)
    {
        vertex ? encoder->setVertexSamplerStates(samplers, slot, count) : encoder->setFragmentSamplerStates(samplers, slot, count);
    }
};

// Has the same four method names as RenderBindingCalls, so that SendBindings compiles against
// either without virtual calls. A call added to one is needed in the other.
struct ComputeBindingCalls
{
    MTLComputeCommandEncoder* encoder;
    void Texture(MTLTexture* texture, NSUInteger slot) { encoder->setTexture(texture, slot); }
    void Textures(MTLTexture* const* textures, NSUInteger slot, NSUInteger count) { encoder->setTextures(textures, slot, count); }
    void Sampler(MTLSamplerState* sampler, NSUInteger slot) { encoder->setSamplerState(sampler, slot); }
    void Samplers(MTLSamplerState* const* samplers, NSUInteger slot, NSUInteger count) { encoder->setSamplerStates(samplers, slot, count); }
};
}

template<class Encoder>
void TextureBindingState::SendBindings(int stage, int kind, Encoder& encoder, bool all)
{
    const BindRange& textures = m_TextureRanges[stage];
    // An empty range is known by its first slot of -1; its last slot is 0, which is also a valid
    // slot.
    const int tFirst = all ? textures.boundFirst : textures.dirtyFirst;
    const int tLast = all ? textures.boundLast : textures.dirtyLast;
    if (tFirst >= 0)
    {
        // Both ends are inclusive: slots 2 to 5 make a count of 4, read from consecutive array
        // elements starting at slot 2.
        const NSUInteger count = NSUInteger(tLast - tFirst + 1);
        if (count == 1)
            encoder.Texture(m_Textures[stage][tFirst], NSUInteger(tFirst));
        else
            encoder.Textures(&m_Textures[stage][tFirst], NSUInteger(tFirst), count);
    }
    const BindRange& samplers = m_SamplerRanges[stage];
    const int sFirst = all ? samplers.boundFirst : samplers.dirtyFirst;
    const int sLast = all ? samplers.boundLast : samplers.dirtyLast;
    if (sFirst >= 0)
    {
        const NSUInteger count = NSUInteger(sLast - sFirst + 1);
        // One sampler call per slot where the vendor's range call is not trusted.
        if (count == 1 || GraphicsCaps::Instance().metalIsNvidia)
            for (int slot = sFirst; slot <= sLast; ++slot)
                encoder.Sampler(m_Samplers[stage][slot], NSUInteger(slot));
        else
            encoder.Samplers(&m_Samplers[stage][sFirst], NSUInteger(sFirst), count);
    }
    // Stage and kind numbers match: 0 compute, 1 vertex, 2 fragment. Stage 1 sent with kind 2
    // stays dirty, so a later flush with kind 1 still sends it. Clearing after a full send loses
    // nothing, because the bound range covers the dirty one.
    if (kind == stage)
    {
        m_TextureRanges[stage].ClearDirty();
        m_SamplerRanges[stage].ClearDirty();
    }
}

void TextureBindingState::FlushBindings(int stage, int kind, MTLRenderCommandEncoder* encoder, bool all)
{
    // A refused flush returns before the dirty ranges are touched, so the changes wait for the
    // next valid one.
    if (stage < 0 || stage >= kStageCount || encoder == nullptr || (kind != 1 && kind != 2))
        return;
    RenderBindingCalls calls{encoder, kind == 1};
    SendBindings(stage, kind, calls, all);
}

void TextureBindingState::FlushBindings(int stage, MTLComputeCommandEncoder* encoder, bool all)
{
    if (stage < 0 || stage >= kStageCount || encoder == nullptr)
        return;
    ComputeBindingCalls calls{encoder};
    // With kind 0, stage 0 is the one whose dirty ranges are emptied; stages 1 and 2 sent to a
    // compute encoder remain dirty for their render flush.
    SendBindings(stage, 0, calls, all);
}

void TextureBindingState::ClearStages(int firstStage, int lastStage)
{
    // Limits outside the stages are cut to 0 and 2, so a wide range is accepted and a reversed one
    // clears nothing.
    for (int stage = std::max(firstStage, 0); stage <= lastStage && stage < kStageCount; ++stage)
    {
        for (MTLTexture*& texture : m_Textures[stage])
        {
            Release(texture);
            texture = nullptr;
        }
        for (MTLSamplerState*& sampler : m_Samplers[stage])
        {
            Release(sampler);
            sampler = nullptr;
        }
        memset(m_SamplerKeys[stage], 0, sizeof(m_SamplerKeys[stage]));
        // With both ranges empty, even a full flush sends nothing for this stage until SetTexture
        // binds again. The encoder is not told of the clearing.
        m_TextureRanges[stage] = BindRange();
        m_SamplerRanges[stage] = BindRange();
    }
}

// Looks the whole key up and builds a state on a miss: byte 0 is the filter, bytes 1 to 3 the wrap
// of the s, t and r axes, byte 4 the anisotropy. Key {2, 0, 1, 2, 20, 0} gives linear filtering
// within and between mips, repeat, clamp and mirror addressing, and an anisotropy of 16.
MTLSamplerState* TextureBindingState::GetSamplerState(const uint8_t key[6])
{
    std::array<uint8_t, 6> whole;
    memcpy(whole.data(), key, 6);
    auto found = m_SamplerCache.find(whole);
    if (found != m_SamplerCache.end())
        return found->second;
    MTLDevice* device = GetMetalDevice();
    if (device == nullptr)
        return nullptr;
    const uint8_t filter = key[0], anisotropy = key[4];
    MTLSamplerDescriptor* descriptor = new MTLSamplerDescriptor();
    descriptor->minFilter = descriptor->magFilter = filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    descriptor->mipFilter = filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // Metal accepts 1 to 16 here, so 0 leaves the descriptor's default of 1 and larger values are
    // cut to 16.
    if (anisotropy != 0)
        descriptor->maxAnisotropy = std::min<NSUInteger>(anisotropy, 16);
    auto address = [](uint8_t wrap) {
        return wrap == 0 ? MTLSamplerAddressModeRepeat : wrap == 1 ? MTLSamplerAddressModeClampToEdge : MTLSamplerAddressModeMirrorRepeat;
    };
    descriptor->sAddressMode = address(key[1]);
    descriptor->tAddressMode = address(key[2]);
    descriptor->rAddressMode = address(key[3]);
    char label[64];
    // Bytes print as at most three digits, so the label needs no more than 28 characters and its
    // terminator.
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i%i%i", int(key[0]), int(key[1]), int(key[2]), int(key[3]));
    descriptor->setLabel(label);
    MTLSamplerState* state = device->newSamplerStateWithDescriptor(descriptor);
    descriptor->release();
    // The new state's reference passes to the cache and is released in the destructor. A failed
    // creation is not cached, so the next request for the key tries again.
    if (state != nullptr)
        m_SamplerCache.emplace(whole, state);
    return state;
}
