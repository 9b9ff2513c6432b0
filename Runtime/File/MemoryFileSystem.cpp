/*
 * Implements a file system whose files and directories are nodes in one sorted map, keyed by
 * lowered path relative to the root. Paths pass through KeyOf, and a node without data counts as a
 * directory. Open wraps a node's data in a MemoryFile stored in the entry, and Close deletes it
 * and updates the node's state. Copy shares the data between nodes, and the clone is put off until
 * one of them is opened for writing. Since keys below a directory are neighbours in the map,
 * Delete, Move and Enumerate walk a range that starts at its prefix.
 */
#include "Runtime/File/MemoryFileSystem.h"
#include <cstring>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/MemoryFile.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
MemoryFile* OpenFile(FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.m_FileData);
}

bool StartsWith(const core::string& text, const core::string& prefix)
{
    return text.length() >= prefix.length() && memcmp(text.c_str(), prefix.c_str(), prefix.length()) == 0;
}

// Changes ASCII letters only and never the length, so an offset into a key also fits the spelling
// it came from; Move relies on this.
core::string Lowered(const core::string& text)
{
    core::string result(text, kMemString);
    for (size_t i = 0; i < result.length(); ++i)
        result[i] = ToLowerASCII(result[i]);
    return result;
}
}

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root, kMemString)
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.resize(m_Root.length() - 1);
    // The root directory is a node with an empty key and no data, so lookups of the bare root
    // succeed.
    m_Nodes.emplace(core::string(kMemString), ZELKO_NEW(Node, kMemFile)());
}

MemoryFileSystem::~MemoryFileSystem()
{
    while (!m_Nodes.empty())
        RemoveNode(m_Nodes.begin());
}

// Drops everything up to and including the root, wherever it occurs in the path, then slashes at
// both ends, and lowers the rest. With root "mem:", "mem:/Data/A.txt/" gives the key "data/a.txt"
// and relativeName "Data/A.txt". An empty relativeName means that the key already has the given
// spelling. Without the root in the path, leading slashes stay.
core::string MemoryFileSystem::KeyOf(const char* path, core::string* relativeName) const
{
    const char* name = path;
    if (!m_Root.empty())
    {
        if (const char* found = strstr(path, m_Root.c_str()))
        {
            name = found + m_Root.length();
            while (*name == '/')
                ++name;
        }
    }
    size_t length = strlen(name);
    while (length > 0 && name[length - 1] == '/')
        --length;
    core::string given(name, length, kMemString);
    core::string key = Lowered(given);
    if (relativeName != nullptr)
        *relativeName = key == given ? core::string(kMemString) : given;
    return key;
}

// Callers must hold m_Mutex while they use the returned node, as another thread could remove it.
MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    NodeMap::iterator it = m_Nodes.find(KeyOf(path));
    return it != m_Nodes.end() ? it->second : nullptr;
}

// An existing node is returned as it is, whatever its kind, so callers check data themselves.
// isDirectory only decides whether a new node gets data; Copy and Move pass true to get an empty
// node that they fill. Parent nodes are not created.
MemoryFileSystem::Node* MemoryFileSystem::GetOrCreateNode(const char* path, bool isDirectory)
{
    core::string givenName(kMemString);
    core::string key = KeyOf(path, &givenName);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = ZELKO_NEW(Node, kMemFile)();
    if (!isDirectory)
        node->data = ZELKO_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kMemFile);
    node->givenName = givenName;
    m_Nodes.emplace(key, node);
    return node;
}

void MemoryFileSystem::RemoveNode(NodeMap::iterator it)
{
    // Drops only the node's own reference; a MemoryFile still open on the data keeps the bytes
    // alive until it closes.
    Node* node = it->second;
    if (node->data != nullptr)
        node->data->Release();
    ZELKO_DELETE(node, kMemFile);
    m_Nodes.erase(it);
}

bool MemoryFileSystem::Open(FileSystemEntry& entry, FileAccessMode mode, int32_t)
{
    MemoryFile* file = nullptr;
    {
        MutexLock lock(m_Mutex);
        if (mode == kFileAccessRead)
        {
            Node* node = FindNode(entry.m_Path);
            if (node == nullptr || (node->data != nullptr && node->state == kNodeOpenForWriting))
                return false;
            node->state = kNodeOpenForReading;
            file = ZELKO_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFileAccessRead);
        }
        else if (mode == kFileAccessWrite || mode == kFileAccessReadWrite || mode == kFileAccessAppend)
        {
            Node* node = GetOrCreateNode(entry.m_Path, false);
            if (node->data == nullptr || node->state == kNodeOpenForWriting)
                return false;
            // The bytes may belong to another node too, so this node switches to its own clone
            // before anything can change them. Files already open for reading keep the old data
            // through their own references.
            if (node->copyOnWrite)
            {
                MemoryFileData* copy = node->data->Clone();
                node->data->Release();
                node->data = copy;
                node->copyOnWrite = false;
            }
            node->state = kNodeOpenForWriting;
            file = ZELKO_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            // Write mode empties the file, append starts at its end, and read-write keeps the
            // bytes and starts at 0.
            bool positioned = mode == kFileAccessWrite ? file->SetLength(0)
                            : mode == kFileAccessAppend ? file->Seek(0, kFileOriginEnd) : true;
            if (!positioned)
                file->Close();
        }
        else
            return false;
    }
    // A file that could not be positioned was closed above and is discarded here, before the entry
    // refers to it.
    if (!file->IsOpen())
    {
        ZELKO_DELETE(file, kMemFile);
        entry.m_LastError = kFileSystemFailed;
        return false;
    }
    Attach(entry);
    entry.m_FileData = file;
    return true;
}





bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    // The file goes first because its reference would otherwise still count in the RefCount test
    // below.
    if (MemoryFile* file = OpenFile(entry))
    {
        ZELKO_DELETE(file, kMemFile);
        entry.m_FileData = nullptr;
    }
    entry.m_LastError = kFileSystemNoError;
    Node* node = FindNode(entry.m_Path);
    // A count of 1 means that only the node holds the data. Another open file, or a copy sharing
    // the bytes, keeps it higher and the state unchanged. The node may also be gone, if it was
    // deleted while open.
    if (node != nullptr && (node->data == nullptr || node->data->RefCount() == 1))
        node->state = kNodeClosed;
    return true;
}




uint64_t MemoryFileSystem::Size(FileSystemEntry& entry)
{
    // An open file answers from its own data, which works even after its node was deleted or
    // moved.
    if (MemoryFile* file = OpenFile(entry))
        return file->Size();
    MutexLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && node->data != nullptr ? node->data->Size() : 0;
}

bool MemoryFileSystem::HandlesPath(const char* path)
{
    // Accepts the root anywhere in the path, as KeyOf does, while IsAbsolute wants it at the
    // start.
    return strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    core::string result(m_Root, kMemString);
    result.append("/", 1);
    result.append(path);
    return result;
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.length()) == 0;
}

bool MemoryFileSystem::GetParent(const char* path, core::string& parent)
{
    // parent is filled in even when the result is false; the result only tells whether that node
    // exists.
    parent = GetParentDirectory(core::string(path, kMemTempAlloc));
    MutexLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    return FileNameOfPath(path);
}

bool MemoryFileSystem::IsDirectory(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::HasAttribute4(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && (node->attributes & 4) != 0;
}

DateTime MemoryFileSystem::GetLastModified(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && node->data != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value)
{
    MutexLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    if (node == nullptr)
        return false;
    // Bits in mask are cleared before value is added, so value may also set bits outside mask:
    // attributes 6 with mask 4 and value 1 become 3.
    node->attributes = (node->attributes & ~mask) | value;
    return true;
}

bool MemoryFileSystem::CreateFile(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    if (FindNode(entry.m_Path) != nullptr)
        return false;
    GetOrCreateNode(entry.m_Path, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileSystemEntry& entry)
{
    const char* path = entry.m_Path;
    // KeyOf strips leading slashes only after the root, so "/cache" would otherwise get a
    // different key from "cache".
    if (path[0] == '/' && path[1] != '/')
        ++path;
    MutexLock lock(m_Mutex);
    if (FindNode(path) != nullptr)
    {
        entry.m_LastError = kFileSystemAlreadyExists;
        return false;
    }
    GetOrCreateNode(path, true);
    entry.m_LastError = kFileSystemNoError;
    return true;
}

bool MemoryFileSystem::Delete(FileSystemEntry& entry, bool recursive)
{
    core::string key = KeyOf(entry.m_Path);
    // The empty key is the root directory, which must stay.
    if (key.empty())
        return false;
    MutexLock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->data == nullptr)
    {
        // Keys below the directory are contiguous from "key/"; siblings such as "key2" are not among them.
        core::string prefix(key, kMemString);
        prefix.append("/", 1);
        NodeMap::iterator child = m_Nodes.lower_bound(prefix);
        if (child != m_Nodes.end() && StartsWith(child->first, prefix))
        {
            if (!recursive)
                return false;
            while (child != m_Nodes.end() && StartsWith(child->first, prefix))
            {
                // Erasing a map node invalidates only its own iterator, so the successor is
                // fetched first.
                NodeMap::iterator next = std::next(child);
                RemoveNode(child);
                child = next;
            }
        }
    }
    RemoveNode(m_Nodes.find(key));
    return true;
}

bool MemoryFileSystem::Copy(FileSystemEntry& source, FileSystemEntry& destination)
{
    MutexLock lock(m_Mutex);
    Node* from = FindNode(source.m_Path);
    if (from == nullptr || from->data == nullptr || from->state == kNodeOpenForWriting)
        return false;
    Node* to = GetOrCreateNode(destination.m_Path, true);
    // Adding the reference before releasing the old one keeps the data alive when both nodes
    // already share it or are the same node.
    from->data->AddRef();
    if (to->data != nullptr)
        to->data->Release();
    to->data = from->data;
    // Both sides share the bytes now, so whichever is written first takes a private copy.
    to->copyOnWrite = true;
    from->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileSystemEntry& source, FileSystemEntry& destination)
{
    core::string destinationGiven(kMemString);
    core::string sourceKey = KeyOf(source.m_Path);
    core::string destinationKey = KeyOf(destination.m_Path, &destinationGiven);
    // KeyOf leaves the spelling empty when it equals the key, but the new names below are built
    // from it.
    if (destinationGiven.empty())
        destinationGiven = destinationKey;
    if (sourceKey.empty() || sourceKey == destinationKey)
        return false;

    MutexLock lock(m_Mutex);
    NodeMap::iterator sourceIt = m_Nodes.find(sourceKey);
    NodeMap::iterator destinationIt = m_Nodes.find(destinationKey);
    if (sourceIt == m_Nodes.end())
        return false;
    if (destinationIt != m_Nodes.end())
    {
        Node* existing = destinationIt->second;
        if (existing->data == nullptr || existing->state == kNodeOpenForWriting)
            return false;
    }

    // All keys are collected before anything moves, because the loop below inserts and erases
    // nodes. A child open for writing therefore stops the move while the tree is still unchanged.
    dynamic_array<core::string> keys(kMemTempAlloc);
    keys.push_back(sourceKey);
    if (sourceIt->second->data == nullptr)
    {
        core::string prefix(sourceKey, kMemString);
        prefix.append("/", 1);
        for (NodeMap::iterator it = m_Nodes.lower_bound(prefix); it != m_Nodes.end() && StartsWith(it->first, prefix); ++it)
        {
            if (it->second->data != nullptr && it->second->state == kNodeOpenForWriting)
                return false;
            keys.push_back(it->first);
        }
    }

    for (const core::string& key : keys)
    {
        NodeMap::iterator movedIt = m_Nodes.find(key);
        Node* moved = movedIt->second;
        // The part after the source path keeps its spelling and is put behind the destination.
        // Moving "data" to "Old" turns "Data/Sub/X.txt" into "Old/Sub/X.txt"; the source itself
        // has an empty tail and becomes "Old".
        core::string spelled = moved->givenName.empty() ? key : moved->givenName;
        core::string newName(destinationGiven, kMemString);
        newName.append(spelled.c_str() + sourceKey.length(), spelled.length() - sourceKey.length());
        Node* target = GetOrCreateNode(newName.c_str(), true);
        if (target->data != nullptr)
            target->data->Release();
        target->data = moved->data;
        target->lastModified = moved->lastModified;
        target->attributes = moved->attributes;
        target->copyOnWrite = moved->copyOnWrite;
        // The target took over the reference without a new count, so the old node must forget it
        // or RemoveNode would release it.
        moved->data = nullptr;
        RemoveNode(movedIt);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t*, uint32_t flags)
{
    core::string key = KeyOf(entry.m_Path);
    bool absolute = IsAbsolute(entry.m_Path);
    MutexLock lock(m_Mutex);
    if (m_Nodes.find(key) == m_Nodes.end())
        return false;
    core::string prefix(key, kMemString);
    if (!prefix.empty())
        prefix.append("/", 1);
    // For the root the prefix is empty and upper_bound skips the root's own node. For "data" the
    // walk covers keys starting with "data/"; without recursive, "data/a.txt" is listed and
    // "data/sub/b.txt" is skipped for its further slash.
    for (NodeMap::iterator it = m_Nodes.upper_bound(prefix); it != m_Nodes.end() && StartsWith(it->first, prefix); ++it)
    {
        const char* below = it->first.c_str() + prefix.length();
        if (!recursive && strchr(below, '/') != nullptr)
            continue;
        const Node* node = it->second;
        const core::string& name = node->givenName.empty() ? it->first : node->givenName;
        const char* lastComponent = strrchr(name.c_str(), '/');
        lastComponent = lastComponent != nullptr ? lastComponent + 1 : name.c_str();
        bool isDirectory = node->data == nullptr;
        if (!EnumerateFilterKeeps(lastComponent, isDirectory, false, flags))
            continue;
        core::string path(kMemTempAlloc);
        // Results take the form of the request: an absolute path yields names with the root in
        // front, a relative one yields them without it.
        if (absolute)
        {
            path.append(m_Root);
            path.append("/", 1);
        }
        path.append(name);
        FileEntryInfo& record = out.Append();
        StrCpyTruncate(record.path, path.c_str(), sizeof(record.path), path.length());
        record.isDirectory = isDirectory;
        record.lastModified = node->lastModified;
    }
    return true;
}

bool MemoryFileSystem::Exists(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    return FindNode(entry.m_Path) != nullptr;
}
