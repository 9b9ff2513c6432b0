// The stored form of meshes: what a mesh writes comes back through both readers with its
// channels, triangles, bounds and flags, and stored geometry that does not fit together loads as
// an empty mesh with one error instead of being read past or half kept.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
// Where the fields of MadeMesh's stored form sit: the name "M" (4-byte length, 1 byte, padding),
// one 48-byte submesh, four empty blend-shape arrays, empty bind poses and hashes, the root hash
// and the four flag bytes, the index format, three 16-bit indices with padding, then the vertex
// data (count, 14 channel records, byte count, the bytes).
constexpr size_t kSubMeshAt = 12;
constexpr size_t kFirstByteAt = kSubMeshAt;
constexpr size_t kIndexCountAt = kSubMeshAt + 4;
constexpr size_t kTopologyAt = kSubMeshAt + 8;
constexpr size_t kFlagsAt = kSubMeshAt + 48 + 16 + 8 + 4;
constexpr size_t kIndexFormatAt = kFlagsAt + 4;
constexpr size_t kIndexBytesAt = kIndexFormatAt + 4;
constexpr size_t kVertexCountAt = kIndexBytesAt + 4 + 8;
constexpr size_t kChannelCountAt = kVertexCountAt + 4;
constexpr size_t kPositionRecordAt = kChannelCountAt + 4;
constexpr size_t kNormalRecordAt = kPositionRecordAt + 4;
constexpr size_t kDataSizeAt = kPositionRecordAt + 14 * 4;
// Position, normal, colour and UV: 12 + 12 + 4 + 8 bytes a vertex.
constexpr int32_t kVertexBytes = 36;

// A triangle with every channel the mesh keeps, distinct values everywhere.
Mesh* MadeMesh()
{
    const Vector3f positions[] = {{0, 0, 0}, {2, 0, 0}, {0, 3, -1}};
    const Vector3f normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const ColorRGBA32 colors[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {1, 2, 3, 4}};
    const Vector2f uvs[] = {{0, 0}, {1, 0}, {0.25f, 0.75f}};
    const uint32_t triangle[] = {0, 1, 2};
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("M");
    SetMeshVertexData(*mesh, positions, colors, uvs, 3);
    EXPECT_TRUE(SetMeshNormals(*mesh, normals, 3));
    SetMeshTriangles(*mesh, 0, triangle, 3);
    mesh->SetLocalAABB(AABB(Vector3f(1, 1.5f, -0.5f), Vector3f(1, 1.5f, 0.5f)));
    return mesh;
}

void ExpectSameGeometry(const Mesh& loaded, const Mesh& source)
{
    EXPECT_STREQ(loaded.GetName(), source.GetName());
    ASSERT_EQ(loaded.GetVertexCount(), source.GetVertexCount());
    const dynamic_array<Vector3f> positions = MeshPositions(loaded), sourcePositions = MeshPositions(source);
    const dynamic_array<Vector3f> normals = MeshNormals(loaded), sourceNormals = MeshNormals(source);
    const dynamic_array<ColorRGBA32> colors = MeshColors(loaded), sourceColors = MeshColors(source);
    const dynamic_array<Vector2f> uvs = MeshUV0(loaded), sourceUVs = MeshUV0(source);
    ASSERT_EQ(normals.size(), sourceNormals.size());
    ASSERT_EQ(colors.size(), sourceColors.size());
    ASSERT_EQ(uvs.size(), sourceUVs.size());
    for (size_t v = 0; v < source.GetVertexCount(); ++v)
    {
        EXPECT_EQ(positions[v], sourcePositions[v]) << v;
        if (!sourceNormals.empty())
        {
            EXPECT_EQ(normals[v], sourceNormals[v]) << v;
        }
        if (!sourceColors.empty())
        {
            EXPECT_EQ(colors[v], sourceColors[v]) << v;
        }
        if (!sourceUVs.empty())
        {
            EXPECT_EQ(uvs[v], sourceUVs[v]) << v;
        }
    }
    ASSERT_EQ(loaded.GetSubMeshCount(), source.GetSubMeshCount());
    for (size_t s = 0; s < source.GetSubMeshCount(); ++s)
        EXPECT_EQ(MeshTriangles(loaded, s), MeshTriangles(source, s)) << "submesh " << s;
    EXPECT_EQ(loaded.GetLocalAABB().m_Center, source.GetLocalAABB().m_Center);
    EXPECT_EQ(loaded.GetLocalAABB().m_Extent, source.GetLocalAABB().m_Extent);
    EXPECT_EQ(loaded.GetChannelMask(), source.GetChannelMask());
}

// The stored form with its type tree, as a file of this build keeps it.
StoredData StoredFormOf(Mesh& mesh)
{
    StoredData stored;
    stored.bytes = WriteObjectBytes(mesh);
    SerializedFile::GenerateTypeTree(mesh, stored.tree, 0);
    return stored;
}

void ReadThroughTree(Mesh& mesh, const StoredData& stored, uint32_t flags = 0)
{
    std::vector<uint8_t> padded(stored.bytes);
    padded.resize(stored.bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(stored.bytes.size()), padded.size());
    SafeReadTransfer transfer;
    transfer.Prepare(stored.tree.Root(), 0, flags, kMemTempAlloc).Init(reader, 0, stored.bytes.size());
    ASSERT_NE(transfer.BeginTransfer("Base", "Mesh", nullptr, kMatchAnyType), kSafeReadNotStored);
    mesh.VirtualTransferSafeRead(transfer);
    transfer.EndTransfer();
    transfer.GetCache().End();
}

// A mesh filter as older data stored it, with the mesh under its former name.
struct FormerMeshFilter
{
    static const char* GetTypeString() { return "MeshFilter"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(mesh, "m_LodMesh");
    }
    PPtr<Mesh> mesh;
};

enum Reader
{
    kBinaryReader,
    kTreeReader
};

void ReadWith(Reader reader, Mesh& mesh, const StoredData& stored)
{
    if (reader == kBinaryReader)
        ReadObjectBytes(mesh, stored.bytes);
    else
        ReadThroughTree(mesh, stored);
}
}

TEST(MeshStoredForm, AWrittenMeshReadsBackWithItsChannelsTrianglesBoundsAndFlagsThroughBothReaders)
{
    Mesh* source = MadeMesh();
    source->SetIsReadable(false);
    source->SetKeepIndices(true);
    source->SetMeshUsageFlags(Mesh::kMeshUsageTriangleCollision);
    StoredData stored = StoredFormOf(*source);
    ASSERT_EQ(PeekInt32(stored.bytes, kVertexCountAt), 3) << "the field offsets of this test follow the stored layout";
    ASSERT_EQ(PeekInt32(stored.bytes, kChannelCountAt), 14) << "every channel record is written, present or not";
    ASSERT_EQ(PeekInt32(stored.bytes, kDataSizeAt), 3 * kVertexBytes);

    for (Reader reader : {kBinaryReader, kTreeReader})
    {
        SCOPED_TRACE(reader == kBinaryReader ? "binary reader" : "type-tree reader");
        Mesh* loaded = CreateObject<Mesh>();
        LogCapture log;
        ReadWith(reader, *loaded, stored);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        ExpectSameGeometry(*loaded, *source);
        EXPECT_FALSE(loaded->GetIsReadable());
        EXPECT_FALSE(loaded->GetKeepVertices());
        EXPECT_TRUE(loaded->GetKeepIndices());
        EXPECT_EQ(loaded->GetMeshUsageFlags(), uint32_t(Mesh::kMeshUsageTriangleCollision));
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes) << "the read form writes the same bytes again";
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

// Meshes whose indices do not fit in 16 bits keep every index; meshes of positions alone, of
// several submeshes and of none read back as they were.
TEST(MeshStoredForm, IndexWidthsSubmeshesAndMissingChannelsReadBack)
{
    std::vector<Vector3f> many(70000);
    for (size_t v = 0; v < many.size(); ++v)
        many[v] = Vector3f(float(v), float(v % 7), 0);
    const uint32_t wide[] = {0, 69999, 65536, 1, 2, 3};
    const uint32_t first[] = {0, 1, 2};
    const uint32_t second[] = {2, 1, 0, 0, 2, 1};

    Mesh* wideMesh = CreateObject<Mesh>();
    SetMeshVertices(*wideMesh, many.data(), many.size());
    SetMeshTriangles(*wideMesh, 0, wide, 3);
    SetMeshTriangles(*wideMesh, 1, wide + 3, 3);
    Mesh* twoParts = CreateObject<Mesh>();
    SetMeshVertices(*twoParts, many.data(), 3);
    SetMeshTriangles(*twoParts, 0, first, 3);
    SetMeshTriangles(*twoParts, 2, second, 6); // submesh 1 stays empty
    Mesh* empty = CreateObject<Mesh>();
    for (Mesh* source : {wideMesh, twoParts, empty})
    {
        StoredData stored = StoredFormOf(*source);
        for (Reader reader : {kBinaryReader, kTreeReader})
        {
            SCOPED_TRACE(std::to_string(source->GetVertexCount()) + " vertices, reader " + std::to_string(int(reader)));
            Mesh* loaded = MadeMesh(); // what was there before goes
            LogCapture log;
            ReadWith(reader, *loaded, stored);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            ExpectSameGeometry(*loaded, *source);
            EXPECT_TRUE(MeshNormals(*loaded).empty());
            DeleteObject(loaded);
        }
        DeleteObject(source);
    }
}

// A file of the other byte order has its indices swapped in the units of its index format and its
// float components swapped, while colour bytes stay as stored.
TEST(MeshStoredForm, TheOtherByteOrderSwapsIndicesAndFloatsButNotColours)
{
    Mesh* source = MadeMesh();
    StoredData stored = StoredFormOf(*source);
    // The same form as a machine of the other byte order writes it: every 4-byte value swapped,
    // the 16-bit indices in 2-byte units, and the vertex bytes per component, colours not at all.
    std::vector<uint8_t> swapped = stored.bytes;
    auto swap4 = [&](size_t at) {
        std::swap(swapped[at], swapped[at + 3]);
        std::swap(swapped[at + 1], swapped[at + 2]);
    };
    swap4(0); // the name's length
    // The submesh count and submesh, the blend-shape, bind-pose and hash counts, the root hash;
    // the four flag bytes before the index format are single bytes.
    for (size_t at = 8; at < kIndexFormatAt - 4; at += 4)
        swap4(at);
    swap4(kIndexFormatAt);
    swap4(kIndexBytesAt);
    for (size_t at = kIndexBytesAt + 4; at < kIndexBytesAt + 4 + 6; at += 2)
        std::swap(swapped[at], swapped[at + 1]);
    swap4(kVertexCountAt);
    swap4(kChannelCountAt);
    swap4(kDataSizeAt);
    for (size_t v = 0; v < 3; ++v)
        for (size_t at : {0, 4, 8, 12, 16, 20, 28, 32}) // every float; the colour at 24 is bytes
            swap4(kDataSizeAt + 4 + v * kVertexBytes + at);
    // The compressed mesh's counts, bounds, usage flags, baked counts and metrics are words; its
    // bit-size bytes are 0 with zero padding, the same either way.
    for (size_t at = kDataSizeAt + 4 + 3 * kVertexBytes; at + 4 <= swapped.size(); at += 4)
        swap4(at);

    Mesh* loaded = CreateObject<Mesh>();
    LogCapture log;
    ReadThroughTree(*loaded, StoredData{stored.tree, swapped}, kTransferSwapBytes);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    ExpectSameGeometry(*loaded, *source);
    DeleteObject(loaded);
    DeleteObject(source);
}

// Every stored size or record that does not fit the rest leaves the mesh without geometry and
// says so, through either reader, and never reads or allocates past the stored bytes.
TEST(MeshStoredForm, StoredGeometryThatDoesNotFitTogetherLoadsAsAnEmptyMesh)
{
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
        const char* fault;
    };
    const Case cases[] = {
        {"a data size one byte short", kDataSizeAt, 3 * kVertexBytes - 1, "a data size that is not the size of its channels"},
        {"a negative data size", kDataSizeAt, -1, "a data size that is not the size of its channels"},
        {"a data size past the file", kDataSizeAt, 0x7fffffff, "a data size that is not the size of its channels"},
        {"one vertex more than the bytes hold", kVertexCountAt, 4, "a data size that is not the size of its channels"},
        {"a vertex count whose size overflows", kVertexCountAt, int32_t(0xfffffff0), "a data size that is not the size of its channels"},
        {"a channel count past the file", kChannelCountAt, 0x7fffffff, "vertices without positions"},
        {"positions of five components", kPositionRecordAt, 0x05000000, "more than four components"},
        {"positions of an unknown format", kPositionRecordAt, 0x03200000, "an unknown format"},
        {"positions in a fifth stream", kPositionRecordAt, 0x03000004, "outside the four streams"},
        {"normals past the vertex", kNormalRecordAt, 0x03003000, "outside its stream's vertex"},
        {"no position channel", kPositionRecordAt, 0, "outside its stream's vertex"},
        {"an index format of three", kIndexFormatAt, 3, "an index format other than 16 or 32 bits"},
        {"an index past the vertices", kIndexBytesAt + 4, 0x00010003, "an index past the vertices"},
        {"more indices than the buffer holds", kIndexCountAt, 6, "a submesh outside the index buffer"},
        {"a submesh starting inside an index", kFirstByteAt, 1, "a submesh outside the index buffer"},
        {"a submesh starting past the buffer", kFirstByteAt, 0x7ffffffe, "a submesh outside the index buffer"},
        // What follows a count past the file reads as zeros, so what is found wrong depends on the reader.
        {"an index count past the file", kIndexBytesAt, 0x7fffffff, ""},
        {"an unknown topology", kTopologyAt, 6, "a submesh of an unknown topology"},
        {"two indices of a triangle list", kIndexCountAt, 2, "not whole triangles"},
    };
    Mesh* source = MadeMesh();
    const StoredData good = StoredFormOf(*source);
    ASSERT_EQ(PeekInt32(good.bytes, kPositionRecordAt), 0x03000000) << "positions: stream 0, offset 0, floats, three components";
    ASSERT_EQ(PeekInt32(good.bytes, kNormalRecordAt), 0x03000c00) << "normals at offset 12";
    for (const Case& c : cases)
        for (Reader reader : {kBinaryReader, kTreeReader})
        {
            SCOPED_TRACE(std::string(c.what) + (reader == kBinaryReader ? ", binary reader" : ", type-tree reader"));
            StoredData damaged = good;
            PokeInt32(damaged.bytes, c.at, c.value);
            Mesh* loaded = MadeMesh();
            LogCapture log;
            ReadWith(reader, *loaded, damaged);
            EXPECT_EQ(loaded->GetVertexCount(), 0u);
            EXPECT_EQ(loaded->GetSubMeshCount(), 0u);
            EXPECT_TRUE(MeshNormals(*loaded).empty() && MeshColors(*loaded).empty() && MeshUV0(*loaded).empty());
            EXPECT_EQ(loaded->GetPrimitiveCount(), 0u);
            EXPECT_NE(log.Text().find("Mesh 'M' was stored with "), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find(c.fault), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find("it has no geometry"), std::string::npos) << log.Text();
            DeleteObject(loaded);
        }
    DeleteObject(source);
}

TEST(MeshStoredForm, UVMetricsAnswerForTheTwoSetsAndRefuseOthers)
{
    Mesh* mesh = MadeMesh();
    LogCapture log;
    EXPECT_EQ(mesh->GetMeshMetric(0), 1.0f);
    EXPECT_EQ(mesh->GetMeshMetric(1), 1.0f);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(mesh->GetMeshMetric(2), 1.0f);
    EXPECT_NE(log.Text().find("Invalid uvSetIndex 2 for GetMeshMetric on M"), std::string::npos) << log.Text();
    DeleteObject(mesh);
}

TEST(MeshStoredForm, AMeshFilterStoredUnderTheFormerFieldNameKeepsItsMesh)
{
    Mesh* mesh = MadeMesh();
    FormerMeshFilter former;
    former.mesh = PPtr<Mesh>(mesh->GetInstanceID());
    const StoredData stored = Store(former);
    MeshFilter* filter = CreateObject<MeshFilter>();
    ReadTolerantly(*filter, stored);
    EXPECT_EQ(filter->GetSharedMesh(), mesh->GetInstanceID());
    DeleteObject(filter);
    DeleteObject(mesh);
}

// Compressed geometry has no reader in this build: a mesh stored with a compression level loses its
// geometry with an error, unless the transfer asks for the plain form, which is then read.
TEST(MeshStoredForm, ACompressionLevelIsReadPlainOnlyWhenTheTransferAsksForThePlainForm)
{
    Mesh* source = MadeMesh();
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    ASSERT_EQ(PeekInt32(bytes, kFlagsAt), 0x00000100) << "compression 0, readable, keeping neither copy";
    PokeInt32(bytes, kFlagsAt, 0x00000102);
    for (bool plain : {false, true})
    {
        SCOPED_TRACE(plain ? "plain form asked for" : "compressed path");
        Mesh* loaded = CreateObject<Mesh>();
        LogCapture log;
        ReadObjectBytes(*loaded, bytes, plain ? uint32_t(kTransferSkipHierarchy) : 0u);
        if (plain)
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            ExpectSameGeometry(*loaded, *source);
        }
        else
        {
            EXPECT_EQ(loaded->GetVertexCount(), 0u);
            EXPECT_NE(log.Text().find("Mesh 'M' was stored with compressed geometry, which this build does not read: it has no geometry"),
                      std::string::npos)
                << log.Text();
            EXPECT_EQ(loaded->GetLocalAABB().m_Extent, source->GetLocalAABB().m_Extent) << "the rest of the mesh is read as usual";
        }
        DeleteObject(loaded);
    }
    DeleteObject(source);
}
