/*
 * Serves a file's bytes either as locked windows onto two cached blocks or by a direct read into
 * the caller's memory. LockBlock gets an entry from FindSlot, which starts a read on a miss, then
 * waits for that entry's command and may start the next block in the other entry. Each entry is
 * paired by index with its own read command, so the command's status tells whether the entry's
 * buffer is still being filled.
 */
#include "Runtime/Serialization/FileCacherRead.h"
#include <cstring>
#include "Runtime/File/FileAccess.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, uint64_t blockSize, bool prefetch)
    : m_Label(label), m_BlockSize(blockSize), m_FileSize(0), m_Path(ResolveFilePath(path)), m_Prefetch(prefetch)
{
    // The :: is needed, as the member GetFileLength would hide the global function.
    m_FileSize = ::GetFileLength(m_Path);
    for (CacheEntry& entry : m_Entries)
    {
        entry.buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
        memset(entry.buffer, 0, size_t(m_BlockSize));
        // No real block has index -1, so FindSlot cannot match an entry that was never filled.
        entry.blockIndex = -1;
        entry.locked = 0;
        entry.validSize = 0;
        entry.failed = false;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
    {
        // A prefetch may still be writing into the buffer, so the wait must come before the free.
        GetAsyncReadManager().WaitForRequest(m_Commands[i]);
        ZELKO_FREE(m_Label, m_Entries[i].buffer);
    }
    GetAsyncReadManager().CloseCachedFile(m_Path);
}

// Returns the entry that holds the block, starting a synchronous read when neither does. With both
// entries idle, entry 1 is taken first: locking block 0 with prefetch on reads it into entry 1 and
// block 1 into entry 0.
int FileCacherRead::FindSlot(int32_t block)
{
    for (int i = 0; i < 2; ++i)
        if (m_Entries[i].blockIndex == block)
            return i;
    int slot = -1;
    for (int i = 1; i >= 0 && slot < 0; --i)
        if (m_Commands[i].status != AsyncReadCommand::kReadInProgress)
            slot = i;
    if (slot < 0)
    {
        GetAsyncReadManager().WaitForRequest(m_Commands[0]);
        slot = 0;
    }
    StartRead(block, slot, true);
    return slot;
}

bool FileCacherRead::StartRead(int32_t block, int entryIndex, bool synchronous)
{
    CacheEntry& entry = m_Entries[entryIndex];
    const uint64_t offset = uint64_t(block) * m_BlockSize;
    // Set even for a block past the end, so that locking it again finds this entry.
    entry.blockIndex = block;
    entry.failed = false;
    if (offset >= m_FileSize)
    {
        // Nothing of the file lies in this block: an empty window, not a failure.
        entry.validSize = 0;
        return false;
    }
    // The last block may be short: with 10000 bytes and blocks of 4096, block 2 starts at 8192 and
    // has 1808 valid bytes.
    const uint64_t left = m_FileSize - offset;
    entry.validSize = left < m_BlockSize ? left : m_BlockSize;
    AsyncReadCommand& command = m_Commands[entryIndex];
    command.path = m_Path;
    command.buffer = entry.buffer;
    command.size = entry.validSize;
    command.position = offset;
    if (synchronous)
        GetAsyncReadManager().SyncRead(command);
    else
        GetAsyncReadManager().Request(command);
    return true;
}

bool FileCacherRead::LockBlock(int32_t index, uint8_t** start, uint8_t** end)
{
    const int slot = FindSlot(index);
    CacheEntry& entry = m_Entries[slot];
    GetAsyncReadManager().WaitForRequest(m_Commands[slot]);
    // An empty window started no read, so its command still carries the status of an earlier
    // block; the validSize test keeps that from counting as a failure. The failed flag stays set
    // until the next StartRead, so locking the block again also reports false, without clearing
    // the buffer twice.
    if (entry.validSize != 0 && m_Commands[slot].status == AsyncReadCommand::kReadFailed && !entry.failed)
    {
        // Never hand out the bytes of the block this entry held before.
        memset(entry.buffer, 0, size_t(m_BlockSize));
        entry.failed = true;
    }
    entry.locked = 1;
    *start = entry.buffer;
    *end = entry.buffer + entry.validSize;
    const bool ok = !entry.failed;

    if (m_Prefetch)
    {
        const int other = 1 - slot;
        // The other entry is left alone while its read runs, when it already has the next block,
        // or while a caller holds it.
        if (m_Commands[other].status != AsyncReadCommand::kReadInProgress && m_Entries[other].blockIndex != index + 1 &&
            !m_Entries[other].locked)
            StartRead(index + 1, other, false);
    }
    return ok;
}

void FileCacherRead::UnlockBlock(int32_t index)
{
    for (CacheEntry& entry : m_Entries)
    {
        if (entry.blockIndex == index && entry.locked)
        {
            entry.locked = 0;
            return;
        }
    }
}

bool FileCacherRead::DirectRead(void* dst, uint64_t position, uint64_t size)
{
    // Written as a subtraction because position + size could wrap; the first test keeps the
    // subtraction from going below zero.
    if (position > m_FileSize || m_FileSize - position < size)
    {
        LogEntry entry;
        entry.message = "m_FileSize - position < size";
        entry.file = __FILE__;
        entry.line = __LINE__;
        entry.mode = kError | kFatal | kInternalError;
        PostLogEntry(entry);
        memset(dst, 0, size_t(size));
        return false;
    }
    m_DirectCommand.path = m_Path;
    m_DirectCommand.buffer = dst;
    m_DirectCommand.size = size;
    m_DirectCommand.position = position;
    GetAsyncReadManager().SyncRead(m_DirectCommand);
    if (m_DirectCommand.status == AsyncReadCommand::kReadDone)
        return true;
    memset(dst, 0, size_t(size));
    return false;
}
