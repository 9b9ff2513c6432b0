#pragma once
// The project's physics settings (manager-table slot 9) and the bookkeeping of the running
// simulation: gravity, thresholds, solver counts, the layer collision matrix, the default
// material, the bodies by hierarchy depth, the interpolating bodies, the deferred mesh warnings
// and the transform-change interest of bodies and colliders. Loads whether or not the physics kit
// runs; what needs the kit returns at once without it. Main thread only.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/OpenHashMap.h"

class Collider;
class GameObject;
class PhysicMaterial;
class Rigidbody;
struct PhysicsContacts;
namespace physkit { class PxCooking; }

class PhysicsManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    static constexpr int kBodyDepthCount = 64;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;

    // ---- Settings ----
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // At or below 0 (with the kit): an error, and the old value stays.
    void SetDefaultContactOffset(float offset);
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    int GetContactsGeneration() const { return m_ContactsGeneration; }
    int GetContactPairsMode() const { return m_ContactPairsMode; }
    int GetBroadphaseType() const { return m_BroadphaseType; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int GetWorldSubdivisions() const { return m_WorldSubdivisions; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool on) { m_AutoSimulation = on; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool on) { m_AutoSyncTransforms = on; }
    float GetClothInterCollisionDistance() const { return m_ClothInterCollisionDistance; }
    void SetClothInterCollisionDistance(float value);
    float GetClothInterCollisionStiffness() const { return m_ClothInterCollisionStiffness; }
    void SetClothInterCollisionStiffness(float value);
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // True when colliders on layer a ignore those on layer b (bit b of entry a is clear). Entries
    // the stored matrix lacks collide with every layer.
    bool GetIgnoreLayerCollision(int a, int b) const;

    // ---- Default material ----
    void SetDefaultMaterial(PPtr<PhysicMaterial> material) { m_DefaultMaterial = material; }
    PhysicMaterial* GetDefaultMaterialObject() const { return m_DefaultMaterialObject; }
    // Gives the kit's default material the default material's values, or 0.6, 0.6 and 0.
    void ApplyDefaultMaterial();

    // ---- Simulation ----
    // One physics step of the given length (seconds).
    void Simulate(float step);
    bool IsSimulating() const { return m_IsSimulating; }
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    float GetLastSimulationStep() const { return m_LastSimulationStep; }
    // The fraction of the way from the last step's previous poses to its results that the
    // current frame time has reached: 1 while no step has run, within [0, 1] otherwise.
    float GetInterpolationFraction(double frameTime) const;
    void UpdateInterpolation();
    void ResetInterpolatedTransforms();
    void SyncTransforms();
    void SyncTransformsIfAutoSync();
    void CompletePendingPhysicsWork();

    // ---- Bookkeeping of bodies and colliders ----
    // Files a body's node at the end of the list of its depth (deeper than 62 logs and uses 63).
    void SetBodyDepth(int depth, ListElement& node);
    // Every unlinking of a body's depth node reports here (filing goes through SetBodyDepth): the
    // write-back keeps the order of the lists in an array, taken again after any change.
    static void OnBodyOrderChanged() { ++s_BodyOrderGeneration; }
    List& GetBodyDepthList(int depth) { return m_BodyDepthLists[depth]; }
    List& GetInterpolationList() { return m_InterpolationList; }
    List& GetDeferredMeshWarnings() { return m_DeferredMeshWarnings; }
    void SetBodyTransformInterest(Rigidbody& body, bool on);
    void OnColliderEnabledChanged(Collider& collider, bool enabled);
    int GetEnabledColliderCount(const GameObject& gameObject) const;
    void SetColliderTransformInterest(Collider& collider, int32_t system, bool on);
    void SetColliderHierarchyInterest(Collider& collider, bool on);

    SceneQuery& GetSceneQuery() { return m_SceneQuery; }
    physkit::PxCooking* GetFastCooker() const { return m_FastCooker; }

    // Marks the pair in both directions when its current state differs from the flag.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    // ---- Contacts and trigger pairs ----
    PhysicsContacts& GetContacts() { return *m_Contacts; }
    void RemoveColliderPairs(const Collider& collider);
    void RemoveBodyPairs(const Rigidbody& body);
    void OnColliderHandlesTriggerStay(const Collider& collider);
    void OnBodyHandlesTriggerStay(const Rigidbody& body);

private:
    void PrintDeferredMeshWarnings();
    void WriteBackBodies();
    void SetDefaults();

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialObject;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    List m_InterpolationList;
    List m_BodyDepthLists[kBodyDepthCount];
    List m_DeferredMeshWarnings;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    SceneQuery m_SceneQuery;
    physkit::PxCooking* m_FastCooker;
    int32_t m_ContactsGeneration;
    bool m_QueriesHitBackfaces;
    bool m_AutoSimulation;
    double m_LastSimulationTime;
    float m_LastSimulationStep;
    bool m_AutoSyncTransforms;
    bool m_IsSimulating;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    bool m_ClothInterCollisionSettingsToggle;
    int32_t m_ContactPairsMode;
    int32_t m_BroadphaseType;
    AABB m_WorldBounds;
    int32_t m_WorldSubdivisions;
    dynamic_array<JobFence> m_PendingWork;
    OpenHashMap<uint32_t, int32_t> m_EnabledColliderCounts;
    PhysicsContacts* m_Contacts;
    // The bodies of the depth lists in write-back order, as of the generation they were read at.
    dynamic_array<Rigidbody*> m_WriteBackOrder;
    uint64_t m_WriteBackOrderGeneration;
    static uint64_t s_BodyOrderGeneration;
};

// Null until a physics manager is registered in the manager table.
PhysicsManager* GetPhysicsManager();
// The registered manager's pending physics work completed; nothing without a manager.
void CompletePendingPhysicsWorkIfAny();
