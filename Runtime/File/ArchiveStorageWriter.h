#pragma once
#include <cstdint>
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/Utilities/DynamicArray.h"

// How an archive is laid out: the block compression and size, whether LZMA blocks are streamed,
// the compression of the blocks-info blob and whether the blob follows the header or ends the file.
struct ArchiveWriteSettings
{
    uint32_t formatVersion = kArchiveMaxFormatVersion;
    uint32_t blockCompression = kArchiveCompressionLz4HC;
    uint32_t blockSize = 128 * 1024;
    bool streamed = false;
    uint32_t infoCompression = kArchiveCompressionLz4HC;
    bool infoAtEnd = false;
};

// Collects member files and writes a "ZelkoFS" archive of them that ArchiveStorageReader reads:
// the members' bytes form one stream cut into blocks of the settings' size (a streamed LZMA
// archive has one block); a block that does not shrink is stored plain. The directory always
// follows the block table inside the blob. Members are copied when added. One thread at a time.
class ArchiveStorageWriter
{
public:
    explicit ArchiveStorageWriter(MemLabelId label);

    void AddFile(const char* path, const void* data, uint64_t size, uint32_t flags = 0);
    void AddDirectory(const char* path);
    // The whole archive; false (with a logged error) when a codec fails.
    bool WriteToMemory(const ArchiveWriteSettings& settings, dynamic_array<uint8_t>& out);
    bool WriteToFile(const char* path, const ArchiveWriteSettings& settings);

private:
    MemLabelId m_Label;
    dynamic_array<uint8_t> m_Data;
    dynamic_array<ArchiveStorageNode> m_Nodes;
};

// One-shot encoders of the block formats; false when the output does not fit in `out`'s
// capacity bound or the codec fails. LZMA output is 5 property bytes followed by the raw stream.
bool CompressArchiveBlock(uint32_t type, const uint8_t* data, uint64_t size, dynamic_array<uint8_t>& out);
