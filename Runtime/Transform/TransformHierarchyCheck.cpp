/*
 * Checks a transform tree's storage against the parent and child links that the transforms hold
 * themselves. It first walks the children lists to build the expected pre-order, parents and
 * subtree sizes, then follows the block's tree list beside them and stops at the first
 * disagreement. Only structural data is read, which jobs leave alone, so the accessors that skip
 * the fence suffice.
 */
#include "Runtime/Transform/TransformHierarchyCheck.h"
#include <utility>
#include <vector>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/TextFormatting.h"

bool ValidateTransformHierarchy(Transform& anyNode, core::string& problem)
{
    problem.clear();
    Transform* root = anyNode.GetRoot();
    TransformHierarchy* block = root->GetHierarchyNoSync();
    if (block == nullptr)
    {
        problem = "the tree has no storage block";
        return false;
    }
    if (root->GetNodeIndexNoSync() != 0)
    {
        problem = Format("the root sits in slot %u instead of slot 0", root->GetNodeIndexNoSync());
        return false;
    }
    // The children lists in pre-order, each node with the pre-order position of its parent.
    std::vector<Transform*> preOrder;
    std::vector<int32_t> parentPosition;
    std::vector<std::pair<Transform*, int32_t>> stack{{root, -1}};
    // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack.
    while (!stack.empty())
    {
        const auto [t, parentAt] = stack.back();
        stack.pop_back();
        // Bounds the walk when the children lists form a cycle: with a capacity of 8, the ninth
        // node popped ends it.
        if (preOrder.size() >= block->capacity)
        {
            problem = Format("the children lists hold more nodes than the block's %u slots (a cycle?)", block->capacity);
            return false;
        }
        const int32_t at = int32_t(preOrder.size());
        preOrder.push_back(t);
        parentPosition.push_back(parentAt);
        // Pushed last to first, so that the first child is popped next and the order matches the
        // tree list.
        for (int i = t->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back({&t->GetChild(i), at});
    }
    std::vector<uint32_t> subtree(preOrder.size(), 1);
    // Going backwards, each node's size is complete before it is added to its parent's. For a root
    // with children A and B, where A has a child C, the order is root, A, C, B and the sizes
    // become 4, 2, 1, 1. Position 0 is left out because the root has no parent.
    for (size_t i = preOrder.size(); i-- > 1;)
        subtree[size_t(parentPosition[i])] += subtree[i];
    int32_t slot = 0;
    for (size_t i = 0; i < preOrder.size(); ++i)
    {
        Transform* t = preOrder[i];
        // Tested before the slot indexes any array: it is -1 when the list stops early, and a
        // damaged link could hold a number past the capacity.
        if (slot < 0 || uint32_t(slot) >= block->capacity)
        {
            problem = Format("the tree list ends after %zu of %zu nodes", i, preOrder.size());
            return false;
        }
        // The chain reports one broken rule per node. A parent comes earlier in pre-order, so its
        // own slot number has already been confirmed when a child is compared with it.
        if (t->GetHierarchyNoSync() != block)
            problem = Format("slot %d's transform belongs to another block", slot);
        else if (t->GetNodeIndexNoSync() != uint32_t(slot))
            problem = Format("the transform in list position %zu names slot %u, but the list reaches slot %d", i, t->GetNodeIndexNoSync(), slot);
        else if (block->transforms[slot] != t)
            problem = Format("slot %d names another transform", slot);
        else if (block->subtreeSize[slot] != subtree[i])
            problem = Format("slot %d's subtree size is %u, its children hold %u", slot, block->subtreeSize[slot], subtree[i]);
        else if (block->parentIndex[slot] != (parentPosition[i] < 0 ? -1 : int32_t(preOrder[size_t(parentPosition[i])]->GetNodeIndexNoSync())))
            problem = Format("slot %d's parent slot is %d, its parent sits in slot %d", slot, block->parentIndex[slot],
                             parentPosition[i] < 0 ? -1 : int32_t(preOrder[size_t(parentPosition[i])]->GetNodeIndexNoSync()));
        else if (t->GetParent() != (parentPosition[i] < 0 ? nullptr : preOrder[size_t(parentPosition[i])]))
            problem = Format("slot %d's transform names a parent whose children do not hold it", slot);
        if (!problem.empty())
            return false;
        slot = block->nextIndex[slot];
    }
    // After the last expected node the list must end with -1; anything else means it holds extra
    // nodes.
    if (slot != -1)
    {
        problem = Format("the tree list goes on to slot %d past the tree's %zu nodes", slot, preOrder.size());
        return false;
    }
    return true;
}

bool IsTransformHierarchyCheckedAfterMutation()
{
#if ZELKO_ENABLE_ASSERTS
    return true;
#else
    return false;
#endif
}

void CheckTransformHierarchyAfterMutation(Transform& anyNode)
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateTransformHierarchy(anyNode, problem))
        AssertString(Format("The transform hierarchy is inconsistent: %s.", problem.c_str()).c_str());
#else
    static_cast<void>(anyNode);
#endif
}
