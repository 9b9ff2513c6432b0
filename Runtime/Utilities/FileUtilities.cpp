#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TextFormatting.h"

core::string ResolveFilePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->ToAbsolute(path.c_str()) : core::string(path, kMemString);
}

bool IsAbsoluteFilePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolute(path.c_str());
}

bool PathExists(const core::string& path)
{
    if (path.empty())
        return false;
    FileSystemEntry entry(ResolveFilePath(path).c_str());
    return entry.Exists();
}

bool FileExists(const core::string& path)
{
    FileSystemEntry entry(ResolveFilePath(path).c_str());
    return !entry.IsDirectory() && entry.Exists();
}

bool DirectoryExists(const core::string& path)
{
    FileSystemEntry entry(ResolveFilePath(path).c_str());
    return entry.IsExistingDirectory();
}

bool CreateDirectory(const core::string& path)
{
    core::string resolved = ResolveFilePath(path);
    FileSystemEntry entry(resolved.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateDirectory())
        return true;
    if (entry.m_LastError == kFileSystemAlreadyExists && entry.IsDirectory())
        return true;
    core::string errorText = GetFileSystem() != nullptr ? GetFileSystem()->GetLastErrorText() : core::string(kMemString);
    PrintfConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", resolved.c_str(), errorText.c_str(), GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const core::string& path)
{
    if (!path.empty())
    {
        core::string parent = GetParentDirectory(path);
        if (!parent.empty() && !DirectoryExists(parent) && !CreateDirectoryRecursive(parent))
            return false;
    }
    return CreateDirectory(path);
}

bool CreateDirectoryIfMissing(const char* path, bool recursive)
{
    core::string resolved = ResolveFilePath(core::string(path, kMemString));
    FileSystemEntry entry(resolved.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (recursive)
        return CreateDirectoryRecursive(resolved);
    return entry.CreateDirectory();
}

bool CreateFileIfMissing(const char* path)
{
    FileSystemEntry entry(ResolveFilePath(core::string(path, kMemString)).c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateFile();
}

bool DeletePath(const char* path, bool recursive)
{
    FileSystemEntry entry(ResolveFilePath(core::string(path, kMemString)).c_str());
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

uint64_t GetFileLength(const core::string& path)
{
    FileSystemEntry entry(ResolveFilePath(path).c_str());
    return entry.Size();
}

bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t flags)
{
    FileSystemEntry entry(ResolveFilePath(path).c_str());
    return entry.SetAttributes(mask, flags);
}

bool IsFileLocked(const core::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsLocked();
}

bool ReadFileRange(const core::string& path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path.c_str(), kFileAccessRead))
        return false;
    uint64_t bytesRead = 0;
    return accessor.ReadAt(position, size, buffer, &bytesRead) && bytesRead == size;
}

bool MovePathReplacing(const core::string& from, const core::string& to)
{
    FileSystemEntry source(ResolveFilePath(from).c_str());
    FileSystemEntry destination(ResolveFilePath(to).c_str());
    if (source.m_Handler == nullptr || source.m_Handler != destination.m_Handler)
        return false;
    return source.m_Handler->Move(source, destination);
}

core::string GetReplacementPath(const core::string& path)
{
    core::string replacement(path);
    replacement += ".new";
    return replacement;
}

bool WriteFileReplacing(const core::string& path, const void* data, uint64_t size)
{
    if (DirectoryExists(path))
        return false;
    const core::string replacement = GetReplacementPath(path);
    bool written = false;
    {
        FileAccessor accessor;
        if (accessor.OpenPath(ResolveFilePath(replacement).c_str(), kFileAccessWrite))
        {
            uint64_t count = 0;
            written = size == 0 || (accessor.Write(size, data, &count) && count == size);
            written = accessor.Close() && written;
        }
    }
    if (written && MovePathReplacing(replacement, path))
        return true;
    DeletePath(replacement.c_str(), false);
    return false;
}

void SetFileExcludedFromBackup(const core::string&)
{
}

bool ListDirectory(const core::string& path, uint32_t flags, std::set<core::string>& out, int mode, const core::string& basePath)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return true;
    core::string resolved = ResolveFilePath(path);
    FileEntryList entries(kMemTempAlloc);
    fileSystem->Enumerate(resolved.c_str(), entries, false, flags);
    core::string base = mode == kListRelativeToCurrentDirectory ? GetCurrentDirectory() : core::string(basePath, kMemString);
    for (size_t i = 0; i < entries.Size(); ++i)
    {
        const char* entryPath = entries[i].path;
        if (mode == kListRelativeToCurrentDirectory || mode == kListRelativeToBasePath)
            out.insert(core::string(SkipPathPrefix(entryPath, base.c_str(), base.length(), true), kMemString));
        else if (mode == kListFullPaths)
            out.insert(core::string(entryPath, kMemString));
    }
    return true;
}

void ResetCurrentDirectory()
{
    SetCurrentDirectory(core::string(kMemString));
}

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0), m_Name(kMemString), m_Status(0) {}

File::~File()
{
    Close();
}

bool File::Open(const core::string& path, FileAccessMode mode, int32_t flags)
{
    if (m_Accessor != nullptr)
        m_Accessor->Close();
    ZELKO_DELETE(m_Accessor, kMemResource);
    ZELKO_DELETE(m_Entry, kMemResource);
    m_Position = 0;

    FileSystemEntry resolved(ResolveFilePath(path).c_str());
    m_Entry = ZELKO_NEW_ALIGNED(FileSystemEntry, kMemResource, 16)(resolved);
    m_Accessor = ZELKO_NEW_ALIGNED(FileAccessor, kMemResource, 16)();

    int attempts = (flags & kRetryOpen) != 0 ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
        // Release what the failed attempt left before trying again.
        m_Accessor->Close();
    }
    Close();
    return false;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    if (!m_Accessor->ReadAt(position, size, buffer, &bytesRead))
        bytesRead = 0;
    m_Position = position + bytesRead;
    return bytesRead;
}

uint64_t File::ReadNext(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    if (!m_Accessor->Read(size, buffer, &bytesRead))
        bytesRead = 0;
    m_Position += bytesRead;
    return bytesRead;
}

uint64_t File::GetFileLength()
{
    if (m_Entry == nullptr || m_Entry->m_Handler == nullptr)
        return 0;
    return m_Entry->m_Handler->Size(*m_Entry);
}

bool File::Close()
{
    bool ok = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        ErrorString(Format("Closing file %s", m_Entry != nullptr ? m_Entry->GetPath() : "").c_str());
        ok = false;
    }
    if (m_Accessor != nullptr)
    {
        // The accessor's file is closed above; its destructor must not close it again.
        ZELKO_DELETE(m_Accessor, kMemResource);
    }
    ZELKO_DELETE(m_Entry, kMemResource);
    m_Status = 0;
    return ok;
}
