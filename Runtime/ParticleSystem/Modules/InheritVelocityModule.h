#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

// How much of the emitter's velocity particles take: at birth (mode 0) or all along. Reset restores
// the defaults; main thread writes, jobs read.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    int32_t m_Mode;
    MinMaxCurve m_Curve;

    explicit InheritVelocityModule(MemLabelId label);
    void Reset();

    // One step for particles [first, end) of a system simulated in world space: animatedVelocity
    // += the emitter's velocity (the present one in Current mode, each particle's birth one in
    // Initial mode) × the curve at the particle's normalised age. Initial mode with a constant
    // curve does nothing here: the birth step gave the particles their share for good.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
        size_t end) const;
    template<class Ops>
    void UpdateLanes(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
        size_t end) const;

    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        m_Mode = m_Mode < 0 ? 0 : (m_Mode > 1 ? 1 : m_Mode);
        transfer.Transfer(m_Curve, "m_Curve");
        m_Curve.ClampScalarsSigned();
    }
};
