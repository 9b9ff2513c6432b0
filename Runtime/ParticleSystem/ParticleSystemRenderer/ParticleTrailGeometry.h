#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"

class MinMaxCurve;
class MinMaxGradient;
class ParticleSystemModuleSet;
class ParticleSystemParticles;
struct ParticleRenderJob;

// The width and colour one particle gives the trail points it owns: the width curve and colour
// gradient along the trail with the particle's random factor for each, its width multiplier and
// its tint. Plain values of one job.
struct TrailPointParams
{
    const MinMaxCurve* widthCurve;
    const MinMaxGradient* colorGradient;
    float widthRandom;
    float colorRandom;
    float width;
    ColorRGBA32 color;
};

// The trail batch's job: one system's per-particle trails (each particle's position followed by
// its trail points, newest first, the oldest sliding toward the next as it expires) or its
// ribbons (living particles joined by age, dealt in turn to ribbonCount ribbons, cut where the
// parent changes when asked), written as one camera-facing triangle strip of 24-byte (52 with
// lighting data) vertices, consecutive lines joined by repeated end vertices. Runs on a job
// worker over the system's shared block, which nothing changes until the trail fence; writes
// only its own reserved range and never past it.
struct TrailRenderJob
{
    // The job function: writes the geometry of the request's job, then drops the job's reference.
    static void Run(void* batch, unsigned index);
    // The strips of job's system into vertices (vertexCount of them reserved; null writes nothing).
    // Returns the vertices written; the rest of the reservation is zeroed (degenerate triangles).
    static uint32_t WriteGeometry(const ParticleRenderJob& job, void* vertices, uint32_t vertexCount);
    // Particle i's params: its size (x; the square root of x × y with 3D start sizes; the cube
    // root of x × y × z for mesh particles) times scale with sizeAffectsWidth, else scale; its
    // colour tinted by the colour modules with inheritParticleColor (else white), times the
    // colour over its lifetime.
    static TrailPointParams EvaluatePointParams(const ParticleSystemModuleSet& modules, const ParticleSystemParticles& particles, size_t i,
        bool meshMode, float scale);
    // The vertices the reservation holds for trails of this frame: the per-particle count the
    // update left, or for ribbons 2 × (n + min(n, ribbonCount)), doubled when split by parent.
    static uint64_t ReservedVertexCount(const ParticleSystemModuleSet& modules, const ParticleSystemParticles& particles, uint64_t particleCount);
};

// (a × (b + 1)) >> 8 on each 8-bit channel.
ColorRGBA32 MultiplyTrailColors(ColorRGBA32 a, ColorRGBA32 b);
