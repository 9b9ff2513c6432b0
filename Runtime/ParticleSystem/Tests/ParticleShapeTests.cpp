// Where the shape module puts new particles: the volume shapes against their formulas, the arc
// and radius walks, and a played system's burst.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeTextureSampler.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr float kPi = 3.14159265f;

// A shape, its particles (all at the origin) and the call that places them.
struct ShapeFixture
{
    // The members are built in declaration order, so the containers take their memory label before
    // the constructor body runs. A test changes shape, settings, state or emission directly and
    // then calls Place, which hands all of them to the shape in one call.
    ShapeModule shape{kMemParticles};
    ParticleSystemSettings settings{kMemParticles};
    ParticleSystemState state;
    ParticleSystemEmissionState emission;
    ParticleSystemParticles particles{kMemParticles};
    Matrix4x4f identity;

    // The generator gets a fixed seed, so a test sees the same places on every run. The particles
    // start at the origin with direction (0, 0, 1). The cases that expect a shape to leave
    // particles alone compare against exactly these values, so a change here has to be carried
    // over to them.
    explicit ShapeFixture(int type, size_t slots = 8)
    {
        shape.type = type;
        shape.m_Random.Seed(1234u);
        identity.SetIdentity();
        particles.Resize(slots);
        for (size_t i = 0; i < slots; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                particles.position[axis][i] = 0.0f;
                particles.velocity[axis][i] = axis == 2 ? 1.0f : 0.0f;
            }
    }
    void Place(uint64_t count, bool writeAxis = true)
    {
        shape.GeneratePositions(settings, state, particles, emission, identity, 0, writeAxis, count);
    }
    Vector3f Position(size_t i) const { return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]); }
    Vector3f Velocity(size_t i) const { return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]); }
    // The angle of a particle around z, in degrees within [0, 360).
    float Degrees(size_t i) const
    {
        // atan2 answers within -180 to 180, so a negative angle gets a full turn: the point (0,
        // -1) gives -90 and becomes 270. The small threshold leaves a rounding result such as
        // -0.0005 as it is. Turned into 359.9995, it would miss an expected angle of 0.
        float d = std::atan2(particles.position[1][i], particles.position[0][i]) * 180.0f / kPi;
        if (d < -0.001f)
            d += 360.0f;
        return d;
    }
};

// Draws of a generator copy, in the order a routine makes them.
struct Draws
{
    // The generator is copied by value, so drawing ahead here does not move the shape's own. After
    // construction the copy stands where the shape's generator must stand once it has made the
    // same number of draws.
    Random4 random;
    std::vector<std::vector<float>> values;
    Draws(const Random4& from, int count) : random(from)
    {
        for (int k = 0; k < count; ++k)
        {
            // One GetFloat yields four numbers, one for each particle of a batch. values[k][l] is
            // therefore draw k for lane l, and the k order must match the order in which the
            // placing routine draws.
            const Vector4f v = random.GetFloat();
            values.push_back({v.x, v.y, v.z, v.w});
        }
    }
};

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool SameGenerator(const Random4& a, const Random4& b)
{
    // The state is four words in each of four lanes, compared exactly. One draw too many or too
    // few in a placing routine shows up here even when the positions still look right.
    for (int l = 0; l < 4; ++l)
        if (a.x[l] != b.x[l] || a.y[l] != b.y[l] || a.z[l] != b.z[l] || a.w[l] != b.w[l])
            return false;
    return true;
}
} // namespace

TEST(ParticleShape, VolumeShapesPlaceAndAimAsTheirFormulasSay)
{
    {
        // The sphere against its formula, three draws a batch.
        ShapeFixture f(kShapeSphere, 4);
        // Radius and thickness differ from 1 and 0 so that both enter the formula. The draws are
        // copied before Place, because afterwards the shape's generator has already moved on.
        f.shape.radius.value = 2.0f;
        f.shape.radiusThickness = 0.5f;
        const Draws d(f.shape.m_Random, 3);
        f.Place(4);
        EXPECT_TRUE(SameGenerator(f.shape.m_Random, d.random));
        for (int l = 0; l < 4; ++l)
        {
            // The first draw turns around z and the second picks a height between -1 and 1. An
            // even height gives an even spread over a sphere's surface. s is the radius of the
            // circle at that height, so (s cos, s sin, z) has length 1.
            const float theta = 2.0f * kPi * d.values[0][l];
            const float z = 2.0f * d.values[1][l] - 1.0f;
            const float s = std::sqrt(1.0f - z * z);
            // The third draw u gives 2 * cbrt(1 - 0.5u): u = 0 lands on the surface at 2, and u
            // near 1 lands at about 1.587. The cube root keeps the density even through the
            // volume. Since rho stays well above 0, the division by it below is well defined.
            const float rho = 2.0f * std::cbrt(0.5f * d.values[2][l] + 1.0f - d.values[2][l]);
            const Vector3f expected(s * std::cos(theta) * rho, s * std::sin(theta) * rho, z * rho);
            const Vector3f p = f.Position(size_t(l));
            const Vector3f v = f.Velocity(size_t(l));
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(p[axis], expected[axis], 2e-4f) << "lane " << l;
                // Position is the unit direction times rho, so dividing by rho recovers the
                // direction the particle has to leave in.
                EXPECT_NEAR(v[axis], expected[axis] / rho, 2e-4f) << "lane " << l;
            }
        }
    }
    {
        // A shell lies on the surface aiming outward; a full ball keeps clear of its tenth.
        ShapeFixture shell(kShapeSphere, 64);
        // With 64 particles the placing runs over sixteen batches of four, not just the single
        // batch of the formula case.
        shell.shape.radius.value = 3.0f;
        shell.shape.radiusThickness = 0.0f;
        shell.Place(64);
        ShapeFixture ball(kShapeSphere, 64);
        ball.shape.radiusThickness = 1.0f;
        ball.Place(64);
        ShapeFixture hemisphere(kShapeHemisphere, 64);
        hemisphere.Place(64);
        for (size_t i = 0; i < 64; ++i)
        {
            const Vector3f p = shell.Position(i);
            EXPECT_NEAR(Length(p), 3.0f, 1e-3f);
            const Vector3f v = shell.Velocity(i);
            // The dot product of place and direction is 3 * |v| * cos(angle). For a direction of
            // length 1 it reaches 3 only when the particle leaves straight outward, so one
            // comparison covers both the length and the aim.
            EXPECT_NEAR(v.x * p.x + v.y * p.y + v.z * p.z, 3.0f, 1e-3f);
            EXPECT_GE(Length(ball.Position(i)), 0.1f * 0.999f);
            EXPECT_LE(Length(ball.Position(i)), 1.0f + 1e-4f);
            EXPECT_GE(hemisphere.Position(i).z, 0.0f);
        }
    }
    {
        // A box shell of no thickness puts every particle on a face; the box edge on an edge;
        // the box inside its scaled volume, aiming along z.
        ShapeFixture shell(kShapeBoxShell, 64);
        shell.Place(64);
        ShapeFixture edge(kShapeBoxEdge, 64);
        edge.Place(64);
        ShapeFixture box(kShapeBox, 64);
        box.shape.m_Scale = Vector3f(2.0f, 1.0f, 1.0f);
        box.Place(64);
        for (size_t i = 0; i < 64; ++i)
        {
            // These count the axes on which a particle sits at +0.5 or -0.5. A face fixes one
            // axis, as in (0.5, 0.2, -0.1), an edge two, as in (0.5, -0.5, 0.2), and a corner
            // three. That is why the checks below ask for at least 1 and at least 2 instead of
            // exact counts.
            int onShellFace = 0, onEdgeFace = 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                onShellFace += std::fabs(std::fabs(shell.Position(i)[axis]) - 0.5f) < 1e-6f;
                onEdgeFace += std::fabs(std::fabs(edge.Position(i)[axis]) - 0.5f) < 1e-6f;
                // The scale of 2 along x widens the box to -1..1 on that axis, while y and z keep
                // their half size of 0.5.
                EXPECT_LE(std::fabs(box.Position(i)[axis]), axis == 0 ? 1.0f : 0.5f);
            }
            EXPECT_GE(onShellFace, 1);
            EXPECT_GE(onEdgeFace, 2);
            EXPECT_NEAR(box.Velocity(i).z, 1.0f, 1e-6f);
        }
    }
    {
        // A cone whose random direction is full keeps every direction inside its angle.
        ShapeFixture cone(kShapeCone, 64);
        cone.shape.angle = 30.0f;
        cone.shape.randomDirectionAmount = 1.0f;
        cone.Place(64);
        for (size_t i = 0; i < 64; ++i)
        {
            const Vector3f v = cone.Velocity(i);
            EXPECT_NEAR(Length(v), 1.0f, 1e-4f);
            // A direction within 30 degrees of the z axis has a z part of at least cos 30, about
            // 0.866. This bound holds only for directions of length 1, which the line above
            // checks.
            EXPECT_GE(v.z, std::cos(30.0f * kPi / 180.0f) - 1e-4f);
            // A plain cone spawns on its base disc, so z stays 0 and the distance from the origin
            // is the distance within the disc.
            EXPECT_NEAR(cone.Position(i).z, 0.0f, 1e-6f);
            EXPECT_LE(Length(cone.Position(i)), 1.0f + 1e-4f);
        }
    }
    {
        // A spherical blend of 1 on a box aims from the centre through the particle.
        ShapeFixture box(kShapeBox, 8);
        box.shape.sphericalDirectionAmount = 1.0f;
        box.Place(8);
        for (size_t i = 0; i < 8; ++i)
        {
            const Vector3f p = box.Position(i);
            const Vector3f v = box.Velocity(i);
            // The expected direction is the place scaled to length 1. It needs a place away from
            // the exact centre, where the length would be 0; the fixed seed keeps the eight places
            // the same on every run.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(v[axis], p[axis] / Length(p), 1e-4f);
        }
    }
    {
        // A rectangle leaves the rotation axis alone; the sphere sets it.
        for (const int type : {int(kShapeRectangle), int(kShapeSphere)})
        {
            ShapeFixture f(type, 4);
            f.particles.SetUsesAxisOfRotation();
            // The axis is filled with a marker of 7. If it is still exactly 7 after the placing,
            // nothing wrote to it; a different value shows that the shape did.
            for (size_t i = 0; i < 4; ++i)
                f.particles.axisOfRotation[0][i] = 7.0f;
            f.Place(4);
            for (size_t i = 0; i < 4; ++i)
            {
                if (type == kShapeRectangle)
                {
                    EXPECT_EQ(f.particles.axisOfRotation[0][i], 7.0f);
                    EXPECT_EQ(f.Position(i).z, 0.0f);
                }
                else
                {
                    EXPECT_NE(f.particles.axisOfRotation[0][i], 7.0f);
                }
            }
        }
    }
    // The older shell types keep the start values and draw nothing.
    for (const int type : {1, 3, 7, 9, 11})
    {
        ShapeFixture f(type, 4);
        // The state is copied before the placing and compared word by word afterwards, so even a
        // draw whose result went unused would be seen.
        const Random4 before = f.shape.m_Random;
        f.Place(4);
        EXPECT_TRUE(SameGenerator(before, f.shape.m_Random)) << type;
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Length(f.Position(i)), 0.0f) << type;
            EXPECT_EQ(f.Velocity(i).z, 1.0f) << type;
        }
    }
}

TEST(ParticleShape, ArcModesSpreadLoopAndBurstAsSpecified)
{
    {
        // Random places snap to the steps.
        Random4 random;
        random.Seed(99u);
        for (int k = 0; k < 32; ++k)
        {
            float out[4];
            RandomWithSpread(random, 1.0f, 0.3f, out);
            for (const float value : out)
            {
                // With a range of 1 and a spread of 0.3 the allowed values are 0, 0.3, 0.6 and
                // 0.9. Dividing by the spread must give a whole number, and the next step, 1.2,
                // would leave the range, so 0.9 is the upper limit.
                const float steps = value / 0.3f;
                EXPECT_NEAR(steps, std::round(steps), 1e-4f);
                EXPECT_LE(value, 0.9f + 1e-5f);
            }
        }
    }
    struct BurstCase
    {
        int type;
        float arc;
        // In degrees for the circles, and as the x coordinate for the edge, which runs from -1 to
        // 1 at its default radius.
        float expected[4];
    };
    // Burst spread over four particles: a full circle without a double at 360, a half circle and
    // the edge with both ends.
    const BurstCase bursts[] = {
        {kShapeCircle, 360.0f, {0.0f, 90.0f, 180.0f, 270.0f}},
        {kShapeCircle, 180.0f, {0.0f, 60.0f, 120.0f, 180.0f}},
        {kShapeEdge, 360.0f, {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f}},
    };
    // On a full circle the two ends are the same place, so four particles are 360 / 4 = 90 degrees
    // apart. On an open arc both ends are used, which leaves three gaps: 180 / 3 = 60 degrees. The
    // edge divides its length of 2 the same way, into steps of 2/3.
    for (const BurstCase& c : bursts)
    {
        ShapeFixture f(c.type, 4);
        f.shape.arc.value = c.arc;
        // The circle spreads along its arc and the edge along its radius. Both modes are set so
        // that one loop can serve both shapes.
        f.shape.arc.mode = kMultiModeBurstSpread;
        f.shape.radius.mode = kMultiModeBurstSpread;
        f.shape.radiusThickness = 0.0f;
        f.Place(4);
        for (size_t i = 0; i < 4; ++i)
        {
            const float got = c.type == kShapeEdge ? f.Position(i).x : f.Degrees(i);
            EXPECT_NEAR(got, c.expected[i], 2e-3f) << c.type << " " << c.arc << " particle " << i;
            if (c.type == kShapeEdge)
            {
                EXPECT_NEAR(f.Velocity(i).y, 1.0f, 1e-6f);
            }
        }
    }
    {
        // Loop: a tenth of a second at one turn a second spreads ten particles 3.6 degrees apart
        // behind the loop angle.
        ShapeFixture f(kShapeCircle, 12);
        // The expected turn rate is the shape's default speed, one turn a second. The fixture has
        // two slots more than are placed, so the placed count and the array size differ.
        f.shape.arc.mode = kMultiModeLoop;
        f.shape.radiusThickness = 0.0f;
        f.state.cycleTime = 0.5f;
        f.settings.lengthInSec = 1.0f;
        f.shape.m_ArcLoopPosition = 0.9f;
        // This has to run before Place. It moves the old loop position aside and advances the
        // current one, 0.9 + 0.1 * 1 = 1.0, and the particles are then spread over the stretch
        // between the two. The sum is stored as 1.0 and not wrapped to 0.
        f.shape.AdvanceSpeeds(f.settings, f.state, 0.1f);
        EXPECT_NEAR(f.shape.m_PrevArcLoopPosition, 0.9f, 1e-6f);
        EXPECT_NEAR(f.shape.m_ArcLoopPosition, 1.0f, 1e-6f);
        f.emission.emitSpacing = 0.1f;
        f.emission.emitRemainder = 0.0f;
        f.Place(10);
        for (size_t j = 0; j < 10; ++j)
        {
            // Particle j was born j tenths of the step earlier, and the step covers 36 degrees. So
            // j = 0 is at 360, which wraps to 0, j = 1 at 356.4 and j = 9 at 327.6.
            const float expected = std::fmod(360.0f - 3.6f * float(j), 360.0f);
            const float got = f.Degrees(j);
            // Both sides are shifted by a thousandth before comparing. A place at angle 0 that
            // comes out as 359.9995 then wraps to 0.0005 and agrees with 0.001, where without the
            // shift it would seem a full turn away.
            EXPECT_NEAR(std::fmod(got + 1e-3f, 360.0f), expected + 1e-3f, 0.02f) << j;
        }
    }
    struct StillCase
    {
        int mode;
        float arc;
        // The loop position counts full turns of 360 degrees, not passes over the arc. 1.1 turns
        // is 396 degrees, which wrapped into an arc of 90 leaves 36; counted in passes it would
        // leave 9.
        float turns;
        // A fraction of the arc, with 0 for no snapping. A spread of 0.25 on 360 degrees makes
        // steps of 90, so 0.7 turns, or 252 degrees, snaps down to 180.
        float spread;
        float expected;
    };
    // With no spacing every particle sits at the loop position: wrapped into the arc, run back
    // and forth, snapped to the spread's steps; an empty arc gives 0.
    const StillCase still[] = {
        {kMultiModeLoop, 90.0f, 1.1f, 0.0f, 36.0f},
        {kMultiModePingPong, 90.0f, 0.3f, 0.0f, 72.0f},
        {kMultiModePingPong, 90.0f, 0.2f, 0.0f, 72.0f},
        {kMultiModeLoop, 360.0f, 0.7f, 0.25f, 180.0f},
        {kMultiModeLoop, 0.0f, 0.7f, 0.0f, 0.0f},
        {kMultiModePingPong, 0.0f, 0.7f, 0.0f, 0.0f},
    };
    // In the ping-pong cases 0.3 turns is 108 degrees, 18 past the end of the 90 degree arc, so
    // the walk has come back to 72. 0.2 turns is 72 degrees on the way out, so both cases expect
    // the same angle from different directions.
    for (const StillCase& c : still)
    {
        ShapeFixture f(kShapeCircle, 4);
        f.shape.arc.mode = c.mode;
        f.shape.arc.value = c.arc;
        f.shape.arc.spread = c.spread;
        f.shape.radiusThickness = 0.0f;
        // Setting the previous and the current position to the same value leaves no stretch to
        // spread over, so the four particles must share one place.
        f.shape.m_ArcLoopPosition = f.shape.m_PrevArcLoopPosition = c.turns;
        f.Place(4);
        for (size_t i = 0; i < 4; ++i)
        {
            // Wrapping by an arc of 0 would divide by zero and give NaN. This check names that
            // failure directly, ahead of the angle comparison.
            EXPECT_TRUE(std::isfinite(f.Position(i).x));
            EXPECT_NEAR(f.Degrees(i), c.expected, 0.02f) << c.mode << " " << c.arc << " " << c.turns;
        }
    }
    {
        // A spread of a quarter on a full circle in random mode gives only right angles.
        ShapeFixture f(kShapeCircle, 32);
        f.shape.arc.spread = 0.25f;
        f.Place(32);
        for (size_t i = 0; i < 32; ++i)
        {
            // A quarter of 360 degrees is 90, so each angle must be a whole multiple of it. An
            // angle just under 360 rounds to 4 and passes as well, since it is the same place as
            // 0.
            const float steps = f.Degrees(i) / 90.0f;
            EXPECT_NEAR(steps, std::round(steps), 1e-3f) << i;
        }
    }
    {
        // Circle, donut and cone volume keep to their sizes.
        ShapeFixture circle(kShapeCircle, 32);
        // A thickness of 0.5 on a radius of 2 leaves the inner half empty, so distances lie
        // between 1 and 2.
        circle.shape.radiusThickness = 0.5f;
        circle.shape.radius.value = 2.0f;
        circle.Place(32);
        ShapeFixture donut(kShapeDonut, 32);
        donut.shape.radius.value = 2.0f;
        donut.shape.donutRadius = 0.5f;
        donut.shape.radiusThickness = 0.0f;
        donut.Place(32);
        ShapeFixture volume(kShapeConeVolume, 32);
        volume.shape.length = 4.0f;
        volume.Place(32);
        for (size_t i = 0; i < 32; ++i)
        {
            const float r = Length(circle.Position(i));
            EXPECT_GE(r, 1.0f - 1e-4f);
            EXPECT_LE(r, 2.0f + 1e-4f);
            const Vector3f p = donut.Position(i);
            // The distance from the z axis less the ring's radius, combined with z, is the
            // distance from the centre line of the tube. For (2.3, 0, 0.4) that is sqrt(0.3 * 0.3
            // + 0.4 * 0.4) = 0.5, the tube's own radius, where a thickness of 0 must put each
            // particle.
            const float ring = std::sqrt(p.x * p.x + p.y * p.y) - 2.0f;
            EXPECT_NEAR(std::sqrt(ring * ring + p.z * p.z), 0.5f, 1e-3f);
            EXPECT_GE(volume.Position(i).z, 0.0f);
            EXPECT_LE(volume.Position(i).z, 4.0f * std::cos(0.0f) + 1e-4f);
        }
    }
}

TEST(ParticleShape, EmitterBoundsHoldTheRegionWidenedAlongTheStartDirections)
{
    struct BoundsCase
    {
        const char* name;
        int type;
        float radius;
        float angle;
        Vector3f scale;
        Vector3f rotation;
        float randomDirection;
        // The two distances a particle may travel along its start direction. The bounds are
        // widened by what they can reach, and negative values count by their size.
        float d0, d1;
        Vector3f min, max;
    };
    const Vector3f one(1.0f, 1.0f, 1.0f), none(0.0f, 0.0f, 0.0f);
    // The sphere reaches 2 + 10 = 12 on both sides of each axis. The cone spreads sideways by 10 *
    // sin 30 = 5 beyond its radius of 1, and forward by 10. The turned box swaps its x and y half
    // sizes and grows by 5 along z only, 0.5 + 5 = 5.5. In the random sphere the larger distance
    // counts, 1 + 3 = 4.
    const BoundsCase cases[] = {
        {"sphere", kShapeSphere, 2.0f, 25.0f, one, none, 0.0f, 0.0f, 10.0f, Vector3f(-12, -12, -12), Vector3f(12, 12, 12)},
        {"cone", kShapeCone, 1.0f, 30.0f, one, none, 0.0f, 0.0f, 10.0f, Vector3f(-6, -6, 0), Vector3f(6, 6, 10)},
        // The turn moves the region, not the direction box along z.
        {"turned box", kShapeBox, 1.0f, 25.0f, Vector3f(2, 1, 1), Vector3f(0, 0, 90), 0.0f, 0.0f, 5.0f, Vector3f(-0.5f, -1, -0.5f), Vector3f(0.5f, 1, 5.5f)},
        // A random direction opens every shape but the cone to the unit box, with distances made positive.
        {"random sphere", kShapeSphere, 1.0f, 25.0f, one, none, 0.5f, -2.0f, -3.0f, Vector3f(-4, -4, -4), Vector3f(4, 4, 4)},
        {"random cone", kShapeCone, 1.0f, 30.0f, one, none, 0.5f, 0.0f, 10.0f, Vector3f(-6, -6, 0), Vector3f(6, 6, 10)},
        {"rectangle", kShapeRectangle, 1.0f, 25.0f, one, none, 0.0f, 0.0f, 0.0f, Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0)},
        {"edge", kShapeEdge, 3.0f, 25.0f, one, none, 0.0f, 0.0f, 0.0f, Vector3f(-3, -0.1f, -0.1f), Vector3f(3, 0.1f, 0.1f)},
        // An old shell type keeps the caller's box and gains no direction reach.
        {"legacy", kShapeSphereShell, 1.0f, 25.0f, one, none, 0.0f, 0.0f, 10.0f, Vector3f(-1, -1, -1), Vector3f(1, 1, 1)},
    };
    for (const BoundsCase& c : cases)
    {
        ShapeModule shape(kMemParticles);
        shape.type = c.type;
        shape.radius.value = c.radius;
        shape.angle = c.angle;
        shape.m_Scale = c.scale;
        shape.m_Rotation = c.rotation;
        shape.randomDirectionAmount = c.randomDirection;
        // The box starts as the caller's own, from -1 to 1. Shapes that compute a region must
        // replace it, while the legacy case expects it back unchanged, so the start value is part
        // of what is tested.
        MinMaxAABB box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        const float distances[2] = {c.d0, c.d1};
        shape.CalculateBounds(box, one, distances);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(box.min[axis], c.min[axis], 1e-4f) << c.name << " axis " << axis;
            EXPECT_NEAR(box.max[axis], c.max[axis], 1e-4f) << c.name << " axis " << axis;
        }
    }    // A mesh-like source gives its box as last resolved; without one the region is a point.
    for (const bool resolved : {true, false})
    {
        ShapeModule shape(kMemParticles);
        shape.type = kShapeMesh;
        if (resolved)
            shape.m_SourceBounds = AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
        MinMaxAABB box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        const float distances[2] = {0.0f, 0.0f};
        shape.CalculateBounds(box, one, distances);
        // The source box is given as centre and half size: (1, 0, 0) with (1, 2, 3) spans (0, -2,
        // -3) to (2, 2, 3). Without a source both corners must be the origin, which also shows
        // that the caller's box was not simply kept.
        const Vector3f low = resolved ? Vector3f(0, -2, -3) : none, high = resolved ? Vector3f(2, 2, 3) : none;
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(box.min[axis], low[axis], 1e-4f) << resolved << " axis " << axis;
            EXPECT_NEAR(box.max[axis], high[axis], 1e-4f) << resolved << " axis " << axis;
        }
    }
}

TEST(ParticleShape, TheTextureTintsAndClipsWhereTheShapeSamplesIt)
{
    // One row of four texels whose alpha climbs: 0, 100, 200, 255.
    const ColorRGBA32 texels[4] = {ColorRGBA32(10, 20, 30, 0), ColorRGBA32(40, 50, 60, 100), ColorRGBA32(70, 80, 90, 200), ColorRGBA32(100, 110, 120, 255)};
    Texture2D* texture = CreateObject<Texture2D>();
    ASSERT_TRUE(texture->ValidateAndAllocate(4, 1, kTexFormatRGBA32, 1, 1, 1));
    texture->SetPixels32(0, texels, 4);
    ShapeFixture f(kShapeEdge, 8);
    f.shape.m_Texture = texture->GetInstanceID();
    // PrepareSource copies the texels into the shape, and the sampler's Init needs that copy, so
    // this order has to be kept.
    f.shape.PrepareSource(nullptr, f.identity);
    ASSERT_EQ(f.shape.m_TexturePixels.size(), 4u);
    ShapeTextureSampler sampler;
    ASSERT_TRUE(sampler.Init(f.shape));
    const float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    {
        // Point sampling: u = 1 takes the last column; below 0 and NaN the first.
        const float u[4] = {1.0f, 0.3f, -2.0f, std::nanf("")};
        ColorRGBA32 out[4];
        sampler.Sample4(u, v, out);
        EXPECT_EQ(out[0].r, 100);
        EXPECT_EQ(out[1].r, 40);
        EXPECT_EQ(out[2].r, 10);
        EXPECT_EQ(out[3].r, 10);
        // Bilinear at u = 0 is the first column's value.
        sampler.bilinear = true;
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        sampler.Sample4(zero, v, out);
        // The result must be exactly the first texel. Mixing in a neighbour, or wrapping round to
        // the last column, would raise red above 10 and alpha above 0.
        EXPECT_EQ(out[0].r, 10);
        EXPECT_EQ(out[0].a, 0);
        sampler.bilinear = false;
    }
    {
        struct ClipCase
        {
            float threshold;
            bool color, alpha;
            ColorRGBA32 expected[4];
        };
        const ClipCase cases[] = {
            {0.0f, true, true, {texels[0], texels[1], texels[2], texels[3]}},
            {0.0f, false, false, {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)}},
            {0.5f, true, true, {ColorRGBA32(10, 20, 30, 0), ColorRGBA32(40, 50, 60, 0), texels[2], texels[3]}},
            {1.0f, true, false, {ColorRGBA32(10, 20, 30, 0), ColorRGBA32(40, 50, 60, 0), ColorRGBA32(70, 80, 90, 0), ColorRGBA32(100, 110, 120, 0)}},
        };
        // At a threshold of 0.5 the alpha of 100 (about 0.39) is cut to 0 and that of 200 (about
        // 0.78) stays. At 1 even the opaque texel is cut. A cut clears alpha and keeps the colour,
        // and it applies even when the texture's alpha is not meant to affect particles. With
        // threshold 0 and both switches off, the result is plain white.
        for (const ClipCase& c : cases)
        {
            f.shape.m_TextureClipThreshold = c.threshold;
            f.shape.m_TextureColorAffectsParticles = c.color;
            f.shape.m_TextureAlphaAffectsParticles = c.alpha;
            // Init runs again for each case because the shape's settings have just changed, and
            // ApplyClip has to work with the new ones.
            ASSERT_TRUE(sampler.Init(f.shape));
            for (int i = 0; i < 4; ++i)
            {
                const ColorRGBA32 got = sampler.ApplyClip(texels[i]);
                EXPECT_EQ(got.GetUInt32(), c.expected[i].GetUInt32()) << c.threshold << " texel " << i;
            }
        }
    }
    {
        // Spread along an edge, the particles of the texels below half alpha die at their next step.
        f.shape.m_TextureClipThreshold = 0.5f;
        f.shape.m_TextureColorAffectsParticles = true;
        f.shape.m_TextureAlphaAffectsParticles = true;
        // The burst spread puts particle i at i / 7 of the edge, which makes the texel under each
        // particle predictable.
        f.shape.radius.mode = kMultiModeBurstSpread;
        for (size_t i = 0; i < 8; ++i)
        {
            // The tint is combined with the colour a particle already has, so starting from white
            // makes the result the texel's own colour. The age starts at 0 so that a value above
            // 100 can only come from the clipping.
            f.particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            f.particles.agePercent[i] = 0.0f;
        }
        f.Place(8);
        int clipped = 0;
        for (size_t i = 0; i < 8; ++i)
        {
            const ColorRGBA32 c = f.particles.color[i];
            // The same column rule as in point sampling. i / 7 * 4 gives columns 0, 0, 1, 1, 2, 2,
            // 3, 3, where the last particle reaches 4 and is held at 3. Columns 0 and 1 lie below
            // half alpha, so four of the eight particles are clipped.
            const int column = std::min(int((float(i) / 7.0f) * 4.0f), 3);
            EXPECT_EQ(c.r, texels[column].r) << i;
            EXPECT_EQ(c.a == 0, texels[column].a < 128) << i;
            // A clipped particle is not removed during the placing. Its age is set past 100
            // percent, so it still counts among the particles until the next aging step.
            EXPECT_EQ(f.particles.agePercent[i] > 100.0f, c.a == 0) << i;
            clipped += c.a == 0;
        }
        EXPECT_EQ(clipped, 4);
    }
    {
        // An unreadable texture is reported once per change and tints nothing.
        RecordingGfxDevice device;
        // The recording device is in place before the texture is created and stays until after it
        // is destroyed at the end of this block.
        GfxDeviceScope scope(device);
        Texture2D* locked = CreateObject<Texture2D>();
        ASSERT_TRUE(locked->ValidateAndAllocate(4, 1, kTexFormatRGBA32, 1, 1, 1));
        locked->SetPixels32(0, texels, 4);
        // The second argument gives up the readable copy of the pixels, which the assertion below
        // confirms. Without that the texture would be sampled normally and nothing would be
        // reported.
        locked->Apply(false, true);
        ASSERT_FALSE(locked->IsReadable());
        LogCapture log;
        f.shape.m_Texture = locked->GetInstanceID();
        // The two calls differ in nothing but their order: the first sees a changed texture and
        // reports it, the second sees the same one and must stay silent. The texels left from the
        // earlier texture must also go, or the sampler would go on tinting with them.
        f.shape.PrepareSource(nullptr, f.identity);
        f.shape.PrepareSource(nullptr, f.identity);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Ensure Read/Write is enabled on the Particle System's Texture.");
        EXPECT_EQ(log.Entries()[0].instanceID, locked->GetInstanceID());
        EXPECT_TRUE(f.shape.m_TexturePixels.empty());
        EXPECT_FALSE(sampler.Init(f.shape));
        DestroyObjectImmediately(locked);
    }
    DestroyObjectImmediately(texture);
}

class ParticleShapeSystem : public ParticleSystemTestObjects
{
};

TEST_F(ParticleShapeSystem, ASmallSphereBurstLeavesInEveryDirection)
{
    for (const int type : {int(kShapeSphere), int(kShapeCone)})
    {
        ParticleSystem& system = Make("Burst");
        // A fixed seed in place of the automatic one keeps the average direction the same on every
        // run, so the limits below cannot fail by chance.
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 7u;
        ShapeModule& shape = system.GetModules().shape;
        shape.type = type;
        shape.radius.value = 0.05f;
        system.Emit(12);
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_EQ(p.array_size(), 12u);
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < 12; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
            EXPECT_LE(Length(position), 0.05f + 1e-5f);
            // Adding directions of length 1 and dividing by their number measures how far they
            // agree: identical directions give 1, opposite ones cancel to 0. Twelve directions
            // spread over a sphere stay well below 0.6, while those of a narrow cone stay above
            // 0.9.
            sum = sum + v / Length(v);
        }
        if (type == kShapeSphere)
        {
            EXPECT_LT(Length(sum / 12.0f), 0.6f);
        }
        else
        {
            EXPECT_GT(Length(sum / 12.0f), 0.9f);
        }
    }
}

namespace
{
// A mesh-like shape on a mesh built in the test, its tables made as an update makes them.
struct MeshShapeFixture : ShapeFixture
{
    // The shape refers to the mesh by instance ID and does not own it, so the test that made the
    // mesh destroys it.
    explicit MeshShapeFixture(Mesh& mesh, int placement, size_t slots) : ShapeFixture(kShapeMesh, slots)
    {
        shape.m_Mesh = mesh.GetInstanceID();
        shape.placementMode = placement;
    }
    // This also runs when an assertion leaves the test early. Several tests destroy their mesh
    // while the fixture is still alive, so the cleanup has to work on a shape whose mesh is
    // already gone.
    ~MeshShapeFixture()
    {
        shape.ReleasePreparedSource();
        shape.Cleanup();
    }
    // Each spawn starts from particles at the origin with full colour.
    void Spawn()
    {
        // Colour and age are reset because a tint builds on the colour already there, and a second
        // spawn would otherwise be tinted twice. Directions are not reset and the generator is not
        // seeded again, so a later spawn continues the random sequence.
        for (size_t i = 0; i < particles.array_size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                particles.position[axis][i] = 0.0f;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            particles.agePercent[i] = 0.0f;
        }
        // The prepared data exists just for the placing between these calls. The tables built from
        // the mesh stay in the shape after the release, which is what lets tests inspect them
        // afterwards.
        shape.PrepareSource(nullptr, identity);
        Place(particles.array_size());
        shape.ReleasePreparedSource();
    }
    size_t CountWhere(bool (*test)(const Vector3f&)) const
    {
        size_t n = 0;
        for (size_t i = 0; i < particles.array_size(); ++i)
            n += test(Position(i)) ? 1 : 0;
        return n;
    }
};

// A new mesh of one triangle list over the points.
Mesh* MakeTriangleMesh(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    SetMeshVertices(*mesh, points.data(), points.size());
    SetMeshTriangles(*mesh, 0, triangles.data(), triangles.size());
    return mesh;
}

// Two triangles with areas 3 (near the origin) and 1 (beyond x = 5), facing +z.
Mesh* MakeTwoTriangleMesh()
{
    // The areas are 3 * 2 / 2 = 3 and 1 * 2 / 2 = 1. The index list names the smaller triangle
    // first, so finding the larger one at the front of the tables shows that they were sorted by
    // area.
    const Vector3f points[6] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}};
    const Vector3f normals[6] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const uint32_t triangles[6] = {3, 4, 5, 0, 1, 2};
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    SetMeshVertices(*mesh, points, 6, kMeshChannelPosition | kMeshChannelNormal);
    SetMeshNormals(*mesh, normals, 6);
    SetMeshTriangles(*mesh, 0, triangles, 6);
    return mesh;
}

bool OnLargerTriangle(const Vector3f& p)
{
    // The larger triangle spans x from 0 to 3 and the smaller one from 10 to 11, so any limit
    // between 3 and 10 tells them apart.
    return p.x < 5.0f;
}

// Whether p lies on the segment a-b.
bool OnSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f ab = b - a;
    // t is where the nearest point of the line falls, 0 at a and 1 at b. The point is then rebuilt
    // from t and must coincide with p. The two ends must differ, since equal ends would divide 0
    // by 0.
    const float t = Dot(p - a, ab) / Dot(ab, ab);
    return t >= -1e-4f && t <= 1.0f + 1e-4f && Length(a + ab * t - p) < 1e-4f;
}
} // namespace

TEST(ParticleShape, MeshSourcesSampleByAreaVertexAndEdge)
{
    constexpr size_t kSlots = 4000;
    Mesh* mesh = MakeTwoTriangleMesh();
    {
        // The tables: the larger triangle first, both lookup targets (0 and 2) in it.
        MeshShapeFixture f(*mesh, kPlacementTriangle, kSlots);
        f.Spawn();
        ASSERT_EQ(f.shape.m_SpawnElements.size(), 2u);
        EXPECT_FLOAT_EQ(f.shape.m_SpawnElements[0].area, 3.0f);
        EXPECT_EQ(f.shape.m_SpawnElements[0].indices[0], 0u);
        EXPECT_FLOAT_EQ(f.shape.m_TotalSpawnArea, 4.0f);
        EXPECT_EQ(f.shape.m_VerticesPerElement, 3);
        ASSERT_EQ(f.shape.m_SpawnLookup.size(), 2u);
        // The lookup divides the total area of 4 into two equal parts, so its targets are 0 and 2.
        // The first element covers 0 to 3 and holds both, so each walk starts at element 0 with no
        // area before it.
        for (const MeshSpawnLookupEntry& e : f.shape.m_SpawnLookup)
        {
            EXPECT_EQ(e.cumulativeArea, 0.0f);
            EXPECT_EQ(e.element, 0u);
        }
        // Three quarters by area (five standard deviations of 4000 draws is about 0.034), the
        // direction the normal.
        const double share = double(f.CountWhere(&OnLargerTriangle)) / double(kSlots);
        EXPECT_NEAR(share, 0.75, 0.035);
        for (size_t i = 0; i < kSlots; i += 397)
        {
            EXPECT_NEAR(f.Velocity(i).z, 1.0f, 1e-5f);
            EXPECT_NEAR(f.Position(i).z, 0.0f, 1e-5f);
        }
    }
    {
        // Vertex placement picks each triangle equally often and lands on its corners.
        MeshShapeFixture f(*mesh, kPlacementVertex, kSlots);
        f.Spawn();
        EXPECT_TRUE(f.shape.m_SpawnLookup.empty());
        // By area this share would be 0.75, so 0.5 shows that vertex placement ignores the areas.
        // The tolerance is about five standard deviations of 4000 even draws.
        EXPECT_NEAR(double(f.CountWhere(&OnLargerTriangle)) / double(kSlots), 0.5, 0.04);
        for (size_t i = 0; i < kSlots; ++i)
        {
            const Vector3f p = f.Position(i);
            // Exact comparison is right here, because a vertex place is the stored corner itself
            // and not the result of a weighted sum.
            const bool corner = (p.x == 0 || p.x == 3 || p.x == 10 || p.x == 11) && (p.y == 0 || p.y == 2);
            ASSERT_TRUE(corner) << p.x << " " << p.y;
        }
        // A switch to edges alone keeps the tables: no lookup, and the walk from element 0 still
        // follows the areas; every point lies on a side.
        f.shape.placementMode = kPlacementEdge;
        f.Spawn();
        EXPECT_TRUE(f.shape.m_SpawnLookup.empty());
        EXPECT_NEAR(double(f.CountWhere(&OnLargerTriangle)) / double(kSlots), 0.75, 0.035);
        const Vector3f c[6] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}};
        for (size_t i = 0; i < kSlots; ++i)
        {
            const Vector3f p = f.Position(i);
            // The offset of the particle's triangle in the list of corners, chosen by the same
            // limit that separates the two triangles by x.
            const int k = p.x < 5.0f ? 0 : 3;
            ASSERT_TRUE(OnSegment(p, c[k], c[k + 1]) || OnSegment(p, c[k + 1], c[k + 2]) || OnSegment(p, c[k + 2], c[k])) << i;
        }
    }
    DestroyObjectImmediately(mesh);
    {
        // A line list: segments stored (a, b, b) with their lengths; edges spawn on them, vertices
        // at their end points.
        Mesh* lines = Mesh::CreateFromScript(nullptr);
        const Vector3f points[4] = {{0, 0, 0}, {2, 0, 0}, {0, 5, 0}, {0, 5, 1}};
        const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        SetMeshVertices(*lines, points, 4, kMeshChannelPosition | kMeshChannelColor);
        SetMeshColors(*lines, colors, 4);
        const uint32_t indices[4] = {0, 1, 2, 3};
        lines->SetSubMeshCount(1, false);
        lines->SetIndices(indices, 4, 0, kPrimitiveLines, kMeshIndicesDontCheckRange, 0);
        MeshShapeFixture f(*lines, kPlacementEdge, 400);
        f.Spawn();
        EXPECT_EQ(f.shape.m_VerticesPerElement, 2);
        ASSERT_EQ(f.shape.m_SpawnElements.size(), 2u);
        const MeshSpawnElement& first = f.shape.m_SpawnElements[0];
        EXPECT_EQ(first.indices[0], 0u);
        EXPECT_EQ(first.indices[1], 1u);
        EXPECT_EQ(first.indices[2], 1u);
        // For lines the area fields hold lengths: 2 for the first segment and 1 for the second, 3
        // in total.
        EXPECT_FLOAT_EQ(f.shape.m_TotalSpawnArea, 3.0f);
        for (size_t i = 0; i < 400; ++i)
        {
            const Vector3f p = f.Position(i);
            ASSERT_TRUE(OnSegment(p, points[0], points[1]) || OnSegment(p, points[2], points[3])) << i;
            // On the red-blue segment the colour runs from red to blue by the truncated weights.
            if (p.y == 0.0f)
            {
                // The segment runs from x = 0 (red) to x = 2 (blue), so x = 1 gives half of each,
                // about 127. Truncating the two weights can lose a little on each, hence the
                // tolerance of 2 on the colours and an alpha that may drop to 253.
                const float t = p.x / 2.0f;
                EXPECT_NEAR(f.particles.color[i].r, 255.0f * (1.0f - t), 2.0f) << i;
                EXPECT_NEAR(f.particles.color[i].b, 255.0f * t, 2.0f) << i;
                EXPECT_GE(f.particles.color[i].a, 253) << i;
            }
        }
        f.shape.placementMode = kPlacementVertex;
        f.Spawn();
        for (size_t i = 0; i < 400; ++i)
        {
            const Vector3f p = f.Position(i);
            ASSERT_TRUE(p == points[0] || p == points[1] || p == points[2] || p == points[3]) << i;
        }
        DestroyObjectImmediately(lines);
    }
    {
        // The normal offset pushes vertex places out to radius 1.5, triangle places a little less.
        Mesh* ball = MakeOctahedronMesh(1.0f);
        MeshShapeFixture f(*ball, kPlacementVertex, 64);
        f.shape.m_MeshNormalOffset = 0.5f;
        f.Spawn();
        // The corners of the unit octahedron lie at distance 1 and their normals point straight
        // out, so an offset of 0.5 gives 1.5. A point inside a face starts closer to the centre
        // than a corner, so with the same offset it cannot get past 1.5.
        for (size_t i = 0; i < 64; ++i)
            EXPECT_NEAR(Length(f.Position(i)), 1.5f, 1e-5f) << i;
        f.shape.placementMode = kPlacementTriangle;
        f.Spawn();
        for (size_t i = 0; i < 64; ++i)
            EXPECT_LT(Length(f.Position(i)), 1.5f + 1e-5f) << i;
        DestroyObjectImmediately(ball);
    }
    {
        // A vertex colour without alpha kills its particles at their first aging step; with the
        // mesh colours off they live.
        Mesh* faded = MakeTwoTriangleMesh();
        const ColorRGBA32 colors[6] = {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}, {9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255}};
        // The mesh is made with positions and normals, so the colour channel has to be added
        // before colours can be written to it.
        faded->AddVertexChannels(kMeshChannelColor);
        SetMeshColors(*faded, colors, 6);
        MeshShapeFixture f(*faded, kPlacementVertex, 64);
        f.Spawn();
        for (size_t i = 0; i < 64; ++i)
        {
            const bool transparent = OnLargerTriangle(f.Position(i));
            EXPECT_EQ(f.particles.color[i].a == 0, transparent) << i;
            EXPECT_EQ(f.particles.agePercent[i] > 100.0f, transparent) << i;
            if (!transparent)
            {
                EXPECT_EQ(f.particles.color[i].r, 9) << i;
            }
        }
        DestroyObjectImmediately(faded);
    }
}

TEST(ParticleShape, DamagedMeshesAndSkinsSpawnNothingOutsideTheirData)
{
    {
        // A triangle naming a vertex the mesh does not have: no tables, nothing logged, and the
        // particles keep their start values.
        Mesh* damaged = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7});
        // The capture starts after the mesh has been made, so the log holds only what the spawn
        // itself reports.
        LogCapture log;
        MeshShapeFixture f(*damaged, kPlacementVertex, 8);
        f.Spawn();
        EXPECT_TRUE(f.shape.m_SpawnElements.empty());
        EXPECT_EQ(f.shape.m_CachedMesh, nullptr);
        EXPECT_EQ(f.shape.m_TotalSpawnArea, 0.0f);
        EXPECT_TRUE(log.Entries().empty());
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(f.Position(i), Vector3f(0, 0, 0)) << i;
        DestroyObjectImmediately(damaged);
    }
    {
        // Only the chosen sub-mesh spawns, as ordinal 0.
        Mesh* three = MakeOneTriangleSubMeshesMesh(3);
        MeshShapeFixture f(*three, kPlacementTriangle, 16);
        f.shape.m_UseMeshMaterialIndex = true;
        f.shape.m_MeshMaterialIndex = 1;
        f.Spawn();
        ASSERT_EQ(f.shape.m_SpawnElements.size(), 1u);
        EXPECT_EQ(f.shape.m_SpawnElements[0].indices[0], 3u);
        // Elements number the sub-meshes that were included, not those of the mesh. Sub-mesh 1 is
        // the only one included and becomes 0, which is also its place in the colour list with its
        // single entry.
        EXPECT_EQ(f.shape.m_SpawnElements[0].subMesh, 0u);
        EXPECT_EQ(f.shape.m_SubMeshColors.size(), 1u);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_GE(f.Position(i).y, 1.0f - 1e-5f) << i;
        // The chosen sub-mesh is gone when the tables are rebuilt: nothing is included.
        f.shape.m_MeshMaterialIndex = 2;
        f.Spawn();
        ASSERT_EQ(f.shape.m_SpawnElements.size(), 1u);
        // The mesh's message rebuilds the tables from the index as it stands, without a resolve.
        f.shape.m_MeshMaterialIndex = 40;
        // Called directly, the build sees the index 40 on a mesh with three sub-meshes. Matching
        // none of them must leave the tables empty and must not read past the sub-mesh list.
        f.shape.BuildSpawnTables();
        EXPECT_TRUE(f.shape.m_SpawnElements.empty());
        f.shape.m_MeshMaterialIndex = 2;
        three->SetSubMeshCount(1, false);
        f.shape.BuildSpawnTables();
        EXPECT_TRUE(f.shape.m_SpawnElements.empty());
        EXPECT_TRUE(f.shape.m_SubMeshColors.empty());
        EXPECT_EQ(f.shape.m_TotalSpawnArea, 0.0f);
        // The consistency check keeps the index to what the mesh has.
        f.shape.m_CachedMesh = three;
        // The check limits the index by the sub-meshes of the cached mesh, which is why that
        // pointer is set by hand just before. The mesh is down to one sub-mesh, so index 2 becomes
        // 0.
        f.shape.CheckConsistency();
        EXPECT_EQ(f.shape.m_MeshMaterialIndex, 0);
        DestroyObjectImmediately(three);
    }
    {
        // A skin snapshot: vertices 0 and 1 follow bones 0 and 1 (half each for vertex 1), vertex
        // 2's influence names a bone past the count and so contributes nothing.
        Mesh* mesh = MakeTriangleMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2});
        // Each entry holds two weights followed by two bone indices. The third names bone 2, while
        // the snapshot has bones 0 and 1.
        const BoneWeights2 influences[3] = {{{1.0f, 0.0f}, {0, 1}}, {{0.5f, 0.5f}, {0, 1}}, {{1.0f, 0.0f}, {2, 0}}};
        ParticleSkinningSnapshot skin;
        skin.boneCount = 2;
        skin.bonesPerVertex = 2;
        skin.influences = influences;
        skin.boneMatrices.resize_uninitialized(2);
        skin.boneMatrices[0].SetTranslate(Vector3f(0, 0, 10));
        skin.boneMatrices[1].SetTranslate(Vector3f(0, 0, 20));
        // One blend shape at full weight lifts vertex 0 by 1 before the skin moves it.
        BlendShapeData shapes;
        BlendShapeVertex lift;
        lift.index = 0;
        lift.vertex = Vector3f(0, 0, 1);
        shapes.vertices.push_back(lift);
        MeshBlendShape frame;
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        skin.blendShapes = &shapes;
        // The frame counts as full at 100, so a weight of 100 applies the whole offset of 1 along
        // z.
        skin.blendShapeWeights.push_back(100.0f);
        MeshShapeFixture f(*mesh, kPlacementVertex, 64);
        f.shape.PrepareSource(nullptr, f.identity);
        // The snapshot is put in by hand after PrepareSource, since a plain mesh source brings no
        // skin. It lives on the stack, so the pointer is cleared again before the fixture's
        // destructor releases the prepared source.
        f.shape.m_SkinningSnapshot = &skin;
        f.Place(64);
        f.shape.m_SkinningSnapshot = nullptr;
        int seen[3] = {0, 0, 0};
        for (size_t i = 0; i < 64; ++i)
        {
            // Vertex 0 is lifted to (1, 0, 1) and carried by bone 0 to z = 11. Vertex 1 takes half
            // of 10 and half of 20, giving z = 15. Vertex 2 has no usable bone, so its sum stays
            // at the origin. Any other place fails the test.
            const Vector3f p = f.Position(i);
            if (p == Vector3f(1, 0, 11))
                ++seen[0];
            else if (p == Vector3f(0, 1, 15))
                ++seen[1];
            else if (p == Vector3f(0, 0, 0))
                ++seen[2];
            else
                ADD_FAILURE() << p.x << " " << p.y << " " << p.z;
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
        DestroyObjectImmediately(mesh);
    }
    {
        // A flat mesh warns at every update that would place on its area; vertices still serve.
        Mesh* flat = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
        LogCapture log;
        MeshShapeFixture f(*flat, kPlacementTriangle, 8);
        f.Spawn();
        f.Spawn();
        // Two spawns give two messages, unlike the unreadable texture, which is reported once per
        // change. The third spawn, by vertex, needs no area and must not add another.
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[1].message, "Particle System is trying to spawn on a mesh with zero surface area");
        f.shape.placementMode = kPlacementVertex;
        f.Spawn();
        EXPECT_EQ(log.Entries().size(), 2u);
        DestroyObjectImmediately(flat);
    }
}

TEST_F(ParticleShapeSystem, TheSourceMeshsMessagesRebuildAndForgetTheTables)
{
    Mesh* mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    ParticleSystem& system = Make("OnMesh");
    ShapeModule& shape = system.GetModules().shape;
    shape.type = kShapeMesh;
    shape.placementMode = kPlacementTriangle;
    shape.m_Mesh = mesh->GetInstanceID();
    system.Emit(4);
    ASSERT_EQ(shape.m_CachedMesh, mesh);
    EXPECT_FLOAT_EQ(shape.m_TotalSpawnArea, 0.5f);
    // The prepared data must be gone once the emission is over, while the tables and the cached
    // mesh stay for the next one.
    EXPECT_EQ(shape.m_PreparedMeshData, nullptr);
    // Moved vertices reach the areas before the next spawn.
    const Vector3f bigger[3] = {{0, 0, 0}, {4, 0, 0}, {0, 1, 0}};
    // Nothing is emitted between this change and the check below, so the new area of 4 * 1 / 2 = 2
    // can only come from the mesh telling the shape about its change.
    SetMeshVertices(*mesh, bigger, 3);
    EXPECT_FLOAT_EQ(shape.m_TotalSpawnArea, 2.0f);
    DestroyObjectImmediately(mesh);
    EXPECT_EQ(shape.m_CachedMesh, nullptr);
    // The shape still holds the ID of the destroyed mesh. Emitting again must find no mesh behind
    // it and leave the tables empty.
    system.Emit(4);
    EXPECT_TRUE(shape.m_SpawnElements.empty());
}

TEST_F(ParticleShapeSystem, AMeshRenderersMaterialTintsItsSubMesh)
{
    // No vertex colours, a material with only "_TintColor" (0.5, 0.5, 0.5, 1): white particles
    // take (128, 128, 128, 255).
    Mesh* mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    m_Objects.insert(m_Objects.begin(), mesh->GetInstanceID());
    Shader* shader = CreateObject<Shader>();
    m_Objects.insert(m_Objects.begin(), shader->GetInstanceID());
    Material* material = Material::CreateFromShader(shader, 0);
    m_Objects.insert(m_Objects.begin(), material->GetInstanceID());
    material->SetColor(FastPropertyName(FastPropertyName::Make("_TintColor")), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    ParticleSystem& system = Make("Tinted", "MeshRenderer");
    MeshRenderer& renderer = *system.GetGameObject().QueryComponent<MeshRenderer>();
    renderer.SetSharedMesh(mesh->GetInstanceID());
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    ShapeModule& shape = system.GetModules().shape;
    shape.type = kShapeMeshRenderer;
    shape.placementMode = kPlacementTriangle;
    shape.m_MeshRenderer = renderer.GetInstanceID();
    system.Emit(4);
    ASSERT_EQ(shape.m_CachedMesh, mesh);
    ASSERT_EQ(shape.m_SubMeshColors.size(), 1u);
    // 0.5 * 255 is 127.5, which rounds to 128. White particles then take exactly this colour,
    // because the mesh has no vertex colours of its own to mix in.
    EXPECT_EQ(shape.m_SubMeshColors[0].GetUInt32(), ColorRGBA32(128, 128, 128, 255).GetUInt32());
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(p.array_size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.color[i].GetUInt32(), ColorRGBA32(128, 128, 128, 255).GetUInt32()) << i;
}

TEST_F(ParticleShapeSystem, ASpriteSpawnsOnItsMesh)
{
    // A sprite of one right triangle with legs 2.
    Sprite* sprite = CreateObject<Sprite>();
    m_Objects.insert(m_Objects.begin(), sprite->GetInstanceID());
    SharedMeshData& geometry = sprite->RenderDataBlock().GetWritableMeshData();
    geometry.m_VertexData.Resize(3, 1u << kShaderChannelVertex, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    const Vector3f corners[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    // The vertex data is raw bytes, so each corner is copied to the address of its own vertex
    // instead of assuming that positions lie next to each other.
    for (uint32_t v = 0; v < 3; ++v)
        std::memcpy(geometry.m_VertexData.GetChannelPointer(kShaderChannelVertex, v), &corners[v], sizeof(Vector3f));
    const uint16_t indices[3] = {0, 1, 2};
    // The index buffer is a byte array as well: three 16-bit indices are stored as their six
    // bytes.
    geometry.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
    geometry.m_SubMeshes.clear();
    SubMesh whole;
    whole.indexCount = 3;
    whole.vertexCount = 3;
    geometry.m_SubMeshes.push_back(whole);
    {
        // Through a sprite renderer, the sprite it draws now.
        GameObject* drawn = CreateGameObject("Drawn", true, "Transform", nullptr);
        m_Objects.push_back(drawn->GetInstanceID());
        SpriteRenderer* renderer = CreateObject<SpriteRenderer>();
        drawn->AddComponent(*renderer);
        renderer->SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
        ParticleSystem& system = Make("OnSpriteRenderer");
        ShapeModule& shape = system.GetModules().shape;
        shape.type = kShapeSpriteRenderer;
        shape.placementMode = kPlacementTriangle;
        shape.m_SpriteRenderer = renderer->GetInstanceID();
        system.Emit(8);
        EXPECT_EQ(shape.m_CachedSprite, sprite);
        EXPECT_FLOAT_EQ(shape.m_TotalSpawnArea, 2.0f);
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_EQ(p.array_size(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            const float x = p.position[0][i], y = p.position[1][i];
            // The legs lie along the x and y axes and the long side is the line x + y = 2, so
            // these three conditions together describe the inside of the triangle.
            EXPECT_TRUE(x >= -1e-5f && y >= -1e-5f && x + y <= 2.0f + 1e-4f) << x << " " << y;
        }
        // A renderer that draws no sprite places nothing.
        renderer->SetSprite(PPtr<Sprite>());
        system.Emit(2);
        // The two new particles are still created even though the shape has no source for them. p
        // refers to the system's own particles, so it shows the new count without being fetched
        // again.
        ASSERT_EQ(p.array_size(), 10u);
        EXPECT_EQ(shape.m_CachedSprite, nullptr);
    }
    {
        const int type = kShapeSprite;
        ParticleSystem& system = Make("OnSprite");
        ShapeModule& shape = system.GetModules().shape;
        shape.type = type;
        shape.placementMode = kPlacementTriangle;
        shape.m_Sprite = sprite->GetInstanceID();
        system.Emit(16);
        EXPECT_EQ(shape.m_CachedSprite, sprite) << type;
        EXPECT_FLOAT_EQ(shape.m_TotalSpawnArea, 2.0f) << type;
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_EQ(p.array_size(), 16u);
        for (size_t i = 0; i < 16; ++i)
        {
            const float x = p.position[0][i], y = p.position[1][i];
            EXPECT_TRUE(x >= -1e-5f && y >= -1e-5f && x + y <= 2.0f + 1e-4f) << type << " " << x << " " << y;
        }
        // Edited to fewer vertices without a message, the sprite places nothing on its old tables.
        sprite->RenderDataBlock().GetWritableMeshData().m_VertexData.Resize(2, 1u << kShaderChannelVertex, 0, kVertexStreamsLayoutSingleStream,
            kDefaultChannelFormats);
        // The stored tables still name three corners, but the sprite now has two vertices. Using
        // the old tables would read past the vertex data, so the four new particles must stay at
        // the origin.
        system.Emit(4);
        ASSERT_EQ(p.array_size(), 20u);
        for (size_t i = 16; i < 20; ++i)
            EXPECT_EQ(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]), Vector3f(0, 0, 0)) << i;
    }
}

TEST_F(ParticleShapeSystem, ASkinnedRenderersMeshSpawnsInItsCurrentPose)
{
    // Two bones at rest at the origin and at (0, 1, 0); vertex 0 follows the first, 1 and 2 the
    // second, which then moves 5 along x.
    GameObject* bones[2];
    for (int b = 0; b < 2; ++b)
    {
        bones[b] = CreateGameObject("bone", true, "Transform", nullptr);
        m_Objects.push_back(bones[b]->GetInstanceID());
        bones[b]->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, float(b), 0.0f));
    }
    Mesh* mesh = MakeTriangleMesh({{0, 0, 0}, {1, 1, 0}, {0, 2, 0}}, {0, 1, 2});
    m_Objects.insert(m_Objects.begin(), mesh->GetInstanceID());
    // Each entry holds four weights followed by four bone indices. Unused weights are 0, so the
    // bone 0 named beside them has no effect.
    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    mesh->SetBoneWeights(weights, 3);
    // The bind poses are taken while the bones are still at rest. Taken after the move further
    // down, they would cancel it, and the mesh would seem not to have moved.
    const Matrix4x4f poses[2] = {bones[0]->GetTransformPtr()->GetWorldToLocalMatrix(), bones[1]->GetTransformPtr()->GetWorldToLocalMatrix()};
    mesh->SetBindPoses(poses, 2);
    ParticleSystem& system = Make("OnSkin", "SkinnedMeshRenderer");
    SkinnedMeshRenderer* renderer = system.GetGameObject().QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    const PPtr<Transform> list[2] = {PPtr<Transform>(bones[0]->GetTransformPtr()->GetInstanceID()), PPtr<Transform>(bones[1]->GetTransformPtr()->GetInstanceID())};
    renderer->SetBones(list, 2);
    // The second bone moves from (0, 1, 0) to (5, 1, 0) and takes its vertices along: (1, 1, 0)
    // goes to (6, 1, 0) and (0, 2, 0) to (5, 2, 0). Those are the two posed places accepted below.
    bones[1]->GetTransformPtr()->SetLocalPosition(Vector3f(5.0f, 1.0f, 0.0f));
    ShapeModule& shape = system.GetModules().shape;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.placementMode = kPlacementVertex;
    shape.m_SkinnedMeshRenderer = renderer->GetInstanceID();
    system.Emit(32);
    EXPECT_EQ(shape.m_SkinningSnapshot, nullptr);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(p.array_size(), 32u);
    int moved = 0;
    for (size_t i = 0; i < 32; ++i)
    {
        const Vector3f at(p.position[0][i], p.position[1][i], p.position[2][i]);
        const bool rest = Length(at - Vector3f(0, 0, 0)) < 1e-4f;
        const bool posed = Length(at - Vector3f(6, 1, 0)) < 1e-4f || Length(at - Vector3f(5, 2, 0)) < 1e-4f;
        EXPECT_TRUE(rest || posed) << at.x << " " << at.y << " " << at.z;
        // Counting the posed particles makes sure the moved vertices were really used. Particles
        // that all sat on vertex 0 would pass the check in the loop without showing any skinning.
        moved += posed ? 1 : 0;
    }
    EXPECT_GT(moved, 0);
}

namespace
{
// A loop step is a plain function without arguments, so the shape reaches it through this pointer.
// It must be set before the loop runs, because the step uses it without a check.
ShapeModule* s_ShapeToResolve = nullptr;
void ResolveTheShapeInTheLoop()
{
    s_ShapeToResolve->ResolveSource();
}
} // namespace

TEST(ParticleShape, AnUnreadableMeshIsReportedOnceInsideTheLoopAndLetGo)
{
    Mesh* mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->SetName("Locked");
    // Turning off reading and the keeping of vertices makes the mesh one that the shape may not
    // use while the loop runs.
    mesh->SetIsReadable(false);
    mesh->SetKeepVertices(false);
    ShapeFixture f(kShapeMesh);
    f.shape.m_Mesh = mesh->GetInstanceID();
    LogCapture log;
    // Outside the running loop (loading, edits) the mesh still serves.
    f.shape.ResolveSource();
    EXPECT_EQ(f.shape.m_CachedMesh, mesh);
    EXPECT_EQ(f.shape.m_SpawnElements.size(), 1u);
    // Inside it the warning comes once, and the reference goes with it.
    const PlayerLoopSystemTable saved = GetPlayerLoopSystemTable();
    // Emptying the table leaves the step installed next as the only one, so the loop runs nothing
    // but the shape's resolve.
    std::memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunBehaviourUpdate, &ResolveTheShapeInTheLoop);
    s_ShapeToResolve = &f.shape;
    // The first pass reports the mesh and sets the reference to 0. The second finds no reference
    // left, so the log must still hold a single message.
    PlayerLoop();
    PlayerLoop();
    s_ShapeToResolve = nullptr;
    CleanupPlayerLoop();
    // The saved table goes back after the cleanup, so that the cleanup works on the test's table
    // and the original steps are there again for later tests.
    GetPlayerLoopSystemTable() = saved;
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_EQ(log.Entries()[0].message, "Mesh Locked requires Read/Write Enabled to be set in the importer to work on the particle system shape module");
    EXPECT_EQ(f.shape.m_Mesh, 0);
    EXPECT_EQ(f.shape.m_CachedMesh, nullptr);
    EXPECT_TRUE(f.shape.m_SpawnElements.empty());
    // The plain fixture has no destructor that does this, unlike the mesh fixture, so the shape is
    // cleaned up by hand before its mesh is destroyed.
    f.shape.Cleanup();
    DestroyObjectImmediately(mesh);
}
