#pragma once
// The managed particle system ("ZelkoEngine.ParticleSystemModule.dll") as the game's scripts use
// it: play and stop, and the main module's start speed, start size and start colour setters.
// Each member is one internal call into the engine component, which raises for a null or
// destroyed system. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace ZelkoEngine
{
    // 0 stops emitting and clears the live particles; 1 stops emitting and lets them finish.
    enum class ParticleSystemStopBehavior : int32_t
    {
        StopEmittingAndClear = 0,
        StopEmitting = 1
    };

    struct ParticleSystem : Component
    {
        // A colour or a gradient pair; mode 0 is one colour (the maximum colour).
        struct MinMaxGradient
        {
            int32_t m_Mode;
            Gradient* m_GradientMin;
            Gradient* m_GradientMax;
            Color m_ColorMin;
            Color m_ColorMax;

            // Mode 0, no gradients, black as the minimum and the colour as the maximum.
            static MinMaxGradient FromColor(Color color);
            ZELKO_MANAGED_CLASS();
        };

        // A view of the system's main module; the setters pass the system to the engine.
        struct MainModule
        {
            ParticleSystem* m_ParticleSystem;

            void set_startSpeedMultiplier(float value);
            void set_startSizeMultiplier(float value);
            void set_startColor(Color value);
            ZELKO_MANAGED_CLASS();
        };

        void Play(bool withChildren);
        void Play() { Play(true); }
        void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
        void Stop() { Stop(true, ParticleSystemStopBehavior::StopEmitting); }
        MainModule get_main() { return MainModule{this}; }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::ParticleSystemStopBehavior);
