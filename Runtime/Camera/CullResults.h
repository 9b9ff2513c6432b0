#pragma once
// What one camera culling produces and one camera render reads: the culling parameters, the
// visible node indices of the five source kinds, the renderers that want a callback before
// rendering, the visible lights and reflection probes (none until lights and probes cull), the
// LOD state, the replacement shader, and the shared renderer scene built from them on first
// request. Constructed empty by the caller, filled by one Camera::CustomCull, read by one render
// and destroyed after it. Main thread only; culling jobs write the visible lists and the callback
// lists until SyncFences returns.
#include <cstdint>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/ScriptableRenderLoop/CameraCullingProperties.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Shader;
struct MessageDefinition;
class SharedLightData;
class SharedRendererScene;

// The culling flags of a request.
enum CullingFlags : uint32_t
{
    kCullFlagForceEvenIfCameraIsNotActive = 0x1,
    kCullFlagOcclusionCull = 0x2,
    kCullFlagNeedsLighting = 0x4,
    kCullFlagNeedsReflectionProbes = 0x8,
    kCullFlagStereo = 0x10
};

// A culling request, built on the stack by the callers.
struct CameraCullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    uint32_t cullingFlags = 0;
    void* customCullCallback = nullptr;
    void* customCullUserData = nullptr;
};

// A reflection probe a camera's culling considered: a copy of its frame record, its world box, its
// data index in the frame's probe data and whether it passed the camera's frustum test.
struct VisibleReflectionProbe
{
    ProbeData data;
    AABB bounds;
    int32_t probeIndex = -1;
    uint8_t visible = 1;
};

// One LOD group manager's state for this camera: three words.
struct CullResultsLODData
{
    uint64_t words[3] = {0, 0, 0};
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for every culling job of these results (each visible light's too).
    void SyncFences();
    // The snapshot of this render, built on the first call. Main thread only.
    SharedRendererScene* GetSharedRendererScene();
    // Allocates the visible-index list of a kind with room for count nodes (temporary job label).
    void ReserveVisibleList(int kind, int32_t count);
    int32_t GetVisibleCount() const;

    JobFence sceneVisibilityFence;
    JobFence cullingCallbacksFence;
    JobFence lightCullingFence;
    JobFence shadowCasterCullingFence;

    // The visible node indices of the five source kinds, into the nodes of each kind's source.
    CullingOutput visibleRenderers;

    bool useOcclusionCulling = false;
    uint8_t* occlusionVisibility = nullptr;

    // Visible renderers whose node wants "OnWillRenderObject", and per renderer type the visible
    // renderers of the types that registered a will-render callback.
    dynamic_array<BaseRenderer*> willRenderObjectRenderers{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> willRenderRenderersPerType[kRendererTypeCount];

    ActiveLights visibleLights;
    JobFence reflectionProbeCullingFence;
    dynamic_array<VisibleReflectionProbe> visibleReflectionProbes{kMemTempJobAlloc};
    // The probe culling's candidates (data indices the camera's scene mask takes), the visible
    // ones the jobs behind reflectionProbeCullingFence pack, and their count.
    dynamic_array<int32_t> reflectionProbeCandidates{kMemTempJobAlloc};
    dynamic_array<int32_t> reflectionProbeVisibleIndices{kMemTempJobAlloc};
    int32_t reflectionProbeVisibleCount = 0;

    SceneCullingParameters sceneCullParameters;
    // What the cull tells a culling client (a render pipeline or terrain system; none exists).
    CameraCullingProperties cullingProperties;
    // The node sources of the five kinds culling read (nodes, bounds, count).
    CameraCullingContext cullingContext;

    void* pipelineCallback = nullptr;
    void* pipelineCallbackData = nullptr;

    dynamic_array<CullResultsLODData> lodData{kMemTempJobAlloc};
    dynamic_array<CullingLODDataSet> lodDataSets{kMemTempJobAlloc};

    ShadowCullData* shadowCullData = nullptr;
    JobFence shadowCullDataFence;
    // One record per shadowed visible light (directional lights first), each ready when its own
    // fence is; appended by the job behind shadowCasterCullingFence.
    dynamic_array<LightShadowCasterCulling> shadowCasterCullings{kMemTempJobAlloc};

    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;

    dynamic_array<int32_t> lightIndexMap{kMemTempJobAlloc};
    dynamic_array<int32_t> reflectionProbeIndexMap{kMemTempJobAlloc};

    // The request's culling flags.
    uint32_t cullingFlags = 0;
    // Set at the end of Camera::CustomCull; a render refuses results without it.
    bool cullingDone = false;

    SharedRendererScene* sharedRendererScene = nullptr;
};

// The view a will-render callback or a shadow view is given.
struct CameraViewData
{
    int32_t cameraType = 1;
    Matrix4x4f viewMatrix{};
    Matrix4x4f worldToCamera{};
    Matrix4x4f cullingMatrix{};
    Vector3f velocity;
    float farPlaneWidth = 0.0f;
    float farClip = 0.0f;
    bool orthographic = false;

    // From a camera; its world-to-camera matrix is recomputed from the transform when implicit.
    static void FromCamera(CameraViewData& data, const Camera& camera, const Matrix4x4f& viewMatrix);
};

// The camera messages of culling: "OnPreCull" to the camera's game object, "OnWillRenderObject"
// to the game object of each visible renderer whose node wants it.
extern MessageDefinition kPreCullMessage;
extern MessageDefinition kWillRenderObjectMessage;

// The scene culling of the results' five kinds with the parameters, in two steps so that the
// main thread can do other culling work while the jobs run: the schedule of the visibility and
// callback-gathering jobs, then the finish, which waits for them and runs the engine-wide culling
// callbacks and "OnWillRenderObject" to every gathered renderer. Between the two the visible
// lists and the gathered renderers are the jobs'. Main thread.
void ScheduleSceneCulling(SceneCullingParameters& parameters, CullResults& results);
void FinishSceneCulling(CullResults& results);
// The callback-gathering jobs over the visible lists (after the scene visibility fence): blocks
// of 500 renderers or more, at most 16 per kind, then one combine job that fills the results'
// "OnWillRenderObject" and per-type lists. Its fence is the culling-callbacks fence.
void ScheduleSceneCullingJobs(CullResults& results);
