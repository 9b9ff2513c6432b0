#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// One vertex as immediate mode emits it: position, normal, colour (floats) and three coordinates
// on each of texture units 0-3, 88 bytes.
struct ImmediateModeVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateModeVertex) == 88, "the immediate vertex stream's stride");

// Collects immediate-mode vertices of one begin/end bracket straight into chunks of the device's
// dynamic buffer and draws each chunk with the pass current at its end. A chunk holds at most
// kChunkVertices vertices; a full chunk is drawn at once and the batch goes on in a new one (a
// triangle strip carries its last two vertices over). Closed while no chunk is open: vertices
// are then ignored, the other attributes still update. One per device, on the device's thread.
class ImmediateModeRecorder
{
public:
    static constexpr uint32_t kChunkVertices = 768;
    static constexpr int kTexCoordUnits = 8;

    explicit ImmediateModeRecorder(GfxDevice& device);

    // Ignored while a batch is open (its topology is kept).
    void Begin(int topology, uint32_t channels);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float s, float t, float r);
    // Units outside 0-7 are ignored.
    void TexCoord(int unit, float s, float t, float r);
    // Draws what was emitted when a vertex program is bound (else posts an error), and closes.
    void End();
    // Position and normal 0, colour white, units 0-3 zero; units 4-7 keep their values.
    void ResetAttributes();

    bool IsOpen() const { return m_Write != nullptr; }
    const ImmediateModeVertex& GetCurrentVertex() const { return m_Current; }
    const float* GetExtraTexCoord(int unit) const { return m_ExtraTexCoords[unit - 4]; }

private:
    bool AcquireChunk();

    GfxDevice& m_Device;
    uint32_t m_Channels = 0;
    uint8_t* m_Write = nullptr;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateModeVertex m_Current;
    float m_ExtraTexCoords[4][3] = {};
    ImmediateModeVertex m_SavedStripVertex;
    int32_t m_Topology = 0;
    uint32_t m_VertexCount = 0;
};
