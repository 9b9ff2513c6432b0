/*
 * Turns particles into camera-ready quads, four at a time, through one template that is
 * instantiated once per supported mix of render mode, orientation frame, rotation kind and feature
 * level. WriteParticleQuads picks a member index from the settings, looks it up in a table of
 * function pointers and runs that writer. The writer fills the custom stream records if they are
 * in use and broadcasts the per-call constants. It then loops over blocks of four: gather, size
 * and clamp, build four corners, choose texture coordinates, assemble vertices. The index order of
 * the selector, the enum and the table must agree, since nothing but position links them.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include <cmath>
#include "Runtime/Math/PseudoInverse.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadAssembly.h"

namespace
{
using namespace ParticleQuadMath;

// The values 3 and 4 equal the render alignments they serve; 0 covers every other alignment, and
// WriteQuads then tells world, local and camera axes apart at run time.
enum QuadFrame
{
    kFrameAxes = 0,
    kFrameFacing = 3,
    kFrameVelocity = 4
};

// The inverse of the camera's axes, scaled to unit mean length first so that the determinant test
// means the same for any camera scale; a degenerate set is inverted through its singular values.
void InvertCameraAxes(const Matrix4x4f& cameraToWorld, V inverse[3])
{
    // The columns of the matrix to invert. They may have any length and need not be perpendicular,
    // so a transpose would not do.
    Vector3f c[3] = {cameraToWorld.GetAxisX(), cameraToWorld.GetAxisY(), cameraToWorld.GetAxisZ()};
    const float meanSq = (Dot(c[0], c[0]) + Dot(c[1], c[1]) + Dot(c[2], c[2])) * (1.0f / 3.0f);
    float rows[3][3] = {};
    // Below this the axes count as zero and rows stays all zero, so every offset maps to the
    // camera's own position instead of dividing by nothing.
    if (meanSq >= 1e-30f)
    {
        const float g = Ops::Lane<0>(Ops::RsqrtEstimate(S(meanSq))) * 1.0019569f;
        for (Vector3f& axis : c)
            axis = axis * g;
        // The cross products of the columns, divided by the determinant, are the rows of the
        // inverse.
        const Vector3f r0 = Cross(c[1], c[2]);
        const Vector3f r1 = Cross(c[2], c[0]);
        const Vector3f r2 = Cross(c[0], c[1]);
        const float det = Dot(c[0], r0);
        if (std::fabs(det) > 1e-6f)
        {
            // The axes were multiplied by g, so their inverse is too small or large by 1/g and g
            // is applied once more. Axes of length 2 give g of about 0.5, unit axes, a determinant
            // near 1, and inverse rows of length about 0.5.
            const Vector3f inverseRows[3] = {r0 * (g / det), r1 * (g / det), r2 * (g / det)};
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    rows[row][column] = inverseRows[row][column];
        }
        else
        {
            const Vector4f columns[3] = {Vector4f(c[0].x, c[0].y, c[0].z, 0.0f), Vector4f(c[1].x, c[1].y, c[1].z, 0.0f), Vector4f(c[2].x, c[2].y, c[2].z, 0.0f)};
            Vector4f out[3];
            PseudoInverse3x3(columns, out);
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    rows[row][column] = out[column][row] * g;
        }
    }
    // Stored by column, so that Combine(inverse[0], x, inverse[1], y, inverse[2], z) is the full
    // matrix-vector product.
    for (int column = 0; column < 3; ++column)
        inverse[column] = V{S(rows[0][column]), S(rows[1][column]), S(rows[2][column])};
}

// Mode is the render mode: 0 billboard, 1 stretched, 2 horizontal, 3 vertical. Frame matters to
// the corners only in mode 0. ThreeAngles takes rotation from all three angles instead of z alone,
// and Full adds the pivot and sprite terms. All four are compile-time constants, so the branches
// on them cost nothing per particle.
template<int Mode, int Frame, bool ThreeAngles, bool Full>
void WriteQuads(uint8_t* vertices, const ParticleGeometryJobData& renderData, const ParticleRenderSettings& settings, const UVModule& uv,
                const ParticleSystemParticles& particles, const ParticleRenderScratch& scratch)
{
    const size_t count = particles.array_size();
    // The loop works on whole blocks of four, so five particles need records for eight.
    const size_t padded = (count + 3) & ~size_t(3);
    const bool custom = settings.m_UseCustomVertexStreams;
    // The record stride follows the list the filler lays out, which is the layout's.
    const size_t stride = custom ? GetParticleStreamRecordStride(settings.activeVertexStreams) : 0;
    const size_t recordBytes = stride * padded;
    alignas(16) uint8_t stackRecord[2000];
    uint8_t* heapRecord = nullptr;
    uint8_t* recordBase = nullptr;
    if (recordBytes != 0)
    {
        // Small jobs avoid the allocator. At a stride of 8, 248 padded particles take 1984 bytes
        // and stay on the stack, while 252 take 2016 and go to the heap.
        if (recordBytes + 15 > 1999)
            recordBase = heapRecord = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, recordBytes, 16));
        else
            recordBase = stackRecord;
    }
    ParticleVertexStreamPointers pointers;
    std::memset(&pointers, 0, sizeof(pointers));
    // Must run before the loop, because the assembly reads these records through the context block
    // by block.
    if (custom)
        FillParticleVertexStreams(settings.activeVertexStreams, recordBase, stride, ThreeAngles ? 1 : 0, renderData, particles, scratch, pointers, 0);

    // Per-call constants, broadcast once.
    const Matrix4x4f& camera = renderData.cameraToWorld;
    const V camX = Column(camera, 0);
    const V camY = Column(camera, 1);
    const V camZ = Column(camera, 2);
    const V camPos = Splat3(camera.GetPosition());
    const Vector3f& emitter = renderData.emitterScale;
    // The scale's y and z change places here: (1, 2, 3) becomes (1, 3, 2). The facing and velocity
    // frames below use the scale unswizzled, one component per quad axis.
    const V swizzledScale = V{S(emitter.x), S(emitter.z), S(emitter.y)};
    V axes[3] = {camX, camY, camZ};
    if (Frame == kFrameAxes)
    {
        // Alignment 1 takes the world axes and 2 the emitter's; any other value that reaches this
        // frame keeps the camera axes set above.
        if (settings.m_RenderAlignment == 1)
            axes[0] = Splat3(Vector3f(1.0f, 0.0f, 0.0f)), axes[1] = Splat3(Vector3f(0.0f, 1.0f, 0.0f)), axes[2] = Splat3(Vector3f(0.0f, 0.0f, 1.0f));
        else if (settings.m_RenderAlignment == 2)
            axes[0] = Column(renderData.localAlignment, 0), axes[1] = Column(renderData.localAlignment, 1), axes[2] = Column(renderData.localAlignment, 2);
        for (V& axis : axes)
            axis = MulEach(axis, swizzledScale);
    }
    const V scaledCamera[3] = {MulEach(camX, swizzledScale), MulEach(camY, swizzledScale), MulEach(camZ, swizzledScale)};
    // Filled and read only in mode 1.
    V inverseCamera[3];
    if (Mode == 1)
        InvertCameraAxes(camera, inverseCamera);
    const V quadAxis1 = Splat3(renderData.quadAxis1);
    const V quadAxis2 = Splat3(renderData.quadAxis2);
    const Vector3f pivot = Full ? settings.m_Pivot : Vector3f(0.0f, 0.0f, 0.0f);
    const F minBase = S(renderData.minBase), minSlope = S(renderData.minSlope);
    const F maxBase = S(renderData.maxBase), maxSlope = S(renderData.maxSlope);
    const float* row = renderData.depthRow;
    const float* sizeX = GetParticleRenderSizes(particles, 0);
    const float* sizeY = GetParticleRenderSizes(particles, 1);
    const uint32_t flags = renderData.sheetFlags;
    const bool flipbook = (flags & kParticleSheetFlipbookActive) != 0;
    const bool flips = (flags & kParticleSheetRandomFlipsActive) != 0;
    const uint32_t channelBits = (flags & kParticleSheetChannelMask) >> kParticleSheetChannelShift;
    // Only full members meet sprite frames; an empty table applies no sprite terms.
    const bool spriteFrames = Full && flipbook && uv.mode == 1 && !uv.runtimeSprites.empty();
    const F zero = S(0.0f);
    const V unitZ = Splat3(Vector3f(0.0f, 0.0f, 1.0f));
    const V unitX = Splat3(Vector3f(1.0f, 0.0f, 0.0f));

    ParticleQuadCornerTables tables;
    // Holds the addresses of pointers and of the job's matrix, so it must not outlive this call.
    ParticleQuadAssemblyContext context{&pointers, recordBase, stride, &renderData.simulationToWorld, S(renderData.normalBend), Splat3(renderData.flatNormal)};
    uint8_t* cursor = vertices;
    ParticleQuadBlock block;
    for (size_t start = 0; start < count; start += 4)
    {
        GatherParticleBlock(scratch, start, particles, sizeX, sizeY, flipbook, ThreeAngles, block);
        const V center = TransformPoint(renderData.simulationToWorld, block.position);
        // The depth row expects the simulation-space position, not the world-space center.
        const F depth = Ops::Add(Dot(block.position, V{S(row[0]), S(row[1]), S(row[2])}), S(row[3]));
        F sx = block.sizeX;
        F sy = block.sizeY;
        F px = zero, py = zero, pz = zero;
        if (Full)
        {
            // Offsets are the pivot times the particle's size before any sprite scaling. The z
            // offset has no size of its own and uses the x size.
            px = Ops::Mul(S(pivot.x), sx);
            py = Ops::Mul(S(pivot.y), sy);
            pz = Ops::Mul(S(pivot.z), sx);
        }
        if (spriteFrames)
        {
            float scale[2][4], spritePivot[2][4];
            for (int lane = 0; lane < 4; ++lane)
            {
                // The frame is a fraction of the sheet: with 4 cells, 0.6 gives 2.4 and so cell 2.
                // Each lane can land on a different sprite, hence the scalar lookup.
                const UVModuleSpriteRecord& sprite = *SpriteForCell(uv, FloorCell(renderData.cellCount * block.frame[lane]));
                scale[0][lane] = sprite.sizeScaleX;
                scale[1][lane] = sprite.sizeScaleY;
                spritePivot[0][lane] = sprite.pivotX;
                spritePivot[1][lane] = sprite.pivotY;
            }
            sx = Ops::Mul(sx, Ops::Load(scale[0]));
            sy = Ops::Mul(sy, Ops::Load(scale[1]));
            // Sprite pivots are in units of the already scaled size, so this follows the scaling.
            // Stretched quads skip it, as they take their pivot from the settings directly and
            // never read px or py.
            if (Mode != 1)
            {
                px = Ops::Add(px, Ops::Mul(Ops::Load(spritePivot[0]), sx));
                py = Ops::Add(py, Ops::Mul(Ops::Load(spritePivot[1]), sy));
            }
        }
        // Size limits: linear in depth; a negative minimum (behind the camera) collapses the quad,
        // a negative maximum is no limit.
        const F s = Ops::Max(Ops::Max(sx, sy), S(0.000001f));
        const F lo = Ops::Add(minBase, Ops::Mul(minSlope, depth));
        const F hi = Ops::Add(maxBase, Ops::Mul(maxSlope, depth));
        F half = Ops::Select(Ops::Less(lo, zero), zero, Ops::Mul(S(0.5f), Ops::Max(s, lo)));
        half = Ops::Select(Ops::Less(hi, zero), half, Ops::Min(half, Ops::Mul(S(0.5f), hi)));
        // One factor for both sides keeps the aspect ratio. Sizes 2 and 1 with hi at 1 give s = 2,
        // half = 0.5 and f = 0.25, so hx = 0.5 and hy = 0.25: the longer side is exactly 1. The
        // floor on s keeps the reciprocal finite for zero sizes.
        const F f = Ops::Mul(half, Ops::RcpRefined(s));
        // A particle at age 100 or more still takes its place in the block, but with zero half
        // extents its quad has no area.
        const F alive = Ops::Less(block.age, S(100.0f));
        const F hx = Ops::Select(alive, Ops::Mul(sx, f), zero);
        const F hy = Ops::Select(alive, Ops::Mul(sy, f), zero);

        V corners[4];
        V direction0, direction1;
        if (Mode == 0)
        {
            V r = axes[0], u = axes[1], n = axes[2];
            if (Frame == kFrameFacing || Frame == kFrameVelocity)
            {
                V nn, rr;
                if (Frame == kFrameFacing)
                {
                    // Points from the camera to the particle. The fallbacks cover a particle at
                    // the camera position and one straight along the camera's y axis, where the
                    // cross product vanishes.
                    nn = Normalize(Sub(center, camPos), unitZ);
                    rr = Normalize(Cross(camY, nn), unitX);
                }
                else
                {
                    const V forward = Normalize(block.velocity, unitZ);
                    nn = TransformVector(renderData.simulationToWorld, forward);
                    // (-y, x, 0) is perpendicular to forward within the simulation's xy plane. It
                    // is zero when the particle moves along z, and then the x axis stands in.
                    rr = Normalize(TransformVector(renderData.simulationToWorld, V{Ops::Sub(zero, forward.y), forward.x, zero}), unitX);
                }
                const V uu = Cross(nn, rr);
                r = Scale(rr, S(emitter.x));
                u = Scale(uu, S(emitter.y));
                n = Scale(nn, S(emitter.z));
            }
            V e1, e2, e3;
            if (ThreeAngles)
            {
                // Negated so that both branches turn the same way: with x and y at zero and z at
                // 90 degrees, e1 becomes -u and e2 becomes r here and in the single-angle branch.
                const V a = V{Ops::Sub(zero, block.rotation.x), Ops::Sub(zero, block.rotation.y), Ops::Sub(zero, block.rotation.z)};
                const F ca = Ops::Cos(a.x), sa = Ops::Sin(a.x);
                const F cb = Ops::Cos(a.y), sb = Ops::Sin(a.y);
                const F cc = Ops::Cos(a.z), sc = Ops::Sin(a.z);
                // Q = Ry(-y) Rx(-x) Rz(-z); its columns mix r, u and n.
                const F q11 = Ops::Add(Ops::Mul(cb, cc), Ops::Mul(Ops::Mul(sb, sa), sc));
                const F q21 = Ops::Mul(ca, sc);
                const F q31 = Ops::Add(Ops::Mul(Ops::Sub(zero, sb), cc), Ops::Mul(Ops::Mul(cb, sa), sc));
                const F q12 = Ops::Add(Ops::Mul(Ops::Sub(zero, cb), sc), Ops::Mul(Ops::Mul(sb, sa), cc));
                const F q22 = Ops::Mul(ca, cc);
                const F q32 = Ops::Add(Ops::Mul(sb, sc), Ops::Mul(Ops::Mul(cb, sa), cc));
                const F q13 = Ops::Mul(sb, ca);
                const F q23 = Ops::Sub(zero, sa);
                const F q33 = Ops::Mul(cb, ca);
                e1 = Combine(r, q11, u, q21, n, q31);
                e2 = Combine(r, q12, u, q22, n, q32);
                e3 = Combine(r, q13, u, q23, n, q33);
            }
            else
            {
                const F c = Ops::Cos(block.rotation.z), sn = Ops::Sin(block.rotation.z);
                e1 = Sub(Scale(r, c), Scale(u, sn));
                e2 = Add(Scale(r, sn), Scale(u, c));
                e3 = n;
            }
            const V base = Full ? Add(center, Scale(e3, pz)) : center;
            // The pivot slides the edges and leaves the particle's position alone. With sx = 2, hx
            // = 1 and a pivot of 0.5, px is 1, so the edges lie at 0 and 2 and the left one passes
            // through the center.
            const F left = Ops::Sub(px, hx), right = Ops::Add(px, hx);
            const F top = Ops::Add(py, hy), bottom = Ops::Sub(py, hy);
            corners[0] = Add(base, Add(Scale(e1, left), Scale(e2, top)));
            corners[1] = Add(base, Add(Scale(e1, right), Scale(e2, top)));
            corners[2] = Add(base, Add(Scale(e1, right), Scale(e2, bottom)));
            corners[3] = Add(base, Add(Scale(e1, left), Scale(e2, bottom)));
            // Measured from the center, not from base, so they include the pivot shift.
            direction0 = Sub(corners[0], center);
            direction1 = Sub(corners[1], center);
        }
        else if (Mode == 1)
        {
            // In camera axes, relative to the camera: the quad runs from the head back along the
            // velocity and is hx wide across it.
            const V pc = Combine(inverseCamera[0], Ops::Sub(center.x, camPos.x), inverseCamera[1], Ops::Sub(center.y, camPos.y), inverseCamera[2],
                                 Ops::Sub(center.z, camPos.z));
            const V vc = Sub(TransformVector(renderData.simulationToCamera, block.velocity),
                             Scale(Splat3(renderData.cameraVelocity), S(settings.m_CameraVelocityScale * emitter.x)));
            const F speedSq = Dot(vc, vc);
            // The reciprocal of the speed, or zero for a particle at rest relative to the camera;
            // head and tail then coincide and the quad has no area.
            const F w = Ops::Select(Ops::Greater(speedSq, S(1e-30f)), Ops::Mul(Ops::RsqrtEstimate(speedSq), S(1.0019569f)), zero);
            V head = pc;
            if (Full)
                head = Add(pc, Scale(vc, Ops::Mul(Ops::Mul(S(2.0f * pivot.y), sy), w)));
            // The length is the speed times the velocity scale, plus the length scale times the
            // size. Speed 4, velocity scale 0.5, length scale 2 and size 1 give a factor of 0.5 +
            // 2 / 4 = 1, so the tail lies 4 behind the head. The size limits do not shorten it;
            // they act on the width only.
            const V tail = Sub(head, Scale(vc, Ops::Add(S(settings.m_VelocityScale), Ops::Mul(Ops::Mul(S(settings.m_LengthScale * emitter.x), sy), w))));
            // The normal of the plane through the camera, head and tail; its x and y give the
            // sideways direction on screen. It vanishes when the particle moves along the line of
            // sight, and the width becomes zero.
            const V across = Cross(tail, head);
            const F sideSq = Ops::Add(Ops::Mul(across.x, across.x), Ops::Mul(across.y, across.y));
            const F sideScale = Ops::Select(Ops::Greater(sideSq, S(1e-30f)), Ops::RsqrtRefined(sideSq), zero);
            const F w2x = Ops::Mul(hx, Ops::Mul(across.x, sideScale));
            const F w2y = Ops::Mul(hx, Ops::Mul(across.y, sideScale));
            V headShifted = head, tailShifted = tail;
            if (Full)
            {
                const V shift = V{Ops::Mul(S(2.0f * pivot.x), w2x), Ops::Mul(S(2.0f * pivot.x), w2y), zero};
                headShifted = Add(head, shift);
                tailShifted = Add(tail, shift);
            }
            const V width = Add(Scale(scaledCamera[0], w2x), Scale(scaledCamera[1], w2y));
            // Back to world space with the unscaled camera axes, which undoes the inverse used for
            // pc; only the width carries the emitter scale.
            const V h = Add(camPos, Combine(camX, headShifted.x, camY, headShifted.y, camZ, headShifted.z));
            const V t = Add(camPos, Combine(camX, tailShifted.x, camY, tailShifted.y, camZ, tailShifted.z));
            corners[0] = Add(h, width);
            corners[1] = Add(t, width);
            corners[2] = Sub(t, width);
            corners[3] = Sub(h, width);
            direction0 = width;
            direction1 = width;
        }
        else
        {
            // Horizontal and vertical quads: the corners on the diagonals of the two quad axes.
            const F phi = Ops::Add(block.rotation.z, S(0.78539819f));
            const F c = Ops::Cos(phi), sn = Ops::Sin(phi);
            // The added eighth of a turn points d1 and d2 at neighbouring corners, and their
            // negatives are the other two. hx and hy stay tied to their axes at any rotation, so
            // turning by 90 degrees moves corner 0 to where corner 1 was.
            const V d1Camera = Add(Scale(quadAxis1, Ops::Mul(hx, c)), Scale(quadAxis2, Ops::Mul(hy, sn)));
            const V d2Camera = Sub(Scale(quadAxis2, Ops::Mul(hy, c)), Scale(quadAxis1, Ops::Mul(hx, sn)));
            const V d1 = Combine(scaledCamera[0], d1Camera.x, scaledCamera[1], d1Camera.y, scaledCamera[2], d1Camera.z);
            const V d2 = Combine(scaledCamera[0], d2Camera.x, scaledCamera[1], d2Camera.y, scaledCamera[2], d2Camera.z);
            V base = center;
            if (Full)
            {
                const F ct = Ops::Cos(block.rotation.z), st = Ops::Sin(block.rotation.z);
                V p;
                // The pivot has to turn with the quad, in the plane of that mode: y and z when
                // horizontal, x and y when vertical. Without rotation the horizontal case gives
                // (px, pz, py).
                if (Mode == 2)
                    p = V{px, Ops::Sub(Ops::Mul(pz, ct), Ops::Mul(py, st)), Ops::Add(Ops::Mul(py, ct), Ops::Mul(pz, st))};
                else
                    p = V{Ops::Add(Ops::Mul(px, ct), Ops::Mul(py, st)), Ops::Sub(Ops::Mul(py, ct), Ops::Mul(px, st)), pz};
                base = Add(center, Combine(scaledCamera[0], p.x, scaledCamera[1], p.y, scaledCamera[2], p.z));
            }
            corners[0] = Add(base, d1);
            corners[1] = Add(base, d2);
            corners[2] = Sub(base, d1);
            corners[3] = Sub(base, d2);
            direction0 = d1;
            direction1 = d2;
        }

        // With neither flag set, nothing in the loop fills the tables before assembly, which then
        // gets them as constructed. Flips come first because the flipbook step takes the same
        // tables.
        if (flips)
            ChooseFlippedCorners(block.seed, uv.flipU, uv.flipV, tables);
        if (flipbook)
        {
            float cells[4];
            for (int lane = 0; lane < 4; ++lane)
                cells[lane] = renderData.cellCount * block.frame[lane];
            ComputeFlipbookTexCoords(renderData, cells, channelBits, uv, custom, tables);
        }
        if (custom)
            cursor = AssembleParticleVertices<true>(context, block, center, direction0, direction1, corners, tables, cursor);
        else
            cursor = AssembleParticleVertices<false>(context, block, center, direction0, direction1, corners, tables, cursor);
    }
    // The only release of the heap records, so an early return added above would leak them.
    if (heapRecord != nullptr)
        ZELKO_FREE(kMemTempAlloc, heapRecord);
}

// Indexed by ParticleQuadWriterMember, so entries must keep its order; the second nine repeat the
// first with Full off. Index 13 is 9 + 4, the reduced velocity writer with three angles.
constexpr ParticleQuadWriter kWriters[kParticleQuadWriterCount] = {
    &WriteQuads<1, kFrameAxes, false, true>,      &WriteQuads<2, kFrameAxes, false, true>,      &WriteQuads<3, kFrameAxes, false, true>,
    &WriteQuads<0, kFrameFacing, true, true>,     &WriteQuads<0, kFrameVelocity, true, true>,   &WriteQuads<0, kFrameAxes, true, true>,
    &WriteQuads<0, kFrameFacing, false, true>,    &WriteQuads<0, kFrameVelocity, false, true>,  &WriteQuads<0, kFrameAxes, false, true>,
    &WriteQuads<1, kFrameAxes, false, false>,     &WriteQuads<2, kFrameAxes, false, false>,     &WriteQuads<3, kFrameAxes, false, false>,
    &WriteQuads<0, kFrameFacing, true, false>,    &WriteQuads<0, kFrameVelocity, true, false>,  &WriteQuads<0, kFrameAxes, true, false>,
    &WriteQuads<0, kFrameFacing, false, false>,   &WriteQuads<0, kFrameVelocity, false, false>, &WriteQuads<0, kFrameAxes, false, false>,
};
}

int SelectParticleQuadWriter(const ParticleRenderSettings& settings, const UVModule& uv, const ParticleSystemParticles& particles)
{
    const Vector3f& pivot = settings.m_Pivot;
    // The squared length is compared, so a pivot of 0.003 on one axis (0.000009) counts as none
    // and is ignored, while 0.004 (0.000016) selects the full writer.
    const bool full = Dot(pivot, pivot) > 0.00001f || particles.uses3DSize || (uv.enabled && uv.mode == 1);
    const int offset = full ? 0 : kParticleQuadReducedOffset;
    switch (settings.m_RenderMode)
    {
    case 1:
        return offset + kParticleQuadStretched;
    case 2:
        return offset + kParticleQuadHorizontal;
    case 3:
        return offset + kParticleQuadVertical;
    case 0:
    {
        const int alignment = settings.m_RenderAlignment;
        const int member = alignment == 3 ? kParticleQuadFacing : alignment == 4 ? kParticleQuadVelocity : kParticleQuadAxes;
        // Each three-angle member sits three places before its single-angle twin. A reduced
        // velocity billboard with three angles is 9 + 7 - 3 = 13.
        return offset + member - (particles.uses3DRotation ? 3 : 0);
    }
    default:
        return -1;
    }
}

ParticleQuadWriter GetParticleQuadWriter(int member)
{
    // The range check also turns the selector's -1 into null, which WriteParticleQuads takes as
    // nothing to draw.
    return member >= 0 && member < kParticleQuadWriterCount ? kWriters[member] : nullptr;
}

void WriteParticleQuads(uint8_t* vertices, const ParticleGeometryJobData& renderData, const ParticleRenderSettings& settings, const UVModule& uv,
                        const ParticleSystemParticles& particles, const ParticleRenderScratch& scratch)
{
    if (ParticleQuadWriter writer = GetParticleQuadWriter(SelectParticleQuadWriter(settings, uv, particles)))
        writer(vertices, renderData, settings, uv, particles, scratch);
}
