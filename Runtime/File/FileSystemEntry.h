#pragma once
#include <cstdint>
#include "Runtime/File/FileSystemHandler.h"

// A path bound to the handler that serves it, and the state of the file opened on it. The path is
// the first field, so the entry's address is the path as a C string. The entry owns nothing:
// m_FileData belongs to m_AccessorHandler, which frees it in Close. One thread at a time.
struct FileSystemEntry
{
    char m_Path[kFileSystemMaxPath];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_FileData;
    int32_t m_LastError;

    FileSystemEntry();
    // Cut to 1039 characters, '\\' turned into '/', attached to the handler the registry finds.
    explicit FileSystemEntry(const char* path);
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry();

    const char* GetPath() const { return m_Path; }
    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    bool CreateDirectory();
    bool CreateFile();
    bool Delete(bool recursive);
    bool SetAttributes(uint32_t mask, uint32_t value);
    bool IsLocked();
    bool GetFileLocation(core::string& physicalPath, uint64_t* offset, uint64_t* size);
    uint64_t Size();
    // On success `out` shares the locked file's state; destroying it leaves the lock in place.
    bool Lock(FileLockMode mode, class FileAccessor* out);
};

// An open file as callers hold it. Once an open was attempted the destructor closes the file.
// One thread at a time.
class FileAccessor
{
public:
    FileAccessor() : m_IsOpen(false) {}
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileSystemEntry& entry, FileAccessMode mode, int32_t flags = 0);
    bool OpenPath(const char* path, FileAccessMode mode, int32_t flags = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool Close();

    FileSystemEntry& GetEntry() { return m_Entry; }
    bool IsOpenAttempted() const { return m_IsOpen; }

private:
    friend struct FileSystemEntry;
    FileSystemEntry m_Entry;
    bool m_IsOpen;
};
