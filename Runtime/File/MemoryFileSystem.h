#pragma once
#include <map>
#include "Runtime/File/IFile.h"
#include "Runtime/Threading/Mutex.h"

class MemoryFileData;

// Files and directories held in memory under a root such as "mem:". Names are case-insensitive
// (keys are lowered) and kept in key order; a node owns one reference on its data. The mutex
// guards the name map and the nodes; any thread may call, an open file is used by one at a time.
class MemoryFileSystem : public IFileForwardingHandler<FileSystemHandler>
{
public:
    // A trailing '/' of the root is dropped.
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    bool Open(FileSystemEntry& entry, FileAccessMode mode, int32_t flags) override;
    bool Close(FileSystemEntry& entry) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* GetName() override { return "Memory"; }
    bool GetParent(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool HasAttribute4(FileSystemEntry& entry) override;
    bool IsSymLink(FileSystemEntry&) override { return false; }
    DateTime GetLastModified(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool CreateDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileSystemEntry&) override { return false; }
    bool Copy(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Move(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Exists(FileSystemEntry& entry) override;

    const core::string& GetRoot() const { return m_Root; }

private:
    enum NodeState : int32_t { kNodeOpenForReading = 1, kNodeOpenForWriting = 2, kNodeClosed = 8 };

    struct Node
    {
        MemoryFileData* data = nullptr;     // null for a directory
        DateTime lastModified;
        int32_t state = kNodeClosed;
        uint32_t attributes = 0;
        bool copyOnWrite = false;           // shared with another node: clone before the next write-open
        core::string givenName;
    };
    typedef std::map<core::string, Node*> NodeMap;

    core::string KeyOf(const char* path, core::string* relativeName = nullptr) const;
    Node* FindNode(const char* path);
    Node* GetOrCreateNode(const char* path, bool isDirectory);
    void RemoveNode(NodeMap::iterator it);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    core::string m_Root;
};
