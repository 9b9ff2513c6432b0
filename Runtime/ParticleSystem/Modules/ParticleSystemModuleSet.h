/*
 * Holds one particle system's modules as plain members and offers a single generic walk over them,
 * so code that treats all modules alike need not repeat the list. The modules are distinct
 * classes, so the walk takes a callable that accepts each type, such as a generic lambda, and
 * every call is resolved at compile time. The members and the walk are two separate lists: a new
 * module has to be added to both, and to the constructor's initialiser list, which passes it the
 * label.
 */
#pragma once
#include <cstdint>
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

// The 22 modules of one particle system by value, built in declaration order and destroyed in
// reverse; ForEachInModuleSetOrder walks them in their stored order (Trail after Lights). Shared
// with the system's jobs, which only read it.
class ParticleSystemModuleSet
{
public:
    InitialModule initial;
    ShapeModule shape;
    EmissionModule emission;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    InheritVelocityModule inheritVelocity;
    ForceModule force;
    ExternalForcesModule externalForces;
    ClampVelocityModule clampVelocity;
    NoiseModule noise;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    // Member order decides construction only. The walk's order is written out by hand below, so
    // moving this line does not change when trail is visited.
    TrailModule trail;
    TriggerModule trigger;
    SubModule sub;
    LightsModule lights;
    CustomDataModule customData;

    explicit ParticleSystemModuleSet(MemLabelId label);
    // With copying off, code that needs the modules has to take the set by reference or pointer.
    ParticleSystemModuleSet(const ParticleSystemModuleSet&) = delete;
    ParticleSystemModuleSet& operator=(const ParticleSystemModuleSet&) = delete;

    // Calls f on every module in stored order.
    template<class F>
    void ForEachInModuleSetOrder(F f)
    {
        // f is a copy of the caller's object, so a visitor that gathers results must capture its
        // target by reference or the results are lost on return.
        f(initial);
        f(shape);
        f(emission);
        f(size);
        f(rotation);
        f(color);
        f(uv);
        f(velocity);
        f(inheritVelocity);
        f(force);
        f(externalForces);
        f(clampVelocity);
        f(noise);
        f(sizeBySpeed);
        f(rotationBySpeed);
        f(colorBySpeed);
        f(collision);
        f(trigger);
        f(sub);
        f(lights);
        f(trail);
        f(customData);
    }
    // Every module's Reset, in stored order.
    void ResetModules();
};
