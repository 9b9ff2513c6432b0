#pragma once
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialization/DeclareSerialize.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// A nested value with a version and a fixed-size body.
struct TestPoint
{
    DECLARE_SERIALIZE(TestPoint)
    float x = 0;
    float y = 0;
    bool operator==(const TestPoint& o) const { return x == o.x && y == o.y; }
};

// A stored class with the field kinds engine classes use.
struct TestRecord
{
    DECLARE_SERIALIZE(TestRecord)
    int32_t m_Int = 0;
    float m_Float = 0;
    bool m_Bool = false;
    uint8_t m_Byte = 0;
    core::string m_Name;
    dynamic_array<int32_t> m_Values;
    std::vector<core::string> m_Names;
    PPtr<TestRecord> m_Ref;
    dynamic_array<TestPoint> m_Points;
    int64_t m_Long = 0;
    double m_Double = 0;
};

// Little-endian byte image built by hand, for comparing with what a transfer writes.
struct ByteImage
{
    std::vector<uint8_t> bytes;
    template<class T>
    ByteImage& Add(T v)
    {
        uint8_t b[sizeof(T)];
        memcpy(b, &v, sizeof(T));
        bytes.insert(bytes.end(), b, b + sizeof(T));
        return *this;
    }
    ByteImage& AddString(const char* s)
    {
        Add(int32_t(strlen(s)));
        bytes.insert(bytes.end(), s, s + strlen(s));
        return *this;
    }
    ByteImage& Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
};

// The bytes of a finished memory stream.
std::vector<uint8_t> StreamBytes(BlockMemoryCacheWriter& writer);
// Writes value with the binary write transfer into writer; returns the written size.
uint64_t WriteTestRecord(TestRecord& value, BlockMemoryCacheWriter& writer, uint32_t flags = 0);
// Reads value back from the first size bytes of writer; returns the end position.
uint64_t ReadTestRecord(TestRecord& value, BlockMemoryCacheWriter& writer, uint64_t size, uint32_t flags = 0);
TestRecord MakeTestRecord();

class TypeTree;
// A tree in the stored blob form.
std::vector<uint8_t> TypeTreeToBlob(const TypeTree& tree);


#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

// The bytes of a value written with the binary write transfer.
template<class T>
std::vector<uint8_t> WriteBinary(T& value, uint32_t flags = 0)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(flags);
    transfer.GetCache().Init(sink);
    transfer.Transfer(value, "Base");
    transfer.GetCache().End();
    return StreamBytes(sink);
}

// The type tree of a value, as the serialized-file reader generates it.
template<class T>
void GenerateTestTypeTree(T& value, TypeTree& tree)
{
    tree = TypeTree();
    TypeTreeTransfer transfer(0, tree, &value, int32_t(sizeof(T)));
    transfer.Transfer(value, "Base");
}

// Reads value with the tolerant reader from bytes described by the stored tree; returns the end.
// The bytes as a reader of 256-byte blocks, padded so that every block window exists.
struct TestBlockReader
{
    std::vector<uint8_t> padded;
    std::vector<uint8_t*> blocks;
    MemoryCacherReadBlocks reader;

    explicit TestBlockReader(const std::vector<uint8_t>& bytes)
        : padded(Padded(bytes)), blocks(BlockStarts(padded)), reader(blocks.data(), int32_t(bytes.size()), 256) {}

private:
    static std::vector<uint8_t> Padded(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> result(bytes);
        result.resize((bytes.size() + 255) / 256 * 256 + 256);
        return result;
    }
    static std::vector<uint8_t*> BlockStarts(std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t*> result;
        for (size_t i = 0; i < bytes.size(); i += 256)
            result.push_back(bytes.data() + i);
        return result;
    }
};

// userData: the context the read records take from their transfer (an allocator, for blobs).
template<class T>
uint64_t SafeReadBytes(T& value, const std::vector<uint8_t>& bytes, const TypeTree& stored, uint32_t flags = 0, void* userData = nullptr)
{
    TestBlockReader source(bytes);
    SafeReadTransfer transfer;
    transfer.SetUserData(userData);
    transfer.Prepare(stored.Root(), 0, flags, kMemTempAlloc).Init(source.reader, 0, bytes.size());
    transfer.Transfer(value, "Base");
    return transfer.GetCache().End();
}

// Reads value with the binary read transfer from bytes; returns the end.
template<class T>
uint64_t BinaryReadBytes(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0, void* userData = nullptr)
{
    TestBlockReader source(bytes);
    BinaryReadTransfer transfer(flags);
    transfer.SetUserData(userData);
    transfer.GetCache().Init(source.reader, 0, bytes.size());
    transfer.Transfer(value, "Base");
    return transfer.GetCache().End();
}
