// The stored form of meshes: what a mesh writes comes back through both readers with its
// channels, triangles, bounds and flags, and stored geometry that does not fit together loads as
// an empty mesh with one error instead of being read past or half kept.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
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
// The submesh starts at byte 12: 4 for the name's length, 4 for "M" with its padding, 4 for the
// submesh count. These offsets hold only for a one-letter name and one submesh, so renaming the
// mesh or adding a part moves everything behind them.
constexpr size_t kFirstByteAt = kSubMeshAt;
constexpr size_t kIndexCountAt = kSubMeshAt + 4;
constexpr size_t kTopologyAt = kSubMeshAt + 8;
// 12 + 48 for the submesh, 16 for the four blend-shape counts, 8 for the bind-pose and hash counts
// and 4 for the root hash give byte 88. Once a mesh has blend shapes, bind poses or hashes, these
// constants no longer point at its later fields.
constexpr size_t kFlagsAt = kSubMeshAt + 48 + 16 + 8 + 4;
constexpr size_t kIndexFormatAt = kFlagsAt + 4;
constexpr size_t kIndexBytesAt = kIndexFormatAt + 4;
// The 8 is three 16-bit indices, 6 bytes, rounded up to a multiple of four, which puts the vertex
// count at byte 108. Indices of 32 bits take 12 bytes and push this and what follows 4 bytes
// further on.
constexpr size_t kVertexCountAt = kIndexBytesAt + 4 + 8;
constexpr size_t kChannelCountAt = kVertexCountAt + 4;
constexpr size_t kPositionRecordAt = kChannelCountAt + 4;
// Channel records are 4 bytes each and normals are the second channel, so their record sits at
// byte 120, straight after that of the positions.
constexpr size_t kNormalRecordAt = kPositionRecordAt + 4;
constexpr size_t kDataSizeAt = kPositionRecordAt + 14 * 4;
// Position, normal, colour and UV: 12 + 12 + 4 + 8 bytes a vertex.
constexpr int32_t kVertexBytes = 36;

// A triangle with every channel the mesh keeps, distinct values everywhere.
Mesh* MadeMesh()
{
    // The values are uneven on purpose of the checks: a swapped axis, a lost sign or two exchanged
    // vertices gives a different result. Many offsets and expected numbers below are worked out
    // from this mesh, so changing it means changing them too.
    const Vector3f positions[] = {{0, 0, 0}, {2, 0, 0}, {0, 3, -1}};
    const Vector3f normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const ColorRGBA32 colors[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {1, 2, 3, 4}};
    const Vector2f uvs[] = {{0, 0}, {1, 0}, {0.25f, 0.75f}};
    const uint32_t triangle[] = {0, 1, 2};
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("M");
    SetMeshVertexData(*mesh, positions, colors, uvs, 3);
    // Normals are added after the other channels, yet they are stored at offset 12, between
    // position and colour; the damage test asserts that record before it relies on it.
    EXPECT_TRUE(SetMeshNormals(*mesh, normals, 3));
    SetMeshTriangles(*mesh, 0, triangle, 3);
    // The box is set by hand to match the positions: centre minus extent is (0, 0, -1) and centre
    // plus extent is (2, 3, 0).
    mesh->SetLocalAABB(AABB(Vector3f(1, 1.5f, -0.5f), Vector3f(1, 1.5f, 0.5f)));
    return mesh;
}

// Compares values exactly, without tolerance, so it suits plain storage and not the compressed
// form. A failed ASSERT returns from this function only; the calling test carries on and still
// deletes its meshes.
void ExpectSameGeometry(const Mesh& loaded, const Mesh& source)
{
    EXPECT_STREQ(loaded.GetName(), source.GetName());
    ASSERT_EQ(loaded.GetVertexCount(), source.GetVertexCount());
    const dynamic_array<Vector3f> positions = MeshPositions(loaded), sourcePositions = MeshPositions(source);
    const dynamic_array<Vector3f> normals = MeshNormals(loaded), sourceNormals = MeshNormals(source);
    const dynamic_array<ColorRGBA32> colors = MeshColors(loaded), sourceColors = MeshColors(source);
    const dynamic_array<Vector2f> uvs = MeshUV0(loaded), sourceUVs = MeshUV0(source);
    // The sizes must agree before the loop, which indexes the loaded arrays after testing only
    // whether the source's array is empty. A channel missing on one side would otherwise be read
    // out of bounds.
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
    // Bytes and tree have to come from the same mesh type in its present layout, because the tree
    // reader finds each field in the bytes by walking the tree.
    stored.bytes = WriteObjectBytes(mesh);
    SerializedFile::GenerateTypeTree(mesh, stored.tree, 0);
    return stored;
}

// Reads the object by matching stored fields against the tree instead of assuming the present
// layout. The flags let a test ask for swapped bytes. It returns void because the ASSERT inside
// needs that.
void ReadThroughTree(Mesh& mesh, const StoredData& stored, uint32_t flags = 0)
{
    std::vector<uint8_t> padded(stored.bytes);
    // The 16 extra bytes are zeros behind the stored data. The reader is given the true length as
    // well as the padded block size, so the padding does not count as part of the object.
    padded.resize(stored.bytes.size() + 16);
    uint8_t* block = padded.data();
    // The reader is handed the address of the local block pointer, which points into the padded
    // vector, so both must stay alive until the cache is ended below.
    MemoryCacherReadBlocks reader(&block, int32_t(stored.bytes.size()), padded.size());
    SafeReadTransfer transfer;
    transfer.Prepare(stored.tree.Root(), 0, flags, kMemTempAlloc).Init(reader, 0, stored.bytes.size());
    // Opening the root node has to come before the mesh transfers its fields and is paired with
    // EndTransfer. If the root is reported as not stored, the ASSERT leaves here and the mesh is
    // not read.
    ASSERT_NE(transfer.BeginTransfer("Base", "Mesh", nullptr, kMatchAnyType), kSafeReadNotStored);
    mesh.VirtualTransferSafeRead(transfer);
    transfer.EndTransfer();
    transfer.GetCache().End();
}

// A mesh filter as older data stored it, with the mesh under its former name.
struct FormerMeshFilter
{
    // The type name equals that of the present class while the field name below differs, so the
    // tree describes a mesh filter whose only mismatch is the name of its mesh field.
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

// Passes no transfer flags. Tests that need byte swapping or the plain form call ReadThroughTree
// or ReadObjectBytes directly.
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
    // These settings differ from what MadeMesh leaves, which is readable and keeping neither copy.
    // Only the indices are kept, so a reader that mixed up the two keep flags would fail the
    // checks below.
    source->SetIsReadable(false);
    source->SetKeepIndices(true);
    source->SetMeshUsageFlags(Mesh::kMeshUsageTriangleCollision);
    StoredData stored = StoredFormOf(*source);
    // The three peeks are ASSERTs because a moved field would make the remaining comparisons
    // misleading. For this mesh they find 3 vertices at byte 108, 14 records at 112 and 3 * 36 =
    // 108 data bytes at 172.
    ASSERT_EQ(PeekInt32(stored.bytes, kVertexCountAt), 3) << "the field offsets of this test follow the stored layout";
    ASSERT_EQ(PeekInt32(stored.bytes, kChannelCountAt), 14) << "every channel record is written, present or not";
    ASSERT_EQ(PeekInt32(stored.bytes, kDataSizeAt), 3 * kVertexBytes);

    for (Reader reader : {kBinaryReader, kTreeReader})
    {
        SCOPED_TRACE(reader == kBinaryReader ? "binary reader" : "type-tree reader");
        Mesh* loaded = CreateObject<Mesh>();
        // The capture begins after the source was built and written, so what it holds comes from
        // the load alone.
        LogCapture log;
        ReadWith(reader, *loaded, stored);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        ExpectSameGeometry(*loaded, *source);
        EXPECT_FALSE(loaded->GetIsReadable());
        EXPECT_FALSE(loaded->GetKeepVertices());
        EXPECT_TRUE(loaded->GetKeepIndices());
        EXPECT_EQ(loaded->GetMeshUsageFlags(), uint32_t(Mesh::kMeshUsageTriangleCollision));
        // Writing the loaded mesh again also covers stored fields that no getter above looks at: a
        // value lost or altered in reading would show up as a differing byte.
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes) << "the read form writes the same bytes again";
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

// Meshes whose indices do not fit in 16 bits keep every index; meshes of positions alone, of
// several submeshes and of none read back as they were.
TEST(MeshStoredForm, IndexWidthsSubmeshesAndMissingChannelsReadBack)
{
    // 70000 vertices is more than the 65536 that 16-bit indices can address. The count is also far
    // below the point where a float stops holding whole numbers exactly, so each x value stays
    // distinct.
    std::vector<Vector3f> many(70000);
    for (size_t v = 0; v < many.size(); ++v)
        many[v] = Vector3f(float(v), float(v % 7), 0);
    // Cut to 16 bits, 69999 would turn into 4463 and 65536 into 0. Both would still be valid
    // vertices, so only comparing the triangles can reveal the loss.
    const uint32_t wide[] = {0, 69999, 65536, 1, 2, 3};
    const uint32_t first[] = {0, 1, 2};
    const uint32_t second[] = {2, 1, 0, 0, 2, 1};

    Mesh* wideMesh = CreateObject<Mesh>();
    SetMeshVertices(*wideMesh, many.data(), many.size());
    SetMeshTriangles(*wideMesh, 0, wide, 3);
    // The second half of the array, 1, 2, 3, has small indices but shares the index buffer with
    // the wide ones, so the second submesh must also be read at the wider size.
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
            // Starting from a filled mesh shows that reading replaces the old state: the name,
            // submeshes and bounds are compared with the source's, and the normals must be gone
            // because none of the three sources has any.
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

namespace
{
// The stored form of MadeMesh (its indices indexSize bytes each) as a machine of the other byte
// order writes it: every 4-byte value swapped, the indices in units of their size, and the vertex
// bytes per component, colours not at all.
std::vector<uint8_t> InTheOtherByteOrder(const std::vector<uint8_t>& bytes, size_t indexSize)
{
    // Works on a copy and takes the length of the index bytes from the unswapped input, since the
    // same field in the copy is reversed further down. Swapping follows field sizes: reversing a
    // group of single bytes as a word would corrupt it.
    std::vector<uint8_t> swapped = bytes;
    auto swap4 = [&](size_t at) {
        std::swap(swapped[at], swapped[at + 3]);
        std::swap(swapped[at + 1], swapped[at + 2]);
    };
    // Everything after the index bytes sits further on when they take more than 8 bytes.
    const size_t indexBytes = size_t(PeekInt32(bytes, kIndexBytesAt));
    // Three 16-bit indices give 6 bytes, rounded up to 8, so the shift is 0. Three 32-bit indices
    // give 12, so the shift is 4 and the vertex fields are looked for 4 bytes later than their
    // constants say.
    const size_t shift = ((indexBytes + 3) & ~size_t(3)) - 8;
    swap4(0); // the name's length
    // The submesh count and submesh, the blend-shape, bind-pose and hash counts, the root hash;
    // the four flag bytes before the index format are single bytes.
    for (size_t at = 8; at < kIndexFormatAt - 4; at += 4)
        swap4(at);
    swap4(kIndexFormatAt);
    swap4(kIndexBytesAt);
    // Reverses each index on its own: with a size of 2 the bytes 01 00 become 00 01. Reversing
    // four bytes at once would also exchange neighbouring indices. The padding behind them is zero
    // and needs no swap.
    for (size_t at = kIndexBytesAt + 4; at < kIndexBytesAt + 4 + indexBytes; at += indexSize)
        std::reverse(swapped.begin() + ptrdiff_t(at), swapped.begin() + ptrdiff_t(at + indexSize));
    // Between the channel count and the data size lie the 14 channel records. They are left alone
    // because each is made of four single bytes: stream, offset, format and number of components.
    swap4(kVertexCountAt + shift);
    swap4(kChannelCountAt + shift);
    swap4(kDataSizeAt + shift);
    for (size_t v = 0; v < 3; ++v)
        for (size_t at : {0, 4, 8, 12, 16, 20, 28, 32}) // every float; the colour at 24 is bytes
            swap4(kDataSizeAt + shift + 4 + v * kVertexBytes + at);
    // The compressed mesh's counts, bounds, usage flags, baked counts and metrics are words; its
    // bit-size bytes are 0 with zero padding, the same either way.
    for (size_t at = kDataSizeAt + shift + 4 + 3 * kVertexBytes; at + 4 <= swapped.size(); at += 4)
        swap4(at);
    return swapped;
}
}

// A file of the other byte order has its indices swapped in the units of its index format and its
// float components swapped, while colour bytes stay as stored.
TEST(MeshStoredForm, TheOtherByteOrderSwapsIndicesAndFloatsButNotColours)
{
    Mesh* source = MadeMesh();
    StoredData stored = StoredFormOf(*source);
    std::vector<uint8_t> swapped = InTheOtherByteOrder(stored.bytes, 2);

    Mesh* loaded = CreateObject<Mesh>();
    LogCapture log;
    // The tree is the unchanged one, since the layout is the same in both byte orders; the flag is
    // what tells the reader to swap the values.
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
    // One row of damage: the byte offset to overwrite, the four-byte value to put there, and the
    // part of the error text that names the fault. An empty fault text is found in any log, so
    // that row checks only the general wording and the empty result.
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
        const char* fault;
    };
    // Each row breaks one field. Four vertices need 144 bytes where 108 are stored. In the records
    // the lowest byte is the stream and the highest the component count, so 0x03003000 puts
    // normals at offset 48 of a 36-byte vertex. The index value 0x00010003 makes the first two
    // indices 3 and 1, and 3 is one past the last vertex. Six indices need 12 bytes of a 6-byte
    // buffer. The start 0x7ffffffe is even, so it is out of range without also splitting an index.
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
    // These two peeks confirm the layout that the record rows above are built on; in 0x03000c00
    // the second byte, 0x0c, is the offset 12.
    ASSERT_EQ(PeekInt32(good.bytes, kPositionRecordAt), 0x03000000) << "positions: stream 0, offset 0, floats, three components";
    ASSERT_EQ(PeekInt32(good.bytes, kNormalRecordAt), 0x03000c00) << "normals at offset 12";
    for (const Case& c : cases)
        for (Reader reader : {kBinaryReader, kTreeReader})
        {
            SCOPED_TRACE(std::string(c.what) + (reader == kBinaryReader ? ", binary reader" : ", type-tree reader"));
            // Every run damages a fresh copy, so one row's fault cannot hide or cause another's.
            StoredData damaged = good;
            PokeInt32(damaged.bytes, c.at, c.value);
            // The target already has geometry, so the zero counts below show that a failed load
            // clears what was there and not merely that nothing was added.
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
    // This check has to stand before the call for set 2, which adds its message to the same
    // capture.
    EXPECT_TRUE(log.Entries().empty());
    // A refused set still answers 1, the same number the two valid sets give here, so the log is
    // what tells the cases apart.
    EXPECT_EQ(mesh->GetMeshMetric(2), 1.0f);
    EXPECT_NE(log.Text().find("Invalid uvSetIndex 2 for GetMeshMetric on M"), std::string::npos) << log.Text();
    DeleteObject(mesh);
}

TEST(MeshStoredForm, AMeshFilterStoredUnderTheFormerFieldNameKeepsItsMesh)
{
    Mesh* mesh = MadeMesh();
    FormerMeshFilter former;
    // The reference is made from the instance ID, and the filter is later compared by that same
    // ID, so the mesh has to stay alive until the check is done.
    former.mesh = PPtr<Mesh>(mesh->GetInstanceID());
    const StoredData stored = Store(former);
    MeshFilter* filter = CreateObject<MeshFilter>();
    ReadTolerantly(*filter, stored);
    EXPECT_EQ(filter->GetSharedMesh(), mesh->GetInstanceID());
    DeleteObject(filter);
    DeleteObject(mesh);
}

// A compression level takes the geometry from the compressed record, unless the transfer asks for
// the plain form, which is then read: plain bytes marked compressed, with an empty record, decode to
// no vertices and no indices, which the stored submesh does not fit.
TEST(MeshStoredForm, ACompressionLevelIsReadPlainOnlyWhenTheTransferAsksForThePlainForm)
{
    Mesh* source = MadeMesh();
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    // The four flag bytes are read as one word with the compression level lowest: 0x100 is level 0
    // and readable 1. Writing 0x102 therefore changes the level to 2 and leaves the other three
    // flags as they were.
    ASSERT_EQ(PeekInt32(bytes, kFlagsAt), 0x00000100) << "compression 0, readable, keeping neither copy";
    PokeInt32(bytes, kFlagsAt, 0x00000102);
    for (bool plain : {false, true})
    {
        SCOPED_TRACE(plain ? "plain form asked for" : "compressed path");
        Mesh* loaded = CreateObject<Mesh>();
        LogCapture log;
        // Both rounds read the same bytes and only the flag differs, so the outcome depends on the
        // transfer and not on the stored data.
        ReadObjectBytes(*loaded, bytes, plain ? uint32_t(kTransferSkipHierarchy) : 0u);
        if (plain)
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            ExpectSameGeometry(*loaded, *source);
        }
        else
        {
            EXPECT_EQ(loaded->GetVertexCount(), 0u);
            EXPECT_NE(log.Text().find("Mesh 'M' was stored with a submesh outside the index buffer: it has no geometry"), std::string::npos)
                << log.Text();
            // Bounds belong to the mesh and not to its vertex data, so they survive when the
            // geometry is refused.
            EXPECT_EQ(loaded->GetLocalAABB().m_Extent, source->GetLocalAABB().m_Extent) << "the rest of the mesh is read as usual";
        }
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

TEST(MeshStoredForm, ThirtyTwoBitIndicesOfTheOtherByteOrderSwapInFourByteUnits)
{
    Mesh* source = MadeMesh();
    source->SetIndexFormat(kIndexFormat32);
    StoredData stored = StoredFormOf(*source);
    // Three indices of 4 bytes. The ASSERT makes sure the format change took effect, because the
    // swapping helper is told a size of 4 and would otherwise reverse pairs of 16-bit indices.
    ASSERT_EQ(PeekInt32(stored.bytes, kIndexBytesAt), 12);
    Mesh* loaded = CreateObject<Mesh>();
    LogCapture log;
    ReadThroughTree(*loaded, StoredData{stored.tree, InTheOtherByteOrder(stored.bytes, 4)}, kTransferSwapBytes);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_EQ(loaded->GetIndexFormat(), kIndexFormat32);
    ExpectSameGeometry(*loaded, *source);
    DeleteObject(loaded);
    DeleteObject(source);
}

// A compression level stores the plain index buffer and vertex data empty and the geometry in the
// compressed record; it reads back with the index bytes exact and every position within half the
// step its level's bit size gives over the mesh's range. Flag 0x4000 stores the plain form.
TEST(MeshStoredForm, ACompressionLevelStoresTheGeometryPackedAndReadsItBackWithinItsStep)
{
    // The level goes into the mesh's flag byte; the bit count is what that level should give each
    // position component and serves only to work out the tolerance.
    struct Level
    {
        uint8_t level;
        int positionBits;
    };
    for (const Level& level : {Level{1, 20}, Level{2, 16}, Level{3, 10}})
    {
        SCOPED_TRACE("level " + std::to_string(level.level));
        Mesh* source = MadeMesh();
        // The plain bytes are taken before the level is set, so that they can serve as the
        // reference for the plain form below.
        const std::vector<uint8_t> plain = WriteObjectBytes(*source);
        source->SetMeshCompression(level.level);
        StoredData stored = StoredFormOf(*source);
        ASSERT_EQ(PeekInt32(stored.bytes, kFlagsAt), 0x00000100 | level.level);
        EXPECT_EQ(PeekInt32(stored.bytes, kIndexBytesAt), 0) << "no plain index bytes";
        // With no index bytes there is no padding either, so the vertex data follows the zero
        // length directly at byte 100. kVertexCountAt, 108, allows for 8 index bytes and would
        // miss it.
        const size_t vertexDataAt = kIndexBytesAt + 4;
        EXPECT_EQ(PeekInt32(stored.bytes, vertexDataAt), 0) << "no vertices";
        EXPECT_EQ(PeekInt32(stored.bytes, vertexDataAt + 4), 14);
        for (size_t channel = 0; channel < 14; ++channel)
            EXPECT_EQ(PeekInt32(stored.bytes, vertexDataAt + 8 + 4 * channel), 0) << "channel record " << channel;
        EXPECT_EQ(PeekInt32(stored.bytes, vertexDataAt + 8 + 56), 0) << "no vertex bytes";

        // The plain form of a compressed mesh should equal that of the uncompressed one except for
        // the level in the flag byte, so the reference is patched in that byte and then compared
        // as a whole.
        std::vector<uint8_t> plainWithLevel = plain;
        PokeInt32(plainWithLevel, kFlagsAt, 0x00000100 | level.level);
        EXPECT_EQ(WriteObjectBytes(*source, kTransferSkipHierarchy), plainWithLevel) << "flag 0x4000 stores the plain form";

        const dynamic_array<Vector3f> sourcePositions = MeshPositions(*source);
        // One range is taken over x, y and z together instead of one for each axis: the lowest
        // component is -1 and the highest 3, which makes 4.
        float lowest = sourcePositions[0].x, highest = lowest;
        for (const Vector3f& p : sourcePositions)
            for (int k = 0; k < 3; ++k)
            {
                lowest = std::min(lowest, p[k]);
                highest = std::max(highest, p[k]);
            }
        // A range of 4 split into 2^bits - 1 steps: at 10 bits a step is 4 / 1023, so half is
        // about 0.00196; at 16 bits half is about 0.00003. The added 1e-6 leaves room for float
        // rounding, which matters most at 20 bits, where half a step is only about 0.000002.
        const double halfStep = (highest - lowest) / double((1u << level.positionBits) - 1u) / 2 + 1e-6;
        for (Reader reader : {kBinaryReader, kTreeReader})
        {
            SCOPED_TRACE(reader == kBinaryReader ? "binary reader" : "type-tree reader");
            Mesh* loaded = CreateObject<Mesh>();
            LogCapture log;
            ReadWith(reader, *loaded, stored);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(loaded->GetMeshCompression(), level.level);
            // For normals, colours and texture coordinates only their presence is checked, through
            // the mask; values are compared for positions alone, with the tolerance.
            EXPECT_EQ(loaded->GetChannelMask(), source->GetChannelMask());
            EXPECT_EQ(std::vector<uint8_t>(loaded->GetIndexBuffer().begin(), loaded->GetIndexBuffer().end()),
                      std::vector<uint8_t>(source->GetIndexBuffer().begin(), source->GetIndexBuffer().end()));
            EXPECT_EQ(MeshTriangles(*loaded, 0), MeshTriangles(*source, 0));
            const dynamic_array<Vector3f> positions = MeshPositions(*loaded);
            ASSERT_EQ(positions.size(), 3u);
            for (size_t v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(positions[v][k], sourcePositions[v][k], halfStep) << v << "," << k;
            DeleteObject(loaded);
        }
        DeleteObject(source);
    }
}

TEST(MeshStoredForm, BindPosesAreStoredRowByRowAndReadBack)
{
    Mesh* source = MadeMesh();
    Matrix4x4f poses[2];
    for (int m = 0; m < 2; ++m)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                poses[m].Get(row, column) = float(m * 100 + row * 4 + column + 1);
    source->SetBindPoses(poses, 2);
    StoredData stored = StoredFormOf(*source);
    // The bind-pose count stands at byte 76, behind the submesh and the four blend-shape counts,
    // and the first matrix follows 4 bytes later. The later constants are not used here, because
    // two matrices push those fields back by 128 bytes.
    const size_t posesAt = kSubMeshAt + 48 + 16;
    ASSERT_EQ(PeekInt32(stored.bytes, posesAt), 2);
    for (int i = 0; i < 16; ++i)
    {
        float value;
        // Copying the bytes avoids reading a float through a pointer into a byte array. Element 6
        // must come out as 7, which is row 1, column 2, and so proves the row-by-row order.
        memcpy(&value, stored.bytes.data() + posesAt + 4 + 4 * i, 4);
        EXPECT_EQ(value, float(i + 1)) << "element " << i << " is row " << i / 4 << ", column " << i % 4;
    }
    for (Reader reader : {kBinaryReader, kTreeReader})
    {
        Mesh* loaded = CreateObject<Mesh>();
        ReadWith(reader, *loaded, stored);
        ASSERT_EQ(loaded->GetBindPoses().size(), 2u);
        for (int m = 0; m < 2; ++m)
            EXPECT_EQ(memcmp(&loaded->GetBindPoses()[m], &poses[m], sizeof(Matrix4x4f)), 0) << "reader " << int(reader) << " pose " << m;
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

namespace
{
// One channel "Smile" of one frame moving vertices 0 and 2 of MadeMesh.
BlendShapeData SmileShapes()
{
    // The data links by index: a channel covers a run of frames, a frame covers a run of records,
    // and each record names the mesh vertex it moves. The full weights run beside the frames, one
    // for each. The damage test breaks these links one at a time.
    BlendShapeData shapes;
    BlendShapeVertex first;
    first.vertex = Vector3f(1, 0, 0);
    first.normal = Vector3f(0, 0.5f, 0);
    first.tangent = Vector3f(0, 0, 0.25f);
    first.index = 0;
    // The second record starts as a copy, so it shares the first one's normal and tangent and
    // differs in its offset and vertex.
    BlendShapeVertex second = first;
    second.vertex = Vector3f(0, 2, 0);
    second.index = 2;
    shapes.vertices = {first, second};
    MeshBlendShape frame;
    frame.firstVertex = 0;
    frame.vertexCount = 2;
    // Only normals are flagged, though the records hold tangents too. The save test expects the
    // tangent flag to come back false and the tangent value to come back unchanged.
    frame.hasNormals = true;
    shapes.shapes = {frame};
    MeshBlendShapeChannel channel;
    channel.name.Create("Smile", kMemString);
    channel.nameHash = 0x1234;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    shapes.channels = {channel};
    shapes.fullWeights = {100.0f};
    return shapes;
}
}

TEST(MeshStoredForm, BlendShapesAndBoneNamesSurviveASaveAndALoad)
{
    Mesh* source = MadeMesh();
    source->SetBlendShapeData(SmileShapes());
    // The last hash has all bits set, so it would not survive being handled as a narrower or a
    // signed, clamped number.
    const uint32_t hashes[] = {7, 9, 0xFFFFFFFFu};
    source->SetBoneNameHashes(hashes, 3);
    source->SetRootBoneNameHash(0xABCD);
    StoredData stored = StoredFormOf(*source);
    for (Reader reader : {kBinaryReader, kTreeReader})
    {
        SCOPED_TRACE(reader == kBinaryReader ? "binary reader" : "type-tree reader");
        Mesh* loaded = CreateObject<Mesh>();
        LogCapture log;
        ReadWith(reader, *loaded, stored);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        const BlendShapeData& shapes = loaded->GetBlendShapeData();
        ASSERT_EQ(shapes.vertices.size(), 2u);
        EXPECT_EQ(shapes.vertices[1].vertex, Vector3f(0, 2, 0));
        EXPECT_EQ(shapes.vertices[1].index, 2u);
        EXPECT_EQ(shapes.vertices[0].tangent, Vector3f(0, 0, 0.25f));
        ASSERT_EQ(shapes.shapes.size(), 1u);
        EXPECT_TRUE(shapes.shapes[0].hasNormals);
        EXPECT_FALSE(shapes.shapes[0].hasTangents);
        ASSERT_EQ(shapes.channels.size(), 1u);
        EXPECT_STREQ(shapes.channels[0].name.c_str(), "Smile");
        EXPECT_EQ(shapes.channels[0].nameHash, 0x1234u);
        EXPECT_EQ(shapes.fullWeights, std::vector<float>{100.0f});
        EXPECT_EQ(std::vector<uint32_t>(loaded->GetBoneNameHashes().begin(), loaded->GetBoneNameHashes().end()),
                  std::vector<uint32_t>(hashes, hashes + 3));
        EXPECT_EQ(loaded->GetRootBoneNameHash(), 0xABCDu);
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes) << "the read form writes the same bytes again";
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

// Stored blend shapes that index outside their own arrays or the vertices are dropped whole with
// one error; the geometry is kept.
TEST(MeshStoredForm, BlendShapesThatIndexOutsideTheirArraysOrTheVerticesAreDropped)
{
    // The damage is a plain function pointer; the lambdas in the table convert to it because they
    // capture nothing.
    struct Case
    {
        const char* name;
        void (*damage)(BlendShapeData&);
    };
    // Every row is off by the least amount: with 3 vertices index 3 is the first bad one, a frame
    // of 2 records starting at record 1 ends one past the array, and a second full weight has no
    // frame to belong to.
    const Case cases[] = {
        {"a record of vertex 3 of 3", [](BlendShapeData& s) { s.vertices[1].index = 3; }},
        {"a frame of three records of two", [](BlendShapeData& s) { s.shapes[0].vertexCount = 3; }},
        {"a frame past the records", [](BlendShapeData& s) { s.shapes[0].firstVertex = 1; }},
        {"a channel of two frames of one", [](BlendShapeData& s) { s.channels[0].frameCount = 2; }},
        {"a channel from frame -1", [](BlendShapeData& s) { s.channels[0].frameIndex = -1; }},
        {"two full weights for one frame", [](BlendShapeData& s) { s.fullWeights.push_back(50.0f); }},
    };
    for (const Case& c : cases)
    {
        Mesh* source = MadeMesh();
        BlendShapeData shapes = SmileShapes();
        c.damage(shapes);
        // The faulty data goes through the ordinary setter and writer, so the test needs no byte
        // offsets. The log is captured only from the load onwards.
        source->SetBlendShapeData(shapes);
        StoredData stored = StoredFormOf(*source);
        for (Reader reader : {kBinaryReader, kTreeReader})
        {
            Mesh* loaded = CreateObject<Mesh>();
            LogCapture log;
            ReadWith(reader, *loaded, stored);
            // An ASSERT, because the next line reads the first entry and would index an empty list
            // if nothing had been logged.
            ASSERT_EQ(log.Entries().size(), 1u) << c.name;
            EXPECT_NE(log.Entries()[0].message.find("Mesh 'M' was stored with blend shapes of"), std::string::npos) << c.name;
            EXPECT_TRUE(loaded->GetBlendShapeData().vertices.empty()) << c.name;
            EXPECT_TRUE(loaded->GetBlendShapeData().shapes.empty()) << c.name;
            EXPECT_TRUE(loaded->GetBlendShapeData().channels.empty()) << c.name;
            EXPECT_TRUE(loaded->GetBlendShapeData().fullWeights.empty()) << c.name;
            EXPECT_EQ(loaded->GetVertexCount(), 3u) << c.name;
            DeleteObject(loaded);
        }
        DeleteObject(source);
    }
}

namespace
{
// Older stored forms of a mesh, written with the writer under the mesh's type name.
struct FormerSubMesh
{
    // The order of the transfers below is the stored order. There is no topology field in this
    // version; isTriStrip stands in its place, and the loaded submesh has to derive its topology
    // from it.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t isTriStrip = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
    }
};

// Version 8 keeps the skin beside the vertex data; version 5 keeps separate vertex arrays.
struct FormerMesh
{
    int version = 8;
    core::string name = "Old";
    std::vector<FormerSubMesh> subMeshes;
    std::vector<uint8_t> indexBuffer;
    std::vector<BoneWeights4> skin;
    // Borrowed, not owned. It must be set before a version above 5 is stored, because that branch
    // dereferences it; version 5 leaves it null and does not touch it.
    VertexData* vertexData = nullptr;
    std::vector<Vector3f> vertices;
    std::vector<ColorRGBA32> colors;
    static const char* GetTypeString() { return "Mesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Align();
        // The version picks which fields exist in the stored tree as well as in the bytes, so the
        // reader sees either vertex arrays or a skin with vertex data, and not both.
        if (version <= 5)
        {
            transfer.Transfer(vertices, "m_Vertices");
            transfer.Transfer(colors, "m_Colors");
        }
        else
        {
            transfer.Transfer(skin, "m_Skin");
            transfer.Align();
            transfer.Transfer(*vertexData, "m_VertexData");
        }
    }
};

// A triangle list and a strip over MadeMesh's three vertices, as version 1 of the submesh says so.
FormerMesh FormerTriangleAndStrip(int version)
{
    FormerMesh former;
    former.version = version;
    FormerSubMesh list;
    list.indexCount = 3;
    list.vertexCount = 3;
    FormerSubMesh strip = list;
    strip.isTriStrip = 1;
    former.subMeshes = {list, strip};
    // The bytes are the 16-bit indices 0, 1 and 2, low byte first. Both submeshes start at byte 0
    // and use the same three, so they differ only in isTriStrip.
    former.indexBuffer = {0, 0, 1, 0, 2, 0};
    return former;
}
}

TEST(MeshStoredForm, AVersion8SkinOfTheVertexCountBecomesBoneWeights)
{
    Mesh* source = MadeMesh();
    FormerMesh former = FormerTriangleAndStrip(8);
    // Transfer takes its fields as non-const, though storing only needs to read them. The pointer
    // leads into the source mesh, so that mesh must outlive each Store call and is deleted last.
    former.vertexData = const_cast<VertexData*>(&source->GetVertexData());
    struct Case
    {
        size_t skinLength;
        bool kept;
        const char* error;
    };
    // Three weights match the three vertices and are kept; two do not and are dropped with an
    // error; none at all means an unskinned mesh, which is dropped without a message.
    for (const Case& c : {Case{3, true, nullptr}, Case{2, false, "Serialized bone weights have unexpected size"}, Case{0, false, nullptr}})
    {
        SCOPED_TRACE(std::to_string(c.skinLength) + " bone weights");
        former.skin.clear();
        // Vertex v leans on bone v with 0.75 and on bone 5 with 0.25, so the third entry must load
        // with the indices 2 and 5. Weights assigned to the wrong vertex would show.
        for (size_t v = 0; v < c.skinLength; ++v)
            former.skin.push_back(BoneWeights4{{0.75f, 0.25f, 0, 0}, {int32_t(v), 5, 0, 0}});
        const StoredData stored = Store(former);
        Mesh* loaded = CreateObject<Mesh>();
        LogCapture log;
        ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        if (c.error == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_EQ(log.Entries()[0].message, c.error);
        }
        // The geometry has to load in all three cases: a skin of the wrong length costs the mesh
        // its weights and nothing more.
        EXPECT_EQ(loaded->GetVertexCount(), 3u);
        EXPECT_EQ(MeshPositions(*loaded)[2], MeshPositions(*source)[2]);
        EXPECT_EQ(loaded->HasChannel(kShaderChannelBlendWeight), c.kept);
        EXPECT_EQ(loaded->HasChannel(kShaderChannelBlendIndices), c.kept);
        if (c.kept)
        {
            const dynamic_array<BoneWeights4>& weights = loaded->GetSharedMeshData().GetBoneWeights4();
            ASSERT_EQ(weights.size(), 3u);
            EXPECT_EQ(weights[2].weight[0], 0.75f);
            EXPECT_EQ(weights[2].boneIndex[0], 2);
            EXPECT_EQ(weights[2].boneIndex[1], 5);
        }
        ASSERT_EQ(loaded->GetSubMeshCount(), 2u);
        EXPECT_EQ(loaded->GetSubMesh(0).topology, kPrimitiveTriangles) << "isTriStrip 0";
        EXPECT_EQ(loaded->GetSubMesh(1).topology, kPrimitiveTriangleStrip) << "isTriStrip 1";
        DeleteObject(loaded);
    }
    DeleteObject(source);
}

TEST(MeshStoredForm, Version5VertexArraysBecomeChannels)
{
    FormerMesh former = FormerTriangleAndStrip(5);
    former.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, -1}};
    former.colors = {{255, 0, 0, 255}, {0, 255, 0, 128}, {1, 2, 3, 4}};
    const StoredData stored = Store(former);
    Mesh* loaded = MadeMesh(); // its normals and texture coordinates go
    LogCapture log;
    ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    // The mask is compared as a whole, so channels left over from the mesh's former content would
    // fail here, as would a missing colour channel.
    EXPECT_EQ(loaded->GetChannelMask(), uint32_t(kMeshChannelPosition | kMeshChannelColor));
    EXPECT_EQ(loaded->GetVertexData().GetChannel(kShaderChannelColor).format, kVertexFormatColor);
    const dynamic_array<Vector3f> positions = MeshPositions(*loaded);
    const dynamic_array<ColorRGBA32> colors = MeshColors(*loaded);
    ASSERT_EQ(positions.size(), 3u);
    ASSERT_EQ(colors.size(), 3u);
    for (size_t v = 0; v < 3; ++v)
    {
        // The expected values are those of the former arrays themselves, so the check shows that
        // separate arrays end up in the right channels, vertex by vertex.
        EXPECT_EQ(positions[v], former.vertices[v]);
        EXPECT_EQ(colors[v], former.colors[v]);
    }
    EXPECT_EQ(MeshTriangles(*loaded, 0), (std::vector<uint32_t>{0, 1, 2}));
    DeleteObject(loaded);
}
