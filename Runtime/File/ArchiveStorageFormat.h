#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class FileAccessor;

// The on-disk vocabulary of the archive layouts: header, block and directory records, flag bits
// and the big-endian field readers. Plain records; no state.

enum ArchiveCompressionType : uint32_t
{
    kArchiveCompressionNone = 0,
    kArchiveCompressionLzma = 1,
    kArchiveCompressionLz4 = 2,
    kArchiveCompressionLz4HC = 3,
    kArchiveCompressionTypeCount = 5
};

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveCompressionTypeMask = 0x3F,
    kArchiveBlocksAndDirectoryInfoCombined = 0x40,
    kArchiveBlocksInfoAtTheEnd = 0x80,
    kArchiveOldWebPluginCompatibility = 0x100
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionMask = 0x3F,
    kArchiveBlockStreamed = 0x40
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeSerializedFile = 0x4
};

constexpr uint32_t kArchiveMaxFormatVersion = 6;
constexpr uint32_t kArchiveHashSize = 16;
constexpr uint32_t kArchiveBlockRecordSize = 10;
// offset u64, size u64, flags u32 and at least the path's terminator.
constexpr uint32_t kArchiveMinNodeRecordSize = 21;

struct ArchiveStorageHeader
{
    core::string signature;
    uint32_t formatVersion = 0;
    core::string playerVersion;
    core::string engineVersion;
    uint64_t totalSize = 0;
    uint32_t compressedInfoSize = 0;
    uint32_t uncompressedInfoSize = 0;
    uint32_t flags = 0;
};

struct ArchiveStorageBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    uint32_t CompressionType() const { return flags & kArchiveBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveStorageNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    core::string path;
};

// Each reads at the accessor's position and is false when fewer bytes than needed arrive.
bool ReadBigEndian32(FileAccessor& file, uint32_t& value);
bool ReadBigEndian64(FileAccessor& file, uint64_t& value);
// Up to the NUL (or the end of the file), leaving the position just after the NUL.
bool ReadArchiveString(FileAccessor& file, core::string& value);
