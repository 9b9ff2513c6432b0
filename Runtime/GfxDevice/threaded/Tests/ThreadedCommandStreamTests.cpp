/*
 * These tests pin down the byte layout that the command writer and reader share, and the command
 * table that gives the ids and flags. Most write commands into a ThreadedStreamBuffer, check
 * offsets and raw storage, then read the same commands back through a GfxCommandReader. Writer and
 * reader run on one thread, so data has to be published before it is read from a ring. The offset
 * and the running total are checked separately, because after a wrap the offset starts again while
 * the total keeps growing.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"

namespace
{
// 8,388,608 bytes; the wrap tests below derive their start offsets from this size.
const uint32_t kRingSize = 0x800000;

// Bytes that differ from piece to piece, so that a piece read from the wrong place shows.
std::vector<uint8_t> Numbered(size_t size)
{
    // The low byte of i alone repeats every 256 bytes, which would make all 4,096-byte pieces
    // equal. The shifted term adds 13 per piece: byte 0 is 0 in the first piece, 13 in the second
    // and 26 in the third.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i + (i >> 12) * 13);
    return bytes;
}

// Moves both sides of a fresh ring to the given offset: the filler is written, published, read
// and handed back, so the whole ring is free again behind that offset.
void AdvanceRing(ThreadedStreamBuffer& ring, uint32_t offset)
{
    // The ASSERT macros return only from this helper, so a failure here is recorded but the
    // calling test goes on. Afterwards the written, published and read positions all stand at
    // offset, which is why later checks compare the published total with the start.
    std::vector<uint8_t> filler(offset, 0);
    ASSERT_TRUE(ring.WriteBytes(filler.data(), offset));
    ring.WriteSubmitData();
    ASSERT_NE(ring.ReadBytes(offset), nullptr);
    ring.ReadReleaseData();
}

// The base of the buffer, not the current read position: callers add absolute offsets to it, even
// after the ring has been advanced.
const uint8_t* Storage(const ThreadedStreamBuffer& stream)
{
    return static_cast<const uint8_t*>(stream.GetReadDataPointer());
}

uint32_t WordAt(const ThreadedStreamBuffer& stream, uint32_t offset)
{
    // Copied out instead of cast, so the offset needs no alignment.
    uint32_t value;
    memcpy(&value, Storage(stream) + offset, sizeof(value));
    return value;
}

// 4 + 16 + 4 + 4 bytes with no padding, so memcmp on two payloads compares nothing but their
// values.
struct ClearPayload
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearPayload) == 28, "the clear payload is one 28-byte cell");
}

// Strictly ascending ids rule out duplicates, and looking each one up must give back the very
// entry in the table, not a copy.
TEST(ThreadedCommandStream, TableHoldsEveryFixedIdOnceThenTheAdditionsInOneBlock)
{
    uint32_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(&count);
    const uint32_t unused[] = { 10049, 10125, 10133, 10134, 10135, 10136, 10137, 10138, 10139, 10140, 10146, 10147, 10148,
                                10149, 10150, 10151, 10152, 10153, 10154, 10155, 10186 };
    uint32_t fixed = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            EXPECT_LT(table[i - 1].id, table[i].id) << table[i].operation;
        }
        EXPECT_EQ(FindGfxCommand(table[i].id), &table[i]);
        // As the ids ascend, every fixed one has been counted before the first addition is
        // reached. From there i - fixed runs 0, 1, 2 and so on, which is the distance from
        // kGfxCmdFirstAddition.
        if (table[i].id <= 10208)
        {
            ++fixed;
        }
        else
        {
            EXPECT_EQ(table[i].id, kGfxCmdFirstAddition + (i - fixed)) << "additions are numbered without gaps";
        }
    }
    // The fixed range 10001 to 10208 spans 208 ids; less the 21 unused ones, 187 entries remain.
    EXPECT_EQ(fixed, 208u - sizeof(unused) / sizeof(unused[0]));
    EXPECT_EQ(table[0].id, 10001u);
    // The end marker is one past the last addition, so adding a command means moving it as well.
    EXPECT_EQ(table[count - 1].id + 1, static_cast<uint32_t>(kGfxCmdEndOfAdditions));
    for (uint32_t id : unused)
        EXPECT_EQ(FindGfxCommand(id), nullptr) << id;
    EXPECT_EQ(FindGfxCommand(10000), nullptr);
    EXPECT_EQ(FindGfxCommand(kGfxCmdEndOfAdditions), nullptr);
}

// One sample per flag combination in use here. The commands that wait also publish, since the
// worker cannot finish a command it has not been shown.
TEST(ThreadedCommandStream, TableFlagsFollowHowEachCommandIsSent)
{
    struct Case
    {
        uint32_t id;
        uint32_t flags;
    };
    const Case cases[] = {
        { kGfxCmd_InvalidateState, 0 },
        { kGfxCmd_Clear, kGfxCmdPublishes },
        { kGfxCmd_SetStencilState, 0 },
        { kGfxCmd_FinishRendering, kGfxCmdPublishes | kGfxCmdWaits },
        { kGfxCmd_WorkerShutdown, kGfxCmdPublishes | kGfxCmdWaits },
        { kGfxCmd_UpdateAsyncReadback, kGfxCmdPublishes | kGfxCmdWaits | kGfxCmdOnlyWhenWaiting },
        { kGfxCmd_HandleInvalidState, kGfxCmdReadOnly },
        { kGfxCmd_ExecuteAsyncJobs, kGfxCmdReadOnly },
        { kGfxCmd_EndOfStream, kGfxCmdReadOnly },
        { kGfxCmd_CreateGpuProgramWakeUp, kGfxCmdPublishes | kGfxCmdWaits },
        { kGfxCmd_ExecuteRetainedOpB, 0 },
        { kGfxCmd_SetShadersFromSheets, 0 },
    };
    for (const Case& c : cases)
    {
        const GfxCommandInfo* info = FindGfxCommand(c.id);
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_EQ(info->flags, c.flags) << info->operation;
    }
    // The literal id and the name are checked together; the operation text has no kGfxCmd_ prefix.
    EXPECT_STREQ(FindGfxCommand(10014)->operation, "SetStencilState");
}

TEST(ThreadedCommandStream, AlignedAddressLaysOutAsTheWorkedExamples)
{
    // The id at 96 leaves 4 bytes of padding before the record address; at 100 none. Both next
    // commands start at 116.
    const uint32_t starts[] = { 96, 100 };
    for (uint32_t start : starts)
    {
        SCOPED_TRACE(start);
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemGfxThread);
        AdvanceRing(ring, start);
        GfxCommandWriter writer(ring);
        // A bit pattern that is only stored and compared, never dereferenced; its eight different
        // bytes expose a truncated or shifted address.
        const void* record = reinterpret_cast<const void*>(uintptr_t(0x1122334455667788ull));
        writer.WriteCommand(kGfxCmd_SetStencilState);
        writer.WritePointer(record);
        writer.Write<int32_t>(7);
        writer.EndCommand(kGfxCmd_SetStencilState);
        // From 96: id 96 to 99, padding to 103, address 104 to 111, integer 112 to 115. From 100
        // the id ends at 103 and the address follows at once.
        EXPECT_EQ(ring.GetWriteOffset(), 116u);
        EXPECT_EQ(WordAt(ring, start), 10014u);
        uint64_t address;
        memcpy(&address, Storage(ring) + 104, sizeof(address));
        EXPECT_EQ(address, 0x1122334455667788ull);
        EXPECT_EQ(WordAt(ring, 112), 7u);
        EXPECT_EQ(ring.GetPublishedWriteTotal(), start) << "a state command waits for the next publication";

        writer.Publish();
        GfxCommandReader reader(ring);
        EXPECT_EQ(reader.ReadCommand(), 10014u);
        EXPECT_EQ(reader.ReadPointer(), record);
        EXPECT_EQ(reader.Read<int32_t>(), 7);
        // The reader has to skip the same padding as the writer; otherwise it would stop at
        // another offset and take the next id from the wrong place.
        EXPECT_EQ(ring.GetReadOffset(), 116u);
    }
}

TEST(ThreadedCommandStream, CellPastTheRingEndWrapsOnBothSides)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemGfxThread);
    // 16 bytes before the end: the id takes 4, and the 12 left cannot hold the 28-byte payload.
    AdvanceRing(ring, 8388592);
    GfxCommandWriter writer(ring);
    const ClearPayload payload = { 7, { 0.25f, 0.5f, 0.75f, 1.0f }, 1.0f, 3 };
    writer.WriteCommand(kGfxCmd_Clear);
    EXPECT_EQ(ring.GetWriteOffset(), 8388596u);
    writer.Write(payload);
    writer.EndCommand(kGfxCmd_Clear);
    EXPECT_EQ(ring.GetWriteOffset(), 28u) << "the payload moved to 0 and the 12-byte tail was skipped";
    // The skipped tail counts towards the total: 8,388,592 + 4 + 12 + 28 is the ring size plus 28.
    EXPECT_EQ(ring.GetWriteTotal(), kRingSize + 28u);
    EXPECT_EQ(ring.GetPublishedWriteTotal(), kRingSize + 28u);
    EXPECT_EQ(memcmp(Storage(ring), &payload, sizeof(payload)), 0);

    GfxCommandReader reader(ring);
    EXPECT_EQ(reader.ReadCommand(), 10003u);
    const ClearPayload read = reader.Read<ClearPayload>();
    EXPECT_EQ(memcmp(&read, &payload, sizeof(payload)), 0);
    EXPECT_EQ(ring.GetReadOffset(), 28u);

    // A cell that ends exactly at the ring's end stays where it is.
    ThreadedStreamBuffer exact(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemGfxThread);
    // The id takes 4 of the last 32 bytes and the payload exactly the other 28, so the fit check
    // has to include the end itself.
    AdvanceRing(exact, kRingSize - 32);
    GfxCommandWriter exactWriter(exact);
    exactWriter.WriteCommand(kGfxCmd_Clear);
    exactWriter.Write(payload);
    EXPECT_EQ(exact.GetWriteTotal(), kRingSize);
}

TEST(ThreadedCommandStream, BoolTakesOneCellAndValuesReadBackInOrder)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter writer(stream);
    writer.WriteCommand(kGfxCmd_SetUserBackfaceMode);
    writer.WriteBool(true);
    // The id fills bytes 0 to 3 and the bool the whole cell 4 to 7, with its value in the first
    // byte, so the next id stays on a 4-byte boundary.
    EXPECT_EQ(stream.GetWriteOffset(), 8u);
    EXPECT_EQ(Storage(stream)[4], 1);
    writer.WriteCommand(kGfxCmd_SetTextureName);
    writer.Write<uint32_t>(42);
    writer.WriteString("Lightmap");
    const int32_t ranges[3] = { 1, -2, 3 };
    writer.WriteCommand(kGfxCmd_SetViewport);
    writer.WriteArray(ranges, 3, true);
    writer.Publish();

    GfxCommandReader reader(stream);
    // The reads use literal ids, so renumbering a command fails here even if writer and reader
    // still agree.
    EXPECT_EQ(reader.ReadCommand(), 10004u);
    EXPECT_TRUE(reader.ReadBool());
    EXPECT_EQ(reader.ReadCommand(), 10199u);
    EXPECT_EQ(reader.Read<uint32_t>(), 42u);
    EXPECT_STREQ(reader.ReadString(), "Lightmap");
    EXPECT_EQ(reader.ReadCommand(), 10027u);
    int32_t read[3] = {};
    // The count and the last argument repeat those of the write.
    reader.ReadArray(read, 3, true);
    EXPECT_EQ(memcmp(read, ranges, sizeof(ranges)), 0);
    EXPECT_EQ(stream.GetReadOffset(), stream.GetWriteOffset());
}

TEST(ThreadedCommandStream, LargeBlockStreamsInPiecesInTheRingAndInlineWhenRecorded)
{
    // 1,024 pieces of 4,096 bytes and one of 4.
    const uint32_t size = 4 * 1024 * 1024 + 4;
    const std::vector<uint8_t> data = Numbered(size);

    // Started 6,000 bytes before the ring's end, the second 4,096-byte piece no longer fits and
    // starts at 0: the rest lands behind it in pieces, the last of 4 bytes.
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemGfxThread);
    const uint32_t start = kRingSize - 6000;
    AdvanceRing(ring, start);
    GfxCommandWriter writer(ring);
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    // Nothing is read until the whole block is written, so it has to fit in the free ring: the
    // 6,000 bytes up to the end plus 4,190,212 from 0, about half of it.
    writer.WriteDataBlock(data.data(), size, false);
    EXPECT_EQ(WordAt(ring, start + 4), size) << "the streamed form leads with its length";
    // Id, length and first piece use 4,104 of the 6,000 bytes. The 1,896 left are skipped, and
    // everything but the first piece lies from 0 on.
    EXPECT_EQ(ring.GetWriteOffset(), size - kGfxCommandStreamPiece);
    EXPECT_EQ(ring.GetPublishedWriteTotal(), ring.GetWriteTotal());
    EXPECT_EQ(memcmp(Storage(ring) + start + 8, data.data(), kGfxCommandStreamPiece), 0);
    EXPECT_EQ(memcmp(Storage(ring), data.data() + kGfxCommandStreamPiece, size - kGfxCommandStreamPiece), 0);

    GfxCommandReader reader(ring);
    EXPECT_EQ(reader.ReadCommand(), 10081u);
    const void* read = reader.ReadDataBlock(size, false);
    ASSERT_NE(read, nullptr);
    // The pieces lie apart in the ring, yet the reader returns one contiguous block, so this
    // pointer cannot point into the ring itself.
    EXPECT_EQ(memcmp(read, data.data(), size), 0);
    EXPECT_EQ(ring.GetReadOffset(), ring.GetWriteOffset());

    // A recording stream has no inline limit: no length, the bytes right after the id.
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter recorder(recording);
    recorder.WriteCommand(kGfxCmd_UploadTexture2D);
    recorder.WriteDataBlock(data.data(), size, false);
    EXPECT_EQ(recording.GetWriteOffset(), 4 + size);
    EXPECT_EQ(memcmp(Storage(recording) + 4, data.data(), size), 0);
    GfxCommandReader recordedReader(recording);
    EXPECT_EQ(recordedReader.ReadCommand(), 10081u);
    // No length is stored in this form, so the size passed here has to equal the one written.
    const void* inlineRead = recordedReader.ReadDataBlock(size, false);
    ASSERT_NE(inlineRead, nullptr);
    EXPECT_EQ(memcmp(inlineRead, data.data(), size), 0);
}

TEST(ThreadedCommandStream, DataBlockFormsPublishAndStateCommandsWaitForTheNextPublication)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemGfxThread);
    GfxCommandWriter writer(ring);
    const int32_t rect[4] = { 0, 0, 640, 480 };
    writer.WriteCommand(kGfxCmd_SetViewport);
    writer.WriteArray(rect, 4);
    writer.EndCommand(kGfxCmd_SetViewport);
    writer.WriteCommand(kGfxCmd_DisableScissor);
    writer.EndCommand(kGfxCmd_DisableScissor);
    EXPECT_EQ(ring.GetPublishedWriteTotal(), 0u);

    // A block of no bytes writes nothing and still publishes what came before.
    writer.WriteCommand(kGfxCmd_UploadTextureSubData2D);
    // Taken after the id is written, so the published total below has to cover this command's id
    // too, without an EndCommand.
    const uint32_t before = ring.GetWriteTotal();
    writer.WriteDataBlock(nullptr, 0, false);
    EXPECT_EQ(ring.GetWriteTotal(), before);
    EXPECT_EQ(ring.GetPublishedWriteTotal(), before);

    // By address: the caller's pointer, aligned, and published.
    const uint8_t kept[16] = { 1, 2, 3 };
    writer.WriteCommand(kGfxCmd_UploadTexture3D);
    writer.WriteDataBlock(kept, sizeof(kept), true);
    // The 8-byte address is the last thing written, so its alignment leaves the total on a
    // multiple of 8.
    EXPECT_EQ(ring.GetWriteTotal() % 8, 0u);
    EXPECT_EQ(ring.GetPublishedWriteTotal(), ring.GetWriteTotal());

    writer.WriteCommand(kGfxCmd_Clear);
    writer.Write(ClearPayload{});
    writer.EndCommand(kGfxCmd_Clear);
    EXPECT_EQ(ring.GetPublishedWriteTotal(), ring.GetWriteTotal()) << "a publishing command shows all before it";

    GfxCommandReader reader(ring);
    EXPECT_EQ(reader.ReadCommand(), 10027u);
    int32_t read[4];
    reader.ReadArray(read, 4);
    EXPECT_EQ(read[2], 640);
    EXPECT_EQ(reader.ReadCommand(), 10031u);
    EXPECT_EQ(reader.ReadCommand(), 10082u);
    // An empty block reads back as a non-null pointer, so null does not stand for a size of zero.
    EXPECT_NE(reader.ReadDataBlock(0, false), nullptr);
    EXPECT_EQ(reader.ReadCommand(), 10084u);
    // The same pointer comes back, not a copy: memory sent by address has to stay valid until the
    // reader has used it.
    EXPECT_EQ(reader.ReadDataBlock(sizeof(kept), true), kept);
    EXPECT_EQ(reader.ReadCommand(), 10003u);
}
