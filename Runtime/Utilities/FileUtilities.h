#pragma once
#include <cstdint>
#include <set>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/CoreString.h"

struct FileSystemEntry;
class FileAccessor;

// File and directory operations by path, through the virtual file system: each resolves the
// path, builds an entry that lives for the call and lets its handler do the work. They hold no
// lock of their own; any thread.

core::string ResolveFilePath(const core::string& path);
bool IsAbsoluteFilePath(const core::string& path);
bool PathExists(const core::string& path);
bool FileExists(const core::string& path);
bool DirectoryExists(const core::string& path);
// Prints "CreateDirectory '%s' failed: ..." on failure; an existing directory succeeds.
bool CreateDirectory(const core::string& path);
bool CreateDirectoryRecursive(const core::string& path);
bool CreateDirectoryIfMissing(const char* path, bool recursive);
bool CreateFileIfMissing(const char* path);
// A symbolic link is deleted as a name; recursion never follows one into its target.
bool DeletePath(const char* path, bool recursive);
uint64_t GetFileLength(const core::string& path);
bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t flags);
bool IsFileLocked(const core::string& path);
bool ReadFileRange(const core::string& path, void* buffer, uint64_t position, uint64_t size);
// Renames from to to within one file system; an existing file at to is replaced in one step.
bool MovePathReplacing(const core::string& from, const core::string& to);
// The name beside path under which its next content is written before it replaces path.
core::string GetReplacementPath(const core::string& path);
// Writes the bytes to the file as a whole: they go to GetReplacementPath first and are renamed over
// path only when all were written, so an interrupted write leaves the old content in place. The
// parent folder must exist; a folder at path makes it fail. False when anything failed, and then
// no replacement file is left behind.
bool WriteFileReplacing(const core::string& path, const void* data, uint64_t size);
// Keeps the file out of device backups where the platform backs files up; the desktop has no
// such backup, so it does nothing here.
void SetFileExcludedFromBackup(const core::string& path);

enum ListDirectoryMode
{
    kListRelativeToCurrentDirectory = 0,
    kListRelativeToBasePath = 1,
    kListFullPaths = 2
};
bool ListDirectory(const core::string& path, uint32_t flags, std::set<core::string>& out, int mode, const core::string& basePath);
void ResetCurrentDirectory();

// An open file owned by one user: the resolved entry and its accessor (both label Resource), the
// position after the last positioned read, and a name and status word kept for the owner.
class File
{
public:
    // Flags bit 1: a failed open is retried after 0.2 s, five attempts in all.
    static constexpr int32_t kRetryOpen = 2;

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const core::string& path, FileAccessMode mode, int32_t flags = 0);
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    uint64_t ReadNext(void* buffer, uint64_t size);
    uint64_t GetFileLength();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    bool Close();

    uint64_t GetPosition() const { return m_Position; }
    core::string& Name() { return m_Name; }
    int64_t& Status() { return m_Status; }

private:
    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    core::string m_Name;
    int64_t m_Status;
};
