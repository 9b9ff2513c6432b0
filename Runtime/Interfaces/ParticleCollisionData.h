#pragma once
// The records the particle system and the physics scene exchange through IRaycast for particle
// world collision and trigger tests; both sides build and read them with these layouts.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

class Rigidbody;

// Four particles side by side: their indices, the start and end of this step's segment and the
// radius. A batch is an array of blocks; the last one may hold entries past the particle count.
struct ParticleBlock
{
    uint32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};
static_assert(sizeof(ParticleBlock) == 128, "a particle block is 128 bytes");

// The trigger tests' block: each entry's result word is 1 when it touches a listed trigger.
struct ParticleTriggerBlock : ParticleBlock
{
    uint32_t result[4];
};
static_assert(sizeof(ParticleTriggerBlock) == 144, "a trigger-test block is 144 bytes");

struct ParticleCollisionSettings
{
    uint32_t layerMask;
    int32_t maxCandidates;
    // 0 or less: no forces.
    float colliderForce;
    uint8_t collideWithDynamic;
    uint8_t multiplyByVolume;
    uint8_t multiplyBySpeed;
    uint8_t multiplyByAngle;
};
static_assert(sizeof(ParticleCollisionSettings) == 16, "the collision settings are 16 bytes");

// One colliding particle.
struct ParticleCollisionRecord
{
    uint32_t particleIndex;
    Vector3f start;
    // Unit, or zero for a particle that did not move.
    Vector3f direction;
    // Negated for a particle that already overlapped the collider.
    Vector3f normal;
    // The particle's centre at the collision.
    Vector3f position;
    int32_t colliderInstanceID;
    // The collider's attached body, or the collider itself when it has none.
    int32_t bodyInstanceID;
};
static_assert(sizeof(ParticleCollisionRecord) == 60, "a collision record is 60 bytes");

// A push queued for a body, applied later in the frame.
struct ParticleForceRecord
{
    Vector3f force;
    Vector3f point;
    Rigidbody* body;
};
static_assert(sizeof(ParticleForceRecord) == 32, "a force record is 32 bytes");
