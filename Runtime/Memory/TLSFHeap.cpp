/*
 * Serves allocations from a single piece of memory and finds a free block through bitmaps instead
 * of walking lists. A request is rounded to a block size, mapped to a first- and second-level
 * list, and taken from a list whose blocks are large enough; the unused tail is listed again. A
 * released block is joined with its free physical neighbours before it is listed. The size word,
 * flag bits and back links of adjoining blocks depend on each other, so the order of marking,
 * splitting, merging and listing matters.
 */
#include "Runtime/Memory/TLSFHeap.h"
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kAlignSizeLog2 = 3;
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
constexpr int kSecondLevelLog2 = 5;
constexpr int kSecondLevelCount = 1 << kSecondLevelLog2;
constexpr int kFirstLevelMax = 32;
constexpr int kFirstLevelShift = kSecondLevelLog2 + kAlignSizeLog2;
constexpr int kFirstLevelCount = kFirstLevelMax - kFirstLevelShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFirstLevelShift;

constexpr size_t kBlockFreeBit = 1;
constexpr size_t kBlockPrevFreeBit = 2;

// The previous-block link lies in the last word of the previous block and is valid only while
// that block is free; a used block's overhead is the size word alone.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

constexpr size_t kBlockHeaderOverhead = sizeof(size_t);
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// A free block must hold nextFree, prevFree and, in its last word, the following block's
// prevPhysical: three words, 24 bytes.
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr size_t kBlockSizeMax = size_t(1) << kFirstLevelMax;
constexpr size_t kPoolOverhead = 2 * kBlockHeaderOverhead;
constexpr size_t kGapMinimum = sizeof(BlockHeader);

inline int Fls(size_t value) { return value == 0 ? -1 : 63 - __builtin_clzll(value); }
inline int Ffs(uint32_t value) { return value == 0 ? -1 : __builtin_ctz(value); }

inline size_t BlockSize(const BlockHeader* b) { return b->size & ~(kBlockFreeBit | kBlockPrevFreeBit); }
inline void SetBlockSize(BlockHeader* b, size_t size) { b->size = size | (b->size & (kBlockFreeBit | kBlockPrevFreeBit)); }
inline bool IsLast(const BlockHeader* b) { return BlockSize(b) == 0; }
inline bool IsFree(const BlockHeader* b) { return (b->size & kBlockFreeBit) != 0; }
inline void SetFree(BlockHeader* b) { b->size |= kBlockFreeBit; }
inline void SetUsed(BlockHeader* b) { b->size &= ~kBlockFreeBit; }
inline bool IsPrevFree(const BlockHeader* b) { return (b->size & kBlockPrevFreeBit) != 0; }
inline void SetPrevFree(BlockHeader* b) { b->size |= kBlockPrevFreeBit; }
inline void SetPrevUsed(BlockHeader* b) { b->size &= ~kBlockPrevFreeBit; }

inline BlockHeader* FromPtr(const void* p) { return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockStartOffset); }
inline void* ToPtr(const BlockHeader* b) { return const_cast<char*>(reinterpret_cast<const char*>(b)) + kBlockStartOffset; }
inline BlockHeader* OffsetToBlock(const void* p, ptrdiff_t offset) { return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) + offset); }
// The next header begins 8 bytes before this payload ends, since its prevPhysical overlaps the
// last word. For a 104-byte block at user pointer p, the next header is at p + 96 and its user
// pointer at p + 112.
inline BlockHeader* NextBlock(const BlockHeader* b) { return OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(BlockSize(b) - kBlockHeaderOverhead)); }
inline BlockHeader* LinkNext(BlockHeader* b)
{
    BlockHeader* next = NextBlock(b);
    next->prevPhysical = b;
    return next;
}
// Overwrites the last word of the block's payload with the back link. Both flags change together
// because MergePrev reads prevPhysical only when the following block's bit says it is valid.
inline void MarkAsFree(BlockHeader* b)
{
    BlockHeader* next = LinkNext(b);
    SetPrevFree(next);
    SetFree(b);
}
inline void MarkAsUsed(BlockHeader* b)
{
    SetPrevUsed(NextBlock(b));
    SetUsed(b);
}

inline size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
inline size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
inline void* AlignPtr(const void* p, size_t align)
{
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + (align - 1)) & ~(align - 1));
}

// Block sizes are kept at 8 modulo 16: with the 8-byte size word in front, every user pointer
// of a heap whose first block is 16-aligned then stays 16-aligned, so the usual 16-byte requests
// need no alignment gap.
size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = AlignUp(size, align);
    // 100 bytes were rounded to 104, and 104 + 8 is a multiple of 16, so 104 stays; 256 becomes
    // 264. One byte gives 8, which the minimum raises to 24.
    aligned = AlignUp(aligned + 8, 16) - 8;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

// Gives the list for a block of exactly this size. Below 256 it is size / 8: 104 goes to list
// 0/13. From 256 on, the top bit picks the level and the five bits below it the list: for 2008 the
// top bit is 10, 2008 >> 5 = 62, and dropping bit 5 leaves 30, so list 3/30, sizes 1984 to 2015.
void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = static_cast<int>(size) / static_cast<int>(kSmallBlockSize / kSecondLevelCount);
    }
    else
    {
        int f = Fls(size);
        *sl = static_cast<int>(size >> (f - kSecondLevelLog2)) ^ kSecondLevelCount;
        *fl = f - (kFirstLevelShift - 1);
    }
}

void MappingSearch(size_t size, int* fl, int* sl)
{
    // Rounds up to the next list boundary so that the head of the found list fits without a walk.
    // 2008 + 31 = 2039 maps to list 3/31, because list 3/30 may also hold a block of 1992. Below
    // 32 the shift would be negative.
    if (size >= 32)
        size += (size_t(1) << (Fls(size) - kSecondLevelLog2)) - 1;
    MappingInsert(size, fl, sl);
}
}

// The null block's size word is never a block size; it holds kAlignedBlocksFlag when every
// user pointer of the heap is 16-aligned.
constexpr size_t kAlignedBlocksFlag = 1;

struct TLSFHeap
{
    // Marks the end of the free lists, so linking and unlinking can write to both neighbours
    // without a null test. Its own links carry no meaning after such writes.
    BlockHeader nullBlock;
    uint32_t firstLevelBitmap;
    uint32_t secondLevelBitmap[kFirstLevelCount];
    BlockHeader* blocks[kFirstLevelCount][kSecondLevelCount];
};

static_assert(sizeof(TLSFHeap) + kPoolOverhead + kBlockSizeMin == kTLSFMinimumPoolSize, "pool minimum");

namespace
{
BlockHeader* SearchSuitableBlock(TLSFHeap* c, int* fli, int* sli)
{
    int fl = *fli, sl = *sli;
    if (fl >= kFirstLevelCount)
        return nullptr;
    uint32_t slMap = c->secondLevelBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        // This level has nothing large enough; the lowest non-empty level above it holds only
        // larger blocks, and its lowest list comes closest to the request.
        uint32_t flMap = fl + 1 >= 32 ? 0 : c->firstLevelBitmap & (~0u << (fl + 1));
        if (flMap == 0)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = c->secondLevelBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return c->blocks[fl][sl];
}

void RemoveFreeBlock(TLSFHeap* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* prev = b->prevFree;
    BlockHeader* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->nullBlock)
        {
            c->secondLevelBitmap[fl] &= ~(1u << sl);
            if (c->secondLevelBitmap[fl] == 0)
                c->firstLevelBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(TLSFHeap* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->nullBlock;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->firstLevelBitmap |= 1u << fl;
    c->secondLevelBitmap[fl] |= 1u << sl;
}

void BlockRemove(TLSFHeap* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    RemoveFreeBlock(c, b, fl, sl);
}

void BlockInsert(TLSFHeap* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    InsertFreeBlock(c, b, fl, sl);
}

bool CanSplit(const BlockHeader* b, size_t size) { return BlockSize(b) >= sizeof(BlockHeader) + size; }

// Cuts a block after size bytes: 1000 split at 104 leaves 1000 - 112 = 888. The remainder's size
// word lies in old payload, so its low bits are arbitrary; MarkAsFree settles the free bit, and
// the caller must settle the previous-free bit.
BlockHeader* Split(BlockHeader* b, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
    const size_t remainSize = BlockSize(b) - (size + kBlockHeaderOverhead);
    SetBlockSize(remaining, remainSize);
    SetBlockSize(b, size);
    MarkAsFree(remaining);
    return remaining;
}

// The addend is a multiple of 8, so prev keeps its flags: 104 and 264 give 376. LinkNext comes
// second because it finds the next block by the new size.
BlockHeader* Absorb(BlockHeader* prev, BlockHeader* b)
{
    prev->size += BlockSize(b) + kBlockHeaderOverhead;
    LinkNext(prev);
    return prev;
}

BlockHeader* MergePrev(TLSFHeap* c, BlockHeader* b)
{
    if (IsPrevFree(b))
    {
        BlockHeader* prev = b->prevPhysical;
        // Must leave its list before it grows, since the list is looked up by size.
        BlockRemove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

BlockHeader* MergeNext(TLSFHeap* c, BlockHeader* b)
{
    BlockHeader* next = NextBlock(b);
    if (IsFree(next))
    {
        BlockRemove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(TLSFHeap* c, BlockHeader* b, size_t size)
{
    if (CanSplit(b, size))
    {
        BlockHeader* remaining = Split(b, size);
        // The block still counts as free here, so the remainder gets a back link and the
        // previous-free bit, which MarkAsUsed clears later. No merge is needed, as a free block
        // has no free neighbour.
        LinkNext(b);
        SetPrevFree(remaining);
        BlockInsert(c, remaining);
    }
}

void TrimUsed(TLSFHeap* c, BlockHeader* b, size_t size)
{
    if (CanSplit(b, size))
    {
        BlockHeader* remaining = Split(b, size);
        // No back link is written, because that word is the end of the user's data. Unlike in
        // TrimFree, the block behind the remainder may be free and has to be merged.
        SetPrevUsed(remaining);
        remaining = MergeNext(c, remaining);
        BlockInsert(c, remaining);
    }
}

// Lists the gap before an aligned address and returns the block whose user pointer is that
// address. A gap of 272 becomes a free block of 264; the other 8 bytes are the new size word.
BlockHeader* TrimFreeLeading(TLSFHeap* c, BlockHeader* b, size_t size)
{
    BlockHeader* remaining = b;
    if (CanSplit(b, size))
    {
        remaining = Split(b, size - kBlockHeaderOverhead);
        SetPrevFree(remaining);
        LinkNext(b);
        BlockInsert(c, b);
    }
    return remaining;
}

BlockHeader* LocateFree(TLSFHeap* c, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl, sl;
    MappingSearch(size, &fl, &sl);
    BlockHeader* b = SearchSuitableBlock(c, &fl, &sl);
    if (b == nullptr || b == &c->nullBlock)
        return nullptr;
    RemoveFreeBlock(c, b, fl, sl);
    return b;
}

void* PrepareUsed(TLSFHeap* c, BlockHeader* b, size_t size)
{
    if (b == nullptr)
        return nullptr;
    TrimFree(c, b, size);
    MarkAsUsed(b);
    return ToPtr(b);
}

void DefaultWalker(void* ptr, size_t size, int used, void*)
{
    printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned>(size), static_cast<void*>(FromPtr(ptr)));
}
}

TLSFHeap* tlsf_create(void* memory, size_t bytes)
{
    const size_t total = AlignDown(bytes, kAlignSize);
    if (total < kTLSFMinimumPoolSize || total - kTLSFMinimumPoolSize > kBlockSizeMax - kBlockSizeMin)
    {
        printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(kTLSFMinimumPoolSize));
        return nullptr;
    }
    TLSFHeap* c = static_cast<TLSFHeap*>(memory);
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    c->firstLevelBitmap = 0;
    for (int i = 0; i < kFirstLevelCount; ++i)
    {
        c->secondLevelBitmap[i] = 0;
        for (int j = 0; j < kSecondLevelCount; ++j)
            c->blocks[i][j] = &c->nullBlock;
    }
    char* pool = static_cast<char*>(memory) + sizeof(TLSFHeap);
    size_t poolBytes = AlignDown(total - sizeof(TLSFHeap) - kPoolOverhead, kAlignSize);
    if (poolBytes % 16 != 8)
        poolBytes -= 8;
    c->nullBlock.size = (reinterpret_cast<uintptr_t>(pool + kBlockStartOffset - kBlockHeaderOverhead) % 16 == 0) ? kAlignedBlocksFlag : 0;
    // The header starts 8 bytes before the pool, so its prevPhysical overlaps the last entry of
    // blocks. Marking the previous block as used keeps that word from being read as a link.
    BlockHeader* b = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    b->size = poolBytes;
    SetFree(b);
    SetPrevUsed(b);
    BlockInsert(c, b);
    // The sentinel is a used block of size zero: merging stops there because it is not free,
    // walking because its size is zero.
    BlockHeader* sentinel = LinkNext(b);
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    return c;
}

void* tlsf_memalign(TLSFHeap* c, size_t align, size_t size)
{
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    // Leaves room for the worst gap: 1000 bytes at alignment 256 need 1000 + 256 + 31 = 1287,
    // rounded to 1536 and then 1544. align must be a power of two.
    const size_t withGap = AdjustRequestSize(adjust + align + kGapMinimum - 1, align);
    const size_t naturalAlign = c->nullBlock.size == kAlignedBlocksFlag ? 16 : kAlignSize;
    const size_t alignedSize = (adjust != 0 && align > naturalAlign) ? withGap : adjust;
    BlockHeader* b = LocateFree(c, alignedSize);
    if (b != nullptr)
    {
        void* ptr = ToPtr(b);
        void* aligned = AlignPtr(ptr, align);
        size_t gap = static_cast<size_t>(static_cast<char*>(aligned) - static_cast<char*>(ptr));
        // A gap needs 32 bytes to become a free block of its own. With align 256 and a gap of 16,
        // the address moves on by 256 and the gap becomes 272.
        if (gap != 0 && gap < kGapMinimum)
        {
            const size_t remain = kGapMinimum - gap;
            const size_t offset = remain > align ? remain : align;
            aligned = AlignPtr(static_cast<char*>(aligned) + offset, align);
            gap = static_cast<size_t>(static_cast<char*>(aligned) - static_cast<char*>(ptr));
        }
        if (gap != 0)
            b = TrimFreeLeading(c, b, gap);
    }
    return PrepareUsed(c, b, adjust);
}

void tlsf_free(TLSFHeap* c, void* ptr)
{
    if (ptr == nullptr)
        return;
    BlockHeader* b = FromPtr(ptr);
    // Marking comes first, so the following block already has its previous-free bit and back link;
    // the merges then only have to move the link.
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    BlockInsert(c, b);
}

void* tlsf_realloc(TLSFHeap* c, void* ptr, size_t align, size_t size)
{
    if (ptr != nullptr && size == 0)
    {
        tlsf_free(c, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return tlsf_memalign(c, align, size);
    BlockHeader* b = FromPtr(ptr);
    BlockHeader* next = NextBlock(b);
    const size_t current = BlockSize(b);
    const size_t combined = current + BlockSize(next) + kBlockHeaderOverhead;
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    // size is not zero here, so it is 4 GB or more; the old block stays untouched.
    if (adjust == 0)
        return nullptr;
    const bool misaligned = (reinterpret_cast<uintptr_t>(ptr) & (align - 1)) != 0;
    if (misaligned || (adjust > current && (!IsFree(next) || adjust > combined)))
    {
        void* p = tlsf_memalign(c, align, size);
        // If the new allocation fails, the old block stays allocated with its contents.
        if (p != nullptr)
        {
            std::memcpy(p, ptr, current < size ? current : size);
            tlsf_free(c, ptr);
        }
        return p;
    }
    if (adjust > current)
    {
        // The block behind the absorbed one still has its previous-free bit set; MarkAsUsed clears
        // it. TrimUsed then gives back the surplus.
        MergeNext(c, b);
        MarkAsUsed(b);
    }
    TrimUsed(c, b, adjust);
    return ptr;
}

size_t tlsf_block_size(const void* ptr)
{
    return ptr == nullptr ? 0 : BlockSize(FromPtr(ptr));
}

// Follows the free lists and does not visit used blocks. Each contradiction lowers the result by
// one, so a damaged heap gives a negative number.
int tlsf_check(TLSFHeap* c)
{
    int status = 0;
    for (int i = 0; i < kFirstLevelCount; ++i)
    {
        for (int j = 0; j < kSecondLevelCount; ++j)
        {
            const bool flBit = (c->firstLevelBitmap & (1u << i)) != 0;
            const bool slBit = (c->secondLevelBitmap[i] & (1u << j)) != 0;
            BlockHeader* b = c->blocks[i][j];
            if (!flBit && c->secondLevelBitmap[i] != 0)
                --status;
            if (!slBit && b != &c->nullBlock)
                --status;
            if (!slBit)
                continue;
            if (b == &c->nullBlock)
                --status;
            for (; b != &c->nullBlock; b = b->nextFree)
            {
                int fl, sl;
                // A listed block must lie between used neighbours, and the following block must
                // know that it is free.
                if (!IsFree(b) || IsPrevFree(b) || IsFree(NextBlock(b)) || !IsPrevFree(NextBlock(b)) || BlockSize(b) < kBlockSizeMin)
                    --status;
                MappingInsert(BlockSize(b), &fl, &sl);
                if (fl != i || sl != j)
                    --status;
            }
        }
    }
    return status;
}

void tlsf_walk_pool(TLSFHeap* c, TLSFWalker walker, void* user)
{
    if (walker == nullptr)
        walker = DefaultWalker;
    BlockHeader* b = OffsetToBlock(reinterpret_cast<char*>(c) + sizeof(TLSFHeap), -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    while (b != nullptr && !IsLast(b))
    {
        walker(ToPtr(b), BlockSize(b), !IsFree(b), user);
        // Reads the size word after the walker returns, so the walker must not allocate or release
        // in this heap.
        b = NextBlock(b);
    }
}
