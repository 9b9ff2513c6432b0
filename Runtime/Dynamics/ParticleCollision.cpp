// The particles' world collision and trigger tests of the physics raycast interface. One overlap
// query of the whole batch's box finds the candidate shapes; blocks of four particles are tested
// against the candidates' boxes together, and only entries of blocks that come near a candidate
// are swept through the kit.
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/CastFilter.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Interfaces/ParticleCollisionData.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace physkit;

// Widens boxes a little so that rounding does not drop a shape that just touches; the sweep makes
// the exact decision.
constexpr float kBoundsSlack = 1e-5f;

struct Candidate
{
    PxRigidActor* actor;
    PxShape* shape;
    int32_t unused;
};
static_assert(sizeof(Candidate) == 24, "a candidate is 24 bytes");

struct CandidateBounds
{
    Vector3f centre;
    Vector3f half;
};
static_assert(sizeof(CandidateBounds) == 24, "a candidate's bounds are 24 bytes");

// Boxes that only touch count as overlapping. A NaN on any axis makes the comparison false, and so
// the answer too.
bool Overlaps(const Vector3f& centreA, const Vector3f& halfA, const Vector3f& centreB, const Vector3f& halfB)
{
    return std::fabs(centreA.x - centreB.x) <= halfA.x + halfB.x && std::fabs(centreA.y - centreB.y) <= halfA.y + halfB.y &&
           std::fabs(centreA.z - centreB.z) <= halfA.z + halfB.z;
}

// Combines the two poses by hand: the local offset is turned by the actor's rotation before the
// actor's position is added, and the local rotation is applied first.
PxTransform ShapePose(const PxShape& shape)
{
    const PxTransform actor = shape.getActor().getGlobalPose();
    const PxTransform local = shape.getLocalPose();
    const Quaternionf rotation = FromKit(actor.q);
    return ToKit(FromKit(actor.p) + RotateVector(rotation, FromKit(local.p)), rotation * FromKit(local.q));
}

CandidateBounds BoundsOf(const PxShape& shape)
{
    // The factor 1 leaves the kit's box at its exact size; the slack is added separately as an
    // absolute amount.
    const PxBounds3 box = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), ShapePose(shape), 1.0f);
    const Vector3f low = FromKit(box.minimum), high = FromKit(box.maximum);
    const Vector3f slack(kBoundsSlack, kBoundsSlack, kBoundsSlack);
    return CandidateBounds{(low + high) * 0.5f, (high - low) * 0.5f + slack};
}

// The box of every start and end of the batch, widened by its largest radius.
template<class Block>
void BatchBox(const dynamic_array<Block>& batch, Vector3f& centre, Vector3f& half)
{
    // Starting from inverted infinities lets the first point set both corners. An empty batch
    // would leave them infinite, which is why callers return early for one.
    Vector3f low(INFINITY, INFINITY, INFINITY), high(-INFINITY, -INFINITY, -INFINITY);
    float radius = 0.0f;
    for (const Block& block : batch)
        for (int i = 0; i < 4; ++i)
        {
            low = Min(low, Min(Vector3f(block.startX[i], block.startY[i], block.startZ[i]), Vector3f(block.endX[i], block.endY[i], block.endZ[i])));
            high = Max(high, Max(Vector3f(block.startX[i], block.startY[i], block.startZ[i]), Vector3f(block.endX[i], block.endY[i], block.endZ[i])));
            radius = std::max(radius, block.radius[i]);
        }
    const float grow = radius + kBoundsSlack;
    centre = (low + high) * 0.5f;
    half = (high - low) * 0.5f + Vector3f(grow, grow, grow);
}

// The four entries' boxes: centred on their segments, half the segment plus the radius.
struct EntryBoxes
{
    Vector3f centre[4];
    Vector3f half[4];
};

EntryBoxes BoxesOf(const ParticleBlock& block)
{
    EntryBoxes boxes;
    for (int i = 0; i < 4; ++i)
    {
        // A segment from x = 0 to x = 4 with radius 0.5 gives centre 2 and half 2.5, covering -0.5
        // to 4.5.
        const float r = block.radius[i];
        boxes.centre[i] = Vector3f((block.startX[i] + block.endX[i]) * 0.5f, (block.startY[i] + block.endY[i]) * 0.5f,
                                   (block.startZ[i] + block.endZ[i]) * 0.5f);
        boxes.half[i] = Vector3f(std::fabs(block.endX[i] - block.startX[i]) * 0.5f + r, std::fabs(block.endY[i] - block.startY[i]) * 0.5f + r,
                                 std::fabs(block.endZ[i] - block.startZ[i]) * 0.5f + r);
    }
    return boxes;
}

// A cheap test for the whole block: one near entry is enough to keep it, and each entry is tested
// again on its own before its sweep.
bool BlockNearAny(const EntryBoxes& boxes, const dynamic_array<CandidateBounds>& bounds)
{
    for (const CandidateBounds& candidate : bounds)
        for (int i = 0; i < 4; ++i)
            if (Overlaps(boxes.centre[i], boxes.half[i], candidate.centre, candidate.half))
                return true;
    return false;
}

// Takes every shape the layer filter lets through as a candidate and answers no hit, so no exact
// overlap test runs; height fields are kept apart from the other shapes.
class CollectBroadphaseTerrain final : public CastFilter
{
public:
    CollectBroadphaseTerrain(int32_t layerMask, bool hitTriggers, size_t limit, dynamic_array<Candidate>& others,
                             dynamic_array<Candidate>& heightfields)
        : CastFilter(PxQueryHitType::eTOUCH, layerMask, hitTriggers), m_Limit(limit), m_Others(others), m_Heightfields(heightfields)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor* actor, PxU32& flags) override
    {
        if (CastFilter::preFilter(data, shape, actor, flags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        dynamic_array<Candidate>& list = shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD ? m_Heightfields : m_Others;
        // Each list is capped separately, so together they can hold twice the limit until
        // MergeCandidates cuts them down.
        if (list.size() < m_Limit)
            list.push_back(Candidate{const_cast<PxRigidActor*>(actor), const_cast<PxShape*>(shape), -1});
        // The lists are the result of the query, filled as a side effect; answering a touch would
        // make the kit run its exact test.
        return PxQueryHitType::eNONE;
    }

private:
    size_t m_Limit;
    dynamic_array<Candidate>& m_Others;
    dynamic_array<Candidate>& m_Heightfields;
};

// The other shapes first in the kit's order, then the height fields from the end backwards: when
// the budget is short, height fields take the places of the last other shapes.
void MergeCandidates(const dynamic_array<Candidate>& others, const dynamic_array<Candidate>& heightfields, size_t limit,
                     dynamic_array<Candidate>& result)
{
    // Never more than both lists hold, so the two loops together write every slot of the
    // uninitialized array.
    const size_t total = std::min(others.size() + heightfields.size(), limit);
    result.resize_uninitialized(total);
    for (size_t i = 0; i < std::min(others.size(), total); ++i)
        result[i] = others[i];
    // With 5 other shapes, 2 height fields and a limit of 6, the height fields go to places 5 and
    // 4, and the second one replaces the fifth shape. With a limit of 10 the total is 7 and
    // nothing is lost.
    for (size_t i = 0; i < std::min(heightfields.size(), total); ++i)
        result[total - 1 - i] = heightfields[i];
}

// The first collider a particle's swept sphere meets; null when none, or when it starts exactly
// touching one. The record gets the collider, the start, the direction, the normal and the centre.
Collider* SweepParticle(float radius, const Vector3f& start, const Vector3f& direction, float length, const Vector3f& entryCentre,
                        const Vector3f& entryHalf, const dynamic_array<Candidate>& candidates, const dynamic_array<CandidateBounds>& bounds,
                        ParticleCollisionRecord& record)
{
    // The sphere is shrunk by g and the sweep lengthened by g, which evens out head-on. For radius
    // 1 and a wall 5 away, the 0.849 sphere travels t = 4.151, and e = 4 is where the full sphere
    // touches. The thinner sphere leaves a margin, so a particle resting on a surface does not
    // start out overlapping it.
    const float g = 0.151f * radius;
    const PxSphereGeometry sphere(std::max(radius - g, 1e-6f));
    const PxTransform pose(ToKit(start));
    float best = INFINITY;
    Collider* found = nullptr;
    for (size_t c = 0; c < candidates.size(); ++c)
    {
        if (!Overlaps(entryCentre, entryHalf, bounds[c].centre, bounds[c].half))
            continue;
        PxShape& shape = *candidates[c].shape;
        PxSweepHit hit;
        // eMTD makes a sweep that starts inside a shape report the depth as a negative distance,
        // together with the direction that leads out.
        if (!PxGeometryQuery::sweep(ToKit(direction), length + g, sphere, pose, shape.getGeometry().any(), ShapePose(shape), hit,
                                    PxHitFlag::eMTD | PxHitFlag::eDISTANCE | PxHitFlag::eNORMAL))
            continue;
        Vector3f normal = FromKit(hit.normal);
        // A normal that is not finite is replaced by the direction from the centre of the shape's
        // box to the hit point, or by +Z when the two nearly coincide or the distance is NaN.
        if (!IsFinite(normal))
        {
            const Vector3f away = FromKit(hit.position) - bounds[c].centre;
            const float distance = Magnitude(away);
            normal = distance > 1e-5f ? away / distance : Vector3f(0, 0, 1);
        }
        const float t = hit.distance;
        const float e = t - g;
        Collider* collider = static_cast<Collider*>(shape.userData);
        // Written as a negation so that a NaN distance is skipped as well. On equal distances the
        // earlier candidate stays.
        if (!(e < best) || collider == nullptr)
            continue;
        // Triggers do not stop particles here, even when the query's trigger setting let them into
        // the candidates.
        if (collider->GetIsTrigger())
            continue;
        Rigidbody* body = collider->GetRigidbody();
        // The record is written only after all the checks above, so it keeps describing the
        // nearest accepted hit while later candidates are rejected.
        record.colliderInstanceID = int32_t(collider->GetInstanceID());
        // Without a body the collider's own ID stands in.
        record.bodyInstanceID = int32_t(body != nullptr ? body->GetInstanceID() : collider->GetInstanceID());
        record.start = start;
        record.direction = direction;
        record.normal = normal;
        if (t <= 0.0f)
        {
            // Already overlapping: pushed out by the depth, facing back into the collider.
            if (t == 0.0f)
                return nullptr;
            // e is negative here: for radius 1 and t = -0.2 it is -0.351, which moves the start
            // 0.351 along the outward normal. The remaining candidates are not looked at.
            record.position = start - normal * e;
            record.normal = -normal;
            return collider;
        }
        record.position = start + direction * e;
        found = collider;
        best = e;
    }
    return found;
}

void Segment(const ParticleBlock& block, int i, Vector3f& start, Vector3f& direction, float& length)
{
    start = Vector3f(block.startX[i], block.startY[i], block.startZ[i]);
    const Vector3f segment = Vector3f(block.endX[i], block.endY[i], block.endZ[i]) - start;
    length = Magnitude(segment);
    // A segment too short to normalize gets a zero direction instead of a division by almost
    // nothing.
    direction = length > 1e-6f ? segment / length : Vector3f::zero;
}
}

// Appends to both output arrays without clearing them. Each hit adds one collision record, and
// some hits add a force record too, which waits for ApplyParticleCollisionForces.
void PhysXRaycast::CollideParticles(const void* stepData, const dynamic_array<ParticleBlock>& batch, int32_t particleCount,
                                    const ParticleCollisionSettings& settings, dynamic_array<ParticleCollisionRecord>& collisions,
                                    dynamic_array<ParticleForceRecord>& forces)
{
    PhysicsManager* manager = GetPhysicsManager();
    PxScene* scene = GetKitScene();
    if (settings.maxCandidates <= 0 || manager == nullptr || scene == nullptr || batch.empty() || particleCount <= 0)
        return;
    // Without step data the step is 0, so collisions are still found but no forces are recorded.
    const float deltaTime = stepData != nullptr ? *static_cast<const float*>(stepData) : 0.0f;
    // A batch shorter than the count holds only its own particles.
    const uint32_t count = uint32_t(std::min<int64_t>(particleCount, int64_t(batch.size()) * 4));
    // The check above ruled out negative values, which would turn into a huge limit in this cast.
    const size_t limit = size_t(settings.maxCandidates);

    Vector3f centre, half;
    BatchBox(batch, centre, half);
    dynamic_array<Candidate> others(kMemTempAlloc), heightfields(kMemTempAlloc), candidates(kMemTempAlloc);
    CollectBroadphaseTerrain collector(int32_t(settings.layerMask), manager->GetQueriesHitTriggers(), limit, others, heightfields);
    PxOverlapBuffer none;
    // Static shapes always take part and dynamic ones only on request. Without ePREFILTER the kit
    // would not call the collector, and the lists would stay empty.
    const PxU32 flags = settings.collideWithDynamic ? (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER)
                                                    : (PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    scene->overlap(PxBoxGeometry(ToKit(half)), PxTransform(ToKit(centre)), none, PxQueryFilterData(PxFilterData(), flags), &collector);
    MergeCandidates(others, heightfields, limit, candidates);
    if (candidates.empty())
        return;
    dynamic_array<CandidateBounds> bounds(kMemTempAlloc);
    // Entry n belongs to candidate n; SweepParticle uses one index for both arrays.
    bounds.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        bounds.push_back(BoundsOf(*candidate.shape));

    for (const ParticleBlock& block : batch)
    {
        const EntryBoxes boxes = BoxesOf(block);
        if (!BlockNearAny(boxes, bounds))
            continue;
        for (int i = 0; i < 4; ++i)
        {
            // Entries past the count are padding and must not produce records.
            if (block.index[i] >= count)
                continue;
            Vector3f start, direction;
            float length;
            Segment(block, i, start, direction, length);
            ParticleCollisionRecord record;
            record.particleIndex = block.index[i];
            Collider* collider = SweepParticle(block.radius[i], start, direction, length, boxes.centre[i], boxes.half[i], candidates, bounds, record);
            if (collider == nullptr)
                continue;
            collisions.push_back(record);
            // The collision is already recorded at this point; the conditions that follow decide
            // only about the push.
            Rigidbody* body = collider->GetRigidbody();
            float force = settings.colliderForce;
            // No push without a positive step: the particle's speed is unknown.
            if (!IsGamePlaying() || body == nullptr || body->GetIsKinematic() || !(force > 0.0f) || !(deltaTime > 0.0f))
                continue;
            const Vector3f end(block.endX[i], block.endY[i], block.endZ[i]);
            // Moving 0.1 in a step of 0.02 is a speed of 5.
            const Vector3f velocity = (end - start) / deltaTime;
            const float speed = Magnitude(velocity);
            const Vector3f d = speed > 0.0f ? velocity / speed : Vector3f::zero;
            // A head-on hit has a dot product of -1 and keeps the full force, a grazing one has 0
            // and loses it; the lower bound stops the force from turning round.
            if (settings.multiplyByAngle)
                force *= std::max(0.0f, -Dot(d, record.normal));
            if (settings.multiplyBySpeed)
                force *= speed;
            // The volume of a sphere, 4/3 pi times the radius cubed: radius 0.5 gives a factor of
            // about 0.52.
            if (settings.multiplyByVolume)
                force *= 4.1887903f * block.radius[i] * block.radius[i] * block.radius[i];
            forces.push_back(ParticleForceRecord{d * force, record.position, body});
        }
    }
}

// The records hold plain body pointers, so the bodies must still exist when this runs after
// CollideParticles.
void PhysXRaycast::ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& forces)
{
    for (const ParticleForceRecord& record : forces)
        if (record.body != nullptr)
            record.body->AddForceAtPosition(record.force, record.point, 0);
}

// Writes 1 or 0 into the results of the blocks it tests. Blocks far from all the colliders, and
// whole batches on an early return, keep the results they came with.
void PhysXRaycast::TestParticleTriggers(dynamic_array<ParticleTriggerBlock>& batch, const dynamic_array<Collider*>& colliders, int32_t colliderCount)
{
    if (batch.empty() || colliderCount <= 0)
        return;
    Vector3f centre, half;
    BatchBox(batch, centre, half);
    // Never past the list's end, whatever count the caller names.
    const size_t listed = std::min(size_t(colliderCount), colliders.size());
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    dynamic_array<CandidateBounds> bounds(kMemTempAlloc);
    for (size_t c = 0; c < listed; ++c)
    {
        Collider* collider = colliders[c];
        // Shapes are read from the colliders directly and no scene query runs, so inactive objects
        // have to be dropped here.
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr || !collider->GetGameObject().IsActive() || collider->GetShape() == nullptr)
            continue;
        const CandidateBounds box = BoundsOf(*collider->GetShape());
        if (!Overlaps(box.centre, box.half, centre, half))
            continue;
        // Pushed together with its box, so one index serves both arrays below.
        shapes.push_back(collider->GetShape());
        bounds.push_back(box);
    }
    if (shapes.empty())
        return;
    for (ParticleTriggerBlock& block : batch)
    {
        const EntryBoxes boxes = BoxesOf(block);
        if (!BlockNearAny(boxes, bounds))
            continue;
        for (int i = 0; i < 4; ++i)
        {
            Vector3f start, direction;
            float length;
            Segment(block, i, start, direction, length);
            // A sphere needs a radius: a point particle is swept as the smallest one.
            const PxSphereGeometry sphere(std::max(block.radius[i], 1e-6f));
            uint32_t touches = 0;
            // Stops at the first touch, since the result says only whether the particle met a
            // collider, not which or how many.
            for (size_t c = 0; c < shapes.size() && touches == 0; ++c)
            {
                if (!Overlaps(boxes.centre[i], boxes.half[i], bounds[c].centre, bounds[c].half))
                    continue;
                PxSweepHit hit;
                // No hit flags are passed because only the yes or no is used. A sphere that
                // already overlaps the shape at its start counts as a touch.
                if (PxGeometryQuery::sweep(ToKit(direction), length, sphere, PxTransform(ToKit(start)), shapes[c]->getGeometry().any(),
                                           ShapePose(*shapes[c]), hit, 0))
                    touches = 1;
            }
            // Written for all four entries of the block, padding included, as no particle count is
            // passed in.
            block.result[i] = touches;
        }
    }
}
