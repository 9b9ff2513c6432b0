#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/SpriteRenderNodeData.h"
#include "Runtime/Math/Color.h"

class GfxDevice;
class SharedMeshData;
struct DeviceStencilState;
struct RenderNode;
struct FastPropertyName;

// The stencil states of sprite-mask interaction (SpriteMaskInteraction) and the renderer colour
// as it goes into sprite vertices, shared by the sprite and particle draw paths. Render-loop
// thread.

// The device state of an interaction; null for one other than 0, 1 and 2.
const DeviceStencilState* CreateSpriteMaskStencilState(int32_t interaction);
// Sets the state with reference value 1.
void ApplySpriteMaskStencil(GfxDevice& device, const DeviceStencilState* state);
// The table entry a node's interaction applies: none for 0 and, as for 0, for a stored value
// beyond the three-entry table.
const DeviceStencilState* SelectSpriteMaskStencil(const DeviceStencilState* const (&table)[3], uint32_t interaction);
// The colour in the active colour space (linear: r, g, b from gamma to linear), packed to bytes.
ColorRGBA32 RendererColorToDevice(const ColorRGBAf& color);
ColorRGBA32 RendererColorToDevice(const ColorRGBAf& color, int colorSpace);

// The IDs of "_RendererColor" and "_Flip", interned by the start-up pass (no name before it).
FastPropertyName GetSpriteRendererColorPropertyName();
FastPropertyName GetSpriteFlipPropertyName();

// The stencil states the sprite draw applies, by mask interaction (entry 0 is never applied).
// Whatever fills sprite render nodes fills it; until then its entries are null. Render-loop thread.
const DeviceStencilState* const (&GetSpriteMaskStencilTable())[3];
void SetSpriteMaskStencilTable(const DeviceStencilState* const (&states)[3]);

// The draw callback of sprite render nodes: streams the node's geometry through the device's
// dynamic vertex buffer (mirrored by the flips, with the channels the shader needs that the mesh
// lacks generated and the renderer colour as the vertex colour), applies the node's properties
// and its mask stencil, and draws. Draws nothing when the buffer refuses the chunk or the node has
// no geometry. The start-up pass registers it with the instancing fill, which reads the colour
// and flips of the nodes it draws.
void DrawSpriteRenderNode(const RenderNode* nodes, int nodeIndex, uint32_t shaderChannels, int propertyIndex);
