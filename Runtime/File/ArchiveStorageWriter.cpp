/*
 * Builds an archive in memory from files and directories and can save it to disk. Adding an entry
 * appends its bytes to one continuous data stream and records a node with its offset there, so the
 * order of the add calls fixes the layout. Writing then cuts that stream into blocks without
 * regard to file borders, compresses them, describes blocks and nodes in an info table, and puts a
 * header in front. Writing only reads the collected data and nodes, so the same content can be
 * written again with other settings.
 */
#include "Runtime/File/ArchiveStorageWriter.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <lz4.h>
#include <lz4hc.h>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/TextFormatting.h"
extern "C" {
#include <lzma/LzmaEnc.h>
}

namespace
{
// The LZMA encoder takes its working memory through these two callbacks, so it is counted under
// the file label; the label here and in EncoderFree must match.
void* EncoderAlloc(void*, size_t size)
{
    return MallocWithLabel(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
}

void EncoderFree(void*, void* address)
{
    FreeWithLabel(address, kMemFile);
}

ISzAlloc s_EncoderAllocator = { EncoderAlloc, EncoderFree };

// Emits the lowest bytes of value, highest first: 0x1234 with bytes = 2 gives shifts 8 and 0, so
// 0x12 then 0x34. Higher bits that don't fit are dropped, so the caller must choose a wide enough
// field.
void PutBigEndian(dynamic_array<uint8_t>& out, uint64_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Copies length + 1 bytes so that the terminating zero goes along; it is what marks the end of the
// string, as no length is written.
void PutString(dynamic_array<uint8_t>& out, const core::string& text)
{
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(text.c_str()), reinterpret_cast<const uint8_t*>(text.c_str()) + text.length() + 1);
}

void PutBytes(dynamic_array<uint8_t>& out, const dynamic_array<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}
}

// Replaces the content of out with the packed form of data. On failure or an unknown type,
// kArchiveCompressionNone included, it returns false, and callers must not use out.
bool CompressArchiveBlock(uint32_t type, const uint8_t* data, uint64_t size, dynamic_array<uint8_t>& out)
{
    out.clear();
    if (type == kArchiveCompressionLz4 || type == kArchiveCompressionLz4HC)
    {
        // The LZ4 calls take int sizes, so this check must come before the casts below.
        if (size > uint64_t(LZ4_MAX_INPUT_SIZE))
            return false;
        // With room for the worst case, data that doesn't compress still fits; the buffer is cut
        // to the written length afterwards.
        out.resize_uninitialized(size_t(LZ4_compressBound(int(size))));
        const char* source = reinterpret_cast<const char*>(data);
        char* destination = reinterpret_cast<char*>(out.data());
        int written = type == kArchiveCompressionLz4HC
            ? LZ4_compress_HC(source, destination, int(size), int(out.size()), LZ4HC_CLEVEL_DEFAULT)
            : LZ4_compress_default(source, destination, int(size), int(out.size()));
        out.resize_uninitialized(written > 0 ? size_t(written) : 0);
        return written > 0;
    }
    if (type == kArchiveCompressionLzma)
    {
        CLzmaEncProps properties;
        // Init resets all the properties, so it has to come before the settings below.
        LzmaEncProps_Init(&properties);
        properties.level = 5;
        properties.dictSize = 1u << 20;
        properties.numThreads = 1;
        // Leaves slack for input that grows when encoded, plus the property bytes at the front.
        out.resize_uninitialized(size_t(size + size / 2 + 1024));
        SizeT propertySize = LZMA_PROPS_SIZE;
        SizeT streamSize = out.size() - LZMA_PROPS_SIZE;
        // The encoded properties go first and the stream directly after them. The 0 asks for no
        // end mark, so a decoder needs the uncompressed size from the block or info table.
        SRes result = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &streamSize, data, SizeT(size), &properties, out.data(),
                                 &propertySize, 0, nullptr, &s_EncoderAllocator, &s_EncoderAllocator);
        out.resize_uninitialized(result == SZ_OK ? size_t(LZMA_PROPS_SIZE + streamSize) : 0);
        return result == SZ_OK;
    }
    return false;
}

ArchiveStorageWriter::ArchiveStorageWriter(MemLabelId label) : m_Label(label), m_Data(label), m_Nodes(label)
{
}

void ArchiveStorageWriter::AddFile(const char* path, const void* data, uint64_t size, uint32_t flags)
{
    ArchiveStorageNode& node = m_Nodes.emplace_back();
    // Taken before the bytes are appended, so it is the file's start in the uncompressed stream.
    // Files follow each other without padding: after a first file of 100 bytes, the next one gets
    // offset 100.
    node.offset = m_Data.size();
    node.size = size;
    node.flags = flags;
    node.path = path;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), bytes, bytes + size);
}

void ArchiveStorageWriter::AddDirectory(const char* path)
{
    ArchiveStorageNode& node = m_Nodes.emplace_back();
    // A directory adds no bytes, so the next file added shares this offset.
    node.offset = m_Data.size();
    node.flags = kArchiveNodeDirectory;
    node.path = path;
}

bool ArchiveStorageWriter::WriteToMemory(const ArchiveWriteSettings& settings, dynamic_array<uint8_t>& out)
{
    bool streamed = settings.streamed && settings.blockCompression == kArchiveCompressionLzma;
    // A streamed archive is one block over all the data; otherwise a block size of 0 selects 128
    // KiB.
    uint64_t blockSize = streamed ? m_Data.size() : (settings.blockSize > 0 ? settings.blockSize : 128 * 1024);
    dynamic_array<uint8_t> stored(m_Label);
    dynamic_array<uint8_t> compressed(m_Label);
    dynamic_array<ArchiveStorageBlock> blocks(m_Label);
    // Rounds up so that a short last block counts: 300000 bytes in blocks of 131072 give 3 blocks,
    // the last of 37856 bytes. Empty data gives none, and the check avoids a division by zero when
    // streamed.
    const size_t blockCount = blockSize > 0 ? size_t((m_Data.size() + blockSize - 1) / blockSize) : 0;
    std::vector<dynamic_array<uint8_t>> packed;
    // A plain bool array gives each block its own byte, so workers can set neighbouring results at
    // once; a std::vector<bool> would pack them into shared ones.
    std::unique_ptr<bool[]> packedOk(new bool[blockCount > 0 ? blockCount : 1]());
    if (settings.blockCompression != kArchiveCompressionNone)
    {
        // The blocks are independent, so they compress side by side; the archive is the same
        // bytes whatever the number of threads.
        packed.reserve(blockCount);
        // All the slots must exist before the workers start, as growing the vector later would
        // move elements in use.
        for (size_t i = 0; i < blockCount; ++i)
            packed.emplace_back(m_Label);
        std::atomic<size_t> next{0};
        auto compressBlocks = [&] {
            // fetch_add hands out each index once, so no two threads write the same slot and no
            // lock is needed.
            for (size_t i = next.fetch_add(1); i < blockCount; i = next.fetch_add(1))
            {
                const uint64_t start = uint64_t(i) * blockSize;
                const uint64_t size = std::min<uint64_t>(blockSize, m_Data.size() - start);
                packedOk[i] = CompressArchiveBlock(settings.blockCompression, m_Data.data() + start, size, packed[i]);
            }
        };
        // The calling thread also compresses, so one fewer worker is started than this number.
        // Without blocks it is 0 and the loop ends at once.
        const size_t threads = std::min<size_t>({size_t(std::max(1u, std::thread::hardware_concurrency())), blockCount, 8});
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(compressBlocks);
        compressBlocks();
        // The results may be read only after every worker has been joined.
        for (std::thread& worker : workers)
            worker.join();
    }
    // Runs in block order on one thread, so the stored bytes don't depend on which block finished
    // first.
    for (size_t i = 0; i < blockCount; ++i)
    {
        const uint64_t start = uint64_t(i) * blockSize;
        const uint64_t size = std::min<uint64_t>(blockSize, m_Data.size() - start);
        ArchiveStorageBlock& block = blocks.emplace_back();
        block.uncompressedSize = uint32_t(size);
        if (settings.blockCompression != kArchiveCompressionNone)
        {
            ZELKO_FAIL_IF(!packedOk[i], false, "Failed to compress archive block of %llu bytes", (unsigned long long)size);
            // A streamed block stays compressed: its reader decodes it as one stream.
            if (packed[i].size() < size || streamed)
            {
                block.compressedSize = uint32_t(packed[i].size());
                block.flags = uint16_t(settings.blockCompression | (streamed ? uint32_t(kArchiveBlockStreamed) : 0u));
                PutBytes(stored, packed[i]);
                continue;
            }
        }
        // Reached without compression or when packing saved nothing: the block is stored raw, with
        // both sizes equal. A 1000-byte block packed to 1000 bytes also ends here.
        block.compressedSize = uint32_t(size);
        stored.insert(stored.end(), m_Data.data() + start, m_Data.data() + start + size);
    }

    dynamic_array<uint8_t> info(m_Label);
    // The table starts with room for a hash, which is left as zeros.
    info.resize_initialized(kArchiveHashSize, 0);
    PutBigEndian(info, blocks.size(), 4);
    for (const ArchiveStorageBlock& block : blocks)
    {
        PutBigEndian(info, block.uncompressedSize, 4);
        PutBigEndian(info, block.compressedSize, 4);
        PutBigEndian(info, block.flags, 2);
    }
    PutBigEndian(info, m_Nodes.size(), 4);
    for (const ArchiveStorageNode& node : m_Nodes)
    {
        PutBigEndian(info, node.offset, 8);
        PutBigEndian(info, node.size, 8);
        PutBigEndian(info, node.flags, 4);
        PutString(info, node.path);
    }
    uint32_t infoType = settings.infoCompression;
    const dynamic_array<uint8_t>* infoStored = &info;
    if (infoType != kArchiveCompressionNone)
    {
        // Unlike a data block, a table that fails to compress or grows doesn't fail the write; it
        // is stored raw and the header flags then say so.
        if (!CompressArchiveBlock(infoType, info.data(), info.size(), compressed) || compressed.size() > info.size())
            infoType = kArchiveCompressionNone;
        else
            infoStored = &compressed;
    }

    core::string signature("ZelkoFS", m_Label);
    core::string playerVersion("5.x.x", m_Label);
    core::string engineVersion(GetEngineVersion(), m_Label);
    // 27 is the fixed part: 3 string terminators, 4 bytes of version, 8 of total size and three
    // 4-byte fields. It must change along with the fields written below.
    uint64_t headerLength = signature.length() + playerVersion.length() + engineVersion.length() + 27;
    uint64_t totalSize = headerLength + infoStored->size() + stored.size();
    uint32_t flags = infoType | uint32_t(kArchiveBlocksAndDirectoryInfoCombined) | (settings.infoAtEnd ? uint32_t(kArchiveBlocksInfoAtTheEnd) : 0u);
    out.clear();
    out.reserve(size_t(totalSize));
    PutString(out, signature);
    PutBigEndian(out, settings.formatVersion, 4);
    PutString(out, playerVersion);
    PutString(out, engineVersion);
    PutBigEndian(out, totalSize, 8);
    // The stored size comes before the uncompressed one; they are equal when the table is raw.
    PutBigEndian(out, infoStored->size(), 4);
    PutBigEndian(out, info.size(), 4);
    PutBigEndian(out, flags, 4);
    if (!settings.infoAtEnd)
        PutBytes(out, *infoStored);
    PutBytes(out, stored);
    if (settings.infoAtEnd)
        PutBytes(out, *infoStored);
    return true;
}

bool ArchiveStorageWriter::WriteToFile(const char* path, const ArchiveWriteSettings& settings)
{
    dynamic_array<uint8_t> bytes(m_Label);
    // The archive is complete in memory before the path is opened, so a failed build doesn't touch
    // an existing file.
    if (!WriteToMemory(settings, bytes))
        return false;
    FileAccessor file;
    uint64_t written = 0;
    // The count is compared too, so a short write is reported as a failure.
    bool ok = file.OpenPath(path, kFileAccessWrite) && file.Write(bytes.size(), bytes.data(), &written) && written == bytes.size();
    file.Close();
    if (!ok)
        ErrorString(Format("Failed to write archive file: %s", path).c_str());
    return ok;
}
