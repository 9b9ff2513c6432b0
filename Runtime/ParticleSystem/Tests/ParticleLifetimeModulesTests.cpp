/*
 * Exercises the particle modules that act during a particle's life by comparing their results with
 * numbers worked out by hand. The usual path is a fresh module with fresh particles and a plain
 * local-space frame, one Update or Evaluate call over an index range, then a look at the arrays it
 * wrote. Further tests write modules out and read them back to see stored values brought into
 * range, and run the scalar and four-wide bodies on identical particles, demanding identical
 * bytes. Two fixtures use a real system to cover what depends on emission and on the order of
 * modules within a step. Random results are predicted by repeating the module's own draw from the
 * particle's seed, so the seeds and draw offsets here must stay equal to those in the modules.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// n particles with distinct seeds, a life of 1 s at age 0, start size 1 on every axis, at rest;
// rotations and sizes on three axes.
void FillModuleParticles(ParticleSystemParticles& p, size_t n)
{
    // These arrays are optional, so they are switched on before anything touches them. Emitter
    // velocity at birth and custom data stay off here; tests that need them switch them on
    // themselves.
    p.SetUsesSize();
    p.SetUses3DSize();
    p.SetUsesRotationalSpeed();
    p.SetUses3DRotation();
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The seeds run 1000, 8919, 16838 and so on. They must differ, since some tests expect two
        // particles to get different random factors, and they must be the same in each run, since
        // expected values are recomputed from them.
        p.randomSeed[i] = uint32_t(1000 + 7919 * i);
        // With a life of 1 s the age in percent divided by 100 is also the age in seconds, which
        // keeps the expected numbers short. The closed-form tests change this to 0.5, a life of 2
        // s.
        p.invStartLifetime[i] = 1.0f;
        for (int a = 0; a < 3; ++a)
            p.startSize[a][i] = p.size[a][i] = 1.0f;
    }
}

// The settings and state that a module's Update takes besides the particles. Simulation is local
// and both matrices are identity, so a change of space has no effect until a test sets other
// matrices. Matrices are set by hand in pairs: a test that turns localToWorld has to keep
// worldToLocal its inverse.
struct ModuleFrame
{
    ParticleSystemSettings settings{kMemParticles};
    ParticleSystemState state;
    ModuleFrame()
    {
        settings.moveWithTransform = kSimulationSpaceLocal;
        state.localToWorld.SetIdentity();
        state.worldToLocal.SetIdentity();
    }
};

Vector3f VelocityOf(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
}
void SetVelocity(ParticleSystemParticles& p, size_t i, const Vector3f& v)
{
    for (int a = 0; a < 3; ++a)
        p.velocity[a][i] = v[a];
}

// A two-key line from (0, from) to (1, to) times scalar, fitted.
void MakeLine(MinMaxCurve& curve, float from, float to, float scalar = 1.0f)
{
    curve.Reset(kMinMaxCurveCurve, scalar);
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
    // The keys are one unit of time apart, so the slope of the straight line is simply to - from,
    // and a cubic with that slope at both ends is that line. From 0.2 to 0.8 the slope is 0.6 and
    // the value at 0.5 is 0.5, before the scalar is applied.
    keys[0].outSlope = keys[1].inSlope = to - from;
    keys[0].inSlope = keys[1].outSlope = to - from;
    curve.EnsureMaxCurve().curve.Assign(keys, keys + 2);
    // The keys were written straight into the curve, so the fitted form has to be derived from
    // them again. Modules that read the fitted form would otherwise not see these keys.
    curve.RebuildOptimized();
}

// A curve of four keys: too many for the fitted form, so read through its keys.
void MakeFourKeyCurve(MinMaxCurve& curve, float value)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[4] = {Keyframe(0.0f, value), Keyframe(0.3f, value), Keyframe(0.6f, value), Keyframe(1.0f, value)};
    // The keys share one value, so a test can tell which curve was read without caring about the
    // time at which it was read.
    curve.EnsureMaxCurve().curve.Assign(keys, keys + 4);
    curve.RebuildOptimized();
}

constexpr float kLifetimePi = 3.14159265f;
}

// Velocity modules in four parts: a table of limit and drag cases, plain forces with their
// per-lane steps, random forces, and the closed form used when particles are computed from their
// age instead of being stepped.
TEST(ParticleLifetimeModules, ForcesLimitsAndDragChangeVelocityAsSpecified)
{
    const float thirtieth = 1.0f / 30.0f;
    // A case starts from a default module and frame, which setUp then changes. The velocity,
    // animated velocity and size are given to five particles alike, and expected is the velocity
    // after one Update of length dt. What setUp leaves alone stays at the module's default, which
    // is how the case with dampen 0 gets its value.
    const struct
    {
        const char* what;
        std::function<void(ClampVelocityModule&, ModuleFrame&)> setUp;
        Vector3f velocity;
        Vector3f animated;
        float dt;
        float size;
        Vector3f expected;
    } cases[] = {
        {"dampen 0.5 over 1/30 s takes half the excess of 10 over 4",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // A step of 1/30 s is the length at which the dampen applies as written: the
                // excess is 10 - 4 = 6, half of it is 3, and 10 - 3 = 7 remains.
                m.dampen = 0.5f;
                m.magnitude.Reset(kMinMaxCurveConstant, 4.0f);
            },
            Vector3f(10, 0, 0), Vector3f(0, 0, 0), thirtieth, 1.0f, Vector3f(7, 0, 0)},
        {"dampen 1 limits each axis exactly",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // The limit bounds the size of a component and keeps its sign: 3 becomes 2, -6
                // becomes -2, and 0 is left alone.
                m.dampen = 1.0f;
                m.separateAxis = true;
                for (MinMaxCurve* c : {&m.x, &m.y, &m.z})
                    c->Reset(kMinMaxCurveConstant, 2.0f);
            },
            Vector3f(3, -6, 0), Vector3f(0, 0, 0), 0.02f, 1.0f, Vector3f(2, -2, 0)},
        {"the limit acts on the total and writes velocity alone",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // The total is 4 + 2 = 6 and is cut to 4. The animated part of 2 is not the
                // limiter's to change, so velocity has to carry the whole correction: 4 - 2 = 2.
                m.dampen = 1.0f;
                m.magnitude.Reset(kMinMaxCurveConstant, 4.0f);
            },
            Vector3f(4, 0, 0), Vector3f(2, 0, 0), 0.02f, 1.0f, Vector3f(2, 0, 0)},
        {"dampen 0 switches the limit off",
            [](ClampVelocityModule& m, ModuleFrame&) { m.magnitude.Reset(kMinMaxCurveConstant, 1.0f); }, Vector3f(10, 0, 0), Vector3f(0, 0, 0),
            0.02f, 1.0f, Vector3f(10, 0, 0)},
        {"a speed at its limit stays",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // The vector (3, 4, 0) has length 5, exactly the limit, so there is no excess to
                // remove.
                m.dampen = 1.0f;
                m.magnitude.Reset(kMinMaxCurveConstant, 5.0f);
            },
            Vector3f(3, 4, 0), Vector3f(0, 0, 0), 0.02f, 1.0f, Vector3f(3, 4, 0)},
        {"a total too small for a direction ends at rest",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // A direction is the total divided by its length, which breaks down near zero. The
                // velocity then cancels the animated part instead. A NaN from such a division
                // would fail the check below, because EXPECT_NEAR does not hold for NaN.
                m.dampen = 1.0f;
                m.magnitude.Reset(kMinMaxCurveConstant, 5.0f);
            },
            Vector3f(0, 0, 0), Vector3f(1e-16f, 0, 0), 0.02f, 1.0f, Vector3f(-1e-16f, 0, 0)},
        {"a constant drag of 1 slows by the step",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // With both multipliers off the drag is a plain deceleration: 5 - 1 * 0.5 = 4.5.
                m.drag.Reset(kMinMaxCurveConstant, 1.0f);
                m.multiplyDragByParticleSize = m.multiplyDragByParticleVelocity = false;
            },
            Vector3f(0, 5, 0), Vector3f(0, 0, 0), 0.5f, 1.0f, Vector3f(0, 4.5f, 0)},
        {"drag stops at rest and never reverses",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // Drag would take 1 * 2 = 2 from a speed of 0.25. The result is held at 0, since a
                // negative speed would send the particle backwards.
                m.drag.Reset(kMinMaxCurveConstant, 1.0f);
                m.multiplyDragByParticleSize = m.multiplyDragByParticleVelocity = false;
            },
            Vector3f(0, 0.25f, 0), Vector3f(0, 0, 0), 2.0f, 1.0f, Vector3f(0, 0, 0)},
        {"size 2 gets pi times the drag",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // The factor pi is the area of a disc 2 across, radius 1. The speed lost is pi *
                // 0.1, about 0.314, which leaves about 4.686.
                m.drag.Reset(kMinMaxCurveConstant, 1.0f);
                m.multiplyDragByParticleVelocity = false;
            },
            Vector3f(5, 0, 0), Vector3f(0, 0, 0), 0.1f, 2.0f, Vector3f(5.0f - 0.1f * kLifetimePi, 0, 0)},
        {"drag by speed squares the speed",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // The deceleration is 0.1 * 2 * 2 = 0.4, so half a second takes 0.2 from the speed
                // of 2.
                m.drag.Reset(kMinMaxCurveConstant, 0.1f);
                m.multiplyDragByParticleSize = false;
            },
            Vector3f(0, 0, 2), Vector3f(0, 0, 0), 0.5f, 1.0f, Vector3f(0, 0, 1.8f)},
        {"two constants with scalar 0 apply no drag",
            [](ClampVelocityModule& m, ModuleFrame&) {
                // The upper scalar decides whether there is drag at all. A lower scalar of 3 must
                // not bring it back, so the speed of 5 stays as it is.
                m.drag.Reset(kMinMaxCurveTwoConstants, 0.0f);
                m.drag.minScalar = 3.0f;
            },
            Vector3f(5, 0, 0), Vector3f(0, 0, 0), 0.5f, 1.0f, Vector3f(5, 0, 0)},
        {"world simulation limits along the local axes",
            [](ClampVelocityModule& m, ModuleFrame& f) {
                // The system turned a quarter about z: local x points along world y.
                f.settings.moveWithTransform = kSimulationSpaceWorld;
                f.state.localToWorld.SetIdentity();
                // Column 0 becomes (0, 1), the world direction of local x, and column 1 becomes
                // (-1, 0), that of local y.
                f.state.localToWorld.Get(0, 0) = 0.0f;
                f.state.localToWorld.Get(0, 1) = -1.0f;
                f.state.localToWorld.Get(1, 0) = 1.0f;
                f.state.localToWorld.Get(1, 1) = 0.0f;
                f.state.worldToLocal = f.state.localToWorld;
                // For a pure rotation the transpose is the inverse, so the two matrices stay a
                // matching pair without a general inversion.
                f.state.worldToLocal.Transpose();
                m.dampen = 1.0f;
                m.separateAxis = true;
                // The world velocity (0, 5, 0) is (5, 0, 0) in local space, where x is cut to 1,
                // and turning back gives (0, 1, 0). Limiting along world axes would compare 5 with
                // the y limit of 100 and change nothing.
                m.x.Reset(kMinMaxCurveConstant, 1.0f);
                m.y.Reset(kMinMaxCurveConstant, 100.0f);
                m.z.Reset(kMinMaxCurveConstant, 100.0f);
            },
            Vector3f(0, 5, 0), Vector3f(0, 0, 0), 0.02f, 1.0f, Vector3f(0, 1, 0)},
        {"x constant reads y's scalar even when y holds two constants",
            [](ClampVelocityModule& m, ModuleFrame&) {
                m.dampen = 1.0f;
                m.separateAxis = true;
                m.x.Reset(kMinMaxCurveConstant, 100.0f);
                // The form of x decides how the three axes are read. Since x is a constant, y is
                // taken at its scalar of 3; a random blend between 0 and 3 would give a different
                // limit for each particle.
                m.y.Reset(kMinMaxCurveTwoConstants, 3.0f);
                m.y.minScalar = 0.0f;
                m.z.Reset(kMinMaxCurveConstant, 100.0f);
            },
            Vector3f(0, 5, 0), Vector3f(0, 0, 0), 0.02f, 1.0f, Vector3f(0, 3, 0)},
        {"a y without keys under a keyed x reads its own constant",
            [](ClampVelocityModule& m, ModuleFrame&) {
                m.dampen = 1.0f;
                m.separateAxis = true;
                // Four keys on x send the three axes down the path that reads keys, although y has
                // no curve object to read there. That path has to fall back to y's constant of 2.
                MakeFourKeyCurve(m.x, 100.0f);
                ClampVelocityModule fresh(kMemParticles);
                m.y = fresh.y;  // never had curves
                m.y.Reset(kMinMaxCurveConstant, 2.0f);
                m.z.Reset(kMinMaxCurveConstant, 100.0f);
                // These checks hold the case to the path it is meant for. If y had a curve, or x
                // were fitted, the expected velocity could come out right by another route.
                EXPECT_EQ(m.y.maxCurve, nullptr);
                EXPECT_EQ(m.x.minMaxState, kMinMaxCurveCurve);
                EXPECT_FALSE(m.x.IsOptimized());
            },
            Vector3f(0, 5, 0), Vector3f(0, 0, 0), 0.02f, 1.0f, Vector3f(0, 2, 0)},
    };
    for (const auto& c : cases)
    {
        // A new frame, module and particle set for each case keeps one setUp from reaching into
        // the next case.
        ModuleFrame frame;
        ClampVelocityModule module(kMemParticles);
        c.setUp(module, frame);
        ParticleSystemParticles p(kMemParticles);
        // Five particles make one whole group of four and one left over, so both the full group
        // and the ragged end are covered.
        FillModuleParticles(p, 5);
        for (size_t i = 0; i < 5; ++i)
        {
            SetVelocity(p, i, c.velocity);
            for (int a = 0; a < 3; ++a)
            {
                p.animatedVelocity[a][i] = c.animated[a];
                p.size[a][i] = c.size;
            }
        }
        // Update takes one step length per lane of a group of four, not one per particle.
        const float dt[4] = {c.dt, c.dt, c.dt, c.dt};
        module.Update(frame.settings, frame.state, p, 0, 5, dt);
        for (size_t i = 0; i < 5; ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(p.velocity[a][i], c.expected[a], 2e-5f) << c.what << " particle " << i << " axis " << a;
    }

    // Forces: a constant (0, -10, 0) in local simulation over 0.02 s.
    {
        ModuleFrame frame;
        ForceModule force(kMemParticles);
        // From rest, -10 * 0.02 = -0.2 on y. The x axis has no force, so its velocity can be
        // compared with 0 exactly.
        force.y.Reset(kMinMaxCurveConstant, -10.0f);
        ParticleSystemParticles p(kMemParticles);
        FillModuleParticles(p, 6);
        const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        force.Update(frame.settings, frame.state, p, 0, 6, dt);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_NEAR(p.velocity[1][i], -0.2f, 1e-6f);
            EXPECT_EQ(p.velocity[0][i], 0.0f);
        }
        // Each lane its own step: particles born within a step.
        const float shares[4] = {0.0f, 0.01f, 0.02f, 0.04f};
        // Lanes are counted from the start of the range, not from particle 0. Particle 3 is lane 1
        // of the range starting at 2 and gains -10 * 0.01, giving -0.3; particle 5 is lane 3 and
        // gains -10 * 0.04, giving -0.6. Particle 1 lies outside the range and keeps its -0.2.
        force.Update(frame.settings, frame.state, p, 2, 6, shares);
        EXPECT_NEAR(p.velocity[1][3], -0.3f, 1e-6f);
        EXPECT_NEAR(p.velocity[1][5], -0.6f, 1e-6f);
        EXPECT_NEAR(p.velocity[1][1], -0.2f, 1e-6f) << "before the range";
    }
    // Random factors: fixed per particle, or drawn anew each update.
    for (const bool perFrame : {false, true})
    {
        ModuleFrame frame;
        frame.settings.randomSeed = 5;
        ForceModule force(kMemParticles);
        // The draws made anew per update come from the module's own generator, so it is seeded
        // from the settings before the first Update.
        force.SeedRandom(frame.settings);
        force.randomizePerFrame = perFrame;
        force.x.Reset(kMinMaxCurveTwoConstants, 3.0f);
        force.x.minScalar = 1.0f;
        ParticleSystemParticles p(kMemParticles);
        FillModuleParticles(p, 4);
        // With steps of 1 s the velocity gained in an update is the force itself, so first and
        // second are the two forces that were drawn.
        const float dt[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        force.Update(frame.settings, frame.state, p, 0, 4, dt);
        const float first = p.velocity[0][0];
        force.Update(frame.settings, frame.state, p, 0, 4, dt);
        const float second = p.velocity[0][0] - first;
        EXPECT_GE(first, 1.0f);
        EXPECT_LE(first, 3.0f);
        if (perFrame)
        {
            EXPECT_NE(first, second);
        }
        else
        {
            // Exact equality is fair here. If the factor f is the same twice, the velocity goes
            // from f to 2f, and 2f - f is exact in floating point.
            EXPECT_EQ(first, second);
            // Repeats the module's draw: a generator seeded with the particle's seed plus the
            // force module's offset. Three numbers are drawn, one per axis, and x takes the first,
            // which blends from 1 to 3 as 1 + 2 r.
            Rand rand(p.randomSeed[0] + 306581307u);
            EXPECT_FLOAT_EQ(first, 1.0f + 2.0f * rand.GetFloat()) << "the first of the seed's three draws";
            EXPECT_NE(p.velocity[0][1], p.velocity[0][0]) << "each particle its own factor";
        }
    }
    // The force given in world space turns into a local simulation.
    {
        ModuleFrame frame;
        frame.state.worldToLocal.SetIdentity();
        // Row 0 becomes (0, 1) and row 1 becomes (-1, 0), so the world force (0, 4) turns into (4,
        // 0) in local space. Over 0.5 s that adds 2 to local x and nothing to y.
        frame.state.worldToLocal.Get(0, 0) = frame.state.worldToLocal.Get(1, 1) = 0.0f;
        frame.state.worldToLocal.Get(0, 1) = 1.0f;
        frame.state.worldToLocal.Get(1, 0) = -1.0f;
        ForceModule force(kMemParticles);
        force.inWorldSpace = true;
        force.y.Reset(kMinMaxCurveConstant, 4.0f);
        ParticleSystemParticles p(kMemParticles);
        FillModuleParticles(p, 1);
        const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        force.Update(frame.settings, frame.state, p, 0, 1, dt);
        EXPECT_NEAR(p.velocity[0][0], 2.0f, 1e-6f) << "world y is local x";
        EXPECT_NEAR(p.velocity[1][0], 0.0f, 1e-6f);
    }
    // Closed form: a constant a gives a L u and a (L u)^2 / 2; the ramp t gives L u^2 / 2 and
    // L^2 u^3 / 6.
    {
        ModuleFrame frame;
        ForceModule force(kMemParticles);
        // x decides the form; a constant y that has no fitted form of its own is read as itself.
        MakeLine(force.x, 0.0f, 1.0f);
        // The closed form integrates the fitted polynomial, so a curve that failed to fit would
        // make the numbers below meaningless. ASSERT ends the test at that point.
        ASSERT_TRUE(force.x.IsOptimized());
        force.y.Reset(kMinMaxCurveConstant, 2.0f);
        ParticleSystemParticles p(kMemParticles);
        FillModuleParticles(p, 3);
        for (size_t i = 0; i < 3; ++i)
        {
            // This sets L = 2 s and u = 0.5, an age of 1 s. The constant 2 on y gives a velocity
            // of 2 and a distance of 1; the ramp on x gives 2 * 0.25 / 2 = 0.25 and 4 * 0.125 / 6,
            // about 0.083.
            p.invStartLifetime[i] = 0.5f;
            p.agePercent[i] = 50.0f;
        }
        force.UpdateProcedural(frame.settings, frame.state, p);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(p.velocity[1][i], 2.0f * 2.0f * 0.5f, 1e-5f);
            EXPECT_NEAR(p.position[1][i], 2.0f * 1.0f / 2.0f, 1e-5f);
            EXPECT_NEAR(p.velocity[0][i], 2.0f * 0.125f, 1e-5f);
            EXPECT_NEAR(p.position[0][i], 4.0f * 0.125f / 6.0f, 1e-5f);
        }
        MinMaxAABB box;
        ForceModule bounds(kMemParticles);
        bounds.x.Reset(kMinMaxCurveConstant, -2.0f);
        // A force of -2 held for 3 s moves a particle by -2 * 9 / 2 = -9. The box also contains
        // the starting point, so its x maximum is 0 and the unforced y axis stays flat at 0.
        bounds.GetDisplacementBounds(box, frame.state.worldToLocal, 3.0f);
        EXPECT_FLOAT_EQ(box.min.x, -9.0f);
        EXPECT_FLOAT_EQ(box.max.x, 0.0f);
        EXPECT_FLOAT_EQ(box.min.y, 0.0f);
        EXPECT_FLOAT_EQ(box.max.y, 0.0f);
    }
}

// Steps through the modes and curve forms on one set of particles aged 0, 50 and 100 percent. The
// module and frame are reused, so a check depends on the settings left by the ones before it.
TEST(ParticleLifetimeModules, InheritVelocityAddsTheEmittersMotion)
{
    ModuleFrame frame;
    frame.settings.moveWithTransform = kSimulationSpaceWorld;
    frame.state.emitterVelocity = Vector3f(2, 0, 0);
    ParticleSystemParticles p(kMemParticles);
    FillModuleParticles(p, 3);
    p.agePercent[1] = 50.0f;
    p.agePercent[2] = 100.0f;
    const auto animatedX = [&p](size_t i) { return p.animatedVelocity[0][i]; };
    // Clears what the previous Update left in the animated velocity, so that the next check sees
    // the share of a single update.
    const auto clearAnimated = [&p] {
        for (int a = 0; a < 3; ++a)
            for (size_t i = 0; i < p.array_size(); ++i)
                p.animatedVelocity[a][i] = 0.0f;
    };
    InheritVelocityModule module(kMemParticles);
    // Current mode with a constant: the present emitter velocity, every step.
    module.m_Mode = 1;
    module.m_Curve.Reset(kMinMaxCurveConstant, 1.0f);
    module.Update(frame.settings, frame.state, p, 0, 3);
    EXPECT_EQ(animatedX(0), 2.0f);
    EXPECT_EQ(animatedX(2), 2.0f);
    clearAnimated();
    frame.state.emitterVelocity = Vector3f(0, 0, 0);
    module.Update(frame.settings, frame.state, p, 0, 3);
    EXPECT_EQ(animatedX(0), 0.0f) << "a still emitter gives nothing";
    // Two constants 0 and 1: each particle's own fixed share.
    frame.state.emitterVelocity = Vector3f(2, 0, 0);
    module.m_Curve.Reset(kMinMaxCurveTwoConstants, 1.0f);
    module.m_Curve.minScalar = 0.0f;
    // Two passes show that the share comes from the seed alone: a share drawn anew would differ in
    // the second pass. With constants 0 and 1 the share is the draw itself, times the emitter's
    // speed of 2.
    for (int pass = 0; pass < 2; ++pass)
    {
        clearAnimated();
        module.Update(frame.settings, frame.state, p, 0, 3);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(animatedX(i), 2.0f * Random01FromSeed(p.randomSeed[i], 0x33E627u)) << i;
    }
    // Initial mode with a curve falling from 1 to 0 reads the birth velocities by age.
    module.m_Mode = 0;
    MakeLine(module.m_Curve, 1.0f, 0.0f);
    // The birth velocities are an optional array that has to be switched on before the loop fills
    // it.
    p.SetUsesEmitterVelocityAtBirth();
    for (size_t i = 0; i < 3; ++i)
        p.emitterVelocityAtBirth[0][i] = 4.0f;
    clearAnimated();
    module.Update(frame.settings, frame.state, p, 0, 3);
    // The curve reads 1, 0.5 and 0 at ages 0, 50 and 100 percent, which gives 4, 2 and 0. The
    // emitter's present velocity is still 2, so a first value of 4 shows that the velocity stored
    // at birth was used.
    EXPECT_NEAR(animatedX(0), 4.0f, 1e-5f);
    EXPECT_NEAR(animatedX(1), 2.0f, 1e-5f);
    EXPECT_NEAR(animatedX(2), 0.0f, 1e-5f);
    // Initial mode with a constant was all done at birth; local simulation gains nothing.
    module.m_Curve.Reset(kMinMaxCurveConstant, 1.0f);
    clearAnimated();
    module.Update(frame.settings, frame.state, p, 0, 3);
    EXPECT_EQ(animatedX(0), 0.0f);
    module.m_Mode = 1;
    frame.settings.moveWithTransform = kSimulationSpaceLocal;
    module.Update(frame.settings, frame.state, p, 0, 3);
    EXPECT_EQ(animatedX(0), 0.0f);
}

class ParticleInheritedBirthVelocity : public ParticleSystemTestObjects
{
};

// Looks at emission instead of Update: in initial mode with a constant, the inherited velocity is
// given to the particle when it is born. It takes the difference between a system with the module
// and one without.
TEST_F(ParticleInheritedBirthVelocity, InitialModeKeepsTheBirthVelocityAndLocalSystemsInheritOnlyFromParents)
{
    // The velocity particles start with when they have no start speed of their own, with the
    // module less without it.
    const auto inherited = [this](int space, bool fromParent) {
        Vector3f velocities[2];
        for (int on = 0; on < 2; ++on)
        {
            ParticleSystem& system = Make("Inheriting");
            system.GetSettings().moveWithTransform = space;
            system.GetSettings().randomSeed = 42;
            // Both systems must draw the same random numbers. With equal seeds their particles
            // differ by the module's share alone, and the subtraction at the end isolates it.
            system.GetSettings().autoRandomSeed = false;
            InheritVelocityModule& module = system.GetModules().inheritVelocity;
            module.enabled = on == 1;
            module.m_Mode = 0;
            module.m_Curve.Reset(kMinMaxCurveConstant, 1.0f);
            system.GetModules().initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
            system.GetState().emitterVelocity = Vector3f(2, 0, 0);
            if (fromParent)
            {
                // The event imitates a parent particle moving at 3 along y that asks for one
                // child. It is zero-initialised first, so the fields not set here are 0.
                ParticleSystemEmitEvent event{};
                event.velocity = Vector3f(0, 3, 0);
                event.count = 1;
                event.rateCount = 1;
                event.emitSpacing = 1.0f;
                event.deltaTime = 0.0f;
                system.EmitFromParentEvent(nullptr, event);
            }
            else
                system.Emit(1);
            // A lambda that returns a value cannot use ASSERT, which returns without one. The
            // count is therefore checked with EXPECT, and the next line reads particle 0 only when
            // it exists.
            EXPECT_EQ(system.GetParticleCount(), 1) << space << fromParent;
            velocities[on] = system.GetParticleCount() == 1 ? VelocityOf(system.GetParticles(), 0) : Vector3f(0, 0, 0);
        }
        return velocities[1] - velocities[0];
    };
    // In world space the emitter's (2, 0, 0) is inherited. A local system moves along with its
    // emitter, so it inherits nothing from it, yet it still takes the parent particle's (0, 3, 0),
    // without the emitter's x.
    const Vector3f worldEmitter = inherited(kSimulationSpaceWorld, false);
    EXPECT_NEAR(worldEmitter.x, 2.0f, 1e-5f);
    EXPECT_NEAR(worldEmitter.y, 0.0f, 1e-5f);
    const Vector3f localEmitter = inherited(kSimulationSpaceLocal, false);
    EXPECT_NEAR(Magnitude(localEmitter), 0.0f, 1e-5f);
    const Vector3f localParent = inherited(kSimulationSpaceLocal, true);
    EXPECT_NEAR(localParent.y, 3.0f, 1e-5f) << "the parent particle's velocity";
    EXPECT_NEAR(localParent.x, 0.0f, 1e-5f);
}

// Independent blocks for colour, size, rotation and custom data. The set p serves the colour and
// size blocks; the others build their own particles.
TEST(ParticleLifetimeModules, ColourSizeAndRotationFollowAgeAndSpeed)
{
    ParticleSystemParticles p(kMemParticles);
    FillModuleParticles(p, 5);
    // Colours: the render form rounds c g / 255, the single-particle form (c (g + 1)) >> 8.
    {
        const struct
        {
            // One case needs rounding: 200 * 100 / 255 is 78.4, stored as 78, and the shifted form
            // gives 200 * 101 >> 8 = 78 as well. The others check that 255 is neutral on either
            // side and that 0 wins.
            uint8_t channel, tint, expected;
        } tints[] = {{255, 128, 128}, {200, 100, 78}, {77, 255, 77}, {255, 0, 0}, {0, 200, 0}};
        for (const auto& t : tints)
            for (const bool gradient : {false, true})
            {
                ColorModule module(kMemParticles);
                const float g = t.tint / 255.0f;
                if (gradient)
                {
                    // A gradient of one colour, read through its table.
                    module.gradient.Reset(kMinMaxGradientGradient);
                    // Filling the whole key array with one colour makes the result independent of
                    // age, so the gradient has to match the plain colour case.
                    for (int k = 0; k < Gradient::kMaxKeys; ++k)
                        module.gradient.maxGradient->keys[k] = ColorRGBAf(g, g, g, g);
                }
                else
                {
                    module.gradient.Reset(kMinMaxGradientColor);
                    module.gradient.maxColor = ColorRGBAf(g, g, g, g);
                }
                ColorRGBA32 colours[5];
                for (ColorRGBA32& c : colours)
                    c = ColorRGBA32(t.channel, t.channel, t.channel, t.channel);
                module.Evaluate(p, colours);
                for (const ColorRGBA32& c : colours)
                {
                    EXPECT_EQ(c.r, t.expected) << int(t.channel) << " by " << int(t.tint) << " gradient " << gradient;
                    EXPECT_EQ(c.a, t.expected) << "alpha is tinted too";
                }
                ParticleSystemParticle record{};
                // A life of 0 has no age fraction to compute. The single-particle form has to cope
                // with that, and the gradient of one colour makes the expected value the same
                // whatever time it reads.
                record.startLifetime = 0.0f;
                ColorRGBA32 single(t.channel, t.channel, t.channel, t.channel);
                module.EvaluateParticle(record, single);
                EXPECT_EQ(single.g, uint8_t((t.channel * (t.tint + 1)) >> 8));
            }
        EXPECT_EQ(TintColorByParticleGradient(ColorRGBA32(255, 200, 0, 255), ColorRGBA32(128, 100, 255, 255)), ColorRGBA32(128, 78, 0, 255));
    }
    // Colour by speed over (0, 10) reads the gradient where the colour over life reads it at the
    // same fraction; reversed ranges run backwards.
    {
        ColorModule overLife(kMemParticles);
        ColorBySpeedModule bySpeed(kMemParticles);
        GradientColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
        for (MinMaxGradient* g : {&overLife.gradient, &bySpeed.gradient})
            g->maxGradient->SetColorKeys(keys, 2);
        // Speeds and ages are paired so that both name the same fraction of the gradient: speed 5
        // of 10 goes with 50 percent. Speed 20 lies beyond the range and is held at its end, so it
        // is paired with 100 percent.
        const float speeds[5] = {0.0f, 5.0f, 20.0f, 2.5f, 10.0f};
        const float ages[5] = {0.0f, 50.0f, 100.0f, 25.0f, 100.0f};
        ParticleSystemParticles moving(kMemParticles);
        FillModuleParticles(moving, 5);
        for (size_t i = 0; i < 5; ++i)
        {
            moving.velocity[1][i] = speeds[i];
            moving.agePercent[i] = ages[i];
        }
        for (const bool reversed : {false, true})
        {
            // For the range (10, 0) a speed of 2.5 reads (2.5 - 10) / (0 - 10) = 0.75, which is
            // why its age of 25 is mirrored to 75 below. Speed 20 gives -1, held at 0, matching
            // the mirrored age 0.
            bySpeed.range[0] = reversed ? 10.0f : 0.0f;
            bySpeed.range[1] = reversed ? 0.0f : 10.0f;
            ColorRGBA32 bySpeedColours[5], overLifeColours[5];
            for (size_t i = 0; i < 5; ++i)
                bySpeedColours[i] = overLifeColours[i] = ColorRGBA32(255, 255, 255, 255);
            bySpeed.Evaluate(moving, bySpeedColours);
            ParticleSystemParticles aged(kMemParticles);
            FillModuleParticles(aged, 5);
            for (size_t i = 0; i < 5; ++i)
                aged.agePercent[i] = reversed ? 100.0f - std::min(ages[i], 100.0f) : ages[i];
            overLife.Evaluate(aged, overLifeColours);
            for (size_t i = 0; i < 5; ++i)
                EXPECT_EQ(bySpeedColours[i], overLifeColours[i]) << "speed " << speeds[i] << " reversed " << reversed;
        }
        // The loop ends with the reversed range, so the forward one is set again before the
        // absolute colours are checked.
        bySpeed.range[0] = 0.0f;
        bySpeed.range[1] = 10.0f;
        ColorRGBA32 colours[5];
        for (ColorRGBA32& c : colours)
            c = ColorRGBA32(255, 255, 255, 255);
        bySpeed.Evaluate(moving, colours);
        EXPECT_EQ(colours[0].r, 0) << "at rest: the start of black to white";
        EXPECT_EQ(colours[1].r, 127) << "speed 5: the 8-bit middle";
        EXPECT_EQ(colours[2].r, 254) << "speed 20: the end, in 8-bit steps";
    }
    // Sizes: both defaults at half life moving at 0.5 give a quarter; the single-particle form
    // agrees; three axes share one blend without separateAxes.
    {
        SizeModule size(kMemParticles);
        SizeBySpeedModule bySpeed(kMemParticles);
        p.agePercent[0] = 50.0f;
        p.velocity[0][0] = 0.5f;
        // The order matters: the size over life writes start size times its curve, and the size by
        // speed then multiplies what it finds. For particle 0 that is 1 * 0.5 * 0.5 = 0.25.
        size.Update(p, 0, 5);
        bySpeed.Update(p, 0, 5, true);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(p.size[a][0], 0.25f, 1e-5f);
        EXPECT_EQ(p.size[0][1], 0.0f) << "at birth and at rest";
        ParticleSystemParticle record{};
        record.startLifetime = 2.0f;
        record.remainingLifetime = 1.0f;
        // This vector has length 0.5, and 1 s left of 2 s is half the life, so the record is in
        // the same state as particle 0 above.
        record.velocity = Vector3f(0.3f, 0.4f, 0.0f);
        float single[3] = {2.0f, 2.0f, 2.0f};
        size.ApplyToParticle(record, true, single);
        bySpeed.ApplyToParticle(record, true, single);
        EXPECT_NEAR(single[2], 2.0f * 0.5f * 0.5f, 1e-5f);
        // A life of 0 is read as age 0, where the default curve gives 0. The false argument limits
        // the change to axis 0.
        record.startLifetime = 0.0f;
        float atBirth[3] = {2.0f, 2.0f, 2.0f};
        size.ApplyToParticle(record, false, atBirth);
        EXPECT_EQ(atBirth[0], 0.0f);
        EXPECT_EQ(atBirth[1], 2.0f) << "axis 0 alone";
        size.curve.Reset(kMinMaxCurveTwoConstants, 3.0f);
        size.curve.minScalar = 1.0f;
        // Particle 3 had size 0 from the first update, being new and at rest. It can reach the
        // blend now only because Update starts again from the start size; scaling the old size
        // would leave 0.
        size.Update(p, 0, 5);
        const float blend = 1.0f + 2.0f * Random01FromSeed(p.randomSeed[3], 0x8d2c8431u);
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(p.size[a][3], blend);
    }
    // Rotation: the default turns every particle at pi/4 rad/s, its sign its own.
    for (const float threshold : {0.0f, 0.5f, 1.0f})
    {
        ParticleSystemParticles r(kMemParticles);
        FillModuleParticles(r, 9);
        RotationModule rotation(kMemParticles);
        rotation.Update(r, threshold, 0, 9);
        int negative = 0;
        for (size_t i = 0; i < 9; ++i)
        {
            // A draw above the threshold turns forwards, others backwards. At threshold 1 no draw
            // is above it, so the nine particles turn backwards; at threshold 0 a particle with a
            // draw above 0 turns forwards.
            const float sign = Random01FromSeed(r.randomSeed[i], 0xff2bb1a4u) > threshold ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(r.rotationalSpeed[2][i], sign * 0.785398163f) << i;
            EXPECT_EQ(r.rotationalSpeed[0][i], 0.0f) << "z alone without separateAxes";
            negative += sign < 0.0f;
        }
        if (threshold == 1.0f)
        {
            EXPECT_EQ(negative, 9);
        }
        if (threshold == 0.0f)
        {
            EXPECT_EQ(negative, 0);
        }
        // Closed form: 50 % of a 2 s life under 1 rad/s has turned 1 rad.
        rotation.curve.Reset(kMinMaxCurveConstant, 1.0f);
        for (size_t i = 0; i < 9; ++i)
        {
            // The life is 2 s and half of it has passed, so at 1 rad/s the particle has turned 1
            // rad. The sign still depends on its draw, hence the absolute value in the check.
            r.invStartLifetime[i] = 0.5f;
            r.agePercent[i] = 50.0f;
            r.rotation[2][i] = 0.0f;
        }
        rotation.UpdateProcedural(r, threshold);
        for (size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(std::fabs(r.rotation[2][i]), 1.0f, 1e-5f);
        // The closed form of a fitted ramp: the integral of t, L t^2 / 2.
        MakeLine(rotation.curve, 0.0f, 1.0f);
        r.rotation[2][0] = 0.0f;
        // Threshold 1 makes the sign negative for certain, so the signed result can be checked:
        // -(2 * 0.25 / 2) = -0.25.
        rotation.UpdateProcedural(r, 1.0f);
        EXPECT_NEAR(r.rotation[2][0], -2.0f * 0.125f, 1e-5f);
    }
    // Rotation by speed: range (0, 1) reads speeds above 1 at t = 1; (0, 0) reads t = 0.
    {
        ParticleSystemParticles r(kMemParticles);
        FillModuleParticles(r, 3);
        // The speeds are 5, 0.5 and 0. Over the default range they read the ramp at 1, 0.5 and 0,
        // and threshold 0 keeps the turns positive.
        r.velocity[0][0] = 5.0f;
        r.velocity[1][1] = 0.5f;
        RotationBySpeedModule bySpeed(kMemParticles);
        MakeLine(bySpeed.curve, 0.0f, 1.0f);
        bySpeed.Update(r, 0.0f, 0, 3);
        EXPECT_NEAR(r.rotationalSpeed[2][0], 1.0f, 1e-5f);
        EXPECT_NEAR(r.rotationalSpeed[2][1], 0.5f, 1e-5f);
        EXPECT_NEAR(r.rotationalSpeed[2][2], 0.0f, 1e-6f);
        bySpeed.range[1] = 0.0f;
        MakeLine(bySpeed.curve, 0.25f, 1.0f);
        // The module adds to the rotational speed already there. Particle 0 keeps the 1 from the
        // first update and gains the 0.25 that the new line has at t = 0. An empty range would
        // otherwise mean a division by zero.
        bySpeed.Update(r, 0.0f, 0, 3);
        EXPECT_NEAR(r.rotationalSpeed[2][0], 1.25f, 1e-5f) << "an empty range reads t = 0";
    }
    // Custom data: vector components up to the count, colours as floats.
    {
        ParticleSystemParticles c(kMemParticles);
        FillModuleParticles(c, 5);
        c.SetUsesCustomData(0);
        c.SetUsesCustomData(1);
        // The value 9 marks untouched entries, so a component that the module must leave alone can
        // be told from one that it wrote.
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k)
                for (size_t i = 0; i < 5; ++i)
                    c.customData[s][k][i] = 9.0f;
        CustomDataModule module(kMemParticles);
        module.Update(c, 0, 5);
        EXPECT_EQ(c.customData[0][0][0], 9.0f) << "both streams off write nothing";
        module.mode[0] = 1;
        module.vectorComponentCount[0] = 2;
        module.vector[0][0].Reset(kMinMaxCurveConstant, 1.5f);
        module.vector[0][1].Reset(kMinMaxCurveTwoConstants, 1.0f);
        module.vector[0][1].minScalar = 0.0f;
        module.mode[1] = 2;
        module.color[1].Reset(kMinMaxGradientColor);
        module.color[1].maxColor = ColorRGBAf(1, 0, 0, 1);
        // The second pass shows that values are replaced, not added up: 1.5 stays 1.5, and
        // component 1 repeats the same draw. Blending between 0 and 1 makes that component equal
        // to its draw.
        for (int pass = 0; pass < 2; ++pass)
        {
            module.Update(c, 0, 5);
            for (size_t i = 0; i < 5; ++i)
            {
                EXPECT_EQ(c.customData[0][0][i], 1.5f);
                EXPECT_FLOAT_EQ(c.customData[0][1][i], Random01FromSeed(c.randomSeed[i], 1940387771u + 1u)) << "component 1's own offset";
                EXPECT_EQ(c.customData[0][2][i], 9.0f);
                EXPECT_EQ(c.customData[0][3][i], 9.0f);
                EXPECT_EQ(c.customData[1][0][i], 1.0f);
                EXPECT_EQ(c.customData[1][1][i], 0.0f);
                EXPECT_EQ(c.customData[1][2][i], 0.0f);
                EXPECT_EQ(c.customData[1][3][i], 1.0f);
            }
        }
    }
}

namespace
{
// The five forms of a frame curve, each with values inside one sheet.
void MakeFrameCurve(MinMaxCurve& curve, int form)
{
    switch (form)
    {
        case 0:
            curve.Reset(kMinMaxCurveConstant, 0.3f);
            break;
        case 1:
            curve.Reset(kMinMaxCurveTwoConstants, 0.6f);
            curve.minScalar = 0.1f;
            break;
        case 2:
            MakeLine(curve, 0.2f, 1.0f, 0.9f);
            break;
        case 3:
        {
            MakeLine(curve, 0.0f, 1.0f, 0.9f);
            // The state is assigned directly because Reset would start the curve over, while the
            // max curve just made has to stay. The min curve falls from 0.5 to 0, and the fit is
            // then rebuilt to take in both curves.
            curve.minMaxState = kMinMaxCurveTwoCurves;
            Keyframe keys[2] = {Keyframe(0.0f, 0.5f), Keyframe(1.0f, 0.0f)};
            keys[0].outSlope = keys[1].inSlope = -0.5f;
            curve.EnsureMinCurve().curve.Assign(keys, keys + 2);
            curve.RebuildOptimized();
            break;
        }
        default:
            MakeFourKeyCurve(curve, 0.4f);
            // Raising the third key to 0.8 makes the value change over time, so that reading the
            // keys at a wrong time shows up.
            curve.EnsureMaxCurve().curve.GetKey(2).value = 0.8f;
            break;
    }
}

// The sheet position the formula gives one particle.
float ExpectedSheetPosition(const UVModule& uv, uint32_t seed, float agePercent)
{
    // An independent plain version of the module's formula, used to check the curve forms against
    // each other. The frame curve is read at the particle's age but the start frame at time 0, and
    // the two use separate draws from the same seed.
    const float f = uv.frameOverTime.Evaluate(agePercent * 0.01f, Random01FromSeed(seed, 0x13740583u));
    const float s = uv.startFrame.Evaluate(0.0f, Random01FromSeed(seed, 0x56B3DBB0u));
    const float x = s + uv.cycles * f;
    // Keeps the fraction and so wraps the cycles: a start of 0.5 plus a frame of 0.75 is 1.25,
    // which becomes 0.25.
    const float p = x - std::floor(x);
    if (uv.mode == 1 || uv.animationType == 0)
        return p;
    // h is the height of one row as a share of the whole sheet, which comes to 1 / tilesY. On a 4
    // x 2 sheet it is 0.5, so row 1 at p = 0.5 lands at 0.5 + 0.25 = 0.75.
    const float h = float(uv.tilesX) * (1.0f / float(uv.tilesX * uv.tilesY));
    // The draw can be exactly 1, and floor(tilesY * 1) would name a row past the end, so the
    // result is held at tilesY - 1. A row index taken from the settings is held inside the sheet
    // in the same way.
    const float row = uv.randomRow ? std::min(std::floor(float(uv.tilesY) * Random01FromSeed(seed, 0xAF502044u)), float(uv.tilesY - 1))
                                   : float(std::min(std::max(uv.rowIndex, 0), uv.tilesY - 1));
    return row * h + p * h;
}

// A seed whose random-row draw is exactly 1.
constexpr uint32_t kSeedDrawingOne = 148879u;
}

// Checks the sheet position, a number from 0 up to but not including 1 that says how far through
// the sheet a particle is. One module is altered step by step, then the curve forms and layouts
// are crossed against ExpectedSheetPosition.
TEST(ParticleTextureSheet, FramesCycleOverTheLifeOfEachParticle)
{
    ParticleSystemParticles p(kMemParticles);
    FillModuleParticles(p, 5);
    const float ages[5] = {0.0f, 50.0f, 75.0f, 100.0f, 12.5f};
    for (size_t i = 0; i < 5; ++i)
        p.agePercent[i] = ages[i];
    // Evaluate writes whole groups of four, so a caller must provide room for the count rounded
    // up: 8 values for 5 particles.
    float positions[8];
    const auto evaluate = [&](const UVModule& uv) {
        // A position cannot be negative, so -1 marks the values that Evaluate did not write.
        std::fill(positions, positions + 8, -1.0f);
        uv.Evaluate(p, positions);
    };
    // Whole sheet with the default curve; two cycles wrap.
    UVModule uv(kMemParticles);
    evaluate(uv);
    EXPECT_EQ(positions[0], 0.0f);
    // The default reaches 0.9999 instead of 1 at the end of life, so the last moment does not wrap
    // round to the first frame. Half of that is 0.49995, and two cycles at 75 percent give
    // 1.49985, which wraps to 0.49985.
    EXPECT_NEAR(positions[1], 0.49995f, 1e-6f);
    EXPECT_NE(positions[7], -1.0f) << "a count of 5 writes 8 values";
    uv.cycles = 2.0f;
    evaluate(uv);
    EXPECT_NEAR(positions[2], 0.49985f, 2e-6f);
    // Constant start 0.5 and constant frame 0.75: 0.25 for everyone.
    uv.cycles = 1.0f;
    uv.startFrame.Reset(kMinMaxCurveConstant, 0.5f);
    uv.frameOverTime.Reset(kMinMaxCurveConstant, 0.75f);
    evaluate(uv);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(positions[i], 0.25f, 1e-6f);
    // A start-frame curve is read at time 0: 0.2 whatever the age.
    MakeLine(uv.startFrame, 0.2f, 0.8f);
    uv.frameOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    evaluate(uv);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(positions[i], 0.2f, 1e-6f);
    // One row of a 4 x 2 sheet: row 1 at p = 0.5 is 0.75; rows out of range are held inside.
    uv.startFrame.Reset(kMinMaxCurveConstant, 0.0f);
    uv.frameOverTime.Reset(kMinMaxCurveConstant, 0.5f);
    uv.animationType = 1;
    uv.randomRow = false;
    uv.tilesX = 4;
    uv.tilesY = 2;
    for (const auto& [row, expected] : {std::pair<int, float>{1, 0.75f}, {0, 0.25f}, {7, 0.75f}, {-2, 0.25f}})
    {
        // Index 7 is held at the last row, 1, and -2 at row 0, so they give the same positions as
        // those rows. The curves are constant, so the age of the particle checked does not matter.
        uv.rowIndex = row;
        evaluate(uv);
        EXPECT_FLOAT_EQ(positions[3], expected) << "row " << row;
    }
    // A random row of exactly 1 draws the last row; sprite mode ignores rows.
    uv.randomRow = true;
    uv.tilesX = uv.tilesY = 5;
    // Guards the next check: if this seed no longer drew exactly 1, the row limit would go
    // untested. With five rows the last is row 4, so the position is 0.8 + 0.5 * 0.2 = 0.9.
    ASSERT_EQ(Random01FromSeed(kSeedDrawingOne, 0xAF502044u), 1.0f);
    p.randomSeed[4] = kSeedDrawingOne;
    evaluate(uv);
    EXPECT_NEAR(positions[4], 4.0f * 0.2f + 0.5f * 0.2f, 1e-6f);
    uv.mode = 1;
    evaluate(uv);
    EXPECT_NEAR(positions[4], 0.5f, 1e-6f);
    // Every pair of curve forms in the three layouts against the formula.
    for (int layout = 0; layout < 3; ++layout)
        for (int frameForm = 0; frameForm < 5; ++frameForm)
            for (int startForm = 0; startForm < 5; ++startForm)
            {
                UVModule sheet(kMemParticles);
                // Layout 0 is sprite mode, layout 1 the whole sheet and layout 2 a single row. The
                // row is random or fixed depending on the start form, so both choices of row are
                // met along the way.
                sheet.mode = layout == 0 ? 1 : 0;
                sheet.animationType = layout == 2 ? 1 : 0;
                sheet.tilesX = 3;
                sheet.tilesY = 4;
                sheet.rowIndex = 2;
                sheet.randomRow = startForm % 2 == 0;
                sheet.cycles = 1.5f;
                MakeFrameCurve(sheet.frameOverTime, frameForm);
                MakeFrameCurve(sheet.startFrame, startForm);
                evaluate(sheet);
                for (size_t i = 0; i < 5; ++i)
                    EXPECT_NEAR(positions[i], ExpectedSheetPosition(sheet, p.randomSeed[i], p.agePercent[i]), 2e-6f)
                        << "layout " << layout << " forms " << frameForm << ", " << startForm << " particle " << i;
            }
    // Cycles read from data that are huge, infinite or NaN still give positions in [0, 1).
    for (const float cycles : {1e30f, INFINITY, NAN, 16777217.0f})
    {
        UVModule wild(kMemParticles);
        // Huge values have no fraction left to keep, and infinity minus its floor is NaN.
        // EXPECT_GE and EXPECT_LT both fail on NaN, so the two bounds also show that the result is
        // a number.
        wild.cycles = cycles;
        evaluate(wild);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_GE(positions[i], 0.0f) << cycles;
            EXPECT_LT(positions[i], 1.0f) << cycles;
        }
    }
    // No particles: nothing written.
    ParticleSystemParticles none(kMemParticles);
    std::fill(positions, positions + 8, -1.0f);
    uv.Evaluate(none, positions);
    EXPECT_EQ(positions[0], -1.0f);
}

class ParticleTextureSheetSprites : public ParticleSystemTestObjects
{
protected:
    // Creates a texture and lists its id with the fixture's objects. A width of 0 skips the
    // allocation and leaves a texture object without pixel data, which one of the cases needs.
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Objects.insert(m_Objects.begin(), texture->GetInstanceID());
        if (width > 0)
        {
            EXPECT_TRUE(texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, 1, 1, 1));
        }
        return texture;
    }
    Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot)
    {
        Sprite* sprite = CreateObject<Sprite>();
        m_Objects.insert(m_Objects.begin(), sprite->GetInstanceID());
        // Without a texture the reference is left as created, which gives the sprite that has a
        // rectangle but nothing to cut it from.
        if (texture != nullptr)
            sprite->RenderDataBlock().texture = PPtr<Texture2D>(texture->GetInstanceID());
        sprite->RenderDataBlock().textureRect = rect;
        sprite->SetPivot(pivot);
        return sprite;
    }
    // Returns the texture id bound to "_MainTex" on the renderer's own property sheet. If there is
    // no sheet or no binding the result is 0xFFFFFFFF, which keeps that case apart from a binding
    // of 0, the expected value for a sprite without a texture.
    static uint32_t MainTextureOf(const Renderer& renderer)
    {
        FastPropertyName name;
        FastPropertyName::InitByName(name, "_MainTex");
        const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        const Tessik::TextureBinding* binding = sheet != nullptr ? sheet->FindTextureBinding(name) : nullptr;
        return binding != nullptr ? binding->textureID : 0xFFFFFFFFu;
    }
};

// Follows one renderer through a series of sprite lists. UpdateSpriteRenderData turns the list
// into frame records and sets the renderer's main texture; rendererTextureSet remembers that the
// module did so, which decides whether it may clear the sheet later.
TEST_F(ParticleTextureSheetSprites, TheSpriteListBecomesFrameRecordsAndTheFirstTexture)
{
    ParticleSystem& system = Make("Sheet", "ParticleSystemRenderer");
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    UVModule& uv = system.GetModules().uv;
    uv.enabled = true;
    uv.mode = 1;
    // Four sprites cut from one 64 x 32 texture, and a second texture.
    Texture2D* sheet = MakeTexture(64, 32);
    Texture2D* other = MakeTexture(16, 16);
    Texture2D* empty = MakeTexture(0, 0);
    Sprite* a = MakeSprite(sheet, Rectf(0, 0, 16, 32), Vector2f(0.5f, 0.5f));
    Sprite* b = MakeSprite(sheet, Rectf(16, 0, 16, 16), Vector2f(0.0f, 1.0f));
    Sprite* c = MakeSprite(sheet, Rectf(32, 16, 32, 16), Vector2f(0.25f, 0.5f));
    Sprite* d = MakeSprite(other, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    Sprite* textureless = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    Sprite* onEmpty = MakeSprite(empty, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    Sprite* narrow = MakeSprite(sheet, Rectf(0, 0, 0, 8), Vector2f(0.5f, 0.5f));
    const auto list = [&uv](std::initializer_list<int32_t> ids) { uv.sprites.assign(ids.begin(), ids.end()); };

    // One texture, with a null and a non-sprite object among them.
    list({a->GetInstanceID(), 0, renderer.GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()});
    uv.UpdateSpriteRenderData(renderer);
    // Five ids give three records: the 0 and the renderer's id do not name sprites and are
    // skipped, so a record's index can be lower than its place in the list.
    ASSERT_EQ(uv.runtimeSprites.size(), 3u);
    const UVModuleSpriteRecord& third = uv.runtimeSprites[2];
    // The pixel rectangle (32, 16, 32, 16) is divided by the texture size 64 x 32, giving 0.5 to 1
    // on both axes.
    EXPECT_FLOAT_EQ(third.uMin, 0.5f);
    EXPECT_FLOAT_EQ(third.vMin, 0.5f);
    EXPECT_FLOAT_EQ(third.uMax, 1.0f);
    EXPECT_FLOAT_EQ(third.vMax, 1.0f);
    // The record holds the offset 0.5 - pivot, not the pivot: 0.25 gives 0.25, a centred 0.5 gives
    // 0, and the 1.0 of the second sprite gives -0.5.
    EXPECT_FLOAT_EQ(third.pivotX, 0.25f);
    EXPECT_FLOAT_EQ(third.pivotY, 0.0f);
    // Both scales divide by the width of the first sprite, 16, so sprites keep their proportions
    // to one another: 32 / 16 = 2 wide and 16 / 16 = 1 high.
    EXPECT_FLOAT_EQ(third.sizeScaleX, 2.0f);
    EXPECT_FLOAT_EQ(third.sizeScaleY, 1.0f);
    EXPECT_FLOAT_EQ(uv.runtimeSprites[0].sizeScaleX, 1.0f);
    EXPECT_FLOAT_EQ(uv.runtimeSprites[0].sizeScaleY, 2.0f) << "height over the first width";
    EXPECT_FLOAT_EQ(uv.runtimeSprites[1].pivotY, -0.5f);
    EXPECT_TRUE(uv.rendererTextureSet);
    EXPECT_EQ(MainTextureOf(renderer), uint32_t(sheet->GetTextureID()));

    // Two textures: every frame shows the first sprite.
    list({a->GetInstanceID(), d->GetInstanceID(), b->GetInstanceID()});
    uv.UpdateSpriteRenderData(renderer);
    // The renderer shows one main texture, so sprites on another one cannot be drawn with it. The
    // number of frames stays at three to keep the timing, and the records are copies of the first.
    ASSERT_EQ(uv.runtimeSprites.size(), 3u);
    for (const UVModuleSpriteRecord& record : uv.runtimeSprites)
        EXPECT_EQ(std::memcmp(&record, &uv.runtimeSprites[0], sizeof(record)), 0);
    // A sprite without a texture, on a texture without data, or a first one of no width adds no
    // frame and counts as another texture.
    // "_MainTex" is the first sprite's texture whatever it is (0 for none).
    for (const auto& [odd, texture] : {std::pair<Sprite*, Texture2D*>{textureless, nullptr}, {onEmpty, empty}, {narrow, sheet}})
    {
        list({odd->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()});
        uv.UpdateSpriteRenderData(renderer);
        ASSERT_EQ(uv.runtimeSprites.size(), 2u);
        // The right edge 0.25 is 16 / 64, that of sprite a. Sprite b would end at 32 / 64 = 0.5,
        // so the second record is seen to be a copy.
        EXPECT_FLOAT_EQ(uv.runtimeSprites[1].uMax, 0.25f) << "a copy of the first record";
        // The narrow sprite has width 0, and taking it as the reference width would divide by
        // zero.
        EXPECT_TRUE(std::isfinite(uv.runtimeSprites[0].sizeScaleX));
        EXPECT_EQ(MainTextureOf(renderer), texture != nullptr ? uint32_t(texture->GetTextureID()) : 0u);
    }

    // Nothing that resolves: one empty record, the sheet released once.
    list({0, renderer.GetInstanceID()});
    uv.UpdateSpriteRenderData(renderer);
    ASSERT_EQ(uv.runtimeSprites.size(), 1u);
    // The list is not left empty: one record with an empty rectangle and a scale of 1 remains, so
    // frame 0 can still be read.
    EXPECT_EQ(uv.runtimeSprites[0].uMax, 0.0f);
    EXPECT_EQ(uv.runtimeSprites[0].sizeScaleX, 1.0f);
    EXPECT_FALSE(uv.rendererTextureSet);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    // Leaving sprite mode releases the sheet once; a sheet of someone else's stays afterwards.
    list({a->GetInstanceID()});
    uv.UpdateSpriteRenderData(renderer);
    EXPECT_NE(renderer.GetCustomProperties(), nullptr);
    uv.mode = 0;
    uv.UpdateSpriteRenderData(renderer);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    // The module gave up its sheet in the call before, so rendererTextureSet is off. A sheet
    // created now belongs to someone else, and a further update outside sprite mode must leave it
    // in place.
    renderer.GetOrCreateCustomProperties();
    uv.UpdateSpriteRenderData(renderer);
    EXPECT_NE(renderer.GetCustomProperties(), nullptr);
}

namespace
{
// Sends a module through the binary format and into a fresh one. The parameter is not const
// because writing brings the module's own values into range too, as one test checks on the source
// afterwards.
template<class Module>
Module ReadBack(Module& module)
{
    const std::vector<uint8_t> bytes = WriteBinary(module);
    Module read(kMemParticles);
    BinaryReadBytes(read, bytes);
    return read;
}
}

// Puts values outside their limits into modules and checks what a write and a read make of them.
// Code that uses the modules can then rely on these ranges for loaded data.
TEST(ParticleLifetimeModules, StoredValuesReadBackInsideTheirRanges)
{
    {
        ClampVelocityModule m(kMemParticles);
        m.dampen = 1.5f;
        // The two scalars of the drag are limited separately: 200000 comes down to 100000 and -4
        // up to 0. A negative limit on x also becomes 0.
        m.drag.Reset(kMinMaxCurveTwoConstants, 200000.0f);
        m.drag.minScalar = -4.0f;
        m.x.Reset(kMinMaxCurveConstant, -3.0f);
        const ClampVelocityModule r = ReadBack(m);
        EXPECT_EQ(r.dampen, 1.0f);
        EXPECT_EQ(r.drag.scalar, 100000.0f);
        EXPECT_EQ(r.drag.minScalar, 0.0f);
        EXPECT_EQ(r.x.scalar, 0.0f);
        EXPECT_EQ(m.dampen, 1.0f) << "the write corrects what it wrote";
    }
    {
        ColorBySpeedModule m(kMemParticles);
        m.range[0] = -2.0f;
        m.range[1] = 5.0f;
        const ColorBySpeedModule r = ReadBack(m);
        EXPECT_EQ(r.range[0], 0.0f);
        EXPECT_EQ(r.range[1], 5.0f);
    }
    // A mode outside 0 to 1 goes to the nearer end, -3 to 0 and 7 to 1, and the curve's scalar is
    // capped at 100000.
    for (const auto& [stored, read] : {std::pair<int32_t, int32_t>{-3, 0}, {7, 1}})
    {
        InheritVelocityModule m(kMemParticles);
        m.m_Mode = stored;
        m.m_Curve.Reset(kMinMaxCurveConstant, 250000.0f);
        const InheritVelocityModule r = ReadBack(m);
        EXPECT_EQ(r.m_Mode, read);
        EXPECT_EQ(r.m_Curve.scalar, 100000.0f);
    }
    // The component count is held between 1 and 4 and the stream mode to at most 2.
    for (const auto& [stored, read] : {std::pair<int32_t, int32_t>{0, 1}, {7, 4}, {-1, 1}})
    {
        CustomDataModule m(kMemParticles);
        m.vectorComponentCount[1] = stored;
        m.mode[0] = 5;
        const CustomDataModule r = ReadBack(m);
        EXPECT_EQ(r.vectorComponentCount[1], read);
        EXPECT_EQ(r.mode[0], 2);
    }
    {
        UVModule m(kMemParticles);
        m.mode = 7;
        m.tilesX = -5;
        m.tilesY = 4;
        m.cycles = 0.25f;
        m.flipU = 1.5f;
        m.flipV = -0.2f;
        m.rowIndex = 9;
        // Frame scalars are held to 0.9999, just under 1, because a position of exactly 1 would
        // wrap to the first frame.
        m.frameOverTime.scalar = 1.0f;
        m.startFrame.Reset(kMinMaxCurveTwoConstants, 2.0f);
        m.startFrame.minScalar = -1.0f;
        UVModule r = ReadBack(m);
        EXPECT_EQ(r.mode, 1);
        EXPECT_EQ(r.tilesX, 1);
        EXPECT_EQ(r.cycles, 1.0f);
        EXPECT_EQ(r.flipU, 1.0f);
        EXPECT_EQ(r.flipV, 0.0f);
        EXPECT_EQ(r.frameOverTime.scalar, 0.9999f);
        EXPECT_EQ(r.startFrame.scalar, 0.9999f);
        EXPECT_EQ(r.startFrame.minScalar, 0.0f);
        // The row is not limited by the read itself. CheckConsistency does that against the number
        // of rows: with tilesY = 4 the index 9 becomes 3, and -1 becomes 0.
        EXPECT_EQ(r.rowIndex, 9) << "loaded as stored";
        r.CheckConsistency();
        EXPECT_EQ(r.rowIndex, 3);
        r.rowIndex = -1;
        r.CheckConsistency();
        EXPECT_EQ(r.rowIndex, 0);
        EXPECT_FALSE(r.rendererTextureSet);
    }
}

namespace
{
// Random-looking particles: ages across the life, speeds, sizes and rotations.
void FillVariedParticles(ParticleSystemParticles& p, size_t n)
{
    FillModuleParticles(p, n);
    p.SetUsesEmitterVelocityAtBirth();
    p.SetUsesCustomData(0);
    p.SetUsesCustomData(1);
    // The generator starts from a constant seed, so two calls fill two sets with exactly the same
    // values. The comparison of the two bodies rests on this.
    Rand rand(77);
    for (size_t i = 0; i < n; ++i)
    {
        p.agePercent[i] = rand.GetFloat() * 100.0f;
        // The inverse life lies between 0.25 and 1.25, away from 0, so lives run from 0.8 to 4 s.
        p.invStartLifetime[i] = 0.25f + rand.GetFloat();
        for (int a = 0; a < 3; ++a)
        {
            p.velocity[a][i] = rand.GetFloat() * 8.0f - 4.0f;
            p.animatedVelocity[a][i] = rand.GetFloat() - 0.5f;
            p.startSize[a][i] = 0.5f + rand.GetFloat();
            p.emitterVelocityAtBirth[a][i] = rand.GetFloat() * 2.0f;
        }
    }
}

// Runs the same work on two identical particle sets, once with a false tag and once with a true
// one, and compares the arrays that the modules write. The caller's lambda reads the tag's type to
// choose the scalar or the four-wide body.
template<class F>
void ExpectBodiesAgree(const char* what, F run)
{
    // 133 particles: two whole blocks and a ragged end.
    ParticleSystemParticles scalar(kMemParticles), vector(kMemParticles);
    FillVariedParticles(scalar, 133);
    FillVariedParticles(vector, 133);
    run(scalar, std::false_type());
    run(vector, std::true_type());
    // The arrays are compared byte by byte, without a tolerance, so even a difference between 0
    // and -0 counts. The sizes are checked first because memcmp reads the same number of bytes
    // from both.
    const auto same = [&](const ParticleFloatArray& a, const ParticleFloatArray& b, const char* array) {
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << what << ": " << array;
    };
    for (int a = 0; a < 3; ++a)
    {
        same(scalar.velocity[a], vector.velocity[a], "velocity");
        same(scalar.animatedVelocity[a], vector.animatedVelocity[a], "animated velocity");
        same(scalar.rotationalSpeed[a], vector.rotationalSpeed[a], "rotational speed");
        same(scalar.size[a], vector.size[a], "size");
    }
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k)
            same(scalar.customData[s][k], vector.customData[s][k], "custom data");
}
}

// Repeats the comparison of the two bodies for the five curve forms in the modules that have lane
// bodies. A change to the order of arithmetic in one body shows up here, even when the results
// differ by a single bit.
TEST(ParticleLifetimeModules, TheFourWideBodiesMatchTheScalarOne)
{
    ModuleFrame frame;
    frame.settings.moveWithTransform = kSimulationSpaceWorld;
    frame.state.emitterVelocity = Vector3f(1, 2, 3);
    // Three different step lengths among the lanes make a body that mixes up its lanes give a
    // different velocity.
    const float dt[4] = {0.02f, 0.01f, 0.02f, 0.005f};
    for (int form = 0; form < 5; ++form)
    {
        ClampVelocityModule clamp(kMemParticles);
        clamp.dampen = 0.4f;
        for (MinMaxCurve* c : {&clamp.x, &clamp.y, &clamp.z, &clamp.magnitude})
            MakeFrameCurve(*c, form);
        MakeFrameCurve(clamp.drag, form);
        for (const bool separate : {false, true})
        {
            clamp.separateAxis = separate;
            clamp.inWorldSpace = !separate;
            ExpectBodiesAgree("clamp velocity", [&](ParticleSystemParticles& p, auto wide) {
                // The range starts at 3 and holds 130 particles, 32 groups of four and 2 left
                // over. The starts and ends used further down leave other remainders: 1 for the
                // inherited velocity and 3 for custom data.
                decltype(wide)::value ? clamp.UpdateLanes<Float4Ops>(frame.settings, frame.state, p, 3, 133, dt)
                                      : clamp.UpdateLanes<ScalarFloat4Ops>(frame.settings, frame.state, p, 3, 133, dt);
            });
        }
        // The force may draw random numbers per update and so move its generator on. Each body
        // gets its own module with the same seed; with a shared one the second run would continue
        // where the first stopped.
        ForceModule forceA(kMemParticles), forceB(kMemParticles);
        for (ForceModule* f : {&forceA, &forceB})
        {
            for (MinMaxCurve* c : {&f->x, &f->y, &f->z})
                MakeFrameCurve(*c, form);
            f->randomizePerFrame = form % 2 == 1;
            f->SeedRandom(frame.settings);
        }
        ExpectBodiesAgree("force", [&](ParticleSystemParticles& p, auto wide) {
            decltype(wide)::value ? forceB.UpdateLanes<Float4Ops>(frame.settings, frame.state, p, 0, 133, dt)
                                  : forceA.UpdateLanes<ScalarFloat4Ops>(frame.settings, frame.state, p, 0, 133, dt);
        });
        InheritVelocityModule inherit(kMemParticles);
        MakeFrameCurve(inherit.m_Curve, form);
        for (const int mode : {0, 1})
        {
            inherit.m_Mode = mode;
            ExpectBodiesAgree("inherit velocity", [&](ParticleSystemParticles& p, auto wide) {
                decltype(wide)::value ? inherit.UpdateLanes<Float4Ops>(frame.settings, frame.state, p, 1, 130)
                                      : inherit.UpdateLanes<ScalarFloat4Ops>(frame.settings, frame.state, p, 1, 130);
            });
        }
        RotationModule rotation(kMemParticles);
        RotationBySpeedModule rotationBySpeed(kMemParticles);
        rotation.separateAxes = rotationBySpeed.separateAxes = true;
        for (MinMaxCurve* c : {&rotation.x, &rotation.y, &rotation.curve, &rotationBySpeed.x, &rotationBySpeed.y, &rotationBySpeed.curve})
            MakeFrameCurve(*c, form);
        rotationBySpeed.range[1] = 3.0f;
        ExpectBodiesAgree("rotation", [&](ParticleSystemParticles& p, auto wide) {
            decltype(wide)::value ? rotation.UpdateLanes<Float4Ops>(p, 0.5f, 0, 133) : rotation.UpdateLanes<ScalarFloat4Ops>(p, 0.5f, 0, 133);
            decltype(wide)::value ? rotationBySpeed.UpdateLanes<Float4Ops>(p, 0.5f, 0, 133)
                                  : rotationBySpeed.UpdateLanes<ScalarFloat4Ops>(p, 0.5f, 0, 133);
        });
        SizeModule size(kMemParticles);
        SizeBySpeedModule sizeBySpeed(kMemParticles);
        size.separateAxes = sizeBySpeed.separateAxes = form % 2 == 0;
        for (MinMaxCurve* c : {&size.curve, &size.y, &size.z, &sizeBySpeed.curve, &sizeBySpeed.y, &sizeBySpeed.z})
            MakeFrameCurve(*c, form);
        sizeBySpeed.range[0] = 1.0f;
        sizeBySpeed.range[1] = 4.0f;
        ExpectBodiesAgree("size", [&](ParticleSystemParticles& p, auto wide) {
            decltype(wide)::value ? size.UpdateLanes<Float4Ops>(p, 0, 133) : size.UpdateLanes<ScalarFloat4Ops>(p, 0, 133);
            decltype(wide)::value ? sizeBySpeed.UpdateLanes<Float4Ops>(p, 0, 133, true) : sizeBySpeed.UpdateLanes<ScalarFloat4Ops>(p, 0, 133, true);
        });
        CustomDataModule custom(kMemParticles);
        custom.mode[0] = 1;
        custom.mode[1] = 2;
        custom.color[1].Reset(kMinMaxGradientTwoColors);
        custom.color[1].minColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        for (MinMaxCurve& c : custom.vector[0])
            MakeFrameCurve(c, form);
        ExpectBodiesAgree("custom data", [&](ParticleSystemParticles& p, auto wide) {
            decltype(wide)::value ? custom.UpdateLanes<Float4Ops>(p, 2, 133) : custom.UpdateLanes<ScalarFloat4Ops>(p, 2, 133);
        });
        UVModule sheet(kMemParticles);
        sheet.animationType = 1;
        sheet.tilesX = sheet.tilesY = 3;
        MakeFrameCurve(sheet.frameOverTime, form);
        // The start frame runs through the forms in reverse, so the frame and start curves mostly
        // have different forms within one pass.
        MakeFrameCurve(sheet.startFrame, 4 - form);
        ParticleSystemParticles p(kMemParticles);
        FillVariedParticles(p, 133);
        // 133 rounded up to a multiple of four is 136. The comparison covers the padding values as
        // well, so the bodies must agree on those too.
        float scalarPositions[136], vectorPositions[136];
        sheet.EvaluateLanes<ScalarFloat4Ops>(p, scalarPositions);
        sheet.EvaluateLanes<Float4Ops>(p, vectorPositions);
        EXPECT_EQ(std::memcmp(scalarPositions, vectorPositions, sizeof(scalarPositions)), 0) << "texture sheet, form " << form;
    }
}

class ParticleLifetimeModulesInSystem : public ParticleSystemTestObjects
{
};

// Runs the modules through the system's own step instead of calling them one by one. The values
// are chosen so that a different order of modules would change the result.
TEST_F(ParticleLifetimeModulesInSystem, TheSystemsStepRunsTheModulesInTheirOrder)
{
    ParticleSystem& system = Make("Modules");
    system.GetSettings().autoRandomSeed = false;
    system.GetSettings().randomSeed = 9;
    ParticleSystemModuleSet& m = system.GetModules();
    // The force pushes hard, the limit after it holds every particle to 1, and the rotation by
    // speed reads the limited speed.
    m.force.enabled = true;
    // In 0.1 s the force adds 10 to the speed, far beyond the limit of 1, so a total speed of 1
    // afterwards shows that the limit ran after the force.
    m.force.y.Reset(kMinMaxCurveConstant, 100.0f);
    m.clampVelocity.enabled = true;
    m.clampVelocity.dampen = 1.0f;
    m.clampVelocity.magnitude.Reset(kMinMaxCurveConstant, 1.0f);
    m.rotationBySpeed.enabled = true;
    // Over the range (0, 2) the limited speed of 1 reads the ramp at 0.5. Read before the limit, a
    // speed near 10 would give 1.
    m.rotationBySpeed.range[1] = 2.0f;
    MakeLine(m.rotationBySpeed.curve, 0.0f, 1.0f);
    m.customData.enabled = true;
    m.customData.mode[0] = 1;
    m.customData.vectorComponentCount[0] = 1;
    m.customData.vector[0][0].Reset(kMinMaxCurveConstant, 3.0f);
    m.size.enabled = true;
    m.size.curve.Reset(kMinMaxCurveConstant, 2.0f);
    m.color.enabled = true;
    m.color.gradient.Reset(kMinMaxGradientColor);
    m.color.gradient.maxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m.uv.enabled = true;
    m.uv.tilesX = 2;
    m.uv.frameOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.uv.startFrame.Reset(kMinMaxCurveConstant, 0.25f);
    system.Emit(6);
    ASSERT_EQ(system.GetParticleCount(), 6);
    system.SimulateParticles(0, 0.1f);
    // Sizes have their own call over an index range, made here after the step and before they are
    // checked.
    system.UpdateSizeModules(0, size_t(system.GetParticleCount()));
    const ParticleSystemParticles& p = system.GetParticles();
    // The test did not switch the custom data arrays on; the system must have done so because the
    // module is enabled. ASSERT protects the reads below.
    ASSERT_TRUE(p.usesCustomData[0]);
    for (size_t i = 0; i < 6; ++i)
    {
        // The limit holds for velocity and animated velocity together, so the sum is measured and
        // not velocity alone.
        const Vector3f total(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
            p.velocity[2][i] + p.animatedVelocity[2][i]);
        EXPECT_NEAR(Magnitude(total), 1.0f, 1e-4f) << i;
        EXPECT_NEAR(std::fabs(p.rotationalSpeed[2][i]), 0.5f, 1e-4f) << i;
        EXPECT_EQ(p.customData[0][0][i], 3.0f);
        EXPECT_FLOAT_EQ(p.size[0][i], 2.0f * p.startSize[0][i]);
    }
    // Room for 8 values with 6 particles, since the sheet positions are written in whole groups of
    // four.
    ColorRGBA32 colours[8];
    float positions[8];
    ParticleSystem::EvaluateRenderColorsAndUVs(m, p, colours, false, positions);
    for (size_t i = 0; i < 6; ++i)
    {
        // With white as the start colour the output is the module's colour unchanged: 0.5 becomes
        // 128 in 8 bits.
        ASSERT_EQ(p.color[i], ColorRGBA32(255, 255, 255, 255)) << "the default start colour";
        EXPECT_EQ(colours[i], ColorRGBA32(128, 128, 128, 255));
        EXPECT_FLOAT_EQ(positions[i], 0.25f);
    }
}

// Covers what a blended gradient of one curve does not: pairs of gradients mixed by a random draw,
// and gradients that step from key to key.
TEST(ParticleLifetimeModules, TheColourPassReadsSteppedAndBlendedPairsOfGradients)
{
    // A seed whose colour-over-lifetime draw is exactly 0.
    constexpr uint32_t kSeedDrawingZero = 1511836u;
    // The seed is picked for its draw and means nothing by itself. If the draw changed, the check
    // for the exact min colour would no longer test the lower end, so this is confirmed first.
    ASSERT_EQ(Random01FromSeed(kSeedDrawingZero, 0x591BC05Cu), 0.0f);
    ParticleSystemParticles p(kMemParticles);
    FillModuleParticles(p, 3);
    p.randomSeed[0] = kSeedDrawingZero;
    p.agePercent[0] = 25.0f;
    p.agePercent[1] = 25.0f;
    p.agePercent[2] = 75.0f;
    const auto solid = [](Gradient& g, const ColorRGBAf& c) {
        const GradientColorKey keys[2] = {{c, 0.0f}, {c, 1.0f}};
        g.SetColorKeys(keys, 2);
    };
    // Evaluation multiplies into the colours it is given, so starting from white leaves the
    // gradient's own colour.
    const auto white = [](ColorRGBA32* colours, size_t n) {
        for (size_t i = 0; i < n; ++i)
            colours[i] = ColorRGBA32(255, 255, 255, 255);
    };
    // Two gradients: a draw of 0 gives exactly the min gradient's colour; other draws blend in
    // 8-bit steps towards the max one.
    for (const bool fixedMin : {false, true})
    {
        ColorModule module(kMemParticles);
        module.gradient.Reset(kMinMaxGradientTwoGradients);
        solid(*module.gradient.minGradient, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
        solid(*module.gradient.maxGradient, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        // The min gradient is tried in both modes while the max gradient keeps its own, so the
        // first pass mixes a blended min and the second a stepped one.
        module.gradient.minGradient->m_Mode = fixedMin ? Gradient::kModeFixed : Gradient::kModeBlend;
        OptimizedGradient minTable;
        // The expected colour is taken from the gradient's own table, so it carries the same 8-bit
        // rounding as the module's. The gradient has one colour, so entry 0 serves for any age.
        module.gradient.minGradient->BuildOptimized(minTable);
        ColorRGBA32 colours[3];
        white(colours, 3);
        module.Evaluate(p, colours);
        EXPECT_EQ(colours[0], minTable.colors[0]) << "fixed min " << fixedMin;
        // Repeats the 8-bit blend. For red the min is 51, and a full weight of 255 gives 51 +
        // ((204 * 255 + 128) >> 8) = 254, so the max colour is not quite reached.
        const int w = int(Random01FromSeed(p.randomSeed[1], 0x591BC05Cu) * 255.0f);
        EXPECT_EQ(colours[1].r, uint8_t(minTable.colors[0].r + (((255 - minTable.colors[0].r) * w + 128) >> 8)));
    }
    // A stepped gradient: black up to its key at 0.5, white after it.
    ColorModule stepped(kMemParticles);
    // A key's colour holds up to the key's own time. Age 25 percent is therefore black, and 75
    // percent is already full white, where a blended gradient would show a grey halfway between
    // the keys.
    const GradientColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.5f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    stepped.gradient.maxGradient->SetColorKeys(keys, 2);
    stepped.gradient.maxGradient->m_Mode = Gradient::kModeFixed;
    ColorRGBA32 colours[3];
    white(colours, 3);
    stepped.Evaluate(p, colours);
    EXPECT_EQ(colours[1], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(colours[2], ColorRGBA32(255, 255, 255, 255));
}
