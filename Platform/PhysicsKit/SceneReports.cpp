/*
 * Follows the touch state of shape pairs from step to step and turns its changes into contact and
 * trigger reports. FilterContacts walks Bullet's manifolds before the solver runs, removes the
 * points the filter rejects and stamps the pairs it meets with the step number. BuildReports has
 * to run after the solver, because it reads impulses through the manifolds; it compares those
 * stamps with each pair's last touch state and then drops forgotten pairs. Removed shapes end
 * their pairs through EndShapePairs, and DeliverReports hands everything gathered to the callback
 * and empties the lists. The pair table and its hash index are shared by all of this, so both must
 * change together.
 */
#include "Platform/PhysicsKit/SceneReports.h"
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <btBulletDynamicsCommon.h>

namespace physkit
{
namespace internal
{
namespace
{
// Marks "no pair" among table indices. The hash index uses another convention: it stores the
// pair's index plus one, so 0 there is a free slot.
constexpr PxU32 kNoPair = 0xFFFFFFFFu;

// The hash depends on the order of its arguments: (1, 2) and (2, 1) land in different places.
// Lookup and insertion must therefore both pass the older shape's serial first.
PxU32 PairHash(PxU32 serial0, PxU32 serial1)
{
    return (serial0 * 0x9E3779B1u) ^ (serial1 * 0x85EBCA77u);
}

PxFilterObjectAttributes AttributesOf(const ShapeImpl& shape)
{
    // The shape must be attached to an actor here; the pointer is followed without a check.
    const ActorCore& core = *shape.m_Actor;
    PxFilterObjectAttributes attributes = core.m_Dynamic ? eFILTER_RIGID_DYNAMIC : eFILTER_RIGID_STATIC;
    if ((core.m_Flags & eKINEMATIC) != 0)
        attributes |= eFILTER_KINEMATIC;
    if ((shape.m_Flags & eTRIGGER_SHAPE) != 0)
        attributes |= eFILTER_TRIGGER;
    return attributes;
}

// Neither object was in the narrow phase this step: a pair between them stays as it was.
bool PairAsleep(const PairState& pair)
{
    return !pair.shapes[0]->m_Actor->m_Body->isActive() && !pair.shapes[1]->m_Actor->m_Body->isActive();
}

// The pair table's index of the pair of two shapes by their serials (older first); kNoPair when
// the table has none.
PxU32 FindPair(const SceneImpl& scene, PxU32 serial0, PxU32 serial1)
{
    // The size is zero until the first pair is added, and a power of two after that, which is what
    // lets the mask size - 1 stand in for a modulo.
    const PxU32 size = scene.m_PairIndex.Size();
    if (size == 0)
        return 0xFFFFFFFFu;
    // Linear probing, wrapping at the end of the index. The loop has no other bound than meeting
    // the pair or a free slot, so it relies on the index being kept at no more than half full.
    for (PxU32 slot = PairHash(serial0, serial1) & (size - 1);; slot = (slot + 1) & (size - 1))
    {
        const PxU32 entry = scene.m_PairIndex[slot];
        if (entry == 0)
            return 0xFFFFFFFFu;
        // Dead pairs are found as well, since they stay in the table until BuildReports compacts
        // it; FindOrAddPair deals with them.
        const PairState& pair = scene.m_Pairs[entry - 1];
        if (pair.serials[0] == serial0 && pair.serials[1] == serial1)
            return entry - 1;
    }
}

// The open-addressing index over the pair table, built again at twice its size or more.
void RebuildPairIndex(SceneImpl& scene)
{
    PxU32 size = 16;
    // At least 2n + 2 slots for n pairs, rounded up to a power of two: 7 pairs need 16 and stay at
    // 16, 8 pairs need 18 and get 32.
    while (size < scene.m_Pairs.Size() * 2 + 2)
        size *= 2;
    scene.m_PairIndex.Clear();
    for (PxU32 i = 0; i < size; ++i)
        scene.m_PairIndex.PushBack(0);
    for (PxU32 i = 0; i < scene.m_Pairs.Size(); ++i)
    {
        PxU32 slot = PairHash(scene.m_Pairs[i].serials[0], scene.m_Pairs[i].serials[1]) & (size - 1);
        while (scene.m_PairIndex[slot] != 0)
            slot = (slot + 1) & (size - 1);
        scene.m_PairIndex[slot] = i + 1;
    }
}

// The pair of two shapes, added untouched and unfiltered when new; flipped when b is the older.
// Null when the table cannot grow.
PairState* FindOrAddPair(SceneImpl& scene, ShapeImpl& a, ShapeImpl& b, bool& flipped)
{
    // Both argument orders lead to the same entry, because the shape with the lower serial becomes
    // shape 0 whatever order the manifold names them in.
    flipped = b.m_Serial < a.m_Serial;
    ShapeImpl& first = flipped ? b : a;
    ShapeImpl& second = flipped ? a : b;
    const PxU32 found = FindPair(scene, first.m_Serial, second.m_Serial);
    if (found != 0xFFFFFFFFu)
    {
        // An actor that left the scene and came back starts its pairs anew.
        PairState& pair = scene.m_Pairs[found];
        if (pair.dead)
        {
            // The old touch was already ended when the pair died, so touching is reset and the
            // next touch counts as a new one. Versions of 0 make FilterContacts ask the filter
            // again, provided live shapes carry a nonzero version.
            pair.dead = false;
            pair.touching = false;
            pair.versions[0] = pair.versions[1] = 0;
        }
        return &pair;
    }
    PairState pair;
    pair.shapes[0] = &first;
    pair.shapes[1] = &second;
    pair.serials[0] = first.m_Serial;
    pair.serials[1] = second.m_Serial;
    pair.versions[0] = pair.versions[1] = 0;
    pair.flags = 0;
    // Suppressed until FilterPair has given an answer, so an unfiltered pair has no effect by
    // itself.
    pair.suppressed = true;
    pair.triggerSide = -1;
    pair.touching = false;
    pair.dead = false;
    pair.seenStep = pair.touchStep = pair.pointStep = 0;
    pair.firstPoint = pair.lastPoint = 0xFFFFFFFFu;
    if (!scene.m_Pairs.PushBack(pair))
        return nullptr;
    // The new pair is already in the table, so the rebuild enters it too. With 16 slots the 8th
    // pair triggers this: 8 * 2 + 2 = 18 is more than 16.
    if (scene.m_Pairs.Size() * 2 + 2 > scene.m_PairIndex.Size())
        RebuildPairIndex(scene);
    else
    {
        const PxU32 size = scene.m_PairIndex.Size();
        PxU32 slot = PairHash(pair.serials[0], pair.serials[1]) & (size - 1);
        while (scene.m_PairIndex[slot] != 0)
            slot = (slot + 1) & (size - 1);
        // The size after the push is the new pair's index plus one, the form in which the slots
        // hold their entries.
        scene.m_PairIndex[slot] = scene.m_Pairs.Size();
    }
    // The pointer is good only until the next pair is added, as growth may move the table. Callers
    // that keep a pair for longer should hold its index.
    return &scene.m_Pairs[scene.m_Pairs.Size() - 1];
}

// The filter's answer for the pair at its shapes' current filter versions.
void FilterPair(const SceneImpl& scene, PairState& pair)
{
    const ShapeImpl& a = *pair.shapes[0];
    const ShapeImpl& b = *pair.shapes[1];
    // Recorded before any early return, so that a suppressed pair is not filtered again at each
    // point but only once one of the two versions changes.
    pair.versions[0] = a.m_FilterVersion;
    pair.versions[1] = b.m_FilterVersion;
    pair.flags = 0;
    pair.triggerSide = -1;
    const bool triggerA = (a.m_Flags & eTRIGGER_SHAPE) != 0;
    const bool triggerB = (b.m_Flags & eTRIGGER_SHAPE) != 0;
    const bool activeA = triggerA || (a.m_Flags & eSIMULATION_SHAPE) != 0;
    const bool activeB = triggerB || (b.m_Flags & eSIMULATION_SHAPE) != 0;
    // Scene-query shapes take no part; two triggers never pair.
    pair.suppressed = !activeA || !activeB || (triggerA && triggerB);
    // The filter shader is not called for such pairs; their flags stay 0.
    if (pair.suppressed)
        return;
    PxPairFlags flags = 0;
    // Attributes and filter data go in with the older shape first, matching shapes[0] and
    // shapes[1], so the shader sees a pair in the same order each time.
    const PxFilterFlags answer = scene.m_Desc.filterShader(AttributesOf(a), a.m_SimulationFilter, AttributesOf(b), b.m_SimulationFilter, flags,
                                                     scene.m_Desc.filterShaderData, scene.m_Desc.filterShaderDataSize);
    pair.suppressed = (answer & (eKILL | eSUPPRESS)) != 0;
    if (pair.suppressed)
        return;
    pair.flags = flags;
    if (triggerA || triggerB)
    {
        // At most one side is a trigger at this point, since pairs of two triggers returned above.
        // Without eSOLVE_CONTACT, FilterContacts takes the pair's points out of the manifold and
        // the solver never pushes the bodies apart.
        pair.triggerSide = triggerA ? 0 : 1;
        // A trigger pair is an overlap test only.
        pair.flags &= ~PxPairFlags(eSOLVE_CONTACT | eNOTIFY_TOUCH_PERSISTS | eNOTIFY_CONTACT_POINTS);
    }
}
}

// Works on each manifold in two passes. The first finds each point's pair, filters it if needed,
// stamps it and removes points the solver must not see. The second runs only if a remaining pair
// asked for contact points, and copies those into m_StepPoints.
void SceneImpl::FilterContacts()
{
    const PxU32 step = m_StepNumber;
    // Chains that pairs hold from earlier steps now point at nothing valid; comparing pointStep
    // with the step number keeps them from being followed.
    m_StepPoints.Clear();
    const int manifolds = m_Dispatcher->getNumManifolds();
    // The manifolds, their actors and the actors' shape lists are rarely in the cache: the loop
    // asks for them a few manifolds ahead.
    // Tuned on bench/PhysicsBenchmarks.cpp (ContactStep500).
    constexpr int kManifoldsAhead = 6;
    // The distances are staggered because each stage reads what the one before it requested: the
    // manifold at 6 ahead, the actors it names at 3, their first shapes at 1.
    constexpr int kActorsAhead = 3;
    for (int m = 0; m < manifolds; ++m)
    {
        if (m + kManifoldsAhead < manifolds)
        {
            const btPersistentManifold* ahead = m_Dispatcher->getManifoldByIndexInternal(m + kManifoldsAhead);
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->getContactPoint(0));
        }
        if (m + kActorsAhead < manifolds)
        {
            const btPersistentManifold* ahead = m_Dispatcher->getManifoldByIndexInternal(m + kActorsAhead);
            for (const btCollisionObject* object : {ahead->getBody0(), ahead->getBody1()})
                if (const ActorCore* core = static_cast<const ActorCore*>(object->getUserPointer()))
                {
                    __builtin_prefetch(core);
                    __builtin_prefetch(core->m_Shapes.begin());
                }
        }
        // One manifold ahead, the actors' first shapes (a single-shape actor's only one).
        if (m + 1 < manifolds)
        {
            const btPersistentManifold* ahead = m_Dispatcher->getManifoldByIndexInternal(m + 1);
            for (const btCollisionObject* object : {ahead->getBody0(), ahead->getBody1()})
                if (const ActorCore* core = static_cast<const ActorCore*>(object->getUserPointer()))
                    if (core->m_Shapes.Size() != 0)
                        __builtin_prefetch(core->m_Shapes[0]);
        }
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        // With both objects asleep the points stay as they are and the pair gets no stamp.
        // BuildReports recognises this case through PairAsleep and does not take it for a lost
        // touch.
        if (!object0->isActive() && !object1->isActive())
            continue;
        const ActorCore* core0 = static_cast<const ActorCore*>(object0->getUserPointer());
        const ActorCore* core1 = static_cast<const ActorCore*>(object1->getUserPointer());
        bool wantsPoints = false;
        // The pair of each point still in the manifold, by its slot, so the report pass below
        // needs no second lookup. The points of a manifold mostly share one pair of shapes: the
        // last pair found is tried before the pair table.
        PxU32 slotPairs[MANIFOLD_CACHE_SIZE];
        const ShapeImpl* lastA = nullptr;
        const ShapeImpl* lastB = nullptr;
        PxU32 lastPair = kNoPair;
        // Backwards: a removed point takes the place of the last one, which was seen already.
        for (int i = manifold->getNumContacts() - 1; i >= 0; --i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            // A point whose object has no actor, or whose index yields no shape, gets no pair and
            // is removed below.
            ShapeImpl* a = core0 != nullptr ? core0->ShapeAt(point.m_index0) : nullptr;
            ShapeImpl* b = core1 != nullptr ? core1->ShapeAt(point.m_index1) : nullptr;
            PxU32 index = kNoPair;
            if (a != nullptr && b != nullptr)
            {
                if (a == lastA && b == lastB)
                    index = lastPair;
                else
                {
                    bool flipped = false;
                    const PairState* found = FindOrAddPair(*this, *a, *b, flipped);
                    // Kept as an index rather than a pointer, because pairs added for later points
                    // may move the table.
                    index = found != nullptr ? PxU32(found - m_Pairs.begin()) : kNoPair;
                    lastA = a;
                    lastB = b;
                    lastPair = index;
                }
            }
            // Read before a removal lowers the count. Bullet fills the gap with the last point,
            // and slotPairs has to follow: removing slot 1 of 4 moves point 3 there, so
            // slotPairs[3] goes to slotPairs[1].
            const int last = manifold->getNumContacts() - 1;
            if (index == kNoPair)
            {
                manifold->removeContactPoint(i);
                slotPairs[i] = slotPairs[last];
                continue;
            }
            slotPairs[i] = index;
            PairState* pair = &m_Pairs[index];
            if (pair->versions[0] != pair->shapes[0]->m_FilterVersion || pair->versions[1] != pair->shapes[1]->m_FilterVersion)
                FilterPair(*this, *pair);
            // Suppressed pairs are stamped too. That keeps them in the table, along with the
            // filter's answer, for as long as the narrow phase meets them.
            pair->seenStep = step;
            if (pair->suppressed)
            {
                manifold->removeContactPoint(i);
                slotPairs[i] = slotPairs[last];
                continue;
            }
            const bool trigger = pair->triggerSide >= 0;
            // Contact pairs count as touching within the sum of their contact offsets, triggers
            // only once they really meet. With offsets of 0.02 each, a distance of 0.03 touches
            // for a contact pair but not for a trigger pair.
            const float reach = trigger ? 0.0f : a->m_ContactOffset + b->m_ContactOffset;
            if (point.getDistance() <= reach)
                pair->touchStep = step;
            // Comes after the distance test, because a removal may put another point into the slot
            // that the reference names. Touch events thus still work for pairs that are not
            // solved.
            if ((pair->flags & eSOLVE_CONTACT) == 0)
            {
                manifold->removeContactPoint(i);
                slotPairs[i] = slotPairs[last];
            }
            else if ((pair->flags & eNOTIFY_CONTACT_POINTS) != 0)
                wantsPoints = true;
        }
        if (!wantsPoints)
            continue;
        // What stays goes to the solver; its points are reported where asked for.
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            // Both actors and shapes exist here: the first pass removed each point that lacked
            // one.
            ShapeImpl* a = core0->ShapeAt(point.m_index0);
            ShapeImpl* b = core1->ShapeAt(point.m_index1);
            const bool flipped = b->m_Serial < a->m_Serial;
            const PxU32 index = slotPairs[i];
            if ((m_Pairs[index].flags & eNOTIFY_CONTACT_POINTS) == 0 ||
                point.getDistance() > a->m_ContactOffset + b->m_ContactOffset)
                continue;
            StepPoint entry;
            entry.pair = index;
            // The normal points from the pair's second shape towards its first.
            entry.point.position = FromWorld(flipped ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
            // Bullet's normal points from B towards A. If B is the older shape it is the pair's
            // first, so the sign turns: (0, 1, 0) becomes (0, -1, 0). The position above is
            // likewise taken on the pair's second shape.
            entry.point.normal = FromWorld(flipped ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
            entry.point.separation = point.getDistance();
            // The impulse is not known before the solver has run, so the place to read it from is
            // kept. The manifold's points must not be removed or reordered between here and
            // BuildReports.
            entry.manifold = manifold;
            entry.index = i;
            entry.next = 0xFFFFFFFFu;
            PairState& pair = m_Pairs[index];
            const PxU32 added = m_StepPoints.Size();
            // A point that cannot be stored is left out and not linked; the pair's chain stays
            // intact.
            if (!m_StepPoints.PushBack(entry))
                continue;
            // The pair's first point this step starts a new chain and replaces the old one. Later
            // points are appended, also when they come from another manifold or lie between the
            // points of other pairs.
            if (pair.pointStep != step)
            {
                pair.pointStep = step;
                pair.firstPoint = added;
            }
            else
                m_StepPoints[pair.lastPoint].next = added;
            pair.lastPoint = added;
        }
    }
}

// Derives each live pair's event from its touch state in the last step and in this one, writes the
// reports that the filter flags ask for, and then compacts the pair table.
void SceneImpl::BuildReports()
{
    const PxU32 step = m_StepNumber;
    m_ContactReports.Clear();
    m_ReportPoints.Clear();
    m_TriggerReports.Clear();
    for (PxU32 i = 0; i < m_Pairs.Size(); ++i)
    {
        PairState& pair = m_Pairs[i];
        if (pair.dead)
            continue;
        bool touching = pair.touchStep == step;
        bool quiet = false;
        // FilterContacts skipped this pair because both objects sleep. It goes on touching, and
        // quiet holds back the persist event; otherwise falling asleep would be reported as a lost
        // touch.
        if (!touching && pair.touching && pair.seenStep != step && PairAsleep(pair))
        {
            touching = true;
            quiet = true;
            pair.seenStep = step;
            pair.touchStep = step;
        }
        PxPairFlags events = 0;
        if (touching && !pair.touching)
            events = eNOTIFY_TOUCH_FOUND;
        else if (touching && !quiet)
            events = eNOTIFY_TOUCH_PERSISTS;
        else if (!touching && pair.touching)
            events = eNOTIFY_TOUCH_LOST;
        // Updated before the flags mask the event, so the state stays right for pairs whose events
        // nobody asked for.
        pair.touching = touching;
        events &= pair.flags;
        if (events == 0)
            continue;
        ShapeImpl& a = *pair.shapes[0];
        ShapeImpl& b = *pair.shapes[1];
        if (pair.triggerSide >= 0)
        {
            PxTriggerPair report;
            ShapeImpl& trigger = pair.triggerSide == 0 ? a : b;
            ShapeImpl& other = pair.triggerSide == 0 ? b : a;
            report.triggerShape = &trigger;
            report.triggerActor = &trigger.m_Owner;
            report.otherShape = &other;
            report.otherActor = &other.m_Owner;
            report.status = events;
            m_TriggerReports.PushBack(report);
            continue;
        }
        ContactReport report;
        report.header.actors[0] = &a.m_Owner;
        report.header.actors[1] = &b.m_Owner;
        report.pair.shapes[0] = &a;
        report.pair.shapes[1] = &b;
        report.pair.events = events;
        report.pair.flags = (pair.flags & eSOLVE_CONTACT) != 0 ? PxU32(eINTERNAL_HAS_IMPULSES) : 0u;
        // An index, as m_ReportPoints may still move while it grows; DeliverReports turns it into
        // a pointer once the list is complete.
        report.firstPoint = m_ReportPoints.Size();
        // A lost touch carries no points, and a chain from an earlier step is not followed.
        if (touching && pair.pointStep == step)
            for (PxU32 p = pair.firstPoint; p != 0xFFFFFFFFu; p = m_StepPoints[p].next)
            {
                const StepPoint& entry = m_StepPoints[p];
                PxContactPairPoint point = entry.point;
                // Bullet gives the impulse as a magnitude along the normal: 2.5 along (0, 1, 0) is
                // reported as (0, 2.5, 0).
                const float impulse = entry.manifold->getContactPoint(entry.index).getAppliedImpulse();
                point.impulse = PxVec3(point.normal.x * impulse, point.normal.y * impulse, point.normal.z * impulse);
                m_ReportPoints.PushBack(point);
            }
        report.pair.contactCount = m_ReportPoints.Size() - report.firstPoint;
        m_ContactReports.PushBack(report);
    }
    // Pairs the narrow phase no longer met and that no longer touch are forgotten.
    PxU32 kept = 0;
    // Compacts in place and keeps the order. A pair that just lost its touch but was still met
    // within the narrow phase stays, with its filter answer.
    for (PxU32 i = 0; i < m_Pairs.Size(); ++i)
    {
        const PairState& pair = m_Pairs[i];
        if (pair.dead || (!pair.touching && pair.seenStep != step))
            continue;
        // Most steps forget no pair: those pairs stay where they are, unwritten.
        if (kept != i)
            m_Pairs[kept] = pair;
        ++kept;
    }
    // Pairs after the first gap have new indices, so the old hash entries would lead to the wrong
    // pairs.
    if (kept != m_Pairs.Size())
    {
        m_Pairs.Truncate(kept);
        RebuildPairIndex(*this);
    }
}

// Records the end of a touch caused by a removal. In removedFlags, bit 1 stands for shape 0 and
// bit 2 for shape 1. The reports go to lists of their own, because BuildReports clears the step's
// lists when it starts.
void SceneImpl::AppendEndReport(const PairState& pair, PxU32 removedFlags, bool actorRemoved)
{
    ShapeImpl& a = *pair.shapes[0];
    ShapeImpl& b = *pair.shapes[1];
    if (pair.triggerSide >= 0)
    {
        if ((pair.flags & eNOTIFY_TOUCH_LOST) == 0)
            return;
        PxTriggerPair report;
        report.triggerShape = pair.triggerSide == 0 ? &a : &b;
        report.otherShape = pair.triggerSide == 0 ? &b : &a;
        report.status = eNOTIFY_TOUCH_LOST;
        // The trigger is the removed shape when the bit of its own side is set: with triggerSide
        // 1, that is removedFlags 2.
        const bool triggerRemoved = (removedFlags & (pair.triggerSide == 0 ? 1u : 2u)) != 0;
        // The removed shape's actor may be gone by the time the report is delivered.
        report.triggerActor = triggerRemoved ? nullptr : &report.triggerShape->getActor();
        report.otherActor = triggerRemoved ? &report.otherShape->getActor() : nullptr;
        report.flags = triggerRemoved ? eREMOVED_SHAPE_TRIGGER : eREMOVED_SHAPE_OTHER;
        m_EndTriggerReports.PushBack(report);
        return;
    }
    if ((pair.flags & eNOTIFY_TOUCH_LOST) == 0)
        return;
    ContactReport report;
    // The removed shape's actor may be gone by the time the report is delivered.
    report.header.actors[0] = (removedFlags & 1u) != 0 ? nullptr : &a.m_Owner;
    report.header.actors[1] = (removedFlags & 2u) != 0 ? nullptr : &b.m_Owner;
    // Set only when the whole actor leaves; removing a single shape is told by the pair's flags
    // alone.
    if (actorRemoved)
        report.header.flags = (removedFlags & 1u) != 0 ? eREMOVED_ACTOR_0 : eREMOVED_ACTOR_1;
    report.pair.shapes[0] = &a;
    report.pair.shapes[1] = &b;
    report.pair.flags = removedFlags;
    report.pair.events = eNOTIFY_TOUCH_LOST;
    report.firstPoint = 0;
    m_EndContactReports.PushBack(report);
}

// Scans the whole table for the shape's pairs and marks them dead instead of erasing them, so
// indices and hash entries stay valid. BuildReports drops them later, unless FindOrAddPair revives
// them first.
void SceneImpl::EndShapePairs(ShapeImpl& shape, bool actorRemoved, bool wakeOnLostTouch)
{
    for (PairState& pair : m_Pairs)
    {
        if (pair.dead || (pair.shapes[0] != &shape && pair.shapes[1] != &shape))
            continue;
        pair.dead = true;
        // Only a touch that was in progress has an end to report or a neighbour to wake.
        if (!pair.touching)
            continue;
        const PxU32 side = pair.shapes[0] == &shape ? 0 : 1;
        AppendEndReport(pair, side == 0 ? PxU32(eREMOVED_SHAPE_0) : PxU32(eREMOVED_SHAPE_1), actorRemoved);
        ActorCore& other = *pair.shapes[1 - side]->m_Actor;
        // A body that rested on the removed shape might otherwise sleep on without support. Static
        // and kinematic actors are left alone.
        if (wakeOnLostTouch && other.m_Dynamic && (other.m_Flags & eKINEMATIC) == 0)
        {
            // The forced variant sets the state whatever it was before, and a deactivation time of
            // zero makes the body start its countdown to sleep afresh.
            other.m_Body->forceActivationState(ACTIVE_TAG);
            other.m_Body->setDeactivationTime(0.0f);
            other.m_WakeCounter = m_Desc.wakeCounterResetValue;
        }
    }
}

// Ends caused by removals go out before the step's own reports, so the receiver hears of a lost
// touch before any new one. Contacts are delivered one pair per call, triggers as one batch and
// only when there are some.
void SceneImpl::DeliverReports()
{
    PxSimulationEventCallback* callback = m_Desc.simulationEventCallback;
    if (callback != nullptr)
    {
        for (const ContactReport& report : m_EndContactReports)
            callback->onContact(report.header, &report.pair, 1);
        if (m_EndTriggerReports.Size() != 0)
            callback->onTrigger(m_EndTriggerReports.begin(), m_EndTriggerReports.Size());
        // The receiver reads the objects the actors' and shapes' user data name, which are rarely in
        // the cache: they are asked for a few reports ahead.
        constexpr PxU32 kReportsAhead = 4;
        const PxU32 reports = m_ContactReports.Size();
        for (PxU32 i = 0; i < reports; ++i)
        {
            // Tuned on bench/PhysicsBenchmarks.cpp (ContactStep500).
            if (i + kReportsAhead < reports)
            {
                const ContactReport& ahead = m_ContactReports[i + kReportsAhead];
                for (int side = 0; side < 2; ++side)
                {
                    if (const PxActor* actor = ahead.header.actors[side])
                        __builtin_prefetch(actor->userData);
                    __builtin_prefetch(ahead.pair.shapes[side]->userData);
                }
            }
            ContactReport& report = m_ContactReports[i];
            // The point list no longer grows, so a pointer into it can be handed out. It is valid
            // only during the callback, as the list is cleared below.
            report.pair.internalPoints = report.pair.contactCount != 0 ? &m_ReportPoints[report.firstPoint] : nullptr;
            callback->onContact(report.header, &report.pair, 1);
        }
        if (m_TriggerReports.Size() != 0)
            callback->onTrigger(m_TriggerReports.begin(), m_TriggerReports.Size());
    }
    // Cleared without a callback too; otherwise the end reports would pile up from step to step.
    m_EndContactReports.Clear();
    m_EndTriggerReports.Clear();
    m_ContactReports.Clear();
    m_ReportPoints.Clear();
    m_TriggerReports.Clear();
}
}
}
