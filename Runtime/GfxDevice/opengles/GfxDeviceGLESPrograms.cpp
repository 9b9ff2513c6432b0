// The OpenGL ES device's programs and draws: the active GLSL program, its parameters, the draw
// preparation and the draw loop.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The primitives a range of count indices (or vertices) draws.
inline int64_t PrimitiveCount(int topology, int64_t count)
{
    // Triangle lists, nearly every draw, without the jump.
    // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
    if (topology == 0) [[likely]]
        return count / 3;
    switch (topology)
    {
        case 0: return count / 3;
        case 1: return std::max<int64_t>(count - 2, 0);
        case 2: return (count / 2) & ~int64_t(1);
        case 3: return count / 2;
        case 4: return std::max<int64_t>(count - 1, 0);
        case 5: return count;
        default: return 0;
    }
}

// The GL buffer of a draw's buffer, null for none.
inline DataBufferGLES* DrawBufferData(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr;
}

// The GL name a draw's vertex stream reads, 0 for none.
inline GLuint DrawStreamName(const VertexStreamSource& stream)
{
    const DataBufferGLES* data = DrawBufferData(stream.buffer);
    return data != nullptr ? data->GetName() : 0;
}

// The zero buffer attributes without a stream read: four floats for each vertex of the largest range.
inline uint64_t DefaultStreamSize(const DrawBuffersRange* ranges, int rangeCount)
{
    uint32_t maxVertices = 0;
    for (int r = 0; r < rangeCount; ++r)
        maxVertices = std::max(maxVertices, ranges[r].vertexCount);
    return uint64_t(maxVertices) * 16;
}

void MarkUsed(GfxBuffer* buffer)
{
    if (DataBufferGLES* data = DrawBufferData(buffer))
        data->MarkUsed();
}
}

inline GlslGpuProgramGLES* GfxDeviceGLES::ActivateShaders(const GfxShaderSet& shaders)
{
    GpuProgram* program = shaders.programs[kShaderVertex];
    const GpuProgramParameters* parameters = shaders.params[kShaderVertex];
    if (program == nullptr || program->m_Kind != GlslGpuProgramGLES::kKind || parameters == nullptr)
    {
        m_ActiveProgram = nullptr;
        m_ActiveParameters = nullptr;
        return nullptr;
    }
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // The world matrix goes to the new program's locations; the view and projection matrices go
    // to each variant that holds others (BeforeDrawCall).
    if (glsl != m_ActiveProgram)
        m_StateRecord->worldMatrixChanged = 1;
    m_ActiveProgram = glsl;
    m_ActiveParameters = parameters;
    m_StateRecord->constantBuffers.ResetBindIndices();
    m_PassConstantBuffers.clear();
    return glsl;
}

void GfxDeviceGLES::SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams)
{
    GlslGpuProgramGLES* glsl = ActivateShaders(shaders);
    if (glsl == nullptr)
        return;
    glsl->ApplyParameters(m_ParametersGeneration, *m_ActiveParameters, streams != nullptr ? streams[kShaderVertex] : nullptr, true);
    glsl->MarkMakeCurrent();
    ++m_ParametersGeneration;
}

bool GfxDeviceGLES::SetShadersFromSheets(const GfxShaderSet& shaders, uint32_t stages, const ShaderPropertySheet* material,
                                         const ShaderPropertySheet* global, bool besideMaterial)
{
    GlslGpuProgramGLES* glsl = ActivateShaders(shaders);
    if (glsl == nullptr)
        return true;
    if ((stages & (1u << kShaderVertex)) != 0)
    {
        const GpuProgramParameters& parameters = *m_ActiveParameters;
        m_ScratchValues.clear();
        // A program stores values only for the current device; then the stream carries only what
        // the cache does not take as it comes, and is applied after those stores with the same
        // stamp. The binds reach this device as the current one, whose built-ins a stream carries.
        ProgramValueRecord record;
        if (GetCurrent() != nullptr && glsl->GetValueRecord(m_ParametersGeneration, record))
            parameters.WriteShaderStateIntoRecord(material, global, besideMaterial, GetBuiltinParamValues(), record, m_ScratchValues);
        else if (besideMaterial)
            parameters.WriteShaderStateBesideMaterial(material, global, m_ScratchValues);
        else
            parameters.WriteShaderState(material, global, m_ScratchValues, 0, nullptr, nullptr);
        glsl->ApplyParameters(m_ParametersGeneration, parameters, m_ScratchValues.data(), true);
    }
    glsl->MarkMakeCurrent();
    ++m_ParametersGeneration;
    return true;
}

void GfxDeviceGLES::SetShaderProperties(const ShaderPropertySheet& sheet)
{
    if (m_ActiveProgram == nullptr || m_ActiveParameters == nullptr)
        return;
    // A sheet of loose values only (an object's per-draw values) goes into the program's cache
    // from where it lies, without the stream in between.
    const SheetFillValue* values = nullptr;
    size_t count = 0;
    if (m_ActiveParameters->FindMainFill(sheet, values, count))
    {
        // A program stores values only for the current device.
        if (GetCurrent() != nullptr)
            m_ActiveProgram->ApplySheetValuesOnCurrentDevice(m_ParametersGeneration, *m_ActiveParameters, values, count, sheet.GetValueData());
        ++m_ParametersGeneration;
        return;
    }
    m_ScratchValues.resize_uninitialized(0);
    m_ActiveParameters->FillValues(sheet, m_ScratchValues);
    m_ActiveProgram->ApplyParameters(m_ParametersGeneration, *m_ActiveParameters, m_ScratchValues.data(), false);
    ++m_ParametersGeneration;
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    return m_ActiveProgram != nullptr && m_ActiveProgram->IsStagePresent(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && program == m_ActiveProgram)
    {
        m_ActiveProgram = nullptr;
        m_ActiveParameters = nullptr;
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && program->m_Kind == GlslGpuProgramGLES::kKind)
        static_cast<GlslGpuProgramGLES*>(program)->SetName(name);
}

GfxBuffer* GfxDeviceGLES::GetOrCreateTempBuffer(size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return nullptr;
    if (m_TempBuffer != nullptr && m_TempBuffer->desc.size >= size)
        return m_TempBuffer;
    if (m_TempBuffer != nullptr)
        DeleteBuffer(m_TempBuffer);
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.target = 1;
    m_TempBuffer = CreateBuffer(desc);
    std::vector<uint8_t> zeros(size, 0);
    UpdateBuffer(m_TempBuffer, zeros.data(), 0);
    return m_TempBuffer;
}

VertexStreamSource GfxDeviceGLES::GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t, uint32_t)
{
    VertexStreamSource stream;
    const size_t stride = kind == 1 ? 28 : 16;
    uint32_t rounded = 1;
    while (rounded < vertexCount && rounded < (1u << 30))
        rounded <<= 1;
    stream.buffer = GetOrCreateTempBuffer(size_t(rounded) * stride);
    stream.stride = stream.buffer != nullptr ? uint32_t(stride) : 0;
    return stream;
}

// Consecutive draws of one mesh (an object's passes, the same mesh under several materials) bind
// the same sources: the binding is skipped while its inputs and the layer's vertex-input state are
// those the last one left. The key holds the GL names, since a buffer record can get new storage
// under the same pointer. It is compared in place, cheapest parts first, in every draw's own code.
// Each stream's GL buffer is marked used on the way (RebindDrawAttributes marks them all): the draw
// marks them once more at its end only off the common path.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void GfxDeviceGLES::BindDrawAttributes(const VertexStreamSource* streams, int streamCount, VertexDeclaration* declaration,
                                                                     uint32_t baseVertex, uint64_t defaultSize, const GraphicsCaps& caps)
{
    const uint32_t mask = m_ActiveProgram != nullptr ? uint32_t(m_ActiveProgram->m_VertexInputWord) : 0u;
    const int32_t maxAttributes = caps.gles.maxVertexAttribs;
    DrawVertexInput& last = m_DrawVertexInput;
    // A binding of more than four streams leaves stamp 0, which the layer's stamp never is: an
    // equal stamp means an equal stream count of 0 to 4.
    if (last.stamp == m_Api.GetVertexInputStamp() && last.streamCount == streamCount && last.mask == mask && last.baseVertex == baseVertex &&
        last.maxAttributes == maxAttributes && last.defaultSize == defaultSize &&
        (last.declaration == declaration || last.channels == static_cast<VertexDeclarationGLES*>(declaration)->channels))
    {
        // At most four (the key's), written out: a draw of one stream pays for one.
        int s = 0;
        // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
#pragma GCC unroll 4
        for (; s < 4 && s < streamCount; ++s)
        {
            DataBufferGLES* data = DrawBufferData(streams[s].buffer);
            if (streams[s].stride != last.strides[s] || (data != nullptr ? data->GetName() : 0) != last.names[s])
                break;
            if (data != nullptr)
                data->MarkUsed();
        }
        if (s == streamCount)
        {
            last.declaration = declaration;
            return;
        }
    }
    RebindDrawAttributes(streams, streamCount, declaration, mask, baseVertex, maxAttributes, defaultSize);
}

// Out of line: the draws that find their inputs bound need none of its registers.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::noinline]] void GfxDeviceGLES::RebindDrawAttributes(const VertexStreamSource* streams, int streamCount, VertexDeclaration* declaration,
                                                           uint32_t mask, uint32_t baseVertex, int32_t maxAttributes, uint64_t defaultSize)
{
    const VertexChannelsInfo& channels = static_cast<VertexDeclarationGLES*>(declaration)->channels;
    const bool keyed = streamCount >= 0 && streamCount <= 4;
    DrawVertexInput& last = m_DrawVertexInput;
    // The names as they were when bound.
    for (int s = 0; s < 4; ++s)
        last.names[s] = keyed && s < streamCount ? DrawStreamName(streams[s]) : 0;
    BindVertexAttributes(*this, mask, channels, streams, streamCount, baseVertex, size_t(defaultSize));
    for (int s = 0; s < streamCount; ++s)
        MarkUsed(streams[s].buffer);
    last.stamp = keyed ? m_Api.GetVertexInputStamp() : 0;
    last.declaration = declaration;
    last.channels = channels;
    last.mask = mask;
    last.streamCount = streamCount;
    last.baseVertex = baseVertex;
    last.maxAttributes = maxAttributes;
    last.defaultSize = defaultSize;
    for (int s = 0; s < 4; ++s)
        last.strides[s] = keyed && s < streamCount ? streams[s].stride : 0;
}

void GfxDeviceGLES::DrawStereo(const StereoDrawArguments& draw, bool bothEyesInstanced)
{
    m_Api.ApplyScissorTest();
    DrawRanges(draw, bothEyesInstanced, GraphicsCaps::Instance());
}

// One pass over the ranges for the eye the stereo support set up (or for both, instanced).
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void GfxDeviceGLES::DrawRanges(const StereoDrawArguments& draw, bool bothEyesInstanced, const GraphicsCaps& caps)
{
    const bool baseVertexDraws = caps.gles.hasDrawBaseVertex != 0;
    const DataBufferGLES* indices = DrawBufferData(draw.indexBuffer);
    const int indexSize = draw.indexBuffer != nullptr && draw.indexBuffer->desc.stride == 4 ? 4 : 2;
    int64_t boundBaseVertex = -1;
    for (int r = 0; r < draw.rangeCount; ++r)
    {
        DrawBuffersRange range = draw.ranges[r];
        uint32_t instances = range.instanceCount;
        if (bothEyesInstanced)
            instances = instances == 0 ? 2 : 2 * instances;
        if (m_ActiveProgram != nullptr && !baseVertexDraws)
        {
            if (int64_t(range.baseVertex) != boundBaseVertex)
            {
                BindDrawAttributes(draw.streams, draw.streamCount, draw.declaration, range.baseVertex, DefaultStreamSize(draw.ranges, draw.rangeCount),
                                   caps);
                boundBaseVertex = range.baseVertex;
            }
            range.baseVertex = 0;
        }
        DrawRange(range, indices, draw.indexBuffer != nullptr, indexSize, instances, r == 0, caps);
    }
}

// GL draws need the active program; without one only the statistics count.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void GfxDeviceGLES::DrawRange(const DrawBuffersRange& range, const DataBufferGLES* indices, bool indexed, int indexSize,
                                                            uint32_t instances, bool first, const GraphicsCaps& caps)
{
    if (m_ActiveProgram != nullptr)
    {
        // Only a geometry stage expects a topology.
        if (m_ActiveProgram->IsStagePresent(kGlslStageGeometry))
            CheckGeometryTopology(int(range.topology));
        if (indices != nullptr)
        {
            m_Api.BindElementArrayBuffer(indices->GetName());
            m_Api.DrawElements(caps, range.topology, range.firstIndexByte, GLsizei(range.indexCount), GLint(range.baseVertex), GLsizei(instances),
                               indexSize);
        }
        else if (!indexed)
            m_Api.DrawArrays(range.topology, GLint(range.firstVertex), GLsizei(range.vertexCount), GLsizei(instances));
    }
    const int64_t copies = std::max<uint32_t>(1, instances);
    const int64_t primitives = PrimitiveCount(range.topology, indices != nullptr ? range.indexCount : range.vertexCount) * copies;
    ++m_Stats.drawCalls;
    if (first)
        ++m_Stats.batches;
    m_Stats.primitives += primitives;
    m_Stats.primitives2 += primitives;
    m_Stats.vertices += int64_t(range.vertexCount) * copies;
    m_Counters.primitives += primitives;
    m_Counters.vertices += int64_t(range.vertexCount) * copies;
    m_Counters.instances += copies;
}

void GfxDeviceGLES::DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    if (vertexCount <= 0)
        return;
    BeforeDrawCall();
    CheckGeometryTopology(topology);
    // Without a program only the statistics count, as for buffer draws.
    if (m_ActiveProgram != nullptr)
        m_Api.DrawArrays(topology, 0, GLsizei(vertexCount), GLsizei(instanceCount > 1 ? instanceCount : 0));
    UpdateStereoConstantsForDraw();
    const int64_t copies = std::max(1, instanceCount);
    const int64_t primitives = PrimitiveCount(topology, vertexCount) * copies;
    ++m_Stats.drawCalls;
    ++m_Stats.batches;
    m_Stats.primitives += primitives;
    m_Stats.primitives2 += primitives;
    m_Stats.vertices += int64_t(vertexCount) * copies;
    m_Counters.primitives += primitives;
    m_Counters.vertices += int64_t(vertexCount) * copies;
    m_Counters.instances += copies;
}

void GfxDeviceGLES::BeforeDrawCall()
{
    BeforeDrawCall(GraphicsCaps::Instance(), false);
}

// monoKnown: the caller has found no single-pass stereo mode (the program's preparation and the
// GL calls on the way leave the mode as it is).
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void GfxDeviceGLES::BeforeDrawCall(const GraphicsCaps& caps, bool monoKnown)
{
    // The current context's framebuffers read in line (GetFramebuffers is a call).
    m_ContextTable->GetCurrentFramebuffers()->ApplyPending(false);
    m_Api.ApplyScissorTest();
    if (m_ActiveProgram != nullptr && m_ActiveParameters != nullptr)
    {
        GlslProgramVariant* variant = m_ActiveProgram->PrepareForDraw(m_Api, m_ParametersGeneration, m_InstancingArraySize);
        if (variant != nullptr)
            SendBuiltinMatrices(*variant);
        else
            AdvanceViewGeneration();
        m_StateRecord->worldMatrixChanged = 0;
    }
    m_StateRecord->constantBuffers.Apply(2, false);
    if ((caps.shaderCapsFlags & 0x8000u) != 0)
    {
        BindRandomWriteTargets();
        m_StateRecord->FlushPendingBarriers();
    }
    // Last: the eye's constant buffers replace the list's shared ones just applied. Without
    // stereo, with both eyes current, that is the same apply again: nothing is dirty any more and
    // every binding is in place, so it is left out.
    if ((!monoKnown && m_State.stereoMode != kSinglePassStereoNone) || m_SinglePassStereo.GetCurrentEye() != kStereoEyeBoth)
        PrepareStereoDraw();
}

// View or projection matrices written since the last look (viewDirty) may differ from the device's
// copy, which a variant about to be sent them must also hold: the generation moves on with the
// copy. Other built-ins changing (dirty alone) leave the copy as it is; the mark of those is
// cleared here too, as the draw takes them.
inline void GfxDeviceGLES::AdvanceViewGeneration()
{
    static_assert(kShaderMatProj == 0 && kShaderMatView == 1 && kShaderMatInvView == 2 && kShaderMatViewProj == 3,
                  "the view and projection built-ins are the first four matrices");
    BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
    if (builtins.viewDirty != 0)
    {
        if (memcmp(m_ViewMatrices, builtins.matrices, sizeof(m_ViewMatrices)) != 0)
        {
            memcpy(m_ViewMatrices, builtins.matrices, sizeof(m_ViewMatrices));
            ++m_ViewGeneration;
        }
        builtins.viewDirty = 0;
    }
    builtins.dirty = 0;
}

inline void GfxDeviceGLES::SendBuiltinMatrix(const GlslProgramVariant& variant, int slot, const Matrix4x4f& matrix)
{
    const GLint location = variant.builtinLocations[slot];
    if (location < 0)
        return;
    if (m_ActiveParameters->GetBuiltinMatrixSlot(slot).flag != 0)
        m_Api.gl.glUniform4fv(location, 4, matrix.GetPtr());
    else
        m_Api.gl.glUniformMatrix4fv(location, 1, GL_FALSE, matrix.GetPtr());
}

// The world matrix (and its inverse, for a program that reads it) when it changed; the view and
// projection matrices when the variant holds another generation of them: what a GL program was
// sent stays in it.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void GfxDeviceGLES::SendBuiltinMatrices(GlslProgramVariant& variant)
{
    if (m_StateRecord->worldMatrixChanged != 0)
    {
        const Matrix4x4f& world = GetWorldMatrix();
        SendBuiltinMatrix(variant, 0, world);
        // Worked out only for a program that reads it, and again only for another world matrix.
        if (variant.builtinLocations[1] >= 0)
        {
            if (!m_WorldInverseHanded && (!m_InverseWorldValid || memcmp(m_InverseWorldKey.GetPtr(), world.GetPtr(), sizeof(Matrix4x4f)) != 0))
            {
                m_InverseWorldKey = world;
                m_InverseWorld = Matrix4x4f::InverseAffineOrIdentity(world);
                m_InverseWorldValid = true;
            }
            SendBuiltinMatrix(variant, 1, m_InverseWorld);
        }
    }
    AdvanceViewGeneration();
    if (variant.viewGeneration != m_ViewGeneration)
    {
        SendBuiltinMatrix(variant, 2, m_ViewMatrices[kShaderMatView]);
        SendBuiltinMatrix(variant, 3, m_ViewMatrices[kShaderMatInvView]);
        SendBuiltinMatrix(variant, 4, m_ViewMatrices[kShaderMatProj]);
        SendBuiltinMatrix(variant, 5, m_ViewMatrices[kShaderMatViewProj]);
        variant.viewGeneration = m_ViewGeneration;
    }
}

inline void GfxDeviceGLES::MarkDrawBuffersUsed(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount)
{
    MarkUsed(indexBuffer);
    m_StateRecord->constantBuffers.MarkUsed();
    for (int s = 0; s < streamCount; ++s)
        MarkUsed(streams[s].buffer);
}

// Out of line: the common draw (one range, base-vertex draws, no single-pass stereo) carries none
// of its registers.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::noinline]] void GfxDeviceGLES::DrawBuffersGeneral(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                                         const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                                         uint32_t channels, const GraphicsCaps& caps)
{
    // With base-vertex draws the attributes are bound once; otherwise each range rebinds them at
    // its base vertex (DrawRanges).
    if (caps.gles.hasDrawBaseVertex != 0)
        BindDrawAttributes(streams, streamCount, declaration, 0, DefaultStreamSize(ranges, rangeCount), caps);
    BeforeDrawCall(caps, false);
    const StereoDrawArguments draw{indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels};
    // Without single-pass stereo the stereo support draws the ranges once for the current eye and
    // has nothing to restore afterwards.
    if (m_State.stereoMode == kSinglePassStereoNone)
        DrawRanges(draw, false, caps);
    else
    {
        DrawBuffersStereo(draw);
        UpdateStereoConstantsForDraw();
    }
    MarkDrawBuffersUsed(indexBuffer, streams, streamCount);
}

// Last: it takes the draw preparation and the common draw in line.
void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    if (declaration == nullptr)
        return;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (rangeCount != 1 || caps.gles.hasDrawBaseVertex == 0 || m_State.stereoMode != kSinglePassStereoNone)
        return DrawBuffersGeneral(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels, caps);
    // The steps of DrawBuffersGeneral for its one range.
    // The vertex streams are marked used as their binding is looked at.
    const DrawBuffersRange& range = ranges[0];
    BindDrawAttributes(streams, streamCount, declaration, 0, uint64_t(range.vertexCount) * 16, caps);
    BeforeDrawCall(caps, true);
    DataBufferGLES* indices = DrawBufferData(indexBuffer);
    DrawRange(range, indices, indexBuffer != nullptr, indexBuffer != nullptr && indexBuffer->desc.stride == 4 ? 4 : 2, range.instanceCount, true, caps);
    if (indices != nullptr)
        indices->MarkUsed();
    m_StateRecord->constantBuffers.MarkUsed();
}
