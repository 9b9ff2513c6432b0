// The internal calls of the managed particle system into the engine component: play and stop
// with or without the child systems, and the main module's setters. The system comes first and
// raises an empty NullReferenceException when null or destroyed. Main thread.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

namespace
{
Transform& SystemTransform(ParticleSystem& system)
{
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().GetTransformPtr() : nullptr;
    if (transform == nullptr)
        RaiseEmptyNullReferenceException();
    return *transform;
}

void ParticleSystem_Play(ScriptingObjectPtr self, bool withChildren)
{
    ParticleSystem& system = GetScriptingObjectSelf<ParticleSystem>(self);
    ParticleSystem::PlayWithChildren(SystemTransform(system), withChildren);
}

void ParticleSystem_Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    ParticleSystem& system = GetScriptingObjectSelf<ParticleSystem>(self);
    ParticleSystem::StopWithChildren(SystemTransform(system), withChildren, stopBehavior);
}

void ParticleSystem_MainModule_SetStartSpeedMultiplier(ScriptingObjectPtr system, float value)
{
    GetScriptingObjectSelf<ParticleSystem>(system).SetStartSpeedMultiplier(value);
}

void ParticleSystem_MainModule_SetStartSizeXMultiplier(ScriptingObjectPtr system, float value)
{
    GetScriptingObjectSelf<ParticleSystem>(system).SetStartSizeMultiplier(value);
}

void ParticleSystem_MainModule_SetStartColor(ScriptingObjectPtr system, ZelkoEngine::ParticleSystem::MinMaxGradient* value)
{
    ParticleSystem& native = GetScriptingObjectSelf<ParticleSystem>(system);
    const ZelkoEngine::ParticleSystem::MinMaxGradient& gradient = ReadBindingValue(value, "value");
    MinMaxGradientColors colors;
    colors.mode = gradient.m_Mode;
    colors.minColor = ColorRGBAf(gradient.m_ColorMin.r, gradient.m_ColorMin.g, gradient.m_ColorMin.b, gradient.m_ColorMin.a);
    colors.maxColor = ColorRGBAf(gradient.m_ColorMax.r, gradient.m_ColorMax.g, gradient.m_ColorMax.b, gradient.m_ColorMax.a);
    native.SetStartColor(colors);
}
}

void Register_ParticleSystem_Play() { RegisterInternalCall("ZelkoEngine.ParticleSystem::Play", &ParticleSystem_Play); }
void Register_ParticleSystem_Stop() { RegisterInternalCall("ZelkoEngine.ParticleSystem::Stop", &ParticleSystem_Stop); }
void Register_ParticleSystem_MainModule_SetStartSpeedMultiplier()
{
    RegisterInternalCall("ZelkoEngine.ParticleSystem/MainModule::SetStartSpeedMultiplier", &ParticleSystem_MainModule_SetStartSpeedMultiplier);
}
void Register_ParticleSystem_MainModule_SetStartSizeXMultiplier()
{
    RegisterInternalCall("ZelkoEngine.ParticleSystem/MainModule::SetStartSizeXMultiplier", &ParticleSystem_MainModule_SetStartSizeXMultiplier);
}
void Register_ParticleSystem_MainModule_SetStartColor()
{
    RegisterInternalCall("ZelkoEngine.ParticleSystem/MainModule::SetStartColor", &ParticleSystem_MainModule_SetStartColor);
}
