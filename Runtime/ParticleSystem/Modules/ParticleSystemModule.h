#pragma once
// The base of every particle module: its enabled switch and the switch's stored form, which each
// module's transfers run before their own fields.
#include "Runtime/Math/Rand.h"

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
