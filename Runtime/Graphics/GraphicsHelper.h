#pragma once
#include <cstdint>
#include "Runtime/Math/Color.h"

class GfxDevice;
class ShaderContext;
struct RenderSurfaceBase;

// Clears of the active render target: through the device (within the scissor for a viewport
// that does not cover the target) or, where the capabilities ask for it, by drawing a quad with
// the built-in clear shader, whose pass number is the clear flags (bit 0 colour, 1 depth, 2
// stencil). Without that shader the drawing clear does nothing. Main thread.
namespace GraphicsHelper
{
void ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil, ShaderContext& context);
void ClearByDrawing(uint32_t clearFlags, const ColorRGBAf& color, ShaderContext& context);
// The viewport starts at (0, 0) and has the size of the target's active mip level.
bool ViewportCoversTarget(const GfxDevice& device);
}

struct FullTargetQuadRect
{
    float x, y, width, height;
};
// Four position-and-texture-coordinate vertices (20 bytes each) over the unit square in a chunk
// of the device's dynamic vertex buffer, the texture rectangle flipped vertically when asked;
// false when the buffer gives no chunk.
bool FillFullTargetQuad(GfxDevice& device, bool flipVertically, const FullTargetQuadRect& source);
// Draws the chunk written last with the predeclared position-and-texture-coordinate format.
void DrawFullTargetQuad(GfxDevice& device, uint32_t shaderChannels);
// Sets the device's targets from arrays (count 1-8; else an error and nothing changed), taking
// each surface's pending load and store actions into the setup and clearing them on the surface.
bool SetRenderTargetsFromArrays(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                                int cubeFace, int depthSlice, uint32_t flags);
