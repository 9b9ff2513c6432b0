#pragma once
// The legacy deferred lighting path (a light pre-pass, rendering path 2) in its three steps:
// every object with a pre-pass subshader writes its normal and smoothness into "Deferred
// NormalsSpec" with its stencil mark (bit 7, bit 6 without baked light, the light-culling channel
// of its layer in bits 3-0); every visible light adds its diffuse light and highlight into "Light
// Buffer" with the pre-pass lighting material (the deferred light pass in its pre-pass form); each
// object is drawn again with its final pass, which reads "_LightBuffer". Objects without a
// pre-pass subshader go to the hand-back list, which the dispatcher draws forward.
// RenderLegacyDeferredLighting (RenderLoopPasses.h) drives the steps. Main thread; the batch
// renderer draws directly.
#include <cstdint>
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/DynamicArray.h"

struct DeferredLightList;
struct LayerStencilTable;
class RenderTexture;
struct RenderLoopContext;
struct RenderNode;

// One run's view of the camera render: the context, its opaque list sorted in the legacy deferred
// order, the ambient and lightmap state copied from the scene, the objects' indices in list order.
struct PrePassContext
{
    RenderLoopContext* context = nullptr;
    RenderLoopObjectList objects{kMemTempAlloc};
    AmbientAndLightmapState ambientAndLightmapState;
    dynamic_array<uint32_t> indices{kMemTempAlloc};
};

// The stencil mark of a pre-pass object: bit 7, bit 6 without baked light (probe mode below 2 and
// no lightmap), the light-culling channel of its layer.
uint32_t PrePassStencilReference(const RenderNode& node, int32_t probeMode, const LayerStencilTable& channels);

// The normals and smoothness of the pre-pass objects with their stencil marks, drawn with the
// camera target's depth; the other objects appended to handBack (forwardShadow set when one of
// them receives shadows); receivers grow the bounds. Fires camera events 4 and 5. Null when the
// texture cannot be made (every object is handed back then).
RenderTexture* RenderNormalsSpecularPass(PrePassContext& pre, RenderTexture* target, const LayerStencilTable& channels,
                                         RenderLoopObjectList& handBack, bool& forwardShadow, MinMaxAABB& receiverBounds);
// Every light of the list (the main light last) into the light buffer, made at the first light;
// without a light the 16 x 16 "Fake Light Buffer" cleared to white (black in high dynamic range)
// stands in for it. Does nothing without the pre-pass lighting material. Fires events 6 and 7.
void RenderLightBuffer(PrePassContext& pre, DeferredLightList& lights, RenderTexture* target, RenderTexture* depth, RenderTexture* normals,
                       RenderTexture*& lightBuffer, const float shadowFade[2], const LayerStencilTable& channels, bool forwardShadow);
// The pre-pass objects drawn again with their final passes into the camera target, reading the
// light buffer (the built-in white texture without one, black in high dynamic range). Fires
// events 8 and 9.
void RenderLegacyDeferredFinalPass(PrePassContext& pre, RenderTexture* target, RenderTexture* lightBuffer, bool hdr);
