#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"

struct GfxBoundPass;
struct GeometryJobInstruction;
struct GeometryJobTempInstruction;
struct DynamicVBOGeometryJob;
struct GeometryJobChunk;
typedef void (*GeometryJobPostScheduleFunc)(const JobFence& fence, void* userData);

// The draws a device issues: vertex and index buffers with a declaration, indirect and procedural
// draws, geometry jobs that fill the dynamic buffer, the dynamic batcher and immediate mode.
// Called on the thread that owns the device, with the pass and render state bound first; the
// buffer draws, the batcher and immediate mode get their shared body from GfxDevice.
class GfxDrawInterface
{
public:
    // ---- Draws, geometry jobs and the dynamic batcher ----
    virtual void DrawBatchedItems(const void* batch) { (void)batch; }
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                             int rangeCount, VertexDeclaration* declaration, uint32_t channels) = 0;
    virtual void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                                     GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels) = 0;
    // Geometry jobs (GeometryJobTable.h): jobs on workers writing into mapped buffers, into
    // temporary memory uploaded into a compute buffer, or into one dynamic-buffer chunk for a set
    // of jobs. A job is completed (by its job index, the low 24 bits of the value) before what it
    // wrote is drawn; CompleteAllGeometryJobs also commits the pending chunk.
    virtual void ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count) = 0;
    virtual void ScheduleGeometryJobsTempMemory(JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule,
                                                const GeometryJobTempInstruction* instructions, uint32_t count) = 0;
    virtual void ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule,
                                                void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology,
                                                GeometryJobChunk* outChunk) = 0;
    virtual void CompleteGeometryJob(uint32_t jobIndex) = 0;
    virtual void CompleteAllGeometryJobs() = 0;
    virtual void SyncAsyncJobs() = 0;
    // The dynamic batcher: Begin asks the dynamic buffer for one chunk of maxVertices vertices of
    // the stride and room for maxIndices 16-bit indices (quads stored as triangle pairs, 6 per 4);
    // each Add copies one mesh's vertices, transformed by its world matrix (BatchRendering.h), and
    // its indices rebased onto the batch (strips stitched) into the chunk, refusing with an error
    // what would pass the chunk; End draws the chunk once and counts the batch. Without a granted
    // chunk, Add and End do nothing. Topologies: 0 triangles, 1 strip, 2 quads, 3 lines, 4 line
    // strip, 5 points.
    virtual void BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration,
                                   int maxVertices, int maxIndices, int topology) = 0;
    virtual void AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord,
                                         uint32_t extraWord) = 0;
    virtual void EndDynamicBatch(int transformType) = 0;

    // ---- Immediate mode ----
    // Vertices collected between Begin and End with the current colour and first texture
    // coordinate (normals are not kept), drawn at End through the dynamic vertex buffer in the
    // position, colour and texture-coordinate format under the bound pass.
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) { (void)x, (void)y, (void)z; }
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) { ImmediateTexCoord(0, x, y, z); }
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(int topology, uint32_t channels) = 0;
    virtual void ImmediateEnd() = 0;

    // ---- Per draw ----
    virtual void BeforeDrawCall() = 0;
    virtual void UpdateStereoConstantsForDraw() = 0;

    // ---- Procedural draws ----
    virtual void DrawProcedural(int topology, int vertexCount, int instanceCount) { (void)topology, (void)vertexCount, (void)instanceCount; }
    virtual void DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset) { (void)topology, (void)args, (void)offset; }
    virtual void DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount) { (void)indices, (void)topology, (void)indexCount, (void)instanceCount; }
    virtual void DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset) { (void)indices, (void)topology, (void)args, (void)offset; }

    // ---- Bound pass ----
    // The material pass the following dynamic-buffer draws use (GfxBoundPass.h).
    virtual void BindPassForDraw(const GfxBoundPass&) {}

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxDrawInterface() = default;
};

// The current device's draw operations (GetGfxDevice() seen through this interface).
GfxDrawInterface& GetGfxDrawInterface();
