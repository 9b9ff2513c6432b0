/*
 * Checks the three stages of particle trails: recording points as particles move, holding them in
 * a ring per particle, and turning rings or age-sorted particles into one triangle strip. The
 * strip tests skip the update: they fill a shared block by hand, run the render job's writer on it
 * and compare vertices. The storage test drives the rings directly through wrap, growth, copy and
 * the memory cap. The recording tests step the module on bare particle arrays, so time moves by
 * the step they pass. The last test runs a whole system on a game object, where a trail has to
 * keep its dead particle in place until the points expire.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleTrailGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemSharedData.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// The two sides of each point of a four-point line: the first vertex is written twice, and so is
// the last.
constexpr size_t kTrailPairs[4][2] = {{0, 2}, {3, 4}, {5, 6}, {7, 8}};

// One plain trail vertex as the strip holds it.
struct TrailTestVertex
{
    // WriteGeometry fills an array of these as raw memory, so order and sizes must match the strip
    // exactly: 12 + 4 + 4 + 4 = 24 bytes with no padding. A field added or moved here would make
    // the tests read the wrong bytes.
    Vector3f position;
    ColorRGBA32 color;
    float u;
    float v;
};
static_assert(sizeof(TrailTestVertex) == 24, "the plain trail vertex");

// A system's shared block with n particles in a row along x at z = -10, oldest first (ages 90,
// 80, ... percent of a 1 s life), white, size 1, distinct seeds, and the trail module on; the
// job sees it through a camera at the origin looking down -z.
struct TrailScene
{
    // Declared ahead of p and trail because members are initialised in declaration order and both
    // references are bound to parts of this block.
    ParticleSystemSharedData* shared = ParticleSystemSharedData::Create(kMemParticles);
    ParticleRenderJob job;
    ParticleSystemParticles& p = shared->particles;
    TrailModule& trail = shared->modules.trail;

    explicit TrailScene(size_t n, int32_t mode)
    {
        p.SetUsesSize();
        p.SetUses3DSize();
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            p.position[0][i] = float(i);
            p.position[1][i] = 0.0f;
            p.position[2][i] = -10.0f;
            // Index 0 is the oldest, so a ribbon sorted by age follows the index, and so x, unless
            // a test changes the ages. The formula stays positive up to nine particles.
            p.agePercent[i] = 90.0f - 10.0f * float(i);
            p.invStartLifetime[i] = 1.0f;
            p.randomSeed[i] = uint32_t(5 + 131 * i);
            p.color[i] = ColorRGBA32(255, 255, 255, 255);
            for (int a = 0; a < 3; ++a)
                p.startSize[a][i] = p.size[a][i] = 1.0f;
        }
        trail.enabled = true;
        trail.mode = mode;
        // Mode 0 draws recorded points and needs a ring per particle. Mode 1 joins the particles
        // themselves, so its scenes have no recorded points.
        if (mode == 0)
        {
            p.SetUsesTrailData();
            p.trailData.Resize(n);
        }
        // The tests go on changing ages, points and module settings after this call and expect
        // Write to see the changes.
        ParticleRenderJob::Init(job, shared);
    }
    // Gives back the reference taken by Create; p and trail must not be used after it.
    ~TrailScene() { shared->Release(); }

    // Runs the writer into a buffer one vertex longer than the reservation and prefilled with
    // 0xAB. The extra vertex shows a write past the end, and the pattern shows a reserved vertex
    // the writer left untouched. The result has the reserved length, which can exceed the count
    // kept in written: split ribbons below write 16 of 28.
    std::vector<TrailTestVertex> Write(uint32_t reserved)
    {
        std::vector<TrailTestVertex> vertices(reserved + 1);
        std::memset(static_cast<void*>(vertices.data()), 0xAB, vertices.size() * sizeof(TrailTestVertex));
        written = TrailRenderJob::WriteGeometry(job, vertices.data(), reserved);
        // Nothing past the reservation.
        const uint8_t* guard = reinterpret_cast<const uint8_t*>(&vertices[reserved]);
        for (size_t b = 0; b < sizeof(TrailTestVertex); ++b)
            EXPECT_EQ(guard[b], 0xAB);
        vertices.resize(reserved);
        return vertices;
    }
    uint32_t written = 0;
};

// A particle's trail storage with points recorded at the given times along x.
void FillTrail(ParticleSystemTrails& trails, size_t slot, const std::vector<float>& times)
{
    // Point k lies at x = slot, y = 1 + k, at the particles' depth of -10, so three times give y =
    // 1, 2, 3. Times go in oldest first, as the ring expects.
    for (size_t k = 0; k < times.size(); ++k)
        trails.AddPoint(slot, Vector3f(float(slot), 1.0f + float(k), -10.0f), times[k]);
}
}

TEST(ParticleTrails, PointsRibbonsAndStripsFollowTheTrailRules)
{
    {
        SCOPED_TRACE("a trail of D points writes the particle's position and its points newest first in 2D + 4 vertices");
        TrailScene scene(2, 0);
        FillTrail(scene.p.trailData, 0, {0.0f, 0.1f, 0.2f});
        // Slot 0 has D = 3 points: with the particle's own position that is four positions of two
        // vertices, plus the doubled first and last vertex, so 10 = 2 × 3 + 4. Slot 1 has no
        // points and adds nothing. The count is stored by hand because no update runs here.
        scene.p.trailVertexCount = scene.p.trailData.CountStripVertices(2);
        ASSERT_EQ(scene.p.trailVertexCount, 10u);
        ASSERT_EQ(TrailRenderJob::ReservedVertexCount(scene.shared->modules, scene.p, 2), 10u);
        // The newest point's time: the oldest is 0.2 s old against a lifetime of 1 s, so the tail
        // has not begun to slide and stays at y = 1.
        scene.trail.clock = 0.2f;
        const std::vector<TrailTestVertex> v = scene.Write(10);
        EXPECT_EQ(scene.written, 10u);
        // Points: the particle (0, 0), then (0, 3), (0, 2), (0, 1); each vertex pair straddles the line.
        const float ys[4] = {0.0f, 3.0f, 2.0f, 1.0f};
        for (int j = 0; j < 4; ++j)
        {
            const TrailTestVertex& a = v[kTrailPairs[j][0]];
            const TrailTestVertex& b = v[kTrailPairs[j][1]];
            EXPECT_NEAR(0.5f * (a.position.y + b.position.y), ys[j], 1e-4f) << j;
            EXPECT_NEAR(std::fabs(a.position.x - b.position.x), 1.0f, 1e-4f) << "width 1 across the line at " << j;
            EXPECT_EQ(a.position.z, -10.0f);
            EXPECT_EQ(a.v, 1.0f);
            EXPECT_EQ(b.v, 0.0f);
        }
        // Stretched texture: u runs 0 .. 1 by distance (lengths 3, 1, 1).
        EXPECT_FLOAT_EQ(v[0].u, 0.0f);
        // Vertex 3 belongs to the second position, 3 units along a line of 5, hence 0.6.
        EXPECT_FLOAT_EQ(v[3].u, 0.6f);
        EXPECT_FLOAT_EQ(v[9].u, 1.0f);
        // Doubled ends give triangles of no area where one strip follows another in the same
        // buffer, so several trails can share a draw without a visible join.
        EXPECT_EQ(std::memcmp(&v[0], &v[1], sizeof(TrailTestVertex)), 0) << "the first vertex twice";
        EXPECT_EQ(std::memcmp(&v[8], &v[9], sizeof(TrailTestVertex)), 0) << "the last vertex twice";
    }
    {
        SCOPED_TRACE("texture modes over four positions; width and colour along the trail; the tint product");
        for (int32_t mode = 0; mode < 4; ++mode)
        {
            TrailScene scene(1, 0);
            scene.trail.textureMode = mode;
            FillTrail(scene.p.trailData, 0, {0.0f, 0.0f, 0.0f});
            scene.trail.widthOverTrail.Reset(kMinMaxCurveCurve, 2.0f);
            Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
            keys[0].outSlope = keys[1].inSlope = keys[0].inSlope = keys[1].outSlope = -1.0f;
            scene.trail.widthOverTrail.EnsureMaxCurve().curve.Assign(keys, keys + 2);
            scene.trail.widthOverTrail.RebuildOptimized();
            scene.trail.colorOverTrail.Reset(kMinMaxGradientColor);
            scene.trail.colorOverTrail.maxColor = ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f);
            scene.p.color[0] = ColorRGBA32(128, 255, 64, 255);
            const std::vector<TrailTestVertex> v = scene.Write(10);
            // Positions (0, 0), (0, 3), (0, 2), (0, 1): lengths 3, 1, 1 of 5.
            const float distance[4] = {0.0f, 3.0f, 4.0f, 5.0f};
            for (int j = 0; j < 4; ++j)
            {
                // x is the position along the line at which the width curve is read: a share of
                // the distance in modes 0 and 1, a share of the point index in modes 2 and 3. For
                // point 2 the modes expect u = 0.8, 4, 2/3 and 2. Its width is 2 × (1 - 0.8) = 0.4
                // in the first two and 2 × (1 - 2/3) = 0.667 in the others.
                const float x = mode < 2 ? distance[j] / 5.0f : float(j) / 3.0f;
                const float expected = mode == 0 ? x : (mode == 1 ? distance[j] : (mode == 2 ? float(j) / 3.0f : float(j)));
                const TrailTestVertex& a = v[kTrailPairs[j][0]];
                const TrailTestVertex& b = v[kTrailPairs[j][1]];
                EXPECT_NEAR(a.u, expected, 1e-5f) << mode << " point " << j;
                EXPECT_EQ(a.u, b.u);
                EXPECT_NEAR(std::fabs(a.position.x - b.position.x), 2.0f * (1.0f - x), 1e-4f) << mode << " " << j;
                // The gradient's colour times the particle's: (a × (b + 1)) >> 8 per channel.
                EXPECT_EQ(a.color, ColorRGBA32(128, 0, 64, 255));
            }
        }
        // The added one keeps a full channel neutral: 200 × 256 >> 8 = 200. Half gives 100 × 129
        // >> 8 = 50, and zero gives 50 × 1 >> 8 = 0.
        EXPECT_EQ(MultiplyTrailColors(ColorRGBA32(200, 100, 50, 255), ColorRGBA32(255, 128, 0, 255)), ColorRGBA32(200, 50, 0, 255));
    }
    {
        SCOPED_TRACE("the tail slides toward the next point as it expires; equal times never divide by zero");
        // The tail moves from the oldest point to the next between their two expiry times. With
        // times 0 and 0.5 these are 1.0 and 1.5, so clock 1.25 is halfway and gives y = 1.5, while
        // clock 0.5 leaves it at 1. With both times 0.3 the interval is zero: past 1.3 the tail
        // sits on the next point, before that on the oldest.
        struct SlideCase
        {
            std::vector<float> times;
            float clock;
            float tailY;
        };
        // Lifetime 1 s (constant 1 over a life of 1 s); points at y = 1, 2, ...: the oldest at y 1.
        for (const SlideCase& c : std::vector<SlideCase>{{{0.0f, 0.5f, 1.0f}, 1.25f, 1.5f}, {{0.0f, 0.5f, 1.0f}, 0.5f, 1.0f},
                 {{0.3f, 0.3f, 1.0f}, 1.5f, 2.0f}, {{0.3f, 0.3f, 1.0f}, 1.0f, 1.0f}})
        {
            TrailScene scene(1, 0);
            FillTrail(scene.p.trailData, 0, c.times);
            scene.trail.clock = c.clock;
            const std::vector<TrailTestVertex> v = scene.Write(10);
            // Vertices 7 and 8 are the two sides of the last position, so their middle is the tail
            // itself.
            const float y = 0.5f * (v[7].position.y + v[8].position.y);
            EXPECT_TRUE(std::isfinite(y));
            EXPECT_NEAR(y, c.tailY, 1e-5f) << c.times[0] << " " << c.times[1] << " at " << c.clock;
        }
        // All points at one place: no length, u and the curve time 0 along the line.
        TrailScene still(1, 0);
        // The particle stands at this same place, so the total length is 0 and the line has no
        // direction. Neither the share of the distance nor the sideways offset may turn into a
        // NaN.
        still.trail.textureMode = 1;
        for (int k = 0; k < 3; ++k)
            still.p.trailData.AddPoint(0, Vector3f(0.0f, 0.0f, -10.0f), 0.0f);
        const std::vector<TrailTestVertex> v = still.Write(10);
        for (const TrailTestVertex& vertex : v)
        {
            EXPECT_EQ(vertex.u, 0.0f);
            EXPECT_TRUE(std::isfinite(vertex.position.x));
        }
    }
    {
        SCOPED_TRACE("ribbons: two over a to e join a, c, e and b, d in 14 vertices; five over three write 12 fillers");
        TrailScene scene(5, 1);
        scene.trail.ribbonCount = 2;
        // Shuffle the ages: the sort must put a (oldest) .. e first to last: slots 3, 0, 4, 1, 2.
        const float ages[5] = {80.0f, 60.0f, 50.0f, 90.0f, 70.0f};
        for (size_t i = 0; i < 5; ++i)
            scene.p.agePercent[i] = ages[i];
        const uint64_t reserved = TrailRenderJob::ReservedVertexCount(scene.shared->modules, scene.p, 5);
        // A ribbon of k particles takes 2k + 2 vertices. Sorted particles are dealt to the ribbons
        // in turn, giving three to the first and two to the second: 8 + 6 = 14.
        ASSERT_EQ(reserved, 14u);
        const std::vector<TrailTestVertex> v = scene.Write(14);
        EXPECT_EQ(scene.written, 14u);
        // Ribbon 0 (8 vertices): slots 3, 4, 2 at x 3, 4, 2; ribbon 1 (6): slots 0, 1.
        // The sides lie across the line (along y), so each vertex keeps its point's x.
        const float xs[14] = {3, 3, 3, 4, 4, 2, 2, 2, 0, 0, 0, 1, 1, 1};
        for (size_t k = 0; k < 14; ++k)
            EXPECT_NEAR(v[k].position.x, xs[k], 1e-4f) << k;

        TrailScene three(3, 1);
        three.trail.ribbonCount = 5;
        // Twelve is 2 × (3 + 3), with no more ribbons counted than there are particles. A ribbon
        // of one particle has no line to draw, so its share is filled with identical vertices that
        // cover no area, and these still count as written.
        ASSERT_EQ(TrailRenderJob::ReservedVertexCount(three.shared->modules, three.p, 3), 12u);
        const std::vector<TrailTestVertex> fillers = three.Write(12);
        EXPECT_EQ(three.written, 12u);
        for (const TrailTestVertex& f : fillers)
        {
            EXPECT_EQ(f.position, Vector3f(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(f.color, ColorRGBA32(255, 255, 255, 255));
            EXPECT_EQ(f.u, 0.0f);
            EXPECT_EQ(f.v, 0.0f);
        }
    }
    {
        SCOPED_TRACE("split ribbons never join particles of different parents; the rest of the reservation is zero");
        TrailScene scene(6, 1);
        scene.trail.splitSubEmitterRibbons = true;
        scene.p.SetUsesParentRandomSeed();
        for (size_t i = 0; i < 6; ++i)
            scene.p.parentRandomSeed[i] = i % 2 == 0 ? 7u : 9u;
        const uint64_t reserved = TrailRenderJob::ReservedVertexCount(scene.shared->modules, scene.p, 6);
        // The reservation comes from the particle count, while the strip depends on how the
        // parents divide the particles. Here two pieces of three take 2 × 3 + 2 = 8 vertices each,
        // leaving 12 of the 28 over.
        ASSERT_EQ(reserved, 4u * (6 + 1));
        const std::vector<TrailTestVertex> v = scene.Write(uint32_t(reserved));
        // Two pieces of three: 8 vertices each; every line's points share one parity of x.
        ASSERT_EQ(scene.written, 16u);
        // The parent of seed 9 (odd slots) is the larger key: its piece comes first, oldest first.
        const float xs[16] = {1, 1, 1, 3, 3, 5, 5, 5, 0, 0, 0, 2, 2, 4, 4, 4};
        for (size_t k = 0; k < 16; ++k)
            EXPECT_NEAR(v[k].position.x, xs[k], 1e-4f) << k;
        // Since Write prefilled the buffer with 0xAB, zeros here prove that the writer cleared the
        // leftover vertices itself. Left as they were, they would be drawn as stray triangles if
        // the whole reservation were submitted.
        const std::vector<uint8_t> zeros(sizeof(TrailTestVertex) * (reserved - 16), 0);
        EXPECT_EQ(std::memcmp(&v[16], zeros.data(), zeros.size()), 0);
    }
}

TEST(ParticleTrails, StorageGrowsRepacksCopiesClearsAndStopsAtItsCap)
{
    ParticleSystemTrails trails(kMemParticles);
    trails.Resize(3);
    ASSERT_EQ(trails.maxPointsPerParticle, 4u);
    // Slot 1's ring wraps before the growth: two points expire, four more come.
    FillTrail(trails, 0, {0.0f, 1.0f, 2.0f});
    FillTrail(trails, 1, {0.0f, 1.0f, 2.0f, 3.0f});
    // Expires two points by hand: the oldest is now at place 2. The next two points wrap to places
    // 0 and 1, so the ring holds times 4, 5, 2, 3 and is full again without having grown.
    trails.startOffset[1] = 2;
    trails.pointCount[1] = 2;
    trails.AddPoint(1, Vector3f(0.0f, 10.0f, 0.0f), 4.0f);
    trails.AddPoint(1, Vector3f(0.0f, 11.0f, 0.0f), 5.0f);
    EXPECT_EQ(trails.maxPointsPerParticle, 4u);
    trails.AddPoint(1, Vector3f(0.0f, 12.0f, 0.0f), 6.0f);
    EXPECT_EQ(trails.maxPointsPerParticle, 8u) << "a fifth point doubles every ring";
    // The rings share one array, so growth changes the size for every slot and moves the stored
    // points. That is why slot 0, which was not full, is read again below.
    EXPECT_EQ(trails.points.size(), 3u * 8u);
    const float expected1[5] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    ASSERT_EQ(trails.pointCount[1], 5u);
    for (uint64_t k = 0; k < 5; ++k)
        EXPECT_EQ(trails.PointFromOldest(1, k).time, expected1[k]) << k;
    EXPECT_EQ(trails.startOffset[1], 0u) << "repacked from the ring's start";
    for (uint64_t k = 0; k < 3; ++k)
        EXPECT_EQ(trails.PointFromOldest(0, k).time, float(k));
    // A new point goes one place past the head, so a head of 7 in a ring of 8 puts the first point
    // at place 0.
    EXPECT_EQ(trails.headIndex[2], 7u) << "an empty ring's head is its last place";
    // Compaction moves a ring with its particle; clearing empties them all.
    trails.CopyParticle(0, 1);
    EXPECT_EQ(trails.pointCount[0], 5u);
    EXPECT_EQ(trails.PointFromOldest(0, 4).time, 6.0f);
    // The copy leaves the source slot as it was, so slots 0 and 1 both hold five points and slot 2
    // adds nothing: 2 × 14 = 28.
    EXPECT_EQ(trails.CountStripVertices(3), 2u * (2 * 5 + 4));
    trails.Clear();
    EXPECT_EQ(trails.pointCount[0] + trails.pointCount[1], 0u);
    EXPECT_EQ(trails.CountStripVertices(3), 0u);

    // At the cap a full ring gives up its oldest point instead of growing.
    ParticleSystemTrails capped(kMemParticles);
    // As many rings of four points as fit under the byte cap, so doubling the rings for this
    // reserved capacity would pass it, even with one slot in use. Six points then leave the newest
    // four, times 2 to 5.
    const size_t slots = size_t(ParticleSystemTrails::kMaxPointBytes / (4 * sizeof(ParticleTrailPoint)));
    capped.Reserve(slots);
    capped.Resize(1);
    FillTrail(capped, 0, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    EXPECT_EQ(capped.maxPointsPerParticle, 4u);
    EXPECT_EQ(capped.pointCount[0], 4u);
    EXPECT_EQ(capped.PointFromOldest(0, 0).time, 2.0f);
    EXPECT_EQ(capped.PointFromOldest(0, 3).time, 5.0f);
}

namespace
{
// n particles of a 1 s life at age 0, at rest at the origin, distinct seeds, start size 1; trails
// in use; the system simulates in local space with the emitter moved to (10, 0, 0).
struct TrailRecording
{
    ParticleSystemSettings settings{kMemParticles};
    ParticleSystemState state;
    ParticleSystemParticles p{kMemParticles};
    TrailModule trail{kMemParticles};

    explicit TrailRecording(size_t n)
    {
        settings.moveWithTransform = kSimulationSpaceLocal;
        state.localToWorld.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
        p.SetUsesSize();
        p.SetUses3DSize();
        p.Resize(n);
        p.SetUsesTrailData();
        for (size_t i = 0; i < n; ++i)
        {
            p.randomSeed[i] = uint32_t(3 + 977 * i);
            p.agePercent[i] = 0.0f;
            p.invStartLifetime[i] = 1.0f;
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = 0.0f;
                p.startSize[a][i] = 1.0f;
            }
        }
        trail.enabled = true;
        // One half is exact in binary, so a move of 0.5 tests the boundary itself and not a
        // rounding of it.
        trail.minVertexDistance = 0.5f;
    }
    void Move(size_t i, float x) { p.position[0][i] = x; }
    // The module adds dt to its clock before it records, so a first step of 0.1 stamps its point
    // 0.1.
    void Step(float dt) { trail.Update(settings, state, p, 0, dt); }
    uint64_t Count(size_t i) const { return p.trailData.pointCount[i]; }
};
}

TEST(ParticleTrails, RecordingExpiryAndTheModulesRules)
{
    {
        SCOPED_TRACE("the first point at once; more only when strictly farther than minVertexDistance");
        TrailRecording r(1);
        r.Step(0.1f);
        EXPECT_EQ(r.Count(0), 1u);
        EXPECT_FLOAT_EQ(r.p.trailData.PointFromOldest(0, 0).time, 0.1f) << "the clock of the recording update";
        r.Move(0, 0.5f);
        r.Step(0.1f);
        EXPECT_EQ(r.Count(0), 1u) << "exactly at the distance";
        // The distance counts from the last recorded point at x = 0, not from the previous
        // position: the last step was 0.1 long, but 0.6 is past the limit.
        r.Move(0, 0.6f);
        r.Step(0.1f);
        EXPECT_EQ(r.Count(0), 2u);
        // Dead particles record nothing.
        r.p.agePercent[0] = 100.0f;
        r.Move(0, 5.0f);
        r.Step(0.1f);
        EXPECT_EQ(r.Count(0), 2u);
    }
    {
        SCOPED_TRACE("expiry: a lone point goes once expired; of two the oldest waits for the second");
        TrailRecording r(2);
        // Half of a 1 s life: a point is dropped once the clock is strictly past its time plus
        // 0.5.
        r.trail.lifetime.Reset(kMinMaxCurveConstant, 0.5f);
        r.p.agePercent[0] = r.p.agePercent[1] = 100.0f;  // nothing new is recorded
        r.p.trailData.AddPoint(0, Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
        r.p.trailData.AddPoint(1, Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
        r.p.trailData.AddPoint(1, Vector3f(1.0f, 0.0f, 0.0f), 0.3f);
        r.Step(0.5f);
        EXPECT_EQ(r.Count(0), 1u) << "clock 0.5 is not past 0 + 0.5";
        // At 0.6 both oldest points are past their 0.5. The lone one goes, but in slot 1 the
        // second point lives to 0.8, and the oldest must stay as the end from which the drawn tail
        // slides.
        r.Step(0.1f);
        EXPECT_EQ(r.Count(0), 0u);
        EXPECT_EQ(r.Count(1), 2u) << "the second point lives to 0.8";
        r.Step(0.25f);
        EXPECT_EQ(r.Count(1), 0u) << "both gone at 0.85";
    }
    {
        SCOPED_TRACE("point lifetime: the curve at the age times the life, times the largest size when asked");
        TrailRecording r(1);
        r.trail.lifetime.Reset(kMinMaxCurveConstant, 0.5f);
        r.p.invStartLifetime[0] = 0.25f;
        r.p.size[0][0] = 2.0f;
        r.p.size[1][0] = 5.0f;
        r.p.size[2][0] = 3.0f;
        float inverse = 0.0f;
        // A stored inverse of 0.25 means a life of 4 s, and 0.5 × 4 = 2. The last argument returns
        // the particle's inverse life, not that of the result. With size taken into account the
        // largest axis, 5, multiplies it to 10.
        EXPECT_FLOAT_EQ(r.trail.GetPointLifetime(r.p, 0, r.p.size, inverse), 2.0f);
        EXPECT_EQ(inverse, 0.25f);
        r.trail.sizeAffectsLifetime = true;
        EXPECT_FLOAT_EQ(r.trail.GetPointLifetime(r.p, 0, r.p.size, inverse), 10.0f);
    }
    {
        SCOPED_TRACE("ratio 0.3: about 30 % of the particles, each always or never");
        TrailRecording r(1000);
        r.trail.ratio = 0.3f;
        // With a distance of 0 a move is enough to record, so a particle's count depends on
        // whether the ratio picked it.
        r.trail.minVertexDistance = 0.0f;
        r.Step(0.1f);
        std::vector<uint64_t> first(1000);
        size_t with = 0;
        for (size_t i = 0; i < 1000; ++i)
        {
            first[i] = r.Count(i);
            with += first[i] > 0;
        }
        // The seeds are fixed, so the count repeats from run to run. The margin of 60 is about
        // four standard deviations of 1000 draws at 0.3.
        EXPECT_NEAR(double(with), 300.0, 60.0);
        for (size_t i = 0; i < 1000; ++i)
            r.Move(i, 1.0f);
        r.Step(0.1f);
        // A particle picked once must be picked again: one point becomes two, and none stays none.
        // A fresh choice at each update would break this for many of them.
        for (size_t i = 0; i < 1000; ++i)
            EXPECT_EQ(r.Count(i), first[i] * 2) << i;
        r.trail.ratio = 0.0f;
        r.trail.Update(r.settings, r.state, r.p, 0, 0.0f);
        for (size_t i = 0; i < 1000; ++i)
            r.Move(i, 3.0f);
        r.Step(0.1f);
        EXPECT_EQ(r.Count(7), first[7] * 2) << "ratio 0 records nothing";
    }
    {
        SCOPED_TRACE("world-space points of a local system go through the emitter's matrix");
        TrailRecording r(1);
        r.Move(0, 1.0f);
        r.trail.worldSpace = true;
        r.Step(0.1f);
        EXPECT_EQ(r.p.trailData.PointFromOldest(0, 0).position, Vector3f(11.0f, 0.0f, 0.0f));
        // The particle's position now is the world position, so going through the matrix again
        // would put the point at 13 instead of 3.
        r.settings.moveWithTransform = kSimulationSpaceWorld;
        r.Move(0, 3.0f);
        r.Step(0.1f);
        EXPECT_EQ(r.p.trailData.PointFromOldest(0, 1).position, Vector3f(3.0f, 0.0f, 0.0f)) << "already in world space";
    }
    {
        SCOPED_TRACE("stored clamps; a load that changes the mode or the space empties the trails at the next update, the clock runs on");
        TrailModule stored(kMemParticles);
        stored.ribbonCount = 0;
        stored.textureMode = 7;
        stored.ratio = 1.5f;
        TrailRecording r(1);
        r.Step(0.1f);
        ASSERT_EQ(r.Count(0), 1u);
        // Cleared first, so that the flag shows what the load did and not what was left from
        // before.
        r.trail.needsReset = false;
        BinaryReadBytes(r.trail, WriteBinary(stored));
        EXPECT_EQ(r.trail.ribbonCount, 1);
        EXPECT_EQ(r.trail.textureMode, 3);
        EXPECT_EQ(r.trail.ratio, 1.0f);
        EXPECT_FALSE(r.trail.needsReset) << "same mode and space";
        stored.worldSpace = true;
        BinaryReadBytes(r.trail, WriteBinary(stored));
        EXPECT_TRUE(r.trail.needsReset);
        r.trail.enabled = true;
        // A dead particle records nothing, so a count of 0 after the step shows the reset. A live
        // one would get a new first point in the same update and hide it.
        r.p.agePercent[0] = 100.0f;
        r.Step(0.1f);
        EXPECT_EQ(r.Count(0), 0u);
        EXPECT_FALSE(r.trail.needsReset);
        // Two steps of 0.1: neither the load nor the reset sets the clock back, so later points
        // keep times that compare with it.
        EXPECT_FLOAT_EQ(r.trail.clock, 0.2f);
    }
}

namespace
{
class ParticleTrailSystem : public ParticleSystemTestObjects
{
};
}

TEST_F(ParticleTrailSystem, ALastingTrailOutlivesItsParticle)
{
    ParticleSystem& system = Make("Trails");
    system.GetSettings().autoRandomSeed = false;
    system.GetSettings().randomSeed = 5;
    TrailModule& trail = system.GetModules().trail;
    trail.enabled = true;
    // A dead particle keeps its slot while its ring still holds points, so the particle count
    // stays at 1 after death.
    trail.dieWithParticles = false;
    trail.minVertexDistance = 0.0f;
    ParticleSystemParticle particle = {};
    particle.velocity = Vector3f(1.0f, 0.0f, 0.0f);
    particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.startLifetime = particle.remainingLifetime = 0.35f;
    system.EmitParticle(particle);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_TRUE(p.usesTrailData);
    // Points each 0.1 s while it lives (0.35 s), living as long as it does, none after.
    for (int step = 0; step < 4; ++step)
        system.SimulateParticles(0, 0.1f);
    // Four steps reach 0.4 s, past the life of 0.35 s, so the particle is dead but still counted.
    // Its points date from about 0.1, 0.2 and 0.3.
    ASSERT_EQ(system.GetParticleCount(), 1);
    const uint64_t recorded = p.trailData.pointCount[0];
    EXPECT_GE(recorded, 3u);
    const Vector3f stopped = system.GetParticle(0).position;
    int steps = 0;
    // The newest point, from about 0.3, lives 0.35 s and expires past 0.65. The third step here
    // reaches 0.7 and empties the ring. The limit of 40 ends the loop if the particle is not
    // removed.
    while (system.GetParticleCount() == 1 && steps < 40)
    {
        EXPECT_LE(p.trailData.pointCount[0], recorded) << "nothing recorded after death";
        system.SimulateParticles(0, 0.1f);
        ++steps;
        // The last step may have removed the particle, and then there is no particle 0 to read.
        if (system.GetParticleCount() == 1)
        {
            EXPECT_EQ(system.GetParticle(0).position, stopped) << "it stands still";
        }
    }
    EXPECT_EQ(system.GetParticleCount(), 0) << "removed once its trail emptied";
    EXPECT_GE(steps, 3) << "the trail outlived the particle";
}
