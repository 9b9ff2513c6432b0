#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BitVector.h"
#include "Runtime/Utilities/DynamicArray.h"

typedef dynamic_array<float, 16> ParticleFloatArray;
typedef dynamic_array<uint32_t, 16> ParticleUInt32Array;
typedef dynamic_array<ColorRGBA32, 16> ParticleColorArray;

// One collision of a particle, in world space, for the collision messages.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};

// One point of a particle's trail.
struct ParticleTrailPoint
{
    Vector3f position;
    float time;
};

// The trail points of every particle slot: each slot owns a ring of maxPointsPerParticle points at
// slot × maxPointsPerParticle, read from its start offset; head, start and count are per slot.
// Invariant: a slot's points lie at start, start + 1, ..., start + count - 1 of its ring (modulo
// the ring size, a power of two, at least 4) in recording order, and head is the last of them
// (ring size - 1 while empty). The rings double together whenever one overflows, up to a point
// buffer of kMaxPointBytes; past that a full ring drops its oldest point to make room.
struct ParticleSystemTrails
{
    // The most memory one system's points take: with a long point lifetime and a short distance
    // between points every ring of the capacity would otherwise double without bound.
    static constexpr uint64_t kMaxPointBytes = uint64_t(64) << 20;

    dynamic_array<ParticleTrailPoint, 4> points;
    dynamic_array<uint64_t, 8> headIndex;
    dynamic_array<uint64_t, 8> startOffset;
    dynamic_array<uint64_t, 8> pointCount;
    uint32_t particleCapacity;
    uint32_t maxPointsPerParticle;

    explicit ParticleSystemTrails(MemLabelId label);
    void Reserve(size_t capacity);
    // New slots get empty rings.
    void Resize(size_t count);
    void CopyParticle(size_t dst, size_t src);
    // Every ring empty; the storage stays.
    void Clear();
    // Doubles every ring, each slot's points repacked in order from its ring's position 0; false
    // (nothing changed) when the doubled buffer would pass kMaxPointBytes.
    bool GrowRings();
    // Records a point as slot's newest: a full ring grows all rings, or at the cap gives up its
    // oldest point.
    void AddPoint(size_t slot, const Vector3f& position, float time);
    // The strip vertices of slots [0, count): 2 × points + 4 for each slot holding points.
    uint64_t CountStripVertices(size_t count) const;
    // The slot's k-th point from its oldest (k < pointCount[slot]).
    const ParticleTrailPoint& PointFromOldest(size_t slot, uint64_t k) const
    {
        return points[slot * maxPointsPerParticle + size_t((startOffset[slot] + k) & (maxPointsPerParticle - 1))];
    }
};

// The live particles of one system as a structure of arrays: one 16-byte aligned array per
// scalar, three (or four) per vector. The count is position[0].size() and every allocated array
// has that size; while particles are added the capacity is a multiple of 32, so per-particle loops
// run four lanes at a time up to the next multiple of four without tails. Optional groups are
// allocated when first needed (filled with their defaults at the current count) and stay
// allocated, even when their flag is cleared later. Written by the system's update job and read by
// its geometry job; main-thread code waits for both first. No locks.
class ParticleSystemParticles
{
public:
    ParticleFloatArray position[3];
    ParticleFloatArray velocity[3];
    ParticleFloatArray animatedVelocity[3];
    ParticleFloatArray emitterVelocityAtBirth[3];
    ParticleFloatArray axisOfRotation[3];
    ParticleFloatArray rotation[3];
    ParticleFloatArray rotationalSpeed[3];
    ParticleFloatArray startSize[3];
    ParticleFloatArray size[3];
    ParticleColorArray color;
    ParticleUInt32Array randomSeed;
    ParticleUInt32Array parentRandomSeed;
    ParticleFloatArray agePercent;
    ParticleFloatArray invStartLifetime;
    ParticleFloatArray noiseSum[3];
    ParticleFloatArray noiseImpulse[3];
    ParticleFloatArray speedModifier;
    ParticleFloatArray emitAccumulator[2];
    BitVector lightBits;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    // Particle indices reported to scripts, by event kind: inside, outside, enter, exit.
    dynamic_array<uint32_t> triggerEventLists[4];
    BitVector triggerInsideBits;
    ParticleSystemTrails trailData;
    ParticleFloatArray customData[2][4];

    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool usesSize;
    bool uses3DRotation;
    bool uses3DSize;
    bool usesEmitterVelocityAtBirth;
    bool usesNoiseSum;
    bool usesNoiseImpulse;
    bool usesSpeedModifier;
    bool usesLightBits;
    bool usesTrailData;
    bool usesCustomData[2];
    bool recordsCollisionEvents;
    bool usesTriggerBits;
    bool usesParentRandomSeed;
    int32_t numEmitAccumulators;
    // The vertices the per-particle trails draw this frame: 2 × points + 4 per trail with points.
    uint64_t trailVertexCount = 0;

    explicit ParticleSystemParticles(MemLabelId label);

    size_t array_size() const { return position[0].size(); }
    size_t array_capacity() const { return position[0].capacity(); }

    void Reserve(size_t capacity);
    void Resize(size_t count);
    void CopyParticle(size_t dst, size_t src);

    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    void SetUses3DRotation();
    void SetUses3DSize();
    void SetUsesSize();
    void SetUsesEmitterVelocityAtBirth();
    void SetUsesNoiseSum();
    void SetUsesNoiseImpulse();
    void SetUsesSpeedModifier();
    void SetUsesLightBits();
    void SetUsesTrailData();
    void SetUsesParentRandomSeed();
    void SetUsesCustomData(int stream);
    void SetNumEmitAccumulators(int count);
    void SetUsesTriggerBits(bool on);
    void SetRecordsCollisionEvents(bool on);

private:
    // Optional groups that have storage, by bit.
    enum Group : uint32_t
    {
        kGroupEmitterVelocity = 1u << 0,
        kGroupAxisOfRotation = 1u << 1,
        kGroupRotationXY = 1u << 2,
        kGroupRotationalSpeedZ = 1u << 3,
        kGroupRotationalSpeedXY = 1u << 4,
        kGroupStartSizeYZ = 1u << 5,
        kGroupSizeX = 1u << 6,
        kGroupSizeYZ = 1u << 7,
        kGroupParentRandomSeed = 1u << 8,
        kGroupNoiseSum = 1u << 9,
        kGroupNoiseImpulse = 1u << 10,
        kGroupSpeedModifier = 1u << 11,
        kGroupLightBits = 1u << 12,
        kGroupTrails = 1u << 13,
        kGroupCustomData0 = 1u << 14,
        kGroupCustomData1 = 1u << 15
    };
    bool Has(uint32_t group) const { return (m_Allocated & group) != 0; }
    template<class Array, class Value>
    void CreateArray(Array& array, Value value);
    // Calls f on every allocated per-particle array.
    template<class F>
    void ForEachArray(F f);

    MemLabelId m_Label;
    uint32_t m_Allocated;
    int32_t m_AllocatedAccumulators;
};

// A particle index with its drawing key; larger keys draw first.
struct ParticleSortKey
{
    uint32_t index;
    uint64_t key;
};
// Orders the pairs by descending key with the engine's introspective sort (unstable).
void SortByKeyDescending(ParticleSortKey* keys, size_t count);
