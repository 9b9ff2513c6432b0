/*
 * Tests particles against the gathered colliders and applies the inside, outside, enter and exit
 * actions. GatherColliders must fill the context before Update, which packs the particles' last
 * movements into blocks of four, has the physics interface mark the touching ones and decodes the
 * marks into one entry per particle. The actions then run over these entries, filling event lists,
 * firing trigger sub-emitters or killing. Entering and leaving come from comparing the new marks
 * with the inside bits stored by the step before.
 */
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include <algorithm>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ParticleCollisionData.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// Actions and the lists they fill.
constexpr int32_t kTriggerKill = 1;
// An action of 0 matches neither constant and so does nothing.
constexpr int32_t kTriggerCallback = 2;
// Indices into the particles' triggerEventLists.
enum TriggerList
{
    kTriggerListInside = 0,
    kTriggerListOutside = 1,
    kTriggerListEnter = 2,
    kTriggerListExit = 3
};

void KillByTrigger(ParticleSystemParticles& p, size_t index)
{
    // Killing only ends the particle's age and removes nothing from the arrays, so indices already
    // in the event lists and in Update's entries stay valid.
    p.agePercent[index] = 100.0f;
}
}

TriggerModule::TriggerModule(MemLabelId)
{
    // Zeroed here because Reset leaves the references alone and would otherwise leave them
    // uninitialised.
    for (int32_t& shape : collisionShapes)
        shape = 0;
    Reset();
}

void TriggerModule::Reset()
{
    enabled = false;
    inside = 1;
    outside = 0;
    enter = 0;
    exit = 0;
    radiusScale = 1.0f;
}

void TriggerModule::GatherColliders(ParticleSystemUpdateContext& context) const
{
    context.triggerColliders.clear();
    const RTTI* colliderType = FindTypeByName("Collider");
    // The context's list is already empty at this point, so Update then treats the step as one
    // without colliders.
    if (colliderType == nullptr)
        return;
    for (int32_t id : collisionShapes)
    {
        // Only objects in memory: nothing is loaded for a test.
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (object == nullptr || !object->Is<Zelko::Component>())
            continue;
        const GameObject* owner = static_cast<Zelko::Component*>(object)->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        // The reference may name some other component of the object; the walk finds the collider
        // beside it.
        for (int c = 0; c < owner->GetComponentCount(); ++c)
        {
            Zelko::Component* component = owner->GetComponentAtIndex(c);
            if (component == nullptr || !component->IsDerivedFrom(*colliderType))
                continue;
            // A collider is a component by single inheritance: its address is the component's.
            context.triggerColliders.push_back(reinterpret_cast<Collider*>(component));
            break;
        }
    }
}

void TriggerModule::RaiseEvent(dynamic_array<uint32_t>* list, size_t index, const ParticleSystemUpdateContext& context, ParticleSystemParticles& p)
{
    if (list != nullptr)
        list->push_back(uint32_t(index));
    const uint32_t count = context.subEmitterCountByKind[kParticleSystemSubEmitterTrigger];
    if (count == 0 || context.system == nullptr)
        return;
    ParticleSystem& system = *context.system;
    // Kills set the age to 100 before they raise the event, so a killed particle reports its full
    // life: a is 1, and with an inverse lifetime of 0.25 the event time is 4 s.
    const float a = std::min(1.0f, std::max(0.0f, p.agePercent[index] * 0.01f));
    const ParticleSubEmitterTimes times = {0.0f, a / p.invStartLifetime[index], a, 0.0f};
    for (uint32_t s = 0; s < count; ++s)
    {
        ParticleSystemEmissionState emission;
        // Seeded anew for each sub-emitter, so what one of them draws does not shift the next
        // one's random sequence.
        emission.random.SetSeed(system.GetState().emissionState.random.x + p.randomSeed[index]);
        system.EmitSubEmitterFromParticle(context, kParticleSystemSubEmitterTrigger, s, index, times, emission);
    }
}

void TriggerModule::Update(const ParticleSystemUpdateContext& context, ParticleSystemParticles& p, size_t first, const float dt[4]) const
{
    dynamic_array<uint32_t>* lists = p.triggerEventLists;
    lists[kTriggerListInside].clear();
    lists[kTriggerListOutside].clear();
    const size_t n = p.array_size();
    if (first >= n || (inside == 0 && outside == 0 && enter == 0 && exit == 0) || context.system == nullptr)
        return;
    // Only these actions need to know the previous step's state. A killing enter does not, since
    // it kills whatever is inside, newly entered or not.
    const bool flags = enter == kTriggerCallback || exit == kTriggerKill || exit == kTriggerCallback;
    if (flags != p.usesTriggerBits)
        p.SetUsesTriggerBits(flags);
    const dynamic_array<Collider*>& colliders = context.triggerColliders;
    if (colliders.empty())
    {
        // Nothing to touch: whoever touched before has left, and no sub-emitter fires for it.
        if (p.usesTriggerBits)
        {
            // Starts at 0 rather than at first: particles before first may carry a set bit too.
            for (size_t j = 0; j < n && j < p.triggerInsideBits.size(); ++j)
            {
                if (!p.triggerInsideBits.Test(uint32_t(j)))
                    continue;
                if (exit == kTriggerCallback)
                    lists[kTriggerListExit].push_back(uint32_t(j));
                else if (exit == kTriggerKill)
                    KillByTrigger(p, j);
            }
            // Cleared after the loop, so the same departure is not found again in the next step.
            p.triggerInsideBits.ClearAll();
        }
        return;
    }
    const ParticleSystem& system = *context.system;
    const bool worldSpace = system.GetSettings().moveWithTransform == kSimulationSpaceWorld;
    const Matrix4x4f& localToWorld = system.GetState().localToWorld;
    const float radiusFactor = radiusScale * 0.5f;
    const size_t count = n - first;
    dynamic_array<ParticleTriggerBlock> blocks(kMemTempJobAlloc);
    // Rounded up: 5 particles take 2 blocks, the second with one real lane and three padded ones.
    blocks.resize_uninitialized((count + 3) / 4);
    for (size_t m = 0; m < blocks.size(); ++m)
    {
        ParticleTriggerBlock& block = blocks[m];
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = first + 4 * m + size_t(j);
            // Without a physics interface the zero stays, and the particle counts as outside.
            block.result[j] = 0;
            if (i >= n)
            {
                CollisionModule::PadBlockLane(block, j, uint32_t(n));
                continue;
            }
            Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f velocity(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                p.velocity[2][i] + p.animatedVelocity[2][i]);
            // The start of the movement is rebuilt from the total velocity: position 3, velocity 2
            // and a step of 0.1 give 2.8.
            Vector3f previous = position - velocity * dt[j];
            // Colliders live in the world; the radius stays as the particle's size gives it.
            if (!worldSpace)
            {
                position = localToWorld.MultiplyPoint3(position);
                previous = localToWorld.MultiplyPoint3(previous);
            }
            CollisionModule::SetBlockLane(block, j, uint32_t(i), previous, position, CollisionModule::ParticleRadius(p, i, radiusFactor));
        }
    }
    if (IRaycast* raycast = GetIRaycast())
        raycast->TestParticleTriggers(blocks, colliders, int32_t(colliders.size()));
    // The particle index above its inside bit.
    dynamic_array<uint32_t> entries(kMemTempJobAlloc);
    entries.resize_uninitialized(count);
    // Particle 5 inside becomes 11: 11 >> 1 gives back 5 and 11 & 1 the mark. Only count entries
    // are made, so the results of padded lanes are never read.
    for (size_t k = 0; k < count; ++k)
        entries[k] = uint32_t((first + k) << 1) | (blocks[k / 4].result[k % 4] & 1u);
    // Reads the bits as they are at the time of the call, so each use must come before the bits
    // are rewritten below. An index past the end of the bits counts as outside before.
    const auto wasInside = [&p](uint32_t index) { return p.usesTriggerBits && index < p.triggerInsideBits.size() && p.triggerInsideBits.Test(index); };
    if (inside == kTriggerCallback)
        for (uint32_t e : entries)
            if (e & 1u)
                RaiseEvent(&lists[kTriggerListInside], e >> 1, context, p);
    if (outside == kTriggerCallback)
        for (uint32_t e : entries)
            if (!(e & 1u))
                RaiseEvent(&lists[kTriggerListOutside], e >> 1, context, p);
    // Enter needs a mark now and none before; a particle that stays inside raises it once, not in
    // each step.
    if (enter == kTriggerCallback)
        for (uint32_t e : entries)
            if ((e & 1u) && !wasInside(e >> 1))
                RaiseEvent(&lists[kTriggerListEnter], e >> 1, context, p);
    if (exit == kTriggerCallback)
        for (uint32_t e : entries)
            if (!(e & 1u) && wasInside(e >> 1))
                RaiseEvent(&lists[kTriggerListExit], e >> 1, context, p);
    if (exit == kTriggerKill)
        for (uint32_t e : entries)
            if (!(e & 1u) && wasInside(e >> 1))
            {
                // The age is set first because RaiseEvent derives the event's time from it.
                KillByTrigger(p, e >> 1);
                RaiseEvent(nullptr, e >> 1, context, p);
            }
    // Stores this step's marks for the next one. Moved above the enter and exit passes, it would
    // make old and new state equal and neither event would ever fire.
    if (p.usesTriggerBits)
        for (uint32_t e : entries)
            if ((e >> 1) < p.triggerInsideBits.size())
                p.triggerInsideBits.Set(e >> 1, (e & 1u) != 0);
    // No particle survives inside a collider whose entering kills.
    if (inside == kTriggerKill || enter == kTriggerKill)
        for (uint32_t e : entries)
            if (e & 1u)
            {
                // One pass serves both settings, so a particle raises a single event here even
                // when inside and enter both kill.
                KillByTrigger(p, e >> 1);
                RaiseEvent(nullptr, e >> 1, context, p);
            }
    if (outside == kTriggerKill)
        for (uint32_t e : entries)
            if (!(e & 1u))
            {
                KillByTrigger(p, e >> 1);
                RaiseEvent(nullptr, e >> 1, context, p);
            }
}
