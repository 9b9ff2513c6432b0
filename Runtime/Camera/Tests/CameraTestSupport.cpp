/*
 * Builds the fixtures that culling and render-node tests run on: a game object with a counting
 * script, parallel arrays for a culling pass, a restarted job system, a drawable with its own
 * prepare callbacks, and a temporary screen size. The main-thread and job callbacks each bump
 * their own counter and then share one fill routine, which differs between them only in the
 * materials fill it picks. The callbacks have to be registered before nodes of that renderer type
 * are prepared. The two scope classes change global engine state in their constructors and set it
 * again in their destructors.
 */
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <atomic>

ZELKO_BEGIN_MANAGED_CLASS(CameraTests::VisibilityProbe, "Assembly-CSharp.dll", "CameraTests", "VisibilityProbe",
                          ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(becameVisible, kManagedFieldPublic)
    ZELKO_FIELD(becameInvisible, kManagedFieldPublic)
    ZELKO_METHOD(OnBecameVisible, kManagedMethodPrivate)
    ZELKO_METHOD(OnBecameInvisible, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ProbedRenderer MakeProbedRenderer(const char* name)
{
    ProbedRenderer made;
    made.gameObject = CreateGameObject(name, false, "Transform", nullptr);
    MonoBehaviour& script = AddScriptBehaviour(*made.gameObject, &CameraTests::VisibilityProbe::s_ManagedClass);
    // The cast holds because the script was added with VisibilityProbe's own class record just
    // above.
    made.probe = static_cast<CameraTests::VisibilityProbe*>(script.GetInstance());
    AddComponentsByName(*made.gameObject, "MeshRenderer", nullptr);
    // Activation comes last, so the script and the mesh renderer are both attached before the
    // object goes live.
    made.gameObject->Activate();
    made.renderer = made.gameObject->QueryComponent<MeshRenderer>();
    return made;
}

// Pushes one entry to each vector, so index i means the same node in nodes, bounds and output.
void CullingTestList::Add(const BaseRenderer* renderer, const AABB& box, int32_t layer, uint32_t flags)
{
    SceneNode node;
    node.renderer = const_cast<BaseRenderer*>(renderer);
    node.layer = layer;
    node.flags = flags;
    nodes.push_back(node);
    bounds.push_back(box);
    // -1 is no node's index, so a slot that culling did not write stays recognisable.
    output.push_back(-1);
}

// The result points into the vectors. Take it after the last Add, because a push that reallocates
// leaves these pointers dangling.
RendererCullData CullingTestList::AsCullData() const
{
    RendererCullData data;
    data.nodes = nodes.data();
    data.bounds = bounds.data();
    data.rendererCount = int32_t(nodes.size());
    return data;
}

// The list starts with no entries and writes straight into output, with room for one index per
// node.
IndexList CullingTestList::AsOutput()
{
    return IndexList(output.data(), 0, int32_t(output.size()));
}

JobWorkersScope::JobWorkersScope(int workers)
{
    StopJobWorkers();
    CleanupJobSystem();
    if (workers > 0)
    {
        // The main queue takes one worker fewer than the processors it is told of.
        SetProcessorCountOverride(workers + 1);
        // The override has to be in place before this start, which sizes the workers from it: 3
        // workers are asked for as 4 processors. With 0 workers the start is skipped altogether.
        InitializeJobSystem();
    }
}

JobWorkersScope::~JobWorkersScope()
{
    StopJobWorkers();
    CleanupJobSystem();
    // Zero clears the override before the restart. What comes back is the default system, not a
    // worker count chosen by an enclosing scope.
    SetProcessorCountOverride(0);
    InitializeJobSystem();
}

namespace
{
// Atomic because prepare callbacks can run on several job workers at once.
std::atomic<int> s_JobPrepareCalls{0};
std::atomic<int> s_MainPrepareCalls{0};

bool PrepareTestNode(BaseRenderer& base, RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator, bool job)
{
    // Unchecked cast: a renderer prepared through these callbacks must be a PreparedTestRenderer.
    // A plain CullingTestRenderer has the same type by default but lacks the fields read below.
    PreparedTestRenderer& renderer = static_cast<PreparedTestRenderer&>(base);
    RenderNode& node = nodes[index];
    renderer.FillRenderNodeBasics(node, lodFade);
    if (renderer.perMaterialSheets.empty())
    {
        ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    }
    else
    {
        // Works on a copy so that filling the gaps leaves the renderer's own list alone. With
        // sheets {A, null} and custom properties C, the node gets {A, C}.
        std::vector<ShaderPropertySheet*> sheets = renderer.perMaterialSheets;
        for (ShaderPropertySheet*& sheet : sheets)
            if (sheet == nullptr)
                sheet = renderer.GetCustomProperties();
        BaseRenderer::FillRenderNodeCustomProperties(sheets.data(), int(sheets.size()), allocator, node);
    }
    // A predictable ID that names the slot: index 3 gives 1003.
    node.instanceID = 1000 + index;
    renderer.FillRenderNodeProbes(node, 0, renderer.lightProbeHint, -1, GetPreparingRenderNodeProbeContext());
    const bool filled = job ? renderer.FillRenderNodeMaterialsChecked(allocator, node) : renderer.FillRenderNodeMaterials(allocator, node);
    if (!filled)
    {
        // Nothing the failed node referenced may stay counted: its slot is filled again later.
        ReleaseRenderNode(node);
        return false;
    }
    return true;
}

bool PrepareOnMainThread(BaseRenderer& renderer, RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator, uintptr_t, uintptr_t)
{
    ++s_MainPrepareCalls;
    return PrepareTestNode(renderer, nodes, index, lodFade, allocator, false);
}

bool PrepareInJob(BaseRenderer& renderer, RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator, uintptr_t, uintptr_t)
{
    ++s_JobPrepareCalls;
    return PrepareTestNode(renderer, nodes, index, lodFade, allocator, true);
}
}

void PreparedTestRenderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    // The new sheet is retained before the old one is released. Setting the same sheet again with
    // a single reference left would otherwise free it in between.
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = sheet;
}

SharedMaterialData* PreparedTestRenderer::RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const
{
    const Slot& slot = slots[size_t(index)];
    // Written before the early return, so the caller gets the slot's queue even when the result is
    // null.
    renderQueue = slot.renderQueue;
    if (slot.data == nullptr || (onlyIfReady && !slot.ready))
        return nullptr;
    // A non-null result carries a reference of its own, which the caller has to release.
    slot.data->AddRef();
    return slot.data;
}

void PreparedTestRenderer::RegisterCallbacks()
{
    RegisterRenderNodePrepareCallbacks(kRendererTilemap, &PrepareOnMainThread, &PrepareInJob, 0, 0);
}

void PreparedTestRenderer::UnregisterCallbacks()
{
    UnregisterRenderNodePrepareCallbacks(kRendererTilemap);
}

int PreparedTestRenderer::JobPrepareCalls()
{
    return s_JobPrepareCalls.load();
}

int PreparedTestRenderer::MainPrepareCalls()
{
    return s_MainPrepareCalls.load();
}

// The counters are cleared one after the other, so call this while no prepare is running.
void PreparedTestRenderer::ResetCallCounts()
{
    s_JobPrepareCalls = 0;
    s_MainPrepareCalls = 0;
}

RecordingScreenScope::RecordingScreenScope(RecordingGfxDevice& device, int width, int height)
{
    device.SetBackBufferSize(width, height);
    // The old size is read before SetRenderingSize overwrites it, for the destructor to put back.
    m_Width = GetScreenManagerPtr()->GetWidth();
    m_Height = GetScreenManagerPtr()->GetHeight();
    GetScreenManagerPtr()->SetRenderingSize(width, height);
}

RecordingScreenScope::~RecordingScreenScope()
{
    GetScreenManagerPtr()->SetRenderingSize(m_Width, m_Height);
}
