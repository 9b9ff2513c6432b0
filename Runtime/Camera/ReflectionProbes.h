#pragma once
// The reflection probes' manager: the default reflection (the cube map the render settings hand
// over, with its intensity) and the per-frame work (realtime probes re-rendered by their refresh
// mode). No probe component exists yet, so an update has nothing to render. Made by the render
// settings' class start and freed by its cleanup. Main thread.
#include <cstdint>

class ReflectionProbes
{
public:
    static void InitializeClass();
    static void CleanupClass();
    // The manager, or null outside the render settings' class life.
    static ReflectionProbes* Get();

    static void Update();
    // Keeps the default reflection cube map (instance ID, 0 none) and its intensity; without the
    // manager nothing is kept.
    static void SetDefaultReflection(int32_t cubemapInstanceID, float intensity);

    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultReflectionIntensity() const { return m_DefaultReflectionIntensity; }

private:
    int32_t m_DefaultReflection = 0;
    float m_DefaultReflectionIntensity = 1.0f;
};
