// Where new particles start and which way they leave: the shape routines, four particles a batch,
// and the step every routine ends its batch with.
#include <algorithm>
#include <cmath>
#include "Runtime/Math/ApproximateMath.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeMeshSampling.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeSpawnMath.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeTextureSampler.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

void RandomWithSpread(Random4& random, float range, float step, float out[4])
{
    float r[4];
    ShapeDraw(random, r);
    if (step > 0.0f)
    {
        const float k = std::ceil(range / step);
        for (int l = 0; l < 4; ++l)
            out[l] = step * std::floor(k * r[l]);
    }
    else
        for (int l = 0; l < 4; ++l)
            out[l] = range * r[l];
}

namespace
{
constexpr float kTwoPi = 6.2831853f;

// One batch of four local points and directions, lane by lane, and the shape's own texture
// coordinates of each.
struct ShapeBatch
{
    float px[4], py[4], pz[4];
    float dx[4], dy[4], dz[4];
    float u[4], v[4];
};

// What every batch of one call shares: the shape's own transform S, the caller's linear frame A
// and the blends.
struct ShapeFrame
{
    float s[3][3];
    float t[3];
    float a[3][3];
    float randomDirection;
    float spherical;
    float randomPosition;
    bool align;
    bool writeAxis;
};

// A point of the unit box given in [0, 1] per axis, centred, leaving along z; the texture takes
// its x and y.
inline void PutBoxPoint(ShapeBatch& b, int l, float x, float y, float z)
{
    b.px[l] = x - 0.5f;
    b.py[l] = y - 0.5f;
    b.pz[l] = z - 0.5f;
    b.u[l] = x;
    b.v[l] = y;
    b.dx[l] = b.dy[l] = 0.0f;
    b.dz[l] = 1.0f;
}

// Scales the vector to unit length in place. When the squared length is 1e-30 or less, or NaN, it
// becomes (fx, fy, fz) instead, which keeps a zero vector away from the reciprocal square root.
inline void Normalize3(float& x, float& y, float& z, float fx, float fy, float fz)
{
    const float sq = x * x + y * y + z * z;
    if (sq > 1e-30f)
    {
        const float inv = ReciprocalSqrtRefined(sq);
        x *= inv;
        y *= inv;
        z *= inv;
    }
    else
    {
        x = fx;
        y = fy;
        z = fz;
    }
}

// A point on the unit sphere from two draws.
inline void SpherePoint(float r1, float r2, float& x, float& y, float& z)
{
    // r1 picks the angle around z and r2 the height. Equal slices of height hold equal areas of a
    // sphere, so a uniform z spreads the points evenly without crowding the poles. For r2 = 0.75,
    // z is 0.5 and the ring radius s is sqrt(0.75), about 0.866.
    const float theta = kTwoPi * r1;
    z = 2.0f * r2 - 1.0f;
    const float s = ShapeSqrt(1.0f - z * z);
    x = s * ShapeCos(theta);
    y = s * ShapeSin(theta);
}

// Four points on the unit sphere from two draws of every lane.
inline void DrawSpherePoints(Random4& random, float x[4], float y[4], float z[4])
{
    float r1[4], r2[4];
    ShapeDraw(random, r1);
    ShapeDraw(random, r2);
    for (int l = 0; l < 4; ++l)
        SpherePoint(r1[l], r2[l], x[l], y[l], z[l]);
}

// Matrix times column vector, with m indexed [row][column]. The inputs arrive by value, so an
// output may be the same variable as an input.
inline void Mul3(const float m[3][3], float x, float y, float z, float& ox, float& oy, float& oz)
{
    ox = m[0][0] * x + m[0][1] * y + m[0][2] * z;
    oy = m[1][0] * x + m[1][1] * y + m[1][2] * z;
    oz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
}

// The common end of every batch: randomise, transform, store, and turn the particles.
void FinishShapeBatch(const ShapeFrame& f, ParticleSystemParticles& p, size_t i, ShapeBatch& b, Random4& random)
{
    // The blends below mix in unit vectors, so the directions must have length 1 first, or a long
    // one would outweigh its share. The routines may therefore leave directions of arbitrary
    // length, and one of zero length becomes +z.
    for (int l = 0; l < 4; ++l)
        Normalize3(b.dx[l], b.dy[l], b.dz[l], 0.0f, 0.0f, 1.0f);
    // An amount of 0 skips the draws as well as the blend, so switching it on shifts the random
    // numbers that later batches receive.
    if (f.randomDirection > 0.0f)
    {
        float ux[4], uy[4], uz[4];
        DrawSpherePoints(random, ux, uy, uz);
        for (int l = 0; l < 4; ++l)
        {
            b.dx[l] += (ux[l] - b.dx[l]) * f.randomDirection;
            b.dy[l] += (uy[l] - b.dy[l]) * f.randomDirection;
            b.dz[l] += (uz[l] - b.dz[l]) * f.randomDirection;
        }
    }
    // Pulls the direction towards the ray from the shape's centre through the point. This must
    // come before the random offset below, which would otherwise tilt that ray. A point at the
    // centre has no ray and uses +z.
    if (f.spherical > 0.0f)
        for (int l = 0; l < 4; ++l)
        {
            float nx = b.px[l], ny = b.py[l], nz = b.pz[l];
            Normalize3(nx, ny, nz, 0.0f, 0.0f, 1.0f);
            b.dx[l] += (nx - b.dx[l]) * f.spherical;
            b.dy[l] += (ny - b.dy[l]) * f.spherical;
            b.dz[l] += (nz - b.dz[l]) * f.spherical;
        }
    if (f.randomPosition > 0.0f)
    {
        float ux[4], uy[4], uz[4];
        DrawSpherePoints(random, ux, uy, uz);
        for (int l = 0; l < 4; ++l)
        {
            b.px[l] += ux[l] * f.randomPosition;
            b.py[l] += uy[l] * f.randomPosition;
            b.pz[l] += uz[l] * f.randomPosition;
        }
    }
    // Both outputs need the particle arrays to carry the data and the frame to ask for it.
    const bool rotate = p.uses3DRotation && f.align;
    const bool axis = p.usesAxisOfRotation && f.writeAxis;
    for (int l = 0; l < 4; ++l)
    {
        const size_t n = i + size_t(l);
        float sx, sy, sz;
        // The direction passes through S, which may stretch it, and is made unit length again
        // before A. A is applied last without normalising, so a scale in A stays in the velocity.
        // Velocity is overwritten here, while position below is added to what the particle already
        // holds.
        Mul3(f.s, b.dx[l], b.dy[l], b.dz[l], sx, sy, sz);
        Normalize3(sx, sy, sz, 0.0f, 0.0f, 1.0f);
        Mul3(f.a, sx, sy, sz, p.velocity[0][n], p.velocity[1][n], p.velocity[2][n]);
        float qx, qy, qz;
        Mul3(f.s, b.px[l], b.py[l], b.pz[l], qx, qy, qz);
        float ox, oy, oz;
        // The shape's own offset t is added between S and A, so A turns and scales it together
        // with the point.
        Mul3(f.a, qx + f.t[0], qy + f.t[1], qz + f.t[2], ox, oy, oz);
        p.position[0][n] += ox;
        p.position[1][n] += oy;
        p.position[2][n] += oz;
        // The rotation and the axis start from the blended local direction, not from the velocity
        // just stored, so S and A do not affect these three values.
        const float dx = b.dx[l], dy = b.dy[l], dz = b.dz[l];
        if (rotate)
        {
            // (ex, 0, ez) is the level vector at right angles to the direction, the cross product
            // of +y with it. It makes dz * ex - dx * ez the direction's horizontal length, from
            // which the pitch follows. A direction along -z gives yaw 0 and one along +z gives pi.
            // A vertical direction has no horizontal part, so ez = dy stands in: straight up gives
            // pitch and yaw of -pi/2.
            const float lengthSq = dx * dx + dz * dz;
            float ex = 0.0f, ez = dy;
            if (lengthSq > 1e-30f)
            {
                const float inv = ReciprocalSqrtRefined(lengthSq);
                ex = dz * inv;
                ez = -dx * inv;
            }
            p.rotation[0][n] += ShapeAtan2(-dy, dz * ex - dx * ez);
            p.rotation[1][n] += ShapeAtan2(-ez, -ex);
        }
        if (axis)
        {
            // The axis is the direction's xy part turned a quarter turn. When that part is no
            // longer than 0.1, as for a particle leaving along z, the offset just added to the
            // position takes its place: an offset of (3, 4) gives (-0.8, 0.6, 0). If that is too
            // short as well, the axis is +y.
            float ax = -dy, ay = dx;
            if (ax * ax + ay * ay <= 0.01f)
            {
                ax = -oy;
                ay = ox;
            }
            const float sq = ax * ax + ay * ay;
            if (sq > 0.01f)
            {
                const float inv = ReciprocalSqrtRefined(sq);
                p.axisOfRotation[0][n] = ax * inv;
                p.axisOfRotation[1][n] = ay * inv;
            }
            else
            {
                p.axisOfRotation[0][n] = 0.0f;
                p.axisOfRotation[1][n] = 1.0f;
            }
            p.axisOfRotation[2][n] = 0.0f;
        }
    }
}

// Where a batch's particles land on a range R (radians or a length), by the parameter's mode.
struct RangeWalk
{
    int mode;
    float range;
    // Size of the snapping grid in the units of range; 0 leaves values unsnapped.
    float step;
    // Where the loop stands now and where it stood before, in the units of range and not yet
    // wrapped into it.
    float cur;
    float prev;
    float spacing;
    float remainder;
    // What a particle's index is divided by to get its share of the range in burst spread;
    // MakeWalk keeps it above 0.
    float divisor;

    // Fills four places for the particles j0 to j0 + 3, counted from the first new one of this
    // call. Only the random mode draws numbers; the others depend on the index alone.
    void Place(Random4& random, size_t j0, float out[4]) const
    {
        if (mode == kMultiModeRandom)
        {
            RandomWithSpread(random, range, step, out);
            return;
        }
        for (int l = 0; l < 4; ++l)
        {
            const float j = float(j0 + size_t(l));
            float a;
            if (mode == kMultiModeLoop || mode == kMultiModePingPong)
            {
                // Spreads the particles along the path travelled between prev and cur, with index
                // 0 nearest to cur. With cur 3, prev 1, spacing 0.25 and remainder 0, index 2 has
                // share 0.5 and lands on 2. The clamp keeps a share from running past either end.
                const float share = spacing * (remainder + j);
                a = cur + (prev - cur) * (share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share));
                // An empty range has one place, as the random and spread modes give it.
                if (!(range > 0.0f))
                    a = 0.0f;
                else if (mode == kMultiModeLoop)
                {
                    // Snapping comes before the wrap: with range 2 and step 0.5, 5.3 becomes 5 and
                    // then wraps to 1.
                    if (step > 0.0f)
                        a = step * std::floor(a / step);
                    // trunc rounds towards zero, so a negative place stays negative after this
                    // line and needs one more range: -0.5 on a range of 2 becomes 1.5.
                    a -= range * std::trunc(a / range);
                    if (a < 0.0f)
                        a += range;
                }
                else
                {
                    // Folds the path into a triangle wave with a period of two ranges. At u = 1.25
                    // the walk is on its way back, at about 0.75 of the range. The tiny
                    // subtraction keeps the turning point u = 1 just under 1; at exactly 1 the
                    // floor below would throw it back to 0.
                    const float u = a / range;
                    float v = std::fabs(u - 2.0f * std::trunc(u * 0.5f));
                    if (v >= 1.0f)
                        v = 2.0f - v - 0.000001f;
                    a = range * (v - std::floor(v));
                }
            }
            else
            {
                // Even places by index, so with divisor 4 the indices 0 to 4 land on 0, 0.25, 0.5,
                // 0.75 and 1 of the range.
                a = range * (j / divisor);
                if (step > 0.0f)
                    a = step * std::floor(a / step);
            }
            out[l] = a;
        }
    }
};

RangeWalk MakeWalk(const MultiModeParameter& parameter, float range, float cur, float prev, const ParticleSystemEmissionState& emission,
    uint64_t count, bool fullCircle)
{
    RangeWalk walk;
    walk.mode = parameter.mode >= kMultiModeRandom && parameter.mode <= kMultiModeBurstSpread ? parameter.mode : kMultiModeBurstSpread;
    walk.range = range;
    walk.step = range * parameter.spread;
    walk.cur = cur;
    walk.prev = prev;
    walk.spacing = emission.emitSpacing;
    walk.remainder = emission.emitRemainder;
    // On a full circle both ends are the same place, so four particles sit at 0, 1/4, 1/2 and 3/4.
    // On an open range the last one should reach the end, so four are spaced by thirds. A single
    // particle divides by 1 and sits at the start.
    walk.divisor = fullCircle ? float(count) : (count > 1 ? float(count - 1) : 1.0f);
    if (!(walk.divisor > 0.0f))
        walk.divisor = 1.0f;
    return walk;
}

// Runs routine for each batch, then the common end, then the texture tint. The batch starts
// uninitialised, so routine must fill the points and directions of all four lanes, and u and v too
// when there is a sampler. The end step writes four lanes even when fewer particles remain, so the
// arrays need room for up to three entries past array_size(): from first 5 to size 11, the second
// batch covers 9 to 12.
template<class Routine>
void ForEachBatch(const ShapeFrame& frame, const ShapeTextureSampler* sampler, ParticleSystemParticles& p, size_t first, Random4& random, Routine routine)
{
    const size_t end = p.array_size();
    for (size_t i = first; i < end; i += 4)
    {
        ShapeBatch b;
        routine(b, i - first);
        FinishShapeBatch(frame, p, i, b, random);
        if (sampler != nullptr)
            sampler->ModulateColors(p, i, b.u, b.v);
    }
}
} // namespace

void ShapeModule::GeneratePositions(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
    const ParticleSystemEmissionState& emission, const Matrix4x4f& frameMatrix, size_t first, bool writeAxisOfRotation, uint64_t count)
{
    (void)settings;
    // Leaving here takes no draw, so a call without new particles does not advance m_Random.
    if (first >= particles.array_size())
        return;
    // S = R (scale) with R = qz qy qx: x turns first.
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(ShapeRotation(m_Rotation), rotation);
    ShapeFrame f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // Each column takes the scale of its own axis, so the shape is stretched along its own
            // axes and turned afterwards. Scaling the rows would stretch the shape after its turn.
            f.s[row][column] = rotation.Get(row, column) * m_Scale[column] * state.emitterScale[column];
            // Only the linear part of frameMatrix is kept; its translation is not applied here.
            f.a[row][column] = frameMatrix.Get(row, column);
        }
    f.t[0] = m_Position.x;
    f.t[1] = m_Position.y;
    f.t[2] = m_Position.z;
    f.randomDirection = randomDirectionAmount;
    f.spherical = sphericalDirectionAmount;
    f.randomPosition = randomPositionAmount;
    f.align = alignToDirection;
    f.writeAxis = writeAxisOfRotation;
    // A reference, so the draws of the routines and of the common step advance the module's own
    // generator in turn. Reordering draws changes the result for the same seed.
    Random4& random = m_Random;
    ShapeTextureSampler texture;
    const ShapeTextureSampler* sampler = texture.Init(*this) ? &texture : nullptr;
    const float thickness = radiusThickness;
    // The innermost share that the sphere, cone and donut fill, held above 0 so that ShapeCbrt
    // gets an argument in (0, 1]. It measures cubed radius in the sphere, squared radius in the
    // cone and plain radius in the donut's tube: at thickness 0.5 they start at about 0.79, 0.71
    // and 0.5 of the full radius.
    const float inner = std::max(1.0f - thickness, 0.001f);
    const float r0 = radius.value;
    const float arcRad = arc.value / 360.0f * 2.0f * 3.1415927f;
    // The loop positions are kept in turns and become radians here, to match arcRad. Only an arc
    // of exactly 360 counts as a full circle.
    const auto arcWalk = [&]() {
        return MakeWalk(arc, arcRad, m_ArcLoopPosition * kTwoPi, m_PrevArcLoopPosition * kTwoPi, emission, count, arc.value == 360.0f);
    };
    switch (type)
    {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const bool hemisphere = type == kShapeHemisphere;
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t) {
                float r1[4], r2[4], r3[4];
                ShapeDraw(random, r1);
                ShapeDraw(random, r2);
                ShapeDraw(random, r3);
                for (int l = 0; l < 4; ++l)
                {
                    // Squeezes the hemisphere's draw into [0.5, 1], which SpherePoint turns into z
                    // from 0 to 1, the half facing +z.
                    const float r = hemisphere ? 0.5f * r2[l] + 0.5f : r2[l];
                    float x, y, z;
                    SpherePoint(r1[l], r, x, y, z);
                    // Drawing the cubed radius evenly between inner and 1 fills the volume evenly,
                    // since volume grows with the cube. With inner 0.5 and a draw of 0.5 the
                    // radius is cbrt(0.75), about 0.91 of r0.
                    const float rho = r0 * ShapeCbrt(inner * r3[l] + 1.0f - r3[l]);
                    b.u[l] = r1[l];
                    b.v[l] = r;
                    // The point doubles as the outward direction and the common step gives it unit
                    // length. With a radius of 0 it is zero and the particles leave along +z.
                    b.px[l] = b.dx[l] = x * rho;
                    b.py[l] = b.dy[l] = y * rho;
                    b.pz[l] = b.dz[l] = z * rho;
                }
            });
            break;
        }
        case kShapeBox:
        case kShapeRectangle:
        {
            const bool rectangle = type == kShapeRectangle;
            // A rectangle keeps the rotation axis it was given.
            if (rectangle)
                f.writeAxis = false;
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t) {
                float r1[4], r2[4], r3[4];
                ShapeDraw(random, r1);
                ShapeDraw(random, r2);
                // The flat shape takes one draw less; its depth of 0.5 becomes z = 0 once centred.
                if (!rectangle)
                    ShapeDraw(random, r3);
                for (int l = 0; l < 4; ++l)
                {
                    PutBoxPoint(b, l, r1[l], r2[l], rectangle ? 0.5f : r3[l]);
                }
            });
            break;
        }
        case kShapeBoxShell:
        case kShapeBoxEdge:
        {
            const bool edge = type == kShapeBoxEdge;
            // Smallest factor that the thickness may apply on each axis; a thickness of 0 gives 1
            // and leaves the coordinate alone.
            const float keep[3] = {1.0f - boxThickness.x, 1.0f - boxThickness.y, 1.0f - boxThickness.z};
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t) {
                float r[3][4], g[3][4];
                uint32_t words[4];
                for (int k = 0; k < 3; ++k)
                    ShapeDraw(random, r[k]);
                random.Get(words);
                for (int k = 0; k < 3; ++k)
                    ShapeDraw(random, g[k]);
                for (int l = 0; l < 4; ++l)
                {
                    // The shell snaps the chosen axis to one of its two faces and leaves the other
                    // two free. The edge does the reverse: the chosen axis runs free along an edge
                    // and the other two are snapped.
                    const int chosen = int(words[l] % 3u);
                    float v[3];
                    for (int k = 0; k < 3; ++k)
                    {
                        const float snapped = r[k][l] >= 0.5f ? 1.0f : 0.0f;
                        v[k] = (k == chosen) != edge ? snapped : r[k][l];
                        // The factor runs from 1 at g = 0 to keep at g = 1, so a keep of 0.8 with
                        // g = 0.5 gives 0.9.
                        v[k] *= keep[k] * g[k][l] + (1.0f - g[k][l]);
                    }
                    PutBoxPoint(b, l, v[0], v[1], v[2]);
                }
            });
            break;
        }
        case kShapeCone:
        case kShapeConeVolume:
        {
            const bool volume = type == kShapeConeVolume;
            const float angleRad = angle / 360.0f * 2.0f * 3.1415927f;
            const float sA = ShapeSin(angleRad), cA = ShapeCos(angleRad);
            const float blend = randomDirectionAmount;
            // The cone opens its directions itself; the volume leaves them to the common step.
            if (!volume)
                f.randomDirection = 0.0f;
            const RangeWalk walk = arcWalk();
            const float height = length;
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t j) {
                float a[4], r[4];
                walk.Place(random, j, a);
                ShapeDraw(random, r);
                float r1[4], r2[4], h[4];
                // These draws are taken only when the blend uses them, and the same condition
                // guards the use of r1 and r2 below, which are otherwise uninitialised.
                if (!volume && blend > 0.0f)
                {
                    ShapeDraw(random, r1);
                    ShapeDraw(random, r2);
                }
                if (volume)
                    ShapeDraw(random, h);
                for (int l = 0; l < 4; ++l)
                {
                    const float c = ShapeCos(a[l]), s = ShapeSin(a[l]);
                    // q is the squared radius, spread evenly from inner to 1, so its root covers
                    // the base disc evenly by area.
                    const float q = inner * r[l] + 1.0f - r[l];
                    const float rho = ShapeSqrt(q);
                    // The texture takes the squared radius.
                    b.u[l] = q * c * 0.5f + 0.5f;
                    b.v[l] = q * s * 0.5f + 0.5f;
                    float discX = rho * c, discY = rho * s;
                    b.px[l] = r0 * discX;
                    b.py[l] = r0 * discY;
                    b.pz[l] = 0.0f;
                    if (!volume && blend > 0.0f)
                    {
                        // The target of the blend is another random point of the unit disc, so a
                        // blended direction still lies within the cone's angle.
                        const float phi = kTwoPi * r1[l];
                        const float rho2 = ShapeSqrt(0.001f * r2[l] + 1.0f - r2[l]);
                        discX += (rho2 * ShapeCos(phi) - discX) * blend;
                        discY += (rho2 * ShapeSin(phi) - discY) * blend;
                    }
                    // The tilt grows with the distance from the axis: at 30 degrees a rim point
                    // leaves at 30, one at half the radius at about 16 and one at the centre
                    // straight along z. The disc point is not scaled by r0, so a cone with radius
                    // 0 still opens.
                    b.dx[l] = sA * discX;
                    b.dy[l] = sA * discY;
                    b.dz[l] = cA;
                    if (volume)
                    {
                        float ux = b.dx[l], uy = b.dy[l], uz = b.dz[l];
                        const float sq = ux * ux + uy * uy + uz * uz;
                        if (sq > 1e-30f)
                        {
                            // Moves the base point along its own ray by up to height. Dividing by
                            // the ray's length makes height a distance along the ray rather than
                            // along z.
                            const float along = ReciprocalSqrtRefined(sq) * height * h[l];
                            b.px[l] += ux * along;
                            b.py[l] += uy * along;
                            b.pz[l] += uz * along;
                        }
                    }
                }
            });
            break;
        }
        case kShapeCircle:
        {
            // Squared radius of the hole, so that the draw below is even by area. At thickness 0.5
            // it is 0.25 and the radii run from 0.5 to 1; at thickness 1 it is 0 and the whole
            // disc is filled.
            const float hole = (1.0f - thickness) * (1.0f - thickness);
            const RangeWalk walk = arcWalk();
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t j) {
                float a[4], r[4];
                walk.Place(random, j, a);
                ShapeDraw(random, r);
                for (int l = 0; l < 4; ++l)
                {
                    const float c = ShapeCos(a[l]), s = ShapeSin(a[l]);
                    const float rho = ShapeSqrt(hole + (1.0f - hole) * r[l]);
                    b.u[l] = rho * c * 0.5f + 0.5f;
                    b.v[l] = rho * s * 0.5f + 0.5f;
                    b.px[l] = r0 * rho * c;
                    b.py[l] = r0 * rho * s;
                    b.pz[l] = 0.0f;
                    // Taken from the angle alone, so even a point at the centre has an outward
                    // direction.
                    b.dx[l] = c;
                    b.dy[l] = s;
                    b.dz[l] = 0.0f;
                }
            });
            break;
        }
        case kShapeDonut:
        {
            const RangeWalk walk = arcWalk();
            const float tube = donutRadius;
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t j) {
                float a[4], r1[4], r2[4];
                walk.Place(random, j, a);
                ShapeDraw(random, r1);
                ShapeDraw(random, r2);
                for (int l = 0; l < 4; ++l)
                {
                    const float c = ShapeCos(a[l]), s = ShapeSin(a[l]);
                    // a runs around the ring and phi around the tube; r0 is the distance from the
                    // centre to the middle of the tube.
                    const float phi = kTwoPi * r1[l];
                    const float cp = ShapeCos(phi), sp = ShapeSin(phi);
                    const float share = inner + (1.0f - inner) * r2[l];
                    const float e = tube * share;
                    b.u[l] = share * cp * 0.5f + 0.5f;
                    b.v[l] = share * sp * 0.5f + 0.5f;
                    // With r0 = 2, a tube offset of 0.5 and a = 0, phi = 0 gives x = 2.5 and phi =
                    // pi gives x = 1.5. The direction points away from the tube's centre line, so
                    // the inner side fires towards the middle of the ring.
                    b.px[l] = (r0 + e * cp) * c;
                    b.py[l] = (r0 + e * cp) * s;
                    b.pz[l] = e * sp;
                    b.dx[l] = c * cp;
                    b.dy[l] = s * cp;
                    b.dz[l] = sp;
                }
            });
            break;
        }
        case kShapeEdge:
        {
            // The walk covers a length here, so the loop positions go in without the factor of two
            // pi that the arc needs.
            const RangeWalk walk = MakeWalk(radius, r0, m_RadiusLoopPosition, m_PrevRadiusLoopPosition, emission, count, false);
            ForEachBatch(f, sampler, particles, first, random, [&](ShapeBatch& b, size_t j) {
                float a[4];
                walk.Place(random, j, a);
                for (int l = 0; l < 4; ++l)
                {
                    // Stretches a place in [0, r0] over the whole edge from -r0 to r0; a = r0 / 2
                    // is the centre.
                    b.px[l] = 2.0f * a[l] - r0;
                    // A radius of 0 makes this 0 / 0, and the sampler reads that NaN as coordinate
                    // 0.
                    b.u[l] = a[l] / r0;
                    b.v[l] = 0.0f;
                    b.py[l] = b.pz[l] = 0.0f;
                    b.dx[l] = b.dz[l] = 0.0f;
                    b.dy[l] = 1.0f;
                }
            });
            break;
        }
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeSprite:
        case kShapeSpriteRenderer:
        {
            // Without prepared geometry the new particles keep their start values.
            if (m_PreparedMeshData == nullptr || m_SpawnElements.empty() || m_PreparedMeshData->GetVertexCount() < m_SpawnVertexCount)
                break;
            const MeshVertexChannels channels = MeshVertexChannels::FromMesh(*m_PreparedMeshData, m_TextureUVChannel, m_UseMeshColors);
            // The three samplers share one signature, so the choice is made once before the loop;
            // a placement mode other than vertex or edge samples triangles.
            const auto sample = placementMode == kPlacementVertex ? &SampleMeshVertices
                : placementMode == kPlacementEdge                 ? &SampleMeshEdges
                                                                  : &SampleMeshTriangles;
            // Mesh shapes run their own loop because the sampler goes into the sampling call and
            // the colour comes back with each sample, so ModulateColors is not used.
            for (size_t i = first; i < particles.array_size(); i += 4)
            {
                MeshSamples m;
                sample(*this, random, channels, sampler, m);
                ShapeBatch b;
                for (int l = 0; l < 4; ++l)
                {
                    b.px[l] = m.px[l];
                    b.py[l] = m.py[l];
                    b.pz[l] = m.pz[l];
                    b.dx[l] = m.nx[l];
                    b.dy[l] = m.ny[l];
                    b.dz[l] = m.nz[l];
                }
                FinishShapeBatch(f, particles, i, b, random);
                for (int l = 0; l < 4; ++l)
                {
                    ColorRGBA32& c = particles.color[i + size_t(l)];
                    // Multiplies into the colour the particle already has, so its start colour
                    // must be set before this call.
                    c = MultiplyColors(c, m.color[l]);
                    // Whatever the clip threshold, a particle left without alpha dies at its next step.
                    if (c.a == 0)
                        particles.agePercent[i + size_t(l)] = 100.00001f;
                }
            }
            break;
        }
        default:
            // The older shell types leave the start values as they are.
            break;
    }
}
