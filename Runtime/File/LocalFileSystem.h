#pragma once
#include "Runtime/File/FileSystemHandler.h"

// The device's own file system: claims every path and makes relative paths absolute. Adds the
// folder and disk-space queries. Stateless apart from folders filled on first use; any thread.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetApplicationContentsFolder() = 0;
    virtual core::string GetManagedFolder() = 0;
    virtual core::string GetDataFolder() = 0;
    virtual core::string GetExecutableFolder() = 0;
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetLibraryFolder() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string GetLastErrorText() = 0;
    virtual int ReservedLocal() = 0;
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t* bytes) = 0;
};

// The POSIX implementation. An open entry's m_FileData is a 4-byte descriptor block (label File),
// -1 after a failed open. The home folder is filled on first use (benign race: equal values).
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix() : m_HomeFolder(kMemString) {}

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

    bool HandlesPath(const char*) override { return true; }
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return path[0] == '/'; }
    const char* GetName() override { return "Local"; }
    bool GetParent(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool HasAttribute4(FileSystemEntry&) override { return false; }
    bool IsSymLink(FileSystemEntry& entry) override;
    bool IsReadOnly(FileSystemEntry& entry) override;
    DateTime GetLastModified(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool CreateDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool ResolveRealPath(FileSystemEntry& entry, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, FileLockMode mode) override;
    bool SetReadOnly(FileSystemEntry& entry, bool readOnly) override;
    bool Copy(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Move(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool CheckExists(FileSystemEntry& entry, bool flag) override;
    bool GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileSystemEntry& entry) override;
    bool Exists(FileSystemEntry& entry) override;
    bool AcceptsRelativePaths(const char*) override { return true; }
    core::string ReservedText(const core::string& text) override { return text; }

    core::string GetApplicationFolder() override;
    core::string GetApplicationContentsFolder() override;
    core::string GetManagedFolder() override;
    core::string GetDataFolder() override;
    core::string GetExecutableFolder() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override;
    core::string GetUserConfigFolder() override;
    core::string GetLastErrorText() override { return core::string(kMemString); }
    int ReservedLocal() override { return 0; }
    bool GetAvailableDiskSpace(const char* path, uint64_t* bytes) override;

private:
    const core::string& HomeFolder();

    core::string m_HomeFolder;
};

// The handler the registry creates. The application folder is the player executable's folder and
// the user configuration folder lies under the XDG configuration folder; the do-not-back-up
// attribute has no meaning here, so SetAttributes keeps the POSIX rule: success without effect.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    core::string GetApplicationFolder() override;
    core::string GetUserConfigFolder() override;
};
