// Blend shapes: which frames a channel weight applies and how much, which vertex parts a frame
// moves, the four-vertex deltas agreeing with the applied vertices, the channel lookups and the
// mesh bounds reaching the shapes' targets.
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

// A namespace of its own: the unity build compiles these beside other tests' helpers.
namespace BlendShapeCases
{
// Position, normal and tangent: 10 floats a vertex.
constexpr uint32_t kStride = 40;
// Four vertices let one call of the four-vertex lookup cover the whole mesh, and leave 0 and 2
// without a record in what Channel() builds.
constexpr uint32_t kVertices = 4;

struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};
// ApplyBlendShapes is handed bare pointers and a stride, so the struct must match the layout byte
// for byte: 3 + 3 + 4 floats are 40 bytes, with no padding between them.
static_assert(sizeof(Vertex) == kStride, "the skinned layout");

// The normal is +z and the tangent +x, so the offsets Channel() adds, along y and z, land in
// components that start at 0. The tangent's w of -1 differs from the zeroed output, so a test can
// tell that it was copied.
std::vector<Vertex> SourceVertices()
{
    std::vector<Vertex> vertices(kVertices);
    for (uint32_t v = 0; v < kVertices; ++v)
        vertices[v] = Vertex{{float(v), 0, 0}, {0, 0, 1}, {1, 0, 0, -1}};
    return vertices;
}

BlendShapeVertex Record(uint32_t index, Vector3f position, Vector3f normal = {0, 0, 0}, Vector3f tangent = {0, 0, 0})
{
    BlendShapeVertex record;
    record.index = index;
    record.vertex = position;
    record.normal = normal;
    record.tangent = tangent;
    return record;
}

// Channel 0 of the given frames, frame k moving vertices 1 and 3 by (k + 1) x (1, 2, 4) with
// normal and tangent offsets (0, 1, 0) and (0, 0, 1).
BlendShapeData Channel(const std::vector<float>& fullWeights, bool hasNormals = true, bool hasTangents = true)
{
    BlendShapeData shapes;
    for (size_t k = 0; k < fullWeights.size(); ++k)
    {
        const float scale = float(k + 1);
        MeshBlendShape frame;
        // Taken before this frame's records are pushed, so it is the index of the first of them:
        // frame k starts at 2k.
        frame.firstVertex = uint32_t(shapes.vertices.size());
        frame.vertexCount = 2;
        frame.hasNormals = hasNormals;
        frame.hasTangents = hasTangents;
        for (uint32_t index : {1u, 3u})
            shapes.vertices.push_back(Record(index, Vector3f(1, 2, 4) * scale, Vector3f(0, 1, 0), Vector3f(0, 0, 1)));
        shapes.shapes.push_back(frame);
        // Runs parallel to the frames: entry k is the weight at which frame k applies in full.
        shapes.fullWeights.push_back(fullWeights[k]);
    }
    MeshBlendShapeChannel channel;
    channel.name.Create("Smile", kMemString);
    // Set by hand, not computed from the name, so the lookup test can ask for a plain number.
    channel.nameHash = 77;
    channel.frameIndex = 0;
    channel.frameCount = int32_t(fullWeights.size());
    shapes.channels.push_back(channel);
    return shapes;
}

// Applies one channel's weight into a separate zeroed buffer, so a component that was not written
// shows as 0. The shapes must have a single channel, since only one weight is passed.
std::vector<Vertex> Applied(const BlendShapeData& shapes, float weight, bool normals = true, bool tangents = true)
{
    const std::vector<Vertex> source = SourceVertices();
    std::vector<Vertex> out(kVertices);
    ApplyBlendShapes(source.data(), out.data(), kVertices, kStride, normals, tangents, &weight, 1, shapes);
    return out;
}

TEST(BlendShapes, AChannelWeightAppliesItsFramesInProportion)
{
    struct Case
    {
        const char* name;
        std::vector<float> fullWeights;
        float weight;
        // How far vertex 1 moves along (1, 2, 4): frame k moves it by k + 1.
        float moved;
    };
    // Between two frames the weight splits by its place in the gap: 75 between 50 and 100 is (75 -
    // 50) / 50 = 0.5, so half of frame 0 and half of frame 1 move vertex 1 by 1.5 x (1, 2, 4),
    // from (1, 0, 0) to (2.5, 3, 6). Equal full weights leave a gap of 0 to divide by, and the
    // expected result is still a whole frame.
    const Case cases[] = {
        {"half of a frame of 100", {100}, 50, 0.5f},
        {"a frame of 100 caps at 1", {100}, 150, 1.0f},
        {"at 0.0001 nothing", {100}, 0.0001f, 0.0f},
        {"just above 0.0001", {1}, 0.001f, 0.001f},
        {"frames 50 and 100 at 75 share half each", {50, 100}, 75, 0.5f * 1 + 0.5f * 2},
        {"frames 50 and 100 at 25: half of frame 0", {50, 100}, 25, 0.5f},
        {"frames 50 and 100 at 100: frame 1", {50, 100}, 100, 2.0f},
        {"past the last frame's weight: the last frame", {50, 100}, 400, 2.0f},
        {"three frames past the last: the last", {10, 20, 30}, 90, 3.0f},
        {"three frames between the last two", {10, 20, 30}, 25, 0.5f * 2 + 0.5f * 3},
        {"equal full weights: the second", {100, 100}, 100, 2.0f},
    };
    for (const Case& c : cases)
    {
        const std::vector<Vertex> out = Applied(Channel(c.fullWeights), c.weight);
        // Vertex 1 starts at x = 1, hence the added 1; the y and z read below start at 0.
        EXPECT_NEAR(out[1].position[0], 1.0f + c.moved * 1, 1e-5f) << c.name;
        EXPECT_NEAR(out[1].position[1], c.moved * 2, 1e-5f) << c.name;
        EXPECT_NEAR(out[3].position[2], c.moved * 4, 1e-5f) << c.name;
        EXPECT_EQ(out[0].position[0], 0.0f) << c.name << ": a vertex without a record stays";
        EXPECT_EQ(out[2].position[0], 2.0f) << c.name;
    }
}

TEST(BlendShapes, NormalsAndTangentsMoveOnlyWhereFrameAndOutputHaveThem)
{
    struct Case
    {
        const char* name;
        bool frameNormals, frameTangents, outputNormals, outputTangents;
        bool normalMoves, tangentMoves;
    };
    // Tangents depend on normals too: the frame that has tangents but no normals is expected to
    // move neither.
    const Case cases[] = {
        {"both everywhere", true, true, true, true, true, true},
        {"frame without tangents", true, false, true, true, true, false},
        {"output without tangents", true, true, true, false, true, false},
        {"frame without normals", false, true, true, true, false, false},
        {"output without normals", true, true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<Vertex> out = Applied(Channel({100}, c.frameNormals, c.frameTangents), 100, c.outputNormals, c.outputTangents);
        EXPECT_EQ(out[1].position[1], 2.0f) << c.name;
        // The offset is added without normalising the sum: (0, 0, 1) + (0, 1, 0) keeps y at
        // exactly 1, where a unit vector would have about 0.707.
        EXPECT_EQ(out[1].normal[1], c.normalMoves ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(out[1].tangent[2], c.tangentMoves ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(out[1].tangent[3], -1.0f) << c.name << ": the fourth tangent component is kept";
    }
}

TEST(BlendShapes, FourVertexDeltasAgreeWithTheAppliedVertices)
{
    BlendShapeData shapes = Channel({50, 100});
    // A second channel of one frame moving vertices 0 and 3.
    MeshBlendShape frame;
    // Channel 0 has filled four records with its two frames, so this frame starts at record 4.
    frame.firstVertex = uint32_t(shapes.vertices.size());
    frame.vertexCount = 2;
    frame.hasNormals = true;
    shapes.vertices.push_back(Record(0, Vector3f(-1, 0, 0.5f), Vector3f(0.25f, 0, 0)));
    shapes.vertices.push_back(Record(3, Vector3f(0, -3, 0), Vector3f(0, 0, -0.5f)));
    shapes.shapes.push_back(frame);
    // A full weight of 10 makes the 5 used below half of this frame, and 20 more than all of it.
    shapes.fullWeights.push_back(10.0f);
    MeshBlendShapeChannel channel;
    // Counts over the frames of all channels: 0 and 1 belong to the first channel, so this one
    // starts at 2.
    channel.frameIndex = 2;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);

    // Each pair is the weight of channel 0, then of channel 1. At {75, 5} vertex 3, which both
    // move, gets 1.5 x (1, 2, 4) + 0.5 x (0, -3, 0) = (1.5, 1.5, 6). The other pairs take a
    // channel past its last frame or switch one off.
    const float weightSets[][2] = {{75, 5}, {25, 20}, {0, 10}, {400, 0.0001f}};
    for (const auto& weights : weightSets)
    {
        const std::vector<Vertex> source = SourceVertices();
        std::vector<Vertex> applied(kVertices);
        ApplyBlendShapes(source.data(), applied.data(), kVertices, kStride, true, false, weights, 2, shapes);
        // Out of order on purpose, so that results have to follow the order asked for and not the
        // vertex order.
        const uint32_t four[4] = {3, 0, 2, 1};
        float positions[12] = {}, normals[12] = {};
        GetBlendShapeDeltasForVertices(weights, 2, shapes, true, four, positions, normals);
        for (int k = 0; k < 4; ++k)
            for (int axis = 0; axis < 3; ++axis)
            {
                const Vertex& a = applied[four[k]];
                const Vertex& s = source[four[k]];
                // The deltas are grouped by axis: four x, four y, then four z. Vertex 3 is asked
                // for first, so its y is at 1 * 4 + 0 = 4.
                EXPECT_NEAR(positions[axis * 4 + k], a.position[axis] - s.position[axis], 1e-5f) << weights[0] << " vertex " << four[k];
                EXPECT_NEAR(normals[axis * 4 + k], a.normal[axis] - s.normal[axis], 1e-5f) << weights[0] << " vertex " << four[k];
            }
    }
}

TEST(BlendShapes, ChannelsAreFoundByNameHashAndNamedByIndex)
{
    BlendShapeData shapes = Channel({100});
    // The copy refers to the same frame as channel 0, which is enough here because the lookups
    // only concern names and hashes.
    shapes.channels.push_back(shapes.channels[0]);
    shapes.channels[1].name.Create("Frown", kMemString);
    shapes.channels[1].nameHash = 78;
    shapes.channels.push_back(shapes.channels[1]); // the same hash again
    EXPECT_EQ(shapes.GetChannelIndex(77), 0);
    EXPECT_EQ(shapes.GetChannelIndex(78), 1) << "the first of two";
    EXPECT_EQ(shapes.GetChannelIndex(79), -1);
    EXPECT_STREQ(shapes.GetChannelName(1), "Frown");
    // With three channels, 3 is one past the last. Both this and -1 give an empty string, not
    // null, so a caller can use the result as text.
    EXPECT_STREQ(shapes.GetChannelName(3), "");
    EXPECT_STREQ(shapes.GetChannelName(-1), "");
}

TEST(BlendShapes, MeshBoundsReachTheShapesTargets)
{
    Mesh* mesh = CreateObject<Mesh>();
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    SetMeshVertices(*mesh, positions.data(), positions.size());
    // The shapes have to be set before the bounds are recalculated, or their targets would not be
    // counted.
    mesh->SetBlendShapeData(Channel({100}));
    mesh->RecalculateBounds();
    const AABB& bounds = mesh->GetLocalAABB();
    // Vertex 3 at (1, 1, 0) moves by (1, 2, 4) to (2, 3, 4).
    EXPECT_EQ(bounds.m_Center + bounds.m_Extent, Vector3f(2, 3, 4));
    // The low corner stays at the unmoved vertex 0, so the box holds the rest positions as well as
    // the targets.
    EXPECT_EQ(bounds.m_Center - bounds.m_Extent, Vector3f(0, 0, 0));
    DeleteObject(mesh);
}
}
