/*
 * Binds a path to the handler that serves it and passes calls on: path operations to m_Handler,
 * file operations to m_AccessorHandler. The registry is asked once, in the path constructor, and
 * the handler's Attach fills in both pointers. An unbound entry keeps them null and answers false
 * or 0. FileAccessor works on its own copy of an entry, whose m_FileData carries the open file's
 * state.
 */
#include "Runtime/File/FileSystemEntry.h"
#include <cstring>
#include "Runtime/File/FileSystem.h"

FileSystemEntry::FileSystemEntry()
    : m_Handler(nullptr), m_AccessorHandler(nullptr), m_FileData(nullptr), m_LastError(kFileSystemNoError)
{
    m_Path[0] = 0;
}

FileSystemEntry::FileSystemEntry(const char* path) : FileSystemEntry()
{
    // At most 1039 characters are taken, which leaves the last of the 1040 bytes for the
    // terminator: a 2000-character path gets its 0 at index 1039. The path must not be null.
    size_t length = strnlen(path, kFileSystemMaxPath - 1);
    memcpy(m_Path, path, length);
    m_Path[length] = 0;
    // Done before the lookup, so FindHandler and Attach see '/' as the only separator.
    for (char* c = m_Path; *c != 0; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    // Without a registry the entry stays unbound; creating the registry later does not bind it.
    if (FileSystem* fileSystem = GetFileSystem())
    {
        if (FileSystemHandler* handler = fileSystem->FindHandler(m_Path))
            handler->Attach(*this);
    }
}

// The copy takes the path and the binding but starts with a null m_FileData, so it does not share
// the other entry's open file. Attach runs last, when the path is in place.
FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
    : m_Handler(other.m_Handler), m_AccessorHandler(other.m_AccessorHandler), m_FileData(nullptr), m_LastError(kFileSystemNoError)
{
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    if (m_Handler != nullptr)
        m_Handler->Attach(*this);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    if (this == &other)
        return *this;
    // The old handler is detached while the entry still carries its old path and state.
    if (m_Handler != nullptr)
        m_Handler->Detach(*this);
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // Unlike the copy constructor, assignment shares the open file's state.
    m_FileData = other.m_FileData;
    m_LastError = other.m_LastError;
    if (m_Handler != nullptr)
        m_Handler->Attach(*this);
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    if (m_Handler != nullptr)
        m_Handler->Detach(*this);
}

bool FileSystemEntry::Exists() { return m_Handler != nullptr && m_Handler->Exists(*this); }
bool FileSystemEntry::IsDirectory() { return m_Handler != nullptr && m_Handler->IsDirectory(*this); }
bool FileSystemEntry::IsExistingDirectory() { return IsDirectory() && Exists(); }
bool FileSystemEntry::CreateDirectory() { return m_Handler != nullptr && m_Handler->CreateDirectory(*this); }
bool FileSystemEntry::CreateFile() { return m_Handler != nullptr && m_Handler->CreateFile(*this); }
bool FileSystemEntry::Delete(bool recursive) { return m_Handler != nullptr && m_Handler->Delete(*this, recursive); }
bool FileSystemEntry::SetAttributes(uint32_t mask, uint32_t value) { return m_Handler != nullptr && m_Handler->SetAttributes(*this, mask, value); }
bool FileSystemEntry::IsLocked() { return m_Handler != nullptr && m_Handler->IsLocked(*this); }

bool FileSystemEntry::GetFileLocation(core::string& physicalPath, uint64_t* offset, uint64_t* size)
{
    return m_Handler != nullptr && m_Handler->GetFileLocation(*this, physicalPath, offset, size);
}

uint64_t FileSystemEntry::Size()
{
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* out)
{
    if (m_Handler == nullptr || !m_Handler->Lock(*this, mode))
        return false;
    if (out != nullptr)
    {
        out->m_Entry = *this;
        // Set after the assignment, whose Attach is virtual, so the state is shared whatever
        // Attach did. m_IsOpen is left alone: in a fresh accessor it stays false, and the
        // destructor does not call Close.
        out->m_Entry.m_FileData = m_FileData;
    }
    return true;
}

FileAccessor::~FileAccessor()
{
    // An explicit Close leaves m_IsOpen true, so the handler's Close runs again here and must
    // accept an entry it has already closed.
    if (m_IsOpen && m_Entry.m_AccessorHandler != nullptr)
        m_Entry.m_AccessorHandler->Close(m_Entry);
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileAccessMode mode, int32_t flags)
{
    m_Entry = entry;
    // Drops the state copied from an entry that is already open, so this open starts without any.
    m_Entry.m_FileData = nullptr;
    // Set before the attempt, because a failed open can leave state that Close has to free.
    m_IsOpen = true;
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Open(m_Entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, FileAccessMode mode, int32_t flags)
{
    return Open(FileSystemEntry(path), mode, flags);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.m_AccessorHandler != nullptr && m_Entry.m_AccessorHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.m_AccessorHandler != nullptr ? m_Entry.m_AccessorHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.m_AccessorHandler != nullptr ? m_Entry.m_AccessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    // With no open attempted there is nothing to close, which counts as success.
    if (!m_IsOpen)
        return true;
    return m_Entry.m_AccessorHandler == nullptr || m_Entry.m_AccessorHandler->Close(m_Entry);
}
