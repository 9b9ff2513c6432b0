/*
 * Owns the physics kit's objects and the one scene, and drives them from start to clean-up.
 * InitializePhysics builds foundation, physics, cooking and scene in that order, then hooks three
 * steps into the player loop and a rebuild into the after-unload callback. All of it lives in
 * s_State, which the accessors read and which holds null pointers and -1 system ids while the kit
 * is down. CreateScene and ReleaseScene work as a pair: a scene must be released before the next
 * is created, or its pointer and registered change systems would be lost. The player-loop
 * functions only decide whether the manager should act in a given frame.
 */
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/FastCooker.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// The kit objects and the scene's bookkeeping; made by InitializePhysics, gone after CleanupPhysics.
struct PhysicsModuleState
{
    physkit::PxFoundation* foundation = nullptr;
    physkit::PxPhysics* physics = nullptr;
    physkit::PxCooking* cooking = nullptr;
    physkit::PxScene* scene = nullptr;
    physkit::PxMaterial* defaultMaterial = nullptr;
    SimulationCallbackReceiver* receiver = nullptr;
    PhysXRaycast* raycast = nullptr;
    // Set as the last act of a successful start and cleared first in clean-up, so it is true only
    // while the whole set of objects exists.
    bool started = false;
    // -1 means not registered. Each entry is spelled out because one left out would become 0,
    // which the code treats as a valid id.
    int32_t systems[kPhysicsChangeSystemCount] = {-1, -1, -1, -1, -1};
    int32_t hierarchySystem = -1;
    // Where a visual debugger would be reached; this kit offers no connection manager.
    const char* visualDebuggerTarget = "127.0.0.1";
    void* visualDebuggerConnection = nullptr;
};

PhysicsModuleState s_State;

// Only forgets the pointers and ids; releasing what they refer to is the job of CleanupState or
// CleanupPhysics.
void ResetState(void*)
{
    s_State = PhysicsModuleState();
}
void ReleaseKitObjects();
// A runtime taken down without the engine's clean-up (which ends physics first) still holds the
// kit's objects: they are released, not just forgotten.
void CleanupState(void*)
{
    if (s_State.raycast != nullptr)
    {
        // The interface is cleared before its object is deleted, so no query can reach a dead
        // raycaster.
        SetIRaycast(nullptr);
        ZELKO_DELETE(s_State.raycast, kMemPhysics);
    }
    // A non-null physics object implies a foundation as well, since physics is made from it.
    // ReleaseKitObjects relies on this and uses both without a check.
    if (s_State.physics != nullptr)
    {
        ReleaseControllerManager();
        ReleaseKitObjects();
    }
    ResetState(nullptr);
}
InitCleanupRegistry::Node s_StateNode;
RegisterInitCleanup s_StateRegistration(s_StateNode, &ResetState, &CleanupState, 0);

struct ChangeSystemDefinition
{
    const char* name;
    uint32_t kindMask;
};
// Indexed by PhysicsChangeSystem, so the rows must keep that enum's order. The kind masks are bit
// sets: the collider row with 3 covers in one system the kinds 1 and 2 that the bodies watch
// through two separate ones.
const ChangeSystemDefinition kChangeSystems[kPhysicsChangeSystemCount] = {
    {"gColliderChangeHandle_S", 4},
    {"gColliderChangeHandle_TR", 3},
    {"gBodyChangeHandleT", 1},
    {"gBodyChangeHandleR", 2},
    {"gBodyPhysicsAnimationHandle", 64},
};

// Called by the hierarchy dispatch with the transforms that changed. A collider may then sit under
// a different body, so each collider on those objects is asked to check this and rebuild itself if
// needed.
void OnColliderHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // An access names a transform by its hierarchy and its index in it; a slot can be empty.
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (transform == nullptr)
            continue;
        for (const ComponentPair& pair : transform->GetGameObject().GetComponentContainer())
            if (Collider* collider = dynamic_pptr_cast<Collider>(pair.GetComponentPtr()))
                collider->RecreateIfBodyChanged();
    }
}

void ConnectVisualDebugger()
{
    if (s_State.visualDebuggerConnection != nullptr || s_State.physics == nullptr)
        return;
    // Without a connection manager there is nothing to connect to.
    if (s_State.physics->getPvdConnectionManager() == nullptr)
        return;
}

// Drops the kit side of each loaded material and appends the material to the list, so that a
// caller who rebuilds the scene can have the same ones made again.
void ReleaseMaterialKitObjects(dynamic_array<PhysicMaterial*>& materials)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(PhysicMaterial::GetTypeStatic(), objects, false);
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        materials.push_back(material);
        material->ReleaseKitMaterial();
    }
}
}

bool IsPhysicsKitStarted()
{
    return s_State.started;
}

physkit::PxFoundation* GetKitFoundation()
{
    return s_State.foundation;
}

physkit::PxPhysics* GetKitPhysics()
{
    return s_State.physics;
}

physkit::PxCooking* GetKitCooking()
{
    return s_State.cooking;
}

physkit::PxScene* GetKitScene()
{
    return s_State.scene;
}

// Asks the kit for the first entry of its material list instead of returning the stored pointer.
// Null when the kit isn't running or holds no material.
physkit::PxMaterial* GetDefaultKitMaterial()
{
    if (s_State.physics == nullptr)
        return nullptr;
    physkit::PxMaterial* material = nullptr;
    return s_State.physics->getMaterials(&material, 1, 0) == 1 ? material : nullptr;
}

int32_t GetPhysicsChangeSystem(PhysicsChangeSystem system)
{
    return s_State.systems[system];
}

int32_t GetColliderHierarchySystem()
{
    return s_State.hierarchySystem;
}

// Builds a bit set from registered ids: ids 3 and 5 give 8 + 32 = 40. Unregistered systems are
// skipped, since shifting by -1 is undefined, so the mask is 0 when none is registered.
uint64_t GetPhysicsChangeSystemMask(const PhysicsChangeSystem* systems, int count)
{
    uint64_t mask = 0;
    for (int i = 0; i < count; ++i)
        if (s_State.systems[systems[i]] >= 0)
            mask |= uint64_t(1) << s_State.systems[systems[i]];
    return mask;
}

// Ties the scene's events to the given manager. Needed for each new scene as well as for a new
// manager, because the callback is set on the scene. Does nothing without a scene.
void ReplaceSimulationCallbackReceiver(PhysicsManager& manager)
{
    if (s_State.scene == nullptr)
        return;
    RemoveSimulationCallback();
    s_State.receiver = ZELKO_NEW(SimulationCallbackReceiver, kMemPhysics)(manager);
    s_State.scene->setSimulationEventCallback(s_State.receiver, 0);
}

void RemoveSimulationCallback()
{
    if (s_State.receiver != nullptr)
        ZELKO_DELETE(s_State.receiver, kMemPhysics);
    if (s_State.scene != nullptr)
        s_State.scene->setSimulationEventCallback(nullptr, 0);
}

// Needs a live physics object, which it uses without a check. If the kit refuses the scene it
// returns early, leaving the scene null and the change systems unregistered.
void CreateScene(bool adaptiveForce, bool pcm, int broadPhaseType, int contactPairsMode, const AABB& worldBounds,
                 int worldSubdivisions)
{
    physkit::PxPhysics& physics = *s_State.physics;
    const physkit::PxTolerancesScale& scale = physics.getTolerancesScale();
    physkit::PxSceneDesc desc(scale);
    desc.gravity = physkit::PxVec3(0.0f, -9.81f, 0.0f);
    desc.filterShader = &PhysicsFilterShader;
    // Only 1 selects the multi-box broad phase; any other stored value falls back to sweep and
    // prune.
    desc.broadPhaseType = broadPhaseType == 1 ? physkit::eMBP : physkit::eSAP;
    desc.limits = physkit::PxSceneLimits();
    // Lengths and speeds are scaled by the tolerances given at start-up. With length 1 and speed
    // 10 the contact margin is 0.01 and the bounce threshold 0.2 * 10 = 2.
    desc.meshContactMargin = 0.01f * scale.length;
    desc.frictionType = 0;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    desc.ccdMaxSeparation = 0.0f;
    desc.flags = physkit::eENABLE_CCD;
    if (adaptiveForce)
        desc.flags |= physkit::eADAPTIVE_FORCE;
    // The mode is read as two bits: 0 reports neither kind of kinematic pair, 1 kinematic against
    // kinematic, 2 kinematic against static, and 3 both.
    if ((contactPairsMode & 1) != 0)
        desc.flags |= physkit::eENABLE_KINEMATIC_PAIRS;
    if ((contactPairsMode & 2) != 0)
        desc.flags |= physkit::eENABLE_KINEMATIC_STATIC_PAIRS;
    if (pcm)
        desc.flags |= physkit::eENABLE_PCM;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.staticStructure = physkit::eDYNAMIC_AABB_TREE;
    desc.dynamicStructure = physkit::eDYNAMIC_AABB_TREE;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 32;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = 0.4f;
    desc.sanityBounds.minimum = physkit::PxVec3(-8.507059e37f, -8.507059e37f, -8.507059e37f);
    desc.sanityBounds.maximum = physkit::PxVec3(8.507059e37f, 8.507059e37f, 8.507059e37f);
    s_State.scene = physics.createScene(desc);
    if (s_State.scene == nullptr)
        return;
    // The multi-box broad phase finds pairs only inside regions it has been given, so the world
    // bounds are cut into a grid. Sweep and prune needs none and ignores the bounds.
    if (broadPhaseType == 1 && worldSubdivisions > 0)
    {
        physkit::PxBounds3 world;
        const Vector3f low = worldBounds.m_Center - worldBounds.m_Extent;
        const Vector3f high = worldBounds.m_Center + worldBounds.m_Extent;
        world.minimum = physkit::PxVec3(low.x, low.y, low.z);
        world.maximum = physkit::PxVec3(high.x, high.y, high.z);
        // Bounded: a stored subdivision count must not ask for an unbounded region array.
        const uint32_t subdivisions = uint32_t(worldSubdivisions > 256 ? 256 : worldSubdivisions);
        dynamic_array<physkit::PxBounds3> regions(kMemTempAlloc);
        // The grid is square, so 8 subdivisions need room for 64 regions and the cap of 256 for
        // 65536. The product is formed in size_t. The final argument of the call below selects Y
        // as the up axis, so the grid lies in X and Z.
        regions.resize_uninitialized(size_t(subdivisions) * subdivisions);
        const uint32_t count = physkit::PxBroadPhaseExt::createRegionsFromWorldBounds(regions.data(), world, subdivisions, 1);
        for (uint32_t i = 0; i < count; ++i)
        {
            physkit::PxBroadPhaseRegion region;
            region.bounds = regions[i];
            s_State.scene->addBroadPhaseRegion(region, false);
        }
    }
    RecreateControllerManager();
    ConnectVisualDebugger();
    s_State.scene->setGravity(physkit::PxVec3(0.0f, -9.81f, 0.0f));
    // The default material outlives a scene. On a rebuild it is set back to its starting values
    // instead of being created a second time, so pointers to it stay valid.
    if (s_State.defaultMaterial != nullptr)
    {
        s_State.defaultMaterial->setStaticFriction(1.0f);
        s_State.defaultMaterial->setDynamicFriction(1.0f);
        s_State.defaultMaterial->setRestitution(0.01f);
    }
    else
        s_State.defaultMaterial = physics.createMaterial(1.0f, 1.0f, 0.01f);

    // Registration comes last, once a scene exists. If a dispatch is missing, its ids stay at -1
    // and the mask and release code skip them.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        for (int i = 0; i < kPhysicsChangeSystemCount; ++i)
            s_State.systems[i] = dispatch->RegisterSystem(kChangeSystems[i].name, kChangeSystems[i].kindMask);
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        s_State.hierarchySystem = hierarchy->RegisterSystem("gColliderHierarchyChangeHandle", 4, &OnColliderHierarchyChanged);
}

void ReleaseScene()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        for (int32_t& id : s_State.systems)
            if (id >= 0)
                dispatch->UnregisterSystem(id);
    // Cleared even when the dispatch is already gone, so that no later mask can name a system that
    // has ended or whose id was handed out again.
    for (int32_t& id : s_State.systems)
        id = -1;
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        if (s_State.hierarchySystem >= 0)
            hierarchy->UnregisterSystem(s_State.hierarchySystem);
    s_State.hierarchySystem = -1;
    s_State.visualDebuggerConnection = nullptr;
    if (s_State.scene != nullptr)
        s_State.scene->release();
    s_State.scene = nullptr;
}

// Starts the kit. On failure it leaves started false and installs no player-loop steps, so the
// engine can run on without physics.
void InitializePhysics()
{
    // Settings saved under older field names still load under the new ones. Registered before
    // anything can fail, because the settings are loaded even when the kit isn't running. Two
    // older names lead to the same velocity-iteration field.
    RegisterAllowedFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterAllowedFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterAllowedFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterAllowedFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    // The raycaster is installed before the kit is tried, so it exists even after a failed start.
    // CleanupPhysics therefore deletes it before checking for the kit.
    s_State.raycast = ZELKO_NEW(PhysXRaycast, kMemPhysics)();
    SetIRaycast(s_State.raycast);

    s_State.foundation = physkit::PxCreateFoundation(physkit::PX_PHYSICS_VERSION, GetNovodexAllocator(), GetPhysicsErrorStream());
    ZELKO_FAIL_IF_VOID(s_State.foundation == nullptr, "Couldn't load physics");
    // Reports everything except debug and performance warnings.
    s_State.foundation->setErrorLevel(
        physkit::PxErrorCode(physkit::eMASK_ALL & ~(physkit::eDEBUG_WARNING | physkit::ePERF_WARNING)));
    physkit::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    s_State.physics = physkit::PxCreateBasePhysics(physkit::PX_PHYSICS_VERSION, *s_State.foundation, scale, false, nullptr);
    if (s_State.physics == nullptr)
    {
        ErrorString("Couldn't load physics");
        // Without physics the foundation has no use, and clean-up stops early when physics is
        // null, so it must be released here.
        s_State.foundation->release();
        s_State.foundation = nullptr;
        return;
    }
    physkit::PxRegisterHeightFields(*s_State.physics, 0);
    if (!physkit::PxInitExtensions(*s_State.physics))
        ErrorString("PxInitExtensions failed!");
    s_State.cooking = physkit::PxCreateCooking(physkit::PX_PHYSICS_VERSION, *s_State.foundation, MakeCookingParams(0));
    // A neutral scene for the time before any manager's settings are known: no adaptive force,
    // persistent contact manifolds on, sweep and prune. The empty bounds are not read in this
    // mode.
    CreateScene(false, true, 0, 0, AABB(Vector3f::zero, Vector3f::zero), 1);
    CreateControllerManager();
    InstallPlayerLoopStep(kPlayerLoopFixedUpdatePhysicsFixedUpdate, &PhysicsFixedUpdate);
    InstallPlayerLoopStep(kPlayerLoopPreUpdatePhysicsUpdate, &PhysicsUpdate);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdatePhysicsResetInterpolatedTransformPosition, &PhysicsResetInterpolatedTransformPosition);
    CallbackArray<>& afterUnload = GetGlobalCallbacks().afterUnload;
    // Clean-up leaves this callback registered, so a second start must not add it again. While the
    // kit is down the callback returns at once because started is false.
    if (!afterUnload.IsRegistered(&RebuildSceneIfEmpty))
        afterUnload.Register(&RebuildSceneIfEmpty);
    s_State.started = true;
}

// Takes physics down in reverse: first the query interface, then whatever still refers to kit
// objects (controllers, materials, meshes), and the kit itself last. Can be called after a failed
// start, when only the raycaster exists.
void CleanupPhysics()
{
    s_State.started = false;
    SetIRaycast(nullptr);
    if (s_State.raycast != nullptr)
        ZELKO_DELETE(s_State.raycast, kMemPhysics);
    if (s_State.physics == nullptr)
        return;
    ReleaseControllerManager();
    dynamic_array<PhysicMaterial*> materials(kMemTempAlloc);
    ReleaseMaterialKitObjects(materials);
    // Meshes that outlive the kit give their shared kit meshes back while the physics interface
    // still releases them; a mesh used again after a new start cooks new ones.
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(Mesh::GetTypeStatic(), meshes, false);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->ReleaseCollisionMeshes();
    ReleaseKitObjects();
}

namespace
{
// Callers must have checked that physics is not null. Users go before what they were made from:
// the scene before the physics object, and the foundation last, as everything else was built on
// it.
void ReleaseKitObjects()
{
    RemoveSimulationCallback();
    ReleaseScene();
    if (s_State.cooking != nullptr)
        s_State.cooking->release();
    s_State.cooking = nullptr;
    physkit::PxCloseExtensions();
    if (s_State.defaultMaterial != nullptr)
        s_State.defaultMaterial->release();
    s_State.defaultMaterial = nullptr;
    s_State.physics->release();
    s_State.physics = nullptr;
    s_State.foundation->release();
    s_State.foundation = nullptr;
}
}

// Runs after an unload and swaps an empty scene for a new one made with the manager's current
// settings. This is how settings that are fixed when a scene is created, such as the broad phase
// or the world bounds, come to take effect.
void RebuildSceneIfEmpty()
{
    if (!s_State.started || s_State.scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    // Waits for a step still in progress, so that the actor counts are final and the scene isn't
    // released while in use.
    s_State.scene->fetchResults(true);
    // A single remaining static or dynamic actor keeps the old scene, since releasing it would
    // pull the scene away from a live component.
    if (s_State.scene->getNbActors(physkit::eRIGID_DYNAMIC) != 0 || s_State.scene->getNbActors(physkit::eRIGID_STATIC) != 0)
        return;
    dynamic_array<PhysicMaterial*> materials(kMemTempAlloc);
    ReleaseMaterialKitObjects(materials);
    RemoveSimulationCallback();
    ReleaseScene();
    if (manager != nullptr)
        CreateScene(manager->GetEnableAdaptiveForce(), manager->GetContactsGeneration() == 1, manager->GetBroadphaseType(),
                    manager->GetContactPairsMode(), manager->GetWorldBounds(), manager->GetWorldSubdivisions());
    else
        CreateScene(false, true, 0, 0, AABB(Vector3f::zero, Vector3f::zero), 1);
    if (manager != nullptr)
        ReplaceSimulationCallbackReceiver(*manager);
    // The materials lost their kit objects above, so their load step is run again against the new
    // scene.
    for (PhysicMaterial* material : materials)
        material->OnAfterLoad(kDefaultAwakeFromLoad);
    // Runs after the materials and for a reason of its own: CreateScene has just set gravity to
    // -9.81 and the default material to fixed values, whatever the project's settings say.
    if (manager != nullptr)
        manager->OnAfterLoad(kDefaultAwakeFromLoad);
}

void PhysicsFixedUpdate()
{
    PhysicsManager* manager = GetPhysicsManager();
    TimeManager* time = GetTimeManagerPtr();
    // With auto simulation off the player loop never steps physics; the scene then advances only
    // when Simulate is called from elsewhere. The step length is the fixed delta time, not the
    // frame's.
    if (manager != nullptr && time != nullptr && manager->GetAutoSimulation())
        manager->Simulate(time->GetFixedDeltaTime());
}

// Runs once per frame and not per fixed step, so interpolated bodies can move smoothly between two
// physics results.
void PhysicsUpdate()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->UpdateInterpolation();
}

void PhysicsResetInterpolatedTransformPosition()
{
    PhysicsManager* manager = GetPhysicsManager();
    TimeManager* time = GetTimeManagerPtr();
    // Frames with no fixed step pending keep their interpolated poses. The reset matters only
    // before a step, which should start from the simulated poses and not from the smoothed ones on
    // display.
    if (manager != nullptr && time != nullptr && time->IsFixedStepPending())
        manager->ResetInterpolatedTransforms();
}
