/*
 * Turns a polyline into one triangle strip, written through a cursor into caller memory. Points go
 * into build space, PrepareGeometry finds lengths and sideways directions, and PrepareCorners
 * derives the mitres from those, so it must run second. Build then fills texture positions,
 * colours and half widths and emits start cap, points and end cap in path order, while
 * PrepareStrip stops after the geometry. At least two points are needed, since point 0 takes its
 * direction from the segment to point 1.
 */
#include "Runtime/Graphics/LineBuilder.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

inline Vector2f Rotate(const Vector2f& d, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector2f(d.x * c - d.y * s, d.x * s + d.y * c);
}

// A zero vector has no direction: it takes the fallback (the previous point's direction).
inline Vector2f NormalizeOr(const Vector2f& v, const Vector2f& fallback)
{
    const float length2 = v.x * v.x + v.y * v.y;
    if (!(length2 > 0.0f))
        return fallback;
    const float inverse = 1.0f / std::sqrt(length2);
    return Vector2f(v.x * inverse, v.y * inverse);
}

// Scratch of one build, one temporary block.
struct Scratch
{
    Vector3f* P;
    float* L;
    // The xy length of the segment ending at the point, over twice the width multiplier; point 0
    // repeats the value of point 1.
    float* W;
    // Unit vector across the segment that ends at the point; points 0 and 1 both start from the
    // first segment.
    Vector2f* D;
    // One entry per inner point: M[j] belongs to point j + 1.
    Vector2f* M;
    float* U;
    float* H;
    ColorRGBA32* C;
    void* block;

    explicit Scratch(size_t n)
    {
        // The byte total and the take calls below must cover the same arrays, so a new array has
        // to be added to both.
        const size_t corners = n > 2 ? n - 2 : 0;
        const size_t bytes = n * (sizeof(Vector3f) + 4 * sizeof(float) + sizeof(Vector2f) + sizeof(ColorRGBA32)) + corners * sizeof(Vector2f);
        block = ZELKO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        uint8_t* at = static_cast<uint8_t*>(block);
        auto take = [&at](auto*& out, size_t count) {
            out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(at);
            at += count * sizeof(*out);
        };
        take(P, n);
        take(L, n);
        take(W, n);
        take(U, n);
        take(H, n);
        take(D, n);
        take(M, corners);
        take(C, n);
    }
    // Over the caller's arrays; nothing to free.
    Scratch(Vector3f* points, float* lengths, float* widths, Vector2f* directions, Vector2f* mitres)
        : P(points), L(lengths), W(widths), D(directions), M(mitres), U(nullptr), H(nullptr), C(nullptr), block(nullptr)
    {
    }
    ~Scratch()
    {
        if (block != nullptr)
            ZELKO_FREE(kMemTempAlloc, block);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// Lengths, 2D lengths in width units and unit extrusion directions; returns the total length.
float PrepareGeometry(Scratch& s, size_t n, float widthMultiplier, bool alignToTransform)
{
    const float twiceWidth = 2.0f * widthMultiplier;
    Vector3f lastGood(1.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t ip = i > 1 ? i : 1;
        Vector3f seg = s.P[ip - 1] - s.P[ip];
        const float length2 = Dot(seg, seg);
        const float length = std::sqrt(length2);
        s.L[i] = i >= 1 ? length : 0.0f;
        total += s.L[i];
        // A multiplier of 0 (or less) has no width to measure against.
        s.W[i] = twiceWidth > 0.0f ? std::sqrt(seg.x * seg.x + seg.y * seg.y) / twiceWidth : 0.0f;
        // A segment shorter than 0.001 has no reliable direction: it borrows the next segment's,
        // or the last one used if that is missing or too short as well.
        if (length2 < 1e-6f)
        {
            Vector3f next = lastGood;
            if (ip < n - 1)
            {
                const Vector3f ahead = s.P[ip] - s.P[ip + 1];
                if (!(Dot(ahead, ahead) < 1e-6f))
                    next = ahead;
            }
            seg = next;
        }
        lastGood = seg;

        // The direction is the xy part of view cross seg, with the point itself as the ray from
        // the origin. Aligned ribbons in effect use (0, 0, -1): from (0, 0) to (1, 0), seg is (-1,
        // 0, 0) and the direction (0, 1).
        Vector3f view = s.P[i];
        if (alignToTransform)
        {
            view.z = -1.0f;
            seg.z = 0.0f;
        }
        // Keeps the cross product from vanishing: view (5, 0, 0) along seg (-1, 0, 0) would give
        // (0, 0), while z raised to 0.01 gives (0, -1) once normalised.
        for (int c = 0; c < 3; ++c)
            if (std::fabs(view[c]) < 0.01f)
                view[c] = view[c] >= 0.0f ? 0.01f : -0.01f;
        const Vector2f fallback = i > 0 ? s.D[i - 1] : Vector2f(1.0f, 0.0f);
        s.D[i] = NormalizeOr(Vector2f(view.y * seg.z - view.z * seg.y, view.z * seg.x - view.x * seg.z), fallback);

        // On segments shorter than twice the width the two end directions are pulled toward their
        // mean m. W up to 0.5 gives f = 0 and both take the mean, 0.75 moves them half way, and
        // near 1 they hardly change.
        if (i >= 1 && length < twiceWidth)
        {
            const float f = 2.0f * std::max(s.W[i] - 0.5f, 0.0f);
            const Vector2f m = (s.D[i - 1] + s.D[i]) * 0.5f;
            const Vector2f before = i >= 2 ? s.D[i - 2] : Vector2f(1.0f, 0.0f);
            s.D[i - 1] = NormalizeOr(m + (s.D[i - 1] - m) * f, before);
            s.D[i] = NormalizeOr(m + (s.D[i] - m) * f, s.D[i - 1]);
        }
    }
    // Build divides by the total, so points that all coincide must still give a positive one.
    return std::max(total, 1e-6f);
}

// Offset of each inner point's mitre, in half-width units.
void PrepareCorners(Scratch& s, size_t n)
{
    for (size_t j = 0; j + 2 < n; ++j)
    {
        const Vector2f d1 = s.D[j + 1], d2 = s.D[j + 2];
        // Slopes of the two segments, found from their perpendiculars; the clamp stands in for the
        // infinite slope of a vertical one.
        const float k1 = Clamp(-d1.x / d1.y, -1e5f, 1e5f);
        const float k2 = Clamp(-d2.x / d2.y, -1e5f, 1e5f);
        Vector2f m = -d1;
        if (!(std::fabs(k1 - k2) < 1e-5f))
        {
            // Intersects the two edges lying at -d1 and -d2. A path turning from +x to +y has d1 =
            // (0, 1) and d2 = (-1, 0): the edges y = -1 and x = 1 meet at (1, -1), the outer
            // corner.
            const float c1 = -d1.y + k1 * d1.x, c2 = -d2.y + k2 * d2.x;
            const float ix = (c2 - c1) / (k1 - k2);
            const Vector2f intersection(ix, c1 + k1 * ix);
            const Vector2f turn = d2 - d1, back = d1 + d2;
            // Falls toward 0 when the directions nearly agree or nearly oppose, where the
            // intersection is unstable, and so fades the mitre to the plain offset -d1. A turn of
            // 10 degrees already gets the full mitre.
            const float straightness = std::min(Clamp(50.0f * (turn.x * turn.x + turn.y * turn.y), 0.0f, 1.0f),
                                                Clamp(50.0f * (back.x * back.x + back.y * back.y), 0.0f, 1.0f));
            m = (intersection + d1) * straightness - d1;
        }
        // Keeps sharp turns from growing spikes: the mitre is at most 3 half widths long, and at
        // most 1 where W[j] is 1/3 or less.
        const float limit = std::max(1.0f, 3.0f * Clamp(s.W[j], 0.0f, 1.0f));
        const float length2 = m.x * m.x + m.y * m.y;
        if (length2 > limit * limit)
            m = m * (limit / std::sqrt(length2));
        s.M[j] = m;
    }
}

// Writes plain or lit vertices of one build; g is the 2D direction of the lit tangent.
struct Emitter
{
    uint8_t*& cursor;
    const Matrix4x4f& buildToWorld;
    bool lit;
    ColorRGBA32 color;
    float u;

    void Vertex(const Vector2f& xy, float z, float v, const Vector2f& g)
    {
        const Vector3f position(xy.x, xy.y, z);
        if (lit)
            LineBuilder::WriteLitVertex(cursor, buildToWorld, position, color, u, g, v);
        else
            LineBuilder::WriteVertex(cursor, buildToWorld, position, color, u, v);
    }
    void Pair(const Vector2f& first, float v1, const Vector2f& second, float v2, float z, const Vector2f& g)
    {
        Vertex(first, z, v1, g);
        Vertex(second, z, v2, g);
    }
};

void EmitCap(Emitter& out, const Vector3f& p, const Vector2f& d, float h, int32_t caps, bool endCap)
{
    // The cap must bulge away from the line. View-facing directions switch sides with the sign of
    // z, so the turn reverses for z > 0 as well as between the two ends.
    const bool reversed = endCap != (p.z > 0.0f);
    const float step = (reversed ? -kPi : kPi) / float(caps + 1);
    const Vector2f centre(p.x, p.y);
    // These caps + 2 pairs sweep half a circle from d to -d; with caps = 1 the rim is set at 0, 90
    // and 180 degrees.
    for (int32_t n = 0; n <= caps + 1; ++n)
    {
        const Vector2f rim = centre + Rotate(d, float(n) * step) * h;
        const float v = float(n) / float(caps + 1);
        if (reversed)
            out.Pair(centre, 0.5f, rim, v, p.z, d);
        else
            out.Pair(rim, v, centre, 0.5f, p.z, d);
    }
}

void EmitCorner(Emitter& out, const Scratch& s, size_t i, float h, int32_t corners)
{
    const Vector3f& p = s.P[i];
    float delta = std::atan2(s.D[i + 1].y, s.D[i + 1].x) - std::atan2(s.D[i].y, s.D[i].x);
    if (delta < -kPi)
        delta += 2.0f * kPi;
    if (delta > kPi)
        delta -= 2.0f * kPi;
    float sigma = std::signbit(delta) ? 1.0f : -1.0f;
    if (p.z > 0.0f)
        sigma = -sigma;
    // The pivot is the inner mitre point, and the outer edge is an arc of one full width, 2h,
    // about it. For the +x to +y turn at the origin with h = 1, the pivot is (-1, 1) and the arc
    // runs from (-1, -1) to (1, 1).
    const Vector2f pivot = Vector2f(p.x, p.y) + s.M[i - 1] * (sigma * h);
    const float reach = sigma * 2.0f * h;
    for (int32_t n = 0; n <= corners; ++n)
    {
        const Vector2f outer = pivot + Rotate(s.D[i], float(n) * delta / float(corners)) * reach;
        if (reach < 0.0f)
            out.Pair(outer, 1.0f, pivot, 0.0f, p.z, pivot - outer);
        else
            out.Pair(pivot, 1.0f, outer, 0.0f, p.z, outer - pivot);
    }
}
} // namespace

// Must match what Build emits, as buffers are sized by it: 4 points with 2 corner and 3 cap
// vertices take 8 + 8 + 20 = 36.
size_t LineBuilder::GetVertexCount(int32_t cornerVertices, int32_t capVertices, size_t pointCount)
{
    const size_t inner = pointCount > 2 ? pointCount - 2 : 0;
    return 2 * pointCount + 2 * size_t(cornerVertices) * inner + (capVertices > 0 ? 4 * size_t(capVertices) + 8 : 0);
}

size_t LineBuilder::GetVertexCount(const LineParameters& parameters, size_t pointCount)
{
    return GetVertexCount(parameters.numCornerVertices, parameters.numCapVertices, pointCount);
}

size_t LineBuilder::GetVertexSize(const LineParameters& parameters)
{
    return parameters.generateLightingData ? kLitVertexSize : kPlainVertexSize;
}

void LineBuilder::WriteVertex(uint8_t*& cursor, const Matrix4x4f& matrix, const Vector3f& position, ColorRGBA32 color, float u, float v)
{
    const Vector3f world = matrix.MultiplyPoint3(position);
    const float uv[2] = {u, v};
    memcpy(cursor, &world, 12);
    memcpy(cursor + 12, &color, 4);
    memcpy(cursor + 16, uv, 8);
    cursor += kPlainVertexSize;
}

void LineBuilder::WriteLitVertex(uint8_t*& cursor, const Matrix4x4f& buildToWorld, const Vector3f& position, ColorRGBA32 color, float u,
                                 const Vector2f& g, float v)
{
    const Vector3f world = buildToWorld.MultiplyPoint3(position);
    const Vector3f normal = buildToWorld.GetAxisZ();
    // The tangent is g turned back a quarter: the sideways direction (0, 1) gives +x, along the
    // line.
    const Vector3f t = buildToWorld.GetAxisX() * g.y - buildToWorld.GetAxisY() * g.x;
    const float tangent[4] = {t.x, t.y, t.z, 1.0f};
    const float uv[2] = {u, v};
    memcpy(cursor, &world, 12);
    memcpy(cursor + 12, &normal, 12);
    memcpy(cursor + 24, tangent, 16);
    memcpy(cursor + 40, &color, 4);
    memcpy(cursor + 44, uv, 8);
    cursor += kLitVertexSize;
}

float LineBuilder::PrepareStrip(LineStrip& strip, const Matrix4x4f& worldToBuild, const Vector3f* points, size_t n, float width)
{
    // Neither preparation step touches U, H or C, so they may stay null here.
    Scratch s(strip.points, strip.lengths, strip.widths, strip.directions, strip.mitres);
    for (size_t i = 0; i < n; ++i)
        s.P[i] = worldToBuild.MultiplyPoint3(points[i]);
    const float total = PrepareGeometry(s, n, width, false);
    PrepareCorners(s, n);
    return total;
}

void LineBuilder::Build(uint8_t*& cursor, const LineParameters& parameters, const Matrix4x4f& worldToBuild, const Matrix4x4f& buildToWorld,
                        const Vector3f* points, const float* widthScales, size_t n)
{
    Scratch s(n);
    for (size_t i = 0; i < n; ++i)
        s.P[i] = worldToBuild.MultiplyPoint3(points[i]);
    const float total = PrepareGeometry(s, n, parameters.widthMultiplier, parameters.alignment != LineParameters::kAlignView);
    PrepareCorners(s, n);

    // Positions along the ribbon, colours four at a time, widths.
    const int32_t mode = parameters.textureMode;
    const bool byDistance = mode == LineParameters::kTextureStretch || mode == LineParameters::kTextureTile;
    const float lastIndex = float(n - 1);
    float distance = 0.0f;
    // Only the caller's cache is written, so the shared curve stays unchanged.
    AnimationCurve& widthCurve = const_cast<AnimationCurve&>(parameters.widthCurve);
    AnimationCurve::Cache curveCache;
    float times[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i)
    {
        distance += s.L[i];
        // With segments of length 1 and 3, point 1 lies at 0.25 by distance and at 0.5 by index;
        // tiling turns the 0.25 back into the distance 1.
        const float v = byDistance ? distance / total : float(i) / lastIndex;
        const float t = Clamp(v, 0.0f, 1.0f);
        s.U[i] = mode == LineParameters::kTextureTile ? v * total : (mode == LineParameters::kTextureRepeatPerSegment ? float(i) : v);
        const float scale = widthScales != nullptr ? widthScales[i] : 1.0f;
        s.H[i] = widthCurve.Evaluate(t, &curveCache) * parameters.widthMultiplier * scale * 0.5f;
        // The gradient is evaluated in groups of four: 6 points flush at i = 3 and i = 5. Leftover
        // times of a short last group are evaluated too, but their colours are not copied.
        times[i & 3] = t;
        if ((i & 3) == 3 || i == n - 1)
        {
            ColorRGBA32 colors[4];
            parameters.colorGradient.Evaluate4ToColorRGBA(times, colors);
            const size_t first = i & ~size_t(3);
            for (size_t k = first; k <= i; ++k)
                s.C[k] = colors[k - first];
        }
    }

    const int32_t corners = parameters.numCornerVertices;
    const int32_t caps = parameters.numCapVertices;
    Emitter out{cursor, buildToWorld, parameters.generateLightingData, ColorRGBA32(), 0.0f};
    for (size_t i = 0; i < n; ++i)
    {
        out.color = s.C[i];
        out.u = s.U[i];
        const Vector3f& p = s.P[i];
        const Vector2f centre(p.x, p.y);
        const float h = s.H[i];
        // Direction of the segment that leaves the point; the last point has only the one that
        // arrives.
        const Vector2f g = s.D[i + 1 < n ? i + 1 : n - 1];
        if (i == 0)
        {
            if (caps > 0)
                EmitCap(out, p, g, h, caps, false);
            out.Pair(centre - g * h, 1.0f, centre + g * h, 0.0f, p.z, g);
        }
        else if (i == n - 1)
        {
            out.Pair(centre - g * h, 1.0f, centre + g * h, 0.0f, p.z, g);
            if (caps > 0)
                EmitCap(out, p, g, h, caps, true);
        }
        else if (corners == 0)
        {
            // The mitre is mirrored through the point, so a single pair joins both segments.
            const Vector2f m = s.M[i - 1] * h;
            out.Pair(centre + m, 1.0f, centre - m, 0.0f, p.z, g);
        }
        else
            EmitCorner(out, s, i, h, corners);
    }
}
