#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// Particles at the given positions, at rest, half way through a life of 1 s, with distinct
// seeds; three-axis rotations and sizes of 1 and both noise records.
struct NoiseParticles
{
    ParticleSystemSettings settings{kMemParticles};
    ParticleSystemParticles p{kMemParticles};
    NoiseModule noise{kMemParticles};

    explicit NoiseParticles(const std::vector<Vector3f>& positions)
    {
        settings.randomSeed = 1234;
        p.SetUsesSize();
        p.SetUses3DSize();
        p.SetUses3DRotation();
        p.SetUsesNoiseSum();
        p.SetUsesNoiseImpulse();
        p.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            p.randomSeed[i] = uint32_t(77 + 7919 * i);
            p.agePercent[i] = 50.0f;
            p.invStartLifetime[i] = 1.0f;
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = positions[i][a];
                p.animatedVelocity[a][i] = p.rotation[a][i] = 0.0f;
                p.startSize[a][i] = p.size[a][i] = 1.0f;
            }
        }
        noise.enabled = true;
        // The raw curl: no damping, unit strength and amount.
        noise.damping = false;
    }
    void Step(float dt = 0.1f, bool advance = true)
    {
        const float steps[4] = {dt, dt, dt, dt};
        noise.Update(settings, p, 0, p.array_size(), steps, advance, 0.0f);
    }
    Vector3f Moved(size_t i) const { return Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]); }
};

std::vector<Vector3f> NoiseTestPositions(size_t n)
{
    std::vector<Vector3f> positions;
    for (size_t i = 0; i < n; ++i)
        positions.push_back(Vector3f(0.37f * float(i % 17), 0.21f * float(i % 13) - 1.0f, 0.53f * float(i % 11)));
    return positions;
}

void ExpectNoiseNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(a[axis], b[axis], tolerance) << "axis " << axis;
}
}

TEST(ParticleNoise, FieldJobsSplitAndDisplaceAsSpecified)
{
    struct SplitCase
    {
        size_t count;
        std::vector<size_t> lengths;
    };
    for (const SplitCase& c : std::vector<SplitCase>{{1, {1}}, {500, {500}}, {501, {252, 249}}, {1000, {500, 500}}, {1001, {336, 336, 329}}})
    {
        size_t chunk = 0;
        const size_t jobs = NoiseModule::SplitIntoJobs(c.count, chunk);
        ASSERT_EQ(jobs, c.lengths.size()) << c.count;
        for (size_t i = 0; i < jobs; ++i)
            EXPECT_EQ(std::min(c.count, (i + 1) * chunk) - i * chunk, c.lengths[i]) << c.count << " job " << i;
    }

    // 1,001 particles in three jobs move exactly as each would alone on this thread, in every
    // variant: the jobs write their own ranges only and read the same field.
    for (int quality = 0; quality < 3; ++quality)
        for (int octaves : {1, 3})
            for (bool separate : {false, true})
            {
                NoiseParticles all(NoiseTestPositions(1001));
                NoiseParticles one(NoiseTestPositions(1001));
                for (NoiseParticles* s : {&all, &one})
                {
                    s->noise.quality = quality;
                    s->noise.octaves = octaves;
                    s->noise.separateAxes = separate;
                    s->noise.strengthY.Reset(kMinMaxCurveTwoConstants, 2.0f);
                    s->noise.strengthY.minScalar = 0.5f;
                    s->noise.rotationAmount.Reset(kMinMaxCurveConstant, 3.0f);
                }
                all.Step();
                const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
                for (size_t i = 0; i < 1001; ++i)
                    one.noise.Update(one.settings, one.p, i, i + 1, steps, false, 0.0f);
                size_t differing = 0, moved = 0;
                for (size_t i = 0; i < 1001; ++i)
                {
                    for (int a = 0; a < 3; ++a)
                        differing += all.p.animatedVelocity[a][i] != one.p.animatedVelocity[a][i] || all.p.rotation[a][i] != one.p.rotation[a][i];
                    moved += all.Moved(i).x != 0.0f;
                }
                EXPECT_EQ(differing, 0u) << quality << " " << octaves << " " << separate;
                EXPECT_GT(moved, 900u) << "the field moves nearly every particle";
            }

    // Two particles at one place get one field value (before their own strengths and amounts).
    NoiseParticles twins({Vector3f(1.5f, -2.25f, 3.0f), Vector3f(1.5f, -2.25f, 3.0f)});
    twins.Step();
    EXPECT_EQ(twins.Moved(0), twins.Moved(1));
    EXPECT_NE(twins.Moved(0), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST(ParticleNoise, DerivativesMatchFiniteDifferencesAndTheFieldHasNoDivergence)
{
    // The analytic derivatives against central differences of the noise value, away from cell
    // borders (the fade makes the field smooth across them, but the steps must stay in a cell).
    const double h = 1e-3;
    int checked = 0;
    for (int k = 0; k < 40; ++k)
    {
        const float a = 3.0f + 0.173f * float(k) + 0.31f, b = -5.0f + 0.291f * float(k) + 0.27f, c = 0.117f * float(k) + 0.43f;
        const NoiseSample s1 = SampleNoise1D(a), s2 = SampleNoise2D(a, b), s3 = SampleNoise3D(a, b, c);
        const auto diff = [h](auto value, int axis) {
            return (double(value(axis, float(h))) - double(value(axis, float(-h)))) / (2.0 * h);
        };
        const float point[3] = {a, b, c};
        const auto at = [&point](int axis, float step, int coordinate) { return point[coordinate] + (coordinate == axis ? step : 0.0f); };
        EXPECT_NEAR(s1.d[0], diff([&](int axis, float step) { return SampleNoise1D(at(axis, step, 0)).value; }, 0), 2e-2) << k;
        for (int axis = 0; axis < 2; ++axis)
            EXPECT_NEAR(s2.d[axis], diff([&](int ax, float step) { return SampleNoise2D(at(ax, step, 0), at(ax, step, 1)).value; }, axis), 2e-2)
                << k << " axis " << axis;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(s3.d[axis],
                diff([&](int ax, float step) { return SampleNoise3D(at(ax, step, 0), at(ax, step, 1), at(ax, step, 2)).value; }, axis), 2e-2)
                << k << " axis " << axis;
        checked += s3.d[0] != 0.0f;
    }
    EXPECT_GT(checked, 30);
    // The scaled forms carry the frequency and each dimension's factor.
    EXPECT_FLOAT_EQ(NoiseGradient1D(1.3f, 0.5f).g1, 2.0f * 0.5f * SampleNoise1D(0.65f).d[0]);
    EXPECT_EQ(NoiseGradient1D(1.3f, 0.5f).g2, 0.0f);
    EXPECT_FLOAT_EQ(NoiseGradient2D(1.3f, 2.1f, 0.5f).g2, 0.5f * 1.4142135f * SampleNoise2D(0.65f, 1.05f).d[1]);
    EXPECT_FLOAT_EQ(NoiseGradient3D(1.3f, 2.1f, 0.7f, 0.5f).g1, 0.5f * SampleNoise3D(0.65f, 1.05f, 0.35f).d[0]);

    // The combined field, read through the particles' velocities, has no divergence in any
    // dimension: the sum of the central differences is small against each of them.
    for (int quality = 0; quality < 3; ++quality)
    {
        const float step = 1e-2f;
        const Vector3f centre(0.4f, 1.3f, -0.7f);
        std::vector<Vector3f> positions;
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {1.0f, -1.0f})
            {
                Vector3f q = centre;
                q[axis] += sign * step;
                positions.push_back(q);
            }
        NoiseParticles field(positions);
        field.noise.quality = quality;
        field.noise.frequency = 0.8f;
        field.Step();
        double divergence = 0.0, scale = 0.0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const double d = (double(field.Moved(2 * axis)[axis]) - double(field.Moved(2 * axis + 1)[axis])) / (2.0 * step);
            divergence += d;
            scale += std::fabs(d);
        }
        if (quality == 0)
        {
            // In one dimension x follows only y, y only z and z only x: no term at all.
            EXPECT_EQ(scale, 0.0);
            EXPECT_NE(field.Moved(0), Vector3f(0.0f, 0.0f, 0.0f));
            continue;
        }
        EXPECT_GT(scale, 0.05) << quality;
        EXPECT_NEAR(divergence, 0.0, 0.02 * scale + 2e-3) << quality;
    }
}

TEST(ParticleNoise, LayersRemapStrengthsAndDamping)
{
    const float a = 2.7f, b = -1.3f, c = 0.9f, f = 0.7f;
    // One layer is the primitive; a multiplier of 0 keeps the first layer of several.
    EXPECT_EQ(FractalNoiseGradient3D(a, b, c, f, 1, 2.0f, 0.5f).g1, NoiseGradient3D(a, b, c, f).g1);
    EXPECT_EQ(FractalNoiseGradient2D(a, b, f, 4, 2.0f, 0.0f).g2, NoiseGradient2D(a, b, f).g2);
    EXPECT_EQ(FractalNoiseGradient1D(a, f, 3, 3.0f, 0.0f).g1, NoiseGradient1D(a, f).g1);
    // Two layers: (first + m × second at f × scale) / (1 + m).
    const float layered = FractalNoiseGradient3D(a, b, c, f, 2, 2.0f, 0.5f).g1;
    EXPECT_NEAR(layered, (NoiseGradient3D(a, b, c, f).g1 + 0.5f * NoiseGradient3D(a, b, c, 2.0f * f).g1) / 1.5f, 1e-5f);

    const std::vector<Vector3f> positions = NoiseTestPositions(64);
    NoiseParticles plain(positions);
    plain.Step();
    // With the default remap curves remapping changes nothing while |c| stays within 2f.
    NoiseParticles remapped(positions);
    remapped.noise.remapEnabled = true;
    remapped.Step();
    size_t inside = 0;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Vector3f c0 = plain.Moved(i);
        bool within = true;
        for (int axis = 0; axis < 3; ++axis)
            within = within && std::fabs(c0[axis]) < 2.0f * plain.noise.frequency;
        if (!within)
            continue;
        ++inside;
        ExpectNoiseNear(remapped.Moved(i), c0, 1e-4f);
    }
    EXPECT_GT(inside, 10u);
    // A remap to the constant 1 reads every level as the top: 2f on every axis.
    NoiseParticles top(positions);
    top.noise.remapEnabled = true;
    top.noise.remap.Reset(kMinMaxCurveConstant, 1.0f);
    top.Step();
    ExpectNoiseNear(top.Moved(5), Vector3f(1.0f, 1.0f, 1.0f) * (2.0f * top.noise.frequency), 1e-6f);

    // Per-axis strengths apply only with separateAxes; shared, the x strength scales every axis.
    NoiseParticles perAxis(positions), shared(positions), damped(positions);
    for (NoiseParticles* s : {&perAxis, &shared})
    {
        s->noise.strength.Reset(kMinMaxCurveConstant, 3.0f);
        s->noise.strengthY.Reset(kMinMaxCurveConstant, 2.0f);
        s->noise.strengthZ.Reset(kMinMaxCurveConstant, -1.0f);
    }
    perAxis.noise.separateAxes = true;
    perAxis.Step();
    shared.Step();
    damped.noise.damping = true;
    damped.Step();
    for (size_t i : {size_t(0), size_t(9), size_t(33)})
    {
        const Vector3f c0 = plain.Moved(i);
        ExpectNoiseNear(perAxis.Moved(i), Vector3f(3.0f * c0.x, 2.0f * c0.y, -c0.z), 1e-5f);
        ExpectNoiseNear(shared.Moved(i), c0 * 3.0f, 1e-5f);
        // Damping divides by the frequency.
        ExpectNoiseNear(damped.Moved(i), c0 / plain.noise.frequency, 1e-5f);
    }
}

TEST(ParticleNoise, ScrollRecordsTurnsAndSizes)
{
    NoiseParticles s(NoiseTestPositions(8));
    s.noise.scrollSpeed.Reset(kMinMaxCurveTwoConstants, 3.0f);
    s.noise.scrollSpeed.minScalar = 1.0f;
    // The scroll moves by the first step time times the speed at the full random blend, only on
    // full steps.
    s.Step(0.5f, false);
    EXPECT_EQ(s.noise.scrollOffset, 0.0f);
    const Vector3f first = s.Moved(2);
    s.Step(0.5f, true);
    EXPECT_FLOAT_EQ(s.noise.scrollOffset, 1.5f);
    EXPECT_NE(s.Moved(2) - first, first) << "the second step sampled the scrolled field";

    // The records: the sum of N × dt and the last N.
    NoiseParticles r(NoiseTestPositions(8));
    r.Step(0.25f);
    r.Step(0.5f);
    for (int axis = 0; axis < 3; ++axis)
    {
        const float n = r.p.noiseImpulse[axis][3];
        EXPECT_FLOAT_EQ(r.p.animatedVelocity[axis][3], 2.0f * n);
        EXPECT_FLOAT_EQ(r.p.noiseSum[axis][3], 0.75f * n);
    }

    // Turning: rotation += dt × pi / 360 × amount × N; an amount whose scalar is 0 turns nothing,
    // whatever its other constant.
    NoiseParticles turned(NoiseTestPositions(8)), still(NoiseTestPositions(8));
    turned.noise.rotationAmount.Reset(kMinMaxCurveConstant, 90.0f);
    still.noise.rotationAmount.Reset(kMinMaxCurveTwoConstants, 0.0f);
    still.noise.rotationAmount.minScalar = 90.0f;
    turned.Step(0.2f);
    still.Step(0.2f);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(turned.p.rotation[axis][4], 0.2f * 0.008726646f * 90.0f * turned.p.noiseImpulse[axis][4], 1e-6f);
        EXPECT_EQ(still.p.rotation[axis][4], 0.0f);
    }
    // Particles without records still move.
    NoiseParticles bare(NoiseTestPositions(4));
    ParticleSystemParticles plain(kMemParticles);
    plain.Resize(4);
    for (size_t i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
        {
            plain.position[a][i] = bare.p.position[a][i];
            plain.animatedVelocity[a][i] = 0.0f;
            plain.agePercent[i] = 50.0f;
            plain.randomSeed[i] = bare.p.randomSeed[i];
        }
    const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    bare.noise.Update(bare.settings, plain, 0, 4, steps, true, 0.0f);
    bare.Step();
    EXPECT_EQ(plain.animatedVelocity[1][2], bare.p.animatedVelocity[1][2]);

    // The size pass: gated on the scalar alone, source × max(0, 0.5 × A × N + 1).
    NoiseParticles sized(NoiseTestPositions(8));
    sized.Step();
    sized.noise.sizeAmount.Reset(kMinMaxCurveTwoConstants, 0.0f);
    sized.noise.sizeAmount.minScalar = 2.0f;
    sized.noise.UpdateSize(sized.p, false, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(sized.p.size[0][i], 1.0f);
    sized.noise.sizeAmount.Reset(kMinMaxCurveConstant, 0.8f);
    for (size_t i = 0; i < 8; ++i)
        sized.p.startSize[1][i] = 2.0f;
    sized.noise.UpdateSize(sized.p, false, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(sized.p.size[1][i], 2.0f * std::max(0.0f, 0.4f * sized.p.noiseImpulse[1][i] + 1.0f));
    // A strong negative noise clamps the factor at 0.
    sized.p.noiseImpulse[2][0] = -1000.0f;
    sized.noise.UpdateSize(sized.p, true, 0, 1);
    EXPECT_EQ(sized.p.size[2][0], 0.0f);
}

TEST(ParticleNoise, CellsStoredClampsAndTheDimensionError)
{
    // The reference permutation, twice.
    const int32_t* perm = GetNoisePermutation();
    const int32_t head[10] = {151, 160, 137, 91, 90, 15, 131, 13, 201, 95};
    EXPECT_TRUE(std::equal(head, head + 10, perm));
    EXPECT_EQ(std::set<int32_t>(perm, perm + 256).size(), 256u);
    EXPECT_TRUE(std::equal(perm, perm + 256, perm + 256));

    // Cells: floor within the integer range; reduced into the period beyond it; NaN and infinities
    // at cell 0, fraction 0.
    struct CellCase
    {
        float t;
        int32_t cell;
        float fraction;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const CellCase& c : std::vector<CellCase>{{2.25f, 2, 0.25f}, {-0.25f, 255, 0.75f}, {-3.0f, 253, 0.0f}, {511.5f, 255, 0.5f},
             {1e20f, 0, 0.0f}, {-1e20f, 0, 0.0f}, {3e9f, 0, 0.0f}, {nan, 0, 0.0f}, {inf, 0, 0.0f}, {-inf, 0, 0.0f}})
    {
        int32_t cell = -1;
        float fraction = -1.0f;
        NoiseCell(c.t, cell, fraction);
        EXPECT_EQ(cell, c.cell) << c.t;
        EXPECT_EQ(fraction, c.fraction) << c.t;
    }
    NoiseParticles far({Vector3f(1e30f, -1e30f, nan)});
    far.Step();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(std::isfinite(far.Moved(0)[axis])) << axis;

    // Stored values are clamped as they are read.
    NoiseModule stored(kMemParticles);
    stored.octaves = 9;
    stored.quality = 7;
    stored.frequency = 0.0f;
    NoiseModule read(kMemParticles);
    BinaryReadBytes(read, WriteBinary(stored));
    EXPECT_EQ(read.octaves, 4);
    EXPECT_EQ(read.quality, 2);
    EXPECT_EQ(read.frequency, 0.0001f);
    stored.quality = -1;
    BinaryReadBytes(read, WriteBinary(stored));
    EXPECT_EQ(read.quality, 0);

    // A dimension count the clamps never let through: the error, the scroll advanced, nothing moved.
    NoiseParticles wrong(NoiseTestPositions(4));
    wrong.noise.quality = 5;
    wrong.noise.scrollSpeed.Reset(kMinMaxCurveConstant, 1.0f);
    LogCapture log;
    wrong.Step(0.5f);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Unexpected number of dimensions passed to particle noise");
    EXPECT_EQ(wrong.noise.scrollOffset, 0.5f);
    EXPECT_EQ(wrong.Moved(1), Vector3f(0.0f, 0.0f, 0.0f));
}

namespace
{
class ParticleNoiseSystem : public ParticleSystemTestObjects
{
};
}

TEST_F(ParticleNoiseSystem, NoiseJobsRunInsideTheSystemsUpdateJob)
{
    // 1,200 particles: three noise jobs scheduled from the system's own update job and waited for
    // there, frame after frame; the field only moves them, so their speeds stay bounded.
    ParticleSystem& system = Make("Turbulent");
    system.GetSettings().autoRandomSeed = false;
    system.GetSettings().randomSeed = 21;
    system.GetModules().shape.SetEnabled(false);
    NoiseModule& noise = system.GetModules().noise;
    noise.enabled = true;
    noise.strength.Reset(kMinMaxCurveConstant, 2.0f);
    noise.sizeAmount.Reset(kMinMaxCurveConstant, 1.0f);
    system.SetStartLifetime(10.0f);
    system.SetMaxParticles(1200);
    system.Play();
    system.Emit(1200);
    ASSERT_EQ(system.GetParticleCount(), 1200);
    for (int frame = 0; frame < 3; ++frame)
        Manager().UpdateAllImmediate(1.0f / 30.0f, 1.0f / 30.0f, double(frame + 1) / 30.0);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_TRUE(p.usesNoiseImpulse) << "the size part needs the last noise vector";
    size_t moved = 0, resized = 0;
    for (size_t i = 0; i < p.array_size(); ++i)
    {
        const float speed = std::fabs(p.animatedVelocity[0][i]) + std::fabs(p.animatedVelocity[1][i]) + std::fabs(p.animatedVelocity[2][i]);
        EXPECT_LT(speed, 100.0f) << i;
        moved += speed > 0.0f;
        resized += p.size[0][i] != p.startSize[0][i];
    }
    EXPECT_GT(moved, 1100u);
    EXPECT_GT(resized, 1100u);
}

TEST_F(ParticleNoiseSystem, BindingsClampAndDampingTakesAnyValueButZero)
{
    ParticleSystem& system = Make("Bound");
    NoiseModule& noise = system.GetModules().noise;
    const NoiseModulePropertyBindings bindings;
    struct BindingCase
    {
        uint64_t index;
        float value;
        float stored;
    };
    // enabled, damping, strength.scalar, frequency, sizeAmount.scalar (no clamp), past the last.
    for (const BindingCase& c : std::vector<BindingCase>{{0, -1.0f, 1.0f}, {0, 0.0005f, 0.0f}, {8, 0.0005f, 1.0f}, {8, -0.0001f, 1.0f}, {8, 0.0f, 0.0f},
             {1, 250000.0f, 100000.0f}, {7, 0.0f, 0.0001f}, {23, 250000.0f, 250000.0f}, {25, 3.0f, 0.0f}})
    {
        bindings.SetFloat(system, c.index, c.value);
        EXPECT_EQ(bindings.GetFloat(system, c.index), c.stored) << c.index << " set to " << c.value;
    }
    EXPECT_FALSE(noise.damping);
    EXPECT_EQ(noise.strength.scalar, 100000.0f);
}
