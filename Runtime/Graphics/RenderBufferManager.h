#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/OpenHashMap.h"

struct GfxBuffer;
class MemoryPool;
class RenderBufferManager;

// A temporary texture's record: its ring or in-use links, the sweep counter when it was made or
// last given back, and the texture by instance ID (so a destroyed one is never reached).
struct RenderBufferTextureEntry
{
    RenderBufferTextureEntry* next = nullptr;
    RenderBufferTextureEntry* prev = nullptr;
    int stamp = 0;
    int32_t instanceID = 0;
    // The texture itself: a pooled texture leaves the pool's lists when it is destroyed, so an
    // entry never outlives it.
    RenderTexture* texture = nullptr;
    bool isFree = false;
    // The descriptor whose ring holds it while free, and the pool it belongs to.
    RenderTextureDescriptor filedUnder;
    RenderBufferManager* owner = nullptr;
    // The map slot of filedUnder, valid while the pool's slot generation is the one noted here
    // (map slots stay where they are until one is erased or the map is rebuilt): a texture given
    // back under the descriptor it was handed out with is filed without hashing it again.
    RenderBufferTextureEntry** slot = nullptr;
    uint32_t slotGeneration = 0;
};

// The pool of temporary render textures and device buffers. Given-back textures stay alive,
// filed by their full descriptor in a ring whose slot names the newest, and are handed out again
// (newest first) to a request with an identical descriptor; a sweep destroys what has not been
// asked for during maxAge sweeps, oldest first. A steady frame allocates nothing: entries come
// from fixed-block pools and a descriptor's slot stays in the map while its ring is empty between
// sweeps. Every entry is in exactly one list, free or in use. Main thread only.
class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // readWrite 1 is linear (no sRGB); request flags: 0x1 cube, 0x20 2D array, 0x2 script
    // created, 0x4 depth-surface option, 0x10 random write, 0x40 dynamic scale, 0x80 bind as
    // multisampled.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int readWrite, uint32_t requestFlags, int antiAliasing,
                                 uint32_t memoryless);
    RenderTexture* GetTempBufferWithDimension(int width, int height, int volumeDepth, int depthFormat, int colorFormat, int readWrite,
                                              uint32_t requestFlags, int antiAliasing, uint32_t memoryless);
    // Adjusts the descriptor in place (sizes from the current camera for values below 1; null
    // for a refused cube or sample count, or without a camera to size from).
    RenderTexture* GetTempBufferFromDesc(RenderTextureDescriptor& desc);
    void ReleaseTempBuffer(RenderTexture* texture);
    // One sweep: textures and buffers not asked for during the last maxAge sweeps are destroyed.
    void GarbageCollect(int maxAge);
    // Destroys every pooled texture, free and in use, and every free buffer.
    void Cleanup();
    GfxBuffer* GetTempComputeBuffer(uint64_t size, uint32_t kind, uint32_t flags);
    void ReleaseTempComputeBuffer(GfxBuffer* buffer);

    int GetCameraViewportMode() const { return m_CameraViewportMode; }
    void SetCameraViewportMode(int mode) { m_CameraViewportMode = mode; }
    int GetCreatedTextureCount() const { return m_CreatedCount; }
    size_t GetFreeTextureCount() const;
    size_t GetInUseTextureCount() const;
    size_t GetFreeBufferCount() const;

    // A pooled texture being destroyed leaves the pool's lists (a script may destroy a temporary).
    static void ForgetDestroyedTexture(RenderTexture* texture);

    // Stands in for a device that cannot make some textures: a request whose final descriptor
    // the predicate refuses gets null, as a texture the device failed to make would leave its
    // caller. Null (the default) refuses nothing. For tests of the callers' failure paths.
    typedef bool (*RefuseTextureRequest)(const RenderTextureDescriptor& desc, void* userData);
    void SetTextureRequestRefusal(RefuseTextureRequest refuse, void* userData)
    {
        m_RefuseRequest = refuse;
        m_RefuseRequestData = userData;
    }

    struct BufferEntry
    {
        BufferEntry* next = nullptr;
        BufferEntry* prev = nullptr;
        int stamp = 0;
        GfxBuffer* buffer = nullptr;
    };
    struct BufferKey
    {
        uint64_t size;
        uint32_t kind;
        uint32_t flags;
        bool operator==(const BufferKey& other) const { return size == other.size && kind == other.kind && flags == other.flags; }
    };
    struct DescriptorHash
    {
        uint32_t operator()(const RenderTextureDescriptor& desc) const;
    };
    struct DescriptorEqual
    {
        bool operator()(const RenderTextureDescriptor& a, const RenderTextureDescriptor& b) const;
    };
    struct BufferKeyHash
    {
        uint32_t operator()(const BufferKey& key) const;
    };

private:
    typedef RenderBufferTextureEntry TextureEntry;
    void Unlink(TextureEntry* entry);
    void DropEntry(TextureEntry* entry);
    void FileFree(TextureEntry* entry, const RenderTextureDescriptor& desc);
    TextureEntry* TakeNewestFree(TextureEntry*& slot);
    void DestroyEntryTexture(TextureEntry* entry);

    TextureEntry*& TextureSlot(const RenderTextureDescriptor& desc);

    typedef OpenHashMap<RenderTextureDescriptor, TextureEntry*, DescriptorHash, DescriptorEqual> TextureRings;
    typedef OpenHashMap<BufferKey, BufferEntry*, BufferKeyHash> BufferRings;
    TextureRings m_FreeTextures;
    // Raised whenever a slot of m_FreeTextures is erased or may move (a rebuild of the map).
    uint32_t m_SlotGeneration = 0;
    TextureEntry m_InUse;
    BufferRings m_FreeBuffers;
    MemoryPool* m_TextureEntries;
    MemoryPool* m_BufferEntries;
    int m_CameraViewportMode = 0;
    int m_CreatedCount = 0;
    int m_TextureSweeps = 0;
    int m_BufferSweeps = 0;
    RefuseTextureRequest m_RefuseRequest = nullptr;
    void* m_RefuseRequestData = nullptr;
};

// The one pool, made at engine start and destroyed at shutdown; null outside.
void InitRenderBufferManager();
void CleanupRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
RenderBufferManager& GetRenderBufferManager();

// A pair of pooled per-eye render targets (the right one only for one texture per eye; mono
// takes one). Allocated once until released; an allocation the pool refuses stays allocated with
// null textures, so a failed request is not repeated until the release.
class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;
    void Allocate(const RenderTextureDescriptor& desc);
    void Release();
    // Unallocated without giving anything back (the textures stay with whoever took them over).
    void Clear()
    {
        m_Left = m_Right = nullptr;
        m_Allocated = false;
    }
    // A texture being destroyed is no longer held.
    void Forget(const RenderTexture* texture)
    {
        if (m_Left == texture)
            m_Left = nullptr;
        if (m_Right == texture)
            m_Right = nullptr;
    }
    bool IsAllocated() const { return m_Allocated; }
    bool IsNull() const { return m_Left == nullptr; }
    // The eye's texture; the left one for both eyes without a right one.
    RenderTexture* Get(int eye) const { return eye == 1 && m_Right != nullptr ? m_Right : m_Left; }

private:
    RenderTexture* m_Left = nullptr;
    RenderTexture* m_Right = nullptr;
    bool m_Allocated = false;
};
