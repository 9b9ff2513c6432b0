#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

class MinMaxCurve;
class ParticleSystem;

// One animatable name of a bindings class: the full property path, its value type and the index
// GetFloat and SetFloat switch on.
struct ParticleSystemPropertyName
{
    const char* name;
    ParticlePropertyValueType valueType;
    uint64_t index;
};

// The animatable properties of one module as floats by index. Stateless: one object per class,
// living as long as the global binding table. SetFloat follows the setter rules below; an index
// the class does not know reads 0 and writes nothing. Main thread.
class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    // Adds the class's names in table order.
    virtual void RegisterProperties(ParticleSystemPropertyBinding& registrar);
    virtual float GetFloat(ParticleSystem& system, uint64_t index) const = 0;
    virtual void SetFloat(ParticleSystem& system, uint64_t index, float value) const = 0;

protected:
    virtual const ParticleSystemPropertyName* GetNames(size_t& count) const = 0;
};

// The rules every module setter follows: wait for the system's jobs, then write.
namespace ParticlePropertySetters
{
// A bool property is true exactly when the value is below −0.001 or above 0.001.
bool IsTrue(float value);
void SetSwitch(ParticleSystem& system, bool& field, float value);
// The scalar, the fitted form rebuilt, a second wait, then the field's clamp helper.
void SetCurveScalar(ParticleSystem& system, MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)());
// The minimum, a second wait, then the clamp helper (which rebuilds the fitted form).
void SetCurveMinScalar(ParticleSystem& system, MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)());
// Colour channels are stored as they come.
void SetColorChannel(ParticleSystem& system, float& channel, float value);
// A float field without a range: stored as it comes.
void SetUnclamped(ParticleSystem& system, float& field, float value);
void SetClampedFloat(ParticleSystem& system, float& field, float value, float low, float high);
void SetClampedInt(ParticleSystem& system, int32_t& field, float value, int32_t low, int32_t high);
}

#define ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(Class)                                     \
    class Class : public IParticleSystemModulePropertyBindings                            \
    {                                                                                     \
    public:                                                                               \
        float GetFloat(ParticleSystem& system, uint64_t index) const override;            \
        void SetFloat(ParticleSystem& system, uint64_t index, float value) const override; \
                                                                                          \
    protected:                                                                            \
        const ParticleSystemPropertyName* GetNames(size_t& count) const override;         \
    };

// One bindings class per module but the sub-emitter module. Each table starts with its module's
// switch at index 0 (the main module has none), then the module's own names.
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(ClampVelocityModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(CollisionModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(ColorBySpeedModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(ColorModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(CustomDataModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(EmissionModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(ExternalForcesModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(ForceModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(InheritVelocityModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(InitialModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(LightsModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(NoiseModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(RotationBySpeedModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(RotationModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(ShapeModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(SizeBySpeedModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(SizeModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(TrailModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(TriggerModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(UVModulePropertyBindings)
ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS(VelocityModulePropertyBindings)
#undef ZELKO_DECLARE_MODULE_PROPERTY_BINDINGS
