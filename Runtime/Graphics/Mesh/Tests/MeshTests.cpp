// The mesh over its shared records: setting indices and sub-mesh counts, bounds, triangles per
// topology, primitive counts, skins and bone bounds, transformed copies, copy on write under a
// render node's references, and the lazy upload over the recording device.
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <set>
#include <vector>

namespace
{
// A mesh of count positions along x (vertex v at (v, v % 3, 0)) and one empty sub-mesh.
Mesh* LineOfVertices(uint32_t count, uint32_t channels = kMeshChannelPosition)
{
    // The temporary array can go out of scope on return because SetMeshVertices copies the values
    // into the mesh. With y running 0, 1, 2, 0, ... the bounds are easy to work out by hand: six
    // vertices span x 0 to 5 and y 0 to 2, an extent of (2.5, 1, 0).
    std::vector<Vector3f> positions(count);
    for (uint32_t v = 0; v < count; ++v)
        positions[v] = Vector3f(float(v), float(v % 3), 0);
    // CreateObject leaves the mesh unprepared, with no handle until OnAfterLoad runs, unlike
    // Mesh::CreateFromScript. The caller owns the result and ends it with DeleteObject.
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("Strip of points");
    SetMeshVertices(*mesh, positions.data(), count, channels);
    return mesh;
}

// Reads the raw index buffer as 16-bit values, two bytes each, so it holds only for a mesh still
// in the 16-bit format. The values come back as stored: no base vertex is added and no sub-mesh
// boundaries are marked. The copy is skipped for an empty buffer, whose data pointer may be null.
std::vector<uint16_t> StoredIndices(const Mesh& mesh)
{
    std::vector<uint16_t> out(mesh.GetIndexBuffer().size() / 2);
    if (!out.empty())
        memcpy(out.data(), mesh.GetIndexBuffer().data(), out.size() * 2);
    return out;
}

// Unlike MeshTriangles, this lets the caller leave the base vertex out. The result moves from
// temporary engine memory to a std::vector so that it can be compared with a literal list.
std::vector<uint32_t> Triangles(const Mesh& mesh, size_t subMesh, bool addBaseVertex = true)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetTriangles(out, subMesh, addBaseVertex);
    return std::vector<uint32_t>(out.begin(), out.end());
}
}

// Every row starts from a fresh mesh of 20 vertices whose one sub-mesh already holds 3, 4, 5. A
// refused request can then be shown to leave known contents in place, and an accepted one to
// replace them whole.
TEST(Mesh, SetIndicesAcceptsOrRefusesEachRequestAsItsRulesSay)
{
    // Passed with a count of 0 in the out-of-bounds sub-mesh row; it has an element only because
    // an array cannot be empty.
    const uint32_t none[] = {0};
    const uint32_t quad[] = {0, 1, 2, 3};
    // With base vertex 10 the largest of these reaches vertex 19, the last of 20. The next array
    // reaches 10 + 10 = 20, the first vertex that does not exist, so the two rows pin the limit
    // from both sides.
    const uint32_t nine[] = {7, 8, 9};
    const uint32_t ten[] = {8, 9, 10};
    const uint32_t twenty[] = {0, 1, 20};
    // With base vertex 0xFFFFFFF0, index 0x20 sums to 0x10 in 32 bits, which is 16 and looks like
    // one of the 20 vertices. A check that added the base to the largest index in 32 bits would
    // let this row through.
    const uint32_t wraps[] = {0x20, 1, 2};
    const uint16_t narrow[] = {2, 1, 0};
    // One request and its outcome. The error is a part of the expected message, so rows may give
    // only its telling piece, and it is null where the request is accepted and the log must stay
    // empty.
    struct Case
    {
        const char* what;
        const void* indices;
        uint32_t count;
        uint32_t subMesh;
        int32_t topology;
        uint32_t flags;
        uint32_t baseVertex;
        bool accepted;
        const char* error;
    };
    const Case cases[] = {
        {"null and no indices empties the sub-mesh", nullptr, 0, 0, kPrimitiveTriangles, 0, 0, true, nullptr},
        {"null with indices", nullptr, 3, 0, kPrimitiveTriangles, 0, 0, false, "failed setting triangles. triangles is NULL"},
        {"null with indices, resize only", nullptr, 3, 0, kPrimitiveTriangles, kMeshIndicesResizeOnly, 0, true, nullptr},
        {"a sub-mesh past the last", none, 0, 1, kPrimitiveTriangles, 0, 0, false, "Failed setting triangles. Submesh index is out of bounds."},
        {"four indices as quads", quad, 4, 0, kPrimitiveQuads, 0, 0, true, nullptr},
        {"four indices as triangles", quad, 4, 0, kPrimitiveTriangles, 0, 0, false,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"the largest index below the vertex count", nine, 3, 0, kPrimitiveTriangles, 0, 10, true, nullptr},
        {"an index at the vertex count with base vertex 10", ten, 3, 0, kPrimitiveTriangles, 0, 10, false,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 20"},
        {"an index equal to the vertex count", twenty, 3, 0, kPrimitiveTriangles, 0, 0, false, "IndexCount: 3, VertexCount: 20"},
        {"a base vertex that wraps 32 bits with an index", wraps, 3, 0, kPrimitiveTriangles, 0, 0xFFFFFFF0u, false,
         "Some indices are referencing out of bounds vertices"},
        {"an index past the vertices, unchecked", twenty, 3, 0, kPrimitiveTriangles, kMeshIndicesDontCheckRange, 0, true, nullptr},
        {"16-bit source indices", narrow, 3, 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* mesh = LineOfVertices(20);
        const uint32_t before[] = {3, 4, 5};
        ASSERT_TRUE(mesh->SetIndices(before, 3, 0, kPrimitiveTriangles, 0, 0));
        // Taken before the request so that a refusal can be compared index by index, not just by
        // its count.
        const std::vector<uint16_t> stored = StoredIndices(*mesh);
        // Opened after the setup, so the one entry expected of a refusal can only come from the
        // request under test.
        LogCapture log;
        EXPECT_EQ(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, c.flags, c.baseVertex), c.accepted);
        if (!c.accepted)
        {
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
            // The message must carry the mesh's instance ID, which ties it to the object that
            // refused.
            EXPECT_EQ(log.Entries()[0].instanceID, mesh->GetInstanceID());
            EXPECT_EQ(StoredIndices(*mesh), stored) << "a refusal changes nothing";
            EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 3u);
            EXPECT_EQ(mesh->GetSubMesh(0).topology, kPrimitiveTriangles);
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(mesh->GetSubMesh(0).indexCount, c.count);
            EXPECT_EQ(mesh->GetSubMesh(0).topology, c.topology);
            EXPECT_EQ(mesh->GetSubMesh(0).baseVertex, c.baseVertex);
            // The mesh has a single sub-mesh, so the whole buffer is its range at two bytes an
            // index: four quad indices take 8 bytes, a resize to three takes 6, and the empty
            // request leaves 0.
            EXPECT_EQ(mesh->GetIndexBuffer().size(), size_t(c.count) * 2);
            // The null and resize-only rows bring no values, so only the size of their range is
            // checked.
            if (c.indices != nullptr && (c.flags & kMeshIndicesResizeOnly) == 0)
                for (uint32_t i = 0; i < c.count; ++i)
                {
                    // The flag alone says how wide the source values are, because the pointer is
                    // untyped. Reading the 16-bit array as 32-bit values would join neighbouring
                    // indices and run past its end.
                    const uint32_t expected = (c.flags & kMeshIndicesSource16Bit) != 0 ? static_cast<const uint16_t*>(c.indices)[i]
                                                                                        : static_cast<const uint32_t*>(c.indices)[i];
                    // The base vertex stays out of the buffer: 7, 8, 9 are stored as they are even
                    // in the row with base vertex 10, which is kept in the sub-mesh record.
                    EXPECT_EQ(StoredIndices(*mesh)[i], expected) << i;
                }
            EXPECT_NE(mesh->GetChangeFlags() & Mesh::kIndexDataChanged, 0);
        }
        DeleteObject(mesh);
    }
}

// The sub-meshes share one index buffer, each with its own byte range, so changing the length of
// one range has to shift the ranges behind it. Sub-mesh 1 is set once and then only watched while
// sub-mesh 0 shrinks and grows.
TEST(Mesh, IndicesOfOneSubMeshMoveTheFollowingOnesAndKeepTheirVertexRangesAndBounds)
{
    Mesh* mesh = LineOfVertices(8);
    mesh->SetSubMeshCount(2, false);
    const uint32_t first[] = {0, 1, 2, 2, 1, 3};
    // Out of order on purpose: the vertex range has to come from the smallest and largest index, 5
    // and 7, and not from the first and last. Those vertices lie at (5, 2, 0), (6, 0, 0) and (7,
    // 1, 0), which gives the bounds checked below.
    const uint32_t second[] = {7, 5, 6};
    ASSERT_TRUE(mesh->SetIndices(first, 6, 0, kPrimitiveTriangles, 0, 0));
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, 0, 0));
    // Six indices of two bytes come before it.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 5u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 3u);
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.GetMin(), Vector3f(5, 0, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.GetMax(), Vector3f(7, 2, 0));

    // Takes only the first three values of the array, so sub-mesh 0 drops from 12 bytes to 6.
    ASSERT_TRUE(mesh->SetIndices(first, 3, 0, kPrimitiveTriangles, 0, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u) << "sub-mesh 1 moved down with its indices";
    EXPECT_EQ(StoredIndices(*mesh), (std::vector<uint16_t>{0, 1, 2, 7, 5, 6}));
    EXPECT_EQ(Triangles(*mesh, 1), (std::vector<uint32_t>{7, 5, 6}));
    // The three extra indices have to go in before 7, 5, 6. Writing six values in place would
    // overwrite sub-mesh 1's triangle.
    ASSERT_TRUE(mesh->SetIndices(first, 6, 0, kPrimitiveTriangles, 0, 0));
    EXPECT_EQ(StoredIndices(*mesh), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 7, 5, 6})) << "growing inserts at the end of the range";
    EXPECT_EQ(mesh->GetTotalIndexCount(), 9u);
    DeleteObject(mesh);
}

// Two sub-meshes of one triangle each give 12 bytes to start from. Dropping a sub-mesh takes its 6
// bytes with it, while adding one leaves the buffer as it is.
TEST(Mesh, SubMeshCountsTruncateOrAppendAtTheEndOfTheIndexBuffer)
{
    struct Case
    {
        size_t count;
        size_t indexBytes;
    };
    // The final sub-mesh count and the bytes left: one sub-mesh keeps its 3 indices of 2 bytes,
    // and counts above two add empty records without adding bytes.
    const Case cases[] = {{0, 0}, {1, 6}, {2, 12}, {3, 12}, {5, 12}};
    const uint32_t triangle[] = {0, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        Mesh* mesh = LineOfVertices(3);
        mesh->SetSubMeshCount(2, false);
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
        mesh->SetIndices(triangle, 3, 1, kPrimitiveTriangles, 0, 0);
        mesh->SetSubMeshCount(c.count, true);
        EXPECT_EQ(mesh->GetSubMeshCount(), c.count);
        EXPECT_EQ(mesh->GetIndexBuffer().size(), c.indexBytes);
        // Starts behind the two sub-meshes made above, so it runs only for the rows that add some.
        for (size_t s = 2; s < c.count; ++s)
        {
            EXPECT_EQ(mesh->GetSubMesh(s).firstByte, 12u) << "an added sub-mesh starts at the end of the buffer";
            EXPECT_EQ(mesh->GetSubMesh(s).indexCount, 0u);
        }
        DeleteObject(mesh);
    }
}

// GetTriangles turns what it can into a triangle list and logs an error for lines and points.
// GetPrimitiveCount answers for every topology from the number of indices, without looking at
// their values.
TEST(Mesh, TrianglesAndPrimitiveCountsFollowEachTopology)
{
    // The triangles are what GetTriangles returns and the primitives what GetPrimitiveCount
    // returns; the two can differ, as for a strip with repeated indices.
    struct Case
    {
        const char* what;
        int32_t topology;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> triangles;
        uint32_t primitives;
        const char* error;
    };
    // A strip of n indices counts n - 2 primitives and a line strip n - 1, but neither goes below
    // zero, so a strip of one index and an empty line strip give 0 and do not wrap. In the strip
    // of five, the middle triangle 1, 2, 3 comes out as 2, 1, 3 to keep its facing. In 0, 1, 1, 2,
    // 3 the first two triangles repeat an index and vanish from the list, yet all three are
    // counted.
    const Case cases[] = {
        {"triangles", kPrimitiveTriangles, {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}, 2, nullptr},
        {"quads of six indices convert the first group only", kPrimitiveQuads, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 0, 2, 3}, 2, nullptr},
        {"a strip of five, the second triangle turned", kPrimitiveTriangleStrip, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}, 3, nullptr},
        {"a strip drops triangles with a repeated index", kPrimitiveTriangleStrip, {0, 1, 1, 2, 3}, {1, 2, 3}, 3, nullptr},
        {"a strip of one index", kPrimitiveTriangleStrip, {4}, {}, 0, nullptr},
        {"lines", kPrimitiveLines, {0, 1, 2, 3}, {}, 2, "Failed getting triangles. Submesh topology is lines or points."},
        {"a line strip", kPrimitiveLineStrip, {0, 1, 2}, {}, 2, "Submesh topology is lines or points."},
        {"a line strip without indices", kPrimitiveLineStrip, {}, {}, 0, "Submesh topology is lines or points."},
        {"points", kPrimitivePoints, {0, 1, 2, 3, 4}, {}, 5, "Submesh topology is lines or points."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* mesh = LineOfVertices(6);
        // The empty line strip may pass a null pointer here, which SetIndices accepts when the
        // count is 0.
        ASSERT_TRUE(mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, 0, 0));
        // Covers both queries below, so the rows without an error also show that GetPrimitiveCount
        // logs nothing.
        LogCapture log;
        EXPECT_EQ(Triangles(*mesh, 0), c.triangles);
        EXPECT_EQ(mesh->GetPrimitiveCount(), c.primitives);
        if (c.error != nullptr)
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        else
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        DeleteObject(mesh);
    }
    Mesh* mesh = LineOfVertices(3);
    LogCapture log;
    // Sub-mesh 1 is the first index past the single sub-mesh: the result is an empty list and an
    // error.
    EXPECT_TRUE(Triangles(*mesh, 1).empty());
    EXPECT_NE(log.Text().find("Failed getting triangles. Submesh index is out of bounds."), std::string::npos) << log.Text();
    DeleteObject(mesh);
}

// Indices can name vertices the mesh does not have when they are set unchecked. Readers then have
// to drop the whole triangle, because a triangle list with a single index removed would shift
// every corner after it.
TEST(Mesh, TrianglesAddTheBaseVertexOnRequestAndLeaveOutThoseNamingMissingVertices)
{
    Mesh* mesh = LineOfVertices(6);
    mesh->SetSubMeshCount(2, false);
    const uint32_t first[] = {0, 1, 2, 1, 2, 7};
    const uint32_t second[] = {0, 1, 2};
    // Index 7 is past the six vertices, so the range check has to be turned off for the setup to
    // succeed.
    ASSERT_TRUE(mesh->SetIndices(first, 6, 0, kPrimitiveTriangles, kMeshIndicesDontCheckRange, 0));
    // Stored as 0, 1, 2 with base vertex 3, so it draws vertices 3, 4 and 5.
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, 0, 3));
    EXPECT_EQ(Triangles(*mesh, 0), (std::vector<uint32_t>{0, 1, 2})) << "the triangle naming vertex 7 is left out";
    EXPECT_EQ(Triangles(*mesh, 1, false), (std::vector<uint32_t>{0, 1, 2}));
    dynamic_array<uint32_t> all(kMemTempAlloc);
    // A value already in the array, to show that GetAllTriangles replaces the contents and does
    // not append to them. The lists of both sub-meshes then follow each other with their base
    // vertices added.
    all.push_back(99);
    mesh->GetAllTriangles(all);
    EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.end()), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.GetMax(), Vector3f(2, 2, 0)) << "bounds skip the missing vertex";
    DeleteObject(mesh);
}

// An unreadable mesh keeps its sub-mesh records but not the indices they name once the device has
// them: every reader of a range then finds it outside the buffer.
TEST(Mesh, ASubMeshRangeOutsideTheIndexBufferContributesNothingAndIsReportedOnce)
{
    // Declared before the scope and the mesh, so the device is still there while both of them end.
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = LineOfVertices(6);
    mesh->SetSubMeshCount(2, false);
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t quad[] = {2, 3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, 0, 0));
    // Both settings come before OnAfterLoad, which uploads the mesh and lets go of the data that
    // is not to be kept. Here that is the indices alone, since the vertices are asked to stay.
    mesh->SetIsReadable(false);
    mesh->SetKeepVertices(true);
    mesh->OnAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(mesh->HasVertexData()) << "the vertices are kept";
    // The state the rest of the test needs: sub-mesh 1 still claims four indices while the buffer
    // behind it is empty.
    ASSERT_EQ(mesh->GetTotalIndexCount(), 0u);
    ASSERT_EQ(mesh->GetSubMesh(1).indexCount, 4u);
    LogCapture log;
    EXPECT_TRUE(Triangles(*mesh, 0).empty());
    EXPECT_TRUE(Triangles(*mesh, 1).empty());
    EXPECT_EQ(mesh->GetSubMeshIndexData(0), nullptr);
    // The sub-mesh bounds come from indexed vertices, so without indices they collapse to zero.
    // The mesh's own bounds come from the vertices directly: x 0 to 5 and y 0 to 2.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(2.5f, 1, 0)) << "the vertices still count for the mesh";
    // Marks the mesh changed without naming a vertex channel, so that the upload also meets the
    // ranges it cannot read.
    mesh->SetChannelsDirty(0, true);
    mesh->UploadToDevice();
    // The triangle, pointer, bounds and upload calls above all meet a bad range, yet the whole run
    // may leave one line in the log. The second check shows that nothing else was logged either.
    EXPECT_EQ(log.CountLines("has a sub-mesh whose indices do not lie inside its index buffer"), 1) << log.Text();
    EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
    DeleteObject(mesh);
}

// Bounds are plain results while the vertices are finite. With an infinite position the upload is
// refused: it empties the mesh, logs the bounds and sends nothing to the device.
TEST(Mesh, BoundsHoldEveryVertexAndAnInfiniteVertexIsRefusedAtUpload)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    // The smallest corner is (-1, 0, -2) and the largest (3, 4, 2), each put together from
    // different vertices. Half their sum is the centre (1, 2, 0) and half their difference the
    // extent (2, 2, 2).
    const Vector3f finite[] = {{-1, 0, 2}, {3, 4, -2}, {0, 1, 0}};
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("Shard");
    SetMeshVertices(*mesh, finite, 3, kMeshChannelPosition | kMeshChannelNormal);
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(1, 2, 0));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(2, 2, 2));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Center, Vector3f(1, 2, 0));

    const Vector3f infinite[] = {{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {0, 1, 0}};
    SetMeshVertices(*mesh, infinite, 3, kMeshChannelPosition | kMeshChannelNormal);
    // Recalculating alone accepts the infinite value; the log opened below shows that the message
    // comes from the upload.
    mesh->RecalculateBounds();
    LogCapture log;
    mesh->UploadToDevice();
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    // The smallest x is 0 but is reported as NaN because the bounds are held as centre and extent:
    // both are infinite in x, and infinity minus infinity is NaN. The y axis is finite and prints
    // its true 0 and 1.
    EXPECT_EQ(log.Entries()[0].message,
              "Mesh 'Shard': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors exporting.\n"
              "Mesh bounds min=(-nan, 0.00, 0.00), max=(inf, 1.00, 0.00). Please make sure the mesh is exported without any errors.");
    // The refusal resets the bounds too, so nothing later works with infinite ones.
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetChannelMask(), kMeshChannelPosition | kMeshChannelNormal) << "the layout is kept";
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    // Covers the finite vertices as well: they were set and measured but replaced before any
    // upload was asked for.
    EXPECT_EQ(device.CountCalls("CreateBuffer"), 0) << "nothing is uploaded";
    DeleteObject(mesh);
}

namespace
{
// Writes what it hears into a shared journal; it may leave the list at its first bounds change.
struct JournalListener : MeshBoundsListener
{
    std::string name;
    // Borrowed from the test and shared by all its listeners, which is what makes their relative
    // order visible. It has to be set before the listener is linked, since both callbacks use it
    // without a check.
    std::vector<std::string>* journal = nullptr;
    // The link is part of the listener and carries its address, so a listener has to stay where it
    // is while it is in a mesh's list.
    ListNode<MeshBoundsListener> node{this};
    bool leaveOnBounds = false;

    void OnMeshDestroyed(Mesh& mesh) override
    {
        // By now the mesh has to have unlinked the node. If it had not, the added text would make
        // the journal differ from what the test expects.
        journal->push_back(name + " destroyed " + mesh.GetName() + (node.IsInList() ? " (still linked)" : ""));
    }
    void OnMeshBoundsChanged(Mesh& mesh) override
    {
        // The extent is cut to a whole number to keep the entries short: five vertices span x 0 to
        // 4, so the entry says 2.
        journal->push_back(name + " bounds " + std::to_string(int(mesh.GetLocalAABB().m_Extent.x)));
        // Leaving in the middle of the call makes the walk over the list prove itself: it must
        // already know the next listener, or the ones behind this one would be lost.
        if (leaveOnBounds)
            node.RemoveFromList();
    }
};
}

// Bounds listeners hear every bounds recalculation in list order and the mesh's end once, unlinked.
TEST(Mesh, BoundsListenersHearEachRecalculationInOrderAndTheMeshsEnd)
{
    std::vector<std::string> journal;
    JournalListener first, second, third;
    for (auto [listener, name] : {std::pair<JournalListener*, const char*>{&first, "first"}, {&second, "second"}, {&third, "third"}})
    {
        listener->name = name;
        listener->journal = &journal;
    }
    // The middle one leaves, so that there is a listener behind it that still has to be called.
    second.leaveOnBounds = true;
    Mesh* mesh = LineOfVertices(5);
    mesh->SetName("Rod");
    for (JournalListener* listener : {&first, &second, &third})
        mesh->AddBoundsListener(listener->node);
    // The second listener is heard once here and drops out, and the third is still called after
    // it.
    mesh->RecalculateBounds();
    EXPECT_EQ(journal, (std::vector<std::string>{"first bounds 2", "second bounds 2", "third bounds 2"}));
    EXPECT_FALSE(second.node.IsInList()) << "a listener may leave while it is called";

    journal.clear();
    // Reaches from vertex 0 to vertex 4. The extent of 2 in the entries is the mesh's own, which
    // the listener reads even when only a sub-mesh was recalculated.
    const uint32_t triangle[] = {0, 1, 4};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
    mesh->RecalculateSubMeshBounds(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"first bounds 2", "third bounds 2", "first bounds 2", "third bounds 2"}))
        << "setting indices recalculates the sub-mesh's bounds, and so does the explicit call";

    journal.clear();
    // The first listener is already linked, so this also shows that it is not entered twice: the
    // mesh's end is reported to it once, after the third.
    mesh->AddBoundsListener(first.node);  // linking again moves it to the end
    DeleteObject(mesh);
    EXPECT_EQ(journal, (std::vector<std::string>{"third destroyed Rod", "first destroyed Rod"}));
    EXPECT_FALSE(first.node.IsInList());
    EXPECT_FALSE(third.node.IsInList());
}

// Two checks happen at different times. SetBoneWeights compares only the number of weights with
// the number of vertices, while the bone indices are held against the bind poses when the bone
// bounds are worked out.
TEST(Mesh, BoneWeightsOfAnotherCountAreRefusedAndBoneBoundsCheckTheBoneIndices)
{
    Mesh* mesh = LineOfVertices(3);
    std::vector<BoneWeights4> weights(3, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    {
        LogCapture log;
        // Two weights for three vertices. The log is opened in a block of its own so that the
        // later count starts from nothing.
        EXPECT_FALSE(mesh->SetBoneWeights(weights.data(), 2));
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_FALSE(mesh->GetSharedMeshData().HasBoneWeights()) << "nothing changed";
    }
    // Vertex 1 is shared evenly by bones 0 and 1, and vertex 2 belongs wholly to bone 5. Bones 2,
    // 3 and 4 get no vertex.
    weights[1] = BoneWeights4{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
    weights[2] = BoneWeights4{{1, 0, 0, 0}, {5, 0, 0, 0}};
    // Accepted although the mesh has no bind poses yet, so weights and poses can be set in this
    // order.
    ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 3));
    EXPECT_TRUE(mesh->GetSharedMeshData().HasBoneWeights());
    EXPECT_EQ(mesh->GetSharedMeshData().GetBoneWeights4()[2].boneIndex[0], 5);

    // Five poses cover bones 0 to 4, one short of the bone that vertex 2 names.
    std::vector<Matrix4x4f> poses(5, Matrix4x4f::identity);
    mesh->SetBindPoses(poses.data(), poses.size());
    {
        LogCapture log;
        EXPECT_TRUE(mesh->GetCachedBonesBounds().empty()) << "bone 5 of five bind poses";
        EXPECT_EQ(log.CountLines("Bone index is not within the number of bones."), 1);
    }
    // Becomes the pose of bone 5 and shifts x by 10, so vertex 2 at (2, 2, 0) lands at (12, 2, 0)
    // in that bone's space. The identity poses could not show whether a pose was applied at all.
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.SetTranslate(Vector3f(10, 0, 0));
    poses.push_back(moved);
    // Setting the poses again also has to discard the empty answer given above, or the next query
    // would repeat it.
    mesh->SetBindPoses(poses.data(), poses.size());
    // A reference to the mesh's own cached array, so it is read only until the weights change at
    // the end of the test.
    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    ASSERT_EQ(bounds.size(), 6u);
    EXPECT_EQ(bounds[0].min, Vector3f(0, 0, 0));
    // Slots of weight zero must not count. Vertex 2 names bone 0 in its three unused slots, and
    // counting those would stretch this box to (2, 2, 0).
    EXPECT_EQ(bounds[0].max, Vector3f(1, 1, 0)) << "vertices 0 and 1 weigh on bone 0";
    EXPECT_EQ(bounds[1].min, Vector3f(1, 1, 0));
    EXPECT_EQ(bounds[5].min, Vector3f(12, 2, 0)) << "vertex 2 through bone 5's bind pose";
    EXPECT_FALSE(bounds[3].IsValid()) << "a bone without influences stays empty";
    // Null with a count of 0 removes the skin and is not refused for differing from the vertex
    // count.
    ASSERT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_FALSE(mesh->GetSharedMeshData().HasBoneWeights());
    DeleteObject(mesh);
}

// The copy changes positions and normals by the matrix. Texture coordinates and triangles are
// taken over unchanged, and so are the bounds, which then do not match the moved positions.
TEST(Mesh, ATransformedCopyMovesPositionsTurnsNormalsAndKeepsTheRest)
{
    const Vector3f positions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The last one has no length, so normalizing it would divide by zero.
    const Vector3f normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    const Vector2f uvs[] = {{0.25f, 0.5f}, {1, 1}, {0, 0}};
    Mesh* source = CreateObject<Mesh>();
    SetMeshVertices(*source, positions, 3, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0);
    SetMeshNormals(*source, normals, 3);
    SetMeshUV0(*source, uvs, 3);
    const uint32_t triangle[] = {0, 1, 2};
    source->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
    // Needed before the copy, which takes these bounds over: the source's centre is (0.5, 0.5,
    // 0.5), while the moved positions would give (6, 2, 0.5).
    source->RecalculateBounds();
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Scales by (2, 4, 1), and the next line puts 5 in the x translation. So (1, 0, 0) goes to 2 +
    // 5 = 7 and (0, 1, 0) to (5, 4, 0). The uneven scale leaves normals of length 1/2 and 1/4
    // after the inverse transpose, so the checks also need them normalized.
    matrix.SetScale(Vector3f(2, 4, 1));
    matrix.Get(0, 3) = 5;
    Mesh* copy = CreateObject<Mesh>();
    copy->CopyTransformed(*source, matrix);
    EXPECT_EQ(MeshPositions(*copy)[0], Vector3f(7, 0, 0));
    EXPECT_EQ(MeshPositions(*copy)[1], Vector3f(5, 4, 0));
    EXPECT_EQ(MeshNormals(*copy)[0], Vector3f(1, 0, 0)) << "normalized after the inverse transpose";
    EXPECT_EQ(MeshNormals(*copy)[1], Vector3f(0, 1, 0));
    EXPECT_EQ(MeshNormals(*copy)[2], Vector3f(0, 0, 0)) << "a zero normal stays zero";
    EXPECT_EQ(MeshUV0(*copy)[0], Vector2f(0.25f, 0.5f));
    EXPECT_EQ(MeshTriangles(*copy, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(copy->GetLocalAABB().m_Center, source->GetLocalAABB().m_Center) << "the source's bounds, as they were";
    DeleteObject(copy);
    DeleteObject(source);
}

// The mesh and a render node share one counted record. A write through the mesh while somebody
// else holds the record has to go to a copy, so a node that is still to be drawn keeps the
// geometry it was given.
TEST(Mesh, EditingAMeshThatARenderNodeHoldsLeavesTheHoldersRecordsUntouched)
{
    Mesh* mesh = LineOfVertices(4);
    const uint32_t triangle[] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
    MeshRenderingData node;
    MeshRenderingData::Init(node, *mesh, nullptr, 7, nullptr, nullptr);
    EXPECT_EQ(node.sharedMeshData, &mesh->GetSharedMeshData());
    // One reference is the mesh's and one the node's; a count above one is what makes the next
    // write copy.
    EXPECT_EQ(node.sharedMeshData->GetRefCount(), 2);

    const Vector3f moved[] = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}};
    // The resize inside separates the records before the write cursor is taken, so the values go
    // to the mesh's new record and not to the node's.
    SetMeshVertices(*mesh, moved, 4);
    const uint32_t other[] = {3, 2, 1};
    mesh->SetIndices(other, 3, 0, kPrimitiveTriangles, 0, 0);
    EXPECT_NE(node.sharedMeshData, &mesh->GetSharedMeshData()) << "the mesh wrote to a copy";
    // The mesh has given up its share of the old record, which now lives for the node alone.
    EXPECT_EQ(node.sharedMeshData->GetRefCount(), 1);
    Vector3f held;
    // Read straight from the held record at vertex 1, bypassing the mesh, whose own readers would
    // show the new values.
    memcpy(&held, node.sharedMeshData->m_VertexData.GetChannelPointer(kShaderChannelVertex, 1), sizeof(held));
    EXPECT_EQ(held, Vector3f(1, 1, 0));
    EXPECT_EQ(node.sharedMeshData->GetIndex(0, 0), 0u);
    EXPECT_EQ(MeshPositions(*mesh)[1], Vector3f(8, 8, 8));
    EXPECT_EQ(mesh->GetSharedMeshData().GetIndex(0, 0), 3u);
    // Gives back the node's reference, the last one on the old record. The mesh's new record was
    // never shared, so its count is 1.
    node.Release();
    EXPECT_EQ(node.sharedMeshData, nullptr);
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), 1);
    DeleteObject(mesh);
}

// Setting data only marks the mesh as changed. The first request for its buffers makes them, and
// quads are turned into triangles on the way, in an area behind the stored indices.
TEST(Mesh, TheFirstBufferQueryUploadsStreamsAndTheIndexBufferWithQuadsConverted)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh->GetMeshHandle(), 0u) << "a mesh made by a script is prepared at once";
    EXPECT_EQ(mesh->GetMemoryLabel(), kMemBaseObject);
    std::vector<Vector3f> positions(6);
    for (uint32_t v = 0; v < 6; ++v)
        positions[v] = Vector3f(float(v), float(v % 3), 0);
    // Position, normal and one UV set share a stream: 12 + 12 + 8 = 32 bytes a vertex, the stride
    // expected below.
    SetMeshVertices(*mesh, positions.data(), 6, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0);
    // Named before the upload, because the buffers take the mesh's name when they are made.
    mesh->SetName("Crate");
    mesh->SetSubMeshCount(2, false);
    const uint32_t triangles[] = {0, 1, 2};
    const uint32_t quads[] = {2, 3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(triangles, 3, 0, kPrimitiveTriangles, 0, 0));
    ASSERT_TRUE(mesh->SetIndices(quads, 4, 1, kPrimitiveQuads, 0, 0));
    EXPECT_EQ(device.CountCalls("CreateBuffer"), 0) << "nothing is uploaded before it is asked for";

    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0, nullptr, 0));
    // The upload clears both change flags, which is what lets the later query do nothing.
    EXPECT_EQ(mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged), 0);
    const VertexData& data = mesh->GetVertexData();
    ASSERT_EQ(buffers.streamCount, 1);
    const RecordingGfxDevice::Buffer* stream = device.GetBuffer(buffers.streams[0].buffer);
    EXPECT_EQ(buffers.streams[0].stride, 32u);
    EXPECT_EQ(stream->desc.stride, 32u);
    EXPECT_EQ(stream->desc.target, 1u);
    EXPECT_EQ(stream->desc.usage, 0u);
    ASSERT_EQ(stream->bytes.size(), 6u * 32u);
    // The stream is a plain copy of the mesh's vertex data, padding and order included.
    EXPECT_EQ(memcmp(stream->bytes.data(), data.GetData(), stream->bytes.size()), 0);
    EXPECT_EQ(stream->name, "Crate");

    const RecordingGfxDevice::Buffer* indices = device.GetBuffer(buffers.indexBuffer);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->desc.target, 2u);
    EXPECT_EQ(indices->desc.stride, 2u);
    EXPECT_EQ(indices->name, "Crate");
    std::vector<uint16_t> uploaded(indices->bytes.size() / 2);
    memcpy(uploaded.data(), indices->bytes.data(), indices->bytes.size());
    // Seven stored indices fill bytes 0 to 13, so the converted ones start at byte 14. The quad 2,
    // 3, 4, 5 splits along its first corner into 2, 3, 4 and 2, 4, 5.
    EXPECT_EQ(uploaded, (std::vector<uint16_t>{0, 1, 2, 2, 3, 4, 5, 2, 3, 4, 2, 4, 5})) << "the stored indices, then the quads' triangles";
    EXPECT_EQ(mesh->GetSubMesh(1).convertedFirstByte, 14u);
    EXPECT_EQ(mesh->GetSubMesh(1).convertedIndexCount, 6u);
    // With false the range points at the converted triangles, and with true it stays with the
    // quads as they were stored.
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, false).topology, kPrimitiveTriangles);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, false).firstIndexByte, 14u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, true).topology, kPrimitiveQuads);

    // A second query with nothing changed uploads nothing.
    device.ClearCalls();
    // Asks for fewer channels than before, which is no reason to upload again either.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kMeshChannelPosition, nullptr, 0));
    EXPECT_EQ(device.CountCalls("CreateBuffer") + device.CountCalls("UpdateBuffer") + device.CountCalls("UpdateBufferRanges"), 0);
    DeleteObject(mesh);
    EXPECT_EQ(device.CountCalls("DeleteBuffer"), 2) << "the mesh's stream and index buffer go with it";
}

// A handle is a number lent to a mesh while it lives. It is taken on preparation, kept through
// further loads and reused after the mesh is deleted.
TEST(Mesh, MeshHandlesAreTakenWhenAMeshIsPreparedAndGivenBackWhenItGoes)
{
    Mesh* first = Mesh::CreateFromScript(nullptr);
    Mesh* second = CreateObject<Mesh>();
    EXPECT_EQ(second->GetMeshHandle(), 0u) << "not prepared yet";
    // Preparing it by hand does here what CreateFromScript has already done for the first mesh.
    second->OnAfterLoad(kDefaultAwakeFromLoad);
    const uint32_t handle = second->GetMeshHandle();
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, first->GetMeshHandle());
    // Handles have to fit in 24 bits.
    EXPECT_LT(handle, 1u << 24);
    second->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(second->GetMeshHandle(), handle) << "taken once";
    // Nothing may take or return a handle between this and the next creation, or the third mesh
    // would not get this one. The first mesh stays alive for the same reason.
    DeleteObject(second);
    Mesh* third = Mesh::CreateFromScript(nullptr);
    EXPECT_EQ(third->GetMeshHandle(), handle) << "the handle given back is the next one taken";
    DeleteObject(third);
    DeleteObject(first);
}

// Both kinds go through the same change of positions and indices. The device's call counts then
// tell whether the stream and the index buffer were written in place or made anew.
TEST(Mesh, DynamicMeshesUpdateTheirBuffersInPlaceAndStaticOnesMakeNewOnes)
{
    for (bool dynamic : {false, true})
    {
        SCOPED_TRACE(dynamic ? "dynamic" : "static");
        RecordingGfxDevice device;
        GfxDeviceScope scope(device);
        Mesh* mesh = LineOfVertices(4);
        // Set before the first upload, because the usage is fixed when a buffer is made.
        mesh->SetUsesDynamicBuffers(dynamic);
        const uint32_t triangle[] = {0, 1, 2};
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
        mesh->UploadToDevice();
        // Read only until the next upload, which replaces this buffer for a static mesh.
        const GfxBuffer* first = mesh->GetSharedMeshRenderingData().GetStream(0).buffer;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->desc.usage, dynamic ? 1u : 0u);
        // From here the counts hold only the second upload.
        device.ClearCalls();
        const Vector3f moved[] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
        SetMeshVertices(*mesh, moved, 4);
        const uint32_t turned[] = {2, 1, 0};
        mesh->SetIndices(turned, 3, 0, kPrimitiveTriangles, 0, 0);
        mesh->UploadToDevice();
        // Two either way: one for the vertex stream and one for the index buffer, since both were
        // changed.
        EXPECT_EQ(device.CountCalls("UpdateBufferRanges"), dynamic ? 2 : 0);
        EXPECT_EQ(device.CountCalls("CreateBuffer"), dynamic ? 0 : 2);
        // Looked up again because the static mesh has a new buffer by now.
        const RecordingGfxDevice::Buffer* stream = device.GetBuffer(mesh->GetSharedMeshRenderingData().GetStream(0).buffer);
        Vector3f uploaded;
        // The vertices hold positions alone, 12 bytes each, so this is vertex 1. It proves that
        // the new values arrived, whichever way was taken.
        memcpy(&uploaded, stream->bytes.data() + 12, sizeof(uploaded));
        EXPECT_EQ(uploaded, Vector3f(6, 6, 6));
        DeleteObject(mesh);
    }
}

// With this skinning the streams that take part in it, positions and skin, get another target and
// an ID of their own. The ID has to survive the remaking of a buffer and go back to the device
// with the mesh.
TEST(Mesh, ComputeSkinningGivesTheSkinnedStreamsAWritableTargetAndAnID)
{
    GraphicsCapsScope caps;
    // Set before the mesh is made and uploaded, since the targets are chosen when its buffers are
    // created.
    caps.Caps().gpuSkinningFlags |= 0x10;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = LineOfVertices(3, kMeshChannelPosition | kMeshChannelTexCoord0);
    std::vector<BoneWeights4> weights(3, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 3));
    const uint32_t triangle[] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
    mesh->UploadToDevice();
    const SharedMeshRenderingData& rendering = mesh->GetSharedMeshRenderingData();
    ASSERT_NE(rendering.GetStream(2).buffer, nullptr) << "positions, texture coordinates and the skin in three streams";
    EXPECT_EQ(rendering.GetStream(0).buffer->desc.target, 5u);
    EXPECT_NE(rendering.GetStream(0).buffer->desc.id, 0u);
    EXPECT_EQ(rendering.GetStream(1).buffer->desc.target, 1u) << "texture coordinates are not skinned";
    EXPECT_EQ(rendering.GetStream(2).buffer->desc.target, 5u);
    // Copied out as a number, because the buffer it comes from is replaced by the next upload.
    const uint32_t id = rendering.GetStream(0).buffer->desc.id;
    // Passes the mesh's own channel mask, since the default of positions only would drop the
    // texture coordinates and change the streams. The temporary array lives until the call
    // returns.
    SetMeshVertices(*mesh, std::vector<Vector3f>(3, Vector3f(1, 2, 3)).data(), 3, mesh->GetChannelMask());
    mesh->UploadToDevice();
    EXPECT_EQ(mesh->GetSharedMeshRenderingData().GetStream(0).buffer->desc.id, id) << "a remade buffer keeps its ID";
    // Asked for afresh after the second upload, for the same reason as the stream above.
    const uint32_t skinID = mesh->GetSharedMeshRenderingData().GetStream(2).buffer->desc.id;
    EXPECT_NE(skinID, id);
    // Deleting the mesh deletes its buffers for good: both IDs go back to the device, which hands
    // out the newest returned first.
    DeleteObject(mesh);
    // Two requests return exactly the two IDs just given back. They are compared as sets because
    // the order in which the mesh returned them does not matter.
    const uint32_t again[2] = {device.AllocateUniqueID(), device.AllocateUniqueID()};
    EXPECT_EQ(std::set<uint32_t>(again, again + 2), (std::set<uint32_t>{id, skinID}));
    // The test took these itself, so no buffer will return them.
    for (uint32_t taken : again)
        device.ReleaseUniqueID(taken);
}

// The function only reads what the mesh has already uploaded. A sub-mesh index past the end falls
// back to the last sub-mesh, while a negative one means no draw and a false result.
TEST(Mesh, PrepareMeshDrawBuffersGivesTheSubMeshRangeTheLastForAnIndexPastItAndNothingForANegativeOne)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = LineOfVertices(6, kMeshChannelPosition | kMeshChannelTexCoord0);
    mesh->SetSubMeshCount(2, false);
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t quad[] = {1, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
    // Base vertex 1 moves the quad to vertices 2 to 5, the last being the end of the six.
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, 0, 1));
    // Filled only because GetMeshBuffers needs somewhere to write; the calls are made for the
    // upload they cause.
    MeshBuffers ignored;
    {
        // Nothing is drawn before the mesh has uploaded a format.
        MeshRenderingData before;
        // The node holds a reference even though nothing can be drawn from it, so it is released
        // like any other.
        MeshRenderingData::Init(before, *mesh, nullptr, 1, nullptr, nullptr);
        DrawBuffersRange range;
        EXPECT_FALSE(PrepareMeshDrawBuffers(ignored, range, device, before, kMeshChannelPosition, 0, 0));
        before.Release();
    }
    // Uploads the mesh, which gives it the vertex format the first attempt lacked.
    ASSERT_TRUE(mesh->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    MeshRenderingData node;
    MeshRenderingData::Init(node, *mesh, nullptr, 1, nullptr, nullptr);
    struct Case
    {
        int32_t subMesh;
        bool drawn;
        int32_t topology;
        uint32_t firstByte;
        uint32_t indexCount;
        uint32_t baseVertex;
    };
    // Sub-mesh 1 starts at byte 14, behind 3 + 4 stored indices of two bytes, and has six indices
    // because a quad becomes two triangles. Index 7 must give the same range as index 1. The
    // smallest integer is there so that negative values are refused at their far end too.
    const Case cases[] = {
        {0, true, kPrimitiveTriangles, 0, 3, 0},
        {1, true, kPrimitiveTriangles, 14, 6, 1}, // the quad as its triangle list
        {7, true, kPrimitiveTriangles, 14, 6, 1},
        {-1, false, 0, 0, 0, 0},
        {std::numeric_limits<int32_t>::min(), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        MeshBuffers buffers;
        DrawBuffersRange range;
        EXPECT_EQ(PrepareMeshDrawBuffers(buffers, range, device, node, kMeshChannelPosition | kMeshChannelTexCoord0, c.subMesh, 0), c.drawn);
        // A refused request promises nothing about the two outputs.
        if (!c.drawn)
            continue;
        EXPECT_EQ(range.topology, c.topology);
        EXPECT_EQ(range.firstIndexByte, c.firstByte);
        EXPECT_EQ(range.indexCount, c.indexCount);
        EXPECT_EQ(range.baseVertex, c.baseVertex);
        EXPECT_EQ(range.instanceCount, 0u);
        EXPECT_EQ(buffers.indexBuffer, mesh->GetSharedMeshRenderingData().GetIndexBuffer());
        ASSERT_EQ(buffers.streamCount, 1) << "no default stream: every requested channel is there";
        EXPECT_EQ(buffers.streams[0].buffer, mesh->GetSharedMeshRenderingData().GetStream(0).buffer);
        // A position of 12 bytes and a UV of 8.
        EXPECT_EQ(buffers.streams[0].stride, 20u);
    }
    // A shader asking for colours gets the device's default-values stream after the mesh's own.
    MeshBuffers buffers;
    DrawBuffersRange range;
    // The mesh has no colours, so the second stream has to supply them.
    ASSERT_TRUE(PrepareMeshDrawBuffers(buffers, range, device, node, kMeshChannelPosition | kMeshChannelColor, 0, 0));
    ASSERT_EQ(buffers.streamCount, 2);
    EXPECT_EQ(buffers.streams[1].buffer, device.GetTempBuffer(0));
    EXPECT_EQ(buffers.streams[1].stride, 16u);
    // At least one element of 16 bytes for each of the six vertices; the buffer may be larger.
    EXPECT_GE(device.GetTempBuffer(0)->bytes.size(), 6u * 16u);

    // A second mesh of the same layout shares the first one's vertex format.
    Mesh* twin = LineOfVertices(3, kMeshChannelPosition | kMeshChannelTexCoord0);
    twin->UploadToDevice();
    EXPECT_EQ(twin->GetSharedMeshRenderingData().GetVertexFormat(), mesh->GetSharedMeshRenderingData().GetVertexFormat());
    // Released before the mesh is deleted, as the node still holds the mesh's records.
    node.Release();
    DeleteObject(twin);
    DeleteObject(mesh);
}

// A mesh node's draw takes the mesh's own streams where they lie when nothing is added or
// replaced, and the prepared copy otherwise: either way the device gets what
// PrepareMeshDrawBuffers gives for the request.
TEST(Mesh, DrawMeshRenderNodeDrawsWhatPrepareMeshDrawBuffersGives)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = LineOfVertices(6, kMeshChannelPosition | kMeshChannelTexCoord0);
    // Starts at vertex 3 so that a vertex range left at zero would show.
    const uint32_t triangle[] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
    // Its first stream plays the skinned result. It has the same layout as the mesh's own, so
    // replacing the stream changes the buffer and not the stride.
    Mesh* skin = LineOfVertices(6, kMeshChannelPosition | kMeshChannelTexCoord0);
    MeshBuffers ignored;
    ASSERT_TRUE(mesh->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    ASSERT_TRUE(skin->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    GfxBuffer* skinned = skin->GetSharedMeshRenderingData().GetStream(0).buffer;
    ASSERT_NE(skinned, nullptr);
    struct Case
    {
        const char* name;
        uint32_t channels;
        bool skinned;
        int32_t subMesh;
        int streamCount;
    };
    // The mesh has one sub-mesh, so index 3 falls back to 0 and every row that draws has the same
    // range. The count of 0 in the last row is not compared, because nothing is drawn.
    const Case cases[] = {
        {"own streams", kMeshChannelPosition | kMeshChannelTexCoord0, false, 0, 1},
        {"an index past the last", kMeshChannelPosition | kMeshChannelTexCoord0, false, 3, 1},
        {"the default-values stream added", kMeshChannelPosition | kMeshChannelColor, false, 0, 2},
        {"a skinned first stream", kMeshChannelPosition | kMeshChannelTexCoord0, true, 0, 1},
        {"no sub-mesh", kMeshChannelPosition | kMeshChannelTexCoord0, false, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshRenderingData data;
        MeshRenderingData::Init(data, *mesh, nullptr, 1, c.skinned ? skinned : nullptr, nullptr);
        RenderNode node;
        // The node only borrows the data, which lives on the stack of this pass.
        node.customData = &data;
        // The device keeps its draws across the rows, so each row counts from here.
        const size_t before = device.GetBufferDraws().size();
        // Drawn before the comparison call below, so the draw cannot rely on anything that call
        // sets up.
        DrawMeshRenderNode(&node, 0, c.channels, c.subMesh);
        MeshBuffers buffers;
        DrawBuffersRange range;
        const bool prepared = PrepareMeshDrawBuffers(buffers, range, device, data, c.channels, c.subMesh, 0);
        // Cleared before the data is released, so the node is never left pointing at released
        // data. Both happen before the first check that can leave the test early, so a failure
        // does not keep the reference.
        node.customData = nullptr;
        data.Release();
        // When the preparation refuses the request, the draw must have sent nothing as well.
        ASSERT_EQ(device.GetBufferDraws().size(), before + (prepared ? 1 : 0));
        if (!prepared)
            continue;
        const RecordingGfxDevice::BufferDraw& draw = device.GetBufferDraws().back();
        EXPECT_EQ(draw.indexBuffer, buffers.indexBuffer);
        EXPECT_EQ(draw.declaration, buffers.vertexDecl);
        EXPECT_EQ(draw.channels, c.channels);
        ASSERT_EQ(int(draw.streams.size()), c.streamCount);
        ASSERT_EQ(buffers.streamCount, c.streamCount);
        for (int s = 0; s < c.streamCount; ++s)
        {
            EXPECT_EQ(draw.streams[size_t(s)].buffer, buffers.streams[s].buffer) << s;
            EXPECT_EQ(draw.streams[size_t(s)].stride, buffers.streams[s].stride) << s;
        }
        EXPECT_EQ(draw.streams[0].buffer, c.skinned ? skinned : mesh->GetSharedMeshRenderingData().GetStream(0).buffer);
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].topology, range.topology);
        EXPECT_EQ(draw.ranges[0].firstIndexByte, range.firstIndexByte);
        // These are fixed numbers, not taken from the prepared range, so an error shared by both
        // ways would still show. Indices 3, 4, 5 cover three vertices starting at 3.
        EXPECT_EQ(draw.ranges[0].indexCount, 3u);
        EXPECT_EQ(draw.ranges[0].firstVertex, 3u);
        EXPECT_EQ(draw.ranges[0].vertexCount, 3u);
        EXPECT_EQ(draw.ranges[0].instanceCount, 0u);
    }
    DeleteObject(skin);
    DeleteObject(mesh);
}

// One draw kept by its caller across the requests of a run of nodes is always the call a fresh
// work-out gives: kept for a node of the same records, channels and sub-mesh, worked out again for
// other records (a mesh of the same layout shares the format), other channels, another sub-mesh,
// and after a request that is not the common draw.
TEST(Mesh, GetMeshNodeOwnDrawKeepsADrawOnlyForTheSameRecordsChannelsAndSubMesh)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    // The two meshes are alike in layout, indices and ranges. Only their buffers differ, so a draw
    // wrongly kept from one mesh for the other shows in the buffers alone.
    Mesh* meshes[2] = {LineOfVertices(6, kMeshChannelPosition | kMeshChannelTexCoord0), LineOfVertices(6, kMeshChannelPosition | kMeshChannelTexCoord0)};
    const uint32_t triangle[] = {3, 4, 5};
    const uint32_t other[] = {0, 1, 2, 2, 3, 4};
    MeshBuffers ignored;
    for (Mesh* mesh : meshes)
    {
        mesh->SetSubMeshCount(2, false);
        ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
        // Base vertex 1 brings the largest index, 4, to the last vertex, 5.
        ASSERT_TRUE(mesh->SetIndices(other, 6, 1, kPrimitiveTriangles, 0, 1));
        ASSERT_TRUE(mesh->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    }
    // Nodes 0 and 1 draw the first mesh, node 2 the second.
    constexpr int kNodes = 3;
    MeshRenderingData data[kNodes];
    RenderNode nodes[kNodes];
    for (int i = 0; i < kNodes; ++i)
    {
        MeshRenderingData::Init(data[i], *meshes[i < 2 ? 0 : 1], nullptr, 1, nullptr, nullptr);
        // Hooks the data up to the node, which only borrows it until it is cleared at the end.
        SetMeshRenderNodeData(nodes[i], &data[i]);
    }
    constexpr uint32_t kUV = kMeshChannelPosition | kMeshChannelTexCoord0;
    struct Request
    {
        int node;
        uint32_t channels;
        int32_t subMesh;
        bool drawn;
    };
    // The order matters, because each row meets the draw kept from the row before. Row 1 changes
    // only the node, rows 2 and 3 go to the other mesh and back, row 4 changes the channels and
    // row 5 the sub-mesh as well. Row 6 asks for colours the mesh lacks and is refused, and row 7
    // repeats row 5 to show that the refusal left nothing stale.
    const Request requests[] = {
        {0, kUV, 0, true},
        {1, kUV, 0, true},
        {2, kUV, 0, true},
        {0, kUV, 0, true},
        {0, kMeshChannelPosition, 0, true},
        {1, kMeshChannelPosition, 1, true},
        {1, kMeshChannelPosition | kMeshChannelColor, 1, false},
        {1, kMeshChannelPosition, 1, true},
        {2, kMeshChannelPosition, 1, true},
    };
    // Lives outside the loop, so it carries its contents from request to request.
    MeshNodeOwnDraw kept;
    for (size_t r = 0; r < std::size(requests); ++r)
    {
        const Request& q = requests[r];
        SCOPED_TRACE(r);
        // Made new for each request, so it has nothing to keep and gives the worked-out answer to
        // compare with.
        MeshNodeOwnDraw fresh;
        ASSERT_EQ(GetMeshNodeOwnDraw(nodes, q.node, q.channels, q.subMesh, device, fresh), q.drawn);
        ASSERT_EQ(GetMeshNodeOwnDraw(nodes, q.node, q.channels, q.subMesh, device, kept), q.drawn);
        if (!q.drawn)
            continue;
        EXPECT_EQ(kept.indexBuffer, fresh.indexBuffer);
        EXPECT_EQ(kept.streams, fresh.streams);
        EXPECT_EQ(kept.streamCount, fresh.streamCount);
        EXPECT_EQ(kept.declaration, fresh.declaration);
        EXPECT_EQ(kept.range.topology, fresh.range.topology);
        EXPECT_EQ(kept.range.firstIndexByte, fresh.range.firstIndexByte);
        EXPECT_EQ(kept.range.indexCount, fresh.range.indexCount);
        EXPECT_EQ(kept.range.baseVertex, fresh.range.baseVertex);
        EXPECT_EQ(kept.range.firstVertex, fresh.range.firstVertex);
        EXPECT_EQ(kept.range.vertexCount, fresh.range.vertexCount);
        // Ties the draw to the mesh the node stands for: equal draws alone would not show that
        // both came from the right one.
        EXPECT_EQ(kept.indexBuffer, meshes[q.node < 2 ? 0 : 1]->GetSharedMeshRenderingData().GetIndexBuffer());
    }
    // Each node lets go of its data before the reference is given back, and the meshes are deleted
    // last.
    for (int i = 0; i < kNodes; ++i)
    {
        SetMeshRenderNodeData(nodes[i], nullptr);
        data[i].Release();
    }
    for (Mesh* mesh : meshes)
        DeleteObject(mesh);
}

// Whichever way a draw is prepared, it gets the general fill's buffers (GetMeshBuffersForDraw) and
// the clamped sub-mesh's range: first draws of a request, before its declaration is made, and
// later ones; the mesh's own streams with a skin stream or a skinned first stream; a sub-mesh of
// its own range, one drawn as a converted triangle list and an index past the last.
TEST(Mesh, PrepareMeshDrawBuffersGivesTheGeneralFillAndTheClampedSubMeshRange)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = LineOfVertices(6, kMeshChannelPosition | kMeshChannelTexCoord0);
    // Puts every vertex on bone 0. The values do not matter, only that the mesh gains a skin
    // stream.
    std::vector<BoneWeights4> weights(6, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 6));
    mesh->SetSubMeshCount(2, false);
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t quad[] = {1, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, 0, 1));
    // Supplies only a buffer to take the place of the first stream.
    Mesh* skin = LineOfVertices(6, kMeshChannelPosition);
    MeshBuffers ignored;
    ASSERT_TRUE(mesh->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    ASSERT_TRUE(skin->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    // Asks for all channels at once, so the count covers every stream of the format. Without a
    // second one the rows with skin channels would test nothing new.
    ASSERT_GE(mesh->GetSharedMeshRenderingData().GetVertexFormat()->GetStreamCount(~0u), 2) << "a skin stream behind the vertices";
    GfxBuffer* skinned = skin->GetSharedMeshRenderingData().GetStream(0).buffer;
    const uint32_t skinChannels = (1u << kShaderChannelBlendWeight) | (1u << kShaderChannelBlendIndices);
    struct Case
    {
        uint32_t channels;
        bool skinned;
        int32_t subMesh;
    };
    // The rows with the skin channels need the second stream, and skinned rows swap the first one.
    // Sub-mesh 1 is the quad drawn as triangles, and 9 falls back to it.
    const Case cases[] = {
        {kMeshChannelPosition | kMeshChannelTexCoord0, false, 0},
        {kMeshChannelPosition | kMeshChannelTexCoord0 | skinChannels, false, 0},
        {kMeshChannelPosition | kMeshChannelTexCoord0 | skinChannels, true, 0},
        {kMeshChannelPosition, true, 1},
        {kMeshChannelPosition | skinChannels, false, 9},
    };
    // The second pass repeats the same requests when everything they need has been made once, so
    // both the first and the later way of preparing them are compared.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", channels " << c.channels << ", skinned " << c.skinned << ", sub-mesh " << c.subMesh);
            MeshRenderingData data;
            MeshRenderingData::Init(data, *mesh, nullptr, 1, c.skinned ? skinned : nullptr, nullptr);
            MeshBuffers expected;
            ASSERT_TRUE(GetMeshBuffersForDraw(expected, data, c.channels, 0, false));
            const SharedMeshData& shared = *data.sharedMeshData;
            // The expected range is worked out here by hand: with two sub-meshes, index 9 becomes
            // 1. Only the upper end is limited, so the rows must not hold a negative index.
            const DrawBuffersRange expectedRange =
                GetSubMeshDrawRange(shared.m_SubMeshes[size_t(std::min<int32_t>(c.subMesh, int32_t(shared.m_SubMeshes.size()) - 1))], false);
            MeshBuffers buffers;
            DrawBuffersRange range;
            const bool prepared = PrepareMeshDrawBuffers(buffers, range, device, data, c.channels, c.subMesh, 0);
            // Given back before the checks, since a failed ASSERT leaves the test at once. The
            // buffers compared below still belong to the meshes.
            data.Release();
            ASSERT_TRUE(prepared);
            EXPECT_EQ(buffers.indexBuffer, expected.indexBuffer);
            EXPECT_EQ(buffers.vertexDecl, expected.vertexDecl);
            ASSERT_EQ(buffers.streamCount, expected.streamCount);
            for (int s = 0; s < expected.streamCount; ++s)
            {
                EXPECT_EQ(buffers.streams[s].buffer, expected.streams[s].buffer) << s;
                EXPECT_EQ(buffers.streams[s].stride, expected.streams[s].stride) << s;
            }
            // Compared with the real source of the stream as well, in case both ways chose the
            // wrong buffer alike.
            EXPECT_EQ(buffers.streams[0].buffer, c.skinned ? skinned : mesh->GetSharedMeshRenderingData().GetStream(0).buffer);
            EXPECT_EQ(range.topology, expectedRange.topology);
            EXPECT_EQ(range.firstIndexByte, expectedRange.firstIndexByte);
            EXPECT_EQ(range.indexCount, expectedRange.indexCount);
            EXPECT_EQ(range.baseVertex, expectedRange.baseVertex);
            EXPECT_EQ(range.firstVertex, expectedRange.firstVertex);
            EXPECT_EQ(range.vertexCount, expectedRange.vertexCount);
            EXPECT_EQ(range.instanceCount, 0u);
        }
    DeleteObject(skin);
    DeleteObject(mesh);
}

// With all four streams in use there is no place for the default-values stream: the channels the
// mesh lacks are left out of the declaration, with one error for the format.
TEST(Mesh, AFourStreamMeshLackingARequestedChannelGetsNoFifthStream)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* mesh = CreateObject<Mesh>();
    VertexStreamsLayout streams;
    // One channel for each stream, so that four channels are enough to use up all four.
    streams.channelMasks[0] = kMeshChannelPosition;
    streams.channelMasks[1] = kMeshChannelNormal;
    streams.channelMasks[2] = kMeshChannelColor;
    streams.channelMasks[3] = 1u << (kShaderChannelTexCoord0 + 7);
    const uint32_t channels = kMeshChannelPosition | kMeshChannelNormal | kMeshChannelColor | (1u << (kShaderChannelTexCoord0 + 7));
    // Called directly because the stream layout has to be chosen here and not left to the usual
    // resize.
    mesh->ResizeVerticesInternal(3, channels, 0, kDefaultChannelFormats, streams);
    const uint32_t triangle[] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0, 0);
    MeshBuffers ignored;
    ASSERT_TRUE(mesh->GetMeshBuffers(ignored, kMeshChannelPosition, nullptr, 0));
    MeshRenderingData node;
    MeshRenderingData::Init(node, *mesh, nullptr, 1, nullptr, nullptr);
    LogCapture log;
    // Draws twice with the same request, so that a message logged for every draw would be counted
    // twice.
    for (int draw = 0; draw < 2; ++draw)
    {
        MeshBuffers buffers;
        DrawBuffersRange range;
        // Tangents are the one requested channel the mesh does not have. The draw still succeeds,
        // with the mesh's own streams only.
        ASSERT_TRUE(PrepareMeshDrawBuffers(buffers, range, device, node, channels | kMeshChannelTangent, 0, 0));
        EXPECT_EQ(buffers.streamCount, 4);
    }
    // The default-values buffer is not even asked for when there is no place to bind it.
    EXPECT_EQ(device.CountCalls("GetOrCreateTempBuffer"), 0);
    const MeshVertexFormat* format = mesh->GetSharedMeshRenderingData().GetVertexFormat();
    // The layout itself has to leave tangents out, since no bound stream could supply them.
    EXPECT_FALSE(format->BuildDeclarationLayout(channels | kMeshChannelTangent, nullptr).channels[kShaderChannelTangent].IsPresent());
    // Once per format for the run (formats live as long as the engine): at most once here.
    EXPECT_LE(log.CountLines("lacks channels the shader reads"), 1) << log.Text();
    node.Release();
    DeleteObject(mesh);
}
