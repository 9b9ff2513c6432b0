/*
 * Serves catalog assets read-only by translating "res:" paths to files in the bundle and reading
 * those through the local file handler. Each operation on a path maps the name first, and an empty
 * result stands for a refused path. Open hangs a record on the entry's m_FileData; reading,
 * seeking and sizing work from that record until Close destroys it. One handler at a time is
 * mounted, held in s_Mounted. The clipboard functions at the end are separate and choose between
 * SDL and a string in the process.
 */
#include "PlatformDependent/dEviruVuzido/AssetCatalogFileSystem.h"
#include <algorithm>
#include <cstring>
#include <SDL2/SDL.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// One open asset: the catalog file opened through the local handler, the size taken at open and
// the next byte to read.
struct AssetCatalogFile
{
    // The inner entry belongs to the local handler and has its own path, distinct from the "res:"
    // path of the outer entry.
    FileSystemEntry file;
    uint64_t size = 0;
    uint64_t position = 0;
};

AssetCatalogFile* FileOf(const FileSystemEntry& entry)
{
    // Null means the entry is not open, and callers test for that.
    return static_cast<AssetCatalogFile*>(entry.m_FileData);
}

bool Unsupported(FileSystemEntry& entry)
{
    entry.m_LastError = kFileSystemNotSupported;
    return false;
}

// The catalog's files are read through the process's local handler; null before the file system
// is set up.
FileSystemHandler* LocalHandler()
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return nullptr;
    return fileSystem->GetLocalHandler();
}

// An entry of the local handler on a catalog file; false when the path is empty, too long or
// there is no local handler.
bool LocalEntryOf(const core::string& file, FileSystemEntry& out, FileSystemHandler*& local)
{
    local = LocalHandler();
    // The length test uses >= because the path needs one more byte for its terminator, which the
    // copy below includes.
    if (local == nullptr || file.empty() || file.size() >= sizeof(out.m_Path))
        return false;
    memcpy(out.m_Path, file.c_str(), file.size() + 1);
    local->Attach(out);
    return true;
}

// The size of a regular file, false when the path names none.
bool RegularFileSize(const core::string& file, uint64_t& size)
{
    FileSystemEntry entry;
    FileSystemHandler* local = nullptr;
    // The order matters: local is only valid to call once LocalEntryOf has succeeded.
    if (!LocalEntryOf(file, entry, local) || !local->Exists(entry) || local->IsDirectory(entry))
        return false;
    size = local->Size(entry);
    return true;
}

// The mounted handler, owned here from mounting to unmounting; null when nothing is mounted.
AssetCatalogFileSystemHandler* s_Mounted = nullptr;
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root, const char* catalogFolder)
    : m_Root(root), m_CatalogFolder(catalogFolder)
{
}

core::string AssetCatalogFileSystemHandler::MapAssetCatalogPath(const char* path) const
{
    size_t at = 0;
    // Skips the part of the path that agrees with the root, then any slashes: "res:/icons/a.png"
    // stops at 4, moves on to 5 and leaves "icons/a.png".
    while (at < m_Root.size() && path[at] != '\0' && path[at] == m_Root[at])
        ++at;
    while (path[at] == '/')
        ++at;
    const char* name = path + at;
    // Only names inside the catalog: ".." may not climb out of it.
    for (const char* component = name; *component != '\0';)
    {
        const char* end = strchr(component, '/');
        const size_t length = end != nullptr ? size_t(end - component) : strlen(component);
        // Only a component of exactly two dots is refused, so "a/../b" gives an empty name while
        // "a..b" and "..." are ordinary names.
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return core::string();
        if (end == nullptr)
            break;
        component = end + 1;
    }
    return core::string(name);
}

core::string AssetCatalogFileSystemHandler::CatalogFileOf(const char* path) const
{
    const core::string name = MapAssetCatalogPath(path);
    // An empty name stays empty instead of turning into the catalog folder itself; LocalEntryOf
    // then refuses it.
    return name.empty() ? core::string() : AppendPathName(m_CatalogFolder, name);
}

bool AssetCatalogFileSystemHandler::Open(FileSystemEntry& entry, FileAccessMode mode, int32_t)
{
    if (mode != kFileAccessRead)
        return Unsupported(entry);
    // Opening an open entry closes it first, since overwriting m_FileData would lose the old
    // record and its local file.
    if (FileOf(entry) != nullptr)
        Close(entry);
    const core::string file = CatalogFileOf(entry.m_Path);
    uint64_t size = 0;
    FileSystemHandler* local = nullptr;
    // Made before the checks because the local handler opens the entry in place inside the record;
    // the failure branch has to destroy it.
    AssetCatalogFile* record = ZELKO_NEW(AssetCatalogFile, kMemFile)();
    if (!RegularFileSize(file, size) || !LocalEntryOf(file, record->file, local) || !local->Open(record->file, kFileAccessRead, 0))
    {
        // local is still null when the size check failed, and then record->file was never prepared
        // and needs no closing.
        if (local != nullptr)
            local->Close(record->file);
        ZelkoDeleteObject(record, kMemFile);
        entry.m_LastError = kFileSystemNotFound;
        return false;
    }
    record->size = size;
    Attach(entry);
    // From here the entry carries the record, and Close is what frees it.
    entry.m_FileData = record;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    FileAccessorHandler* local = file->file.m_AccessorHandler;
    // Cuts the request to what is left: with size 100, position 90 and 20 bytes wanted give 10,
    // and position 120 gives 0. Testing the position first keeps the unsigned subtraction from
    // wrapping.
    const uint64_t count = position > file->size ? 0 : std::min(size, file->size - position);
    uint64_t copied = 0;
    // A local read may return fewer bytes than asked, so it is repeated from where the last one
    // stopped.
    while (copied < count)
    {
        uint64_t n = 0;
        // The file got shorter since it was opened when the local read ends early: what was read
        // is reported.
        if (local == nullptr || !local->ReadAt(file->file, position + copied, count - copied, static_cast<char*>(buffer) + copied, &n) || n == 0)
            break;
        copied += n;
    }
    if (bytesRead != nullptr)
        *bytesRead = copied;
    // The shared position moves here too, so a Read after a ReadAt goes on behind the bytes just
    // read.
    file->position = position + copied;
    // A short or empty read still answers true; callers learn about the end from bytesRead.
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFile* file = FileOf(entry);
    // ReadAt moves the position on, so consecutive reads follow each other without further work
    // here.
    return file != nullptr && ReadAt(entry, file->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileSystemEntry& entry, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    // The count is set even though the call fails, so a caller that looks only at it sees nothing
    // written.
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::Write(FileSystemEntry& entry, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::Close(FileSystemEntry& entry)
{
    AssetCatalogFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // The local file is closed before the record goes, because its entry lives inside the record.
    if (FileAccessorHandler* local = file->file.m_AccessorHandler)
        local->Close(file->file);
    ZelkoDeleteObject(file, kMemFile);
    // Cleared so that a second Close answers false instead of freeing the record twice.
    entry.m_FileData = nullptr;
    entry.m_LastError = kFileSystemNoError;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    AssetCatalogFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // Worked out in signed 128-bit steps so no offset wraps around.
    __int128 target = 0;
    switch (origin)
    {
        case kFileOriginBegin:
            target = offset;
            break;
        case kFileOriginCurrent:
            target = (__int128)file->position + offset;
            break;
        case kFileOriginEnd:
            // From the end the offset counts backwards: with size 100, offset 10 lands on 90, and
            // a negative offset would pass the end and is refused below.
            target = (__int128)file->size - offset;
            break;
        default:
            // An unknown origin ignores the offset and rewinds to the start.
            file->position = 0;
            return true;
    }
    // Landing exactly on the size is allowed and makes the next read return 0 bytes. A refused
    // seek leaves the position as it was.
    if (target < 0 || target > (__int128)file->size)
        return false;
    file->position = uint64_t(target);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileSystemEntry& entry)
{
    const AssetCatalogFile* file = FileOf(entry);
    return file != nullptr ? file->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileSystemEntry& entry, uint64_t)
{
    return Unsupported(entry);
}

uint64_t AssetCatalogFileSystemHandler::Size(FileSystemEntry& entry)
{
    // An open entry answers with the size taken at open; a closed one is looked up by its path. A
    // result of 0 can mean an empty file or no file.
    if (const AssetCatalogFile* file = FileOf(entry))
        return file->size;
    uint64_t size = 0;
    return RegularFileSize(CatalogFileOf(entry.m_Path), size) ? size : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    // A plain, case-sensitive prefix test, so "res:x" and "res:/x" both belong to this handler
    // when the root is "res:".
    return path != nullptr && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, core::string(path));
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return HandlesPath(path);
}

bool AssetCatalogFileSystemHandler::Exists(FileSystemEntry& entry)
{
    uint64_t size = 0;
    // True for regular files only; a folder inside the catalog does not count as existing.
    return RegularFileSize(CatalogFileOf(entry.m_Path), size);
}

bool AssetCatalogFileSystemHandler::SetAttributes(FileSystemEntry& entry, uint32_t, uint32_t)
{
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::CreateFile(FileSystemEntry& entry)
{
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::CreateDirectory(FileSystemEntry& entry)
{
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::Delete(FileSystemEntry& entry, bool)
{
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::DeleteRecursive(FileSystemEntry& entry)
{
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::Copy(FileSystemEntry& source, FileSystemEntry&)
{
    return Unsupported(source);
}

bool AssetCatalogFileSystemHandler::Move(FileSystemEntry& source, FileSystemEntry&)
{
    return Unsupported(source);
}

bool AssetCatalogFileSystemHandler::Enumerate(FileSystemEntry& entry, FileEntryList&, bool, uint64_t* totalSize, uint32_t)
{
    if (totalSize != nullptr)
        *totalSize = 0;
    return Unsupported(entry);
}

bool AssetCatalogFileSystemHandler::Touch(FileSystemEntry& entry)
{
    return Unsupported(entry);
}

// ---- Mounting ----

void MountAssetCatalogFileSystem(const char* bundlePath)
{
    FileSystem* fileSystem = GetFileSystem();
    // A second mount is ignored and the first bundle stays in place until it is unmounted. Without
    // a file system nothing is mounted.
    if (fileSystem == nullptr || s_Mounted != nullptr)
        return;
    const core::string folder = AppendPathName(AppendPathName(core::string(bundlePath), "Data"), "AssetCatalog");
    s_Mounted = ZELKO_NEW(AssetCatalogFileSystemHandler, kMemFile)("res:", folder.c_str());
    fileSystem->RegisterHandler(s_Mounted);
}

void UnmountAssetCatalogFileSystem()
{
    if (s_Mounted == nullptr)
        return;
    // Unregistered before it is destroyed, so the file system is not left with a pointer to a dead
    // handler.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->UnregisterHandler(s_Mounted);
    ZelkoDeleteObject(s_Mounted, kMemFile);
    s_Mounted = nullptr;
}

// ---- Clipboard ----

namespace
{
// The headless clipboard, created by the first SetPasteboardString call that needs it.
LazyStaticObject<core::string> s_Pasteboard(kMemString, "Shell", "Pasteboard", false);
}

core::string GetPasteboardString()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        char* text = SDL_GetClipboardText();
        core::string result(text != nullptr ? text : "");
        // SDL allocated the text, so SDL has to free it, and only after the copy above was taken.
        SDL_free(text);
        return result;
    }
    // Reading does not create the string; null here simply gives an empty text.
    const core::string* text = s_Pasteboard.Get();
    return text != nullptr ? *text : core::string();
}

void SetPasteboardString(const core::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        SDL_SetClipboardText(text.c_str());
        return;
    }
    s_Pasteboard.GetOrCreate() = text;
}
