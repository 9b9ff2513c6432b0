/*
 * Writes archives with ArchiveStorageWriter, patches or builds some of them byte by byte, and
 * checks what ArchiveStorageReader makes of them. ReadHeader comes first and fills the block and
 * node tables; ReadRange then maps a range to blocks, decodes them and copies the bytes out. Its
 * offsets count decoded bytes across all blocks, not bytes of the file. Tests that patch the
 * tables store them uncompressed, so that a field is found by adding fixed sizes to the header's
 * length. ReleaseArchiveFile empties the block cache, and OpenArchiveFile makes the reader usable
 * again.
 */
#include <algorithm>
#include <functional>
#include <cstring>
#include <thread>
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/Tests/ArchiveTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Lets a unique_ptr give a reader up through Release, where its default deleter would call delete.
struct ReaderDeleter
{
    void operator()(ArchiveStorageReader* reader) const { reader->Release(); }
};
typedef std::unique_ptr<ArchiveStorageReader, ReaderDeleter> ReaderPtr;

// The memory label is passed twice, once for the allocation and once to the reader itself.
// Assigning a new reader to a ReaderPtr releases the one it held.
ReaderPtr NewReader()
{
    return ReaderPtr(ZELKO_NEW(ArchiveStorageReader, kMemFile)(kMemFile));
}

// One way to write an archive: the compression of the data blocks, whether they form a single
// stream, the compression of the table blob, and whether that blob follows the header or ends the
// file.
struct Layout
{
    const char* name;
    uint32_t blocks;
    bool streamed;
    uint32_t info;
    bool infoAtEnd;
};

// The rows are chosen so that each of the four compression values occurs both for blocks and for
// the info blob, and the blob is tried in both places.
const Layout kLayouts[] = {
    {"plain, info plain after header", kArchiveCompressionNone, false, kArchiveCompressionNone, false},
    {"plain, info LZ4 at end", kArchiveCompressionNone, false, kArchiveCompressionLz4, true},
    {"LZ4, info LZ4HC after header", kArchiveCompressionLz4, false, kArchiveCompressionLz4HC, false},
    {"LZ4HC, info LZMA at end", kArchiveCompressionLz4HC, false, kArchiveCompressionLzma, true},
    {"LZMA, info LZMA after header", kArchiveCompressionLzma, false, kArchiveCompressionLzma, false},
    {"LZMA streamed, info plain at end", kArchiveCompressionLzma, true, kArchiveCompressionNone, true},
};

// Flips of one field that every reader must refuse without reading out of bounds. Offsets are
// those of an archive written with the plain-info layout (header 8 + 4 + 6 + len(engine) + 1 + 20).
uint64_t HeaderLength(const std::vector<uint8_t>& bytes)
{
    // The engine text starts at byte 18 and ends with a zero, so strlen gives its length: five
    // characters make a header of 18 + 5 + 1 + 20 = 44 bytes. The closing 20 bytes are an 8-byte
    // size at header - 20, the stored info size at header - 12, the decoded info size at header -
    // 8 and the flags, whose low byte is at header - 1.
    size_t engine = strlen(reinterpret_cast<const char*>(bytes.data()) + 18);
    return 18 + engine + 1 + 20;
}

// Writes the most significant byte first: 9000, which is 0x2328, becomes 00 00 23 28. The four
// bytes are overwritten in place, so they must already exist.
void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}
}

TEST_F(ArchiveTest, RoundTripInEveryBlockCompressionAndBlobPlacement)
{
    std::vector<uint8_t> first = SampleBytes(300000, 1);
    std::vector<uint8_t> second = SampleBytes(70000, 2);
    for (const Layout& layout : kLayouts)
    {
        SCOPED_TRACE(layout.name);
        ArchiveStorageWriter writer(kMemFile);
        writer.AddFile("globalgamemanagers", first.data(), first.size());
        writer.AddFile("level0", second.data(), second.size());
        writer.AddFile("empty", nullptr, 0);
        ArchiveWriteSettings settings;
        settings.blockCompression = layout.blocks;
        settings.streamed = layout.streamed;
        settings.infoCompression = layout.info;
        settings.infoAtEnd = layout.infoAtEnd;
        settings.blockSize = 65536;
        WriteBytes("data.zelko3d", ArchiveBytes(writer, settings));

        ReaderPtr reader = NewReader();
        ASSERT_EQ(0, reader->ReadHeader(FileSystemEntry(PathOf("data.zelko3d").c_str()), 0, true));
        ASSERT_EQ(3u, reader->GetNodes().size());
        EXPECT_EQ(core::string("level0"), reader->GetNodes()[1].path);
        // 370000 bytes in blocks of 65536 make five full blocks and one of 42320. A streamed
        // archive holds the same data in one block, whatever blockSize says.
        EXPECT_EQ(layout.streamed ? 1u : 6u, reader->GetBlocks().size());
        EXPECT_EQ(first.size() + second.size(), reader->GetUncompressedSize());
        // Every offset finds its block, asked forward through block edges, for the same block
        // again, backwards, skipping ahead and past the end.
        std::vector<uint64_t> ends;
        // The running total gives the offset just past each block: 65536, 131072 and so on up to
        // 370000.
        uint64_t total = 0;
        for (const ArchiveStorageBlock& block : reader->GetBlocks())
            ends.push_back(total += block.uncompressedSize);
        const uint64_t offsets[] = {0, 65535, 65536, 65537, 131071, 131072, 131072, 65536, 0, 262144, 369999, 1, 196608, 370000, 370001, 65535};
        for (uint64_t offset : offsets)
        {
            // upper_bound finds the first block whose end lies beyond the offset, so 65535 belongs
            // to block 0 and 65536 to block 1. Offsets 370000 and 370001 lie past the last end and
            // must give kNoBlock.
            const uint32_t expected = uint32_t(std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
            EXPECT_EQ(expected < ends.size() ? expected : ArchiveStorageReader::kNoBlock, reader->FindBlock(offset)) << offset;
        }
        reader->ReleaseArchiveFile();

        ASSERT_TRUE(reader->OpenArchiveFile());
        // The decoded data is the members back to back in the order they were added; the empty one
        // takes no room.
        std::vector<uint8_t> all(first);
        all.insert(all.end(), second.begin(), second.end());
        // Whole blocks, pieces across block edges, a piece that continues where the one before
        // it ended, and a tail that ends the stream.
        const uint64_t ranges[][2] = {{0, all.size()}, {65530, 20}, {65550, 70000}, {1, 200000}, {all.size() - 5, 5}, {131072, 65536}};
        // The range at 65530 takes 6 bytes from block 0 and 14 from block 1, and the next one goes
        // on at 65550 where it ended. The range at 1 mixes part of block 0, the whole of blocks 1
        // and 2 and part of block 3, while the one at 131072 is exactly block 2.
        for (const auto& range : ranges)
        {
            // Filling with 0xCD makes bytes that the read never wrote stand out in the comparison.
            std::vector<uint8_t> out(range[1], 0xCD);
            uint64_t bytesRead = 0;
            ASSERT_TRUE(reader->ReadRange(range[0], range[1], out.data(), &bytesRead));
            ASSERT_EQ(range[1], bytesRead);
            EXPECT_EQ(0, memcmp(all.data() + range[0], out.data(), out.size())) << range[0];
        }
        uint64_t bytesRead = 0;
        uint8_t byte = 0;
        // Offset 370000 is one past the last byte, so even a single byte is refused there.
        EXPECT_FALSE(reader->ReadRange(all.size(), 1, &byte, &bytesRead));
        reader->ReleaseArchiveFile();

        // A read that continues the one before the archive file was closed and opened again
        // finds its bytes on the newly opened file too.
        ASSERT_TRUE(reader->OpenArchiveFile());
        std::vector<uint8_t> head(100), next(100);
        ASSERT_TRUE(reader->ReadRange(0, head.size(), head.data(), &bytesRead));
        reader->ReleaseArchiveFile();
        ASSERT_TRUE(reader->OpenArchiveFile());
        // Bytes 100 to 199 follow directly on the first read, so a position or decoder state kept
        // from the closed file would show up as wrong data.
        ASSERT_TRUE(reader->ReadRange(head.size(), next.size(), next.data(), &bytesRead));
        EXPECT_EQ(0, memcmp(all.data() + head.size(), next.data(), next.size()));
        reader->ReleaseArchiveFile();
    }
}

TEST_F(ArchiveTest, DamagedArchivesAreRefused)
{
    std::vector<uint8_t> member = SampleBytes(20000, 3);
    ArchiveStorageWriter writer(kMemFile);
    writer.AddFile("level0", member.data(), member.size());
    ArchiveWriteSettings settings;
    settings.infoCompression = kArchiveCompressionNone;
    settings.blockSize = 8192;
    std::vector<uint8_t> good = ArchiveBytes(writer, settings);
    uint64_t header = HeaderLength(good);
    uint64_t blob = header;
    // The blob opens with 16 bytes that no case touches and a 4-byte block count, which puts the
    // first block entry at 20. An entry takes 10 bytes: decoded size in 4, stored size in 4, flags
    // in 2.
    uint64_t blocks = blob + 20;
    // 20000 bytes in blocks of 8192 make three entries, and the node count follows them. A node
    // starts with an 8-byte offset and an 8-byte size, so nodes + 4 + 12 is the low half of the
    // first node's size; 30000 there exceeds the 20000 bytes of data.
    uint64_t nodes = blocks + 3 * 10;

    struct Damage
    {
        const char* name;
        int32_t expected;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Each change is applied to a fresh copy of the good archive, so the offsets computed above
    // hold for every case. Where two sizes are compared with each other, both are patched, so that
    // the check named in the row is the one that fails.
    const Damage damages[] = {
        {"unknown signature", -1, [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"format version 7", -1, [](std::vector<uint8_t>& b) { b[11] = 7; }},
        {"info larger stored than decoded", -1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, header - 8, 1); }},
        {"info beyond the file", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, header - 12, 0x7FFFFFFF); PutBigEndian32(b, header - 8, 0x7FFFFFFF); }},
        {"unknown info compression", -1, [&](std::vector<uint8_t>& b) { b[header - 1] = 0x49; }},
        {"info at end with size 0", 1, [&](std::vector<uint8_t>& b) { b[header - 1] = 0xC0; std::fill(b.begin() + header - 20, b.begin() + header - 12, 0); }},
        {"block count beyond the blob", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, blob + 16, 0x10000000); }},
        {"block stored beyond the file", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, blocks + 4, 0x7FFFFFF0); }},
        {"plain block of two sizes", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, blocks, 9000); b[blocks + 9] = 0; }},
        {"huge whole block", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, blocks, 0xF0000000); }},
        {"node count beyond the blob", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, nodes, 0x01000000); }},
        {"node outside the data", 1, [&](std::vector<uint8_t>& b) { PutBigEndian32(b, nodes + 4 + 12, 30000); }},
        {"truncated in the header", 1, [&](std::vector<uint8_t>& b) { b.resize(header - 6); }},
        {"truncated in the data", 1, [](std::vector<uint8_t>& b) { b.erase(b.end() - 100, b.end()); }},
        {"empty file", 1, [](std::vector<uint8_t>& b) { b.clear(); }},
    };
    LogCapture console;
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        WriteBytes("damaged", bytes);
        // Only the first line is examined below, so lines of the case before must be gone.
        console.Clear();
        ReaderPtr reader = NewReader();
        EXPECT_EQ(damage.expected, reader->ReadHeader(FileSystemEntry(PathOf("damaged").c_str()), 0, true));
        bool logged = !console.Lines().empty()
            && console.Lines()[0].text.find("Unable to read header from archive file: ") != std::string::npos;
        // The header message goes with the negative result; a result of 1 is a refusal without
        // that line.
        EXPECT_EQ(damage.expected < 0, logged);
        uint8_t byte = 0;
        uint64_t bytesRead = 0;
        EXPECT_FALSE(reader->ReadRange(0, 1, &byte, &bytesRead));
    }
    ReaderPtr reader = NewReader();
    // A path without a file gives -1, not the 1 that an empty file gives.
    EXPECT_EQ(-1, reader->ReadHeader(FileSystemEntry(PathOf("missing").c_str()), 0, true));

    // A block of a compression type without decoder opens, but every read that needs it fails.
    for (uint8_t type : {uint8_t(4), uint8_t(9), uint8_t(63)})
    {
        SCOPED_TRACE(int(type));
        std::vector<uint8_t> bytes = good;
        // This is the low byte of the first entry's flags, which carries the block's compression
        // type. ReadHeader accepts the unknown type, so the archive's other blocks stay usable.
        bytes[blocks + 9] = type;
        WriteBytes("unknown", bytes);
        console.Clear();
        ReaderPtr unknown = NewReader();
        ASSERT_EQ(0, unknown->ReadHeader(FileSystemEntry(PathOf("unknown").c_str()), 0, false));
        std::vector<uint8_t> out(100, 0xCD);
        uint64_t bytesRead = 0;
        EXPECT_FALSE(unknown->ReadRange(0, out.size(), out.data(), &bytesRead));
        // A failed read leaves zeros in the buffer, not the 0xCD it held before.
        EXPECT_EQ(std::vector<uint8_t>(100, 0), out);
        std::vector<uint8_t> second(100);
        // Offset 8192 is the first byte of the second block, whose entry was not changed. The
        // failure before it must not stop the reader from serving it.
        EXPECT_TRUE(unknown->ReadRange(8192, second.size(), second.data(), &bytesRead));
        EXPECT_EQ(0, memcmp(member.data() + 8192, second.data(), second.size()));
    }
}

TEST_F(ArchiveTest, BlockThatFailsToDecodeIsZeroFilledAndFailsTheRead)
{
    // Blocks of 16384 split the 40000 bytes at 16384 and 32768, which leaves 7232 for the third
    // block.
    std::vector<uint8_t> member = SampleBytes(40000, 4);
    for (uint32_t type : {uint32_t(kArchiveCompressionLz4), uint32_t(kArchiveCompressionLzma)})
    {
        SCOPED_TRACE(type);
        ArchiveStorageWriter writer(kMemFile);
        writer.AddFile("level0", member.data(), member.size());
        ArchiveWriteSettings settings;
        settings.blockCompression = type;
        settings.infoCompression = kArchiveCompressionNone;
        settings.blockSize = 16384;
        std::vector<uint8_t> bytes = ArchiveBytes(writer, settings);
        // Garble the second block's stored bytes; the first stays readable.
        ReaderPtr probe = NewReader();
        WriteBytes("good", bytes);
        ASSERT_EQ(0, probe->ReadHeader(FileSystemEntry(PathOf("good").c_str()), 0, false));
        // GetStoredStart counts from the start of the data, so adding GetDataStart gives a
        // position in the file. For LZ4 every third stored byte is changed, from the seventh up to
        // the start of the third block. An LZMA properties byte has to be below 9 * 5 * 5 = 225,
        // so 0xFF is refused at once.
        uint64_t second = probe->GetDataStart() + probe->GetStoredStart(1);
        // LZMA cannot tell garbled data from data: its properties byte is made invalid instead.
        if (type == kArchiveCompressionLzma)
            bytes[second] = 0xFF;
        else
            for (uint64_t i = second + 6; i < probe->GetDataStart() + probe->GetStoredStart(2); i += 3)
                bytes[i] ^= 0x5A;
        WriteBytes("garbled", bytes);

        LogCapture console;
        ReaderPtr reader = NewReader();
        ASSERT_EQ(0, reader->ReadHeader(FileSystemEntry(PathOf("garbled").c_str()), 0, false));
        // From 16384 the range wants the whole damaged block, from 20000 only its last 12768
        // bytes. A whole block is decoded straight into the caller's buffer and a part goes
        // through the cache, so both ways have to zero what they could not decode.
        for (uint64_t start : {uint64_t(16384), uint64_t(20000)})
        {
            std::vector<uint8_t> out(40000 - start, 0xCD);
            uint64_t bytesRead = 0;
            EXPECT_FALSE(reader->ReadRange(start, out.size(), out.data(), &bytesRead));
            // The range also covers the intact third block, yet a failed read reports 0 bytes.
            EXPECT_EQ(0u, bytesRead);
            // The check for zeros stops at 32768, where the damaged block ends.
            for (size_t i = 0; i < 32768 - start; ++i)
                ASSERT_EQ(0, out[i]) << i;
        }
        // The first block is intact and still reads correctly after both failures.
        std::vector<uint8_t> head(16384);
        uint64_t bytesRead = 0;
        EXPECT_TRUE(reader->ReadRange(0, head.size(), head.data(), &bytesRead));
        EXPECT_EQ(0, memcmp(member.data(), head.data(), head.size()));
        EXPECT_FALSE(console.Lines().empty());
    }
}

// A compressed block that claims more bytes than its stored bytes can decode to is damaged: its
// reads fail at once, before anything is allocated for the claim.
TEST_F(ArchiveTest, BlockClaimingMoreThanItsStoredBytesCanHoldFailsItsReads)
{
    std::vector<uint8_t> member = SampleBytes(20000, 6);
    const struct
    {
        const char* name;
        uint32_t type;
        bool streamed;
        // The most decoded bytes that one stored byte may stand for. The test claims one byte more
        // than this allows.
        uint32_t perStoredByte;
    } layouts[] = {
        {"LZ4", kArchiveCompressionLz4, false, 256},
        {"LZMA", kArchiveCompressionLzma, false, 16384},
        {"LZMA streamed", kArchiveCompressionLzma, true, 16384},
    };
    LogCapture console;
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        ArchiveStorageWriter writer(kMemFile);
        writer.AddFile("level0", member.data(), member.size());
        ArchiveWriteSettings settings;
        settings.blockCompression = layout.type;
        settings.streamed = layout.streamed;
        settings.infoCompression = kArchiveCompressionNone;
        // The 20000 bytes fit in one block, so the first table entry describes all the data.
        settings.blockSize = 32768;
        std::vector<uint8_t> bytes = ArchiveBytes(writer, settings);
        const uint64_t block = HeaderLength(bytes) + 20;
        // The stored size sits in bytes 4 to 7 of the entry, most significant byte first.
        const uint32_t stored = (uint32_t(bytes[block + 4]) << 24) | (uint32_t(bytes[block + 5]) << 16)
            | (uint32_t(bytes[block + 6]) << 8) | bytes[block + 7];
        // Replaces the decoded size with the smallest claim that must fail. With 7000 stored bytes
        // that is 7000 * 256 + 1 = 1792001 for LZ4 and 7000 * 16384 + 1 = 114688001 for LZMA,
        // which still fits in 32 bits.
        PutBigEndian32(bytes, block, stored * layout.perStoredByte + 1);
        WriteBytes("claims", bytes);
        console.Clear();
        ReaderPtr reader = NewReader();
        // The header is accepted in spite of the claim; the block is judged when a read first
        // needs it.
        ASSERT_EQ(0, reader->ReadHeader(FileSystemEntry(PathOf("claims").c_str()), 0, false));
        std::vector<uint8_t> out(100, 0xCD);
        uint64_t bytesRead = 0;
        EXPECT_FALSE(reader->ReadRange(0, out.size(), out.data(), &bytesRead));
        EXPECT_EQ(0u, bytesRead);
        EXPECT_EQ(std::vector<uint8_t>(100, 0), out);
        // A count of 0 shows that the block was turned down before any decoding.
        EXPECT_EQ(0u, reader->GetBlockDecodeCount());
        ASSERT_FALSE(console.Lines().empty());
        EXPECT_NE(std::string::npos, console.Lines()[0].text.find("Failed to read block 0 of archive file: "));
    }
}

TEST_F(ArchiveTest, CacheReusesIdleEntriesAndSharesABlockBetweenThreads)
{
    std::vector<uint8_t> member = SampleBytes(6 * 32768, 5);
    ArchiveStorageWriter writer(kMemFile);
    writer.AddFile("level0", member.data(), member.size());
    ArchiveWriteSettings settings;
    settings.blockCompression = kArchiveCompressionLz4;
    settings.blockSize = 32768;
    WriteBytes("data.zelko3d", ArchiveBytes(writer, settings));
    ReaderPtr reader = NewReader();
    ASSERT_EQ(0, reader->ReadHeader(FileSystemEntry(PathOf("data.zelko3d").c_str()), 0, true));
    reader->ReleaseArchiveFile();
    ASSERT_TRUE(reader->OpenArchiveFile());

    // Reads 100 bytes from the given place inside a block, so start must not exceed 32668 if the
    // piece is to stay in that block. The output buffer is local to the call, so threads that use
    // this share only the reader.
    auto readPiece = [&](uint32_t block, uint32_t start) {
        uint8_t out[100];
        uint64_t bytesRead = 0;
        uint64_t at = uint64_t(block) * 32768 + start;
        EXPECT_TRUE(reader->ReadRange(at, sizeof(out), out, &bytesRead));
        EXPECT_EQ(0, memcmp(member.data() + at, out, sizeof(out)));
    };
    readPiece(3, 10);
    readPiece(5, 10);
    readPiece(3, 500);
    // The single idle entry goes from block 3 to block 5 and back, so the second read of block 3
    // has to decode it again.
    EXPECT_EQ(3u, reader->GetBlockDecodeCount());
    EXPECT_EQ(1u, reader->GetCacheEntryCount());

    // The highest starts are 14700 here and 9807 in the loop below, so all hundred reads fall in
    // block 1.
    std::thread other([&] { for (int i = 0; i < 50; ++i) readPiece(1, uint32_t(i * 300)); });
    for (int i = 0; i < 50; ++i)
        readPiece(1, uint32_t(i * 200 + 7));
    other.join();
    // Three decodes came before the threads, so their hundred reads may add at most two.
    EXPECT_LE(reader->GetBlockDecodeCount(), 5u);

    // A whole-block read goes straight to the caller and leaves the cache alone.
    uint64_t decodes = reader->GetBlockDecodeCount();
    std::vector<uint8_t> whole(32768);
    uint64_t bytesRead = 0;
    EXPECT_TRUE(reader->ReadRange(2 * 32768, whole.size(), whole.data(), &bytesRead));
    EXPECT_EQ(0, memcmp(member.data() + 2 * 32768, whole.data(), whole.size()));
    // Block 2 has not been read before, so this read has to decode it once.
    EXPECT_EQ(decodes + 1, reader->GetBlockDecodeCount());

    reader->ReleaseArchiveFile();
    EXPECT_EQ(0u, reader->GetCacheEntryCount());
}

TEST_F(ArchiveTest, OldLayoutsReadTheirTables)
{
    // "ZelkoRaw": one plain block with the old directory at its start.
    std::vector<uint8_t> raw;
    // Both number helpers append the most significant byte first, and putText appends the closing
    // zero along with the text.
    auto put32 = [](std::vector<uint8_t>& b, uint32_t v) { for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i))); };
    auto put64 = [&](std::vector<uint8_t>& b, uint64_t v) { put32(b, uint32_t(v >> 32)); put32(b, uint32_t(v)); };
    auto putText = [](std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + strlen(t) + 1); };
    putText(raw, "ZelkoRaw");
    put32(raw, 3);
    putText(raw, "5.x.x");
    putText(raw, "1.0");
    put32(raw, 0);
    // The offset of the data is known only when the header is complete, so its place is remembered
    // and filled in later. The header comes to 55 bytes, which is the value written there.
    size_t dataOffsetAt = raw.size();
    put32(raw, 0);
    put32(raw, 1);
    put32(raw, 1);
    // These two sizes describe the one block. They are patched to the same number because the
    // block is stored plain.
    size_t pairAt = raw.size();
    put32(raw, 0);
    put32(raw, 0);
    put32(raw, 0);
    put32(raw, 0);
    uint32_t dataOffset = uint32_t(raw.size());
    std::vector<uint8_t> directory;
    const char* names[] = {"level0", "sharedassets0.assets", "Resources/zelko_builtin_extra", "x.resS", "a.sharedAssets", "b.ASSETS"};
    put32(directory, 6);
    // An old directory entry is only a name, an offset and a size. All six point at the same 4
    // bytes, which does no harm as no member is read.
    for (const char* name : names)
    {
        putText(directory, name);
        put32(directory, 0);
        put32(directory, 4);
    }
    PutBigEndian32(raw, dataOffsetAt, dataOffset);
    PutBigEndian32(raw, pairAt, uint32_t(directory.size()));
    PutBigEndian32(raw, pairAt + 4, uint32_t(directory.size()));
    raw.insert(raw.end(), directory.begin(), directory.end());
    WriteBytes("raw", raw);
    ReaderPtr reader = NewReader();
    ASSERT_EQ(0, reader->ReadHeader(FileSystemEntry(PathOf("raw").c_str()), 0, true));
    ASSERT_EQ(6u, reader->GetNodes().size());
    // The entries carry no flags, so the reader derives them from the names. Case matters:
    // "a.sharedAssets" gets 4, while "b.ASSETS" gets 0 like "x.resS".
    const uint32_t expected[] = {4, 4, 4, 0, 4, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], reader->GetNodes()[i].flags) << names[i];
    // The low bits are 0 for a plain block; the 0x40 bit is set by the reader.
    EXPECT_EQ(0x40, reader->GetBlocks()[0].flags);
    EXPECT_TRUE(reader->IsDirectoryLoaded());

    // "ZelkoArchive": block sizes from cumulative tables; stored offsets 100, 150, 400.
    std::vector<uint8_t> archive;
    putText(archive, "ZelkoArchive");
    // The signature takes 13 bytes and this field 8, so the value is 21, the position right behind
    // the field. The argument is computed before anything is appended.
    put64(archive, archive.size() + 8);
    put32(archive, 5);
    putText(archive, "5.x.x");
    putText(archive, "1.0");
    archive.insert(archive.end(), 16, 0);
    put32(archive, 0);
    put32(archive, 0);
    put32(archive, 0);
    size_t directoryOffsetAt = archive.size() - 4;
    size_t infoStart = 13 + 8;
    // This offset counts from byte 21, not from the start of the file: the directory begins at 63,
    // so 42 is stored.
    PutBigEndian32(archive, directoryOffsetAt, uint32_t(archive.size() - infoStart));
    size_t areaAt = archive.size();
    put32(archive, 0);
    put32(archive, 1);
    put64(archive, 0);
    put64(archive, 300);
    put32(archive, 0);
    putText(archive, "level0");
    put32(archive, 2);
    // Two blocks need three cumulative decoded offsets: 0, 50 and 300 give sizes of 50 and 250.
    put64(archive, 0);
    put64(archive, 50);
    put64(archive, 300);
    // Each row is a stored offset, a compression type and a flag. Sizes are differences again, 150
    // - 100 = 50 and 400 - 150 = 250, so the third row only marks the end of the second block.
    const uint32_t stored[][3] = {{100, 2, 0}, {150, 1, 1}, {400, 0, 0}};
    for (const auto& entry : stored)
    {
        put64(archive, entry[0]);
        put32(archive, entry[1]);
        put32(archive, entry[2]);
    }
    // The start of the data is written as a position from the file's first byte, here 174, unlike
    // the directory offset.
    PutBigEndian32(archive, areaAt, uint32_t(archive.size()));
    archive.resize(archive.size() + 300, 0);
    WriteBytes("archive", archive);
    reader = NewReader();
    ASSERT_EQ(0, reader->ReadHeader(FileSystemEntry(PathOf("archive").c_str()), 0, true));
    ASSERT_EQ(2u, reader->GetBlocks().size());
    EXPECT_EQ(50u, reader->GetBlocks()[0].compressedSize);
    EXPECT_EQ(250u, reader->GetBlocks()[1].compressedSize);
    EXPECT_EQ(50u, reader->GetBlocks()[0].uncompressedSize);
    EXPECT_EQ(250u, reader->GetBlocks()[1].uncompressedSize);
    EXPECT_EQ(0x02, reader->GetBlocks()[0].flags);
    // The type fills the low bits and a set flag adds 0x40, so type 1 with flag 1 becomes 0x41,
    // while type 2 without it stays 0x02.
    EXPECT_EQ(0x41, reader->GetBlocks()[1].flags);
    EXPECT_EQ(1u, reader->GetNodes().size());
}
