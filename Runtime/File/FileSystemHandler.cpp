/*
 * Holds what file system handlers share: the block list that collects enumeration results, the
 * name filter applied before an entry is listed, and the base answers for path operations. A
 * handler overrides the operations it supports; the rest refuse here, and four of them also record
 * kFileSystemNotSupported in the entry.
 */
#include "Runtime/File/FileSystemHandler.h"
#include <cstring>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

FileEntryInfo& FileEntryList::Append()
{
    // The list is full when the count equals the blocks' capacity, which also holds for an empty
    // list (0 == 0). With one block, the 33rd call finds 32 == 1 * 32, adds a block, and index 32
    // becomes record 0 of block 1.
    if (m_Size == m_Blocks.size() * kBlockSize)
    {
        MemLabelId label = m_Blocks.get_memory_label();
        void* memory = ZELKO_MALLOC_ALIGNED(label, sizeof(FileEntryInfo) * kBlockSize, alignof(FileEntryInfo));
        FileEntryInfo* block = static_cast<FileEntryInfo*>(memory);
        // The allocation is raw memory, so the records must be constructed before one is assigned
        // to.
        for (size_t i = 0; i < kBlockSize; ++i)
            new (&block[i]) FileEntryInfo();
        m_Blocks.push_back(block);
    }
    FileEntryInfo& record = (*this)[m_Size++];
    record = FileEntryInfo();
    return record;
}

void FileEntryList::Clear()
{
    // Blocks are freed without running destructors, so FileEntryInfo must not gain a member that
    // owns memory. References returned by Append are invalid afterwards.
    for (FileEntryInfo* block : m_Blocks)
        ZELKO_FREE(m_Blocks.get_memory_label(), block);
    m_Blocks.clear();
    m_Size = 0;
}

bool EnumerateFilterKeeps(const char* name, bool isDirectory, bool hasHiddenClass, uint32_t flags)
{
    if (flags == 0)
        return true;
    bool hidden = hasHiddenClass && name[0] == '.';
    // Exactly one class flag applies to an entry. A hidden file is tested against
    // kEnumerateSkipHiddenFiles alone, so flags 0x08 keep ".a" and drop "a"; dropping both takes
    // 0x0A. Without a hidden class, ".a" counts as a plain file.
    uint32_t classFlag = isDirectory ? (hidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipDirectories)
                                     : (hidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipFiles);
    if ((flags & classFlag) != 0)
        return false;
    size_t length = strlen(name);
    if ((flags & kEnumerateSkipJunk) != 0)
    {
        // Dot names are junk here even when hasHiddenClass is false, for files and directories
        // alike. The length test keeps an empty name from being read at index -1.
        if (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return false;
    }
    if ((flags & kEnumerateSkipTempFiles) != 0 && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return false;
    return true;
}

const char* FileNameOfPath(const char* path)
{
    // A '/' wins even when a '\\' follows it: "a/b\\c" gives "b\\c", and "a/" gives an empty name.
    // The result points into path and lives no longer than it.
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

void FileSystemHandler::Attach(FileSystemEntry& entry)
{
    // One object serves both roles by default; an override may name another accessor handler.
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

void FileSystemHandler::Detach(FileSystemEntry&) {}
bool FileSystemHandler::GetParent(const char*, core::string&) { return false; }
// Null means no answer, which lets HandlerChain::GetFileName go on to its next member.
const char* FileSystemHandler::GetFileName(const char*) { return nullptr; }
bool FileSystemHandler::IsDirectory(FileSystemEntry&) { return false; }
bool FileSystemHandler::HasAttribute4(FileSystemEntry&) { return false; }
bool FileSystemHandler::IsSymLink(FileSystemEntry&) { return false; }

bool FileSystemHandler::IsReadOnly(FileSystemEntry& entry)
{
    // The false alone would read as "writable"; the error code tells that the question was not
    // answered.
    entry.m_LastError = kFileSystemNotSupported;
    return false;
}

DateTime FileSystemHandler::GetLastModified(FileSystemEntry&) { return DateTime(); }
bool FileSystemHandler::IsLocked(FileSystemEntry&) { return false; }
bool FileSystemHandler::ReservedQuery(FileSystemEntry&, int32_t) { return false; }
bool FileSystemHandler::SetAttributes(FileSystemEntry&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateFile(FileSystemEntry&) { return false; }
bool FileSystemHandler::CreateDirectory(FileSystemEntry&) { return false; }
bool FileSystemHandler::Delete(FileSystemEntry&, bool) { return false; }

bool FileSystemHandler::DeleteRecursive(FileSystemEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::ResolveRealPath(FileSystemEntry&, FileSystemEntry&) { return false; }
bool FileSystemHandler::Lock(FileSystemEntry&, FileLockMode) { return false; }

bool FileSystemHandler::SetReadOnly(FileSystemEntry& entry, bool)
{
    entry.m_LastError = kFileSystemNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileSystemEntry&, FileSystemEntry&) { return false; }

bool FileSystemHandler::Move(FileSystemEntry& source, FileSystemEntry&)
{
    source.m_LastError = kFileSystemNotSupported;
    return false;
}

// Sixteen zero bytes stand for no identity; HandlerChain::ReservedIdentity passes over such an
// answer.
FileSystemHandler::Identity FileSystemHandler::ReservedIdentity(FileSystemEntry&) { return Identity{}; }
bool FileSystemHandler::CheckExists(FileSystemEntry&, bool) { return false; }
bool FileSystemHandler::GetFileLocation(FileSystemEntry&, core::string&, uint64_t*, uint64_t*) { return false; }
bool FileSystemHandler::Enumerate(FileSystemEntry&, FileEntryList&, bool, uint64_t*, uint32_t) { return false; }
bool FileSystemHandler::Touch(FileSystemEntry&) { return false; }
bool FileSystemHandler::Exists(FileSystemEntry&) { return false; }

bool FileSystemHandler::ReservedOperation(FileSystemEntry& entry)
{
    entry.m_LastError = kFileSystemNotSupported;
    return false;
}

bool FileSystemHandler::AcceptsRelativePaths(const char*) { return false; }
core::string FileSystemHandler::ReservedText(const core::string&) { return core::string(kMemString); }
