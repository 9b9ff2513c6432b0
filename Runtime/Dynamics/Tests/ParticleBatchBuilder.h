#pragma once
// Builds particle batches and collision settings as the particle system hands them to the physics
// raycast interface: particles are placed into blocks of four in the order added, with their
// index, segment and radius; unused entries of the last block repeat its first particle with an
// index past every real one.
#include "Runtime/Interfaces/ParticleCollisionData.h"
#include "Runtime/Utilities/DynamicArray.h"

template<class Block>
class ParticleBatchBuilder
{
public:
    ParticleBatchBuilder() : m_Blocks(kMemTempAlloc) {}

    ParticleBatchBuilder& Add(const Vector3f& start, const Vector3f& end, float radius)
    {
        const uint32_t n = m_Count++;
        if (n % 4 == 0)
        {
            Block block{};
            m_Blocks.push_back(block);
        }
        Block& block = m_Blocks.back();
        const int i = int(n % 4);
        block.index[i] = n;
        block.startX[i] = start.x;
        block.startY[i] = start.y;
        block.startZ[i] = start.z;
        block.endX[i] = end.x;
        block.endY[i] = end.y;
        block.endZ[i] = end.z;
        block.radius[i] = radius;
        return *this;
    }

    // The batch, its last block padded.
    dynamic_array<Block>& Build()
    {
        if (m_Count % 4 != 0)
        {
            Block& block = m_Blocks.back();
            for (int i = int(m_Count % 4); i < 4; ++i)
            {
                block.index[i] = 0xFFFFFFF0u + uint32_t(i);
                block.startX[i] = block.endX[i] = block.startX[0];
                block.startY[i] = block.endY[i] = block.startY[0];
                block.startZ[i] = block.endZ[i] = block.startZ[0];
                block.radius[i] = block.radius[0];
            }
        }
        return m_Blocks;
    }
    int32_t Count() const { return int32_t(m_Count); }

private:
    dynamic_array<Block> m_Blocks;
    uint32_t m_Count = 0;
};

inline ParticleCollisionSettings MakeParticleCollisionSettings(float force = 0.0f, bool dynamic = true, int32_t maxCandidates = 64,
                                                               uint32_t layerMask = 0xFFFFFFFFu)
{
    ParticleCollisionSettings settings{};
    settings.layerMask = layerMask;
    settings.maxCandidates = maxCandidates;
    settings.colliderForce = force;
    settings.collideWithDynamic = dynamic ? 1 : 0;
    return settings;
}
