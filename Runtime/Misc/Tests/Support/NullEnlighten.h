#pragma once
#include "Runtime/Interfaces/IEnlighten.h"

// A realtime GI runtime that does nothing and answers "nothing to do": doubles derive from it and
// override the operations their test watches.
struct NullEnlighten : IEnlighten
{
    bool UpdateRendererEmissiveColor(Renderer*, const ColorRGBAf&) override { return false; }
    bool QueueAlbedoRenderForRenderer(int) override { return false; }
    void OnSceneLoaded(int, int) override {}
    void UpdateSceneSystems(int, bool, const core::string&) override {}
    bool PreloadSceneData(int, int, LightmapSettings*, void*) override { return true; }
    void QueueAlbedoRenderForAllSystems() override {}
    void InvalidateEnvironment() override {}
    void PauseUpdates() override {}
    void Reserved8() override {}
    bool AreOutputsReady() override { return true; }
    bool GetSynchronousMode() override { return false; }
    void SetSynchronousMode(bool) override {}
    int GetEnvironmentResolution() override { return 8; }
    bool SetEnvironmentData(const dynamic_array<float>&) override { return false; }
};
