#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

void IParticleSystemModulePropertyBindings::RegisterProperties(ParticleSystemPropertyBinding& registrar)
{
    size_t count = 0;
    const ParticleSystemPropertyName* names = GetNames(count);
    for (size_t i = 0; i < count; ++i)
        registrar.AddProperty(ParticlePropertyKey(names[i].name), this, names[i].valueType, names[i].index);
}

namespace ParticlePropertySetters
{
bool IsTrue(float value)
{
    return value < -0.001f || value > 0.001f;
}

void SetSwitch(ParticleSystem& system, bool& field, float value)
{
    system.SyncJobs(true);
    field = IsTrue(value);
}

void SetCurveScalar(ParticleSystem& system, MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)())
{
    system.SyncJobs(true);
    curve.scalar = value;
    curve.RebuildOptimized();
    system.SyncJobs(true);
    (curve.*clamp)();
}

void SetCurveMinScalar(ParticleSystem& system, MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)())
{
    system.SyncJobs(true);
    curve.minScalar = value;
    system.SyncJobs(true);
    (curve.*clamp)();
}

void SetColorChannel(ParticleSystem& system, float& channel, float value)
{
    system.SyncJobs(true);
    channel = value;
}

void SetClampedFloat(ParticleSystem& system, float& field, float value, float low, float high)
{
    system.SyncJobs(true);
    field = value < low ? low : (value > high ? high : value);
}

void SetClampedInt(ParticleSystem& system, int32_t& field, float value, int32_t low, int32_t high)
{
    system.SyncJobs(true);
    const float clamped = value < float(low) ? float(low) : (value > float(high) ? float(high) : value);
    field = int32_t(clamped);
}
}

namespace
{
// The one property every module but the main one has: its switch.
constexpr uint64_t kSwitchIndex = 0;
}

const ParticleSystemPropertyName* ClampVelocityModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"ClampVelocityModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ClampVelocityModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().clampVelocity.enabled ? 1.0f : 0.0f;
}

void ClampVelocityModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().clampVelocity.enabled, value);
}

const ParticleSystemPropertyName* CollisionModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"CollisionModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float CollisionModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().collision.enabled ? 1.0f : 0.0f;
}

void CollisionModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().collision.enabled, value);
}

const ParticleSystemPropertyName* ColorBySpeedModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"ColorBySpeedModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ColorBySpeedModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().colorBySpeed.enabled ? 1.0f : 0.0f;
}

void ColorBySpeedModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().colorBySpeed.enabled, value);
}

const ParticleSystemPropertyName* ColorModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"ColorModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ColorModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().color.enabled ? 1.0f : 0.0f;
}

void ColorModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().color.enabled, value);
}

const ParticleSystemPropertyName* CustomDataModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"CustomDataModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float CustomDataModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().customData.enabled ? 1.0f : 0.0f;
}

void CustomDataModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().customData.enabled, value);
}

const ParticleSystemPropertyName* EmissionModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"EmissionModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float EmissionModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().emission.enabled ? 1.0f : 0.0f;
}

void EmissionModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().emission.enabled, value);
}

const ParticleSystemPropertyName* ExternalForcesModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"ExternalForcesModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ExternalForcesModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().externalForces.enabled ? 1.0f : 0.0f;
}

void ExternalForcesModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().externalForces.enabled, value);
}

const ParticleSystemPropertyName* ForceModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"ForceModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ForceModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().force.enabled ? 1.0f : 0.0f;
}

void ForceModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().force.enabled, value);
}

const ParticleSystemPropertyName* InheritVelocityModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"InheritVelocityModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float InheritVelocityModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().inheritVelocity.enabled ? 1.0f : 0.0f;
}

void InheritVelocityModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().inheritVelocity.enabled, value);
}

const ParticleSystemPropertyName* LightsModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"LightsModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float LightsModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().lights.enabled ? 1.0f : 0.0f;
}

void LightsModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().lights.enabled, value);
}

const ParticleSystemPropertyName* NoiseModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"NoiseModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float NoiseModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().noise.enabled ? 1.0f : 0.0f;
}

void NoiseModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().noise.enabled, value);
}

const ParticleSystemPropertyName* RotationBySpeedModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"RotationBySpeedModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float RotationBySpeedModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().rotationBySpeed.enabled ? 1.0f : 0.0f;
}

void RotationBySpeedModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().rotationBySpeed.enabled, value);
}

const ParticleSystemPropertyName* RotationModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"RotationModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float RotationModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().rotation.enabled ? 1.0f : 0.0f;
}

void RotationModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().rotation.enabled, value);
}

const ParticleSystemPropertyName* ShapeModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"ShapeModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float ShapeModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().shape.enabled ? 1.0f : 0.0f;
}

void ShapeModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().shape.enabled, value);
}

const ParticleSystemPropertyName* SizeBySpeedModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"SizeBySpeedModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float SizeBySpeedModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().sizeBySpeed.enabled ? 1.0f : 0.0f;
}

void SizeBySpeedModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().sizeBySpeed.enabled, value);
}

const ParticleSystemPropertyName* SizeModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"SizeModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float SizeModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().size.enabled ? 1.0f : 0.0f;
}

void SizeModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().size.enabled, value);
}

const ParticleSystemPropertyName* TrailModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"TrailModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float TrailModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().trail.enabled ? 1.0f : 0.0f;
}

void TrailModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().trail.enabled, value);
}

const ParticleSystemPropertyName* TriggerModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"TriggerModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float TriggerModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().trigger.enabled ? 1.0f : 0.0f;
}

void TriggerModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().trigger.enabled, value);
}

const ParticleSystemPropertyName* UVModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"UVModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float UVModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().uv.enabled ? 1.0f : 0.0f;
}

void UVModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().uv.enabled, value);
}

const ParticleSystemPropertyName* VelocityModulePropertyBindings::GetNames(size_t& count) const
{
    static const ParticleSystemPropertyName kNames[] = {{"VelocityModule.enabled", kParticlePropertyBool, kSwitchIndex}};
    count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

float VelocityModulePropertyBindings::GetFloat(ParticleSystem& system, uint64_t index) const
{
    return index == kSwitchIndex && system.GetModules().velocity.enabled ? 1.0f : 0.0f;
}

void VelocityModulePropertyBindings::SetFloat(ParticleSystem& system, uint64_t index, float value) const
{
    if (index == kSwitchIndex)
        ParticlePropertySetters::SetSwitch(system, system.GetModules().velocity.enabled, value);
}

const ParticleSystemPropertyName* InitialModulePropertyBindings::GetNames(size_t& count) const
{
    count = 0;
    return nullptr;
}

float InitialModulePropertyBindings::GetFloat(ParticleSystem&, uint64_t) const
{
    return 0.0f;
}

void InitialModulePropertyBindings::SetFloat(ParticleSystem&, uint64_t, float) const
{
}
