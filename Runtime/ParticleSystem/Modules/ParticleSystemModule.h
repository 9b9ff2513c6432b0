#pragma once
// The base of every particle module: its enabled switch and the switch's stored form, which each
// module's transfers run before their own fields.
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialization/SerializeMathTypes.h"

// The root of the particle modules; no operations of its own.
class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() = default;
};

// A module of a particle system: it takes part in spawning, updating and rendering only while
// enabled. Modules live by value in their system's module set and are called through their
// concrete classes; the update and geometry jobs only read them. Main thread writes.
class ParticleSystemModule : public IParticleSystemProperties
{
public:
    bool enabled = false;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

    // One byte, then padding to four, in every stored form.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// A speed range (lower, upper) stored as "Vector2f"; neither speed is ever negative after a pass.
template<class TransferFunction>
void TransferSpeedRange(TransferFunction& transfer, float range[2])
{
    Vector2f stored(range[0], range[1]);
    transfer.Transfer(stored, "range");
    range[0] = stored.x > 0.0f ? stored.x : 0.0f;
    range[1] = stored.y > 0.0f ? stored.y : 0.0f;
}

// The four-lane generators of a new module: every lane as a generator seeded from 0.
inline void SeedFourLanesFromZero(Random4& random)
{
    for (int i = 0; i < 4; ++i)
    {
        random.x[i] = 0u;
        random.y[i] = 1u;
        random.z[i] = 1812433254u;
        random.w[i] = 1900727103u;
    }
}
