/*
 * Clears inside a render pass that is already open by drawing a quad, and opens encoders for
 * passes that callers build themselves. EnsureClearShader has to succeed before ClearWithDraw
 * runs, because the latter binds the programs and parameters kept in the members without checking
 * them. ClearWithDraw goes through the device's ordinary setters and immediate drawing, so it
 * first copies what it will disturb and puts it back afterwards. OpenRenderEncoder replaces
 * whatever encoder is open and leaves the new one in the shared members, where later draws find
 * it.
 */
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalBase.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/Memory/MemoryManager.h"

using namespace metalsw;

namespace
{
// The clear quad: positions through both built-in matrices (stored as four columns each), the
// colour passed through.
const char kInternalClearSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VGlobals\n{\n"
    "    float4 hlslcc_mtx4x4zelko_ObjectToWorld[4];\n"
    "    float4 hlslcc_mtx4x4zelko_MatrixVP[4];\n};\n"
    "struct ClearVertexIn\n{\n    float4 position [[attribute(0)]];\n    half4 color [[attribute(3)]];\n};\n"
    "struct ClearVertexOut\n{\n    float4 position [[position]];\n    half4 color;\n};\n"
    "vertex ClearVertexOut mtlClearVertexShader(ClearVertexIn in [[stage_in]], constant VGlobals& globals [[buffer(0)]])\n{\n"
    "    ClearVertexOut out;\n"
    "    float4 world = globals.hlslcc_mtx4x4zelko_ObjectToWorld[0] * in.position.x;\n"
    "    world = globals.hlslcc_mtx4x4zelko_ObjectToWorld[1] * in.position.y + world;\n"
    "    world = globals.hlslcc_mtx4x4zelko_ObjectToWorld[2] * in.position.z + world;\n"
    "    world = globals.hlslcc_mtx4x4zelko_ObjectToWorld[3] * in.position.w + world;\n"
    "    float4 clip = globals.hlslcc_mtx4x4zelko_MatrixVP[0] * world.x;\n"
    "    clip = globals.hlslcc_mtx4x4zelko_MatrixVP[1] * world.y + clip;\n"
    "    clip = globals.hlslcc_mtx4x4zelko_MatrixVP[2] * world.z + clip;\n"
    "    out.position = globals.hlslcc_mtx4x4zelko_MatrixVP[3] * world.w + clip;\n"
    "    out.color = in.color;\n"
    "    return out;\n}\n"
    "fragment half4 mtlClearFragmentShader(ClearVertexOut in [[stage_in]])\n{\n"
    "    return in.color;\n}\n";

constexpr int kClearTopologyQuads = 2;
// Bits 0 and 3 (1 + 8 = 9), matching attribute(0) and attribute(3) of ClearVertexIn.
constexpr uint32_t kClearChannels = 9;  // position and colour
constexpr int kConstantBufferKindNotFromMaterial = 2;
}  // namespace

bool GfxDeviceMetalBase::EnsureClearShader()
{
    // The members are assigned only at the very end, so a non-null vertex program means that the
    // fragment program and both parameter sets exist too.
    if (m_ClearVertex != nullptr)
        return true;
    GpuProgramMetal* vertex = ZELKO_NEW(GpuProgramMetal, kMemGfxDevice)();
    GpuProgramMetal* fragment = ZELKO_NEW(GpuProgramMetal, kMemGfxDevice)();
    // The size leaves out the string's terminating zero. When the vertex program fails, the
    // fragment one is not compiled, yet both objects exist and are deleted below.
    const bool made = vertex->CreateFromSource(1, kInternalClearSource, sizeof(kInternalClearSource) - 1, "mtlClearVertexShader") &&
                      fragment->CreateFromSource(2, kInternalClearSource, sizeof(kInternalClearSource) - 1, "mtlClearFragmentShader");
    if (!made)
    {
        // Tried again at the next clear inside a pass.
        ZELKO_DELETE(vertex, kMemGfxDevice);
        ZELKO_DELETE(fragment, kMemGfxDevice);
        return false;
    }
    vertex->SetName("Hidden/InternalClearMetal");
    fragment->SetName("Hidden/InternalClearMetal");
    vertex->m_VertexInputWord = int32_t(kClearChannels);
    // -1 marks an input the program does not read; only 0 and 3 are then mapped, to the attributes
    // of the same number.
    for (int32_t& input : vertex->m_VertexInputs)
        input = -1;
    vertex->m_VertexInputs[0] = 0;
    vertex->m_VertexInputs[3] = 3;
    m_ClearVertexParams = ZELKO_NEW(GpuProgramParameters, kMemGfxDevice)();
    // Describes VGlobals by hand, so it must change together with the shader text: two matrices of
    // four 16-byte columns make 128 bytes, the first at offset 0 and the second at 64.
    const int cb = m_ClearVertexParams->AddConstantBuffer("VGlobals", 128, 0, kConstantBufferKindNotFromMaterial);
    m_ClearVertexParams->AddMatrixParam("zelko_ObjectToWorld", 0, 1, kShaderParamTypeFloat, 4, 4, cb, -1, nullptr);
    m_ClearVertexParams->AddMatrixParam("zelko_MatrixVP", 64, 1, kShaderParamTypeFloat, 4, 4, cb, -1, nullptr);
    m_ClearVertexParams->PrepareLayout();
    // The fragment program reads no constants, so its parameters are laid out empty.
    m_ClearFragmentParams = ZELKO_NEW(GpuProgramParameters, kMemGfxDevice)();
    m_ClearFragmentParams->PrepareLayout();
    m_ClearVertex = vertex;
    m_ClearFragment = fragment;
    return true;
}

void GfxDeviceMetalBase::ClearWithDraw(uint32_t clearFlags, const ColorRGBAf& color)
{
    // Saved: states, programs and parameters of stages 1-5, and every constant buffer's bytes.
    const DeviceBlendState* blend = m_Blend;
    const DeviceRasterState* raster = m_Raster;
    const DeviceDepthState* depth = m_Depth;
    const DeviceStencilState* stencil = m_Stencil;
    const int stencilRef = m_StencilRef;
    GfxShaderSet saved;
    for (int s = 1; s < kShaderTypeCount; ++s)
    {
        saved.programs[s] = m_Programs[s];
        saved.params[s] = m_Params[s];
    }
    struct SavedBuffer
    {
        // Entries are remembered by key, not by index, because binding the clear programs changes
        // which buffers the set lists.
        uint64_t key;
        std::vector<uint8_t> bytes;
    };
    std::vector<SavedBuffer> buffers;
    for (size_t i = 0; i < m_ConstantBufferSet.GetEntryCount(); ++i)
        if (const uint8_t* bytes = m_ConstantBufferSet.GetEntryBytes(int(i)))
        {
            const ConstantBufferSetMetal::Entry& entry = m_ConstantBufferSet.GetEntry(i);
            buffers.push_back(SavedBuffer{entry.key, std::vector<uint8_t>(bytes, bytes + entry.size)});
        }

    GfxShaderSet clear;
    clear.programs[kShaderVertex] = m_ClearVertex;
    clear.params[kShaderVertex] = m_ClearVertexParams;
    clear.programs[kShaderFragment] = m_ClearFragment;
    clear.params[kShaderFragment] = m_ClearFragmentParams;
    SetShadersThreadable(clear, nullptr);

    GfxBlendState blendDesc;
    for (GfxBlendTargetState& target : blendDesc.targets)
        target.writeMask = 0xF;
    // The quad is drawn whichever flags are set; the flags only choose what it may write. With
    // flags 6 (depth and stencil) the first target's mask is 0, depthWrite is 1 and stencilEnable
    // is 1.
    blendDesc.targets[0].writeMask = (clearFlags & kGfxClearColor) != 0 ? 0xF : 0;
    GfxDepthState depthDesc;
    depthDesc.depthFunc = 8;
    depthDesc.depthWrite = (clearFlags & kGfxClearDepth) != 0 ? 1 : 0;
    GfxStencilState stencilDesc;
    stencilDesc.stencilEnable = (clearFlags & kGfxClearStencil) != 0 ? 1 : 0;
    stencilDesc.readMask = stencilDesc.writeMask = 0xFF;
    stencilDesc.front.stencilFunc = stencilDesc.back.stencilFunc = 8;
    stencilDesc.front.stencilPass = stencilDesc.back.stencilPass = 1;
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = 0;
    rasterDesc.depthBias = 0;
    rasterDesc.slopeScaledDepthBias = 0.0f;
    rasterDesc.depthClip = 1;
    SetBlendState(CreateBlendState(blendDesc));
    SetDepthState(CreateDepthState(depthDesc));
    // The reference is 0, the value a stencil clear leaves behind.
    SetStencilState(CreateStencilState(stencilDesc), 0);
    SetRasterState(CreateRasterState(rasterDesc));

    // Wireframe is a device flag outside the raster state object, so it is saved and switched off
    // separately; otherwise the quad would not be filled.
    const bool wireframe = GetWireframe();
    SetWireframe(false);
    SavedDeviceMatrices matrices;
    matrices.Save(*this);
    LoadFullScreenOrthoMatrix(*this, -1.0f, 100.0f);
    // The quad's corners are the target's only with no object transform left from the last draw.
    SetWorldMatrix(Matrix4x4f::identity);
    ImmediateBegin(kClearTopologyQuads, kClearChannels);
    ImmediateColor(color.r, color.g, color.b, color.a);
    // The corners span 0 to 1, the whole target under the full-screen projection. A z of -100 lies
    // on its far plane at 100, so a depth clear writes the far depth.
    ImmediateVertex(0.0f, 0.0f, -100.0f);
    ImmediateVertex(0.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 0.0f, -100.0f);
    ImmediateEnd();

    SetWireframe(wireframe);
    // The programs go back first, since their constant buffers must be listed again before the
    // saved bytes can be written. No value streams are passed, so those bytes have to come from
    // the copies.
    SetShadersThreadable(saved, nullptr);
    for (const SavedBuffer& buffer : buffers)
    {
        // A negative index means the key is not listed now, and its bytes are dropped.
        const int index = m_ConstantBufferSet.Find(buffer.key);
        if (index >= 0)
            m_ConstantBufferSet.Write(index, 0, buffer.bytes.data(), uint32_t(buffer.bytes.size()));
    }
    SetBlendState(blend);
    SetDepthState(depth);
    SetStencilState(stencil, stencilRef);
    SetRasterState(raster);
    matrices.Restore();
}

MTLRenderCommandEncoder* GfxDeviceMetalBase::OpenRenderEncoder(MTLRenderPassDescriptor* pass)
{
    // Runs before the checks below, so even a call that returns null has ended the encoder that
    // was open.
    CloseRenderEncoder();
    BeginCommandBuffer();
    if (m_CommandBuffer == nullptr || pass == nullptr)
        return nullptr;
    // Metal allows one open encoder at a time on a command buffer, so a compute encoder must end
    // before the render encoder is made.
    EndComputeEncoder();
    MTLRenderCommandEncoder* encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (encoder == nullptr)
        return nullptr;
    // The command buffer returns an encoder the caller does not own, so it is retained for as long
    // as the member holds it. Callers get the same pointer without a reference of their own.
    m_RenderEncoder = Retain(encoder);
    Assign(m_PassDescriptor, pass);
    // A new encoder starts with no state or bindings. Invalidating makes the next draw send its
    // state again, and the forced flushes resend every vertex (1) and fragment (2) texture, since
    // SetTextures passes on only changed ones.
    InvalidateState();
    m_TextureBindings.FlushBindings(1, 1, m_RenderEncoder, true);
    m_TextureBindings.FlushBindings(2, 2, m_RenderEncoder, true);
    return m_RenderEncoder;
}

FinalBlit& GfxDeviceMetalBase::GetFinalBlit()
{
    // This check takes no lock and relies on calls coming from the thread that owns the device.
    if (m_FinalBlit == nullptr)
        m_FinalBlit = ZELKO_NEW(FinalBlit, kMemGfxDevice)();
    return *m_FinalBlit;
}
