#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

// The distance of an entry that no renderer has set: the largest finite float.
constexpr float kStreamingNoDistance = 3.40282347e+38f;

// One streamed texture as the mip-selection job sees it. A free record has texel count -1 and
// keeps the index of the next free record in chainSizes[0].
struct StreamingTextureRecord
{
    static constexpr int kChainEntries = 9;
    static constexpr uint8_t kNoRequestedLevel = 255;
    static constexpr uint8_t kRendererFoundBit = 0x80;

    float texelCount;
    int8_t priority;
    uint8_t requestedLevel;
    uint8_t targetLevel;
    uint8_t loadedLevel;
    // Entry k: bytes of levels k through 8 (levels above 8 cost nothing).
    int32_t chainSizes[kChainEntries];

    bool IsFree() const { return texelCount == -1.0f; }
    int GetTargetLevel() const { return targetLevel & 0x7F; }
    // The loaded level, a signed 7-bit value.
    int GetLoadedLevel() const { return int(int8_t(uint8_t(loadedLevel << 1))) >> 1; }
    bool IsLoading() const { return (targetLevel & 0x7F) != (loadedLevel & 0x7F); }
    // Bytes of the chain from the level down (0 above level 8).
    int32_t GetChainSize(int level) const { return level >= 0 && level < kChainEntries ? chainSizes[level] : (level < 0 ? chainSizes[0] : 0); }
};

// One renderer: its world bounds and its block of texture pairs.
struct StreamingRendererRecord
{
    static constexpr uint32_t kCountMask = (1u << 30) - 1;
    static constexpr uint32_t kRebuildBit = 1u << 30;
    static constexpr uint32_t kActiveBit = 1u << 31;

    float center[3];
    float extents[3];
    int32_t firstPair;
    uint32_t countAndFlags;

    uint32_t GetPairCount() const { return countAndFlags & kCountMask; }
    void SetPairs(int32_t first, uint32_t count) { firstPair = first, countAndFlags = (countAndFlags & ~kCountMask) | (count & kCountMask); }
};

// A texture a renderer shows and the renderer's texel density for it.
struct RendererTexturePair
{
    int32_t textureIndex;
    float metric;
};

// What is registered for mip streaming: textures, renderers and their pairs. Shared by reference
// between the main thread (the only writer, through GetWritable: copy on write while a job holds a
// reference) and the selection job (a reader of its own reference). The pair array recycles
// blocks of fewer than 32 pairs by size; larger holes stay until Compact.
class TextureStreamingData : public ThreadSharedObject<TextureStreamingData>
{
public:
    static constexpr int kPairFreeLists = 32;

    TextureStreamingData();
    // A new record (one reference).
    static TextureStreamingData* Create();
    // The record itself when the caller holds the only reference, else a copy of it (one
    // reference) for which the caller's reference of the original is given up.
    static TextureStreamingData* GetWritable(TextureStreamingData* data);

    // A record for the texture: the most recently freed index, else a new one at the end.
    int AddTexture(int width, int height, int32_t format, int requestedLevel, int priority, int level);
    void RemoveTexture(int index);
    // Pairs for the renderer: a freed block of exactly n (n < 32), else n appended.
    int32_t AllocatePairs(StreamingRendererRecord& renderer, uint32_t n);
    void FreePairs(StreamingRendererRecord& renderer);
    void StorePairs(StreamingRendererRecord& renderer, const RendererTexturePair* pairs, uint32_t count);
    // A new record with the same registrations and the pairs packed in renderer order.
    TextureStreamingData* Compact() const;

    // The chain sizes of a texture's levels 0..8 in its device format, summed in 64 bits and kept
    // at the largest 32-bit value.
    static void ComputeChainSizes(int width, int height, int32_t format, int32_t (&sizes)[StreamingTextureRecord::kChainEntries]);
    // The reservation rule of the arrays: at least 100, nothing below the capacity, doubling up to
    // twice it, else exactly the request.
    template<class T>
    static void ReserveFor(dynamic_array<T>& array, size_t request);

    dynamic_array<StreamingTextureRecord> textures{kMemTextureStreaming};
    dynamic_array<uint8_t> live{kMemTextureStreaming};
    int32_t freeTextureHead = -1;
    int32_t liveTextureCount = 0;
    int32_t freeTextureCount = 0;
    dynamic_array<StreamingRendererRecord> renderers{kMemTextureStreaming};
    dynamic_array<RendererTexturePair> pairs{kMemTextureStreaming};
    int32_t freePairHeads[kPairFreeLists];
    uint64_t pairsInUse = 0;
    uint64_t pairsFree = 0;

private:
    // The texture and renderer records and the texture bookkeeping (not the pairs).
    void CopyRegistrationsFrom(const TextureStreamingData& other);
};

// One renderer slice's view of a texture: the nearest squared distance and the level it asks.
struct SliceEntry
{
    float distanceSquared;
    uint8_t level;
};

// The job's combined view of a texture across slices.
struct CombinedEntry
{
    float distanceSquared;
    uint8_t desiredLevel;
    uint8_t budgetedLevel;
    uint32_t sortKey;
};

// What the selection job computed: per-slice and combined entries, the priority order and the
// textures whose level should change next. Written by the job; read by the main thread only after
// it waited for the job. Copied on write like the data record.
class TextureStreamingResults : public ThreadSharedObject<TextureStreamingResults>
{
public:
    TextureStreamingResults();
    ~TextureStreamingResults() override;
    static TextureStreamingResults* Create();
    static TextureStreamingResults* GetWritable(TextureStreamingResults* results);

    void ResizeResults(int textureCount, int rendererCount);
    // Renderers per slice (values below 1 change nothing), the slices added or removed to match.
    void SetRenderersPerFrame(int count);
    void SizeLoadList(int count);
    int GetSliceCount() const { return int(slices.size()); }

    uint8_t maxLevelReduction = 0;
    uint8_t masterTextureLimit = 0;
    dynamic_array<dynamic_array<SliceEntry>*> slices{kMemTextureStreaming};
    dynamic_array<int32_t> order{kMemTextureStreaming};
    dynamic_array<CombinedEntry> combined{kMemTextureStreaming};
    dynamic_array<int32_t> loadList{kMemTextureStreaming};
    int32_t rendererCount = 0;
    int32_t renderersPerSlice = 512;
    int32_t loadListLength = 0;

private:
    void MatchSliceCount(int sliceCount);
};
