#pragma once
#include <cstdint>
#include "Runtime/Camera/BaseRenderer.h"

struct RenderNode;

// What the render loops call to turn a visible renderer of a type into a render node: a plain
// callback (always succeeds) and a strict one (fails when the renderer's data is not ready), with
// two words of the registrant's. Filled while classes initialise, read by culling afterwards.
struct RenderNodePrepareCallbacks
{
    typedef bool (*Callback)(BaseRenderer& renderer, RenderNode* nodes, int nodeIndex, float lodFade,
                             PagedLinearAllocator& allocator, uintptr_t userWord0, uintptr_t userWord1);
    Callback prepare = nullptr;
    Callback prepareStrict = nullptr;
    uintptr_t userWord0 = 0;
    uintptr_t userWord1 = 0;
};

void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepare,
                                        RenderNodePrepareCallbacks::Callback prepareStrict, uintptr_t userWord0,
                                        uintptr_t userWord1);
// The type's callbacks; empty ones for a type that registered none or a type past the table.
const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType);
