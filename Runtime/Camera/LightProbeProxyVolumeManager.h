#pragma once
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Renderer;
struct LightProbeProxyVolume;

// What the render loops bind for one volume: its textures' device IDs (the realtime one the
// default 3D texture without realtime GI), the combined texture's texel width, the sampling box,
// the world-to-volume matrix and its two flags. The default record stands for no volume.
struct LightProbeProxyVolumeParams
{
    int32_t combinedTextureID = 0;
    int32_t realtimeTextureID = 0;
    float texelSizeX = 1.0f;
    Vector3f boxCentre{0.0f, 0.0f, 0.0f};
    Vector3f boxExtents{0.0f, 0.0f, 0.0f};
    Matrix4x4f worldToVolume;
    bool localSpace = true;
    bool addProbeSH = true;

    static LightProbeProxyVolumeParams MakeDefault();
};

// The light-probe proxy volumes: once a frame, before the cameras, each listed volume gets its
// box, its grid (1..32 cells an axis), its two textures of the combined and realtime harmonics
// (four blocks of cells a row: red, green, blue, occlusion; double buffered) sampled by jobs of
// 64 cells from the frame's light probes, and its parameter record. No volume component exists
// in this engine: the volumes' owners list them (tests do). Made by the render settings' class
// start and freed by its cleanup. Main thread, except the sampling jobs, which write disjoint
// texels of the buffer no renderer reads this frame, and FindRendererVolumeIndex, which the
// render-node jobs call while the list does not change.
class LightProbeProxyVolumeManager
{
public:
    static void InitializeClass();
    static void CleanupClass();
    // The manager, or null outside the render settings' class life.
    static LightProbeProxyVolumeManager* Get();

    // The volume a renderer in the proxy-volume probe mode (usage 2) samples: the one on its game
    // object, or on the game object its override names; -1 for none or another usage.
    static int FindRendererVolumeIndex(const Renderer& renderer);

    // Lists a volume (once) and takes it out again (its textures destroyed).
    void AddVolume(LightProbeProxyVolume& volume);
    void RemoveVolume(LightProbeProxyVolume& volume);
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<LightProbeProxyVolumeParams>& GetParams() const { return m_Params; }

    // The frame's update, rendering the volumes when the scene has light probes and the device
    // can sample them; the overload takes that answer (tests).
    void Update();
    void Update(bool renderingEnabled);
    // Marks every volume of the automatic refresh mode dirty.
    void OnLightProbesChanged();
    // The sampling jobs the last update scheduled, over all volumes.
    int GetLastSamplingJobCount() const { return m_LastSamplingJobs; }

    // The grid of a box of that size (per axis, already scaled) for the volume's resolution mode.
    static void ComputeResolution(const LightProbeProxyVolume& volume, const Vector3f& size, uint32_t out[3]);
    // The device's support: its renderer, 3D textures and a format the harmonics can be sampled in.
    static bool IsProxyVolumeSupported();

private:
    void UpdateVolume(LightProbeProxyVolume& volume, int index, bool renderingEnabled);
    bool EnsureTextures(LightProbeProxyVolume& volume, bool realtime);
    void SampleVolume(LightProbeProxyVolume& volume);

    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    dynamic_array<LightProbeProxyVolumeParams> m_Params;
    int m_LastSamplingJobs = 0;
};
