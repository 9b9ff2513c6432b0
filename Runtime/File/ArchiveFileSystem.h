#pragma once
#include <map>
#include "Runtime/File/IFile.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/StringHashMap.h"

class ArchiveStorageReader;
struct ArchiveStorageNode;

// A member file of a mounted archive, opened for reading: translates its own positions into the
// archive's uncompressed stream. Holds one reference on its reader. One thread at a time.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveStorageNode* m_Node;
    uint64_t m_Position;
};

// Serves the member files of mounted archives, read-only. Archives are mounted, never unmounted;
// the handler holds one reference on each reader. The recursive mutex guards the reader list, the
// archive table and the name map; any thread may call.
class ArchiveFileSystem : public IFileForwardingHandler<FileSystemHandler>
{
public:
    ArchiveFileSystem(MemLabelId label, const char* root);
    ~ArchiveFileSystem() override;

    bool Mount(const char* archivePath, const char* mountPrefix);

    bool Open(FileSystemEntry& entry, FileAccessMode mode, int32_t flags) override;
    bool Close(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    const char* GetName() override { return "Archive"; }
    bool GetParent(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileSystemEntry& entry) override;
    bool Exists(FileSystemEntry& entry) override;
    bool GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;

    // The reader mounted from archivePath, or null; what tests inspect.
    ArchiveStorageReader* GetReader(const char* archivePath);

private:
    struct MemberRef
    {
        ArchiveStorageReader* reader;
        const ArchiveStorageNode* node;
    };
    typedef std::map<core::string, MemberRef> NameMap;

    // The path without the root or the first mount folder that starts it, and one leading '/'.
    bool MemberName(const char* path, core::string& name);
    const MemberRef* Find(const char* path);

    core::string m_Root;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    StringHashMap<ArchiveStorageReader*> m_Archives;
    NameMap m_Names;
    Mutex m_Mutex;
};
