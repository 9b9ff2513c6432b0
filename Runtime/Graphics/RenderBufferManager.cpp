/*
 * Hands out temporary render textures and compute buffers and keeps released ones for reuse. A
 * texture request is brought into a settled form, looked up by its whole descriptor among the free
 * rings, and answered with the newest match or a new texture. Textures in use sit on a list around
 * the sentinel m_InUse, and a release moves the entry back to a ring stamped with the current
 * sweep count. GarbageCollect advances that count and destroys what has stayed free too long.
 * Buffers follow the same path but have an entry only while free. StereoRenderTexture draws one or
 * two eye textures from the same store.
 */
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/PowerOfTwo.h"
// The hash of every request, inlined: its input is always the 44 bytes of a descriptor.
#define XXH_INLINE_ALL
#include <xxhash.h>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxBufferInterface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr uint32_t kDescriptorSeed = 0x8F37154B;
constexpr uint32_t kHideFlagsOfTemporaries = 61;
RenderBufferManager* s_Manager = nullptr;

// An instanceID of 0 marks an entry whose texture was destroyed, so the stored pointer must not be
// read directly.
RenderTexture* TextureOf(const RenderBufferTextureEntry* entry)
{
    return entry->instanceID != 0 ? entry->texture : nullptr;
}

// Rings are circular through next; a slot names the newest entry, whose next is the oldest.
template<class Entry>
void InsertNewest(Entry*& slot, Entry* entry)
{
    // A lone entry is its own neighbour on both sides. With A alone in the ring, adding B makes A
    // and B each other's next and prev, and the slot then names B, whose next is A, the oldest.
    if (slot == nullptr)
        entry->next = entry->prev = entry;
    else
    {
        entry->prev = slot;
        entry->next = slot->next;
        slot->next->prev = entry;
        slot->next = entry;
    }
    slot = entry;
}

template<class Entry>
void RemoveFromRing(Entry*& slot, Entry* entry)
{
    if (entry->next == entry)
        slot = nullptr;
    else
    {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        // When the newest leaves, the one added just before it takes over. In a ring of A, B, C
        // with C newest, removing C leaves the slot at B, and B's next is A again, so the order by
        // age holds.
        if (slot == entry)
            slot = entry->prev;
    }
    entry->next = entry->prev = nullptr;
}
}

uint32_t RenderBufferManager::DescriptorHash::operator()(const RenderTextureDescriptor& desc) const
{
    return XXH32(&desc, sizeof(desc), kDescriptorSeed);
}

bool RenderBufferManager::DescriptorEqual::operator()(const RenderTextureDescriptor& a, const RenderTextureDescriptor& b) const
{
    // Field by field, as the descriptor's own comparison: eleven 32-bit words without padding.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

uint32_t RenderBufferManager::BufferKeyHash::operator()(const BufferKey& key) const
{
    // The 64-bit size is split into its low and high halves, so sizes that differ only above 4 GB
    // still feed different words to the hash: 0x100000002 gives 2 and 1.
    const uint32_t words[4] = {uint32_t(key.size), uint32_t(key.size >> 32), key.kind, key.flags};
    return XXH32(words, sizeof(words), kDescriptorSeed);
}

RenderBufferManager::RenderBufferManager()
    : m_TextureEntries(new MemoryPool(kMemTexture, true, "RenderBufferManager::Textures::TextureEntry", int(sizeof(TextureEntry)), 1536, 16)),
      m_BufferEntries(new MemoryPool(kMemGfxDevice, false, "RenderBufferManager::Buffers::BufferEntry", int(sizeof(BufferEntry)), 2048, 16))
{
    // The sentinel linked to itself is the empty list. Appending and unlinking therefore never
    // have to test for a null neighbour.
    m_InUse.next = m_InUse.prev = &m_InUse;
}

RenderBufferManager::~RenderBufferManager()
{
    // The entries live in the two pools, so they have to be emptied before the pools are deleted.
    Cleanup();
    delete m_TextureEntries;
    delete m_BufferEntries;
}

// For entries on the in-use list only. A free entry has to go through RemoveFromRing instead,
// because a slot may name it and would be left pointing at it.
void RenderBufferManager::Unlink(TextureEntry* entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    entry->next = entry->prev = nullptr;
}

// The entry must already be out of its ring or list. Its texture is not touched here;
// DestroyEntryTexture does that beforehand where it is needed.
void RenderBufferManager::DropEntry(TextureEntry* entry)
{
    entry->~TextureEntry();
    m_TextureEntries->Deallocate(entry);
}

// Takes from the newest end, so that under light use the older entries stay untouched and age out
// in GarbageCollect. The slot is changed in place and may be left null while its key stays in the
// map.
RenderBufferManager::TextureEntry* RenderBufferManager::TakeNewestFree(TextureEntry*& slot)
{
    while (slot != nullptr)
    {
        TextureEntry* entry = slot;
        RemoveFromRing(slot, entry);
        entry->isFree = false;
        if (TextureOf(entry) != nullptr)
            return entry;
        // Its texture is gone: the entry goes back to its pool and the search goes on.
        DropEntry(entry);
    }
    return nullptr;
}

void RenderBufferManager::DestroyEntryTexture(TextureEntry* entry)
{
    if (RenderTexture* texture = TextureOf(entry); texture != nullptr)
    {
        // The link is cut before the delete, so that ForgetDestroyedTexture, if the deletion
        // reaches it, finds no entry and returns. Otherwise it would drop the entry that the
        // caller is about to drop as well.
        texture->SetTemporaryEntry(nullptr);
        DeleteObject(texture);
    }
    entry->instanceID = 0;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int readWrite, uint32_t requestFlags,
                                                  int antiAliasing, uint32_t memoryless)
{
    return GetTempBufferWithDimension(width, height, 1, depthFormat, colorFormat, readWrite, requestFlags, antiAliasing, memoryless);
}

RenderTexture* RenderBufferManager::GetTempBufferWithDimension(int width, int height, int volumeDepth, int depthFormat, int colorFormat,
                                                               int readWrite, uint32_t requestFlags, int antiAliasing, uint32_t memoryless)
{
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.memoryless = memoryless;
    // Bit 0x1 wins over 0x20: a request with both gets dimension 4, one with 0x20 alone gets 5,
    // and one with neither gets 2.
    desc.dimension = (requestFlags & 0x1) != 0 ? 4 : (requestFlags & 0x20) != 0 ? 5 : 2;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    desc.flags = kRTFlagAutoGenerateMips | kRTFlagVerticalFlip;
    if (readWrite != 1)
        desc.flags |= kRTFlagSRGB;
    // Request bits and descriptor flags are numbered separately, so each is translated through
    // this table. A request of 0x12 carries 0x2 and 0x10 and sets kRTFlagScriptCreated and
    // kRTFlagEnableRandomWrite.
    const struct
    {
        uint32_t request, flag;
    } kRequestFlags[] = {{0x2, kRTFlagScriptCreated},
                         {0x4, kRTFlagDepthSurfaceOption},
                         {0x10, kRTFlagEnableRandomWrite},
                         {0x40, kRTFlagUseDynamicScale},
                         {0x80, kRTFlagBindTextureMS}};
    for (const auto& f : kRequestFlags)
        if ((requestFlags & f.request) != 0)
            desc.flags |= f.flag;
    return GetTempBufferFromDesc(desc);
}

// Works on the caller's descriptor and changes it: flags, size and whatever sanitizing alters are
// written back. Returns null for a request that is refused, so callers have to test the result.
RenderTexture* RenderBufferManager::GetTempBufferFromDesc(RenderTextureDescriptor& desc)
{
    // Formats from scripts are checked here: the tables below are read with them.
    if (desc.colorFormat < 0 || desc.colorFormat >= kRenderTextureFormatCount || desc.depthFormat < 0 || desc.depthFormat > 2 ||
        desc.dimension < 2 || desc.dimension > 6)
        return nullptr;
    // The formats are resolved only for a descriptor that asks for sRGB, the one case they decide.
    if ((desc.flags & kRTFlagSRGB) != 0 &&
        !(GetActiveColorSpace() == kLinearColorSpace && ResolveRenderTextureFormat(desc.colorFormat) != ResolveRenderTextureFormat(kRTFormatDefaultHDR)))
        desc.flags &= ~kRTFlagSRGB;
    // A size below 1 is relative to the current camera: a negative side divides the camera's, and
    // any other takes the camera's full side. With a 1920 by 1080 camera, -2 by -4 becomes 960 by
    // 270. Without a current camera there is nothing to measure against and the request fails.
    if (desc.width < 1 || desc.height < 1)
    {
        if (desc.dimension == kTexDimCUBE)
            return nullptr;
        const Camera* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return nullptr;
        const int cameraWidth = camera->GetPixelWidth(), cameraHeight = camera->GetPixelHeight();
        desc.width = desc.width < 0 ? cameraWidth / -desc.width : cameraWidth;
        desc.height = desc.height < 0 ? cameraHeight / -desc.height : cameraHeight;
    }
    // The division above can reach 0, as with a 1080 side divided by 2000, so each side is raised
    // to at least 1.
    desc.width = std::max(desc.width, 1);
    desc.height = std::max(desc.height, 1);
    if (desc.dimension == kTexDimCUBE && (desc.width != desc.height || !IsPowerOfTwo(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;
    // Has to come before the lookup, since the descriptor is the key and is compared byte for
    // byte. The refusal callback also sees this settled form.
    SanitizeRenderTextureDescriptor(desc);
    if (m_RefuseRequest != nullptr && m_RefuseRequest(desc, m_RefuseRequestData))
        return nullptr;
    // A failed validation does not end the request. It only keeps a new texture from being created
    // on the device below.
    const bool valid = ValidateRenderTextureDescriptor(desc, 0);
    const bool scriptCreated = (desc.flags & kRTFlagScriptCreated) != 0;

    RenderTexture* texture = nullptr;
    // A key can be present with an empty ring, after its last texture was taken. TakeNewestFree
    // then returns null and the request goes on to make a new texture.
    auto found = m_FreeTextures.Find(desc);
    if (found != m_FreeTextures.end())
        if (TextureEntry* entry = TakeNewestFree(found->second); entry != nullptr)
        {
            // Remembers where the entry came from, so that its release can skip the hash lookup.
            // The pointer counts only while the generation stays the same.
            entry->slot = &found->second;
            entry->slotGeneration = m_SlotGeneration;
            texture = TextureOf(entry);
            entry->next = &m_InUse;
            entry->prev = m_InUse.prev;
            m_InUse.prev->next = entry;
            m_InUse.prev = entry;
            // Back to the defaults with clamped wraps and no anisotropy; the device hears of it
            // only when a value changed, so a steady frame sends nothing.
            GLTextureSettings wanted;
            wanted.m_WrapU = wanted.m_WrapV = wanted.m_WrapW = kTexWrapClamp;
            wanted.m_Aniso = 0;
            GLTextureSettings& settings = texture->GetSettings();
            if (std::memcmp(&settings, &wanted, sizeof(wanted)) != 0)
            {
                settings = wanted;
                texture->ApplySamplerSettings();
            }
            texture->SetFlag(kRTFlagScriptCreated, scriptCreated);
            if (scriptCreated)
                texture->DiscardContents(true, true);
            texture->CorrectTexelSizeY(true);
        }
    if (texture == nullptr)
    {
        ++m_CreatedCount;
        texture = CreateObject<RenderTexture>(kMemBaseObject);
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->SetHideFlags(kHideFlagsOfTemporaries);
        texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height).c_str());
        texture->SetRenderTextureDesc(desc);
        texture->SetFlag(kRTFlagUseDynamicScale, (desc.flags & kRTFlagUseDynamicScale) != 0 && GraphicsCaps::Instance().hasDynamicResolution);
        texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Script-created textures are handed out without this call, as are those whose descriptor
        // did not validate.
        if (!scriptCreated && valid)
            texture->Create(1);
        TextureEntry* entry = new (m_TextureEntries->Allocate()) TextureEntry();
        // No slot is recorded for a new entry; FileFree finds one at its first release.
        entry->stamp = m_TextureSweeps;
        entry->instanceID = texture->GetInstanceID();
        entry->texture = texture;
        entry->owner = this;
        // This back link lets ReleaseTempBuffer and ForgetDestroyedTexture get from the texture to
        // its entry without a search.
        texture->SetTemporaryEntry(entry);
        entry->next = &m_InUse;
        entry->prev = m_InUse.prev;
        m_InUse.prev->next = entry;
        m_InUse.prev = entry;
    }
    return texture;
}

RenderBufferManager::TextureEntry*& RenderBufferManager::TextureSlot(const RenderTextureDescriptor& desc)
{
    // An insertion into a map without room rebuilds its bucket array, which moves every slot.
    if (m_FreeTextures.FreeBeforeGrow() == 0)
        ++m_SlotGeneration;
    return m_FreeTextures.FindOrInsert(desc);
}

void RenderBufferManager::FileFree(TextureEntry* entry, const RenderTextureDescriptor& desc)
{
    entry->isFree = true;
    // The remembered slot is used only if the map has not moved or erased slots since and the
    // descriptor is still the one filed under. A texture taken and released each frame with the
    // same descriptor thus skips the map.
    if (entry->slot == nullptr || entry->slotGeneration != m_SlotGeneration || !DescriptorEqual()(entry->filedUnder, desc))
    {
        entry->filedUnder = desc;
        entry->slot = &TextureSlot(desc);
        // Read after TextureSlot, which may have just advanced the generation.
        entry->slotGeneration = m_SlotGeneration;
    }
    InsertNewest(*entry->slot, entry);
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    TextureEntry* entry = texture->GetTemporaryEntry();
    ZELKO_FAIL_IF_OBJECT_VOID(entry == nullptr, texture->GetInstanceID(),
                              "Attempting to release a non-temporary RenderTexture as a temporary texture.");
    if (entry->isFree)
    {
        // Filing it twice would put one entry in two places.
        ErrorStringObject(Format("Temporary render texture '%s' was released already.", texture->GetName()).c_str(), texture->GetInstanceID());
        return;
    }
    // Age is counted from the release, not from creation, so a texture in steady use stays young.
    entry->stamp = m_TextureSweeps;
    // Must precede FileFree, because the in-use list and the free rings share the same next and
    // prev fields.
    Unlink(entry);
    FileFree(entry, texture->GetDescriptor());
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    // Counting up first makes each free entry at least one sweep old. An entry released at sweep 5
    // with maxAge 2 survives sweeps 6 and 7 and is destroyed at 8; a maxAge of 0 empties the
    // rings.
    ++m_TextureSweeps;
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        TextureEntry*& slot = it->second;
        while (slot != nullptr)
        {
            TextureEntry* oldest = slot->next;
            const int age = m_TextureSweeps - oldest->stamp;
            // Entries are stamped as they are filed, so a ring runs from oldest to newest and the
            // first one young enough ends the search. A negative age counts as expired.
            if (age >= 0 && age <= maxAge)
                break;
            RemoveFromRing(slot, oldest);
            DestroyEntryTexture(oldest);
            DropEntry(oldest);
        }
        if (slot == nullptr)
        {
            m_FreeTextures.Erase(it);
            // Textures in use may still remember the erased slot; the new generation makes
            // FileFree look it up again.
            ++m_SlotGeneration;
        }
    }
    ++m_BufferSweeps;
    for (auto it = m_FreeBuffers.begin(); it != m_FreeBuffers.end(); ++it)
    {
        BufferEntry*& slot = it->second;
        while (slot != nullptr)
        {
            BufferEntry* oldest = slot->next;
            const int age = m_BufferSweeps - oldest->stamp;
            if (age >= 0 && age <= maxAge)
                break;
            RemoveFromRing(slot, oldest);
            if (IsGfxDevice())
                GetGfxBufferInterface().DeleteBuffer(oldest->buffer);
            m_BufferEntries->Deallocate(oldest);
        }
        if (slot == nullptr)
            m_FreeBuffers.Erase(it);
    }
}

// Destroys the textures in use as well as the free ones, so pointers callers still hold must not
// be used afterwards. Compute buffers in use have no entry here and are left to their holders.
void RenderBufferManager::Cleanup()
{
    for (auto& pair : m_FreeTextures)
        while (pair.second != nullptr)
        {
            TextureEntry* entry = pair.second;
            RemoveFromRing(pair.second, entry);
            DestroyEntryTexture(entry);
            DropEntry(entry);
        }
    m_FreeTextures.Clear();
    ++m_SlotGeneration;
    while (m_InUse.next != &m_InUse)
    {
        TextureEntry* entry = m_InUse.next;
        Unlink(entry);
        DestroyEntryTexture(entry);
        DropEntry(entry);
    }
    for (auto& pair : m_FreeBuffers)
        while (pair.second != nullptr)
        {
            BufferEntry* entry = pair.second;
            RemoveFromRing(pair.second, entry);
            if (IsGfxDevice())
                GetGfxBufferInterface().DeleteBuffer(entry->buffer);
            m_BufferEntries->Deallocate(entry);
        }
    m_FreeBuffers.Clear();
}

// For a texture destroyed from outside this manager. Its entry is taken out of whichever structure
// holds it and dropped, so that no later request can hand out the dead pointer. Textures without
// an entry are ignored.
void RenderBufferManager::ForgetDestroyedTexture(RenderTexture* texture)
{
    TextureEntry* entry = texture != nullptr ? texture->GetTemporaryEntry() : nullptr;
    if (entry == nullptr || entry->owner == nullptr)
        return;
    RenderBufferManager& owner = *entry->owner;
    texture->SetTemporaryEntry(nullptr);
    if (entry->isFree)
    {
        // Looked up by the descriptor it was filed under, since the remembered slot pointer may be
        // out of date. A ring emptied here leaves its key behind for the next GarbageCollect.
        auto found = owner.m_FreeTextures.Find(entry->filedUnder);
        if (found != owner.m_FreeTextures.end())
            RemoveFromRing(found->second, entry);
    }
    else
        owner.Unlink(entry);
    owner.DropEntry(entry);
}

namespace
{
template<class Map>
size_t CountRingEntries(const Map& rings)
{
    size_t count = 0;
    for (const auto& pair : rings)
        if (const auto* slot = pair.second; slot != nullptr)
        {
            const auto* e = slot;
            // The ring has no null end, so the walk stops on coming back to its start, and the do
            // loop counts a lone entry once.
            do
            {
                ++count;
                e = e->next;
            } while (e != slot);
        }
    return count;
}
}

size_t RenderBufferManager::GetFreeTextureCount() const
{
    return CountRingEntries(m_FreeTextures);
}

size_t RenderBufferManager::GetInUseTextureCount() const
{
    size_t count = 0;
    for (const TextureEntry* e = m_InUse.next; e != &m_InUse; e = e->next)
        ++count;
    return count;
}

size_t RenderBufferManager::GetFreeBufferCount() const
{
    return CountRingEntries(m_FreeBuffers);
}

// Only a buffer with exactly the same size, kind and flags is reused; a larger one is not
// considered. Returns null without a device.
GfxBuffer* RenderBufferManager::GetTempComputeBuffer(uint64_t size, uint32_t kind, uint32_t flags)
{
    if (!IsGfxDevice())
        return nullptr;
    auto found = m_FreeBuffers.Find(BufferKey{size, kind, flags});
    if (found != m_FreeBuffers.end() && found->second != nullptr)
    {
        BufferEntry* entry = found->second;
        RemoveFromRing(found->second, entry);
        GfxBuffer* buffer = entry->buffer;
        // The entry goes back to its pool at once, as a buffer in use is not tracked. Releasing it
        // makes a new entry.
        m_BufferEntries->Deallocate(entry);
        return buffer;
    }
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = kind;
    desc.stride = 1;
    desc.flags = flags;
    GfxBufferInterface& device = GetGfxBufferInterface();
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

void RenderBufferManager::ReleaseTempComputeBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    BufferEntry* entry = new (m_BufferEntries->Allocate()) BufferEntry();
    entry->stamp = m_BufferSweeps;
    entry->buffer = buffer;
    // The key is rebuilt from the buffer's own descriptor, which has to match what
    // GetTempComputeBuffer was asked for if the buffer is to be found again.
    InsertNewest(m_FreeBuffers[BufferKey{buffer->desc.size, buffer->desc.target, buffer->desc.flags}], entry);
}

void InitRenderBufferManager()
{
    if (s_Manager == nullptr)
        s_Manager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

// Unlike GetRenderBufferManager, this never creates the manager; it is null before initialization
// and after cleanup.
RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_Manager;
}

RenderBufferManager& GetRenderBufferManager()
{
    InitRenderBufferManager();
    return *s_Manager;
}

// ---- Stereo eye textures ----

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDescriptor& desc)
{
    ZELKO_FAIL_IF_VOID(m_Allocated, "StereoRenderTexture already allocated.");
    m_Allocated = true;
    // Each eye gets its own copy because GetTempBufferFromDesc rewrites what it is given. The
    // right eye thus starts from the caller's descriptor, not from the left eye's adjusted one.
    RenderTextureDescriptor left = desc;
    m_Left = GetRenderBufferManager().GetTempBufferFromDesc(left);
    if (desc.vrUsage == 1)
    {
        RenderTextureDescriptor right = desc;
        m_Right = GetRenderBufferManager().GetTempBufferFromDesc(right);
    }
    else
        m_Right = nullptr;
}

void StereoRenderTexture::Release()
{
    ZELKO_FAIL_IF_VOID(!m_Allocated, "Can't release a temp StereoRenderTexture that is not allocated.");
    // Asks for the pointer so that a release after the manager's cleanup does not bring up a new
    // one. An eye that was never obtained is null, which ReleaseTempBuffer accepts.
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr(); manager != nullptr)
    {
        manager->ReleaseTempBuffer(m_Left);
        manager->ReleaseTempBuffer(m_Right);
    }
    m_Left = m_Right = nullptr;
    m_Allocated = false;
}
