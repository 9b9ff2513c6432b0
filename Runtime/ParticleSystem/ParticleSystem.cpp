#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI ParticleSystem::s_TypeRecord;

namespace
{
// Every system that exists, for the frame step; made and dropped with the engine.
dynamic_array<ParticleSystem*>* s_Systems = nullptr;

void StepSystems()
{
    TimeManager* time = GetTimeManagerPtr();
    ParticleSystem::StepAll(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void CreateSystemList(void*)
{
    s_Systems = ZELKO_NEW(dynamic_array<ParticleSystem*>, kMemManager)(kMemManager);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateParticleSystemEndUpdateAll, &StepSystems);
}

void DestroySystemList(void*)
{
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateParticleSystemEndUpdateAll, nullptr);
    ZELKO_DELETE(s_Systems, kMemManager);
    s_Systems = nullptr;
}

InitCleanupRegistry::Node s_Node;
RegisterInitCleanup s_Registration(s_Node, &CreateSystemList, &DestroySystemList, 0);

template<class Action>
void ForSystems(Transform& transform, bool withChildren, const Action& action)
{
    if (GameObject* owner = transform.GetGameObjectPtr())
        if (ParticleSystem* system = owner->QueryComponent<ParticleSystem>())
            action(*system);
    if (!withChildren)
        return;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        ForSystems(transform.GetChild(i), true, action);
}

// A direction on the unit sphere from two draws in [0, 1).
Vector3f DirectionOf(float u, float v)
{
    const float z = 2.0f * u - 1.0f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float angle = 6.2831853f * v;
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}

float UnitOf(uint32_t bits)
{
    return float(bits >> 8) * (1.0f / 16777216.0f);
}

// The start colour at the system's time 0; draws a random factor only for the modes that use one,
// so that one-colour systems keep their random sequence.
template<class Draw>
ColorRGBA32 StartColorOf(const MinMaxGradient& colour, const Draw& draw)
{
    const bool random = colour.minMaxState != kMinMaxGradientColor && colour.minMaxState != kMinMaxGradientGradient;
    const float r = random ? draw() : 0.0f;
    const float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float randoms[4] = {r, r, r, r};
    ColorRGBA32 colours[4];
    EvaluateMinMaxGradient4(colour, times, randoms, colours);
    return colours[0];
}
}

ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode), m_Settings(label), m_Modules(label), m_Particles(label)
{
}

ParticleSystem::~ParticleSystem()
{
    Unlist();
}

// The batch deleter runs destructors on a thread of its own: the system leaves the frame step's
// list here, on the main thread while the object is unregistered, so the step never reaches a
// system whose memory that thread frees.
void ParticleSystem::CleanupBeforeDestroy()
{
    Unlist();
    Zelko::Component::CleanupBeforeDestroy();
}

void ParticleSystem::Unlist()
{
    if (s_Systems == nullptr || !m_Listed)
        return;
    m_Listed = false;
    auto found = std::find(s_Systems->begin(), s_Systems->end(), this);
    if (found != s_Systems->end())
        s_Systems->erase(found);
}

void ParticleSystem::OnAfterLoad(AwakeFromLoadMode mode)
{
    Validate();
    // Loaded or made from code, always on the main thread: from now on the frame step sees it.
    if (s_Systems != nullptr && !m_Listed)
    {
        s_Systems->push_back(this);
        m_Listed = true;
    }
    Zelko::Component::OnAfterLoad(mode);
}

void ParticleSystem::CheckConsistency()
{
    Zelko::Component::CheckConsistency();
    m_Settings.CheckConsistency();
}

void ParticleSystem::Validate()
{
    InitialModule& initial = m_Modules.initial;
    SetStartLifetime(initial.startLifetime.scalar);
    SetRateOverTime(m_Modules.emission.rateOverTime.scalar);
    if (!std::isfinite(initial.startSpeed.scalar))
        initial.startSpeed.scalar = 0.0f;
    if (!std::isfinite(initial.startSize.scalar))
        initial.startSize.scalar = 0.0f;
    initial.startSpeed.ClampScalarsSigned();
    initial.startSize.ClampScalars();
    SetBurstCount(GetBurstCount());
    SetMaxParticles(initial.maxNumParticles);
}

void ParticleSystem::Play()
{
    ++m_PlayCount;
    m_AwakeDone = true;
    if (m_Playing)
        return;
    m_Playing = true;
    m_EmitDue = 0.0f;
    Emit(GetBurstCount());
}

void ParticleSystem::Stop(int32_t stopBehavior)
{
    m_Playing = false;
    m_AwakeDone = true;
    m_LastStopBehavior = stopBehavior;
    ++m_StopCount;
    if (stopBehavior == kStopEmittingAndClear)
        ClearParticles();
}

void ParticleSystem::PlayWithChildren(Transform& transform, bool withChildren)
{
    ForSystems(transform, withChildren, [](ParticleSystem& system) { system.Play(); });
}

void ParticleSystem::StopWithChildren(Transform& transform, bool withChildren, int32_t stopBehavior)
{
    ForSystems(transform, withChildren, [stopBehavior](ParticleSystem& system) { system.Stop(stopBehavior); });
}

uint32_t ParticleSystem::NextRandom()
{
    // xorshift32: the same sequence for every run of a scene.
    uint32_t x = m_RandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_RandomState = x;
    return x;
}

ParticleSystemParticle ParticleSystem::MakeParticle()
{
    ParticleSystemParticle particle = {};
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    particle.position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    particle.randomSeed = NextRandom();
    const Vector3f direction = DirectionOf(UnitOf(NextRandom()), UnitOf(NextRandom()));
    const InitialModule& initial = m_Modules.initial;
    particle.velocity = direction * initial.startSpeed.scalar;
    const float size = initial.startSize.scalar;
    particle.startSize = Vector3f(size, size, size);
    particle.startColor = StartColorOf(initial.startColor, [this] { return UnitOf(NextRandom()); });
    particle.remainingLifetime = initial.startLifetime.scalar;
    particle.startLifetime = initial.startLifetime.scalar;
    return particle;
}

size_t ParticleSystem::ReserveForEmission(ParticleSystemParticles& particles, int32_t maxNumParticles, size_t& requested, size_t& firstNew)
{
    const uint64_t n = particles.array_size();
    // The limit is signed data compared unsigned; sums in 64 bits so that no count wraps.
    const uint64_t limit = uint32_t(maxNumParticles);
    if (n >= limit)
    {
        requested = 0;
        firstNew = n;
        return n;
    }
    const uint64_t end = n + uint64_t(requested) < limit ? n + uint64_t(requested) : limit;
    const uint64_t k = end - n;
    const uint64_t sized = (n + 3) / 4 * 4 + (k + 3) / 4 * 4;
    particles.Reserve(size_t((sized + 31) / 32 * 32));
    particles.Resize(size_t(sized));
    requested = size_t(k);
    firstNew = size_t(n);
    return size_t((n + 3) / 4 * 4);
}

void ParticleSystem::CompactParticles(ParticleSystemParticles& particles, size_t spawnStart, size_t firstNew, size_t added)
{
    // The new block's last particles fill the gap before it, so the block ends up rotated.
    const size_t gap = spawnStart - firstNew;
    for (size_t i = 0; i < gap && i < added; ++i)
        particles.CopyParticle(firstNew + i, spawnStart + added - 1 - i);
    particles.Resize(firstNew + added);
}

void ParticleSystem::KillParticle(ParticleSystemParticles& particles, size_t index, size_t& count)
{
    particles.CopyParticle(index, count - 1);
    --count;
}

void ParticleSystem::EnsureParticleArrays()
{
    ParticleSystemParticles& p = m_Particles;
    const ParticleSystemModuleSet& m = m_Modules;
    // A particle record carries a rotation, an angular velocity and a start size of three axes,
    // whatever the main module says.
    p.SetUses3DRotation();
    p.SetUsesRotationalSpeed();
    p.SetUses3DSize();
    if (m.inheritVelocity.enabled && m.inheritVelocity.m_Mode == 0 &&
        (m.inheritVelocity.m_Curve.minMaxState == kMinMaxCurveCurve || m.inheritVelocity.m_Curve.minMaxState == kMinMaxCurveTwoCurves))
        p.SetUsesEmitterVelocityAtBirth();
    const MinMaxCurve& speedModifier = m.velocity.speedModifier;
    if (m.velocity.enabled && (speedModifier.minMaxState != kMinMaxCurveConstant || speedModifier.scalar != 1.0f))
        p.SetUsesSpeedModifier();
    if (m.trail.enabled && m.trail.mode == 0)
        p.SetUsesTrailData();
    else
        p.usesTrailData = false;  // the storage stays
    if (m.lights.enabled)
        p.SetUsesLightBits();
    if (m.trail.enabled && m.trail.splitSubEmitterRibbons)
        p.SetUsesParentRandomSeed();
}

void ParticleSystem::ClearParticles()
{
    m_Particles.Resize(0);
    for (auto& list : m_Particles.triggerEventLists)
        list.clear();
    m_Particles.triggerInsideBits.ClearAll();
}

void ParticleSystem::EnsureAxisOfRotation()
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
}

void ParticleSystem::WriteParticle(size_t i, const ParticleSystemParticle& particle)
{
    ParticleSystemParticles& p = m_Particles;
    const Vector3f* vectors[4] = {&particle.position, &particle.velocity, &particle.rotation, &particle.angularVelocity};
    ParticleFloatArray* arrays[4] = {p.position, p.velocity, p.rotation, p.rotationalSpeed};
    for (int v = 0; v < 4; ++v)
    {
        arrays[v][0][i] = vectors[v]->x;
        arrays[v][1][i] = vectors[v]->y;
        arrays[v][2][i] = vectors[v]->z;
    }
    for (int axis = 0; axis < 3; ++axis)
        p.animatedVelocity[axis][i] = 0.0f;
    p.startSize[0][i] = particle.startSize.x;
    p.startSize[1][i] = particle.startSize.y;
    p.startSize[2][i] = particle.startSize.z;
    p.color[i] = particle.startColor;
    p.randomSeed[i] = particle.randomSeed;
    // The optional groups start from their defaults (the new slots hold zeros).
    if (p.usesSpeedModifier)
        p.speedModifier[i] = 1.0f;
    if (p.usesAxisOfRotation)
        p.axisOfRotation[1][i] = 1.0f;
    // Age as a share of the lifetime: what is left of a given lifetime is already spent.
    p.invStartLifetime[i] = 1.0f / particle.startLifetime;
    // A particle without a positive lifetime is done at the next step.
    p.agePercent[i] = particle.startLifetime > 0.0f ? (1.0f - particle.remainingLifetime / particle.startLifetime) * 100.0f : 100.0f;
}

ParticleSystemParticle ParticleSystem::GetParticle(int32_t index) const
{
    const ParticleSystemParticles& p = m_Particles;
    const size_t i = size_t(index);
    ParticleSystemParticle particle;
    particle.position = Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
    particle.velocity = Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
    particle.rotation = Vector3f(p.rotation[0][i], p.rotation[1][i], p.rotation[2][i]);
    particle.angularVelocity = Vector3f(p.rotationalSpeed[0][i], p.rotationalSpeed[1][i], p.rotationalSpeed[2][i]);
    particle.startSize = Vector3f(p.startSize[0][i], p.startSize[1][i], p.startSize[2][i]);
    particle.startColor = p.color[i];
    particle.randomSeed = p.randomSeed[i];
    particle.startLifetime = 1.0f / p.invStartLifetime[i];
    particle.remainingLifetime = (1.0f - p.agePercent[i] * 0.01f) * particle.startLifetime;
    return particle;
}

template<class Make>
void ParticleSystem::AddParticles(int32_t count, const Make& make)
{
    if (count < 1)
        return;
    EnsureParticleArrays();
    size_t added = size_t(count);
    size_t firstNew = 0;
    const size_t spawnStart = ReserveForEmission(m_Particles, m_Modules.initial.maxNumParticles, added, firstNew);
    for (size_t i = 0; i < added; ++i)
        WriteParticle(spawnStart + i, make());
    CompactParticles(m_Particles, spawnStart, firstNew, added);
}

void ParticleSystem::Emit(int32_t count)
{
    AddParticles(count, [this] { return MakeParticle(); });
}

void ParticleSystem::EmitParticle(const ParticleSystemParticle& particle)
{
    AddParticles(1, [&particle] { return particle; });
}

void ParticleSystem::EmitWithParams(const ParticleSystemEmitParams& params, int32_t count)
{
    const ParticleSystemParticle& given = params.particle;
    AddParticles(count, [this, &params, &given] {
        ParticleSystemParticle particle = MakeParticle();
        if (params.positionSet)
            particle.position = given.position;
        if (params.velocitySet)
            particle.velocity = given.velocity;
        if (params.rotationSet)
            particle.rotation = given.rotation;
        if (params.angularVelocitySet)
            particle.angularVelocity = given.angularVelocity;
        if (params.startSizeSet)
            particle.startSize = given.startSize;
        if (params.startColorSet)
            particle.startColor = given.startColor;
        if (params.randomSeedSet)
            particle.randomSeed = given.randomSeed;
        if (params.startLifetimeSet)
        {
            particle.startLifetime = given.startLifetime;
            particle.remainingLifetime = given.startLifetime;
        }
        return particle;
    });
}

void ParticleSystem::Step(float deltaTime)
{
    if (!(deltaTime > 0.0f))
        return;
    ParticleSystemParticles& p = m_Particles;
    size_t count = p.array_size();
    // From the last particle down, so that the one a death moves in was already stepped.
    for (size_t n = count; n-- > 0;)
    {
        p.agePercent[n] += deltaTime * p.invStartLifetime[n] * 100.0f;
        // A particle is done once its age reaches its lifetime (a lifetime of 0 at once).
        if (!(p.agePercent[n] < 100.0f) || !(p.invStartLifetime[n] > 0.0f))
        {
            KillParticle(p, n, count);
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis][n] += p.velocity[axis][n] * deltaTime;
            p.rotation[axis][n] += p.rotationalSpeed[axis][n] * deltaTime;
        }
    }
    p.Resize(count);
    if (!m_Playing)
        return;
    m_EmitDue += m_Modules.emission.rateOverTime.scalar * deltaTime;
    const int32_t due = int32_t(std::floor(m_EmitDue));
    m_EmitDue -= float(due);
    Emit(due);
}

void ParticleSystem::StepAll(float deltaTime)
{
    if (s_Systems == nullptr)
        return;
    // A step makes and destroys no system, so the list stays as it is during the loop.
    for (ParticleSystem* system : *s_Systems)
    {
        if (!system->IsActive())
            continue;
        if (!system->m_AwakeDone)
        {
            system->m_AwakeDone = true;
            if (system->m_Settings.playOnAwake)
                system->Play();
        }
        system->Step(deltaTime);
    }
}

void ParticleSystem::SetStartSpeedMultiplier(float value)
{
    SetStartScalar(m_Modules.initial.startSpeed, value, &MinMaxCurve::ClampScalarsSigned);
}

void ParticleSystem::SetStartSizeMultiplier(float value)
{
    SetStartScalar(m_Modules.initial.startSize, value, &MinMaxCurve::ClampScalars);
}

void ParticleSystem::SetStartScalar(MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)())
{
    // A non-finite value is refused: the previous one stays.
    if (std::isfinite(value))
        ParticlePropertySetters::SetCurveScalar(*this, curve, value, clamp);
}

void ParticleSystem::SetStartLifetime(float value)
{
    // A lifetime is never negative; NaN counts as none.
    m_Modules.initial.startLifetime.scalar = value > 0.0f ? std::min(value, 100000.0f) : 0.0f;
}

void ParticleSystem::SetRateOverTime(float value)
{
    m_Modules.emission.rateOverTime.scalar = value > 0.0f ? std::min(value, 100000.0f) : 0.0f;
}

int32_t ParticleSystem::GetBurstCount() const
{
    const EmissionModule& emission = m_Modules.emission;
    return emission.m_BurstCount > 0 ? int32_t(emission.m_Bursts[0].countCurve.scalar) : 0;
}

void ParticleSystem::SetBurstCount(int32_t value)
{
    EmissionModule& emission = m_Modules.emission;
    const int32_t count = value < 0 ? 0 : value;
    emission.m_BurstCount = count > 0 ? 1 : 0;
    emission.m_Bursts[0].countCurve.Reset(kMinMaxCurveConstant, float(count));
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.playOnAwake, "m_PlayOnAwake");
    transfer.Align();
    InitialModule& initial = m_Modules.initial;
    transfer.Transfer(initial.startLifetime.scalar, "m_StartLifetime");
    transfer.Transfer(initial.startSpeed.scalar, "m_StartSpeed");
    transfer.Transfer(initial.startSize.scalar, "m_StartSize");
    transfer.Transfer(initial.startColor.maxColor, "m_StartColor");
    transfer.Transfer(m_Modules.emission.rateOverTime.scalar, "m_RateOverTime");
    int32_t burstCount = GetBurstCount();
    transfer.Transfer(burstCount, "m_BurstCount");
    if constexpr (TransferFunction::kIsReading)
        SetBurstCount(burstCount);
    transfer.Transfer(initial.maxNumParticles, "m_MaxParticles");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

void ParticleSystem::RegisterClass()
{
    RegisterObjectClassOf<ParticleSystem>("ParticleSystem", "", "ParticleSystem", 198, kClassFlagSealed);
}
