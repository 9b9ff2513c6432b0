/*
 * Turns state descriptions into shared objects that can be compared by pointer, and builds Metal
 * depth-stencil states from them. A description goes through a DescriptionCache, which returns one
 * stored copy for equal bytes; those pointers then go into a MetalDepthStencilKey, so equal
 * descriptions also give equal keys. MetalDepthStencilCache looks the key up and calls
 * CreateMetalDepthStencilState only on a miss. The render-pass format registry stands apart: it
 * numbers format keys in order of arrival and takes no lock.
 */
#include "Runtime/GfxDevice/Metal/MetalStateCaches.h"
#include <sparsehash/dense_hash_map>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/ReaderWriterLock.h"

using namespace metalsw;

// ---- State descriptions ----

namespace
{
// One description cache: a table of stored copies under a reader-writer lock. The reserved keys
// are every byte 0xFE (empty) and 0xFF (deleted), which no description holds.
template<class Desc, class Stored>
class DescriptionCache
{
public:
    // dense_hash_map needs its empty key set before the first insertion. Filling by memset covers
    // padding bytes as well, which matters because keys are compared with memcmp.
    DescriptionCache()
    {
        Desc empty, deleted;
        memset(static_cast<void*>(&empty), 0xFE, sizeof(Desc));
        memset(static_cast<void*>(&deleted), 0xFF, sizeof(Desc));
        m_Table.set_empty_key(empty);
        m_Table.set_deleted_key(deleted);
    }
    // Frees the stored copies, so every pointer Get has returned ends here.
    ~DescriptionCache()
    {
        WriteLockScope lock(m_Lock);
        for (auto& entry : m_Table)
            ZELKO_DELETE(entry.second, kMemGfxDevice);
        m_Table.clear();
    }

    // Looks up under the shared read lock first, and takes the write lock only when the
    // description is not stored yet. The table holds pointers, so a rehash moves the slots but not
    // the copies that callers hold.
    const Stored* Get(const Desc& description)
    {
        {
            ReadLockScope lock(m_Lock);
            auto found = m_Table.find(description);
            if (found != m_Table.end() && found->second != nullptr)
                return found->second;
        }
        WriteLockScope lock(m_Lock);
        // Searches again, since another thread may have stored the same description between the
        // two locks. A new slot starts as null, which tells a first insertion from one that was
        // already made.
        Stored*& slot = m_Table[description];
        if (slot == nullptr)
        {
            slot = ZELKO_NEW(Stored, kMemGfxDevice)();
            // Filled in while the write lock is held, so no reader can meet a copy without its
            // description.
            slot->sourceState = description;
        }
        return slot;
    }

    size_t GetSize()
    {
        ReadLockScope lock(m_Lock);
        return m_Table.size();
    }

private:
    google::dense_hash_map<Desc, Stored*, GfxGenericHasher<Desc>, MemCmpEqualTo<Desc>> m_Table;
    ReaderWriterLock m_Lock;
};
}  // namespace

// Each table has its own lock, so storing a new blend state does not hold up a raster lookup.
struct MetalStateObjectCaches::Tables
{
    DescriptionCache<GfxBlendState, DeviceBlendState> blend;
    DescriptionCache<GfxDepthState, DeviceDepthState> depth;
    DescriptionCache<GfxStencilState, DeviceStencilState> stencil;
    DescriptionCache<GfxRasterState, DeviceRasterState> raster;
};

MetalStateObjectCaches::MetalStateObjectCaches() : m_Tables(ZELKO_NEW(Tables, kMemGfxDevice)())
{
}

MetalStateObjectCaches::~MetalStateObjectCaches()
{
    ZELKO_DELETE(m_Tables, kMemGfxDevice);
}

const DeviceBlendState* MetalStateObjectCaches::CreateBlendState(const GfxBlendState& description)
{
    return m_Tables->blend.Get(description);
}

const DeviceDepthState* MetalStateObjectCaches::CreateDepthState(const GfxDepthState& description)
{
    return m_Tables->depth.Get(description);
}

const DeviceStencilState* MetalStateObjectCaches::CreateStencilState(const GfxStencilState& description)
{
    return m_Tables->stencil.Get(description);
}

const DeviceRasterState* MetalStateObjectCaches::CreateRasterState(const GfxRasterState& description)
{
    return m_Tables->raster.Get(description);
}

// The four sizes are read one after another under separate locks, so the sum is not a single
// snapshot while other threads insert.
size_t MetalStateObjectCaches::GetStoredCount() const
{
    return m_Tables->blend.GetSize() + m_Tables->depth.GetSize() + m_Tables->stencil.GetSize() + m_Tables->raster.GetSize();
}

// ---- Depth-stencil states ----

namespace
{
// Compare codes 0-8: depth mirrored for the reversed depth buffer, stencil as it is.
const MTLCompareFunction kDepthCompare[9] = {
    MTLCompareFunctionAlways, MTLCompareFunctionNever,    MTLCompareFunctionGreater,
    MTLCompareFunctionEqual,  MTLCompareFunctionGreaterEqual, MTLCompareFunctionLess,
    MTLCompareFunctionNotEqual, MTLCompareFunctionLessEqual, MTLCompareFunctionAlways};
const MTLCompareFunction kStencilCompare[9] = {
    MTLCompareFunctionAlways, MTLCompareFunctionNever,  MTLCompareFunctionLess,
    MTLCompareFunctionEqual,  MTLCompareFunctionLessEqual, MTLCompareFunctionGreater,
    MTLCompareFunctionNotEqual, MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways};

// Code 2 gives Greater from the depth table but Less from the stencil table. A code of 9 or more
// falls back to Always instead of reading past the table.
MTLCompareFunction CompareFrom(const MTLCompareFunction (&table)[9], uint8_t code)
{
    return code < 9 ? table[code] : MTLCompareFunctionAlways;
}

// The cast relies on codes 0 to 7 having the same numbers as Metal's stencil operations; anything
// higher becomes Keep.
MTLStencilOperation StencilOperationFrom(uint8_t code)
{
    return code < 8 ? MTLStencilOperation(code) : MTLStencilOperationKeep;
}

// A face's descriptor (count 1), or null for compare code 0.
MTLStencilDescriptor* NewStencilFace(const GfxStencilState& stencil, const GfxStencilFaceState& face)
{
    if (face.stencilFunc == 0)
        return nullptr;
    MTLStencilDescriptor* descriptor = new MTLStencilDescriptor();
    descriptor->stencilCompareFunction = CompareFrom(kStencilCompare, face.stencilFunc);
    descriptor->stencilFailureOperation = StencilOperationFrom(face.stencilFail);
    descriptor->depthFailureOperation = StencilOperationFrom(face.stencilZFail);
    descriptor->depthStencilPassOperation = StencilOperationFrom(face.stencilPass);
    // The masks belong to the whole stencil state, so both faces get the same pair.
    descriptor->readMask = stencil.readMask;
    descriptor->writeMask = stencil.writeMask;
    return descriptor;
}
}  // namespace

MTLDepthStencilState* CreateMetalDepthStencilState(const MetalDepthStencilKey& key)
{
    MTLDevice* device = GetMetalDevice();
    if (device == nullptr || key.depth == nullptr)
        return nullptr;
    MTLStencilDescriptor* front = nullptr;
    MTLStencilDescriptor* back = nullptr;
    // Without a stencil description or attachment both faces stay null, and the state has no
    // stencil test.
    if (key.stencil != nullptr && key.hasStencil)
    {
        front = NewStencilFace(key.stencil->sourceState, key.stencil->sourceState.front);
        back = NewStencilFace(key.stencil->sourceState, key.stencil->sourceState.back);
    }
    MTLDepthStencilDescriptor* descriptor = new MTLDepthStencilDescriptor();
    descriptor->depthCompareFunction = CompareFrom(kDepthCompare, key.depth->sourceState.depthFunc);
    descriptor->depthWriteEnabled = key.depth->sourceState.depthWrite != 0 && key.hasDepth != 0;
    // Two independent exchanges follow. With facesReversed alone, the back description ends up on
    // Metal's front face; if the inverted projection also asks for a swap, the second exchange
    // undoes the first and each description returns to its own face.
    if (key.facesReversed)
        std::swap(front, back);
    const bool swap = GraphicsCaps::Instance().metalSwapsStencilFaces && key.projectionInverted;
    descriptor->setFrontFaceStencil(swap ? back : front);
    descriptor->setBackFaceStencil(swap ? front : back);
    descriptor->setLabel("DepthState");
    // The descriptor keeps what it needs of the faces, so the creation references can go before
    // the state is made.
    Release(front);
    Release(back);
    MTLDepthStencilState* state = device->newDepthStencilStateWithDescriptor(descriptor);
    descriptor->release();
    return state;
}

MetalDepthStencilCache::~MetalDepthStencilCache()
{
    // The lookup table is emptied before the references go, so it never holds a released state.
    m_Cache.Clear();
    for (MTLDepthStencilState* state : m_Owned)
        Release(state);
}

MTLDepthStencilState* MetalDepthStencilCache::Get(const MetalDepthStencilKey& key)
{
    // The lambda runs only for a missing key. A null result is cached but not added to m_Owned, so
    // m_Owned can be shorter than the cache.
    MTLDepthStencilState* state = *m_Cache.Get(key, [this](const MetalDepthStencilKey& missing) {
        MTLDepthStencilState* made = CreateMetalDepthStencilState(missing);
        if (made != nullptr)
            m_Owned.push_back(made);
        return made;
    });
    // The caller's reference lasts until its autorelease pool drains, independent of the one in
    // m_Owned.
    return Autorelease(Retain(state));
}

// ---- Render-pass formats ----

uint16_t MetalRenderPassFormats::Register(const MetalRenderPassFormatKey& key)
{
    auto found = m_Indices.find(key);
    if (found != m_Indices.end())
        return found->second;
    // The index is the key's position in m_Keys: the first key gets 0, the second 1. It must be
    // taken before the push_back, or GetKey would be off by one.
    const uint16_t index = uint16_t(m_Keys.size());
    auto inserted = m_Indices.emplace(key, index).first;
    // Pointing into the map is sound because std::map nodes stay where they are when others are
    // inserted.
    m_Keys.push_back(&inserted->first);
    return index;
}
