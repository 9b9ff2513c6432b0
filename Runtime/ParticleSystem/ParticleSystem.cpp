#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI ParticleSystem::s_TypeRecord;

namespace
{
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
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->RemoveSystem(*this);
}

void ParticleSystem::List()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->AddSystem(*this);
}

void ParticleSystem::OnAfterLoad(AwakeFromLoadMode mode)
{
    Zelko::Component::OnAfterLoad(mode);
    if (mode == kDefaultAwakeFromLoad || mode == kAnimationAwakeFromLoad || m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    m_State.maxEmittedSize = 0.0f;
    m_State.invalidateProcedural = false;
    m_State.emittedWith3DRotation = false;
    m_State.emittedWith3DSize = false;
    if (IsGamePlaying() && m_Settings.playOnAwake)
        Play(true);
    if (m_Particles.array_size() > 0 || IsAlive())
        List();
}

void ParticleSystem::OnDeactivate(int mode)
{
    SyncJobs(true);
    m_State.needRestart = true;
    m_State.stopEmitting = true;
    TimeManager* time = GetTimeManagerPtr();
    m_State.stopTime = time != nullptr ? time->GetCurTime() : 0.0;
    Clear();
    Unlist();
    Zelko::Component::OnDeactivate(mode);
}

void ParticleSystem::CheckConsistency()
{
    Zelko::Component::CheckConsistency();
    m_Settings.CheckConsistency();
    m_Modules.emission.CheckConsistency(m_Settings.lengthInSec);
}

bool ParticleSystem::IsAlive() const
{
    if (m_State.culled)
    {
        TimeManager* time = GetTimeManagerPtr();
        if (!IsWithinLifetime(time != nullptr ? time->GetCurTime() : 0.0))
            return false;
    }
    return m_State.playState == kPlayStatePlaying;
}

bool ParticleSystem::IsWithinLifetime(double now) const
{
    const double lifetime = double(m_Modules.initial.startLifetime.scalar);
    if (!m_Settings.looping && (now - m_State.cullTime) + double(m_State.cycleTime) > double(m_Settings.lengthInSec) + lifetime)
        return false;
    return !(m_State.stopEmitting && now - m_State.stopTime > lifetime);
}

void ParticleSystem::Play(bool prewarmNow)
{
    ++m_PlayCount;
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    SyncJobs(true);
    const bool wasEmitting = IsPlaying();
    ReserveForPlay();
    ParticleSystemState& state = m_State;
    if (state.isSubEmitter)
    {
        if (state.playState == kPlayStatePlaying)
            return;
        state.playState = kPlayStatePlaying;
        state.needRestart = true;
        List();
        TakeAutomaticSeed();
        return;
    }
    if (state.needRestart)
    {
        TakeAutomaticSeed();
        state.playState = kPlayStatePlaying;
        // Prewarming a span comes with the span simulation; until then a prewarmed system keeps its
        // delay as it was.
        (void)prewarmNow;
        if (!m_Settings.prewarm)
            state.startDelayRemaining = EvaluateStartDelay();
        state.cycleTime = 0.0f;
        state.numLoops = 0;
        state.invalidateProcedural = false;
        state.emittedWith3DRotation = false;
        state.emittedWith3DSize = false;
        state.supportsProcedural = false;
        state.accumulatedDt = 0.0f;
        state.emissionState.Reset(m_Settings.randomSeed);
        ResetModuleSeeds();
    }
    state.playState = kPlayStatePlaying;
    state.stopEmitting = false;
    state.firstUpdate = true;
    UpdateTransformDataFromSource();
    List();
    if (!wasEmitting)
        Emit(GetBurstCount());
}

void ParticleSystem::TakeAutomaticSeed()
{
    if (m_Settings.autoRandomSeed)
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            m_Settings.randomSeed = manager->random.Get();
}

float ParticleSystem::EvaluateStartDelay() const
{
    // The delay's random factor is the first draw of a generator seeded with the system's seed.
    Rand random(m_Settings.randomSeed);
    return m_Settings.startDelay.Evaluate(0.0f, random.GetFloat());
}

void ParticleSystem::ResetModuleSeeds()
{
    const uint32_t seed = m_Settings.randomSeed;
    m_Modules.initial.random.Seed(seed);
    m_Modules.shape.m_Random.Seed(seed);
    m_Modules.collision.random.Seed(seed);
    m_Modules.lights.random.SetSeed(seed);
    m_Modules.force.random.Seed(seed);
}

void ParticleSystem::Stop(bool keepParticles)
{
    SyncJobs(true);
    m_LastStopBehavior = keepParticles ? kStopEmitting : kStopEmittingAndClear;
    ++m_StopCount;
    m_State.needRestart = true;
    m_State.stopEmitting = true;
    TimeManager* time = GetTimeManagerPtr();
    m_State.stopTime = time != nullptr ? time->GetCurTime() : 0.0;
    if (!keepParticles || m_Particles.array_size() == 0)
        Clear();
}

void ParticleSystem::Clear()
{
    ClearParticles();
    m_State.cullTime = 0.0;
    m_State.stopTime = 0.0;
    if (m_State.stopEmitting)
        m_State.playState = kPlayStateStopped;
    // An empty system has empty bounds.
    m_State.minAABB = Vector3f(0.0f, 0.0f, 0.0f);
    m_State.maxAABB = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleSystem::AddSubEmitters(dynamic_array<ParticleSystem*>& visited) const
{
    const SubModule& sub = m_Modules.sub;
    if (!sub.enabled)
        return;
    for (const SubEmitterData& entry : sub.subEmitters)
    {
        Object* object = Object::IDToPointer(entry.emitterInstanceID);
        if (object != nullptr && object->Is<ParticleSystem>())
            visited.push_back(static_cast<ParticleSystem*>(object));
    }
}

void ParticleSystem::PlayWithChildren(Transform& transform, bool withChildren, dynamic_array<ParticleSystem*>& visited)
{
    ForSystems(transform, withChildren, [&visited](ParticleSystem& system) {
        system.AddSubEmitters(visited);
        // A sub-emitter plays when its parent's particles call for it; only its matrices follow.
        if (std::find(visited.begin(), visited.end(), &system) != visited.end())
            system.UpdateTransformDataFromSource();
        else
            system.Play(true);
    });
}

void ParticleSystem::StopWithChildren(Transform& transform, bool withChildren, int32_t stopBehavior, dynamic_array<ParticleSystem*>& visited)
{
    ForSystems(transform, withChildren, [stopBehavior, &visited](ParticleSystem& system) {
        const size_t first = visited.size();
        system.AddSubEmitters(visited);
        if (stopBehavior == kStopEmittingAndClear)
            for (size_t i = first; i < visited.size(); ++i)
                visited[i]->Stop(false);
        if (std::find(visited.begin(), visited.end(), &system) == visited.end())
            system.Stop(stopBehavior != kStopEmittingAndClear);
    });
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
    // Live particles age at every frame end, whether the system plays or not.
    if (added > 0)
        List();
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
    if (!IsPlaying())
        return;
    m_EmitDue += m_Modules.emission.rateOverTime.scalar * deltaTime;
    const int32_t due = int32_t(std::floor(m_EmitDue));
    m_EmitDue -= float(due);
    Emit(due);
}

void ParticleSystem::UpdateFrame(float deltaTime)
{
    Step(deltaTime);
}

namespace
{
MessageDefinition kParticleSystemStopped("OnParticleSystemStopped", kMessageSendToScripts);
}

void ParticleSystem::FinishStopped(ParticleSystemManager& manager)
{
    m_State.playState = kPlayStateStopped;
    manager.RemoveSystem(*this);
    const int32_t action = m_Settings.stopAction;
    if (action == kStopActionNone || m_State.isSubEmitter || !IsGamePlaying() || m_GameObject == nullptr)
        return;
    switch (action)
    {
        case kStopActionDisable: m_GameObject->Deactivate(0); break;
        case kStopActionDestroy: DestroyObjectDelayed(m_GameObject, -100.0f); break;
        case kStopActionCallback:
        {
            MessageData data;
            m_GameObject->SendMessage(kParticleSystemStopped, data);
            break;
        }
        default: ErrorStringObject("Unexpected ParticleSystemStopAction", GetInstanceID()); break;
    }
}

void ParticleSystem::StepAll(float deltaTime)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->EndUpdateAll(deltaTime);
}

int ParticleSystem::GetTransformSource(Transform*& source, bool resolve) const
{
    if (m_Settings.moveWithTransform != kSimulationSpaceCustom)
        return 0;
    if (resolve)
    {
        // A reference that does not resolve keeps the own transform as the custom one.
        Object* custom = Object::IDToPointer(m_Settings.moveWithCustomTransform.GetInstanceID());
        if (custom != nullptr && custom->Is<Transform>())
            source = static_cast<Transform*>(custom);
    }
    return 2;
}

namespace
{
// A rotation of (almost) zero length is taken as none, so no NaN reaches the matrices.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    return SqrMagnitude(q) > 1e-30f ? Normalize(q) : Quaternionf();
}
}

void ParticleSystem::UpdateTransformData(int kind, Transform& own, Transform& source)
{
    ParticleSystemState& state = m_State;
    // The hierarchy read: a renderer's for kind 1, the system's own otherwise.
    Transform& t = kind == 1 ? source : own;
    const Quaternionf rotation = NormalizedOrIdentity(t.GetRotation());
    Matrix4x4f emitter;
    if (kind == 1 || m_Settings.scalingMode == kScalingModeHierarchy)
    {
        t.GetLocalToWorldMatrix(emitter);
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        state.matrixScale = t.GetApproximateWorldScale();
    }
    else if (m_Settings.scalingMode == kScalingModeLocal)
    {
        state.matrixScale = t.GetLocalScale();
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.SetTRS(t.GetPosition(), rotation, state.matrixScale);
    }
    else
    {
        state.matrixScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.SetTR(t.GetPosition(), rotation);
        state.emitterScale = t.GetApproximateWorldScale();
    }
    state.localToWorld = emitter;
    state.emitterRotation = rotation;
    state.emitterMatrix = emitter;
    if (kind == 2)
    {
        Matrix4x4f custom;
        source.GetLocalToWorldMatrix(custom);
        custom.Get(3, 3) = 1.0f;
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(custom, inverse);
        state.emitterMatrix = inverse;
        state.emitterMatrix *= emitter;
        state.localToWorld = custom;
    }
    QuaternionToMatrix3x3(NormalizedOrIdentity(t.GetLocalRotation()), state.emitterRotationMatrix);
    // A singular frame has a zero inverse.
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
}

void ParticleSystem::UpdateTransformDataFromSource()
{
    Transform* own = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (own == nullptr)
        return;
    Transform* source = own;
    const int kind = GetTransformSource(source, true);
    UpdateTransformData(kind, *own, *source);
}

void ParticleSystem::ReserveForPlay()
{
    const double limit = std::min(EstimateMaxParticles(), double(std::max(m_Modules.initial.maxNumParticles, 0)));
    const size_t capacity = (size_t(std::ceil(limit)) + 31) / 32 * 32;
    if (capacity > 0)
        m_Particles.Reserve(capacity);
}

double ParticleSystem::EstimateMaxParticles() const
{
    const auto largest = [](const MinMaxCurve& curve) {
        float low = 0.0f, high = 0.0f;
        curve.GetScalarRange(low, high);
        return double(high);
    };
    const EmissionModule& emission = m_Modules.emission;
    const double lifetime = largest(m_Modules.initial.startLifetime);
    double bursts = 0.0;
    for (int i = 0; i < emission.m_BurstCount && i < EmissionModule::kMaxBursts; ++i)
    {
        double sum = 0.0;
        for (int j = i; j < emission.m_BurstCount && j < EmissionModule::kMaxBursts; ++j)
            if (double(emission.m_Bursts[j].time) <= double(emission.m_Bursts[i].time) + lifetime)
                sum += largest(emission.m_Bursts[j].countCurve);
        bursts = std::max(bursts, sum);
    }
    const double estimate = std::ceil(lifetime * (largest(emission.rateOverTime) + largest(emission.rateOverDistance))) + bursts;
    // Huge, infinite or NaN values in the data: NaN as none, the rest no more than the cap.
    if (!(estimate > 0.0))
        return 0.0;
    return std::min(estimate, 50000.0);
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
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    transfer.SetVersion(ParticleSystemSettings::kStoredVersion);
    Super::Transfer(transfer);
    bool oldestForm = false;
    if constexpr (kTolerant)
        oldestForm = transfer.IsStoredVersionAtMost(1);
    const int32_t space = m_Settings.moveWithTransform;
    const int32_t scaling = m_Settings.scalingMode;
    m_Settings.Transfer(transfer);
    // Each module is a node named by its class; a node missing from the data leaves the module as
    // it was.
    m_Modules.ForEachInModuleSetOrder([&transfer](auto& module) { transfer.Transfer(module, module.GetTypeString()); });
    if constexpr (TransferFunction::kIsReading)
    {
        // The closed-form span simulation is not offered yet, and read values count as changed.
        m_State.supportsProcedural = false;
        m_State.invalidateProcedural = true;
        // A new frame or scale for the particles: the renderer's bounds follow.
        if (m_Settings.moveWithTransform != space || m_Settings.scalingMode != scaling)
            m_State.rendererNoticePending = true;
    }
    if (oldestForm)
    {
        // The oldest form kept the inherited velocity in the main module.
        const float inherited = m_Modules.initial.inheritVelocity;
        if (inherited > 0.0f)
        {
            m_Modules.inheritVelocity.enabled = true;
            m_Modules.inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, inherited);
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

void ParticleSystem::ResetFromContext()
{
    Zelko::Component::ResetFromContext();
    m_Settings.Reset();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        m_Settings.randomSeed = manager->random.Get();
    m_Modules.ForEachInModuleSetOrder([](auto& module) { module.Reset(); });
}

namespace
{
void InitializeParticleSystemClass()
{
    // Older data stored the simulation speed under its first name.
    RegisterAllowedFieldRename("ParticleSystem", "speed", "simulationSpeed");
}
}

void ParticleSystem::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &InitializeParticleSystemClass;
    RegisterObjectClassOf<ParticleSystem>("ParticleSystem", "", "ParticleSystem", 198, kClassFlagSealed, callbacks);
}
