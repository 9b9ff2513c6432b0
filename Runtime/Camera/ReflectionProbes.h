#pragma once
// The reflection probes' per-frame work (realtime probes re-rendered by their refresh mode). No
// probe exists until the lighting settings bring them, so an update has nothing to render.
// Main thread.
class ReflectionProbes
{
public:
    static void Update();
};
