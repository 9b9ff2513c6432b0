#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/DynamicArray.h"

struct FileSystemEntry;

// Reason of an entry's last failure, kept in FileSystemEntry::m_LastError.
enum FileSystemError : int32_t
{
    kFileSystemNoError = 0,
    kFileSystemNotFound = 1,
    kFileSystemAlreadyExists = 7,
    kFileSystemAccessDenied = 9,
    kFileSystemCrossDevice = 10,
    kFileSystemFailed = 14,
    kFileSystemNotSupported = 15
};

enum FileAccessMode : int32_t
{
    kFileAccessRead = 0,
    kFileAccessWrite = 1,       // create or truncate
    kFileAccessReadWrite = 2,   // open existing, create when missing
    kFileAccessAppend = 3       // create when missing, position at the end
};

enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3
};

// The POSIX advisory-lock operations' numbers.
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8
};

enum EnumerateFlags : uint32_t
{
    kEnumerateSkipHiddenFiles = 0x02,
    kEnumerateSkipHiddenDirectories = 0x04,
    kEnumerateSkipFiles = 0x08,
    kEnumerateSkipDirectories = 0x10,
    kEnumerateSkipJunk = 0x20,
    kEnumerateSkipTempFiles = 0x40,
    kEnumerateSizeOnly = 0x80
};

constexpr size_t kFileSystemMaxPath = 1040;

// One enumerated directory entry. A plain record.
struct FileEntryInfo
{
    char path[kFileSystemMaxPath] = {};
    DateTime lastModified;
    bool isDirectory = false;
    bool isSymLink = false;
    bool isHidden = false;
};

// Enumeration results in blocks of 32 records: appending never moves a record, so a handler may
// keep a reference to the record it fills while it recurses. One thread at a time.
class FileEntryList
{
public:
    static constexpr size_t kBlockSize = 32;

    explicit FileEntryList(MemLabelId label = kMemDynamicArray) : m_Blocks(label), m_Size(0) {}
    ~FileEntryList() { Clear(); }
    FileEntryList(const FileEntryList&) = delete;
    FileEntryList& operator=(const FileEntryList&) = delete;

    // A new record with an empty path, zero time and false flags.
    FileEntryInfo& Append();
    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    FileEntryInfo& operator[](size_t i) { return m_Blocks[i / kBlockSize][i % kBlockSize]; }
    const FileEntryInfo& operator[](size_t i) const { return m_Blocks[i / kBlockSize][i % kBlockSize]; }
    void Clear();

private:
    dynamic_array<FileEntryInfo*> m_Blocks;
    size_t m_Size;
};

// The enumeration filter that every handler applies to an entry named `name` (last component).
// Handlers without hidden entries pass hasHiddenClass false.
bool EnumerateFilterKeeps(const char* name, bool isDirectory, bool hasHiddenClass, uint32_t flags);

// The text after the last '/', else after the last '\\', else the whole path.
const char* FileNameOfPath(const char* path);

// The file operations on an open entry. Implementations keep their open-file state in the
// entry's m_FileData; one thread uses one open entry at a time.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;
    virtual bool Open(FileSystemEntry& entry, FileAccessMode mode, int32_t flags) = 0;
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileSystemEntry& entry) = 0;
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileSystemEntry& entry) = 0;
    virtual bool SetLength(FileSystemEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileSystemEntry& entry) = 0;
};

// A file system: the file operations plus the path operations. The base answers false, zero or
// empty for every operation a handler leaves alone (recording NotSupported where marked).
// Handlers guard their own state; any thread may call them.
class FileSystemHandler : public FileAccessorHandler
{
public:
    struct Identity { uint8_t bytes[16]; };

    virtual bool HandlesPath(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    virtual void Attach(FileSystemEntry& entry);
    virtual void Detach(FileSystemEntry& entry);
    virtual const char* GetName() = 0;
    virtual bool GetParent(const char* path, core::string& parent);
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(FileSystemEntry& entry);
    virtual bool HasAttribute4(FileSystemEntry& entry);
    virtual bool IsSymLink(FileSystemEntry& entry);
    virtual bool IsReadOnly(FileSystemEntry& entry);
    virtual DateTime GetLastModified(FileSystemEntry& entry);
    virtual bool IsLocked(FileSystemEntry& entry);
    virtual bool ReservedQuery(FileSystemEntry& entry, int32_t value);
    virtual bool SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value);
    virtual bool CreateFile(FileSystemEntry& entry);
    virtual bool CreateDirectory(FileSystemEntry& entry);
    virtual bool Delete(FileSystemEntry& entry, bool recursive);
    virtual bool DeleteRecursive(FileSystemEntry& entry);
    virtual bool ResolveRealPath(FileSystemEntry& entry, FileSystemEntry& out);
    virtual bool Lock(FileSystemEntry& entry, FileLockMode mode);
    virtual bool SetReadOnly(FileSystemEntry& entry, bool readOnly);
    virtual bool Copy(FileSystemEntry& source, FileSystemEntry& destination);
    virtual bool Move(FileSystemEntry& source, FileSystemEntry& destination);
    virtual Identity ReservedIdentity(FileSystemEntry& entry);
    virtual bool CheckExists(FileSystemEntry& entry, bool flag);
    virtual bool GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size);
    virtual bool Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags);
    virtual bool Touch(FileSystemEntry& entry);
    virtual bool Exists(FileSystemEntry& entry);
    virtual bool ReservedOperation(FileSystemEntry& entry);
    virtual bool AcceptsRelativePaths(const char* path);
    virtual core::string ReservedText(const core::string& text);
};
