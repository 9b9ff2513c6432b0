#pragma once

class Renderer;

// The light-probe proxy volumes renderers in the proxy-volume probe mode sample. No volume
// component exists in this engine, so no renderer finds one. Main thread only.
class LightProbeProxyVolumeManager
{
public:
    // The renderer's volume index; -1 when none.
    static int FindRendererVolumeIndex(const Renderer& renderer)
    {
        (void)renderer;
        return -1;
    }
};
