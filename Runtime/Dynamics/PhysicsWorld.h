#pragma once
// The physics world: the kit's start-up and shutdown, the one kit scene of the program and the
// three physics steps of the player loop. The kit objects live from InitializePhysics (the
// physics manager's class initialization) to CleanupPhysics (its class cleanup); when the kit
// cannot start, every accessor answers null and physics does nothing. Main thread only.
#include <cstdint>

class AABB;
namespace physkit
{
class PxFoundation;
class PxPhysics;
class PxCooking;
class PxScene;
class PxMaterial;
}

void InitializePhysics();
void CleanupPhysics();
bool IsPhysicsKitStarted();

physkit::PxFoundation* GetKitFoundation();
physkit::PxPhysics* GetKitPhysics();
physkit::PxCooking* GetKitCooking();
physkit::PxScene* GetKitScene();
// The first entry of the kit's material list, used by every shape without a material.
physkit::PxMaterial* GetDefaultKitMaterial();

// Makes the kit scene (see the scene description in the source) and its change systems.
void CreateScene(bool adaptiveForce, bool pcm, int broadPhaseType, int contactPairsMode, const AABB& worldBounds,
                 int worldSubdivisions);
void ReleaseScene();
// Deletes the current simulation-event receiver and clears the scene's callback.
void RemoveSimulationCallback();
// Runs after a scene unload: when the kit scene holds no rigid actor, it is made again with the
// physics manager's settings.
void RebuildSceneIfEmpty();

// The player-loop steps.
void PhysicsFixedUpdate();
void PhysicsUpdate();
void PhysicsResetInterpolatedTransformPosition();

// The ids of the transform-change systems; -1 while no scene exists.
enum PhysicsChangeSystem
{
    kColliderChangeScale,
    kColliderChangeTR,
    kBodyChangeT,
    kBodyChangeR,
    kBodyPhysicsAnimation,
    kPhysicsChangeSystemCount
};
int32_t GetPhysicsChangeSystem(PhysicsChangeSystem system);
int32_t GetColliderHierarchySystem();
// The change-system mask bits of the listed systems (0 while no scene exists).
uint64_t GetPhysicsChangeSystemMask(const PhysicsChangeSystem* systems, int count);
