#include "Platform/PhysicsKit/PhysicsKit.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace physkit
{
namespace
{
std::atomic<PxU32> s_LiveObjects{0};

class FoundationImpl;
// The one foundation; every kit allocation and report goes through its callbacks.
FoundationImpl* s_Foundation = nullptr;

constexpr PxU32 kMaxMaterials = 65535;

// ---- Allocation through the program's allocator ----

void* KitAllocate(size_t size, const char* typeName);
void KitFree(void* block);

template<class T, class... Args>
T* KitNew(const char* typeName, Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), typeName);
    if (memory == nullptr)
        return nullptr;
    s_LiveObjects.fetch_add(1, std::memory_order_relaxed);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template<class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
    s_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

// Objects of the world underneath, placed in kit memory as well.
template<class T, class... Args>
T* WorldNew(Args&&... args)
{
    void* memory = btAlignedAlloc(sizeof(T), 16);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template<class T>
void WorldDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    btAlignedFree(object);
}

// A growable array of plain values in kit memory.
template<class T>
class KitArray
{
public:
    KitArray() = default;
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;
    ~KitArray() { KitFree(m_Data); }

    PxU32 Size() const { return m_Size; }
    T& operator[](PxU32 i) { return m_Data[i]; }
    const T& operator[](PxU32 i) const { return m_Data[i]; }
    bool PushBack(const T& value)
    {
        if (m_Size == m_Capacity)
        {
            const PxU32 capacity = m_Capacity == 0 ? 16 : m_Capacity * 2;
            T* data = static_cast<T*>(KitAllocate(sizeof(T) * capacity, "KitArray"));
            if (data == nullptr)
                return false;
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(data), m_Data, sizeof(T) * m_Size);
            KitFree(m_Data);
            m_Data = data;
            m_Capacity = capacity;
        }
        m_Data[m_Size++] = value;
        return true;
    }
    // Order is kept: the report and iteration orders follow insertion.
    void Remove(const T& value)
    {
        for (PxU32 i = 0; i < m_Size; ++i)
            if (m_Data[i] == value)
            {
                std::memmove(static_cast<void*>(m_Data + i), m_Data + i + 1, sizeof(T) * (m_Size - i - 1));
                --m_Size;
                return;
            }
    }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }

private:
    T* m_Data = nullptr;
    PxU32 m_Size = 0;
    PxU32 m_Capacity = 0;
};

// ---- Foundation ----

class FoundationImpl final : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}

    void setErrorLevel(PxErrorCode mask) override { m_Level = mask; }
    PxErrorCode getErrorLevel() const override { return m_Level; }
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }
    void release() override;

    void Report(PxErrorCode code, const char* file, int line, const char* message)
    {
        if ((PxI32(code) & PxI32(m_Level)) != 0)
            m_Errors.reportError(code, message, file, line);
    }

    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    PxErrorCode m_Level = eMASK_ALL;
    PxU32 m_Children = 0;
};

void* KitAllocate(size_t size, const char* typeName)
{
    if (s_Foundation == nullptr)
        return nullptr;
    return s_Foundation->m_Allocator.allocate(size, typeName, __FILE__, __LINE__);
}

void KitFree(void* block)
{
    if (block != nullptr && s_Foundation != nullptr)
        s_Foundation->m_Allocator.deallocate(block);
}

void* WorldAllocate(size_t size, int alignment)
{
    // The allocator gives 16-byte alignment, which is all the world underneath asks for.
    (void)alignment;
    return KitAllocate(size, "world");
}

void WorldFree(void* block)
{
    KitFree(block);
}

#define KIT_REPORT(code, ...) Report((code), __FILE__, __LINE__, __VA_ARGS__)

void Report(PxErrorCode code, const char* file, int line, const char* format, ...)
{
    if (s_Foundation == nullptr)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_Foundation->Report(code, file, line, text);
}

bool IsFinite(const PxVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsValidPose(const PxTransform& t)
{
    if (!IsFinite(t.p) || !std::isfinite(t.q.x) || !std::isfinite(t.q.y) || !std::isfinite(t.q.z) || !std::isfinite(t.q.w))
        return false;
    const float length = std::sqrt(t.q.x * t.q.x + t.q.y * t.q.y + t.q.z * t.q.z + t.q.w * t.q.w);
    return std::fabs(length - 1.0f) < 1e-3f;
}

btVector3 ToWorld(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

PxVec3 FromWorld(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

btTransform ToWorld(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToWorld(t.p));
}

PxTransform FromWorld(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(FromWorld(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}

// ---- Materials ----

class PhysicsImpl;

class MaterialImpl final : public PxMaterial
{
public:
    MaterialImpl(PhysicsImpl& physics, PxU32 slot, PxReal s, PxReal d, PxReal r)
        : m_Physics(physics), m_Slot(slot), m_Static(s), m_Dynamic(d), m_Restitution(r)
    {
    }

    void setDynamicFriction(PxReal c) override { m_Dynamic = c; }
    PxReal getDynamicFriction() const override { return m_Dynamic; }
    void setStaticFriction(PxReal c) override { m_Static = c; }
    PxReal getStaticFriction() const override { return m_Static; }
    void setRestitution(PxReal r) override { m_Restitution = r; }
    PxReal getRestitution() const override { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode mode) override { m_FrictionMode = mode; }
    PxCombineMode getFrictionCombineMode() const override { return m_FrictionMode; }
    void setRestitutionCombineMode(PxCombineMode mode) override { m_RestitutionMode = mode; }
    PxCombineMode getRestitutionCombineMode() const override { return m_RestitutionMode; }
    void release() override;

    void AddUser() { ++m_References; }
    void RemoveUser();

    PhysicsImpl& m_Physics;
    PxU32 m_Slot;
    PxReal m_Static, m_Dynamic, m_Restitution;
    PxCombineMode m_FrictionMode = eAVERAGE;
    PxCombineMode m_RestitutionMode = eAVERAGE;
    // The program's reference plus one per shape.
    PxU32 m_References = 1;
    bool m_Released = false;
};

class SceneImpl;
class ActorCore;
class ShapeImpl;

class PhysicsImpl final : public PxPhysics
{
public:
    PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale)
    {
        for (PxMaterial*& slot : m_Materials)
            slot = nullptr;
    }

    PxScene* createScene(const PxSceneDesc& desc) override;
    PxU32 getNbScenes() const override { return m_Scenes.Size(); }
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override;
    PxU32 getNbMaterials() const override { return m_MaterialCount; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxFoundation& getFoundation() override { return m_Foundation; }
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() override { return nullptr; }
    void release() override;

    void FreeMaterialSlot(MaterialImpl& material)
    {
        m_Materials[material.m_Slot] = nullptr;
        --m_MaterialCount;
        if (material.m_Slot < m_FirstFreeSlot)
            m_FirstFreeSlot = material.m_Slot;
    }

    FoundationImpl& m_Foundation;
    PxTolerancesScale m_Scale;
    KitArray<SceneImpl*> m_Scenes;
    KitArray<ActorCore*> m_Actors;
    // Slot order is creation order with freed slots reused, as the kit's material table keeps it.
    PxMaterial* m_Materials[kMaxMaterials];
    PxU32 m_MaterialCount = 0;
    // No slot below this one is free.
    PxU32 m_FirstFreeSlot = 0;
};

PhysicsImpl* s_Physics = nullptr;

void MaterialImpl::release()
{
    if (m_Released)
        return;
    m_Released = true;
    RemoveUser();
}

void MaterialImpl::RemoveUser()
{
    if (--m_References != 0)
        return;
    m_Physics.FreeMaterialSlot(*this);
    KitDelete(this);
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
    MaterialImpl* material = KitNew<MaterialImpl>("PxMaterial", *this, slot, staticFriction, dynamicFriction, restitution);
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

// ---- Shapes and actors ----

class ShapeImpl final : public PxShape
{
public:
    ShapeImpl(ActorCore& actor, PxRigidActor& owner, btCollisionShape* shape, MaterialImpl& material, const PxTransform& pose,
              PxGeometryType type, PxReal radius)
        : m_Actor(actor), m_Owner(owner), m_Shape(shape), m_Material(material), m_Pose(pose), m_Type(type), m_Radius(radius)
    {
        m_Material.AddUser();
        m_Shape->setUserPointer(this);
    }
    ~ShapeImpl() override
    {
        WorldDelete(m_Shape);
        m_Material.RemoveUser();
    }

    PxGeometryType getGeometryType() const override { return m_Type; }
    bool getSphereGeometry(PxSphereGeometry& geometry) const override
    {
        if (m_Type != PxGeometryType::eSPHERE)
            return false;
        geometry = PxSphereGeometry(m_Radius);
        return true;
    }
    PxTransform getLocalPose() const override { return m_Pose; }
    PxRigidActor& getActor() const override { return m_Owner; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const override
    {
        if (bufferSize == 0)
            return 0;
        buffer[0] = &m_Material;
        return 1;
    }
    void release() override;

    ActorCore& m_Actor;
    PxRigidActor& m_Owner;
    btCollisionShape* m_Shape;
    MaterialImpl& m_Material;
    PxTransform m_Pose;
    PxGeometryType m_Type;
    PxReal m_Radius;
};

// What static and dynamic actors share: the body of the world underneath, its shapes as children
// of one compound, and the actor frame kept apart from the centre-of-mass frame the body moves.
class ActorCore
{
public:
    ActorCore(PhysicsImpl& physics, PxRigidActor& owner, bool dynamic, const PxTransform& pose)
        : m_Physics(physics), m_Owner(owner), m_Dynamic(dynamic)
    {
        m_Empty = WorldNew<btEmptyShape>();
        m_Compound = WorldNew<btCompoundShape>(false, 0);
        btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1.0f : 0.0f, nullptr, m_Empty, btVector3(1, 1, 1));
        info.m_friction = 0.5f;
        info.m_restitution = 0.0f;
        info.m_angularDamping = 0.05f;
        info.m_linearSleepingThreshold = 0.0f;
        info.m_angularSleepingThreshold = 0.0f;
        m_Body = WorldNew<btRigidBody>(info);
        m_Body->setUserPointer(this);
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        m_Body->setWorldTransform(ToWorld(pose));
        m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    }
    ~ActorCore()
    {
        for (ShapeImpl* shape : m_Shapes)
            KitDelete(shape);
        WorldDelete(m_Body);
        WorldDelete(m_Compound);
        WorldDelete(m_Empty);
    }

    PxTransform GetGlobalPose() const
    {
        if (m_CMassIsIdentity)
            return FromWorld(m_Body->getWorldTransform());
        return FromWorld(m_Body->getWorldTransform() * ToWorld(m_CMass).inverse());
    }
    void SetGlobalPose(const PxTransform& pose)
    {
        const btTransform body = m_CMassIsIdentity ? ToWorld(pose) : ToWorld(pose) * ToWorld(m_CMass);
        m_Body->setWorldTransform(body);
        m_Body->setInterpolationWorldTransform(body);
    }
    void SetCMassLocalPose(const PxTransform& pose)
    {
        const PxTransform actorPose = GetGlobalPose();
        m_CMass = pose;
        m_CMassIsIdentity = ToWorld(pose) == btTransform::getIdentity();
        RebuildChildren();
        SetGlobalPose(actorPose);
    }

    PxShape* CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& pose);
    void ReleaseShape(ShapeImpl& shape)
    {
        m_Shapes.Remove(&shape);
        KitDelete(&shape);
        RebuildChildren();
    }
    // The compound follows the shape list; a body without shapes uses an empty shape.
    void RebuildChildren();
    void UpdateMassProperties()
    {
        if (!m_Dynamic)
            return;
        const bool kinematic = (m_Flags & eKINEMATIC) != 0;
        btVector3 inertia(m_Mass, m_Mass, m_Mass);
        if (m_Shapes.Size() != 0)
            m_Body->getCollisionShape()->calculateLocalInertia(m_Mass, inertia);
        m_Body->setMassProps(kinematic ? 0.0f : m_Mass, kinematic ? btVector3(0, 0, 0) : inertia);
        m_Body->updateInertiaTensor();
    }

    SceneImpl* m_Scene = nullptr;
    PhysicsImpl& m_Physics;
    PxRigidActor& m_Owner;
    bool m_Dynamic;
    btRigidBody* m_Body = nullptr;
    btCompoundShape* m_Compound = nullptr;
    btEmptyShape* m_Empty = nullptr;
    KitArray<ShapeImpl*> m_Shapes;
    PxTransform m_CMass;
    bool m_CMassIsIdentity = true;
    PxReal m_Mass = 1.0f;
    PxU32 m_Flags = 0;
    PxReal m_WakeCounter = 0.4f;
    PxReal m_SleepThreshold = 0.005f;
    PxReal m_MaxAngularVelocity = 7.0f;
    // Accumulated until the next step, in the modes they act by.
    btVector3 m_Force{0, 0, 0}, m_Torque{0, 0, 0}, m_Impulse{0, 0, 0}, m_TorqueImpulse{0, 0, 0};
    btVector3 m_VelocityChange{0, 0, 0}, m_AngularVelocityChange{0, 0, 0};
    bool m_HasPush = false;
    bool m_HasTarget = false;
    PxTransform m_Target;

    void ClearPushes()
    {
        m_Force = m_Torque = m_Impulse = m_TorqueImpulse = btVector3(0, 0, 0);
        m_VelocityChange = m_AngularVelocityChange = btVector3(0, 0, 0);
        m_HasPush = false;
    }
};

void ShapeImpl::release()
{
    m_Actor.ReleaseShape(*this);
}

// ---- Scene ----

class TaskManagerImpl final : public PxTaskManager
{
public:
    explicit TaskManagerImpl(PxCpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Dispatcher; }
    void submitTask(PxBaseTask& task) override { m_Dispatcher->submitTask(task); }
    PxCpuDispatcher* m_Dispatcher;
};

class StepTask final : public PxLightCpuTask
{
public:
    explicit StepTask(SceneImpl& scene) : m_Scene(scene) {}
    void run() override;
    const char* getName() const override { return "physkit.simulate"; }
    void release() override;

    SceneImpl& m_Scene;
    PxReal m_Step = 0.0f;
};

class SceneImpl final : public PxScene
{
public:
    SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc)
        : m_Physics(physics), m_Desc(desc), m_TaskManager(desc.cpuDispatcher), m_StepTask(*this)
    {
        m_Configuration = WorldNew<btDefaultCollisionConfiguration>();
        m_Dispatcher = WorldNew<btCollisionDispatcher>(m_Configuration);
        m_Broadphase = WorldNew<btDbvtBroadphase>();
        m_Solver = WorldNew<btSequentialImpulseConstraintSolver>();
        m_World = WorldNew<btDiscreteDynamicsWorld>(m_Dispatcher, m_Broadphase, m_Solver, m_Configuration);
        m_World->setGravity(ToWorld(desc.gravity));
    }
    ~SceneImpl() override
    {
        WorldDelete(m_World);
        WorldDelete(m_Solver);
        WorldDelete(m_Broadphase);
        WorldDelete(m_Dispatcher);
        WorldDelete(m_Configuration);
    }

    void release() override;
    void setGravity(const PxVec3& gravity) override
    {
        m_Desc.gravity = gravity;
        m_World->setGravity(ToWorld(gravity));
    }
    PxVec3 getGravity() const override { return m_Desc.gravity; }
    void setBounceThresholdVelocity(PxReal velocity) override { m_Desc.bounceThresholdVelocity = velocity; }
    PxReal getBounceThresholdVelocity() const override { return m_Desc.bounceThresholdVelocity; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client) override
    {
        if (client == 0)
            m_Desc.simulationEventCallback = callback;
    }
    PxSimulationEventCallback* getSimulationEventCallback(PxU32 client) const override
    {
        return client == 0 ? m_Desc.simulationEventCallback : nullptr;
    }
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    PxU32 getNbActors(PxU32 types) const override
    {
        PxU32 count = 0;
        for (PxU32 i = 0; i < m_Actors.Size(); ++i)
            if ((types & (m_Actors[i]->m_Dynamic ? eRIGID_DYNAMIC : eRIGID_STATIC)) != 0)
                ++count;
        return count;
    }
    PxTaskManager* getTaskManager() const override { return const_cast<TaskManagerImpl*>(&m_TaskManager); }
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Desc.cpuDispatcher; }
    PxU32 getFlags() const override { return m_Desc.flags; }
    PxU32 addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool) override
    {
        if (m_Desc.broadPhaseType != eMBP)
        {
            KIT_REPORT(eINVALID_OPERATION, "PxScene::addBroadPhaseRegion: only the multi-box broad phase has regions.");
            return 0xFFFFFFFF;
        }
        m_Regions.PushBack(region);
        return m_Regions.Size() - 1;
    }
    PxU32 getNbBroadPhaseRegions() const override { return m_Regions.Size(); }
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool) override;
    bool fetchResults(bool block, PxU32* errorState) override;
    const PxSceneDesc& getDescription() const override { return m_Desc; }
    PxPhysics& getPhysics() override { return m_Physics; }

    void AddCore(ActorCore& core)
    {
        m_World->addRigidBody(core.m_Body);
        core.m_Scene = this;
        m_Actors.PushBack(&core);
    }
    void RemoveCore(ActorCore& core)
    {
        m_World->removeRigidBody(core.m_Body);
        core.m_Scene = nullptr;
        m_Actors.Remove(&core);
    }
    // The body's broad-phase entry follows a changed shape or kinematic state.
    void Refile(ActorCore& core)
    {
        m_World->removeRigidBody(core.m_Body);
        m_World->addRigidBody(core.m_Body);
    }
    void RunStep(PxReal step);
    void FinishStep()
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_StepDone = true;
        m_StepFinished.notify_all();
    }

    PhysicsImpl& m_Physics;
    PxSceneDesc m_Desc;
    TaskManagerImpl m_TaskManager;
    StepTask m_StepTask;
    btDefaultCollisionConfiguration* m_Configuration = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btBroadphaseInterface* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    KitArray<ActorCore*> m_Actors;
    KitArray<PxBroadPhaseRegion> m_Regions;
    bool m_StepPending = false;
    std::mutex m_StepMutex;
    std::condition_variable m_StepFinished;
    bool m_StepDone = false;
};

void ActorCore::RebuildChildren()
{
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    const btTransform toCMass = ToWorld(m_CMass).inverse();
    for (ShapeImpl* shape : m_Shapes)
        m_Compound->addChildShape(toCMass * ToWorld(shape->m_Pose), shape->m_Shape);
    // One shape at the centre of mass needs no compound around it.
    btCollisionShape* wanted = m_Empty;
    if (m_Shapes.Size() == 1 && (toCMass * ToWorld(m_Shapes[0]->m_Pose)) == btTransform::getIdentity())
        wanted = m_Shapes[0]->m_Shape;
    else if (m_Shapes.Size() != 0)
        wanted = m_Compound;
    if (m_Body->getCollisionShape() != wanted)
        m_Body->setCollisionShape(wanted);
    UpdateMassProperties();
    if (m_Scene != nullptr)
        m_Scene->Refile(*this);
}

PxShape* ActorCore::CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the local pose is not valid.");
        return nullptr;
    }
    btCollisionShape* shape = nullptr;
    PxReal radius = 0.0f;
    if (geometry.getType() == PxGeometryType::eSPHERE)
    {
        const PxSphereGeometry& sphere = static_cast<const PxSphereGeometry&>(geometry);
        if (sphere.isValid())
        {
            radius = sphere.radius;
            shape = WorldNew<btSphereShape>(radius);
        }
    }
    else if (geometry.getType() == PxGeometryType::eBOX)
    {
        const PxBoxGeometry& box = static_cast<const PxBoxGeometry&>(geometry);
        if (box.isValid() && IsFinite(box.halfExtents))
            shape = WorldNew<btBoxShape>(ToWorld(box.halfExtents));
    }
    if (shape == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the geometry is not valid.");
        return nullptr;
    }
    ShapeImpl* created = KitNew<ShapeImpl>("PxShape", *this, m_Owner, shape,
                                           const_cast<MaterialImpl&>(static_cast<const MaterialImpl&>(material)), pose,
                                           geometry.getType(), radius);
    m_Shapes.PushBack(created);
    RebuildChildren();
    return created;
}

template<class Interface>
class RigidActorImpl : public Interface
{
public:
    RigidActorImpl(PhysicsImpl& physics, bool dynamic, const PxTransform& pose) : m_Core(physics, *this, dynamic, pose)
    {
        physics.m_Actors.PushBack(&m_Core);
    }

    PxScene* getScene() const override { return m_Core.m_Scene; }
    void release() override
    {
        if (m_Core.m_Scene != nullptr)
            m_Core.m_Scene->RemoveCore(m_Core);
        m_Core.m_Physics.m_Actors.Remove(&m_Core);
        KitDelete(this);
    }
    PxTransform getGlobalPose() const override { return m_Core.GetGlobalPose(); }
    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        if (!IsValidPose(pose))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: pose is not valid.");
            return;
        }
        m_Core.SetGlobalPose(pose);
        if (autowake)
            OnPoseSet();
    }
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose) override
    {
        return m_Core.CreateShape(geometry, material, localPose);
    }
    PxU32 getNbShapes() const override { return m_Core.m_Shapes.Size(); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const override
    {
        PxU32 written = 0;
        for (PxU32 i = startIndex; i < m_Core.m_Shapes.Size() && written < bufferSize; ++i)
            buffer[written++] = m_Core.m_Shapes[i];
        return written;
    }

    virtual void OnPoseSet() {}
    ActorCore m_Core;
};

class RigidStaticImpl final : public RigidActorImpl<PxRigidStatic>
{
public:
    RigidStaticImpl(PhysicsImpl& physics, const PxTransform& pose) : RigidActorImpl(physics, false, pose) {}
    PxConcreteType getConcreteType() const override { return PxConcreteType::eRIGID_STATIC; }
};

class RigidDynamicImpl final : public RigidActorImpl<PxRigidDynamic>
{
public:
    RigidDynamicImpl(PhysicsImpl& physics, const PxTransform& pose) : RigidActorImpl(physics, true, pose)
    {
        m_Core.UpdateMassProperties();
    }
    PxConcreteType getConcreteType() const override { return PxConcreteType::eRIGID_DYNAMIC; }
    void OnPoseSet() override
    {
        if (!IsKinematic())
            wakeUp();
    }

    void setCMassLocalPose(const PxTransform& pose) override
    {
        if (IsValidPose(pose))
            m_Core.SetCMassLocalPose(pose);
    }
    PxTransform getCMassLocalPose() const override { return m_Core.m_CMass; }
    void setMass(PxReal mass) override
    {
        if (!(mass >= 0.0f) || !std::isfinite(mass))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setMass: mass must be non-negative.");
            return;
        }
        m_Core.m_Mass = mass;
        m_Core.UpdateMassProperties();
    }
    PxReal getMass() const override { return m_Core.m_Mass; }
    PxVec3 getLinearVelocity() const override { return FromWorld(m_Core.m_Body->getLinearVelocity()); }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override
    {
        if (!IsFinite(velocity))
            return;
        m_Core.m_Body->setLinearVelocity(ToWorld(velocity));
        if (autowake && !IsKinematic())
            wakeUp();
    }
    PxVec3 getAngularVelocity() const override { return FromWorld(m_Core.m_Body->getAngularVelocity()); }
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override
    {
        if (!IsFinite(velocity))
            return;
        m_Core.m_Body->setAngularVelocity(ToWorld(velocity));
        if (autowake && !IsKinematic())
            wakeUp();
    }
    void addForce(const PxVec3& force, PxForceMode mode, bool autowake) override
    {
        if (!Pushable(force, "PxRigidBody::addForce"))
            return;
        const btVector3 v = ToWorld(force);
        switch (mode)
        {
            case eIMPULSE: m_Core.m_Impulse += v; break;
            case eVELOCITY_CHANGE: m_Core.m_VelocityChange += v; break;
            case eACCELERATION: m_Core.m_Force += v * m_Core.m_Mass; break;
            default: m_Core.m_Force += v; break;
        }
        m_Core.m_HasPush = true;
        if (autowake)
            wakeUp();
    }
    void addTorque(const PxVec3& torque, PxForceMode mode, bool autowake) override
    {
        if (!Pushable(torque, "PxRigidBody::addTorque"))
            return;
        const btVector3 v = ToWorld(torque);
        switch (mode)
        {
            case eIMPULSE: m_Core.m_TorqueImpulse += v; break;
            case eVELOCITY_CHANGE: m_Core.m_AngularVelocityChange += v; break;
            case eACCELERATION: m_Core.m_Torque += m_Core.m_Body->getInvInertiaTensorWorld().inverse() * v; break;
            default: m_Core.m_Torque += v; break;
        }
        m_Core.m_HasPush = true;
        if (autowake)
            wakeUp();
    }
    void setRigidBodyFlag(PxRigidBodyFlag flag, bool value) override
    {
        const PxU32 flags = value ? (m_Core.m_Flags | flag) : (m_Core.m_Flags & ~PxU32(flag));
        if (flags == m_Core.m_Flags)
            return;
        m_Core.m_Flags = flags;
        btRigidBody& body = *m_Core.m_Body;
        if (IsKinematic())
        {
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        }
        else
        {
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.forceActivationState(ACTIVE_TAG);
            m_Core.m_HasTarget = false;
        }
        m_Core.UpdateMassProperties();
        if (m_Core.m_Scene != nullptr)
            m_Core.m_Scene->Refile(m_Core);
        if (!IsKinematic())
            wakeUp();
    }
    PxU32 getRigidBodyFlags() const override { return m_Core.m_Flags; }

    bool isSleeping() const override { return m_Core.m_Body->getActivationState() == ISLAND_SLEEPING; }
    void wakeUp() override
    {
        if (IsKinematic())
            return;
        m_Core.m_Body->forceActivationState(ACTIVE_TAG);
        m_Core.m_Body->setDeactivationTime(0.0f);
        m_Core.m_WakeCounter = m_Core.m_Scene != nullptr ? m_Core.m_Scene->m_Desc.wakeCounterResetValue : 0.4f;
    }
    void putToSleep() override
    {
        if (IsKinematic())
            return;
        m_Core.m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Core.m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_Core.ClearPushes();
        m_Core.m_WakeCounter = 0.0f;
        m_Core.m_Body->forceActivationState(ISLAND_SLEEPING);
    }
    void setWakeCounter(PxReal seconds) override
    {
        m_Core.m_WakeCounter = seconds;
        if (seconds > 0.0f && isSleeping())
        {
            m_Core.m_Body->forceActivationState(ACTIVE_TAG);
            m_Core.m_WakeCounter = seconds;
        }
    }
    PxReal getWakeCounter() const override { return m_Core.m_WakeCounter; }
    void setSleepThreshold(PxReal threshold) override { m_Core.m_SleepThreshold = threshold; }
    PxReal getSleepThreshold() const override { return m_Core.m_SleepThreshold; }
    void setMaxAngularVelocity(PxReal velocity) override { m_Core.m_MaxAngularVelocity = velocity; }
    PxReal getMaxAngularVelocity() const override { return m_Core.m_MaxAngularVelocity; }
    void setSolverIterationCounts(PxU32, PxU32) override {}
    void setKinematicTarget(const PxTransform& destination) override
    {
        if (!IsKinematic() || m_Core.m_Scene == nullptr)
        {
            KIT_REPORT(eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: the body must be kinematic and in a scene.");
            return;
        }
        if (!IsValidPose(destination))
            return;
        m_Core.m_Target = destination;
        m_Core.m_HasTarget = true;
    }
    bool getKinematicTarget(PxTransform& target) const override
    {
        if (!m_Core.m_HasTarget)
            return false;
        target = m_Core.m_Target;
        return true;
    }

private:
    bool IsKinematic() const { return (m_Core.m_Flags & eKINEMATIC) != 0; }
    bool Pushable(const PxVec3& v, const char* operation)
    {
        if (!IsFinite(v))
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: the vector is not valid.", operation);
            return false;
        }
        if (IsKinematic() || m_Core.m_Scene == nullptr)
        {
            KIT_REPORT(eINVALID_OPERATION, "%s: the body must be dynamic and in a scene.", operation);
            return false;
        }
        return true;
    }
};

PxRigidDynamic* PhysicsImpl::createRigidDynamic(const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createRigidDynamic: pose is not valid.");
        return nullptr;
    }
    return KitNew<RigidDynamicImpl>("PxRigidDynamic", *this, pose);
}

PxRigidStatic* PhysicsImpl::createRigidStatic(const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createRigidStatic: pose is not valid.");
        return nullptr;
    }
    return KitNew<RigidStaticImpl>("PxRigidStatic", *this, pose);
}

ActorCore& CoreOf(PxActor& actor)
{
    if (actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamicImpl&>(actor).m_Core;
    return static_cast<RigidStaticImpl&>(actor).m_Core;
}

void SceneImpl::addActor(PxActor& actor)
{
    ActorCore& core = CoreOf(actor);
    if (core.m_Scene != nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::addActor: the actor is already in a scene.");
        return;
    }
    AddCore(core);
    if (core.m_Dynamic && (core.m_Flags & eKINEMATIC) == 0 && core.m_Body->getActivationState() != ISLAND_SLEEPING)
        core.m_WakeCounter = m_Desc.wakeCounterResetValue;
}

void SceneImpl::removeActor(PxActor& actor, bool)
{
    ActorCore& core = CoreOf(actor);
    if (core.m_Scene != this)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::removeActor: the actor is not in this scene.");
        return;
    }
    RemoveCore(core);
}

void SceneImpl::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats = PxSimulationStatistics();
    for (PxU32 i = 0; i < m_Actors.Size(); ++i)
    {
        const ActorCore& core = *m_Actors[i];
        if (!core.m_Dynamic)
        {
            ++stats.nbStaticBodies;
            continue;
        }
        ++stats.nbDynamicBodies;
        if (core.m_Body->getActivationState() == ISLAND_SLEEPING)
            continue;
        if ((core.m_Flags & eKINEMATIC) != 0)
            ++stats.nbActiveKinematicBodies;
        else
            ++stats.nbActiveDynamicBodies;
    }
}

void SceneImpl::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (m_StepPending)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::simulate: the last step has not been fetched; call fetchResults first.");
        return;
    }
    if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the elapsed time must be positive and finite.");
        return;
    }
    m_StepPending = true;
    m_StepDone = false;
    m_StepTask.m_Step = elapsedTime;
    m_StepTask.setContinuation(m_TaskManager, completionTask);
    m_StepTask.removeReference();
}

bool SceneImpl::fetchResults(bool block, PxU32* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!m_StepPending)
        return false;
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (!block && !m_StepDone)
            return false;
        m_StepFinished.wait(lock, [this] { return m_StepDone; });
    }
    m_StepPending = false;
    return true;
}

void SceneImpl::RunStep(PxReal step)
{
    for (ActorCore* core : m_Actors)
    {
        if (!core->m_Dynamic)
            continue;
        btRigidBody& body = *core->m_Body;
        if ((core->m_Flags & eKINEMATIC) != 0)
        {
            if (core->m_HasTarget)
            {
                // Only the current frame moves: the world derives the body's velocity over the
                // step from the frame it had before, so what the body sweeps into is pushed.
                body.setWorldTransform(ToWorld(core->m_Target) * ToWorld(core->m_CMass));
                core->m_HasTarget = false;
            }
            continue;
        }
        if (body.getActivationState() == ISLAND_SLEEPING)
            continue;
        if (!core->m_HasPush)
            continue;
        const float inverseMass = body.getInvMass();
        body.setLinearVelocity(body.getLinearVelocity() + core->m_Impulse * inverseMass + core->m_VelocityChange);
        body.setAngularVelocity(body.getAngularVelocity() + body.getInvInertiaTensorWorld() * core->m_TorqueImpulse +
                                core->m_AngularVelocityChange);
        body.applyCentralForce(core->m_Force);
        body.applyTorque(core->m_Torque);
        core->ClearPushes();
    }

    // One step of exactly this length: no substeps and no interpolated motion states.
    m_World->stepSimulation(step, 0, step);

    for (ActorCore* core : m_Actors)
    {
        if (!core->m_Dynamic || (core->m_Flags & eKINEMATIC) != 0)
            continue;
        btRigidBody& body = *core->m_Body;
        if (body.getActivationState() == ISLAND_SLEEPING)
            continue;
        btVector3 angular = body.getAngularVelocity();
        const float speed = angular.length();
        if (speed > core->m_MaxAngularVelocity && speed > 0.0f)
        {
            angular *= core->m_MaxAngularVelocity / speed;
            body.setAngularVelocity(angular);
        }
        // Kinetic energy per unit mass; below the threshold for the whole wake counter, it sleeps.
        const btVector3 linear = body.getLinearVelocity();
        const btVector3 inverseInertia = body.getInvInertiaDiagLocal();
        const btVector3 local = body.getWorldTransform().getBasis().transpose() * angular;
        float rotation = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            if (inverseInertia[axis] > 0.0f)
                rotation += local[axis] * local[axis] / inverseInertia[axis];
        const float energy = 0.5f * (linear.length2() + rotation * body.getInvMass());
        if (energy < core->m_SleepThreshold)
        {
            core->m_WakeCounter -= step;
            if (core->m_WakeCounter <= 0.0f)
            {
                core->m_WakeCounter = 0.0f;
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
                body.forceActivationState(ISLAND_SLEEPING);
            }
        }
        else
            core->m_WakeCounter = m_Desc.wakeCounterResetValue;
    }
}

void StepTask::run()
{
    m_Scene.RunStep(m_Step);
}

void StepTask::release()
{
    // The continuation goes first: a waiter that sees the step finished may start the next one.
    PxBaseTask* continuation = mCont;
    mCont = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
    m_Scene.FinishStep();
}

void SceneImpl::release()
{
    if (m_StepPending)
        fetchResults(true, nullptr);
    while (m_Actors.Size() != 0)
        RemoveCore(*m_Actors[m_Actors.Size() - 1]);
    m_Physics.m_Scenes.Remove(this);
    KitDelete(this);
}

PxScene* PhysicsImpl::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxPhysics::createScene: the scene description is not valid.");
        return nullptr;
    }
    SceneImpl* scene = KitNew<SceneImpl>("PxScene", *this, desc);
    if (scene != nullptr)
        m_Scenes.PushBack(scene);
    return scene;
}

// Friction and restitution of a new or refreshed contact point: the shapes' materials under the
// higher of their combine modes; below the bounce threshold velocity a contact does not bounce.
bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper* wrap1, int, int)
{
    const ShapeImpl* shape0 = static_cast<const ShapeImpl*>(wrap0->getCollisionShape()->getUserPointer());
    const ShapeImpl* shape1 = static_cast<const ShapeImpl*>(wrap1->getCollisionShape()->getUserPointer());
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    const MaterialImpl& a = shape0->m_Material;
    const MaterialImpl& b = shape1->m_Material;
    const PxCombineMode frictionMode = a.m_FrictionMode > b.m_FrictionMode ? a.m_FrictionMode : b.m_FrictionMode;
    const PxCombineMode restitutionMode = a.m_RestitutionMode > b.m_RestitutionMode ? a.m_RestitutionMode : b.m_RestitutionMode;
    point.m_combinedFriction = PxCombine(frictionMode, a.m_Dynamic, b.m_Dynamic);
    point.m_combinedRestitution = PxCombine(restitutionMode, a.m_Restitution, b.m_Restitution);

    const btRigidBody* body0 = btRigidBody::upcast(wrap0->getCollisionObject());
    const btRigidBody* body1 = btRigidBody::upcast(wrap1->getCollisionObject());
    const ActorCore* core = static_cast<const ActorCore*>(wrap0->getCollisionObject()->getUserPointer());
    if (body0 != nullptr && body1 != nullptr && core != nullptr && core->m_Scene != nullptr)
    {
        const btVector3 v0 = body0->getVelocityInLocalPoint(point.getPositionWorldOnA() - body0->getCenterOfMassPosition());
        const btVector3 v1 = body1->getVelocityInLocalPoint(point.getPositionWorldOnB() - body1->getCenterOfMassPosition());
        const float approach = std::fabs((v0 - v1).dot(point.m_normalWorldOnB));
        if (approach < core->m_Scene->m_Desc.bounceThresholdVelocity)
            point.m_combinedRestitution = 0.0f;
    }
    return true;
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
    gContactAddedCallback = nullptr;
    --m_Foundation.m_Children;
    s_Physics = nullptr;
    KitDelete(this);
}

// ---- Cooking and controller managers ----

class CookingImpl final : public PxCooking
{
public:
    CookingImpl(FoundationImpl& foundation, const PxCookingParams& params) : m_Foundation(foundation), m_Params(params) {}
    const PxCookingParams& getParams() const override { return m_Params; }
    void setParams(const PxCookingParams& params) override { m_Params = params; }
    void release() override
    {
        --m_Foundation.m_Children;
        KitDelete(this);
    }
    FoundationImpl& m_Foundation;
    PxCookingParams m_Params;
};

class ControllerManagerImpl final : public PxControllerManager
{
public:
    explicit ControllerManagerImpl(PxScene& scene) : m_Scene(scene) {}
    PxU32 getNbControllers() const override { return 0; }
    PxScene& getScene() const override { return m_Scene; }
    void release() override { KitDelete(this); }
    PxScene& m_Scene;
};

void FoundationImpl::release()
{
    if (m_Children != 0)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxFoundation::release: the physics or cooking object made from it still exists.");
        return;
    }
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    PxAllocatorCallback& allocator = m_Allocator;
    this->~FoundationImpl();
    allocator.deallocate(this);
    s_Foundation = nullptr;
    s_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

bool CheckVersion(PxU32 version, const char* operation)
{
    if (version == PX_PHYSICS_VERSION)
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: version mismatch: the program asks for 0x%08x, the kit is 0x%08x.", operation, version,
               PX_PHYSICS_VERSION);
    return false;
}
}

// ---- Public operations ----

bool PxSceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && wakeCounterResetValue > 0.0f &&
           bounceThresholdVelocity >= 0.0f && tolerancesScale.isValid() && IsFinite(gravity);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "PxCreateFoundation: version mismatch: the program asks for 0x%08x, the kit is 0x%08x.",
                      version, PX_PHYSICS_VERSION);
        errorCallback.reportError(eINVALID_PARAMETER, text, __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(eINVALID_OPERATION, "PxCreateFoundation: a foundation already exists.", __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(FoundationImpl), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    s_Foundation = new (memory) FoundationImpl(allocator, errorCallback);
    s_LiveObjects.fetch_add(1, std::memory_order_relaxed);
    btAlignedAllocSetCustomAligned(&WorldAllocate, &WorldFree);
    return s_Foundation;
}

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
    s_Physics = KitNew<PhysicsImpl>("PxPhysics", owner, scale);
    if (s_Physics == nullptr)
        return nullptr;
    ++owner.m_Children;
    gContactAddedCallback = &CombineContactMaterials;
    return s_Physics;
}

void PxRegisterHeightFields(PxPhysics&, int)
{
}

bool PxInitExtensions(PxPhysics&)
{
    return true;
}

void PxCloseExtensions()
{
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (!CheckVersion(version, "PxCreateCooking"))
        return nullptr;
    FoundationImpl& owner = static_cast<FoundationImpl&>(foundation);
    CookingImpl* cooking = KitNew<CookingImpl>("PxCooking", owner, params);
    if (cooking != nullptr)
        ++owner.m_Children;
    return cooking;
}

PxU32 PxBroadPhaseExt::createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 nbSubdiv, PxU32 upAxis)
{
    if (nbSubdiv == 0 || upAxis > 2 || regions == nullptr)
        return 0;
    const PxU32 axis0 = upAxis == 0 ? 1 : 0;
    const PxU32 axis1 = upAxis == 2 ? 1 : 2;
    const float* minimum = &globalBounds.minimum.x;
    const float* maximum = &globalBounds.maximum.x;
    const float size0 = (maximum[axis0] - minimum[axis0]) / float(nbSubdiv);
    const float size1 = (maximum[axis1] - minimum[axis1]) / float(nbSubdiv);
    PxU32 written = 0;
    for (PxU32 j = 0; j < nbSubdiv; ++j)
        for (PxU32 i = 0; i < nbSubdiv; ++i)
        {
            PxBounds3 region = globalBounds;
            float* low = &region.minimum.x;
            float* high = &region.maximum.x;
            low[axis0] = minimum[axis0] + size0 * float(i);
            high[axis0] = i + 1 == nbSubdiv ? maximum[axis0] : low[axis0] + size0;
            low[axis1] = minimum[axis1] + size1 * float(j);
            high[axis1] = j + 1 == nbSubdiv ? maximum[axis1] : low[axis1] + size1;
            regions[written++] = region;
        }
    return written;
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    mTm = &tm;
    mRefCount.store(1, std::memory_order_relaxed);
    mCont = continuation;
    if (continuation != nullptr)
        continuation->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && mTm != nullptr)
        mTm->submitTask(*this);
}

PxI32 PxLightCpuTask::getReference() const
{
    return mRefCount.load(std::memory_order_acquire);
}

void PxLightCpuTask::release()
{
    PxBaseTask* continuation = mCont;
    mCont = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
}

PxReal PxCombine(PxCombineMode mode, PxReal a, PxReal b)
{
    switch (mode)
    {
        case eMIN: return a < b ? a : b;
        case eMULTIPLY: return a * b;
        case eMAX: return a > b ? a : b;
        default: return 0.5f * (a + b);
    }
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return KitNew<ControllerManagerImpl>("PxControllerManager", scene);
}

PxU32 PxGetLiveObjectCount()
{
    return s_LiveObjects.load(std::memory_order_relaxed);
}
}
