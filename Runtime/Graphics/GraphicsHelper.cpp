/*
 * Clears the active render target, writes and draws a quad over the unit square, binds render
 * targets given as arrays, and packs the constant values of the shader stages into one buffer.
 * ClearTarget chooses between a plain device clear, a device clear held inside a temporary
 * scissor, and ClearByDrawing. FillFullTargetQuad leaves its chunk in a file-level handle that
 * DrawFullTargetQuad reads, so a successful fill has to come before the draw and a second fill
 * replaces the first. The clears put back the scissor, matrices, wireframe and context flag they
 * change before they return.
 */
#include "Runtime/Graphics/GraphicsHelper.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr int kQuadTopology = 2;
// Three clear bits combine in 2 x 2 x 2 = 8 ways, and the shader has one pass for each.
constexpr int kClearPassCount = 8;
// Position and the first texture coordinate.
PredeclaredVertexFormat s_PositionTexCoordFormat(0x11u);
// The chunk of the last full-target quad, between its filling and its draw.
DynamicVBOChunkHandle s_FullTargetQuadChunk;

// Copied byte for byte into the vertex chunk, so the member order has to match the channels of
// s_PositionTexCoordFormat and no padding may appear: 5 floats x 4 bytes = 20.
struct QuadVertex
{
    float x, y, z;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 20, "position and one texture coordinate");
}

bool GraphicsHelper::ViewportCoversTarget(const GfxDevice& device)
{
    // The target's size is that of its top level, so it is shifted down to the active level: 1024
    // x 512 at level 3 gives 128 x 64. A negative level counts as 0, since a shift by a negative
    // amount is undefined, and a side that shifts to 0 counts as 1.
    const GfxDisplayRect viewport = device.GetViewport();
    const int mip = std::max(device.GetActiveMipLevel(), 0);
    const int width = std::max(device.GetCurrentTargetWidth() >> mip, 1);
    const int height = std::max(device.GetCurrentTargetHeight() >> mip, 1);
    return viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
}

void GraphicsHelper::ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil, ShaderContext& context)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const int eyeMask = device.GetStereoEyeMask();
    const bool stereo = device.GetSinglePassStereoMode() != 0;
    const bool covers = ViewportCoversTarget(device);
    // Drawing is needed when a partial viewport meets a device without scissored clears, when
    // single-pass stereo has an eye mask other than 3, or when the device demands it. The depth
    // and stencil arguments reach only the device clears below.
    if ((!covers && !caps.hasScissoredClear) || (stereo && eyeMask != 3) || caps.requiresClearByDrawing)
    {
        ClearByDrawing(clearFlags, color, context);
        return;
    }
    if (covers)
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    // Both values are read before the viewport's rectangle replaces them. If scissoring was off,
    // it is switched off again at the end instead of getting its old rectangle back.
    const bool scissorWasOn = device.IsScissorEnabled();
    const GfxDisplayRect savedScissor = device.GetScissorRect();
    device.SetScissorRect(device.GetViewport());
    device.Clear(clearFlags, color, depth, stencil);
    if (scissorWasOn)
        device.SetScissorRect(savedScissor);
    else
        device.DisableScissor();
}

void GraphicsHelper::ClearByDrawing(uint32_t clearFlags, const ColorRGBAf& color, ShaderContext& context)
{
    if (!IsGfxDevice())
        return;
    Shader* shader = Shader::GetClearShader();
    Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tessik::SubShader* subShader = model != nullptr ? model->GetActiveSubShader() : nullptr;
    // The pass index below comes straight from the flag bits, so a shader with another pass count
    // is refused. This happens before any state is saved or changed, so the early return has
    // nothing to restore.
    if (subShader == nullptr || subShader->GetPassCount() != kClearPassCount)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    saved.Save();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
    const bool stereo = device.GetSinglePassStereoMode() != 0;
    if (stereo)
    {
        device.SaveStereoConstants();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        // Both eyes get the same projection and identity matrices, so the quad lands on the same
        // area in each of them. The constants were saved just before and are restored after the
        // draw.
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, 0, ortho);
            device.SetStereoMatrix(eye, 1, Matrix4x4f::identity);
            device.SetStereoMatrix(eye, 4, Matrix4x4f::identity);
        }
    }
    // The flag is raised only for the bind, which receives the context, and goes back to its old
    // value before anything is drawn.
    const uint8_t savedStencilFlag = context.m_ApplyStencilState;
    context.m_ApplyStencilState = 1;
    // The mask drops higher flag bits and keeps the index within 0-7: colour plus stencil is 1 +
    // 4, so pass 5.
    const int passIndex = int(clearFlags & 7);
    Tessik::SubProgramSet programs;
    const int channels = subShader->GetPass(passIndex)->BindForDraw(0, nullptr, context, shader, nullptr, &programs, nullptr);
    context.m_ApplyStencilState = savedStencilFlag;
    // In wireframe mode only the edges of the quad would be filled, so the mode is off for this
    // draw.
    const bool wireframe = device.GetWireframe();
    if (wireframe)
        device.SetWireframe(false);
    // The bind's result is signed. A negative one would become a huge channel mask as an unsigned
    // value, so anything not above zero is passed as 0.
    device.ImmediateBegin(kQuadTopology, channels > 0 ? uint32_t(channels) : 0u);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    // The corners run around the square, since a crossed order would fold the quad. In a view
    // along negative z, -100 lies at the projection's far distance of 100.
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    if (wireframe)
        device.SetWireframe(true);
    if (stereo)
        device.RestoreStereoConstants();
    saved.Restore();
}

bool FillFullTargetQuad(GfxDevice& device, bool flipVertically, const FullTargetQuadRect& r)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    if (!vbo.AcquireChunk16(sizeof(QuadVertex), 4, 0, kQuadTopology, s_FullTargetQuadChunk) || s_FullTargetQuadChunk.vertexPointer == nullptr)
        return false;
    void* vertexData = s_FullTargetQuadChunk.vertexPointer;
    // Flipping swaps the two v values and leaves the positions alone: y 0.25 with height 0.5 gives
    // 0.25 and 0.75, or 0.75 and 0.25 when flipped.
    const float vLow = flipVertically ? r.y + r.height : r.y;
    const float vHigh = flipVertically ? r.y : r.y + r.height;
    const QuadVertex quad[4] = {{0.0f, 0.0f, 0.1f, r.x, vLow},
                                {0.0f, 1.0f, 0.1f, r.x, vHigh},
                                {1.0f, 1.0f, 0.1f, r.x + r.width, vHigh},
                                {1.0f, 0.0f, 0.1f, r.x + r.width, vLow}};
    std::memcpy(vertexData, quad, sizeof(quad));
    vbo.CommitChunk(s_FullTargetQuadChunk, 4, 0);
    return true;
}

void DrawFullTargetQuad(GfxDevice& device, uint32_t shaderChannels)
{
    device.GetDynamicVBO().SubmitChunk(s_FullTargetQuadChunk, s_PositionTexCoordFormat.GetVertexDeclaration(device, shaderChannels), nullptr, 0);
}

bool SetRenderTargetsFromArrays(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                                int cubeFace, int depthSlice, uint32_t flags)
{
    ZELKO_FAIL_IF(colorCount < 1 || colorCount > kMaxSupportedRenderTargets || colors == nullptr, false,
                  "Render target colour count %d is outside 1-%d", colorCount, kMaxSupportedRenderTargets);
    RenderTargetSetup setup;
    // Zeroing first means that null colour entries, slots past colorCount and a missing depth
    // surface all keep null pointers and zero actions.
    std::memset(&setup, 0, sizeof(setup));
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // The actions are used up by this one binding. A surface listed twice therefore hands them
        // to its first slot, and the second slot reads zeros.
        surface->loadAction = surface->storeAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = depth->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
    return true;
}

void PrepareStageParameterValues(dynamic_array<uint8_t>& buffer, GfxShaderSet& shaders, const uint8_t* values[kShaderTypeCount],
                                 const StageParameterEntry entries[kShaderTypeCount], const ShaderPropertySheet* sheet,
                                 const ShaderContext& context, bool besideMaterial)
{
    size_t offsets[kShaderTypeCount] = {};
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        shaders.programs[s] = nullptr;
        shaders.params[s] = nullptr;
        shaders.streamSizes[s] = 0;
        values[s] = nullptr;
        const StageParameterEntry& entry = entries[s];
        if (entry.parameters == nullptr)
            continue;
        // An offset stays valid when the buffer reallocates. With 32 bytes already present and a
        // first stage that writes 64, the offsets are 32 and 96.
        offsets[s] = buffer.size();
        if (besideMaterial)
            entry.parameters->WriteShaderStateBesideMaterial(sheet, &context.m_Properties, buffer);
        else
            entry.parameters->WriteShaderState(sheet, &context.m_Properties, buffer, 0, nullptr, nullptr);
        shaders.programs[s] = entry.program;
        shaders.params[s] = entry.parameters;
        shaders.streamSizes[s] = uint32_t(buffer.size() - offsets[s]);
    }
    // The test is on the parameter set and not on the size, so a stage that wrote no bytes still
    // gets an address. Any later growth of the buffer by the caller makes these pointers stale.
    for (int s = 0; s < kShaderTypeCount; ++s)
        if (shaders.params[s] != nullptr)
            values[s] = buffer.data() + offsets[s];
}

// ---- Drawing values ----

namespace
{
// The channels have to add up to ChunkVertexStride: position 12, colour 4 and texture coordinate 8
// bytes make 24, and normal 12 and tangent 16 more make 52.
constexpr uint32_t kUnlitChunkChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
constexpr uint32_t kLitChunkChannels = kUnlitChunkChannels | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
PredeclaredVertexFormat s_UnlitChunkFormat(kUnlitChunkChannels);
PredeclaredVertexFormat s_LitChunkFormat(kLitChunkChannels);
Rectf s_SplashLogoTextureRect(0.0f, 0.0f, 0.0f, 0.0f);
}

const ColorRGBAf DrawingValues::kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf DrawingValues::kOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Hands out the shared rectangle itself, so a write through the reference is seen by every later
// reader.
Rectf& DrawingValues::SplashLogoTextureRect()
{
    return s_SplashLogoTextureRect;
}

const ColorRGBAf& DrawingValues::EngineLogoTint(int logoStyle)
{
    return logoStyle == 0 ? kOpaqueBlack : kOpaqueWhite;
}

const PredeclaredVertexFormat& DrawingValues::ChunkVertexFormat(bool lit)
{
    return lit ? s_LitChunkFormat : s_UnlitChunkFormat;
}
