// The internal calls of the managed particle system into the engine component: play and stop
// with or without the child systems, the three emissions, the main module's setters and the
// renderer's mesh count. The system comes first and raises an empty NullReferenceException when
// null or destroyed; a null particle or parameter record raises the argument error. Main thread.
#include <cstddef>
#include <cstring>
#include "Runtime/Export/BindingValues.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

namespace
{
// Channels are copied by name and not clamped, so a channel above 1 passes through unchanged.
ColorRGBAf ColorOf(const ZelkoEngine::Color& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}

// A managed gradient's native record, or the default gradient for a null one.
Gradient NativeGradientOf(const ZelkoEngine::Gradient* managed)
{
    // The managed object can exist with a null m_Ptr, so both pointers are tested before the cast.
    if (managed == nullptr || managed->m_Ptr == nullptr)
        return Gradient();
    // Returned by value: the caller assigns a copy and never holds a pointer to the script's
    // record.
    return *static_cast<const Gradient*>(managed->m_Ptr);
}

// Finds the transform that Play and Stop start from, since both take a transform rather than a
// system. A system without a game object, or whose object has no transform, raises the same empty
// exception as a null system.
Transform& SystemTransform(ParticleSystem& system)
{
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().GetTransformPtr() : nullptr;
    // The dereference below relies on this raise not returning.
    if (transform == nullptr)
        RaiseEmptyNullReferenceException();
    return *transform;
}

// Starts at the system's own transform and hands withChildren on, so the choice about children is
// made in PlayWithChildren.
void ParticleSystem_Play(ScriptingObjectPtr self, bool withChildren)
{
    ParticleSystem& system = GetScriptingObjectSelf<ParticleSystem>(self);
    // The list sits in temporary memory and lives for this call only. Reserving 32 gives room up
    // front without setting a limit: a 33rd entry makes the array grow.
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    visited.reserve(32);
    ParticleSystem::PlayWithChildren(SystemTransform(system), withChildren, visited);
}

// Takes the same path as Play, with stopBehavior handed on as the plain integer the script gave.
void ParticleSystem_Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    ParticleSystem& system = GetScriptingObjectSelf<ParticleSystem>(self);
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    visited.reserve(32);
    ParticleSystem::StopWithChildren(SystemTransform(system), withChildren, stopBehavior, visited);
}

// The managed records are the native ones word for word, so they pass through as they are.
typedef ZelkoEngine::ParticleSystem::Particle ManagedParticle;
typedef ZelkoEngine::ParticleSystem::EmitParams ManagedEmitParams;
// The emissions copy these records as raw bytes, so a layout change on one side has to stop the
// build. Size alone would miss two swapped fields of equal width, which is why offsets are
// compared as well.
static_assert(sizeof(ManagedParticle) == sizeof(ParticleSystemParticle), "the particle records match");
static_assert(offsetof(ManagedParticle, m_StartColor) == offsetof(ParticleSystemParticle, color), "the particle records match");
// The managed record has the second accumulator as a field of its own, while the native side is
// measured from the start of emitAccumulator, hence the 4 bytes: with emitAccumulator at offset
// 100, m_EmitAccumulator1 must sit at 104.
static_assert(offsetof(ManagedParticle, m_EmitAccumulator1) == offsetof(ParticleSystemParticle, emitAccumulator) + 4, "the particle records match");
static_assert(sizeof(ManagedEmitParams) == sizeof(ParticleSystemEmitParams), "the emission records match");
static_assert(offsetof(ManagedEmitParams, m_ApplyShapeToPosition) == offsetof(ParticleSystemEmitParams, applyShapeToPosition),
    "the emission records match");

void ParticleSystem_INTERNAL_CALL_Emit(ScriptingObjectPtr self, int32_t count)
{
    GetScriptingObjectSelf<ParticleSystem>(self).Emit(count);
}

void ParticleSystem_Internal_Emit(ScriptingObjectPtr self, ManagedEmitParams* value, int32_t count)
{
    ParticleSystem& system = GetScriptingObjectSelf<ParticleSystem>(self);
    const ManagedEmitParams& given = ReadBindingValue(value, "emitParams");
    ParticleSystemEmitParams params;
    // The compiler sees two unrelated types, so the bytes are copied; reading one through a
    // reference to the other would break the aliasing rules. The length is the native size, which
    // the size assertion keeps equal to the managed one.
    std::memcpy(static_cast<void*>(&params), &given, sizeof(params));
    system.EmitWithParams(params, count);
}

// Takes a whole particle instead of parameters and a count, so one call passes on exactly one
// particle.
void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, ManagedParticle* value)
{
    ParticleSystem& system = GetScriptingObjectSelf<ParticleSystem>(self);
    const ManagedParticle& given = ReadBindingValue(value, "particle");
    ParticleSystemParticle particle;
    // EmitParticle receives this local copy, so the script's record stays as it was.
    std::memcpy(static_cast<void*>(&particle), &given, sizeof(particle));
    system.EmitParticle(particle);
}

int32_t ParticleSystemRenderer_Internal_GetMeshCount(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<ParticleSystemRenderer>(self).GetMeshCount();
}

// The particle system a module's call works on: a module made by a script instead of taken from
// a system has none, and is told so.
ParticleSystem& ModuleSystem(ScriptingObjectPtr system)
{
    // This lookup can hand back null instead of raising, which is what lets the more helpful
    // message below be given.
    ParticleSystem* native = GetScriptingObjectArgument<ParticleSystem>(system);
    if (native == nullptr)
        RaiseNullReferenceException("Do not create your own module instances, get them from a ParticleSystem instance");
    return *native;
}

void ParticleSystem_MainModule_SetStartSpeedMultiplier(ScriptingObjectPtr system, float value)
{
    ModuleSystem(system).SetStartSpeedMultiplier(value);
}

// The X setter of the script side maps onto the component's start size multiplier that names no
// axis.
void ParticleSystem_MainModule_SetStartSizeXMultiplier(ScriptingObjectPtr system, float value)
{
    ModuleSystem(system).SetStartSizeMultiplier(value);
}

// Changes the colour parameter in place, so the job sync and the invalidation are done here. Both
// arguments are resolved before anything is touched: a raise leaves the system unchanged.
void ParticleSystem_MainModule_SetStartColor(ScriptingObjectPtr system, ZelkoEngine::ParticleSystem::MinMaxGradient* value)
{
    ParticleSystem& native = ModuleSystem(system);
    const ZelkoEngine::ParticleSystem::MinMaxGradient& range = ReadBindingValue(value, "value");
    // Jobs may be evaluating this colour, and SetMode and the assignments below change what they
    // read, so this has to come first.
    native.SyncJobs(true);
    // Raised on each call, also when the new colour equals the old one, since nothing is compared.
    native.GetState().invalidateProcedural = true;
    MinMaxGradient& colour = native.GetStartColor();
    colour.SetMode(uint16_t(range.m_Mode));
    switch (range.m_Mode)
    {
        // Only the fields a mode reads are written. Going from two colours to one leaves the old
        // minColor in place, and returning to two colours overwrites it.
        case kMinMaxGradientColor:
            colour.maxColor = ColorOf(range.m_ColorMax);
            break;
        case kMinMaxGradientTwoColors:
            colour.minColor = ColorOf(range.m_ColorMin);
            colour.maxColor = ColorOf(range.m_ColorMax);
            break;
        // Both modes read maxGradient alone; they differ in whether it is sampled at the
        // particle's time or at its random factor.
        case kMinMaxGradientGradient:
        case kMinMaxGradientRandomColor:
            colour.EnsureMaxGradient() = NativeGradientOf(range.m_GradientMax);
            break;
        // Takes two gradients and also any unlisted value, so both gradients are filled in either
        // case.
        default:
            colour.EnsureMinGradient() = NativeGradientOf(range.m_GradientMin);
            colour.EnsureMaxGradient() = NativeGradientOf(range.m_GradientMax);
            break;
    }
}
}

// The text ties the managed method to its handler, and the compiler cannot notice when it stops
// matching the managed declaration. The handlers are local to this unit; these functions are what
// other units can call.
void Register_ParticleSystem_Play() { RegisterInternalCall("ZelkoEngine.ParticleSystem::Play", &ParticleSystem_Play); }
void Register_ParticleSystem_Stop() { RegisterInternalCall("ZelkoEngine.ParticleSystem::Stop", &ParticleSystem_Stop); }
void Register_ParticleSystem_INTERNAL_CALL_Emit()
{
    RegisterInternalCall("ZelkoEngine.ParticleSystem::INTERNAL_CALL_Emit", &ParticleSystem_INTERNAL_CALL_Emit);
}
void Register_ParticleSystem_Internal_Emit() { RegisterInternalCall("ZelkoEngine.ParticleSystem::Internal_Emit", &ParticleSystem_Internal_Emit); }
void Register_ParticleSystem_Internal_EmitOld()
{
    RegisterInternalCall("ZelkoEngine.ParticleSystem::Internal_EmitOld", &ParticleSystem_Internal_EmitOld);
}
void Register_ParticleSystemRenderer_Internal_GetMeshCount()
{
    RegisterInternalCall("ZelkoEngine.ParticleSystemRenderer::Internal_GetMeshCount", &ParticleSystemRenderer_Internal_GetMeshCount);
}
void Register_ParticleSystem_MainModule_SetStartSpeedMultiplier()
{
    // The slash marks MainModule as a type nested inside ParticleSystem.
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
