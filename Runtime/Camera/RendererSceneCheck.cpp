/*
 * Compares the renderer scene's arrays, removal queue and renderer handles with each other and
 * puts the first disagreement into words. The validator only reads the scene and hands back its
 * finding, while the two check functions choose a range for it and raise the assertion when it
 * fails. Later steps rely on earlier ones: a queued index is range-checked before it indexes the
 * nodes or the tally of queued removals.
 */
#include "Runtime/Camera/RendererSceneCheck.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/TextFormatting.h"

bool ValidateRendererScene(const RendererScene& scene, int32_t firstNode, int32_t endNode, core::string& problem)
{
    // The text doubles as the failure flag below, so words left by the caller would read as a
    // broken rule.
    problem.clear();
    const size_t count = scene.m_Nodes.size();
    const int32_t nodeCount = int32_t(count);
    // Only a negative end means the whole scene; 0 stays an empty range, which the single-node
    // check uses for node -1.
    if (endNode < 0)
        endNode = nodeCount;
    if (scene.m_Bounds.size() != count || scene.m_Visibility.size() != count || scene.m_TransformStamps.size() != count)
        problem = Format("%zu nodes, but %zu bounds, %zu visibility bytes and %zu transform stamps", count, scene.m_Bounds.size(),
                         scene.m_Visibility.size(), scene.m_TransformStamps.size());
    else if (scene.GetStaticObjectCount() != 0)
        problem = Format("a static section of %d nodes, which nothing fills", scene.GetStaticObjectCount());
    else if (scene.m_PreventAddRemoveCount < 0)
        problem = Format("the prevent count is %d", scene.m_PreventAddRemoveCount);
    if (!problem.empty())
        return false;

    for (size_t i = 0; i < scene.m_PendingRemovals.size(); ++i)
    {
        const int32_t index = scene.m_PendingRemovals[i];
        if (index < 0 || index >= nodeCount)
            problem = Format("queued removal %zu names node %d of %d", i, index, nodeCount);
        else if ((scene.m_Nodes[size_t(index)].flags & SceneNode::kRemovalPending) == 0)
            problem = Format("queued removal %zu names node %d, which is not marked removal-pending", i, index);
        if (!problem.empty())
            return false;
    }

    for (int32_t i = firstNode < 0 ? 0 : firstNode; i < endNode && i < nodeCount; ++i)
    {
        const SceneNode& node = scene.m_Nodes[size_t(i)];
        // A pending node's renderer has already left the scene, so its handle need not match this
        // index.
        if ((node.flags & SceneNode::kRemovalPending) != 0 || node.renderer == nullptr)
            continue;
        if (node.renderer->GetSceneHandle() != i)
        {
            problem = Format("node %d's renderer holds scene handle %d", i, node.renderer->GetSceneHandle());
            return false;
        }
    }

    // With 10 nodes, a check of node 5 covers [5, 6) and stops here; in a scene of one node,
    // checking node 0 covers everything and goes on.
    if (firstNode > 0 || endNode < nodeCount)
        return true;
    // The whole scene: each marked node queued once (the counts match and no node is queued twice).
    dynamic_array<uint8_t> queued(count, 0, kMemTempAlloc);
    for (int32_t index : scene.m_PendingRemovals)
        if (queued[size_t(index)]++ != 0)
        {
            problem = Format("node %d is queued for removal twice", index);
            return false;
        }
    // The queue loop showed that queued nodes are marked; this shows the reverse, that marked
    // nodes are queued. A mark without an entry would leave the node in place after the queue is
    // applied.
    for (size_t i = 0; i < count; ++i)
        if ((scene.m_Nodes[i].flags & SceneNode::kRemovalPending) != 0 && queued[i] == 0)
        {
            problem = Format("node %zu is marked removal-pending but no removal is queued for it", i);
            return false;
        }
    return true;
}

bool ValidateRendererScene(const RendererScene& scene, core::string& problem)
{
    return ValidateRendererScene(scene, 0, -1, problem);
}

namespace
{
void ReportRendererScene(const RendererScene& scene, int32_t firstNode, int32_t endNode)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateRendererScene(scene, firstNode, endNode, problem))
        AssertString(Format("The renderer scene is inconsistent: %s.", problem.c_str()).c_str());
#else
    static_cast<void>(scene);
    static_cast<void>(firstNode);
    static_cast<void>(endNode);
#endif
}
}

// Looking at one node spares each addition or removal a walk over all the nodes.
void CheckRendererSceneNode(const RendererScene& scene, int32_t node)
{
    // An empty range still checks the arrays' lengths and the queues.
    ReportRendererScene(scene, node < 0 ? 0 : node, node < 0 ? 0 : node + 1);
}

void CheckRendererScene(const RendererScene& scene)
{
    ReportRendererScene(scene, 0, -1);
}
