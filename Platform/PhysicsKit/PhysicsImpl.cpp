#include "Platform/PhysicsKit/PhysicsImpl.h"
#include "Platform/PhysicsKit/CookedForms.h"
#include "Platform/PhysicsKit/FoundationImpl.h"
#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"
#include "Platform/PhysicsKit/MaterialImpl.h"
#include "Platform/PhysicsKit/MeshBase.h"
#include "Platform/PhysicsKit/RigidActorImpl.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <btBulletDynamicsCommon.h>

namespace physkit
{
namespace internal
{
namespace
{
PhysicsImpl* s_Physics = nullptr;

// A mesh read whole off the stream and counted, or null with a report naming the operation.
template<class Impl>
Impl* LoadCookedMesh(PxInputStream& stream, Impl* (*read)(CookedReader&), PxU32& count, const char* operation, const char* kind)
{
    CookedReader reader(stream);
    Impl* mesh = read(reader);
    if (mesh == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::%s: the data is not a cooked %s mesh of this kit.", operation, kind);
        return nullptr;
    }
    ++count;
    return mesh;
}

class InsertionImpl final : public PxPhysicsInsertionCallback
{
public:
    PxTriangleMesh* insertTriangleMesh(const void* cookedData, PxU32 length) override
    {
        if (CurrentPhysics() == nullptr)
            return nullptr;
        BytesInput input(cookedData, length);
        return CurrentPhysics()->createTriangleMesh(input);
    }
};

InsertionImpl s_Insertion;
}

PhysicsImpl::PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale)
    : m_Foundation(foundation), m_Scale(scale), m_DynamicActors(sizeof(RigidDynamicImpl)), m_ShapeMemory(sizeof(ShapeImpl))
{
    for (PxMaterial*& slot : m_Materials)
        slot = nullptr;
}

void PhysicsImpl::FreeMaterialSlot(MaterialImpl& material)
{
    m_Materials[material.m_Slot] = nullptr;
    --m_MaterialCount;
    if (material.m_Slot < m_FirstFreeSlot)
        m_FirstFreeSlot = material.m_Slot;
}

PhysicsImpl* CurrentPhysics()
{
    return s_Physics;
}

PxMaterial* PhysicsImpl::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    if (m_MaterialCount >= kMaxMaterials)
    {
        KIT_REPORT(eOUT_OF_MEMORY, "PxPhysics::createMaterial: the material table is full (%u materials).", kMaxMaterials);
        return nullptr;
    }
    PxU32 slot = m_FirstFreeSlot;
    while (m_Materials[slot] != nullptr)
        ++slot;
    m_FirstFreeSlot = slot + 1;
    MaterialImpl* material = NewObject<MaterialImpl>("PxMaterial", *this, slot, staticFriction, dynamicFriction, restitution);
    if (material == nullptr)
        return nullptr;
    m_Materials[slot] = material;
    ++m_MaterialCount;
    return material;
}

PxU32 PhysicsImpl::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    PxU32 seen = 0;
    for (PxU32 slot = 0; slot < kMaxMaterials && written < bufferSize && seen < m_MaterialCount; ++slot)
    {
        if (m_Materials[slot] == nullptr)
            continue;
        if (seen++ >= startIndex)
            buffer[written++] = m_Materials[slot];
    }
    return written;
}

PxConvexMesh* PhysicsImpl::createConvexMesh(PxInputStream& stream)
{
    return LoadCookedMesh(stream, &ReadConvex, m_ConvexMeshCount, "createConvexMesh", "convex");
}

PxTriangleMesh* PhysicsImpl::createTriangleMesh(PxInputStream& stream)
{
    return LoadCookedMesh(stream, &ReadTriangles, m_TriangleMeshCount, "createTriangleMesh", "triangle");
}

PxHeightField* PhysicsImpl::createHeightField(PxInputStream& stream)
{
    CookedReader reader(stream);
    HeightFieldImpl* field = ReadHeightField(reader);
    if (field == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createHeightField: the data is not a height field of this kit.");
        return nullptr;
    }
    ++m_HeightFieldCount;
    return field;
}

PxPhysicsInsertionCallback& PhysicsImpl::getPhysicsInsertionCallback()
{
    return s_Insertion;
}

PxRigidDynamic* PhysicsImpl::createRigidDynamic(const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createRigidDynamic: pose is not valid.");
        return nullptr;
    }
    void* memory = m_DynamicActors.Allocate();
    if (memory == nullptr)
        return nullptr;
    CountLiveObject();
    return new (memory) RigidDynamicImpl(*this, pose);
}

PxRigidStatic* PhysicsImpl::createRigidStatic(const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createRigidStatic: pose is not valid.");
        return nullptr;
    }
    return NewObject<RigidStaticImpl>("PxRigidStatic", *this, pose);
}

btDefaultCollisionConfiguration* PhysicsImpl::TakeCollisionConfiguration()
{
    btDefaultCollisionConfiguration* configuration = m_SpareConfiguration;
    m_SpareConfiguration = nullptr;
    return configuration != nullptr ? configuration : WorldNew<btDefaultCollisionConfiguration>();
}

void PhysicsImpl::KeepCollisionConfiguration(btDefaultCollisionConfiguration* configuration)
{
    if (m_SpareConfiguration == nullptr)
        m_SpareConfiguration = configuration;
    else
        WorldDelete(configuration);
}

PxScene* PhysicsImpl::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createScene: the scene description is not valid.");
        return nullptr;
    }
    SceneImpl* scene = NewObject<SceneImpl>("PxScene", *this, desc);
    if (scene != nullptr)
        m_Scenes.PushBack(scene);
    return scene;
}

void PhysicsImpl::release()
{
    while (m_Scenes.Size() != 0)
        m_Scenes[m_Scenes.Size() - 1]->release();
    while (m_Actors.Size() != 0)
        m_Actors[m_Actors.Size() - 1]->m_Owner.release();
    for (PxU32 slot = 0; slot < kMaxMaterials && m_MaterialCount != 0; ++slot)
        if (MaterialImpl* material = static_cast<MaterialImpl*>(m_Materials[slot]))
        {
            material->m_References = 1;
            material->RemoveUser();
        }
    WorldDelete(m_SpareConfiguration);
    m_SpareConfiguration = nullptr;
    gContactAddedCallback = nullptr;
    --m_Foundation.m_Children;
    s_Physics = nullptr;
    DeleteObject(this);
}
}

using namespace internal;

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, PxProfileZoneManager*)
{
    if (!CheckVersion(version, "PxCreateBasePhysics"))
        return nullptr;
    if (!scale.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCreateBasePhysics: the tolerances scale is not valid.");
        return nullptr;
    }
    if (s_Physics != nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxCreateBasePhysics: a physics object already exists.");
        return nullptr;
    }
    FoundationImpl& owner = static_cast<FoundationImpl&>(foundation);
    s_Physics = NewObject<PhysicsImpl>("PxPhysics", owner, scale);
    if (s_Physics == nullptr)
        return nullptr;
    ++owner.m_Children;
    gContactAddedCallback = &CombineContactMaterials;
    return s_Physics;
}
}
