/*
 * Gives new particles their starting state and begins each step for living ones. Spawn fills the
 * arrays from an index onward, SpawnProcedural rebuilds the particles of one recorded emission at
 * their present age, and SpawnFromEmitParams completes the records of an explicit emit where the
 * caller left fields unset. These three draw from the shared member random in groups of four, so
 * the order and number of draws decide what a given seed produces. Update adds gravity to the
 * velocities and clears the per-step sums, so modules that add to those sums must run after it.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

InitialModule::InitialModule(MemLabelId label)
    : startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label), startSizeZ(label), startRotationX(label),
      startRotationY(label), startRotation(label), gravityModifier(label)
{
    // Reset does not touch random, so the generator needs a first state here; ResetRandomSeed
    // later replaces it with one from the settings.
    SeedFourLanesFromZero(random);
    Reset();
}

void InitialModule::Reset()
{
    // Unlike the force and inherit-velocity modules, this one is on by default.
    enabled = true;
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
    startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
    startSpeed.Reset(kMinMaxCurveConstant, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveConstant, 1.0f);
    startSizeY.Reset(kMinMaxCurveConstant, 1.0f);
    startSizeZ.Reset(kMinMaxCurveConstant, 1.0f);
    startRotationX.Reset(kMinMaxCurveConstant, 0.0f);
    startRotationY.Reset(kMinMaxCurveConstant, 0.0f);
    startRotation.Reset(kMinMaxCurveConstant, 0.0f);
    // Back to the defaults as well, so that values taken over from a parent do not survive a
    // reset.
    inheritedProperties = InheritedProperties();
    inheritVelocity = 0.0f;
}

namespace
{
// The gravity warning goes out once per process; the cleanup lets a restarted engine warn again.
std::atomic<bool> s_GravityWarned{false};

void ResetGravityWarning(void*)
{
    s_GravityWarned.store(false);
}

// The registration is given this node by reference, so the node has static storage and is declared
// first: objects in one source file are constructed in order of definition.
InitCleanupRegistry::Node s_GravityWarningNode;
RegisterInitCleanup s_GravityWarningRegistration(s_GravityWarningNode, nullptr, &ResetGravityWarning, 0);

// Offsets that turn one particle seed into separate random factors, without a draw from random.
// Both spawn routes use the first for the direction of rotation. Update uses the second at each
// step, so a particle keeps the same gravity factor for life.
constexpr uint32_t kRotationDirectionOffset = 0xff2bb1a4u;
constexpr uint32_t kGravityModifierOffset = 0xe2b7c3c3u;

// A factor byte applied to a colour byte, rounded to nearest.
uint8_t ScaleByte(uint8_t c, uint8_t f)
{
    // Divides by 255 without a division. For 200 and 128, p is 25728, p >> 8 is 100, and (25728 +
    // 100) >> 8 gives 100, the rounded value of 100.39. 255 times 255 gives 255 again, so a full
    // factor leaves a colour unchanged.
    const uint32_t p = uint32_t(c) * uint32_t(f) + 128u;
    return uint8_t((p + (p >> 8)) >> 8);
}

// The direction of the simulation frame's axes for a world vector: the world-to-simulation
// rotation unless the system simulates in world space.
Vector3f IntoSimulationSpace(const ParticleSystemSettings& settings, const ParticleSystemState& state, const Vector3f& v)
{
    return settings.moveWithTransform == kSimulationSpaceWorld ? v : state.worldToLocal.MultiplyVector3(v);
}

// The start position and normalised direction a spawn frame gives (no direction for a zero axis).
void FrameOriginAndDirection(const Matrix4x4f& frame, Vector3f& origin, Vector3f& direction)
{
    // Column 3 of the frame holds the translation and column 2 its z axis.
    origin = Vector3f(frame.Get(0, 3), frame.Get(1, 3), frame.Get(2, 3));
    direction = Vector3f(frame.Get(0, 2), frame.Get(1, 2), frame.Get(2, 2));
    const float length2 = SqrMagnitude(direction);
    // The threshold keeps a collapsed axis from being divided by a length of zero, which would put
    // NaN into the velocity.
    direction = length2 > 1e-30f ? direction / std::sqrt(length2) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The two extra draws of a 3D size or rotation, when the module and the arrays have one.
void DrawPair(Random4& random, bool draw, Vector4f& first, Vector4f& second)
{
    // Nothing is drawn and both outputs stay as they were, so callers read them only under the
    // same flag. Skipping the draws also means that the flag shifts what later draws return.
    if (!draw)
        return;
    first = random.GetFloat();
    second = random.GetFloat();
}

// One colour draw for a group and the start colours it picks at the group's times.
void DrawStartColours(Random4& random, const MinMaxGradient& startColor, const float times[4], ColorRGBA32 colours[4])
{
    // The draw is made whatever the gradient's mode, so changing the mode does not shift the draws
    // that follow.
    const Vector4f draw = random.GetFloat();
    const float randoms[4] = {draw.x, draw.y, draw.z, draw.w};
    EvaluateMinMaxGradient4(startColor, times, randoms, colours);
}

// A new particle at the frame's origin heading along its direction, not yet moved by any module.
void PlaceAtFrame(ParticleSystemParticles& p, size_t i, const Vector3f& origin, const Vector3f& direction)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        p.position[axis][i] = origin[axis];
        // This is the unit direction, or zero for a zero axis; no start speed is multiplied in
        // here.
        p.velocity[axis][i] = direction[axis];
        p.animatedVelocity[axis][i] = 0.0f;
    }
}

// The optional motion arrays of a new particle: no spin, no noise, the emitter's velocity at birth
// and the plain speed.
void ClearMotionExtras(ParticleSystemParticles& p, size_t i, const Vector3f& emitterVelocity)
{
    // Without 3D rotation just the z axis is in use, so the loop starts at 2.
    if (p.usesRotationalSpeed)
        for (int axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            p.rotationalSpeed[axis][i] = 0.0f;
    if (p.usesEmitterVelocityAtBirth)
        for (int axis = 0; axis < 3; ++axis)
            p.emitterVelocityAtBirth[axis][i] = emitterVelocity[axis];
    if (p.usesNoiseSum)
        for (int axis = 0; axis < 3; ++axis)
            p.noiseSum[axis][i] = 0.0f;
    if (p.usesNoiseImpulse)
        for (int axis = 0; axis < 3; ++axis)
            p.noiseImpulse[axis][i] = 0.0f;
    // 1 is neutral for a factor, where the sums above start at 0.
    if (p.usesSpeedModifier)
        p.speedModifier[i] = 1.0f;
}

// The sub-emitter accumulators and custom data of a new particle start empty.
void ClearEmissionExtras(ParticleSystemParticles& p, size_t i)
{
    for (int a = 0; a < p.numEmitAccumulators; ++a)
        p.emitAccumulator[a][i] = 0.0f;
    for (int stream = 0; stream < 2; ++stream)
        if (p.usesCustomData[stream])
            for (int k = 0; k < 4; ++k)
                p.customData[stream][k][i] = 0.0f;
}
}

// Works from first to the end of the arrays in groups of four, each lane l using times[l]. A group
// writes four entries even when fewer are left, so the arrays need room up to a whole group. The
// draws go seeds, lifetime, size, the size pair, rotation, the rotation pair, colour; another
// order would give different particles from the same seed.
void InitialModule::Spawn(ParticleSystemParticles& p, const Matrix4x4f& frame, size_t first, const float times[4])
{
    Vector3f origin, direction;
    FrameOriginAndDirection(frame, origin, direction);
    const InheritedProperties& inherited = inheritedProperties;
    // The packed inherited colour is split from the low byte up into r, g, b and a. 0x80FFFFFF
    // gives 255, 255, 255 and 128: the colour stays and the alpha is about halved.
    const uint8_t factors[4] = {uint8_t(inherited.color), uint8_t(inherited.color >> 8), uint8_t(inherited.color >> 16), uint8_t(inherited.color >> 24)};
    const size_t count = p.array_size();
    for (size_t g = first; g < count; g += 4)
    {
        uint32_t seeds[4];
        random.Get(seeds);
        float d[4];
        // Taken from the seed and not from random, so it costs no draw.
        for (int l = 0; l < 4; ++l)
            d[l] = Random01FromSeed(seeds[l], kRotationDirectionOffset);
        const Vector4f lifetimeDraw = random.GetFloat();
        const Vector4f sizeDraw = random.GetFloat();
        Vector4f sizeYDraw, sizeZDraw;
        // Both the arrays and the module must be 3D before the extra draws are made.
        const bool drawSizes = p.uses3DSize && size3D;
        DrawPair(random, drawSizes, sizeYDraw, sizeZDraw);
        const Vector4f rotationDraw = random.GetFloat();
        Vector4f rotationXDraw, rotationYDraw;
        const bool drawRotations = p.uses3DRotation && rotation3D;
        DrawPair(random, drawRotations, rotationXDraw, rotationYDraw);
        ColorRGBA32 colours[4];
        DrawStartColours(random, startColor, times, colours);
        for (int l = 0; l < 4; ++l)
        {
            const size_t i = g + size_t(l);
            const float t = times[l];
            PlaceAtFrame(p, i, origin, direction);
            p.randomSeed[i] = seeds[l];
            p.agePercent[i] = 0.0f;
            const float lifetime = startLifetime.Evaluate(t, lifetimeDraw[l]);
            // The floor keeps the division finite for a lifetime of zero or below. A lifetime of 5
            // at scale 1 is stored as 0.2.
            p.invStartLifetime[i] = 1.0f / std::max(0.00001f, inherited.lifetimeScale * lifetime);
            const float v = std::max(0.0f, startSize.Evaluate(t, sizeDraw[l]));
            // One size serves the three axes, each with its inherited factor: v = 2 with inherited
            // (1, 2, 1) gives 2, 4, 2. A negative curve value has been raised to 0 before this.
            float sizes[3] = {inherited.size.x * v, inherited.size.y * v, inherited.size.z * v};
            if (drawSizes)
            {
                sizes[1] = inherited.size.y * std::max(0.0f, startSizeY.Evaluate(t, sizeYDraw[l]));
                sizes[2] = inherited.size.z * std::max(0.0f, startSizeZ.Evaluate(t, sizeZDraw[l]));
            }
            const int sizeAxes = p.uses3DSize ? 3 : 1;
            for (int axis = 0; axis < sizeAxes; ++axis)
            {
                if (p.usesSize)
                    p.size[axis][i] = sizes[axis];
                // startSize is written in any case, while size exists only when the arrays carry
                // it; both begin equal.
                p.startSize[axis][i] = sizes[axis];
            }
            // randomizeRotationDirection is the share of particles that turn the other way: at
            // 0.25 a d of 0.1 gives -1 and a d of 0.6 gives 1. One sign serves all the axes of a
            // particle and covers the inherited rotation too.
            const float sign = d[l] > randomizeRotationDirection ? 1.0f : -1.0f;
            p.rotation[2][i] = sign * (inherited.rotation.z + startRotation.Evaluate(t, rotationDraw[l]));
            if (p.uses3DRotation)
            {
                // With 3D arrays but no 3D rotation in the module, x and y are still written, as
                // 0, so that no old values remain in them.
                p.rotation[0][i] = drawRotations ? sign * (inherited.rotation.x + startRotationX.Evaluate(t, rotationXDraw[l])) : 0.0f;
                p.rotation[1][i] = drawRotations ? sign * (inherited.rotation.y + startRotationY.Evaluate(t, rotationYDraw[l])) : 0.0f;
            }
            ClearMotionExtras(p, i, Vector3f(0.0f, 0.0f, 0.0f));
            ColorRGBA32 c = colours[l];
            c = ColorRGBA32(ScaleByte(c.r, factors[0]), ScaleByte(c.g, factors[1]), ScaleByte(c.b, factors[2]), ScaleByte(c.a, factors[3]));
            p.color[i] = c;
            if (p.usesAxisOfRotation)
                for (int axis = 0; axis < 3; ++axis)
                    p.axisOfRotation[axis][i] = inherited.axisOfRotation[axis];
            ClearEmissionExtras(p, i);
            if (p.usesParentRandomSeed)
                p.parentRandomSeed[i] = inherited.parentRandomSeed;
        }
    }
}

// Appends at count and moves it on by the particles of the groups that are kept, so successive
// records can fill the same arrays. The whole record is evaluated at its own emission time, and
// inheritedProperties plays no part. Whatever advances particles from birth to their present age
// comes later: position and velocity are written as at birth.
void InitialModule::SpawnProcedural(const ParticleSystemSettings& settings, ParticleSystemParticles& p, const Matrix4x4f& frame,
    const Vector3f& emitterVelocity, const ParticleSystemEmitReplay& record, size_t& count)
{
    const float t = record.time / settings.lengthInSec;
    const float times[4] = {t, t, t, t};
    Vector3f origin, direction;
    FrameOriginAndDirection(frame, origin, direction);
    const bool drawSizes = p.uses3DSize && size3D;
    const bool drawRotations = p.uses3DRotation && rotation3D;
    // A negative record count becomes 0 before the conversion to an unsigned type, where it would
    // turn into a huge number.
    const size_t total = record.count > 0 ? size_t(record.count) : 0;
    for (size_t g = 0; g < total; g += 4)
    {
        // The lifetime is drawn ahead of the seeds, unlike in Spawn, because it alone decides
        // whether the group is kept.
        const Vector4f lifetimeDraw = random.GetFloat();
        float lifetimes[4], remaining[4];
        bool alive = false;
        for (int l = 0; l < 4; ++l)
        {
            const uint64_t k = g + size_t(l);
            // The first countOverTime particles are spread out in time, the rest share the
            // record's age. With age 0.5, spacing 0.1 and offset 0.2, particle 3 has an age of 0.5
            // + 0.1 × 3.2 = 0.82.
            const float age = record.age + (k < record.countOverTime ? record.spacing * (record.offset + float(k)) : 0.0f);
            lifetimes[l] = std::max(0.000001f, startLifetime.Evaluate(t, lifetimeDraw[l]));
            remaining[l] = lifetimes[l] - age;
            alive = alive || remaining[l] > 0.0f;
        }
        // A group all dead by now costs its lifetime draw and nothing else.
        if (!alive)
            continue;
        const size_t first = count;
        // A record of 6 adds 4 and then 2. The last group still writes four entries, and the two
        // spare ones lie at or beyond count, where the next record's first group overwrites them.
        count += std::min<size_t>(4, total - g);
        uint32_t seeds[4];
        random.Get(seeds);
        const Vector4f sizeDraw = random.GetFloat();
        Vector4f sizeYDraw, sizeZDraw;
        DrawPair(random, drawSizes, sizeYDraw, sizeZDraw);
        const Vector4f rotationDraw = random.GetFloat();
        Vector4f rotationXDraw, rotationYDraw;
        DrawPair(random, drawRotations, rotationXDraw, rotationYDraw);
        ColorRGBA32 colours[4];
        DrawStartColours(random, startColor, times, colours);
        for (int l = 0; l < 4; ++l)
        {
            const size_t i = first + size_t(l);
            PlaceAtFrame(p, i, origin, direction);
            p.randomSeed[i] = seeds[l];
            p.invStartLifetime[i] = 1.0f / lifetimes[l];
            // A lifetime of 5 with 2 left gives (1 - 0.4) × 100 = 60. A dead lane in a group that
            // still has a living one is written too and gets 100 or more, for example 120 with -1
            // left.
            p.agePercent[i] = (1.0f - remaining[l] * (1.0f / lifetimes[l])) * 100.0f;
            const float v = std::max(0.0f, startSize.Evaluate(t, sizeDraw[l]));
            float sizes[3] = {v, v, v};
            if (drawSizes)
            {
                sizes[1] = std::max(0.0f, startSizeY.Evaluate(t, sizeYDraw[l]));
                sizes[2] = std::max(0.0f, startSizeZ.Evaluate(t, sizeZDraw[l]));
            }
            for (int axis = 0; axis < (p.uses3DSize ? 3 : 1); ++axis)
            {
                if (p.usesSize)
                    p.size[axis][i] = sizes[axis];
                p.startSize[axis][i] = sizes[axis];
            }
            // Same offset and same test as in Spawn, so a given seed turns the same way by either
            // route.
            const float sign = Random01FromSeed(seeds[l], kRotationDirectionOffset) > randomizeRotationDirection ? 1.0f : -1.0f;
            p.rotation[2][i] = sign * startRotation.Evaluate(t, rotationDraw[l]);
            if (p.uses3DRotation)
            {
                p.rotation[0][i] = drawRotations ? sign * startRotationX.Evaluate(t, rotationXDraw[l]) : 0.0f;
                p.rotation[1][i] = drawRotations ? sign * startRotationY.Evaluate(t, rotationYDraw[l]) : 0.0f;
            }
            ClearMotionExtras(p, i, emitterVelocity);
            p.color[i] = colours[l];
            if (p.usesAxisOfRotation)
                for (int axis = 0; axis < 3; ++axis)
                    p.axisOfRotation[axis][i] = axis == 2 ? 1.0f : 0.0f;
            ClearEmissionExtras(p, i);
            // The spare lanes of a last group can lie past the end of the bits, hence the test on
            // i.
            if (p.usesLightBits && i < p.lightBits.size())
                p.lightBits.Set(uint32_t(i), false);
        }
    }
}

// stepTimes holds one step per lane, with lanes counted from first. The gravity part has two
// paths: one factor per particle when the modifier is random between two values, otherwise one
// pull per lane for the whole range.
void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p, size_t first,
    size_t end, const float stepTimes[4], bool rotationModulesActive) const
{
    const float t = state.cycleTime / settings.lengthInSec;
    const Vector3f g = GetGravity();
    const int mode = gravityModifier.minMaxState;
    if (mode == kMinMaxCurveTwoCurves || mode == kMinMaxCurveTwoConstants)
    {
        for (size_t i = first; i < end; ++i)
        {
            // The lane is the position within the range modulo 4: the particle at first + 6 takes
            // stepTimes[2].
            const Vector3f step = IntoSimulationSpace(settings, state, g * stepTimes[(i - first) & 3]);
            // The factor is rebuilt from the stored seed, so it does not flicker between steps.
            const float m = gravityModifier.Evaluate(t, Random01FromSeed(p.randomSeed[i], kGravityModifierOffset));
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] += step[axis] * m;
        }
    }
    else if (SqrMagnitude(g) > 1e-8f)
    {
        // One pull per lane of a group, the same for every group (ParticleStep measures this loop).
        const float m = gravityModifier.Evaluate(t, 0.0f);
        Vector3f lanes[4];
        // Gravity of -9.81 with a modifier of 1 and a step of 0.02 changes the velocity by
        // -0.1962. Turning the four vectors here saves a matrix product per particle.
        for (int l = 0; l < 4; ++l)
            lanes[l] = IntoSimulationSpace(settings, state, g * m * stepTimes[l]);
        for (int axis = 0; axis < 3; ++axis)
        {
            float* velocity = p.velocity[axis].data();
            const float pull[4] = {lanes[0][axis], lanes[1][axis], lanes[2][axis], lanes[3][axis]};
            // With equal pulls the lane no longer matters, so one value serves the range.
            if (pull[0] == pull[1] && pull[0] == pull[2] && pull[0] == pull[3])
            {
                const float same = pull[0];
                const Float4Ops::Type same4 = Float4Ops::Splat(same);
                // The end of the last full group: first = 2 and end = 13 give 2 + 8 = 10, and the
                // scalar loop below handles 10 to 12.
                const size_t whole = first + (end - first) / 4 * 4;
                for (size_t i = first; i < whole; i += 4)
                    Float4Ops::Store(velocity + i, Float4Ops::Add(Float4Ops::Load(velocity + i), same4));
                for (size_t i = whole; i < end; ++i)
                    velocity[i] += same;
            }
            else
                for (size_t i = first; i < end; ++i)
                    velocity[i] += pull[(i - first) & 3];
        }
    }
    // animatedVelocity is rebuilt at each step; without this clearing, the shares added by the
    // modules would pile up from step to step.
    for (int axis = 0; axis < 3; ++axis)
        std::fill(p.animatedVelocity[axis].data() + first, p.animatedVelocity[axis].data() + end, 0.0f);
    // Left as it is when no rotation module is active, since nothing would then write the speeds
    // anew and particles would lose the ones they hold.
    if (p.usesRotationalSpeed && rotationModulesActive)
        for (int axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            std::fill(p.rotationalSpeed[axis].data() + first, p.rotationalSpeed[axis].data() + end, 0.0f);
}

Vector3f InitialModule::GetGravity() const
{
    // This test comes first, so a system without gravity neither asks the physics module nor posts
    // the warning.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    // exchange returns the old value and sets the flag in one step, so of several threads arriving
    // together just one posts the entry.
    if (!s_GravityWarned.exchange(true))
    {
        LogEntry entry;
        entry.message = "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.";
        entry.mode = kScriptingWarning;
        entry.line = 59;
        PostLogEntry(entry);
    }
    return Vector3f(0.0f, -9.81f, 0.0f);
}

// Fills in the fields of the records that params does not mark as set. p is only asked which 3D
// arrays exist; it is not written. A field that is set makes no draws, so the set of given fields
// changes what the later ones receive.
void InitialModule::SpawnFromEmitParams(const ParticleSystemSettings& settings, const ParticleSystemState& state, const ParticleSystemParticles& p,
    const Matrix4x4f& frame, const ParticleSystemEmitParams& params, ParticleSystemParticle* records, size_t count)
{
    const float t = state.cycleTime / settings.lengthInSec;
    const float times[4] = {t, t, t, t};
    const Vector3f origin(frame.Get(0, 3), frame.Get(1, 3), frame.Get(2, 3));
    // The z axis is used with its own length here, unlike in FrameOriginAndDirection, so a scaled
    // frame scales the default velocity.
    const Vector3f direction(frame.Get(0, 2), frame.Get(1, 2), frame.Get(2, 2));
    // Each pass draws for whole groups of four, from the first record.
    const auto forGroups = [count](const auto& body) {
        // Five records make two groups: the second body gets n = 1 but still draws four values,
        // and three of them go unused.
        for (size_t g = 0; g < count; g += 4)
            body(g, count - g < 4 ? count - g : size_t(4));
    };
    if (!params.positionSet)
        for (size_t i = 0; i < count; ++i)
            records[i].position = origin;
    if (!params.velocitySet)
        for (size_t i = 0; i < count; ++i)
            records[i].velocity = direction;
    // Without a shape that gives one, an axis not given is the particle's z.
    if (!params.axisOfRotationSet)
        for (size_t i = 0; i < count; ++i)
            records[i].axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    if (!params.rotationSet)
        forGroups([&](size_t g, size_t n) {
            Vector4f x(0.0f, 0.0f, 0.0f, 0.0f), y(0.0f, 0.0f, 0.0f, 0.0f);
            if (p.uses3DRotation)
            {
                // x and y are drawn before z, and only for 3D arrays, so a 2D system uses one draw
                // per group here.
                x = random.GetFloat();
                y = random.GetFloat();
            }
            const Vector4f z = random.GetFloat();
            for (size_t l = 0; l < n; ++l)
                records[g + l].rotation = p.uses3DRotation
                    ? Vector3f(startRotationX.Evaluate(t, x[int(l)]), startRotationY.Evaluate(t, y[int(l)]), startRotation.Evaluate(t, z[int(l)]))
                    : Vector3f(0.0f, 0.0f, startRotation.Evaluate(t, z[int(l)]));
        });
    if (!params.rotationalSpeedSet)
        for (size_t i = 0; i < count; ++i)
            records[i].rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f);
    if (!params.startSizeSet)
        forGroups([&](size_t g, size_t n) {
            const Vector4f x = random.GetFloat();
            // Starting y and z from x gives them defined values when there are no 3D sizes to
            // draw.
            Vector4f y = x, z = x;
            if (p.uses3DSize)
            {
                y = random.GetFloat();
                z = random.GetFloat();
            }
            for (size_t l = 0; l < n; ++l)
            {
                const int k = int(l);
                const float sx = std::max(0.0f, startSize.Evaluate(t, x[k]));
                records[g + l].startSize = p.uses3DSize
                    ? Vector3f(sx, std::max(0.0f, startSizeY.Evaluate(t, y[k])), std::max(0.0f, startSizeZ.Evaluate(t, z[k])))
                    : Vector3f(sx, sx, sx);
            }
        });
    if (!params.startColorSet)
        forGroups([&](size_t g, size_t n) {
            const Vector4f draw = random.GetFloat();
            const float randoms[4] = {draw.x, draw.y, draw.z, draw.w};
            ColorRGBA32 colours[4];
            EvaluateMinMaxGradient4(startColor, times, randoms, colours);
            for (size_t l = 0; l < n; ++l)
                records[g + l].color = colours[l];
        });
    if (!params.randomSeedSet)
        forGroups([&](size_t g, size_t n) {
            // Seeds are drawn after rotation, size and colour, the reverse of Spawn, so the two do
            // not yield the same particles from the same generator state.
            uint32_t seeds[4];
            random.Get(seeds);
            for (size_t l = 0; l < n; ++l)
                records[g + l].randomSeed = seeds[l];
        });
    // A given lifetime is taken as it stands and copied, so the particle starts with its whole
    // life ahead.
    if (params.startLifetimeSet)
    {
        for (size_t i = 0; i < count; ++i)
            records[i].remainingLifetime = records[i].startLifetime;
    }
    else
        forGroups([&](size_t g, size_t n) {
            const Vector4f draw = random.GetFloat();
            for (size_t l = 0; l < n; ++l)
            {
                // The floor keeps a drawn lifetime above zero, so its inverse stays finite.
                const float lifetime = std::max(0.00001f, startLifetime.Evaluate(t, draw[int(l)]));
                records[g + l].startLifetime = lifetime;
                records[g + l].remainingLifetime = lifetime;
            }
        });
}

// Starting again from the same seed repeats the sequence, provided that the spawns that follow
// make the same draws in the same order.
void InitialModule::ResetRandomSeed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
}
