/*
 * Records the points behind moving particles and expires them by age. Update first honours a
 * pending reset, then advances the module's clock, drops old points of each particle and at last
 * adds a new one where the particle has moved far enough. Points store the clock value of their
 * step, so their age is a difference of two clock readings.
 */
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include <algorithm>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

namespace
{
// Different salts make the two draws from one particle seed separate: whether it has a trail, and
// where its lifetime falls between the curve's bounds.
constexpr uint32_t kTrailChoiceSalt = 0x8ABFF360u;
constexpr uint32_t kTrailLifetimeSalt = 0x34BBAB1Bu;
}

TrailModule::TrailModule(MemLabelId label)
    : lifetime(label), colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label), needsReset(false), clock(0.0f)
{
    Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    mode = 0;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveConstant, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    ribbonCount = 1;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    generateLightingData = false;
    splitSubEmitterRibbons = false;
    colorOverLifetime.Reset(kMinMaxGradientColor);
    widthOverTrail.Reset(kMinMaxCurveConstant, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientColor);
    needsReset = false;
    clock = 0.0f;
}

bool TrailModule::HasTrail(uint32_t randomSeed) const
{
    // The choice depends on seed and ratio alone, so it holds from step to step. The first test is
    // needed because a factor of exactly 0 would pass at ratio 0.
    return ratio > 0.0f && Random01FromSeed(randomSeed, kTrailChoiceSalt) <= ratio;
}

float TrailModule::GetPointLifetime(const ParticleSystemParticles& p, size_t i, const dynamic_array<float, 16>* sizes, float& inverseLifetime) const
{
    const float t = p.agePercent[i] * 0.01f;
    float v = lifetime.Evaluate(t, Random01FromSeed(p.randomSeed[i], kTrailLifetimeSalt));
    if (sizeAffectsLifetime)
        v *= p.uses3DSize ? std::max(std::max(sizes[0][i], sizes[1][i]), sizes[2][i]) : sizes[0][i];
    inverseLifetime = p.invStartLifetime[i];
    // Dividing by the inverse multiplies by the lifetime: a curve value of 0.5, size 2 and inverse
    // 0.25 give 4 s.
    return v / inverseLifetime;
}

void TrailModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p, size_t first, float dt)
{
    ParticleSystemTrails& trails = p.trailData;
    if (needsReset)
    {
        trails.Clear();
        needsReset = false;
    }
    clock += dt;
    const dynamic_array<float, 16>* sizes = p.usesSize ? p.size : p.startSize;
    const bool toWorld = worldSpace && settings.moveWithTransform != kSimulationSpaceWorld;
    const float minDistanceSquared = minVertexDistance * minVertexDistance;
    const size_t count = std::min(p.array_size(), trails.pointCount.size());
    for (size_t i = first; i < count; ++i)
    {
        if (trails.pointCount[i] > 0)
        {
            float inverseLifetime = 0.0f;
            const float life = GetPointLifetime(p, i, sizes, inverseLifetime);
            // The ring index wraps by masking, which needs maxPointsPerParticle to be a power of
            // two.
            const uint64_t mask = trails.maxPointsPerParticle - 1;
            while (trails.pointCount[i] > 0)
            {
                // With two or more points the second oldest decides, so the tail segment stays
                // until its newer end expires. For life 1, clock 1.6 and points at 0, 0.5 and 1,
                // the first leaves and the other two stay.
                const uint64_t k = trails.pointCount[i] >= 2 ? 1 : 0;
                if (clock <= life + trails.PointFromOldest(i, k).time)
                    break;
                trails.startOffset[i] = (trails.startOffset[i] + 1) & mask;
                --trails.pointCount[i];
            }
        }
        // Tested after the expiry, so a dead particle gains no points while its old ones still run
        // out.
        if (!HasTrail(p.randomSeed[i]) || p.agePercent[i] >= 100.0f)
            continue;
        Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        if (toWorld)
            position = state.localToWorld.MultiplyPoint3(position);
        if (trails.pointCount[i] > 0)
        {
            const ParticleTrailPoint& newest = trails.points[i * trails.maxPointsPerParticle + size_t(trails.headIndex[i])];
            const Vector3f d = position - newest.position;
            // A particle at rest adds nothing even at distance 0, because equality also skips.
            if (Dot(d, d) <= minDistanceSquared)
                continue;
        }
        trails.AddPoint(i, position, clock);
    }
}
