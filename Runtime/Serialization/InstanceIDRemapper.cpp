/*
 * Maps stored locations to instance IDs and back, through a hash map one way and a paged array the
 * other. One file at a time may instead have a reserved block, where both directions are plain
 * arithmetic and touch neither map. Both kinds of ID come from the same rising counter, which
 * keeps them apart.
 */
#include "Runtime/Serialization/InstanceIDRemapper.h"
#include <algorithm>
#include <climits>

#include "Runtime/Memory/MemoryManager.h"

InstanceIDRemapper::InstanceIDRemapper()
    : m_FileLocalToID(kMemSerialization), m_Pages(kMemSerialization), m_MappedCount(0), m_Counter(0), m_BlockBase(0), m_BlockEnd(0),
      m_BlockFile(-1)
{
}

InstanceIDRemapper::~InstanceIDRemapper()
{
    for (Page*& page : m_Pages)
        if (page != nullptr)
            ZELKO_DELETE(page, kMemSerialization);
}

// IDs are even, so half the ID is the slot number: ID 1026 gives slot 513, which is page 1,
// location 1. Block IDs have no entry here and give null.
FileLocation* InstanceIDRemapper::FindSlot(int32_t instanceID) const
{
    if (instanceID <= 0 || (instanceID & 1) != 0)
        return nullptr;
    const uint32_t slot = uint32_t(instanceID) >> 1;
    const uint32_t page = slot >> kPageShift;
    if (page >= m_Pages.size() || m_Pages[page] == nullptr)
        return nullptr;
    FileLocation* location = &m_Pages[page]->locations[slot & (kPageSize - 1)];
    return location->fileIndex != -1 ? location : nullptr;
}

FileLocation& InstanceIDRemapper::SlotForInsert(int32_t instanceID)
{
    const uint32_t slot = uint32_t(instanceID) >> 1;
    const uint32_t index = slot >> kPageShift;
    if (index >= m_Pages.size())
        m_Pages.resize_initialized(index + 1, nullptr);
    // Taken after the resize, which may move the directory. The pages themselves stay in place.
    Page*& page = m_Pages[index];
    if (page == nullptr)
        page = ZELKO_NEW(Page, kMemSerialization)();
    return page->locations[slot & (kPageSize - 1)];
}

int32_t InstanceIDRemapper::GetOrAllocateID(int32_t fileIndex, int64_t localID)
{
    if (fileIndex == -1)
        return 0;
    // Block IDs only where base + 2 x local ID is one of the block's own IDs; any other local ID
    // of the block's file (a reference past the highest stored one) goes through the maps.
    if (m_BlockFile != -1 && fileIndex == m_BlockFile && localID >= 0 &&
        localID <= (int64_t(m_BlockEnd) - int64_t(m_BlockBase)) / 2)
        return int32_t(int64_t(m_BlockBase) + 2 * localID);
    const FileLocation key{fileIndex, localID};
    OpenHashMap<FileLocation, int32_t, FileLocationHash>::iterator found = m_FileLocalToID.Find(key);
    if (found != m_FileLocalToID.end())
        return found->second;
    // The counter is even, so the last ID given is 2147483646; after that new locations get 0,
    // while known ones still resolve.
    if (m_Counter > INT_MAX - 2)
        return 0;
    m_Counter += 2;
    m_FileLocalToID.Insert(key, m_Counter);
    SlotForInsert(m_Counter) = key;
    ++m_MappedCount;
    return m_Counter;
}

void InstanceIDRemapper::GetOrAllocateIDs(int32_t fileIndex, const int64_t* localIDs, int count, int32_t* outIDs)
{
    for (int i = 0; i < count; ++i)
        outIDs[i] = GetOrAllocateID(fileIndex, localIDs[i]);
}

bool InstanceIDRemapper::InstanceIDToFileLocal(int32_t instanceID, int32_t& fileIndex, int64_t& localID) const
{
    // Tested first because block IDs are in no map. With base 102, ID 108 is local ID 3.
    if (m_BlockFile != -1 && instanceID >= m_BlockBase && instanceID <= m_BlockEnd)
    {
        fileIndex = m_BlockFile;
        localID = (instanceID - m_BlockBase) / 2;
        return true;
    }
    const FileLocation* found = FindSlot(instanceID);
    if (found == nullptr)
    {
        fileIndex = -1;
        localID = 0;
        return false;
    }
    fileIndex = found->fileIndex;
    localID = found->localID;
    return true;
}

void InstanceIDRemapper::Remove(int32_t instanceID)
{
    FileLocation* found = FindSlot(instanceID);
    if (found == nullptr)
        return;
    // Erase must come first, as its key is the very slot that is cleared next.
    m_FileLocalToID.Erase(*found);
    *found = FileLocation();
    --m_MappedCount;
}

int32_t InstanceIDRemapper::ReserveBlock(int32_t fileIndex, int64_t highestLocalID)
{
    // A block that would not fit below the largest ID is not reserved: the file's objects then
    // get their IDs from the maps.
    const int64_t base = int64_t(m_Counter) + 2;
    // With the counter at 100 and a highest local ID of 3, the block runs from 102 to 108, and the
    // next mapped ID is 110.
    const int64_t end = base + 2 * highestLocalID;
    if (highestLocalID < 0 || end > INT_MAX - 2)
        return 0;
    m_BlockBase = int32_t(base);
    m_BlockEnd = int32_t(end);
    m_Counter = m_BlockEnd;
    m_BlockFile = fileIndex;
    return m_BlockBase;
}

void InstanceIDRemapper::ReleaseBlock()
{
    // The counter is not moved back, so the block's IDs are not handed out again.
    m_BlockBase = 0;
    m_BlockEnd = 0;
    m_BlockFile = -1;
}

void InstanceIDRemapper::ResolveFileLocations(dynamic_array<LoadRecord>& records, bool sort) const
{
    // A record without a location also gets file index -1, so sorting puts it ahead of files with
    // index 0 or higher.
    for (LoadRecord& r : records)
        if (!InstanceIDToFileLocal(r.instanceID, r.fileIndex, r.localID))
            r.instanceID = 0;
    if (sort)
        std::sort(records.begin(), records.end(), [](const LoadRecord& a, const LoadRecord& b) {
            return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.localID < b.localID;
        });
}
