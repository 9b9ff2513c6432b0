#pragma once
// The steps every quad writer takes for a block of four particles: gathering their values, the
// random texture flips, the flipbook coordinates and the assembly of the block's sixteen
// vertices. Inline so that each writer member compiles them into its own loop.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderData.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleVertexStreams.h"

typedef Float4Ops::Type ParticleFloat4;

// Three four-wide values: one vector per particle of a block.
struct ParticleVector4x3
{
    ParticleFloat4 x, y, z;
};

// The values of a block's four particles, one lane each. Lanes past the particle count hold the
// padding slots of the arrays. Filled per block by GatherParticleBlock; the writer's own.
struct ParticleQuadBlock
{
    uint32_t index[4];
    ParticleVector4x3 position;
    ParticleVector4x3 velocity;
    ParticleVector4x3 rotation;
    ParticleFloat4 sizeX, sizeY;
    ParticleFloat4 age;
    uint32_t seed[4];
    uint32_t color[4];
    float frame[4];
};

// Per corner and lane: the corner's texture coordinates of the current cell (t0: u, v), of the
// next cell (t1: u, v, blend, cell position) and the corner whose coordinates an output corner
// shows (src). Set once per writer call and kept by blocks that do not recompute them.
struct ParticleQuadCornerTables
{
    float t0[4][2][4];
    float t1[4][4][4];
    uint8_t src[4][4];

    ParticleQuadCornerTables()
    {
        static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        static constexpr float kV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        for (int corner = 0; corner < 4; ++corner)
            for (int lane = 0; lane < 4; ++lane)
            {
                t0[corner][0][lane] = t1[corner][0][lane] = kU[corner];
                t0[corner][1][lane] = t1[corner][1][lane] = kV[corner];
                t1[corner][2][lane] = t1[corner][3][lane] = 0.0f;
                src[corner][lane] = uint8_t(corner);
            }
    }
};

namespace ParticleQuadMath
{
typedef Float4Ops Ops;
typedef ParticleFloat4 F;
typedef ParticleVector4x3 V;

inline F S(float value) { return Ops::Splat(value); }
inline V Splat3(const Vector3f& v) { return V{S(v.x), S(v.y), S(v.z)}; }
inline V Add(const V& a, const V& b) { return V{Ops::Add(a.x, b.x), Ops::Add(a.y, b.y), Ops::Add(a.z, b.z)}; }
inline V Sub(const V& a, const V& b) { return V{Ops::Sub(a.x, b.x), Ops::Sub(a.y, b.y), Ops::Sub(a.z, b.z)}; }
inline V Scale(const V& a, const F& s) { return V{Ops::Mul(a.x, s), Ops::Mul(a.y, s), Ops::Mul(a.z, s)}; }
inline V MulEach(const V& a, const V& b) { return V{Ops::Mul(a.x, b.x), Ops::Mul(a.y, b.y), Ops::Mul(a.z, b.z)}; }
inline F Dot(const V& a, const V& b) { return Ops::Add(Ops::Add(Ops::Mul(a.x, b.x), Ops::Mul(a.y, b.y)), Ops::Mul(a.z, b.z)); }
inline V Cross(const V& a, const V& b)
{
    return V{Ops::Sub(Ops::Mul(a.y, b.z), Ops::Mul(a.z, b.y)), Ops::Sub(Ops::Mul(a.z, b.x), Ops::Mul(a.x, b.z)),
             Ops::Sub(Ops::Mul(a.x, b.y), Ops::Mul(a.y, b.x))};
}
// a x + b y + c z for three broadcast columns.
inline V Combine(const V& a, const F& x, const V& b, const F& y, const V& c, const F& z)
{
    return Add(Add(Scale(a, x), Scale(b, y)), Scale(c, z));
}
// v normalised, fallback where its squared length is at most 1e-30.
inline V Normalize(const V& v, const V& fallback)
{
    const F lengthSq = Dot(v, v);
    const F usable = Ops::Greater(lengthSq, S(1e-30f));
    const V unit = Scale(v, Ops::RsqrtRefined(lengthSq));
    return V{Ops::Select(usable, unit.x, fallback.x), Ops::Select(usable, unit.y, fallback.y), Ops::Select(usable, unit.z, fallback.z)};
}
// The columns of a matrix's 3x3 part, or of the given point's transform.
inline V Column(const Matrix4x4f& m, int c) { return Splat3(m.GetAxis(c)); }
inline V TransformVector(const Matrix4x4f& m, const V& v) { return Combine(Column(m, 0), v.x, Column(m, 1), v.y, Column(m, 2), v.z); }
inline V TransformPoint(const Matrix4x4f& m, const V& v) { return Add(TransformVector(m, v), Splat3(m.GetPosition())); }
}

// The block starting at blockStart: through the sort pairs when the scratch holds them (lanes
// past the count read their own padding slot), velocities with animated velocity and speed
// modifier, the one or three rotation angles, the render sizes, and the frame when asked.
[[gnu::always_inline]] inline void GatherParticleBlock(const ParticleRenderScratch& scratch, size_t blockStart, const ParticleSystemParticles& particles,
                                                       const float* sizeX, const float* sizeY, bool wantFrame, bool threeAngles, ParticleQuadBlock& block)
{
    typedef Float4Ops Ops;
    const size_t count = particles.array_size();
    if (scratch.sortPairs == nullptr)
    {
        // In storage order the block is four neighbouring slots (the last block reads padding).
        // ParticleQuadBench measures this path.
        const size_t i = blockStart;
        for (int lane = 0; lane < 4; ++lane)
            block.index[lane] = uint32_t(i + size_t(lane));
        const ParticleFloat4 modifier = particles.usesSpeedModifier ? Ops::Load(&particles.speedModifier[i]) : Ops::Splat(1.0f);
        ParticleFloat4* position = &block.position.x;
        ParticleFloat4* velocity = &block.velocity.x;
        ParticleFloat4* rotation = &block.rotation.x;
        for (int axis = 0; axis < 3; ++axis)
        {
            position[axis] = Ops::Load(&particles.position[axis][i]);
            velocity[axis] = Ops::Mul(Ops::Add(Ops::Load(&particles.velocity[axis][i]), Ops::Load(&particles.animatedVelocity[axis][i])), modifier);
            rotation[axis] = axis == 2 || threeAngles ? Ops::Load(&particles.rotation[axis][i]) : Ops::Splat(0.0f);
        }
        block.sizeX = Ops::Load(sizeX + i);
        block.sizeY = Ops::Load(sizeY + i);
        block.age = Ops::Load(&particles.agePercent[i]);
        std::memcpy(block.seed, &particles.randomSeed[i], sizeof(block.seed));
        if (scratch.colors != nullptr)
            std::memcpy(block.color, scratch.colors + i, sizeof(block.color));
        else
            std::memset(block.color, 0xFF, sizeof(block.color));
        if (wantFrame && scratch.frames != nullptr)
            std::memcpy(block.frame, scratch.frames + i, sizeof(block.frame));
        else
            std::memset(block.frame, 0, sizeof(block.frame));
        return;
    }
    float values[12][4];
    for (int lane = 0; lane < 4; ++lane)
    {
        const size_t slot = blockStart + size_t(lane);
        // Lanes past the count read their own padding slot.
        const uint32_t m = slot < count ? uint32_t(scratch.sortPairs[slot] & 0xFFFFFFFFu) : uint32_t(slot);
        block.index[lane] = m;
        const float modifier = particles.usesSpeedModifier ? particles.speedModifier[m] : 1.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            values[axis][lane] = particles.position[axis][m];
            values[3 + axis][lane] = (particles.velocity[axis][m] + particles.animatedVelocity[axis][m]) * modifier;
            values[6 + axis][lane] = axis == 2 || threeAngles ? particles.rotation[axis][m] : 0.0f;
        }
        values[9][lane] = sizeX[m];
        values[10][lane] = sizeY[m];
        values[11][lane] = particles.agePercent[m];
        block.seed[lane] = particles.randomSeed[m];
        block.color[lane] = scratch.colors != nullptr ? scratch.colors[m] : 0xFFFFFFFFu;
        block.frame[lane] = wantFrame && scratch.frames != nullptr ? scratch.frames[m] : 0.0f;
    }
    block.position = {Ops::Load(values[0]), Ops::Load(values[1]), Ops::Load(values[2])};
    block.velocity = {Ops::Load(values[3]), Ops::Load(values[4]), Ops::Load(values[5])};
    block.rotation = {Ops::Load(values[6]), Ops::Load(values[7]), Ops::Load(values[8])};
    block.sizeX = Ops::Load(values[9]);
    block.sizeY = Ops::Load(values[10]);
    block.age = Ops::Load(values[11]);
}

// Which table corner each output corner shows: mirrored in u when the seed's draw is below flipU,
// in v when another draw is below flipV. A particle keeps its flips for its life.
inline void ChooseFlippedCorners(const uint32_t seeds[4], float flipU, float flipV, ParticleQuadCornerTables& tables)
{
    static constexpr uint8_t kOrders[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    for (int lane = 0; lane < 4; ++lane)
    {
        const int u = Random01FromSeed(seeds[lane], 693089735u) < flipU ? 1 : 0;
        const int v = Random01FromSeed(seeds[lane], 13945730u) < flipV ? 2 : 0;
        for (int corner = 0; corner < 4; ++corner)
            tables.src[corner][lane] = kOrders[u | v][corner];
    }
}

namespace ParticleQuadMath
{
// floor(p) through truncation, one down where truncation rounded up.
inline float FloorCell(float p)
{
    const float t = float(SaturatingFloatToInt32(p));
    return t > p ? t - 1.0f : t;
}
// A sprite of the table for a cell; the last one for a cell past the table, which frames of 1 or
// more reach. Null for an empty table.
inline const UVModuleSpriteRecord* SpriteForCell(const UVModule& uv, float cell)
{
    const size_t count = uv.runtimeSprites.size();
    if (count == 0)
        return nullptr;
    const size_t index = cell <= 0.0f ? 0 : size_t(SaturatingFloatToUInt32(cell));
    return &uv.runtimeSprites[index < count ? index : count - 1];
}
inline void SetSpriteCorners(float (*corners)[4], int stride, int lane, const UVModuleSpriteRecord& sprite)
{
    const float u[4] = {sprite.uMin, sprite.uMax, sprite.uMax, sprite.uMin};
    const float v[4] = {sprite.vMax, sprite.vMax, sprite.vMin, sprite.vMin};
    for (int corner = 0; corner < 4; ++corner)
    {
        corners[corner * stride][lane] = u[corner];
        corners[corner * stride + 1][lane] = v[corner];
    }
}
inline void SetGridCorners(float (*corners)[4], int stride, int lane, float column, float row, float invX, float invY)
{
    const float uL = column * invX;
    const float vB = 1.0f - invY - row * invY;
    const float u[4] = {uL, uL + invX, uL + invX, uL};
    const float v[4] = {vB + invY, vB + invY, vB, vB};
    for (int corner = 0; corner < 4; ++corner)
    {
        corners[corner * stride][lane] = u[corner];
        corners[corner * stride + 1][lane] = v[corner];
    }
}
}

// The flipbook coordinates of a block from its cell positions (cell count x frame): the current
// cell into t0 when channel bit 0 is set, the next cell (not wrapped on a grid, wrapped in sprite
// mode) with blend and cell position into t1 when bit 1 is set and custom streams are on.
inline void ComputeFlipbookTexCoords(const ParticleGeometryJobData& renderData, const float cellPositions[4], uint32_t channelBits,
                                     const UVModule& uv, bool customStreams, ParticleQuadCornerTables& tables)
{
    using namespace ParticleQuadMath;
    const int tilesX = int(renderData.sheetFlags & kParticleSheetTilesXMask);
    float refinedInverse[4];
    Ops::Store(refinedInverse, Ops::RcpRefined(S(float(tilesX > 0 ? tilesX : 1))));
    const float invX = renderData.invTilesX;
    const float invY = renderData.invTilesY;
    const bool sprites = uv.mode == 1;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float p = cellPositions[lane];
        const float g = FloorCell(p);
        if ((channelBits & 1u) != 0)
        {
            if (sprites)
            {
                if (const UVModuleSpriteRecord* sprite = SpriteForCell(uv, g))
                    SetSpriteCorners(&tables.t0[0][0], 2, lane, *sprite);
            }
            else
            {
                const float row = FloorCell(p * refinedInverse[0]);
                SetGridCorners(&tables.t0[0][0], 2, lane, g - float(tilesX) * row, row, invX, invY);
            }
        }
        if ((channelBits & 2u) != 0 && customStreams)
        {
            float next = g + 1.0f;
            if (sprites)
            {
                if (next >= renderData.cellCount)
                    next = 0.0f;
                if (const UVModuleSpriteRecord* sprite = SpriteForCell(uv, next))
                    SetSpriteCorners(&tables.t1[0][0], 4, lane, *sprite);
            }
            else
            {
                const float nextRow = FloorCell(p * refinedInverse[0] + refinedInverse[0]);
                SetGridCorners(&tables.t1[0][0], 4, lane, next - float(tilesX) * nextRow, nextRow, invX, invY);
            }
            for (int corner = 0; corner < 4; ++corner)
            {
                tables.t1[corner][2][lane] = p - g;
                tables.t1[corner][3][lane] = p;
            }
        }
    }
}

// What the assembly needs besides the block and its corners, constant over a writer call.
struct ParticleQuadAssemblyContext
{
    const ParticleVertexStreamPointers* pointers;
    uint8_t* recordBase;
    size_t recordStride;
    const Matrix4x4f* simulationToWorld;
    ParticleFloat4 bend;
    ParticleVector4x3 flatNormal;
};

// The custom layout: the fixed part the list asks for, then the particle's stream record with
// the corner's own values written into it first.
inline uint8_t* AssembleCustomVertices(const ParticleQuadAssemblyContext& context, const ParticleQuadBlock& block, const ParticleVector4x3& centers,
                                       const float (&position)[4][3][4], const float (&normal)[4][3][4], const ParticleVector4x3 corners[4],
                                       const ParticleQuadCornerTables& tables, uint8_t* cursor)
{
    using namespace ParticleQuadMath;
    const V zero{S(0.0f), S(0.0f), S(0.0f)};
    uint8_t* const* stream = context.pointers->stream;
    const size_t stride = context.recordStride;
    float tangent[3][4] = {};
    if (stream[kParticleVertexStreamTangent] != nullptr)
    {
        const V t = Normalize(Sub(corners[1], corners[0]), zero);
        Ops::Store(tangent[0], t.x);
        Ops::Store(tangent[1], t.y);
        Ops::Store(tangent[2], t.z);
    }
    float center[3][4];
    Ops::Store(center[0], centers.x);
    Ops::Store(center[1], centers.y);
    Ops::Store(center[2], centers.z);
    float velocity[3][4] = {};
    float speed[4] = {};
    if (stream[kParticleVertexStreamVelocity] != nullptr || stream[kParticleVertexStreamSpeed] != nullptr)
    {
        const V world = TransformVector(*context.simulationToWorld, block.velocity);
        const F lengthSq = Dot(world, world);
        const F length = Ops::Mul(lengthSq, Ops::RsqrtRefined(lengthSq));
        Ops::Store(speed, Ops::Select(Ops::Equal(lengthSq, S(0.0f)), S(0.0f), length));
        Ops::Store(velocity[0], world.x);
        Ops::Store(velocity[1], world.y);
        Ops::Store(velocity[2], world.z);
    }
    const auto put = [&](int id, size_t particle, const void* data, size_t bytes) {
        if (stream[id] != nullptr)
            std::memcpy(stream[id] + particle * stride, data, bytes);
    };
    for (int lane = 0; lane < 4; ++lane)
    {
        const size_t m = block.index[lane];
        uint8_t* record = context.recordBase + stride * m;
        const float centerValue[3] = {center[0][lane], center[1][lane], center[2][lane]};
        const float velocityValue[3] = {velocity[0][lane], velocity[1][lane], velocity[2][lane]};
        put(kParticleVertexStreamCenter, m, centerValue, sizeof(centerValue));
        put(kParticleVertexStreamVelocity, m, velocityValue, sizeof(velocityValue));
        put(kParticleVertexStreamSpeed, m, &speed[lane], sizeof(float));
        for (int corner = 0; corner < 4; ++corner)
        {
            float fixed[11];
            int n = 0;
            for (int axis = 0; axis < 3; ++axis)
                fixed[n++] = position[corner][axis][lane];
            if (stream[kParticleVertexStreamNormal] != nullptr)
                for (int axis = 0; axis < 3; ++axis)
                    fixed[n++] = normal[corner][axis][lane];
            if (stream[kParticleVertexStreamTangent] != nullptr)
            {
                for (int axis = 0; axis < 3; ++axis)
                    fixed[n++] = tangent[axis][lane];
                fixed[n++] = -1.0f;
            }
            if (stream[kParticleVertexStreamColor] != nullptr)
                std::memcpy(&fixed[n++], &block.color[lane], 4);
            std::memcpy(cursor, fixed, sizeof(float) * size_t(n));
            cursor += sizeof(float) * size_t(n);
            if (stride == 0)
                continue;
            const int src = tables.src[corner][lane];
            const float uv0[2] = {tables.t0[src][0][lane], tables.t0[src][1][lane]};
            const float uv1[2] = {tables.t1[src][0][lane], tables.t1[src][1][lane]};
            const float cornerIndex = float(corner);
            put(kParticleVertexStreamTexCoord0, m, uv0, sizeof(uv0));
            put(kParticleVertexStreamTexCoord1, m, uv1, sizeof(uv1));
            put(kParticleVertexStreamCornerIndex, m, &cornerIndex, sizeof(float));
            std::memcpy(cursor, record, stride);
            cursor += stride;
        }
    }
    return cursor;
}

// Writes the block's sixteen vertices at cursor and returns the cursor past them: per particle,
// corners 0-3 with the corner normals bent by the two corner directions, and either the fixed
// 36-byte vertex or the custom layout with the particle's stream record copied in.
template<bool CustomStreams>
[[gnu::always_inline]] inline uint8_t* AssembleParticleVertices(const ParticleQuadAssemblyContext& context, const ParticleQuadBlock& block, const ParticleVector4x3& centers,
                                         const ParticleVector4x3& direction0, const ParticleVector4x3& direction1, const ParticleVector4x3 corners[4],
                                         const ParticleQuadCornerTables& tables, uint8_t* cursor)
{
    using namespace ParticleQuadMath;
    const V zero{S(0.0f), S(0.0f), S(0.0f)};
    const V dirA = Normalize(direction0, zero);
    const V dirB = Normalize(direction1, zero);
    const V kbA = Scale(dirA, context.bend);
    const V kbB = Scale(dirB, context.bend);
    const V normals[4] = {Add(context.flatNormal, kbA), Add(context.flatNormal, kbB), Sub(context.flatNormal, kbA), Sub(context.flatNormal, kbB)};
    float position[4][3][4];
    float normal[4][3][4];
    for (int corner = 0; corner < 4; ++corner)
    {
        Ops::Store(position[corner][0], corners[corner].x);
        Ops::Store(position[corner][1], corners[corner].y);
        Ops::Store(position[corner][2], corners[corner].z);
        Ops::Store(normal[corner][0], normals[corner].x);
        Ops::Store(normal[corner][1], normals[corner].y);
        Ops::Store(normal[corner][2], normals[corner].z);
    }
    if constexpr (!CustomStreams)
    {
        // ParticleQuadBench measures this path.
        float* out = reinterpret_cast<float*>(cursor);
        for (int lane = 0; lane < 4; ++lane)
            for (int corner = 0; corner < 4; ++corner)
            {
                const int src = tables.src[corner][lane];
                out[0] = position[corner][0][lane];
                out[1] = position[corner][1][lane];
                out[2] = position[corner][2][lane];
                out[3] = normal[corner][0][lane];
                out[4] = normal[corner][1][lane];
                out[5] = normal[corner][2][lane];
                std::memcpy(&out[6], &block.color[lane], 4);
                out[7] = tables.t0[src][0][lane];
                out[8] = tables.t0[src][1][lane];
                out += 9;
            }
        return reinterpret_cast<uint8_t*>(out);
    }
    else
    {
        return AssembleCustomVertices(context, block, centers, position, normal, corners, tables, cursor);
    }


}
