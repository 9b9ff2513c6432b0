/*
 * Serves a byte range of a file as clip data and turns clip URLs into file paths. Init opens the
 * file and clamps the range to its length; reads and seeks then work in positions relative to the
 * range's start. The file's own position is the only cursor, so Read, ReadAt and Seek all move it.
 */
#include "Modules/Video/VideoDataProvider.h"
#include <algorithm>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/FileUtilities.h"

VideoDataFileProvider::VideoDataFileProvider() : m_File(nullptr), m_Path(kMemVideo), m_Size(0), m_Offset(0)
{
}

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    ZELKO_DELETE(m_File, kMemVideo);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    CloseFile();
    // Cleared before the open, so a failed Init leaves an empty provider with no file.
    m_Size = 0;
    File* file = ZELKO_NEW(File, kMemVideo)();
    if (!file->Open(core::string(path, kMemVideo), kFileAccessRead, 0))
    {
        ZELKO_DELETE(file, kMemVideo);
        return false;
    }
    m_File = file;
    const uint64_t length = m_File->GetFileLength();
    // An offset past the end becomes the length, so the subtraction below gives 0 and cannot wrap.
    m_Offset = std::min(offset, length);
    const uint64_t available = length - m_Offset;
    // size - 1 wraps for a requested size of 0: from the offset to the end.
    m_Size = size - 1 >= available ? available : size;
    m_Path = path;
    // Moves the file to the range's start; GetPosition subtracts m_Offset and would wrap for a
    // file position before it.
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    // Cannot wrap as long as the position stays within the range, which the clamping in Seek and
    // both reads ensures.
    const uint64_t n = std::min(m_Size - GetPosition(), count);
    return m_File->Read(m_File->GetPosition(), buffer, n);
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    // Must come before the subtraction, which would wrap for a position past the end.
    if (m_Size <= position || m_File == nullptr)
        return 0;
    const uint64_t n = std::min(m_Size - position, count);
    return m_File->Read(m_Offset + position, buffer, n);
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    position = std::min(position, m_Size);
    // The zero-byte read transfers nothing and serves only to set the file's position.
    m_File->Read(m_Offset + position, nullptr, 0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    return m_File != nullptr ? m_File->GetPosition() - m_Offset : 0;
}

core::string ResolveVideoURLToPath(const core::string& url)
{
    static const char kFileScheme[] = "file://";
    const size_t schemeLength = sizeof(kFileScheme) - 1;
    if (url.size() >= schemeLength && url.substr(0, schemeLength).CompareCStr(kFileScheme, 1) == 0)
        return ResolveFilePath(url.substr(schemeLength));
    size_t letters = 0;
    while (letters < url.size() && ((url[letters] >= 'a' && url[letters] <= 'z') || (url[letters] >= 'A' && url[letters] <= 'Z')))
        ++letters;
    if (letters > 0 && url.size() >= letters + 3 && url[letters] == ':' && url[letters + 1] == '/' && url[letters + 2] == '/')
        return url;
    return ResolveFilePath(url);
}
