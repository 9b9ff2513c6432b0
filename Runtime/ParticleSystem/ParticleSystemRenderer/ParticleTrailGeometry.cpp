/*
 * Turns a particle system's trails into one continuous triangle strip inside a vertex range
 * reserved beforehand. Run passes a batch entry to WriteGeometry, where the trail mode selects
 * per-particle trails or ribbons. Both gather points in a scratch block, take width and colour
 * from EvaluatePointParams and hand the line to WriteTrailLine, which emits through a shared
 * writer whose cursor carries over from line to line. A line of n points costs 2n + 2 vertices;
 * the ribbon reservation, the room checks and the filler all rest on that figure, so they have to
 * change together.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleTrailGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemSharedData.h"

namespace
{
// Different salts draw separate random factors from the same particle seed, so width, colour along
// the trail and colour over lifetime do not vary in step. Changing a salt changes the look of
// existing trails.
constexpr uint32_t kTrailWidthSalt = 0xFEDC345Bu;
constexpr uint32_t kTrailColorSalt = 0x6CF2AC20u;
constexpr uint32_t kTrailLifetimeColorSalt = 0x591BC05Cu;

// The job's scratch for lines of up to capacity points: the line points and the strip arrays, in
// one temporary block.
class TrailLineScratch
{
public:
    explicit TrailLineScratch(size_t capacity)
    {
        // Two arrays of each element type, laid end to end below in the same order. A new array
        // has to be added both to this sum and to the pointer walk, or the last array runs past
        // the block. The memory starts uninitialised.
        const size_t bytes = capacity * (2 * sizeof(Vector3f) + 2 * sizeof(float) + 2 * sizeof(Vector2f));
        m_Block = ZELKO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        uint8_t* at = static_cast<uint8_t*>(m_Block);
        points = reinterpret_cast<Vector3f*>(at);
        at += capacity * sizeof(Vector3f);
        strip.points = reinterpret_cast<Vector3f*>(at);
        at += capacity * sizeof(Vector3f);
        strip.lengths = reinterpret_cast<float*>(at);
        at += capacity * sizeof(float);
        strip.widths = reinterpret_cast<float*>(at);
        at += capacity * sizeof(float);
        strip.directions = reinterpret_cast<Vector2f*>(at);
        at += capacity * sizeof(Vector2f);
        strip.mitres = reinterpret_cast<Vector2f*>(at);
    }
    ~TrailLineScratch() { ZELKO_FREE(kMemTempAlloc, m_Block); }
    // The destructor frees the block, so a copy would free it a second time.
    TrailLineScratch(const TrailLineScratch&) = delete;
    TrailLineScratch& operator=(const TrailLineScratch&) = delete;

    // The line as gathered, before the camera transform; the arrays of strip are what the vertices
    // are built from.
    Vector3f* points;
    LineStrip strip;

private:
    void* m_Block;
};

// Writes vertices into the reserved range, never past its end.
struct TrailVertexWriter
{
    // Moves on as vertices are written; WriteGeometry derives the returned count and the range to
    // zero from where it ends up.
    uint8_t* cursor;
    uint8_t* end;
    const Matrix4x4f& cameraToWorld;
    bool lit;

    size_t Stride() const { return lit ? LineBuilder::kLitVertexSize : LineBuilder::kPlainVertexSize; }
    // Vertex itself does not check for space, so callers ask here for a whole line before starting
    // it.
    bool HasRoomFor(size_t vertices) const { return size_t(end - cursor) >= vertices * Stride(); }
    void Vertex(const Vector3f& position, ColorRGBA32 color, float u, float v, const Vector2f& direction)
    {
        if (lit)
            LineBuilder::WriteLitVertex(cursor, cameraToWorld, position, color, u, direction, v);
        else
            LineBuilder::WriteVertex(cursor, cameraToWorld, position, color, u, v);
    }
    // 2n + 2 vertices at the camera's origin, white, u = v = 0: nothing visible.
    void Filler(size_t n)
    {
        // The same count that WriteTrailLine emits for n points, so a piece too short to draw uses
        // the room reserved for it: 4 vertices for a single particle.
        for (size_t k = 0; k < 2 * n + 2; ++k)
            Vertex(Vector3f(0.0f, 0.0f, 0.0f), ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f, Vector2f(0.0f, 0.0f));
    }
};

float TrailRandom(uint32_t seed, uint32_t salt)
{
    return Random01FromSeed(seed, salt);
}

ColorRGBA32 EvaluateTrailGradient(const MinMaxGradient& gradient, float t, float random)
{
    // The evaluator works on four samples at a time; all four lanes get the same input and the
    // first result is taken.
    const float times[4] = {t, t, t, t}, randoms[4] = {random, random, random, random};
    ColorRGBA32 out[4];
    EvaluateMinMaxGradient4(gradient, times, randoms, out);
    return out[0];
}

// One line of n >= 2 points (already in scratch.points) through toCamera, each point with the
// params of its particle (params[j], or params[0] for every point when perPoint is false).
void WriteTrailLine(TrailVertexWriter& out, TrailLineScratch& scratch, size_t n, const Matrix4x4f& toCamera, float referenceWidth,
    const TrailPointParams* params, bool perPoint, int32_t textureMode)
{
    LineStrip& strip = scratch.strip;
    // Must run before the loop: the loop reads the positions, lengths, directions and mitres of
    // strip, and the total divides the running distance.
    const float total = LineBuilder::PrepareStrip(strip, toCamera, scratch.points, n, referenceWidth);
    // Coinciding points have no length to measure along: their distance-based coordinates are 0.
    const bool hasLength = total > 1e-6f;
    // Modes 0 and 1 measure along the line, other modes count points. With three points at
    // distances 0, 2 and 8, the middle one gets u = 0.25 in mode 0, 2 in mode 1, 1 in mode 3 and
    // 0.5 in any other mode.
    const bool byDistance = textureMode == 0 || textureMode == 1;
    const float segments = float(n - 1);
    float distance = 0.0f;
    for (size_t j = 0; j < n; ++j)
    {
        distance += strip.lengths[j];
        const float x = byDistance ? (hasLength ? distance / total : 0.0f) : float(j) / segments;
        const float u = textureMode == 1 ? (hasLength ? distance : 0.0f) : (textureMode == 3 ? float(j) : x);
        // The curve and gradient are sampled at the 0-1 position even when u is a raw distance or
        // a point index. The clamp absorbs rounding that could push the summed distance just past
        // the total.
        const float t = std::min(std::max(x, 0.0f), 1.0f);
        const TrailPointParams& point = params[perPoint ? j : 0];
        const ColorRGBA32 color = MultiplyTrailColors(EvaluateTrailGradient(*point.colorGradient, t, point.colorRandom), point.color);
        // Half the width, since the two vertices of a point sit on opposite sides of it.
        const float h = 0.5f * point.width * point.widthCurve->Evaluate(t, point.widthRandom);
        const Vector3f& p = strip.points[j];
        // Point j takes entry j + 1 and the last point reuses entry n - 1, so entry 0 is not read.
        // This indexing needs n >= 2.
        const Vector2f& dir = strip.directions[std::min(j + 1, n - 1)];
        const Vector3f side(h * dir.x, h * dir.y, 0.0f);
        // The first and last vertices of the line are doubled, so the strip can pass from one line
        // to the next through zero-area triangles. That gives 3 + 2(n - 2) + 3 = 2n + 2 vertices,
        // 10 for four points.
        if (j == 0)
        {
            out.Vertex(p + side, color, u, 1.0f, dir);
            out.Vertex(p + side, color, u, 1.0f, dir);
            out.Vertex(p - side, color, u, 0.0f, dir);
        }
        else if (j == n - 1)
        {
            out.Vertex(p + side, color, u, 1.0f, dir);
            out.Vertex(p - side, color, u, 0.0f, dir);
            out.Vertex(p - side, color, u, 0.0f, dir);
        }
        else
        {
            // Inner points are offset along the mitre of the joint, so both neighbouring segments
            // share the same two vertices. Mitres are stored from the first inner point, hence j -
            // 1.
            const Vector2f& m = strip.mitres[j - 1];
            const Vector3f mitre(h * m.x, h * m.y, 0.0f);
            out.Vertex(p - mitre, color, u, 1.0f, dir);
            out.Vertex(p + mitre, color, u, 0.0f, dir);
        }
    }
}

float CubeRootOfScale(const Vector3f& scale)
{
    // A single factor standing for a scale that may differ per axis: (1, 2, 4) gives 2. The
    // absolute value keeps mirrored emitters from producing negative widths.
    return std::cbrt(std::fabs(scale.x * scale.y * scale.z));
}

// The share of the tail between the oldest point (time older) and the next (time next) that has
// expired by clock for points living life seconds. Equal times (the clock stopped advancing at
// its precision) give all or nothing by whether the oldest has expired.
float TrailTailSlide(float clock, float life, float older, float next)
{
    // How long the oldest point has outlived its life. With clock 10, life 2 and points stamped
    // 7.5 and 8.5, over is 0.5 and span is 1, so the tail has slid halfway.
    const float over = clock - life - older;
    const float span = next - older;
    // Written as a negated test so that a NaN span also takes this branch and is not divided by.
    if (!(span > 0.0f))
        return over > 0.0f ? 1.0f : 0.0f;
    const float f = over / span;
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

void WritePerParticleTrails(TrailVertexWriter& out, const ParticleRenderJob& job, const ParticleSystemModuleSet& m, const ParticleSystemParticles& p,
    float scale, bool meshMode)
{
    const ParticleSystemTrails& trails = p.trailData;
    const TrailModule& trail = m.trail;
    const ParticleGeometryJobData& data = job.renderData;
    const bool inWorld = data.trailPointsInWorld;
    // The stored points may be in world or simulation space; the matrix has to match the space
    // that points[0] is brought into below.
    const Matrix4x4f& toCamera = inWorld ? data.worldToCamera : data.simulationToCamera;
    const dynamic_array<float, 16>* sizes = p.usesSize ? p.size : p.startSize;
    const size_t count = std::min(p.array_size(), trails.pointCount.size());
    // One more than the stored points, for the particle's own position at the head of the line.
    TrailLineScratch scratch(size_t(trails.maxPointsPerParticle) + 1);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t k = size_t(trails.pointCount[i]);
        if (k == 0)
            continue;
        // k stored points plus the head make k + 1 points, hence 2(k + 1) + 2 vertices. When the
        // range is full the remaining particles are dropped, not written in part.
        if (!out.HasRoomFor(2 * k + 4))
            break;
        Vector3f* points = scratch.points;
        const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        const ParticleTrailPoint& newest = trails.PointFromOldest(i, k - 1);
        // Particle positions are in simulation space, so world-space trails need the conversion.
        // There, a particle past 100 percent of its age starts the line at its newest stored point
        // instead of its position.
        points[0] = !inWorld ? position : (p.agePercent[i] > 100.0f ? newest.position : data.simulationToWorld.MultiplyPoint3(position));
        for (size_t j = 0; j < k; ++j)
            points[1 + j] = trails.PointFromOldest(i, k - 1 - j).position;
        // Sliding the tail needs a next point to move toward, so a trail with one stored point
        // keeps it where it is.
        if (k >= 2)
        {
            float inverseLifetime = 0.0f;
            const float life = trail.GetPointLifetime(p, i, sizes, inverseLifetime);
            const ParticleTrailPoint& oldest = trails.PointFromOldest(i, 0);
            const ParticleTrailPoint& next = trails.PointFromOldest(i, 1);
            const float f = TrailTailSlide(trail.clock, life, oldest.time, next.time);
            // Replaces the oldest point copied above. At f = 1 it coincides with the next one, so
            // the tail shrinks smoothly instead of jumping when the point is removed.
            points[k] = oldest.position + (next.position - oldest.position) * f;
        }
        // The whole line belongs to one particle, so one set of params serves all its points and
        // its width is also the reference width.
        const TrailPointParams params = TrailRenderJob::EvaluatePointParams(m, p, i, meshMode, scale);
        WriteTrailLine(out, scratch, k + 1, toCamera, params.width, &params, false, trail.textureMode);
    }
}

float LargestStartSize(const InitialModule& initial, bool meshMode)
{
    // Only the upper end of each range is used; low just receives the other end. The axes combine
    // as in EvaluatePointParams, so maxima of 2 and 8 give 4 for a non-mesh particle.
    float low = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    initial.startSize.GetScalarRange(low, x);
    if (!initial.size3D)
        return x;
    initial.startSizeY.GetScalarRange(low, y);
    if (!meshMode)
        return std::sqrt(x * y);
    initial.startSizeZ.GetScalarRange(low, z);
    return std::cbrt(x * y * z);
}

void WriteRibbons(TrailVertexWriter& out, const ParticleRenderJob& job, const ParticleSystemModuleSet& m, const ParticleSystemParticles& p,
    float scale, bool meshMode)
{
    const TrailModule& trail = m.trail;
    const size_t n = p.array_size();
    const bool split = trail.splitSubEmitterRibbons && p.usesParentRandomSeed;
    // Oldest first within each parent's group: (group, age bits) keys sorted from the largest;
    // equal keys in index order.
    dynamic_array<std::pair<uint64_t, uint32_t>> keyed(kMemTempAlloc);
    keyed.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The parent seed fills the high half of the key, which keeps a parent's particles next to
        // each other after sorting. Without splitting, all particles share group 0.
        const uint64_t group = split ? uint64_t(p.parentRandomSeed[i]) : 0;
        // Percent divided by inverse lifetime gives age in hundredths of the lifetime unit: 50
        // percent of 4 is 200, 30 percent of 10 is 300 and so older. Negative ages are raised to 0
        // because the bits of non-negative floats sort like their values, while a sign bit would
        // sort as the largest.
        const float age = std::max(p.agePercent[i] / p.invStartLifetime[i], 0.0f);
        keyed[i] = std::make_pair((group << 32) | FloatAsBits(age), uint32_t(i));
    }
    // std::sort is not stable; the index comparison fixes the order of particles with equal keys,
    // so ribbons do not reconnect at random.
    std::sort(keyed.begin(), keyed.end(), [](const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        indices[i] = keyed[i].second;
    // No more ribbons than particles, and a count below 1 acts as 1. Seven particles over three
    // ribbons are dealt as 0 3 6, 1 4 and 2 5.
    const size_t ribbons = std::min(size_t(std::max(trail.ribbonCount, 1)), n);
    const size_t stride = size_t(std::max(trail.ribbonCount, 1));
    const float sizeFactor = trail.sizeAffectsWidth ? LargestStartSize(m.initial, meshMode) : 1.0f;
    // Points of a ribbon come from different particles with different widths, so the reference is
    // taken from the largest start size, not from one particle.
    const float referenceWidth = trail.widthOverTrail.scalar * scale * sizeFactor;
    TrailLineScratch scratch(std::max<size_t>(n, 2));
    dynamic_array<TrailPointParams> params(kMemTempAlloc);
    params.resize_uninitialized(n);
    for (size_t r = 0; r < ribbons; ++r)
    {
        size_t at = r;
        while (at < n)
        {
            // One piece: from at with the ribbons' stride while the parent stays.
            size_t e = 0;
            // The particle at the start of a piece matches its own parent, so a piece has at least
            // one particle and the outer loop always advances.
            const uint32_t parent = split ? p.parentRandomSeed[indices[at]] : 0;
            size_t next = at;
            while (next < n && (!split || p.parentRandomSeed[indices[next]] == parent))
            {
                const uint32_t i = indices[next];
                scratch.points[e] = Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
                params[e] = TrailRenderJob::EvaluatePointParams(m, p, i, meshMode, scale);
                ++e;
                next += stride;
            }
            // Leaves both loops at once; WriteGeometry zeroes what remains.
            if (!out.HasRoomFor(2 * e + 2))
                return;
            if (e >= 2)
                WriteTrailLine(out, scratch, e, job.renderData.simulationToCamera, referenceWidth, params.data(), true, trail.textureMode);
            else
                out.Filler(e);
            at = next;
        }
    }
}
}

ColorRGBA32 MultiplyTrailColors(ColorRGBA32 a, ColorRGBA32 b)
{
    // The + 1 makes 255 an exact identity for b: x × 256 >> 8 is x, while b = 0 gives 0. For
    // example 200 and 128 give 100. The operands are not quite interchangeable: 254 by 1 gives 1,
    // but 1 by 254 gives 0.
    const auto channel = [](uint8_t x, uint8_t y) { return uint8_t((uint32_t(x) * (uint32_t(y) + 1)) >> 8); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

TrailPointParams TrailRenderJob::EvaluatePointParams(const ParticleSystemModuleSet& m, const ParticleSystemParticles& p, size_t i, bool meshMode,
    float scale)
{
    const TrailModule& trail = m.trail;
    TrailPointParams params;
    // The params point into the module set, so they must not outlive it.
    params.widthCurve = &trail.widthOverTrail;
    params.colorGradient = &trail.colorOverTrail;
    const uint32_t seed = p.randomSeed[i];
    // Derived from the seed alone, so a particle keeps its factors from frame to frame.
    params.widthRandom = TrailRandom(seed, kTrailWidthSalt);
    params.colorRandom = TrailRandom(seed, kTrailColorSalt);
    float size = 1.0f;
    if (trail.sizeAffectsWidth)
    {
        const dynamic_array<float, 16>* sizes = p.usesSize ? p.size : p.startSize;
        // The y and z sizes are read only if the module and the particle storage both have them;
        // otherwise x stands for the whole size.
        if (!m.initial.size3D || !p.uses3DSize)
            size = sizes[0][i];
        else if (meshMode)
            size = std::cbrt(sizes[0][i] * sizes[1][i] * sizes[2][i]);
        else
            size = std::sqrt(sizes[0][i] * sizes[1][i]);
    }
    params.width = size * scale;
    ParticleSystemParticle record;
    ParticleSystem::ReadParticleRecords(p, &record, 1, i);
    ColorRGBA32 color(255, 255, 255, 255);
    if (trail.inheritParticleColor)
    {
        color = p.color[i];
        // Colour over lifetime runs before colour by speed, and the second works on the result of
        // the first.
        if (m.color.enabled)
            m.color.EvaluateParticle(record, color);
        if (m.colorBySpeed.enabled)
            m.colorBySpeed.EvaluateParticle(record, color);
    }
    // Runs from 0 at birth to 1 at death: a lifetime of 5 with 2 remaining gives 0.6. A zero
    // lifetime yields 0 instead of a division by zero.
    const float age = record.startLifetime > 0.0f ? 1.0f - record.remainingLifetime / record.startLifetime : 0.0f;
    params.color = MultiplyTrailColors(color, EvaluateTrailGradient(trail.colorOverLifetime, age, TrailRandom(seed, kTrailLifetimeColorSalt)));
    return params;
}

uint64_t TrailRenderJob::ReservedVertexCount(const ParticleSystemModuleSet& m, const ParticleSystemParticles& p, uint64_t particleCount)
{
    const TrailModule& trail = m.trail;
    if (trail.mode == 0)
        return p.usesTrailData ? p.trailVertexCount : 0;
    const uint64_t ribbons = std::min<uint64_t>(particleCount, uint64_t(std::max(trail.ribbonCount, 1)));
    // Each ribbon adds 2 vertices to the 2 per particle: 10 particles in 3 ribbons need 26.
    // Splitting by parent can at worst leave every particle in its own piece of 4 vertices, which
    // the doubled figure covers.
    return (particleCount + ribbons) * (trail.splitSubEmitterRibbons ? 4 : 2);
}

uint32_t TrailRenderJob::WriteGeometry(const ParticleRenderJob& job, void* vertices, uint32_t vertexCount)
{
    if (vertices == nullptr || job.shared == nullptr || vertexCount == 0)
        return 0;
    const ParticleSystemModuleSet& m = job.shared->modules;
    const ParticleSystemParticles& p = job.shared->particles;
    const bool lit = m.trail.generateLightingData;
    uint8_t* begin = static_cast<uint8_t*>(vertices);
    const size_t stride = lit ? LineBuilder::kLitVertexSize : LineBuilder::kPlainVertexSize;
    // The end is computed from the lighting flag's stride, so the range must have been reserved
    // with the same vertex size.
    TrailVertexWriter out{begin, begin + size_t(vertexCount) * stride, job.renderData.cameraToWorld, lit};
    const float scale = CubeRootOfScale(job.renderData.emitterScale);
    const bool meshMode = job.settings.m_RenderMode == kParticleRenderModeMesh;
    if (m.trail.mode == 0)
        WritePerParticleTrails(out, job, m, p, scale, meshMode);
    else
        WriteRibbons(out, job, m, p, scale, meshMode);
    // What the lines leave of the reservation (pieces cut by parent, or particles changed since
    // the count) is drawn: as zero bytes it only adds degenerate triangles.
    std::memset(out.cursor, 0, size_t(out.end - out.cursor));
    return uint32_t((out.cursor - begin) / stride);
}

void TrailRenderJob::Run(void* batchPointer, unsigned index)
{
    ParticleGeometryBatch& batch = *static_cast<ParticleGeometryBatch*>(batchPointer);
    const DynamicVBOGeometryJob& request = batch.requests[index];
    WriteGeometry(batch.jobs[index], request.vertexData, request.vertexCount);
    // Comes last, because WriteGeometry reads the shared block through this job.
    ParticleRenderJob::Release(batch.jobs[index]);
}
