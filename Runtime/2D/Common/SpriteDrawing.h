#pragma once
#include <cstdint>
#include "Runtime/Math/Color.h"

class GfxDevice;
struct DeviceStencilState;

// The stencil states of sprite-mask interaction and the renderer colour as it goes into sprite
// vertices, shared by the sprite and particle draw paths. Interaction 0 draws everywhere, 1 only
// inside a mask (stencil at least 1), 2 only outside it (stencil 0). Render-loop thread.
enum SpriteMaskInteraction : uint32_t
{
    kSpriteMaskNone = 0,
    kSpriteMaskVisibleInside = 1,
    kSpriteMaskVisibleOutside = 2
};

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
