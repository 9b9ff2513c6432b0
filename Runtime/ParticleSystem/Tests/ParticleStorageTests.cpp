#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Emits count particles whose randomSeed marks them first, first + 1, ...
size_t EmitMarked(ParticleSystemParticles& p, int32_t maxNumParticles, size_t count, uint32_t first)
{
    size_t added = count;
    size_t firstNew = 0;
    const size_t spawnStart = ParticleSystem::ReserveForEmission(p, maxNumParticles, added, firstNew);
    if (added > 0)
    {
        EXPECT_EQ(spawnStart % 4, 0u);
    }
    EXPECT_GE(p.array_size(), spawnStart + added);
    for (size_t i = 0; i < added; ++i)
    {
        p.randomSeed[spawnStart + i] = first + uint32_t(i);
        p.startSize[0][spawnStart + i] = float(first + i);
    }
    ParticleSystem::CompactParticles(p, spawnStart, firstNew, added);
    return added;
}

std::vector<uint32_t> Seeds(const ParticleSystemParticles& p)
{
    return std::vector<uint32_t>(p.randomSeed.begin(), p.randomSeed.end());
}

// Every allocated array has the particle count as its size.
void ExpectInStep(const ParticleSystemParticles& p)
{
    const size_t n = p.array_size();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p.velocity[i].size(), n);
        EXPECT_EQ(p.animatedVelocity[i].size(), n);
    }
    EXPECT_EQ(p.color.size(), n);
    EXPECT_EQ(p.agePercent.size(), n);
    EXPECT_EQ(p.invStartLifetime.size(), n);
    EXPECT_EQ(p.rotation[2].size(), n);
    if (p.uses3DRotation)
    {
        EXPECT_EQ(p.rotation[0].size(), n);
    }
    if (p.uses3DSize)
    {
        EXPECT_EQ(p.startSize[2].size(), n);
    }
    if (p.usesSpeedModifier)
    {
        EXPECT_EQ(p.speedModifier.size(), n);
    }
    if (p.usesAxisOfRotation)
    {
        EXPECT_EQ(p.axisOfRotation[1].size(), n);
    }
    if (p.usesTrailData)
    {
        EXPECT_EQ(p.trailData.headIndex.size(), n);
    }
    if (p.usesLightBits)
    {
        EXPECT_GE(p.lightBits.size(), n);
    }
}
}

TEST(ParticleStorage, EmitKillAndCompactKeepTheArraysInStep)
{
    ParticleSystemParticles p(kMemParticles);
    // Five into an empty store: sized to 8 while spawning, then count 5 and capacity 32.
    size_t added = 5;
    size_t firstNew = 99;
    EXPECT_EQ(ParticleSystem::ReserveForEmission(p, 1000, added, firstNew), 0u);
    EXPECT_EQ(p.array_size(), 8u);
    EXPECT_EQ(firstNew, 0u);
    ParticleSystem::CompactParticles(p, 0, 0, added);
    EXPECT_EQ(p.array_size(), 5u);
    EXPECT_EQ(p.array_capacity(), 32u);
    EXPECT_EQ(p.position[0].capacity(), p.randomSeed.capacity());

    // Count 3 under a limit of 4 takes one, placed after the gap and moved down into slot 3.
    ParticleSystemParticles three(kMemParticles);
    EmitMarked(three, 1000, 3, 0);
    EXPECT_EQ(EmitMarked(three, 4, 5, 100), 1u);
    EXPECT_EQ(Seeds(three), (std::vector<uint32_t>{0, 1, 2, 100}));

    // A block placed after a gap of three ends up rotated: its last particles fill the gap.
    ParticleSystemParticles rotated(kMemParticles);
    EmitMarked(rotated, 1000, 1, 0);
    EmitMarked(rotated, 1000, 5, 10);
    EXPECT_EQ(Seeds(rotated), (std::vector<uint32_t>{0, 14, 13, 12, 10, 11}));
    EXPECT_EQ(rotated.startSize[0][1], 14.0f) << "every array moves with the particle";
    ParticleSystemParticles small(kMemParticles);
    EmitMarked(small, 1000, 1, 0);
    EmitMarked(small, 1000, 2, 20);
    EXPECT_EQ(Seeds(small), (std::vector<uint32_t>{0, 21, 20}));

    // Killing swaps the last particle in.
    size_t count = three.array_size();
    ParticleSystem::KillParticle(three, 0, count);
    three.Resize(count);
    EXPECT_EQ(Seeds(three), (std::vector<uint32_t>{100, 1, 2}));
    ParticleSystem::KillParticle(three, 2, count);  // the last one: only the count changes
    three.Resize(count);
    EXPECT_EQ(Seeds(three), (std::vector<uint32_t>{100, 1}));

    // A limit lowered below the count: an emission adds nothing and drops nobody.
    ParticleSystemParticles lowered(kMemParticles);
    EmitMarked(lowered, 1000, 6, 0);
    EXPECT_EQ(EmitMarked(lowered, 4, 3, 50), 0u);
    EXPECT_EQ(Seeds(lowered), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    // A count near 2^31 does not wrap: it is cut to the limit.
    EXPECT_EQ(EmitMarked(lowered, 1000, size_t(INT32_MAX), 60), 994u);
    EXPECT_EQ(lowered.array_size(), 1000u);
    EXPECT_EQ(lowered.array_capacity() % 32, 0u);
    ExpectInStep(lowered);
}

TEST(ParticleStorage, GroupsAppearingLateTakeTheirDefaultsAndFollowEveryMove)
{
    ParticleSystemParticles p(kMemParticles);
    EmitMarked(p, 1000, 5, 0);
    p.SetUses3DSize();
    p.SetUses3DRotation();
    p.SetUsesSpeedModifier();
    p.SetUsesAxisOfRotation();
    p.SetUsesCustomData(1);
    p.SetNumEmitAccumulators(2);
    p.SetUsesLightBits();
    p.SetUsesTrailData();
    ExpectInStep(p);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(p.startSize[1][i], float(i)) << "y and z copy x";
        EXPECT_EQ(p.startSize[2][i], float(i));
        EXPECT_EQ(p.rotation[0][i], 0.0f);
        EXPECT_EQ(p.speedModifier[i], 1.0f);
        EXPECT_EQ(p.axisOfRotation[1][i], 1.0f);
        EXPECT_EQ(p.axisOfRotation[0][i], 0.0f);
        EXPECT_EQ(p.customData[1][3][i], 0.0f);
        EXPECT_EQ(p.emitAccumulator[1][i], 0.0f);
        EXPECT_EQ(p.trailData.headIndex[i], 3u) << "an empty ring";
        EXPECT_EQ(p.trailData.pointCount[i], 0u);
    }
    EXPECT_FALSE(p.usesCustomData[0]);
    EXPECT_EQ(p.customData[0][0].size(), 0u) << "the other stream stays unallocated";
    EXPECT_EQ(p.trailData.maxPointsPerParticle, 4u);

    // Copies carry the optional groups: the light bit and the trail ring move with the particle.
    p.lightBits.Set(4, true);
    p.trailData.pointCount[4] = 2;
    p.trailData.points[4 * 4 + 1].time = 7.0f;
    p.speedModifier[4] = 3.0f;
    size_t count = 5;
    ParticleSystem::KillParticle(p, 1, count);
    p.Resize(count);
    EXPECT_TRUE(p.lightBits.Test(1));
    EXPECT_EQ(p.trailData.pointCount[1], 2u);
    EXPECT_EQ(p.trailData.points[1 * 4 + 1].time, 7.0f);
    EXPECT_EQ(p.speedModifier[1], 3.0f);

    // New particles after the groups exist get fresh trail rings and keep every array in step.
    EmitMarked(p, 1000, 7, 40);
    ExpectInStep(p);
    EXPECT_EQ(p.trailData.headIndex[p.array_size() - 1], 3u);

    // Fewer accumulators in use keep the arrays; the trigger bits follow their switch.
    p.SetNumEmitAccumulators(1);
    EXPECT_EQ(p.numEmitAccumulators, 1);
    EXPECT_EQ(p.emitAccumulator[1].size(), p.array_size());
    p.SetUsesTriggerBits(true);
    EXPECT_EQ(p.triggerInsideBits.size(), p.array_size());
    EXPECT_FALSE(p.triggerInsideBits.Test(0));
    // A particle's flag moves with it when the particles close up after a death.
    p.triggerInsideBits.Set(3, true);
    p.CopyParticle(1, 3);
    EXPECT_TRUE(p.triggerInsideBits.Test(1));
    p.SetUsesTriggerBits(false);
    EXPECT_EQ(p.triggerInsideBits.size(), 0u);
    p.SetRecordsCollisionEvents(true);
    p.collisionEvents.push_back(ParticleCollisionEvent{});
    p.SetRecordsCollisionEvents(false);
    EXPECT_TRUE(p.collisionEvents.empty());

    // The bit arrays keep the bits past their size clear, whatever they were filled with.
    BitVector bits(kMemParticles);
    bits.Resize(40, true);
    EXPECT_TRUE(bits.Test(39));
    bits.Resize(35, true);
    bits.Resize(40, false);
    EXPECT_TRUE(bits.Test(34));
    EXPECT_FALSE(bits.Test(35)) << "a shrink clears the bits it drops";
}

TEST(ParticleStorage, SortByKeyDescendingOrdersAsTheStandardSortDoes)
{
    for (size_t n : {size_t(0), size_t(1), size_t(17), size_t(31), size_t(32), size_t(65), size_t(1000)})
    {
        Rand rand(uint32_t(n) + 1);
        std::vector<ParticleSortKey> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = ParticleSortKey{uint32_t(i), (uint64_t(rand.Get()) << 32) | uint64_t(i)};
        std::vector<ParticleSortKey> expected = keys;
        std::sort(expected.begin(), expected.end(), [](const ParticleSortKey& a, const ParticleSortKey& b) { return a.key > b.key; });
        SortByKeyDescending(keys.data(), keys.size());
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(keys[i].key, expected[i].key) << n << " " << i;
            ASSERT_EQ(keys[i].index, expected[i].index);
        }
    }
}
