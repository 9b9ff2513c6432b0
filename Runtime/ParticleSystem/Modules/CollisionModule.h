#pragma once
#include <cstdint>
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// Collisions against planes or the world, with its four-lane generator. Its settings come with the
// collision code. Reset restores the defaults; main thread writes, jobs read.
class CollisionModule : public ParticleSystemModule
{
public:
    Random4 random;

    explicit CollisionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
