#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemUpdateContext;

// One sub-emitter: the child system's instance ID, the event that spawns it and which values its
// particles inherit.
struct SubEmitterData
{
    int32_t emitterInstanceID;
    int32_t type;
    int32_t properties;

    static const char* GetTypeString() { return "SubEmitterData"; }
    static constexpr int kStoredVersion = 2;
    // The reference's type name needs the complete ParticleSystem where a transfer is made.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kStoredVersion);
        PPtr<ParticleSystem> emitter(emitterInstanceID);
        transfer.Transfer(emitter, "emitter");
        emitterInstanceID = emitter.GetInstanceID();
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
        // Bit 3 (the lifetime factor) meant nothing before version 2.
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            if (transfer.IsStoredVersionAtMost(1))
                properties &= ~8;
    }
};

// The child systems that particle events (birth, collision, death and the others) spawn. Reset
// restores the defaults; main thread writes, jobs read.
class SubModule : public ParticleSystemModule
{
public:
    dynamic_array<SubEmitterData> subEmitters;

    explicit SubModule(MemLabelId label);
    void Reset();

    static constexpr int kKinds = 5;
    // The number of entries, but 0 for a lone entry that names no system.
    size_t CountSubEmitters() const;
    // The usable sub-emitters: entries that resolve to a system other than owner on an object that
    // is itself active, of a kind from 0 to 4, sorted by kind and then instance ID, each pair once.
    // systems (and properties when given) receive them, counts the number of each kind; returns
    // the number. Main thread.
    size_t CollectSubEmitters(const ParticleSystem* owner, dynamic_array<ParticleSystem*>& systems, dynamic_array<int32_t>* properties,
        uint32_t counts[kKinds]) const;
    // The birth events of parent particles [first, end) over their last step for every birth
    // sub-emitter of the context, in its order; particle first + k stepped by dt[k % 4].
    static void Update(const ParticleSystemUpdateContext& context, ParticleSystemParticles& particles, size_t first, size_t end, const float dt[4]);

    static const char* GetTypeString() { return "SubModule"; }
    static constexpr int kStoredVersion = 2;
    // The tolerant read turns version 1's six single references into entries.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kStoredVersion);
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(subEmitters, "subEmitters");
        transfer.Align();
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                static const char* const kNames[] = {"subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1",
                    "subEmitterDeath", "subEmitterDeath1"};
                static const int32_t kTypes[] = {0, 0, 1, 1, 2, 2};
                subEmitters.clear();
                for (int i = 0; i < 6; ++i)
                {
                    PPtr<ParticleSystem> emitter;
                    transfer.Transfer(emitter, kNames[i]);
                    if (emitter.GetInstanceID() != 0)
                        subEmitters.push_back(SubEmitterData{emitter.GetInstanceID(), kTypes[i], 0});
                }
                // Old data without any reference keeps one empty entry, which collects as nothing.
                if (subEmitters.empty())
                    subEmitters.push_back(SubEmitterData{0, 0, 0});
            }
        }
    }
};
