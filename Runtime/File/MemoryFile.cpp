/*
 * Keeps file contents in memory and serves them through a file interface with a position and an
 * access mode. A MemoryFile holds one counted reference on a data object and forwards reads,
 * writes and resizes to it, so several open files can share the same bytes. The data is one
 * contiguous array or a table of blocks, and either form takes its own mutex inside each
 * operation. The position belongs to the MemoryFile, not to the shared data.
 */
#include "Runtime/File/MemoryFile.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"

void MemoryFileData::Release()
{
    // fetch_sub returns the count before the drop, so 1 means the last reference. Acquire-release
    // order makes writes by other releasing threads visible before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MemoryFileData* self = this;
        MemLabelId label = m_Label;
        ZELKO_DELETE(self, label);
    }
}

// Memory taken over must have been allocated with this label, since the destructor frees it with
// GetLabel. With null memory, size is only a reservation and the object starts empty and growable.
SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* memory, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Bytes(label), m_AdoptedMemory(takeOwnership ? memory : nullptr), m_Borrowed(!takeOwnership)
{
    if (memory != nullptr)
        m_Bytes.AssignExternal(static_cast<uint8_t*>(memory), size_t(size), size_t(size));
    else
    {
        m_Bytes.reserve(size_t(size));
        m_Borrowed = false;
    }
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, uint64_t reserve)
    : MemoryFileData(label), m_Bytes(label), m_AdoptedMemory(nullptr), m_Borrowed(false)
{
    m_Bytes.reserve(size_t(reserve));
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    // The array may still refer to the adopted memory, so it lets go before that memory is freed.
    m_Bytes.clear_dealloc();
    if (m_AdoptedMemory != nullptr)
        FreeWithLabel(m_AdoptedMemory, GetLabel());
}

// The view points into the live array. The locking thread can still call Write or SetSize, and
// growth there may move the bytes and leave the view dangling.
void SingleBlockMemoryFileData::Lock(void** data)
{
    m_Mutex.Lock();
    *data = m_Bytes.empty() ? nullptr : m_Bytes.data();
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    MutexLock lock(m_Mutex);
    if (position > m_Bytes.size())
        return 0;
    uint64_t count = std::min<uint64_t>(size, m_Bytes.size() - position);
    if (count > 0)
        memcpy(destination, m_Bytes.data() + position, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    MutexLock lock(m_Mutex);
    uint64_t count = size;
    // Borrowed memory cannot grow, so the write is cut at its capacity: 10 bytes at position 12 of
    // a 16-byte buffer store 4. The limit ends once the array has its own storage.
    if (m_Borrowed && !m_Bytes.owns_data())
    {
        uint64_t end = m_Bytes.capacity();
        count = position >= end ? 0 : std::min<uint64_t>(size, end - position);
    }
    if (count == 0)
        return 0;
    uint64_t end = position + count;
    if (end > m_Bytes.capacity())
        m_Bytes.reserve(size_t(std::max<uint64_t>(end, 2 * m_Bytes.capacity())));
    if (end > m_Bytes.size())
    {
        size_t oldSize = m_Bytes.size();
        m_Bytes.resize_uninitialized(size_t(end));
        // Bytes skipped by a write past the old end must read as zeros: with size 10 and a write
        // at 15, bytes 10 to 14 are cleared.
        if (position > oldSize)
            memset(m_Bytes.data() + oldSize, 0, size_t(position - oldSize));
    }
    memcpy(m_Bytes.data() + position, source, size_t(count));
    return count;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    MutexLock lock(m_Mutex);
    size_t oldSize = m_Bytes.size();
    m_Bytes.resize_uninitialized(size_t(size));
    if (size > oldSize)
        memset(m_Bytes.data() + oldSize, 0, size_t(size - oldSize));
}

uint64_t SingleBlockMemoryFileData::Size()
{
    MutexLock lock(m_Mutex);
    return m_Bytes.size();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    MutexLock lock(m_Mutex);
    SingleBlockMemoryFileData* copy = ZELKO_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, m_Bytes.size());
    if (!m_Bytes.empty())
        copy->Write(0, m_Bytes.size(), m_Bytes.data());
    return copy;
}

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, MemLabelId blockLabel, uint64_t blockSize)
    : MemoryFileData(label), m_BlockLabel(blockLabel), m_BlockSize(blockSize), m_Blocks(label), m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    ResizeTable(0);
}

void MultiBlocksMemoryFileData::ResizeTable(size_t entries)
{
    // Blocks past the new end are freed while the table still holds their pointers; added entries
    // start null, meaning never written.
    for (size_t i = entries; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] != nullptr)
            FreeWithLabel(m_Blocks[i], m_BlockLabel);
    }
    m_Blocks.resize_initialized(entries, nullptr);
}

void MultiBlocksMemoryFileData::Lock(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
        *data = nullptr;
    else if (m_Size <= m_BlockSize && !m_Blocks.empty() && m_Blocks[0] != nullptr)
        *data = m_Blocks[0];
    else
    {
        // The bytes span several blocks or sit in an unwritten one, so a contiguous copy is made.
        // Unlock frees it without writing it back, so changes made to it are lost.
        void* copy = ZELKO_MALLOC(m_BlockLabel, m_Size);
        Read(0, m_Size, copy);
        *data = copy;
    }
}

void MultiBlocksMemoryFileData::Unlock(void* data)
{
    // A pointer other than the first block is taken for the copy made by Lock, so callers must
    // return exactly what they received.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        FreeWithLabel(data, m_BlockLabel);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    MutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    uint64_t count = std::min<uint64_t>(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint64_t done = 0; done < count;)
    {
        uint64_t at = position + done;
        size_t block = size_t(at / m_BlockSize);
        uint64_t offset = at % m_BlockSize;
        uint64_t chunk = std::min<uint64_t>(count - done, m_BlockSize - offset);
        if (block < m_Blocks.size() && m_Blocks[block] != nullptr)
            memcpy(out + done, m_Blocks[block] + offset, size_t(chunk));
        else
            memset(out + done, 0, size_t(chunk));
        done += chunk;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    MutexLock lock(m_Mutex);
    // Gives each touched block a slot. With 8192-byte blocks, 400 bytes at 8000 end at 8400 and
    // need 2 entries; the loop stores 192 bytes in block 0 and 208 in block 1.
    size_t entries = size_t((position + size) / m_BlockSize + 1);
    if (entries > m_Blocks.size())
        ResizeTable(entries);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (uint64_t done = 0; done < size;)
    {
        uint64_t at = position + done;
        size_t block = size_t(at / m_BlockSize);
        uint64_t offset = at % m_BlockSize;
        uint64_t chunk = std::min<uint64_t>(size - done, m_BlockSize - offset);
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<uint8_t*>(ZELKO_MALLOC(m_BlockLabel, m_BlockSize));
            memset(m_Blocks[block], 0, size_t(m_BlockSize));
        }
        memcpy(m_Blocks[block] + offset, in + done, size_t(chunk));
        done += chunk;
    }
    m_Size = std::max(m_Size, position + size);
    return size;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    MutexLock lock(m_Mutex);
    // The extra entry keeps the index size / m_BlockSize valid below, even for size 0.
    ResizeTable(size_t(size / m_BlockSize + 1));
    // Bytes beyond a shrunk end must read as zeros if the file grows again.
    uint64_t offset = size % m_BlockSize;
    uint8_t* last = m_Blocks[size_t(size / m_BlockSize)];
    // Without a shrink, bytes past the end are still zero. Shrinking to 10000 with 8192-byte
    // blocks ends at offset 1808 of block 1, so 6384 bytes are cleared if that block exists.
    if (last != nullptr && size < m_Size)
        memset(last + offset, 0, size_t(m_BlockSize - offset));
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    MutexLock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    MutexLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = ZELKO_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockLabel, m_BlockSize);
    copy->m_Blocks.resize_initialized(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(ZELKO_MALLOC(m_BlockLabel, m_BlockSize));
        memcpy(copy->m_Blocks[i], m_Blocks[i], size_t(m_BlockSize));
    }
    copy->m_Size = m_Size;
    return copy;
}

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FileAccessMode mode)
    : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    // Given data gains a reference and the caller keeps its own; new data starts with a count of
    // 1, which this file takes over.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = ZELKO_NEW(MultiBlocksMemoryFileData, label)(label, label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (m_Data == nullptr || (m_Mode != kFileAccessRead && m_Mode != kFileAccessReadWrite))
        return false;
    uint64_t count = m_Data->Read(position, size, buffer);
    *bytesRead = count;
    if (count > 0)
    {
        m_Position = position + count;
        return true;
    }
    // Reading nothing at the end still succeeds with 0 bytes, while a position beyond the end
    // fails; m_Position stays put either way.
    return position <= m_Data->Size();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kFileAccessRead)
        return false;
    // A short write still returns true, so callers must compare bytesWritten with size.
    uint64_t count = m_Data->Write(position, size, data);
    m_Position = position + count;
    *bytesWritten = count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    int64_t size = int64_t(m_Data->Size());
    int64_t target = 0;
    // The end itself is a valid target but nothing beyond it, and a refused seek keeps the old
    // position.
    if (!SeekTarget(offset, origin, m_Position, uint64_t(size), &target) || target < 0 || target > size)
        return false;
    m_Position = uint64_t(target);
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileAccessRead)
        return false;
    // The position is not adjusted: at position 100 with a new length of 40, the next Read returns
    // false.
    m_Data->SetSize(length);
    return true;
}

FileSystemEntry CreateMemoryFileEntry(MemLabelId label, FileAccessMode mode, void* memory, uint64_t size, bool takeOwnership)
{
    SingleBlockMemoryFileData* data = ZELKO_NEW(SingleBlockMemoryFileData, label)(label, memory, size, takeOwnership);
    MemoryFile* file = ZELKO_NEW(MemoryFile, label)(label, data, mode);
    // The file raised the count from 1 to 2; dropping the creator's reference leaves the file as
    // sole owner.
    data->Release();
    return MakeFileEntryForIFile(label, file, true);
}
