/*
 * Writes immediate-mode vertices straight into dynamic buffer chunks and draws each chunk when it
 * fills or the batch ends. m_Write is both the write position and the open flag: AcquireChunk sets
 * it, End clears it, and Begin, Vertex and End test it first. Attribute calls only change
 * m_Current, which Vertex copies out whole, so an attribute must be set before the vertex it
 * belongs to.
 */
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Counts complete primitives only: 7 vertices of a triangle list give 2. The strip cases test the
// count first because an unsigned 1 - 2 would wrap to a huge number. An unknown topology gives 0,
// so End submits nothing for it.
uint32_t ImmediatePrimitiveCount(int topology, uint32_t vertices)
{
    switch (topology)
    {
    case kDynamicVBOTriangles: return vertices / 3;
    case kDynamicVBOTriangleStrip: return vertices >= 2 ? vertices - 2 : 0;
    case kDynamicVBOQuads: return vertices / 4;
    case kDynamicVBOLines: return vertices / 2;
    case kDynamicVBOLineStrip: return vertices >= 1 ? vertices - 1 : 0;
    case kDynamicVBOPoints: return vertices;
    default: return 0;
    }
}
}

ImmediateModeRecorder::ImmediateModeRecorder(GfxDevice& device) : m_Device(device)
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    ResetAttributes();
    m_SavedStripVertex = m_Current;
}

void ImmediateModeRecorder::ResetAttributes()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& c : m_Current.color)
        c = 1.0f;
}

bool ImmediateModeRecorder::AcquireChunk()
{
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    if (!vbo.AcquireChunk16(sizeof(ImmediateModeVertex), kChunkVertices, 0, m_Topology, m_Chunk) || m_Chunk.vertexPointer == nullptr)
    {
        m_Write = nullptr;
        return false;
    }
    m_Write = static_cast<uint8_t*>(m_Chunk.vertexPointer);
    return true;
}

void ImmediateModeRecorder::Begin(int topology, uint32_t channels)
{
    if (m_Write != nullptr)
        return;
    m_Channels = channels;
    m_Topology = topology;
    // On failure m_Write stays null, so the batch counts as closed and its vertices are ignored.
    AcquireChunk();
    ResetAttributes();
}

void ImmediateModeRecorder::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    m_Current.position[0] = x, m_Current.position[1] = y, m_Current.position[2] = z;
    std::memcpy(m_Write, &m_Current, sizeof(ImmediateModeVertex));
    m_Write += sizeof(ImmediateModeVertex);
    ++m_VertexCount;
    const bool strip = m_Topology == kDynamicVBOTriangleStrip;
    // Vertex 767 is kept aside because End gives up the chunk before the next one is filled;
    // vertex 768 is still in m_Current.
    if (m_VertexCount == kChunkVertices - 1 && strip)
        m_SavedStripVertex = m_Current;
    if (m_VertexCount != kChunkVertices)
        return;
    // 768 divides by 2, 3 and 4, so no list primitive is cut here. A full strip chunk holds 766
    // triangles, an even number, so the alternating winding carries on unchanged in the next
    // chunk.
    End();
    if (!AcquireChunk() || !strip)
        return;
    // The strip goes on: its last two vertices open the next chunk.
    std::memcpy(m_Write, &m_SavedStripVertex, sizeof(ImmediateModeVertex));
    std::memcpy(m_Write + sizeof(ImmediateModeVertex), &m_Current, sizeof(ImmediateModeVertex));
    m_Write += 2 * sizeof(ImmediateModeVertex);
    m_VertexCount = 2;
}

void ImmediateModeRecorder::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x, m_Current.normal[1] = y, m_Current.normal[2] = z;
}

void ImmediateModeRecorder::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r, m_Current.color[1] = g, m_Current.color[2] = b, m_Current.color[3] = a;
}

void ImmediateModeRecorder::TexCoordAll(float s, float t, float r)
{
    for (int unit = 0; unit < kTexCoordUnits; ++unit)
        TexCoord(unit, s, t, r);
}

void ImmediateModeRecorder::TexCoord(int unit, float s, float t, float r)
{
    // A negative unit would write before the coordinates; it is ignored like one above 7.
    if (unit < 0 || unit >= kTexCoordUnits)
        return;
    // Units 4-7 have no room in ImmediateModeVertex and are not emitted by Vertex; unit 5, for
    // example, lands in m_ExtraTexCoords[1].
    float* out = unit < 4 ? m_Current.texCoords[unit] : m_ExtraTexCoords[unit - 4];
    out[0] = s, out[1] = t, out[2] = r;
}

void ImmediateModeRecorder::End()
{
    if (m_Write == nullptr)
        return;
    const uint32_t primitives = ImmediatePrimitiveCount(m_Topology, m_VertexCount);
    const bool hasPass = m_Device.IsShaderActive(kShaderVertex);
    if (!hasPass)
        DebugStringToFile("GL.End requires material.SetPass before!", "", 0, kError);
    VertexDeclaration* declaration = ImmediateVertexFormat.GetVertexDeclaration(m_Device, m_Channels);
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    // The chunk is committed even if nothing is drawn. A strip of exactly 768 vertices ends with a
    // second chunk of just the two carried ones, which makes 0 primitives.
    vbo.CommitChunk(m_Chunk, m_VertexCount, 0);
    if (primitives != 0 && hasPass)
        vbo.SubmitChunk(m_Chunk, declaration, nullptr, 0);
    m_Chunk.vertexPointer = nullptr;
    m_Chunk.indexPointer = nullptr;
    m_Chunk.sequenceIndex = DynamicVBOChunkHandle::kNoChunk;
    m_Chunk.frameWord = 0;
    m_Write = nullptr;
    m_VertexCount = 0;
}
