/*
 * Puts an already open IFile behind a FileSystemEntry. The factory installs a heap-allocated
 * adapter as the entry's accessor handler, Open stores the file in m_FileData, where the inherited
 * forwarding methods find it, and Close ends both the link and the adapter.
 */
#include "Runtime/File/IFile.h"
#include "Runtime/Memory/MemoryManager.h"

bool IFileAdapter::Open(FileSystemEntry& entry, FileAccessMode, int32_t)
{
    if (!m_File->IsOpen())
        return false;
    entry.m_FileData = m_File;
    return true;
}





bool IFileAdapter::Close(FileSystemEntry& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        IFile* file = m_File;
        ZELKO_DELETE(file, m_Label);
    }
    entry.m_FileData = nullptr;
    entry.m_AccessorHandler = nullptr;
    IFileAdapter* self = this;
    // The label is copied out first, because m_Label lies in the memory that the delete gives
    // back.
    MemLabelId label = m_Label;
    ZELKO_DELETE(self, label);
    return result;
}





bool SeekTarget(int64_t offset, FileOrigin origin, uint64_t position, uint64_t size, int64_t* target)
{
    switch (origin)
    {
        case kFileOriginBegin: *target = offset; return true;
        case kFileOriginCurrent: *target = int64_t(position) + offset; return true;
        // The offset counts back from the end: 10 in a 100-byte file aims at 90.
        case kFileOriginEnd: *target = int64_t(size) - offset; return true;
        default: return false;
    }
}

FileSystemEntry MakeFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileSystemEntry entry;
    entry.m_AccessorHandler = ZELKO_NEW(IFileAdapter, label)(file, label, ownsFile);
    return entry;
}
