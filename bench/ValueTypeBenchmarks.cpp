// The script-side value types beside the engine's math and plain floats: vector addition,
// scaling, dot, cross and normalisation, quaternion products and vector rotation, and the
// smoothing step, each over the same 1,024 inputs. The script side is inline arithmetic that
// allocates nothing, so it should cost what the engine's types cost.
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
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

// Each array starts a page of its own, so the script side's inputs and the engine side's lie at the
// same offsets within their pages and from the stack: a pair then compares the arithmetic, not where
// the allocator happened to put one side's vectors against the other's and against the slot each
// result is stored to.
struct alignas(4096) Inputs
{
    alignas(4096) ZelkoEngine::Vector3 a[kCount];
    alignas(4096) ZelkoEngine::Vector3 b[kCount];
    alignas(4096) Vector3f na[kCount];
    alignas(4096) Vector3f nb[kCount];
    alignas(4096) ZelkoEngine::Quaternion q[kCount];
    alignas(4096) ZelkoEngine::Quaternion r[kCount];
    alignas(4096) Quaternionf nq[kCount];
    alignas(4096) Quaternionf nr[kCount];
    alignas(4096) float f[kCount];

    Inputs()
    {
        for (int i = 0; i < kCount; ++i)
        {
            const float x = std::sin(0.37f * i), y = std::cos(0.11f * i), z = 0.001f * (i % 97) - 0.05f;
            a[i] = {x, y, z};
            b[i] = {y, z, x};
            na[i] = Vector3f(x, y, z);
            nb[i] = Vector3f(y, z, x);
            const float s = std::sqrt(x * x + y * y + z * z + 1.0f);
            q[i] = {x / s, y / s, z / s, 1.0f / s};
            r[i] = {y / s, z / s, 1.0f / s, x / s};
            nq[i] = Quaternionf(x / s, y / s, z / s, 1.0f / s);
            nr[i] = Quaternionf(y / s, z / s, 1.0f / s, x / s);
            f[i] = 10.0f * x;
        }
    }
};

// One pass over the inputs in a function of its own that starts a 64-byte line. For most pairs both
// sides compile to the same instructions; inlined into their benchmarks, the two copies of the loop
// fell at different offsets from the fetch lines (and reloaded the array pointers from different
// stack slots), so one side could run slower than the other on the same code from one build to
// the next.
template<class A, class B, class Op>
[[gnu::noinline, gnu::aligned(64)]] void Sweep(const A* a, const B* b, Op op)
{
    for (int i = 0; i < kCount; ++i)
    {
        auto result = op(a[i], b[i]);
        benchmark::DoNotOptimize(result);
    }
}

template<class A, class B, class Op>
void RunVectors(benchmark::State& state, const A* a, const B* b, Op op)
{
    for (auto _ : state)
        Sweep(a, b, op);
    state.SetItemsProcessed(state.iterations() * kCount);
}

using ZelkoEngine::Quaternion;
using ZelkoEngine::Vector3;

void BM_Vector3Add_Ours(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->a, in->b, [](const Vector3& a, const Vector3& b) { return Vector3::op_Addition(a, b); }); }
void BM_Vector3Add_Anchor(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->na, in->nb, [](const Vector3f& a, const Vector3f& b) { return a + b; }); }
void BM_Vector3Scale_Ours(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->a, in->b, [](const Vector3& a, const Vector3& b) { return Vector3::op_Multiply(a, b.x); }); }
void BM_Vector3Scale_Anchor(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->na, in->nb, [](const Vector3f& a, const Vector3f& b) { return a * b.x; }); }
void BM_Vector3Dot_Ours(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->a, in->b, [](const Vector3& a, const Vector3& b) { return Vector3::Dot(a, b); }); }
void BM_Vector3Dot_Anchor(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->na, in->nb, [](const Vector3f& a, const Vector3f& b) { return Dot(a, b); }); }
void BM_Vector3Cross_Ours(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->a, in->b, [](const Vector3& a, const Vector3& b) { return Vector3::Cross(a, b); }); }
void BM_Vector3Cross_Anchor(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->na, in->nb, [](const Vector3f& a, const Vector3f& b) { return Cross(a, b); }); }
void BM_Vector3Normalized_Ours(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->a, in->b, [](const Vector3& a, const Vector3&) { return a.get_normalized(); }); }
// The same rule in plain floats: zero at or below the threshold, else one division per component.
void BM_Vector3Normalized_Anchor(benchmark::State& s)
{
    const auto in = std::make_unique<Inputs>();
    RunVectors(s, in->na, in->nb, [](const Vector3f& a, const Vector3f&) {
        const float m = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        return m > 1e-5f ? Vector3f(a.x / m, a.y / m, a.z / m) : Vector3f(0.0f, 0.0f, 0.0f);
    });
}
void BM_QuaternionProduct_Ours(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->q, in->r, [](const Quaternion& a, const Quaternion& b) { return Quaternion::op_Multiply(a, b); }); }
void BM_QuaternionProduct_Anchor(benchmark::State& s) { const auto in = std::make_unique<Inputs>(); RunVectors(s, in->nq, in->nr, [](const Quaternionf& a, const Quaternionf& b) { return a * b; }); }

void BM_QuaternionRotate_Ours(benchmark::State& s)
{
    const auto in = std::make_unique<Inputs>();
    RunVectors(s, in->q, in->a, [](const Quaternion& q, const Vector3& p) { return Quaternion::op_Multiply(q, p); });
}

// Rotation of a vector by a unit quaternion in plain floats, the textbook expansion.
void BM_QuaternionRotate_Anchor(benchmark::State& s)
{
    const auto in = std::make_unique<Inputs>();
    RunVectors(s, in->nq, in->na, [](const Quaternionf& q, const Vector3f& p) {
        const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
        const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        return Vector3f((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                        (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                        (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z);
    });
}

void BM_SmoothDamp_Ours(benchmark::State& state)
{
    const auto in = std::make_unique<Inputs>();
    for (auto _ : state)
    {
        float velocity = 0.0f, current = 0.0f;
        for (int i = 0; i < kCount; ++i)
            current = ZelkoEngine::Mathf::SmoothDamp(current, in->f[i], velocity, 0.3f, INFINITY, 0.016f);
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
    const auto in = std::make_unique<Inputs>();
    for (auto _ : state)
    {
        float velocity = 0.0f, current = 0.0f;
        for (int i = 0; i < kCount; ++i)
            current = PlainSmoothDamp(current, in->f[i], velocity, 0.3f, INFINITY, 0.016f);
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
