#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// How much of the emitter's velocity particles take: at birth (mode 0) or all along. Reset restores
// the defaults; main thread writes, jobs read.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    int32_t m_Mode;
    MinMaxCurve m_Curve;

    explicit InheritVelocityModule(MemLabelId label);
    void Reset();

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
