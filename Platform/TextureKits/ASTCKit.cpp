/*
 * Decodes ASTC images through the astcenc library, keeping idle contexts per block footprint so
 * that making one is seldom part of a decode. DecodeImage turns the block size into an index,
 * takes a context from that index's pool or makes one, decompresses on the calling thread and puts
 * the context back. The one mutex covers the pools but not the decoding, so calls run side by
 * side. Init sets the hook and puts one context in each pool, and Shutdown empties the pools.
 */
#include "Platform/TextureKits/ASTCKit.h"
// The system codec is a shared library whose entry points have C linkage only when this is set.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>
#include <atomic>
#include <mutex>

namespace
{
struct Footprint
{
    int width, height;
};
// The position in this table is the footprint number used everywhere below, and it also picks the
// pool, so kFootprintCount must match its length.
const Footprint kFootprints[] = {{4, 4}, {5, 5}, {6, 6}, {8, 8}, {10, 10}, {12, 12}};

// The idle contexts of each footprint; a borrowed context is off its list until it is given back,
// and one given back to a full list is freed. Fixed storage: the kit allocates nothing itself.
constexpr int kFootprintCount = 6;
constexpr int kMaxIdle = 32;
struct Pool
{
    astcenc_context* idle[kMaxIdle];
    int idleCount;
};

std::mutex s_PoolsLock;
Pool s_Pools[kFootprintCount] = {};
std::atomic<ASTCKit::ErrorHook> s_Hook{nullptr};

void Report(const char* file, int line)
{
    if (ASTCKit::ErrorHook hook = s_Hook.load(std::memory_order_acquire))
        hook(file, line);
}

int FootprintIndex(int blockWidth, int blockHeight)
{
    for (int i = 0; i < kFootprintCount; ++i)
        if (kFootprints[i].width == blockWidth && kFootprints[i].height == blockHeight)
            return i;
    // Exact pairs only: 8 x 8 gives 3, while 8 x 5 gives -1 and DecodeImage refuses it before
    // touching a pool.
    return -1;
}

astcenc_context* MakeContext(int footprint)
{
    astcenc_config config;
    if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(kFootprints[footprint].width), unsigned(kFootprints[footprint].height), 1,
                            ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
    {
        Report(__FILE__, __LINE__);
        return nullptr;
    }
    astcenc_context* context = nullptr;
    // One thread per context, which is why DecodeImage passes thread index 0 and a context must
    // never serve two calls at once.
    if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
    {
        Report(__FILE__, __LINE__);
        return nullptr;
    }
    return context;
}

astcenc_context* Borrow(int footprint)
{
    {
        std::lock_guard<std::mutex> lock(s_PoolsLock);
        Pool& pool = s_Pools[footprint];
        if (pool.idleCount > 0)
            return pool.idle[--pool.idleCount];
    }
    // Made outside the lock: making a context builds the codec's tables for the footprint.
    return MakeContext(footprint);
}

void GiveBack(int footprint, astcenc_context* context)
{
    {
        std::lock_guard<std::mutex> lock(s_PoolsLock);
        Pool& pool = s_Pools[footprint];
        if (pool.idleCount < kMaxIdle)
        {
            pool.idle[pool.idleCount++] = context;
            return;
        }
    }
    // Reached only when the pool was full; the lock is already released, so freeing holds up no
    // other call.
    astcenc_context_free(context);
}
}

bool ASTCKit::Init(ErrorHook hook)
{
    s_Hook.store(hook, std::memory_order_release);
    for (int footprint = 0; footprint < kFootprintCount; ++footprint)
    {
        astcenc_context* context = MakeContext(footprint);
        if (context == nullptr)
            return false;
        GiveBack(footprint, context);
    }
    return true;
}

bool ASTCKit::DecodeImage(const uint8_t* blocks, int blockWidth, int blockHeight, int width, int height, uint8_t* rgba)
{
    const int footprint = FootprintIndex(blockWidth, blockHeight);
    if (blocks == nullptr || rgba == nullptr || footprint < 0 || width < 1 || height < 1)
        return false;
    astcenc_context* context = Borrow(footprint);
    if (context == nullptr)
        return false;
    // Partial blocks at the right and bottom edges count as whole ones: 10 x 10 pixels in 4 x 4
    // blocks need 3 x 3 = 9 blocks, 144 bytes.
    const size_t blockCount = size_t((width + blockWidth - 1) / blockWidth) * size_t((height + blockHeight - 1) / blockHeight);
    void* slices[1] = {rgba};
    astcenc_image image;
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const bool ok = astcenc_decompress_image(context, blocks, blockCount * 16, &image, &identity, 0) == ASTCENC_SUCCESS;
    if (!ok)
        Report(__FILE__, __LINE__);
    // Given back after a failed decode as well, otherwise each failure would lose a context.
    GiveBack(footprint, context);
    return ok;
}

void ASTCKit::Shutdown()
{
    std::lock_guard<std::mutex> lock(s_PoolsLock);
    for (Pool& pool : s_Pools)
    {
        for (int i = 0; i < pool.idleCount; ++i)
            astcenc_context_free(pool.idle[i]);
        // With the count at zero the freed pointers cannot be borrowed, and Init can fill the
        // pools again.
        pool.idleCount = 0;
    }
}
