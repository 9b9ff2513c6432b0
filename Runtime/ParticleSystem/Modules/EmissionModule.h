#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Serialization/TransferFlags.h"

struct ParticleSystemEmissionState;

// One burst: count particles at time seconds into the loop, cycleCount times (0: without end)
// every repeatInterval seconds.
struct ParticleSystemEmissionBurst
{
    float time;
    MinMaxCurve countCurve;
    int32_t cycleCount;
    float repeatInterval;

    explicit ParticleSystemEmissionBurst(MemLabelId label = kMemParticles) : time(0.0f), countCurve(label), cycleCount(1), repeatInterval(0.01f) {}

    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    static constexpr int kStoredVersion = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // A time of 0 or less becomes 0, a negative cycle count 0, an interval below 0.0001 0.0001, so
    // that counting never divides by zero.
    void Normalize();
};

// How many particles a system spawns: a rate over time, a rate over distance and up to eight
// bursts, of which the first m_BurstCount take part. Enabled by default. Reset restores the
// defaults; main thread writes, jobs read.
class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 8;
    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t m_BurstCount;
    ParticleSystemEmissionBurst m_Bursts[kMaxBursts];

    explicit EmissionModule(MemLabelId label);
    void Reset();
    // Every slot, in use or not: its time into [0, duration], its interval at least 0.01.
    void CheckConsistency(float duration);

    // The particles due in a step from loop position fromT to toT (toT < fromT: the step wrapped
    // past the loop's end): the rate's whole particles, left in countOverTime, plus the bursts.
    // One random draw always. The rate's amount is cut to limit (the system's particle cap) before
    // it becomes a count, so a huge rate asks for no more than the system can hold; its fraction
    // carries into the next step.
    static uint64_t EmitOverTime(ParticleSystemEmissionState& state, uint64_t& countOverTime, const EmissionModule& module, float fromT, float toT,
        float duration, uint32_t limit);
    // The particles due for the emitter moving at velocity over dt, the rate read at loop position
    // time. A rate scalar of exactly 0 draws nothing and leaves the state alone. Cut to limit as above.
    static uint64_t EmitOverDistance(ParticleSystemEmissionState& state, const EmissionModule& module, const Vector3f& velocity, float time, float dt,
        float duration, uint32_t limit);
    // One occurrence's count, truncated toward zero; a non-finite value counts 0 and the result
    // stays within the 32-bit range.
    static int32_t EvaluateBurstCount(ParticleSystemEmissionState& state, const MinMaxCurve& countCurve, float normalizedTime);
    // The slots in use that fire in [from, to), each at most once; a negative count adds nothing.
    static int32_t CountBursts(ParticleSystemEmissionState& state, const EmissionModule& module, bool allowRepeats, float duration, float from, float to);

    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr int kStoredVersion = 4;
    // The bursts are stored as a list of m_BurstCount entries; a read fills the slots it finds.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The slots in use, seen as the stored list: a read resizes it up to the eight slots there are.
    struct BurstSlots
    {
        typedef ParticleSystemEmissionBurst value_type;
        ParticleSystemEmissionBurst* slots;
        size_t count;
        size_t size() const { return count; }
        ParticleSystemEmissionBurst* data() { return slots; }
        ParticleSystemEmissionBurst* begin() { return slots; }
        ParticleSystemEmissionBurst* end() { return slots + count; }
        ParticleSystemEmissionBurst& operator[](size_t i) { return slots[i]; }
        void resize(size_t n, const ParticleSystemEmissionBurst&) { count = n < size_t(kMaxBursts) ? n : size_t(kMaxBursts); }
    };
    void ClampBurstCount();
    // Slots past what a read stored drop their curve keys, yet a curve state keeps a flat curve, so
    // a later m_BurstCount write never puts a slot in use that cannot be evaluated.
    void ReleaseBurstCurvesFrom(size_t first);
    template<class TransferFunction>
    void TransferOlderForms(TransferFunction& transfer);
};

template<class TransferFunction>
void ParticleSystemEmissionBurst::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(time, "time");
    transfer.Transfer(countCurve, "countCurve");
    transfer.Transfer(cycleCount, "cycleCount");
    transfer.Transfer(repeatInterval, "repeatInterval");
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Up to version 1 a burst held a count range.
        if (transfer.IsStoredVersionAtMost(1))
        {
            uint32_t minCount = 0;
            uint32_t maxCount = 0;
            transfer.Transfer(minCount, "minCount");
            transfer.Transfer(maxCount, "maxCount");
            countCurve.Reset(minCount == maxCount ? kMinMaxCurveConstant : kMinMaxCurveTwoConstants, float(maxCount));
            countCurve.minScalar = float(minCount);
            countCurve.RebuildOptimized();
        }
    }
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(rateOverTime, "rateOverTime");
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    ClampBurstCount();
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    ClampBurstCount();
    transfer.Align();
    BurstSlots slots{m_Bursts, size_t(m_BurstCount)};
    transfer.Transfer(slots, "m_Bursts");
    if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryRead || TransferFunction::kTransferKind == kTransferKindBinaryWrite)
        transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        ReleaseBurstCurvesFrom(slots.count);
    // Every pass but the write leaves the entries normal; the plain read too, as stored data may
    // hold an interval of 0.
    if constexpr (TransferFunction::kTransferKind != kTransferKindBinaryWrite)
    {
        for (size_t i = 0; i < slots.count; ++i)
            m_Bursts[i].Normalize();
    }
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        TransferOlderForms(transfer);
}

template<class TransferFunction>
void EmissionModule::TransferOlderForms(TransferFunction& transfer)
{
    // Older fields the data lacks count as 0.
    if (transfer.IsStoredVersionAtMost(2))
    {
        int32_t type = 0;
        MinMaxCurve rate(rateOverTime.label);
        rate.Reset(kMinMaxCurveConstant, 0.0f);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        if (type != 0)
        {
            rateOverDistance = rate;
            rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
            m_BurstCount = 0;
        }
        else
        {
            rateOverTime = rate;
            rateOverDistance.Reset(kMinMaxCurveConstant, 0.0f);
        }
    }
    if (transfer.IsStoredVersionAtMost(3))
    {
        static const char* const kCountNames[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kMaxNames[] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTimeNames[] = {"time0", "time1", "time2", "time3"};
        const bool countsOnly = transfer.IsStoredVersionAtMost(1);
        for (int i = 0; i < 4; ++i)
        {
            int32_t count = 0;
            int32_t countMax = 0;
            float time = 0.0f;
            transfer.Transfer(count, kCountNames[i]);
            transfer.Transfer(countMax, kMaxNames[i]);
            transfer.Transfer(time, kTimeNames[i]);
            ParticleSystemEmissionBurst& burst = m_Bursts[i];
            // Before version 2 a slot held one count.
            if (count == countMax || countsOnly)
                burst.countCurve.Reset(kMinMaxCurveConstant, float(count));
            else
            {
                burst.countCurve.Reset(kMinMaxCurveTwoConstants, float(countMax));
                burst.countCurve.minScalar = float(count);
                burst.countCurve.RebuildOptimized();
            }
            burst.time = time > 0.0f ? time : 0.0f;
        }
    }
}
