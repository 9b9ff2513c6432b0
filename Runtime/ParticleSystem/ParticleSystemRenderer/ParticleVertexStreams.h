#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemVertexStream.h"

class ParticleSystemParticles;
struct ParticleGeometryJobData;
struct ParticleRenderScratch;

// Where the writer-owned streams of one job live in the first particle's stream record: one
// pointer per id, null for ids the list does not hold and for those the filler writes itself.
// Ids 0-3 point at the record base only to mark them requested. A pointer plus particle index
// times the record stride addresses that particle's copy. Filled per job; the job's own.
struct ParticleVertexStreamPointers
{
    uint8_t* stream[kParticleVertexStreamCount];
};

// The size arrays the renderer draws with: the current sizes when the particles keep them, else
// the start sizes; without per-axis sizes y and z are the x array.
const float* GetParticleRenderSizes(const ParticleSystemParticles& particles, int axis);

// Walks the stream list (up to the terminator or 45 ids), records in pointers where each
// writer-owned stream lives and writes, for every particle, each filler stream into the particle's
// record at recordBase + index × recordStride. rotation3D (bit 0) keeps three-axis rotations and
// angular velocities; texCoordsOutsideRecord keeps ids 4-7 out of the record. An id above the
// terminator is logged and takes no room. Job threads; writes only the given record and pointers.
void FillParticleVertexStreams(const uint8_t* streamList, uint8_t* recordBase, size_t recordStride, uint8_t rotation3D,
                               const ParticleGeometryJobData& renderData, const ParticleSystemParticles& particles,
                               const ParticleRenderScratch& renderTimeData, ParticleVertexStreamPointers& pointers,
                               uint8_t texCoordsOutsideRecord);
