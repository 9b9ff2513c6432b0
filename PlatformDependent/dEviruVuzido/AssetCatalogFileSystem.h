#pragma once
#include "Runtime/File/FileSystemHandler.h"

// A read-only file system serving the application's catalog data under paths that begin with its
// root ("res:"): the asset name after the root (and the slashes that follow it) is a path inside
// the catalog folder, the bundle's "Data/AssetCatalog". A name that is empty, absolute or has a
// ".." component names no asset, so a path never reads outside the folder. Writing and every
// other changing operation is not supported (error code 15 on the entry). The handler itself
// holds no lock; one open entry is used by one thread at a time.
class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    AssetCatalogFileSystemHandler(const char* root, const char* catalogFolder);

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
    void Detach(FileSystemEntry&) override {}
    const char* GetName() override { return "AssetCatalog"; }
    bool Exists(FileSystemEntry& entry) override;
    bool Lock(FileSystemEntry&, FileLockMode) override { return true; }
    bool SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool CreateDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileSystemEntry& entry) override;
    bool Copy(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Move(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileSystemEntry& entry) override;

    const core::string& GetRoot() const { return m_Root; }
    // The asset name of a path, or empty when the path names none the handler may serve.
    core::string MapAssetCatalogPath(const char* path) const;

private:
    // The catalog file of the path's asset; empty when there is none.
    core::string CatalogFileOf(const char* path) const;

    core::string m_Root;
    core::string m_CatalogFolder;
};

// Mounts the catalog of the bundle ("<bundle>/Data/AssetCatalog") under "res:"; the engine's
// start-up calls it, and shutdown unmounts and destroys the handler.
void MountAssetCatalogFileSystem(const char* bundlePath);
void UnmountAssetCatalogFileSystem();

// The system clipboard's text: the window's clipboard when a window exists, otherwise a
// process-wide string. "" when it holds no text.
core::string GetPasteboardString();
void SetPasteboardString(const core::string& text);
