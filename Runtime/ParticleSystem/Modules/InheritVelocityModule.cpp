#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

InheritVelocityModule::InheritVelocityModule(MemLabelId label) : m_Curve(label)
{
    Reset();
}

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = 0;
    m_Curve.Reset(kMinMaxCurveConstant, 0.0f);
}
