#pragma once
#include "Runtime/File/FileSystemHandler.h"

// Serves a path through an ordered list of member handlers, asking them from the last added to
// the first; the member that opens a file serves it afterwards. Does not own its members. Members
// are added before the chain is used; after that any thread may use it.
class HandlerChain : public FileSystemHandler
{
public:
    explicit HandlerChain(MemLabelId label) : m_Members(label) {}

    void Add(FileSystemHandler* handler) { m_Members.push_back(handler); }

    bool Open(FileSystemEntry& entry, FileAccessMode mode, int32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* GetName() override { return "Chain"; }
    bool GetParent(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool HasAttribute4(FileSystemEntry& entry) override;
    bool IsSymLink(FileSystemEntry& entry) override;
    DateTime GetLastModified(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool ReservedQuery(FileSystemEntry& entry, int32_t value) override;
    bool SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool CreateDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileSystemEntry& entry) override;
    bool ResolveRealPath(FileSystemEntry& entry, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, FileLockMode mode) override;
    bool Copy(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Move(FileSystemEntry& source, FileSystemEntry& destination) override;
    Identity ReservedIdentity(FileSystemEntry& entry) override;
    bool CheckExists(FileSystemEntry& entry, bool flag) override;
    bool GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileSystemEntry& entry) override { (void)entry; return false; }
    bool Exists(FileSystemEntry& entry) override;

private:
    // The first member, newest first, for which `ask` answers true.
    template<class Ask> bool AnyMember(Ask ask);
    // The newest member that holds the entry, or null.
    FileSystemHandler* MemberThatHas(FileSystemEntry& entry);

    dynamic_array<FileSystemHandler*> m_Members;
};
