#pragma once
#include <cstdint>

class ParticleSystemParticles;
class UVModule;
struct ParticleGeometryJobData;
struct ParticleRenderScratch;
struct ParticleRenderSettings;

// One member of the quad writer family: writes four vertices per particle (the count rounded up
// to a multiple of four) at vertices, in the fixed 36-byte layout or, with custom vertex streams,
// in the settings' layout. Reads only its arguments; job threads.
typedef void (*ParticleQuadWriter)(uint8_t* vertices, const ParticleGeometryJobData& renderData, const ParticleRenderSettings& settings,
                                   const UVModule& uv, const ParticleSystemParticles& particles, const ParticleRenderScratch& scratch);

// The eighteen members, full-featured first (pivot, separate sizes, sprite frames), then their
// reduced twins in the same order.
enum ParticleQuadWriterMember
{
    kParticleQuadStretched = 0,
    kParticleQuadHorizontal,
    kParticleQuadVertical,
    kParticleQuadFacing3D,
    kParticleQuadVelocity3D,
    kParticleQuadAxes3D,
    kParticleQuadFacing,
    kParticleQuadVelocity,
    kParticleQuadAxes,
    kParticleQuadReducedOffset,
    kParticleQuadWriterCount = 18
};

// The member a job uses: full-featured for a pivot, per-axis sizes or sprite frames; then by render
// mode, and for billboards by three-axis rotation and alignment. -1 for render modes above 3.
int SelectParticleQuadWriter(const ParticleRenderSettings& settings, const UVModule& uv, const ParticleSystemParticles& particles);
ParticleQuadWriter GetParticleQuadWriter(int member);

// Writes the job's quads with the member it selects; nothing for render modes above 3.
void WriteParticleQuads(uint8_t* vertices, const ParticleGeometryJobData& renderData, const ParticleRenderSettings& settings,
                        const UVModule& uv, const ParticleSystemParticles& particles, const ParticleRenderScratch& scratch);
