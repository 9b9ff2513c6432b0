/*
 * Maps paths to members of mounted archives and reads them through the reader of the archive that
 * holds them. Mount parses an archive and enters its nodes in one sorted name map; lookups strip
 * the root or a mount folder from the path and search that map under the mutex. Open takes one
 * open count on the archive file and creates an ArchiveReadFile, whose Close gives back both that
 * count and its reader reference. The map stores pointers into the readers' node arrays, so a
 * reader's nodes must not change once it is mounted.
 */
#include "Runtime/File/ArchiveFileSystem.h"
#include <cstring>
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
bool StartsWith(const char* text, const core::string& prefix)
{
    return !prefix.empty() && strncmp(text, prefix.c_str(), prefix.length()) == 0;
}
}

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageNode* node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
    m_Reader->AddRef();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader == nullptr)
        return true;
    // The open count taken by ArchiveFileSystem::Open goes back before the reference, because the
    // last Release may destroy the reader. Clearing the pointer makes a second Close, such as the
    // destructor's, do nothing.
    m_Reader->ReleaseArchiveFile();
    m_Reader->Release();
    m_Reader = nullptr;
    return true;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node->size;
}

// Clamps the request to the member's end: with a size of 100, reading 20 bytes at 90 delivers 10.
// Reading exactly at the end succeeds with zero bytes, while a position past the end fails, which
// also keeps the subtraction below from wrapping. The file position moves here too, and Read
// relies on that to advance.
bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    uint64_t amount = size < m_Node->size - position ? size : m_Node->size - position;
    uint64_t got = 0;
    bool ok = amount == 0 || m_Reader->ReadRange(m_Node->offset + position, amount, buffer, &got);
    m_Position = position + (ok ? got : 0);
    *bytesRead = ok ? got : 0;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    int64_t target = 0;
    if (!SeekTarget(offset, origin, m_Position, m_Node->size, &target) || target < 0 || target >= int64_t(m_Node->size))
        return false;
    m_Position = uint64_t(target);
    return true;
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* root)
    : m_Root(root, kMemString), m_Readers(label), m_Archives(label)
{
    // The root is kept without its trailing slash; MemberName drops the slash that then starts the
    // rest. A root of "/" becomes empty, which StartsWith never matches.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.resize(m_Root.length() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (ArchiveStorageReader* reader : m_Readers)
        reader->Release();
}

// The header is parsed before the lock is taken, as no other thread can see the new reader yet.
// Mounting the same path twice fails and leaves the first mount as it was.
bool ArchiveFileSystem::Mount(const char* archivePath, const char* mountPrefix)
{
    ArchiveStorageReader* reader = ZELKO_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader->ReadHeader(FileSystemEntry(archivePath), 0, true) != 0)
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(mountPrefix);
    {
        MutexLock lock(m_Mutex);
        if (!m_Archives.Insert(core::string(archivePath, kMemString), reader).second)
        {
            reader->Release();
            return false;
        }
        reader->SetMountFolder(GetParentDirectory(core::string(archivePath, kMemString)));
        m_Readers.push_back(reader);
        for (const ArchiveStorageNode& node : reader->GetNodes())
        {
            core::string key = reader->GetMountPrefix();
            key.append(node.path);
            // When two archives hold the same name, the one mounted later replaces the earlier
            // entry.
            m_Names[key] = MemberRef{ reader, &node };
        }
    }
    // A successful ReadHeader leaves the archive file open with a count of one. Giving it back
    // closes the file until a member is opened.
    reader->ReleaseArchiveFile();
    return true;
}

ArchiveStorageReader* ArchiveFileSystem::GetReader(const char* archivePath)
{
    MutexLock lock(m_Mutex);
    StringHashMap<ArchiveStorageReader*>::iterator it = m_Archives.Find(core::string(archivePath, kMemString));
    return it != m_Archives.end() ? it->second : nullptr;
}

// Call with the mutex held, since it walks m_Readers. The root is tried before the mount folders:
// with a root of "/app/data", "/app/data/level0" becomes "level0". A path that matches neither is
// taken as a member name already.
bool ArchiveFileSystem::MemberName(const char* path, core::string& name)
{
    const char* rest = path;
    if (StartsWith(path, m_Root))
        rest = path + m_Root.length();
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            if (StartsWith(path, reader->GetMountFolder()))
            {
                rest = path + reader->GetMountFolder().length();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    name = rest;
    return true;
}

// Call with the mutex held and use the result before letting go: it points into m_Names, where a
// later mount may overwrite the value.
const ArchiveFileSystem::MemberRef* ArchiveFileSystem::Find(const char* path)
{
    core::string name(kMemString);
    if (!MemberName(path, name))
        return nullptr;
    NameMap::iterator it = m_Names.find(name);
    return it != m_Names.end() ? &it->second : nullptr;
}

// An unknown path or a mode other than reading leaves the entry untouched. The lock covers both
// the lookup and the use of the found reference.
bool ArchiveFileSystem::Open(FileSystemEntry& entry, FileAccessMode mode, int32_t)
{
    if (mode != kFileAccessRead)
        return false;
    MutexLock lock(m_Mutex);
    const MemberRef* member = Find(entry.m_Path);
    if (member == nullptr)
        return false;
    // A member of an archive file that cannot be opened cannot be read: the open fails.
    if (!member->reader->OpenArchiveFile())
    {
        entry.m_LastError = kFileSystemFailed;
        return false;
    }
    ArchiveReadFile* file = ZELKO_NEW(ArchiveReadFile, kMemFile)(member->reader, member->node);
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    entry.m_FileData = file;
    return true;
}

bool ArchiveFileSystem::Close(FileSystemEntry& entry)
{
    IFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    ZELKO_DELETE(file, kMemFile);
    entry.m_FileData = nullptr;
    entry.m_LastError = kFileSystemNoError;
    return true;
}

uint64_t ArchiveFileSystem::Size(FileSystemEntry& entry)
{
    if (IFile* file = FileOf(entry))
        return file->Size();
    MutexLock lock(m_Mutex);
    const MemberRef* member = Find(entry.m_Path);
    return member != nullptr ? member->node->size : 0;
}

// A prefix test alone: a path under the root or a mount folder is claimed even when no such member
// exists.
bool ArchiveFileSystem::HandlesPath(const char* path)
{
    MutexLock lock(m_Mutex);
    if (StartsWith(path, m_Root))
        return true;
    for (ArchiveStorageReader* reader : m_Readers)
    {
        if (StartsWith(path, reader->GetMountFolder()))
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, core::string(path, kMemString));
}

// The parent is written in either case; the result tells whether it is itself a listed member. A
// path without a slash has an empty parent.
bool ArchiveFileSystem::GetParent(const char* path, core::string& parent)
{
    const char* slash = strrchr(path, '/');
    parent = slash != nullptr ? core::string(path, size_t(slash - path), kMemString) : core::string(kMemString);
    MutexLock lock(m_Mutex);
    return Find(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    const MemberRef* member = Find(entry.m_Path);
    return member != nullptr && (member->node->flags & 0x1) != 0;
}

bool ArchiveFileSystem::Exists(FileSystemEntry& entry)
{
    MutexLock lock(m_Mutex);
    return Find(entry.m_Path) != nullptr;
}

// Gives a member's place in the physical file, which exists only if the blocks it covers are all
// stored uncompressed. A member at 150 whose first block starts at 100 uncompressed and 60 stored
// lies 110 bytes after the data start. The stored-minus-uncompressed difference may wrap, but the
// unsigned sum still comes out right.
bool ArchiveFileSystem::GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size)
{
    MemberRef member;
    {
        MutexLock lock(m_Mutex);
        const MemberRef* found = Find(entry.m_Path);
        if (found == nullptr)
            return false;
        // The copy lets the lock go before another handler is called.
        member = *found;
    }
    FileSystemEntry archive = member.reader->GetArchiveEntry();
    uint64_t archiveOffset = 0;
    uint64_t archiveSize = 0;
    if (archive.m_Handler == nullptr || !archive.m_Handler->GetFileLocation(archive, physicalPath, &archiveOffset, &archiveSize))
        return false;
    const ArchiveStorageNode& node = *member.node;
    uint32_t first = member.reader->FindBlock(node.offset);
    // The last byte is looked up rather than the end, so a member ending on a block boundary
    // doesn't pull in the next block.
    uint32_t last = member.reader->FindBlock(node.size > 0 ? node.offset + node.size - 1 : node.offset);
    if (first == ArchiveStorageReader::kNoBlock || last == ArchiveStorageReader::kNoBlock)
        return false;
    for (uint32_t block = first; block <= last; ++block)
    {
        if (member.reader->GetBlocks()[block].CompressionType() != 0)
            return false;
    }
    *offset = archiveOffset + member.reader->GetDataStart() + node.offset
        + (member.reader->GetStoredStart(first) - member.reader->GetUncompressedStart(first));
    *size = node.size;
    return true;
}

bool ArchiveFileSystem::Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t*, uint32_t flags)
{
    MutexLock lock(m_Mutex);
    core::string name(kMemString);
    if (!MemberName(entry.m_Path, name))
        return false;
    if (!name.empty() && name.back() == '/')
        name.resize(name.length() - 1);
    // If anything was cut from the given path, the results carry the mount folder; otherwise they
    // stay bare member names.
    bool absolute = strcmp(name.c_str(), entry.m_Path) != 0;
    NameMap::iterator it = m_Names.begin();
    if (!name.empty())
    {
        // A named directory must be a member itself, and it is not listed among its own contents.
        // An empty name lists from the start of the map.
        it = m_Names.find(name);
        if (it == m_Names.end())
            return false;
        ++it;
    }
    core::string prefix(name, kMemString);
    if (!prefix.empty())
        prefix.append("/");
    for (; it != m_Names.end(); ++it)
    {
        const core::string& key = it->first;
        if (!prefix.empty() && strncmp(key.c_str(), prefix.c_str(), prefix.length()) != 0)
            break;
        const char* tail = key.c_str() + prefix.length();
        // A further slash after the prefix marks a deeper member, which a flat listing leaves out.
        if (!recursive && strchr(tail, '/') != nullptr)
            continue;
        bool isDirectory = (it->second.node->flags & 0x1) != 0;
        if (!EnumerateFilterKeeps(FileNameOfPath(key.c_str()), isDirectory, false, flags))
            continue;
        core::string path = absolute ? AppendPathName(it->second.reader->GetMountFolder(), key) : key;
        FileEntryInfo& record = out.Append();
        // Paths too long for the record are cut, leaving room for the terminator.
        size_t length = path.length() < kFileSystemMaxPath - 1 ? path.length() : kFileSystemMaxPath - 1;
        memcpy(record.path, path.c_str(), length);
        record.path[length] = 0;
        record.isDirectory = isDirectory;
    }
    return true;
}
