// The script-side value types beside the engine's math and plain floats: vector addition,
// scaling, dot, cross and normalisation, quaternion products and vector rotation, and the
// smoothing step, each over the same 1,024 inputs. The script side is inline arithmetic that
// allocates nothing, so it should cost what the engine's types cost.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

// ratio-target: Vector3Add <= 1.1
// ratio-target: Vector3Scale <= 1.1
// ratio-target: Vector3Dot <= 1.1
// ratio-target: Vector3Cross <= 1.1
// ratio-target: Vector3Normalized <= 1.1
// ratio-target: QuaternionProduct <= 1.1
// ratio-target: QuaternionRotate <= 1.1
// ratio-target: SmoothDamp <= 1.1

namespace
{
constexpr int kCount = 1024;

struct Inputs
{
    std::vector<ZelkoEngine::Vector3> a, b;
    std::vector<Vector3f> na, nb;
    std::vector<ZelkoEngine::Quaternion> q, r;
    std::vector<Quaternionf> nq, nr;
    std::vector<float> f;

    Inputs()
    {
        for (int i = 0; i < kCount; ++i)
        {
            const float x = std::sin(0.37f * i), y = std::cos(0.11f * i), z = 0.001f * (i % 97) - 0.05f;
            a.push_back({x, y, z});
            b.push_back({y, z, x});
            na.emplace_back(x, y, z);
            nb.emplace_back(y, z, x);
            const float s = std::sqrt(x * x + y * y + z * z + 1.0f);
            q.push_back({x / s, y / s, z / s, 1.0f / s});
            r.push_back({y / s, z / s, 1.0f / s, x / s});
            nq.emplace_back(x / s, y / s, z / s, 1.0f / s);
            nr.emplace_back(y / s, z / s, 1.0f / s, x / s);
            f.push_back(10.0f * x);
        }
    }
};

template<class In, class Op>
void RunVectors(benchmark::State& state, const std::vector<In>& a, const std::vector<In>& b, Op op)
{
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
        {
            auto result = op(a[i], b[i]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

using ZelkoEngine::Quaternion;
using ZelkoEngine::Vector3;

void BM_Vector3Add_Ours(benchmark::State& s) { const Inputs in; RunVectors(s, in.a, in.b, [](const Vector3& a, const Vector3& b) { return Vector3::op_Addition(a, b); }); }
void BM_Vector3Add_Anchor(benchmark::State& s) { const Inputs in; RunVectors(s, in.na, in.nb, [](const Vector3f& a, const Vector3f& b) { return a + b; }); }
void BM_Vector3Scale_Ours(benchmark::State& s) { const Inputs in; RunVectors(s, in.a, in.b, [](const Vector3& a, const Vector3& b) { return Vector3::op_Multiply(a, b.x); }); }
void BM_Vector3Scale_Anchor(benchmark::State& s) { const Inputs in; RunVectors(s, in.na, in.nb, [](const Vector3f& a, const Vector3f& b) { return a * b.x; }); }
void BM_Vector3Dot_Ours(benchmark::State& s) { const Inputs in; RunVectors(s, in.a, in.b, [](const Vector3& a, const Vector3& b) { return Vector3::Dot(a, b); }); }
void BM_Vector3Dot_Anchor(benchmark::State& s) { const Inputs in; RunVectors(s, in.na, in.nb, [](const Vector3f& a, const Vector3f& b) { return Dot(a, b); }); }
void BM_Vector3Cross_Ours(benchmark::State& s) { const Inputs in; RunVectors(s, in.a, in.b, [](const Vector3& a, const Vector3& b) { return Vector3::Cross(a, b); }); }
void BM_Vector3Cross_Anchor(benchmark::State& s) { const Inputs in; RunVectors(s, in.na, in.nb, [](const Vector3f& a, const Vector3f& b) { return Cross(a, b); }); }
void BM_Vector3Normalized_Ours(benchmark::State& s) { const Inputs in; RunVectors(s, in.a, in.b, [](const Vector3& a, const Vector3&) { return a.get_normalized(); }); }
// The same rule in plain floats: zero at or below the threshold, else one division per component.
void BM_Vector3Normalized_Anchor(benchmark::State& s)
{
    const Inputs in;
    RunVectors(s, in.na, in.nb, [](const Vector3f& a, const Vector3f&) {
        const float m = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        return m > 1e-5f ? Vector3f(a.x / m, a.y / m, a.z / m) : Vector3f(0.0f, 0.0f, 0.0f);
    });
}
void BM_QuaternionProduct_Ours(benchmark::State& s) { const Inputs in; RunVectors(s, in.q, in.r, [](const Quaternion& a, const Quaternion& b) { return Quaternion::op_Multiply(a, b); }); }
void BM_QuaternionProduct_Anchor(benchmark::State& s) { const Inputs in; RunVectors(s, in.nq, in.nr, [](const Quaternionf& a, const Quaternionf& b) { return a * b; }); }

void BM_QuaternionRotate_Ours(benchmark::State& state)
{
    const Inputs in;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
        {
            Vector3 result = Quaternion::op_Multiply(in.q[i], in.a[i]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Rotation of a vector by a unit quaternion in plain floats, the textbook expansion.
void BM_QuaternionRotate_Anchor(benchmark::State& state)
{
    const Inputs in;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
        {
            const Quaternionf& q = in.nq[i];
            const Vector3f& p = in.na[i];
            const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
            const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
            const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
            Vector3f result((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                            (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                            (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SmoothDamp_Ours(benchmark::State& state)
{
    const Inputs in;
    for (auto _ : state)
    {
        float velocity = 0.0f, current = 0.0f;
        for (int i = 0; i < kCount; ++i)
            current = ZelkoEngine::Mathf::SmoothDamp(current, in.f[i], velocity, 0.3f, INFINITY, 0.016f);
        benchmark::DoNotOptimize(current);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The critically damped step written out in plain floats.
float PlainSmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    float change = current - target;
    change = change < -maxChange ? -maxChange : (change > maxChange ? maxChange : change);
    const float temp = (velocity + omega * change) * deltaTime;
    float output = (current - change) + (change + temp) * decay;
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = 0.0f;
    }
    else
        velocity = (velocity - omega * temp) * decay;
    return output;
}

void BM_SmoothDamp_Anchor(benchmark::State& state)
{
    const Inputs in;
    for (auto _ : state)
    {
        float velocity = 0.0f, current = 0.0f;
        for (int i = 0; i < kCount; ++i)
            current = PlainSmoothDamp(current, in.f[i], velocity, 0.3f, INFINITY, 0.016f);
        benchmark::DoNotOptimize(current);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
}

BENCHMARK(BM_Vector3Add_Ours);
BENCHMARK(BM_Vector3Add_Anchor);
BENCHMARK(BM_Vector3Scale_Ours);
BENCHMARK(BM_Vector3Scale_Anchor);
BENCHMARK(BM_Vector3Dot_Ours);
BENCHMARK(BM_Vector3Dot_Anchor);
BENCHMARK(BM_Vector3Cross_Ours);
BENCHMARK(BM_Vector3Cross_Anchor);
BENCHMARK(BM_Vector3Normalized_Ours);
BENCHMARK(BM_Vector3Normalized_Anchor);
BENCHMARK(BM_QuaternionProduct_Ours);
BENCHMARK(BM_QuaternionProduct_Anchor);
BENCHMARK(BM_QuaternionRotate_Ours);
BENCHMARK(BM_QuaternionRotate_Anchor);
BENCHMARK(BM_SmoothDamp_Ours);
BENCHMARK(BM_SmoothDamp_Anchor);
BENCHMARK_MAIN();
