#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

CollisionModule::CollisionModule(MemLabelId label)
    : m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label)
{
    for (int32_t& plane : planes)
        plane = 0;
    SeedFourLanesFromZero(random);
    Reset();
}

void CollisionModule::Reset()
{
    enabled = false;
    type = 0;
    collisionMode = 0;
    colliderForce = 0.0f;
    multiplyColliderForceByCollisionAngle = true;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByParticleSize = false;
    m_Dampen.Reset(kMinMaxCurveConstant, 0.0f);
    m_Bounce.Reset(kMinMaxCurveConstant, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    maxCollisionShapes = 256;
    interiorCollisions = false;
    collidesWith = 0xFFFFFFFFu;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
}

void CollisionModule::SeedRandom(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
}
