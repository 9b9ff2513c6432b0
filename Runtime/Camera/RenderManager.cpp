/*
 * Keeps the registered cameras in two depth-sorted lists, those without a target texture and those
 * with one, and renders each list as stacks of neighbouring cameras that share a target. A pass
 * copies the ids into stacks, then culls and renders camera by camera. Adds and removals that
 * arrive meanwhile are queued, and applied once the pass has cleared its flag. Cameras are held by
 * instance ID and looked up at each use, so one that is gone is skipped. The rest updates
 * renderers per frame, answers shadow and motion vector queries, and creates and destroys the
 * managers.
 */
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoopSupport.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/ImageFilterHooks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include <algorithm>

namespace
{
LazyStaticObject<RenderManager> s_RenderManager(kMemRenderer, "Managers", "RenderManager", false);
LazyStaticObject<HaloManager> s_HaloManager(kMemRenderer, "Managers", "HaloManager", false);
LazyStaticObject<FlareManager> s_FlareManager(kMemRenderer, "Managers", "FlareManager", false);

// Returns null for id 0, which stands for no camera, and for an object that is not a Camera.
Camera* Resolve(int32_t id)
{
    return id != 0 ? dynamic_pptr_cast<Camera>(Object::IDToPointer(id)) : nullptr;
}

// Keeps the order of the remaining ids, which the depth sorting relies on; an absent id changes
// nothing.
void Erase(RenderManager::CameraList& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// Visits onscreen cameras first, then offscreen ones, disabled cameras included. The visitor must
// not add or remove cameras: outside a pass that would change the list being walked.
template<class Visit>
void ForEachRegistered(const RenderManager& manager, Visit visit)
{
    for (const RenderManager::CameraList* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                visit(*camera);
}
}

// Also serves to re-place a camera whose depth or target texture changed, since it is taken out of
// both lists before being inserted again.
void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int32_t id = camera->GetInstanceID();
    if (m_InsideRenderOrCull)
    {
        // The latest request wins: queuing an add cancels a queued removal, so an id never waits
        // in both queues.
        Erase(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    Erase(m_CamerasToAdd, id);
    Erase(m_CamerasToRemove, id);
    Erase(m_Cameras, id);
    Erase(m_OffscreenCameras, id);
    CameraList& list = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // Finds the first camera with a greater depth, so equal depths keep the order they were added
    // in. Adding depth 1 to depths 0, 1, 3 inserts before the 3. Ids that no longer resolve are
    // stepped over.
    auto position = std::find_if(list.begin(), list.end(), [depth](int32_t other) {
        const Camera* placed = Resolve(other);
        return placed != nullptr && placed->GetDepth() > depth;
    });
    list.insert(position, id);
}

// Both queues are cleared of the id first, so a removal cancels a pending add and is queued at
// most once.
void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int32_t id = camera->GetInstanceID();
    Erase(m_CamerasToAdd, id);
    Erase(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
    {
        m_CamerasToRemove.push_back(id);
        return;
    }
    Erase(m_Cameras, id);
    Erase(m_OffscreenCameras, id);
    // The current camera must not stay on a removed one: it falls back to the first onscreen
    // camera, or to 0 when there is none.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

// Call only with m_InsideRenderOrCull false; otherwise AddCamera and RemoveCamera would just queue
// the same ids again.
void RenderManager::ApplyPendingCameraChanges()
{
    // The queues are moved to locals because AddCamera and RemoveCamera erase from the members,
    // which would disturb these loops.
    const CameraList toAdd = std::move(m_CamerasToAdd);
    const CameraList toRemove = std::move(m_CamerasToRemove);
    m_CamerasToAdd.clear();
    m_CamerasToRemove.clear();
    for (int32_t id : toAdd)
        AddCamera(Resolve(id));
    for (int32_t id : toRemove)
    {
        if (Camera* camera = Resolve(id))
            RemoveCamera(camera);
        else
        {
            // A camera that is gone has no pointer to pass to RemoveCamera, so its id is erased
            // directly.
            Erase(m_Cameras, id);
            Erase(m_OffscreenCameras, id);
        }
    }
}

void RenderManager::UpdateCameraAspects()
{
    ForEachRegistered(*this, [](Camera& camera) {
        if (camera.IsImplicitAspect())
            camera.ResetAspect();
    });
}

// Only enabled cameras count. The walk cannot stop early, but once one camera matches, the others
// are no longer queried.
bool RenderManager::AnyCameraNeedsMotionVectors() const
{
    bool any = false;
    ForEachRegistered(*this, [&any](Camera& camera) { any = any || (camera.GetEnabled() && (camera.GetDepthTextureMode() & 4u) != 0); });
    return any;
}

void RenderManager::UpdatePreviousViewProjections()
{
    ForEachRegistered(*this, [](Camera& camera) { camera.StorePreviousViewProjection(); });
}

// Onscreen cameras come before offscreen ones; those beyond capacity are left out, and the return
// value is the number of slots written.
int RenderManager::GetAllCameras(Camera** out, int capacity) const
{
    int written = 0;
    for (const CameraList* list : {&m_Cameras, &m_OffscreenCameras})
        for (int32_t id : *list)
            if (written < capacity)
                out[written++] = Resolve(id);
    return written;
}

// Only neighbours in the list with equal keys share a stack. Keys A, A, B, A give stack indices 0,
// 0, 1, 2: the last A starts a new stack, because merging it with the first would draw it before B
// and break the depth order.
void RenderManager::BuildCameraStacks(const CameraList& cameras, std::vector<CameraStack>& stacks)
{
    stacks.clear();
    std::vector<Camera*> kept;
    kept.reserve(cameras.size());
    for (int32_t id : cameras)
        if (Camera* camera = Resolve(id); camera != nullptr && camera->GetEnabled())
            kept.push_back(camera);
    // An empty list ends here with no stacks, as stackOf.back() below needs at least one element.
    if (kept.empty())
        return;

    std::vector<CameraTargetKey> keys(kept.size());
    std::vector<size_t> stackOf(kept.size(), 0);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        keys[i].Fill(*kept[i]);
        if (i > 0)
            stackOf[i] = keys[i].Equals(keys[i - 1]) ? stackOf[i - 1] : stackOf[i - 1] + 1;
    }
    stacks.resize(stackOf.back() + 1);

    const bool dynamicResolution = GraphicsCaps::Instance().hasDynamicResolution;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const Camera& camera = *kept[i];
        CameraStack& stack = stacks[stackOf[i]];
        stack.cameras.push_back(camera.GetInstanceID());
        // Each flag is the OR over the stack's cameras, so one camera that asks for a feature
        // turns it on for the whole stack.
        stack.forceIntoRenderTexture = stack.forceIntoRenderTexture || camera.GetForceIntoRenderTexture() ||
                                       !camera.GetOpaqueImageFilters().empty() || !camera.GetImageFilters().empty();
        stack.hdr = stack.hdr || camera.GetHDR();
        stack.msaa = stack.msaa || camera.GetAllowMSAA();
        stack.dynamicResolution = stack.dynamicResolution || (camera.GetAllowDynamicResolution() && dynamicResolution);
        stack.hasCommandBuffers = stack.hasCommandBuffers || camera.GetCommandBufferCount() > 0;
        stack.deferred = stack.deferred || IsDeferredRenderingPath(camera.GetRenderingPath());
        stack.key = keys[i];
    }

    const bool multisampling = GetQualityMSAASampleCount() > 1;
    const bool tierHDR = GetTierUsesHDR();
    for (CameraStack& stack : stacks)
    {
        // Done after all cameras are merged, since a single deferred camera turns multisampling
        // off for its whole stack, whichever position it has.
        if (stack.deferred || !multisampling)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
    }
}

namespace
{
// One camera of a stack: culled, and rendered when no script disabled it meanwhile.
void CullAndRenderCamera(RenderManager& manager, Camera& camera, void (*callback)(Camera& camera))
{
    // The culling, the per-object lists and the render-node preparation follow as jobs within
    // some tens of microseconds: workers asleep since the last frame's draws wake meanwhile.
    WakeIdleJobWorkers();
    RendererScene& scene = GetRendererScene();
    // Pending scene changes go in before culling, so this camera sees renderers added since the
    // last one.
    scene.ApplyPendingAddRemove();
    manager.SetCurrentCamera(&camera);
    {
        CullResults results;
        if (camera.GetEnabled())
            camera.Cull(results, 0);
        // Asked again because culling can run scripts that disable the camera.
        if (camera.GetEnabled())
        {
            camera.UpdateVelocity();
            camera.Render(results, GetGlobalShaderContext(), Camera::kRenderFlagSetViewport, callback);
        }
    }
    // Runs even when the camera was not rendered, and after the cull results have gone out of
    // scope.
    IntermediateRendererManager::ClearIntermediateRenderers(camera.GetInstanceID(), 0);
}

// Renders a list stack by stack; cameras gone or disabled are skipped.
void RenderCameraList(RenderManager& manager, const RenderManager::CameraList& cameras, void (*callback)(Camera& camera))
{
    // The flag is left set on return: the caller clears it and then applies the queued changes.
    manager.SetInsideRenderOrCull(true);
    std::vector<CameraStack> stacks;
    RenderManager::BuildCameraStacks(cameras, stacks);
    CameraStackRenderingState state;
    for (size_t i = 0; i < stacks.size(); ++i)
    {
        state.Reset();
        manager.SetCurrentCameraStack(&state);
        state.BeginStack(stacks[i], i == 0);
        for (int32_t id : stacks[i].cameras)
        {
            // Resolved again per camera, since scripts run by an earlier camera may have destroyed
            // or disabled this one.
            Camera* camera = Resolve(id);
            state.SetCurrentCamera(camera);
            if (camera == nullptr || !camera->GetEnabled())
                continue;
            CullAndRenderCamera(manager, *camera, callback);
        }
        state.EndStack();
        state.ReleaseTextures();
        // The state is a local of this function, so the manager must not keep pointing to it.
        manager.SetCurrentCameraStack(nullptr);
    }
}
}

void RenderManager::RenderOffscreenCameras()
{
    // A scriptable pipeline never takes over here: no hand-off exists yet.
    if (IsScriptableRenderPipelineActive())
        return;
    RenderCameraList(*this, m_OffscreenCameras, nullptr);
    // Still inside the pass, so camera changes made during the probe update are queued as well.
    ReflectionProbes::Update();
    m_InsideRenderOrCull = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderOnscreenCameras(int, void (*callback)(Camera& camera))
{
    // One display: every camera belongs to display 0.
    if (IsScriptableRenderPipelineActive())
        return;
    RenderCameraList(*this, m_Cameras, callback);
    // Must be cleared before the next call, or the changes would be queued again.
    m_InsideRenderOrCull = false;
    ApplyPendingCameraChanges();
}

void RenderManager::AddOnRenderObjectScript(BehaviourListNode& node)
{
    m_OnRenderObjectScripts.PushBack(node);
}

void RenderManager::InvokeOnRenderObject()
{
    SafeListIterator it(m_OnRenderObjectScripts);
    while (ListElement* element = it.Next())
    {
        // The cast holds because the list is filled only with BehaviourListNode elements;
        // behaviours that are not MonoBehaviours are passed over.
        Behaviour* behaviour = static_cast<BehaviourListNode*>(element)->GetData();
        if (MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(behaviour))
            script->RenderObject();
    }
}

Camera* RenderManager::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

// Stores the ID and not the pointer; null becomes 0, which GetCurrentCamera turns back into null.
void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::UpdateAllRenderers()
{
    // Particle renderers read what the particle jobs write.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncAll();
    // Lights moved this frame take their new matrices in one batch before any camera reads them.
    if (LightManager* lights = LightManager::Get())
        lights->ProcessTransformChanges();
    // The proxy volumes sample the probes at their boxes' cells before any camera binds them.
    if (LightProbeProxyVolumeManager* volumes = LightProbeProxyVolumeManager::Get())
        volumes->Update();
    RendererTypeRegistry* registry = GetRendererTypeRegistryPtr();
    if (registry == nullptr)
        return;
    RendererScene& scene = GetRendererScene();
    registry->RunFrameCallbacks(scene);
    registry->UpdateAll(scene);
}

// Advances the registry's frame before updating; a direct call to UpdateAllRenderers updates
// without advancing. Nothing happens while player loop rendering is disabled.
void RenderManager::UpdateAllRenderersStep()
{
    RendererTypeRegistry* registry = GetRendererTypeRegistryPtr();
    if (registry == nullptr || !IsPlayerLoopRenderingEnabled())
        return;
    registry->AdvanceFrame();
    UpdateAllRenderers();
}

RenderManager& GetRenderManager()
{
    return s_RenderManager.GetOrCreate();
}

// Does not create the manager, unlike GetRenderManager, so callers must check for null.
RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager.Get();
}

HaloManager* GetHaloManagerPtr()
{
    return s_HaloManager.Get();
}

FlareManager* GetFlareManagerPtr()
{
    return s_FlareManager.Get();
}

void ClearAllIntermediateRenderersCallback()
{
    IntermediateRendererManager::ClearAllIntermediateRenderers();
}

// When at least one enabled camera needs motion vectors, every registered camera that resolves
// stores its view projection, not just those that asked.
void UpdateCameraMotionVectors()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || !manager->AnyCameraNeedsMotionVectors())
        return;
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->AdvanceFrame();
    manager->UpdatePreviousViewProjections();
}

// All conditions must hold, and missing settings count as no shadows. Shadows switched on with a
// distance of 0 still give false.
bool AreShadowsRenderedWithDistance()
{
    // A build without shadows draws none: the forward loop's maps were otherwise drawn and
    // compared whenever the tier collects no cascades, since only the collector's depth texture
    // asked for the build setting.
    const BuildSettings* build = FindBuildSettings();
    const QualitySettings* quality = GetQualitySettingsPtr();
    return build != nullptr && build->hasShadows && CheckPlatformSupportsShadows() && quality != nullptr && quality->GetCurrent().shadows != 0 &&
           quality->GetCurrentShadowDistance() > 0.0f;
}

namespace
{
// Plain function that fits the hook's pointer and forwards to the manager, creating it if needed.
void AddOnRenderObjectScript(BehaviourListNode& node)
{
    GetRenderManager().AddOnRenderObjectScript(node);
}
}

void InitializeRenderManager()
{
    GetRenderObjectHooks().add = &AddOnRenderObjectScript;
    s_RenderManager.EnsureCreated();
    s_HaloManager.EnsureCreated();
    s_FlareManager.EnsureCreated();
}

void CleanupRenderManager()
{
    // The hook is reset first because its function goes through GetOrCreate, and a late call could
    // bring the manager back. The managers then go in reverse order of creation.
    GetRenderObjectHooks() = RenderObjectHooks();
    s_FlareManager.Destroy();
    s_HaloManager.Destroy();
    s_RenderManager.Destroy();
}
