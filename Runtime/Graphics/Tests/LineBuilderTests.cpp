// The ribbon builder's vertices: counts and order with corners and caps, the U coordinate of each
// texture mode, extrusion in degenerate cases (coincident points, a point on the view axis, a
// U-turn, zero widths), and the lit layout's normal and tangent.
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct BuilderParametersRef
{
    LineParameters* p = LineParameters::Create(kMemRenderer);
    ~BuilderParametersRef() { p->Release(); }
};

struct RibbonVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(RibbonVertex) == LineBuilder::kPlainVertexSize, "the plain layout");

struct LitRibbonVertex
{
    Vector3f position;
    Vector3f normal;
    float tangent[4];
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LitRibbonVertex) == LineBuilder::kLitVertexSize, "the lit layout");

// Builds into a buffer with a guard after the reserved vertices; fails when the builder writes a
// vertex count other than the one reserved.
template<class Vertex>
std::vector<Vertex> BuildRibbon(const LineParameters& p, const std::vector<Vector3f>& points, const float* scales = nullptr,
                                const Matrix4x4f* buildToWorld = nullptr)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f& toWorld = buildToWorld != nullptr ? *buildToWorld : identity;
    const Matrix4x4f toBuild = Matrix4x4f::InverseAffineOrIdentity(toWorld);
    const size_t count = LineBuilder::GetVertexCount(p, points.size());
    std::vector<uint8_t> bytes((count + 1) * sizeof(Vertex), 0xA5);
    uint8_t* cursor = bytes.data();
    LineBuilder::Build(cursor, p, toBuild, toWorld, points.data(), scales, points.size());
    EXPECT_EQ(size_t(cursor - bytes.data()), count * sizeof(Vertex));
    for (size_t i = count * sizeof(Vertex); i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0xA5) << "written past the reserved vertices";
    std::vector<Vertex> vertices(count);
    memcpy(vertices.data(), bytes.data(), count * sizeof(Vertex));
    return vertices;
}

void ExpectRibbonNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

TEST(LineBuilder, TwoPointsMakeOneQuadAcrossTheSecondDirection)
{
    BuilderParametersRef holder;
    holder.p->alignment = LineParameters::kAlignTransformZ;
    const std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, {Vector3f(0, 0, 0), Vector3f(2, 0, 0)});
    ASSERT_EQ(v.size(), 4u);
    ExpectRibbonNear(v[0].position, Vector3f(0, -0.5f, 0), "first, far side");
    ExpectRibbonNear(v[1].position, Vector3f(0, 0.5f, 0), "first, near side");
    ExpectRibbonNear(v[2].position, Vector3f(2, -0.5f, 0), "last, far side");
    ExpectRibbonNear(v[3].position, Vector3f(2, 0.5f, 0), "last, near side");
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[1].v, 0.0f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[2].color, ColorRGBA32(255, 255, 255, 255));
}

TEST(LineBuilder, CornersAndCapsComeInStripOrder)
{
    BuilderParametersRef holder;
    holder.p->numCornerVertices = 4;
    holder.p->numCapVertices = 3;
    const Vector3f a(0, 0, -5), b(2, 0, -5), c(2, 2, -5);
    const std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, {a, b, c});
    ASSERT_EQ(v.size(), 34u);
    // Start cap (rim, centre) × 5, first pair, corner fan × 5, last pair, end cap (centre, rim) × 5.
    const float expectedV[34] = {0, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 1, 0.5f, 1, 0, 1, 0, 1, 0, 1, 0,
                                 1, 0, 1, 0, 1, 0, 0.5f, 0, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 1};
    for (int i = 0; i < 34; ++i)
        EXPECT_FLOAT_EQ(v[i].v, expectedV[i]) << i;
    for (int i = 1; i < 10; i += 2)
        ExpectRibbonNear(v[i].position, a, "start cap centre");
    for (int i = 24; i < 34; i += 2)
        ExpectRibbonNear(v[i].position, c, "end cap centre");
    for (int i = 0; i < 10; i += 2)
        EXPECT_NEAR(Magnitude(v[i].position - a), 0.5f, 1e-5f) << "start cap rim " << i;
    // The fan turns about one pivot at the inner side of the corner, one width away.
    const int pivotSide = SqrMagnitude(v[12].position - v[14].position) < 1e-10f ? 0 : 1;
    for (int i = 12; i < 22; i += 2)
    {
        ExpectRibbonNear(v[i + pivotSide].position, v[12 + pivotSide].position, "corner pivot");
        EXPECT_NEAR(Magnitude(v[i + 1].position - v[i].position), 1.0f, 1e-5f) << i;
    }
    // The fan sweeps the quarter turn: its first and last outer points are a quarter circle apart.
    const Vector3f firstOuter = v[12 + 1 - pivotSide].position - v[12 + pivotSide].position;
    const Vector3f lastOuter = v[20 + 1 - pivotSide].position - v[20 + pivotSide].position;
    EXPECT_NEAR(Dot(firstOuter, lastOuter), 0.0f, 1e-5f);
    EXPECT_EQ(v[12].u, v[21].u);
    EXPECT_FLOAT_EQ(v[12].u, 0.5f);
}

TEST(LineBuilder, TextureModesRunUAlongSegmentsOfLengthOneAndThree)
{
    struct Case
    {
        int32_t mode;
        float u[3];
    };
    const Case cases[] = {
        {LineParameters::kTextureStretch, {0, 0.25f, 1}},
        {LineParameters::kTextureTile, {0, 1, 4}},
        {LineParameters::kTextureDistributePerSegment, {0, 0.5f, 1}},
        {LineParameters::kTextureRepeatPerSegment, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        BuilderParametersRef holder;
        holder.p->textureMode = c.mode;
        const std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, {Vector3f(0, 0, -5), Vector3f(1, 0, -5), Vector3f(4, 0, -5)});
        ASSERT_EQ(v.size(), 6u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(v[2 * i].u, c.u[i]) << "mode " << c.mode << " point " << i;
            EXPECT_EQ(v[2 * i + 1].u, v[2 * i].u);
        }
    }
}

TEST(LineBuilder, DegenerateInputStaysFinite)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        float widthMultiplier;
        int32_t corners;
    };
    const Case cases[] = {
        {"coincident", {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)}, 1.0f, 0},
        {"coincident with corners", {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)}, 1.0f, 3},
        {"on the view axis", {Vector3f(0, 0, -5), Vector3f(0, 0, -6), Vector3f(0, 0, -7)}, 1.0f, 2},
        {"zero multiplier", {Vector3f(0, 0, -5), Vector3f(1, 0, -5), Vector3f(1, 0, -5), Vector3f(1, 1, -5)}, 0.0f, 2},
        {"zero multiplier coincident", {Vector3f(1, 1, 1), Vector3f(1, 1, 1)}, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        BuilderParametersRef holder;
        holder.p->widthMultiplier = c.widthMultiplier;
        holder.p->numCornerVertices = c.corners;
        holder.p->numCapVertices = 2;
        const std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, c.points);
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_TRUE(IsFinite(v[i].position)) << c.name << " vertex " << i;
            EXPECT_TRUE(std::isfinite(v[i].u)) << c.name << " vertex " << i;
            // Without width every vertex lies on one of the points.
            bool onAPoint = false;
            for (const Vector3f& point : c.points)
                onAPoint = onAPoint || SqrMagnitude(v[i].position - point) < 1e-10f;
            if (c.widthMultiplier == 0.0f)
            {
                EXPECT_TRUE(onAPoint) << c.name << " vertex " << i;
            }
        }
    }

    // Coincident points: the total length is tiny, every u is 0, and the fallback segment (1, 0, 0)
    // seen from (1, 1, 1) widens along y.
    BuilderParametersRef holder;
    holder.p->textureMode = LineParameters::kTextureTile;
    const std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)});
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_EQ(v[i].u, 0.0f) << i;
        ExpectRibbonNear(v[i].position, Vector3f(1, (i % 2 == 0) ? 0.5f : 1.5f, 1), "fallback direction");
    }
}

// A view vector parallel to its segment leaves no direction across it: the point takes the previous
// point's direction, or (1, 0) at the first, and its pair of vertices is one unit apart along it.
TEST(LineBuilder, SegmentAlongTheViewTakesThePreviousDirection)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        size_t point;       // the point whose view runs along its segment
        Vector2f direction; // the direction it takes
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {"first point: (1, 0)", {Vector3f(2, 2, 2), Vector3f(1, 1, 1)}, 0, Vector2f(1, 0)},
        {"second point after the first's fallback", {Vector3f(2, 2, 2), Vector3f(1, 1, 1)}, 1, Vector2f(1, 0)},
        {"last point: the one before it", {Vector3f(2, 2, 0), Vector3f(2, 2, 2), Vector3f(1, 1, 1)}, 2, Vector2f(-r, r)},
    };
    for (const Case& c : cases)
    {
        BuilderParametersRef holder;
        const std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, c.points);
        ASSERT_EQ(v.size(), c.points.size() * 2) << c.name;
        const Vector3f& first = v[c.point * 2].position;
        const Vector3f& second = v[c.point * 2 + 1].position;
        ExpectRibbonNear((first + second) * 0.5f, c.points[c.point], c.name);
        ExpectRibbonNear(second - first, Vector3f(c.direction.x, c.direction.y, 0.0f), c.name);
    }
}

TEST(LineBuilder, UTurnAndZeroScaleKeepThePointsOwnPlace)
{
    BuilderParametersRef holder;
    const Vector3f a(0, 0, -5), b(2, 0, -5);
    // A U-turn mitres along the incoming direction alone.
    std::vector<RibbonVertex> v = BuildRibbon<RibbonVertex>(*holder.p, {a, b, a});
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(Magnitude(v[2].position - v[3].position), 1.0f, 1e-5f);
    EXPECT_NEAR(v[2].position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(v[3].position.x, 2.0f, 1e-5f);

    // A point of width scale 0 (a gap where the trail did not emit) has both vertices on itself.
    const float scales[3] = {1.0f, 0.0f, 1.0f};
    v = BuildRibbon<RibbonVertex>(*holder.p, {a, b, Vector3f(4, 0, -5)}, scales);
    ExpectRibbonNear(v[2].position, b, "gap");
    ExpectRibbonNear(v[3].position, b, "gap");
    EXPECT_NEAR(Magnitude(v[4].position - v[5].position), 1.0f, 1e-5f);
}

TEST(LineBuilder, LitVerticesCarryTheBuildSpaceAxesAndTheGradient)
{
    BuilderParametersRef holder;
    holder.p->generateLightingData = true;
    holder.p->alignment = LineParameters::kAlignTransformZ;
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    holder.p->colorGradient.SetColorKeys(colors, 2);
    // Build space: scaled by 2 and moved; the Z axis is (0, 0, 2).
    Matrix4x4f toWorld;
    toWorld.SetScale(Vector3f(2, 2, 2));
    toWorld.SetPosition(Vector3f(10, 0, 0));
    const std::vector<LitRibbonVertex> v = BuildRibbon<LitRibbonVertex>(*holder.p, {Vector3f(10, 0, 0), Vector3f(14, 0, 0)}, nullptr, &toWorld);
    ASSERT_EQ(v.size(), 4u);
    for (const LitRibbonVertex& vertex : v)
    {
        ExpectRibbonNear(vertex.normal, Vector3f(0, 0, 2), "normal");
        // g = (0, 1): X axis × 1 − Y axis × 0.
        ExpectRibbonNear(Vector3f(vertex.tangent[0], vertex.tangent[1], vertex.tangent[2]), Vector3f(2, 0, 0), "tangent");
        EXPECT_EQ(vertex.tangent[3], 1.0f);
    }
    // One unit of width in build space is two in the world.
    ExpectRibbonNear(v[0].position, Vector3f(10, -1, 0), "first");
    ExpectRibbonNear(v[3].position, Vector3f(14, 1, 0), "last");
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(v[3].color, ColorRGBA32(0, 0, 255, 255));
}
