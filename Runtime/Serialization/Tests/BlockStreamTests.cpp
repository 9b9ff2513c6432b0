/*
 * Checks the block streams from both ends: readers over memory and file cachers, writers into a
 * memory sink, and the range copies that move whole runs of blocks. Test bytes are mostly computed
 * from their position, so data taken from the wrong place shows. A reader works within the range
 * given to Init, and its failures appear as zeros in the output, as HasError and as logged
 * messages that LogCapture counts. A writer must End before its sink is read back.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Serialization/BlockStreamReader.h"
#include "Runtime/Serialization/BlockStreamWriter.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// What one failed bounds test logs. Counting it tells how many of the tests a read failed.
const char* kCorrupted = "The file 'none' is corrupted! Remove it and launch zelko again!\n[Position out of bounds!]";

// Three 256-byte blocks holding byte i % 251 at stream position i.
class MemoryStreamFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int b = 0; b < 3; ++b)
        {
            m_Storage[b].resize(256);
            // 251 does not divide the block size, so equal offsets in different blocks hold
            // different bytes: positions 0, 256 and 512 hold 0, 5 and 10.
            for (int i = 0; i < 256; ++i)
                m_Storage[b][i] = uint8_t((b * 256 + i) % 251);
            // Taken after the resize, which may move the storage.
            m_Blocks[b] = m_Storage[b].data();
        }
    }
    static uint8_t At(uint64_t p) { return uint8_t(p % 251); }
    int CountCorrupted() const { return m_Console.CountLines(kCorrupted); }

    std::vector<uint8_t> m_Storage[3];
    uint8_t* m_Blocks[3];
    // Built before SetUp runs. It is handed the pointer array itself, so it finds the block
    // addresses filled in later; m_Blocks has to be declared ahead of it.
    MemoryCacherReadBlocks m_Reader{m_Blocks, 768, 256};
    LogCapture m_Console;
};
}

TEST_F(MemoryStreamFixture, ReadToRangeEndSucceedsAndOneBytePastLogsOncePerFailedTest)
{
    BlockStreamReader reader;
    // The range covers positions 100 to 199, well inside the 768-byte stream.
    reader.Init(m_Reader, 100, 100);
    std::vector<uint8_t> buffer(100);
    reader.ReadBytes(buffer.data(), 100);
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(buffer[99], At(199));
    EXPECT_EQ(CountCorrupted(), 0);

    uint8_t past = 0xff;
    reader.Read(&past, 1);
    EXPECT_TRUE(reader.HasError());
    // A failed read overwrites the caller's value with zeros, so no stale content is left to be
    // mistaken for data.
    EXPECT_EQ(past, 0);
    EXPECT_EQ(CountCorrupted(), 1);  // only the range-end test fails inside the file

    uint32_t again = 0xffffffff;
    // Once the error is set, further reads give zeros without logging again.
    reader.Read(&again, 4);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(CountCorrupted(), 1);
    reader.End();
}

TEST_F(MemoryStreamFixture, ReadPastFileEndFailsTwoTests)
{
    BlockStreamReader reader;
    // The range claims positions 760 to 859, but the stream ends at 768, so just the first eight
    // bytes exist.
    reader.Init(m_Reader, 760, 100);
    uint64_t value = 1;
    reader.Read(&value, 8);
    EXPECT_FALSE(reader.HasError());
    uint8_t tail[100];
    memset(tail, 0xff, sizeof(tail));
    reader.Read(tail, sizeof(tail));  // ends past both the file and the range
    EXPECT_EQ(tail[0], 0);
    // The read would end at 868, past the stream's 768 and the range's 860, and each of the two
    // tests logs.
    EXPECT_EQ(CountCorrupted(), 2);
}

TEST_F(MemoryStreamFixture, ValueStraddlingBlocksIsReadWholeAndCursorEndsInSecondBlock)
{
    BlockStreamReader reader;
    // Starting at 254, two bytes come from block 0 and two from block 1.
    reader.Init(m_Reader, 254, 20);
    uint32_t value = 0;
    reader.Read32(value);
    uint8_t expected[4] = {At(254), At(255), At(256), At(257)};
    EXPECT_EQ(memcmp(&value, expected, 4), 0);
    EXPECT_EQ(reader.m_BlockIndex, 1);
    EXPECT_EQ(reader.GetPosition(), 258u);
    EXPECT_EQ(reader.End(), 258u);
}

TEST_F(MemoryStreamFixture, ReadBytesAcrossSeveralBlocksFromMidBlock)
{
    BlockStreamReader reader;
    reader.Init(m_Reader, 0, 768);
    // From position 10, the 700 bytes are made up of 246 from block 0, 256 from block 1 and 198
    // from block 2.
    reader.Skip(10);
    std::vector<uint8_t> buffer(700);
    reader.ReadBytes(buffer.data(), buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], At(10 + i)) << i;
    EXPECT_EQ(reader.End(), 710u);
    EXPECT_FALSE(reader.HasError());
}

TEST_F(MemoryStreamFixture, LaterBlockWindowsAreClampedToTheRange)
{
    // The range ends inside block 1: an inline read there must not return the neighbour's bytes.
    BlockStreamReader reader;
    reader.Init(m_Reader, 200, 100);
    // Moves to 296, so the next four bytes are the range's last, while block 1 itself goes on to
    // 511.
    reader.Skip(96);
    uint32_t last = 0;
    reader.Read32(last);
    EXPECT_FALSE(reader.HasError());
    uint32_t beyond = 0xffffffff;
    reader.Read32(beyond);
    EXPECT_EQ(beyond, 0u);
    EXPECT_TRUE(reader.HasError());
    uint64_t absolute = 0xffffffffffffffffull;
    // Eight bytes from 296 would reach 303, beyond the range's end at 300, so the whole value
    // comes back as zero.
    reader.ReadAt64(296, absolute);
    EXPECT_EQ(absolute, 0u);
}

TEST_F(MemoryStreamFixture, EndAfterSkipBeyondRangeLogs)
{
    BlockStreamReader reader;
    reader.Init(m_Reader, 0, 10);
    reader.Skip(9);
    // Goes from 9 to 12, past the 10 bytes of the range, without reading a value. End still
    // returns the real position, and the overshoot is logged once.
    reader.Align4();
    EXPECT_EQ(reader.End(), 12u);
    EXPECT_EQ(CountCorrupted(), 1);
}

namespace
{
// The fixture's blocks, but locking the chosen block fails the way a file read that failed does:
// the window it hands out holds zeros, never the file's bytes.
class FailingBlockReader : public MemoryCacherReadBlocks
{
public:
    // Takes the same blocks as the fixture's reader, so every block except the failing one gives
    // its usual bytes.
    FailingBlockReader(uint8_t** blocks, int32_t failing) : MemoryCacherReadBlocks(blocks, 768, 256), m_Failing(failing) {}
    bool LockBlock(int32_t index, uint8_t** start, uint8_t** end) override
    {
        if (index != m_Failing)
            return MemoryCacherReadBlocks::LockBlock(index, start, end);
        *start = m_Zeros;
        *end = m_Zeros + sizeof(m_Zeros);
        return false;
    }
    // One block at a time, so that a run never carries the failing block's real bytes.
    bool LockBlockRun(int32_t index, int32_t, uint8_t** start, uint8_t** end) override { return LockBlock(index, start, end); }

private:
    int32_t m_Failing;
    uint8_t m_Zeros[256] = {};
};

struct FailedBlockCase
{
    const char* name;
    uint64_t start;       // of the range read, which ends at the stream's end
    int32_t failing;      // the block whose read fails
    uint64_t skip;        // bytes skipped before the values are read
    bool firstValueWhole; // the first value lies in the failing block alone
};

// Stream position i holds byte (i * 7 + i / 256) % 253, in blocks placed in one buffer in the
// given order, so that some neighbours in the stream are neighbours in memory and some are not.
struct BlockRunCase
{
    const char* name;
    std::vector<int> placement; // buffer slot of each stream block
    int32_t length;             // of the stream
    uint64_t position;          // of the range read
    uint64_t size;
};

uint8_t RunByte(uint64_t p)
{
    // Equal offsets in neighbouring blocks differ by 22 modulo 253: position 0 holds 0 and
    // position 256 holds (1792 + 1) % 253 = 22.
    return uint8_t((p * 7 + p / 256) % 253);
}
}

TEST(MemoryCacherReadBlocks, RangeReadsCopyRunsOfAdjacentBlocksAndZeroPastTheStream)
{
    // In the third case stream blocks 0 and 1 are adjacent, block 2 lies in slot 5 and ends the
    // run, and blocks 3 and 4 form a new one. Each placement varies where such breaks fall, also
    // right at the last block.
    const BlockRunCase cases[] = {
        {"all adjacent, whole stream", {0, 1, 2, 3, 4, 5}, 1536, 0, 1536},
        {"all adjacent, mid-block to mid-block", {0, 1, 2, 3, 4, 5}, 1536, 300, 1000},
        {"a run broken by a block elsewhere", {0, 1, 5, 3, 4, 2}, 1536, 10, 1500},
        {"no two neighbours adjacent", {5, 3, 1, 4, 2, 0}, 1536, 0, 1536},
        {"a run ending in a partial last block", {0, 1, 2, 3, 4, 5}, 1400, 100, 1300},
        {"a range past the stream's end", {0, 1, 2, 3, 4, 5}, 1000, 500, 1000},
        {"a range starting past the stream's end", {0, 1, 2, 3, 4, 5}, 700, 800, 400},
        {"a run broken just before the partial last block", {0, 1, 2, 3, 5, 4}, 1200, 0, 1200},
        {"a long run with one block elsewhere", {0, 1, 2, 3, 4, 5, 6, 10, 8, 9}, 2560, 0, 2560},
        {"a long run broken at its last block", {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}, 2500, 3, 2497},
    };
    for (const BlockRunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sized by the highest slot, since some placements leave slots unused. Those keep 0xee,
        // which a run continued too far would pick up.
        std::vector<uint8_t> buffer(size_t(*std::max_element(c.placement.begin(), c.placement.end()) + 1) * 256, 0xee);
        std::vector<uint8_t*> blocks;
        for (size_t b = 0; b < c.placement.size(); ++b)
        {
            blocks.push_back(buffer.data() + size_t(c.placement[b]) * 256);
            // Blocks are filled completely even when the stream ends inside one, so bytes copied
            // from past its end would differ from the zeros expected there.
            for (uint64_t i = 0; i < 256; ++i)
                blocks.back()[i] = RunByte(b * 256 + i);
        }
        MemoryCacherReadBlocks reader(blocks.data(), c.length, 256);
        std::vector<uint8_t> out(c.size, 0xff);
        // Running past the stream's end is no failure: the missing part is zeroed and the result
        // stays true.
        EXPECT_TRUE(ReadCacheRange(reader, out.data(), c.position, c.size));
        for (uint64_t i = 0; i < c.size; ++i)
        {
            const uint64_t p = c.position + i;
            // With length 1000 and position 500, the first 500 bytes are stream bytes and the
            // other 500 zeros.
            ASSERT_EQ(out[i], p < uint64_t(c.length) ? RunByte(p) : 0) << "position " << p;
        }
    }
}

TEST(CopyBlockRun, CopiesEveryByteAndNothingElseWhateverTheDistanceBetweenTheEnds)
{
    struct Case
    {
        uintptr_t apart; // destination minus source, modulo 4096
        size_t size;
    };
    // Near the page distances copied in pieces and beyond them, sizes on and off a piece's edge.
    const Case cases[] = {{0, 100000}, {1, 100000}, {16, 2048}, {16, 4097}, {32, 100001}, {63, 6000}, {64, 100000}, {4000, 70001}};
    std::vector<uint8_t> source(110000);
    // Without the i / 4099 term the pattern would repeat every 256 bytes, and a piece copied from
    // the wrong page would go unnoticed.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 31 + i / 4099);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.apart);
        SCOPED_TRACE(c.size);
        // The three extra pages leave room to shift the destination by up to 4095 bytes and still
        // have over 4000 guard bytes on either side.
        std::vector<uint8_t> target(c.size + 3 * 4096, 0xa5);
        const uintptr_t from = uintptr_t(source.data()) & 4095u;
        uint8_t* dst = target.data() + 4096;
        // Moves dst forward until its offset in the page is the source's plus apart. With the
        // source at 256, apart 16 and dst at 4000, the step is (272 - 4000) & 4095 = 368, and 4368
        // & 4095 is 272.
        dst += ((from + c.apart) - (uintptr_t(dst) & 4095u)) & 4095u;
        ASSERT_EQ((uintptr_t(dst) - uintptr_t(source.data())) & 4095u, c.apart);
        CopyBlockRun(dst, source.data(), c.size);
        ASSERT_EQ(memcmp(dst, source.data(), c.size), 0);
        // Guard bytes on both sides must be untouched, which catches copies that round the size up
        // or start early.
        EXPECT_EQ(std::count(target.data(), dst, 0xa5), dst - target.data());
        EXPECT_EQ(std::count(dst + c.size, target.data() + target.size(), 0xa5), target.data() + target.size() - (dst + c.size));
    }
}

TEST_F(MemoryStreamFixture, ARangeReadOverAFailedBlockZeroesThatBlockAloneAndFails)
{
    FailingBlockReader failing(m_Blocks, 1);
    std::vector<uint8_t> out(700, 0xff);
    // The result is false, yet the blocks before and after the failed one are still copied.
    EXPECT_FALSE(ReadCacheRange(failing, out.data(), 30, out.size()));
    for (uint64_t i = 0; i < out.size(); ++i)
    {
        const uint64_t p = 30 + i;
        // Block 1 covers positions 256 to 511, so out[226] to out[481] are zero.
        ASSERT_EQ(out[i], p / 256 == 1 ? 0 : At(p)) << "position " << p;
    }
}

TEST_F(MemoryStreamFixture, AFailedBlockReadYieldsZerosAndTheErrorWhicheverWayTheReadReachesIt)
{
    const FailedBlockCase cases[] = {
        {"the first block, at the start", 0, 0, 0, true},
        {"the first block, mid-range", 100, 0, 0, true},
        {"a later block, reached by a skip", 0, 1, 300, true},
        {"a later block, reached by a value straddling into it", 0, 1, 254, false},
        {"the last block, after a long skip", 10, 2, 600, true},
    };
    for (const FailedBlockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FailingBlockReader failing(m_Blocks, c.failing);
        BlockStreamReader reader;
        reader.Init(failing, c.start, 768 - c.start);
        reader.Skip(c.skip);
        // The starting values are nonzero, so a zero afterwards was put there by the reader.
        uint32_t value = 0x12345678;
        uint64_t wide = ~0ull;
        uint8_t bytes[40];
        memset(bytes, 0xff, sizeof(bytes));
        reader.Read32(value);
        reader.Read64(wide);
        reader.ReadBytes(bytes, sizeof(bytes));
        reader.Align4();
        uint32_t absolute = 0x12345678;
        reader.ReadAt32(c.start + c.skip, absolute);
        EXPECT_TRUE(reader.HasError());
        // In the straddling case the value starts at 254 and its first two bytes belong to the
        // good block 0, so nothing is asked of it.
        if (c.firstValueWhole)
        {
            EXPECT_EQ(value, 0u);
        }
        // Even after the straddling value this one starts at 258, wholly inside the failing block.
        EXPECT_EQ(wide, 0u);
        // In the straddling case positions 254 and 255 hold 3 and 4, yet the absolute read gives
        // zero as a whole because the reader already has its error.
        EXPECT_EQ(absolute, 0u);
        EXPECT_EQ(std::count(bytes, bytes + sizeof(bytes), 0), int(sizeof(bytes)));
        reader.End();
    }
}

TEST(BlockMemoryCacheWriter, FinishWritingKeepsOneBlockMoreThanNeededOnBoundaries)
{
    BlockMemoryCacheWriter a(kMemTempAlloc);
    // The count is size / 256 + 1, so 512 gives three blocks and 0 gives one. A writer that stops
    // on a boundary has already moved on to that extra block.
    a.FinishWriting(512);
    EXPECT_EQ(a.GetBlockCount(), 3u);
    BlockMemoryCacheWriter b(kMemTempAlloc);
    b.FinishWriting(0);
    EXPECT_EQ(b.GetBlockCount(), 1u);
}

TEST(BlockStreamWriter, ValueEndingAtBlockEndMovesToNextBlockAndLargeWritesSpanBlocks)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BlockStreamWriter writer;
    writer.Init(sink);
    // 63 values take 252 bytes and stay in block 0; the 64th ends exactly at 256 and moves the
    // cursor to block 1.
    for (int i = 0; i < 63; ++i)
        writer.Write32(uint32_t(i));
    EXPECT_EQ(writer.m_BlockIndex, 0);
    writer.Write32(63);
    EXPECT_EQ(writer.m_BlockIndex, 1);
    EXPECT_EQ(writer.Position(), 256u);
    std::vector<uint8_t> big(600);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    writer.WriteBlocks(big.data(), big.size());
    writer.Write8(1);
    writer.Align4();
    // 256 + 600 + 1 = 857, aligned to 860.
    EXPECT_EQ(writer.Position(), 860u);
    EXPECT_TRUE(writer.End());
    EXPECT_EQ(sink.GetFileLength(), 860u);

    std::vector<uint8_t> back(600);
    MemoryCacherReadBlocks reader(sink.GetBlocks(), 860, 256);
    // Reads back from 256, where the large write began, and so leaves out the 64 integers and the
    // trailing byte.
    ReadCacheRange(reader, back.data(), 256, 600);
    EXPECT_EQ(back, big);
}

TEST(BlockStreamWriter, LongWritesFromEveryOffsetKeepEveryByteAndTheBlockRules)
{
    // Long enough to span several of the sink's slabs, and (the second length) several slabs of
    // the largest size with the block list growing inside one run; from offsets on and off block
    // edges.
    for (size_t length : {size_t(70000), size_t(1300000)})
    for (size_t lead : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(300)})
    {
        SCOPED_TRACE(length);
        SCOPED_TRACE(lead);
        std::vector<uint8_t> big(length);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t(i * 13 + i / 251);
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BlockStreamWriter writer;
        writer.Init(sink);
        // Single bytes bring the cursor to the chosen offset, and their value 0xee is checked
        // later to show that the long write left them alone.
        for (size_t i = 0; i < lead; ++i)
            writer.Write8(uint8_t(0xee));
        writer.WriteBlocks(big.data(), big.size());
        const uint64_t size = lead + big.size();
        EXPECT_EQ(writer.Position(), size);
        // With length 70000 and lead 300 the end is 70300, which lies in block 274 and makes 275
        // blocks in all.
        EXPECT_EQ(uint64_t(writer.m_BlockIndex), size / 256);
        EXPECT_TRUE(writer.End());
        EXPECT_EQ(sink.GetBlockCount(), size_t(size / 256 + 1));
        for (size_t b = 0; b < sink.GetBlockCount(); ++b)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(sink.GetBlocks()[b]) % 16, 0u);

        const std::vector<uint8_t> bytes = StreamBytes(sink);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + lead), std::vector<uint8_t>(lead, 0xee));
        EXPECT_TRUE(std::equal(big.begin(), big.end(), bytes.begin() + lead));
    }
}

TEST(BlockStreamWriter, LongWritesIntoAReusedSinkKeepEveryByteAcrossReusedAndNewBlocks)
{
    // After a short object the sink holds two listed blocks, many dropped ones (handed out again
    // in no particular address order) and the rest of its newest slab: one long write then runs
    // over all three kinds, and a run of adjacent blocks must stop wherever the next one is not.
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 29 + i / 509);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    // The lengths run long, short, long on one sink: the first fills it, the second drops nearly
    // all its blocks, and the third has to take them up again.
    for (size_t length : {size_t(70000), size_t(300), size_t(69000)})
    {
        SCOPED_TRACE(length);
        BlockStreamWriter writer;
        writer.Init(sink);
        // One byte ahead of the long write keeps source and block edges out of step.
        writer.Write8(uint8_t(0x5a));
        writer.WriteBlocks(big.data(), length);
        EXPECT_TRUE(writer.End());
        // The leading byte counts too: length 300 gives 301 / 256 + 1 = 2 blocks.
        ASSERT_EQ(sink.GetBlockCount(), size_t((length + 1) / 256 + 1));
        const std::vector<uint8_t> bytes = StreamBytes(sink);
        ASSERT_EQ(bytes.size(), length + 1);
        EXPECT_EQ(bytes[0], 0x5a);
        EXPECT_TRUE(std::equal(big.begin(), big.begin() + length, bytes.begin() + 1));
    }
}

TEST(BlockMemoryCacheWriter, BlocksDroppedByFinishWritingComeBackDistinct)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    uint8_t* start;
    uint8_t* end;
    // Locking block 9 of an empty sink creates all blocks up to it, hence ten.
    sink.LockBlock(9, &start, &end);
    sink.UnlockBlock(9);
    EXPECT_EQ(sink.GetBlockCount(), 10u);
    // 300 / 256 + 1 = 2 blocks stay listed and eight are dropped. Growing to twelve afterwards
    // needs ten, more than were dropped, so reused and new blocks mix.
    sink.FinishWriting(300);
    EXPECT_EQ(sink.GetBlockCount(), 2u);
    sink.LockBlock(11, &start, &end);
    sink.UnlockBlock(11);
    ASSERT_EQ(sink.GetBlockCount(), 12u);
    // Every block is a 256-byte window of its own.
    std::vector<uint8_t*> blocks(sink.GetBlocks(), sink.GetBlocks() + 12);
    // Sorted by address, neighbours at least 256 bytes apart prove that no block was handed out
    // twice and none overlap.
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_GE(blocks[i] - blocks[i - 1], 256);
}

TEST(FileCacherRead, ReadsBlocksAndHandsOutEmptyWindowPastTheEnd)
{
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 3);
    TemporaryFolder folder;
    const std::string path = folder.Write("data", bytes.data(), bytes.size());
    {
        // Blocks of 500 bytes divide the 1000-byte file into exactly two, so block 2 begins right
        // at the file's end.
        FileCacherRead cacher(kMemTempAlloc, core::string(path.c_str()), 500, true);
        EXPECT_EQ(cacher.GetFileLength(), 1000u);
        BlockStreamReader reader;
        reader.Init(cacher, 0, 1000);
        std::vector<uint8_t> out(1000);
        reader.ReadBytes(out.data(), 1000);
        EXPECT_EQ(out, bytes);
        EXPECT_EQ(reader.End(), 1000u);
        EXPECT_FALSE(reader.HasError());

        uint8_t* start;
        uint8_t* end;
        // Locking past the end succeeds with an empty window, and it is unlocked like any other.
        EXPECT_TRUE(cacher.LockBlock(2, &start, &end));
        EXPECT_EQ(start, end);
        cacher.UnlockBlock(2);
    }
}

TEST(FileCacherRead, FailedBlockReadZeroFillsAndSetsTheReaderError)
{
    LogCapture console;
    std::vector<uint8_t> bytes(1000, 0xab);
    TemporaryFolder folder;
    const std::string path = folder.Write("data", bytes.data(), bytes.size());
    FileCacherRead cacher(kMemTempAlloc, core::string(path.c_str()), 256, false);
    BlockStreamReader reader;
    reader.Init(cacher, 0, 1000);
    uint32_t first = 0;
    // Reads from block 0 while the file is still whole, to show that the cacher works before the
    // damage.
    reader.Read32(first);
    EXPECT_EQ(first, 0xabababab);
    // Cuts the file under the open cacher, which was opened on 1000 bytes. The range still admits
    // the later read, so the failure comes from reading the file.
    EXPECT_EQ(truncate(path.c_str(), 10), 0);
    // Goes from 4 to 404, into block 1, which has not been read yet and no longer exists on disk.
    reader.Skip(400);
    uint32_t value = 0x12345678;
    reader.Read32(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.HasError());
    reader.End();
}

TEST(ResourceImage, LoadsWholeFileAndReportsMissingFile)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    TemporaryFolder folder;
    const std::string path = folder.Write("data", bytes.data(), bytes.size());
    ResourceImage image;
    EXPECT_TRUE(image.Load(core::string(path.c_str())));
    ASSERT_EQ(image.GetSize(), 5u);
    EXPECT_EQ(memcmp(image.GetBuffer(), bytes.data(), 5), 0);

    // Capturing starts after the successful load, so the count below belongs to the missing file
    // alone.
    LogCapture console;
    ResourceImage missing;
    EXPECT_FALSE(missing.Load(core::string("/nonexistent/zelko/resource")));
    EXPECT_EQ(console.CountLines("Resource image couldn't be loaded completely"), 1);
}
