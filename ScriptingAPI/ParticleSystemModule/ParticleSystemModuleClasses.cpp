#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

#define PARTICLE_SYSTEM_MODULE "ZelkoEngine.ParticleSystemModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;
        ManagedInternalCall<void(Ptr, bool)> s_Play("ZelkoEngine.ParticleSystem::Play(System.Boolean)");
        ManagedInternalCall<void(Ptr, bool, int32_t)> s_Stop(
            "ZelkoEngine.ParticleSystem::Stop(System.Boolean,ZelkoEngine.ParticleSystemStopBehavior)");
        ManagedInternalCall<void(Ptr, float)> s_SetStartSpeedMultiplier(
            "ZelkoEngine.ParticleSystem/MainModule::SetStartSpeedMultiplier(ZelkoEngine.ParticleSystem,System.Single)");
        ManagedInternalCall<void(Ptr, float)> s_SetStartSizeXMultiplier(
            "ZelkoEngine.ParticleSystem/MainModule::SetStartSizeXMultiplier(ZelkoEngine.ParticleSystem,System.Single)");
        ManagedInternalCall<void(Ptr, ParticleSystem::MinMaxGradient*)> s_SetStartColor(
            "ZelkoEngine.ParticleSystem/MainModule::SetStartColor(ZelkoEngine.ParticleSystem,ZelkoEngine.ParticleSystem/MinMaxGradient&)");
    }

    ParticleSystem::MinMaxGradient ParticleSystem::MinMaxGradient::FromColor(Color color)
    {
        return MinMaxGradient{0, nullptr, nullptr, Color{0.0f, 0.0f, 0.0f, 1.0f}, color};
    }

    void ParticleSystem::Play(bool withChildren) { s_Play(this, withChildren); }
    void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
    {
        s_Stop(this, withChildren, int32_t(stopBehavior));
    }
    void ParticleSystem::MainModule::set_startSpeedMultiplier(float value) { s_SetStartSpeedMultiplier(m_ParticleSystem, value); }
    void ParticleSystem::MainModule::set_startSizeMultiplier(float value) { s_SetStartSizeXMultiplier(m_ParticleSystem, value); }
    void ParticleSystem::MainModule::set_startColor(Color value)
    {
        MinMaxGradient gradient = MinMaxGradient::FromColor(value);
        s_SetStartColor(m_ParticleSystem, &gradient);
    }
}

using namespace ZelkoEngine;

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
