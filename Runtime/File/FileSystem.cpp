/*
 * Routes paths to the handler responsible for them and owns the built-in local, memory and archive
 * handlers. Lookups go through the registered handlers from newest to oldest, then fall back to
 * the root handler. The root is the local handler until the first player data archive is mounted,
 * when a chain of the local and archive handlers replaces it. A read-write lock guards the handler
 * list and the root pointer. The free functions at the end manage the single instance and a
 * separate current-directory string.
 */
#include "Runtime/File/FileSystem.h"
#include <cstring>
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// A plain pointer without a lock: create the file system before other threads use it and destroy
// it after they are done.
FileSystem* s_FileSystem = nullptr;
char s_CurrentDirectory[kFileSystemMaxPath] = {};
}

FileSystem::FileSystem()
    : m_RootHandler(nullptr), m_LocalHandler(nullptr), m_ArchiveHandler(nullptr), m_MemoryHandler(nullptr),
      m_Chain(nullptr), m_Handlers(kMemFile)
{
    m_LocalHandler = ZELKO_NEW(LocalFileSystemiPhone, kMemFile)();
    m_RootHandler = m_LocalHandler;
    m_MemoryHandler = ZELKO_NEW(MemoryFileSystem, kMemFile)("mem:/");
}

// Registered handlers are not deleted here; they stay with whoever registered them.
FileSystem::~FileSystem()
{
    ZELKO_DELETE(m_MemoryHandler, kMemFile);
    ZELKO_DELETE(m_ArchiveHandler, kMemFile);
    ZELKO_DELETE(m_Chain, kMemFile);
    ZELKO_DELETE(m_LocalHandler, kMemFile);
}

// The lock covers only the search, and the result is used after its release. A handler must
// therefore outlive the calls that have already found it, not just its registration.
FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadLockScope lock(m_Lock);
    // Runs from the end, so of two handlers that accept a path the one registered later wins.
    // Counting from i down to 1 keeps the unsigned index from wrapping on an empty list.
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        if (m_Handlers[i - 1]->HandlesPath(path))
            return m_Handlers[i - 1];
    }
    return m_RootHandler;
}

bool FileSystem::RegisterHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    WriteLockScope lock(m_Lock);
    // A second registration is refused, so removing one entry in UnregisterHandler removes the
    // handler entirely.
    for (FileSystemHandler* registered : m_Handlers)
    {
        if (registered == handler)
            return false;
    }
    m_Handlers.push_back(handler);
    return true;
}

bool FileSystem::UnregisterHandler(FileSystemHandler* handler)
{
    WriteLockScope lock(m_Lock);
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] == handler)
        {
            m_Handlers.erase(m_Handlers.begin() + i);
            return true;
        }
    }
    return false;
}

// For each handler, newest first, a path it deems absolute is returned unchanged; otherwise the
// handler may complete it as a relative path. The local handler converts what none of them claims.
core::string FileSystem::ToAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Handlers.size(); i > 0; --i)
        {
            FileSystemHandler* handler = m_Handlers[i - 1];
            if (handler->IsAbsolute(path))
                return core::string(path, kMemString);
            if (handler->AcceptsRelativePaths(path))
                return handler->ToAbsolute(path);
        }
    }
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Handlers.size(); i > 0; --i)
        {
            if (m_Handlers[i - 1]->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolute(path);
}

bool FileSystem::Enumerate(const char* path, FileEntryList& out, bool recursive, uint32_t flags)
{
    FileSystemEntry entry;
    // A path longer than kFileSystemMaxPath - 1 bytes is cut, which leaves room for the
    // terminating zero.
    size_t length = strnlen(path, kFileSystemMaxPath - 1);
    memcpy(entry.m_Path, path, length);
    entry.m_Path[length] = 0;
    FindHandler(entry.m_Path)->Attach(entry);
    uint64_t totalSize = 0;
    // The call goes through entry.m_Handler as it stands after Attach. The total size is not
    // passed on to the caller.
    return entry.m_Handler->Enumerate(entry, out, recursive, &totalSize, flags);
}

core::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::MountPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath)
{
    FileSystemEntry archive(archivePath.c_str());
    // An absent archive ends the call before anything is built, so the root handler is unchanged.
    if (archive.m_Handler == nullptr || !archive.m_Handler->Exists(archive))
        return false;
    PrintfConsole("Loading player data from %s\n", archivePath.c_str());
    {
        // FindHandler reads the root pointer under the read lock, so it is swapped under the write
        // lock, once the chain is complete.
        WriteLockScope lock(m_Lock);
        // Only the first mount builds the archive handler and the chain; later ones add their
        // archive to the same handler.
        if (m_ArchiveHandler == nullptr)
        {
            // The list was constructed with kMemFile, the label the destructor uses to delete
            // these objects.
            MemLabelId label = m_Handlers.get_memory_label();
            m_ArchiveHandler = ZELKO_NEW(ArchiveFileSystem, label)(label, dataFolder.c_str());
            m_Chain = ZELKO_NEW(HandlerChain, label)(label);
            m_Chain->Add(m_LocalHandler);
            m_Chain->Add(m_ArchiveHandler);
            m_RootHandler = m_Chain;
        }
    }
    // Runs after the write lock is released. If it fails, the chain remains the root and a later
    // call reuses it.
    if (!m_ArchiveHandler->Mount(archivePath.c_str(), nullptr))
    {
        PrintfConsole("Failed to install Player data archive: %s!\n", archivePath.c_str());
        return false;
    }
    return true;
}

bool MountPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath)
{
    return GetFileSystem() != nullptr && GetFileSystem()->MountPlayerDataArchive(dataFolder, archivePath);
}

FileSystem* GetFileSystem()
{
    return s_FileSystem;
}

void CreateFileSystem()
{
    if (s_FileSystem == nullptr)
        s_FileSystem = ZELKO_NEW(FileSystem, kMemFile)();
}

void DestroyFileSystem()
{
    ZELKO_DELETE(s_FileSystem, kMemFile);
}

core::string GetCurrentDirectory()
{
    return core::string(s_CurrentDirectory, kMemString);
}

core::string SetCurrentDirectory(const core::string& path)
{
    // Copied before the buffer is overwritten, so the caller can restore the old directory later.
    core::string previous(s_CurrentDirectory, kMemString);
    // An overlong path is cut to fit the buffer with its terminating zero, without an error.
    size_t length = path.length() < kFileSystemMaxPath - 1 ? path.length() : kFileSystemMaxPath - 1;
    memcpy(s_CurrentDirectory, path.c_str(), length);
    s_CurrentDirectory[length] = 0;
    return previous;
}
