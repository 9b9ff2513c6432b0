/*
 * Keeps one entry of prepare callbacks per renderer type and uses it to turn runs of visible scene
 * nodes into render nodes. Registration fills an entry and the setters add its optional parts;
 * lookups fall back to a shared default that fills nothing. A run covers consecutive nodes of one
 * renderer type, and its preparation moves the position in the caller's state past them, so
 * calling again with the same state goes on with the next run. The table is static and has no
 * lock.
 */
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <algorithm>

namespace
{
bool PrepareNothing(BaseRenderer&, RenderNode*, int, float, PagedLinearAllocator&, uintptr_t, uintptr_t)
{
    return false;
}

// Zero-initialised, so every type counts as unregistered until its callbacks are set.
RenderNodePrepareCallbacks s_Callbacks[RenderNodePrepareCallbacks::kTableSize];
const RenderNodePrepareCallbacks kDefault{&PrepareNothing, &PrepareNothing, 0, 0, nullptr, nullptr, false};

// The mask lets through types 0 to 63, more than the table holds, so lookups still check the
// range.
constexpr uint32_t kRendererTypeBits = 0x3F;
constexpr uint32_t kNodeNeedsNoPreparation = 0x20;

uint32_t RendererTypeOf(const SceneNode& node)
{
    return uint32_t(node.renderer->GetRendererType()) & kRendererTypeBits;
}

float LODCrossFade(const RenderNodePreparationState& state, const SceneNode& node)
{
    // Index 0 means no LOD group, so lodFades[0] is never read: with lodFadeCount 4, only groups 1
    // to 3 get a fade from the table.
    const uint32_t group = node.flags & SceneNode::kLODGroupIndexMask;
    if (group == 0 || node.lodMask == 0 || state.lodFades == nullptr || group >= uint32_t(state.lodFadeCount))
        return 0.0f;
    return state.lodFades[group];
}
}

void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepare,
                                        RenderNodePrepareCallbacks::Callback prepareStrict, uintptr_t userWord0,
                                        uintptr_t userWord1)
{
    ZELKO_FAIL_IF_VOID(rendererType >= RenderNodePrepareCallbacks::kTableSize,
                       "Render node prepare callbacks of renderer type %u are refused: only types 0 to 15 have callbacks", rendererType);
    // Replaces the whole entry: the warm callback and the borrowing pair, not named here, become
    // null, so the setters must run after this. A null prepare leaves the type unregistered.
    s_Callbacks[rendererType] = RenderNodePrepareCallbacks{prepare, prepareStrict, userWord0, userWord1, nullptr, nullptr, prepare != nullptr};
}

bool SetRenderNodePrepareBeginEnd(uint32_t rendererType, RenderNodePrepareCallbacks::BeginCallback begin,
                                  RenderNodePrepareCallbacks::EndCallback end)
{
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize)
        return false;
    // Does not mark the type registered: without a prepare callback, lookups still return the
    // defaults.
    s_Callbacks[rendererType].begin = begin;
    s_Callbacks[rendererType].end = end;
    return true;
}

bool SetRenderNodePrepareWarm(uint32_t rendererType, RenderNodePrepareCallbacks::WarmCallback warm)
{
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize)
        return false;
    s_Callbacks[rendererType].warm = warm;
    return true;
}

bool SetRenderNodePrepareBorrowing(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepareBorrowing,
                                   RenderNodeRunCallback takeReferences)
{
    // The two null tests differ exactly when one callback of the pair is given alone.
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize || (prepareBorrowing == nullptr) != (takeReferences == nullptr))
        return false;
    s_Callbacks[rendererType].prepareBorrowing = prepareBorrowing;
    s_Callbacks[rendererType].takeReferences = takeReferences;
    return true;
}

// The reference points into the table, so a later registration or removal of the type shows
// through it.
const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType)
{
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize || !s_Callbacks[rendererType].IsRegistered())
        return kDefault;
    return s_Callbacks[rendererType];
}

void UnregisterRenderNodePrepareCallbacks(uint32_t rendererType)
{
    if (rendererType < RenderNodePrepareCallbacks::kTableSize)
        s_Callbacks[rendererType] = RenderNodePrepareCallbacks();
}

void PrepareRenderNodesOfType(RenderNodePreparationState& state)
{
    if (state.position >= state.end)
        return;
    const uint32_t type = RendererTypeOf(state.nodes[state.nodeIndices[state.position]]);
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(type);
    RenderNodeQueue& queue = *state.queue;
    // The size never drops below this, even when the output starts inside the queue. With size and
    // output both 10 and three nodes, one refused, the size ends at 12.
    const int32_t sizeBefore = queue.GetSize();
    int32_t position = state.position;
    int32_t output = state.outputPosition;
    for (; position < state.end; ++position)
    {
        const SceneNode& node = state.nodes[state.nodeIndices[position]];
        if (RendererTypeOf(node) != type)
            break;
        // The callback writes the node at the output position: the queue has room there (the
        // callback overwrites the whole record).
        if (output >= queue.GetSize())
            queue.ReserveNodes(output + 1 - queue.GetSize());
        const float fade = LODCrossFade(state, node);
        // On failure the output stays put, so the next node reuses the same slot.
        if (callbacks.prepare(*node.renderer, queue.GetNodes(), output, fade, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
            ++output;
    }
    // Room made for a node the callback did not fill stays outside the size.
    queue.SetSize(std::max(sizeBefore, output));
    // With types 2, 2, 5 from position 3, the run ends with position 5, at the node of type 5.
    state.position = position;
    state.outputPosition = output;
}

void QueueUnpreparedRenderNodes(RenderNodePreparationState& state)
{
    if (state.position >= state.end)
        return;
    const uint32_t type = RendererTypeOf(state.nodes[state.nodeIndices[state.position]]);
    int32_t position = state.position;
    for (; position < state.end; ++position)
    {
        const SceneNode& node = state.nodes[state.nodeIndices[position]];
        if (RendererTypeOf(node) != type)
            break;
        // The entry records the position in the index list, not the scene node's index. Without a
        // pending list the nodes are passed over.
        if ((node.flags & kNodeNeedsNoPreparation) == 0 && state.pending != nullptr)
            state.pending->push_back(PendingRenderNode{state.queueValue, position});
    }
    // The output position stays as it was, since no node was written.
    state.position = position;
}

RenderNodeRunPreparation GetRenderNodeRunPreparation(uint32_t rendererType)
{
    return GetRenderNodePrepareCallbacks(rendererType).IsRegistered() ? &PrepareRenderNodesOfType : &QueueUnpreparedRenderNodes;
}
