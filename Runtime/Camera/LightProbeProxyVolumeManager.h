#pragma once

class Renderer;

// The light-probe proxy volumes renderers in the proxy-volume probe mode sample. No volume
// component exists in this engine, so no renderer finds one. Made by the render settings' class
// start and freed by its cleanup. Main thread only.
class LightProbeProxyVolumeManager
{
public:
    static void InitializeClass();
    static void CleanupClass();
    // The manager, or null outside the render settings' class life.
    static LightProbeProxyVolumeManager* Get();

    // The renderer's volume index; -1 when none.
    static int FindRendererVolumeIndex(const Renderer& renderer)
    {
        (void)renderer;
        return -1;
    }
};
