/*
 * Checks the velocity module's storage, its stepped update and its closed-form update against
 * results worked out by hand or by separate reference math. The stepped tests fill a VelocityStep
 * and a VelocityParticles, call Run, which hands Update one step per lane, and then read the gain
 * in animatedVelocity. Random values are predicted by DrawForTests from the particle's seed, a
 * salt and the number of the draw, so the predictions depend on the module's order of draws.
 * ReferenceOrbit recomputes an orbit in double precision and reads the speed modifiers that Run
 * has filled in, so it has to come after Run. One fixture drives a whole ParticleSystem through
 * Emit and UpdateTimeSteps instead.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// DrawForTests adds one of these to the particle's seed, so one seed gives a separate stream for
// each group of curves and, for example, orbit speeds and centre offsets do not move together.
// They are copies: if the module's own salts change, these must change too, or the tests that
// predict a draw fail.
constexpr uint32_t kLinearSaltForTests = 0xE0FBD834u;
constexpr uint32_t kSpeedModifierSaltForTests = 0xBA821F34u;
constexpr uint32_t kOrbitalSaltForTests = 0xD1293BACu;
constexpr uint32_t kOffsetSaltForTests = 0x348BBBC3u;
constexpr uint32_t kRadialSaltForTests = 0xCAB3921Du;

// The n-th draw (1-based) of a particle's stream, written out here rather than taken from the engine.
float DrawForTests(uint32_t seed, uint32_t salt, int n)
{
    // The four state words grow out of one number: x is seed plus salt, and each further word is
    // the one before it times the multiplier plus 1. Unsigned arithmetic wraps modulo 2^32, and
    // the sequence relies on that.
    uint32_t x = seed + salt;
    uint32_t y = x * 1812433253u + 1u;
    uint32_t z = y * 1812433253u + 1u;
    uint32_t w = z * 1812433253u + 1u;
    for (int i = 0; i < n; ++i)
    {
        // The order of these steps is fixed: e needs x before the words move down, and the new w
        // needs the old one. After n rounds w holds draw n, so the third draw costs three rounds
        // even when nobody looks at the first two.
        const uint32_t e = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ e ^ (e >> 8);
    }
    // Copying the bits gives the factor exactly, where a decimal literal might round and a pointer
    // cast would break the aliasing rules. Read as an IEEE single it lies just above 2^-23, so the
    // largest masked value, 8388607, rounds to 1.0 and a draw can reach both 0 and 1.
    uint32_t bits = 0x34000001u;
    float unit;
    std::memcpy(&unit, &bits, sizeof(unit));
    return float(w & 0x7FFFFFu) * unit;
}

// Replaces the keyframes of one side of the curve and does not touch the scalar. Callers run
// RebuildOptimized once after their last SetKeys, because this helper does not refresh the fitted
// form itself.
void SetKeys(MinMaxCurve& curve, bool minimum, std::initializer_list<Keyframe> keys)
{
    MinMaxCurveSlot& slot = minimum ? curve.EnsureMinCurve() : curve.EnsureMaxCurve();
    slot.curve.Assign(keys.begin(), keys.end());
}

// One slope serves both sides of the key, so the curve has no kink there. Keys (0, 0) and (1, 1)
// with slope 1 give the straight line value = time; with the default slope 0 the same keys ease in
// and out.
Keyframe VelocityKey(float time, float value, float slope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

// Particles with everything at zero but what a test sets; the speed modifier only when asked.
struct VelocityParticles
{
    ParticleSystemParticles p{kMemParticles};
    explicit VelocityParticles(size_t count, bool modifier = false)
    {
        // Tests write speedModifier right after construction, so the array is switched on before
        // Resize gives the arrays their slots.
        if (modifier)
            p.SetUsesSpeedModifier();
        p.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // The seeds 1000, 8919, 16838 and so on differ per particle but are the same in every
            // run, so random modes spread their values and stay predictable. An age of 30 percent
            // makes curves read at 0.3 unless a test sets another age.
            p.randomSeed[i] = uint32_t(1000 + 7919 * i);
            p.agePercent[i] = 30.0f;
            p.invStartLifetime[i] = 1.0f;
        }
    }
    // The arrays are stored per axis, indexed by axis first and particle second; this gathers one
    // particle's three components.
    Vector3f Animated(size_t i) const { return Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]); }
    void SetPosition(size_t i, const Vector3f& v)
    {
        for (int a = 0; a < 3; ++a)
            p.position[a][i] = v[a];
    }
    // Update adds to the velocity it finds, so a test that expects the same result from a second
    // round must clear the first one.
    void ClearAnimated()
    {
        for (int a = 0; a < 3; ++a)
            for (size_t i = 0; i < p.array_size(); ++i)
                p.animatedVelocity[a][i] = 0.0f;
    }
};

// A module with settings and state as an update takes them: local simulation, identity matrices.
struct VelocityStep
{
    VelocityModule module{kMemParticles};
    ParticleSystemSettings settings{kMemParticles};
    ParticleSystemState state;
    VelocityStep()
    {
        module.enabled = true;
        settings.moveWithTransform = kSimulationSpaceLocal;
    }
    // The default end is the largest size_t and is cut to the particle count. first is passed on
    // unchanged, so empty ranges and ranges whose end lies before their start reach Update as the
    // test wrote them.
    void Run(VelocityParticles& particles, float dt, size_t first = 0, size_t end = size_t(-1))
    {
        const float steps[4] = {dt, dt, dt, dt};
        module.Update(settings, state, particles.p, first, std::min(end, particles.p.array_size()), steps);
    }
};

Matrix4x4f QuarterTurnAboutZ()
{
    Matrix4x4f m;
    m.SetIdentity();
    // Get takes the row, then the column. The first column becomes (0, 1, 0) and the second (-1,
    // 0, 0), so (1, 0, 0) turns into (0, 1, 0) and (0, 1, 0) into (-1, 0, 0).
    m.Get(0, 0) = 0.0f;
    m.Get(1, 0) = 1.0f;
    m.Get(0, 1) = -1.0f;
    m.Get(1, 1) = 0.0f;
    return m;
}

void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    // The tolerance is absolute and applies to each axis alone, not to the length of the
    // difference.
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(actual[a], expected[a], tolerance) << what << " axis " << a;
}
}

namespace
{
// The stored form of data from before the flag: the switch and two curves only.
struct WithoutFlag
{
    VelocityModule* module;
    // The same type name as the real module, so that the tolerant read meets a root of the type it
    // is reading.
    static const char* GetTypeString() { return "VelocityModule"; }
    template<class T>
    void Transfer(T& t)
    {
        // The qualified call transfers the base class's part alone. A plain Transfer on the module
        // would write its whole layout, flag included, and there would be no older form to read.
        module->ParticleSystemModule::Transfer(t);
        for (auto pair : {std::make_pair(&module->x, "x"), std::make_pair(&module->speedModifier, "speedModifier")})
            t.Transfer(*pair.first, pair.second);
    }
};
}

// Goes from the defaults of a new module through the names and order of its stored fields to the
// exact bytes, a round trip, a read of data with fields left out, and writes through the property
// bindings.
TEST(ParticleVelocity, TheModuleStoresItsCurvesInOrderAndItsBindingsRebuildTheFittedForm)
{
    VelocityModule module(kMemParticles);
    for (const MinMaxCurve* c : {&module.x, &module.y, &module.z, &module.orbitalX, &module.orbitalY, &module.orbitalZ, &module.orbitalOffsetX,
             &module.orbitalOffsetY, &module.orbitalOffsetZ, &module.radial})
        EXPECT_TRUE(c->minMaxState == kMinMaxCurveConstant && c->scalar == 0.0f && c->minScalar == 0.0f);
    EXPECT_EQ(module.speedModifier.scalar, 1.0f);
    EXPECT_FALSE(module.enabled);
    EXPECT_FALSE(module.inWorldSpace);

    TypeTree tree;
    GenerateTestTypeTree(module, tree);
    const char* names[] = {"enabled", "x", "y", "z", "orbitalX", "orbitalY", "orbitalZ", "orbitalOffsetX", "orbitalOffsetY", "orbitalOffsetZ", "radial",
        "speedModifier", "inWorldSpace"};
    size_t count = 0;
    // ASSERT_LT leaves the test before names could be read past its end; the count check after the
    // loop catches a tree with too few children. Positions 0 and 12 are the two switches, all
    // between them are curves.
    for (TypeTreeCursor child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling(), ++count)
    {
        ASSERT_LT(count, std::size(names));
        EXPECT_STREQ(child.Name(), names[count]);
        EXPECT_STREQ(child.Type(), count == 0 || count == 12 ? "bool" : "MinMaxCurve") << names[count];
    }
    EXPECT_EQ(count, std::size(names));
    // This alignment is what pads the final one-byte flag to four bytes in the size checked below.
    EXPECT_TRUE(tree.Root().FindChildByPath("inWorldSpace").GetNode().m_MetaFlag & kMetaAlignBytes);

    // Switch, three padding bytes, eleven curves, the flag and three zero bytes.
    module.enabled = true;
    module.inWorldSpace = true;
    module.radial.Reset(kMinMaxCurveCurve, 2.0f);
    SetKeys(module.radial, false, {VelocityKey(0.0f, 0.0f, 1.0f), VelocityKey(1.0f, 1.0f, 1.0f)});
    module.radial.RebuildOptimized();
    module.orbitalY.Reset(kMinMaxCurveTwoConstants, 3.0f);
    module.orbitalY.minScalar = -1.0f;
    const std::vector<uint8_t> bytes = WriteBinary(module);
    // Each curve is written alone and the sizes are summed, because a curve's size depends on its
    // keyframes; the total then proves that nothing but the two padded switches surrounds them.
    size_t curves = 0;
    for (MinMaxCurve* c : {&module.x, &module.y, &module.z, &module.orbitalX, &module.orbitalY, &module.orbitalZ, &module.orbitalOffsetX,
             &module.orbitalOffsetY, &module.orbitalOffsetZ, &module.radial, &module.speedModifier})
        curves += WriteBinary(*c).size();
    ASSERT_EQ(bytes.size(), 4 + curves + 4);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.end() - 4, bytes.end())), (std::vector<uint8_t>{1, 0, 0, 0}));

    VelocityModule read(kMemParticles);
    BinaryReadBytes(read, bytes);
    EXPECT_TRUE(read.enabled && read.inWorldSpace);
    EXPECT_EQ(read.radial.minMaxState, kMinMaxCurveCurve);
    // Nothing here calls RebuildOptimized on the curve that was read, so the fitted form has to
    // come from the read itself. The ramp gives 0.5 at time 0.5, and times the scalar 2 that is
    // 1.0.
    EXPECT_TRUE(read.radial.IsOptimized());
    EXPECT_FLOAT_EQ(read.radial.Evaluate(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(read.orbitalY.minScalar, -1.0f);
    EXPECT_EQ(read.orbitalY.scalar, 3.0f);

    // A tolerant read of data without the flag keeps the flag as it is.
    VelocityModule source(kMemParticles);
    source.x.Reset(kMinMaxCurveConstant, 4.0f);
    WithoutFlag stored{&source};
    TypeTree storedTree;
    GenerateTestTypeTree(stored, storedTree);
    const std::vector<uint8_t> storedBytes = WriteBinary(stored);
    // Both starting values are needed: a reader that cleared an absent flag would still pass with
    // false. The 4.0 in x shows that the stored data did arrive.
    for (const bool flag : {false, true})
    {
        VelocityModule tolerant(kMemParticles);
        tolerant.inWorldSpace = flag;
        SafeReadBytes(tolerant, storedBytes, storedTree);
        EXPECT_EQ(tolerant.inWorldSpace, flag);
        EXPECT_EQ(tolerant.x.scalar, 4.0f);
    }

    // A scalar written in curve mode rescales the fitted form; index 23 is nobody's.
    ParticleSystem system(kMemParticles, kCreateObjectDefault);
    VelocityModule& bound = system.GetModules().velocity;
    bound.x.Reset(kMinMaxCurveCurve, 1.0f);
    VelocityModulePropertyBindings bindings;
    // Index 1 reaches the scalar of x. The scalar is baked into the fitted polynomial, so a write
    // that changed the scalar alone would leave the value at time 1 at 1 instead of 3.
    bindings.SetFloat(system, 1, 3.0f);
    EXPECT_TRUE(bound.x.IsOptimized());
    EXPECT_FLOAT_EQ(bound.x.maxCurve->polynomial.Evaluate(1.0f), 3.0f) << "the ramp times the new scalar";
    EXPECT_EQ(bindings.GetFloat(system, 23), 0.0f);
    // A write to an unknown index is dropped. Indices 21 and 22 still reading 1 shows that it did
    // not land on a neighbour.
    bindings.SetFloat(system, 23, 9.0f);
    EXPECT_EQ(bindings.GetFloat(system, 21), 1.0f);
    EXPECT_EQ(bindings.GetFloat(system, 22), 1.0f);
}

TEST(ParticleVelocity, LinearVelocityFollowsItsSpace)
{
    // simulation space, inWorldSpace, local-to-world, scale, expected gain of (1, 0, 0)
    const Matrix4x4f turn = QuarterTurnAboutZ();
    Matrix4x4f back;
    Matrix4x4f::Invert(turn, back);
    const struct
    {
        // Equal spaces need no turn. A local velocity in a world simulation goes through
        // localToWorld, (1, 0, 0) to (0, 1, 0); a world velocity in a local simulation goes
        // through worldToLocal to (0, -1, 0). The emitter scale of 2 shows up in the world/world
        // row and not in the local one, and custom space with a local velocity leaves the vector
        // as it is.
        int space;
        bool world;
        Vector3f scale;
        Vector3f expected;
    } cases[] = {{kSimulationSpaceLocal, false, Vector3f(2, 1, 1), Vector3f(1, 0, 0)}, {kSimulationSpaceWorld, false, Vector3f(1, 1, 1), Vector3f(0, 1, 0)},
        {kSimulationSpaceWorld, true, Vector3f(2, 1, 1), Vector3f(2, 0, 0)}, {kSimulationSpaceLocal, true, Vector3f(1, 1, 1), Vector3f(0, -1, 0)},
        {kSimulationSpaceCustom, false, Vector3f(1, 1, 1), Vector3f(1, 0, 0)}};
    for (const auto& c : cases)
    {
        VelocityStep step;
        step.settings.moveWithTransform = c.space;
        step.module.inWorldSpace = c.world;
        step.state.localToWorld = turn;
        step.state.worldToLocal = back;
        step.state.emitterScale = c.scale;
        step.module.x.Reset(kMinMaxCurveConstant, 1.0f);
        VelocityParticles particles(6);
        // Two runs double the expected gain, since Update adds on each call. The step of 0.02 does
        // not enter the result: the module adds a velocity, not a distance.
        for (int i = 0; i < 2; ++i)
            step.Run(particles, 0.02f);
        for (size_t i = 0; i < 6; ++i)
            ExpectNearVector(particles.Animated(i), c.expected * 2.0f, 1e-6f, "space " + std::to_string(c.space) + " world " + std::to_string(c.world));
    }

    // Two constants: each particle its own value in [-1, 1], the same in every step.
    VelocityStep step;
    step.module.x.Reset(kMinMaxCurveTwoConstants, 1.0f);
    step.module.x.minScalar = -1.0f;
    // All three linear curves must share x's mode, or the module refuses them, so y is switched as
    // well although it is not checked. z runs from 2 down to 0: a draw of 0.25 gives 1.5.
    step.module.y.Reset(kMinMaxCurveTwoConstants, 0.0f);
    step.module.z.Reset(kMinMaxCurveTwoConstants, 0.0f);
    step.module.z.minScalar = 2.0f;
    VelocityParticles particles(7);
    for (int round = 0; round < 2; ++round)
    {
        particles.ClearAnimated();
        step.Run(particles, 0.02f);
        for (size_t i = 0; i < 7; ++i)
        {
            const uint32_t seed = particles.p.randomSeed[i];
            EXPECT_FLOAT_EQ(particles.p.animatedVelocity[0][i], -1.0f + DrawForTests(seed, kLinearSaltForTests, 1) * 2.0f) << i;
            EXPECT_GE(particles.p.animatedVelocity[0][i], -1.0f);
            EXPECT_LE(particles.p.animatedVelocity[0][i], 1.0f);
            EXPECT_FLOAT_EQ(particles.p.animatedVelocity[2][i], 2.0f - DrawForTests(seed, kLinearSaltForTests, 3) * 2.0f) << "the third draw";
        }
    }

    // Curves in every mode of the triple: the fitted form and the keyframes agree with the curve.
    for (const bool fitted : {true, false})
    {
        VelocityStep curved;
        for (MinMaxCurve* c : {&curved.module.x, &curved.module.y, &curved.module.z})
        {
            // Both sets of keys lie on the line value = time, so the expected numbers are the
            // same. Two keys can be fitted; the four keys make three segments and stay with the
            // keyframes, which sends the same curve down the other path.
            c->Reset(kMinMaxCurveTwoCurves, 2.0f);
            if (fitted)
                SetKeys(*c, false, {VelocityKey(0.0f, 0.0f, 1.0f), VelocityKey(1.0f, 1.0f, 1.0f)});
            else
                SetKeys(*c, false, {VelocityKey(0.0f, 0.0f, 1.0f), VelocityKey(0.25f, 0.25f, 1.0f), VelocityKey(0.5f, 0.5f, 1.0f), VelocityKey(1.0f, 1.0f, 1.0f)});
            SetKeys(*c, true, {VelocityKey(0.0f, 1.0f), VelocityKey(1.0f, 1.0f)});
            c->RebuildOptimized();
            EXPECT_EQ(c->IsOptimized(), fitted);
        }
        VelocityParticles some(3);
        curved.Run(some, 0.02f);
        for (size_t i = 0; i < 3; ++i)
        {
            // y takes the second draw. At age 0.3 the maximum is 0.3 times the scalar 2, or 0.6,
            // and the minimum is 1 times 2; a draw of 0.5 gives 1.3.
            const float r = DrawForTests(some.p.randomSeed[i], kLinearSaltForTests, 2);
            EXPECT_NEAR(some.p.animatedVelocity[1][i], 2.0f + r * (0.6f - 2.0f), 1e-5f) << fitted;
        }
    }
}

TEST(ParticleVelocity, MixedLinearModesLogEveryCallAndChangeNothing)
{
    // Constant x against curve y is the clash. The orbit and the modifier are set up so that any
    // work done in spite of it would show: the modifier curve would replace the 7 with 3, and
    // particle 2 stands off the centre and would turn.
    VelocityStep step;
    step.module.x.Reset(kMinMaxCurveConstant, 1.0f);
    step.module.y.Reset(kMinMaxCurveCurve, 1.0f);
    step.module.orbitalZ.Reset(kMinMaxCurveConstant, 3.0f);
    step.module.speedModifier.Reset(kMinMaxCurveConstant, 3.0f);
    VelocityParticles particles(4, true);
    particles.p.speedModifier[2] = 7.0f;
    particles.SetPosition(2, Vector3f(1, 0, 0));
    LogCapture log;
    step.Run(particles, 0.02f);
    // The range from 3 to 3 is empty and still logs, so the check of the modes comes before any
    // look at the range.
    step.Run(particles, 0.02f, 3, 3);
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(entry.message, "Particle Velocity curves must all be in the same mode");
        EXPECT_EQ(entry.mode, 1);
    }
    EXPECT_EQ(particles.p.speedModifier[2], 7.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(particles.Animated(i), Vector3f(0, 0, 0));
}

namespace
{
// googletest names the suite after the fixture class, so this empty class gives these tests their
// own name while Make is inherited.
class ParticleVelocitySystem : public ParticleSystemTestObjects
{
};
}

TEST_F(ParticleVelocitySystem, TheSpeedModifierArrayExistsOnlyForAModifierAndIsRefilledEveryStep)
{
    ParticleSystem& system = Make("Velocity");
    // A fixed seed makes the run repeatable. Start speed 0 leaves the velocity module as the
    // source of motion, and a life of 100 seconds outlasts the few steps of 0.1, so no particle
    // dies and shifts the indices.
    system.GetSettings().autoRandomSeed = false;
    system.GetSettings().randomSeed = 5;
    system.GetModules().initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
    system.GetModules().shape.enabled = false;
    VelocityModule& velocity = system.GetModules().velocity;
    velocity.enabled = true;
    velocity.x.Reset(kMinMaxCurveConstant, 2.0f);
    const auto step = [&system](float dt) {
        system.GetState().accumulatedDt += dt;
        system.UpdateTimeSteps(ParticleSystemUpdateContext{&system, dt}, 0, dt);
    };
    system.Emit(5);
    ASSERT_EQ(system.GetParticleCount(), 5);
    step(0.1f);
    EXPECT_FALSE(system.GetParticles().usesSpeedModifier) << "a modifier left at the constant 1 has no array";
    EXPECT_NEAR(system.GetParticles().position[0][0], 0.2f, 1e-6f) << "the linear velocity moves the particles";

    velocity.speedModifier.Reset(kMinMaxCurveTwoConstants, 2.0f);
    velocity.speedModifier.minScalar = 0.5f;
    // This particle is born after the modifier became random, so the array has to cover the five
    // older ones and the new one. The second round expects the same numbers as the first: each
    // step refills the array from the seeds and does not multiply what was there.
    system.Emit(1);
    for (int round = 0; round < 2; ++round)
    {
        step(0.1f);
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_TRUE(p.usesSpeedModifier);
        for (size_t i = 0; i < p.array_size(); ++i)
            EXPECT_FLOAT_EQ(p.speedModifier[i], 0.5f + DrawForTests(p.randomSeed[i], kSpeedModifierSaltForTests, 1) * 1.5f) << i;
    }
    // With the array kept, each slot must be written back to exactly 1; a leftover factor between
    // 0.5 and 2 would go on scaling the motion.
    velocity.speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
    step(0.1f);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_TRUE(p.usesSpeedModifier) << "the array stays";
    for (size_t i = 0; i < p.array_size(); ++i)
        EXPECT_EQ(p.speedModifier[i], 1.0f);

    // A script's emission spawns with a step of 0: the orbit adds nothing rather than NaN.
    velocity.orbitalZ.Reset(kMinMaxCurveConstant, 3.0f);
    velocity.radial.Reset(kMinMaxCurveConstant, 1.0f);
    system.GetModules().shape.enabled = true;
    // The new particles follow the old ones, so the check starts at the old count. An orbit's gain
    // is a displacement divided by the step, which for a step of 0 would be 0 / 0; isfinite
    // rejects NaN and infinity alike.
    const int32_t before = system.GetParticleCount();
    system.Emit(3);
    for (int32_t i = before; i < system.GetParticleCount(); ++i)
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_TRUE(std::isfinite(system.GetParticles().position[a][size_t(i)])) << i;
            EXPECT_TRUE(std::isfinite(system.GetParticles().animatedVelocity[a][size_t(i)])) << i;
        }
}

// Each expected gain is the displacement divided by the step. A quarter turn about z takes (1, 0,
// 0) to (0, 1, 0), a displacement of (-1, 1, 0), which over 0.25 seconds is (-4, 4, 0). With z
// first and then x the same point goes on to (0, 0, 1), hence (-4, 0, 4); the other order would
// leave it at (0, 1, 0).
TEST(ParticleOrbits, TheTurnAndThePushFollowTheirEdgeCases)
{
    const float twoPi = 6.2831855f;
    // orbital (x, y, z), centre, radial, modifier (-1: no array), dt, position, expected gain
    const struct
    {
        const char* name;
        Vector3f speed;
        // The turn is taken relative to this point: (2, 1, 0) about (1, 1, 0) has the arm (1, 0,
        // 0) and so the same gain as a turn about the origin.
        Vector3f centre;
        // Moves the particle along the line from the centre: 2 for half a second is a push of 1, a
        // gain of 2. A pull may pass the centre: from x = 1, a radial speed of -3 for one second
        // ends at -2. A particle at the centre has no direction and gets nothing.
        float radial;
        // The modifier speeds up the turn and then divides the gain. Half the speed with a
        // modifier of 2 is again a quarter turn, (-4, 4, 0), and halved that is (-2, 2, 0). Close
        // to 0 the division is left out and the gain is 0.
        float modifier;
        float dt;
        Vector3f position;
        Vector3f expected;
    } cases[] = {
        {"a quarter turn about z", Vector3f(0, 0, twoPi), Vector3f(0, 0, 0), 0, -1, 0.25f, Vector3f(1, 0, 0), Vector3f(-4, 4, 0)},
        {"a quarter turn about x", Vector3f(twoPi, 0, 0), Vector3f(0, 0, 0), 0, -1, 0.25f, Vector3f(0, 1, 0), Vector3f(0, -4, 4)},
        {"a quarter turn about y", Vector3f(0, twoPi, 0), Vector3f(0, 0, 0), 0, -1, 0.25f, Vector3f(0, 0, 1), Vector3f(4, 0, -4)},
        {"z first, then x", Vector3f(twoPi, 0, twoPi), Vector3f(0, 0, 0), 0, -1, 0.25f, Vector3f(1, 0, 0), Vector3f(-4, 0, 4)},
        {"half a turn", Vector3f(0, 0, twoPi), Vector3f(0, 0, 0), 0, -1, 0.5f, Vector3f(1, 0, 0), Vector3f(-4, 0, 0)},
        {"two turns and a quarter", Vector3f(0, 0, twoPi), Vector3f(0, 0, 0), 0, -1, 2.25f, Vector3f(1, 0, 0), Vector3f(-1, 1, 0) / 2.25f},
        {"about an offset centre", Vector3f(0, 0, twoPi), Vector3f(1, 1, 0), 0, -1, 0.25f, Vector3f(2, 1, 0), Vector3f(-4, 4, 0)},
        {"at the centre", Vector3f(0, 0, 0), Vector3f(1, 2, 3), 5, -1, 0.1f, Vector3f(1, 2, 3), Vector3f(0, 0, 0)},
        {"pushed away", Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2, -1, 0.5f, Vector3f(0, 3, 0), Vector3f(0, 2, 0)},
        {"pulled through the centre", Vector3f(0, 0, 0), Vector3f(0, 0, 0), -3, -1, 1.0f, Vector3f(1, 0, 0), Vector3f(-3, 0, 0)},
        {"a modifier of 2", Vector3f(0, 0, twoPi / 2), Vector3f(0, 0, 0), 0, 2, 0.25f, Vector3f(1, 0, 0), Vector3f(-2, 2, 0)},
        {"a modifier within 1e-9 of 0", Vector3f(0, 0, twoPi), Vector3f(0, 0, 0), 1, 1e-10f, 0.25f, Vector3f(1, 0, 0), Vector3f(0, 0, 0)},
        {"a modifier of 0", Vector3f(0, 0, twoPi), Vector3f(0, 0, 0), 1, 0, 0.25f, Vector3f(1, 0, 0), Vector3f(0, 0, 0)},
        {"a step of 0", Vector3f(0, 0, twoPi), Vector3f(0, 0, 0), 1, -1, 0.0f, Vector3f(1, 0, 0), Vector3f(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        VelocityStep step;
        step.module.orbitalX.Reset(kMinMaxCurveConstant, c.speed.x);
        step.module.orbitalY.Reset(kMinMaxCurveConstant, c.speed.y);
        step.module.orbitalZ.Reset(kMinMaxCurveConstant, c.speed.z);
        step.module.orbitalOffsetX.Reset(kMinMaxCurveConstant, c.centre.x);
        step.module.orbitalOffsetY.Reset(kMinMaxCurveConstant, c.centre.y);
        step.module.orbitalOffsetZ.Reset(kMinMaxCurveConstant, c.centre.z);
        step.module.radial.Reset(kMinMaxCurveConstant, c.radial);
        // A negative entry leaves the curve at 1 and the array absent. From 0 upwards the array
        // exists, and Run fills it from this constant.
        step.module.speedModifier.Reset(kMinMaxCurveConstant, c.modifier < 0 ? 1.0f : c.modifier);
        VelocityParticles particles(1, c.modifier >= 0);
        particles.SetPosition(0, c.position);
        step.Run(particles, c.dt);
        ExpectNearVector(particles.Animated(0), c.expected, 2e-5f, c.name);
    }

    // Zero speeds in two constants still run the family and change nothing, exactly.
    VelocityStep still;
    still.module.orbitalX.Reset(kMinMaxCurveTwoConstants, 0.0f);
    still.module.orbitalOffsetX.Reset(kMinMaxCurveConstant, 4.0f);
    VelocityParticles resting(4);
    resting.SetPosition(1, Vector3f(1, 2, 3));
    still.Run(resting, 0.02f);
    // Compared without a tolerance: a turn by 0 and a push of 0 must give back the very same
    // position, so that the subtraction cancels to the last bit.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(resting.Animated(i), Vector3f(0, 0, 0));

    // A range of five from 1: particles 1 to 5 turn, particle 0 and those past the end keep theirs;
    // an empty range touches nothing.
    VelocityStep range;
    range.module.orbitalZ.Reset(kMinMaxCurveConstant, twoPi);
    VelocityParticles seven(8);
    for (size_t i = 0; i < 8; ++i)
        seven.SetPosition(i, Vector3f(1, 0, 0));
    range.Run(seven, 0.25f, 4, 4);
    // The end lies before the start here. A count taken as end minus first would wrap to a huge
    // size_t, so such a range has to be treated as empty.
    range.Run(seven, 0.25f, 5, 2);
    range.Run(seven, 0.25f, 1, 6);
    for (size_t i = 0; i < 8; ++i)
        ExpectNearVector(seven.Animated(i), i >= 1 && i < 6 ? Vector3f(-4, 4, 0) : Vector3f(0, 0, 0), 2e-5f, "slot " + std::to_string(i));

    // Two constants with the minimum above the maximum stay between them.
    VelocityStep reversed;
    reversed.module.radial.Reset(kMinMaxCurveTwoConstants, 1.0f);
    reversed.module.radial.minScalar = 3.0f;
    VelocityParticles pushed(5);
    for (size_t i = 0; i < 5; ++i)
        pushed.SetPosition(i, Vector3f(0, 0, 1));
    reversed.Run(pushed, 1.0f);
    for (size_t i = 0; i < 5; ++i)
    {
        // The value runs from 3 down to 1 as the draw rises: 0.25 gives 2.5. With the particle at
        // distance 1 on z and a step of 1 second, the gain on z is the radial speed itself.
        const float r = DrawForTests(pushed.p.randomSeed[i], kRadialSaltForTests, 1);
        EXPECT_NEAR(pushed.p.animatedVelocity[2][i], 3.0f + r * (1.0f - 3.0f), 1e-5f);
    }
}

namespace
{
// One role of the orbital family (the orbital triple, the offset triple or the radial curve) made
// in a given kind, with values of its own per member.
void MakeRole(const std::vector<MinMaxCurve*>& members, int kind, float base, bool genericInTwoCurves)
{
    for (size_t m = 0; m < members.size(); ++m)
    {
        MinMaxCurve& c = *members[m];
        // Members get 1, 2 and 3 times the base, so that two swapped axes cannot cancel out. With
        // base 1.5 the triple is 1.5, 3 and 4.5.
        const float v = base * float(m + 1);
        switch (kind)
        {
            case 0: c.Reset(kMinMaxCurveConstant, v); break;
            case 1:
                c.Reset(kMinMaxCurveTwoConstants, v);
                c.minScalar = -0.5f * v;
                break;
            case 2:
            case 3:
                c.Reset(kind == 2 ? kMinMaxCurveTwoCurves : kMinMaxCurveCurve, v);
                // Three keys split at the normalised age 0.5 (as a float product, so that an age
                // of 50 percent falls exactly on it).
                SetKeys(c, false, {VelocityKey(0.0f, 0.2f, 1.0f), VelocityKey(50.0f * 0.01f, 1.0f, 0.0f), VelocityKey(1.0f, -0.5f, -2.0f)});
                if (kind == 2)
                    SetKeys(c, true, {VelocityKey(0.0f, -1.0f, 0.5f), VelocityKey(50.0f * 0.01f, 0.0f, 1.0f), VelocityKey(1.0f, 0.5f)});
                break;
            default:
                // Four keys make three segments, so this kind is read from its keyframes. The flag
                // picks one or two curves, since the two modes differ in how many curves each
                // value needs.
                c.Reset(genericInTwoCurves ? kMinMaxCurveTwoCurves : kMinMaxCurveCurve, v);
                SetKeys(c, false, {VelocityKey(0.0f, 0.2f, 1.0f), VelocityKey(0.3f, 1.0f), VelocityKey(0.6f, -0.2f, 0.5f), VelocityKey(1.0f, 0.5f)});
                if (genericInTwoCurves)
                    SetKeys(c, true, {VelocityKey(0.0f, -1.0f), VelocityKey(0.2f, 0.5f), VelocityKey(0.7f, 0.0f, 1.0f), VelocityKey(1.0f, 0.25f)});
                break;
        }
        c.RebuildOptimized();
    }
}

// The value of a member in its role's kind, in double precision from the keyframes.
double ReferenceValue(const MinMaxCurve& c, int kind, float t, float r)
{
    switch (kind)
    {
        case 0: return c.scalar;
        // A draw of 0 gives the minimum and 1 the scalar. For a scalar of 1.5 with the minimum at
        // -0.75, a draw of 0.5 gives 0.375.
        case 1: return double(c.minScalar) + double(r) * (double(c.scalar) - double(c.minScalar));
        default:
        {
            // Reads the keyframes and not the fitted polynomial, so an error in the fit shows as a
            // difference. The one scalar multiplies the minimum curve as well as the maximum
            // curve.
            const double high = double(c.maxCurve->curve.EvaluateWithoutCache(t)) * c.scalar;
            if (c.minMaxState != kMinMaxCurveTwoCurves)
                return high;
            const double low = double(c.minCurve->curve.EvaluateWithoutCache(t)) * c.scalar;
            return low + double(r) * (high - low);
        }
    }
}

struct Vec3d
{
    double v[3];
};

Vec3d Rotate(const double m[3][3], const Vec3d& a)
{
    Vec3d r{};
    for (int i = 0; i < 3; ++i)
        r.v[i] = m[i][0] * a.v[0] + m[i][1] * a.v[1] + m[i][2] * a.v[2];
    return r;
}

void Multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    // out is written while a and b are still being read, so it must be a different array from
    // both.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// The gain of one particle's animated velocity, from the turn's definition: about z, then x, then
// y, about the centre in the emitter's local space, then the radial push, back into simulation space.
Vec3d ReferenceOrbit(const VelocityModule& m, const int kinds[3], const ParticleSystemParticles& p, size_t i, double dt, const Matrix4x4f& toLocal,
    const Matrix4x4f& toSimulation)
{
    // kinds holds the kind of the speeds, the centre offsets and the radial curve, in that order.
    // The step must not be 0, because the gain is divided by it at the end.
    const uint32_t seed = p.randomSeed[i];
    const float t = p.agePercent[i] * 0.01f;
    const MinMaxCurve* speeds[3] = {&m.orbitalX, &m.orbitalY, &m.orbitalZ};
    const MinMaxCurve* centres[3] = {&m.orbitalOffsetX, &m.orbitalOffsetY, &m.orbitalOffsetZ};
    const double modifier = p.usesSpeedModifier ? p.speedModifier[i] : 1.0;
    double angle[3], centre[3];
    for (int a = 0; a < 3; ++a)
    {
        // Each axis takes its own draw, x the first, y the second, z the third. The modifier
        // scales the angle and the radial speed but not the centre, which is a place and not a
        // speed.
        angle[a] = ReferenceValue(*speeds[a], kinds[0], t, DrawForTests(seed, kOrbitalSaltForTests, a + 1)) * modifier * dt;
        centre[a] = ReferenceValue(*centres[a], kinds[1], t, DrawForTests(seed, kOffsetSaltForTests, a + 1));
    }
    const double radial = ReferenceValue(m.radial, kinds[2], t, DrawForTests(seed, kRadialSaltForTests, 1)) * modifier;
    const double cx = std::cos(angle[0]), sx = std::sin(angle[0]), cy = std::cos(angle[1]), sy = std::sin(angle[1]), cz = std::cos(angle[2]),
                 sz = std::sin(angle[2]);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double xz[3][3], turn[3][3];
    // With column vectors the matrix on the right acts first, so y times (x times z) turns about
    // z, then x, then y.
    Multiply(rx, rz, xz);
    Multiply(ry, xz, turn);
    Vec3d q{};
    // The position is taken into local space with the translation included, then measured from the
    // centre, because the turn is about that point.
    for (int a = 0; a < 3; ++a)
        q.v[a] = double(toLocal.Get(a, 0)) * p.position[0][i] + double(toLocal.Get(a, 1)) * p.position[1][i] +
            double(toLocal.Get(a, 2)) * p.position[2][i] + toLocal.Get(a, 3) - centre[a];
    Vec3d v = Rotate(turn, q);
    // The push follows the turned direction and leaves it unchanged, so the length is taken once,
    // before the loop alters the components. At the centre the length is 0 and the division is
    // skipped.
    const double length = std::sqrt(v.v[0] * v.v[0] + v.v[1] * v.v[1] + v.v[2] * v.v[2]);
    if (length * length > 1e-30)
        for (double& c : v.v)
            c += radial * dt * c / length;
    // Only the 3x3 part goes back: a difference of two positions is a direction, and the
    // translation cancels out of it.
    double back[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            back[a][b] = toSimulation.Get(a, b);
    Vec3d d{};
    for (int a = 0; a < 3; ++a)
        d.v[a] = v.v[a] - q.v[a];
    Vec3d gain = Rotate(back, d);
    // Dividing by the modifier and the step turns the displacement into a velocity; multiplied by
    // both again it gives back the displacement.
    for (double& c : gain.v)
        c = std::fabs(modifier) > 1e-9 ? c / modifier / dt : 0.0;
    return gain;
}
}

TEST(ParticleOrbits, EveryKindCombinationMatchesTheReference)
{
    // A moved, turned and scaled emitter in world simulation for every other combination.
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.5f, -1.0f, 2.0f), EulerToQuaternion(Vector3f(0.3f, -0.7f, 1.1f)), Vector3f(1.5f, 0.5f, 2.0f));
    Matrix4x4f local;
    Matrix4x4f::Invert(world, local);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The ages sit on the split of the three-key curves, just before and just after it, at both
    // ends of life and slightly past the end. Seven particles leave a last group of lanes that is
    // not full.
    const float ages[] = {0.0f, 50.0f, 49.99f, 50.01f, 12.5f, 80.0f, 100.00001f};
    const size_t count = std::size(ages);
    for (int combination = 0; combination < 125; ++combination)
    {
        // The combination is read as three digits in base 5, one kind per role. For 67 these are
        // 2, 3 and 2; 67 is odd, so the simulation is in world space, and 67 % 3 is 1, so there is
        // a modifier.
        const int kinds[3] = {combination / 25, combination / 5 % 5, combination % 5};
        const bool inWorld = combination % 2 == 1;
        const bool modifier = combination % 3 != 0;
        VelocityStep step;
        step.settings.moveWithTransform = inWorld ? kSimulationSpaceWorld : kSimulationSpaceLocal;
        step.state.localToWorld = world;
        step.state.worldToLocal = local;
        VelocityModule& m = step.module;
        // The flags vary the four-key kind between one and two curves. Combination 124 has it in
        // all three roles, with two curves for the speeds and the radial role and one for the
        // offsets.
        MakeRole({&m.orbitalX, &m.orbitalY, &m.orbitalZ}, kinds[0], 1.5f, combination % 4 < 2);
        MakeRole({&m.orbitalOffsetX, &m.orbitalOffsetY, &m.orbitalOffsetZ}, kinds[1], 0.4f, combination % 4 == 1);
        MakeRole({&m.radial}, kinds[2], 0.7f, combination % 4 != 3);
        VelocityParticles particles(count, modifier);
        for (size_t i = 0; i < count; ++i)
        {
            particles.p.randomSeed[i] = uint32_t(combination * 2654435761u + i * 40503u);
            particles.p.agePercent[i] = ages[i];
            particles.SetPosition(i, Vector3f(0.3f + float(i), -0.8f * float(i % 3), 1.0f - 0.25f * float(i)));
        }
        if (modifier)
        {
            m.speedModifier.Reset(kMinMaxCurveTwoConstants, 2.0f);
            m.speedModifier.minScalar = 0.5f;
        }
        const float dt = 0.05f;
        // The scalar body gives the same bits.
        VelocityParticles scalar(count, modifier);
        // Copied before Run, so that the scalar body starts from the same positions and seeds and
        // from zero velocity.
        scalar.p = particles.p;
        step.Run(particles, dt);
        // The scalar body is called directly and takes no modifier curve, so it needs the factors
        // that Run has just written. Without them the two results could not match.
        scalar.p.speedModifier = particles.p.speedModifier;
        ModuleTransform3x4 direction, position;
        GetModuleToSimulationTransforms(direction, position, inWorld, false, world, local);
        const float steps[4] = {dt, dt, dt, dt};
        VelocityModule::ApplyOrbitalScalarBody(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, m.radial, scalar.p, 0,
            count, direction, position, steps);
        for (size_t i = 0; i < count; ++i)
        {
            const Vec3d expected = ReferenceOrbit(m, kinds, particles.p, i, dt, inWorld ? local : identity, inWorld ? world : identity);
            for (int a = 0; a < 3; ++a)
            {
                // A gain is a small displacement divided by the step and the modifier: with 0.05
                // and 0.5 rounding errors grow 40 times. The tolerance therefore has a fixed part
                // and one that grows with the value: 2.2e-3 for a gain of 10. The comparison with
                // the scalar body has none.
                const double tolerance = 2e-4 + 2e-4 * std::fabs(expected.v[a]);
                EXPECT_NEAR(particles.p.animatedVelocity[a][i], expected.v[a], tolerance)
                    << "kinds " << kinds[0] << kinds[1] << kinds[2] << " particle " << i << " axis " << a;
                EXPECT_EQ(particles.p.animatedVelocity[a][i], scalar.p.animatedVelocity[a][i]) << "kinds " << kinds[0] << kinds[1] << kinds[2];
            }
        }
    }
}

TEST(ParticleOrbits, KeyframeCurvesAreEvaluatedOncePerLaneAndMemberAndMissingMembersGiveTheirOwnValue)
{
    for (const bool twoCurves : {true, false})
    {
        VelocityStep step;
        VelocityModule& m = step.module;
        MakeRole({&m.orbitalX, &m.orbitalY, &m.orbitalZ}, 4, 1.0f, twoCurves);
        MakeRole({&m.orbitalOffsetX, &m.orbitalOffsetY, &m.orbitalOffsetZ}, 4, 1.0f, twoCurves);
        MakeRole({&m.radial}, 4, 1.0f, twoCurves);
        VelocityParticles particles(4);
        // The counter is shared by all modules and keeps running, so only its difference across
        // Run counts. Three speeds, three offsets and the radial curve for four lanes make 28
        // evaluations; two curves each make 56.
        const uint64_t before = VelocityModule::GetCurveEvaluationCount();
        step.Run(particles, 0.02f);
        EXPECT_EQ(VelocityModule::GetCurveEvaluationCount() - before, twoCurves ? 56u : 28u);
    }

    // X a keyframe curve, Y a constant that never had curve objects, Z two constants: Y gives its
    // scalar and Z its own blend with its own (third) draw; a constant X with a curve Y gives Y's
    // scalar.
    VelocityStep mixed;
    // A base of 0 gives X a scalar of 0: the curve is there to be read but turns nothing, so the
    // result comes from Z alone.
    MakeRole({&mixed.module.orbitalX}, 4, 0.0f, false);
    mixed.module.orbitalY.Reset(kMinMaxCurveConstant, 0.0f);
    mixed.module.orbitalZ.Reset(kMinMaxCurveTwoConstants, 2.0f * 6.2831855f);
    // With the minimum equal to the maximum the draw does not matter: 4 pi for 0.125 seconds is a
    // quarter turn, and (-1, 1, 0) over 0.125 is (-8, 8, 0).
    mixed.module.orbitalZ.minScalar = 2.0f * 6.2831855f;
    // Proves that Y has no curve object, so a lookup of its curve alongside X's would go through a
    // null pointer.
    ASSERT_EQ(mixed.module.orbitalY.maxCurve, nullptr);
    VelocityParticles particles(2);
    particles.SetPosition(0, Vector3f(1, 0, 0));
    mixed.Run(particles, 0.125f);
    ExpectNearVector(particles.Animated(0), Vector3f(-8, 8, 0), 1e-4f, "Z turns by its own constants");

    VelocityStep constantX;
    constantX.module.orbitalZ.Reset(kMinMaxCurveCurve, 6.2831855f);
    constantX.module.orbitalX.Reset(kMinMaxCurveConstant, 0.0f);
    constantX.module.orbitalY.Reset(kMinMaxCurveConstant, 0.0f);
    SetKeys(constantX.module.orbitalZ, false, {VelocityKey(0.0f, 5.0f), VelocityKey(1.0f, 5.0f)});
    constantX.module.orbitalZ.RebuildOptimized();
    VelocityParticles one(1);
    one.SetPosition(0, Vector3f(1, 0, 0));
    constantX.Run(one, 0.25f);
    ExpectNearVector(one.Animated(0), Vector3f(-4, 4, 0), 2e-5f, "the curve's scalar alone");

    // A state outside the four known ones (damaged data) holds no curve objects: its scalar.
    VelocityStep damaged;
    // x, y and z all get the same unknown state, so they still pass as one mode. The linear 1 and
    // the quarter turn's -4 add up on the x axis.
    for (MinMaxCurve* c : {&damaged.module.x, &damaged.module.y, &damaged.module.z, &damaged.module.orbitalZ, &damaged.module.speedModifier})
    {
        c->Reset(kMinMaxCurveConstant, 0.0f);
        c->minMaxState = 7;
    }
    damaged.module.x.scalar = 1.0f;
    damaged.module.orbitalZ.scalar = 6.2831855f;
    damaged.module.speedModifier.scalar = 1.0f;
    VelocityParticles hurt(1, true);
    hurt.SetPosition(0, Vector3f(1, 0, 0));
    damaged.Run(hurt, 0.25f);
    ExpectNearVector(hurt.Animated(0), Vector3f(1 - 4, 4, 0), 2e-5f, "damaged states");
}

TEST(ParticleVelocity, ClosedFormAndBoundsMatchTheSteppedPath)
{
    ParticleSystemSettings settings(kMemParticles);
    settings.moveWithTransform = kSimulationSpaceLocal;
    ParticleSystemState state;

    // A constant 2 over three seconds of a four-second life.
    VelocityModule module(kMemParticles);
    module.enabled = true;
    module.x.Reset(kMinMaxCurveConstant, 2.0f);
    VelocityParticles particles(5);
    // 75 percent of a life of 1 / 0.25 = 4 seconds is 3 seconds alive, and at speed 2 that is a
    // distance of 6.
    particles.p.agePercent[0] = 75.0f;
    particles.p.invStartLifetime[0] = 0.25f;
    module.UpdateProcedural(settings, state, particles.p);
    EXPECT_FLOAT_EQ(particles.p.position[0][0], 6.0f);
    EXPECT_FLOAT_EQ(particles.p.animatedVelocity[0][0], 2.0f);

    // Two constants (1, 3): (1 + 2r) times the time alive, the r the stepped path draws.
    module.x.Reset(kMinMaxCurveTwoConstants, 3.0f);
    module.x.minScalar = 1.0f;
    module.y.Reset(kMinMaxCurveTwoConstants, 0.0f);
    module.z.Reset(kMinMaxCurveTwoConstants, 0.0f);
    VelocityParticles closed(6);
    VelocityParticles stepped(6);
    for (size_t i = 0; i < 6; ++i)
    {
        // A life of 2 seconds makes 10 percent 0.2 seconds, so particle 5 has lived 1 second and
        // its distance equals its rate. The stepped particles keep their own lifetime, since
        // constants do not depend on age.
        closed.p.agePercent[i] = stepped.p.agePercent[i] = 10.0f * float(i);
        closed.p.invStartLifetime[i] = 0.5f;
    }
    module.UpdateProcedural(settings, state, closed.p);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    module.Update(settings, state, stepped.p, 0, 6, dt);
    for (size_t i = 0; i < 6; ++i)
    {
        const float rate = 1.0f + 2.0f * DrawForTests(closed.p.randomSeed[i], kLinearSaltForTests, 1);
        EXPECT_FLOAT_EQ(closed.p.position[0][i], rate * 0.1f * float(i) * 2.0f) << i;
        EXPECT_FLOAT_EQ(closed.p.animatedVelocity[0][i], rate);
        // The two paths must agree bit for bit here, so a particle keeps its random velocity
        // whichever path moves it.
        EXPECT_EQ(closed.p.animatedVelocity[0][i], stepped.p.animatedVelocity[0][i]);
    }

    // Curves, fitted and general: the distance is the integral of the curve over the life so far
    // (Simpson's rule here), continuous through the split.
    for (const bool fitted : {true, false})
    {
        VelocityModule curved(kMemParticles);
        curved.enabled = true;
        for (MinMaxCurve* c : {&curved.x, &curved.y, &curved.z})
        {
            c->Reset(kMinMaxCurveCurve, 2.0f);
            // Flat keys at 0, 1 and 0 average 0.5 over the life; times the scalar 2 and the life
            // of 2 seconds the fitted curve ends at 2. The five-key curve turns negative in its
            // second half, so its particles come back to 0.
            if (fitted)
                SetKeys(*c, false, {VelocityKey(0.0f, 0.0f), VelocityKey(0.5f, 1.0f), VelocityKey(1.0f, 0.0f)});
            else
                SetKeys(*c, false, {VelocityKey(0.0f, 0.0f), VelocityKey(0.25f, 1.0f), VelocityKey(0.5f, 0.0f), VelocityKey(0.75f, -1.0f), VelocityKey(1.0f, 0.0f)});
            c->RebuildOptimized();
        }
        ASSERT_EQ(curved.x.IsOptimized(), fitted);
        const float ages[] = {0.0f, 25.0f, 49.0f, 50.0f, 51.0f, 75.0f, 100.0f};
        VelocityParticles some(std::size(ages));
        for (size_t i = 0; i < std::size(ages); ++i)
        {
            some.p.agePercent[i] = ages[i];
            some.p.invStartLifetime[i] = 0.5f;
        }
        curved.UpdateProcedural(settings, state, some.p);
        for (size_t i = 0; i < std::size(ages); ++i)
        {
            const double t = ages[i] * 0.01;
            double integral = 0.0;
            // Simpson's rule needs an even number of intervals. The weights run 1, 4, 2, 4 and so
            // on to 1, and the sum is scaled by a third of the interval t / n. At age 0 the
            // interval is 0 and so is the distance.
            const int n = 400;
            for (int k = 0; k <= n; ++k)
            {
                const double weight = k == 0 || k == n ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
                integral += weight * curved.x.maxCurve->curve.EvaluateWithoutCache(float(t * k / n)) * 2.0;
            }
            integral *= t / n / 3.0;
            // The integral runs over the normalised age, so the life of 2 seconds is multiplied in
            // here.
            EXPECT_NEAR(some.p.position[0][i], integral * 2.0, 2e-4) << fitted << " age " << ages[i];
            EXPECT_NEAR(some.p.animatedVelocity[1][i], curved.y.maxCurve->curve.EvaluateWithoutCache(float(t)) * 2.0f, 1e-5f);
        }
    }

    // Bounds: the integral's range over the span, turned by the matrix with inWorldSpace.
    VelocityModule bounded(kMemParticles);
    bounded.x.Reset(kMinMaxCurveTwoConstants, 5.0f);
    bounded.x.minScalar = 2.0f;
    bounded.y.Reset(kMinMaxCurveTwoConstants, 0.0f);
    bounded.z.Reset(kMinMaxCurveTwoConstants, 0.0f);
    Matrix4x4f turn = QuarterTurnAboutZ();
    // A translation in the matrix must not reach the box, because the bounds describe a
    // displacement. The box checked after the turn has no trace of the 7.
    turn.Get(0, 3) = 7.0f;
    float box[6];
    bounded.CalculateProceduralBounds(box, turn, 10.0f);
    // The box holds the three minima, then the three maxima: speeds from 2 to 5 over 10 seconds
    // give 20 to 50 on x. The matrix is not used until inWorldSpace is set, which moves the range
    // to y.
    EXPECT_EQ((std::vector<float>(box, box + 6)), (std::vector<float>{20, 0, 0, 50, 0, 0}));
    bounded.inWorldSpace = true;
    bounded.CalculateProceduralBounds(box, turn, 10.0f);
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(box[a], (std::vector<float>{0, 20, 0, 0, 50, 0})[size_t(a)], 1e-5f) << a;
    bounded.inWorldSpace = false;
    for (MinMaxCurve* c : {&bounded.x, &bounded.y, &bounded.z})
        c->Reset(kMinMaxCurveConstant, 0.0f);
    bounded.x.scalar = -1.0f;
    bounded.CalculateProceduralBounds(box, turn, 4.0f);
    EXPECT_EQ(box[0], -4.0f);
    EXPECT_EQ(box[3], 0.0f);

    // Which modules the closed form takes: up to eight segments from 0 to 1, no orbit, one mode.
    VelocityModule qualifies(kMemParticles);
    qualifies.enabled = true;
    EXPECT_TRUE(qualifies.SupportsProcedural());
    qualifies.x.Reset(kMinMaxCurveCurve, 1.0f);
    qualifies.y.Reset(kMinMaxCurveCurve, 1.0f);
    qualifies.z.Reset(kMinMaxCurveCurve, 1.0f);
    std::vector<Keyframe> nine;
    // Nine keys from 0 to 1 in steps of an eighth make exactly eight segments, the largest count
    // accepted.
    for (int k = 0; k < 9; ++k)
        nine.push_back(VelocityKey(float(k) / 8.0f, float(k % 2)));
    qualifies.x.EnsureMaxCurve().curve.Assign(nine.data(), nine.data() + nine.size());
    EXPECT_TRUE(qualifies.SupportsProcedural());
    // The same nine keys now start at 0.1, and the stretch from 0 to the first key counts as a
    // segment of its own.
    for (int k = 0; k < 9; ++k)
        nine[size_t(k)].time = 0.1f + 0.9f * float(k) / 8.0f;
    qualifies.x.EnsureMaxCurve().curve.Assign(nine.data(), nine.data() + nine.size());
    EXPECT_FALSE(qualifies.SupportsProcedural()) << "a first key at 0.1 makes a ninth segment";
    qualifies.x.Reset(kMinMaxCurveCurve, 1.0f);
    qualifies.radial.Reset(kMinMaxCurveConstant, 0.5f);
    EXPECT_FALSE(qualifies.SupportsProcedural());
    // Taking the radial speed back to 0 leaves the constant y beside the curves of x and z as the
    // reason for the next refusal.
    qualifies.radial.Reset(kMinMaxCurveConstant, 0.0f);
    qualifies.y.Reset(kMinMaxCurveConstant, 1.0f);
    EXPECT_FALSE(qualifies.SupportsProcedural()) << "mixed modes stay on the stepped path";

    // Mixed modes: the closed form adds nothing and its bounds are empty, as the stepped path refuses.
    VelocityParticles untouched(4);
    untouched.p.agePercent[0] = 50.0f;
    qualifies.UpdateProcedural(settings, state, untouched.p);
    EXPECT_EQ(untouched.p.position[0][0], 0.0f);
    EXPECT_EQ(untouched.Animated(0), Vector3f(0, 0, 0));
    qualifies.CalculateProceduralBounds(box, turn, 3.0f);
    EXPECT_EQ((std::vector<float>(box, box + 6)), (std::vector<float>(6, 0.0f)));
}
