#include "Runtime/Camera/Light.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI Light::s_TypeRecord;

namespace
{
// NaN counts as out of range: it becomes 0 like a negative value.
float NotNegative(float value)
{
    return value >= 0.0f ? value : 0.0f;
}
}

void Light::SetLightType(int32_t type)
{
    m_Type = std::clamp(type, int32_t(kSpot), int32_t(kArea));
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = NotNegative(intensity);
}

void Light::SetRange(float range)
{
    m_Range = NotNegative(range);
}

void Light::Validate()
{
    SetLightType(m_Type);
    SetIntensity(m_Intensity);
    SetRange(m_Range);
}

void Light::OnAfterLoad(AwakeFromLoadMode mode)
{
    Validate();
    Behaviour::OnAfterLoad(mode);
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Light)

void Light::RegisterClass()
{
    RegisterObjectClassOf<Light>("Light", "", "Core", 108, kClassFlagSealed);
}
