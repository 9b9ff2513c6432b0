// View-aligned one-angle billboards for 100,000 particles with the fixed 36-byte vertex, written by
// the reduced quad writer four particles a step, against a plain scalar loop that writes the same
// vertices with the standard sine and cosine per particle.
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderData.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Times the writing of 100,000 rotated billboards into a vertex buffer, once through the engine's
// selected quad writer and once through a scalar loop. Each benchmark builds its own Job from the
// same fixed seed, so both read equal particles and colours. Setup and the choice of writer stay
// outside the timed loops, and each iteration overwrites the same buffer from its start.
constexpr size_t kParticles = 100000;

struct Job
{
    ParticleSystemParticles particles{kMemParticles};
    UVModule uv{kMemParticles};
    ParticleGeometryJobData data;
    ParticleRenderSettings settings;
    std::vector<uint32_t> colors;
    std::vector<uint8_t> vertices;

    // The random calls share one sequence, so adding, removing or reordering one changes the
    // values drawn after it, for both benchmarks alike.
    Job()
    {
        particles.Reserve(kParticles);
        particles.Resize(kParticles);
        Rand rand(11);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                particles.position[axis][i] = rand.Range(-10.0f, 10.0f);
            particles.position[2][i] += 30.0f;
            particles.rotation[2][i] = rand.Range(-6.0f, 6.0f);
            particles.startSize[0][i] = rand.Range(0.2f, 2.0f);
            particles.agePercent[i] = rand.GetFloat() * 100.0f;
            particles.randomSeed[i] = rand.Get();
            colors.push_back(rand.Get());
        }
        data.flatNormal = Vector3f(0.0f, 0.0f, -0.7f);
        data.normalBend = 0.7f * 0.70710677f;
        // Four corners of nine 4-byte slots each: three for position, three for normal, one for
        // colour and two for texture coordinates. That makes 14,400,000 bytes.
        vertices.resize(kParticles * 4 * 36);
    }
};
}

// ratio-target: ParticleQuads <= 0.75
void BM_ParticleQuads_Ours(benchmark::State& state)
{
    Job job;
    ParticleRenderScratch scratch;
    // The scratch only borrows the colours, so the job has to outlive it.
    scratch.colors = job.colors.data();
    const ParticleQuadWriter writer = GetParticleQuadWriter(SelectParticleQuadWriter(job.settings, job.uv, job.particles));
    for (auto _ : state)
    {
        writer(job.vertices.data(), job.data, job.settings, job.uv, job.particles, scratch);
        benchmark::DoNotOptimize(job.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

void BM_ParticleQuads_Anchor(benchmark::State& state)
{
    Job job;
    const Matrix4x4f& camera = job.data.cameraToWorld;
    const Vector3f r = camera.GetAxisX(), u = camera.GetAxisY();
    const Vector3f n0 = job.data.flatNormal;
    const float kb = job.data.normalBend;
    for (auto _ : state)
    {
        float* out = reinterpret_cast<float*>(job.vertices.data());
        for (size_t i = 0; i < kParticles; ++i)
        {
            const ParticleSystemParticles& p = job.particles;
            const Vector3f c(p.position[0][i], p.position[1][i], p.position[2][i]);
            // A particle at the end of its life gets zero size, so its corners meet at the centre
            // but its quad still fills its place in the buffer.
            const float half = p.agePercent[i] < 100.0f ? 0.5f * p.startSize[0][i] : 0.0f;
            const float angle = p.rotation[2][i];
            const float cs = std::cos(angle), sn = std::sin(angle);
            const Vector3f e1 = (r * cs - u * sn) * half;
            const Vector3f e2 = (r * sn + u * cs) * half;
            // At angle zero the order is top left, top right, bottom right, bottom left, which the
            // texture coordinates below follow.
            const Vector3f corners[4] = {c - e1 + e2, c + e1 + e2, c + e1 - e2, c - e1 - e2};
            // Corners 2 and 3 lie opposite 0 and 1, so two normalised directions, added and
            // subtracted, bend all four normals.
            const Vector3f da = Normalize(corners[0] - c), db = Normalize(corners[1] - c);
            const Vector3f normals[4] = {n0 + da * kb, n0 + db * kb, n0 - da * kb, n0 - db * kb};
            static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
            static constexpr float kV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            for (int j = 0; j < 4; ++j)
            {
                out[0] = corners[j].x;
                out[1] = corners[j].y;
                out[2] = corners[j].z;
                out[3] = normals[j].x;
                out[4] = normals[j].y;
                out[5] = normals[j].z;
                // Copies the packed colour's bits as they are; assigning it to the float would
                // convert the number instead.
                std::memcpy(&out[6], &job.colors[i], 4);
                out[7] = kU[j];
                out[8] = kV[j];
                out += 9;
            }
        }
        benchmark::DoNotOptimize(job.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

BENCHMARK(BM_ParticleQuads_Ours);
BENCHMARK(BM_ParticleQuads_Anchor);

BENCHMARK_MAIN();
