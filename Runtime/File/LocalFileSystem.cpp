/*
 * Carries out file operations on entries through POSIX system calls, keeping an open descriptor in
 * a small heap block that m_FileData points to. Open allocates the block, reading, writing,
 * seeking and locking fetch the descriptor from it, and Close frees it; queries such as existence,
 * type and enumeration work from m_Path and need no open entry. Several operations leave a
 * translated errno in m_LastError. The folder queries build on one another through virtual calls,
 * so a subclass that replaces the application or configuration folder also moves the folders
 * derived from it.
 */
#include "Runtime/File/LocalFileSystem.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
constexpr size_t kCopyBufferSize = 65536;
constexpr size_t kMaxNameLength = 1024;

// Repeats a system call while it is interrupted by a signal.
template<class Call>
auto RetryOnInterrupt(Call call)
{
    // The result type follows the call, so both int and ssize_t results fit. Other failures return
    // at once with errno intact for the caller.
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// Zero has to map to "no error", because callers pass 0 after a success. Codes without a case of
// their own collapse into kFileSystemFailed.
int32_t ErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileSystemNoError;
        case EPERM:
        case EACCES: return kFileSystemAccessDenied;
        case ENOENT: return kFileSystemNotFound;
        case EEXIST: return kFileSystemAlreadyExists;
        case EXDEV: return kFileSystemCrossDevice;
        default: return kFileSystemFailed;
    }
}

void RecordError(FileSystemEntry& entry, int error)
{
    entry.m_LastError = ErrorFromErrno(error);
}

// Answers -1 both for an entry without a block and for a block that holds -1, so callers need just
// one test.
int Descriptor(const FileSystemEntry& entry)
{
    return entry.m_FileData != nullptr ? *static_cast<int*>(entry.m_FileData) : -1;
}

int OpenFlagsFor(FileAccessMode mode)
{
    switch (mode)
    {
        case kFileAccessWrite: return O_WRONLY | O_CREAT | O_TRUNC;
        // No O_CREAT here: an existing file keeps its content, and Open makes a second attempt
        // when this one fails.
        case kFileAccessReadWrite: return O_RDWR;
        case kFileAccessAppend: return O_WRONLY | O_CREAT | O_APPEND;
        default: return O_RDONLY;
    }
}

// Works from the deepest folder upwards: for "/a/b/c" with only "/a" present, the call for c
// recurses to b, whose parent passes the stat, and then b and c are made in that order.
bool MakeDirectories(const core::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    struct stat status;
    // Something that exists but is no directory makes the whole call fail.
    if (stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    core::string parent = GetParentDirectory(path);
    // The comparison with the path itself ends the recursion where a path is its own parent.
    if (!parent.empty() && parent != path && !MakeDirectories(parent, mode))
        return false;
    // EEXIST counts as success because another thread or process may have made the folder since
    // the stat.
    return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}
}

bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FileAccessMode mode, int32_t)
{
    int descriptor = RetryOnInterrupt([&] { return open(entry.m_Path, OpenFlagsFor(mode), 0666); });
    // A missing file ends up here and is created empty; one that the first attempt opened is left
    // untruncated.
    if (descriptor == -1 && mode == kFileAccessReadWrite)
        descriptor = RetryOnInterrupt([&] { return open(entry.m_Path, O_RDWR | O_CREAT | O_TRUNC, 0666); });
    // errno is saved now, since the calls that follow may overwrite it.
    int error = descriptor == -1 ? errno : 0;
    // O_APPEND moves the offset only when a write happens; without this seek, Position would
    // report 0 right after opening.
    if (descriptor != -1 && mode == kFileAccessAppend)
        lseek(descriptor, 0, SEEK_END);
    // A failed open keeps no block: callers that don't close after a failure would lose it.
    if (descriptor != -1)
    {
        int* block = static_cast<int*>(ZELKO_MALLOC(kMemFile, sizeof(int)));
        *block = descriptor;
        entry.m_FileData = block;
    }
    else
        entry.m_FileData = nullptr;
    Attach(entry);
    RecordError(entry, error);
    return error == 0;
}

// Moves the entry's own file position, so a following Read continues behind this block, and
// concurrent users of one entry would disturb each other's position.
bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (!Seek(entry, int64_t(position), kFileOriginBegin))
        return false;
    return Read(entry, size, buffer, bytesRead);
}

// A short read is a success, so callers must look at bytesRead. End of file gives false with 0
// bytes and leaves m_LastError as it was, while a real failure records its error. On an entry that
// is not open, bytesRead is not written.
bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    int descriptor = Descriptor(entry);
    if (descriptor == -1)
        return false;
    ssize_t count = RetryOnInterrupt([&] { return read(descriptor, buffer, size); });
    if (count > 0)
    {
        *bytesRead = uint64_t(count);
        return true;
    }
    *bytesRead = 0;
    if (count < 0)
        RecordError(entry, errno);
    return false;
}

// On an entry opened for appending the position has no lasting effect: O_APPEND sends the data to
// the end of the file.
bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (!Seek(entry, int64_t(position), kFileOriginBegin))
        return false;
    return Write(entry, size, data, bytesWritten);
}

// May accept only part of the data and still answer true; a caller that needs all of it written
// has to loop, as Copy does.
bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    int descriptor = Descriptor(entry);
    if (descriptor == -1)
        return false;
    ssize_t count = RetryOnInterrupt([&] { return write(descriptor, data, size); });
    if (count >= 0)
    {
        *bytesWritten = uint64_t(count);
        return true;
    }
    *bytesWritten = 0;
    RecordError(entry, errno);
    return false;
}

bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    // Closing an entry that is not open succeeds and keeps m_LastError, so Close may be repeated
    // and may follow a failed Open.
    if (entry.m_FileData == nullptr)
        return true;
    // The descriptor has to be read before the block that holds it is freed.
    int descriptor = Descriptor(entry);
    ZELKO_FREE(kMemFile, entry.m_FileData);
    entry.m_FileData = nullptr;
    if (descriptor == -1)
        return true;
    // close is not repeated on EINTR: the descriptor is released either way on Linux.
    int error = close(descriptor) == 0 ? 0 : errno;
    RecordError(entry, error == EINTR ? 0 : error);
    return entry.m_LastError == kFileSystemNoError;
}

bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    int descriptor = Descriptor(entry);
    if (descriptor == -1)
        return false;
    // lseek adds the offset to the chosen origin, so -10 from the end of a 100-byte file lands at
    // 90. An unknown origin is treated as the beginning.
    int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return lseek(descriptor, off_t(offset), whence) >= 0;
}

uint64_t LocalFileSystemPosix::Position(FileSystemEntry& entry)
{
    int descriptor = Descriptor(entry);
    if (descriptor == -1)
        return 0;
    return uint64_t(int64_t(lseek(descriptor, 0, SEEK_CUR)));
}

// Works on the path, so the entry need not be open, and an open descriptor keeps its position.
// Growing a file fills the new part with zeros.
bool LocalFileSystemPosix::SetLength(FileSystemEntry& entry, uint64_t length)
{
    return RetryOnInterrupt([&] { return truncate(entry.m_Path, off_t(length)); }) == 0;
}

// An open entry is measured through its descriptor, which stays with the opened file even if the
// path is renamed or replaced. A failure gives 0, the same answer as an empty file.
uint64_t LocalFileSystemPosix::Size(FileSystemEntry& entry)
{
    struct stat status;
    int descriptor = Descriptor(entry);
    int result = descriptor != -1 ? fstat(descriptor, &status) : stat(entry.m_Path, &status);
    return result == 0 ? uint64_t(status.st_size) : 0;
}

// Prefers HOME and falls back to the user database. If neither gives a folder, the member stays
// empty and the next call tries again.
const core::string& LocalFileSystemPosix::HomeFolder()
{
    if (m_HomeFolder.empty())
    {
        const char* home = getenv("HOME");
        if (home != nullptr && home[0] != 0)
            m_HomeFolder = home;
        else
        {
            struct passwd record;
            struct passwd* found = nullptr;
            char buffer[4096];
            // getpwuid_r returns 0 even when it finds no record, hence the separate test of found.
            // The record's strings live in the local buffer, so the folder must be copied into the
            // member before returning.
            if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
                m_HomeFolder = found->pw_dir;
        }
    }
    return m_HomeFolder;
}

core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path[0] == '/')
        return core::string(path, kMemString);
    if (path[0] == '~')
    {
        core::string result(HomeFolder(), kMemString);
        // Skips the tilde itself: with the home folder "/home/u", "~/saves" becomes
        // "/home/u/saves".
        result.append(path + 1);
        return result;
    }
    return AppendPathName(::GetCurrentDirectory(), core::string(path, kMemString));
}

// Ignores trailing slashes and cuts at the last separator: "a/b/" shrinks to length 3, the scan
// stops at 2, and the parent is "a". "/a" gives an empty parent with true, while "file" and "/"
// give false and leave parent untouched.
bool LocalFileSystemPosix::GetParent(const char* path, core::string& parent)
{
    // Separators are converted in a private copy, so the caller's text stays as it is.
    core::string copy(path, kMemTempAlloc);
    size_t length = copy.length();
    if (length != 0)
        ConvertBackslashesToSlashes(copy.data());
    while (length > 0 && copy[length - 1] == '/')
        --length;
    const char* text = copy.c_str();
    size_t slash = length;
    while (slash > 0 && text[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    parent.assign(text, slash - 1);
    return true;
}

const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    return FileNameOfPath(path);
}

// stat follows links, so a link to a directory counts as a directory; callers that care must ask
// IsSymLink too.
bool LocalFileSystemPosix::IsDirectory(FileSystemEntry& entry)
{
    struct stat status;
    return stat(entry.m_Path, &status) == 0 && S_ISDIR(status.st_mode);
}

// lstat looks at the name itself, so a link whose target is missing is still recognised.
bool LocalFileSystemPosix::IsSymLink(FileSystemEntry& entry)
{
    struct stat status;
    return lstat(entry.m_Path, &status) == 0 && S_ISLNK(status.st_mode);
}

// Tests only the owner's write bit, not whether this process may write. A link is judged by its
// own mode, not its target's.
bool LocalFileSystemPosix::IsReadOnly(FileSystemEntry& entry)
{
    struct stat status;
    return lstat(entry.m_Path, &status) == 0 && (status.st_mode & S_IWUSR) == 0;
}

DateTime LocalFileSystemPosix::GetLastModified(FileSystemEntry& entry)
{
    struct stat status;
    if (stat(entry.m_Path, &status) != 0)
        return DateTime();
    return DateTime::FromUnixSeconds(int64_t(status.st_mtime));
}

// Finds out by trying to take the lock: a file is locked when a non-blocking exclusive flock on a
// fresh descriptor fails. A directory is locked when something below it is; a missing path is not.
bool LocalFileSystemPosix::IsLocked(FileSystemEntry& entry)
{
    core::string path = GetFileSystem() != nullptr ? GetFileSystem()->ToAbsolute(entry.m_Path) : core::string(entry.m_Path, kMemString);
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
    {
        FileSystemEntry directory;
        StrCpyTruncate(directory.m_Path, path.c_str(), sizeof(directory.m_Path), path.length());
        Attach(directory);
        FileEntryList children(kMemTempAlloc);
        uint64_t total = 0;
        // One level is enough, because the IsLocked call on each child descends into
        // subdirectories itself.
        Enumerate(directory, children, false, &total, 0);
        for (size_t i = 0; i < children.Size(); ++i)
        {
            FileSystemEntry child;
            memcpy(child.m_Path, children[i].path, sizeof(child.m_Path));
            Attach(child);
            if (IsLocked(child))
                return true;
        }
        return false;
    }
    int descriptor = RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY); });
    // A file that cannot be opened for reading is reported as locked.
    if (descriptor == -1)
        return true;
    // flock locks belong to the open file, not to the process, so a lock held through another
    // entry of this same process is noticed too. A shared lock also makes the exclusive attempt
    // fail.
    int result = RetryOnInterrupt([&] { return flock(descriptor, LOCK_EX | LOCK_NB); });
    if (result == 0)
        flock(descriptor, LOCK_UN);
    close(descriptor);
    return result != 0;
}

bool LocalFileSystemPosix::SetAttributes(FileSystemEntry&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateFile(FileSystemEntry& entry)
{
    if (access(entry.m_Path, F_OK) == 0)
        return false;
    // O_EXCL settles the race with the check above: if someone else creates the file in between,
    // this open fails with EEXIST instead of opening their file.
    int descriptor = RetryOnInterrupt([&] { return open(entry.m_Path, O_WRONLY | O_CREAT | O_EXCL, 0666); });
    if (descriptor == -1)
    {
        RecordError(entry, errno);
        return false;
    }
    close(descriptor);
    return true;
}

// Makes only the last folder of the path. A missing parent yields kFileSystemNotFound, and an
// existing name yields false with kFileSystemAlreadyExists.
bool LocalFileSystemPosix::CreateDirectory(FileSystemEntry& entry)
{
    int result = RetryOnInterrupt([&] { return mkdir(entry.m_Path, 0755); });
    RecordError(entry, result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::Delete(FileSystemEntry& entry, bool recursive)
{
    // Symbolic links are removed as names: deleting through one never reaches its target.
    if (IsDirectory(entry))
    {
        bool isLink = IsSymLink(entry);
        if (recursive && !isLink)
        {
            FileEntryList children(kMemTempAlloc);
            uint64_t total = 0;
            // The children are listed completely before the first one is deleted, so the directory
            // is not changed while it is being read.
            Enumerate(entry, children, false, &total, 0);
            for (size_t i = 0; i < children.Size(); ++i)
            {
                FileSystemEntry child(children[i].path);
                // The result is not needed here: a child that remains leaves the directory
                // non-empty, and the rmdir below then fails.
                child.Delete(true);
            }
        }
        if (!isLink)
            return RetryOnInterrupt([&] { return rmdir(entry.m_Path); }) == 0;
    }
    return RetryOnInterrupt([&] { return unlink(entry.m_Path); }) == 0;
}

// realpath needs the whole path to exist; on failure out keeps its old value.
bool LocalFileSystemPosix::ResolveRealPath(FileSystemEntry& entry, FileSystemEntry& out)
{
    char resolved[PATH_MAX];
    if (realpath(entry.m_Path, resolved) == nullptr)
        return false;
    out = FileSystemEntry(resolved);
    return true;
}

// Taking a lock opens the entry for reading and writing if necessary, so locking a missing file
// creates it. Unlocking, and failing to get the lock, both close the entry, even one the caller
// had opened beforehand.
bool LocalFileSystemPosix::Lock(FileSystemEntry& entry, FileLockMode mode)
{
    if (mode == kFileLockUnlock)
    {
        int descriptor = Descriptor(entry);
        if (descriptor == -1)
            return false;
        if (RetryOnInterrupt([&] { return flock(descriptor, LOCK_UN); }) != 0)
            return false;
        return Close(entry);
    }
    if (Descriptor(entry) == -1)
    {
        // A block holding -1 must be freed first, since Open overwrites the pointer to it.
        if (entry.m_FileData != nullptr)
            Close(entry);
        if (!Open(entry, kFileAccessReadWrite, 0))
        {
            Close(entry);
            return false;
        }
    }
    int descriptor = Descriptor(entry);
    // The mode goes to flock unchanged, so the lock enumerators must keep flock's own values.
    // LOCK_NB makes a held lock fail at once instead of waiting.
    if (RetryOnInterrupt([&] { return flock(descriptor, int(mode) | LOCK_NB); }) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileSystemEntry& entry, bool readOnly)
{
    struct stat status;
    if (lstat(entry.m_Path, &status) != 0)
        return false;
    // Read-only removes the write bits of owner, group and others, but the way back restores only
    // the owner's: 0664 becomes 0444 and then 0644.
    mode_t mode = readOnly ? (status.st_mode & ~mode_t(0222)) : (status.st_mode | S_IWUSR);
    // st_mode also carries the file type; the mask leaves just the permission bits for chmod.
    return chmod(entry.m_Path, mode & 07777) == 0;
}

bool LocalFileSystemPosix::Copy(FileSystemEntry& source, FileSystemEntry& destination)
{
    // Opening the destination truncates it, so a copy onto the same file would destroy it.
    struct stat sourceStatus;
    struct stat destinationStatus;
    // Equal device and inode numbers mean the same file, even under different names such as hard
    // or symbolic links. A destination that does not exist yet fails its stat and passes.
    if (stat(source.m_Path, &sourceStatus) == 0 && stat(destination.m_Path, &destinationStatus) == 0 &&
        sourceStatus.st_dev == destinationStatus.st_dev && sourceStatus.st_ino == destinationStatus.st_ino)
    {
        destination.m_LastError = kFileSystemFailed;
        return false;
    }

    FileAccessor reader;
    FileAccessor writer;
    if (!reader.OpenPath(source.m_Path, kFileAccessRead) || !writer.OpenPath(destination.m_Path, kFileAccessWrite))
        return false;

    uint64_t size = reader.Size();
    if (size > 0)
    {
        // Small files get a buffer of exactly their size. With full reads, 200000 bytes take three
        // rounds of 65536 and a last one of 3392.
        size_t bufferSize = size < kCopyBufferSize ? size_t(size) : kCopyBufferSize;
        uint8_t* buffer = static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, bufferSize));
        uint64_t written = 0;
        bool ok = true;
        while (ok && written < size)
        {
            uint64_t read = 0;
            // A source that shrinks during the copy delivers 0 bytes before size is reached;
            // treating that as a failure keeps the loop from running forever.
            ok = reader.Read(bufferSize, buffer, &read) && read > 0;
            // A write may take only part of the data; what it leaves is written again.
            for (uint64_t done = 0; ok && done < read;)
            {
                uint64_t count = 0;
                ok = writer.Write(read - done, buffer + done, &count) && count > 0;
                done += count;
            }
            written += read;
        }
        // Freed before the result is tested, so the failure path releases the buffer too. A failed
        // copy leaves the partly written destination in place.
        ZELKO_FREE(kMemTempAlloc, buffer);
        if (!ok)
            return false;
    }

    struct stat status;
    if (stat(source.m_Path, &status) != 0)
    {
        RecordError(source, errno);
        return false;
    }
    // The destination was created with default permissions; this carries over the source's,
    // execute bits included.
    if (chmod(destination.m_Path, status.st_mode & 07777) != 0)
    {
        RecordError(destination, errno);
        return false;
    }
    return true;
}

// rename replaces an existing destination file in one step but cannot cross file systems. That
// case is recorded as kFileSystemCrossDevice, and the error goes to the source entry only.
bool LocalFileSystemPosix::Move(FileSystemEntry& source, FileSystemEntry& destination)
{
    core::string from = ToAbsolute(source.m_Path);
    core::string to = ToAbsolute(destination.m_Path);
    int result = rename(from.c_str(), to.c_str());
    RecordError(source, result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::CheckExists(FileSystemEntry& entry, bool flag)
{
    // With flag set the answer is false without looking at the disk.
    return !flag && Exists(entry);
}

// A plain file is its own container, so the offset is 0 and the size is that of the whole file.
// Both output pointers must be valid, and they are written only when the file exists.
bool LocalFileSystemPosix::GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size)
{
    if (!Exists(entry))
        return false;
    physicalPath = entry.m_Path;
    *offset = 0;
    *size = entry.m_Handler != nullptr ? entry.m_Handler->Size(entry) : Size(entry);
    return true;
}

// Walks depth first, appending a directory before its content, in whatever order readdir delivers.
// Sizes are added to totalSize without resetting it, so the caller must start it at zero.
bool LocalFileSystemPosix::Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags)
{
    DIR* directory = opendir(entry.m_Path);
    if (directory == nullptr)
        return false;
    core::string prefix(entry.m_Path, kMemTempAlloc);
    if (!prefix.empty() && prefix.back() != '/')
        prefix.append("/", 1);

    bool ok = true;
    while (struct dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        FileSystemEntry child;
        core::string childPath(prefix, kMemTempAlloc);
        childPath.append(name, strnlen(name, kMaxNameLength));
        StrCpyTruncate(child.m_Path, childPath.c_str(), sizeof(child.m_Path), childPath.length());
        Attach(child);

        struct stat status;
        // A link with a missing target fails here but is still listed, as a non-directory with a
        // default time.
        bool haveStatus = stat(child.m_Path, &status) == 0;
        bool isDirectory = haveStatus && S_ISDIR(status.st_mode);
        // A directory that the filter rejects is not descended into either.
        if (!EnumerateFilterKeeps(name, isDirectory, true, flags))
            continue;

        // In this mode out stays untouched and only the sizes of non-directories are summed.
        if ((flags & kEnumerateSizeOnly) != 0)
        {
            if (!isDirectory && haveStatus && totalSize != nullptr)
                *totalSize += uint64_t(status.st_size);
        }
        else
        {
            FileEntryInfo& record = out.Append();
            memcpy(record.path, child.m_Path, sizeof(record.path));
            record.isDirectory = isDirectory;
            // The link test needs the status of the name itself: a followed status never shows one.
            struct stat linkStatus;
            record.isSymLink = lstat(child.m_Path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
            record.isHidden = name[0] == '.';
            record.lastModified = haveStatus ? DateTime::FromUnixSeconds(int64_t(status.st_mtime)) : DateTime();
        }
        // A subdirectory that cannot be read ends the whole walk with false; records gathered so
        // far stay in out. Leaving by break lets closedir run.
        if (isDirectory && recursive && !Enumerate(child, out, true, totalSize, flags))
        {
            ok = false;
            break;
        }
    }
    closedir(directory);
    return ok;
}

bool LocalFileSystemPosix::Touch(FileSystemEntry& entry)
{
    // Null times set both access and modification time to now. A missing file is not created.
    return utimensat(AT_FDCWD, entry.m_Path, nullptr, 0) == 0;
}

bool LocalFileSystemPosix::Exists(FileSystemEntry& entry)
{
    // access follows links, so a link whose target is missing does not exist by this test.
    return access(entry.m_Path, F_OK) == 0;
}

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    // The plain POSIX handler knows of no application folder; the player's handler has one.
    return core::string(kMemString);
}

core::string LocalFileSystemPosix::GetApplicationContentsFolder()
{
    return GetParentDirectory(GetApplicationFolder());
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

// With the application folder "/opt/game/bin", the contents folder is "/opt/game", this one
// "/opt/game/Data", and the managed folder lies in "Managed" below it.
core::string LocalFileSystemPosix::GetDataFolder()
{
    return AppendPathName(GetApplicationContentsFolder(), "Data");
}

core::string LocalFileSystemPosix::GetExecutableFolder()
{
    return GetApplicationFolder();
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    core::string library = GetLibraryFolder();
    // Without a library folder there is nothing to build on; the empty result is passed on before
    // a folder gets created.
    if (library.empty())
        return library;
    core::string caches = AppendPathName(library, "Caches");
    ::CreateDirectory(caches);
    return caches;
}

core::string LocalFileSystemPosix::GetLibraryFolder()
{
    return GetUserConfigFolder();
}

namespace
{
// The folder is made when it is missing; an existing one is used as it is.
core::string EnsureUserConfigFolder(const core::string& folder)
{
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        PrintfConsole("Creating user config folder: %s\n", folder.c_str());
        // Mode 0700 keeps the folder private to the user and also applies to missing parents made
        // on the way. The path is returned whether or not this succeeds.
        MakeDirectories(folder, 0700);
    }
    return folder;
}
}

// Reads HOME directly, without the user-database fallback of HomeFolder; when it is unset the
// result is empty and no folder is made.
core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return core::string(kMemString);
    return EnsureUserConfigFolder(AppendPathName(home, ".config/zelko3d"));
}

// Counts the blocks open to unprivileged users, in units of f_frsize. Both factors are widened
// before multiplying, since 2000000 blocks of 4096 bytes already exceed 32 bits. On failure bytes
// is not written.
bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t* bytes)
{
    struct statvfs statistics;
    if (statvfs(path, &statistics) != 0)
    {
        PrintfConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    *bytes = uint64_t(statistics.f_bavail) * uint64_t(statistics.f_frsize);
    return true;
}

core::string LocalFileSystemiPhone::GetApplicationFolder()
{
    char executable[PATH_MAX];
    // readlink does not terminate its result, so one byte is held back for the zero written below.
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return core::string(kMemString);
    executable[length] = 0;
    return GetParentDirectory(core::string(executable, size_t(length), kMemString));
}

core::string LocalFileSystemiPhone::GetUserConfigFolder()
{
    const char* configHome = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require, and the folder under HOME
    // is used instead.
    if (configHome != nullptr && configHome[0] == '/')
        return EnsureUserConfigFolder(AppendPathName(configHome, "zelko3d"));
    return LocalFileSystemPosix::GetUserConfigFolder();
}
