#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class IDecompressor;

// One opened archive: its header, block table and directory, the shared accessor on the archive
// file and a cache of decoded blocks. The tables are written once by ReadHeader and only read
// afterwards, so any thread may read member bytes at once: the file mutex guards the open count
// and each stored read, the cache mutex the entry list; an entry being filled or a streamed
// entry in use is held by its busy flag, readers copying from an entry by its users count.
class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    static constexpr uint32_t kStreamWindowSize = 65536;

    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader() override;

    // 0 success, 1 read error or inconsistent sizes, -1 unrecognised or unsupported.
    int32_t ReadHeader(const FileSystemEntry& archive, uint64_t baseOffset, bool closeWhenIdle);
    bool OpenArchiveFile();
    void ReleaseArchiveFile();
    // offset and size in the uncompressed stream. A block that fails to decode zero-fills its
    // part of the buffer and fails the read; bytesRead counts the bytes delivered before it.
    bool ReadRange(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const dynamic_array<ArchiveStorageBlock>& GetBlocks() const { return m_Blocks; }
    const dynamic_array<ArchiveStorageNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryLoaded() const { return m_DirectoryLoaded; }
    uint64_t GetDataStart() const { return m_DataStart; }
    uint64_t GetUncompressedSize() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    uint64_t GetUncompressedStart(uint32_t block) const { return m_UncompressedStarts[block]; }
    uint64_t GetStoredStart(uint32_t block) const { return m_StoredStarts[block]; }
    // The block holding the uncompressed offset, kNoBlock at or beyond the end.
    uint32_t FindBlock(uint64_t offset) const;
    const FileSystemEntry& GetArchiveEntry() const { return m_ArchiveEntry; }
    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    const core::string& GetMountFolder() const { return m_MountFolder; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix != nullptr ? prefix : ""; }
    void SetMountFolder(const core::string& folder) { m_MountFolder = folder; }
    // Cache entries in existence and blocks decoded so far: what the cache tests observe.
    size_t GetCacheEntryCount();
    uint64_t GetBlockDecodeCount() const { return m_BlockDecodes.load(std::memory_order_relaxed); }

private:
    struct CacheEntry
    {
        explicit CacheEntry(MemLabelId label) : decoded(label), input(label) {}
        uint32_t blockIndex = kNoBlock;
        uint32_t windowStart = 0;
        dynamic_array<uint8_t> decoded;
        std::atomic<int32_t> users{0};
        std::atomic<int32_t> busy{0};
        int32_t stamp = 0;
        void* streamState = nullptr;
        dynamic_array<uint8_t> input;
        uint32_t inputPos = 0;
        uint32_t inputTotal = 0;
    };

    int32_t ReadHeaderLayouts(uint64_t baseOffset, uint64_t fileSize);
    int32_t ReadZelkoFSHeader(uint64_t baseOffset, uint64_t fileSize, uint64_t* dataOffset);
    int32_t ReadBlocksInfo(FileAccessor& file, uint64_t limit);
    int32_t ReadDirectory(FileAccessor& file, uint64_t limit);
    int32_t ReadWebOrRawHeader(uint64_t fileSize, bool raw, uint64_t* dataOffset);
    int32_t ReadOldDirectory(uint64_t limit);
    int32_t ReadZelkoArchiveHeader(uint64_t fileSize, uint64_t* dataOffset);
    int32_t ValidateTables(uint64_t baseOffset, uint64_t fileSize, uint64_t dataOffset, uint64_t dataEnd);

    IDecompressor* GetDecompressor(uint32_t type);
    // A compressed block whose uncompressed size its stored bytes can't produce: damaged.
    static bool ClaimsImpossibleSize(const ArchiveStorageBlock& block, IDecompressor* decompressor);
    bool ReadStored(uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead);
    // ReadAt on the accessor, as a plain Read where the accessor already stands; file mutex held.
    bool ReadAccessorAt(uint64_t position, uint64_t size, uint8_t* dst, uint64_t* bytesRead);
    bool ReadBlockInto(uint32_t block, void* dst, uint64_t* bytesRead);
    bool ReadPartial(uint32_t block, uint32_t start, uint32_t amount, void* dst, uint64_t* bytesRead);
    CacheEntry* FindCachedBlock(uint32_t block, uint32_t start);
    CacheEntry* AcquireCacheEntry(uint32_t block, int32_t* fillResult);
    void ReleaseCacheEntry(CacheEntry& entry);
    void RetargetCacheEntry(CacheEntry& entry, uint32_t block);
    int32_t DecodeBlock(CacheEntry& entry);
    int32_t DecodeWindow(CacheEntry& entry, uint32_t limit);
    void DestroyCache();

    MemLabelId m_Label;
    ArchiveStorageHeader m_Header;
    dynamic_array<ArchiveStorageBlock> m_Blocks;
    dynamic_array<ArchiveStorageNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedStarts;
    dynamic_array<uint64_t> m_StoredStarts;
    bool m_DirectoryLoaded;
    FileSystemEntry m_ArchiveEntry;
    FileAccessor m_Accessor;
    bool m_ArchiveOpen;
    bool m_CloseWhenIdle;
    int32_t m_OpenCount;
    Mutex m_FileMutex;
    // Where the accessor stands after the last stored read (all ones when unknown): a read that
    // continues there needs no seek first.
    uint64_t m_AccessorPosition;
    uint64_t m_DataStart;
    bool m_WebSkip;
    core::string m_MountPrefix;
    core::string m_MountFolder;
    dynamic_array<CacheEntry*> m_Cache;
    Mutex m_CacheMutex;
    int32_t m_StampCounter;
    IDecompressor* m_Decompressors[kArchiveCompressionTypeCount];
    std::atomic<uint64_t> m_BlockDecodes;
    // The block FindBlock found last: only where the next search looks first.
    mutable std::atomic<uint32_t> m_LastFoundBlock;
};
