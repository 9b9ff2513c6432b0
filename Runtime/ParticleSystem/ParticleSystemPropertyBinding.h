#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/DynamicArray.h"

class IParticleSystemModulePropertyBindings;

// What an animatable particle property holds.
enum ParticlePropertyValueType : int32_t
{
    kParticlePropertyBool = 0,
    kParticlePropertyFloat = 1
};

// The key of a property path: the CRC-32 of its bytes without the terminating zero.
uint32_t ParticlePropertyKey(const char* name);

// The table of every animatable particle property and the animation side's binding of the
// particle system class (custom kind 27). A registrar made empty takes entries in the order the
// bindings classes append them; Create makes the engine's one, with the 21 module bindings' names
// and the main settings' three bare names, sorted by key as signed 32-bit numbers, and looks
// names up by CRC-32. Built once on the main thread, read-only afterwards; every write waits for
// the target system's jobs.
class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    struct Entry
    {
        uint32_t key;
        IParticleSystemModulePropertyBindings* bindings;
        ParticlePropertyValueType valueType;
        uint64_t index;
    };

    explicit ParticleSystemPropertyBinding(MemLabelId label) : m_Entries(label) {}

    void AddProperty(uint32_t key, IParticleSystemModulePropertyBindings* bindings, ParticlePropertyValueType valueType, uint64_t index)
    {
        m_Entries.push_back(Entry{key, bindings, valueType, index});
    }
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }

    // Every module's names in the member order, then the sort; equal keys stay in that order.
    void RegisterAllModules();
    // The first entry whose key equals key (signed order), or null.
    const Entry* Find(uint32_t key) const;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const override;
    const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const override;

    // The custom binding kind the particle system class registers under.
    static constexpr int32_t kBindingKind = 27;
    // With an animation interface installed, the engine's binding is made and registered; Destroy
    // frees it. Get answers null while none exists.
    static void Create();
    static void Destroy();
    static const ParticleSystemPropertyBinding* Get();

private:
    dynamic_array<Entry> m_Entries;
    // The 21 module bindings objects, in the member order ClampVelocity, Collision, ColorBySpeed,
    // Color, CustomData, ExternalForces, Emission, Force, InheritVelocity, Initial, Lights, Noise,
    // RotationBySpeed, Rotation, Shape, SizeBySpeed, Size, Trail, Trigger, UV, Velocity; made by
    // RegisterAllModules.
    struct ModuleBindings;
    ModuleBindings* m_Modules = nullptr;

public:
    ~ParticleSystemPropertyBinding() override;
};
