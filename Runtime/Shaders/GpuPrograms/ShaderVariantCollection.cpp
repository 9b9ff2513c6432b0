/*
 * Stores lists of shader variants and gets their programs created ahead of use by drawing a
 * degenerate triangle through the passes that match them. WarmUp readies the device (frame,
 * triangle, matrices), then hands the listed variants one by one to WarmUpVariant, which binds the
 * matching passes and draws through DrawInstanced or DrawTriangle. All variants share one private
 * copy of the global shader context, so the keywords written for them never reach the global one.
 * The frame and matrices are put back in reverse order at the end. The Transfer functions fix the
 * stored layout by the order of their calls.
 */
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

RTTI ShaderVariantCollection::s_TypeRecord;

namespace
{
// Pass types above this one are never drawn by a warm-up.
constexpr int32_t kLastWarmedPassType = 14;
constexpr int kInstancingOnKeyword = 25;
constexpr int kInstanceBlock = 32;
// Position, normal, tangent, colour and two texture coordinates: 60 bytes a vertex.
constexpr uint32_t kWarmupChannels = 63;
// Must agree with the layout s_WarmupVertexFormat describes: the chunk is acquired with this
// stride but submitted with that format's declaration.
constexpr uint32_t kWarmupStride = 60;
constexpr uint32_t kWarmupVertices = 3;
PredeclaredVertexFormat s_WarmupVertexFormat(kWarmupChannels);

// The triangle every warm-up draw submits, held while one collection warms up.
struct WarmupTriangle
{
    // Filled by AcquireChunk in WarmUp; meaningful only while held is true.
    DynamicVBOChunkHandle chunk;
    bool held = false;
};

// Does nothing without a held triangle, which is how the null renderer gets its passes bound
// without a draw. channels is the result of BindForDraw and must not be negative, because it is
// cast to an unsigned mask here.
void DrawTriangle(GfxDevice& device, const WarmupTriangle& triangle, int channels)
{
    if (!triangle.held)
        return;
    VertexDeclaration* declaration = s_WarmupVertexFormat.GetVertexDeclaration(device, uint32_t(channels));
    device.GetDynamicVBO().SubmitChunk(triangle.chunk, declaration, nullptr, 0);
}

// Prepares the bound programs' instanced properties and draws the triangle once per block of
// instances; false when nothing of them can be instanced.
bool DrawInstanced(GfxDevice& device, const WarmupTriangle& triangle, const Tessik::SubProgramSet& programs, int channels)
{
    // Stages without a program stay null, so the array has six slots whatever the pass uses.
    const GpuProgramParameters* parameters[6] = {};
    for (int stage = 0; stage < 6; ++stage)
        parameters[stage] = programs.subPrograms[stage] != nullptr ? &programs.subPrograms[stage]->GetParameters() : nullptr;
    InstancingProps layout;
    layout.InitFromPrograms(parameters);
    const int count = layout.GetMaxInstances();
    if (count < 1)
        return false;
    // The instance count passed on is a running total capped at count, not the size of one block.
    // With count 70, blockEnd goes 32, 64, 96 and the counts are 32, 64, 70, which makes three
    // draws; with count 32 the loop ends after one.
    for (int blockEnd = kInstanceBlock;; blockEnd += kInstanceBlock)
    {
        device.SetInstancingConstantBuffers(nullptr, nullptr, 0, std::min(count, blockEnd));
        DrawTriangle(device, triangle, channels);
        if (blockEnd >= count)
            break;
    }
    // Sets the count back to 0, so that the last block's count is not left behind for later plain
    // draws.
    device.SetInstancingConstantBuffers(nullptr, nullptr, 0, 0);
    return true;
}

// Warms one variant in all sub shaders within the LOD limit, not just the first that fits, since
// more than one may hold passes of its type.
void WarmUpVariant(GfxDevice& device, const WarmupTriangle& triangle, Shader& shader, const Tessik::IntShader& model,
                   const ShaderVariantRecord& variant, ShaderContext& context)
{
    if (variant.passType > kLastWarmedPassType)
        return;
    ShaderKeywordSet keywords;
    ShaderKeywordSet::SetFromString(variant.keywords.c_str(), keywords);
    // Instancing needs both the variant's keyword and device support; otherwise the passes get the
    // plain draw.
    const bool wantsInstancing = keywords.IsEnabled(kInstancingOnKeyword) && GraphicsCaps::Instance().hasInstancing;
    const int32_t maximumLOD = Shader::GetGlobalMaximumLOD();
    for (Tessik::SubShader* subShader : model.GetSubShaders())
    {
        if (subShader->GetLOD() > maximumLOD)
            continue;
        for (int i = 0; i < subShader->GetPassCount(); ++i)
        {
            Tessik::Pass& pass = *subShader->GetPass(i);
            if (pass.GetPassType() != variant.passType || pass.GetKind() != Tessik::Pass::kKindNormal)
                continue;
            // The context is shared by all variants of the warm-up, so the keywords are written
            // before each bind; without this a pass would be bound with those of the variant
            // before it.
            context.m_Keywords = keywords;
            Tessik::SubProgramSet programs;
            // Also fills programs with the bound stages, which DrawInstanced reads. A negative
            // result means there is nothing to draw with, and the pass is skipped.
            const int channels = pass.BindForDraw(0, model.GetDefaultProperties(), context, &shader, nullptr, &programs, nullptr);
            if (channels < 0)
                continue;
            // When DrawInstanced finds no instances to draw it returns false, and the plain draw
            // below takes over.
            if (wantsInstancing && pass.HasInstancingVariant() && DrawInstanced(device, triangle, programs, channels))
                continue;
            DrawTriangle(device, triangle, channels);
        }
    }
}
}

template<class TransferFunction>
void ShaderVariantRecord::Transfer(TransferFunction& transfer)
{
    // The keyword string has a variable length, so it is padded before the integer that follows
    // it.
    transfer.Transfer(keywords, "keywords");
    transfer.Align();
    transfer.Transfer(passType, "passType");
}

template<class TransferFunction>
void ShaderVariantCollectionEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shader, "shader");
    transfer.Transfer(variants, "variants");
    transfer.Align();
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Shaders(label)
{
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ShaderVariantCollection)

void ShaderVariantCollection::AddVariant(PPtr<Shader> shader, const char* keywords, int32_t passType)
{
    // A linear search by shader reference keeps each shader in a single entry.
    auto entry = std::find_if(m_Shaders.begin(), m_Shaders.end(), [&](const ShaderVariantCollectionEntry& e) { return e.shader == shader; });
    if (entry == m_Shaders.end())
    {
        m_Shaders.emplace_back();
        // The iterator is taken again because growing the array may have moved its elements.
        entry = m_Shaders.end() - 1;
        entry->shader = shader;
    }
    // Variants are not compared with those already listed, so adding the same one twice gives two
    // records. One added after WarmUp is listed but not warmed, as the flag stays set.
    ShaderVariantRecord& variant = entry->variants.emplace_back();
    variant.keywords = keywords;
    variant.passType = passType;
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before the checks below, so a call with an empty list or without a device also uses up
    // the single warm-up.
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Only a frame begun here is ended here; a caller already inside a frame keeps it open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    WarmupTriangle triangle;
    bool drawable = true;
    // The null renderer acquires no chunk but leaves drawable true, so passes are still bound. On
    // other renderers a failed acquisition skips the whole loop.
    if (device.GetRenderer() != kGfxRendererNull)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        triangle.held = vbo.AcquireChunk(kWarmupStride, kWarmupVertices, 2, 0, kDynamicVBOTriangles, triangle.chunk) &&
                        triangle.chunk.vertexPointer != nullptr;
        if (triangle.held)
        {
            // Zeroing all 180 bytes (3 vertices of 60) puts the three corners on one point, so the
            // triangle has no area and covers no pixels.
            std::memset(triangle.chunk.vertexPointer, 0, kWarmupStride * kWarmupVertices);
            vbo.CommitChunk(triangle.chunk, kWarmupVertices, 0);
        }
        drawable = triangle.held;
    }
    // Saved before the orthographic matrix is loaded, and restored below whether or not anything
    // was drawn.
    SavedDeviceMatrices saved;
    saved.Save(device);
    if (drawable)
    {
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        ShaderContext context;
        context.CopyFrom(GetGlobalShaderContext());
        for (const ShaderVariantCollectionEntry& entry : m_Shaders)
        {
            // Entries whose shader does not resolve, or has no runtime shader, are passed over
            // without stopping the rest.
            Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(entry.shader.GetInstanceID()));
            const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (model == nullptr)
                continue;
            for (const ShaderVariantRecord& variant : entry.variants)
                WarmUpVariant(device, triangle, *shader, *model, variant, context);
        }
    }
    saved.Restore();
    if (beganFrame)
        device.EndFrame();
}

void ShaderVariantCollection::RegisterClass()
{
    RegisterObjectClassOf<ShaderVariantCollection>("ShaderVariantCollection", "", "Core", 200, kClassFlagNone);
}
