#pragma once
// The reflection probes' manager: the enabled probes in registration order, the per-frame probe
// data rendering reads (rebuilt once per frame after all cameras), the default reflection, the
// realtime refreshes as a queue of steps (full refreshes run as soon as allowed, sliced steps one
// a frame), the pool of capture contexts keyed by texture configuration and the hidden capture
// camera. While queued steps run, scheduling is refused (a refresh asked for from inside a capture
// is a warning, not a queue change) and a probe removed by a script is only marked, its steps
// dropped after the walk. Made by the render settings' class start and freed by its cleanup. Main
// thread, except the probe-culling jobs, which read the probe data under its mutex.
#include <cstdint>
#include <deque>
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class RenderTexture;
class ReflectionProbe;
class Texture;
struct CullResults;
struct Plane;
struct ReflectionProbeRenderContext;

class ReflectionProbes
{
public:
    // A refresh step's kind: 0 render the faces of the mask, 1 the first mip-filter pass, 2 the
    // second pass and the publish, 3 a whole refresh at once.
    enum RefreshKind : int32_t { kRefreshFaces = 0, kRefreshFirstFilter = 1, kRefreshSecondFilterAndPublish = 2, kRefreshFull = 3 };
    struct RefreshRequest
    {
        ReflectionProbe* probe;
        int32_t faceMask;
        int32_t kind;
    };

    static constexpr int kMinResolution = 16;
    static constexpr int kMaxResolution = 2048;
    static int GetMinResolution() { return kMinResolution; }
    static int GetMaxResolution() { return kMaxResolution; }

    static void InitializeClass();
    static void CleanupClass();
    // The manager, or null outside the render settings' class life.
    static ReflectionProbes* Get();

    // The per-frame step (after all cameras): continuous refreshes requested, the probe data
    // rebuilt, then, when the quality level allows realtime probes, the full refreshes and one
    // sliced step. True when a second filter pass (a publish) ran among the sliced steps. Nothing
    // without the manager.
    static bool Update();
    // Keeps the default reflection cube map (instance ID, 0 none) and its intensity, rebuilds the
    // probe data and tells the scripts; without the manager nothing is kept.
    static void SetDefaultReflection(int32_t cubemapInstanceID, float intensity);

    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultReflectionIntensity() const { return m_DefaultReflectionIntensity; }

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }
    bool IsRegistered(const ReflectionProbe& probe) const;

    void RebuildProbeData();
    // Rewrites the texture of a registered cube probe's data slot (a slot only when its index lies
    // inside the data).
    void RefreshProbeTexture(const ReflectionProbe& probe);
    const ReflectionProbesData& GetProbeData() const { return m_ProbeData; }
    ReflectionProbesData& GetProbeData() { return m_ProbeData; }

    // Requests a realtime refresh (time-slicing mode 0, 1 or 2; target texture instance ID, 0 for
    // the probe's own); the render ID of the request (or the probe's current one when it is
    // already refreshing and not forced, or not enabled, with a warning).
    int32_t RenderProbe(ReflectionProbe& probe, int32_t timeSlicingMode, int32_t targetTexture, bool force);
    void ScheduleRefresh(int32_t kind, ReflectionProbe& probe, int32_t faceMask);
    const dynamic_array<RefreshRequest>& GetFullRefreshes() const { return m_FullRefreshes; }
    const std::deque<RefreshRequest>& GetSlicedSteps() const { return m_SlicedSteps; }
    // The quality level's realtime-probe switch as the last update saw it: -1 before any.
    int32_t GetRealtimeQuality() const { return m_RealtimeQuality; }

    Camera* GetProbesCamera();
    ReflectionProbeRenderContext* GetRenderContext(const ReflectionProbe& probe);
    RenderTexture* CreateProbeTexture(const ReflectionProbe& probe, bool mipmaps);
    void FreeAvailableContexts(bool destroyTextures);
    const dynamic_array<ReflectionProbeRenderContext*>& GetRenderContexts() const { return m_RenderContexts; }
    // Whether the device can render into cube mip levels (capture textures then have mips).
    static bool AreMipmapsAllowed();

    // The decode vector of a probe texture (null: no texture) for an intensity in gamma space.
    static Vector4f GetProbeTextureDecode(const Texture* texture, float intensity);
    // The texture of an instance ID, or the built-in black cube with fallback set.
    static Texture* GetTextureOrBlackCube(int32_t textureInstanceID, bool& fallback);

    // Camera culling. CullProbes schedules the frustum tests of the candidates (data indices) into
    // visible (room for count) and visibleCount, fence finishing them; planes and candidates must
    // stay alive until then. BuildVisibleProbes (after the fence) fills the results' visible list
    // in candidate order. CopyProbeData copies a block's boxes, records and defaults (no lock).
    static void CullProbes(JobFence& fence, const Plane* planes, int planeCount, ReflectionProbesData& data, const int32_t* candidates,
                           int32_t count, int32_t* visible, int32_t* visibleCount);
    static void BuildVisibleProbes(CullResults& results, ReflectionProbesData& data, const int32_t* candidates, int32_t count,
                                   const int32_t* visible, int32_t visibleCount);
    static void CopyProbeData(ReflectionProbesData& destination, const ReflectionProbesData& source);

    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

private:
    bool UpdateProbes();
    void SetDefaultSlots();
    void FillProbeSlot(const ReflectionProbe& probe, size_t index);
    // Runs one step; false when the probe went away meanwhile (nothing more of it may run).
    bool ExecuteRequest(const RefreshRequest& request);
    bool RenderFacesStep(ReflectionProbe& probe, int32_t faceMask);
    bool FilterStep(ReflectionProbe& probe, bool second);
    void Publish(ReflectionProbe& probe);
    ReflectionProbeRenderContext* ContextOf(ReflectionProbe& probe);
    void DropRemovedRequests();

    int32_t m_DefaultReflection = 0;
    float m_DefaultReflectionIntensity = 1.0f;
    int32_t m_ProbesCamera = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeQuality = -1;
    bool m_CanSchedule = true;
    bool m_DroppedDuringWalk = false;
    dynamic_array<ReflectionProbeRenderContext*> m_RenderContexts;
    dynamic_array<RefreshRequest> m_FullRefreshes;
    std::deque<RefreshRequest> m_SlicedSteps;
    ReflectionProbesData m_ProbeData;
};
