#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

// The process-wide map from small resource ids (0 to 0xFFFFF; 0 means no object) to the devices'
// native objects, in pages of 1024 entries made on first write. Writers serialise on one lock;
// readers take none: a page is zeroed and fenced before it is published and never moves until
// ClearResourceIDMap, which runs only once no device uses the map.
class ResourceIDMap
{
public:
    static constexpr uint32_t kPageSize = 1024;
    static constexpr uint32_t kPageCount = 1024;
    static constexpr uint32_t kMaxID = kPageSize * kPageCount - 1;

    void Update(uint32_t id, void* object);
    void* Get(uint32_t id) const
    {
        if (__builtin_expect(id > kMaxID, 0))
            return OutOfRange("GetResource", id);
        void** page = m_Pages[id / kPageSize].load(std::memory_order_acquire);
        return page != nullptr ? page[id % kPageSize] : nullptr;
    }
    // Frees every page and clears the page pointers; the device's destruction and the engine's
    // clean-up both run it, so a second call finds nothing to free.
    void ClearResourceIDMap();
    bool HasPage(uint32_t page) const { return page < kPageCount && m_Pages[page].load(std::memory_order_acquire) != nullptr; }

private:
    // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
    [[gnu::cold, gnu::noinline]] static void* OutOfRange(const char* function, uint32_t id);

    std::atomic<void**> m_Pages[kPageCount] = {};
    std::mutex m_WriterLock;
};

// The process map. Constant-initialised, so it serves from the first static initialiser on, and
// visible here so a read is inlined into its caller.
extern ResourceIDMap g_ResourceIDMap;
inline ResourceIDMap& GetResourceIDMap()
{
    return g_ResourceIDMap;
}
void UpdateResource(ResourceIDMap& map, uint32_t id, void* object);
inline void* GetResource(uint32_t id)
{
    return g_ResourceIDMap.Get(id);
}

// Hands out texture ids from 11 on. A freed id is handed out again only after more than 1024
// later frees, so that commands still queued for its old texture never name a new one. Any thread.
class TextureIdAllocator
{
public:
    static constexpr uint32_t kBase = 11;
    static constexpr uint32_t kReuseDelay = 1024;

    TextureIdAllocator() = default;
    ~TextureIdAllocator() { Reset(); }
    TextureIdAllocator(const TextureIdAllocator&) = delete;
    TextureIdAllocator& operator=(const TextureIdAllocator&) = delete;

    uint32_t Create();
    // 0, ids below the base and ids never handed out are ignored.
    void Free(uint32_t id);
    // Back to the state of a new process (tests).
    void Reset();

private:
    std::mutex m_Lock;
    uint32_t m_NextIndex = 0;
    uint32_t* m_Queue = nullptr;
    size_t m_QueueRead = 0;
    size_t m_QueueSize = 0;
    size_t m_QueueCapacity = 0;
};

TextureIdAllocator& GetTextureIdAllocator();
