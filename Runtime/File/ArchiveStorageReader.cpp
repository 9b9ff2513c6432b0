/*
 * Parses four archive layouts into one block table and one node table, then serves ranges of the
 * uncompressed stream from them. ReadHeader must succeed first, as the later methods index those
 * tables without checking them again. ReadRange reads plain blocks directly from the file, decodes
 * whole compressed blocks into the caller's buffer and serves parts of them from cache entries.
 * m_FileMutex guards the accessor and its position, m_CacheMutex the entry list and the
 * decompressors. Where both are held, the file mutex is taken first, so nothing may read stored
 * bytes while holding the cache mutex.
 */
#include "Runtime/File/ArchiveStorageReader.h"
#include <cstring>
#include "Runtime/File/DamagedData.h"
#include "Runtime/File/Decompressor.h"
#include "Runtime/File/MemoryFile.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Damaged headers must not make the reader allocate without bound: the blocks-info blob of a
// real archive is ten bytes per block and a path per node, and a whole block is decoded into
// one buffer.
constexpr uint32_t kMaxBlocksInfoSize = 64u << 20;
constexpr uint32_t kMaxWholeBlockSize = 256u << 20;
// A compressed blocks-info blob smaller than this is read into a stack buffer instead of the heap.
constexpr size_t kStackBlobLimit = 2000;
// A ZelkoWeb stream starts with five property bytes followed by an eight-byte size field.
// ReadStored hides that field from the decompressor.
constexpr uint32_t kWebPropertySize = 5;
constexpr uint32_t kWebSizeFieldSize = 8;
// Equal to no real position, so the next read has to seek.
constexpr uint64_t kUnknownPosition = ~uint64_t(0);

bool Skip(FileAccessor& file, uint64_t count)
{
    return file.Seek(int64_t(count), kFileOriginCurrent);
}

// Zero once the position is at or past the limit, where a plain subtraction would wrap to a huge
// count.
uint64_t Remaining(FileAccessor& file, uint64_t limit)
{
    uint64_t position = file.Position();
    return position < limit ? limit - position : 0;
}

// Looks at the last path segment alone, so a dot in a folder name doesn't count:
// "level.dir/level0" has no extension and passes, "data.resource" does not.
bool HasAssetExtension(const core::string& name)
{
    const char* text = name.c_str();
    const char* slash = strrchr(text, '/');
    const char* last = slash != nullptr ? slash + 1 : text;
    const char* dot = strrchr(last, '.');
    if (dot == nullptr)
        return true;
    return strcmp(dot + 1, "assets") == 0 || strcmp(dot + 1, "sharedAssets") == 0;
}

template<class T>
T Smaller(T a, T b)
{
    return a < b ? a : b;
}
}

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject<ArchiveStorageReader>(label), m_Label(label), m_Blocks(label), m_Nodes(label),
      m_UncompressedStarts(label), m_StoredStarts(label), m_DirectoryLoaded(false), m_ArchiveOpen(false),
      m_CloseWhenIdle(false), m_OpenCount(0), m_AccessorPosition(kUnknownPosition), m_DataStart(0), m_WebSkip(false), m_Cache(label), m_StampCounter(0),
      m_Decompressors{}, m_BlockDecodes(0), m_LastFoundBlock(0)
{
    m_Header.signature = "ZelkoFS";
    m_Header.formatVersion = kArchiveMaxFormatVersion;
    m_Header.playerVersion = "5.x.x";
    m_Header.engineVersion = GetEngineVersion();
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // The cache goes first: ending its stream states needs the decompressors deleted below.
    DestroyCache();
    if (m_ArchiveOpen)
        m_Accessor.Close();
    for (IDecompressor*& decompressor : m_Decompressors)
        ZELKO_DELETE(decompressor, m_Label);
}

// Returns zero on success, a positive value when data is short or inconsistent, and a negative one
// when the file can't be opened or its layout isn't supported; a positive result is not logged.
// After success the file stays open with a count of one, which the caller gives back through
// ReleaseArchiveFile. If closeWhenIdle is false that call does nothing and the file stays open
// until destruction.
int32_t ArchiveStorageReader::ReadHeader(const FileSystemEntry& archive, uint64_t baseOffset, bool closeWhenIdle)
{
    m_ArchiveEntry = archive;
    m_CloseWhenIdle = closeWhenIdle;
    m_AccessorPosition = kUnknownPosition;
    if (!m_Accessor.Open(m_ArchiveEntry, kFileAccessRead))
    {
        // A failed open may still hold the handler's file state.
        m_Accessor.Close();
        ErrorString(Format("Unable to open archive file: %s", m_ArchiveEntry.GetPath()).c_str());
        return -1;
    }
    m_ArchiveOpen = true;
    m_OpenCount = 1;
    uint64_t fileSize = m_Accessor.Size();
    // Rejecting a base past the end keeps later subtractions of baseOffset from fileSize from
    // wrapping.
    int32_t result = baseOffset <= fileSize && m_Accessor.Seek(int64_t(baseOffset), kFileOriginBegin)
        ? ReadHeaderLayouts(baseOffset, fileSize) : 1;
    if (result != 0)
    {
        m_Accessor.Close();
        m_ArchiveOpen = false;
        m_OpenCount = 0;
        // With empty tables FindBlock finds nothing, so a read after a failed header fails instead
        // of using half-filled data.
        m_Blocks.clear();
        m_Nodes.clear();
        m_UncompressedStarts.clear();
        m_StoredStarts.clear();
        if (result < 0)
            ErrorString(Format("Unable to read header from archive file: %s", m_ArchiveEntry.GetPath()).c_str());
    }
    return result;
}

int32_t ArchiveStorageReader::ReadHeaderLayouts(uint64_t baseOffset, uint64_t fileSize)
{
    if (!ReadArchiveString(m_Accessor, m_Header.signature))
        return 1;
    uint64_t afterSignature = m_Accessor.Position();
    uint64_t dataOffset = 0;
    int32_t result;
    if (m_Header.signature == "ZelkoFS")
        result = ReadZelkoFSHeader(baseOffset, fileSize, &dataOffset);
    else if (m_Header.signature == "ZelkoArchive" || m_Header.signature == "ZelkoRaw")
    {
        // 0x7F covers the compression bits and the combined-directory bit.
        m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveBlocksAndDirectoryInfoCombined;
        result = m_Header.signature == "ZelkoRaw" ? ReadWebOrRawHeader(fileSize, true, &dataOffset)
                                                  : ReadZelkoArchiveHeader(fileSize, &dataOffset);
        // The ZelkoRaw directory lies at the start of the uncompressed data itself, so it can be
        // read only once the header has given dataOffset. Block 0 exists here because a header
        // without size pairs was refused.
        if (result == 0 && m_Header.signature == "ZelkoRaw")
        {
            if (dataOffset > fileSize - baseOffset || !m_Accessor.Seek(int64_t(baseOffset + dataOffset), kFileOriginBegin))
                return 1;
            // The block's size is only a header field: the directory can't reach past the file.
            result = ReadOldDirectory(Smaller(baseOffset + dataOffset + m_Blocks[0].compressedSize, fileSize));
        }
        m_DirectoryLoaded = result == 0;
    }
    else if (m_Header.signature == "ZelkoWeb")
    {
        // The version is only peeked at: both header readers below read it again, hence the seek
        // back to just after the signature.
        uint32_t version = 0;
        if (!ReadBigEndian32(m_Accessor, version))
            return 1;
        if (!m_Accessor.Seek(int64_t(afterSignature), kFileOriginBegin))
            return 1;
        m_Header.flags &= ~0x7Fu;
        if (version == kArchiveMaxFormatVersion)
        {
            // This version means a ZelkoFS header follows the old signature. Renaming it lets the
            // later signature test treat the archive as ZelkoFS.
            m_Header.signature = "ZelkoFS";
            m_Header.flags |= kArchiveOldWebPluginCompatibility;
            result = ReadZelkoFSHeader(baseOffset, fileSize, &dataOffset);
        }
        else
        {
            result = ReadWebOrRawHeader(fileSize, false, &dataOffset);
            // The size field is taken off the block's stored size to match what ReadStored
            // exposes: 1008 bytes in the file become 1000. ValidateTables adds the eight back when
            // it checks the file's bounds.
            m_WebSkip = result == 0 && m_Blocks[0].compressedSize > kWebSizeFieldSize;
            if (m_WebSkip)
                m_Blocks[0].compressedSize -= kWebSizeFieldSize;
        }
    }
    else
        return -1;
    if (result != 0)
        return result;

    // Block data normally may run to the end of the file. With the info blob at the end, it must
    // stop where the blob begins.
    uint64_t dataEnd = fileSize;
    if (m_Header.signature == "ZelkoFS" && (m_Header.flags & kArchiveBlocksInfoAtTheEnd) != 0)
        dataEnd = baseOffset + m_Header.totalSize - m_Header.compressedInfoSize;
    result = ValidateTables(baseOffset, fileSize, dataOffset, dataEnd);
    if (result != 0)
        return result;
    m_DataStart = baseOffset + dataOffset;
    if (!m_Accessor.Seek(int64_t(m_DataStart), kFileOriginBegin))
        return 1;
    m_AccessorPosition = m_DataStart;
    return 0;
}

// Finds the blocks-info blob, either right after the header or at the archive's end, unpacks it if
// needed and passes it to ReadBlocksInfo. With a 49-byte header and a 120-byte blob, the data
// starts at 169; if the blob is at the end of a 5000-byte archive, it lies at 4880 and the data
// starts at 49.
int32_t ArchiveStorageReader::ReadZelkoFSHeader(uint64_t baseOffset, uint64_t fileSize, uint64_t* dataOffset)
{
    ArchiveStorageHeader& h = m_Header;
    if (!ReadBigEndian32(m_Accessor, h.formatVersion))
        return 1;
    if (h.formatVersion > kArchiveMaxFormatVersion)
        return -1;
    if (!ReadArchiveString(m_Accessor, h.playerVersion) || !ReadArchiveString(m_Accessor, h.engineVersion)
        || !ReadBigEndian64(m_Accessor, h.totalSize) || !ReadBigEndian32(m_Accessor, h.compressedInfoSize)
        || !ReadBigEndian32(m_Accessor, h.uncompressedInfoSize) || !ReadBigEndian32(m_Accessor, h.flags))
        return 1;
    if (h.compressedInfoSize > h.uncompressedInfoSize)
        return -1;
    // For a plain ZelkoFS header, 27 is the three string terminators, the 4-byte version, the
    // 8-byte total size and three 4-byte fields.
    uint64_t headerLength = (h.flags & kArchiveOldWebPluginCompatibility) != 0
        ? 36 + h.playerVersion.length() + h.engineVersion.length()
        : h.signature.length() + h.playerVersion.length() + h.engineVersion.length() + 27;
    uint64_t span = fileSize - baseOffset;
    bool infoAtEnd = (h.flags & kArchiveBlocksInfoAtTheEnd) != 0;
    // Testing headerLength first keeps span - headerLength from wrapping. The uncompressed size is
    // limited before anything is allocated from it.
    if (headerLength > span || h.compressedInfoSize > span - headerLength || h.uncompressedInfoSize > kMaxBlocksInfoSize)
        return 1;
    if (infoAtEnd && (h.totalSize > span || h.totalSize < headerLength + h.compressedInfoSize))
        return 1;
    uint64_t blobOffset = infoAtEnd ? h.totalSize - h.compressedInfoSize : headerLength;
    if (!m_Accessor.Seek(int64_t(baseOffset + blobOffset), kFileOriginBegin))
        return 1;
    *dataOffset = infoAtEnd ? headerLength : headerLength + h.compressedInfoSize;

    uint32_t infoType = h.flags & kArchiveCompressionTypeMask;
    if (infoType == kArchiveCompressionNone)
        return ReadBlocksInfo(m_Accessor, baseOffset + blobOffset + h.compressedInfoSize);

    IDecompressor* decompressor = GetDecompressor(infoType);
    if (decompressor == nullptr)
        return -1;
    // Refuses a size the compressed bytes could not expand to, before memory is set aside for it.
    if (h.uncompressedInfoSize > decompressor->GetMaxDecompressedSize(h.compressedInfoSize))
        return 1;
    uint8_t stackBuffer[kStackBlobLimit];
    uint8_t* stored = h.compressedInfoSize < kStackBlobLimit ? stackBuffer
        : static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, h.compressedInfoSize));
    // The extra byte keeps the request non-zero for an empty blob; the size limit above keeps the
    // sum from overflowing.
    uint8_t* blob = static_cast<uint8_t*>(ZELKO_MALLOC(m_Label, h.uncompressedInfoSize + 1));
    uint64_t bytesRead = 0;
    uint64_t srcSize = h.compressedInfoSize;
    uint64_t dstSize = h.uncompressedInfoSize;
    // Decoding must fill exactly the declared size; a shorter result counts as damaged.
    bool decoded = m_Accessor.Read(h.compressedInfoSize, stored, &bytesRead) && bytesRead == h.compressedInfoSize
        && decompressor->Decompress(stored, &srcSize, blob, &dstSize) && dstSize == h.uncompressedInfoSize;
    if (stored != stackBuffer)
        ZELKO_FREE(kMemTempAlloc, stored);
    int32_t result = 1;
    if (decoded)
    {
        FileAccessor blobFile;
        if (blobFile.Open(CreateMemoryFileEntry(m_Label, kFileAccessRead, blob, h.uncompressedInfoSize, false), kFileAccessRead))
            result = ReadBlocksInfo(blobFile, h.uncompressedInfoSize);
        blobFile.Close();
    }
    ZELKO_FREE(m_Label, blob);
    return result;
}

// Reads the block table and, when the header's combined flag is set, the directory that follows
// it. limit is the end of the info in the given file, which may be the archive itself or the
// unpacked blob.
int32_t ArchiveStorageReader::ReadBlocksInfo(FileAccessor& file, uint64_t limit)
{
    uint32_t blockCount = 0;
    if (!Skip(file, kArchiveHashSize) || !ReadBigEndian32(file, blockCount))
        return 1;
    // The count is checked against the bytes left before the table is sized. The 64-bit product
    // can't overflow: 1000 blocks need 10000 bytes.
    if (uint64_t(blockCount) * kArchiveBlockRecordSize > Remaining(file, limit))
        return 1;
    m_Blocks.resize_initialized(blockCount);
    for (ArchiveStorageBlock& block : m_Blocks)
    {
        // One read per record: uncompressed size, compressed size, then 16 flag bits, all
        // big-endian.
        uint8_t record[kArchiveBlockRecordSize];
        uint64_t bytesRead = 0;
        if (!file.Read(sizeof(record), record, &bytesRead) || bytesRead != sizeof(record))
            return 1;
        block.uncompressedSize = (uint32_t(record[0]) << 24) | (uint32_t(record[1]) << 16) | (uint32_t(record[2]) << 8) | record[3];
        block.compressedSize = (uint32_t(record[4]) << 24) | (uint32_t(record[5]) << 16) | (uint32_t(record[6]) << 8) | record[7];
        block.flags = uint16_t((uint32_t(record[8]) << 8) | record[9]);
    }
    if ((m_Header.flags & kArchiveBlocksAndDirectoryInfoCombined) == 0)
    {
        m_DirectoryLoaded = true;
        return 0;
    }
    int32_t result = ReadDirectory(file, limit);
    m_DirectoryLoaded = result == 0;
    return result;
}

// Fills the node table without judging offsets and sizes; ValidateTables does that once the blocks
// are known.
int32_t ArchiveStorageReader::ReadDirectory(FileAccessor& file, uint64_t limit)
{
    uint32_t nodeCount = 0;
    if (!ReadBigEndian32(file, nodeCount))
        return 1;
    if (uint64_t(nodeCount) * kArchiveMinNodeRecordSize > Remaining(file, limit))
        return 1;
    m_Nodes.resize_initialized(nodeCount);
    for (ArchiveStorageNode& node : m_Nodes)
    {
        // A path without a terminator may run on past the limit, so the position is checked after
        // each node.
        if (!ReadBigEndian64(file, node.offset) || !ReadBigEndian64(file, node.size) || !ReadBigEndian32(file, node.flags)
            || !ReadArchiveString(file, node.path) || file.Position() > limit)
            return 1;
    }
    return 0;
}

// Serves the two old layouts, ZelkoWeb and ZelkoRaw, and describes all their data as a single
// block. dataOffset is passed on as read; its bounds are checked later.
int32_t ArchiveStorageReader::ReadWebOrRawHeader(uint64_t fileSize, bool raw, uint64_t* dataOffset)
{
    ArchiveStorageHeader& h = m_Header;
    uint32_t reserved = 0;
    uint32_t offset = 0;
    uint32_t countLimit = 0;
    uint32_t pairCount = 0;
    if (!ReadBigEndian32(m_Accessor, h.formatVersion) || !ReadArchiveString(m_Accessor, h.playerVersion)
        || !ReadArchiveString(m_Accessor, h.engineVersion))
        return 1;
    if (h.formatVersion >= 4 && !Skip(m_Accessor, kArchiveHashSize + 4))
        return 1;
    if (!ReadBigEndian32(m_Accessor, reserved) || !ReadBigEndian32(m_Accessor, offset)
        || !ReadBigEndian32(m_Accessor, countLimit) || !ReadBigEndian32(m_Accessor, pairCount))
        return 1;
    // Without a pair there is no block to read.
    if (countLimit > pairCount || pairCount == 0 || uint64_t(pairCount) * 8 > Remaining(m_Accessor, fileSize))
        return 1;
    // The same block is overwritten on each pass, so the last pair decides its sizes. The
    // compressed size comes first here, the reverse of a ZelkoFS record.
    ArchiveStorageBlock block;
    for (uint32_t i = 0; i < pairCount; ++i)
    {
        if (!ReadBigEndian32(m_Accessor, block.compressedSize) || !ReadBigEndian32(m_Accessor, block.uncompressedSize))
            return 1;
    }
    // Headers below version 2 don't carry this field, and the total stays zero.
    uint32_t totalSize = 0;
    if (h.formatVersion >= 2 && !ReadBigEndian32(m_Accessor, totalSize))
        return 1;
    if (h.formatVersion >= 3 && !ReadBigEndian32(m_Accessor, reserved))
        return 1;
    h.totalSize = totalSize;
    h.flags = raw ? h.flags : 0;
    // Raw data is a plain block marked as streamed; web data is one streamed LZMA block. Streamed
    // blocks are exempt from the whole-block size limit, which matters when one block spans the
    // entire archive.
    block.flags = raw ? uint16_t(kArchiveBlockStreamed) : uint16_t(uint32_t(kArchiveBlockStreamed) | uint32_t(kArchiveCompressionLzma));
    m_Blocks.clear();
    m_Blocks.push_back(block);
    *dataOffset = offset;
    return 0;
}

int32_t ArchiveStorageReader::ReadOldDirectory(uint64_t limit)
{
    uint32_t count = 0;
    if (!ReadBigEndian32(m_Accessor, count))
        return 1;
    // A name's terminator, offset and size.
    if (uint64_t(count) * 9 > Remaining(m_Accessor, limit))
        return 1;
    m_Nodes.resize_initialized(count);
    for (ArchiveStorageNode& node : m_Nodes)
    {
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!ReadArchiveString(m_Accessor, node.path) || !ReadBigEndian32(m_Accessor, offset) || !ReadBigEndian32(m_Accessor, size))
            return 1;
        node.offset = offset;
        node.size = size;
        // This directory stores no flags, so the serialized-file flag is derived from the name.
        node.flags = HasAssetExtension(node.path) ? uint32_t(kArchiveNodeSerializedFile) : 0u;
    }
    return 0;
}

// The signature is followed by the offset of an info section; the directory's offset counts from
// the start of that section. The directory begins with the data offset, then come the nodes, then
// two tables of cumulative block positions.
int32_t ArchiveStorageReader::ReadZelkoArchiveHeader(uint64_t fileSize, uint64_t* dataOffset)
{
    ArchiveStorageHeader& h = m_Header;
    uint64_t infoOffset = 0;
    if (!ReadBigEndian64(m_Accessor, infoOffset) || infoOffset >= fileSize || !m_Accessor.Seek(int64_t(infoOffset), kFileOriginBegin))
        return 1;
    if (!ReadBigEndian32(m_Accessor, h.formatVersion))
        return 1;
    if (h.formatVersion != 5)
        return -1;
    uint32_t reserved = 0;
    uint32_t directoryOffset = 0;
    uint32_t offset = 0;
    if (!ReadArchiveString(m_Accessor, h.playerVersion) || !ReadArchiveString(m_Accessor, h.engineVersion)
        || !Skip(m_Accessor, kArchiveHashSize) || !ReadBigEndian32(m_Accessor, reserved) || !ReadBigEndian32(m_Accessor, reserved)
        || !ReadBigEndian32(m_Accessor, directoryOffset) || infoOffset + directoryOffset >= fileSize
        || !m_Accessor.Seek(int64_t(infoOffset + directoryOffset), kFileOriginBegin) || !ReadBigEndian32(m_Accessor, offset))
        return 1;
    int32_t result = ReadDirectory(m_Accessor, fileSize);
    if (result != 0)
        return result;
    uint32_t blockCount = 0;
    if (!ReadBigEndian32(m_Accessor, blockCount))
        return 1;
    m_Blocks.clear();
    if (blockCount > 0)
    {
        // Both tables hold one row more than there are blocks: 8 bytes for an uncompressed
        // position and 16 for a stored position with its two flag words, so 24 bytes per row.
        if ((uint64_t(blockCount) * 24 + 24) > Remaining(m_Accessor, fileSize))
            return 1;
        m_Blocks.resize_initialized(blockCount);
        uint64_t previous = 0;
        if (!ReadBigEndian64(m_Accessor, previous))
            return 1;
        // Sizes are differences between neighbouring positions: 0, 100, 250 gives blocks of 100
        // and 150 bytes.
        for (ArchiveStorageBlock& block : m_Blocks)
        {
            uint64_t end = 0;
            if (!ReadBigEndian64(m_Accessor, end))
                return 1;
            block.uncompressedSize = uint32_t(end - previous);
            previous = end;
        }
        uint64_t storedOffset = 0;
        uint32_t compression = 0;
        uint32_t streamed = 0;
        // A block's stored size is known only when the next row arrives, so row j completes block
        // j - 1 using the compression and streamed words kept from the row before. The words of
        // the final row describe no block and go unused.
        for (uint32_t j = 0; j <= blockCount; ++j)
        {
            uint64_t next = 0;
            if (!ReadBigEndian64(m_Accessor, next))
                return 1;
            if (j > 0)
            {
                m_Blocks[j - 1].compressedSize = uint32_t(next - storedOffset);
                // Moving the low bit up by six puts it on kArchiveBlockStreamed.
                m_Blocks[j - 1].flags = uint16_t((compression & kArchiveBlockCompressionMask) | ((streamed & 1) << 6));
            }
            storedOffset = next;
            if (!ReadBigEndian32(m_Accessor, compression) || !ReadBigEndian32(m_Accessor, streamed))
                return 1;
        }
    }
    *dataOffset = offset;
    return 0;
}

// Builds the running start tables and rejects blocks or nodes that don't fit. Blocks of 100 and
// 200 bytes stored as 40 and 90 give starts 0, 100, 300 and 0, 40, 130. The extra last element
// holds the total, so the end of block i can be read at i + 1.
int32_t ArchiveStorageReader::ValidateTables(uint64_t baseOffset, uint64_t fileSize, uint64_t dataOffset, uint64_t dataEnd)
{
    uint32_t count = uint32_t(m_Blocks.size());
    m_UncompressedStarts.resize_uninitialized(count + 1);
    m_StoredStarts.resize_uninitialized(count + 1);
    m_UncompressedStarts[0] = 0;
    m_StoredStarts[0] = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ArchiveStorageBlock& block = m_Blocks[i];
        // A plain block is copied as stored: any size difference would read past its bytes.
        if (block.CompressionType() == kArchiveCompressionNone && block.compressedSize != block.uncompressedSize)
            return 1;
        // A block that isn't streamed is decoded into one buffer, so its size must be bounded.
        // Streamed ones can be decoded window by window.
        if (!block.IsStreamed() && block.uncompressedSize > kMaxWholeBlockSize)
            return 1;
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + block.uncompressedSize;
        m_StoredStarts[i + 1] = m_StoredStarts[i] + block.compressedSize;
    }
    uint64_t dataStart = baseOffset + dataOffset;
    // Adds back the size field that was taken off the web block, as those bytes still occupy the
    // file.
    uint64_t storedEnd = m_StoredStarts[count] + (m_WebSkip ? kWebSizeFieldSize : 0u);
    if (dataStart > fileSize || dataStart > dataEnd || storedEnd > dataEnd - dataStart)
        return 1;
    uint64_t total = m_UncompressedStarts[count];
    for (const ArchiveStorageNode& node : m_Nodes)
    {
        // Comparing the size with what is left after the offset avoids a sum that could wrap.
        if (node.offset > total || node.size > total - node.offset)
            return 1;
    }
    return 0;
}

// Returns the block whose uncompressed range holds the offset, or kNoBlock at or past the end.
// Empty blocks are never returned, as their range holds no offset.
uint32_t ArchiveStorageReader::FindBlock(uint64_t offset) const
{
    if (m_Blocks.empty() || offset >= m_UncompressedStarts.back())
        return kNoBlock;
    // A member read in pieces asks for the block of the last read or the one after it; the one
    // block whose range holds the offset is the one the search would find.
    const uint32_t hint = m_LastFoundBlock.load(std::memory_order_relaxed);
    // The hint is shared by all threads and may be stale. It is tested against the tables before
    // use, so relaxed ordering is enough.
    for (uint32_t candidate = hint; candidate < hint + 2 && candidate + 1 < m_UncompressedStarts.size(); ++candidate)
        if (m_UncompressedStarts[candidate] <= offset && offset < m_UncompressedStarts[candidate + 1])
        {
            if (candidate != hint)
                m_LastFoundBlock.store(candidate, std::memory_order_relaxed);
            return candidate;
        }
    // Searches for the first start greater than the offset; the block before it is the answer.
    // With starts 0, 100, 300 and offset 100, the search ends at index 2 and gives block 1. Of
    // several equal starts the last is chosen, which skips empty blocks.
    size_t low = 0;
    size_t high = m_UncompressedStarts.size();
    while (low < high)
    {
        size_t middle = (low + high) / 2;
        if (m_UncompressedStarts[middle] > offset)
            high = middle;
        else
            low = middle + 1;
    }
    m_LastFoundBlock.store(uint32_t(low - 1), std::memory_order_relaxed);
    return uint32_t(low - 1);
}

// Adds one to the open count and opens the file if it was zero. A successful call must be matched
// by one ReleaseArchiveFile.
bool ArchiveStorageReader::OpenArchiveFile()
{
    MutexLock lock(m_FileMutex);
    if (m_OpenCount++ == 0)
    {
        // A newly opened accessor doesn't continue where the old one stopped.
        m_AccessorPosition = kUnknownPosition;
        m_ArchiveOpen = m_Accessor.Open(m_ArchiveEntry, kFileAccessRead);
        if (!m_ArchiveOpen)
        {
            // A failed open holds nothing: the next member open tries again.
            m_Accessor.Close();
            --m_OpenCount;
            ErrorString(Format("Unable to open archive file: %s", m_ArchiveEntry.GetPath()).c_str());
            return false;
        }
    }
    return m_ArchiveOpen;
}

void ArchiveStorageReader::ReleaseArchiveFile()
{
    if (!m_CloseWhenIdle)
        return;
    MutexLock lock(m_FileMutex);
    // A surplus release is ignored instead of driving the count below zero.
    if (m_OpenCount <= 0 || --m_OpenCount != 0)
        return;
    if (m_ArchiveOpen)
        m_Accessor.Close();
    m_ArchiveOpen = false;
    m_AccessorPosition = kUnknownPosition;
    // Decoded data is dropped along with the file. This takes m_CacheMutex inside m_FileMutex, the
    // order the rest of the class must keep.
    DestroyCache();
}

// Deletes the entries without looking at users or busy, so no read may be under way. A stream
// state has to be ended by the decompressor of its block's type, so m_Blocks must still be filled.
void ArchiveStorageReader::DestroyCache()
{
    MutexLock lock(m_CacheMutex);
    for (CacheEntry* entry : m_Cache)
    {
        if (entry->streamState != nullptr && entry->blockIndex != kNoBlock)
        {
            if (IDecompressor* decompressor = GetDecompressor(m_Blocks[entry->blockIndex].CompressionType()))
                decompressor->DestroyStreamState(entry->streamState);
        }
        ZELKO_DELETE(entry, m_Label);
    }
    m_Cache.clear();
}

size_t ArchiveStorageReader::GetCacheEntryCount()
{
    MutexLock lock(m_CacheMutex);
    return m_Cache.size();
}

// Creates a decompressor on first use and keeps it until the reader is destroyed. Returns null for
// uncompressed data and for types out of range. Some callers already hold m_CacheMutex, so it must
// be recursive.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type == kArchiveCompressionNone || type >= kArchiveCompressionTypeCount)
        return nullptr;
    MutexLock lock(m_CacheMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(int32_t(type), m_Label);
    return m_Decompressors[type];
}

// Reads bytes at an offset in the stored data, counted from m_DataStart. True may come with fewer
// bytes than asked for, so callers compare the count.
bool ArchiveStorageReader::ReadStored(uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead)
{
    MutexLock lock(m_FileMutex);
    *bytesRead = 0;
    if (!m_ArchiveOpen)
        return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (m_WebSkip)
    {
        // The web stream is presented as if the size field weren't there. A read of 100 bytes at
        // offset 0 takes 5 from the start and 95 from 13 onwards; one at offset 20 starts at 28.
        if (offset < kWebPropertySize)
        {
            uint64_t head = Smaller<uint64_t>(size, kWebPropertySize - offset);
            uint64_t got = 0;
            if (!ReadAccessorAt(m_DataStart + offset, head, out, &got))
                return false;
            *bytesRead = got;
            // Stops when the property bytes came up short or were all that was wanted.
            if (got < head || head == size)
                return true;
            out += head;
            size -= head;
            offset += head;
        }
        offset += kWebSizeFieldSize;
    }
    uint64_t got = 0;
    bool ok = ReadAccessorAt(m_DataStart + offset, size, out, &got);
    *bytesRead += got;
    return ok;
}

bool ArchiveStorageReader::ReadAccessorAt(uint64_t position, uint64_t size, uint8_t* dst, uint64_t* bytesRead)
{
    // Sequential member reads continue where the last one ended: the seek of ReadAt would not
    // move the accessor, and on a local file it costs a system call of its own.
    const bool ok = position == m_AccessorPosition ? m_Accessor.Read(size, dst, bytesRead) : m_Accessor.ReadAt(position, size, dst, bytesRead);
    // Counts the bytes that really arrived. After a failure the accessor's position can't be
    // relied on, so the next read seeks. The caller must hold m_FileMutex, which guards this
    // value.
    m_AccessorPosition = ok ? position + *bytesRead : kUnknownPosition;
    return ok;
}

// Walks the blocks from the one holding offset. With starts 0, 100, 300, a read of 50 bytes at 80
// takes 20 from block 0 and 30 from block 1. A range that runs past the last block returns true
// with the shorter count; an offset outside the stream fails.
bool ArchiveStorageReader::ReadRange(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    uint32_t block = FindBlock(offset);
    if (block == kNoBlock)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t delivered = 0;
    // Never leave the caller stale bytes where a block failed.
    auto fail = [&](uint32_t failed, uint64_t count) {
        memset(out + delivered, 0, size_t(count));
        ErrorString(Format("Failed to read block %u of archive file: %s", failed, m_ArchiveEntry.GetPath()).c_str());
        CountDamagedDataRead();
        *bytesRead = delivered;
        return false;
    };
    for (uint32_t first = block; delivered < size && block < m_Blocks.size(); ++block)
    {
        uint32_t blockSize = m_Blocks[block].uncompressedSize;
        uint32_t start = block == first ? uint32_t(offset - m_UncompressedStarts[block]) : 0;
        uint32_t amount = uint32_t(Smaller<uint64_t>(size - delivered, blockSize - start));
        // Happens for an empty block in the middle of the range.
        if (amount == 0)
            continue;
        uint64_t got = 0;
        if (m_Blocks[block].CompressionType() == kArchiveCompressionNone)
        {
            // Plain blocks lie back to back in the file: a run of them is one stored read.
            uint32_t last = block;
            uint64_t runAmount = amount;
            // The run grows while the request reaches the end of its last block and the next one
            // is plain. For three plain blocks of 100 bytes, a read of 200 at 50 joins 50, 100 and
            // 50 bytes. Plain blocks have equal stored and uncompressed sizes, so the stored bytes
            // line up as well.
            while (last + 1 < m_Blocks.size() && delivered + runAmount < size
                   && start + runAmount == m_UncompressedStarts[last + 1] - m_UncompressedStarts[block]
                   && m_Blocks[last + 1].CompressionType() == kArchiveCompressionNone)
            {
                ++last;
                runAmount += Smaller<uint64_t>(size - delivered - runAmount, m_Blocks[last].uncompressedSize);
            }
            if (!ReadStored(m_StoredStarts[block] + start, runAmount, out + delivered, &got) || got != runAmount)
                return fail(block, runAmount);
            delivered += runAmount;
            // The loop's own increment then steps past the run.
            block = last;
            continue;
        }
        // A block wanted in full is decoded straight into the caller's buffer without the cache. A
        // part goes through an entry that later reads can use again.
        bool ok = start == 0 && amount == blockSize ? ReadBlockInto(block, out + delivered, &got)
                                                    : ReadPartial(block, start, amount, out + delivered, &got);
        if (!ok)
            return fail(block, amount);
        delivered += got;
        if (got < amount)
            break;
    }
    *bytesRead = delivered;
    return true;
}

// Decodes one full block into dst, which must have room for its uncompressed size.
bool ArchiveStorageReader::ReadBlockInto(uint32_t block, void* dst, uint64_t* bytesRead)
{
    const ArchiveStorageBlock& info = m_Blocks[block];
    *bytesRead = 0;
    if (info.CompressionType() == kArchiveCompressionNone)
        return ReadStored(m_StoredStarts[block], info.compressedSize, dst, bytesRead) && *bytesRead == info.compressedSize;
    // A temporary entry wraps dst as its decoded buffer, so the cache's decoding code can be used
    // without a copy.
    CacheEntry entry(m_Label);
    entry.decoded.AssignExternal(static_cast<uint8_t*>(dst), 0, info.uncompressedSize);
    {
        // Retargeting changes the shared stamp counter, so it needs the lock even for an entry no
        // other thread can see.
        MutexLock lock(m_CacheMutex);
        RetargetCacheEntry(entry, block);
    }
    // With the whole block as the limit, a streamed block is decoded as one window.
    int32_t result = info.IsStreamed() ? DecodeWindow(entry, info.uncompressedSize) : DecodeBlock(entry);
    // This entry never joins m_Cache, so DestroyCache won't end its stream state.
    if (entry.streamState != nullptr)
    {
        if (IDecompressor* decompressor = GetDecompressor(info.CompressionType()))
            decompressor->DestroyStreamState(entry.streamState);
    }
    // A block that ends early is truncated: a failure, never a short success.
    if (result == 0)
        *bytesRead = entry.decoded.size();
    return result == 0;
}

// Copies part of a block out of a cache entry, decoding if none fits. The entry stays pinned
// during the copy and must be released on the way out.
bool ArchiveStorageReader::ReadPartial(uint32_t block, uint32_t start, uint32_t amount, void* dst, uint64_t* bytesRead)
{
    const ArchiveStorageBlock& info = m_Blocks[block];
    *bytesRead = 0;
    if (info.CompressionType() == kArchiveCompressionNone)
        return ReadStored(m_StoredStarts[block] + start, amount, dst, bytesRead) && *bytesRead == amount;
    int32_t code = 0;
    CacheEntry* entry = FindCachedBlock(block, start);
    if (entry == nullptr)
        entry = AcquireCacheEntry(block, &code);
    if (entry == nullptr)
        return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t position = start;
    uint64_t end = uint64_t(start) + amount;
    uint64_t copied = 0;
    // Copies what the current window holds, then moves a streamed entry forward. For a window of
    // bytes 1000 to 1999 and a request for 1900 to 2099, 100 bytes are copied and the rest comes
    // from the next window.
    while (position < end)
    {
        uint64_t windowEnd = uint64_t(entry->windowStart) + entry->decoded.size();
        if (position >= entry->windowStart && position < windowEnd)
        {
            uint64_t count = Smaller(end - position, windowEnd - position);
            memcpy(out + copied, entry->decoded.data() + (position - entry->windowStart), size_t(count));
            copied += count;
            position += count;
            continue;
        }
        // A whole block has no further window to decode, and a stream can't go backwards.
        if (!info.IsStreamed() || position < entry->windowStart)
            break;
        code = DecodeWindow(*entry, kStreamWindowSize);
        if (code != 0 || entry->decoded.empty())
            break;
    }
    ReleaseCacheEntry(*entry);
    *bytesRead = copied;
    // A decoding error fails the read even if some bytes were copied.
    return code == 0 && copied == amount;
}

// Looks for a usable entry and returns it pinned, or null. A decoded whole block may be shared by
// several readers; a streamed entry has one decoding position and therefore belongs to one reader
// at a time.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t start)
{
    bool streamed = m_Blocks[block].IsStreamed();
    MutexLock lock(m_CacheMutex);
    for (CacheEntry* entry : m_Cache)
    {
        if (entry->blockIndex != block)
            continue;
        if (!streamed)
        {
            // Pinned before the lock is dropped: AcquireCacheEntry passes over entries that have
            // users, so it won't reuse this one during the wait.
            entry->users.fetch_add(1, std::memory_order_seq_cst);
            // The decoding thread needs m_CacheMutex to look up its decompressor and to clean up
            // after a failure. Waiting with the mutex held would deadlock, so it must be held
            // exactly once on entry here.
            m_CacheMutex.Unlock();
            while (entry->busy.load(std::memory_order_seq_cst) != 0)
                Thread::Sleep(0.01);
            m_CacheMutex.Lock();
            // The entry may have been emptied or given to another block while this thread waited.
            if (entry->blockIndex != block)
            {
                entry->users.fetch_sub(1, std::memory_order_seq_cst);
                // Null makes the caller acquire and decode an entry of its own.
                return nullptr;
            }
            entry->stamp = ++m_StampCounter;
            return entry;
        }
        int32_t expected = 0;
        // A streamed entry stays busy until ReleaseCacheEntry. If another reader has it, the
        // search goes on, so one block may have several entries at different positions.
        if (!entry->busy.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            continue;
        // The window's end is accepted too, because decoding continues from there. A window of
        // 1000 bytes at 1000 suits a start of 2000 but not 2500, and not one before 1000, as the
        // stream can't rewind.
        if (entry->windowStart <= start && start <= entry->windowStart + entry->decoded.size())
        {
            entry->users.fetch_add(1, std::memory_order_seq_cst);
            entry->stamp = ++m_StampCounter;
            return entry;
        }
        entry->busy.store(0, std::memory_order_seq_cst);
    }
    return nullptr;
}

// Takes over the least recently used idle entry, or adds one when none is idle, and starts
// decoding the block into it. The entry comes back pinned; a streamed one also stays busy.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::AcquireCacheEntry(uint32_t block, int32_t* fillResult)
{
    bool streamed = m_Blocks[block].IsStreamed();
    CacheEntry* chosen = nullptr;
    {
        MutexLock lock(m_CacheMutex);
        for (CacheEntry* entry : m_Cache)
        {
            if (entry->users.load(std::memory_order_seq_cst) != 0)
                continue;
            int32_t expected = 0;
            if (!entry->busy.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
                continue;
            // The best candidate so far is kept busy during the scan and let go when an older one
            // turns up. Stamps 7, 3, 5 settle on 3, with the other two released.
            if (chosen == nullptr || entry->stamp < chosen->stamp)
            {
                if (chosen != nullptr)
                    chosen->busy.store(0, std::memory_order_seq_cst);
                chosen = entry;
            }
            else
                entry->busy.store(0, std::memory_order_seq_cst);
        }
        if (chosen == nullptr)
        {
            chosen = ZELKO_NEW(CacheEntry, m_Label)(m_Label);
            chosen->busy.store(1, std::memory_order_seq_cst);
            chosen->stamp = ++m_StampCounter;
            m_Cache.push_back(chosen);
        }
        // The block index and the user count are set under the lock while busy is 1. Another
        // reader of the same whole block then finds this entry and waits for it instead of
        // decoding a second time.
        RetargetCacheEntry(*chosen, block);
        chosen->users.store(1, std::memory_order_seq_cst);
    }
    // Decoding runs without the cache lock, so other blocks can be looked up meanwhile.
    int32_t result = streamed ? DecodeWindow(*chosen, kStreamWindowSize) : DecodeBlock(*chosen);
    *fillResult = result;
    // A truncated whole block is useless, but a truncated stream window may still hold bytes and
    // is handed back with its result code.
    if (result < 0 || (result == 1 && !streamed))
    {
        MutexLock lock(m_CacheMutex);
        // The entry is emptied before busy is cleared, so that threads waiting in FindCachedBlock
        // see that the block is gone.
        RetargetCacheEntry(*chosen, kNoBlock);
        chosen->users.fetch_sub(1, std::memory_order_seq_cst);
        chosen->busy.store(0, std::memory_order_seq_cst);
        return nullptr;
    }
    if (!streamed)
        chosen->busy.store(0, std::memory_order_seq_cst);
    return chosen;
}

void ArchiveStorageReader::ReleaseCacheEntry(CacheEntry& entry)
{
    // The block index is read while the entry is still pinned. Once users reaches zero, another
    // thread may give a whole-block entry to a different block.
    bool streamed = entry.blockIndex != kNoBlock && m_Blocks[entry.blockIndex].IsStreamed();
    entry.users.fetch_sub(1, std::memory_order_seq_cst);
    if (streamed)
        entry.busy.store(0, std::memory_order_seq_cst);
}

// Points an entry at another block, or at none with kNoBlock, and discards its buffers. The caller
// must hold m_CacheMutex and be the one that keeps the entry busy, unless the entry is private.
void ArchiveStorageReader::RetargetCacheEntry(CacheEntry& entry, uint32_t block)
{
    const ArchiveStorageBlock* previous = entry.blockIndex != kNoBlock ? &m_Blocks[entry.blockIndex] : nullptr;
    const ArchiveStorageBlock* next = block != kNoBlock ? &m_Blocks[block] : nullptr;
    bool nextStreamed = next != nullptr && next->IsStreamed() && next->CompressionType() != kArchiveCompressionNone;
    // A stream state is kept when the next block is streamed with the same compression, and is
    // then passed to CreateStreamState again. Otherwise it is ended by the old block's
    // decompressor, which requires blockIndex to be unchanged still.
    if (entry.streamState != nullptr && previous != nullptr
        && (!nextStreamed || next->CompressionType() != previous->CompressionType()))
    {
        if (IDecompressor* decompressor = GetDecompressor(previous->CompressionType()))
            decompressor->DestroyStreamState(entry.streamState);
        entry.streamState = nullptr;
    }
    entry.blockIndex = block;
    // DecodeWindow adds the decoded size to windowStart, so both must be zero for the first window
    // to start at the block's beginning.
    entry.windowStart = 0;
    entry.decoded.resize_uninitialized(0);
    if (nextStreamed)
    {
        IDecompressor* decompressor = GetDecompressor(next->CompressionType());
        // A null state isn't reported here; DecodeWindow fails on it.
        if (decompressor == nullptr || !decompressor->CreateStreamState(&entry.streamState, next->uncompressedSize))
            entry.streamState = nullptr;
    }
    entry.input.resize_uninitialized(0);
    entry.inputPos = 0;
    entry.inputTotal = 0;
    entry.stamp = ++m_StampCounter;
}

// Tells whether the compressed bytes could ever expand to the declared size. Equal sizes are let
// through, as DecodeBlock copies such blocks without decompressing.
bool ArchiveStorageReader::ClaimsImpossibleSize(const ArchiveStorageBlock& block, IDecompressor* decompressor)
{
    return decompressor != nullptr && block.compressedSize != block.uncompressedSize
        && block.uncompressedSize > decompressor->GetMaxDecompressedSize(block.compressedSize);
}

// Decodes a whole block into the entry. Returns 0 on success, 1 when stored bytes are missing, -1
// when the data can't be decoded and -2 when reading fails.
int32_t ArchiveStorageReader::DecodeBlock(CacheEntry& entry)
{
    const ArchiveStorageBlock& info = m_Blocks[entry.blockIndex];
    IDecompressor* decompressor = GetDecompressor(info.CompressionType());
    if (decompressor == nullptr && info.CompressionType() != kArchiveCompressionNone)
        return -1;
    // Comes before the buffer is sized from the block's claim.
    if (ClaimsImpossibleSize(info, decompressor))
        return -1;
    m_BlockDecodes.fetch_add(1, std::memory_order_relaxed);
    entry.windowStart = 0;
    entry.decoded.resize_uninitialized(info.uncompressedSize);
    uint64_t bytesRead = 0;
    uint64_t storedStart = m_StoredStarts[entry.blockIndex];
    // Equal sizes mean the bytes were stored unchanged, even if the block names a compression
    // type, so they go directly into the decoded buffer.
    if (decompressor == nullptr || info.compressedSize == info.uncompressedSize)
    {
        if (!ReadStored(storedStart, info.compressedSize, entry.decoded.data(), &bytesRead))
            return -2;
        return bytesRead < info.compressedSize ? 1 : 0;
    }
    entry.input.resize_uninitialized(info.compressedSize);
    if (!ReadStored(storedStart, info.compressedSize, entry.input.data(), &bytesRead))
        return -2;
    if (bytesRead < info.compressedSize)
        return 1;
    uint64_t srcSize = info.compressedSize;
    uint64_t dstSize = info.uncompressedSize;
    if (!decompressor->Decompress(entry.input.data(), &srcSize, entry.decoded.data(), &dstSize) || dstSize != info.uncompressedSize)
        return -1;
    return 0;
}

// Replaces the entry's window with the next one of at most limit bytes, using the same result
// codes as DecodeBlock. A block of 2500 bytes with a limit of 1000 gives windows at 0, 1000 and
// 2000 of 1000, 1000 and 500 bytes, then an empty one.
int32_t ArchiveStorageReader::DecodeWindow(CacheEntry& entry, uint32_t limit)
{
    const ArchiveStorageBlock& info = m_Blocks[entry.blockIndex];
    IDecompressor* decompressor = GetDecompressor(info.CompressionType());
    if (decompressor == nullptr || entry.streamState == nullptr || ClaimsImpossibleSize(info, decompressor))
        return -1;
    entry.windowStart += uint32_t(entry.decoded.size());
    uint32_t want = Smaller(limit, info.uncompressedSize - entry.windowStart);
    entry.decoded.resize_uninitialized(want);
    if (want == 0)
        return 0;
    // Counts a streamed block once, at its first window.
    if (entry.windowStart == 0)
        m_BlockDecodes.fetch_add(1, std::memory_order_relaxed);
    uint64_t storedStart = m_StoredStarts[entry.blockIndex];
    bool finish = uint64_t(entry.windowStart) + want == info.uncompressedSize;
    uint32_t produced = 0;
    int32_t result = 0;
    while (produced < want)
    {
        // More stored bytes are fetched only after the last fetch is used up. Input left over from
        // one window stays in the entry for the next.
        if (entry.inputPos >= entry.input.size() && entry.inputTotal < info.compressedSize)
        {
            uint32_t fetch = Smaller(limit, info.compressedSize - entry.inputTotal);
            entry.input.resize_uninitialized(fetch);
            uint64_t bytesRead = 0;
            if (!ReadStored(storedStart + entry.inputTotal, fetch, entry.input.data(), &bytesRead))
            {
                result = -2;
                break;
            }
            entry.input.resize_uninitialized(size_t(bytesRead));
            entry.inputPos = 0;
            // Advances by what arrived, so a short read is followed by another at the right place.
            // If nothing arrives, the progress check below ends the loop.
            entry.inputTotal += uint32_t(bytesRead);
        }
        // Both sizes go in as what is available and come back as what was consumed and produced.
        uint64_t srcSize = entry.input.size() - entry.inputPos;
        uint64_t dstSize = want - produced;
        if (!decompressor->DecompressStream(entry.streamState, entry.input.data() + entry.inputPos, &srcSize,
                                            entry.decoded.data() + produced, &dstSize, finish))
        {
            result = -1;
            break;
        }
        entry.inputPos += uint32_t(srcSize);
        produced += uint32_t(dstSize);
        bool inputLeft = entry.inputPos < entry.input.size() || entry.inputTotal < info.compressedSize;
        // Ends the loop when a call makes no progress, or when the input runs out before the
        // window is full. Input that ends exactly as the window fills is no error.
        if ((srcSize == 0 && dstSize == 0) || (!inputLeft && produced < want))
        {
            result = 1;
            break;
        }
    }
    // Keeps just the bytes produced, even after an error, so that windowStart plus the size
    // remains the true position in the block.
    entry.decoded.resize_uninitialized(produced);
    return result;
}
