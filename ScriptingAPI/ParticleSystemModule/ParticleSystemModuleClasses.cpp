/*
 * Passes the scripts' particle calls to the engine, each through an internal-call object bound to
 * a managed signature string. Most methods just forward the system and their arguments; the work
 * done here is filling the structs that cross by pointer: the particle record, the emission
 * overrides with their flags, and a colour wrapped as a gradient. A main module holds only the
 * system pointer, so its setters act on that system at once, whichever copy of the module they are
 * called on. The tables at the end describe the same types to the managed runtime and have to be
 * kept in step with the header.
 */
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

#define PARTICLE_SYSTEM_MODULE "ZelkoEngine.ParticleSystemModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;
        // The string names the engine function and the template argument gives the C++ shape of
        // the call. The compiler cannot check one against the other, so a change of parameters has
        // to be made in both. Instance methods take the object as an extra first argument that the
        // signature leaves out: this string lists one Boolean, while the call takes two arguments.
        ManagedInternalCall<void(Ptr, bool)> s_ParticlePlay("ZelkoEngine.ParticleSystem::Play(System.Boolean)");
        ManagedInternalCall<void(Ptr, bool, int32_t)> s_ParticleStop(
            "ZelkoEngine.ParticleSystem::Stop(System.Boolean,ZelkoEngine.ParticleSystemStopBehavior)");
        // The main module's signatures name the system as their first parameter, so here the
        // string and the C++ arguments match one for one.
        ManagedInternalCall<void(Ptr, float)> s_SetStartSpeedMultiplier(
            "ZelkoEngine.ParticleSystem/MainModule::SetStartSpeedMultiplier(ZelkoEngine.ParticleSystem,System.Single)");
        ManagedInternalCall<void(Ptr, float)> s_SetStartSizeXMultiplier(
            "ZelkoEngine.ParticleSystem/MainModule::SetStartSizeXMultiplier(ZelkoEngine.ParticleSystem,System.Single)");
        // The & in the signature marks an argument passed by reference, which is a pointer on this
        // side. The callers in this file pass the address of a local or of a by-value parameter,
        // so the engine must be done with it when the call returns.
        ManagedInternalCall<void(Ptr, ParticleSystem::MinMaxGradient*)> s_SetStartColor(
            "ZelkoEngine.ParticleSystem/MainModule::SetStartColor(ZelkoEngine.ParticleSystem,ZelkoEngine.ParticleSystem/MinMaxGradient&)");
        ManagedInternalCall<void(Ptr, int32_t)> s_Emit("ZelkoEngine.ParticleSystem::INTERNAL_CALL_Emit(ZelkoEngine.ParticleSystem,System.Int32)");
        ManagedInternalCall<void(Ptr, ParticleSystem::EmitParams*, int32_t)> s_EmitWithParams(
            "ZelkoEngine.ParticleSystem::Internal_Emit(ZelkoEngine.ParticleSystem/EmitParams&,System.Int32)");
        ManagedInternalCall<void(Ptr, ParticleSystem::Particle*)> s_EmitOld(
            "ZelkoEngine.ParticleSystem::Internal_EmitOld(ZelkoEngine.ParticleSystem/Particle&)");
        ManagedInternalCall<int32_t(Ptr)> s_GetMeshCount("ZelkoEngine.ParticleSystemRenderer::Internal_GetMeshCount()");

        // Pi divided by 180; 180 degrees times this is about 3.14159.
        constexpr float kDegreesToRadians = 0.017453292f;
        // Converts each axis by itself, so {90, 0, 180} gives about {1.5708, 0, 3.1416}. Nothing
        // is wrapped to a single turn: 720 degrees becomes about 12.566.
        Vector3 Radians(Vector3 degrees)
        {
            return Vector3{degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians};
        }
    }

    // These two are the only particle setters that change the unit. Code that writes the rotation
    // fields directly has to supply radians.
    void ParticleSystem::Particle::set_rotation3D(Vector3 degrees) { m_Rotation = Radians(degrees); }
    void ParticleSystem::Particle::set_angularVelocity3D(Vector3 degrees) { m_AngularVelocity = Radians(degrees); }

    // Each setter of the overrides stores the value in the particle and raises the matching flag.
    // The flag is needed because a value alone cannot show whether it was chosen: a position of
    // zero looks the same as one never set. No setter lowers a flag, so a struct reused for a
    // second emission keeps its earlier overrides until it is reset.
    void ParticleSystem::EmitParams::set_position(Vector3 value)
    {
        m_Particle.set_position(value);
        m_PositionSet = true;
    }
    void ParticleSystem::EmitParams::set_velocity(Vector3 value)
    {
        m_Particle.set_velocity(value);
        m_VelocitySet = true;
    }
    // One number fills all three axes through the particle's own setter: 2 becomes {2, 2, 2}.
    void ParticleSystem::EmitParams::set_startSize(float value)
    {
        m_Particle.set_startSize(value);
        m_StartSizeSet = true;
    }
    void ParticleSystem::EmitParams::set_startColor(Color32 value)
    {
        m_Particle.set_startColor(value);
        m_StartColorSet = true;
    }
    // Writes the start lifetime only; the particle's remaining lifetime keeps its old value,
    // unlike in the five-argument Emit, which sets both.
    void ParticleSystem::EmitParams::set_startLifetime(float value)
    {
        m_Particle.set_startLifetime(value);
        m_StartLifetimeSet = true;
    }
    void ParticleSystem::EmitParams::set_randomSeed(uint32_t value)
    {
        m_Particle.set_randomSeed(value);
        m_RandomSeedSet = true;
    }

    void ParticleSystem::Emit(int32_t count) { s_Emit(this, count); }
    // The overrides arrive by value, so the engine is given this method's copy and nothing it may
    // write there reaches the caller. The same holds for the particle in the next overload.
    void ParticleSystem::Emit(EmitParams emitParams, int32_t count) { s_EmitWithParams(this, &emitParams, count); }
    void ParticleSystem::Emit(Particle particle) { s_EmitOld(this, &particle); }
    void ParticleSystem::Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
    {
        // Starts from an all-zero record, so the fields not set below, such as the animated
        // velocity, the axis of rotation and the accumulators, reach the engine as zero and not as
        // whatever was on the stack.
        Particle particle = {};
        particle.set_position(position);
        particle.set_velocity(velocity);
        particle.set_startSize(size);
        // Both lifetimes get the same value, so the particle begins unaged: with a lifetime of 3
        // it has 3 left out of 3.
        particle.set_remainingLifetime(lifetime);
        particle.set_startLifetime(lifetime);
        particle.set_startColor(color);
        // A constant, so every particle emitted through this overload carries the same seed.
        particle.set_randomSeed(5);
        particle.set_rotation3D(Vector3{0.0f, 0.0f, 0.0f});
        particle.set_angularVelocity3D(Vector3{0.0f, 0.0f, 0.0f});
        // Picks the overload that takes a whole particle. That path sends no override flags, so
        // all the fields of the record have to be meaningful by now.
        Emit(particle);
    }

    int32_t ParticleSystemRenderer::get_meshCount() { return s_GetMeshCount(this); }

    ParticleSystem::MinMaxGradient ParticleSystem::MinMaxGradient::FromColor(Color color)
    {
        // The values follow the declaration order of the fields: mode, two gradients, minimum
        // colour, maximum colour. Swapping the two colour fields in the struct would still
        // compile, but the given colour would land in the minimum and black in the maximum, the
        // one that mode 0 uses.
        return MinMaxGradient{0, nullptr, nullptr, Color{0.0f, 0.0f, 0.0f, 1.0f}, color};
    }

    void ParticleSystem::Play(bool withChildren) { s_ParticlePlay(this, withChildren); }
    void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
    {
        s_ParticleStop(this, withChildren, int32_t(stopBehavior));
    }
    void ParticleSystem::MainModule::set_startSpeedMultiplier(float value) { s_SetStartSpeedMultiplier(m_ParticleSystem, value); }
    // The single size multiplier goes to the engine's X-axis call; nothing is sent for the other
    // axes.
    void ParticleSystem::MainModule::set_startSizeMultiplier(float value) { s_SetStartSizeXMultiplier(m_ParticleSystem, value); }
    void ParticleSystem::MainModule::set_startColor(Color value)
    {
        // The engine call accepts a gradient and not a bare colour, so the colour is wrapped in a
        // local of mode 0 that lives until the call is over.
        MinMaxGradient gradient = MinMaxGradient::FromColor(value);
        s_SetStartColor(m_ParticleSystem, &gradient);
    }
}

using namespace ZelkoEngine;

// From here on the types are described to the managed runtime. Overloaded methods are cast to an
// exact member-pointer type, because &ParticleSystem::Emit alone could mean any of four functions.
// The field lists follow the declaration order of the structs, so a field added to a struct needs
// its entry at the same place.
ZELKO_BEGIN_MANAGED_ENUM(ParticleSystemStopBehavior, PARTICLE_SYSTEM_MODULE, "ZelkoEngine", "ParticleSystemStopBehavior")
    ZELKO_ENUM_VALUE("StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear)
    ZELKO_ENUM_VALUE("StopEmitting", ParticleSystemStopBehavior::StopEmitting)
ZELKO_END_MANAGED_CLASS()


ZELKO_BEGIN_MANAGED_CLASS(ParticleSystem, PARTICLE_SYSTEM_MODULE, "ZelkoEngine", "ParticleSystem", Component)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Play), "Play", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play), "Play", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)(bool, ParticleSystemStopBehavior)>(&ParticleSystem::Stop), "Stop",
                       kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop), "Stop", kManagedMethodPublic)
    ZELKO_METHOD(get_main, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)(int32_t)>(&ParticleSystem::Emit), "Emit", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)(ParticleSystem::EmitParams, int32_t)>(&ParticleSystem::Emit), "Emit",
                       kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)(ParticleSystem::Particle)>(&ParticleSystem::Emit), "Emit", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (ParticleSystem::*)(Vector3, Vector3, float, float, Color32)>(&ParticleSystem::Emit), "Emit",
                       kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_VALUE_TYPE(ParticleSystem::Particle, ParticleSystem, "Particle")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_FIELD(m_Velocity, kManagedFieldPrivate)
    ZELKO_FIELD(m_AnimatedVelocity, kManagedFieldPrivate)
    ZELKO_FIELD(m_InitialVelocity, kManagedFieldPrivate)
    ZELKO_FIELD(m_AxisOfRotation, kManagedFieldPrivate)
    ZELKO_FIELD(m_Rotation, kManagedFieldPrivate)
    ZELKO_FIELD(m_AngularVelocity, kManagedFieldPrivate)
    ZELKO_FIELD(m_StartSize, kManagedFieldPrivate)
    ZELKO_FIELD(m_StartColor, kManagedFieldPrivate)
    ZELKO_FIELD(m_RandomSeed, kManagedFieldPrivate)
    ZELKO_FIELD(m_Lifetime, kManagedFieldPrivate)
    ZELKO_FIELD(m_StartLifetime, kManagedFieldPrivate)
    ZELKO_FIELD(m_EmitAccumulator0, kManagedFieldPrivate)
    ZELKO_FIELD(m_EmitAccumulator1, kManagedFieldPrivate)
    ZELKO_METHOD(set_position, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_velocity, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_rotation3D, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_angularVelocity3D, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startSize, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startColor, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_randomSeed, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_remainingLifetime, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startLifetime, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_VALUE_TYPE(ParticleSystem::EmitParams, ParticleSystem, "EmitParams")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Particle, kManagedFieldPrivate)
    ZELKO_FIELD(m_PositionSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_VelocitySet, kManagedFieldPrivate)
    ZELKO_FIELD(m_AxisOfRotationSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_RotationSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_AngularVelocitySet, kManagedFieldPrivate)
    ZELKO_FIELD(m_StartSizeSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_StartColorSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_RandomSeedSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_StartLifetimeSet, kManagedFieldPrivate)
    ZELKO_FIELD(m_ApplyShapeToPosition, kManagedFieldPrivate)
    ZELKO_METHOD(set_position, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_velocity, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startSize, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startColor, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startLifetime, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_randomSeed, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ParticleSystemRenderer, PARTICLE_SYSTEM_MODULE, "ZelkoEngine", "ParticleSystemRenderer", Renderer)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD(get_meshCount, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_VALUE_TYPE(ParticleSystem::MainModule, ParticleSystem, "MainModule")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_ParticleSystem, kManagedFieldPrivate)
    ZELKO_METHOD(set_startSpeedMultiplier, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startSizeMultiplier, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_startColor, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_VALUE_TYPE(ParticleSystem::MinMaxGradient, ParticleSystem, "MinMaxGradient")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Mode, kManagedFieldPrivate)
    ZELKO_FIELD(m_GradientMin, kManagedFieldPrivate)
    ZELKO_FIELD(m_GradientMax, kManagedFieldPrivate)
    ZELKO_FIELD(m_ColorMin, kManagedFieldPrivate)
    ZELKO_FIELD(m_ColorMax, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
