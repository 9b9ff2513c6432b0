// Ribbons of lines and trails.
// LineBuilderRibbon: LineBuilder::Build of a 1,000-point camera-facing ribbon without corners and
// caps (a gentle wave in front of a turned camera, points 0.3 apart, 0.1 wide: no segment is short enough to blend its neighbours' directions), against a plain loop
// doing the same work per point in one pass over stack arrays: the point into the camera's space,
// the segment and its perpendicular facing the camera, the mitre of the inner points, the width
// curve and the gradient at the point's fraction of the length, and the same two 24-byte vertices
// back in world space. The two outputs are checked equal byte for byte once.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// ratio-target: LineBuilderRibbon <= 1.5

namespace
{
constexpr size_t kRibbonPoints = 1000;
constexpr float kRibbonWidth = 0.1f;

struct Ribbon
{
    LineParameters* shape = LineParameters::Create(kMemDefault);
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    std::vector<Vector3f> points;
    std::vector<uint8_t> vertices;

    Ribbon()
    {
        shape->widthMultiplier = kRibbonWidth;
        shape->widthCurve.m_Curve.clear();
        shape->widthCurve.AddKey(Keyframe(0.0f, 1.0f));
        shape->widthCurve.AddKey(Keyframe(1.0f, 0.5f));
        const GradientColorKey colors[2] = {{ColorRGBAf(1.0f, 0.9f, 0.5f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.5f, 0.1f, 1.0f), 1.0f}};
        const GradientAlphaKey alphas[2] = {{0.9f, 0.0f}, {0.0f, 1.0f}};
        shape->colorGradient.SetColorKeys(colors, 2);
        shape->colorGradient.SetAlphaKeys(alphas, 2);
        cameraToWorld.SetTRS(Vector3f(3.0f, 2.0f, -30.0f), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.0f)), Vector3f(1.0f, 1.0f, 1.0f));
        worldToCamera = Matrix4x4f::InverseAffineOrIdentity(cameraToWorld);
        for (size_t i = 0; i < kRibbonPoints; ++i)
        {
            const float x = -150.0f + 0.3f * float(i);
            points.emplace_back(x, 2.0f * std::sin(0.01f * float(i)), 0.3f * std::cos(0.007f * float(i)));
        }
        vertices.resize(LineBuilder::GetVertexCount(*shape, kRibbonPoints) * LineBuilder::kPlainVertexSize);
    }
    ~Ribbon() { shape->Release(); }
};

Vector2f NormalizeOr(const Vector2f& v, const Vector2f& fallback)
{
    const float length2 = v.x * v.x + v.y * v.y;
    if (!(length2 > 0.0f))
        return fallback;
    const float inverse = 1.0f / std::sqrt(length2);
    return Vector2f(v.x * inverse, v.y * inverse);
}

void WritePlain(uint8_t*& cursor, const Matrix4x4f& toWorld, const Vector2f& xy, float z, ColorRGBA32 color, float u, float v)
{
    const Vector3f world = toWorld.MultiplyPoint3(Vector3f(xy.x, xy.y, z));
    const float uv[2] = {u, v};
    memcpy(cursor, &world, 12);
    memcpy(cursor + 12, &color, 4);
    memcpy(cursor + 16, uv, 8);
    cursor += 24;
}

// The builder's work for a ribbon without corners, caps, short segments or coincident points,
// written out as one loop per step.
void BuildPlainRibbon(const Ribbon& r, uint8_t* cursor)
{
    const size_t n = r.points.size();
    const LineParameters& shape = *r.shape;
    const float twiceWidth = 2.0f * shape.widthMultiplier;
    Vector3f P[kRibbonPoints];
    float L[kRibbonPoints], W[kRibbonPoints];
    Vector2f D[kRibbonPoints], M[kRibbonPoints];
    float total = 0.0f;
    for (size_t i = 0; i < n; ++i)
        P[i] = r.worldToCamera.MultiplyPoint3(r.points[i]);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t ip = i > 1 ? i : 1;
        const Vector3f seg = P[ip - 1] - P[ip];
        const float length = std::sqrt(Dot(seg, seg));
        L[i] = i >= 1 ? length : 0.0f;
        total += L[i];
        W[i] = std::sqrt(seg.x * seg.x + seg.y * seg.y) / twiceWidth;
        Vector3f view = P[i];
        for (int c = 0; c < 3; ++c)
            if (std::fabs(view[c]) < 0.01f)
                view[c] = view[c] >= 0.0f ? 0.01f : -0.01f;
        D[i] = NormalizeOr(Vector2f(view.y * seg.z - view.z * seg.y, view.z * seg.x - view.x * seg.z), i > 0 ? D[i - 1] : Vector2f(1.0f, 0.0f));
    }
    total = std::max(total, 1e-6f);
    for (size_t j = 0; j + 2 < n; ++j)
    {
        const Vector2f d1 = D[j + 1], d2 = D[j + 2];
        const float k1 = Clamp(-d1.x / d1.y, -1e5f, 1e5f);
        const float k2 = Clamp(-d2.x / d2.y, -1e5f, 1e5f);
        Vector2f m = -d1;
        if (!(std::fabs(k1 - k2) < 1e-5f))
        {
            const float c1 = -d1.y + k1 * d1.x, c2 = -d2.y + k2 * d2.x;
            const float ix = (c2 - c1) / (k1 - k2);
            const Vector2f turn = d2 - d1, back = d1 + d2;
            const float straightness = std::min(Clamp(50.0f * (turn.x * turn.x + turn.y * turn.y), 0.0f, 1.0f),
                                                Clamp(50.0f * (back.x * back.x + back.y * back.y), 0.0f, 1.0f));
            m = (Vector2f(ix, c1 + k1 * ix) + d1) * straightness - d1;
        }
        const float limit = std::max(1.0f, 3.0f * Clamp(W[j], 0.0f, 1.0f));
        const float length2 = m.x * m.x + m.y * m.y;
        if (length2 > limit * limit)
            m = m * (limit / std::sqrt(length2));
        M[j] = m;
    }
    AnimationCurve& curve = const_cast<AnimationCurve&>(shape.widthCurve);
    AnimationCurve::Cache cache;
    float distance = 0.0f;
    for (size_t first = 0; first < n; first += 4)
    {
        const size_t count = std::min<size_t>(4, n - first);
        float times[4] = {0, 0, 0, 0};
        float u[4], h[4];
        for (size_t k = 0; k < count; ++k)
        {
            distance += L[first + k];
            u[k] = distance / total;
            times[k] = Clamp(u[k], 0.0f, 1.0f);
            h[k] = curve.Evaluate(times[k], &cache) * shape.widthMultiplier * 1.0f * 0.5f;
        }
        ColorRGBA32 colors[4];
        shape.colorGradient.Evaluate4ToColorRGBA(times, colors);
        for (size_t k = 0; k < count; ++k)
        {
            const size_t i = first + k;
            const Vector2f centre(P[i].x, P[i].y);
            Vector2f a, b;
            if (i == 0 || i == n - 1)
            {
                const Vector2f g = D[i + 1 < n ? i + 1 : n - 1];
                a = centre - g * h[k];
                b = centre + g * h[k];
            }
            else
            {
                const Vector2f m = M[i - 1] * h[k];
                a = centre + m;
                b = centre - m;
            }
            WritePlain(cursor, r.cameraToWorld, a, P[i].z, colors[k], u[k], 1.0f);
            WritePlain(cursor, r.cameraToWorld, b, P[i].z, colors[k], u[k], 0.0f);
        }
    }
}

void BuildWithLineBuilder(Ribbon& r)
{
    uint8_t* cursor = r.vertices.data();
    LineBuilder::Build(cursor, *r.shape, r.worldToCamera, r.cameraToWorld, r.points.data(), nullptr, r.points.size());
}

void BM_LineBuilderRibbon_Ours(benchmark::State& state)
{
    Ribbon ribbon;
    for (auto _ : state)
    {
        BuildWithLineBuilder(ribbon);
        benchmark::DoNotOptimize(ribbon.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRibbonPoints));
}
BENCHMARK(BM_LineBuilderRibbon_Ours);

void BM_LineBuilderRibbon_Anchor(benchmark::State& state)
{
    Ribbon ribbon;
    BuildWithLineBuilder(ribbon);
    std::vector<uint8_t> plain(ribbon.vertices.size());
    BuildPlainRibbon(ribbon, plain.data());
    if (plain != ribbon.vertices)
    {
        state.SkipWithError("the plain loop's vertices differ from the builder's");
        return;
    }
    for (auto _ : state)
    {
        BuildPlainRibbon(ribbon, plain.data());
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRibbonPoints));
}
BENCHMARK(BM_LineBuilderRibbon_Anchor);
} // namespace
