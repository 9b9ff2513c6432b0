#include "Runtime/Serialization/InstanceIDRemapper.h"
#include <algorithm>
#include <climits>

InstanceIDRemapper::InstanceIDRemapper()
    : m_FileLocalToID(kMemSerialization), m_IDToFileLocal(kMemSerialization), m_Counter(0), m_BlockBase(0), m_BlockEnd(0), m_BlockFile(-1)
{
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
    if (m_Counter > INT_MAX - 2)
        return 0;
    m_Counter += 2;
    m_FileLocalToID.Insert(key, m_Counter);
    m_IDToFileLocal.Insert(m_Counter, key);
    return m_Counter;
}

bool InstanceIDRemapper::InstanceIDToFileLocal(int32_t instanceID, int32_t& fileIndex, int64_t& localID) const
{
    if (m_BlockFile != -1 && instanceID >= m_BlockBase && instanceID <= m_BlockEnd)
    {
        fileIndex = m_BlockFile;
        localID = (instanceID - m_BlockBase) / 2;
        return true;
    }
    OpenHashMap<int32_t, FileLocation>::const_iterator found = m_IDToFileLocal.Find(instanceID);
    if (found == m_IDToFileLocal.end())
    {
        fileIndex = -1;
        localID = 0;
        return false;
    }
    fileIndex = found->second.fileIndex;
    localID = found->second.localID;
    return true;
}

void InstanceIDRemapper::Remove(int32_t instanceID)
{
    OpenHashMap<int32_t, FileLocation>::iterator found = m_IDToFileLocal.Find(instanceID);
    if (found == m_IDToFileLocal.end())
        return;
    m_FileLocalToID.Erase(found->second);
    m_IDToFileLocal.Erase(instanceID);
}

int32_t InstanceIDRemapper::ReserveBlock(int32_t fileIndex, int64_t highestLocalID)
{
    // A block that would not fit below the largest ID is not reserved: the file's objects then
    // get their IDs from the maps.
    const int64_t base = int64_t(m_Counter) + 2;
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
    m_BlockBase = 0;
    m_BlockEnd = 0;
    m_BlockFile = -1;
}

void InstanceIDRemapper::ResolveFileLocations(dynamic_array<LoadRecord>& records, bool sort) const
{
    for (LoadRecord& r : records)
        if (!InstanceIDToFileLocal(r.instanceID, r.fileIndex, r.localID))
            r.instanceID = 0;
    if (sort)
        std::sort(records.begin(), records.end(), [](const LoadRecord& a, const LoadRecord& b) {
            return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.localID < b.localID;
        });
}
