#pragma once
#include <cstddef>
#include <cstdint>

class ParticleSystemModuleSet;
class ParticleSystemParticles;
struct MeshParticleList;
struct ParticleGeometryJobData;
struct ParticleRenderScratch;
struct ParticleRenderSettings;

// The writers of mesh particles: one copy of a mesh per particle into the job's vertex and index
// ranges (in draw order, stopping before the copy that would reach the vertex limit or pass what
// the plan reserved), or one instance record per particle (in storage order, grouped by mesh) when
// the plan is instanced. Each copy is turned by the particle's matrix: the alignment's basis times
// its rotation, scaled by its size, around the renderer's pivot. They read only their arguments
// and write only the given ranges; job threads.
typedef void (*MeshParticleWriter)(const MeshParticleList& plan, const ParticleGeometryJobData& data, const ParticleSystemParticles& particles,
                                   const ParticleRenderScratch& scratch, const ParticleRenderSettings& settings,
                                   const ParticleSystemModuleSet& modules, uint8_t* vertices, void* indices);

// The ten members: alignments 0 view, 1 world, 2 local, 3 facing and 4 velocity (any value above
// 4 writes as 4), one mesh first, then several meshes. -1 without a mesh.
int SelectMeshParticleWriter(int32_t renderAlignment, int meshCount);
MeshParticleWriter GetMeshParticleWriter(int member);
// Writes the plan's geometry with the member it selects; nothing without a mesh.
void WriteMeshParticleGeometry(const MeshParticleList& plan, const ParticleGeometryJobData& data, const ParticleSystemParticles& particles,
                               const ParticleRenderScratch& scratch, const ParticleRenderSettings& settings,
                               const ParticleSystemModuleSet& modules, uint8_t* vertices, void* indices);

// The mesh a particle draws among meshCount (at least 2): one draw of a generator seeded from its
// seed, so that it keeps the mesh all its life.
int PickParticleMesh(uint32_t seed, int meshCount);

// Whole triangles of count indices, each plus base, into destination (a 16-bit destination keeps
// the low 16 bits); returns the destination advanced by count entries.
uint32_t* CopyMeshParticleIndices(uint32_t* destination, const uint32_t* source, size_t count, uint32_t base);
uint16_t* CopyMeshParticleIndices(uint16_t* destination, const uint32_t* source, size_t count, uint32_t base);
uint32_t* CopyMeshParticleIndices(uint32_t* destination, const uint16_t* source, size_t count, uint32_t base);
uint16_t* CopyMeshParticleIndices(uint16_t* destination, const uint16_t* source, size_t count, uint32_t base);
