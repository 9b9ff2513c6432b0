/*
 * Draws a sprite node by copying its mesh into the device's dynamic vertex buffer, with the flips
 * and the renderer colour written into the copied vertices, then submitting that chunk under the
 * node's properties and mask stencil. The stencil comes from a table of three states whose entries
 * stay null, applying nothing, until SetSpriteMaskStencilTable fills them;
 * CreateSpriteMaskStencilState makes states that fit it. The start-up registrations intern the two
 * property names and hand the draw's address to the instancing fill, and clean-up takes that
 * address back.
 */
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <cstring>

namespace
{
constexpr uint8_t kCompareLessEqual = 4;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareAlways = 8;

// Three handles the device owns; no memory of this unit's own, so no clean-up node.
const DeviceStencilState* s_SpriteMaskStencilTable[3] = {nullptr, nullptr, nullptr};

// The copy's option bit that every sprite draw sets: the renderer supplies a colour.
constexpr uint32_t kSpriteColorSupplied = 0x80;

// The sprite shaders' colour and flip property IDs, interned once at start-up; plain IDs that the
// name table keeps valid for the whole process, so no clean-up.
FastPropertyName s_RendererColorName, s_FlipName;
InitCleanupRegistry::Node s_PropertyNamesNode;
void InternSpritePropertyNames(void*)
{
    FastPropertyName::InitByName(s_RendererColorName, "_RendererColor");
    FastPropertyName::InitByName(s_FlipName, "_Flip");
}
RegisterInitCleanup s_PropertyNamesRegistration(s_PropertyNamesNode, &InternSpritePropertyNames, nullptr, 1);

// The instancing fill knows sprite nodes by their draw callback, from start-up to clean-up.
InitCleanupRegistry::Node s_InstancingHookNode;
void RegisterSpriteInstancingHook(void*)
{
    Instancing::SetSpriteRendererDrawCallback(reinterpret_cast<const void*>(&DrawSpriteRenderNode));
}
void UnregisterSpriteInstancingHook(void*)
{
    Instancing::SetSpriteRendererDrawCallback(nullptr);
}
RegisterInitCleanup s_InstancingHookRegistration(s_InstancingHookNode, &RegisterSpriteInstancingHook, &UnregisterSpriteInstancingHook, 1);
}

FastPropertyName GetSpriteRendererColorPropertyName()
{
    return s_RendererColorName;
}

FastPropertyName GetSpriteFlipPropertyName()
{
    return s_FlipName;
}

const DeviceStencilState* CreateSpriteMaskStencilState(int32_t interaction)
{
    GfxStencilState state;
    switch (interaction)
    {
    case kSpriteMaskNone:
        state.front.stencilFunc = state.back.stencilFunc = kCompareAlways;
        break;
    case kSpriteMaskVisibleInside:
    case kSpriteMaskVisibleOutside:
        state.stencilEnable = 1;
        // A zero write mask lets the sprite test the mask without altering it, so sprites drawn
        // later read the same stencil values.
        state.writeMask = 0;
        // The test uses the reference 1 that ApplySpriteMaskStencil sets: inside passes where 1 <=
        // the stored value, so from 1 up, and outside where 1 > the stored value, so at 0 alone.
        state.front.stencilFunc = state.back.stencilFunc = interaction == kSpriteMaskVisibleInside ? kCompareLessEqual : kCompareGreater;
        break;
    default:
        return nullptr;
    }
    return GetGfxDevice().CreateStencilState(state);
}

void ApplySpriteMaskStencil(GfxDevice& device, const DeviceStencilState* state)
{
    device.SetStencilState(state, 1);
}

const DeviceStencilState* SelectSpriteMaskStencil(const DeviceStencilState* const (&table)[3], uint32_t interaction)
{
    // The value is unsigned, so a stored -1 arrives as 0xFFFFFFFF and is caught by the upper
    // check; past this line the index is 1 or 2.
    if (interaction == kSpriteMaskNone || interaction > kSpriteMaskVisibleOutside)
        return nullptr;
    return table[interaction];
}

ColorRGBA32 RendererColorToDevice(const ColorRGBAf& color, int colorSpace)
{
    if (colorSpace != kLinearColorSpace)
        return ConvertToColorRGBA(color);
    // Conversion comes before packing, so it works on the floats and not on rounded bytes. Alpha
    // is passed through: 0.5 in all four channels packs to 55, 55, 55, 128 here and to 128
    // throughout in gamma space.
    return ConvertToColorRGBA(ColorRGBAf(ShaderPropertySheet::GammaToLinear(color.r), ShaderPropertySheet::GammaToLinear(color.g),
                                         ShaderPropertySheet::GammaToLinear(color.b), color.a));
}

ColorRGBA32 RendererColorToDevice(const ColorRGBAf& color)
{
    return RendererColorToDevice(color, GetActiveColorSpace());
}

const DeviceStencilState* const (&GetSpriteMaskStencilTable())[3]
{
    // The reference is to the live table, so a caller that wants to restore the entries later has
    // to copy the three pointers first.
    return s_SpriteMaskStencilTable;
}

void SetSpriteMaskStencilTable(const DeviceStencilState* const (&states)[3])
{
    for (int i = 0; i < 3; ++i)
        s_SpriteMaskStencilTable[i] = states[i];
}

void DrawSpriteRenderNode(const RenderNode* nodes, int nodeIndex, uint32_t shaderChannels, int propertyIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const SpriteRenderNodeData* data = static_cast<const SpriteRenderNodeData*>(node.customData);
    if (data == nullptr || data->mesh == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const SharedMeshData& mesh = *data->mesh;
    const VertexData& vertexData = mesh.m_VertexData;
    // Sprite geometry holds 16-bit indices; the sprite's load leaves none that reach past its vertices.
    if (mesh.m_IndexFormat != kIndexFormat16 || vertexData.GetData() == nullptr)
        return;
    const uint32_t indexCount = uint32_t(mesh.m_IndexBuffer.size() / 2);
    const uint32_t vertexCount = vertexData.GetVertexCount();

    // The skin channels are masked out of the streamed layout, since this draw does no skinning.
    const uint32_t meshChannels = vertexData.GetChannelMask() & ~uint32_t(kShaderChannelsSkin);
    const uint32_t generated = GetBatchMissingChannels(shaderChannels, meshChannels);
    ChannelFormat formats[kShaderChannelCount];
    vertexData.GetChannelFormats(formats);
    VertexChannelsInfo layout;
    // For a mesh with position and one texture coordinate and a shader that also reads normal and
    // colour, the stride is 12 + 12 + 4 + 8 = 36 bytes, the normal and colour being generated.
    const uint32_t stride = BuildVertexChannelsInfoWithDefaults(layout, formats, meshChannels, generated, shaderChannels);
    VertexDeclaration* declaration = device.GetVertexDeclarationForKind(0, layout);

    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Room is taken for all vertices and the whole index buffer, as submeshes are not consulted. A
    // refusal leaves before the node's properties or stencil touch the device.
    if (!vbo.AcquireChunk16(stride, vertexCount, indexCount, kDynamicVBOTriangles, chunk))
        return;
    uint32_t flags = GetBatchCopyFlags(meshChannels, generated) | kSpriteColorSupplied;
    flags |= data->flipX ? uint32_t(kBatchFlipX) : 0u;
    flags |= data->flipY ? uint32_t(kBatchFlipY) : 0u;
    const ColorRGBA32 color = RendererColorToDevice(data->color);
    uint32_t colorWord;
    static_assert(sizeof(colorWord) == sizeof(color), "a packed colour is one word");
    memcpy(&colorWord, &color, sizeof(colorWord));
    // An empty index buffer may have no data to point at, so the copy is skipped and the chunk
    // goes on with zero indices.
    if (indexCount != 0)
        CopyIndicesWithOffset(static_cast<uint16_t*>(chunk.indexPointer), reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()), 0,
                              indexCount, 0, 0, false);
    // The identity matrix keeps positions in the mesh's own space, so only the flip flags change
    // them: x = 1 becomes -1 under kBatchFlipX. The colour word is used where the colour is
    // generated; a mesh with its own colour channel keeps that.
    CopyBatchVertices(chunk.vertexPointer, Matrix4x4f::identity, vertexData.GetData(), 0, vertexCount,
                      GetBatchSourceLayout(vertexData, meshChannels), flags, colorWord);
    vbo.CommitChunk(chunk, vertexCount, indexCount);

    // Properties and stencil have to be set before SubmitChunk draws. When no state is selected,
    // the device keeps the stencil state it already had.
    ApplyRenderNodeCustomProperties(node, propertyIndex);
    if (const DeviceStencilState* stencil = SelectSpriteMaskStencil(s_SpriteMaskStencilTable, data->maskInteraction))
        ApplySpriteMaskStencil(device, stencil);
    vbo.SubmitChunk(chunk, declaration, nullptr, 0);
}
