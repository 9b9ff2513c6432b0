// Replaying a buffer's stream on the device: the state its references resolve into, the loop
// over the commands, each read in place after its bytes were checked against the stream's size,
// and the restore of what the stream may have changed.
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Log modes of the execution's messages.
constexpr int kCommandBufferExecutionError = kScriptingError;
constexpr int kCommandBufferExecutionWarning = kScriptingWarning;

// Commands that may run in a buffer executed on another queue than the graphics queue.
bool CommandBufferExecutionSuitsAsyncCompute(uint32_t id)
{
    switch (id)
    {
    case kRenderCommandSetComputeParam:
    case kRenderCommandSetComputeTextureParam:
    case kRenderCommandSetComputeBufferParam:
    case kRenderCommandDispatchCompute:
    case kRenderCommandCopyCounterValue:
    case kRenderCommandCopyTexture:
    case kRenderCommandIssuePluginEvent:
    case kRenderCommandReservedCommand38:
    case kRenderCommandReservedCommand39:
    case kRenderCommandInsertGpuFence:
    case kRenderCommandWaitOnGpuFence:
        return true;
    default:
        return false;
    }
}

// Reads the arguments of one command in place; every read lies within the span the stream's
// size check accepted.
class CommandBufferExecutionArguments
{
public:
    CommandBufferExecutionArguments(const uint8_t* stream, const RenderCommandSpan& span) : m_At(stream + span.arguments) {}
    int32_t Int(size_t offset) const { return Read<int32_t>(offset); }
    float Float(size_t offset) const { return Read<float>(offset); }
    uint8_t Byte(size_t offset) const { return m_At[offset]; }
    Vector4f Vector(size_t offset) const
    {
        Vector4f v;
        std::memcpy(&v, m_At + offset, sizeof(v));
        return v;
    }
    Matrix4x4f Matrix(size_t offset) const
    {
        Matrix4x4f m;
        std::memcpy(&m, m_At + offset, sizeof(m));
        return m;
    }
    GfxDisplayRect Rect(size_t offset) const
    {
        GfxDisplayRect rect;
        rect.x = Int(offset);
        rect.y = Int(offset + 4);
        rect.width = Int(offset + 8);
        rect.height = Int(offset + 12);
        return rect;
    }
    const void* Bytes(size_t offset) const { return m_At + offset; }

private:
    template<class T>
    T Read(size_t offset) const
    {
        T value;
        std::memcpy(&value, m_At + offset, sizeof(T));
        return value;
    }
    const uint8_t* m_At;
};

// What a stream may change and the execution gives back afterwards.
struct CommandBufferExecutionSaved
{
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool scissorEnabled = false;
    GfxDisplayRect scissor;
    SavedDeviceMatrices matrices;
    bool scissorChanged = false;
    int targetCount = 0;
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* targetOwner = nullptr;
    bool targetsChanged = false;
    // The render texture command 36 switched to shadow sampling last, with its filter mode before.
    RenderTexture* shadowSampled = nullptr;
    int shadowSampledFilter = 0;
};

// Name IDs whose two top bits are 01 name built-in vectors, 10 built-in matrices; the rest of
// the bits index the device's table.
constexpr uint32_t kCommandBufferBuiltinKindMask = 0xC0000000u;
constexpr uint32_t kCommandBufferBuiltinVectorKind = 0x40000000u;
constexpr uint32_t kCommandBufferBuiltinMatrixKind = 0x80000000u;
constexpr uint32_t kCommandBufferBuiltinIndexMask = 0x3FFFFFFFu;

void CommandBufferExecutionRefuse(const RenderingCommandBuffer& buffer, uint32_t id, const char* what, int64_t value)
{
    LogMessageOnce(Format("RenderingCommandBuffer: %s %lld out of range in %s (command %u) of %s", what, (long long)value,
                          GetRenderCommandLayout(id)->name, id, buffer.GetName().c_str()),
                   kCommandBufferExecutionError);
}

// The material, shader and shared data a draw or blit command names through its material index;
// false (refused once) for an index outside the buffer's material references.
bool CommandBufferExecutionMaterial(const CommandBufferState& state, uint32_t id, int32_t index, SharedMaterialData*& data, Shader*& shader,
                                    Material*& material)
{
    const RenderingCommandBuffer& buffer = state.GetBuffer();
    if (index < 0 || size_t(index) >= buffer.GetMaterialRefs().size())
    {
        CommandBufferExecutionRefuse(buffer, id, "material index", index);
        return false;
    }
    data = state.GetMaterialData(size_t(index));
    shader = state.GetShader(size_t(index));
    material = state.GetMaterial(size_t(index));
    return true;
}

// The property sheet of a draw (-1: none); false (refused once) for another index outside the
// buffer's sheets.
bool CommandBufferExecutionSheet(const RenderingCommandBuffer& buffer, uint32_t id, int32_t index, ShaderPropertySheet*& sheet)
{
    sheet = nullptr;
    if (index == -1)
        return true;
    if (index < 0 || size_t(index) >= buffer.GetPropertySheets().size())
    {
        CommandBufferExecutionRefuse(buffer, id, "property sheet index", index);
        return false;
    }
    sheet = buffer.GetPropertySheets()[size_t(index)];
    return true;
}

// The render node of a draw record (-1: the record draws nothing); false (refused once) for a
// record index outside the buffer's records.
bool CommandBufferExecutionNode(const CommandBufferState& state, uint32_t id, int32_t record, int32_t& node)
{
    if (record < 0 || size_t(record) >= state.GetBuffer().GetDrawRecords().size())
    {
        CommandBufferExecutionRefuse(state.GetBuffer(), id, "draw record index", record);
        return false;
    }
    node = state.GetNodeIndex(size_t(record));
    return true;
}
} // namespace

uint32_t ComputeTransformType(const Matrix4x4f& m)
{
    constexpr float kEpsilon = 1e-5f;
    float lengths[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float x = m.Get(0, axis), y = m.Get(1, axis), z = m.Get(2, axis);
        lengths[axis] = x * x + y * y + z * z;
    }
    bool unit = true;
    for (const float length : lengths)
        unit = unit && length >= 1.0f - kEpsilon && length <= 1.0f + kEpsilon;
    if (unit)
        return kNoScaleTransform;
    const float longest = std::sqrt(std::max(lengths[0], std::max(lengths[1], lengths[2])));
    const float shortest = std::sqrt(std::min(lengths[0], std::min(lengths[1], lengths[2])));
    return shortest > 0.0f && longest / shortest < 1.0f + kEpsilon ? kUniformScaleTransform : kNonUniformScaleTransform;
}

namespace
{
// What the draw commands 0-5 share: their material, the passes of its shader's active subshader
// (all, or the one the command names after the index check) and the keyword bits the command
// adds for its duration. Draw is called once per pass that binds, with the channels it asks for
// and the programs it bound.
template<class Draw>
void CommandBufferExecutionDrawPasses(const CommandBufferState& state, uint32_t id, int32_t materialIndex, int32_t pass, int extraKeyword,
                                      ShaderContext& context, bool needsMaterialData, Draw draw)
{
    static const char* const kInvalidPass[] = {
        "RenderingCommandBuffer: invalid pass index %i in DrawRenderer",           "RenderingCommandBuffer: invalid pass index %i in DrawMesh",
        "RenderingCommandBuffer: invalid pass index %i in DrawProcedural",         "RenderingCommandBuffer: invalid pass index %i in DrawProceduralIndirect",
        "RenderingCommandBuffer: invalid pass index %i in DrawMeshInstanced",      "RenderingCommandBuffer: invalid pass index %i in DrawMeshInstancedIndirect"};
    SharedMaterialData* data = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    if (!CommandBufferExecutionMaterial(state, id, materialIndex, data, shader, material))
        return;
    if (data == nullptr)
    {
        (void)needsMaterialData;
        return;
    }
    Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tessik::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    const int passCount = subShader != nullptr ? subShader->GetPassCount() : 0;
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        LogMessageOnce(Format(kInvalidPass[id], int(pass)), kCommandBufferExecutionError);
        return;
    }
    // The command's keyword widens the context for its draws only.
    struct KeywordRestore
    {
        ShaderContext& context;
        ShaderKeywordSet saved;
        ~KeywordRestore() { context.m_Keywords = saved; }
    } restore{context, context.m_Keywords};
    if (extraKeyword >= 0)
        context.m_Keywords.Enable(extraKeyword);
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount : pass + 1;
    for (int p = first; p < last; ++p)
    {
        Tessik::SubProgramSet programs;
        const int channels = SharedMaterialData::SetPass(*data, context, shader, *subShader->GetPass(p), nullptr, &programs, nullptr);
        GetGfxDrawInterface().BindPassForDraw(GfxBoundPass{material, shader, p, &data->properties});
        if (channels < 0)
            continue;
        draw(uint32_t(channels), programs, *data);
    }
}

// One instanced mesh draw of command 4: the layout of the programs the pass bound, the instances
// and their values from the command's sheet (none without one).
void CommandBufferExecutionDrawInstanced(const Tessik::SubProgramSet& programs, const SharedMaterialData& material, ShaderPropertySheet* sheet,
                                         const MeshBuffers& buffers, const DrawBuffersRange& range)
{
    const GpuProgramParameters* parameters[6] = {};
    for (int stage = 0; stage < 6; ++stage)
        parameters[stage] = programs.subPrograms[stage] != nullptr ? &programs.subPrograms[stage]->GetParameters() : nullptr;
    InstancingProps layout;
    layout.Reset();
    layout.InitFromPrograms(parameters);
    layout.materialSheet = &material.properties;
    if (layout.GetMaxInstances() < 0 || sheet == nullptr)
        return;
    Instancing::DrawAPIArgs probes;
    probes.Setup(sheet, nullptr, nullptr, nullptr, -1);
    InstancedDrawAPI(layout, sheet, probes, buffers, range);
    probes.Release();
}

// Commands 0-5: the render nodes the preparation made, meshes and procedural draws.
void CommandBufferExecutionDraw(const CommandBufferState& state, uint32_t id, const CommandBufferExecutionArguments& args,
                                ShaderContext& context, GfxDevice& device)
{
    const RenderingCommandBuffer& buffer = state.GetBuffer();
    switch (id)
    {
    case kRenderCommandDrawRenderer:
    {
        int32_t nodeIndex = -1;
        if (!CommandBufferExecutionNode(state, id, args.Int(8), nodeIndex) || nodeIndex < 0)
            return;
        int32_t subMesh = int16_t(uint16_t(args.Int(4) & 0xFFFF));
        const int32_t pass = (args.Int(4) >> 16 & 0xFFFF) == 0xFFFF ? -1 : int32_t(args.Int(4) >> 16 & 0xFFFF);
        if (subMesh < 0)
        {
            CommandBufferExecutionRefuse(buffer, id, "submesh", subMesh);
            return;
        }
        const RenderNode* nodes = state.GetNodes().GetNodes();
        const RenderNode& node = nodes[nodeIndex];
        ApplyObjectToWorldMatrix(node.worldMatrix, node.transformType);
        if (node.subMeshCount != 0 && subMesh >= int32_t(node.subMeshCount))
            subMesh = int32_t(node.subMeshCount) - 1;
        subMesh += int32_t(node.firstSubMesh);
        const RenderNodeDrawCallback callback = reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback);
        CommandBufferExecutionDrawPasses(state, id, args.Int(0), pass, -1, context, false, [&](uint32_t channels, const Tessik::SubProgramSet&,
                                                                                              const SharedMaterialData&) {
            if (callback != nullptr)
                callback(nodes, nodeIndex, channels, subMesh);
        });
        return;
    }
    case kRenderCommandDrawMesh:
    case kRenderCommandDrawMeshInstanced:
    case kRenderCommandDrawMeshInstancedIndirect:
    {
        // Fixed layouts: the mesh draw leads with its matrix; the instanced kinds have none.
        const size_t at = id == kRenderCommandDrawMesh ? 64 : 0;
        const int32_t subMesh = int16_t(uint16_t(args.Int(at + 4) & 0xFFFF));
        const int32_t pass = int16_t(uint16_t(args.Int(at + 4) >> 16 & 0xFFFF));
        const size_t sheetAt = id == kRenderCommandDrawMeshInstancedIndirect ? at + 16 : at + 8;
        const size_t recordAt = id == kRenderCommandDrawMeshInstancedIndirect ? at + 20 : at + 12;
        ShaderPropertySheet* sheet = nullptr;
        int32_t nodeIndex = -1;
        if (!CommandBufferExecutionSheet(buffer, id, args.Int(sheetAt), sheet) || !CommandBufferExecutionNode(state, id, args.Int(recordAt), nodeIndex))
            return;
        if (subMesh < 0)
        {
            CommandBufferExecutionRefuse(buffer, id, "submesh", subMesh);
            return;
        }
        if (nodeIndex < 0)
            return;
        const RenderNode& node = state.GetNodes().GetNode(nodeIndex);
        const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
        if (id == kRenderCommandDrawMesh)
        {
            const Matrix4x4f matrix = args.Matrix(0);
            ApplyObjectToWorldMatrix(matrix, ComputeTransformType(matrix));
        }
        const int keyword = id == kRenderCommandDrawMesh ? -1 : id == kRenderCommandDrawMeshInstanced ? int(kShaderKeywordInstancingOn) : 26;
        CommandBufferExecutionDrawPasses(state, id, args.Int(at), pass, keyword, context, false, [&](uint32_t channels, const Tessik::SubProgramSet& programs,
                                                                                                const SharedMaterialData& material) {
            MeshBuffers buffers;
            DrawBuffersRange range;
            if (data == nullptr || !PrepareMeshDrawBuffers(buffers, range, device, *data, channels, subMesh, 0))
                return;
            if (id == kRenderCommandDrawMeshInstanced)
            {
                CommandBufferExecutionDrawInstanced(programs, material, sheet, buffers, range);
                return;
            }
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(*sheet);
            if (id == kRenderCommandDrawMeshInstancedIndirect)
                // No compute buffer of this program answers a stored handle: the draw reports it.
                DrawProceduralIndirect(range.topology, nullptr, uint32_t(args.Int(at + 12)));
            else
                device.DrawBuffersWrapper(buffers.indexBuffer, range.topology, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl,
                                          channels);
        });
        return;
    }
    case kRenderCommandDrawProcedural:
    case kRenderCommandDrawProceduralIndirect:
    {
        ShaderPropertySheet* sheet = nullptr;
        if (!CommandBufferExecutionSheet(buffer, id, args.Int(84), sheet))
            return;
        ApplyObjectToWorldMatrix(args.Matrix(0), kUniformScaleTransform);
        CommandBufferExecutionDrawPasses(state, id, args.Int(64), args.Int(68), -1, context, true, [&](uint32_t, const Tessik::SubProgramSet&,
                                                                                                    const SharedMaterialData&) {
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(*sheet);
            if (id == kRenderCommandDrawProcedural)
                DrawProcedural(args.Int(72), args.Int(76), args.Int(80));
            else
                DrawProceduralIndirect(args.Int(72), nullptr, uint32_t(args.Int(80)));
        });
        return;
    }
    default:
        return;
    }
}

// The render texture of a command's reference index and identifier: the reference (null for an
// index outside the array, refused once) checked by GetAndCheckRT. False: the command is skipped.
bool CommandBufferExecutionTarget(const CommandBufferState& state, uint32_t id, int32_t index, int type, int32_t nameID, const char* what,
                                  RenderTexture*& texture)
{
    texture = nullptr;
    const bool referenced = type < 1 || type > 19;
    if (referenced && nameID == -1)
    {
        if (index < 0 || size_t(index) >= state.GetBuffer().GetRenderTextureRefs().size())
        {
            CommandBufferExecutionRefuse(state.GetBuffer(), id, "render texture index", index);
            return false;
        }
        texture = state.GetRenderTexture(size_t(index));
    }
    return state.GetAndCheckRT(type, nameID, what, texture);
}

// A command's texture reference: -1 names none; another index outside the buffer's texture
// references is refused once (false: the command is skipped).
bool CommandBufferExecutionTextureRef(const CommandBufferState& state, uint32_t id, int32_t index, Texture*& texture)
{
    texture = nullptr;
    if (index == -1)
        return true;
    if (index < 0 || size_t(index) >= state.GetBuffer().GetTextureRefs().size())
    {
        CommandBufferExecutionRefuse(state.GetBuffer(), id, "texture index", index);
        return false;
    }
    texture = state.GetTexture(size_t(index));
    return true;
}

// A copy's source or destination: the referenced texture, else the identifier's render texture.
bool CommandBufferExecutionCopyEnd(const CommandBufferState& state, uint32_t id, int32_t index, int type, int32_t nameID, const char* what,
                                   Texture*& texture)
{
    if (!CommandBufferExecutionTextureRef(state, id, index, texture))
        return false;
    if (texture != nullptr)
        return true;
    RenderTexture* target = nullptr;
    const bool found = state.GetAndCheckRT(type, nameID, what, target);
    texture = target;
    return found;
}

// The stored load and store actions of a target setup: colour loads from byte loads, colour stores
// from byte stores (one a target), then the depth load and store. Only the explicit "don't care"
// load (2) and store (3) replace the setup's own.
void CommandBufferExecutionTakeActions(const CommandBufferExecutionArguments& args, RenderTargetSetup& setup, int count, size_t loads,
                                       size_t stores, size_t depth)
{
    for (int i = 0; i < count; ++i)
    {
        if (args.Byte(loads + size_t(i)) == 2)
            setup.colorLoadAction[i] = 2;
        if (args.Byte(stores + size_t(i)) == 3)
            setup.colorStoreAction[i] = 3;
    }
    if (args.Byte(depth) == 2)
        setup.depthLoadAction = 2;
    if (args.Byte(depth + 1) == 3)
        setup.depthStoreAction = 3;
}

// Whether the stream's fence pointer is one the buffer holds a reference of: the stream's bytes
// are trusted no further than its arrays.
bool CommandBufferExecutionKnowsFence(const RenderingCommandBuffer& buffer, const GpuFence* fence)
{
    for (const GpuFence* held : buffer.GetFences())
        if (held == fence && held != nullptr)
            return true;
    return false;
}

// A compute buffer a stream stores by address: null stays null (true); an address that is no live
// compute buffer is never followed and skips the command with an error once (false).
bool CommandBufferExecutionComputeBuffer(const RenderingCommandBuffer& buffer, uint32_t id, const CommandBufferExecutionArguments& args, size_t at,
                                         ComputeBuffer*& found)
{
    const void* stored = nullptr;
    std::memcpy(&stored, args.Bytes(at), sizeof(stored));
    found = nullptr;
    if (stored == nullptr)
        return true;
    for (ComputeBuffer* live = ComputeBuffer::GetFirst(); live != nullptr; live = live->GetNext())
        if (live == stored)
        {
            found = live;
            return true;
        }
    LogMessageOnce(Format("RenderingCommandBuffer: %s (command %u) of %s names a compute buffer that does not exist", GetRenderCommandLayout(id)->name, id,
                          buffer.GetName().c_str()),
                   kCommandBufferExecutionError);
    return false;
}

// A texture a stream stores by address, when it is one of the textures in memory; the address is
// compared, never followed, before it is found among them.
const Texture* CommandBufferExecutionFindTexture(const void* stored)
{
    if (stored == nullptr)
        return nullptr;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetTypeStatic(), textures, false);
    for (Object* object : textures)
        if (object == stored)
            return static_cast<const Texture*>(object);
    return nullptr;
}

void CommandBufferExecutionRunOne(CommandBufferState& state, uint32_t id, const CommandBufferExecutionArguments& args,
                                  ShaderContext& context, GfxDevice& device, CommandBufferExecutionSaved& saved)
{
    const RenderingCommandBuffer& buffer = state.GetBuffer();
    ShaderPropertySheet& globals = context.m_Properties;
    switch (id)
    {
    case kRenderCommandDrawRenderer:
    case kRenderCommandDrawMesh:
    case kRenderCommandDrawProcedural:
    case kRenderCommandDrawProceduralIndirect:
    case kRenderCommandDrawMeshInstanced:
    case kRenderCommandDrawMeshInstancedIndirect:
        CommandBufferExecutionDraw(state, id, args, context, device);
        break;
    case kRenderCommandSetRenderTarget:
    {
        RenderTexture* texture = nullptr;
        if (!CommandBufferExecutionTarget(state, id, args.Int(0), args.Int(4), args.Int(8), "SetRenderTarget", texture))
            break;
        int mip = args.Int(12);
        if (texture != nullptr)
            mip = std::max(0, std::min(mip, texture->GetMipCount() - 1));
        RenderTargetSetup setup;
        if (!RenderTexture::GetRenderTargetSetupForTexture(setup, texture, mip, args.Int(16), args.Int(20), 0))
            break;
        CommandBufferExecutionTakeActions(args, setup, 1, 24, 25, 26);
        RenderTexture::ApplyRenderTargetSetup(setup, texture, 0);
        saved.targetsChanged = true;
        break;
    }
    case kRenderCommandSetRenderTargetMulti:
    {
        const int32_t count = args.Int(0);
        if (count < 1 || count > kMaxSupportedRenderTargets)
        {
            CommandBufferExecutionRefuse(buffer, id, "colour count", count);
            break;
        }
        RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
        RenderTexture* owner = nullptr;
        bool found = true;
        for (int32_t i = 0; i < count && found; ++i)
        {
            RenderTexture* texture = nullptr;
            found = CommandBufferExecutionTarget(state, id, args.Int(4 + 4 * size_t(i)), args.Int(36 + 4 * size_t(i)), args.Int(68 + 4 * size_t(i)),
                                                 "SetRenderTarget color buffer", texture);
            texture = RenderTexture::CreateIfNeeded(texture);
            colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
            if (i == 0)
                owner = texture;
        }
        RenderTexture* depthTexture = nullptr;
        if (!found || !CommandBufferExecutionTarget(state, id, args.Int(100), args.Int(104), args.Int(108), "SetRenderTarget depth buffer", depthTexture))
            break;
        depthTexture = RenderTexture::CreateIfNeeded(depthTexture);
        RenderSurfaceBase* depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
        RenderTargetSetup setup;
        if (!RenderTexture::MakeRenderTargetSetup(setup, count, colors, depth, args.Int(112), args.Int(116), args.Int(120), 0))
            break;
        CommandBufferExecutionTakeActions(args, setup, count, 124, 132, 140);
        RenderTexture::ApplyRenderTargetSetup(setup, owner, 0);
        saved.targetsChanged = true;
        break;
    }
    case kRenderCommandGetTemporaryRT:
    {
        RenderTextureDescriptor desc;
        std::memcpy(&desc, args.Bytes(4), sizeof(desc));
        if (args.Byte(52) != 0)
            desc.vrUsage = device.GetSinglePassStereoMode() != 0 ? 2 : 0;
        RenderTexture* texture = RenderTexture::CreateIfNeeded(GetRenderBufferManager().GetTempBufferFromDesc(desc));
        if (texture == nullptr)
            break;
        texture->SetFilterMode(args.Int(48));
        state.GetTempList().push_back(TempRenderTexturePair{args.Int(0), texture});
        globals.SetTexture(TexturePropertyName(FastPropertyName(args.Int(0))), texture);
        break;
    }
    case kRenderCommandReleaseTemporaryRT:
    {
        TempRenderTexturePair* pair = state.FindTempRTPair(args.Int(0));
        if (pair == nullptr)
            break;
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->ReleaseTempBuffer(pair->texture);
        dynamic_array<TempRenderTexturePair>& list = state.GetTempList();
        *pair = list.back();
        list.pop_back();
        break;
    }
    case kRenderCommandSetGlobalTexture:
    {
        const int32_t index = args.Int(4);
        const int type = args.Int(8);
        const int32_t nameID = args.Int(12);
        const bool usesReference = type == -1 || ((type < 1 || type > 19) && nameID == -1);
        Texture* texture = nullptr;
        if (usesReference)
        {
            if (index < 0 || size_t(index) >= buffer.GetTextureRefs().size())
            {
                CommandBufferExecutionRefuse(buffer, id, "texture index", index);
                break;
            }
            texture = state.GetTexture(size_t(index));
        }
        if (type != -1)
        {
            RenderTexture* target = texture != nullptr ? dynamic_pptr_cast<RenderTexture>(texture) : nullptr;
            if (!state.GetAndCheckRT(type, nameID, "SetGlobalTexture", target))
                break;
            if (!usesReference || target != nullptr)
                texture = target;
        }
        globals.SetTexture(TexturePropertyName(FastPropertyName(args.Int(0))), texture);
        break;
    }
    case kRenderCommandSetViewport:
        device.SetViewport(args.Rect(0));
        break;
    case kRenderCommandEnableScissorRect:
        device.SetScissorRect(args.Rect(0));
        saved.scissorChanged = true;
        break;
    case kRenderCommandDisableScissorRect:
        device.DisableScissor();
        saved.scissorChanged = true;
        break;
    case kRenderCommandClearRenderTarget:
    {
        const Vector4f c = args.Vector(0);
        GraphicsHelper::ClearTarget(uint32_t(args.Int(16)), ColorRGBAf(c.x, c.y, c.z, c.w), args.Float(20), args.Int(24), context);
        break;
    }
    case kRenderCommandSetGlobalFloat:
        globals.SetFloat(FastPropertyName(args.Int(0)), 0, args.Float(4));
        break;
    case kRenderCommandSetGlobalVector:
    case kRenderCommandSetGlobalMatrix:
    {
        const uint32_t name = uint32_t(args.Int(0));
        const bool vector = id == kRenderCommandSetGlobalVector;
        const uint32_t builtinKind = vector ? kCommandBufferBuiltinVectorKind : kCommandBufferBuiltinMatrixKind;
        if ((name & kCommandBufferBuiltinKindMask) == builtinKind)
        {
            const uint32_t index = name & kCommandBufferBuiltinIndexMask;
            const uint32_t count = vector ? uint32_t(kBuiltinVectorCount) : uint32_t(kBuiltinMatrixCount);
            if (index >= count)
            {
                CommandBufferExecutionRefuse(buffer, id, "built-in index", int64_t(index));
                break;
            }
            BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
            if (vector)
                builtins.vectors[index] = args.Vector(4);
            else
                builtins.matrices[index] = args.Matrix(4);
            builtins.dirty = 1;
        }
        else if (vector)
            globals.SetVector(FastPropertyName(int32_t(name)), args.Vector(4), 0);
        else
            globals.SetMatrix(FastPropertyName(int32_t(name)), args.Matrix(4), 0);
        break;
    }
    case kRenderCommandSetGlobalBuffer:
        globals.SetBuffer(FastPropertyName(args.Int(0)), uint32_t(args.Int(4)), 0);
        break;
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const ShaderPropertyType type = id == kRenderCommandSetGlobalFloatArray    ? kShaderPropFloat
                                        : id == kRenderCommandSetGlobalVectorArray ? kShaderPropVector
                                                                                   : kShaderPropMatrix;
        globals.SetArray(FastPropertyName(args.Int(0)), type, args.Bytes(8), args.Int(4));
        break;
    }
    case kRenderCommandSetShaderKeyword:
    {
        const int32_t keyword = args.Int(0);
        if (keyword < 0 || keyword >= ShaderKeywordSet::kMaxKeywords)
        {
            CommandBufferExecutionRefuse(buffer, id, "keyword index", keyword);
            break;
        }
        if (args.Byte(4) != 0)
            context.m_Keywords.Enable(keyword);
        else
            context.m_Keywords.Disable(keyword);
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
    {
        const bool hasProjection = args.Byte(128) != 0;
        const bool hasView = args.Byte(129) != 0;
        if (hasProjection)
        {
            device.SetProjectionMatrix(args.Matrix(0));
            if (hasView)
                device.SetViewMatrix(args.Matrix(64));
            else
                device.UpdateViewProjectionMatrix();
        }
        else if (hasView)
            device.SetViewMatrix(args.Matrix(64));
        break;
    }
    case kRenderCommandSetGlobalDepthBias:
        device.SetGlobalDepthBias(args.Float(0), args.Float(4));
        break;
    case kRenderCommandSetComputeParam:
    case kRenderCommandSetComputeTextureParam:
    case kRenderCommandSetComputeBufferParam:
    case kRenderCommandDispatchCompute:
    {
        const int32_t instanceID = args.Int(0);
        ComputeShader* shader = instanceID != 0 ? dynamic_pptr_cast<ComputeShader>(Object::IDToPointer(instanceID)) : nullptr;
        if (shader == nullptr)
            break;
        if (id == kRenderCommandSetComputeParam)
            shader->SetValueParam(args.Int(4), size_t(args.Int(8)), args.Bytes(12), false);
        else if (id == kRenderCommandSetComputeBufferParam)
            shader->SetBufferParam(args.Int(4), args.Int(8), uint32_t(args.Int(12)), false);
        else if (id == kRenderCommandDispatchCompute)
        {
            if (args.Int(20) == 0)
                shader->Dispatch(args.Int(4), args.Int(8), args.Int(12), args.Int(16), &context);
            else
                // No compute buffer of this program answers a stored handle: the dispatch reports it.
                shader->DispatchIndirect(args.Int(4), nullptr, uint32_t(args.Int(24)), &context);
        }
        else
        {
            const int32_t textureID = args.Int(12);
            Texture* texture = textureID != 0 ? dynamic_pptr_cast<Texture>(Object::IDToPointer(textureID)) : nullptr;
            if (texture == nullptr)
            {
                RenderTexture* target = nullptr;
                state.GetAndCheckRT(args.Int(16), args.Int(20), "SetComputeTextureParam", target);
                texture = RenderTexture::CreateIfNeeded(target);
            }
            // A missing texture binds black rather than leaving the kernel's last one.
            if (texture == nullptr)
                texture = BuiltinTextures::Black();
            if (texture == nullptr)
                break;
            const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(texture);
            shader->SetTextureParam(args.Int(4), args.Int(8), uint32_t(texture->GetTextureID()), int(texture->GetDimension()), false,
                                    target == nullptr || !target->IsRandomWriteEnabled());
        }
        break;
    }
    case kRenderCommandSetRandomWriteTarget:
    {
        RenderTexture* texture = nullptr;
        if (!CommandBufferExecutionTarget(state, id, args.Int(4), args.Int(8), args.Int(12), "SetRWTexture target", texture))
            break;
        TextureID bound = 0;
        if (texture != nullptr && !texture->IsRandomWriteEnabled())
            LogMessageOnce(Format("CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled",
                                  texture->GetName()),
                           kCommandBufferExecutionError);
        else if (texture != nullptr && RenderTexture::CreateIfNeeded(texture) != nullptr)
            bound = TextureID(texture->GetTextureID());
        device.SetRandomWriteTargetTexture(args.Int(0), bound);
        break;
    }
    case kRenderCommandClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kRenderCommandCopyTexture:
    {
        Texture* source = nullptr;
        Texture* destination = nullptr;
        if (!CommandBufferExecutionCopyEnd(state, id, args.Int(0), args.Int(4), args.Int(8), "Copy source", source) ||
            !CommandBufferExecutionCopyEnd(state, id, args.Int(36), args.Int(40), args.Int(44), "Copy destination", destination))
            break;
        if (RenderTexture* target = dynamic_pptr_cast<RenderTexture>(destination))
            RenderTexture::CreateIfNeeded(target);
        switch (args.Int(64))
        {
        case 1: CopyTexture(source, destination); break;
        case 2: CopyTextureElement(source, args.Int(12), destination, args.Int(48)); break;
        case 3: CopyTextureMip(source, args.Int(12), args.Int(16), destination, args.Int(48), args.Int(52)); break;
        case 4:
            CopyTextureRect(source, args.Int(12), args.Int(16), args.Int(20), args.Int(24), args.Int(28), args.Int(32), destination, args.Int(48),
                            args.Int(52), args.Int(56), args.Int(60));
            break;
        default: break;
        }
        break;
    }
    case kRenderCommandConvertTexture:
    {
        Texture* source = nullptr;
        Texture* destination = nullptr;
        if (!CommandBufferExecutionTextureRef(state, id, args.Int(0), source) || !CommandBufferExecutionTextureRef(state, id, args.Int(8), destination))
            break;
        ConvertTexture(source, args.Int(4), destination, args.Int(12));
        break;
    }
    case kRenderCommandBlit:
    {
        Texture* source = nullptr;
        if (!CommandBufferExecutionTextureRef(state, id, args.Int(0), source))
            break;
        const int sourceType = args.Int(4);
        const int destinationType = args.Int(16);
        if (source == nullptr && sourceType != 1)
        {
            // A failed source lookup blits from no source (the current target) all the same.
            RenderTexture* found = nullptr;
            state.GetAndCheckRT(sourceType, args.Int(8), "Blit source", found);
            source = found;
        }
        SharedMaterialData* data = nullptr;
        Shader* shader = nullptr;
        Material* material = nullptr;
        if (!CommandBufferExecutionMaterial(state, id, args.Int(24), data, shader, material))
            break;
        uint32_t blitFlags = destinationType != 1 ? 1u : 0u;
        const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
        if (source != nullptr && data != nullptr && data->properties.HasProperty(mainTex))
            blitFlags |= 2u;
        if (source == nullptr && sourceType == 1)
            source = RenderTexture::GetActive(0);
        RenderTexture* destination = nullptr;
        if (!CommandBufferExecutionTarget(state, id, args.Int(12), destinationType, args.Int(20), "Blit destination", destination))
            break;
        int stereo = 0;
        if (destinationType != 1 && source != nullptr && destination != nullptr && source->GetDimension() == kTexDim2DArray &&
            destination->GetDimension() == kTexDim2DArray && destination->GetVRUsage() == 2)
        {
            const RenderTexture* sourceTarget = dynamic_pptr_cast<RenderTexture>(const_cast<Texture*>(source));
            if (sourceTarget != nullptr && sourceTarget->GetVRUsage() == 2)
                stereo = -1;
        }
        if (data == nullptr || material == nullptr)
            ImageFilters::Blit(context, source, destination, stereo, Vector2f(args.Float(32), args.Float(36)), Vector2f(args.Float(40), args.Float(44)),
                               blitFlags);
        else
            ImageFilters::BlitWithMaterial(context, source, destination, stereo, *material, int16_t(uint16_t(args.Int(28) & 0xFFFF)), blitFlags,
                                           Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        saved.targetsChanged = true;
        break;
    }
    case kRenderCommandSetShadowSamplingMode:
    {
        RenderTexture* texture = nullptr;
        if (!CommandBufferExecutionTarget(state, id, args.Int(0), args.Int(4), args.Int(8), "Shadowmap", texture) || texture == nullptr ||
            texture->GetResolvedColorFormat() != 3)
            break;
        const int mode = args.Int(12);
        const int filter = texture->GetFilterMode();
        texture->SetShadowSamplingMode(mode);
        saved.shadowSampled = texture;
        saved.shadowSampledFilter = filter;
        if (mode == 1)
            texture->SetFilterMode(0);
        break;
    }
    case kRenderCommandGenerateMips:
    {
        const int32_t instanceID = args.Int(0);
        if (RenderTexture* texture = instanceID != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(instanceID)) : nullptr)
            texture->GenerateMips();
        break;
    }
    case kRenderCommandInsertGpuFence:
    case kRenderCommandWaitOnGpuFence:
    {
        GpuFence* fence = nullptr;
        std::memcpy(&fence, args.Bytes(0), sizeof(fence));
        if (!CommandBufferExecutionKnowsFence(buffer, fence))
        {
            LogMessageOnce(Format("RenderingCommandBuffer: %s (command %u) of %s names a fence the buffer does not hold", GetRenderCommandLayout(id)->name,
                                  id, buffer.GetName().c_str()),
                           kCommandBufferExecutionError);
            break;
        }
        if (id == kRenderCommandInsertGpuFence)
            device.InsertGpuFence(fence, args.Int(8));
        else
            device.WaitOnGpuFence(fence, args.Int(8));
        break;
    }
    case kRenderCommandIssuePluginEvent:
    {
        GfxPluginEventFunc callback = nullptr;
        std::memcpy(&callback, args.Bytes(0), sizeof(callback));
        device.IssuePluginEvent(callback, args.Int(8));
        break;
    }
    case kRenderCommandIssuePluginEventAndData:
    {
        GfxPluginCallback callback = nullptr;
        void* data = nullptr;
        std::memcpy(&callback, args.Bytes(0), sizeof(callback));
        std::memcpy(&data, args.Bytes(16), sizeof(data));
        device.InvokePluginCallback(callback, args.Int(8), data);
        break;
    }
    case kRenderCommandIssuePluginCustomBlit:
    {
        GfxPluginCallback callback = nullptr;
        std::memcpy(&callback, args.Bytes(0), sizeof(callback));
        // A plug-in target: a non-zero instance ID names the texture itself, else the identifier.
        auto target = [&](size_t at, const char* what) -> Texture* {
            if (const int32_t instanceID = args.Int(at + 8))
                return dynamic_pptr_cast<Texture>(Object::IDToPointer(instanceID));
            RenderTexture* texture = nullptr;
            state.GetAndCheckRT(args.Int(at), args.Int(at + 4), what, texture);
            return texture;
        };
        Texture* source = target(12, "Plugin Custom Blit Source");
        Texture* destination = target(24, "Plugin Custom Blit Destination");
        const RenderTexture* destinationTarget = dynamic_pptr_cast<RenderTexture>(destination);
        struct
        {
            uint32_t sourceTexture;
            uint32_t padding;
            RenderSurfaceBase* destinationColor;
            uint32_t command;
            uint32_t commandParameter;
            uint32_t commandFlags;
        } block = {source != nullptr ? uint32_t(source->GetTextureID()) : 0u, 0u,
                   destinationTarget != nullptr ? destinationTarget->GetColorSurface() : nullptr, uint32_t(args.Int(8)), uint32_t(args.Int(36)),
                   uint32_t(args.Int(40))};
        device.InvokeFixedPluginEvent(callback, &block);
        break;
    }
    case kRenderCommandSetInvertCulling:
        device.SetUserBackfaceMode(args.Byte(0) != 0);
        break;
    case kRenderCommandCopyCounterValue:
    {
        ComputeBuffer* source = nullptr;
        ComputeBuffer* destination = nullptr;
        if (!CommandBufferExecutionComputeBuffer(buffer, id, args, 0, source) || !CommandBufferExecutionComputeBuffer(buffer, id, args, 8, destination))
            break;
        ComputeBuffer::CopyCount(source, destination, uint32_t(args.Int(16)));
        break;
    }
    case kRenderCommandSetRandomWriteTargetBuffer:
    {
        ComputeBuffer* target = nullptr;
        if (!CommandBufferExecutionComputeBuffer(buffer, id, args, 8, target))
            break;
        if (target != nullptr && args.Byte(4) == 0)
            target->SetCounterValue(0);
        device.SetRandomWriteTargetBuffer(args.Int(0), target != nullptr ? target->GetGPUBuffer() : nullptr);
        break;
    }
    case kRenderCommandIssuePluginCustomTextureUpdate:
    {
        void* callback = nullptr;
        std::memcpy(&callback, args.Bytes(0), sizeof(callback));
        // The plug-in's block: 32 bytes, the second stored value in the third word, the first in the fourth.
        uint32_t block[8] = {};
        block[2] = uint32_t(args.Int(12));
        block[3] = uint32_t(args.Int(8));
        // The device's form names the texture apart from the block: the first value is its TextureID.
        device.UpdateTextureByPluginCallback(TextureID(block[3]), callback, 0, block);
        break;
    }
    case kRenderCommandRequestAsyncReadbackBuffer:
    case kRenderCommandRequestAsyncReadbackTexture:
    {
        AsyncGPUReadbackManager* manager = AsyncGPUReadbackManager::Instance();
        if (manager == nullptr)
            break;
        const bool isBuffer = id == kRenderCommandRequestAsyncReadbackBuffer;
        int64_t handleIndex = -1;
        std::memcpy(&handleIndex, args.Bytes(isBuffer ? 16 : 40), sizeof(handleIndex));
        const dynamic_array<ScriptingGCHandle>& handles = buffer.GetManagedHandles();
        const ScriptingObjectPtr callback = handleIndex >= 0 && uint64_t(handleIndex) < handles.size() ? handles[size_t(handleIndex)].Resolve() : nullptr;
        AsyncGPUReadbackRequest request;
        if (isBuffer)
        {
            ComputeBuffer* source = nullptr;
            CommandBufferExecutionComputeBuffer(buffer, id, args, 0, source);
            AsyncReadbackBufferSource described;
            if (source != nullptr)
                described = AsyncReadbackBufferSource{source->GetGPUBuffer(), source->GetCount(), uint32_t(source->GetStride())};
            request = manager->RequestBuffer(source != nullptr ? &described : nullptr, args.Int(8), args.Int(12));
        }
        else
        {
            const void* stored = nullptr;
            std::memcpy(&stored, args.Bytes(0), sizeof(stored));
            const Texture* texture = CommandBufferExecutionFindTexture(stored);
            if (stored != nullptr && texture == nullptr)
                LogMessageOnce(Format("RenderingCommandBuffer: %s (command %u) of %s names a texture that does not exist", GetRenderCommandLayout(id)->name,
                                      id, buffer.GetName().c_str()),
                               kCommandBufferExecutionError);
            AsyncReadbackTextureSource described;
            if (texture != nullptr)
                described = GetReadbackTextureSource(*texture);
            request = manager->RequestTexture(texture != nullptr ? &described : nullptr, args.Int(8), args.Int(12), args.Int(24), args.Int(16),
                                              args.Int(28), args.Int(20), args.Int(32), args.Int(36));
        }
        // An invalid or finished request calls back at once; one in flight keeps the callback.
        manager->SetCompletionCallback(request, callback);
        break;
    }
    default:
        // The reserved commands do nothing.
        break;
    }
}

// Puts back what the stream may have changed, in the order the render loops expect.
void CommandBufferExecutionRestore(GfxDevice& device, const CommandBufferExecutionSaved& saved)
{
    if (saved.shadowSampled != nullptr)
    {
        saved.shadowSampled->SetShadowSamplingMode(0);
        saved.shadowSampled->SetFilterMode(saved.shadowSampledFilter);
    }
    if (saved.targetsChanged && saved.targetCount > 0)
        RenderTexture::SetActiveMRT(saved.targetCount, saved.colors, saved.depth, saved.targetOwner, 0, -1, 0, 0);
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    if (saved.scissorChanged)
    {
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    saved.matrices.Restore();
}
} // namespace

// ---- the state of one execution -------------------------------------------------------------------

CommandBufferState::CommandBufferState(const RenderingCommandBuffer& buffer, RenderNodeQueue& nodes,
                                       dynamic_array<TempRenderTexturePair>* callerList, RenderTexture* targetOverride)
    : m_Buffer(&buffer), m_TempList(callerList != nullptr ? callerList : &m_OwnTempList), m_OwnTempList(kMemTempAlloc),
      m_RenderTextures(kMemTempAlloc), m_Textures(kMemTempAlloc), m_Materials(kMemTempAlloc), m_Shaders(kMemTempAlloc),
      m_MaterialData(kMemTempAlloc), m_NodeIndices(kMemTempAlloc), m_Nodes(&nodes)
{
    auto resolve = [](int32_t instanceID) { return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr; };
    m_RenderTextures.resize_uninitialized(buffer.GetRenderTextureRefs().size());
    for (size_t i = 0; i < m_RenderTextures.size(); ++i)
        m_RenderTextures[i] = dynamic_pptr_cast<RenderTexture>(resolve(buffer.GetRenderTextureRefs()[i].GetInstanceID()));
    m_Textures.resize_uninitialized(buffer.GetTextureRefs().size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
        m_Textures[i] = dynamic_pptr_cast<Texture>(resolve(buffer.GetTextureRefs()[i].GetInstanceID()));
    const size_t materialCount = buffer.GetMaterialRefs().size();
    m_Materials.resize_uninitialized(materialCount);
    m_Shaders.resize_uninitialized(materialCount);
    m_MaterialData.resize_uninitialized(materialCount);
    for (size_t i = 0; i < materialCount; ++i)
    {
        Material* material = dynamic_pptr_cast<Material>(resolve(buffer.GetMaterialRefs()[i].GetInstanceID()));
        m_Materials[i] = material;
        m_MaterialData[i] = material != nullptr ? material->RetainSharedData() : nullptr;
        m_Shaders[i] = material != nullptr ? material->GetShader() : nullptr;
    }

    RenderManager* manager = GetRenderManagerPtr();
    if (const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        for (int type = 0; type < kBuiltinTextureCount; ++type)
            m_BuiltinTextures[type] = camera->GetBuiltinRenderTexture(type);
    if (targetOverride != nullptr)
        m_BuiltinTextures[2] = targetOverride;

    const dynamic_array<RenderCommandDrawRecord>& records = buffer.GetDrawRecords();
    m_NodeIndices.resize_uninitialized(records.size());
    if (!records.empty())
    {
        const int32_t base = nodes.GetSize();
        RenderNode* room = nodes.ReserveNodes(int32_t(records.size()));
        PagedLinearAllocator& allocator = nodes.GetAllocator();
        for (size_t i = 0; i < records.size(); ++i)
        {
            const RenderCommandDrawRecord& record = records[i];
            const int32_t e = base + int32_t(i);
            new (&room[i]) RenderNode();
            m_NodeIndices[i] = -1;
            const bool materialKnown = record.materialIndex >= 0 && size_t(record.materialIndex) < materialCount;
            Material* material = materialKnown ? m_Materials[size_t(record.materialIndex)] : nullptr;
            if (Renderer* renderer = dynamic_pptr_cast<Renderer>(resolve(record.renderer.GetInstanceID())))
            {
                if (material == nullptr)
                    continue;
                renderer->EnsureTransformInfoUpToDate();
                Renderer::FillParameters parameters;
                parameters.nodeIndex = e;
                parameters.allocator = &allocator;
                m_NodeIndices[i] = renderer->FillRenderNode(nodes.GetNodes(), parameters);
                if (m_NodeIndices[i] < 0)
                    room[i] = RenderNode();
                continue;
            }
            Mesh* mesh = dynamic_pptr_cast<Mesh>(resolve(record.mesh.GetInstanceID()));
            if (material == nullptr || mesh == nullptr)
                continue;
            if ((record.flags & 1) != 0 && !material->GetEnableInstancingVariants())
            {
                LogMessageOnce(Format("CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.",
                                      material->GetName()),
                               kCommandBufferExecutionError);
                continue;
            }
            if ((mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
                mesh->UploadToDevice();
            void* memory = allocator.Allocate(sizeof(MeshRenderingData));
            if (memory == nullptr)
            {
                allocator.NewPage(PagedLinearAllocator::kDefaultPageSize);
                memory = allocator.Allocate(sizeof(MeshRenderingData));
            }
            if (memory == nullptr)
                continue;
            MeshRenderingData* data = new (memory) MeshRenderingData();
            MeshRenderingData::Init(*data, *mesh, nullptr, 0, nullptr, nullptr);
            RenderNode& node = room[i];
            node.meshHandle = mesh->GetMeshHandle();
            SetMeshRenderNodeData(node, data);
            node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
            node.cleanupCallback = reinterpret_cast<void*>(&CleanupMeshRenderNode);
            m_NodeIndices[i] = e;
        }
        nodes.SetSize(base + int32_t(records.size()));
    }
    m_SetUp = true;
}

CommandBufferState::~CommandBufferState()
{
    ReleaseTempRTList(m_OwnTempList);
    for (SharedMaterialData* data : m_MaterialData)
        if (data != nullptr)
            data->Release();
}

bool CommandBufferState::GetAndCheckRT(int type, int32_t nameID, const char* context, RenderTexture*& texture) const
{
    if (!m_SetUp)
    {
        LogMessageOnce(Format("CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution", m_Buffer->GetName().c_str()),
                       kCommandBufferExecutionError);
        return false;
    }
    if (type == 1)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (type < 1 || type > 19)
    {
        if (nameID == -1)
            return true;
        for (const TempRenderTexturePair& pair : *m_TempList)
            if (pair.nameID == nameID)
            {
                if (pair.texture == nullptr)
                    break;
                texture = pair.texture;
                return true;
            }
        texture = nullptr;
        const char* name = FastPropertyName::GetName(nameID);
        LogMessageOnce(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)", name != nullptr ? name : "",
                              m_Buffer->GetName().c_str(), context),
                       kCommandBufferExecutionWarning);
        return false;
    }
    texture = m_BuiltinTextures[type];
    if (type == 2 || texture != nullptr)
        return true;
    LogMessageOnce(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type, m_Buffer->GetName().c_str(), context),
                   kCommandBufferExecutionWarning);
    return false;
}

TempRenderTexturePair* CommandBufferState::FindTempRTPair(int32_t nameID)
{
    if (!m_SetUp)
    {
        const char* name = FastPropertyName::GetName(nameID);
        LogMessageOnce(Format("CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution",
                              m_Buffer->GetName().c_str(), name != nullptr ? name : ""),
                       kCommandBufferExecutionError);
        return nullptr;
    }
    for (TempRenderTexturePair& pair : *m_TempList)
        if (pair.nameID == nameID)
            return &pair;
    return nullptr;
}

// ---- execution --------------------------------------------------------------------------------------

void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, ShaderContext& context, uint32_t flags, int queueType, RenderNodeQueue* nodes,
                          dynamic_array<TempRenderTexturePair>* callerList, RenderTexture* targetOverride)
{
    const uint8_t* stream = buffer.GetStreamData();
    const size_t size = buffer.GetStreamSize();
    if (size == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Without a caller's queue the draw records' nodes live for this execution alone.
    RenderNodeQueue ownNodes(kMemTempAlloc);
    CommandBufferState state(buffer, nodes != nullptr ? *nodes : ownNodes, callerList, targetOverride);
    CommandBufferExecutionSaved saved;
    device.GetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    saved.scissorEnabled = device.IsScissorEnabled();
    saved.scissor = device.GetScissorRect();
    saved.matrices.Save(device);
    saved.targetCount = device.GetActiveRenderSurfaces(saved.colors, &saved.depth);
    saved.targetOwner = RenderTexture::GetActive(0);
    device.SelectComputeQueue(queueType);
    int32_t previous = -1;
    size_t offset = 0;
    for (;;)
    {
        RenderCommandSpan span;
        const RenderCommandReadResult read = ReadRenderCommandSpan(stream, size, offset, span);
        if (read == kRenderCommandStreamEnd)
            break;
        if (read == kRenderCommandInvalidId)
        {
            LogMessageOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", int(span.id), int(previous),
                                  buffer.GetName().c_str()),
                           kCommandBufferExecutionError);
            break;
        }
        if (read == kRenderCommandTruncated)
        {
            LogMessageOnce(Format("RenderingCommandBuffer: command %d at byte %zu reaches past the end of the %zu-byte stream of %s",
                                  int(span.id), AlignRenderCommandOffset(offset), size, buffer.GetName().c_str()),
                           kCommandBufferExecutionError);
            break;
        }
        CommandBufferExecutionRunOne(state, span.id, CommandBufferExecutionArguments(stream, span), context, device, saved);
        if (queueType != RenderingCommandBuffer::kGraphicsQueue && !CommandBufferExecutionSuitsAsyncCompute(span.id))
            LogMessageOnce(Format("Command buffer %s contains at least one command (command type: %d) that is not suitable to be executed "
                                  "in async compute: (previous command: %d)",
                                  buffer.GetName().c_str(), int(span.id), int(previous)),
                           kCommandBufferExecutionError);
        previous = int32_t(span.id);
        offset = span.end;
    }

    if (queueType != RenderingCommandBuffer::kGraphicsQueue)
        device.SelectComputeQueue(RenderingCommandBuffer::kGraphicsQueue);
    if ((flags & kCommandBufferExecuteKeepState) == 0)
        CommandBufferExecutionRestore(device, saved);
    ownNodes.Clear(false);
}
