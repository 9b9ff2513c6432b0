#pragma once
#include <cstdint>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Utilities/DynamicArray.h"

class RenderNodeQueue;
struct SceneNode;

// What the render-node preparation calls to turn a visible renderer of a type into a render
// node: a main-thread callback (always succeeds) and a job callback (fails when the renderer's
// data is not ready, so the node is prepared again on the main thread), two words of the
// registrant's, and optional begin and end callbacks run once around each preparation (begin's
// result is handed to end). A table of 16 types, filled while classes initialise and read by the
// preparation afterwards; a type without callbacks, or outside the table, gets the default ones,
// which fill nothing and fail, so its nodes are skipped. An optional warm callback starts the
// fetch of what the type's prepare callback will read beside the renderer (its game object,
// material slots, mesh): the job preparation calls it a few nodes ahead, with the renderer itself
// already on its way into the cache; it reads the renderer and changes nothing. An optional
// borrowing pair serves the jobs in place of prepareStrict: prepareBorrowing fills the node as
// prepareStrict does but leaves the node's references on its type's own records (and on its
// materials' shared data, if it likes) untaken (their owners keep them alive while the
// preparation runs: the scene stays unchanged until it finishes), and takeReferences takes them
// for a run of such nodes at once. The job calls it for
// each run of the nodes it made before the job ends, so that each node holds all its references
// before anything reads it; consecutive nodes mostly name the same records, whose counts then
// change once a run, not once a node.
struct RenderNodePrepareCallbacks
{
    static constexpr uint32_t kTableSize = 16;

    typedef bool (*Callback)(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade,
                             PagedLinearAllocator& allocator, uintptr_t userWord0, uintptr_t userWord1);
    typedef void* (*BeginCallback)();
    typedef void (*EndCallback)(void* userData);
    typedef void (*WarmCallback)(const BaseRenderer& renderer);
    Callback prepare = nullptr;
    Callback prepareStrict = nullptr;
    uintptr_t userWord0 = 0;
    uintptr_t userWord1 = 0;
    BeginCallback begin = nullptr;
    EndCallback end = nullptr;
    bool registered = false;
    WarmCallback warm = nullptr;
    Callback prepareBorrowing = nullptr;
    RenderNodeRunCallback takeReferences = nullptr;

    // Whether the type registered its callbacks (false for the defaults).
    bool IsRegistered() const { return registered; }
};

// Fills the type's entry (clears its begin and end callbacks); a type above 15 is refused with a
// logged error.
void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepare,
                                        RenderNodePrepareCallbacks::Callback prepareStrict, uintptr_t userWord0,
                                        uintptr_t userWord1);
// Sets the begin and end callbacks of a registered type; false (nothing set) for a type outside
// the table.
bool SetRenderNodePrepareBeginEnd(uint32_t rendererType, RenderNodePrepareCallbacks::BeginCallback begin,
                                  RenderNodePrepareCallbacks::EndCallback end);
// Sets the warm callback of a registered type (registering clears it); false (nothing set) for a
// type outside the table.
bool SetRenderNodePrepareWarm(uint32_t rendererType, RenderNodePrepareCallbacks::WarmCallback warm);
// Sets the borrowing pair of a registered type (registering clears it), both or neither; false
// (nothing set) for a type outside the table or for one of the two alone.
bool SetRenderNodePrepareBorrowing(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepareBorrowing,
                                   RenderNodeRunCallback takeReferences);
// The type's callbacks: the registered ones, or the defaults (both prepare callbacks fill
// nothing and fail) for a type that registered none or lies outside the table.
const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType);
// Forgets the type's callbacks (the registrant's class clean-up, and tests).
void UnregisterRenderNodePrepareCallbacks(uint32_t rendererType);

// A visible node the preparation left for later: the state's queue value and its position in the
// index list.
struct PendingRenderNode
{
    int32_t queueValue;
    int32_t position;
};

// One run of a per-type preparation over a list of visible node indices: the run starts at
// position and stops at end or at the first node of another renderer type (the type of the node
// at the start); prepared nodes go to the queue from outputPosition on. LOD data: the cross-fade
// value of each LOD group by its index (a node outside the table, or without a LOD group and mask,
// fades by 0). Main thread.
struct RenderNodePreparationState
{
    const int32_t* nodeIndices = nullptr;
    int32_t position = 0;
    int32_t end = 0;
    const SceneNode* nodes = nullptr;
    const float* lodFades = nullptr;
    int32_t lodFadeCount = 0;
    int32_t outputPosition = 0;
    RenderNodeQueue* queue = nullptr;
    int32_t queueValue = 0;
    dynamic_array<PendingRenderNode>* pending = nullptr;
};

typedef void (*RenderNodeRunPreparation)(RenderNodePreparationState& state);

// The default run preparation: each node of the run through its type's main-thread callback with
// its LOD cross-fade, a node the callback filled advancing the output position.
void PrepareRenderNodesOfType(RenderNodePreparationState& state);
// The fallback for types without callbacks: each node of the run whose scene flags lack bit 0x20
// is appended to the pending list; no node is prepared.
void QueueUnpreparedRenderNodes(RenderNodePreparationState& state);
// PrepareRenderNodesOfType for a type that registered callbacks, else QueueUnpreparedRenderNodes.
RenderNodeRunPreparation GetRenderNodeRunPreparation(uint32_t rendererType);
