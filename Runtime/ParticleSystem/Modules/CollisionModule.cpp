/*
 * Bounces particles off planes or off the world's colliders. GatherPlanes comes first: it refills
 * the context's plane list and makes the cache. Update then collects hit records, from the planes
 * or from rays and cached hits, and hands them to Respond, which places, slows and ages the
 * particles, starts sub-emitters and records events. Positions are those after the step, so the
 * start of a step is worked out backwards from the total velocity. rayStart and rayBudget in the
 * system's state carry the window of particles to cast from one update to the next.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ParticleCollisionData.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

namespace
{
constexpr int32_t kCollisionTypeWorld = 1;
constexpr int32_t kCollisionMode2D = 1;

// A plane's normal made unit and its distance scaled alike; a normal too short to trust turns
// into the up axis through the origin.
void NormalizePlaneRobustly(ParticleCollisionPlane& plane)
{
    const Vector3f& n = plane.normal;
    if (std::fabs(n.x) <= 1e-5f && std::fabs(n.y) <= 1e-5f && std::fabs(n.z) <= 1e-5f)
    {
        plane.normal = Vector3f(0.0f, 1.0f, 0.0f);
        plane.distance = 0.0f;
        return;
    }
    // n refers to plane.normal, so the factor is taken before the normal changes. Normal (0, 2, 0)
    // with distance -6 becomes (0, 1, 0) with -3, which is still the plane at height 3.
    const float inverse = 1.0f / Magnitude(n);
    plane.normal = n * inverse;
    plane.distance *= inverse;
}

Vector3f ParticlePosition(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

// The values one update reads from the module, worked out once.
struct CollisionQuery
{
    float minKillSpeedSquared;
    float maxKillSpeedSquared;
    float radiusFactor;
    CellDirectionCacheMap* cache;
    float voxelSize;
    bool worldSpace;
    const Matrix4x4f* localToWorld;
    const Matrix4x4f* worldToLocal;
};

void CollideWithPlanes(const dynamic_array<ParticleCollisionPlane>& planes, const ParticleSystemParticles& p, size_t from, float radiusFactor,
    dynamic_array<ParticleCollisionRecord>& hits)
{
    const size_t count = p.array_size();
    for (size_t i = from; i < count; ++i)
    {
        const Vector3f position = ParticlePosition(p, i);
        const Vector3f velocity = CollisionModule::TotalVelocity(p, i);
        const float r = CollisionModule::ParticleRadius(p, i, radiusFactor);
        for (const ParticleCollisionPlane& plane : planes)
        {
            const float d = Dot(plane.normal, position) + plane.distance;
            if (d > r)
                continue;
            const float towards = Dot(plane.normal, velocity);
            // Motion along the plane has no point of contact to go back to, and the division below
            // would be by zero.
            if (towards == 0.0f)
                continue;
            // The first plane wins: one hit per particle.
            hits.push_back(ParticleCollisionRecord{uint32_t(i), position, velocity, plane.normal, position + velocity * ((r - d) / towards),
                plane.instanceID, plane.instanceID});
            break;
        }
    }
}

// Cached hits for the particles not cast: looked up by the world-space start of their step and the
// step's direction class.
void CollideWithCache(const CollisionQuery& query, const ParticleSystemParticles& p, size_t first, size_t end, float dt,
    dynamic_array<ParticleCollisionRecord>& hits)
{
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f position = ParticlePosition(p, i);
        Vector3f start = position - CollisionModule::TotalVelocity(p, i) * dt;
        Vector3f displacement = position - start;
        if (!query.worldSpace)
        {
            start = query.localToWorld->MultiplyPoint3(start);
            displacement = query.localToWorld->MultiplyVector3(displacement);
        }
        // start and direction are the cache's world-space key. The normal and position it returns
        // were stored in simulation space, so they are used as they are.
        ParticleCollisionRecord hit{uint32_t(i), start, displacement, {}, {}, 0, 0};
        if (CellDirectionCache::Lookup(*query.cache, start, displacement, hit.normal, hit.position, hit.colliderInstanceID, hit.bodyInstanceID,
                query.voxelSize))
            hits.push_back(hit);
    }
}
}

CollisionModule::CollisionModule(MemLabelId label)
    : m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label)
{
    // Reset does not touch the planes or the random state, so both get their first values here.
    for (int32_t& plane : planes)
        plane = 0;
    SeedFourLanesFromZero(random);
    Reset();
}

CollisionModule::~CollisionModule()
{
    if (cache != nullptr)
        ZELKO_DELETE(cache, kMemParticles);
}

void CollisionModule::Reset()
{
    enabled = false;
    type = 0;
    collisionMode = 0;
    colliderForce = 0.0f;
    multiplyColliderForceByCollisionAngle = true;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByParticleSize = false;
    m_Dampen.Reset(kMinMaxCurveConstant, 0.0f);
    m_Bounce.Reset(kMinMaxCurveConstant, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    maxCollisionShapes = 256;
    interiorCollisions = false;
    collidesWith = 0xFFFFFFFFu;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
}

void CollisionModule::SeedRandom(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
}

// Update passes half the radius scale as factor, because sizes are diameters: size 2 at scale 1
// gives radius 1. With 3D sizes the largest axis counts.
float CollisionModule::ParticleRadius(const ParticleSystemParticles& p, size_t i, float factor)
{
    const ParticleFloatArray* sizes = p.usesSize ? p.size : p.startSize;
    float size = sizes[0][i];
    if (p.uses3DSize)
        size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
    return size * factor;
}

Vector3f CollisionModule::TotalVelocity(const ParticleSystemParticles& p, size_t i)
{
    Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i], p.velocity[2][i] + p.animatedVelocity[2][i]);
    // The modifier scales the animated part as well; Respond undoes the two steps in reverse order
    // when it writes a velocity back.
    if (p.usesSpeedModifier)
        v *= p.speedModifier[i];
    return v;
}

void CollisionModule::SetBlockLane(ParticleBlock& block, int lane, uint32_t index, const Vector3f& start, const Vector3f& end, float radius)
{
    block.index[lane] = index;
    block.startX[lane] = start.x;
    block.startY[lane] = start.y;
    block.startZ[lane] = start.z;
    block.endX[lane] = end.x;
    block.endY[lane] = end.y;
    block.endZ[lane] = end.z;
    block.radius[lane] = radius;
}

// Fills a lane with no particle with a copy of lane 0, so lane 0 must be set first. In Update it
// always is, as a block is made only when at least one particle falls into it.
void CollisionModule::PadBlockLane(ParticleBlock& block, int lane, uint32_t ignoredIndex)
{
    SetBlockLane(block, lane, ignoredIndex, Vector3f(block.startX[0], block.startY[0], block.startZ[0]),
        Vector3f(block.endX[0], block.endY[0], block.endZ[0]), block.radius[0]);
}

void CollisionModule::GatherPlanes(ParticleSystemUpdateContext& context, const ParticleSystemState& state, bool worldSpace)
{
    context.collisionPlanes.clear();
    // Made at the first need and then kept, even if the quality goes back to 0; Update checks the
    // quality itself.
    if (cache == nullptr && type == kCollisionTypeWorld && quality > 0)
        cache = ZELKO_NEW(CellDirectionCacheMap, kMemParticles)(kMemParticles);
    if (type == kCollisionTypeWorld)
        return;
    for (int32_t id : planes)
    {
        // The slots hold IDs and are resolved anew each time, so an empty slot or a transform that
        // has been destroyed is simply passed over.
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (object == nullptr || !object->Is<Transform>())
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        ParticleCollisionPlane plane;
        plane.normal = transform.TransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
        // Chosen so that Dot(normal, point) + distance is 0 on the plane: a transform at height 3
        // facing up gives -3, and a point at height 5 then lies at 2.
        plane.distance = -Dot(plane.normal, transform.GetPosition());
        NormalizePlaneRobustly(plane);
        plane.instanceID = transform.GetInstanceID();
        // Planes are taken into the simulation space of a system not simulated in the world.
        if (!worldSpace)
        {
            Vector3f normal = state.worldToLocal.MultiplyVector3(plane.normal);
            // A plane's distance does not survive a scaled matrix, so a point on the plane is
            // moved instead, here (0, 3, 0) for the plane at height 3, and the distance is worked
            // out again from it.
            const Vector3f point = state.worldToLocal.MultiplyPoint3(plane.normal * -plane.distance);
            const float length = Magnitude(normal);
            normal = length > 1e-5f ? normal / length : Vector3f(0.0f, 0.0f, 1.0f);
            plane.normal = normal;
            plane.distance = -Dot(normal, point);
            NormalizePlaneRobustly(plane);
        }
        context.collisionPlanes.push_back(plane);
    }
}

void CollisionModule::Update(const ParticleSystemUpdateContext& context, ParticleSystemParticles& p, size_t from, float dt)
{
    const size_t count = p.array_size();
    if (from >= count || context.system == nullptr)
        return;
    ParticleSystem& system = *context.system;
    ParticleSystemState& state = system.GetState();
    p.SetRecordsCollisionEvents(collisionMessages);
    const bool world = type == kCollisionTypeWorld;
    CollisionQuery query;
    query.minKillSpeedSquared = minKillSpeed * minKillSpeed;
    query.maxKillSpeedSquared = maxKillSpeed * maxKillSpeed;
    query.radiusFactor = radiusScale * 0.5f;
    query.cache = world && quality > 0 ? cache : nullptr;
    query.voxelSize = voxelSize;
    query.worldSpace = system.GetSettings().moveWithTransform == kSimulationSpaceWorld;
    query.localToWorld = &state.localToWorld;
    query.worldToLocal = &state.worldToLocal;

    dynamic_array<ParticleCollisionRecord> hits(kMemTempJobAlloc);
    hits.reserve(std::min<size_t>(count, 32));
    if (!world)
        CollideWithPlanes(context.collisionPlanes, p, from, query.radiusFactor, hits);
    else if (IRaycast* raycast = collisionMode == kCollisionMode2D ? nullptr : GetIRaycast())
    {
        // The 2D scene has no query interface in this program: its world collisions find nothing.
        const int64_t budget = state.rayBudget;
        const int64_t next = state.rayStart;
        // A start outside the particles goes back to from. With 100 particles, rayStart 30 and
        // budget 20, the rays go to particles 30 to 49 and the others are looked up in the cache.
        // Without a cache the window is the whole range.
        const size_t start = next >= 0 && uint64_t(next) < count ? std::max(from, size_t(next)) : from;
        const size_t castFirst = query.cache != nullptr ? start : from;
        const size_t castEnd = query.cache != nullptr ? size_t(std::min<int64_t>(int64_t(count), int64_t(start) + std::max<int64_t>(budget, 0))) : count;
        // What is left of the budget serves the later steps of the frame.
        state.rayStart = int64_t(start) + budget;
        const int64_t left = budget - int64_t(castEnd > castFirst ? castEnd - castFirst : 0);
        // Rounded up to whole blocks of four. With 100 particles, rayStart 90 and budget 20, ten
        // are cast and 12 remain; rayStart is now 110, so the next step begins at from again.
        state.rayBudget = left > 0 ? (left + 3) / 4 * 4 : 0;
        if (castEnd > castFirst)
        {
            const size_t n = castEnd - castFirst;
            dynamic_array<ParticleBlock> blocks(kMemTempJobAlloc);
            blocks.resize_uninitialized((n + 3) / 4);
            for (size_t g = 0; g < blocks.size(); ++g)
            {
                ParticleBlock& block = blocks[g];
                for (int k = 0; k < 4; ++k)
                {
                    const size_t i = castFirst + 4 * g + size_t(k);
                    if (i >= castEnd)
                    {
                        PadBlockLane(block, k, uint32_t(castEnd));
                        continue;
                    }
                    const Vector3f position = ParticlePosition(p, i);
                    Vector3f from3 = position - TotalVelocity(p, i) * dt;
                    Vector3f to3 = position;
                    if (query.cache != nullptr)
                    {
                        // Cached rays have one length, so that a hit serves a whole cell.
                        const Vector3f step = position - from3;
                        const float lengthSquared = SqrMagnitude(step);
                        to3 = lengthSquared > 1e-30f ? from3 + step * (4.0f * voxelSize / std::sqrt(lengthSquared)) : from3;
                    }
                    if (!query.worldSpace)
                    {
                        from3 = state.localToWorld.MultiplyPoint3(from3);
                        to3 = state.localToWorld.MultiplyPoint3(to3);
                    }
                    SetBlockLane(block, k, uint32_t(i), from3, to3, ParticleRadius(p, i, query.radiusFactor));
                }
            }
            ParticleCollisionSettings settings;
            settings.layerMask = collidesWith;
            settings.maxCandidates = maxCollisionShapes;
            settings.colliderForce = colliderForce;
            // Dynamic colliders move between frames: only high quality, which caches nothing, sees them.
            settings.collideWithDynamic = uint8_t(collidesWithDynamic && quality == 0);
            settings.multiplyByVolume = uint8_t(multiplyColliderForceByParticleSize);
            settings.multiplyBySpeed = uint8_t(multiplyColliderForceByParticleSpeed);
            settings.multiplyByAngle = uint8_t(multiplyColliderForceByCollisionAngle);
            const size_t before = hits.size();
            raycast->CollideParticles(&dt, blocks, int32_t(castEnd), settings, hits, system.GetRaycastBatch());
            for (size_t h = before; h < hits.size(); ++h)
            {
                ParticleCollisionRecord& hit = hits[h];
                if (!query.worldSpace)
                {
                    hit.position = state.worldToLocal.MultiplyPoint3(hit.position);
                    const Vector3f normal = state.worldToLocal.MultiplyVector3(hit.normal);
                    const float lengthSquared = SqrMagnitude(normal);
                    hit.normal = lengthSquared > 1e-30f ? normal / std::sqrt(lengthSquared) : Vector3f(0.0f, 0.0f, 1.0f);
                }
                if (query.cache != nullptr)
                    CellDirectionCache::Store(*query.cache, hit.start, hit.direction, hit.normal, hit.position, hit.colliderInstanceID,
                        hit.bodyInstanceID, voxelSize);
            }
        }
        if (query.cache != nullptr)
        {
            // Both lookups come after the casting, so these particles can already use the hits
            // stored in this step.
            CollideWithCache(query, p, from, std::max(from, castFirst), dt, hits);
            CollideWithCache(query, p, std::max(from, castEnd), count, dt, hits);
        }
    }
    // Respond is told of the cache even for hits cast just now, because those rays can reach past
    // the end of the step.
    if (!hits.empty())
        Respond(context, hits, p, query.minKillSpeedSquared, query.maxKillSpeedSquared, query.cache != nullptr, query.worldSpace, dt);
    // Events are grouped by receiver; the stable sort keeps their recorded order within a group.
    if (p.recordsCollisionEvents)
        std::stable_sort(p.collisionEvents.begin(), p.collisionEvents.end(),
            [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.receiverInstanceID < b.receiverInstanceID; });
}

// Works through the hits from the last to the first and changes the particles in place. Dead
// particles are only marked by their age; their removal is not done here.
void CollisionModule::Respond(const ParticleSystemUpdateContext& context, const dynamic_array<ParticleCollisionRecord>& hits,
    ParticleSystemParticles& p, float minKillSpeedSquared, float maxKillSpeedSquared, bool cached, bool worldSpace, float dt)
{
    ParticleSystem& system = *context.system;
    const ParticleSystemState& state = system.GetState();
    const size_t countAtStart = p.array_size();
    // Per hit: the kept share of the speed, the lifetime lost and the normal part dropped; drawn
    // for groups of four hits in list order, bounce first, then energy loss, then dampening.
    struct Coefficients
    {
        float keep;
        float loss;
        float lose;
    };
    dynamic_array<Coefficients> coefficients(kMemTempJobAlloc);
    coefficients.resize_uninitialized(hits.size());
    for (size_t g = 0; g < hits.size(); g += 4)
    {
        // Three draws are made for a group even when it is not full, so five hits use six draws.
        const Vector4f bounce = random.GetFloat();
        const Vector4f energy = random.GetFloat();
        const Vector4f dampen = random.GetFloat();
        for (size_t k = 0; k < 4 && g + k < hits.size(); ++k)
        {
            Coefficients& c = coefficients[g + k];
            // Bounce 1 drops nothing of the normal part; bounce 0 drops it all, and the particle
            // slides along the surface.
            c.lose = 1.0f - m_Bounce.Evaluate(0.0f, bounce[int(k)]);
            c.loss = m_EnergyLossOnCollision.Evaluate(0.0f, energy[int(k)]);
            c.keep = 1.0f - m_Dampen.Evaluate(0.0f, dampen[int(k)]);
        }
    }
    const uint32_t collisionSubEmitters = context.subEmitterCountByKind[kParticleSystemSubEmitterCollision];
    for (size_t h = hits.size(); h-- > 0;)
    {
        const ParticleCollisionRecord& hit = hits[h];
        const Coefficients& c = coefficients[h];
        const size_t i = hit.particleIndex;
        const Vector3f position = ParticlePosition(p, i);
        const Vector3f v = TotalVelocity(p, i);
        const Vector3f& n = hit.normal;
        Vector3f contact = hit.position;
        if (cached)
        {
            // A cached surface counts only where this step crosses it.
            const Vector3f step = v * dt;
            const float s = Dot(n, step);
            // A particle moving away from the surface or along it cannot enter it, and a tiny s
            // would make t meaningless.
            if (s >= 0.0f || std::fabs(s) < 1.1920929e-7f)
                continue;
            const Vector3f q = position - step;
            // t is the share of the step done at the crossing: from height 3, with a step of -4
            // and a surface at height 1, it is (1 - 3) / -4 = 0.5. The stored contact may come
            // from another particle in the cell, so it is replaced by this one's own.
            const float t = (Dot(n, contact) - Dot(n, q)) / s;
            if (t < 0.0f || t > 1.0f)
                continue;
            contact = q + step * t;
        }
        float& age = p.agePercent[i];
        // Taken before the loss is added, so a particle that dies of this very hit still emits and
        // records, while one that was dead before only bounces.
        const bool wasAlive = age <= 100.0f;
        age += c.loss * 100.0f;
        const float speedSquared = SqrMagnitude(v);
        // Dead is just above 100, because up to and including 100 a particle counts as alive. The
        // speed is that before the bounce, and one equal to a limit survives.
        if (age > 100.0f || speedSquared < minKillSpeedSquared || speedSquared > maxKillSpeedSquared)
            age = 100.00001f;
        // The part of the step after the contact is mirrored about the surface and shortened.
        const Vector3f o = position - contact;
        // With normal (0, 1, 0), contact at the origin and position (1, -2, 0) the mirrored offset
        // is (1, 2, 0). Full keep and bounce 0.5 then place the particle at (1, 1, 0).
        const Vector3f mirrored = (o - n * (2.0f * Dot(o, n))) * c.keep;
        const Vector3f placed = contact + mirrored - n * (c.lose * Dot(n, mirrored));
        const Vector3f w = (v - n * (2.0f * Dot(v, n))) * c.keep;
        Vector3f bounced = w - n * (c.lose * Dot(n, w));
        // Undoes the modifier here and the animated part below, so that TotalVelocity of the
        // particle gives the bounced velocity.
        if (p.usesSpeedModifier)
            bounced /= p.speedModifier[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis][i] = placed[axis];
            p.velocity[axis][i] = bounced[axis] - p.animatedVelocity[axis][i];
        }
        if (!wasAlive)
            continue;
        const float normalized = std::min(1.0f, std::max(0.0f, age * 0.01f));
        // The quotient is the particle's age in seconds: half of a 4 s lifetime is 0.5 / 0.25 = 2.
        const ParticleSubEmitterTimes times = {0.0f, normalized / p.invStartLifetime[i], normalized, 0.0f};
        for (uint32_t s = 0; s < collisionSubEmitters; ++s)
        {
            ParticleSystemEmissionState emission;
            // The state is made anew for each sub-emitter, so all of a particle's emitters start
            // from one seed, while particles with other seeds differ.
            emission.random.SetSeed(state.emissionState.random.x + p.randomSeed[i]);
            system.EmitSubEmitterFromParticle(context, kParticleSystemSubEmitterCollision, s, i, times, emission);
        }
        if (p.recordsCollisionEvents && hit.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event{contact, n, v, hit.colliderInstanceID, hit.bodyInstanceID};
            if (!worldSpace)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(event.intersection);
                event.normal = state.localToWorld.MultiplyVector3(event.normal);
                event.velocity = state.localToWorld.MultiplyVector3(event.velocity);
            }
            p.collisionEvents.push_back(event);
        }
    }
    // The count ends as it began, whatever emission did to the array.
    p.Resize(countAtStart);
}
