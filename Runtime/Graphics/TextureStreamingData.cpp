/*
 * Keeps the records behind mip streaming: what is registered, with pair blocks carved out of one
 * shared array, and what the selection job computed from it. Records refer to each other by index,
 * never by pointer, so an array can grow or be copied whole without any links being mended. Freed
 * texture records and small pair blocks form linked lists threaded through their own storage. A
 * writer goes through GetWritable first and from then on uses the pointer it returns. Compact
 * rebuilds the pair array without its holes.
 */
#include "Runtime/Graphics/TextureStreamingData.h"
#include <algorithm>
#include <cfloat>
#include <cstring>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"

// The copied renderers still hold offsets into the other object's pairs, so a caller must go on to
// copy that array unchanged, as GetWritable does, or store each block anew, as Compact does.
void TextureStreamingData::CopyRegistrationsFrom(const TextureStreamingData& other)
{
    textures = other.textures;
    live = other.live;
    freeTextureHead = other.freeTextureHead;
    liveTextureCount = other.liveTextureCount;
    freeTextureCount = other.freeTextureCount;
    renderers = other.renderers;
}

// A request equal to the capacity already grows the array. From capacity 0 a request of 1 reserves
// 100; from 100, a request of 100 or 150 reserves 200 and one of 500 reserves 500.
template<class T>
void TextureStreamingData::ReserveFor(dynamic_array<T>& array, size_t request)
{
    if (request < 100)
        request = 100;
    const size_t capacity = array.capacity();
    if (request < capacity)
        return;
    array.reserve(request < 2 * capacity ? 2 * capacity : request);
}
// The manager reserves its renderer records with the same rule.
template void TextureStreamingData::ReserveFor<StreamingRendererRecord>(dynamic_array<StreamingRendererRecord>& array, size_t request);

TextureStreamingData::TextureStreamingData() : ThreadSharedObject(kMemTextureStreaming)
{
    // Index 0 is a valid pair, so an empty list needs -1.
    for (int32_t& head : freePairHeads)
        head = -1;
}

TextureStreamingData* TextureStreamingData::Create()
{
    return ZELKO_NEW(TextureStreamingData, kMemTextureStreaming)();
}

TextureStreamingData* TextureStreamingData::GetWritable(TextureStreamingData* data)
{
    if (data->GetRefCount() == 1)
        return data;
    TextureStreamingData* copy = Create();
    copy->CopyRegistrationsFrom(*data);
    // Holes are copied too: block offsets and free-list links are positions in this array and stay
    // right only if nothing moves.
    copy->pairs = data->pairs;
    std::memcpy(copy->freePairHeads, data->freePairHeads, sizeof(freePairHeads));
    copy->pairsInUse = data->pairsInUse;
    copy->pairsFree = data->pairsFree;
    // Comes last, since the original may be gone once this reference is given up.
    data->Release();
    return copy;
}

void TextureStreamingData::ComputeChainSizes(int width, int height, int32_t format, int32_t (&sizes)[StreamingTextureRecord::kChainEntries])
{
    const int32_t deviceFormat = GetUncrunchedTextureFormat(format);
    uint64_t sum = 0;
    // Runs from the smallest level up so that one running sum serves all entries: with 4 bytes at
    // level 8 and 16 at level 7, entry 8 is 4 and entry 7 is 20.
    for (int level = StreamingTextureRecord::kChainEntries - 1; level >= 0; --level)
    {
        sum += ComputeImageByteSize(MipSide(width, level), MipSide(height, level), deviceFormat);
        // The largest textures pass 2^31 bytes: the entry keeps the largest value it can hold.
        sizes[level] = sum > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(sum);
    }
}

int TextureStreamingData::AddTexture(int width, int height, int32_t format, int requestedLevel, int priority, int level)
{
    // When no record is free, the live count equals the array size, so this covers the append
    // below; reusing a record needs no room.
    ReserveFor(textures, size_t(liveTextureCount) + 1);
    ReserveFor(live, size_t(liveTextureCount) + 1);
    int index = freeTextureHead;
    if (index >= 0)
    {
        // The link to the next free record must be read before ComputeChainSizes overwrites entry
        // 0.
        freeTextureHead = textures[size_t(index)].chainSizes[0];
        live[size_t(index)] = 0;
        --freeTextureCount;
    }
    else
    {
        index = int(textures.size());
        textures.push_back(StreamingTextureRecord());
        live.push_back(0);
    }
    ++liveTextureCount;
    StreamingTextureRecord& record = textures[size_t(index)];
    // Multiplied as floats, so large sides cannot overflow an int. The new value also replaces the
    // -1 that marked a reused record as free.
    record.texelCount = float(width) * float(height);
    record.priority = int8_t(priority < -128 ? -128 : (priority > 127 ? 127 : priority));
    // Narrowed to a byte, so -1 becomes 255, which is kNoRequestedLevel.
    record.requestedLevel = uint8_t(requestedLevel);
    // Both fields start with the same seven bits, so the record does not count as loading, and the
    // renderer-found bit starts clear. A level of -1 is stored as 127, which GetLoadedLevel reads
    // back as -1.
    record.targetLevel = uint8_t(level & 0x7F);
    record.loadedLevel = uint8_t(level & 0x7F);
    ComputeChainSizes(width, height, format, record.chainSizes);
    return index;
}

void TextureStreamingData::RemoveTexture(int index)
{
    // Freeing a record twice would link it to itself and make the free list circular, so a free
    // record is ignored like an index out of range.
    if (index < 0 || size_t(index) >= textures.size() || textures[size_t(index)].IsFree())
        return;
    StreamingTextureRecord& record = textures[size_t(index)];
    record.texelCount = -1.0f;
    record.chainSizes[0] = freeTextureHead;
    freeTextureHead = index;
    live[size_t(index)] = 0;
    --liveTextureCount;
    ++freeTextureCount;
}

// Does not give back a block the renderer already has: call FreePairs first. The contents of the
// returned block are leftover or uninitialized until the caller fills them.
int32_t TextureStreamingData::AllocatePairs(StreamingRendererRecord& renderer, uint32_t n)
{
    ReserveFor(pairs, pairs.size() + n);
    int32_t first = -1;
    if (n < uint32_t(kPairFreeLists) && n != 0 && freePairHeads[n] >= 0)
    {
        first = freePairHeads[n];
        // A free block keeps the start of the next block of its size in its first pair's
        // textureIndex.
        freePairHeads[n] = pairs[size_t(first)].textureIndex;
        pairsFree -= n;
    }
    else
    {
        first = int32_t(pairs.size());
        pairs.resize_uninitialized(pairs.size() + n);
    }
    pairsInUse += n;
    renderer.SetPairs(first, n);
    return first;
}

// Taking and freeing move counts between pairsInUse and pairsFree, so their sum stays the size of
// the pair array. The renderer's flag bits survive, as SetPairs changes only the count bits.
void TextureStreamingData::FreePairs(StreamingRendererRecord& renderer)
{
    const uint32_t n = renderer.GetPairCount();
    if (n == 0 || renderer.firstPair < 0)
    {
        renderer.SetPairs(-1, 0);
        return;
    }
    pairsInUse -= n;
    pairsFree += n;
    // With list 3 headed by 12, freeing three pairs at 40 stores 12 in pair 40 and makes 40 the
    // head; the next request for three gets 40 back. Larger blocks are counted as free but joined
    // to no list.
    if (n < uint32_t(kPairFreeLists))
    {
        pairs[size_t(renderer.firstPair)].textureIndex = freePairHeads[n];
        freePairHeads[n] = renderer.firstPair;
    }
    renderer.SetPairs(-1, 0);
}

// The source must not lie in this object's own pair array, which AllocatePairs may move before the
// copy.
void TextureStreamingData::StorePairs(StreamingRendererRecord& renderer, const RendererTexturePair* source, uint32_t count)
{
    if (count == 0)
    {
        renderer.SetPairs(-1, 0);
        return;
    }
    const int32_t first = AllocatePairs(renderer, count);
    std::memcpy(pairs.data() + first, source, sizeof(RendererTexturePair) * count);
}

// The new object's free lists are empty, so every block is appended and no hole can arise. This
// object is neither changed nor released.
TextureStreamingData* TextureStreamingData::Compact() const
{
    TextureStreamingData* compact = Create();
    compact->CopyRegistrationsFrom(*this);
    compact->pairs.reserve(size_t(pairsInUse));
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        StreamingRendererRecord& renderer = compact->renderers[i];
        const uint32_t count = renderer.GetPairCount();
        const int32_t from = renderer.firstPair;
        // Clears the offset into the old array, so a renderer without pairs does not keep a stale
        // one.
        renderer.SetPairs(-1, 0);
        if (count != 0 && from >= 0)
            compact->StorePairs(renderer, pairs.data() + from, count);
    }
    return compact;
}

TextureStreamingResults::TextureStreamingResults() : ThreadSharedObject(kMemTextureStreaming) {}

TextureStreamingResults::~TextureStreamingResults()
{
    // The slices are held by raw pointer and owned here.
    for (dynamic_array<SliceEntry>* slice : slices)
        ZELKO_DELETE(slice, kMemTextureStreaming);
}

TextureStreamingResults* TextureStreamingResults::Create()
{
    return ZELKO_NEW(TextureStreamingResults, kMemTextureStreaming)();
}

TextureStreamingResults* TextureStreamingResults::GetWritable(TextureStreamingResults* results)
{
    if (results->GetRefCount() == 1)
        return results;
    TextureStreamingResults* copy = Create();
    copy->maxLevelReduction = results->maxLevelReduction;
    copy->masterTextureLimit = results->masterTextureLimit;
    // Each slice is cloned, because sharing the pointers would have both objects delete the same
    // arrays.
    for (const dynamic_array<SliceEntry>* slice : results->slices)
        copy->slices.push_back(ZELKO_NEW(dynamic_array<SliceEntry>, kMemTextureStreaming)(*slice));
    copy->order = results->order;
    copy->combined = results->combined;
    copy->loadList = results->loadList;
    copy->rendererCount = results->rendererCount;
    copy->renderersPerSlice = results->renderersPerSlice;
    copy->loadListLength = results->loadListLength;
    results->Release();
    return copy;
}

// Trims or extends at the back, so the slices that stay keep their entries. New ones are sized by
// the combined array.
void TextureStreamingResults::MatchSliceCount(int sliceCount)
{
    const size_t textureCount = combined.size();
    while (slices.size() > size_t(sliceCount))
    {
        ZELKO_DELETE(slices.back(), kMemTextureStreaming);
        slices.pop_back();
    }
    while (slices.size() < size_t(sliceCount))
    {
        dynamic_array<SliceEntry>* slice = ZELKO_NEW(dynamic_array<SliceEntry>, kMemTextureStreaming)(kMemTextureStreaming);
        slice->resize_initialized(textureCount, SliceEntry{kStreamingNoDistance, maxLevelReduction});
        slices.push_back(slice);
    }
}

void TextureStreamingResults::ResizeResults(int textureCount, int rendererCount_)
{
    rendererCount = rendererCount_;
    // Rounds up, with at least one slice: at 512 per slice, 1025 renderers need 3 and none still
    // need 1.
    const int sliceCount = renderersPerSlice > 0 ? std::max(1, (rendererCount + renderersPerSlice - 1) / renderersPerSlice) : 1;
    MatchSliceCount(sliceCount);
    // MatchSliceCount sized new slices by the old texture count, so all of them are brought to the
    // new one here.
    for (dynamic_array<SliceEntry>* slice : slices)
        slice->resize_initialized(size_t(textureCount), SliceEntry{kStreamingNoDistance, maxLevelReduction});
    if (size_t(textureCount) != combined.size())
    {
        combined.resize_initialized(size_t(textureCount), CombinedEntry{kStreamingNoDistance, maxLevelReduction, maxLevelReduction, 0});
        order.resize_initialized(size_t(textureCount), 0);
    }
}

void TextureStreamingResults::SetRenderersPerFrame(int count)
{
    // Keeps the divisor below positive.
    if (count < 1)
        return;
    renderersPerSlice = count;
    MatchSliceCount(std::max(1, (rendererCount + renderersPerSlice - 1) / renderersPerSlice));
}

void TextureStreamingResults::SizeLoadList(int count)
{
    // A negative count would turn into a huge size_t, so it is taken as 0. loadListLength is not
    // touched.
    loadList.resize_initialized(size_t(count > 0 ? count : 0), 0);
}
