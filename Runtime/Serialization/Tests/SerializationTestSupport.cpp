/*
 * Defines the field lists of the two sample types and the helpers that push them through the
 * binary transfers and back. WriteTestRecord fills a block writer, ReadTestRecord reads the same
 * blocks through a MemoryCacherReadBlocks, and StreamBytes flattens them for byte comparison. A
 * write has to reach End on its cache before the length or the blocks are used.
 */
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

template<class TransferFunction>
void TestPoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}
INSTANTIATE_SERIALIZE(TestPoint)
INSTANTIATE_SERIALIZE_JSON(TestPoint)

template<class TransferFunction>
void TestRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Bool, "m_Bool");
    transfer.Transfer(m_Byte, "m_Byte", kMetaBit8);
    // Four, four, one and one bytes come to 10, so this pads to 12 and m_Name starts on a 4-byte
    // boundary.
    transfer.Align();
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Names, "m_Names");
    transfer.Transfer(m_Ref, "m_Ref");
    transfer.Transfer(m_Points, "m_Points");
    transfer.Transfer(m_Long, "m_Long", kMetaBit24);
    transfer.Transfer(m_Double, "m_Double");
}
INSTANTIATE_SERIALIZE(TestRecord)

std::vector<uint8_t> StreamBytes(BlockMemoryCacheWriter& writer)
{
    std::vector<uint8_t> out(size_t(writer.GetFileLength()));
    // The reader takes a 32-bit length, so the stream has to stay below 2 GiB.
    MemoryCacherReadBlocks reader(writer.GetBlocks(), int32_t(writer.GetFileLength()), writer.GetBlockSize());
    ReadCacheRange(reader, out.data(), 0, out.size());
    return out;
}

uint64_t WriteTestRecord(TestRecord& value, BlockMemoryCacheWriter& writer, uint32_t flags)
{
    BinaryWriteTransfer transfer(flags);
    transfer.GetCache().Init(writer);
    transfer.Transfer(value, "Base");
    transfer.GetCache().End();
    return writer.GetFileLength();
}

uint64_t ReadTestRecord(TestRecord& value, BlockMemoryCacheWriter& writer, uint64_t size, uint32_t flags)
{
    MemoryCacherReadBlocks reader(writer.GetBlocks(), int32_t(writer.GetFileLength()), writer.GetBlockSize());
    BinaryReadTransfer transfer(flags);
    // The reader spans the whole stream while the cache window ends at size, so a caller can offer
    // fewer bytes than were written.
    transfer.GetCache().Init(reader, 0, size);
    transfer.Transfer(value, "Base");
    return transfer.GetCache().End();
}

TestRecord MakeTestRecord()
{
    TestRecord r;
    r.m_Int = -7;
    r.m_Float = 2.5f;
    r.m_Bool = true;
    r.m_Byte = 3;
    // Five characters leave the stream off a 4-byte boundary, which gives the Align after m_Name
    // something to pad.
    r.m_Name = "abcde";
    r.m_Values.push_back(1);
    r.m_Values.push_back(2);
    r.m_Names.push_back(core::string("x"));
    r.m_Names.push_back(core::string("yz"));
    r.m_Ref.SetInstanceID(42);
    r.m_Points.push_back(TestPoint{1.f, 2.f});
    // Eight different bytes, so a swapped or shifted word shows in a comparison.
    r.m_Long = 0x0123456789abcdefLL;
    r.m_Double = 0.1;
    return r;
}

std::vector<uint8_t> TypeTreeToBlob(const TypeTree& tree)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    tree.WriteBlob(blob, false);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}
