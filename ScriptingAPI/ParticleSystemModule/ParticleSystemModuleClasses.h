#pragma once
// The managed particle system ("ZelkoEngine.ParticleSystemModule.dll") as the game's scripts use
// it: play, stop and emit, the main module's start speed, start size and start colour setters,
// the particle record and emission overrides, and the renderer's mesh count. Each member is one
// internal call into the engine component, which raises for a null or destroyed system. Main
// thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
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

        // A particle as the engine's particle record holds it, 30 words passed through unchanged:
        // angles in radians, its colour as bytes.
        struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_InitialVelocity; // the emitter's at birth, written by the engine
            Vector3 m_AxisOfRotation;
            Vector3 m_Rotation;
            Vector3 m_AngularVelocity;
            Vector3 m_StartSize;
            Color32 m_StartColor;
            uint32_t m_RandomSeed;
            float m_Lifetime; // what is left of it
            float m_StartLifetime;
            float m_EmitAccumulator0;
            float m_EmitAccumulator1;

            void set_position(Vector3 value) { m_Position = value; }
            void set_velocity(Vector3 value) { m_Velocity = value; }
            // Degrees in, radians kept.
            void set_rotation3D(Vector3 degrees);
            void set_angularVelocity3D(Vector3 degrees);
            void set_startSize(float value) { m_StartSize = Vector3{value, value, value}; }
            void set_startColor(Color32 value) { m_StartColor = value; }
            void set_randomSeed(uint32_t value) { m_RandomSeed = value; }
            void set_remainingLifetime(float value) { m_Lifetime = value; }
            void set_startLifetime(float value) { m_StartLifetime = value; }
            ZELKO_MANAGED_CLASS();
        };

        // The values an emission takes from the script instead of from the system, each with its
        // flag, in the engine's order; the last flag runs the shape on a given position.
        struct EmitParams
        {
            Particle m_Particle;
            bool m_PositionSet;
            bool m_VelocitySet;
            bool m_AxisOfRotationSet;
            bool m_RotationSet;
            bool m_AngularVelocitySet;
            bool m_StartSizeSet;
            bool m_StartColorSet;
            bool m_RandomSeedSet;
            bool m_StartLifetimeSet;
            bool m_ApplyShapeToPosition;

            void set_position(Vector3 value);
            void set_velocity(Vector3 value);
            void set_startSize(float value);
            void set_startColor(Color32 value);
            void set_startLifetime(float value);
            void set_randomSeed(uint32_t value);
            ZELKO_MANAGED_CLASS();
        };

        void Play(bool withChildren);
        void Play() { Play(true); }
        void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
        void Stop() { Stop(true, ParticleSystemStopBehavior::StopEmitting); }
        MainModule get_main() { return MainModule{this}; }
        void Emit(int32_t count);
        void Emit(EmitParams emitParams, int32_t count);
        void Emit(Particle particle);
        // One particle of the size and lifetime at the point with the velocity; random seed 5.
        void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color);
        ZELKO_MANAGED_CLASS();
    };

    struct ParticleSystemRenderer : Renderer
    {
        int32_t get_meshCount();
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::ParticleSystemStopBehavior);
