#include <gtest/gtest.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/SafeReadConverterTable.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// What a damaged stream may yield: nothing larger than the stream itself.
void ExpectBounded(const TestRecord& r, size_t streamSize)
{
    EXPECT_LE(r.m_Name.size(), streamSize);
    EXPECT_LE(r.m_Values.size() * 4, streamSize);
    EXPECT_LE(r.m_Names.size() * 4, streamSize);
    EXPECT_LE(r.m_Points.size() * 8, streamSize);
}

// Reads a record tolerantly over the stored tree from [0, size) of the reader.
TestRecord SafeReadRecord(const TypeTree& stored, MemoryCacherReadBlocks& reader, size_t size)
{
    TestRecord record;
    SafeReadTransfer safe;
    safe.Prepare(stored.Root(), 0, 0, kMemTempAlloc).Init(reader, 0, size);
    safe.Transfer(record, "Base");
    safe.GetCache().End();
    return record;
}

template<class Read>
void ReadFromExactBuffer(const std::vector<uint8_t>& bytes, Read read)
{
    // Blocks hold exactly the stream, so a read past it would touch memory outside the buffer.
    std::vector<uint8_t*> blocks;
    std::vector<std::vector<uint8_t>> storage;
    for (size_t at = 0; at < bytes.size(); at += 256)
        storage.emplace_back(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 256));
    for (std::vector<uint8_t>& block : storage)
        blocks.push_back(block.data());
    MemoryCacherReadBlocks reader(blocks.data(), int32_t(bytes.size()), 256);
    read(reader);
}
}

// Every byte of a stored record, and every byte of its stored tree, replaced in turn by values
// that make counts, lengths, sizes and offsets huge or negative: reading never fails hard.
TEST(DamagedStream, EveryDamagedByteIsReadSafely)
{
    InitCleanupRegistry::RunInitializers();
    SafeReadConverterTable::Build();
    TestRecord original = MakeTestRecord();
    const std::vector<uint8_t> bytes = WriteBinary(original);
    TypeTree tree;
    GenerateTestTypeTree(original, tree);
    const std::vector<uint8_t> blob = TypeTreeToBlob(tree);

    LogCapture console;
    const uint8_t values[] = {0xff, 0x80, 0x7f};
    for (uint8_t value : values)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] = value;
            ReadFromExactBuffer(damaged, [&](MemoryCacherReadBlocks& reader) {
                TestRecord copy;
                BinaryReadTransfer binary;
                binary.GetCache().Init(reader, 0, damaged.size());
                binary.Transfer(copy, "Base");
                binary.GetCache().End();
                ExpectBounded(copy, damaged.size());

                ExpectBounded(SafeReadRecord(tree, reader, damaged.size()), damaged.size());
            });
        }
        for (size_t i = 0; i < blob.size(); ++i)
        {
            std::vector<uint8_t> damaged = blob;
            damaged[i] = value;
            TypeTree stored;
            const uint8_t* p = damaged.data();
            if (!stored.ReadBlob(p, damaged.data() + damaged.size(), false))
                continue;
            ReadFromExactBuffer(bytes, [&](MemoryCacherReadBlocks& reader) {
                ExpectBounded(SafeReadRecord(stored, reader, bytes.size()), bytes.size());
            });
        }
    }
}
