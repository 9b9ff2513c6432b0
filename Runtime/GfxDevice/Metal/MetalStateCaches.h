#pragma once
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace metalsw
{
class MTLDepthStencilState;
}

// The Metal device's state caches: one stored copy per distinct state description, the
// depth-stencil states made from interned descriptions, and the render-pass format registry. Keys
// are plain records compared and hashed as raw bytes, padding included, so every key is zero-filled
// before its fields are set.

// The four state-description caches behind CreateBlendState, CreateDepthState, CreateStencilState
// and CreateRasterState: equal descriptions give equal pointers, copies live until the caches are
// destroyed. Any thread: lookups of stored descriptions share a read lock, a miss inserts alone.
class MetalStateObjectCaches
{
public:
    MetalStateObjectCaches();
    ~MetalStateObjectCaches();
    MetalStateObjectCaches(const MetalStateObjectCaches&) = delete;
    MetalStateObjectCaches& operator=(const MetalStateObjectCaches&) = delete;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& description);
    const DeviceDepthState* CreateDepthState(const GfxDepthState& description);
    const DeviceStencilState* CreateStencilState(const GfxStencilState& description);
    const DeviceRasterState* CreateRasterState(const GfxRasterState& description);
    size_t GetStoredCount() const;

    struct Tables;

private:
    Tables* m_Tables;
};

// What a depth-stencil state is made from: the interned depth and stencil descriptions and how the
// draw sees the faces (24 bytes, zero-filled).
struct MetalDepthStencilKey
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;  // null for none
    uint8_t projectionInverted;         // exchanges the faces where the caps say the OS swaps them
    uint8_t facesReversed;              // user back-face mode XOR inverted front face
    uint8_t hasDepth;                   // depth writes only with a depth attachment
    uint8_t hasStencil;                 // stencil faces only with a stencil attachment
    uint8_t padding[4];

    MetalDepthStencilKey() { memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(MetalDepthStencilKey) == 24, "depth-stencil keys are 24 bytes");

// A new depth-stencil state (count 1) on the Metal device for the key, labelled "DepthState": depth
// compares mirrored for the reversed depth, stencil compares as they are, a face with compare code
// 0 left without a stencil test; null without a device.
metalsw::MTLDepthStencilState* CreateMetalDepthStencilState(const MetalDepthStencilKey& key);

// The depth-stencil states by key, read without a lock from any thread; a key whose creation gave
// nil keeps nil. Holds one reference to each state until destroyed.
class MetalDepthStencilCache
{
public:
    MetalDepthStencilCache() = default;
    ~MetalDepthStencilCache();
    MetalDepthStencilCache(const MetalDepthStencilCache&) = delete;
    MetalDepthStencilCache& operator=(const MetalDepthStencilCache&) = delete;
    // The state for the key, autoreleased.
    metalsw::MTLDepthStencilState* Get(const MetalDepthStencilKey& key);
    size_t GetSize() const { return m_Cache.GetSize(); }

private:
    GfxDoubleCache<MetalDepthStencilKey, metalsw::MTLDepthStencilState*, GfxGenericHasher<MetalDepthStencilKey>,
                   MemCmpEqualTo<MetalDepthStencilKey>>
        m_Cache;
    // Filled by the creator, which runs under the cache's own lock.
    dynamic_array<metalsw::MTLDepthStencilState*> m_Owned{kMemGfxDevice};
};

// The formats of a render pass's attachments (22 bytes, zero-filled).
struct MetalRenderPassFormatKey
{
    uint16_t colorFormats[8];
    uint16_t depthFormat;
    uint16_t stencilFormat;
    uint8_t sampleCount;
    uint8_t colorCount;

    MetalRenderPassFormatKey() { memset(this, 0, sizeof(*this)); }
    bool operator<(const MetalRenderPassFormatKey& other) const { return memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(MetalRenderPassFormatKey) == 22, "render-pass format keys are 22 bytes");

// Render-pass format keys by a 16-bit index that never changes or is reused; the stored keys never
// move. Device thread only.
class MetalRenderPassFormats
{
public:
    MetalRenderPassFormats() { m_Keys.reserve(16); }
    uint16_t Register(const MetalRenderPassFormatKey& key);
    const MetalRenderPassFormatKey* GetKey(uint16_t index) const { return index < m_Keys.size() ? m_Keys[index] : nullptr; }
    size_t GetCount() const { return m_Keys.size(); }

private:
    std::map<MetalRenderPassFormatKey, uint16_t> m_Indices;
    dynamic_array<const MetalRenderPassFormatKey*> m_Keys{kMemDynamicArray};
};
