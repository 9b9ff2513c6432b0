/*
 * GoogleTest cases that drive real particle systems by hand and compare the resulting counts,
 * positions and state with numbers worked out in advance. A fixture makes systems with a fixed
 * random seed. Tests then advance them through whole frames with UpdateFrame, through a bare step
 * loop with Steps, or by calling a single stage such as Spawn, AgeAndIntegrate or UpdateBounds
 * directly. Settings, curves and bursts are normally written before Play or the first emission,
 * and the particle arrays and GetState() are read afterwards. Many expected values are exact, so
 * changing the order of random draws, the way fractions carry over or the order of work within a
 * step will show up here.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Systems with a fixed seed; frames run by hand, one system at a time.
class ParticleSimulationStep : public ParticleSystemTestObjects
{
protected:
    // Hides the base class's Make, so the qualified call inside is needed to reach it; an
    // unqualified one would call itself. Turning autoRandomSeed off makes the seed of 11 count, so
    // random results repeat from run to run. A test that wants another seed sets it before Play.
    ParticleSystem& Make(const char* name)
    {
        ParticleSystem& system = ParticleSystemTestObjects::Make(name);
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 11;
        return system;
    }
    // Time pending and one step loop of the given length, as a frame split into such steps runs.
    static void Steps(ParticleSystem& system, float pending, float step)
    {
        // The time is added to accumulatedDt, not assigned, so a remainder from an earlier call
        // stays pending. The two lengths may differ: Steps(system, 1.0f, 0.125f) queues one second
        // and runs it as eight steps.
        system.GetState().accumulatedDt += pending;
        system.UpdateTimeSteps(ParticleSystemUpdateContext{&system, pending}, 0, step);
    }
    static void SetBurst(ParticleSystem& system, int slot, float time, float count, int cycles, float interval)
    {
        EmissionModule& emission = system.GetModules().emission;
        // The count only ever grows to cover the slot, so slots can be filled in any order and
        // setting slot 0 again does not drop slot 1. The slot must lie within m_Bursts, as it is
        // used as an index unchecked.
        emission.m_BurstCount = std::max(emission.m_BurstCount, slot + 1);
        emission.m_Bursts[slot].time = time;
        emission.m_Bursts[slot].countCurve.Reset(kMinMaxCurveConstant, count);
        emission.m_Bursts[slot].cycleCount = cycles;
        emission.m_Bursts[slot].repeatInterval = interval;
    }

    static Vector3f Position(const ParticleSystem& system, int32_t i) { return system.GetParticle(i).position; }
};

// Adds nothing to its base. TEST_F takes the suite name from the fixture class, so this gives the
// emission tests a suite of their own that can be filtered by name while sharing the same helpers.
class ParticleSystemEmission : public ParticleSimulationStep
{
};
}

TEST_F(ParticleSimulationStep, FramesSplitIntoEqualStepsAndBacklogsGoInCoarseSteps)
{
    // frame, maximum step, expected step
    const struct
    {
        // The frame is cut into the fewest equal steps that do not exceed the maximum. 0.1 / 0.03
        // is 3.33, so four steps of 0.025; 0.1 / 0.04 is 2.5, so three steps of 0.0333. A frame
        // already below the maximum stays whole, and a maximum of 0 means no splitting.
        float dt;
        float maximum;
        float step;
    } splits[] = {{0.1f, 0.03f, 0.025f}, {0.02f, 0.03f, 0.02f}, {0.1f, 0.0f, 0.1f}, {0.1f, 0.04f, 0.1f / 3.0f}};
    for (const auto& c : splits)
        EXPECT_FLOAT_EQ(ParticleSystem::SplitTimeStep(c.dt, c.maximum), c.step) << c.dt << " " << c.maximum;

    // pending, regular step, cycle length: the steps taken until nothing is pending
    const struct
    {
        // In these rows the coarse steps end once no more than 5 s are pending: 12 - 7 × 1 = 5,
        // 8.1 - 16 × 0.2 = 4.9 and 12.05 - 71 × 0.1 = 4.95. In the last row the coarse step equals
        // the short cycle length of 0.1 s, although about as much time is pending as in the first.
        float pending;
        float regular;
        float length;
        float coarse;
        int coarseSteps;
    } backlogs[] = {{12.0f, 0.02f, 5.0f, 1.0f, 7}, {8.1f, 0.02f, 5.0f, 0.2f, 16}, {12.05f, 0.02f, 0.1f, 0.1f, 71}};
    for (const auto& c : backlogs)
    {
        std::vector<float> steps;
        float pending = c.pending;
        float step = c.regular;
        // Repeated float subtraction rarely ends on exactly 0, so a microsecond or less counts as
        // nothing pending. Comparing with 0 could add one more tiny step.
        while (pending >= 0.000001f)
        {
            // The previous step is passed back in, so the choice can depend on what was taken
            // before; the loop therefore starts from the regular step.
            step = ParticleSystem::ChooseTimeStep(pending, step, c.regular, c.length);
            steps.push_back(step);
            pending -= step;
        }
        int coarse = 0;
        // Counts only the unbroken run of coarse steps at the front. The size check comes first so
        // that the index stays valid if every step were coarse.
        while (coarse < int(steps.size()) && std::fabs(steps[size_t(coarse)] - c.coarse) < 1e-6f)
            ++coarse;
        EXPECT_EQ(coarse, c.coarseSteps) << c.pending << " " << c.length;
        // Once the coarse run ends, no later step may exceed the regular length. The final one may
        // be shorter, as it takes what is left.
        for (size_t i = size_t(coarse); i < steps.size(); ++i)
            EXPECT_LE(steps[i], c.regular + 1e-6f) << c.pending << " step " << i;
    }
}

// The blocks are independent: each makes its own system, so a failure in one does not disturb the
// next, and SCOPED_TRACE adds the block's rule to the failure message.
TEST_F(ParticleSimulationStep, TimeStepsEmissionAndDeathsFollowTheFixedOrder)
{
    {
        SCOPED_TRACE("a simulation speed of 0 moves and emits nothing, yet the emitter velocity follows");
        ParticleSystem& system = Make("Still");
        system.SetRateOverTime(10.0f);
        system.Play();
        ParticleSystemParticle particle = {};
        particle.velocity = Vector3f(1.0f, 0.0f, 0.0f);
        particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
        particle.startLifetime = particle.remainingLifetime = 1.0f;
        system.EmitParticle(particle);
        // One normal frame first, so that the emitter's position is already known when it is moved
        // below and the second frame has a motion to measure.
        system.UpdateFrame(0.1f);
        system.GetSettings().simulationSpeed = 0.0f;
        const Vector3f before = Position(system, 0);
        // Taken after the first frame because the rate of 10 a second may have added a particle to
        // the one emitted by hand.
        const int32_t count = system.GetParticleCount();
        system.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.5f, 0.0f, 0.0f));
        system.UpdateFrame(0.1f);
        EXPECT_EQ(system.GetParticleCount(), count);
        EXPECT_EQ(Position(system, 0).x, before.x);
        // 0.5 units over the frame's own 0.1 s gives 5 units a second. The velocity uses the
        // unscaled frame time; with the scaled time of 0 there would be nothing to divide by.
        EXPECT_FLOAT_EQ(system.GetState().emitterVelocity.x, 5.0f);
    }
    {
        SCOPED_TRACE("a start delay of 0.5 s holds the cycle for two 0.2 s steps, then emits over 0.1 s");
        ParticleSystem& system = Make("Delayed");
        system.SetRateOverTime(15.0f);
        system.GetSettings().startDelay.Reset(kMinMaxCurveConstant, 0.5f);
        system.Play();
        EXPECT_FLOAT_EQ(system.GetState().startDelayRemaining, 0.5f);
        // The delay falls from 0.5 to 0.3 to 0.1 s. The third step spends 0.1 s on the rest of the
        // delay and passes the other 0.1 s to the cycle, where 15 a second gives 1.5 particles, so
        // one is emitted and half a particle is carried.
        const float cycle[3] = {0.0f, 0.0f, 0.1f};
        const int32_t counts[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i)
        {
            Steps(system, 0.2f, 0.2f);
            EXPECT_NEAR(system.GetState().cycleTime, cycle[i], 1e-6f) << i;
            EXPECT_EQ(system.GetParticleCount(), counts[i]) << i;
        }
    }
    {
        SCOPED_TRACE("a particle at 99 % dies in a step that adds 5 %, one that adds 0.5 % lives on");
        ParticleSystem& system = Make("Old");
        ParticleSystemParticle particle = {};
        particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
        particle.startLifetime = 1.0f;
        // 0.01 s left of a 1 s life is an age of 99 %. The first step takes it to 99.5 % and the
        // particle survives; the second would take it to 104.5 %, which removes it.
        particle.remainingLifetime = 0.01f;
        system.EmitParticle(particle);
        EXPECT_NEAR(system.GetParticles().agePercent[0], 99.0f, 1e-4f);
        Steps(system, 0.005f, 0.005f);
        EXPECT_EQ(system.GetParticleCount(), 1);
        Steps(system, 0.05f, 0.05f);
        EXPECT_EQ(system.GetParticleCount(), 0);
    }
    {
        SCOPED_TRACE("a one-shot cycle of 2 s stops emitting as it reaches its end and keeps its particles");
        ParticleSystem& system = Make("OneShot");
        system.GetSettings().looping = false;
        system.GetSettings().lengthInSec = 2.0f;
        system.SetRateOverTime(10.0f);
        system.SetStartLifetime(5.0f);
        system.Play();
        // Three steps reach 1.5 s of the 2 s cycle, so emission must still be on. The fourth lands
        // exactly on 2.0; halves are exact in a float, which is why cycleTime can be compared with
        // EXPECT_EQ below.
        for (int i = 0; i < 3; ++i)
            Steps(system, 0.5f, 0.5f);
        EXPECT_FALSE(system.GetState().stopEmitting);
        Steps(system, 0.5f, 0.5f);
        EXPECT_TRUE(system.GetState().stopEmitting);
        EXPECT_EQ(system.GetState().cycleTime, 2.0f);
        // The end of the cycle ends emission only. The play state stays playing while particles
        // are still alive, here for up to 5 s each.
        EXPECT_EQ(system.GetState().playState, kPlayStatePlaying);
        const int32_t count = system.GetParticleCount();
        // Two seconds at 10 a second give about 20 particles, and none has reached its 5 s
        // lifetime. The loose bound only makes sure that the comparison after the next step is not
        // between two zeros.
        EXPECT_GT(count, 10);
        Steps(system, 0.5f, 0.5f);
        EXPECT_EQ(system.GetParticleCount(), count) << "no emission after the stop";
    }
    {
        SCOPED_TRACE("an empty system's bounds sit at the emitter in world space, at the origin in local space");
        ParticleSystem& system = Make("Empty");
        // The box of the particles themselves, not the one a closed-form system works out ahead.
        system.GetState().supportsProcedural = false;
        system.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
        for (int32_t space : {kSimulationSpaceWorld, kSimulationSpaceLocal})
        {
            // The order matters: the space is chosen, the transform data is refreshed for it, and
            // only then are the bounds worked out, so that the box belongs to the space under
            // test.
            system.GetSettings().moveWithTransform = space;
            system.UpdateTransformDataFromSource();
            system.UpdateBounds();
            const float centre = space == kSimulationSpaceWorld ? 3.0f : 0.0f;
            // An empty box still has a half-width of 0.00001 instead of collapsing to a point. The
            // tolerance of 1e-6 is ten times finer, so a box of zero size would fail.
            EXPECT_NEAR(system.GetState().minAABB.x, centre - 0.00001f, 1e-6f) << space;
            EXPECT_NEAR(system.GetState().maxAABB.x, centre + 0.00001f, 1e-6f) << space;
        }
        // With particles: their box, grown by 0.71 of the largest size.
        ParticleSystemParticle particle = {};
        // The loop above ended in local space, so this position is relative to the emitter, and
        // the emitter's own place at 3, 4, 5 does not enter the numbers.
        particle.position = Vector3f(1.0f, 0.0f, 0.0f);
        particle.startSize = Vector3f(2.0f, 2.0f, 2.0f);
        particle.startLifetime = particle.remainingLifetime = 1.0f;
        system.EmitParticle(particle);
        system.UpdateBounds();
        // The size of 2 grows the box by 0.71 × 2 = 1.42 on each side: from x = 1 up to 2.42, and
        // from y = 0 down to -1.42.
        EXPECT_FLOAT_EQ(system.GetState().maxAABB.x, 1.0f + 1.42f);
        EXPECT_FLOAT_EQ(system.GetState().minAABB.y, -1.42f);
    }
    {
        SCOPED_TRACE("render colours convert to linear space by the sRGB curve");
        ParticleSystem& system = Make("Colours");
        const uint8_t bytes[4] = {10, 255, 128, 200};
        for (uint8_t b : bytes)
        {
            ParticleSystemParticle particle = {};
            particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
            // The alpha of 77 differs from the channel values so that the check below can tell
            // whether alpha was left alone; the conversion applies to red, green and blue only.
            particle.color = ColorRGBA32(b, b, b, 77);
            particle.startLifetime = particle.remainingLifetime = 1.0f;
            system.EmitParticle(particle);
        }
        std::vector<ColorRGBA32> colours(4);
        ParticleSystem::EvaluateRenderColorsAndUVs(system.GetModules(), system.GetParticles(), colours.data(), true);
        for (size_t i = 0; i < 4; ++i)
        {
            const float c = float(system.GetParticles().color[i].r) / 255.0f;
            // The exact sRGB decoding serves as the reference: a straight line up to 0.04045 and a
            // power curve above it. One level of tolerance leaves room for rounding or a faster
            // approximation.
            const float exact = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
            EXPECT_NEAR(colours[i].r, exact * 255.0f, 1.0f) << int(system.GetParticles().color[i].r);
            EXPECT_EQ(colours[i].a, 77);
        }
        // 10 / 255 is 0.039, on the straight part of the curve: 0.039 / 12.92 × 255 is about 0.77,
        // which must round to 1. Cutting off the fraction would give 0.
        EXPECT_EQ(colours[0].r, 1) << "0.04 of a channel becomes about 0.0031";
        EXPECT_EQ(colours[1].r, 255);
        ParticleSystem::EvaluateRenderColorsAndUVs(system.GetModules(), system.GetParticles(), colours.data(), false);
        EXPECT_EQ(colours[2].r, 128) << "without conversion the particles' own";
    }
}

TEST_F(ParticleSystemEmission, RatesDistanceAndBurstsEmitThroughTheStep)
{
    {
        SCOPED_TRACE("a default system settles at 50 particles");
        ParticleSystem& system = Make("Default");
        system.SetRateOverTime(10.0f);
        system.SetStartLifetime(5.0f);
        system.Play();
        // 300 frames of 1/30 s make 10 s, twice the lifetime, so births and deaths have long
        // balanced. The steady count is rate × lifetime, 10 × 5 = 50.
        for (int frame = 0; frame < 300; ++frame)
            Steps(system, 1.0f / 30.0f, 1.0f / 30.0f);
        EXPECT_EQ(system.GetParticleCount(), 50);
    }
    {
        SCOPED_TRACE("rate fractions carry over and are never rounded up; a rate of 0 emits nothing");
        ParticleSystem& system = Make("Rate");
        system.SetRateOverTime(10.0f);
        system.SetStartLifetime(100.0f);
        system.Play();
        // Each step adds 10 × 0.125 = 1.25 particles, so the running total is 1.25, 2.5, 3.75 and
        // 5.0 and the whole parts are 1, 2, 3 and 5. These fractions are exact in a float, so the
        // fourth step does reach 5.
        const int32_t counts[4] = {1, 2, 3, 5};
        for (int i = 0; i < 4; ++i)
        {
            Steps(system, 0.125f, 0.125f);
            EXPECT_EQ(system.GetParticleCount(), counts[i]) << i;
        }
        system.SetRateOverTime(0.0f);
        Steps(system, 1.0f, 0.125f);
        EXPECT_EQ(system.GetParticleCount(), 5);
    }
    {
        SCOPED_TRACE("three cycles 0.3 s apart from 0.2 s fire at 0.2, 0.5 and 0.8 s and not at 1.1 s");
        ParticleSystem& system = Make("Repeats");
        system.GetSettings().lengthInSec = 2.0f;
        // A lifetime far beyond the test means no particle dies, so the particle count equals the
        // number emitted so far. Other blocks here use the same trick.
        system.SetStartLifetime(100.0f);
        SetBurst(system, 0, 0.2f, 1.0f, 3, 0.3f);
        system.Play();
        // time at the frame's end, count
        const struct
        {
            // Each check lies at least 0.05 s from a firing time, so rounding in the step loop
            // cannot decide the result. The row at 1.2 s rules out a fourth cycle at 1.1 s, and
            // the one at 2.25 s shows the burst starting over in the second 2 s loop, at 2.2 s.
            float time;
            int32_t count;
        } checks[] = {{0.15f, 0}, {0.25f, 1}, {0.45f, 1}, {0.55f, 2}, {0.85f, 3}, {1.2f, 3}, {1.95f, 3}, {2.25f, 4}};
        float now = 0.0f;
        for (const auto& c : checks)
        {
            // Steps adds to the pending time, so only the difference from the last check is
            // passed, not the absolute time.
            Steps(system, c.time - now, 0.05f);
            now = c.time;
            EXPECT_EQ(system.GetParticleCount(), c.count) << c.time;
        }
    }
    {
        SCOPED_TRACE("endless cycles fire at every interval; a burst at the loop's end fires once per loop");
        ParticleSystem& system = Make("Endless");
        system.GetSettings().lengthInSec = 1.0f;
        system.SetStartLifetime(100.0f);
        // A cycle count of 0 means the burst repeats without end, here at 0, 0.35 and 0.7 s. The
        // next would fall at 1.05 s, past the 1 s loop, and the burst starts again from the loop's
        // beginning instead.
        SetBurst(system, 0, 0.0f, 1.0f, 0, 0.35f);
        // A burst placed exactly at the loop's length sits on the border between two loops, where
        // it could easily be missed or fired twice. Its count of 10 makes either mistake plain in
        // the total.
        SetBurst(system, 1, 1.0f, 10.0f, 1, 0.01f);
        system.Play();
        Steps(system, 0.9f, 0.1f);
        EXPECT_EQ(system.GetParticleCount(), 3) << "0, 0.35 and 0.7";
        Steps(system, 0.2f, 0.1f);
        // 3 from before, 10 from the burst at 1.0 s and 1 from the endless burst as the new loop
        // starts. Missing the border burst would give 4, firing it twice 24.
        EXPECT_EQ(system.GetParticleCount(), 14) << "the loop's end and the next loop's start";
    }
    {
        SCOPED_TRACE("a count between two constants takes each value from 2 to 5");
        ParticleSystem& system = Make("Range");
        system.SetStartLifetime(0.01f);
        SetBurst(system, 0, 0.0f, 5.0f, 1, 0.01f);
        MinMaxCurve& count = system.GetModules().emission.m_Bursts[0].countCurve;
        // For two constants, Reset takes the upper value and the lower one goes into minScalar.
        // The range includes both ends, so 2 and 5 must themselves turn up.
        count.Reset(kMinMaxCurveTwoConstants, 5.0f);
        count.minScalar = 2.0f;
        bool seen[6] = {};
        for (int play = 0; play < 60; ++play)
        {
            // A new seed for each play varies the draw, yet the seeds are the same in every run,
            // so the outcome of the whole loop repeats. It is set before Play so that the play
            // starts from it.
            system.GetSettings().randomSeed = uint32_t(play * 7919);
            // Removes the particles of the previous play, which would otherwise still be alive
            // after 0.001 s and be counted again.
            system.Clear();
            system.Play();
            Steps(system, 0.001f, 0.001f);
            const int32_t n = system.GetParticleCount();
            // ASSERT rather than EXPECT because the count becomes an index into seen: a value
            // outside 0 to 5 must leave the test before the write.
            ASSERT_GE(n, 2);
            ASSERT_LE(n, 5);
            seen[n] = true;
        }
        EXPECT_TRUE(seen[2] && seen[3] && seen[4] && seen[5]);
    }
    {
        SCOPED_TRACE("rateOverDistance 2 with the emitter at 3 units a second over 0.5 s gives 3 particles");
        ParticleSystem& system = Make("Trail");
        system.SetStartLifetime(100.0f);
        system.GetModules().emission.rateOverDistance.Reset(kMinMaxCurveConstant, 2.0f);
        system.Play();
        Transform& transform = *system.GetGameObject().GetTransformPtr();
        // This frame only gives the emitter a starting position. Distance is measured from one
        // frame to the next, so nothing can be emitted by distance yet.
        system.UpdateFrame(0.125f);
        EXPECT_EQ(system.GetParticleCount(), 0) << "the first frame has no motion yet";
        for (int frame = 1; frame <= 4; ++frame)
        {
            // 0.375 units in 0.125 s is 3 units a second. At 2 particles a unit each frame adds
            // 0.75, so the total runs 0.75, 1.5, 2.25 and 3.0; fractions must carry over between
            // frames to reach 3.
            transform.SetPosition(Vector3f(0.375f * float(frame), 0.0f, 0.0f));
            system.UpdateFrame(0.125f);
        }
        EXPECT_EQ(system.GetParticleCount(), 3);
    }
}

// Calls the initial module's Spawn directly on separate particle arrays and compares its random
// generator with a second one advanced by hand. The later blocks reuse the same system, so they
// put back values that would disturb what follows.
TEST_F(ParticleSimulationStep, SpawningDrawsInItsFixedOrderAndGravityPullsDown)
{
    ParticleSystem& system = Make("Spawn");
    InitialModule& initial = system.GetModules().initial;
    Matrix4x4f frame;
    frame.SetIdentity();
    const float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // size3D, rotation3D, draws per group of four (with the 3D arrays)
    const struct
    {
        // Five draws per group of four particles are the base, and three separate sizes or three
        // separate rotations add two each, so both together make nine. The arrays are the same in
        // every case; only the module's flags differ.
        bool size3D;
        bool rotation3D;
        int draws;
    } cases[] = {{false, false, 5}, {true, false, 7}, {false, true, 7}, {true, true, 9}};
    for (const auto& c : cases)
    {
        ParticleSystemParticles particles(kMemParticles);
        // The optional arrays are switched on before Resize, so that they are given their four
        // elements along with the rest.
        particles.SetUses3DSize();
        particles.SetUses3DRotation();
        particles.SetUsesRotationalSpeed();
        particles.Resize(4);
        initial.size3D = c.size3D;
        initial.rotation3D = c.rotation3D;
        initial.random.Seed(5);
        Random4 expected;
        expected.Seed(5);
        uint32_t seeds[4];
        // The particles' own seeds must come from the very first draw. This call counts as one,
        // which is why the loop below starts at 1.
        expected.Get(seeds);
        for (int d = 1; d < c.draws; ++d)
            expected.GetFloat();
        initial.Spawn(particles, frame, 0, times);
        // Comparing the generators' whole state catches one draw too many or too few, even when
        // these four particles look right. Such a shift would change every particle spawned
        // afterwards from the same seed.
        EXPECT_EQ(std::memcmp(&initial.random, &expected, sizeof(expected)), 0) << c.draws;
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(particles.randomSeed[i], seeds[i]);
            // The length is 1 because Spawn writes only a direction; the start speed is not part
            // of it yet.
            EXPECT_EQ(particles.velocity[2][i], 1.0f) << "along the frame's z axis";
            EXPECT_EQ(particles.agePercent[i], 0.0f);
        }
    }
    initial.size3D = false;
    initial.rotation3D = false;

    {
        SCOPED_TRACE("rotation direction, lifetime floor, a zero axis and the size factors");
        ParticleSystemParticles particles(kMemParticles);
        particles.SetUses3DSize();
        particles.SetUses3DRotation();
        particles.Resize(4);
        // At 1 every particle's rotation is flipped, so the result is fixed at -0.5 despite the
        // random draw behind it.
        initial.randomizeRotationDirection = 1.0f;
        initial.startRotation.Reset(kMinMaxCurveConstant, 0.5f);
        initial.startLifetime.Reset(kMinMaxCurveConstant, 0.0001f);
        // 0.0001 × 0.01 would be a lifetime of 0.000001 s. It is raised to the floor of 0.00001 s,
        // whose inverse is the 100000 expected below.
        initial.inheritedProperties.lifetimeScale = 0.01f;
        initial.inheritedProperties.size = Vector3f(2.0f, 3.0f, 4.0f);
        initial.startSize.Reset(kMinMaxCurveConstant, 1.0f);
        Matrix4x4f flat;
        flat.SetIdentity();
        // Clears the frame's z axis, which gives particles their direction. Normalising a vector
        // of length zero would divide by zero, so Spawn has to yield a velocity of 0, not NaN.
        flat.Get(2, 2) = 0.0f;
        initial.Spawn(particles, flat, 0, times);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(particles.rotation[2][i], -0.5f) << "every rotation turns negative";
            EXPECT_FLOAT_EQ(particles.invStartLifetime[i], 100000.0f);
            EXPECT_EQ(particles.velocity[2][i], 0.0f);
            // One start size of 1 is multiplied by the inherited 2, 3 and 4 axis by axis, although
            // size3D is off, as the arrays hold three sizes.
            EXPECT_EQ(particles.startSize[0][i], 2.0f);
            EXPECT_EQ(particles.startSize[1][i], 3.0f);
            EXPECT_EQ(particles.startSize[2][i], 4.0f);
        }
        // Back to neutral values, because the module belongs to the system that the gravity block
        // goes on to use.
        initial.inheritedProperties = InheritedProperties();
        initial.randomizeRotationDirection = 0.0f;
    }

    {
        SCOPED_TRACE("gravity: a scalar of 0 gives none whatever the mode, else the default pull with one warning");
        initial.gravityModifier.Reset(kMinMaxCurveTwoConstants, 0.0f);
        // The upper constant is 0 and the lower one 2. Gravity is skipped on the first alone, so
        // the 2 has no effect.
        initial.gravityModifier.minScalar = 2.0f;
        EXPECT_EQ(initial.GetGravity().y, 0.0f);
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
        // Without the physics module for the rest of this block.
        struct PhysicsAway
        {
            // The initialiser runs before the constructor body, so the pointer is saved before it
            // is cleared. The destructor puts it back on any way out of the block, including the
            // early return of a failed ASSERT, so later tests find the physics module again.
            IPhysics* physics = GetIPhysics();
            PhysicsAway() { SetIPhysics(nullptr); }
            ~PhysicsAway() { SetIPhysics(physics); }
        } away;
        LogCapture log;
        EXPECT_FLOAT_EQ(initial.GetGravity().y, -9.81f);
        EXPECT_FLOAT_EQ(initial.GetGravity().y, -9.81f);
        // At most one, not exactly one: the warning is given once per process, so another test may
        // already have used it up. Two calls to GetGravity above make sure that it does not
        // repeat.
        ASSERT_LE(log.Entries().size(), 1u) << "once per process";
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.message,
                "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.");
        ParticleSystemParticle particle = {};
        particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
        particle.startLifetime = particle.remainingLifetime = 10.0f;
        system.EmitParticle(particle);
        Steps(system, 0.5f, 0.5f);
        EXPECT_FLOAT_EQ(system.GetParticle(0).velocity.y, -4.905f);
        // Velocity is updated first and the new value then moves the particle: -9.81 × 0.5 =
        // -4.905, then × 0.5 s = -2.4525. Moving with the old velocity would leave the particle at
        // 0.
        EXPECT_FLOAT_EQ(Position(system, 0).y, -4.905f * 0.5f);
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
    }
}

TEST_F(ParticleSystemEmission, ScriptsEmitRecordsAndOverridesWithinTheLimit)
{
    ParticleSystem& system = Make("Script");
    // The records keep the place and direction given here: the shape's own are tested apart.
    system.GetModules().shape.enabled = false;
    ParticleSystemParticle given = {};
    given.position = Vector3f(9.0f, 8.0f, 7.0f);
    given.velocity = Vector3f(0.0f, 0.0f, -2.0f);
    given.startSize = Vector3f(3.0f, 3.0f, 3.0f);
    given.color = ColorRGBA32(1, 2, 3, 4);
    given.randomSeed = 77;
    given.startLifetime = 2.0f;
    // Deliberately longer than the start lifetime of 2 s. The emission cuts it to 2, so the age
    // starts at 0 % instead of going negative.
    given.remainingLifetime = 5.0f;
    system.EmitParticle(given);
    ASSERT_EQ(system.GetParticleCount(), 1);
    EXPECT_EQ(system.GetParticle(0).remainingLifetime, 2.0f) << "no more than the start lifetime";
    EXPECT_EQ(system.GetParticles().agePercent[0], 0.0f);
    EXPECT_EQ(system.GetState().playState, kPlayStatePlaying) << "a stopped system runs without emission of its own";
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_EQ(system.GetState().maxEmittedSize, 3.0f);
    // A turn about x cannot be held by a single angle about z, so emitting it has to mark the
    // system as using 3D rotation.
    given.rotation = Vector3f(0.5f, 0.0f, 0.0f);
    system.EmitParticle(given);
    EXPECT_TRUE(system.GetState().emittedWith3DRotation);
    // The record is reused below, so the rotation is cleared again.
    given.rotation = Vector3f(0.0f, 0.0f, 0.0f);

    // Each flag keeps the script's value; the others come from the start values.
    system.Clear();
    InitialModule& initial = system.GetModules().initial;
    // These start values all differ from those in the record (0.25 against 3, 4 against 2, 6
    // against -2), so each check can tell which source was used.
    initial.startSize.Reset(kMinMaxCurveConstant, 0.25f);
    initial.startLifetime.Reset(kMinMaxCurveConstant, 4.0f);
    initial.startSpeed.Reset(kMinMaxCurveConstant, 6.0f);
    // One flag is set per pass, so a flag that also let through a neighbouring field would fail
    // that field's check.
    for (int flag = 0; flag < 6; ++flag)
    {
        ParticleSystemEmitParams params = {};
        params.particle = given;
        params.positionSet = flag == 0;
        params.velocitySet = flag == 1;
        params.startSizeSet = flag == 2;
        params.startColorSet = flag == 3;
        params.randomSeedSet = flag == 4;
        params.startLifetimeSet = flag == 5;
        system.Clear();
        system.EmitWithParams(params, 3);
        ASSERT_EQ(system.GetParticleCount(), 3) << flag;
        for (int32_t i = 0; i < 3; ++i)
        {
            const ParticleSystemParticle p = system.GetParticle(i);
            EXPECT_EQ(p.position.x, flag == 0 ? 9.0f : 0.0f) << flag;
            EXPECT_EQ(p.velocity.z, flag == 1 ? -2.0f : 6.0f) << flag;
            EXPECT_EQ(p.startSize.x, flag == 2 ? 3.0f : 0.25f) << flag;
            EXPECT_EQ(p.color == ColorRGBA32(1, 2, 3, 4), flag == 3) << flag;
            EXPECT_EQ(p.randomSeed == 77u, flag == 4) << flag;
            EXPECT_EQ(p.startLifetime, flag == 5 ? 2.0f : 4.0f) << flag;
            // The record's remaining lifetime of 5 s is never used on this path: particles emitted
            // with parameters begin at age 0, whichever start lifetime they get.
            EXPECT_EQ(p.remainingLifetime, p.startLifetime) << flag;
        }
    }
    // A huge count asks for no more than the limit leaves.
    system.Clear();
    initial.maxNumParticles = 40;
    ParticleSystemEmitParams params = {};
    params.particle = given;
    // The request is close to the largest int, 2147483647, so it has to be cut to the 40 free
    // places rather than used as an array size or added to the present count.
    system.EmitWithParams(params, 2000000000);
    EXPECT_EQ(system.GetParticleCount(), 40);
    // With the system full, both ways of emitting add nothing and raise no error.
    system.EmitWithParams(params, 5);
    system.Emit(5);
    EXPECT_EQ(system.GetParticleCount(), 40);
}

TEST_F(ParticleSimulationStep, TwoSystemsWithOneSeedGiveEqualParticlesOverManyFrames)
{
    ParticleSystem* systems[2] = {&Make("First"), &Make("Second")};
    for (ParticleSystem* system : systems)
    {
        system->SetRateOverTime(30.0f);
        system->SetStartLifetime(2.0f);
        InitialModule& initial = system->GetModules().initial;
        initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 5.0f);
        initial.startSpeed.minScalar = 1.0f;
        initial.startSize.Reset(kMinMaxCurveTwoConstants, 2.0f);
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.5f);
        // Replaces the seed from Make in both systems, before Play, so that both start from the
        // same random state.
        system->GetSettings().randomSeed = 1234;
        system->Play();
    }
    // The two systems take turns frame by frame. If they drew from one shared generator, each
    // would use up numbers meant for the other and the arrays would drift apart.
    for (int frame = 0; frame < 300; ++frame)
        for (ParticleSystem* system : systems)
            system->UpdateFrame(1.0f / 30.0f);
    const ParticleSystemParticles& a = systems[0]->GetParticles();
    const ParticleSystemParticles& b = systems[1]->GetParticles();
    // The sizes must match before the comparisons below, which read as many elements from the
    // second system as the first one holds.
    ASSERT_EQ(a.array_size(), b.array_size());
    // 30 a second with a 2 s lifetime settles near 60 particles; more than 40 makes sure that the
    // comparison covers a real population and not two nearly empty arrays.
    ASSERT_GT(a.array_size(), 40u);
    // Compares bytes, not values within a tolerance, so a difference in the last bit, such as one
    // from a changed order of float operations, fails.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(std::memcmp(a.position[axis].data(), b.position[axis].data(), a.array_size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(a.randomSeed.data(), b.randomSeed.data(), a.array_size() * sizeof(uint32_t)), 0);
    EXPECT_NE(a.position[2][0], a.position[2][1]) << "the speeds differ between particles";
}

TEST_F(ParticleSystemEmission, TheScriptRecordCarriesAllItsWordsThroughTheArrays)
{
    ParticleSystem& system = Make("Record");
    // The records keep the place and direction given here: the shape's own are tested apart.
    system.GetModules().shape.enabled = false;
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    // Written straight into the state. No frame runs in this test, so nothing recomputes it from
    // the emitter's motion.
    system.GetState().emitterVelocity = Vector3f(4.0f, 5.0f, 6.0f);
    // GetParticles gives read-only access. The cast lets the test switch on optional arrays that
    // modules would otherwise ask for.
    ParticleSystemParticles& arrays = const_cast<ParticleSystemParticles&>(system.GetParticles());
    // Must come before the emission: an optional array has to be in use when the particle is added
    // for its words to be stored and read back. Two accumulators match the two values in the
    // record.
    arrays.SetUsesEmitterVelocityAtBirth();
    arrays.SetNumEmitAccumulators(2);
    ParticleSystemParticle given = {};
    given.position = Vector3f(1.0f, 2.0f, 3.0f);
    given.velocity = Vector3f(0.0f, 0.0f, -2.0f);
    given.animatedVelocity = Vector3f(0.5f, 0.25f, 0.125f);
    // A value that must not come back: the birth velocity is taken from the emitter, whatever the
    // script puts here.
    given.emitterVelocityAtBirth = Vector3f(-9.0f, -9.0f, -9.0f);
    given.axisOfRotation = Vector3f(1.0f, 0.0f, 0.0f);
    given.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    given.rotationalSpeed = Vector3f(0.4f, 0.5f, 0.6f);
    given.startSize = Vector3f(1.0f, 2.0f, 3.0f);
    given.color = ColorRGBA32(10, 20, 30, 40);
    given.randomSeed = 99;
    given.startLifetime = 4.0f;
    given.remainingLifetime = 1.0f;
    given.emitAccumulator[0] = 0.75f;
    given.emitAccumulator[1] = 0.5f;
    system.EmitParticle(given);
    ASSERT_EQ(system.GetParticleCount(), 1);
    EXPECT_TRUE(arrays.usesAxisOfRotation) << "a given axis turns the axes on";
    const ParticleSystemParticle back = system.GetParticle(0);
    ParticleSystemParticle expected = given;
    expected.emitterVelocityAtBirth = Vector3f(4.0f, 5.0f, 6.0f);  // the engine's, in world space
    EXPECT_EQ(back.position, expected.position);
    EXPECT_EQ(back.velocity, expected.velocity);
    EXPECT_EQ(back.animatedVelocity, expected.animatedVelocity);
    EXPECT_EQ(back.emitterVelocityAtBirth, expected.emitterVelocityAtBirth);
    EXPECT_EQ(back.axisOfRotation, expected.axisOfRotation);
    EXPECT_EQ(back.rotation, expected.rotation);
    EXPECT_EQ(back.rotationalSpeed, expected.rotationalSpeed);
    EXPECT_EQ(back.startSize, expected.startSize);
    EXPECT_TRUE(back.color == expected.color);
    EXPECT_EQ(back.randomSeed, 99u);
    EXPECT_EQ(back.startLifetime, 4.0f);
    EXPECT_FLOAT_EQ(back.remainingLifetime, 1.0f);
    EXPECT_EQ(back.emitAccumulator[0], 0.75f);
    EXPECT_EQ(back.emitAccumulator[1], 0.5f);
    // 1 s left of 4 s means three quarters of the life is gone, so the age is 75 %.
    EXPECT_FLOAT_EQ(arrays.agePercent[0], 75.0f);

    // The axis and rotational-speed flags keep the script's values; without them the axis is z
    // and nothing spins.
    for (int set = 0; set < 2; ++set)
    {
        ParticleSystemEmitParams params = {};
        params.particle = given;
        params.axisOfRotationSet = set == 1;
        params.rotationalSpeedSet = set == 1;
        system.Clear();
        system.EmitWithParams(params, 2);
        ASSERT_EQ(system.GetParticleCount(), 2);
        // Looks at the second of the two particles, so writing the script's values to the first
        // one only would not pass.
        const ParticleSystemParticle p = system.GetParticle(1);
        EXPECT_EQ(p.axisOfRotation, set == 1 ? given.axisOfRotation : Vector3f(0.0f, 0.0f, 1.0f)) << set;
        EXPECT_EQ(p.rotationalSpeed, set == 1 ? given.rotationalSpeed : Vector3f(0.0f, 0.0f, 0.0f)) << set;
        EXPECT_EQ(p.emitterVelocityAtBirth, Vector3f(4.0f, 5.0f, 6.0f)) << set;
    }
}

TEST_F(ParticleSimulationStep, TheEmitterMovesWithItsRigidBodyPlusItsOwnMotion)
{
    IPhysics* physics = GetIPhysics();
    const RTTI* bodyType = FindTypeByName("Rigidbody");
    // The casts and calls below need both the physics interface and the registered type, so the
    // test stops here if either is absent.
    ASSERT_TRUE(physics != nullptr && bodyType != nullptr);
    // The component names are variable arguments, and the closing nullptr marks their end.
    GameObject* carrier = CreateGameObject("Carrier", true, "Transform", "Rigidbody", nullptr);
    m_Objects.push_back(carrier->GetInstanceID());
    ParticleSystem& system = Make("Riding");
    Transform& emitter = *system.GetGameObject().GetTransformPtr();
    // The system's object has no body of its own. Parenting it first lets the upward search find
    // the carrier's body.
    emitter.SetParent(carrier->GetTransformPtr());
    Zelko::Component* body = FindComponentInParents(system.GetGameObject(), *bodyType);
    ASSERT_NE(body, nullptr) << "found above the system";
    RigidbodyState moving;
    // The whole state is read first and only the velocity changed, so that writing it back leaves
    // the body's other values as they were.
    physics->GetRigidbodyState(*reinterpret_cast<Rigidbody*>(body), moving);
    moving.velocity = Vector3f(2.0f, 0.0f, 0.0f);
    physics->SetRigidbodyState(*reinterpret_cast<Rigidbody*>(body), moving);
    system.Play();
    // The emitter has no earlier position in its first frame, so the result is the body's velocity
    // alone.
    system.UpdateFrame(0.5f);
    EXPECT_TRUE(system.GetState().rigidbodyValid);
    EXPECT_EQ(system.GetState().emitterVelocity, Vector3f(2.0f, 0.0f, 0.0f)) << "the body's velocity";
    // The body moves 1 along x and the emitter another 0.5 along y on it.
    carrier->GetTransformPtr()->SetPosition(carrier->GetTransformPtr()->GetPosition() + Vector3f(1.0f, 0.0f, 0.0f));
    // In world space the emitter moves (1, 0.5, 0) in 0.5 s. The unit along x is the body's own
    // travel and must not count twice: x stays at the body's 2 instead of becoming 4, and y adds
    // 0.5 / 0.5 = 1.
    emitter.SetLocalPosition(emitter.GetLocalPosition() + Vector3f(0.0f, 0.5f, 0.0f));
    system.UpdateFrame(0.5f);
    const Vector3f velocity = system.GetState().emitterVelocity;
    EXPECT_NEAR(velocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(velocity.y, 1.0f, 1e-5f);
    // Told not to use it, the transform's motion alone counts.
    system.GetSettings().useRigidbodyForVelocity = false;
    // Only the emitter moves this time, 1 unit in 0.5 s, so z is 2. The body still has a velocity
    // of 2 along x, and the 0 expected there shows that it is ignored.
    emitter.SetLocalPosition(emitter.GetLocalPosition() + Vector3f(0.0f, 0.0f, 1.0f));
    system.UpdateFrame(0.5f);
    EXPECT_FALSE(system.GetState().rigidbodyValid);
    EXPECT_NEAR(system.GetState().emitterVelocity.z, 2.0f, 1e-5f);
    EXPECT_NEAR(system.GetState().emitterVelocity.x, 0.0f, 1e-5f);
}

TEST_F(ParticleSimulationStep, BoundsReachStretchedTailsAndTakeTheSizeFactorsAndThePivot)
{
    // Created inactive, so that playOnAwake can be turned off before Activate wakes the system.
    // Activated first, it could begin playing and emit particles of its own into the bounds.
    GameObject* object = CreateGameObject("Drawn", false, "Transform", "ParticleSystem", "ParticleSystemRenderer", nullptr);
    m_Objects.push_back(object->GetInstanceID());
    ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
    system.GetSettings().playOnAwake = false;
    object->Activate();
    ParticleRenderSettings& look = object->QueryComponent<ParticleSystemRenderer>()->GetSettings();
    ParticleSystemParticle particle = {};
    particle.velocity = Vector3f(2.0f, 0.0f, 0.0f);
    particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
    particle.startLifetime = particle.remainingLifetime = 1.0f;
    system.EmitParticle(particle);
    const struct
    {
        uint16_t mode;
        float sizeFactor;  // 0: the size module off
        Vector3f pivot;
        // The stretched tail covers 0.5 + 1 × 2 / 2 = 1.5 s of motion at speed 2, so 3 units, and
        // only on the side behind the particle. For the pivot the largest component counts on
        // every axis: 1 × the grown size of 3 adds 3 both ways, although the pivot's x is only
        // 0.5.
        float minX, maxX;
    } cases[] = {
        {kParticleRenderModeBillboard, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), -0.71f, 0.71f},
        // The tail: back along the velocity by 0.5 + size 1 × length 2 / speed 2.
        {kParticleRenderModeStretch, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), -3.0f - 0.71f, 0.71f},
        {kParticleRenderModeBillboard, 3.0f, Vector3f(0.0f, 0.0f, 0.0f), -2.13f, 2.13f},
        {kParticleRenderModeBillboard, 3.0f, Vector3f(0.5f, 0.0f, -1.0f), -2.13f - 3.0f, 2.13f + 3.0f},
        // Without valid mesh bounds a mesh particle is a unit cube.
        {kParticleRenderModeMesh, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), -0.71f, 0.71f},
    };
    for (const auto& c : cases)
    {
        // All the look settings are written in each pass, so no case depends on the one before.
        // The single particle is never stepped, so it stays at the origin and only the drawing
        // settings change the box.
        look.m_RenderMode = c.mode;
        look.m_VelocityScale = 0.5f;
        look.m_LengthScale = 2.0f;
        look.m_Pivot = c.pivot;
        SizeModule& size = system.GetModules().size;
        size.enabled = c.sizeFactor > 0.0f;
        size.curve.Reset(kMinMaxCurveConstant, c.sizeFactor);
        system.UpdateBounds();
        EXPECT_NEAR(system.GetState().minAABB.x, c.minX, 1e-5f) << c.mode << " " << c.sizeFactor;
        EXPECT_NEAR(system.GetState().maxAABB.x, c.maxX, 1e-5f) << c.mode << " " << c.sizeFactor;
    }
}

// The first half asks which modules force sizes to be ready during a step; the second checks that
// the sizes end up matching the age after the step.
TEST_F(ParticleSimulationStep, SizeModulesRunOnceAfterTheStepsUnlessAModuleNeedsSizesDuringThem)
{
    ParticleSystem& system = Make("Sized");
    ParticleSystemModuleSet& m = system.GetModules();
    // Which enabled modules read sizes during a step.
    EXPECT_FALSE(system.NeedsSizeDuringSimulation());
    m.clampVelocity.enabled = true;
    m.clampVelocity.drag.Reset(kMinMaxCurveConstant, 1.0f);
    m.clampVelocity.multiplyDragByParticleSize = false;
    EXPECT_FALSE(system.NeedsSizeDuringSimulation()) << "drag not by size";
    m.clampVelocity.multiplyDragByParticleSize = true;
    EXPECT_TRUE(system.NeedsSizeDuringSimulation());
    // Each module is switched off again before the next is tried, so every positive answer comes
    // from one module alone.
    m.clampVelocity.enabled = false;
    m.lights.enabled = true;
    m.lights.range = true;
    EXPECT_TRUE(system.NeedsSizeDuringSimulation());
    m.lights.enabled = false;
    m.trigger.enabled = true;
    EXPECT_TRUE(system.NeedsSizeDuringSimulation());
    m.trigger.enabled = false;

    // Sizes follow the age from the start sizes after an emission and after every frame.
    m.size.enabled = true;
    // With this curve the factor rises from 0 at birth to 1 at the end of life, so with a start
    // size of 2 the expected size is simply 2 × age.
    m.size.curve.Reset(kMinMaxCurveCurve, 1.0f);
    m.initial.startSize.Reset(kMinMaxCurveConstant, 2.0f);
    system.SetStartLifetime(1.0f);
    system.Emit(3);
    // A reference to the system's own arrays, not a copy, so the checks further down see each
    // later change through it.
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_TRUE(p.usesSize);
    ASSERT_EQ(p.array_size(), 3u);
    EXPECT_FLOAT_EQ(p.size[0][0], 0.0f) << "newborn";
    Steps(system, 0.25f, 0.25f);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(p.size[0][i], 2.0f * p.agePercent[i] * 0.01f, 1e-5f) << i;
    // A quarter of the 1 s life gives 2 × 0.25 = 0.5. This proves that sizes are worked out from
    // the age after the step; the age before it would still give 0.
    EXPECT_NEAR(p.size[0][0], 0.5f, 1e-5f);
    m.size.enabled = false;
    // Turning a module off does not by itself change the arrays; this call brings them in line
    // with the enabled modules.
    system.EnsureParticleArrays();
    EXPECT_FALSE(p.usesSize) << "off again: the start sizes count";
}

TEST_F(ParticleSimulationStep, ADeadParticleWaitsForItsLastingTrailStandingStill)
{
    ParticleSystem& system = Make("Trails");
    TrailModule& trail = system.GetModules().trail;
    trail.enabled = true;
    trail.mode = 0;
    trail.dieWithParticles = false;
    ParticleSystemParticle particle = {};
    particle.velocity = Vector3f(1.0f, 0.0f, 0.0f);
    particle.startSize = Vector3f(1.0f, 1.0f, 1.0f);
    particle.startLifetime = particle.remainingLifetime = 0.1f;
    system.EmitParticle(particle);
    // Two identical particles, so the trail point counts set below are the only reason for their
    // different fates.
    system.EmitParticle(particle);
    ParticleSystemParticles& p = const_cast<ParticleSystemParticles&>(system.GetParticles());
    ASSERT_TRUE(p.usesTrailData);
    // Checked before the writes below, which index the trail data directly.
    ASSERT_GE(p.trailData.pointCount.size(), 2u);
    p.trailData.pointCount[0] = 1;  // the first still shows a trail point
    p.trailData.pointCount[1] = 0;
    // 0.5 s is far past both lifetimes of 0.1 s. The kept particle has its velocity cleared and is
    // not moved; otherwise it would lie at x = 0.5.
    system.AgeAndIntegrate(0, 0.5f);
    ASSERT_EQ(system.GetParticleCount(), 1) << "the one without trail points dies";
    EXPECT_EQ(system.GetParticle(0).velocity, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(system.GetParticle(0).position, Vector3f(0.0f, 0.0f, 0.0f)) << "it stood still";
    // The first particle still has its trail point, but with this flag the point no longer keeps
    // it alive, so the next call removes it.
    trail.dieWithParticles = true;
    system.AgeAndIntegrate(0, 0.1f);
    EXPECT_EQ(system.GetParticleCount(), 0);
}

TEST_F(ParticleSimulationStep, SubEmitterEventsSpawnIntoTheChildWithTheInheritedValues)
{
    // A parent particle at 95 % of a 1 s life, moving along z at 2, dies in the next 0.1 s step.
    ParticleSystem& parent = Make("Parent");
    // A template for several parents. With 0.05 s left of 1 s, a step of 0.1 s is certain to end
    // its life.
    ParticleSystemParticle dying = {};
    dying.velocity = Vector3f(0.0f, 0.0f, 2.0f);
    dying.startSize = Vector3f(2.0f, 2.0f, 2.0f);
    dying.color = ColorRGBA32(200, 100, 50, 255);
    dying.randomSeed = 77;
    dying.startLifetime = 1.0f;
    dying.remainingLifetime = 0.05f;
    ParticleSystem& burst = Make("Burst30");
    SetBurst(burst, 0, 0.0f, 30.0f, 1, 0.01f);
    ParticleSystem& none = Make("NoBursts");
    ParticleSystem& lifetime = Make("InheritsLifetime");
    // The children leave along the parent's motion: the shape's own directions are tested apart.
    for (ParticleSystem* child : {&burst, &none, &lifetime})
        child->GetModules().shape.enabled = false;
    SetBurst(lifetime, 0, 0.0f, 2.0f, 1, 0.01f);
    {
        SCOPED_TRACE("each death fires every death sub-emitter once with its first burst; a system never emits into itself");
        parent.EmitParticle(dying);
        parent.EmitParticle(dying);
        // The third value selects what a child inherits: as checked below, 1 | 2 passes on colour
        // and size, 8 the lifetime and 0 nothing. The entry naming the parent itself is there to
        // show that it is counted among the four death entries yet never fires.
        ParticleSystemSubEmitterEntry entries[] = {{kParticleSystemSubEmitterBirth, &none, 0, nullptr},
            {kParticleSystemSubEmitterDeath, &burst, 1 | 2, nullptr}, {kParticleSystemSubEmitterDeath, &none, 0, nullptr},
            {kParticleSystemSubEmitterDeath, &parent, 0, nullptr}, {kParticleSystemSubEmitterDeath, &lifetime, 8, nullptr}};
        ParticleSystemUpdateContext context{&parent, 0.1f};
        context.SetSubEmitters(entries, 5);
        EXPECT_EQ(context.subEmitterCountByKind[kParticleSystemSubEmitterBirth], 1u);
        EXPECT_EQ(context.subEmitterCountByKind[kParticleSystemSubEmitterDeath], 4u);
        // Does what Steps does, written out because Steps builds a context of its own that has no
        // sub-emitters.
        parent.GetState().accumulatedDt += 0.1f;
        parent.UpdateTimeSteps(context, 0, 0.1f);
        EXPECT_EQ(parent.GetParticleCount(), 0);
        // Two deaths at 30 each. The lifetime child likewise gets 2 × 2 = 4, and the system
        // without bursts gets nothing, since a death emits bursts only.
        EXPECT_EQ(burst.GetParticleCount(), 60);
        EXPECT_EQ(none.GetParticleCount(), 0);
        EXPECT_EQ(lifetime.GetParticleCount(), 4);
        for (int32_t i = 0; i < burst.GetParticleCount(); ++i)
        {
            const ParticleSystemParticle child = burst.GetParticle(i);
            // Where the parent died, leaving along its motion at the child's start speed of 5.
            EXPECT_NEAR(child.position.z, 0.2f, 1e-5f) << i;
            EXPECT_NEAR(child.velocity.z, 5.0f, 1e-4f) << i;
            EXPECT_NEAR(child.velocity.x, 0.0f, 1e-5f) << i;
            // White start colour times the parent's; unit start size times the parent's.
            EXPECT_EQ(child.color.r, 200) << i;
            EXPECT_EQ(child.color.g, 100) << i;
            EXPECT_EQ(child.color.b, 50) << i;
            EXPECT_FLOAT_EQ(child.startSize.x, 2.0f) << i;
            EXPECT_FLOAT_EQ(child.startLifetime, 1.0f) << i;
        }
        // A death leaves nothing of the parent's life to inherit: the floor of 0.00001 s.
        for (int32_t i = 0; i < lifetime.GetParticleCount(); ++i)
        {
            EXPECT_NEAR(lifetime.GetParticle(i).startLifetime, 0.00001f, 1e-9f) << i;
            EXPECT_FLOAT_EQ(lifetime.GetParticle(i).startSize.x, 1.0f) << i;
        }
        // The values the children inherited were handed back.
        const InheritedProperties& after = burst.GetModules().initial.inheritedProperties;
        EXPECT_EQ(after.color, 0xFFFFFFFFu);
        EXPECT_EQ(after.size.x, 1.0f);
    }
    {
        SCOPED_TRACE("a birth counts the child's rate over the span and over the parent's motion");
        ParticleSystem& child = Make("BirthChild");
        child.GetModules().shape.enabled = false;
        child.SetRateOverTime(10.0f);
        child.GetModules().emission.rateOverDistance.Reset(kMinMaxCurveConstant, 2.0f);
        // A copy of the template turned to move along x with its whole life ahead, so here its
        // motion matters and not its death.
        ParticleSystemParticle moving = dying;
        moving.velocity = Vector3f(3.0f, 0.0f, 0.0f);
        moving.remainingLifetime = 1.0f;
        ParticleSystem& source = Make("BirthParent");
        source.EmitParticle(moving);
        ParticleSystemSubEmitterEntry entry = {kParticleSystemSubEmitterBirth, &child, 0, nullptr};
        ParticleSystemUpdateContext context{&source, 0.5f};
        context.SetSubEmitters(&entry, 1);
        ParticleSystemEmissionState emission;
        // The caller supplies the emission state, so it has to be seeded before use; the fixed
        // seed keeps the result repeatable.
        emission.Reset(5u);
        const ParticleSubEmitterTimes times = {0.0f, 0.5f, 0.25f, 3.4028235e38f};
        source.EmitSubEmitterFromParticle(context, kParticleSystemSubEmitterBirth, 0, 0, times, emission);
        // 10 a second over 0.5 s, and 2 a unit over 1.5 units.
        EXPECT_EQ(child.GetParticleCount(), 8);
        for (int32_t i = 0; i < child.GetParticleCount(); ++i)
            EXPECT_GT(child.GetParticle(i).velocity.x, 4.9f) << i;
    }
    {
        SCOPED_TRACE("an event's particles run fixed steps up to its age");
        ParticleSystem& child = Make("Aged");
        child.GetModules().shape.enabled = false;
        ParticleSystemEmitEvent event = {};
        event.position = Vector3f(1.0f, 2.0f, 3.0f);
        event.count = 4;
        // 0.1 s is run as steps of 0.02 s, so the particles travel about 5 × 0.1 = 0.5 along z.
        // The tolerances below allow for one step more or less, 0.1 units or 0.02 s.
        event.age = 0.1f;
        child.EmitFromParentEvent(nullptr, event);
        ASSERT_EQ(child.GetParticleCount(), 4);
        for (int32_t i = 0; i < 4; ++i)
        {
            // No motion to face along: the emitter's z at the start speed, 0.02 s steps outside play.
            const ParticleSystemParticle particle = child.GetParticle(i);
            EXPECT_NEAR(particle.position.z, 3.0f + 5.0f * 0.1f, 5.0f * 0.02f + 1e-4f) << i;
            EXPECT_FLOAT_EQ(particle.position.x, 1.0f) << i;
            EXPECT_NEAR(particle.remainingLifetime, 0.9f, 0.02f + 1e-4f) << i;
        }
        // Nothing for an empty event, nor for one at least as old as the start lifetime.
        event.count = 0;
        child.EmitFromParentEvent(nullptr, event);
        EXPECT_EQ(child.GetParticleCount(), 4);
        event.count = 4;
        // Equal to the start lifetime of 1 s: such particles would already be dead on arrival, so
        // none are made and the four from before remain.
        event.age = 1.0f;
        child.EmitFromParentEvent(nullptr, event);
        EXPECT_EQ(child.GetParticleCount(), 4);
    }
}
