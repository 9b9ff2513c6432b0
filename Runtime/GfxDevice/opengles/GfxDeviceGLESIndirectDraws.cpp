// The OpenGL ES device's draws beside DrawBuffers: from argument buffers written on the GPU
// (indirect) and without vertex streams (procedural), and the geometry stage's topology check.
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"

namespace
{
int IndexSizeOf(const GfxBuffer* indices)
{
    // A stride of 4 means 4-byte indices; any other stride counts as 2. The buffer is read without
    // a null test, so callers ask only once DataOf has found its storage.
    return indices->desc.stride == 4 ? 4 : 2;
}

// Null has two causes here, no buffer at all or a buffer without GL storage; DrawBuffersIndirect
// tells them apart by testing the buffer pointer as well.
DataBufferGLES* DataOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr;
}
}

// A mismatch is only logged and the draw still goes ahead. Without an active program or a geometry
// stage there is nothing to compare.
void GfxDeviceGLES::CheckGeometryTopology(int topology)
{
    if (m_ActiveProgram == nullptr || !m_ActiveProgram->IsStagePresent(kGlslStageGeometry))
        return;
    if (m_ActiveProgram->GetGeometryInputTopology() != topology)
        LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader", kScriptingError);
}

// Shared first half of the indirect draws. Null means the arguments have no compute record or no
// storage; that is found before any barrier or draw state is touched, and the caller must then
// skip its draw.
DataBufferGLES* GfxDeviceGLES::PrepareIndirectDraw(GfxBuffer* arguments, int topology)
{
    // Arguments come from a compute buffer with its storage.
    BufferGLES* buffer = static_cast<BufferGLES*>(arguments);
    ComputeBufferRecordGLES* record = buffer != nullptr ? buffer->GetComputeRecord() : nullptr;
    DataBufferGLES* data = record != nullptr ? buffer->GetDataBuffer() : nullptr;
    if (data == nullptr)
        return nullptr;
    // The counts may have been written by shaders: the command barrier covers them.
    m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierCommand);
    // The barrier and this mask are set ahead of BeforeDrawCall, because that call flushes the
    // pending barriers; one added later would miss this draw.
    m_StateRecord->barrierMask = kGLESBarrierMaskIndirectDraw;
    BeforeDrawCall();
    CheckGeometryTopology(topology);
    return data;
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                                        GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t)
{
    // The compute record is tested here as well as in PrepareIndirectDraw, since the attributes
    // are bound before that call.
    if (declaration == nullptr || argsBuffer == nullptr || static_cast<BufferGLES*>(argsBuffer)->GetComputeRecord() == nullptr)
        return;
    const uint32_t mask = m_ActiveProgram != nullptr ? uint32_t(m_ActiveProgram->m_VertexInputWord) : 0u;
    // Base vertex and default stream size are both 0: the vertex count lies in the argument
    // buffer, so no size can be worked out from ranges as DrawBuffers does.
    BindVertexAttributes(*this, mask, static_cast<VertexDeclarationGLES*>(declaration)->channels, streams, streamCount, 0, 0);
    DataBufferGLES* arguments = PrepareIndirectDraw(argsBuffer, topology);
    if (arguments == nullptr)
        return;
    DataBufferGLES* indices = DataOf(indexBuffer);
    if (m_ActiveProgram != nullptr)
    {
        // An index buffer with storage draws indexed and a null one draws plain vertices. One
        // given without storage draws nothing, rather than reading the vertices unindexed.
        if (indices != nullptr)
        {
            m_Api.BindElementArrayBuffer(indices->GetName());
            m_Api.DrawElementsIndirect(topology, arguments->GetName(), argsOffset, IndexSizeOf(indexBuffer));
        }
        else if (indexBuffer == nullptr)
            m_Api.DrawArraysIndirect(topology, arguments->GetName(), argsOffset);
    }
    // The buffers are marked used even when no program was active and no GL draw was issued.
    if (indices != nullptr)
        indices->MarkUsed();
    arguments->MarkUsed();
    m_StateRecord->constantBuffers.MarkUsed();
    for (int s = 0; s < streamCount; ++s)
        if (DataBufferGLES* data = DataOf(streams[s].buffer))
            data->MarkUsed();
    UpdateStereoConstantsForDraw();
}

void GfxDeviceGLES::DrawProceduralIndexed(GfxBuffer* indexBuffer, int topology, int indexCount, int instanceCount)
{
    DataBufferGLES* indices = DataOf(indexBuffer);
    // Indices are required, so this returns before BeforeDrawCall has applied any state.
    if (indices == nullptr)
        return;
    BeforeDrawCall();
    CheckGeometryTopology(topology);
    if (m_ActiveProgram != nullptr)
    {
        m_Api.BindElementArrayBuffer(indices->GetName());
        // The draw starts at index byte 0 with base vertex 0.
        m_Api.DrawElements(topology, 0, GLsizei(indexCount), 0, GLsizei(instanceCount), IndexSizeOf(indexBuffer));
    }
    indices->MarkUsed();
    UpdateStereoConstantsForDraw();
}

// Nothing is added to m_Stats, unlike in DrawProcedural: the counts stay in the argument buffer,
// which is not read back here.
void GfxDeviceGLES::DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset)
{
    DataBufferGLES* arguments = PrepareIndirectDraw(args, topology);
    if (arguments == nullptr)
        return;
    if (m_ActiveProgram != nullptr)
        m_Api.DrawArraysIndirect(topology, arguments->GetName(), offset);
    arguments->MarkUsed();
    UpdateStereoConstantsForDraw();
}

void GfxDeviceGLES::DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, int topology, GfxBuffer* args, uint32_t offset)
{
    DataBufferGLES* indices = DataOf(indexBuffer);
    // Missing index storage ends the draw before PrepareIndirectDraw adds a barrier; there is no
    // fall back to an unindexed draw as in DrawBuffersIndirect.
    if (indices == nullptr)
        return;
    DataBufferGLES* arguments = PrepareIndirectDraw(args, topology);
    if (arguments == nullptr)
        return;
    if (m_ActiveProgram != nullptr)
    {
        m_Api.BindElementArrayBuffer(indices->GetName());
        m_Api.DrawElementsIndirect(topology, arguments->GetName(), offset, IndexSizeOf(indexBuffer));
    }
    indices->MarkUsed();
    arguments->MarkUsed();
    UpdateStereoConstantsForDraw();
}
