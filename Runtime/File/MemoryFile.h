#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/File/IFile.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"

// The bytes of a memory file, shared by reference count between nodes and open files and freed
// with its label when the last reference goes. Every operation takes the object's own recursive
// mutex, so any thread may read and write; a view from Lock keeps the mutex until Unlock.
class MemoryFileData
{
public:
    explicit MemoryFileData(MemLabelId label) : m_RefCount(1), m_Label(label) {}
    virtual ~MemoryFileData() = default;
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int RefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetLabel() const { return m_Label; }

    // A contiguous view of the bytes (null when empty); the mutex stays held until Unlock.
    virtual void Lock(void** data) = 0;
    virtual void Unlock(void* data) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    // A new object (label File, reference count 1) with the same bytes.
    virtual MemoryFileData* Clone() = 0;

protected:
    Mutex m_Mutex;

private:
    std::atomic<int> m_RefCount;
    MemLabelId m_Label;
};

// Bytes in one array, which may refer to outside memory without owning it; writes into such
// memory stop at its end.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    SingleBlockMemoryFileData(MemLabelId label, void* memory, uint64_t size, bool takeOwnership);
    SingleBlockMemoryFileData(MemLabelId label, uint64_t reserve);
    ~SingleBlockMemoryFileData() override;

    void Lock(void** data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

private:
    dynamic_array<uint8_t> m_Bytes;
    // Outside memory handed over with the data; freed with the label even after the bytes moved.
    void* m_AdoptedMemory;
    bool m_Borrowed;
};

// Bytes in fixed-size blocks allocated on first write; a block never written reads as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemLabelId label, MemLabelId blockLabel, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    void Lock(void** data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    bool IsBlockAllocated(size_t index) const { return index < m_Blocks.size() && m_Blocks[index] != nullptr; }

private:
    void ResizeTable(size_t entries);

    MemLabelId m_BlockLabel;
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
};

// An open memory file with its own position and access mode; holds one reference on its data.
// One thread at a time.
class MemoryFile : public IFile
{
public:
    // Null data creates new multi-block data (8192-byte blocks) with the label.
    MemoryFile(MemLabelId label, MemoryFileData* data, FileAccessMode mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override { return m_Data != nullptr ? m_Data->Size() : 0; }

private:
    MemoryFileData* m_Data;
    FileAccessMode m_Mode;
    [[maybe_unused]] MemLabelId m_Label;
    uint64_t m_Position;
};

// An entry whose file operations read and write the given memory through an owned MemoryFile.
FileSystemEntry CreateMemoryFileEntry(MemLabelId label, FileAccessMode mode, void* memory, uint64_t size, bool takeOwnership);
