/*
 * Keeps a record for each texture id and manages textures that were handed to native code. Records
 * come from RecordPool and are found through the resource-id map; NewRecord joins the two, and
 * DeleteTextureRecord undoes both. ExportTexture marks a record and keeps the handed-out object in
 * the export cache. When StoreUploadedTexture later replaces such a texture with one of the same
 * shape, the record moves on to the new texture and a copy is queued, which CopyPendingToExported
 * uses to bring the handed-out object up to date. The pool and the cache are created on first use
 * and removed by the registered cleanup.
 */
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include <new>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/Metal/TextureBindingState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/DynamicArray.h"

using namespace metalsw;

namespace
{
// ---- The record pool ----

// 255 records, the free ones chained through their indices.
struct RecordBlock
{
    // With 255 records the indices run from 0 to 254 and fit a byte, leaving 255 to mark the end
    // of the free chain.
    static constexpr int kRecords = 255;
    MetalTextureRecord records[kRecords];
    uint8_t nextFree[kRecords];
    uint8_t firstFree = 0;
    int freeCount = kRecords;

    // Chains each record to the next: 0 leads to 1, and 254 leads to 255, which is no record.
    // freeCount, not the chain, tells whether a block has room.
    RecordBlock()
    {
        for (int i = 0; i < kRecords; ++i)
            nextFree[i] = uint8_t(i + 1);
    }
    // The end is exclusive, so a record at the start of a neighbouring block does not match.
    bool Holds(const MetalTextureRecord* record) const { return record >= records && record < records + kRecords; }
};

// Allocation takes from the block used last when it has room, else from the first with room, else
// from a new block; freeing finds the record's block (the one freed into last, else by search).
// Blocks go only at shutdown. The device's thread.
class RecordPool
{
public:
    ~RecordPool()
    {
        for (RecordBlock* block : m_Blocks)
            ZELKO_DELETE(block, kMemGfxDevice);
    }

    // In a new block the first call returns record 0 and sets firstFree to 1, and the second
    // returns record 1. Blocks are allocated singly and never moved, so the record pointers kept
    // in the id map stay valid while m_Blocks grows.
    MetalTextureRecord* Allocate()
    {
        RecordBlock* block = m_LastAllocated != nullptr && m_LastAllocated->freeCount > 0 ? m_LastAllocated : nullptr;
        for (size_t i = 0; block == nullptr && i < m_Blocks.size(); ++i)
            if (m_Blocks[i]->freeCount > 0)
                block = m_Blocks[i];
        if (block == nullptr)
        {
            block = ZELKO_NEW(RecordBlock, kMemGfxDevice)();
            m_Blocks.push_back(block);
        }
        m_LastAllocated = block;
        const int index = block->firstFree;
        block->firstFree = block->nextFree[index];
        --block->freeCount;
        ++m_Live;
        // A reused record still holds its former contents, because Free does not clear it; the
        // reset happens here.
        MetalTextureRecord* record = &block->records[index];
        *record = MetalTextureRecord();
        return record;
    }

    void Free(MetalTextureRecord* record)
    {
        RecordBlock* block = m_LastFreed != nullptr && m_LastFreed->Holds(record) ? m_LastFreed : nullptr;
        for (size_t i = 0; block == nullptr && i < m_Blocks.size(); ++i)
            if (m_Blocks[i]->Holds(record))
                block = m_Blocks[i];
        Assert(block != nullptr && "a texture record freed that the pool never gave out");
        if (block == nullptr)
            return;
        const int index = int(record - block->records);
        // The freed record becomes the head of the chain and is the next one its block gives out.
        // If 0 and 1 are taken and 0 is freed, nextFree[0] becomes 2 and firstFree becomes 0.
        block->nextFree[index] = block->firstFree;
        block->firstFree = uint8_t(index);
        ++block->freeCount;
        --m_Live;
        m_LastFreed = block;
    }

    size_t GetBlockCount() const { return m_Blocks.size(); }
    size_t GetLive() const { return m_Live; }

private:
    dynamic_array<RecordBlock*> m_Blocks{kMemGfxDevice};
    RecordBlock* m_LastAllocated = nullptr;
    RecordBlock* m_LastFreed = nullptr;
    size_t m_Live = 0;
};

// The export cache: for each exported id, the texture handed out (one reference each).
typedef GfxDoubleCache<uint32_t, MTLTexture*> ExportCache;

RecordPool* s_Pool = nullptr;
ExportCache* s_Exports = nullptr;

RecordPool& Pool()
{
    if (s_Pool == nullptr)
        s_Pool = ZELKO_NEW(RecordPool, kMemGfxDevice)();
    return *s_Pool;
}

// Creates the cache on demand. Readers and EraseExport test s_Exports directly, so a process that
// exports nothing never builds one.
ExportCache& Exports()
{
    if (s_Exports == nullptr)
        s_Exports = ZELKO_NEW(ExportCache, kMemGfxDevice)();
    return *s_Exports;
}

// Releases the exported object of an id and forgets it.
void EraseExport(TextureID id)
{
    if (s_Exports == nullptr)
        return;
    // The pointer has to be read before Erase removes the entry. Release then gives back the
    // reference that ExportTexture took, and only if an entry was there.
    MTLTexture* handed = s_Exports->Find(uint32_t(id));
    if (s_Exports->Erase(uint32_t(id)))
        Release(handed);
}

// The pool and the cache go at shutdown, with what they still hold.
void CleanupMetalTextureRecords(void*)
{
    if (s_Exports != nullptr)
    {
        // The cache stores bare pointers, so its references are released one by one before it is
        // deleted.
        s_Exports->ForEach([](const uint32_t&, MTLTexture* texture) { Release(texture); });
        ZELKO_DELETE(s_Exports, kMemGfxDevice);
        s_Exports = nullptr;
    }
    if (s_Pool != nullptr)
    {
        ZELKO_DELETE(s_Pool, kMemGfxDevice);
        s_Pool = nullptr;
    }
}

InitCleanupRegistry::Node s_TextureRecordsNode;
// Has no start-up function, only the cleanup, since the pool and the cache are made on demand. The
// node is defined first because objects in one source file are initialised in order of definition.
RegisterInitCleanup s_TextureRecordsRegistration(s_TextureRecordsNode, nullptr, &CleanupMetalTextureRecords, 0);

// Callers check the id against kMaxID first, so the map does not refuse a record already taken
// from the pool. The texture is set before the record is entered in the map, so a lookup finds it
// filled.
MetalTextureRecord* NewRecord(TextureID id, MTLTexture* texture)
{
    MetalTextureRecord* record = Pool().Allocate();
    record->texture = Retain(texture);
    UpdateResource(GetResourceIDMap(), uint32_t(id), record);
    return record;
}

// The slices a texture counts for copies and shape checks: the array length of array types, 6 for
// a cube, else 1.
NSUInteger ShapeSlices(const MTLTexture& texture)
{
    switch (texture.textureType())
    {
    case MTLTextureType1DArray:
    case MTLTextureType2DArray:
    case MTLTextureTypeCubeArray: return texture.arrayLength();
    case MTLTextureTypeCube: return 6;
    default: return 1;
    }
}

// Equal shape means that every slice and level of one texture has a counterpart of the same size
// in the other, as the copy loops in CopyPendingToExported need.
bool SameShape(const MTLTexture& a, const MTLTexture& b)
{
    return a.textureType() == b.textureType() && a.mipmapLevelCount() == b.mipmapLevelCount() && ShapeSlices(a) == ShapeSlices(b) &&
           a.width() == b.width() && a.height() == b.height() && a.depth() == b.depth();
}
}  // namespace

MetalTextureRecord* GetMetalTextureRecord(TextureID id)
{
    return static_cast<MetalTextureRecord*>(GetResource(uint32_t(id)));
}

void RegisterTexture(TextureID id, MTLTexture* texture)
{
    if (uint32_t(id) > ResourceIDMap::kMaxID)
    {
        UpdateResource(GetResourceIDMap(), uint32_t(id), nullptr);  // logs the map's refusal
        return;
    }
    if (MetalTextureRecord* record = GetMetalTextureRecord(id))
    {
        Assign(record->texture, texture);
        // The resolved copy was made from the previous texture and would be out of date for the
        // new one.
        Release(record->resolvedTexture);
        record->resolvedTexture = nullptr;
        return;
    }
    NewRecord(id, texture);
}

void SetResolvedTexture(TextureID id, MTLTexture* texture)
{
    if (MetalTextureRecord* record = GetMetalTextureRecord(id))
        Assign(record->resolvedTexture, texture);
}

void DeleteTextureRecord(TextureID id)
{
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
        return;
    // Erased through the id while the record still tells that an export exists. Native code that
    // took no reference of its own loses the texture here.
    if ((record->exported & 1) != 0)
        EraseExport(id);
    Release(record->resolvedTexture);
    Release(record->texture);
    // The map entry is cleared before the record returns to the pool; otherwise the old id could
    // reach a record that has since been given to another id.
    UpdateResource(GetResourceIDMap(), uint32_t(id), nullptr);
    Pool().Free(record);
}

void SetMetalTextureParams(TextureID id, const GfxTextureParams& params)
{
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
        return;
    record->samplerKey[0] = uint8_t(params.filterMode);
    record->samplerKey[1] = uint8_t(params.wrapU);
    record->samplerKey[2] = uint8_t(params.wrapV);
    record->samplerKey[3] = uint8_t(params.wrapW);
    record->samplerKey[4] = uint8_t(params.anisoLevel);
    // Replaces bit 0 only: flags of 3 become 2 when the parameters have no mip maps.
    record->samplerKey[5] = uint8_t((record->samplerKey[5] & ~1u) | (params.hasMips != 0 ? 1u : 0u));
}

bool StoreUploadedTexture(TextureID id, MTLTexture* texture, TextureBindingState& pending)
{
    if (uint32_t(id) > ResourceIDMap::kMaxID)
    {
        UpdateResource(GetResourceIDMap(), uint32_t(id), nullptr);  // logs the map's refusal
        return false;
    }
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
    {
        NewRecord(id, texture);
        return true;
    }
    // This must run before the Assign below, since the shape test needs the texture the record
    // held until now.
    if ((record->exported & 1) != 0)
    {
        if (record->texture != nullptr && SameShape(*record->texture, *texture))
            pending.AddPendingCopy(texture, id);
        else
        {
            ErrorString("You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr).\n"
                        "The texture will be updated by creating new Native Texture, and texture returned to you before will never be "
                        "updated.\n");
            // The export ends completely: the cache's reference goes and bit 0 is cleared, so the
            // next ExportTexture call hands out the new texture.
            EraseExport(id);
            record->exported &= uint8_t(~1u);
        }
    }
    // Sampling through the id uses the new texture at once, even while the copy into the exported
    // one is still pending.
    Assign(record->texture, texture);
    return true;
}

MTLTexture* ExportTexture(TextureID id)
{
    MetalTextureRecord* record = GetMetalTextureRecord(id);
    if (record == nullptr)
        return nullptr;
    // A repeated call returns the object handed out first, which after an upload is no longer the
    // record's texture. Native code thus keeps one stable pointer.
    if ((record->exported & 1) != 0)
        return GetExportedTexture(id);
    record->exported |= 1;
    MTLTexture* texture = record->texture;
    // The creator retains the texture only when the id has no entry yet, so the cache holds
    // exactly one reference for it.
    Exports().Get(uint32_t(id), [texture](const uint32_t&) { return Retain(texture); });
    return texture;
}

MTLTexture* GetExportedTexture(TextureID id)
{
    return s_Exports != nullptr ? s_Exports->Find(uint32_t(id)) : nullptr;
}

void CopyPendingToExported(TextureBindingState& pending, MTLBlitCommandEncoder* (*getEncoder)(void* context), void* context)
{
    if (pending.GetPendingCopies().empty())
        return;
    MTLBlitCommandEncoder* encoder = getEncoder(context);
    if (encoder != nullptr)
    {
        for (const TextureBindingState::PendingCopy& copy : pending.GetPendingCopies())
        {
            // Records are looked up again by id, because they may have changed since the copy was
            // queued. If an id was uploaded twice, first A and then B, the entry for A is skipped
            // and only B is copied.
            const MetalTextureRecord* record = GetMetalTextureRecord(copy.id);
            MTLTexture* exported = GetExportedTexture(copy.id);
            // A later upload or a deletion since then makes this copy stale.
            if (record == nullptr || record->texture != copy.texture || exported == nullptr)
                continue;
            // Every slice the texture stores (a cube array's faces too).
            for (NSUInteger slice = 0; slice < exported->sliceCount(); ++slice)
                for (NSUInteger level = 0; level < exported->mipmapLevelCount(); ++level)
                    encoder->copyFromTexture(copy.texture, slice, level, MTLOrigin{}, exported->levelSize(level), exported, slice, level, MTLOrigin{});
        }
        encoder->endEncoding();
    }
    // The list is emptied even when no encoder was given, so its entries are not carried over to a
    // later call.
    pending.ClearPendingCopies();
}

// Reads s_Pool directly, so asking for the count does not create the pool.
size_t GetMetalTextureRecordBlockCount()
{
    return s_Pool != nullptr ? s_Pool->GetBlockCount() : 0;
}

size_t GetMetalTextureRecordCount()
{
    return s_Pool != nullptr ? s_Pool->GetLive() : 0;
}
