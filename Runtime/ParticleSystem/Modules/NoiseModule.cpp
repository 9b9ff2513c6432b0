/*
 * Pushes, turns and scales particles with the curl of a gradient-noise field. Update advances the
 * scroll, picks one of twelve compiled particle loops, cuts the range into jobs and waits for
 * them. Each job evaluates its curves a block at a time, samples the field per particle and adds
 * the result to animatedVelocity and, where asked for, to rotation and the noise records.
 * UpdateSize reads the noiseImpulse record those jobs wrote, so it has to follow Update in a step.
 * Jobs only read the module and write only their own particles, so they need no locks.
 */
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include <algorithm>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

namespace
{
// One salt per use: the same particle seed then gives strength, position, rotation and size
// separate random factors, and the same ones on every step.
constexpr uint32_t kNoiseStrengthSalt = 0x3EDCBA94u;
constexpr uint32_t kNoisePositionSalt = 0xB77CE39Au;
constexpr uint32_t kNoiseRotationSalt = 0xA92BEDCBu;
constexpr uint32_t kNoiseSizeSalt = 0x38683AAFu;
// pi / 360: the field's rotation per second of step time and unit of noise.
constexpr float kNoiseRotationPerSecond = 0.008726646f;
// Job lists and records of up to this many jobs stay on the caller's stack.
constexpr size_t kNoiseStackJobs = 31;

// The three potentials of a field of Dims dimensions sampled at (x, y, z) (already offset) with
// the scroll s on each one's last coordinate, combined as their curl: a field without divergence.
template<int Dims, bool Layered>
struct NoiseFieldSampler
{
    float f;
    int32_t octaves;
    float octaveScale;
    float octaveMultiplier;

    // Dims and Layered are compile-time constants, so each instantiation keeps a single path.
    // Coordinates go in unscaled; the noise functions multiply them by f themselves.
    NoiseDerivatives Sample(float a, float b, float c) const
    {
        if (Dims == 1)
            return Layered ? FractalNoiseGradient1D(a, f, octaves, octaveScale, octaveMultiplier) : NoiseGradient1D(a, f);
        if (Dims == 2)
            return Layered ? FractalNoiseGradient2D(a, b, f, octaves, octaveScale, octaveMultiplier) : NoiseGradient2D(a, b, f);
        return Layered ? FractalNoiseGradient3D(a, b, c, f, octaves, octaveScale, octaveMultiplier) : NoiseGradient3D(a, b, c, f);
    }

    // Each Sample returns the slopes along its first two arguments only, so the argument order
    // decides which derivative g1 and g2 are.
    void Curl(float x, float y, float z, float s, float c[3]) const
    {
        NoiseDerivatives px, py, pz;
        if (Dims == 3)
        {
            // Here px yields its slopes along z and y, py along x and z, pz along y and x: the six
            // a curl needs. The potential's own axis goes last, with the scroll, because its slope
            // is never used. The 100 keeps px and py from reading the same point when x equals z.
            px = Sample(z, y, s + x);
            py = Sample(x + 100.0f, z, s + y);
            pz = Sample(y, x + 100.0f, s + z);
        }
        else if (Dims == 2)
        {
            px = Sample(z, s + y, 0.0f);
            py = Sample(x + 100.0f, s + z, 0.0f);
            pz = Sample(y, s + x + 100.0f, 0.0f);
        }
        else
        {
            // With one dimension g2 is 0, so each component below is a single slope, such as c[0]
            // = dpz/dy.
            px = Sample(s + z, 0.0f, 0.0f);
            py = Sample(s + x + 100.0f, 0.0f, 0.0f);
            pz = Sample(s + y, 0.0f, 0.0f);
        }
        c[0] = pz.g1 - py.g2;
        c[1] = px.g1 - pz.g2;
        c[2] = py.g1 - px.g2;
    }
};

// The job body of one fixed choice of dimensions, layering and per-axis curves, so that the
// particle loop never asks; blocks of 64 particles evaluate their curves together.
template<int Dims, bool Layered, bool PerAxis>
void ProcessNoiseJob(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& m = *job.module;
    ParticleSystemParticles& p = *job.particles;
    // The floor keeps the reciprocal finite: a frequency of 0 becomes 0.000001 and its inverse
    // about a million.
    const float f = std::max(m.frequency, 0.000001f);
    const float inverseFrequency = 1.0f / f;
    // The sampled slopes grow in proportion to f, so multiplying by 1/f makes the push independent
    // of frequency; without damping a finer field also pushes harder.
    const float damping = m.damping ? inverseFrequency : 1.0f;
    const NoiseFieldSampler<Dims, Layered> field{f, m.octaves, m.octaveScale, m.octaveMultiplier};
    // Applied before the frequency, so the three draws move the sampled region by up to 100
    // position units per axis.
    const float offset[3] = {100.0f * job.p, 100.0f * job.q, 100.0f * job.r};
    const float scroll = m.scrollOffset;
    constexpr int kStrengths = PerAxis ? 3 : 1;
    const MinMaxCurve* const strengths[3] = {&m.strength, &m.strengthY, &m.strengthZ};
    // With shared curves all three entries point at the x remap, so the particle loop can index by
    // axis either way.
    const MinMaxCurve* const remaps[3] = {&m.remap, PerAxis ? &m.remapY : &m.remap, PerAxis ? &m.remapZ : &m.remap};
    ModuleCurveForm strengthForms[3];
    for (int axis = 0; axis < kStrengths; ++axis)
        strengthForms[axis] = ChooseCurveForm(*strengths[axis]);
    const ModuleCurveForm positionForm = ChooseCurveForm(m.positionAmount);
    const ModuleCurveForm rotationForm = ChooseCurveForm(m.rotationAmount);
    // With a zero scalar the rotation's random factors, curve and writes are all skipped, and
    // rotationValues stays unset.
    const bool turns = m.rotationAmount.scalar != 0.0f;
    const bool threeAxisRotation = p.uses3DRotation;
    // Every cache belongs to this job alone.
    ModuleCurveCaches strengthCaches[3], positionCaches, rotationCaches;
    // The block size is a multiple of four, so a short last block still has room for the padding
    // lanes the curve routines write.
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[3][kModuleBlockSize];
    alignas(16) float strengthValues[3][kModuleBlockSize];
    alignas(16) float positionValues[kModuleBlockSize];
    alignas(16) float rotationValues[kModuleBlockSize];
    for (size_t first = size_t(job.start); first < size_t(job.end); first += kModuleBlockSize)
    {
        // A job of 150 particles runs as blocks of 64, 64 and 22, the last one padded to 24 lanes.
        const size_t count = std::min<size_t>(kModuleBlockSize, size_t(job.end) - first);
        const uint32_t* seeds = p.randomSeed.data() + first;
        FillNormalisedAges<Float4Ops>(p.agePercent.data() + first, count, times);
        if (PerAxis)
        {
            float* out[3] = {randoms[0], randoms[1], randoms[2]};
            FillRandomFactorTriples(seeds, count, kNoiseStrengthSalt, out);
        }
        else
            FillRandomFactors(seeds, count, kNoiseStrengthSalt, randoms[0]);
        for (int axis = 0; axis < kStrengths; ++axis)
            EvaluateCurveBlock<Float4Ops>(*strengths[axis], strengthForms[axis], times, randoms[axis], count, strengthValues[axis], strengthCaches[axis]);
        // randoms[0] can be overwritten from here on because the strengths have already been
        // evaluated into their own buffers.
        FillRandomFactors(seeds, count, kNoisePositionSalt, randoms[0]);
        EvaluateCurveBlock<Float4Ops>(m.positionAmount, positionForm, times, randoms[0], count, positionValues, positionCaches);
        if (turns)
        {
            FillRandomFactors(seeds, count, kNoiseRotationSalt, randoms[0]);
            EvaluateCurveBlock<Float4Ops>(m.rotationAmount, rotationForm, times, randoms[0], count, rotationValues, rotationCaches);
        }
        for (size_t j = 0; j < count; ++j)
        {
            const size_t i = first + j;
            // Job starts lie whole multiples of four from the start of the call's range, so a
            // particle gets the same step time however the range is split.
            const float stepTime = job.stepTimes[(i - size_t(job.start)) & 3];
            float c[3];
            field.Curl(p.position[0][i] + offset[0], p.position[1][i] + offset[1], p.position[2][i] + offset[2], scroll, c);
            float noise[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                if (m.remapEnabled)
                {
                    // Maps c from [-2f, 2f] to [0, 1], clamped, and back after the remap. With f =
                    // 0.5 and c = 0.4 the level is 0.7; the default remap returns 0.4, and times
                    // 2f that is 0.4 again.
                    const float level = std::min(std::max(((0.5f * inverseFrequency) * c[axis]) * 0.5f + 0.5f, 0.0f), 1.0f);
                    c[axis] = remaps[axis]->Evaluate(level, 1.0f) * 2.0f * f;
                }
                noise[axis] = damping * strengthValues[PerAxis ? axis : 0][j] * c[axis];
                // Only the velocity takes positionAmount; rotation and both records below use the
                // noise without it. The position itself is not moved here.
                p.animatedVelocity[axis][i] += positionValues[j] * noise[axis];
            }
            if (turns)
            {
                // A step of 0.02 with an amount of 90 gives a w of about 0.0157 per unit of noise.
                const float w = (stepTime * kNoiseRotationPerSecond) * rotationValues[j];
                if (threeAxisRotation)
                    for (int axis = 0; axis < 3; ++axis)
                        p.rotation[axis][i] += w * noise[axis];
                else
                    p.rotation[2][i] += w * noise[2];
            }
            // This record accumulates noise over time, hence the step time.
            if (p.usesNoiseSum)
                for (int axis = 0; axis < 3; ++axis)
                    p.noiseSum[axis][i] += stepTime * noise[axis];
            // This one is replaced on every step and holds just the latest noise, which UpdateSize
            // turns into a scale.
            if (p.usesNoiseImpulse)
                for (int axis = 0; axis < 3; ++axis)
                    p.noiseImpulse[axis][i] = noise[axis];
        }
    }
}

// By dimensions (quality 0 to 2), then several layers or one, then per-axis or shared curves.
const JobFunc kNoiseJobs[3][2][2] = {
    {{ProcessNoiseJob<1, true, true>, ProcessNoiseJob<1, true, false>}, {ProcessNoiseJob<1, false, true>, ProcessNoiseJob<1, false, false>}},
    {{ProcessNoiseJob<2, true, true>, ProcessNoiseJob<2, true, false>}, {ProcessNoiseJob<2, false, true>, ProcessNoiseJob<2, false, false>}},
    {{ProcessNoiseJob<3, true, true>, ProcessNoiseJob<3, true, false>}, {ProcessNoiseJob<3, false, true>, ProcessNoiseJob<3, false, false>}}};

// The jobs of one call with their records and the list handed to the job system, on the stack
// for up to 31 jobs and in one temporary allocation beyond.
class NoiseJobScratch
{
public:
    // The records and descriptors are left unset; the caller has to fill each one before use.
    explicit NoiseJobScratch(size_t count) : m_Heap(nullptr), m_Records(m_StackRecords), m_Jobs(m_StackJobs)
    {
        if (count <= kNoiseStackJobs)
            return;
        // The descriptors follow the records in the same block. sizeof(NoiseJobData) is a multiple
        // of its 16-byte alignment, so they start on a 16-byte boundary too.
        const size_t recordBytes = count * sizeof(NoiseJobData);
        m_Heap = ZELKO_MALLOC_ALIGNED(kMemTempAlloc, recordBytes + count * sizeof(JobDescriptor), alignof(NoiseJobData));
        m_Records = static_cast<NoiseJobData*>(m_Heap);
        m_Jobs = reinterpret_cast<JobDescriptor*>(static_cast<char*>(m_Heap) + recordBytes);
    }
    // Running jobs still read the records, so this object has to outlive the wait on their fence.
    ~NoiseJobScratch()
    {
        if (m_Heap != nullptr)
            ZELKO_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would point into the other object's stack arrays, or free the same block twice.
    NoiseJobScratch(const NoiseJobScratch&) = delete;
    NoiseJobScratch& operator=(const NoiseJobScratch&) = delete;

    NoiseJobData* Records() { return m_Records; }
    JobDescriptor* Jobs() { return m_Jobs; }

private:
    NoiseJobData m_StackRecords[kNoiseStackJobs];
    JobDescriptor m_StackJobs[kNoiseStackJobs];
    void* m_Heap;
    NoiseJobData* m_Records;
    JobDescriptor* m_Jobs;
};

// The identity remap: a straight line from -1 at 0 to 1 at 1.
void ResetRemap(MinMaxCurve& remap)
{
    remap.Reset(kMinMaxCurveCurve, 1.0f);
    // Both slopes are 2, the rise of 2 over a length of 1, which keeps the curve between the keys
    // straight: 0.75 reads 0.5.
    Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    for (Keyframe& key : keys)
        key.inSlope = key.outSlope = 2.0f;
    remap.EnsureMaxCurve().curve.Assign(keys, keys + 2);
    // Comes after the keys are assigned, so that the fitted form is built from them.
    remap.RebuildOptimized();
}
}

// The initialiser list only hands the label to the curves; the plain fields get their first values
// from Reset.
NoiseModule::NoiseModule(MemLabelId label)
    : strength(label), strengthY(label), strengthZ(label), scrollSpeed(label), remap(label), remapY(label), remapZ(label), positionAmount(label),
      rotationAmount(label), sizeAmount(label)
{
    Reset();
}

void NoiseModule::Reset()
{
    enabled = false;
    strength.Reset(kMinMaxCurveConstant, 1.0f);
    strengthY.Reset(kMinMaxCurveConstant, 1.0f);
    strengthZ.Reset(kMinMaxCurveConstant, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    // One octave selects the job bodies without layering, so the multiplier and scale below have
    // no effect until it is raised.
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    scrollSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    remapEnabled = false;
    positionAmount.Reset(kMinMaxCurveConstant, 1.0f);
    // Zero scalars for rotation and size switch both effects off: the jobs skip turning and
    // UpdateSize returns at once.
    rotationAmount.Reset(kMinMaxCurveConstant, 0.0f);
    sizeAmount.Reset(kMinMaxCurveConstant, 0.0f);
    scrollOffset = 0.0f;
}

size_t NoiseModule::SplitIntoJobs(size_t count, size_t& chunk)
{
    // Rounded up: 1000 particles take two jobs, 1001 take three.
    const size_t jobs = (count + kParticlesPerJob - 1) / kParticlesPerJob;
    // For 1001 particles the share is 334, rounded up to 336, giving jobs of 336, 336 and 329. As
    // 500 is itself a multiple of four, rounding never exceeds it, and so the last job is never
    // empty. A count of 0 gives no jobs and a chunk of 0.
    chunk = jobs == 0 ? 0 : (((count + jobs - 1) / jobs + 3) & ~size_t(3));
    return jobs;
}

void NoiseModule::Update(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, size_t start, size_t end,
    const float stepTimes[4], bool advanceTime, float systemTime)
{
    // Done before the early returns, so the field keeps scrolling while there are no particles,
    // and before any job starts, since the jobs read scrollOffset.
    if (advanceTime)
        scrollOffset += stepTimes[0] * scrollSpeed.Evaluate(systemTime / settings.lengthInSec, 1.0f);
    // quality indexes the job table directly, so a value outside 0 to 2 must not get past this
    // point.
    if (quality < 0 || quality > 2)
    {
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    if (start >= end)
        return;
    // Index 0 means layered and per-axis. Quality 2 with three octaves and shared curves picks
    // [2][0][1], the body for <3, true, false>.
    const JobFunc body = kNoiseJobs[quality][octaves < 2 ? 1 : 0][separateAxes ? 0 : 1];
    size_t chunk = 0;
    const size_t count = SplitIntoJobs(end - start, chunk);
    // The system's seed picks where in the field it samples, the same region on every step.
    Rand offsets(settings.randomSeed);
    // Declarators are evaluated left to right, so p, q and r are the first, second and third draw;
    // reordering them would move the field for existing seeds.
    const float p = offsets.GetFloat(), q = offsets.GetFloat(), r = offsets.GetFloat();
    NoiseJobScratch scratch(count);
    NoiseJobData* records = scratch.Records();
    for (size_t i = 0; i < count; ++i)
    {
        NoiseJobData& record = records[i];
        record.module = this;
        record.particles = &particles;
        record.start = start + i * chunk;
        // The rounded chunk can reach past the range, so the last job is cut at end.
        record.end = std::min(start + (i + 1) * chunk, end);
        record.p = p;
        record.q = q;
        record.r = r;
        std::copy(stepTimes, stepTimes + 4, record.stepTimes);
        scratch.Jobs()[i] = JobDescriptor{body, &record};
    }
    // A single job skips the scheduling and runs directly on the calling thread.
    if (count == 1)
    {
        body(records);
        return;
    }
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, scratch.Jobs(), int(count));
    // The jobs hold pointers into scratch and to the particles, so the wait must finish before
    // this function returns.
    SyncFence(fence);
}

void NoiseModule::UpdateSize(ParticleSystemParticles& p, bool sizeModuleRan, size_t start, size_t end) const
{
    // Returning here leaves size as it was.
    if (sizeAmount.scalar == 0.0f || !p.usesNoiseImpulse || start >= end)
        return;
    // With a single size axis only the x component of the noise counts.
    const int axes = p.uses3DSize ? 3 : 1;
    const ModuleCurveForm form = ChooseCurveForm(sizeAmount);
    ModuleCurveCaches caches;
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[kModuleBlockSize];
    alignas(16) float amounts[kModuleBlockSize];
    for (size_t first = start; first < end; first += kModuleBlockSize)
    {
        const size_t count = std::min<size_t>(kModuleBlockSize, end - first);
        FillNormalisedAges<Float4Ops>(p.agePercent.data() + first, count, times);
        FillRandomFactors(p.randomSeed.data() + first, count, kNoiseSizeSalt, randoms);
        EvaluateCurveBlock<Float4Ops>(sizeAmount, form, times, randoms, count, amounts, caches);
        for (int axis = 0; axis < axes; ++axis)
        {
            // Starting from startSize when nothing has rewritten size in this pass keeps the
            // factor from compounding step after step. An amount of 1 and a noise of -0.5 give a
            // factor of 0.75; a noise of -3 would give -0.5 and is held at 0.
            const float* source = (sizeModuleRan ? p.size[axis] : p.startSize[axis]).data() + first;
            float* size = p.size[axis].data() + first;
            const float* noise = p.noiseImpulse[axis].data() + first;
            for (size_t j = 0; j < count; ++j)
                size[j] = source[j] * std::max(0.0f, (0.5f * amounts[j]) * noise[j] + 1.0f);
        }
    }
}
