#include "Runtime/Camera/RendererScene.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RendererSceneCheck.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/IntroSort.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<RendererScene> s_Scene(kMemRenderer, "Managers", "RendererScene", false);

// Nodes hold the renderer's render-interface block; every node the scene makes comes from a
// Renderer component, so the block converts back to it.
Renderer* ComponentOf(BaseRenderer* renderer)
{
    return static_cast<Renderer*>(renderer);
}

void NotifyVisibleCallback(void* visibleLists)
{
    if (RendererScene* scene = GetRendererSceneIfCreated())
        scene->NotifyVisible(*static_cast<const CullingOutput*>(visibleLists));
}
}

RendererScene& GetRendererScene()
{
    return s_Scene.GetOrCreate();
}

namespace
{
// The player reaches the scene through these hooks, installed before main.
const RunBeforeMain s_RendererSceneHooksInstaller([] {
    RendererSceneHooks& hooks = GetRendererSceneHooks();
    hooks.notifyInvisible = [] { GetRendererScene().NotifyInvisible(); };
    hooks.clearImmediateRenderers = [] { GetRendererScene().ClearImmediateRenderers(); };
    hooks.destroyAllNodes = [] { GetRendererScene().DestroyAllNodes(); };
});
}

RendererScene* GetRendererSceneIfCreated()
{
    return s_Scene.Get();
}

RendererScene::RendererScene()
    : m_PendingAdds(kMemDynamicArray), m_PendingRemovals(kMemDynamicArray), m_Nodes(kMemDynamicArray),
      m_Bounds(kMemDynamicArray), m_Visibility(kMemDynamicArray), m_TransformStamps(kMemDynamicArray)
{
    // A full array logs its own error and registers nothing.
    GetGlobalCallbacks().cullingDone.Register(&NotifyVisibleCallback);
}

RendererScene::~RendererScene()
{
    GetGlobalCallbacks().cullingDone.Unregister(&NotifyVisibleCallback);
    // Renderers that outlive the scene must not keep handles into a later run's scene.
    DestroyAllNodes();
    ClearStaticMapping();
}

// ---- Adding and removing ----

int32_t RendererScene::AddRenderer(Renderer& renderer)
{
    if (m_PreventAddRemoveCount == 0)
        return AddNode(&renderer, renderer.GetLayer());

    PendingAdd* entry = nullptr;
    for (size_t i = m_PendingAdds.size(); i-- > 0;)
        if (m_PendingAdds[i].renderer == &renderer)
        {
            entry = &m_PendingAdds[i];
            break;
        }
    if (entry == nullptr)
        entry = &m_PendingAdds.emplace_back();
    entry->renderer = &renderer;
    entry->addBeforeRemovals = 1;
    // The renderer's old node must go first, or it would end with two.
    for (int32_t index : m_PendingRemovals)
        if (m_Nodes[size_t(index)].renderer == static_cast<BaseRenderer*>(&renderer))
            entry->addBeforeRemovals = 0;
    return -1;
}

int32_t RendererScene::AddNode(Renderer* renderer, int32_t layer)
{
    const int32_t index = int32_t(m_Nodes.size());
    SceneNode& node = m_Nodes.emplace_back();
    node.renderer = renderer;
    node.layer = layer;
    m_Bounds.emplace_back();
    m_Visibility.push_back(0);
    m_TransformStamps.push_back(renderer != nullptr ? renderer->GetTransformUpdateStamp() : -1);
    if (renderer != nullptr)
        renderer->SetSceneHandle(index);
    CheckRendererSceneNode(*this, index);
    return index;
}

Renderer* RendererScene::RemoveRenderer(int32_t handle)
{
    const int32_t countBefore = GetNodeCount();
    Renderer* removed = RemoveNode(handle);
    // The node that moved into the hole, if any did.
    CheckRendererSceneNode(*this, handle >= 0 && handle < countBefore && handle < GetNodeCount() ? handle : -1);
    return removed;
}

Renderer* RendererScene::RemoveNode(int32_t handle)
{
    ZELKO_FAIL_IF(handle < 0 || handle >= GetNodeCount(), nullptr, "Invalid SceneHandle");
    SceneNode& node = m_Nodes[size_t(handle)];
    Renderer* removed = ComponentOf(node.renderer);

    if (m_PreventAddRemoveCount != 0)
    {
        for (PendingAdd& entry : m_PendingAdds)
            if (entry.renderer != nullptr && entry.renderer->GetSceneHandle() == handle)
            {
                entry.renderer = nullptr;
                break;
            }
        node.flags |= SceneNode::kRemovalPending;
        bool queued = false;
        for (int32_t index : m_PendingRemovals)
            queued = queued || index == handle;
        if (!queued)
            m_PendingRemovals.push_back(handle);
        return removed;
    }

    if (handle < GetStaticObjectCount())
    {
        m_Visibility[size_t(handle)] = 0;
        node.renderer = nullptr;
        return removed;
    }

    const size_t last = m_Nodes.size() - 1;
    if (size_t(handle) != last)
    {
        // The last node moves into the hole, also one without a renderer (a destroyed renderer's
        // node waiting for its queued removal): dropping it instead would keep the removed node.
        m_Nodes[size_t(handle)] = m_Nodes[last];
        m_Bounds[size_t(handle)] = m_Bounds[last];
        m_Visibility[size_t(handle)] = m_Visibility[last];
        m_TransformStamps[size_t(handle)] = m_TransformStamps[last];
        SceneNode& moved = m_Nodes[size_t(handle)];
        if (moved.flags & SceneNode::kRemovalPending)
        {
            // Its renderer already left the scene; only the queued removal follows the node.
            for (int32_t& index : m_PendingRemovals)
                if (index == int32_t(last))
                    index = handle;
        }
        else if (moved.renderer != nullptr)
            moved.renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    m_TransformStamps.pop_back();
    return removed;
}

void RendererScene::RemoveFromPendingAdd(const Renderer* renderer)
{
    for (PendingAdd& entry : m_PendingAdds)
        if (entry.renderer == renderer)
        {
            entry.renderer = nullptr;
            return;
        }
}

void RendererScene::ForgetRemovedRenderer(const Renderer* renderer)
{
    const BaseRenderer* block = renderer;
    for (int32_t index : m_PendingRemovals)
        if (m_Nodes[size_t(index)].renderer == block)
            m_Nodes[size_t(index)].renderer = nullptr;
}

void RendererScene::SetPreventAddRemove(bool prevent)
{
    const int32_t step = prevent ? 1 : -1;
    m_PreventAddRemoveCount += step;
    m_ImmediateRenderers.counter += step;
    Assert(m_PreventAddRemoveCount >= 0);
}

void RendererScene::RefreshPendingAdds(uint8_t addBeforeRemovals)
{
    // A refresh may queue nothing here (the count is 0), but it may destroy objects whose
    // clean-up clears entries: read each entry afresh.
    for (size_t i = 0; i < m_PendingAdds.size(); ++i)
    {
        if (m_PendingAdds[i].addBeforeRemovals != addBeforeRemovals)
            continue;
        if (Renderer* renderer = m_PendingAdds[i].renderer)
            renderer->RefreshSceneRegistration();
    }
}

void RendererScene::ApplyPendingAddRemove()
{
    if (m_PreventAddRemoveCount != 0)
        return;
    RefreshPendingAdds(1);
    if (!m_PendingRemovals.empty())
    {
        IntroSort(m_PendingRemovals.begin(), m_PendingRemovals.end(), [](int32_t a, int32_t b) { return a < b; });
        // Highest first: the swap-with-last removal then never moves a node still to be removed.
        for (size_t i = m_PendingRemovals.size(); i-- > 0;)
            RemoveNode(m_PendingRemovals[i]);
        m_PendingRemovals.clear_dealloc();
    }
    RefreshPendingAdds(0);
    m_PendingAdds.clear_dealloc();
    CheckRendererScene(*this);
}

void RendererScene::Update()
{
    ApplyPendingAddRemove();
    if (m_RebuildStatic)
    {
        // No occlusion-culling interface exists to rebuild from: the section stays empty.
        m_RebuildStatic = false;
        ClearStaticMapping();
    }
}

void RendererScene::DestroyAllNodes()
{
    for (SceneNode& node : m_Nodes)
        if (node.renderer != nullptr)
            node.renderer->SetSceneHandle(-1);
    m_Nodes.clear_dealloc();
    m_Bounds.clear_dealloc();
    m_Visibility.clear_dealloc();
    m_TransformStamps.clear_dealloc();
    m_PendingAdds.clear_dealloc();
    m_PendingRemovals.clear_dealloc();
    m_ImmediateRenderers.Resize(0);
    CheckRendererScene(*this);
}

void RendererScene::ClearStaticMapping()
{
    m_OcclusionData = nullptr;
    if (m_StaticVisibility != nullptr)
    {
        ZELKO_FREE(kMemCulling, m_StaticVisibility);
        m_StaticVisibility = nullptr;
    }
    for (SceneNode& node : m_Nodes)
        node.staticIndex = -1;
    for (int32_t i = 0; i < GetNodeCount();)
    {
        if (m_Nodes[size_t(i)].renderer == nullptr)
            RemoveRenderer(i); // the last node moves in: look at the same index again
        else
            ++i;
    }
}

// ---- Visibility ----

void RendererScene::NotifyVisible(const CullingOutput& visible)
{
    const IndexList& staticList = visible.visible[0];
    const IndexList& dynamicList = visible.visible[1];
    const int32_t nodeCount = GetNodeCount();
    const int32_t staticCount = GetStaticObjectCount();
    for (int32_t i = 0; i < staticList.size; ++i)
        if (staticList.indices[i] >= 0 && staticList.indices[i] < staticCount)
            m_Visibility[size_t(staticList.indices[i])] |= kVisibleThisFrame;
    for (int32_t i = 0; i < dynamicList.size; ++i)
    {
        const int32_t index = dynamicList.indices[i] + staticCount;
        if (index >= staticCount && index < nodeCount)
            m_Visibility[size_t(index)] |= kVisibleThisFrame;
    }

    SetPreventAddRemove(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        if (BaseRenderer* renderer = m_Nodes[i].renderer)
            ComponentOf(renderer)->BecameVisible();
    }
    SetPreventAddRemove(false);
}

void RendererScene::NotifyInvisible()
{
    SetPreventAddRemove(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Visibility[i] == kVisibleLastFrame)
            if (BaseRenderer* renderer = m_Nodes[i].renderer)
                ComponentOf(renderer)->BecameInvisible();
    for (uint8_t& bits : m_Visibility)
        bits = uint8_t((bits & kVisibleThisFrame) << 1);
    SetPreventAddRemove(false);
    ApplyPendingAddRemove();
}

// ---- Previous-frame matrices ----

// The stamp copies rule out almost every node without a read of its renderer, and the renderers
// that match (they lie all over memory) are fetched a few matches ahead of their use: the walk
// runs on the main thread every frame.
template<class Function>
void RendererScene::ForEachRendererOfStamp(int32_t stamp, Function&& function)
{
    constexpr size_t kAhead = 8;
    const int32_t* stamps = m_TransformStamps.data();
    const SceneNode* nodes = m_Nodes.data();
    const size_t count = m_Nodes.size();
    size_t window[kAhead];
    size_t scan = 0;
    // The next node whose copy matches, fetched on the way; count when none is left.
    auto nextMatch = [&]() {
        while (scan < count && stamps[scan] != stamp)
            ++scan;
        if (scan == count)
            return count;
        // The copy reads the renderer's object header and stamp and moves its matrices: all of
        // them last written by the transform jobs, on other cores.
        if (BaseRenderer* renderer = nodes[scan].renderer)
        {
            // Tuned on bench/RendererBench.cpp (RendererUpdateAll).
            __builtin_prefetch(ComponentOf(renderer));
            renderer->PrefetchTransformData();
        }
        return scan++;
    };
    for (size_t& slot : window)
        slot = nextMatch();
    for (size_t k = 0;; k = (k + 1) % kAhead)
    {
        const size_t i = window[k];
        if (i == count)
            break;
        window[k] = nextMatch();
        BaseRenderer* renderer = nodes[i].renderer;
        if (renderer != nullptr && renderer->GetTransformUpdateStamp() == stamp)
            function(*renderer);
    }
}

void RendererScene::CopyPreviousMatrices(int32_t stamp)
{
    ForEachRendererOfStamp(stamp, [](BaseRenderer& renderer) { ComponentOf(&renderer)->CopyCachedMatrix(); });
}

void RendererScene::CopyPreviousMatricesOfType(int32_t stamp, uint32_t rendererType)
{
    ForEachRendererOfStamp(stamp, [rendererType](BaseRenderer& renderer) {
        if (renderer.GetRendererType() == rendererType)
            ComponentOf(&renderer)->CopyCachedMatrix();
    });
}
