#pragma once
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystemParticles;
struct ParticleSystemUpdateContext;

// Which particles are inside, outside, entering or leaving up to six colliders, and what happens to
// them. Reset restores the defaults; main thread writes, jobs read.
class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxColliders = 6;
    // Instance IDs of the colliders (0: none).
    int32_t collisionShapes[kMaxColliders];
    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;

    explicit TriggerModule(MemLabelId label);
    // The settings back to their defaults; the collider references stay.
    void Reset();

    // Main thread, before the update: the first collider of each referenced object, in
    // reference order, into the context (the same collider may appear more than once).
    void GatherColliders(ParticleSystemUpdateContext& context) const;
    // One step for particles [first, count): the test against the gathered colliders (in world
    // space, the radius unscaled), then the four actions in their order; dt per lane.
    void Update(const ParticleSystemUpdateContext& context, ParticleSystemParticles& particles, size_t first, const float dt[4]) const;
    // The index into list when one is given, then the trigger sub-emitters for the particle.
    static void RaiseEvent(dynamic_array<uint32_t>* list, size_t index, const ParticleSystemUpdateContext& context, ParticleSystemParticles& particles);

    static const char* GetTypeString() { return "TriggerModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        static const char* const kShapes[kMaxColliders] = {
            "collisionShape0", "collisionShape1", "collisionShape2", "collisionShape3", "collisionShape4", "collisionShape5"};
        for (int i = 0; i < kMaxColliders; ++i)
        {
            PPtr<Zelko::Component> shape(collisionShapes[i]);
            transfer.Transfer(shape, kShapes[i]);
            collisionShapes[i] = shape.GetInstanceID();
        }
        // Actions: ignore, kill or callback.
        for (auto [action, name] : {std::pair<int32_t*, const char*>{&inside, "inside"}, {&outside, "outside"}, {&enter, "enter"}, {&exit, "exit"}})
        {
            transfer.Transfer(*action, name);
            *action = *action < 0 ? 0 : (*action > 2 ? 2 : *action);
        }
        transfer.Transfer(radiusScale, "radiusScale");
        radiusScale = radiusScale >= 0.0001f ? radiusScale : 0.0001f;
    }
};
