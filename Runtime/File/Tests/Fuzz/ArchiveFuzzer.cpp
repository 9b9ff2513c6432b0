// The archive reader over any bytes: mounted as the player mounts its data archive, then every
// member read through the archive handler (sequentially in pieces that cross block edges, and whole),
// then the whole uncompressed stream forwards and from the end back, which restarts streamed blocks.
#include <cstring>
#include <vector>
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
const char kArchivePath[] = "mem:/fuzz/data.zelko3d";
// Whole reads go through the block-into-caller path; larger members are read in pieces only.
const uint64_t kWholeReadLimit = 8u << 20;
const uint64_t kPiece = 4099;
const uint64_t kStreamChunk = 65536;

void ReadMember(ArchiveFileSystem& archives, const char* path, uint64_t size, std::vector<uint8_t>& buffer)
{
    FileSystemEntry entry;
    strncpy(entry.m_Path, path, sizeof(entry.m_Path) - 1);
    archives.Attach(entry);
    FileAccessor file;
    if (!file.Open(entry, kFileAccessRead))
        return;
    buffer.resize(size_t(kPiece));
    uint64_t bytesRead = 0;
    for (uint64_t at = 0; at < size; at += kPiece)
    {
        if (!file.Read(kPiece, buffer.data(), &bytesRead) || bytesRead == 0)
            break;
    }
    if (size <= kWholeReadLimit)
    {
        buffer.resize(size_t(size) + 1);
        file.ReadAt(0, size, buffer.data(), &bytesRead);
    }
    file.Seek(-1, kFileOriginEnd);
    file.Read(16, buffer.data(), &bytesRead);
    file.Close();

    core::string location;
    uint64_t offset = 0;
    uint64_t locationSize = 0;
    archives.GetFileLocation(entry, location, &offset, &locationSize);
    FileEntryList children;
    uint64_t totalSize = 0;
    archives.Enumerate(entry, children, false, &totalSize, 0);
}

void ReadWholeStream(ArchiveStorageReader& reader, std::vector<uint8_t>& buffer)
{
    if (!reader.OpenArchiveFile())
        return;
    const uint64_t total = reader.GetUncompressedSize();
    buffer.resize(size_t(kStreamChunk));
    uint64_t bytesRead = 0;
    for (uint64_t at = 0; at < total; at += kStreamChunk)
    {
        if (!reader.ReadRange(at, kStreamChunk < total - at ? kStreamChunk : total - at, buffer.data(), &bytesRead))
            break;
    }
    if (total > 0)
    {
        reader.ReadRange(total - 1, 1, buffer.data(), &bytesRead);
        reader.ReadRange(0, total < 7 ? total : 7, buffer.data(), &bytesRead);
    }
    reader.ReleaseArchiveFile();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteFuzzMemoryFile(kArchivePath, data, size))
        return 0;
    {
        ArchiveFileSystem archives(kMemFile, "mem:/fuzz");
        if (archives.Mount(kArchivePath, nullptr))
        {
            ArchiveStorageReader* reader = archives.GetReader(kArchivePath);
            std::vector<uint8_t> buffer;
            for (const ArchiveStorageNode& node : reader->GetNodes())
            {
                core::string path("mem:/fuzz/");
                path.append(node.path);
                ReadMember(archives, path.c_str(), node.size, buffer);
            }
            ReadWholeStream(*reader, buffer);
        }
    }
    DeleteFuzzMemoryFile(kArchivePath);
    return 0;
}
