#pragma once
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Threading/ReaderWriterLock.h"

class LocalFileSystemiPhone;
class MemoryFileSystem;
class HandlerChain;
class ArchiveFileSystem;

// The process-wide registry that picks the handler serving a path: registered handlers from the
// last to the first, the root handler for what none claims. It owns the local and memory
// handlers (and the chain and archive handler once the data archive is mounted), never the
// registered ones. Lookups take the read lock and run on any thread at once; registration takes
// the write lock. Handler operations run after the lock is released.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    FileSystemHandler* FindHandler(const char* path);
    bool RegisterHandler(FileSystemHandler* handler);
    bool UnregisterHandler(FileSystemHandler* handler);
    core::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);
    bool Enumerate(const char* path, FileEntryList& out, bool recursive, uint32_t flags);
    core::string GetLastErrorText();
    bool MountPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath);

    FileSystemHandler* GetRootHandler() const { return m_RootHandler; }
    LocalFileSystemiPhone* GetLocalHandler() const { return m_LocalHandler; }
    MemoryFileSystem* GetMemoryHandler() const { return m_MemoryHandler; }
    ArchiveFileSystem* GetArchiveHandler() const { return m_ArchiveHandler; }

private:
    FileSystemHandler* m_RootHandler;
    LocalFileSystemiPhone* m_LocalHandler;
    ArchiveFileSystem* m_ArchiveHandler;
    MemoryFileSystem* m_MemoryHandler;
    HandlerChain* m_Chain;
    dynamic_array<FileSystemHandler*> m_Handlers;
    ReaderWriterLock m_Lock;
};

// Puts the archive handler (rooted at dataFolder) in front of the local handler as the root
// handler, once, and mounts archivePath into it. False, printing nothing, when the archive does
// not exist; false with a console line when it cannot be mounted.
bool MountPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath);

// Null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();
void CreateFileSystem();
void DestroyFileSystem();

// The engine's current directory, against which relative local paths are made absolute. Set at
// start-up and shutdown only; no lock.
core::string GetCurrentDirectory();
// Cut to 1039 characters; returns the previous value.
core::string SetCurrentDirectory(const core::string& path);
