#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderData.h"

class ComputeBuffer;
class Matrix4x4f;
class MeshVertexFormat;
class ParticleSystemParticles;
class ParticleSystemSharedData;
class UVModule;
struct DynamicVBOGeometryJob;

// What one renderer's draw needs of the geometry its last camera render planned: the chunks the
// jobs write into, where its vertices and indices start in them, how many particles and trail
// vertices were reserved and how they are laid out. Written by the planning on the main thread,
// read by the draws after the jobs' fences. Plain data.
struct ParticleSystemDrawData
{
    DynamicVBOChunkHandle geometryChunk;
    DynamicVBOChunkHandle trailGeometryChunk;
    uint32_t vertexByteOffset = 0;
    // The start of the shared quad index list for quad modes.
    uint32_t indexByteOffset = 0;
    // 0: nothing to draw this frame.
    uint32_t particleCount = 0;
    uint32_t vertexStride = 0;
    // Mesh particles: the job's plan (no mesh for quad modes), the instance buffer and its job.
    MeshParticleList meshPlan;
    const ComputeBuffer* instanceBuffer = nullptr;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;
    bool trailHasLightingData = false;
    // All bits with lit trails, else 0.
    int32_t trailLightingMask = 0;
    uint32_t instancedJobHandle = 0;
    // The renderer's layout and render mode when planned, for the draws.
    const MeshVertexFormat* vertexFormat = nullptr;
    uint16_t renderMode = 0;
};

// One geometry job of the particle or trail batch: the system's shared block (retained while the
// job may read it; none for the shared quad index job) with the render data and the renderer's
// settings copied when planned, so that neither the renderer nor the system is read while the job
// runs on a worker.
struct ParticleRenderJob
{
    MemLabelId label = kMemParticles;
    ParticleSystemSharedData* shared = nullptr;
    ParticleGeometryJobData renderData;
    ParticleRenderSettings settings;
    // Mesh particles' plan; no mesh for quads. The job holds one reference on each entry's shared
    // geometry.
    MeshParticleList meshPlan;
    uint16_t sortMode = 0;
    float normalDirection = 1.0f;
    bool separatelyAllocated = false;

    // Points at the system's block without retaining it (the planning does when it schedules the
    // job) and clears the mesh plan; no system clears the pointer.
    static void Init(ParticleRenderJob& job, ParticleSystemSharedData* shared);
    // The job function of the particle batch for request index.
    static void Run(void* batch, unsigned index);
    // The quad writer the settings select, or the mesh writer of a job with meshes, into vertices
    // (and indices for meshes); nothing for modes above 3 without meshes.
    static void WriteGeometry(ParticleRenderJob& job, void* vertices, void* indices);
    // Drops the job's references on its meshes' geometry and on the system's block; the last one
    // frees the block.
    static void Release(ParticleRenderJob& job);
};

// An instanced mesh job, allocated on its own: where the device put the job's output memory, then
// the job.
struct InstancedParticleRenderJob
{
    void* output = nullptr;
    ParticleRenderJob job;

    // The job function of the instanced batch: writes the records, releases and frees the record.
    static void Run(void* record);
};

// A batch as the device hands it to its jobs: the requests and the job records, one each.
struct ParticleGeometryBatch
{
    DynamicVBOGeometryJob* requests = nullptr;
    ParticleRenderJob* jobs = nullptr;
};

// Frees a particle or trail batch block once all its jobs ran.
void ReleaseGeometryBatch(void* batch);

// Six 16-bit indices per quad of four vertices: 4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3; a count below six
// writes nothing.
void WriteParticleQuadIndices(uint16_t* indices, uint32_t indexCount);

// The texture-sheet word of the render data (tiles across and down, limited to 4095 each, the
// module's UV channel mask, flipbook and flip bits while that mask is not 0), the inverse tile
// sizes and the frame count; the module off counts as one tile.
void PackParticleSheetFlags(const UVModule& uv, ParticleGeometryJobData& data);

// The draw orders of the renderer's sort modes.
enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3
};

// Sort records hold the key's bits above the particle index; keys compare as unsigned integers.
void SortParticleKeysDescending(uint64_t* first, uint64_t* end);
void SortParticleKeysAscending(uint64_t* first, uint64_t* end);
// The draw order of a sort mode into pairs (room for the count rounded up to four, padded with the
// last record): mode 1 farthest first by the camera's depth axis (a particle behind the camera
// as the nearest), mode 2 the most remaining lifetime first, mode 3 the least. False, nothing
// written, for other modes.
bool SortParticles(const Matrix4x4f& simulationToCamera, const ParticleSystemParticles& particles, uint16_t sortMode, uint64_t* pairs);
