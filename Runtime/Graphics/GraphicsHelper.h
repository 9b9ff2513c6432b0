#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class PredeclaredVertexFormat;
class ShaderContext;
class ShaderPropertySheet;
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

// One shader stage's program and its parameter set; a stage without a parameter set has no entry.
struct StageParameterEntry
{
    GpuProgram* program = nullptr;
    const GpuProgramParameters* parameters = nullptr;
};
// For each of the six stages with an entry, appends its constant values for the sheet (and the
// context's global values) to buffer and outputs its program, parameter set, byte count and a
// pointer to its values inside buffer; stages without an entry get nulls and 0. The pointers are
// taken once every stage is written: the buffer may move while it grows. besideMaterial leaves
// out the values the sheet gives (GpuProgramParameters::WriteShaderStateBesideMaterial).
void PrepareStageParameterValues(dynamic_array<uint8_t>& buffer, GfxShaderSet& shaders, const uint8_t* values[kShaderTypeCount],
                                 const StageParameterEntry entries[kShaderTypeCount], const ShaderPropertySheet* sheet,
                                 const ShaderContext& context, bool besideMaterial = false);

// Values set when the program starts that the splash drawing and the draw callbacks of
// dynamically filled geometry chunks read; only the splash logo's rectangle changes afterwards,
// on the main thread.
namespace DrawingValues
{
extern const ColorRGBAf kOpaqueWhite;
extern const ColorRGBAf kOpaqueBlack;
// The texture rectangle (normalized) of the splash logo being shown; zero at start.
Rectf& SplashLogoTextureRect();
// The engine logo's tint for the player's logo style: black for 0, white for any other.
const ColorRGBAf& EngineLogoTint(int logoStyle);
// A geometry chunk's vertex format: position, colour and first texture coordinate (24-byte
// vertices) unlit; lit with normal and tangent too (52-byte vertices).
const PredeclaredVertexFormat& ChunkVertexFormat(bool lit);
constexpr int ChunkVertexStride(bool lit) { return lit ? 52 : 24; }
}
