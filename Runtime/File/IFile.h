#pragma once
#include <cstdint>
#include "Runtime/File/FileSystemEntry.h"

// An open file that keeps its own position (archive members, memory files). One thread at a time.
class IFile
{
public:
    virtual ~IFile() = default;
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool ReservedCheck() { return true; }
};

// The position a Seek on a file of `size` bytes at `position` aims at; false for an unknown
// origin. Files apply their own bounds to the result.
bool SeekTarget(int64_t offset, FileOrigin origin, uint64_t position, uint64_t size, int64_t* target);

// The file operations of a handler whose open entries keep an IFile in m_FileData: each goes to
// the file's operation of the same name, and answers false or 0 when the entry is not open.
template<class Handler>
class IFileForwardingHandler : public Handler
{
public:
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return FileOf(entry) != nullptr && FileOf(entry)->ReadAt(position, size, buffer, bytesRead);
    }
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return FileOf(entry) != nullptr && FileOf(entry)->Read(size, buffer, bytesRead);
    }
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        return FileOf(entry) != nullptr && FileOf(entry)->WriteAt(position, size, data, bytesWritten);
    }
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        return FileOf(entry) != nullptr && FileOf(entry)->Write(size, data, bytesWritten);
    }
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override
    {
        return FileOf(entry) != nullptr && FileOf(entry)->Seek(offset, origin);
    }
    uint64_t Position(FileSystemEntry& entry) override { return FileOf(entry) != nullptr ? FileOf(entry)->Position() : 0; }
    bool SetLength(FileSystemEntry& entry, uint64_t length) override
    {
        return FileOf(entry) != nullptr && FileOf(entry)->SetLength(length);
    }

protected:
    static IFile* FileOf(const FileSystemEntry& entry) { return static_cast<IFile*>(entry.m_FileData); }
};

// Lets one IFile stand behind one FileSystemEntry; destroys itself (and the file when it owns
// it) in Close. Allocated and freed with m_Label. Used by one thread at a time.
class IFileAdapter : public IFileForwardingHandler<FileAccessorHandler>
{
public:
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

    bool Open(FileSystemEntry& entry, FileAccessMode mode, int32_t flags) override;
    bool Close(FileSystemEntry& entry) override;
    uint64_t Size(FileSystemEntry& entry) override { return FileOf(entry) != nullptr ? FileOf(entry)->Size() : 0; }

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// An entry with no path and no handler whose file operations reach `file` through a new adapter.
FileSystemEntry MakeFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile);
