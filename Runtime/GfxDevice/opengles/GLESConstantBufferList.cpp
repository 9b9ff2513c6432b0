/*
 * Keeps CPU copies of shader constants and moves them into GL uniform buffers when a draw needs
 * them. A key is turned into an index, which later writes and slot assignments use; they change
 * just the CPU side. ApplyEntries then uploads what is dirty and binds it, so data and slots must
 * be set before it runs. An index stays valid until Clear, since entries are appended and never
 * removed singly.
 */
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

GLESConstantBufferList::GLESConstantBufferList(GLESApiLayer& api, GLESBufferManager& buffers) : m_Api(api), m_Buffers(buffers)
{
}

GLESConstantBufferList::~GLESConstantBufferList()
{
    Clear();
}

GLESConstantBufferList::Entry* GLESConstantBufferList::EntryAt(int index) const
{
    // Find's -1 for a missing key comes out as null here, so the two can be chained without a
    // check.
    return index >= 0 && size_t(index) < m_Entries.size() ? m_Entries[size_t(index)].entry : nullptr;
}

int GLESConstantBufferList::Find(uint64_t key) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].key == key)
            return int(i);
    return -1;
}

int GLESConstantBufferList::GetOrCreate(uint64_t key, const void* data, uint32_t dataSize)
{
    // The size is the key's high half: key 0x0000004000000007 gives 64 bytes for id 7.
    const uint32_t size = uint32_t(key >> 32);
    const uint32_t copied = std::min(size, dataSize);
    const int found = Find(key);
    if (found >= 0)
    {
        if (data != nullptr)
        {
            Entry* entry = m_Entries[size_t(found)].entry;
            // A short write keeps the tail: 16 bytes into a 64-byte entry leave the last 48 as
            // they were. Nothing is compared, so even equal bytes make the entry dirty, unlike in
            // SetData.
            memcpy(entry->data.data(), data, copied);
            entry->dirty = true;
        }
        return found;
    }
    // Allocated one by one so that variant pointers stay good when m_Entries grows and moves its
    // elements.
    Entry* entry = ZELKO_NEW(Entry, kMemGfxDevice)();
    entry->variants[0] = entry->variants[1] = nullptr;
    entry->data.assign(size, 0);
    if (data != nullptr)
        memcpy(entry->data.data(), data, copied);
    entry->buffer = m_Buffers.Acquire(size, kGLESBufferUsageConstant, false);
    entry->bindIndex = -1;
    // The GL buffer has not received these bytes yet, so the first apply must upload even an
    // all-zero copy.
    entry->dirty = true;
    m_Entries.push_back(KeyedEntry{key, entry});
    return int(m_Entries.size() - 1);
}

void GLESConstantBufferList::SetBindIndex(int index, int slot)
{
    if (Entry* entry = EntryAt(index))
        entry->bindIndex = int16_t(slot);
}

void GLESConstantBufferList::MoveBindIndex(int from, int to)
{
    Entry* source = EntryAt(from);
    Entry* destination = EntryAt(to);
    if (source == nullptr || destination == nullptr)
        return;
    destination->bindIndex = source->bindIndex;
    // Two entries left on one slot would both bind there, and the later in the list would win.
    source->bindIndex = -1;
}

void GLESConstantBufferList::ResetBindIndices()
{
    for (KeyedEntry& keyed : m_Entries)
        keyed.entry->bindIndex = -1;
}

// The range check adds in 64 bits: offset 0xFFFFFFF0 plus size 32 would wrap to 16 in 32 bits and
// pass. Equal bytes leave the dirty flag alone, which saves an upload.
bool GLESConstantBufferList::SetData(int index, uint32_t offset, const void* bytes, uint32_t size)
{
    Entry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    // Offsets come from shader data: a range past the entry would write past its copy.
    ZELKO_FAIL_IF(uint64_t(offset) + size > entry->data.size(), false,
                  "OpenGL: constant buffer write of %u bytes at offset %u passes the buffer's %u bytes; ignored", size, offset,
                  uint32_t(entry->data.size()));
    uint8_t* target = entry->data.data() + offset;
    if (size == 4)
    {
        uint32_t value, current;
        memcpy(&value, bytes, 4);
        memcpy(&current, target, 4);
        if (value != current)
        {
            memcpy(target, &value, 4);
            entry->dirty = true;
        }
        return true;
    }
    if (memcmp(target, bytes, size) != 0)
    {
        memcpy(target, bytes, size);
        entry->dirty = true;
    }
    return true;
}

void GLESConstantBufferList::LinkVariants(uint64_t keyA, uint64_t keyB, uint64_t keyC)
{
    Entry* a = EntryAt(Find(keyA));
    Entry* b = EntryAt(Find(keyB));
    Entry* c = EntryAt(Find(keyC));
    if (c == nullptr)
        return;
    // An unknown keyA or keyB stores null, and that eye then falls back to c's own buffer.
    c->variants[0] = a;
    c->variants[1] = b;
}

void GLESConstantBufferList::ApplyEntries(int eye, bool skipIdentical)
{
    for (KeyedEntry& keyed : m_Entries)
    {
        Entry* owner = keyed.entry;
        // An entry no program binds waits with its bytes until one does (the stereo buffers,
        // written by every camera's transforms, are read by stereo shaders only).
        if (owner->bindIndex < 0)
            continue;
        const bool oneEye = eye == 0 || eye == 1;
        // Two null variants count as identical too, so such a pass binds just the entries whose
        // eyes differ.
        if (oneEye && skipIdentical && owner->variants[0] == owner->variants[1])
            continue;
        // Eye 2 takes the owner itself. A variant brings its own bytes, buffer and dirty flag but
        // is bound at the owner's slot, so it needs none of its own.
        Entry* entry = oneEye && owner->variants[eye] != nullptr ? owner->variants[eye] : owner;
        if (entry->dirty)
        {
            if (entry->buffer->IsInFlight())
            {
                const uint64_t size = entry->buffer->GetCapacity();
                // Earlier draws may still read the old buffer. The replacement lacks its contents,
                // which is why the upload below sends the whole copy.
                entry->buffer->Release();
                entry->buffer = m_Buffers.Acquire(size, kGLESBufferUsageConstant, false);
            }
            entry->buffer->Upload(0, entry->data.size(), entry->data.data());
            entry->dirty = false;
        }
        m_Api.BindUniformBuffer(owner->bindIndex, entry->buffer->GetName());
    }
}

void GLESConstantBufferList::MarkEntriesUsed()
{
    for (KeyedEntry& keyed : m_Entries)
        if (keyed.entry->bindIndex >= 0)
            keyed.entry->buffer->MarkUsed();
}

void GLESConstantBufferList::Clear()
{
    for (KeyedEntry& keyed : m_Entries)
    {
        if (keyed.entry->buffer != nullptr)
            keyed.entry->buffer->Release();
        // Variants are not followed: they are entries of this same list and get their own turn.
        ZELKO_DELETE(keyed.entry, kMemGfxDevice);
    }
    m_Entries.clear();
}

bool GLESConstantBufferList::IsDirty(int index) const
{
    const Entry* entry = EntryAt(index);
    return entry != nullptr && entry->dirty;
}

int GLESConstantBufferList::GetBindIndex(int index) const
{
    const Entry* entry = EntryAt(index);
    return entry != nullptr ? entry->bindIndex : -1;
}

const uint8_t* GLESConstantBufferList::GetData(int index) const
{
    const Entry* entry = EntryAt(index);
    return entry != nullptr ? entry->data.data() : nullptr;
}

DataBufferGLES* GLESConstantBufferList::GetBuffer(int index) const
{
    const Entry* entry = EntryAt(index);
    return entry != nullptr ? entry->buffer : nullptr;
}
