/*
 * Maps animated property names to the particle modules' accessors. RegisterAllModules fills one
 * table and sorts it by key; from then on Find is a binary search that the other methods share. A
 * curve is bound through GenerateBinding and BindValue, which hand out the key itself as the
 * curve's index, and GetFloatValue and SetFloatValue look that key up again on each access. Create
 * therefore finishes the table before it registers the binding with the animation side.
 */
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Utilities/CRC32.h"

uint32_t ParticlePropertyKey(const char* name)
{
    return ComputeCRC32(name, std::strlen(name));
}

// The entries hold raw pointers to these members, so this object has to live as long as the table
// does.
struct ParticleSystemPropertyBinding::ModuleBindings
{
    ClampVelocityModulePropertyBindings clampVelocity;
    CollisionModulePropertyBindings collision;
    ColorBySpeedModulePropertyBindings colorBySpeed;
    ColorModulePropertyBindings color;
    CustomDataModulePropertyBindings customData;
    ExternalForcesModulePropertyBindings externalForces;
    EmissionModulePropertyBindings emission;
    ForceModulePropertyBindings force;
    InheritVelocityModulePropertyBindings inheritVelocity;
    InitialModulePropertyBindings initial;
    LightsModulePropertyBindings lights;
    NoiseModulePropertyBindings noise;
    RotationBySpeedModulePropertyBindings rotationBySpeed;
    RotationModulePropertyBindings rotation;
    ShapeModulePropertyBindings shape;
    SizeBySpeedModulePropertyBindings sizeBySpeed;
    SizeModulePropertyBindings size;
    TrailModulePropertyBindings trail;
    TriggerModulePropertyBindings trigger;
    UVModulePropertyBindings uv;
    VelocityModulePropertyBindings velocity;
};

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding()
{
    if (m_Modules != nullptr)
        ZELKO_DELETE(m_Modules, m_Entries.get_memory_label());
}

void ParticleSystemPropertyBinding::RegisterAllModules()
{
    // A second run would append every name again.
    if (m_Modules != nullptr)
        return;
    m_Modules = ZELKO_NEW(ModuleBindings, m_Entries.get_memory_label())();
    ModuleBindings& m = *m_Modules;
    // This order decides which entry comes first among equal keys, because the sort below is
    // stable.
    IParticleSystemModulePropertyBindings* const all[] = {&m.clampVelocity, &m.collision, &m.colorBySpeed, &m.color, &m.customData,
        &m.externalForces, &m.emission, &m.force, &m.inheritVelocity, &m.initial, &m.lights, &m.noise, &m.rotationBySpeed, &m.rotation,
        &m.shape, &m.sizeBySpeed, &m.size, &m.trail, &m.trigger, &m.uv, &m.velocity};
    for (IParticleSystemModulePropertyBindings* bindings : all)
    {
        // The main module's bindings reach three of the system's own settings by their bare names
        // ahead of the module's table.
        if (bindings == &m.initial)
        {
            // The last argument is the number handed back to the bindings' GetFloat and SetFloat
            // to pick the setting.
            AddProperty(ParticlePropertyKey("looping"), bindings, kParticlePropertyBool, 0);
            AddProperty(ParticlePropertyKey("simulationSpeed"), bindings, kParticlePropertyFloat, 1);
            AddProperty(ParticlePropertyKey("startDelay"), bindings, kParticlePropertyFloat, 2);
        }
        bindings->RegisterProperties(*this);
    }
    // Keys compare as signed numbers, so 0x80000000 sorts before 1; Find has to use the same
    // comparison or its binary search would miss entries.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return int32_t(a.key) < int32_t(b.key); });
}

const ParticleSystemPropertyBinding::Entry* ParticleSystemPropertyBinding::Find(uint32_t key) const
{
    const Entry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), int32_t(key),
        [](const Entry& entry, int32_t wanted) { return int32_t(entry.key) < wanted; });
    // lower_bound stops at the first key not below the wanted one, so a missing key lands on a
    // neighbour or the end and needs this check.
    return found != m_Entries.end() && found->key == key ? found : nullptr;
}

namespace
{
ParticleSystem* AsParticleSystem(Object* object)
{
    return object != nullptr && object->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
}
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Entry* entry = Find(uint32_t(bound.index));
    ParticleSystem* system = AsParticleSystem(bound.targetObject);
    return entry != nullptr && system != nullptr ? entry->bindings->GetFloat(*system, entry->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const Entry* entry = Find(uint32_t(bound.index));
    ParticleSystem* system = AsParticleSystem(bound.targetObject);
    // An unknown key or a target that is not a particle system makes the write a no-op, just as
    // the read returns 0.
    if (entry != nullptr && system != nullptr)
        entry->bindings->SetFloat(*system, entry->index, value);
}

bool ParticleSystemPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const
{
    (void)isPPtrCurve;
    const uint32_t key = ParticlePropertyKey(attribute.c_str());
    // Written even when the name is unknown; only the return value tells the caller whether it can
    // be animated.
    outBinding.attribute = key;
    return Find(key) != nullptr;
}

const RTTI* ParticleSystemPropertyBinding::BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const
{
    (void)target;
    // Every property here is a bool or a float, so an object reference curve cannot bind.
    if (binding.isPPtrCurve)
        return nullptr;
    outIndex = int32_t(binding.attribute);
    const Entry* entry = Find(binding.attribute);
    if (entry == nullptr)
        return nullptr;
    return &GetSimpleTypeRecord(entry->valueType == kParticlePropertyBool ? kSimpleTypeBool : kSimpleTypeFloat);
}

namespace
{
ParticleSystemPropertyBinding* s_Binding = nullptr;
}

void ParticleSystemPropertyBinding::Create()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation interface nothing is made, so a later call can still succeed; an
    // existing binding is kept.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = ZELKO_NEW_ALIGNED(ParticleSystemPropertyBinding, kMemParticles, 16)(kMemParticles);
    s_Binding->RegisterAllModules();
    animation->RegisterAnimationBinding(*ParticleSystem::GetTypeStatic(), kBindingKind, s_Binding);
}

void ParticleSystemPropertyBinding::Destroy()
{
    if (s_Binding != nullptr)
        ZELKO_DELETE(s_Binding, kMemParticles);
}

const ParticleSystemPropertyBinding* ParticleSystemPropertyBinding::Get()
{
    return s_Binding;
}
