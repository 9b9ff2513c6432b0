#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Logging/Tests/ConsoleCapture.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

// Arrays of records are copied as one block only when a record's stored bytes are its memory
// bytes; every other record layout must still give exactly the field-by-field form.
namespace
{
// Stored as memory: four-byte fields in memory order, no padding.
struct PlainRecord
{
    static const char* GetTypeString() { return "PlainRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
    }
    int32_t a;
    float b;
    uint32_t c;
};

// Stored as memory through a nested plain value.
struct NestedRecord
{
    static const char* GetTypeString() { return "NestedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(inner, "inner");
        t.Transfer(d, "d");
    }
    PlainRecord inner;
    int32_t d;
};

// Fields transferred in another order than they lie in memory.
struct SwappedRecord
{
    static const char* GetTypeString() { return "SwappedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(b, "b");
        t.Transfer(a, "a");
    }
    int32_t a;
    int32_t b;
};

// Padding in memory that the stored form leaves out (the 64-bit field is aligned to 8).
struct NestedPaddedRecord
{
    static const char* GetTypeString() { return "NestedPaddedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(inner, "inner");
        t.Transfer(d, "d");
    }
    PlainRecord inner;
    int64_t d;
};

// Padding in memory that the stored form leaves out.
struct PaddedRecord
{
    static const char* GetTypeString() { return "PaddedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(flag, "flag");
        t.Transfer(value, "value");
    }
    uint8_t flag;
    int32_t value;
};

// Memory without padding, but the stored form pads after the byte.
struct AlignedRecord
{
    static const char* GetTypeString() { return "AlignedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(b0, "b0");
        t.Align();
        t.Transfer(b1, "b1");
        t.Transfer(b2, "b2");
        t.Transfer(b3, "b3");
    }
    uint8_t b0, b1, b2, b3;
};

// A field stored in a form of its own: the reference is a file pair.
struct ReferenceRecord
{
    static const char* GetTypeString() { return "ReferenceRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(ref, "ref");
    }
    PPtr<TestRecord> ref;
};

// A field left out of the stored form.
struct PartialRecord
{
    static const char* GetTypeString() { return "PartialRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(kept, "kept");
    }
    int32_t kept;
    int32_t cache;
};

// Reading adjusts a value after it has been read.
struct AdjustedRecord
{
    static const char* GetTypeString() { return "AdjustedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(value, "value");
        if constexpr (T::kIsReading)
            value += 1;
    }
    int32_t value;
};

template<class Record>
dynamic_array<Record> MakeRecords(size_t count)
{
    dynamic_array<Record> records(kMemTempAlloc);
    records.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Distinct bytes everywhere, so that a misplaced byte shows.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&records[i]);
        for (size_t k = 0; k < sizeof(Record); ++k)
            bytes[k] = uint8_t(i * 31 + k * 7 + 1);
    }
    if constexpr (std::is_same_v<Record, PaddedRecord>)
        for (Record& r : records)
            r.flag &= 0x7f;
    if constexpr (std::is_same_v<Record, PartialRecord>)
        for (Record& r : records)
            r.cache = 0;
    if constexpr (std::is_same_v<Record, ReferenceRecord>)
        for (size_t i = 0; i < count; ++i)
            records[i].ref.SetInstanceID(int32_t(i * 2 + 2));
    return records;
}

// The stored form built field by field, as the transfer contract defines it.
template<class Record>
std::vector<uint8_t> FieldByFieldImage(const dynamic_array<Record>& records)
{
    ByteImage image;
    image.Add(int32_t(records.size()));
    for (const Record& r : records)
    {
        if constexpr (std::is_same_v<Record, PlainRecord>)
            image.Add(r.a).Add(r.b).Add(r.c);
        else if constexpr (std::is_same_v<Record, NestedRecord> || std::is_same_v<Record, NestedPaddedRecord>)
            image.Add(r.inner.a).Add(r.inner.b).Add(r.inner.c).Add(r.d);
        else if constexpr (std::is_same_v<Record, SwappedRecord>)
            image.Add(r.b).Add(r.a);
        else if constexpr (std::is_same_v<Record, PaddedRecord>)
            image.Add(r.flag).Add(r.value);
        else if constexpr (std::is_same_v<Record, AlignedRecord>)
            image.Add(r.b0).Align().Add(r.b1).Add(r.b2).Add(r.b3);
        else if constexpr (std::is_same_v<Record, ReferenceRecord>)
            image.Add(int32_t(r.ref.GetInstanceID())).Add(int64_t(0));
        else if constexpr (std::is_same_v<Record, PartialRecord>)
            image.Add(r.kept);
        else
            image.Add(r.value);
    }
    return image.bytes;
}

template<class Record>
void ExpectFieldByFieldForm(size_t count)
{
    SCOPED_TRACE(testing::Message() << Record::GetTypeString() << " x " << count);
    dynamic_array<Record> records = MakeRecords<Record>(count);
    const std::vector<uint8_t> expected = FieldByFieldImage(records);
    EXPECT_EQ(WriteBinary(records), expected);

    dynamic_array<Record> read(kMemTempAlloc);
    EXPECT_EQ(BinaryReadBytes(read, expected), expected.size());
    ASSERT_EQ(read.size(), count);
    // Each element must hold what reading its stored bytes alone, field by field, gives.
    for (size_t i = 0; i < count; ++i)
    {
        std::vector<uint8_t> single = FieldByFieldImage(dynamic_array<Record>(1, records[i], kMemTempAlloc));
        single.erase(single.begin(), single.begin() + 4);
        Record alone{};
        BinaryReadBytes(alone, single);
        EXPECT_EQ(FieldByFieldImage(dynamic_array<Record>(1, alone, kMemTempAlloc)), FieldByFieldImage(dynamic_array<Record>(1, read[i], kMemTempAlloc)))
            << "element " << i;
        if constexpr (std::is_same_v<Record, PartialRecord>)
        {
            EXPECT_EQ(read[i].cache, 0) << "element " << i;
        }
    }
}

// What the write and read probes say about one record.
template<class Record>
void ExpectProbes(bool storedAsMemory)
{
    SCOPED_TRACE(Record::GetTypeString());
    Record record = MakeRecords<Record>(1)[0];
    StoredLayoutProbe writeProbe(&record, sizeof(Record));
    BinaryWriteTransfer write;
    write.GetCache().BeginLayoutProbe(writeProbe);
    write.Transfer(record, "data");
    EXPECT_EQ(writeProbe.Matches(), storedAsMemory);

    StoredLayoutProbe readProbe(&record, sizeof(Record));
    BinaryReadTransfer read;
    read.GetCache().BeginLayoutProbe(readProbe);
    read.Transfer(record, "data");
    EXPECT_EQ(read.GetCache().EndLayoutProbe(), storedAsMemory);
}

// A byte in front puts every record of the array at an odd stream position.
struct OddHolder
{
    static const char* GetTypeString() { return "OddHolder"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(lead, "lead");
        t.Transfer(records, "records");
    }
    uint8_t lead = 0x5a;
    dynamic_array<PlainRecord> records{kMemTempAlloc};
};
}

TEST(StoredAsMemory, EveryRecordLayoutKeepsItsFieldByFieldForm)
{
    // Below, at and above the length from which the block copy is considered, and across blocks.
    for (size_t count : {size_t(3), size_t(8), size_t(200)})
    {
        ExpectFieldByFieldForm<PlainRecord>(count);
        ExpectFieldByFieldForm<NestedRecord>(count);
        ExpectFieldByFieldForm<NestedPaddedRecord>(count);
        ExpectFieldByFieldForm<SwappedRecord>(count);
        ExpectFieldByFieldForm<PaddedRecord>(count);
        ExpectFieldByFieldForm<AlignedRecord>(count);
        ExpectFieldByFieldForm<ReferenceRecord>(count);
        ExpectFieldByFieldForm<PartialRecord>(count);
        ExpectFieldByFieldForm<AdjustedRecord>(count);
    }
}

TEST(StoredAsMemory, ProbesTellPlainRecordsFromTheOthers)
{
    ExpectProbes<PlainRecord>(true);
    ExpectProbes<NestedRecord>(true);
    ExpectProbes<NestedPaddedRecord>(false);
    ExpectProbes<SwappedRecord>(false);
    ExpectProbes<PaddedRecord>(false);
    ExpectProbes<AlignedRecord>(false);
    ExpectProbes<ReferenceRecord>(false);
    ExpectProbes<PartialRecord>(false);
}

TEST(StoredAsMemory, PlainRecordsAfterAnOddOffsetRoundTripAcrossBlocks)
{
    OddHolder holder;
    holder.records = MakeRecords<PlainRecord>(1000);
    const std::vector<uint8_t> bytes = WriteBinary(holder);
    ASSERT_EQ(bytes.size(), 1u + 4u + 1000u * sizeof(PlainRecord));
    EXPECT_EQ(memcmp(bytes.data() + 5, holder.records.data(), 1000 * sizeof(PlainRecord)), 0);

    OddHolder read;
    read.lead = 0;
    EXPECT_EQ(BinaryReadBytes(read, bytes), bytes.size());
    EXPECT_EQ(read.lead, 0x5a);
    ASSERT_EQ(read.records.size(), 1000u);
    EXPECT_EQ(memcmp(read.records.data(), holder.records.data(), 1000 * sizeof(PlainRecord)), 0);
}

TEST(StoredAsMemory, ArrayCutShortByTheRangeReadsAsFieldByField)
{
    dynamic_array<PlainRecord> records = MakeRecords<PlainRecord>(20);
    std::vector<uint8_t> bytes = WriteBinary(records);
    // The range ends in the middle of the 15th record: the records before it are read, the rest
    // zero-filled, and the damage is reported.
    const size_t cut = 4 + 14 * sizeof(PlainRecord) + 5;
    bytes.resize(cut);
    ConsoleCapture console;
    dynamic_array<PlainRecord> read(kMemTempAlloc);
    BinaryReadBytes(read, bytes);
    ASSERT_EQ(read.size(), 20u);
    EXPECT_EQ(memcmp(read.data(), records.data(), 14 * sizeof(PlainRecord)), 0);
    EXPECT_EQ(read[14].a, records[14].a);
    EXPECT_EQ(read[19].a, 0);
    EXPECT_EQ(read[19].c, 0u);
    EXPECT_GE(CountLogLines(console, "is corrupted!"), 1);
}
