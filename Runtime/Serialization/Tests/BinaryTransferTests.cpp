/*
 * Checks binary transfers against exact stored bytes as well as by reading back what was written.
 * Expected streams are put together by hand, while written ones go through a
 * BlockMemoryCacheWriter whose blocks a MemoryCacherReadBlocks can then serve to a reader. Each
 * transfer's cache needs Init before the first field and End after the last, and the sink is read
 * only after End.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// The stream expected for MakeTestRecord's values, field by field in transfer order.
ByteImage TestRecordImage()
{
    ByteImage image;
    // The bool and the byte stand next to each other and are padded together, not one by one.
    image.Add(int32_t(-7)).Add(2.5f).Add(uint8_t(1)).Add(uint8_t(3)).Align();
    image.AddString("abcde").Align();
    image.Add(int32_t(2)).Add(int32_t(1)).Add(int32_t(2));
    // Strings inside an array are each padded on their own, so the second one starts aligned.
    image.Add(int32_t(2)).AddString("x").Align().AddString("yz").Align();
    // The reference with instance ID 42 is stored as a 32-bit 42 followed by a 64-bit 0.
    image.Add(int32_t(42)).Add(int64_t(0));
    image.Add(int32_t(1)).Add(1.f).Add(2.f);
    image.Add(int64_t(0x0123456789abcdefLL)).Add(0.1);
    return image;
}


// Runs body between Init and End on a fresh sink and returns the finished stream, so a test needs
// to name only the fields it writes.
template<class Body>
std::vector<uint8_t> WriteWith(Body body)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCache().Init(sink);
    body(transfer);
    transfer.GetCache().End();
    return StreamBytes(sink);
}
}

TEST(BinaryTransfer, TestRecordRoundTripsByteExactly)
{
    TestRecord original = MakeTestRecord();
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    const uint64_t size = WriteTestRecord(original, sink);
    // A round trip alone would miss a mistake that writer and reader share; the handmade image
    // catches it.
    EXPECT_EQ(StreamBytes(sink), TestRecordImage().bytes);

    TestRecord copy;
    // The returned end must equal the written size, which shows that the reader took the same
    // padding steps as the writer.
    EXPECT_EQ(ReadTestRecord(copy, sink, size), size);
    EXPECT_EQ(copy.m_Int, -7);
    EXPECT_EQ(copy.m_Float, 2.5f);
    EXPECT_TRUE(copy.m_Bool);
    EXPECT_EQ(copy.m_Byte, 3);
    EXPECT_STREQ(copy.m_Name.c_str(), "abcde");
    ASSERT_EQ(copy.m_Values.size(), 2u);
    EXPECT_EQ(copy.m_Values[1], 2);
    ASSERT_EQ(copy.m_Names.size(), 2u);
    EXPECT_STREQ(copy.m_Names[1].c_str(), "yz");
    EXPECT_EQ(copy.m_Ref.GetInstanceID(), 42);
    ASSERT_EQ(copy.m_Points.size(), 1u);
    EXPECT_EQ(copy.m_Points[0], (TestPoint{1.f, 2.f}));
    EXPECT_EQ(copy.m_Long, 0x0123456789abcdefLL);
    EXPECT_EQ(copy.m_Double, 0.1);

    BlockMemoryCacheWriter again(kMemTempAlloc);
    // Writing the copy again also covers the elements not compared one by one above.
    WriteTestRecord(copy, again);
    EXPECT_EQ(StreamBytes(again), StreamBytes(sink));
}

TEST(BinaryTransfer, ValueTypeForms)
{
    // Typeless data of size 0 right after a bool: size at 1-4, padding 5-7.
    std::vector<uint8_t> typeless = WriteWith([](BinaryWriteTransfer& t) {
        bool flag = true;
        int32_t size = 0;
        t.Transfer(flag, "flag");
        t.TransferTypelessSize(size, "data");
        // A null pointer will do here because no bytes are to be moved.
        t.TransferTypelessBytes(size, nullptr);
    });
    EXPECT_EQ(typeless, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));

    std::vector<uint8_t> emptyString = WriteWith([](BinaryWriteTransfer& t) {
        core::string s;
        t.Transfer(s, "s");
    });
    // Just the 32-bit length of 0; no characters, hence no padding.
    EXPECT_EQ(emptyString.size(), 4u);

    std::vector<uint8_t> info = WriteWith([](BinaryWriteTransfer& t) {
        StreamingInfo i;
        i.offset = 5;
        i.size = 6;
        i.path = "abc";
        t.TransferStreamingInfo(i);
    });
    // 4 + 4 for offset and size, 4 + 3 for the path and 1 of padding make 16 bytes.
    EXPECT_EQ(info, ByteImage().Add(uint32_t(5)).Add(uint32_t(6)).AddString("abc").Align().bytes);

    std::vector<uint8_t> resource = WriteWith([](BinaryWriteTransfer& t) {
        StreamedResource r;
        r.m_Source = "ab";
        r.m_Offset = 9;
        r.m_Size = 10;
        t.Transfer(r, "r");
    });
    // The source takes 4 + 2 bytes and is padded to 8, ahead of the two 64-bit numbers.
    EXPECT_EQ(resource, ByteImage().AddString("ab").Align().Add(uint64_t(9)).Add(uint64_t(10)).bytes);
}

TEST(BinaryTransfer, TypelessDataAfterBoolReadsBackToTheWrittenEnd)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.GetCache().Init(sink);
    bool flag = true;
    // Three bytes fill the stream exactly: flag at 0, size at 1 to 4, data at 5 to 7. The size is
    // unaligned, and a reader that aligned after the bool would miss it.
    int32_t size = 3;
    uint8_t bytes[3] = {7, 8, 9};
    write.Transfer(flag, "flag");
    write.TransferTypelessSize(size, "data");
    write.TransferTypelessBytes(size, bytes);
    write.GetCache().End();

    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), 256);
    BinaryReadTransfer read;
    read.GetCache().Init(reader, 0, sink.GetFileLength());
    bool flagBack = false;
    int32_t sizeBack = 0;
    uint8_t back[3] = {};
    read.Transfer(flagBack, "flag");
    read.TransferTypelessSize(sizeBack, "data");
    read.TransferTypelessBytes(sizeBack, back);
    EXPECT_EQ(read.GetCache().End(), sink.GetFileLength());
    EXPECT_EQ(sizeBack, 3);
    EXPECT_EQ(back[2], 9);
}

// Stored lengths and counts larger than the bytes left never allocate: the field stays as it was
// (containers end empty) and the damage is logged once.
TEST(BinaryTransfer, DamagedLengthsAndCountsAreBoundedByTheRange)
{
    struct Case
    {
        const char* what;
        int32_t storedLength;
    };
    const Case cases[] = {{"huge", 0x7fffffff}, {"negative", -5}, {"just too long", 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture console;
        // After the first length 8 bytes remain, so 9 is the smallest length that can't fit.
        std::vector<uint8_t> stream = ByteImage().Add(c.storedLength).Add(uint32_t(0x61616161)).Add(c.storedLength).bytes;
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        {
            BlockStreamWriter w;
            w.Init(sink);
            // Raw bytes bypass the write transfer, which would store a length matching its value.
            w.WriteBlocks(stream.data(), stream.size());
            w.End();
        }
        MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), 256);
        BinaryReadTransfer read;
        read.GetCache().Init(reader, 0, stream.size());
        core::string name("kept");
        read.Transfer(name, "m_Name");
        EXPECT_STREQ(name.c_str(), "kept");
        dynamic_array<int32_t> values;
        // Starts with an element so that an empty result proves the read cleared the array.
        values.push_back(1);
        read.Transfer(values, "m_Values");
        EXPECT_TRUE(values.empty());
        read.GetCache().End();
        EXPECT_EQ(console.CountLines("[Position out of bounds!]"), 1);
    }
}
