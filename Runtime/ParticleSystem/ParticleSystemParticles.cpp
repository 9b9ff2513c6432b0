/*
 * Stores particles as parallel arrays, one per property component, where one index means the same
 * particle in each, and keeps each particle's trail in a ring of points. Core arrays are in use
 * from the start; optional groups are created when a setter first asks for them, filled with a
 * default up to the current count. From then on ForEachArray carries reserve, resize and copy to
 * them, with bit sets and trails handled beside it. The arrays must keep one common length and
 * capacity.
 */
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include <cstdint>
#include <cstring>
#include "Runtime/Utilities/IntroSort.h"

namespace
{
// Ring sizes start here and only double, so they stay powers of two. AddPoint wraps with a mask of
// size minus one, which works for no other sizes.
constexpr uint32_t kMinTrailPoints = 4;
}

ParticleSystemTrails::ParticleSystemTrails(MemLabelId label)
    : points(label), headIndex(label), startOffset(label), pointCount(label), particleCapacity(0), maxPointsPerParticle(kMinTrailPoints)
{
}

void ParticleSystemTrails::Reserve(size_t capacity)
{
    headIndex.reserve(capacity);
    startOffset.reserve(capacity);
    pointCount.reserve(capacity);
    // The ring of particle i starts at i * maxPointsPerParticle, so a larger capacity adds rings
    // at the end and leaves existing ones in place. A smaller one does not shrink the points.
    if (capacity > particleCapacity)
    {
        points.resize_initialized(capacity * maxPointsPerParticle, ParticleTrailPoint{Vector3f(0.0f, 0.0f, 0.0f), 0.0f});
        particleCapacity = uint32_t(capacity);
    }
}

void ParticleSystemTrails::Resize(size_t count)
{
    Reserve(count);
    // The head of an empty ring is its last index, so that the first AddPoint steps on to index 0:
    // with a ring of 4, (3 + 1) & 3 is 0.
    headIndex.resize_initialized(count, uint64_t(maxPointsPerParticle - 1));
    startOffset.resize_initialized(count, 0);
    pointCount.resize_initialized(count, 0);
}

void ParticleSystemTrails::CopyParticle(size_t dst, size_t src)
{
    headIndex[dst] = headIndex[src];
    startOffset[dst] = startOffset[src];
    pointCount[dst] = pointCount[src];
    // The whole ring is copied, unused points too, because head and start are copied unchanged and
    // must mean the same places in the new ring.
    std::memcpy(&points[dst * maxPointsPerParticle], &points[src * maxPointsPerParticle], sizeof(ParticleTrailPoint) * maxPointsPerParticle);
}

void ParticleSystemTrails::Clear()
{
    for (size_t i = 0; i < pointCount.size(); ++i)
    {
        headIndex[i] = maxPointsPerParticle - 1;
        startOffset[i] = 0;
        pointCount[i] = 0;
    }
}

bool ParticleSystemTrails::GrowRings()
{
    // Taken in 64 bits so that the doubling cannot wrap before it is compared. On refusal nothing
    // has changed, and AddPoint goes on with the old ring.
    const uint64_t ring = uint64_t(maxPointsPerParticle) * 2;
    if (ring > UINT32_MAX || uint64_t(particleCapacity) * ring * sizeof(ParticleTrailPoint) > kMaxPointBytes)
        return false;
    dynamic_array<ParticleTrailPoint, 4> grown(points.get_memory_label());
    grown.resize_initialized(size_t(particleCapacity * ring), ParticleTrailPoint{Vector3f(0.0f, 0.0f, 0.0f), 0.0f});
    for (size_t i = 0; i < pointCount.size(); ++i)
    {
        const uint64_t count = pointCount[i];
        // Unrolls the ring from its oldest point. With a ring of 4, start 2 and head 1, the points
        // at 2, 3, 0, 1 land at 0 to 3; the head becomes 3 and the next point goes to index 4.
        for (uint64_t k = 0; k < count; ++k)
            grown[size_t(i * ring + k)] = PointFromOldest(i, k);
        // Reset only after this particle's points are read, since reading from the oldest needs
        // the old offset. The ring size changes after the whole loop for the same reason.
        startOffset[i] = 0;
        headIndex[i] = count > 0 ? count - 1 : ring - 1;
    }
    points.swap(grown);
    maxPointsPerParticle = uint32_t(ring);
    return true;
}

void ParticleSystemTrails::AddPoint(size_t slot, const Vector3f& position, float time)
{
    // A successful growth changes maxPointsPerParticle and headIndex, so both are read again below
    // and must not be held in locals across this call.
    if (pointCount[slot] >= maxPointsPerParticle && !GrowRings())
    {
        // At the cap the oldest point makes room.
        startOffset[slot] = (startOffset[slot] + 1) & (maxPointsPerParticle - 1);
        // Lowered here and raised again at the end, so the count stays at the ring size. With a
        // ring of 4, start 1 and head 0, the start becomes 2 and the new point overwrites index 1.
        --pointCount[slot];
    }
    const uint64_t head = (headIndex[slot] + 1) & (maxPointsPerParticle - 1);
    headIndex[slot] = head;
    points[slot * maxPointsPerParticle + size_t(head)] = ParticleTrailPoint{position, time};
    ++pointCount[slot];
}

uint64_t ParticleSystemTrails::CountStripVertices(size_t count) const
{
    uint64_t vertices = 0;
    // Particles without points add nothing, the others two vertices per point and four more: 5
    // points give 14. A count beyond the stored particles is cut to them.
    for (size_t i = 0; i < count && i < pointCount.size(); ++i)
        if (pointCount[i] > 0)
            vertices += 2 * pointCount[i] + 4;
    return vertices;
}

ParticleSystemParticles::ParticleSystemParticles(MemLabelId label)
    : color(label), randomSeed(label), parentRandomSeed(label), agePercent(label), invStartLifetime(label), speedModifier(label), lightBits(label),
      collisionEvents(label), triggerInsideBits(label), trailData(label), usesAxisOfRotation(false), usesRotationalSpeed(false), usesSize(false),
      uses3DRotation(false), uses3DSize(false), usesEmitterVelocityAtBirth(false), usesNoiseSum(false), usesNoiseImpulse(false),
      usesSpeedModifier(false), usesLightBits(false), usesTrailData(false), usesCustomData{false, false}, recordsCollisionEvents(false),
      usesTriggerBits(false), usesParentRandomSeed(false), numEmitAccumulators(0), m_Label(label), m_Allocated(0), m_AllocatedAccumulators(0)
{
    ParticleFloatArray* groups[] = {position, velocity, animatedVelocity, emitterVelocityAtBirth, axisOfRotation, rotation, rotationalSpeed, startSize, size, noiseSum, noiseImpulse};
    for (ParticleFloatArray* group : groups)
        for (int i = 0; i < 3; ++i)
            group[i] = ParticleFloatArray(label);
    for (ParticleFloatArray& accumulator : emitAccumulator)
        accumulator = ParticleFloatArray(label);
    for (auto& stream : customData)
        for (ParticleFloatArray& component : stream)
            component = ParticleFloatArray(label);
    for (auto& list : triggerEventLists)
        list = dynamic_array<uint32_t>(label);
}

// Calls f on each per-particle value array allocated so far; f must be generic because element
// types differ. An array left out here would miss resizes and copies and fall out of step, so a
// new property belongs here as well as in its setter.
template<class F>
void ParticleSystemParticles::ForEachArray(F f)
{
    for (int i = 0; i < 3; ++i)
    {
        f(position[i]);
        f(velocity[i]);
        f(animatedVelocity[i]);
    }
    f(rotation[2]);
    f(startSize[0]);
    f(color);
    f(randomSeed);
    f(agePercent);
    f(invStartLifetime);
    for (int i = 0; i < 3; ++i)
    {
        if (Has(kGroupEmitterVelocity))
            f(emitterVelocityAtBirth[i]);
        if (Has(kGroupAxisOfRotation))
            f(axisOfRotation[i]);
        if (Has(kGroupNoiseSum))
            f(noiseSum[i]);
        if (Has(kGroupNoiseImpulse))
            f(noiseImpulse[i]);
    }
    for (int i = 0; i < 2; ++i)
    {
        if (Has(kGroupRotationXY))
            f(rotation[i]);
        if (Has(kGroupRotationalSpeedXY))
            f(rotationalSpeed[i]);
        if (Has(kGroupStartSizeYZ))
            f(startSize[i + 1]);
        if (Has(kGroupSizeYZ))
            f(size[i + 1]);
    }
    if (Has(kGroupRotationalSpeedZ))
        f(rotationalSpeed[2]);
    if (Has(kGroupSizeX))
        f(size[0]);
    if (Has(kGroupSpeedModifier))
        f(speedModifier);
    if (Has(kGroupParentRandomSeed))
        f(parentRandomSeed);
    // Goes by the allocated number, not numEmitAccumulators, so an accumulator out of use keeps
    // the common length.
    for (int i = 0; i < m_AllocatedAccumulators; ++i)
        f(emitAccumulator[i]);
    for (int stream = 0; stream < 2; ++stream)
        if (Has(stream == 0 ? kGroupCustomData0 : kGroupCustomData1))
            for (ParticleFloatArray& component : customData[stream])
                f(component);
}

void ParticleSystemParticles::Reserve(size_t capacity)
{
    if (position[0].capacity() == capacity)
        return;
    ForEachArray([capacity](auto& array) { array.reserve(capacity); });
    if (Has(kGroupLightBits))
        lightBits.Reserve(uint32_t(capacity));
    if (usesTriggerBits)
        triggerInsideBits.Reserve(uint32_t(capacity));
    if (Has(kGroupTrails))
        trailData.Reserve(capacity);
}

void ParticleSystemParticles::Resize(size_t count)
{
    // New slots hold zeros until the spawn code writes them: loops compute the spare lanes too.
    ForEachArray([count](auto& array) { array.resize_initialized(count, {}); });
    if (Has(kGroupLightBits) && lightBits.size() < count)
        lightBits.Resize(uint32_t(count), false);
    if (usesTriggerBits && triggerInsideBits.size() < count)
        triggerInsideBits.Resize(uint32_t(count), false);
    if (Has(kGroupTrails))
        trailData.Resize(count);
}

void ParticleSystemParticles::CopyParticle(size_t dst, size_t src)
{
    ForEachArray([dst, src](auto& array) { array[dst] = array[src]; });
    if (Has(kGroupLightBits))
        lightBits.Set(uint32_t(dst), lightBits.Test(uint32_t(src)));
    if (usesTriggerBits && dst < triggerInsideBits.size() && src < triggerInsideBits.size())
        triggerInsideBits.Set(uint32_t(dst), triggerInsideBits.Test(uint32_t(src)));
    if (Has(kGroupTrails))
        trailData.CopyParticle(dst, src);
}

template<class Array, class Value>
void ParticleSystemParticles::CreateArray(Array& array, Value value)
{
    array.reserve(position[0].capacity());
    array.resize_initialized(array_size(), value);
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    if (Has(kGroupAxisOfRotation))
        return;
    m_Allocated |= kGroupAxisOfRotation;
    CreateArray(axisOfRotation[0], 0.0f);
    CreateArray(axisOfRotation[1], 1.0f);
    CreateArray(axisOfRotation[2], 0.0f);
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    if (!Has(kGroupRotationalSpeedZ))
    {
        m_Allocated |= kGroupRotationalSpeedZ;
        CreateArray(rotationalSpeed[2], 0.0f);
    }
    // The x and y speeds need both features. This setter and SetUses3DRotation each look at the
    // other's flag, so the arrays appear whichever is called first.
    if (uses3DRotation && !Has(kGroupRotationalSpeedXY))
    {
        m_Allocated |= kGroupRotationalSpeedXY;
        CreateArray(rotationalSpeed[0], 0.0f);
        CreateArray(rotationalSpeed[1], 0.0f);
    }
}

void ParticleSystemParticles::SetUses3DRotation()
{
    uses3DRotation = true;
    if (!Has(kGroupRotationXY))
    {
        m_Allocated |= kGroupRotationXY;
        CreateArray(rotation[0], 0.0f);
        CreateArray(rotation[1], 0.0f);
    }
    if (usesRotationalSpeed)
        SetUsesRotationalSpeed();
}

void ParticleSystemParticles::SetUses3DSize()
{
    uses3DSize = true;
    if (!Has(kGroupStartSizeYZ))
    {
        m_Allocated |= kGroupStartSizeYZ;
        // Copied from the first component, so particles already alive stay uniform: a size of 2
        // becomes 2, 2, 2. The reserve then brings the copies to the common capacity.
        startSize[1] = ParticleFloatArray(startSize[0], m_Label);
        startSize[2] = ParticleFloatArray(startSize[0], m_Label);
        startSize[1].reserve(position[0].capacity());
        startSize[2].reserve(position[0].capacity());
    }
    if (usesSize && !Has(kGroupSizeYZ))
    {
        m_Allocated |= kGroupSizeYZ;
        size[1] = ParticleFloatArray(size[0], m_Label);
        size[2] = ParticleFloatArray(size[0], m_Label);
        size[1].reserve(position[0].capacity());
        size[2].reserve(position[0].capacity());
    }
}

void ParticleSystemParticles::SetUsesSize()
{
    usesSize = true;
    if (!Has(kGroupSizeX))
    {
        m_Allocated |= kGroupSizeX;
        CreateArray(size[0], 0.0f);
    }
    // size[0] must exist before this call, because SetUses3DSize copies it to the other two
    // components.
    if (uses3DSize)
        SetUses3DSize();
}

// The flag is raised on every call, the group allocated only once. Commas in a body must stand
// inside parentheses, or the preprocessor would split the argument.
#define ZELKO_PARTICLE_GROUP_SETTER(Name, flag, group, body) \
    void ParticleSystemParticles::Name()                     \
    {                                                        \
        flag = true;                                         \
        if (Has(group))                                      \
            return;                                          \
        m_Allocated |= group;                                \
        body;                                                \
    }

// The speed modifier starts at 1, which leaves a product unchanged, and the other arrays at 0.
// Light bits and trails have their own storage, so their bodies size it directly.
ZELKO_PARTICLE_GROUP_SETTER(SetUsesEmitterVelocityAtBirth, usesEmitterVelocityAtBirth, kGroupEmitterVelocity,
    for (ParticleFloatArray& a : emitterVelocityAtBirth) CreateArray(a, 0.0f))
ZELKO_PARTICLE_GROUP_SETTER(SetUsesNoiseSum, usesNoiseSum, kGroupNoiseSum, for (ParticleFloatArray& a : noiseSum) CreateArray(a, 0.0f))
ZELKO_PARTICLE_GROUP_SETTER(SetUsesNoiseImpulse, usesNoiseImpulse, kGroupNoiseImpulse, for (ParticleFloatArray& a : noiseImpulse) CreateArray(a, 0.0f))
ZELKO_PARTICLE_GROUP_SETTER(SetUsesSpeedModifier, usesSpeedModifier, kGroupSpeedModifier, CreateArray(speedModifier, 1.0f))
ZELKO_PARTICLE_GROUP_SETTER(SetUsesParentRandomSeed, usesParentRandomSeed, kGroupParentRandomSeed, CreateArray(parentRandomSeed, 0u))
ZELKO_PARTICLE_GROUP_SETTER(SetUsesLightBits, usesLightBits, kGroupLightBits, lightBits.Reserve(uint32_t(array_capacity())); lightBits.Resize(uint32_t(array_size()), false))
ZELKO_PARTICLE_GROUP_SETTER(SetUsesTrailData, usesTrailData, kGroupTrails, trailData.Reserve(array_capacity()); trailData.Resize(array_size()))
#undef ZELKO_PARTICLE_GROUP_SETTER

void ParticleSystemParticles::SetUsesCustomData(int stream)
{
    if (stream < 0 || stream > 1)
        return;
    usesCustomData[stream] = true;
    const uint32_t group = stream == 0 ? kGroupCustomData0 : kGroupCustomData1;
    if (Has(group))
        return;
    m_Allocated |= group;
    for (ParticleFloatArray& component : customData[stream])
        CreateArray(component, 0.0f);
}

void ParticleSystemParticles::SetNumEmitAccumulators(int count)
{
    count = count < 0 ? 0 : (count > 2 ? 2 : count);
    // Starts at the number already allocated: going from 2 to 1 and back to 2 finds the second
    // accumulator with its values, not reset to zero.
    for (int i = m_AllocatedAccumulators; i < count; ++i)
        CreateArray(emitAccumulator[i], 0.0f);
    if (count > m_AllocatedAccumulators)
        m_AllocatedAccumulators = count;
    numEmitAccumulators = count;
}

void ParticleSystemParticles::SetUsesTriggerBits(bool on)
{
    usesTriggerBits = on;
    if (on)
    {
        // Emptied first so that every bit is new and therefore false; a plain resize would keep
        // earlier marks.
        triggerInsideBits.Resize(0, false);
        triggerInsideBits.Resize(uint32_t(array_size()), false);
    }
    else
        triggerInsideBits.Free();
}

void ParticleSystemParticles::SetRecordsCollisionEvents(bool on)
{
    recordsCollisionEvents = on;
    if (!on)
        collisionEvents.clear();
}

void SortByKeyDescending(ParticleSortKey* keys, size_t count)
{
    // Largest key first. The sort is not stable, so equal keys may come out in either order, and
    // the comparison must stay strict, as >= would place an element before itself.
    IntroSort(keys, keys + count, [](const ParticleSortKey& a, const ParticleSortKey& b) { return a.key > b.key; });
}
