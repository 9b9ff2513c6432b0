#pragma once
// The one physics object: it makes scenes, actors, materials and meshes, and keeps the material
// table (creation order, freed slots reused), the counts of what exists, the shape serial numbers
// that key contact pairs, and one spare collision configuration for the next scene. Releasing it
// releases every scene, actor and material still alive. The program's thread.
#include "Platform/PhysicsKit/KitSlab.h"
#include "Platform/PhysicsKit/FoundationImpl.h"
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/SharedSpheres.h"

class btDefaultCollisionConfiguration;

namespace physkit
{
namespace internal
{
class ActorCore;
class FoundationImpl;
class MaterialImpl;
class SceneImpl;

constexpr PxU32 kMaxMaterials = 65535;

class PhysicsImpl final : public PxPhysics
{
public:
    PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale);

    PxScene* createScene(const PxSceneDesc& desc) override;
    PxU32 getNbScenes() const override { return m_Scenes.Size(); }
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override;
    PxU32 getNbMaterials() const override { return m_MaterialCount; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxU32 getNbShapes() const override { return m_ShapeCount; }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxFoundation& getFoundation() override { return m_Foundation; }
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() override { return nullptr; }
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
    PxPhysicsInsertionCallback& getPhysicsInsertionCallback() override;
    PxU32 getNbConvexMeshes() const override { return m_ConvexMeshCount; }
    PxU32 getNbTriangleMeshes() const override { return m_TriangleMeshCount; }
    PxHeightField* createHeightField(PxInputStream& stream) override;
    PxU32 getNbHeightFields() const override { return m_HeightFieldCount; }
    void release() override;

    // A scene's collision configuration (its algorithm tables and pools) outlives the scene:
    // the next scene takes it instead of building one again, as a level load does every time.
    btDefaultCollisionConfiguration* TakeCollisionConfiguration();
    void KeepCollisionConfiguration(btDefaultCollisionConfiguration* configuration);

    void FreeMaterialSlot(MaterialImpl& material);

    FoundationImpl& m_Foundation;
    PxTolerancesScale m_Scale;
    KitArray<SceneImpl*> m_Scenes;
    KitArray<ActorCore*> m_Actors;
    SharedSpheres m_SharedSpheres;
    // The dynamic actors' and the shapes' memory, each side by side in creation order.
    KitSlab m_DynamicActors;
    KitSlab m_ShapeMemory;
    // Slot order is creation order with freed slots reused, as the kit's material table keeps it.
    PxMaterial* m_Materials[kMaxMaterials];
    PxU32 m_MaterialCount = 0;
    // No slot below this one is free.
    PxU32 m_FirstFreeSlot = 0;
    PxU32 m_ShapeCount = 0;
    PxU32 m_ConvexMeshCount = 0;
    PxU32 m_TriangleMeshCount = 0;
    PxU32 m_HeightFieldCount = 0;
    // Shapes are numbered in creation order; a number is never reused, so pair keys stay unique.
    PxU32 m_NextShapeSerial = 1;
    // The configuration of the last scene released, for the next one; at most one is kept.
    btDefaultCollisionConfiguration* m_SpareConfiguration = nullptr;
};

// The physics object while one exists, else null.
PhysicsImpl* CurrentPhysics();
}
}
