// The compressed mesh codec: what each attribute encodes to, what decodes back within the
// quantisation of its bit size, and records that do not fit together being refused before the
// mesh changes.
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

// A namespace of its own: the unity build compiles these beside other tests' helpers.
namespace CompressedMeshCases
{
// The first number is the bit size of the positions and the third the base size of the texture
// values, as the tests read them back. Tests that need finer normals or colours pass their own set
// with a larger second or fourth number.
const MeshCompressionBits kBits{16, 8, 10, 6};

// A mesh of the positions and triangle, channels of the mask laid out in the formats (default
// table where null), every channel but the position left zero.
Mesh* MeshOf(const std::vector<Vector3f>& positions, uint32_t mask, const ChannelFormat* formats = nullptr)
{
    Mesh* mesh = CreateObject<Mesh>();
    mesh->ResizeVerticesWithFormats(uint32_t(positions.size()), mask, 0, formats != nullptr ? formats : kDefaultChannelFormats);
    StrideIterator<Vector3f> at = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    for (size_t v = 0; v < positions.size(); ++v)
        at[v] = positions[v];
    const uint32_t triangle[] = {0, 1, 2};
    // The triangle uses vertices 0 to 2, so it is added only when they exist. A mesh of four
    // positions still gets this one triangle, and its last vertex is unused.
    if (positions.size() >= 3)
        SetMeshTriangles(*mesh, 0, triangle, 3);
    return mesh;
}

// The values run from -1 to 3 over all axes together. That range of 4 is what the position
// tolerance is worked out from.
const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {2, 0, 0}, {0, 3, -1}};

// Comparing raw bytes checks the width of the indices as well as their values.
std::vector<uint8_t> IndexBytes(const Mesh& mesh)
{
    return std::vector<uint8_t>(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
}

// Half a quantisation step of bits over range, with room for the float rounding.
double HalfStep(float range, int bits)
{
    // A value of n bits has 2^n - 1 steps across its range, and rounding to the nearest is off by
    // at most half of one. For a range of 4 in 16 bits that is 4 / 65535 / 2, about 0.00003. The
    // shift needs bits below 32.
    return range / double((1u << bits) - 1u) / 2 + 1e-6;
}

TEST(CompressedMesh, PositionsOnlyTravelAsPositionsAndIndexUnits)
{
    Mesh* source = MeshOf(kTriangle, kMeshChannelPosition);
    CompressedMesh compressed;
    compressed.Compress(*source, kBits);
    // Three vertices of three components; the item count is of single values, not of vertices.
    EXPECT_EQ(compressed.m_Vertices.m_NumItems, 9u);
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 16);
    EXPECT_EQ(compressed.m_Triangles.m_NumItems, 3u);
    // A channel the mesh does not have leaves its record empty, which is how the decoded mesh can
    // end up with the position channel alone.
    for (const PackedBitVectorFloat* empty : {&compressed.m_UV, &compressed.m_Normals, &compressed.m_Tangents, &compressed.m_FloatColors})
        EXPECT_EQ(empty->m_NumItems, 0u);
    for (const PackedBitVectorInt* empty : {&compressed.m_Weights, &compressed.m_NormalSigns, &compressed.m_TangentSigns, &compressed.m_BoneIndices})
        EXPECT_EQ(empty->m_NumItems, 0u);
    EXPECT_EQ(compressed.m_UVInfo, 0u);

    Mesh* decoded = CreateObject<Mesh>();
    LogCapture log;
    ASSERT_TRUE(compressed.Decompress(*decoded));
    // Success must be silent: the log is empty here, where a refused record leaves one message.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(decoded->GetChannelMask(), uint32_t(kMeshChannelPosition));
    EXPECT_EQ(IndexBytes(*decoded), IndexBytes(*source));
    const dynamic_array<Vector3f> positions = MeshPositions(*decoded);
    ASSERT_EQ(positions.size(), 3u);
    for (size_t v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(positions[v][k], kTriangle[v][k], HalfStep(4.0f, 16)) << v << "," << k;
    DeleteObject(decoded);
    DeleteObject(source);
}

TEST(CompressedMesh, TextureSetsFollowTheInfoWordOrTheRuleForNone)
{
    ChannelFormat formats[kShaderChannelCount];
    memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // Works on a copy of the default table, so only this mesh has three values in its second
    // texture set.
    formats[kShaderChannelTexCoord1].dimension = 3;
    Mesh* source = MeshOf(kTriangle, kMeshChannelPosition | kMeshChannelTexCoord0 | (1u << kShaderChannelTexCoord1), formats);
    const Vector2f uv0[] = {{0, 0}, {1, 0.5f}, {0.25f, 1}};
    const Vector3f uv1[] = {{-2, 0, 1}, {3, 0.5f, 0}, {0, 1, 2}};
    SetMeshUV0(*source, uv0, 3);
    StrideIterator<Vector3f> at = source->GetChannelBegin<Vector3f>(kShaderChannelTexCoord1, kVertexFormatFloat, 3);
    for (int v = 0; v < 3; ++v)
        at[v] = uv1[v];

    CompressedMesh compressed;
    compressed.Compress(*source, kBits);
    // The word for a set 0 of two values and a set 1 of three. A later test puts the same word on
    // a mesh holding only set 0, to make its values too few.
    EXPECT_EQ(compressed.m_UVInfo, 0x65u);
    // 3 vertices x 2 values for set 0 and 3 x 3 for set 1, in one record.
    ASSERT_EQ(compressed.m_UV.m_NumItems, 15u);
    // Both sets share one range, from -2 to 3, so set 0 is checked against a range of 5 as well
    // although its own values stay within 0 to 1. The extra bits keep the step, 5 / 8191, below
    // the 1 / 1023 that 10 bits give over a range of 1.
    EXPECT_EQ(compressed.m_UV.m_BitSize, 10 + 3) << "a range of 5 adds 3 bits";
    Mesh* decoded = CreateObject<Mesh>();
    ASSERT_TRUE(compressed.Decompress(*decoded));
    EXPECT_EQ(decoded->GetVertexData().GetChannel(kShaderChannelTexCoord1).GetDimension(), 3);
    const dynamic_array<Vector2f> back0 = MeshUV0(*decoded);
    const dynamic_array<Vector3f> back1 = MeshChannelValues<Vector3f>(*decoded, kShaderChannelTexCoord1, kVertexFormatFloat, 3);
    ASSERT_EQ(back0.size(), 3u);
    ASSERT_EQ(back1.size(), 3u);
    for (int v = 0; v < 3; ++v)
    {
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(back0[v][k], uv0[v][k], HalfStep(5.0f, 13)) << v;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back1[v][k], uv1[v][k], HalfStep(5.0f, 13)) << v;
    }
    DeleteObject(decoded);

    // Without an info word: 2 values a vertex are set 0, 4 are sets 0 and 1, both of dimension 2.
    for (int perVertex : {2, 4})
    {
        CompressedMesh bare;
        bare.m_Vertices = compressed.m_Vertices;
        bare.m_Triangles = compressed.m_Triangles;
        std::vector<float> values(size_t(perVertex) * 3);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(i) * 0.125f;
        // A single chunk of all the values, so the stride between chunks is 0. The largest value
        // is 11 x 0.125 = 1.375, and 12 bits over that range keep the error well below the 0.001
        // allowed.
        bare.m_UV.Pack(values.data(), int(values.size()), 0, 1, 12, false);
        Mesh* two = CreateObject<Mesh>();
        ASSERT_TRUE(bare.Decompress(*two));
        EXPECT_EQ(two->GetChannelMask(),
                  uint32_t(kMeshChannelPosition | kMeshChannelTexCoord0) | (perVertex == 4 ? 1u << kShaderChannelTexCoord1 : 0u));
        const dynamic_array<Vector2f> set0 = MeshUV0(*two);
        ASSERT_EQ(set0.size(), 3u);
        // Vertex 1 of set 0 starts at value 2, which is 0.25. Were the two sets interleaved by
        // vertex, it would start at value 4 with four values a vertex, and read 0.5.
        EXPECT_NEAR(set0[1].x, 0.25f, 0.001f);
        if (perVertex == 4)
        {
            const dynamic_array<Vector2f> set1 = MeshChannelValues<Vector2f>(*two, kShaderChannelTexCoord1, kVertexFormatFloat, 2);
            ASSERT_EQ(set1.size(), 3u);
            // Set 0 takes values 0 to 5, so set 1 starts at value 6, which is 0.75.
            EXPECT_NEAR(set1[0].x, 0.75f, 0.001f) << "set 1 follows all of set 0";
        }
        DeleteObject(two);
    }
    DeleteObject(source);
}

TEST(CompressedMesh, NormalsAndTangentsKeepTheirSigns)
{
    const float r = std::sqrt(0.5f);
    const Vector3f normals[] = {{0.6f, 0, 0.8f}, {0, -0.6f, -0.8f}, {r, r, 0}};
    const Vector4f tangents[] = {{0, 0.6f, 0.8f, 1}, {0.8f, 0, -0.6f, -1}, {1, 0, 0, 1}};
    Mesh* source = MeshOf(kTriangle, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTangent);
    SetMeshNormals(*source, normals, 3);
    SetMeshChannel(*source, kShaderChannelTangent, kVertexFormatFloat, 4, tangents, 3);
    CompressedMesh compressed;
    // The second number is raised to 16 so that the rounding of x and y stays small: z is rebuilt
    // from them and magnifies their error.
    compressed.Compress(*source, MeshCompressionBits{16, 16, 10, 6});
    // Unpack writes into memory the caller has sized: one sign for each normal, two for each
    // tangent.
    std::vector<uint32_t> normalSigns(3), tangentSigns(6);
    ASSERT_TRUE(compressed.m_NormalSigns.Unpack(normalSigns.data()));
    ASSERT_TRUE(compressed.m_TangentSigns.Unpack(tangentSigns.data()));
    EXPECT_EQ(normalSigns, (std::vector<uint32_t>{1, 0, 0}));
    // Each tangent stores the sign of z, then of w, with 1 for above zero. The second, z = -0.6
    // and w = -1, gives 0, 0; the third, z = 0 and w = 1, gives 0, 1.
    EXPECT_EQ(tangentSigns, (std::vector<uint32_t>{1, 1, 0, 0, 0, 1}));

    Mesh* decoded = CreateObject<Mesh>();
    ASSERT_TRUE(compressed.Decompress(*decoded));
    const dynamic_array<Vector3f> backNormals = MeshNormals(*decoded);
    const dynamic_array<Vector4f> backTangents = MeshChannelValues<Vector4f>(*decoded, kShaderChannelTangent, kVertexFormatFloat, 4);
    ASSERT_EQ(backNormals.size(), 3u);
    ASSERT_EQ(backTangents.size(), 3u);
    for (int v = 0; v < 3; ++v)
    {
        for (int k = 0; k < 3; ++k)
        {
            // The tolerance is wide because of z near 0: it is a square root, so an error of only
            // 0.0001 in x² + y² can turn 0 into 0.01.
            EXPECT_NEAR(backNormals[v][k], normals[v][k], 0.02f) << v << "," << k;
            EXPECT_NEAR(backTangents[v][k], tangents[v][k], 0.02f) << v << "," << k;
        }
        // w travels as a sign alone, so it comes back as exactly 1 or -1 and can be compared
        // without a tolerance.
        EXPECT_EQ(backTangents[v].w, tangents[v].w) << v;
    }
    // z = 0 is stored with sign 0 and comes back as -0 (or a negative root).
    EXPECT_TRUE(std::signbit(backNormals[2].z));
    EXPECT_LE(backTangents[2].z, 0.0f);

    // Pairs longer than a unit vector come back as (x, y, 0) normalised.
    CompressedMesh tooLong = compressed;
    const float pairs[] = {0.9f, 0.9f, 0.9f, 0.9f, -0.9f, 0.9f};
    // Three chunks of two floats, one pair for each vertex. 0.9² + 0.9² = 1.62 is above 1, so no
    // real z completes the vector.
    tooLong.m_Normals.Pack(pairs, 2, 2 * sizeof(float), 3, 12, false);
    Mesh* flat = CreateObject<Mesh>();
    ASSERT_TRUE(tooLong.Decompress(*flat));
    const dynamic_array<Vector3f> flatNormals = MeshNormals(*flat);
    ASSERT_EQ(flatNormals.size(), 3u);
    // 0.9 / sqrt(1.62) is sqrt(0.5). The tight tolerance holds despite 12 bits because 0.9 and
    // -0.9 are the two ends of the packed range, which quantise without a step error.
    EXPECT_NEAR(flatNormals[0].x, r, 1e-5f);
    EXPECT_NEAR(flatNormals[0].y, r, 1e-5f);
    // Takes the absolute value since the stored sign may make this zero a negative one.
    EXPECT_EQ(std::fabs(flatNormals[0].z), 0.0f);
    EXPECT_NEAR(flatNormals[2].x, -r, 1e-5f);
    DeleteObject(flat);
    DeleteObject(decoded);
    DeleteObject(source);
}

TEST(CompressedMesh, ColoursDecodeAsBytesInRangeAndAsFloatsBeyondIt)
{
    const ColorRGBA32 colors[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {1, 2, 3, 4}};
    Mesh* source = MeshOf(kTriangle, kMeshChannelPosition | kMeshChannelColor);
    SetMeshColors(*source, colors, 3);
    CompressedMesh compressed;
    // Eight bits for the colours give as many levels as a byte has, so the decoded bytes can be
    // held to a difference of 1.
    compressed.Compress(*source, MeshCompressionBits{16, 8, 10, 8});
    EXPECT_EQ(compressed.m_FloatColors.m_NumItems, 12u);
    Mesh* decoded = CreateObject<Mesh>();
    ASSERT_TRUE(compressed.Decompress(*decoded));
    EXPECT_EQ(decoded->GetVertexData().GetChannel(kShaderChannelColor).format, kVertexFormatColor);
    const dynamic_array<ColorRGBA32> back = MeshColors(*decoded);
    ASSERT_EQ(back.size(), 3u);
    // Indexing from r relies on the four components being consecutive bytes.
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(int((&back[v].r)[k]), int((&colors[v].r)[k]), 1) << v << "," << k;

    // The red of 1.5 in the second colour is what cannot fit a byte; the other values lie within 0
    // to 1.
    const float bright[] = {0, 0, 0, 1, 1.5f, 0.5f, 0.25f, 1, 0.5f, 0.5f, 0.5f, 0.5f};
    // Replaces the colours only. The positions stay, and the count of 12 values still matches
    // their three vertices.
    compressed.m_FloatColors.Pack(bright, 4, 4 * sizeof(float), 3, 8, false);
    Mesh* floats = CreateObject<Mesh>();
    ASSERT_TRUE(compressed.Decompress(*floats));
    EXPECT_EQ(floats->GetVertexData().GetChannel(kShaderChannelColor).format, kVertexFormatFloat);
    const dynamic_array<Vector4f> floatBack = MeshChannelValues<Vector4f>(*floats, kShaderChannelColor, kVertexFormatFloat, 4);
    ASSERT_EQ(floatBack.size(), 3u);
    EXPECT_NEAR(floatBack[1].x, 1.5f, HalfStep(1.5f, 8));
    DeleteObject(floats);
    DeleteObject(decoded);
    DeleteObject(source);
}

TEST(CompressedMesh, BoneWeightsTravelInThirtyFirsts)
{
    struct Case
    {
        const char* name;
        BoneWeights4 weights;
        // What the records hold for one vertex. Bones can outnumber weights by one, because a
        // fourth weight is not stored.
        std::vector<uint32_t> stored, storedBones;
        BoneWeights4 decoded;
    };
    // A vertex's weights add up to 31. Each is scaled and cut down, and the last bone takes what
    // is left: halves give 15.5, stored as 15, then 31 - 15 = 16. The list ends once the sum
    // reaches 31. With four bones, 12 + 9 + 6 = 27 are stored and the fourth is understood to be
    // 4, so only its bone index follows.
    const Case cases[] = {
        {"one bone", {{1, 0, 0, 0}, {7, 0, 0, 0}}, {31}, {7}, {{1, 0, 0, 0}, {7, 0, 0, 0}}},
        {"two halves", {{0.5f, 0.5f, 0, 0}, {3, 9, 0, 0}}, {15, 16}, {3, 9}, {{15 / 31.0f, 16 / 31.0f, 0, 0}, {3, 9, 0, 0}}},
        {"four bones", {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}}, {12, 9, 6}, {1, 2, 3, 4},
         {{12 / 31.0f, 9 / 31.0f, 6 / 31.0f, 4 / 31.0f}, {1, 2, 3, 4}}},
        {"third of three", {{0.2f, 0.3f, 0.5f, 0}, {5, 6, 8, 0}}, {6, 9, 16}, {5, 6, 8}, {{6 / 31.0f, 9 / 31.0f, 16 / 31.0f, 0}, {5, 6, 8, 0}}},
    };
    for (const Case& c : cases)
    {
        Mesh* source = MeshOf(kTriangle, kMeshChannelPosition);
        // The same skin on three vertices puts their lists back to back without counts between
        // them, so a list ended too early or too late would shift the vertices after it.
        const BoneWeights4 all[3] = {c.weights, c.weights, c.weights};
        ASSERT_TRUE(source->SetBoneWeights(all, 3)) << c.name;
        CompressedMesh compressed;
        compressed.Compress(*source, kBits);
        // The number of entries depends on the weights, so the buffers are sized from the records
        // before unpacking.
        std::vector<uint32_t> stored(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
        ASSERT_TRUE(compressed.m_Weights.Unpack(stored.data())) << c.name;
        ASSERT_TRUE(compressed.m_BoneIndices.Unpack(bones.data())) << c.name;
        std::vector<uint32_t> expected, expectedBones;
        for (int v = 0; v < 3; ++v)
        {
            expected.insert(expected.end(), c.stored.begin(), c.stored.end());
            expectedBones.insert(expectedBones.end(), c.storedBones.begin(), c.storedBones.end());
        }
        EXPECT_EQ(stored, expected) << c.name;
        EXPECT_EQ(bones, expectedBones) << c.name;

        Mesh* decoded = CreateObject<Mesh>();
        ASSERT_TRUE(compressed.Decompress(*decoded)) << c.name;
        const dynamic_array<BoneWeights4>& back = decoded->GetSharedMeshData().GetBoneWeights4();
        ASSERT_EQ(back.size(), 3u) << c.name;
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 4; ++k)
            {
                // Exact, because the expected values are the same divisions by 31. Against the
                // weights that went in, such as 0.5, the result would differ: 15 / 31 is about
                // 0.484.
                EXPECT_EQ(back[v].weight[k], c.decoded.weight[k]) << c.name << " vertex " << v << " slot " << k;
                EXPECT_EQ(back[v].boneIndex[k], c.decoded.boneIndex[k]) << c.name << " vertex " << v << " slot " << k;
            }
        DeleteObject(decoded);
        DeleteObject(source);
    }
}

TEST(CompressedMesh, ThirtyTwoBitIndicesTravelAsSixteenBitHalves)
{
    // More vertices than 16 bits can number, so that the mesh needs 32-bit indices.
    std::vector<Vector3f> many(70000);
    for (size_t v = 0; v < many.size(); ++v)
        many[v] = Vector3f(float(v % 100), float(v / 100), 0);
    Mesh* source = MeshOf(many, kMeshChannelPosition);
    // Indices that do not fit 16 bits: 65536 splits into a low half of 0 and a high half of 1,
    // 69999 into 4463 and 1. Losing the high halves would change both.
    const uint32_t wide[] = {0, 69999, 65536};
    SetMeshTriangles(*source, 0, wide, 3);
    // Checked first, since with 16-bit indices the rest of the test would prove nothing about
    // halves.
    ASSERT_EQ(source->GetIndexFormat(), kIndexFormat32);
    CompressedMesh compressed;
    compressed.Compress(*source, kBits);
    // Three indices of two halves each.
    EXPECT_EQ(compressed.m_Triangles.m_NumItems, 6u);
    Mesh* decoded = CreateObject<Mesh>();
    // The target gets its index format before decoding. Taken as 16-bit indices, the same six
    // units would be six indices instead of three.
    decoded->SetIndexFormat(kIndexFormat32);
    ASSERT_TRUE(compressed.Decompress(*decoded));
    EXPECT_EQ(IndexBytes(*decoded), IndexBytes(*source));
    EXPECT_EQ(decoded->GetIndexFormat(), kIndexFormat32);
    DeleteObject(decoded);
    DeleteObject(source);
}

TEST(CompressedMesh, RecordsThatDoNotFitTogetherChangeNothing)
{
    Mesh* source = MeshOf(kTriangle, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTangent | kMeshChannelColor | kMeshChannelTexCoord0);
    // Vertices of four, one and two bones, so the bone list has 4 + 1 + 2 = 7 entries and the
    // damage below can leave it one short.
    const BoneWeights4 skin[3] = {{{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}};
    ASSERT_TRUE(source->SetBoneWeights(skin, 3));
    CompressedMesh good;
    good.Compress(*source, kBits);
    ASSERT_EQ(good.m_BoneIndices.m_NumItems, 7u);

    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each changes the
        // copy it is given.
        void (*damage)(CompressedMesh&);
        bool failsTheCheck = true; // else only decoding finds it
    };
    const Case cases[] = {
        {"10 position values", [](CompressedMesh& c) {
             // Ten values are not a whole number of three-component positions.
             const float values[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
             c.m_Vertices.Pack(values, 1, sizeof(float), 10, 16, false);
         }},
        {"normals of another count", [](CompressedMesh& c) { c.m_Normals.m_NumItems = 4; }},
        {"normal signs of another count", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 2; }},
        {"tangent signs one per vertex", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems = 3; }},
        {"colours of three values", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 9; }},
        {"texture values short of the sets", [](CompressedMesh& c) { c.m_UVInfo = 0x65; }},
        {"bone indices run out", [](CompressedMesh& c) {
             // Six entries where seven are needed: vertex 0 takes 1, 2, 3, 4, vertex 1 takes 0,
             // vertex 2 takes 1 and finds no second. How many are needed is known only from the
             // weights, so IsValid still accepts the record.
             const uint32_t fewer[] = {1, 2, 3, 4, 0, 1};
             c.m_BoneIndices.Pack(fewer, 6);
         },
         false},
        {"position bytes short", [](CompressedMesh& c) { c.m_Vertices.m_Data.pop_back(); }},
        {"position bit size 25", [](CompressedMesh& c) {
             c.m_Vertices.m_BitSize = 25;
             // Grows the data so that it is not too short: 9 values of 25 bits need 29 bytes. What
             // is left to refuse is the bit size itself.
             c.m_Vertices.m_Data.resize_initialized(64, 0);
         }},
        {"a million constant positions alone", [](CompressedMesh& c) {
             // Empties the other records first, so no count of theirs can disagree with the
             // positions and cause the refusal.
             c = CompressedMesh();
             c.m_Vertices.m_NumItems = 3000000;
             // Values of 0 bits need no data, so the byte length cannot limit the count. Three
             // million values would mean a million vertices from an empty array.
             c.m_Vertices.m_BitSize = 0;
             c.m_Vertices.m_Data.clear();
         }},
        {"a million constant indices", [](CompressedMesh& c) {
             c.m_Triangles.m_NumItems = 1000000;
             c.m_Triangles.m_BitSize = 0;
             c.m_Triangles.m_Data.clear();
         }},
        {"triangle bit size 33", [](CompressedMesh& c) {
             c.m_Triangles.m_BitSize = 33;
             // 3 indices of 33 bits need 13 bytes, so again the length suffices and only the bit
             // size is wrong.
             c.m_Triangles.m_Data.resize_initialized(64, 0);
         }},
    };
    for (const Case& c : cases)
    {
        // Each case damages its own copy, so the cases do not add up.
        CompressedMesh damaged = good;
        c.damage(damaged);
        EXPECT_EQ(damaged.IsValid(), !c.failsTheCheck) << c.name;
        // The target differs from the source in vertex count, channels and positions, so a partly
        // applied decode would show in one of the checks below.
        Mesh* target = MeshOf({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}}, kMeshChannelPosition);
        const std::vector<uint8_t> indicesBefore = IndexBytes(*target);
        // Capture starts after IsValid and the building of the target, so the single entry
        // expected comes from Decompress.
        LogCapture log;
        EXPECT_FALSE(damaged.Decompress(*target)) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, "Corrupt compressed mesh") << c.name;
        EXPECT_EQ(target->GetVertexCount(), 4u) << c.name;
        EXPECT_EQ(target->GetChannelMask(), uint32_t(kMeshChannelPosition)) << c.name;
        EXPECT_EQ(MeshPositions(*target)[3], Vector3f(8, 8, 8)) << c.name;
        EXPECT_EQ(IndexBytes(*target), indicesBefore) << c.name;
        DeleteObject(target);
    }
    DeleteObject(source);
}
}
