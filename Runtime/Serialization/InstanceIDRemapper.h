#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/OpenHashMap.h"

// A stored object's location: the file's index and the object's local ID in it.
struct FileLocation
{
    int32_t fileIndex = -1;
    int64_t localID = 0;
    bool operator==(const FileLocation& o) const { return fileIndex == o.fileIndex && localID == o.localID; }
};

struct FileLocationHash
{
    uint32_t operator()(const FileLocation& l) const
    {
        return HashInteger32(uint32_t(l.localID) ^ uint32_t(uint64_t(l.localID) >> 32) * 0x9E3779B1u ^ uint32_t(l.fileIndex) * 0x85EBCA77u);
    }
};

// A load record: an instance ID with its location (instance ID 0: skip).
struct LoadRecord
{
    int32_t fileIndex;
    int64_t localID;
    int32_t instanceID;
};

// Hands out instance IDs for file locations: positive even numbers in order of first mention,
// never reused, or base + 2 x local ID inside the reserved block of one file (scene loads), which
// costs no map entry. The two maps hold the same pairs. No lock of its own: the persistent
// manager's file lock guards every call.
class InstanceIDRemapper
{
public:
    InstanceIDRemapper();
    ~InstanceIDRemapper();
    InstanceIDRemapper(const InstanceIDRemapper&) = delete;
    InstanceIDRemapper& operator=(const InstanceIDRemapper&) = delete;

    int32_t GetOrAllocateID(int32_t fileIndex, int64_t localID);
    // GetOrAllocateID of each local ID of one file in turn, into outIDs.
    void GetOrAllocateIDs(int32_t fileIndex, const int64_t* localIDs, int count, int32_t* outIDs);
    bool InstanceIDToFileLocal(int32_t instanceID, int32_t& fileIndex, int64_t& localID) const;
    void Remove(int32_t instanceID);
    int32_t ReserveBlock(int32_t fileIndex, int64_t highestLocalID);
    void ReleaseBlock();
    // Fills each record's location from its ID (no location: ID 0); sorted by location on request.
    void ResolveFileLocations(dynamic_array<LoadRecord>& records, bool sort) const;

    int32_t GetCounter() const { return m_Counter; }
    size_t GetMappedCount() const { return m_MappedCount; }

private:
    // IDs are handed out in ascending order, so the ID -> location direction is a paged array
    // (pages of consecutive IDs, made on first use) under a directory indexed by page number; a
    // location whose fileIndex is -1 is unmapped. The directory reaches only as far as the highest
    // mapped ID (at most 2^21 entries).
    static constexpr uint32_t kPageShift = 9;
    static constexpr uint32_t kPageSize = 1u << kPageShift;
    struct Page
    {
        FileLocation locations[kPageSize];
    };
    FileLocation* FindSlot(int32_t instanceID) const;
    FileLocation& SlotForInsert(int32_t instanceID);

    OpenHashMap<FileLocation, int32_t, FileLocationHash> m_FileLocalToID;
    dynamic_array<Page*> m_Pages;
    size_t m_MappedCount;
    int32_t m_Counter;
    int32_t m_BlockBase;
    int32_t m_BlockEnd;
    int32_t m_BlockFile;
};
