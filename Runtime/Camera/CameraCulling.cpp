#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <algorithm>
#include <cmath>

MessageDefinition kPreCullMessage("OnPreCull", kMessageSendToScripts | kMessageDontSendToDisabled);

namespace
{
// The culling flags every camera culling asks for: lights and shadow casters, reflection probes.
constexpr uint32_t kCullLightsAndProbes = kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes;

// Clears the camera's culling guard however the culling sequence ends.
struct CullingGuard
{
    bool& guard;
    explicit CullingGuard(bool& flag) : guard(flag) { guard = true; }
    ~CullingGuard() { guard = false; }
};

// The camera's forward axis (the negated Z axis of its camera-to-world matrix), normalized; the
// default axis for a degenerate matrix.
Vector3f CameraForward(const Matrix4x4f& cameraToWorld)
{
    const Vector3f axis(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float length = Magnitude(axis);
    if (length <= 0.00001f)
        return Vector3f(0.0f, 0.0f, 1.0f);
    return axis / length;
}

// The camera's values the shadow record copies; the planes are those the scene is culled with.
void FillCameraCullingParameters(const Camera& camera, const SceneCullingParameters& scene, CameraCullingParameters& out)
{
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.worldToClip = camera.GetWorldToClipMatrix();
    out.stereoCulling = (scene.cullFlags & SceneCullingParameters::kCullStereo) != 0;
    if (out.stereoCulling)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            out.stereoWorldToClip[eye] = camera.GetStereoProjectionMatrix(eye);
            out.stereoWorldToClip[eye] *= camera.GetStereoViewMatrix(eye);
        }
    }
    out.cullingMatrix = scene.cullingMatrix;
    std::copy(scene.cullingPlanes, scene.cullingPlanes + kPlaneFrustumNum, out.cameraPlanes);
    out.position = scene.position;
    out.velocity = camera.GetVelocity();
    out.cullingMask = scene.cullingMask;
    const Rectf rect = camera.GetScreenViewportRect();
    out.screenWidth = rect.width;
    out.screenHeight = rect.height;
    out.orthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    out.pixelHeight = camera.GetPixelHeight();
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.fieldOfView = camera.GetFieldOfView();
    out.aspect = camera.GetAspect();
    out.farPlaneWorldLength = camera.GetFarPlaneWidth();
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + SceneCullingParameters::kLayerCount, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
}

// The caster culling of every shadowed visible light, once the lights are culled: the records in
// light order, directional lights first, and each light's block jobs.
void CullShadowCastersJob(void* userData)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    AppendShadowCasterCullingRecords(results);
    ScheduleShadowCasterCulling(0, int32_t(results.shadowCasterCullings.size()), results.sceneCullParameters, results, JobFence());
}

// The script delegates of a camera event, when the managed runtime is up.
void InvokeManagedCameraEvent(ScriptingMethodPtr CoreScriptingClasses::*method, Camera& camera)
{
    if (GetMonoManager() == nullptr)
        return;
    const ScriptingMethodPtr fire = GetCoreScriptingClasses().*method;
    if (fire == nullptr)
        return;
    ScriptingInvocation invocation(fire);
    invocation.AddObject(GetOrCreateScriptingWrapper(&camera));
    ScriptingExceptionPtr exception = SCRIPTING_NULL;
    invocation.Invoke(&exception);
    if (exception != SCRIPTING_NULL)
        LogScriptingException(exception, camera.GetInstanceID(), nullptr);
}

// The frame's probes the camera's scenes hold, frustum-tested on workers while the scene culls.
void ScheduleReflectionProbeCulling(const SceneCullingParameters& parameters, CullResults& results)
{
    ReflectionProbes* probes = ReflectionProbes::Get();
    if (probes == nullptr)
        return;
    ReflectionProbesData& data = probes->GetProbeData();
    if (data.data.empty())
        return;
    results.reflectionProbeCandidates.resize_uninitialized(0);
    for (size_t i = 0; i < data.data.size(); ++i)
        if ((data.data[i].sceneMask & parameters.sceneMask) != 0)
            results.reflectionProbeCandidates.push_back(int32_t(i));
    results.reflectionProbeVisibleIndices.resize_uninitialized(results.reflectionProbeCandidates.size());
    ReflectionProbes::CullProbes(results.reflectionProbeCullingFence, parameters.cullingPlanes, parameters.cullingPlaneCount, data,
                                 results.reflectionProbeCandidates.data(), int32_t(results.reflectionProbeCandidates.size()),
                                 results.reflectionProbeVisibleIndices.data(), &results.reflectionProbeVisibleCount);
}

void RunRendererUpdate()
{
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->UpdateAll(GetRendererScene());
}
}

void Camera::Cull(CullResults& results, uint32_t extraFlags)
{
    CameraCullingRequest request;
    request.camera = this;
    request.cullingFlags = extraFlags | kCullLightsAndProbes | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
    CustomCull(request, results, true);
}

void Camera::CullWithReplacement(Shader* replacementShader, int32_t replacementTag, CullResults& results)
{
    CameraCullingRequest request;
    request.camera = this;
    request.replacementShader = replacementShader;
    request.replacementTag = replacementTag;
    request.cullingFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullLightsAndProbes |
                           (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
    CustomCull(request, results, true);
}

void Camera::CustomCull(const CameraCullingRequest& request, CullResults& results, bool sendOnPreCull)
{
    if (m_IsCulling)
    {
        const char* name = GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "";
        ErrorStringObject(Format("Recursive culling with the same camera is not possible for camera with name '%s'.", name).c_str(),
                          GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;

    // The guard is up from "OnPreCull" on, so a script that culls this camera from there is
    // refused too instead of culling it twice.
    CullingGuard guard(m_IsCulling);
    if (sendOnPreCull)
    {
        RenderManager& manager = GetRenderManager();
        Camera* const currentCamera = manager.GetCurrentCamera();
        CameraStackRenderingState* const currentStack = manager.GetCurrentCameraStack();
        if (GetGameObjectPtr() != nullptr)
        {
            MessageData none;
            GetGameObject().SendMessage(kPreCullMessage, none);
        }
        InvokeManagedCameraEvent(&CoreScriptingClasses::camera_FireOnPreCull, *this);
        const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled();
        if (!active && (request.cullingFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
            return;
        // A script may have rendered another camera from "OnPreCull".
        if (manager.GetCurrentCamera() != currentCamera || manager.GetCurrentCameraStack() != currentStack)
        {
            manager.SetCurrentCamera(currentCamera);
            manager.SetCurrentCameraStack(currentStack);
        }
    }

    results.cullingFlags = request.cullingFlags;
    SceneCullingParameters& parameters = results.sceneCullParameters;
    RendererScene& scene = GetRendererScene();

    // Occlusion culling asked for and data covering the static renderers: a visibility byte per
    // static renderer for the query. No occlusion data loads on this platform, so flag 0x2 culls
    // by volume alone.
    const void* occlusionData = (request.cullingFlags & kCullFlagOcclusionCull) != 0 ? scene.GetOcclusionData() : nullptr;
    results.useOcclusionCulling = occlusionData != nullptr;
    if (results.useOcclusionCulling && results.occlusionVisibility == nullptr)
        results.occlusionVisibility = static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempJobAlloc, size_t(std::max(scene.GetStaticObjectCount(), 1))));
    CalculateCullingParameters(parameters);
    parameters.customCullingCallback = request.customCullCallback;
    parameters.customCullingUserData = request.customCullUserData;
    parameters.occlusionData = occlusionData;
    parameters.rendererSceneData = &scene;
    parameters.cullFlags = request.cullingFlags & (SceneCullingParameters::kCullShadows | SceneCullingParameters::kCullReflectionProbes |
                                                   SceneCullingParameters::kCullStereo);
    // No lightmap settings of this system ask for the shadow mask.
    parameters.useShadowMask = false;
    parameters.renderingPath = GetRenderingPath();
    parameters.word256 = 256;

    // No terrain system or render pipeline reads the record; the results keep it. The occlusion
    // query would run here, with data to run it on.
    FillCameraCullingProperties(*this, false, results.cullingProperties);

    if (CullingGroupManager* cullingGroups = GetCullingGroupManagerPtr())
        cullingGroups->CullAndSendEvents(parameters.cullingPlanes, parameters.cullingPlaneCount, GetInstanceID(), parameters, JobFence());
    RunRendererUpdate();

    // The five node sources: the renderer scene's static and dynamic renderers, its second node
    // set, the camera's intermediate renderers, and the (absent) terrain renderers.
    CameraCullingContext& context = results.cullingContext;
    context.renderers[0] = RendererCullData{scene.GetNodes(), scene.GetBounds(), scene.GetStaticObjectCount()};
    context.renderers[1] = RendererCullData{scene.GetDynamicNodes(), scene.GetDynamicBounds(), scene.GetDynamicObjectCount()};
    IntermediateRenderers& immediate = scene.GetImmediateRenderers();
    context.renderers[2] = RendererCullData{immediate.nodes.data(), immediate.bounds.data(), immediate.GetCount()};
    IntermediateRenderers& intermediate = IntermediateRendererManager::GetIntermediateRenderers(GetInstanceID());
    context.renderers[3] = RendererCullData{intermediate.nodes.data(), intermediate.bounds.data(), intermediate.GetCount()};
    context.renderers[4] = RendererCullData{};
    context.useOcclusionCulling = results.useOcclusionCulling;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
        results.ReserveVisibleList(kind, context.renderers[kind].rendererCount);
    // The LOD managers' active levels and fades for this camera (the global one alone: no terrain
    // adds its own); a node's level passes when its group has it active.
    dynamic_array<LODGroupManager*> lodManagers(kMemTempAlloc);
    CollectLODGroupManagers(lodManagers, false);
    results.lodData.resize_initialized(lodManagers.size(), CullResultsLODData());
    results.lodDataSets.resize_initialized(lodManagers.size(), CullingLODDataSet());
    const TimeManager* time = GetTimeManagerPtr();
    for (size_t i = 0; i < lodManagers.size(); ++i)
    {
        LODGroupManager* lod = lodManagers[i];
        if (lod == nullptr)
            continue;
        lod->UpdateChangedTransforms();
        const LODParameters lodParameters{parameters.lodIsOrthographic, parameters.lodPosition, parameters.lodFieldOfView, parameters.lodOrthoSize};
        const LODDataResult data = lod->GetCameraLODData(GetInstanceID(), lodParameters, time != nullptr ? time->GetDeltaTime() : 0.0f);
        lod->DiscardStaleCameraData();
        results.lodData[i].words[0] = uint64_t(reinterpret_cast<uintptr_t>(data.masks));
        results.lodData[i].words[1] = uint64_t(reinterpret_cast<uintptr_t>(data.fades));
        results.lodData[i].words[2] = uint64_t(data.count);
        results.lodDataSets[i] = CullingLODDataSet{data.masks, data.count, data.fades};
    }
    parameters.lodDataSets = results.lodDataSets.data();
    parameters.lodDataSetCount = int32_t(results.lodDataSets.size());

    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else
    {
        results.replacementShader = GetReplacementShader();
        results.replacementTag = 0;
    }

    if ((request.cullingFlags & kCullFlagNeedsLighting) != 0)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        CameraCullingParameters cameraParameters;
        FillCameraCullingParameters(*this, parameters, cameraParameters);
        ShadowCullData* shadow = static_cast<ShadowCullData*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16));
        new (shadow) ShadowCullData();
        const int32_t projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
        const float distance = std::min(m_FarClip, quality != nullptr ? quality->GetCurrentShadowDistance() : m_FarClip);
        SetupShadowCullData(cameraParameters, ReplacementShaderInfo{results.replacementShader, results.replacementTag}, &parameters, projection, *shadow,
            distance);
        results.shadowCullData = shadow;
    }

    // The scene's jobs go first: the light culling's share on this thread (collecting the lights,
    // testing their spheres and planning their records) then runs while the workers
    // cull the scene instead of before they start, and its jobs follow the scene's.
    if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManagerPtr())
        anchors->UpdateChangedAnchors();
    if ((request.cullingFlags & kCullFlagNeedsReflectionProbes) != 0)
        ScheduleReflectionProbeCulling(parameters, results);
    ScheduleSceneCulling(parameters, results);
    if ((request.cullingFlags & kCullFlagNeedsLighting) != 0)
    {
        CullLightsForCamera(*this, results);
        ScheduleJobDepends(results.shadowCasterCullingFence, CullShadowCastersJob, &results, results.lightCullingFence);
    }
    FinishSceneCulling(results);
    results.cullingDone = true;
}

void Camera::CalculateCullingParameters(SceneCullingParameters& parameters) const
{
    parameters.cullingMatrix = GetWorldToClipMatrix();
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(parameters.cullingMatrix, planes);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = CameraForward(cameraToWorld);
    const float farReference = Dot(position, forward);
    if (m_ImplicitWorldToCameraMatrix)
    {
        planes[kPlaneFrustumNear] = Plane(forward, -farReference - m_NearClip);
        planes[kPlaneFrustumFar] = Plane(-forward, farReference + m_FarClip);
    }
    std::copy(planes, planes + kPlaneFrustumNum, parameters.cullingPlanes);
    parameters.cullingPlaneCount = kPlaneFrustumNum;
    parameters.cullingMask = GetCullingMask();
    parameters.sceneMask = SceneNode::kDefaultSceneCullingMask;
    parameters.position = position;

    parameters.lodIsOrthographic = m_Orthographic;
    parameters.lodOrthoSize = m_OrthographicSize;
    parameters.lodFieldOfView = m_FieldOfView;
    parameters.lodPosition = position;
    parameters.lodCameraPixelHeight = GetPixelHeight();

    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + SceneCullingParameters::kLayerCount, parameters.layerFarCullDistances);
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        for (int layer = 0; layer < SceneCullingParameters::kLayerCount; ++layer)
        {
            const float distance = m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] : m_FarClip;
            parameters.layerFarCullDistances[layer] = farReference + distance;
        }
        parameters.layerCullMode = kLayerCullPlanar;
    }
}
