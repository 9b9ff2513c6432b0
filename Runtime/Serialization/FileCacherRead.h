#pragma once
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialization/CacheReaderBase.h"

// A file read in fixed-size blocks through two cached entries filled by the read manager; with
// prefetch on, locking block i starts reading block i + 1 into the other entry. An entry whose
// read failed holds zeros and LockBlock reports the failure. A block starting at or past the end
// of the file is handed out as an empty window. One thread at a time; the read manager's thread
// only fills commands that LockBlock and the destructor wait for.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemLabelId label, const core::string& path, uint64_t blockSize, bool prefetch);
    ~FileCacherRead() override;

    bool DirectRead(void* dst, uint64_t position, uint64_t size) override;
    bool LockBlock(int32_t index, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t index) override;
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_Path; }
    uint64_t GetFileLength() const override { return m_FileSize; }

private:
    struct CacheEntry
    {
        uint8_t* buffer;
        int32_t blockIndex;
        int32_t locked;
        uint64_t validSize;
        bool failed;
    };

    int FindSlot(int32_t block);
    bool StartRead(int32_t block, int entry, bool synchronous);

    MemLabelId m_Label;
    uint64_t m_BlockSize;
    uint64_t m_FileSize;
    core::string m_Path;
    bool m_Prefetch;
    CacheEntry m_Entries[2];
    AsyncReadCommand m_Commands[2];
    AsyncReadCommand m_DirectCommand;
};
