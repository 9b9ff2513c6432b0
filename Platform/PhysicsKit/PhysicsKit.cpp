#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/KitGeometry.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/KitSceneCheck.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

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
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    void Clear() { m_Size = 0; }
    // Keeps the first count values.
    void Truncate(PxU32 count)
    {
        if (count < m_Size)
            m_Size = count;
    }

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

bool SamePose(const PxTransform& a, const PxTransform& b)
{
    return a.p.x == b.p.x && a.p.y == b.p.y && a.p.z == b.p.z && a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z &&
           a.q.w == b.q.w;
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
    PxU32 m_ShapeCount = 0;
    PxU32 m_ConvexMeshCount = 0;
    PxU32 m_TriangleMeshCount = 0;
    PxU32 m_HeightFieldCount = 0;
    // Shapes are numbered in creation order; a number is never reused, so pair keys stay unique.
    PxU32 m_NextShapeSerial = 1;
    // The configuration of the last scene released, for the next one; at most one is kept.
    btDefaultCollisionConfiguration* m_SpareConfiguration = nullptr;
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

// ---- Meshes ----

constexpr PxU32 kConvexMagic = 0x4D434B5A;   // "ZKCM"
constexpr PxU32 kTriangleMagic = 0x4D544B5A; // "ZKTM"
constexpr PxU32 kCookedVersion = 1;
constexpr PxU32 kMaxCookedCount = 1u << 26;

// A reference-counted mesh object: the program's reference plus one per shape.
template<class Interface>
class MeshBase : public Interface
{
public:
    void release() override
    {
        if (m_Released)
            return;
        m_Released = true;
        RemoveUser();
    }
    PxU32 getReferenceCount() const override { return m_References; }
    void AddUser() { ++m_References; }
    void RemoveUser();

    KitArray<PxVec3> m_Vertices;
    PxU32 m_References = 1;
    bool m_Released = false;
};

class ConvexMeshImpl final : public MeshBase<PxConvexMesh>
{
public:
    PxU32 getNbVertices() const override { return m_Vertices.Size(); }
    const PxVec3* getVertices() const override { return m_Vertices.begin(); }
    PxU32 getNbPolygons() const override { return m_Planes.Size(); }
    // Outward normal and distance of each face: normal . x = distance on it.
    struct Plane
    {
        PxVec3 normal;
        PxReal distance;
    };
    KitArray<Plane> m_Planes;
};

class TriangleMeshImpl final : public MeshBase<PxTriangleMesh>
{
public:
    ~TriangleMeshImpl()
    {
        WorldDelete(m_Shape);
        WorldDelete(m_Array);
    }
    PxU32 getNbVertices() const override { return m_Vertices.Size(); }
    const PxVec3* getVertices() const override { return m_Vertices.begin(); }
    PxU32 getNbTriangles() const override { return m_Remap.Size(); }
    const PxU32* getTriangles() const override { return m_Indices.begin(); }
    const PxU32* getTrianglesRemap() const override { return m_Remap.begin(); }
    // The world's tree over the triangles, built once the arrays are filled.
    bool Build()
    {
        btIndexedMesh part;
        part.m_numTriangles = int(m_Remap.Size());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Indices.begin());
        part.m_triangleIndexStride = 3 * sizeof(PxU32);
        part.m_numVertices = int(m_Vertices.Size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.begin());
        part.m_vertexStride = sizeof(PxVec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Array = WorldNew<btTriangleIndexVertexArray>();
        m_Array->addIndexedMesh(part, PHY_INTEGER);
        m_Shape = WorldNew<btBvhTriangleMeshShape>(m_Array, true, true);
        return m_Shape != nullptr;
    }
    btVector3 Vertex(PxU32 triangle, int corner) const { return ToWorld(m_Vertices[m_Indices[3 * triangle + PxU32(corner)]]); }

    KitArray<PxU32> m_Indices;
    KitArray<PxU32> m_Remap;
    btTriangleIndexVertexArray* m_Array = nullptr;
    btBvhTriangleMeshShape* m_Shape = nullptr;
};

template<class Interface>
void MeshBase<Interface>::RemoveUser()
{
    if (--m_References != 0)
        return;
    if (s_Physics != nullptr)
    {
        if constexpr (std::is_same<Interface, PxConvexMesh>::value)
            --s_Physics->m_ConvexMeshCount;
        else
            --s_Physics->m_TriangleMeshCount;
    }
    if constexpr (std::is_same<Interface, PxConvexMesh>::value)
        KitDelete(static_cast<ConvexMeshImpl*>(this));
    else
        KitDelete(static_cast<TriangleMeshImpl*>(this));
}

void AddMeshUser(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        static_cast<ConvexMeshImpl*>(geometry.convexMesh().convexMesh)->AddUser();
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        static_cast<TriangleMeshImpl*>(geometry.triangleMesh().triangleMesh)->AddUser();
}

void RemoveMeshUser(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        static_cast<ConvexMeshImpl*>(geometry.convexMesh().convexMesh)->RemoveUser();
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        static_cast<TriangleMeshImpl*>(geometry.triangleMesh().triangleMesh)->RemoveUser();
}

// The matrix of a mesh scale: v' = R^T S R v.
btMatrix3x3 ScaleMatrix(const PxMeshScale& scale)
{
    const btMatrix3x3 rotation(btQuaternion(scale.rotation.x, scale.rotation.y, scale.rotation.z, scale.rotation.w));
    const btMatrix3x3 axes = btMatrix3x3::getIdentity().scaled(ToWorld(scale.scale));
    return rotation.transpose() * axes * rotation;
}

bool IsUsableScale(const PxMeshScale& scale)
{
    return IsFinite(scale.scale) && scale.scale.x != 0.0f && scale.scale.y != 0.0f && scale.scale.z != 0.0f &&
           std::isfinite(scale.rotation.x) && std::isfinite(scale.rotation.y) && std::isfinite(scale.rotation.z) &&
           std::isfinite(scale.rotation.w);
}

// A convex mesh's hull under a shape's scale, with the scaled face planes for exact ray tests.
class HullShape final : public btConvexHullShape
{
public:
    HullShape(const ConvexMeshImpl& mesh, const PxMeshScale& scale)
    {
        const btMatrix3x3 matrix = ScaleMatrix(scale);
        const btMatrix3x3 normals = matrix.inverse().transpose();
        for (const PxVec3& v : mesh.m_Vertices)
            addPoint(matrix * ToWorld(v), false);
        recalcLocalAabb();
        setMargin(0.0f);
        for (const ConvexMeshImpl::Plane& plane : mesh.m_Planes)
        {
            const btVector3 n = normals * ToWorld(plane.normal);
            const btScalar length = n.length();
            m_Planes.push_back(btVector4(n.x() / length, n.y() / length, n.z() / length, plane.distance / length));
        }
    }
    btAlignedObjectArray<btVector4> m_Planes;
};

// The exact ray test of a hull by its planes.
bool RayHull(const HullShape& hull, const btVector3& origin, const btVector3& direction, btScalar length, geometry::RayHit& hit)
{
    btScalar enter = 0, exit = length;
    bool inside = true;
    btVector3 normal(0, 0, 0);
    for (int i = 0; i < hull.m_Planes.size(); ++i)
    {
        const btVector4& plane = hull.m_Planes[i];
        const btVector3 n(plane.x(), plane.y(), plane.z());
        const btScalar outside = n.dot(origin) - plane.w();
        const btScalar along = n.dot(direction);
        if (outside > 0)
            inside = false;
        if (along == 0)
        {
            if (outside > 0)
                return false;
            continue;
        }
        const btScalar t = -outside / along;
        if (along < 0)
        {
            if (t > enter)
            {
                enter = t;
                normal = n;
            }
        }
        else if (t < exit)
            exit = t;
        if (enter > exit)
            return false;
    }
    if (inside)
    {
        hit.distance = 0;
        hit.normal = -direction;
        return true;
    }
    if (normal.isZero())
        return false;
    hit.distance = enter;
    hit.normal = normal;
    return true;
}

// The nearest triangle a ray segment meets, in the mesh's own frame.
class NearestTriangle final : public btTriangleRaycastCallback
{
public:
    NearestTriangle(const btVector3& from, const btVector3& to, bool bothSides)
        : btTriangleRaycastCallback(from, to, bothSides ? 0u : unsigned(kF_FilterBackfaces))
    {
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangleIndex) override
    {
        if (fraction < m_Fraction)
        {
            m_Fraction = fraction;
            m_Normal = normal;
            m_Triangle = triangleIndex;
        }
        return fraction;
    }
    btScalar m_Fraction = 2;
    btVector3 m_Normal{0, 0, 0};
    int m_Triangle = -1;
};

bool RayTriangleMesh(const PxTriangleMeshGeometry& geometry, const btVector3& origin, const btVector3& direction, btScalar length,
                     bool bothSides, geometry::RayHit& hit, PxRaycastHit& record)
{
    const TriangleMeshImpl& mesh = *static_cast<const TriangleMeshImpl*>(geometry.triangleMesh);
    const btVector3 scale = ToWorld(geometry.scale.scale);
    const btVector3 from = origin / scale, to = (origin + direction * length) / scale;
    NearestTriangle nearest(from, to, bothSides);
    mesh.m_Shape->performRaycast(&nearest, from, to);
    if (nearest.m_Triangle < 0 || nearest.m_Fraction > 1)
        return false;
    hit.distance = nearest.m_Fraction * length;
    hit.normal = (nearest.m_Normal / scale).normalized();
    const PxU32 triangle = PxU32(nearest.m_Triangle);
    btScalar u = 0, v = 0;
    geometry::Barycentric(from.lerp(to, nearest.m_Fraction), mesh.Vertex(triangle, 0), mesh.Vertex(triangle, 1), mesh.Vertex(triangle, 2), u, v);
    record.faceIndex = triangle;
    record.u = u;
    record.v = v;
    record.flags |= PxHitFlag::eUV;
    return true;
}

// Whether any triangle of a mesh shape overlaps the query, both in the shape's frame.
class TriangleOverlap final : public btTriangleCallback
{
public:
    TriangleOverlap(const PxGeometryHolder& query, const btTransform& queryInShape) : m_Query(query), m_Frame(queryInShape) {}
    void processTriangle(btVector3* triangle, int, int) override
    {
        if (m_Found)
            return;
        if (m_Query.getType() == PxGeometryType::eSPHERE)
        {
            const btVector3 centre = m_Frame.getOrigin();
            const btScalar radius = m_Query.sphere().radius;
            m_Found = (geometry::ClosestPointOnTriangle(centre, triangle[0], triangle[1], triangle[2]) - centre).length2() <= radius * radius;
            return;
        }
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        shape.setMargin(0.0f);
        btBoxShape box(ToWorld(m_Query.box().halfExtents));
        box.setMargin(0.0f);
        btGjkEpaSolver2::sResults results;
        m_Found = !btGjkEpaSolver2::Distance(&shape, btTransform::getIdentity(), &box, m_Frame, btVector3(1, 0, 0), results) ||
                  results.distance <= 0;
    }
    const PxGeometryHolder& m_Query;
    btTransform m_Frame;
    bool m_Found = false;
};

// ---- Cooked forms ----

// Writes the values to the stream; false when it took fewer bytes.
class CookedWriter
{
public:
    explicit CookedWriter(PxOutputStream& stream) : m_Stream(stream) {}
    void Write(const void* data, PxU32 size)
    {
        if (m_Good && size != 0)
            m_Good = m_Stream.write(data, size) == size;
    }
    void Word(PxU32 value) { Write(&value, sizeof(value)); }
    bool Good() const { return m_Good; }

private:
    PxOutputStream& m_Stream;
    bool m_Good = true;
};

// Reads a whole cooked form off a stream and hands out its parts; every read is checked against
// the length.
class CookedReader
{
public:
    explicit CookedReader(PxInputStream& stream)
    {
        uint8_t chunk[4096];
        for (;;)
        {
            const PxU32 got = stream.read(chunk, sizeof(chunk));
            for (PxU32 i = 0; i < got; ++i)
                if (!m_Bytes.PushBack(chunk[i]))
                    return;
            if (got < sizeof(chunk))
                break;
        }
    }
    bool Word(PxU32& value) { return Read(&value, sizeof(value)); }
    bool Read(void* data, size_t size)
    {
        if (size > size_t(m_Bytes.Size() - m_Position))
            return false;
        if (size != 0)
            std::memcpy(data, m_Bytes.begin() + m_Position, size);
        m_Position += PxU32(size);
        return true;
    }
    // Whether count values of the size are left.
    bool Holds(PxU32 count, size_t size) const { return uint64_t(count) * size <= uint64_t(m_Bytes.Size() - m_Position); }
    bool AtEnd() const { return m_Position == m_Bytes.Size(); }

private:
    KitArray<uint8_t> m_Bytes;
    PxU32 m_Position = 0;
};

template<class T>
bool ReadArray(CookedReader& reader, KitArray<T>& array, PxU32 count)
{
    if (!reader.Holds(count, sizeof(T)))
        return false;
    for (PxU32 i = 0; i < count; ++i)
    {
        T value;
        if (!reader.Read(&value, sizeof(T)) || !array.PushBack(value))
            return false;
    }
    return true;
}

PxVec3 PointAt(const PxBoundedData& points, PxU32 i)
{
    PxVec3 p;
    std::memcpy(&p, static_cast<const uint8_t*>(points.data) + size_t(i) * points.stride, sizeof(p));
    return p;
}

PxU32 IndexAt(const PxTriangleMeshDesc& desc, PxU32 triangle, int corner)
{
    const uint8_t* row = static_cast<const uint8_t*>(desc.triangles.data) + size_t(triangle) * desc.triangles.stride;
    if ((desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0)
    {
        uint16_t index;
        std::memcpy(&index, row + corner * 2, sizeof(index));
        return index;
    }
    PxU32 index;
    std::memcpy(&index, row + corner * 4, sizeof(index));
    return index;
}

// The hull of the description's points: its vertices and face planes.
bool ComputeHull(const PxConvexMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<ConvexMeshImpl::Plane>& planes)
{
    btAlignedObjectArray<btVector3> points;
    for (PxU32 i = 0; i < desc.points.count; ++i)
    {
        const PxVec3 p = PointAt(desc.points, i);
        if (!IsFinite(p))
            return false;
        points.push_back(ToWorld(p));
    }
    btConvexHullComputer hull;
    hull.compute(&points[0].x(), int(sizeof(btVector3)), points.size(), 0, 0);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4 || PxU32(hull.vertices.size()) > desc.vertexLimit)
        return false;
    for (int i = 0; i < hull.vertices.size(); ++i)
        if (!vertices.PushBack(FromWorld(hull.vertices[i])))
            return false;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* second = first->getNextEdgeOfFace();
        const btVector3 a = hull.vertices[first->getSourceVertex()];
        const btVector3 b = hull.vertices[second->getSourceVertex()];
        const btVector3 c = hull.vertices[second->getTargetVertex()];
        btVector3 n = (b - a).cross(c - a);
        if (n.length2() == 0)
            continue;
        n.normalize();
        if (!planes.PushBack(ConvexMeshImpl::Plane{FromWorld(n), n.dot(a)}))
            return false;
    }
    return planes.Size() >= 4;
}

bool WriteConvex(CookedWriter& writer, const KitArray<PxVec3>& vertices, const KitArray<ConvexMeshImpl::Plane>& planes)
{
    writer.Word(kConvexMagic);
    writer.Word(kCookedVersion);
    writer.Word(vertices.Size());
    writer.Word(planes.Size());
    writer.Write(vertices.begin(), vertices.Size() * PxU32(sizeof(PxVec3)));
    writer.Write(planes.begin(), planes.Size() * PxU32(sizeof(ConvexMeshImpl::Plane)));
    return writer.Good();
}

// The description's triangles without degenerate ones (repeated corners or no area), their
// winding reversed under eFLIPNORMALS, and the source index of each kept one.
bool CleanTriangles(const PxTriangleMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<PxU32>& indices, KitArray<PxU32>& remap)
{
    for (PxU32 i = 0; i < desc.points.count; ++i)
    {
        const PxVec3 p = PointAt(desc.points, i);
        if (!IsFinite(p) || !vertices.PushBack(p))
            return false;
    }
    const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        PxU32 corner[3] = {IndexAt(desc, t, 0), IndexAt(desc, t, 1), IndexAt(desc, t, 2)};
        for (PxU32 index : corner)
            if (index >= desc.points.count)
                return false;
        if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
            continue;
        const btVector3 a = ToWorld(vertices[corner[0]]), b = ToWorld(vertices[corner[1]]), c = ToWorld(vertices[corner[2]]);
        if ((b - a).cross(c - a).length2() == 0)
            continue;
        if (flip)
            std::swap(corner[1], corner[2]);
        if (!indices.PushBack(corner[0]) || !indices.PushBack(corner[1]) || !indices.PushBack(corner[2]) || !remap.PushBack(t))
            return false;
    }
    return remap.Size() != 0;
}

bool WriteTriangles(CookedWriter& writer, const KitArray<PxVec3>& vertices, const KitArray<PxU32>& indices, const KitArray<PxU32>& remap)
{
    writer.Word(kTriangleMagic);
    writer.Word(kCookedVersion);
    writer.Word(vertices.Size());
    writer.Word(remap.Size());
    writer.Write(vertices.begin(), vertices.Size() * PxU32(sizeof(PxVec3)));
    writer.Write(indices.begin(), indices.Size() * PxU32(sizeof(PxU32)));
    writer.Write(remap.begin(), remap.Size() * PxU32(sizeof(PxU32)));
    return writer.Good();
}

// A memory stream for the cooked form handed over without a caller's stream.
class KitBufferStream final : public PxOutputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            if (!m_Bytes.PushBack(static_cast<const uint8_t*>(src)[i]))
                return i;
        return count;
    }
    KitArray<uint8_t> m_Bytes;
};

ConvexMeshImpl* ReadConvex(CookedReader& reader)
{
    PxU32 magic = 0, version = 0, vertexCount = 0, planeCount = 0;
    if (!reader.Word(magic) || magic != kConvexMagic || !reader.Word(version) || version != kCookedVersion || !reader.Word(vertexCount) ||
        !reader.Word(planeCount) || vertexCount < 4 || planeCount < 4 || vertexCount > kMaxCookedCount || planeCount > kMaxCookedCount)
        return nullptr;
    if (!reader.Holds(vertexCount, sizeof(PxVec3)))
        return nullptr;
    ConvexMeshImpl* mesh = KitNew<ConvexMeshImpl>("PxConvexMesh");
    if (mesh == nullptr)
        return nullptr;
    bool good = ReadArray(reader, mesh->m_Vertices, vertexCount) && ReadArray(reader, mesh->m_Planes, planeCount) && reader.AtEnd();
    for (PxU32 i = 0; good && i < vertexCount; ++i)
        good = IsFinite(mesh->m_Vertices[i]);
    for (PxU32 i = 0; good && i < planeCount; ++i)
        good = IsFinite(mesh->m_Planes[i].normal) && std::isfinite(mesh->m_Planes[i].distance);
    if (!good)
    {
        KitDelete(mesh);
        return nullptr;
    }
    return mesh;
}

TriangleMeshImpl* ReadTriangles(CookedReader& reader)
{
    PxU32 magic = 0, version = 0, vertexCount = 0, triangleCount = 0;
    if (!reader.Word(magic) || magic != kTriangleMagic || !reader.Word(version) || version != kCookedVersion ||
        !reader.Word(vertexCount) || !reader.Word(triangleCount) || vertexCount < 3 || triangleCount < 1 || vertexCount > kMaxCookedCount ||
        triangleCount > kMaxCookedCount)
        return nullptr;
    if (!reader.Holds(vertexCount, sizeof(PxVec3)))
        return nullptr;
    TriangleMeshImpl* mesh = KitNew<TriangleMeshImpl>("PxTriangleMesh");
    if (mesh == nullptr)
        return nullptr;
    bool good = ReadArray(reader, mesh->m_Vertices, vertexCount) && reader.Holds(triangleCount, 4 * sizeof(PxU32)) &&
                ReadArray(reader, mesh->m_Indices, 3 * triangleCount) && ReadArray(reader, mesh->m_Remap, triangleCount) && reader.AtEnd();
    for (PxU32 i = 0; good && i < vertexCount; ++i)
        good = IsFinite(mesh->m_Vertices[i]);
    for (PxU32 i = 0; good && i < 3 * triangleCount; ++i)
        good = mesh->m_Indices[i] < vertexCount;
    if (!good || !mesh->Build())
    {
        KitDelete(mesh);
        return nullptr;
    }
    return mesh;
}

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

PxConvexMesh* PhysicsImpl::createConvexMesh(PxInputStream& stream)
{
    return LoadCookedMesh(stream, &ReadConvex, m_ConvexMeshCount, "createConvexMesh", "convex");
}

PxTriangleMesh* PhysicsImpl::createTriangleMesh(PxInputStream& stream)
{
    return LoadCookedMesh(stream, &ReadTriangles, m_TriangleMeshCount, "createTriangleMesh", "triangle");
}

// ---- Height fields ----

constexpr PxU32 kHeightFieldMagic = 0x46484B5A; // "ZKHF"
constexpr PxU32 kHeightFieldVersion = 1;
constexpr PxU32 kMaxHeightFieldSamples = 1u << 26;

class HeightFieldImpl final : public PxHeightField
{
public:
    void release() override
    {
        if (s_Physics != nullptr)
            --s_Physics->m_HeightFieldCount;
        KitDelete(this);
    }
    PxU32 getReferenceCount() const override { return 1; }
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxReal getHeight(PxU32 row, PxU32 column) const override
    {
        return row < m_Rows && column < m_Columns ? PxReal(m_Heights[row * m_Columns + column]) : 0.0f;
    }

    PxU32 m_Rows = 0;
    PxU32 m_Columns = 0;
    KitArray<int16_t> m_Heights;
};

HeightFieldImpl* ReadHeightField(CookedReader& reader)
{
    PxU32 magic = 0, version = 0, rows = 0, columns = 0;
    if (!reader.Word(magic) || magic != kHeightFieldMagic || !reader.Word(version) || version != kHeightFieldVersion ||
        !reader.Word(rows) || !reader.Word(columns) || rows < 2 || columns < 2 || uint64_t(rows) * columns > kMaxHeightFieldSamples)
        return nullptr;
    const PxU32 samples = rows * columns;
    if (!reader.Holds(samples, sizeof(int16_t)))
        return nullptr;
    HeightFieldImpl* field = KitNew<HeightFieldImpl>("PxHeightField");
    if (field == nullptr)
        return nullptr;
    field->m_Rows = rows;
    field->m_Columns = columns;
    if (!ReadArray(reader, field->m_Heights, samples) || !reader.AtEnd())
    {
        KitDelete(field);
        return nullptr;
    }
    return field;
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

// Reads the bytes it is given.
class BytesInput final : public PxInputStream
{
public:
    BytesInput(const void* data, PxU32 length) : m_Data(static_cast<const uint8_t*>(data)), m_Length(length) {}
    PxU32 read(void* dest, PxU32 count) override
    {
        const PxU32 copied = count < m_Length - m_Position ? count : m_Length - m_Position;
        std::memcpy(dest, m_Data + m_Position, copied);
        m_Position += copied;
        return copied;
    }

private:
    const uint8_t* m_Data;
    PxU32 m_Length;
    PxU32 m_Position = 0;
};

class InsertionImpl final : public PxPhysicsInsertionCallback
{
public:
    PxTriangleMesh* insertTriangleMesh(const void* cookedData, PxU32 length) override
    {
        if (s_Physics == nullptr)
            return nullptr;
        BytesInput input(cookedData, length);
        return s_Physics->createTriangleMesh(input);
    }
};

InsertionImpl s_Insertion;

PxPhysicsInsertionCallback& PhysicsImpl::getPhysicsInsertionCallback()
{
    return s_Insertion;
}

// ---- Shapes and actors ----

// The world shape of a kit geometry; null when the geometry is not valid or not supported.
btCollisionShape* MakeWorldShape(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const PxSphereGeometry& sphere = static_cast<const PxSphereGeometry&>(geometry);
            return sphere.isValid() ? WorldNew<btSphereShape>(sphere.radius) : nullptr;
        }
        case PxGeometryType::eBOX:
        {
            const PxBoxGeometry& box = static_cast<const PxBoxGeometry&>(geometry);
            if (!box.isValid() || !IsFinite(box.halfExtents))
                return nullptr;
            btBoxShape* shape = WorldNew<btBoxShape>(ToWorld(box.halfExtents));
            // The world's box keeps a margin inside its extents; the kit's box is exact.
            shape->setMargin(0.0f);
            return shape;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            return capsule.isValid() ? WorldNew<btCapsuleShapeX>(capsule.radius, 2.0f * capsule.halfHeight) : nullptr;
        }
        case PxGeometryType::eCONVEXMESH:
        {
            const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
            return convex.isValid() ? WorldNew<HullShape>(*static_cast<const ConvexMeshImpl*>(convex.convexMesh), convex.scale) : nullptr;
        }
        case PxGeometryType::eTRIANGLEMESH:
        {
            const PxTriangleMeshGeometry& triangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
            if (!triangles.isValid())
                return nullptr;
            return WorldNew<btScaledBvhTriangleMeshShape>(static_cast<const TriangleMeshImpl*>(triangles.triangleMesh)->m_Shape,
                                                          ToWorld(triangles.scale.scale));
        }
        default: return nullptr;
    }
}

class ShapeImpl final : public PxShape
{
public:
    ShapeImpl(ActorCore& actor, PxRigidActor& owner, btCollisionShape* shape, MaterialImpl* material, const PxTransform& pose,
              const PxGeometry& geometry, PxU32 flags, PxU32 serial)
        : m_Actor(&actor), m_Owner(owner), m_Shape(shape), m_Material(material), m_Pose(pose), m_Geometry(geometry), m_Flags(flags),
          m_Serial(serial)
    {
        m_Material->AddUser();
        AddMeshUser(m_Geometry);
        m_Shape->setUserPointer(this);
    }
    ~ShapeImpl() override
    {
        // The world's shape reads the mesh: it goes first.
        WorldDelete(m_Shape);
        RemoveMeshUser(m_Geometry);
        m_Material->RemoveUser();
    }

    PxGeometryType getGeometryType() const override { return m_Geometry.getType(); }
    PxGeometryHolder getGeometry() const override { return m_Geometry; }
    bool getSphereGeometry(PxSphereGeometry& geometry) const override
    {
        if (m_Geometry.getType() != PxGeometryType::eSPHERE)
            return false;
        geometry = m_Geometry.sphere();
        return true;
    }
    bool getBoxGeometry(PxBoxGeometry& geometry) const override
    {
        if (m_Geometry.getType() != PxGeometryType::eBOX)
            return false;
        geometry = m_Geometry.box();
        return true;
    }
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const override
    {
        if (m_Geometry.getType() != PxGeometryType::eCAPSULE)
            return false;
        geometry = m_Geometry.capsule();
        return true;
    }
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const override
    {
        if (m_Geometry.getType() != PxGeometryType::eCONVEXMESH)
            return false;
        geometry = m_Geometry.convexMesh();
        return true;
    }
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const override
    {
        if (m_Geometry.getType() != PxGeometryType::eTRIANGLEMESH)
            return false;
        geometry = m_Geometry.triangleMesh();
        return true;
    }
    void setGeometry(const PxGeometry& geometry) override;
    PxTransform getLocalPose() const override { return m_Pose; }
    void setLocalPose(const PxTransform& pose) override;
    PxRigidActor& getActor() const override { return m_Owner; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const override
    {
        if (bufferSize == 0)
            return 0;
        buffer[0] = m_Material;
        return 1;
    }
    void setMaterials(PxMaterial* const* materials, PxU32 count) override
    {
        if (count == 0 || materials == nullptr || materials[0] == nullptr)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxShape::setMaterials: at least one material is needed.");
            return;
        }
        MaterialImpl* material = static_cast<MaterialImpl*>(materials[0]);
        material->AddUser();
        m_Material->RemoveUser();
        m_Material = material;
    }
    PxU32 getFlags() const override { return m_Flags; }
    void setFlags(PxU32 flags) override
    {
        if ((flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) != 0)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxShape::setFlags: a shape cannot be a simulation shape and a trigger shape at once.");
            return;
        }
        if (flags != m_Flags)
            ++m_FilterVersion;
        m_Flags = flags;
    }
    void setSimulationFilterData(const PxFilterData& data) override
    {
        m_SimulationFilter = data;
        ++m_FilterVersion;
    }
    PxFilterData getSimulationFilterData() const override { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setRestOffset(PxReal offset) override
    {
        if (std::isfinite(offset) && offset < m_ContactOffset)
            m_RestOffset = offset;
        else
            KIT_REPORT(eINVALID_PARAMETER, "PxShape::setRestOffset: the rest offset must be below the contact offset.");
    }
    PxReal getRestOffset() const override { return m_RestOffset; }
    void setContactOffset(PxReal offset) override
    {
        if (std::isfinite(offset) && offset >= 0.0f && offset > m_RestOffset)
            m_ContactOffset = offset;
        else
            KIT_REPORT(eINVALID_PARAMETER, "PxShape::setContactOffset: the contact offset must be non-negative and above the rest offset.");
    }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void release() override;

    // Null once the shape was detached: it is then only waiting for its last reference.
    ActorCore* m_Actor;
    PxRigidActor& m_Owner;
    btCollisionShape* m_Shape;
    MaterialImpl* m_Material;
    PxTransform m_Pose;
    PxGeometryHolder m_Geometry;
    PxU32 m_Flags;
    PxU32 m_Serial;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
    // Bumped whenever what the filter shader reads changes.
    PxU32 m_FilterVersion = 1;
    PxReal m_RestOffset = 0.0f;
    PxReal m_ContactOffset = 0.02f;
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
        // Damping is the kit's own, applied before each step.
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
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
        m_Physics.m_ShapeCount -= m_Shapes.Size();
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
        // A turned body's world-space inertia follows its new orientation before the next solve.
        const bool turned = m_Dynamic && !(m_Body->getWorldTransform().getBasis() == body.getBasis());
        m_Body->setWorldTransform(body);
        m_Body->setInterpolationWorldTransform(body);
        if (turned)
            m_Body->updateInertiaTensor();
        MarkBoundsDirty();
    }
    void SetGlobalPosition(const PxVec3& position)
    {
        if (!m_CMassIsIdentity)
        {
            PxTransform pose = GetGlobalPose();
            pose.p = position;
            SetGlobalPose(pose);
            return;
        }
        // The orientation stays, so the world-space inertia does too.
        btTransform body = m_Body->getWorldTransform();
        body.setOrigin(ToWorld(position));
        m_Body->setWorldTransform(body);
        m_Body->setInterpolationWorldTransform(body);
        MarkBoundsDirty();
    }
    // Queries find bodies by their broad-phase boxes: a moved body's box is brought up to date by
    // the next query or step, not at every pose change.
    void MarkBoundsDirty();
    bool m_BoundsDirty = false;
    void SetCMassLocalPose(const PxTransform& pose)
    {
        const PxTransform actorPose = GetGlobalPose();
        m_CMass = pose;
        m_CMassIsIdentity = ToWorld(pose) == btTransform::getIdentity();
        RebuildChildren();
        SetGlobalPose(actorPose);
    }

    PxShape* CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& pose, PxU32 flags);
    // Ends the shape's pairs (reports and wake-ups through the scene) and frees it.
    void ReleaseShape(ShapeImpl& shape, bool wakeOnLostTouch);
    // The shape of a contact point: the child index of a compound, else the only shape.
    ShapeImpl* ShapeAt(int index) const
    {
        if (m_Body->getCollisionShape() == m_Compound)
            return index >= 0 && PxU32(index) < m_Shapes.Size() ? m_Shapes[PxU32(index)] : nullptr;
        return m_Shapes.Size() != 0 ? m_Shapes[0] : nullptr;
    }
    // The compound follows the shape list; a body without shapes uses an empty shape.
    void RebuildChildren();
    // The mass and the mass-space tensor as set; the shapes do not change them.
    void UpdateMassProperties()
    {
        if (!m_Dynamic)
            return;
        const bool kinematic = (m_Flags & eKINEMATIC) != 0;
        m_Body->setMassProps(kinematic ? 0.0f : m_Mass, kinematic ? btVector3(0, 0, 0) : ToWorld(m_Inertia));
        m_Body->updateInertiaTensor();
    }
    void ApplyGravityFlag()
    {
        if (!m_Dynamic)
            return;
        if ((m_ActorFlags & eDISABLE_GRAVITY) != 0)
        {
            m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            m_Body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            if (m_World != nullptr)
                m_Body->setGravity(m_World->getGravity());
        }
    }
    void ApplyContinuousDetection()
    {
        if ((m_Flags & eENABLE_BODY_CCD) == 0 || m_Shapes.Size() == 0)
        {
            m_Body->setCcdMotionThreshold(0.0f);
            m_Body->setCcdSweptSphereRadius(0.0f);
            return;
        }
        btVector3 center;
        btScalar radius = 0.0f;
        m_Body->getCollisionShape()->getBoundingSphere(center, radius);
        m_Body->setCcdMotionThreshold(radius * 0.5f);
        m_Body->setCcdSweptSphereRadius(radius * 0.5f);
    }

    SceneImpl* m_Scene = nullptr;
    // The scene's world while the actor is in it.
    btDiscreteDynamicsWorld* m_World = nullptr;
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
    PxVec3 m_Inertia{1.0f, 1.0f, 1.0f};
    PxReal m_LinearDamping = 0.0f;
    PxReal m_AngularDamping = 0.05f;
    PxReal m_MaxDepenetrationVelocity = 1e32f;
    PxU32 m_PositionIterations = 4;
    PxU32 m_VelocityIterations = 1;
    PxU32 m_ActorFlags = 0;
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
    if (m_Actor != nullptr)
        m_Actor->ReleaseShape(*this, true);
}

void ShapeImpl::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != m_Geometry.getType())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry type of a shape cannot change.");
        return;
    }
    btCollisionShape* shape = MakeWorldShape(geometry);
    if (shape == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry is not valid.");
        return;
    }
    btCollisionShape* old = m_Shape;
    const PxGeometryHolder oldGeometry = m_Geometry;
    m_Shape = shape;
    m_Shape->setUserPointer(this);
    m_Geometry.storeAny(geometry);
    AddMeshUser(m_Geometry);
    m_Actor->RebuildChildren();
    WorldDelete(old);
    RemoveMeshUser(oldGeometry);
}

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setLocalPose: pose is not valid.");
        return;
    }
    // The pose it has already leaves the compound alone: a rebuild takes the body out of the world
    // and back, which drops its contact pairs and costs a broad-phase removal per call.
    if (SamePose(pose, m_Pose))
        return;
    m_Pose = pose;
    m_Actor->RebuildChildren();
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

// The state of one pair of shapes that the narrow phase met: the filter's answer for the shapes'
// filter versions, and whether the pair touched in the last step. Shape 0 is the older shape.
struct PairState
{
    ShapeImpl* shapes[2];
    PxU32 serials[2];
    PxU32 versions[2];
    PxPairFlags flags;
    bool suppressed;
    // Which shape is the trigger of a trigger pair, -1 for a contact pair.
    PxI32 triggerSide;
    bool touching;
    bool dead;
    PxU32 seenStep;
    PxU32 touchStep;
    // This step's points of the pair, chained through StepPoint::next, valid while pointStep is
    // the step's number.
    PxU32 pointStep;
    PxU32 firstPoint;
    PxU32 lastPoint;
};

// A contact point met this step; the impulse is read from the manifold after the solver ran.
struct StepPoint
{
    PxU32 pair;
    PxContactPairPoint point;
    btPersistentManifold* manifold;
    PxI32 index;
    PxU32 next;
};

struct ContactReport
{
    PxContactPairHeader header;
    PxContactPair pair;
    PxU32 firstPoint;
};

// The dynamics world whose narrow-phase results pass the scene's pair filter before the solver
// sees them.
class FilteredWorld final : public btDiscreteDynamicsWorld
{
public:
    FilteredWorld(SceneImpl& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
    {
    }
    void performDiscreteCollisionDetection() override;
    SceneImpl& m_Scene;
};

// The solver with the kit's per-body settings: each island is solved alone, with as many passes
// as its most demanding body asks (its position and velocity iteration counts together, since the
// library's passes do both), and no body of a contact is pushed out of a penetration faster than
// its maximum depenetration velocity.
class BodySolver final : public btSequentialImpulseConstraintSolver
{
public:
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override
    {
        int iterations = 0;
        for (int i = 0; i < numBodies; ++i)
            if (const ActorCore* core = SimulatedCore(bodies[i]))
                iterations = std::max(iterations, int(core->m_PositionIterations + core->m_VelocityIterations));
        btContactSolverInfo groupInfo = info;
        if (iterations > 0)
            groupInfo.m_numIterations = iterations;
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                               numConstraints, groupInfo, debugDrawer, dispatcher);
    }

protected:
    void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) override
    {
        btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, info);
        const btScalar inverseStep = btScalar(1) / info.m_timeStep;
        for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i)
        {
            btSolverConstraint& constraint = m_tmpSolverContactConstraintPool[i];
            const btScalar limit = std::min(DepenetrationLimit(constraint.m_solverBodyIdA),
                                            DepenetrationLimit(constraint.m_solverBodyIdB));
            const btManifoldPoint* point = static_cast<const btManifoldPoint*>(constraint.m_originalContactPoint);
            if (point == nullptr || !(limit < kNoDepenetrationLimit))
                continue;
            // The library's recovery speed for this contact: the penetration (past the slop) over the
            // step, scaled by the error reduction of whichever of its two paths the contact takes.
            const btScalar penetration = point->getDistance() + info.m_linearSlop;
            if (penetration >= btScalar(0))
                continue;
            const bool split = info.m_splitImpulse && penetration <= info.m_splitImpulsePenetrationThreshold;
            const btScalar recovery = -penetration * (split ? info.m_erp2 : info.m_erp) * inverseStep;
            if (recovery <= limit)
                continue;
            const btScalar excess = (recovery - limit) * constraint.m_jacDiagABInv;
            if (split)
                constraint.m_rhsPenetration -= excess;
            else
                constraint.m_rhs -= excess;
        }
    }

private:
    static constexpr btScalar kNoDepenetrationLimit = btScalar(1e30);

    // The core of a body the solver moves: dynamic and not kinematic.
    static const ActorCore* SimulatedCore(const btCollisionObject* object)
    {
        const ActorCore* core = object != nullptr ? static_cast<const ActorCore*>(object->getUserPointer()) : nullptr;
        if (core == nullptr || !core->m_Dynamic || (core->m_Flags & eKINEMATIC) != 0)
            return nullptr;
        return core;
    }

    btScalar DepenetrationLimit(int solverBody) const
    {
        if (solverBody < 0 || solverBody >= m_tmpSolverBodyPool.size())
            return kNoDepenetrationLimit;
        const ActorCore* core = SimulatedCore(m_tmpSolverBodyPool[solverBody].m_originalBody);
        return core != nullptr ? btScalar(core->m_MaxDepenetrationVelocity) : kNoDepenetrationLimit;
    }
};

class SceneImpl final : public PxScene
{
public:
    SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc)
        : m_Physics(physics), m_Desc(desc), m_TaskManager(desc.cpuDispatcher), m_StepTask(*this)
    {
        m_Configuration = physics.TakeCollisionConfiguration();
        m_Dispatcher = WorldNew<btCollisionDispatcher>(m_Configuration);
        m_Broadphase = WorldNew<btDbvtBroadphase>();
        m_Solver = WorldNew<BodySolver>();
        m_World = WorldNew<FilteredWorld>(*this, m_Dispatcher, m_Broadphase, m_Solver, m_Configuration);
        m_World->setGravity(ToWorld(desc.gravity));
        // Islands one by one, so that each is solved with its own bodies' iteration counts.
        m_World->getSolverInfo().m_minimumSolverBatchSize = 1;
    }
    ~SceneImpl() override
    {
        WorldDelete(m_World);
        WorldDelete(m_Solver);
        WorldDelete(m_Broadphase);
        WorldDelete(m_Dispatcher);
        m_Physics.KeepCollisionConfiguration(m_Configuration);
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
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;

    void AddCore(ActorCore& core)
    {
        m_World->addRigidBody(core.m_Body);
        core.m_Scene = this;
        core.m_World = m_World;
        core.ApplyGravityFlag();
        m_Actors.PushBack(&core);
        CheckRegistrations();
    }
    void RemoveCore(ActorCore& core, bool wakeOnLostTouch = true)
    {
        if (core.m_BoundsDirty)
        {
            m_DirtyBounds.Remove(&core);
            core.m_BoundsDirty = false;
        }
        for (ShapeImpl* shape : core.m_Shapes)
            EndShapePairs(*shape, true, wakeOnLostTouch);
        m_World->removeRigidBody(core.m_Body);
        core.m_Scene = nullptr;
        core.m_World = nullptr;
        m_Actors.Remove(&core);
        CheckRegistrations();
    }
    // Where assertions are on, a broken registration is reported as an internal error naming the
    // rule (KitSceneCheck).
    void CheckRegistrations() const;

    // ---- Pairs and reports ----
    PxU32 FindPair(PxU32 serial0, PxU32 serial1) const;
    PairState* FindOrAddPair(ShapeImpl& a, ShapeImpl& b, bool& flipped);
    void RebuildPairIndex();
    void FilterPair(PairState& pair);
    // Inside the step: filters the narrow phase's points and notes the touches.
    void FilterContacts();
    // Inside the step, after the solver: this step's reports from the touches of two steps.
    void BuildReports();
    // On the program's thread: the shape's pairs end now, reported at the next fetch.
    void EndShapePairs(ShapeImpl& shape, bool actorRemoved, bool wakeOnLostTouch);
    void AppendEndReport(const PairState& pair, PxU32 removedFlags, bool actorRemoved);
    void DeliverReports();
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
    BodySolver* m_Solver = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    KitArray<ActorCore*> m_Actors;
    KitArray<PxBroadPhaseRegion> m_Regions;
    KitArray<PairState> m_Pairs;
    // Open addressing over m_Pairs: index + 1, 0 for an empty slot; a power of two in size.
    KitArray<PxU32> m_PairIndex;
    KitArray<StepPoint> m_StepPoints;
    KitArray<ContactReport> m_ContactReports;
    KitArray<PxContactPairPoint> m_ReportPoints;
    KitArray<PxTriggerPair> m_TriggerReports;
    // Pairs ended by removed shapes and actors, from the program's thread until the next fetch.
    KitArray<ContactReport> m_EndContactReports;
    KitArray<PxTriggerPair> m_EndTriggerReports;
    PxU32 m_StepNumber = 0;
    bool m_StepPending = false;
    std::mutex m_StepMutex;
    std::condition_variable m_StepFinished;
    bool m_StepDone = false;
    // The world's boxes of moving bodies date from before the solver moved them; the first query
    // after a step brings them up to date.
    mutable bool m_QueryBoundsStale = false;
    // Actors whose pose was set since their box was last brought up to date.
    mutable KitArray<ActorCore*> m_DirtyBounds;
    void RefreshQueryBounds() const;
    void ClearDirtyBounds() const
    {
        for (ActorCore* core : m_DirtyBounds)
            core->m_BoundsDirty = false;
        m_DirtyBounds.Clear();
    }
};

void FilteredWorld::performDiscreteCollisionDetection()
{
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    m_Scene.FilterContacts();
}

constexpr PxU32 kNoPair = 0xFFFFFFFFu;

PxU32 PairHash(PxU32 serial0, PxU32 serial1)
{
    return (serial0 * 0x9E3779B1u) ^ (serial1 * 0x85EBCA77u);
}

PxU32 SceneImpl::FindPair(PxU32 serial0, PxU32 serial1) const
{
    const PxU32 size = m_PairIndex.Size();
    if (size == 0)
        return 0xFFFFFFFFu;
    for (PxU32 slot = PairHash(serial0, serial1) & (size - 1);; slot = (slot + 1) & (size - 1))
    {
        const PxU32 entry = m_PairIndex[slot];
        if (entry == 0)
            return 0xFFFFFFFFu;
        const PairState& pair = m_Pairs[entry - 1];
        if (pair.serials[0] == serial0 && pair.serials[1] == serial1)
            return entry - 1;
    }
}

void SceneImpl::RebuildPairIndex()
{
    PxU32 size = 16;
    while (size < m_Pairs.Size() * 2 + 2)
        size *= 2;
    m_PairIndex.Clear();
    for (PxU32 i = 0; i < size; ++i)
        m_PairIndex.PushBack(0);
    for (PxU32 i = 0; i < m_Pairs.Size(); ++i)
    {
        PxU32 slot = PairHash(m_Pairs[i].serials[0], m_Pairs[i].serials[1]) & (size - 1);
        while (m_PairIndex[slot] != 0)
            slot = (slot + 1) & (size - 1);
        m_PairIndex[slot] = i + 1;
    }
}

PairState* SceneImpl::FindOrAddPair(ShapeImpl& a, ShapeImpl& b, bool& flipped)
{
    flipped = b.m_Serial < a.m_Serial;
    ShapeImpl& first = flipped ? b : a;
    ShapeImpl& second = flipped ? a : b;
    const PxU32 found = FindPair(first.m_Serial, second.m_Serial);
    if (found != 0xFFFFFFFFu)
    {
        // An actor that left the scene and came back starts its pairs anew.
        PairState& pair = m_Pairs[found];
        if (pair.dead)
        {
            pair.dead = false;
            pair.touching = false;
            pair.versions[0] = pair.versions[1] = 0;
        }
        return &pair;
    }
    PairState pair;
    pair.shapes[0] = &first;
    pair.shapes[1] = &second;
    pair.serials[0] = first.m_Serial;
    pair.serials[1] = second.m_Serial;
    pair.versions[0] = pair.versions[1] = 0;
    pair.flags = 0;
    pair.suppressed = true;
    pair.triggerSide = -1;
    pair.touching = false;
    pair.dead = false;
    pair.seenStep = pair.touchStep = pair.pointStep = 0;
    pair.firstPoint = pair.lastPoint = 0xFFFFFFFFu;
    if (!m_Pairs.PushBack(pair))
        return nullptr;
    if (m_Pairs.Size() * 2 + 2 > m_PairIndex.Size())
        RebuildPairIndex();
    else
    {
        const PxU32 size = m_PairIndex.Size();
        PxU32 slot = PairHash(pair.serials[0], pair.serials[1]) & (size - 1);
        while (m_PairIndex[slot] != 0)
            slot = (slot + 1) & (size - 1);
        m_PairIndex[slot] = m_Pairs.Size();
    }
    return &m_Pairs[m_Pairs.Size() - 1];
}

PxFilterObjectAttributes AttributesOf(const ShapeImpl& shape)
{
    const ActorCore& core = *shape.m_Actor;
    PxFilterObjectAttributes attributes = core.m_Dynamic ? eFILTER_RIGID_DYNAMIC : eFILTER_RIGID_STATIC;
    if ((core.m_Flags & eKINEMATIC) != 0)
        attributes |= eFILTER_KINEMATIC;
    if ((shape.m_Flags & eTRIGGER_SHAPE) != 0)
        attributes |= eFILTER_TRIGGER;
    return attributes;
}

void SceneImpl::FilterPair(PairState& pair)
{
    const ShapeImpl& a = *pair.shapes[0];
    const ShapeImpl& b = *pair.shapes[1];
    pair.versions[0] = a.m_FilterVersion;
    pair.versions[1] = b.m_FilterVersion;
    pair.flags = 0;
    pair.triggerSide = -1;
    const bool triggerA = (a.m_Flags & eTRIGGER_SHAPE) != 0;
    const bool triggerB = (b.m_Flags & eTRIGGER_SHAPE) != 0;
    const bool activeA = triggerA || (a.m_Flags & eSIMULATION_SHAPE) != 0;
    const bool activeB = triggerB || (b.m_Flags & eSIMULATION_SHAPE) != 0;
    // Scene-query shapes take no part; two triggers never pair.
    pair.suppressed = !activeA || !activeB || (triggerA && triggerB);
    if (pair.suppressed)
        return;
    PxPairFlags flags = 0;
    const PxFilterFlags answer = m_Desc.filterShader(AttributesOf(a), a.m_SimulationFilter, AttributesOf(b), b.m_SimulationFilter, flags,
                                                     m_Desc.filterShaderData, m_Desc.filterShaderDataSize);
    pair.suppressed = (answer & (eKILL | eSUPPRESS)) != 0;
    if (pair.suppressed)
        return;
    pair.flags = flags;
    if (triggerA || triggerB)
    {
        pair.triggerSide = triggerA ? 0 : 1;
        // A trigger pair is an overlap test only.
        pair.flags &= ~PxPairFlags(eSOLVE_CONTACT | eNOTIFY_TOUCH_PERSISTS | eNOTIFY_CONTACT_POINTS);
    }
}

// Neither object was in the narrow phase this step: a pair between them stays as it was.
bool PairAsleep(const PairState& pair)
{
    return !pair.shapes[0]->m_Actor->m_Body->isActive() && !pair.shapes[1]->m_Actor->m_Body->isActive();
}

void SceneImpl::FilterContacts()
{
    const PxU32 step = m_StepNumber;
    m_StepPoints.Clear();
    const int manifolds = m_Dispatcher->getNumManifolds();
    // The manifolds, their actors and the actors' shape lists are rarely in the cache: the loop
    // asks for them a few manifolds ahead.
    constexpr int kManifoldsAhead = 6;
    constexpr int kActorsAhead = 3;
    for (int m = 0; m < manifolds; ++m)
    {
        if (m + kManifoldsAhead < manifolds)
        {
            const btPersistentManifold* ahead = m_Dispatcher->getManifoldByIndexInternal(m + kManifoldsAhead);
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->getContactPoint(0));
        }
        if (m + kActorsAhead < manifolds)
        {
            const btPersistentManifold* ahead = m_Dispatcher->getManifoldByIndexInternal(m + kActorsAhead);
            for (const btCollisionObject* object : {ahead->getBody0(), ahead->getBody1()})
                if (const ActorCore* core = static_cast<const ActorCore*>(object->getUserPointer()))
                {
                    __builtin_prefetch(core);
                    __builtin_prefetch(core->m_Shapes.begin());
                }
        }
        // One manifold ahead, the actors' first shapes (a single-shape actor's only one).
        if (m + 1 < manifolds)
        {
            const btPersistentManifold* ahead = m_Dispatcher->getManifoldByIndexInternal(m + 1);
            for (const btCollisionObject* object : {ahead->getBody0(), ahead->getBody1()})
                if (const ActorCore* core = static_cast<const ActorCore*>(object->getUserPointer()))
                    if (core->m_Shapes.Size() != 0)
                        __builtin_prefetch(core->m_Shapes[0]);
        }
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        if (!object0->isActive() && !object1->isActive())
            continue;
        const ActorCore* core0 = static_cast<const ActorCore*>(object0->getUserPointer());
        const ActorCore* core1 = static_cast<const ActorCore*>(object1->getUserPointer());
        bool wantsPoints = false;
        // The pair of each point still in the manifold, by its slot, so the report pass below
        // needs no second lookup. The points of a manifold mostly share one pair of shapes: the
        // last pair found is tried before the pair table.
        PxU32 slotPairs[MANIFOLD_CACHE_SIZE];
        const ShapeImpl* lastA = nullptr;
        const ShapeImpl* lastB = nullptr;
        PxU32 lastPair = kNoPair;
        // Backwards: a removed point takes the place of the last one, which was seen already.
        for (int i = manifold->getNumContacts() - 1; i >= 0; --i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            ShapeImpl* a = core0 != nullptr ? core0->ShapeAt(point.m_index0) : nullptr;
            ShapeImpl* b = core1 != nullptr ? core1->ShapeAt(point.m_index1) : nullptr;
            PxU32 index = kNoPair;
            if (a != nullptr && b != nullptr)
            {
                if (a == lastA && b == lastB)
                    index = lastPair;
                else
                {
                    bool flipped = false;
                    const PairState* found = FindOrAddPair(*a, *b, flipped);
                    index = found != nullptr ? PxU32(found - m_Pairs.begin()) : kNoPair;
                    lastA = a;
                    lastB = b;
                    lastPair = index;
                }
            }
            const int last = manifold->getNumContacts() - 1;
            if (index == kNoPair)
            {
                manifold->removeContactPoint(i);
                slotPairs[i] = slotPairs[last];
                continue;
            }
            slotPairs[i] = index;
            PairState* pair = &m_Pairs[index];
            if (pair->versions[0] != pair->shapes[0]->m_FilterVersion || pair->versions[1] != pair->shapes[1]->m_FilterVersion)
                FilterPair(*pair);
            pair->seenStep = step;
            if (pair->suppressed)
            {
                manifold->removeContactPoint(i);
                slotPairs[i] = slotPairs[last];
                continue;
            }
            const bool trigger = pair->triggerSide >= 0;
            const float reach = trigger ? 0.0f : a->m_ContactOffset + b->m_ContactOffset;
            if (point.getDistance() <= reach)
                pair->touchStep = step;
            if ((pair->flags & eSOLVE_CONTACT) == 0)
            {
                manifold->removeContactPoint(i);
                slotPairs[i] = slotPairs[last];
            }
            else if ((pair->flags & eNOTIFY_CONTACT_POINTS) != 0)
                wantsPoints = true;
        }
        if (!wantsPoints)
            continue;
        // What stays goes to the solver; its points are reported where asked for.
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            ShapeImpl* a = core0->ShapeAt(point.m_index0);
            ShapeImpl* b = core1->ShapeAt(point.m_index1);
            const bool flipped = b->m_Serial < a->m_Serial;
            const PxU32 index = slotPairs[i];
            if ((m_Pairs[index].flags & eNOTIFY_CONTACT_POINTS) == 0 ||
                point.getDistance() > a->m_ContactOffset + b->m_ContactOffset)
                continue;
            StepPoint entry;
            entry.pair = index;
            // The normal points from the pair's second shape towards its first.
            entry.point.position = FromWorld(flipped ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
            entry.point.normal = FromWorld(flipped ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
            entry.point.separation = point.getDistance();
            entry.manifold = manifold;
            entry.index = i;
            entry.next = 0xFFFFFFFFu;
            PairState& pair = m_Pairs[index];
            const PxU32 added = m_StepPoints.Size();
            if (!m_StepPoints.PushBack(entry))
                continue;
            if (pair.pointStep != step)
            {
                pair.pointStep = step;
                pair.firstPoint = added;
            }
            else
                m_StepPoints[pair.lastPoint].next = added;
            pair.lastPoint = added;
        }
    }
}

void SceneImpl::BuildReports()
{
    const PxU32 step = m_StepNumber;
    m_ContactReports.Clear();
    m_ReportPoints.Clear();
    m_TriggerReports.Clear();
    for (PxU32 i = 0; i < m_Pairs.Size(); ++i)
    {
        PairState& pair = m_Pairs[i];
        if (pair.dead)
            continue;
        bool touching = pair.touchStep == step;
        bool quiet = false;
        if (!touching && pair.touching && pair.seenStep != step && PairAsleep(pair))
        {
            touching = true;
            quiet = true;
            pair.seenStep = step;
            pair.touchStep = step;
        }
        PxPairFlags events = 0;
        if (touching && !pair.touching)
            events = eNOTIFY_TOUCH_FOUND;
        else if (touching && !quiet)
            events = eNOTIFY_TOUCH_PERSISTS;
        else if (!touching && pair.touching)
            events = eNOTIFY_TOUCH_LOST;
        pair.touching = touching;
        events &= pair.flags;
        if (events == 0)
            continue;
        ShapeImpl& a = *pair.shapes[0];
        ShapeImpl& b = *pair.shapes[1];
        if (pair.triggerSide >= 0)
        {
            PxTriggerPair report;
            ShapeImpl& trigger = pair.triggerSide == 0 ? a : b;
            ShapeImpl& other = pair.triggerSide == 0 ? b : a;
            report.triggerShape = &trigger;
            report.triggerActor = &trigger.m_Owner;
            report.otherShape = &other;
            report.otherActor = &other.m_Owner;
            report.status = events;
            m_TriggerReports.PushBack(report);
            continue;
        }
        ContactReport report;
        report.header.actors[0] = &a.m_Owner;
        report.header.actors[1] = &b.m_Owner;
        report.pair.shapes[0] = &a;
        report.pair.shapes[1] = &b;
        report.pair.events = events;
        report.pair.flags = (pair.flags & eSOLVE_CONTACT) != 0 ? PxU32(eINTERNAL_HAS_IMPULSES) : 0u;
        report.firstPoint = m_ReportPoints.Size();
        if (touching && pair.pointStep == step)
            for (PxU32 p = pair.firstPoint; p != 0xFFFFFFFFu; p = m_StepPoints[p].next)
            {
                const StepPoint& entry = m_StepPoints[p];
                PxContactPairPoint point = entry.point;
                const float impulse = entry.manifold->getContactPoint(entry.index).getAppliedImpulse();
                point.impulse = PxVec3(point.normal.x * impulse, point.normal.y * impulse, point.normal.z * impulse);
                m_ReportPoints.PushBack(point);
            }
        report.pair.contactCount = m_ReportPoints.Size() - report.firstPoint;
        m_ContactReports.PushBack(report);
    }
    // Pairs the narrow phase no longer met and that no longer touch are forgotten.
    PxU32 kept = 0;
    for (PxU32 i = 0; i < m_Pairs.Size(); ++i)
    {
        const PairState& pair = m_Pairs[i];
        if (pair.dead || (!pair.touching && pair.seenStep != step))
            continue;
        m_Pairs[kept++] = pair;
    }
    if (kept != m_Pairs.Size())
    {
        m_Pairs.Truncate(kept);
        RebuildPairIndex();
    }
}

void SceneImpl::AppendEndReport(const PairState& pair, PxU32 removedFlags, bool actorRemoved)
{
    ShapeImpl& a = *pair.shapes[0];
    ShapeImpl& b = *pair.shapes[1];
    if (pair.triggerSide >= 0)
    {
        if ((pair.flags & eNOTIFY_TOUCH_LOST) == 0)
            return;
        PxTriggerPair report;
        report.triggerShape = pair.triggerSide == 0 ? &a : &b;
        report.otherShape = pair.triggerSide == 0 ? &b : &a;
        report.status = eNOTIFY_TOUCH_LOST;
        const bool triggerRemoved = (removedFlags & (pair.triggerSide == 0 ? 1u : 2u)) != 0;
        // The removed shape's actor may be gone by the time the report is delivered.
        report.triggerActor = triggerRemoved ? nullptr : &report.triggerShape->getActor();
        report.otherActor = triggerRemoved ? &report.otherShape->getActor() : nullptr;
        report.flags = triggerRemoved ? eREMOVED_SHAPE_TRIGGER : eREMOVED_SHAPE_OTHER;
        m_EndTriggerReports.PushBack(report);
        return;
    }
    if ((pair.flags & eNOTIFY_TOUCH_LOST) == 0)
        return;
    ContactReport report;
    // The removed shape's actor may be gone by the time the report is delivered.
    report.header.actors[0] = (removedFlags & 1u) != 0 ? nullptr : &a.m_Owner;
    report.header.actors[1] = (removedFlags & 2u) != 0 ? nullptr : &b.m_Owner;
    if (actorRemoved)
        report.header.flags = (removedFlags & 1u) != 0 ? eREMOVED_ACTOR_0 : eREMOVED_ACTOR_1;
    report.pair.shapes[0] = &a;
    report.pair.shapes[1] = &b;
    report.pair.flags = removedFlags;
    report.pair.events = eNOTIFY_TOUCH_LOST;
    report.firstPoint = 0;
    m_EndContactReports.PushBack(report);
}

void SceneImpl::EndShapePairs(ShapeImpl& shape, bool actorRemoved, bool wakeOnLostTouch)
{
    for (PairState& pair : m_Pairs)
    {
        if (pair.dead || (pair.shapes[0] != &shape && pair.shapes[1] != &shape))
            continue;
        pair.dead = true;
        if (!pair.touching)
            continue;
        const PxU32 side = pair.shapes[0] == &shape ? 0 : 1;
        AppendEndReport(pair, side == 0 ? PxU32(eREMOVED_SHAPE_0) : PxU32(eREMOVED_SHAPE_1), actorRemoved);
        ActorCore& other = *pair.shapes[1 - side]->m_Actor;
        if (wakeOnLostTouch && other.m_Dynamic && (other.m_Flags & eKINEMATIC) == 0)
        {
            other.m_Body->forceActivationState(ACTIVE_TAG);
            other.m_Body->setDeactivationTime(0.0f);
            other.m_WakeCounter = m_Desc.wakeCounterResetValue;
        }
    }
}

void SceneImpl::DeliverReports()
{
    PxSimulationEventCallback* callback = m_Desc.simulationEventCallback;
    if (callback != nullptr)
    {
        for (const ContactReport& report : m_EndContactReports)
            callback->onContact(report.header, &report.pair, 1);
        if (m_EndTriggerReports.Size() != 0)
            callback->onTrigger(m_EndTriggerReports.begin(), m_EndTriggerReports.Size());
        for (ContactReport& report : m_ContactReports)
        {
            report.pair.internalPoints = report.pair.contactCount != 0 ? &m_ReportPoints[report.firstPoint] : nullptr;
            callback->onContact(report.header, &report.pair, 1);
        }
        if (m_TriggerReports.Size() != 0)
            callback->onTrigger(m_TriggerReports.begin(), m_TriggerReports.Size());
    }
    m_EndContactReports.Clear();
    m_EndTriggerReports.Clear();
    m_ContactReports.Clear();
    m_ReportPoints.Clear();
    m_TriggerReports.Clear();
}

void ActorCore::MarkBoundsDirty()
{
    if (m_Scene == nullptr || m_BoundsDirty)
        return;
    if (m_Scene->m_DirtyBounds.PushBack(this))
        m_BoundsDirty = true;
}

void ActorCore::ReleaseShape(ShapeImpl& shape, bool wakeOnLostTouch)
{
    if (m_Scene != nullptr)
        m_Scene->EndShapePairs(shape, false, wakeOnLostTouch);
    m_Shapes.Remove(&shape);
    --m_Physics.m_ShapeCount;
    KitDelete(&shape);
    RebuildChildren();
}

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

PxShape* ActorCore::CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& pose, PxU32 flags)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the local pose is not valid.");
        return nullptr;
    }
    if ((flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) != 0)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: a shape cannot be a simulation shape and a trigger shape at once.");
        return nullptr;
    }
    btCollisionShape* shape = MakeWorldShape(geometry);
    if (shape == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the geometry is not valid.");
        return nullptr;
    }
    ShapeImpl* created = KitNew<ShapeImpl>("PxShape", *this, m_Owner, shape,
                                           const_cast<MaterialImpl*>(static_cast<const MaterialImpl*>(&material)), pose, geometry,
                                           flags, m_Physics.m_NextShapeSerial++);
    if (created == nullptr)
    {
        WorldDelete(shape);
        return nullptr;
    }
    ++m_Physics.m_ShapeCount;
    m_Shapes.PushBack(created);
    RebuildChildren();
    ApplyContinuousDetection();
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
    void setGlobalPosition(const PxVec3& position, bool autowake) override
    {
        if (!IsFinite(position))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: pose is not valid.");
            return;
        }
        m_Core.SetGlobalPosition(position);
        if (autowake)
            OnPoseSet();
    }
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose, PxU32 flags) override
    {
        return m_Core.CreateShape(geometry, material, localPose, flags);
    }
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override
    {
        ShapeImpl& impl = static_cast<ShapeImpl&>(shape);
        if (impl.m_Actor != &m_Core)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::detachShape: the shape is not attached to this actor.");
            return;
        }
        m_Core.ReleaseShape(impl, wakeOnLostTouch);
    }
    void setActorFlag(PxActorFlag flag, bool value) override
    {
        m_Core.m_ActorFlags = value ? (m_Core.m_ActorFlags | flag) : (m_Core.m_ActorFlags & ~PxU32(flag));
        m_Core.ApplyGravityFlag();
    }
    PxU32 getActorFlags() const override { return m_Core.m_ActorFlags; }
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
    void setMassSpaceInertiaTensor(const PxVec3& m) override
    {
        if (!IsFinite(m) || m.x < 0.0f || m.y < 0.0f || m.z < 0.0f)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMassSpaceInertiaTensor: components must be non-negative and finite.");
            return;
        }
        m_Core.m_Inertia = m;
        m_Core.UpdateMassProperties();
    }
    PxVec3 getMassSpaceInertiaTensor() const override { return m_Core.m_Inertia; }
    void setLinearDamping(PxReal damping) override
    {
        if (SetNonNegative(damping, "PxRigidDynamic::setLinearDamping"))
            m_Core.m_LinearDamping = damping;
    }
    PxReal getLinearDamping() const override { return m_Core.m_LinearDamping; }
    void setAngularDamping(PxReal damping) override
    {
        if (SetNonNegative(damping, "PxRigidDynamic::setAngularDamping"))
            m_Core.m_AngularDamping = damping;
    }
    PxReal getAngularDamping() const override { return m_Core.m_AngularDamping; }
    void setMaxDepenetrationVelocity(PxReal velocity) override
    {
        if (!(velocity > 0.0f))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMaxDepenetrationVelocity: the velocity must be positive.");
            return;
        }
        m_Core.m_MaxDepenetrationVelocity = velocity;
    }
    PxReal getMaxDepenetrationVelocity() const override { return m_Core.m_MaxDepenetrationVelocity; }
    PxVec3 getLinearVelocity() const override { return FromWorld(m_Core.m_Body->getLinearVelocity()); }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override
    {
        if (!IsFinite(velocity))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setLinearVelocity: the velocity is not valid.");
            return;
        }
        m_Core.m_Body->setLinearVelocity(ToWorld(velocity));
        if (autowake && !IsKinematic())
            wakeUp();
    }
    PxVec3 getAngularVelocity() const override { return FromWorld(m_Core.m_Body->getAngularVelocity()); }
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override
    {
        if (!IsFinite(velocity))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setAngularVelocity: the velocity is not valid.");
            return;
        }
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
        if (flag == eKINEMATIC && !value)
            for (const ShapeImpl* shape : m_Core.m_Shapes)
                if (shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH || shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD)
                {
                    KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setRigidBodyFlag: a body with triangle mesh shapes must stay kinematic.");
                    return;
                }
        const PxU32 flags = value ? (m_Core.m_Flags | flag) : (m_Core.m_Flags & ~PxU32(flag));
        if (flags == m_Core.m_Flags)
            return;
        m_Core.m_Flags = flags;
        if (flag == eENABLE_BODY_CCD)
        {
            m_Core.ApplyContinuousDetection();
            return;
        }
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
    void setSleepThreshold(PxReal threshold) override
    {
        if (SetNonNegative(threshold, "PxRigidDynamic::setSleepThreshold"))
            m_Core.m_SleepThreshold = threshold;
    }
    PxReal getSleepThreshold() const override { return m_Core.m_SleepThreshold; }
    void setMaxAngularVelocity(PxReal velocity) override
    {
        if (SetNonNegative(velocity, "PxRigidDynamic::setMaxAngularVelocity"))
            m_Core.m_MaxAngularVelocity = velocity;
    }
    PxReal getMaxAngularVelocity() const override { return m_Core.m_MaxAngularVelocity; }
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations) override
    {
        if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setSolverIterationCounts: counts must be within 1 and 255.");
            return;
        }
        m_Core.m_PositionIterations = positionIterations;
        m_Core.m_VelocityIterations = velocityIterations;
    }
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const override
    {
        positionIterations = m_Core.m_PositionIterations;
        velocityIterations = m_Core.m_VelocityIterations;
    }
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
    bool SetNonNegative(PxReal value, const char* operation)
    {
        if (value >= 0.0f && std::isfinite(value))
            return true;
        KIT_REPORT(eINVALID_PARAMETER, "%s: the value must be non-negative and finite.", operation);
        return false;
    }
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

void SceneImpl::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    ActorCore& core = CoreOf(actor);
    if (core.m_Scene != this)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::removeActor: the actor is not in this scene.");
        return;
    }
    RemoveCore(core, wakeOnLostTouch);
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
    DeliverReports();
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
        if (core->m_LinearDamping > 0.0f)
            body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + step * core->m_LinearDamping)));
        if (core->m_AngularDamping > 0.0f)
            body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + step * core->m_AngularDamping)));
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
    ++m_StepNumber;
    m_World->stepSimulation(step, 0, step);
    // The step brought every box up to date before the solver moved the bodies.
    ClearDirtyBounds();
    m_QueryBoundsStale = true;
    BuildReports();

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

// ---- Scene queries ----

void SceneImpl::RefreshQueryBounds() const
{
    // The world is not touched while a step works on it.
    if (m_StepPending)
    {
        std::unique_lock<std::mutex> lock(const_cast<std::mutex&>(m_StepMutex));
        const_cast<std::condition_variable&>(m_StepFinished).wait(lock, [this] { return m_StepDone; });
    }
    for (ActorCore* core : m_DirtyBounds)
        m_World->updateSingleAabb(core->m_Body);
    ClearDirtyBounds();
    if (!m_QueryBoundsStale)
        return;
    m_QueryBoundsStale = false;
    for (ActorCore* core : m_Actors)
        if (core->m_Dynamic && core->m_Body->isActive())
            m_World->updateSingleAabb(core->m_Body);
}

// The world frame of a shape: the body's frame and the shape's child frame under it.
btTransform ShapeWorldTransform(const ActorCore& core, PxU32 index)
{
    return core.m_Body->getWorldTransform() * core.m_Compound->getChildTransform(int(index));
}

// Gathers one query's hits into the caller's callback, as the callback's contract describes.
template<class HitType>
class HitGatherer
{
public:
    HitGatherer(PxHitCallback<HitType>& callback, const PxQueryFilterData& filterData, PxQueryFilterCallback* filter)
        : m_Callback(callback), m_FilterData(filterData), m_Filter(filter)
    {
        m_Callback.hasBlock = false;
        m_Callback.nbTouches = 0;
    }

    // The hit type a candidate shape gets from the query flags and the pre-filter.
    PxQueryHitType::Enum PreFilter(const ActorCore& core, const ShapeImpl& shape)
    {
        if ((shape.m_Flags & (eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE)) == 0)
            return PxQueryHitType::eNONE;
        if ((m_FilterData.flags & (core.m_Dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) == 0)
            return PxQueryHitType::eNONE;
        if (m_Filter == nullptr || (m_FilterData.flags & PxQueryFlag::ePREFILTER) == 0)
            return PxQueryHitType::eBLOCK;
        PxU32 flags = m_FilterData.flags;
        return m_Filter->preFilter(m_FilterData.data, &shape, &core.m_Owner, flags);
    }

    // Takes a hit of the given type; false when the query should stop.
    bool Add(const HitType& hit, PxQueryHitType::Enum type)
    {
        if (m_Filter != nullptr && (m_FilterData.flags & PxQueryFlag::ePOSTFILTER) != 0)
            type = m_Filter->postFilter(m_FilterData.data, hit);
        if (type == PxQueryHitType::eTOUCH)
        {
            if (m_Callback.maxNbTouches == 0)
                return true;
            m_Callback.touches[m_Callback.nbTouches++] = hit;
            m_Any = true;
            if (m_Callback.nbTouches < m_Callback.maxNbTouches)
                return true;
            const bool more = m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
            m_Callback.nbTouches = 0;
            return more;
        }
        if (type != PxQueryHitType::eBLOCK)
            return true;
        if (!m_Callback.hasBlock || Distance(hit) < Distance(m_Callback.block))
        {
            m_Callback.block = hit;
            m_Callback.hasBlock = true;
            m_Any = true;
        }
        return (m_FilterData.flags & PxQueryFlag::eANY_HIT) == 0;
    }

    bool Finish()
    {
        if (m_Callback.hasBlock)
        {
            // Touches behind the closest block are not seen.
            PxU32 kept = 0;
            for (PxU32 i = 0; i < m_Callback.nbTouches; ++i)
                if (Distance(m_Callback.touches[i]) <= Distance(m_Callback.block))
                    m_Callback.touches[kept++] = m_Callback.touches[i];
            m_Callback.nbTouches = kept;
        }
        if (m_Callback.nbTouches != 0)
            m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
        m_Callback.finalizeQuery();
        return m_Any;
    }

    bool HasBlock() const { return m_Callback.hasBlock; }
    PxReal BlockDistance() const { return Distance(m_Callback.block); }

private:
    static PxReal Distance(const PxRaycastHit& hit) { return hit.distance; }
    static PxReal Distance(const PxOverlapHit&) { return 0.0f; }

    PxHitCallback<HitType>& m_Callback;
    const PxQueryFilterData& m_FilterData;
    PxQueryFilterCallback* m_Filter;
    bool m_Any = false;
};

// The exact ray test of one shape, in the shape's frame; false for a miss.
bool RaycastShape(const ShapeImpl& shape, const btVector3& origin, const btVector3& direction, btScalar length, PxU32 hitFlags,
                  geometry::RayHit& hit, PxRaycastHit& record)
{
    switch (shape.m_Geometry.getType())
    {
        case PxGeometryType::eSPHERE: return geometry::RaySphere(origin, direction, length, shape.m_Geometry.sphere().radius, hit);
        case PxGeometryType::eBOX: return geometry::RayBox(origin, direction, length, ToWorld(shape.m_Geometry.box().halfExtents), hit);
        case PxGeometryType::eCAPSULE:
            return geometry::RayCapsuleX(origin, direction, length, shape.m_Geometry.capsule().radius,
                                         shape.m_Geometry.capsule().halfHeight, hit);
        case PxGeometryType::eCONVEXMESH: return RayHull(*static_cast<const HullShape*>(shape.m_Shape), origin, direction, length, hit);
        case PxGeometryType::eTRIANGLEMESH:
            return RayTriangleMesh(shape.m_Geometry.triangleMesh(), origin, direction, length, (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) != 0,
                                   hit, record);
        default: return false;
    }
}

// Broad-phase candidates of a ray, tested shape by shape; a block shortens the ray.
class RayQuery final : public btBroadphaseRayCallback
{
public:
    RayQuery(const btVector3& origin, const btVector3& direction, btScalar length, PxU32 hitFlags, HitGatherer<PxRaycastHit>& gatherer)
        : m_Origin(origin), m_Direction(direction), m_Length(length), m_Limit(length), m_HitFlags(hitFlags), m_Gatherer(gatherer)
    {
        const btVector3 segment = direction * length;
        for (int axis = 0; axis < 3; ++axis)
            m_rayDirectionInverse[axis] = segment[axis] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / segment[axis];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = 1;
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Stopped)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ActorCore& core = *static_cast<const ActorCore*>(object->getUserPointer());
        for (PxU32 i = 0; i < core.m_Shapes.Size() && !m_Stopped; ++i)
        {
            const ShapeImpl& shape = *core.m_Shapes[i];
            const PxQueryHitType::Enum type = m_Gatherer.PreFilter(core, shape);
            if (type == PxQueryHitType::eNONE)
                continue;
            const btTransform frame = ShapeWorldTransform(core, i);
            const btTransform inverse = frame.inverse();
            PxRaycastHit record;
            geometry::RayHit hit;
            if (!RaycastShape(shape, inverse(m_Origin), inverse.getBasis() * m_Direction, m_Limit, m_HitFlags, hit, record))
                continue;
            record.actor = &core.m_Owner;
            record.shape = const_cast<ShapeImpl*>(&shape);
            record.distance = hit.distance;
            record.position = FromWorld(m_Origin + m_Direction * hit.distance);
            record.normal = FromWorld(frame.getBasis() * hit.normal);
            record.flags |= m_HitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
            if (!m_Gatherer.Add(record, type))
                m_Stopped = true;
            else if (m_Gatherer.HasBlock() && m_Gatherer.BlockDistance() < m_Limit)
                m_Limit = m_Gatherer.BlockDistance();
        }
        m_lambda_max = m_Stopped ? btScalar(0) : m_Limit / m_Length;
        return !m_Stopped;
    }

private:
    btVector3 m_Origin, m_Direction;
    btScalar m_Length, m_Limit;
    PxU32 m_HitFlags;
    HitGatherer<PxRaycastHit>& m_Gatherer;
    bool m_Stopped = false;
};

// The ray's length inside the world's box: no shape lies farther along it.
btScalar ClipToWorld(const btBroadphaseInterface& broadphase, const btVector3& origin, btScalar distance)
{
    btVector3 minimum, maximum;
    broadphase.getBroadphaseAabb(minimum, maximum);
    btScalar reach = 0;
    for (int corner = 0; corner < 8; ++corner)
    {
        const btVector3 point((corner & 1) ? maximum.x() : minimum.x(), (corner & 2) ? maximum.y() : minimum.y(),
                              (corner & 4) ? maximum.z() : minimum.z());
        reach = btMax(reach, (point - origin).length());
    }
    return btMin(distance, reach + btScalar(1));
}

bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    const btVector3 direction = ToWorld(unitDir);
    if (!IsFinite(origin) || !IsFinite(unitDir) || std::fabs(direction.length2() - 1.0f) > 1e-3f || !(distance >= 0.0f))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::raycast: the direction must be a unit vector and the distance non-negative.");
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    RefreshQueryBounds();
    HitGatherer<PxRaycastHit> gatherer(hitCall, filterData, filterCall);
    const btVector3 from = ToWorld(origin);
    if (m_Actors.Size() != 0)
    {
        const btScalar length = ClipToWorld(*m_Broadphase, from, distance);
        RayQuery query(from, direction, length, hitFlags, gatherer);
        m_Broadphase->rayTest(from, from + direction * length, query);
    }
    return gatherer.Finish();
}

// Whether a shape overlaps the query geometry, both in world frames.
bool OverlapShape(const ShapeImpl& shape, const btTransform& frame, const PxGeometryHolder& query, const btTransform& queryFrame)
{
    const PxGeometryType type = shape.m_Geometry.getType();
    if (query.getType() == PxGeometryType::eSPHERE)
    {
        const btScalar radius = query.sphere().radius;
        const btVector3 centre = frame.invXform(queryFrame.getOrigin());
        switch (type)
        {
            case PxGeometryType::eSPHERE:
            {
                const btScalar reach = radius + shape.m_Geometry.sphere().radius;
                return centre.length2() <= reach * reach;
            }
            case PxGeometryType::eBOX:
                return (centre - geometry::ClosestPointOnBox(centre, ToWorld(shape.m_Geometry.box().halfExtents))).length2() <= radius * radius;
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& capsule = shape.m_Geometry.capsule();
                const btVector3 axis(btClamped(centre.x(), -capsule.halfHeight, capsule.halfHeight), 0, 0);
                const btScalar reach = radius + capsule.radius;
                return (centre - axis).length2() <= reach * reach;
            }
            default: break;
        }
    }
    if (type == PxGeometryType::eTRIANGLEMESH)
    {
        const btTransform queryInShape = frame.inverseTimes(queryFrame);
        const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(query.any(), FromWorld(queryInShape), 1.0f);
        TriangleOverlap overlap(query, queryInShape);
        static_cast<const btConcaveShape*>(shape.m_Shape)->processAllTriangles(&overlap, ToWorld(bounds.minimum), ToWorld(bounds.maximum));
        return overlap.m_Found;
    }
    // Every other pair by the distance of the two convex shapes.
    btConvexShape* own = nullptr;
    switch (type)
    {
        case PxGeometryType::eSPHERE:
        case PxGeometryType::eBOX:
        case PxGeometryType::eCAPSULE:
        case PxGeometryType::eCONVEXMESH: own = static_cast<btConvexShape*>(shape.m_Shape); break;
        default: return false;
    }
    btBoxShape box(ToWorld(query.box().halfExtents));
    box.setMargin(0.0f);
    btSphereShape sphere(query.getType() == PxGeometryType::eSPHERE ? query.sphere().radius : 1.0f);
    const btConvexShape* other = query.getType() == PxGeometryType::eBOX ? static_cast<btConvexShape*>(&box) : &sphere;
    // The distance of the shapes' cores: spheres and capsules are rounded by their margin.
    btGjkEpaSolver2::sResults results;
    if (!btGjkEpaSolver2::Distance(own, frame, other, queryFrame, btVector3(1, 0, 0), results))
        return true;
    return results.distance <= own->getMargin() + other->getMargin();
}

// Broad-phase candidates of an overlap, tested shape by shape.
class OverlapQuery final : public btBroadphaseAabbCallback
{
public:
    OverlapQuery(const PxGeometryHolder& query, const btTransform& frame, HitGatherer<PxOverlapHit>& gatherer)
        : m_Query(query), m_Frame(frame), m_Gatherer(gatherer)
    {
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Stopped)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ActorCore& core = *static_cast<const ActorCore*>(object->getUserPointer());
        for (PxU32 i = 0; i < core.m_Shapes.Size() && !m_Stopped; ++i)
        {
            const ShapeImpl& shape = *core.m_Shapes[i];
            const PxQueryHitType::Enum type = m_Gatherer.PreFilter(core, shape);
            if (type == PxQueryHitType::eNONE || !OverlapShape(shape, ShapeWorldTransform(core, i), m_Query, m_Frame))
                continue;
            PxOverlapHit hit;
            hit.actor = &core.m_Owner;
            hit.shape = const_cast<ShapeImpl*>(&shape);
            // An overlap has no nearest hit: the first block ends it.
            if (!m_Gatherer.Add(hit, type) || m_Gatherer.HasBlock())
                m_Stopped = true;
        }
        return !m_Stopped;
    }

private:
    const PxGeometryHolder& m_Query;
    btTransform m_Frame;
    HitGatherer<PxOverlapHit>& m_Gatherer;
    bool m_Stopped = false;
};

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    const PxGeometryType type = geometry.getType();
    bool valid = IsValidPose(pose);
    if (type == PxGeometryType::eSPHERE)
        valid = valid && static_cast<const PxSphereGeometry&>(geometry).isValid();
    else if (type == PxGeometryType::eBOX)
        valid = valid && static_cast<const PxBoxGeometry&>(geometry).isValid() &&
                IsFinite(static_cast<const PxBoxGeometry&>(geometry).halfExtents);
    else
        valid = false;
    if (!valid)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::overlap: only a valid sphere or box at a valid pose can be tested.");
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    RefreshQueryBounds();
    HitGatherer<PxOverlapHit> gatherer(hitCall, filterData, filterCall);
    const PxGeometryHolder query(geometry);
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(geometry, pose, 1.0f);
    OverlapQuery callback(query, ToWorld(pose), gatherer);
    m_Broadphase->aabbTest(ToWorld(bounds.minimum), ToWorld(bounds.maximum), callback);
    return gatherer.Finish();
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
    const MaterialImpl& a = *shape0->m_Material;
    const MaterialImpl& b = *shape1->m_Material;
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
    WorldDelete(m_SpareConfiguration);
    m_SpareConfiguration = nullptr;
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
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override
    {
        KitArray<PxVec3> vertices;
        KitArray<ConvexMeshImpl::Plane> planes;
        if (!desc.isValid() || (desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCooking::cookConvexMesh: the description is not valid or does not ask for the hull.");
            return false;
        }
        if (!ComputeHull(desc, vertices, planes))
        {
            KIT_REPORT(eINVALID_OPERATION, "PxCooking::cookConvexMesh: the points have no hull within %u vertices.", desc.vertexLimit);
            return false;
        }
        CookedWriter writer(stream);
        return WriteConvex(writer, vertices, planes);
    }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        KitArray<PxVec3> vertices;
        KitArray<PxU32> indices, remap;
        if (!Clean(desc, vertices, indices, remap))
            return false;
        CookedWriter writer(stream);
        return WriteTriangles(writer, vertices, indices, remap);
    }
    PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertion) override
    {
        KitBufferStream cooked;
        if (!cookTriangleMesh(desc, cooked))
            return nullptr;
        return insertion.insertTriangleMesh(cooked.m_Bytes.begin(), cooked.m_Bytes.Size());
    }
    static bool Clean(const PxTriangleMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<PxU32>& indices, KitArray<PxU32>& remap)
    {
        if (!desc.isValid())
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: the description is not valid.");
            return false;
        }
        if (!CleanTriangles(desc, vertices, indices, remap))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: an index is past the points, a point is not finite, or no triangle has an area.");
            return false;
        }
        return true;
    }
    void release() override
    {
        --m_Foundation.m_Children;
        KitDelete(this);
    }
    FoundationImpl& m_Foundation;
    PxCookingParams m_Params;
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

void SceneImpl::CheckRegistrations() const
{
#if ZELKO_ENABLE_ASSERTS
    std::string problem;
    if (!internal::ValidateKitScene(internal::RecordOfScene(*this), problem))
        KIT_REPORT(eINTERNAL_ERROR, "PxScene: the scene's registrations are inconsistent: %s.", problem.c_str());
#endif
}
}

namespace internal
{
KitSceneRecord RecordOfScene(const PxScene& scene)
{
    const SceneImpl& impl = static_cast<const SceneImpl&>(scene);
    std::unordered_set<const void*> known;
    for (PxU32 i = 0; i < impl.m_Physics.m_Actors.Size(); ++i)
        known.insert(impl.m_Physics.m_Actors[i]);
    KitSceneRecord record;
    record.scene = &impl;
    record.world = impl.m_World;
    for (PxU32 i = 0; i < impl.m_Actors.Size(); ++i)
    {
        const ActorCore& core = *impl.m_Actors[i];
        KitSceneRecord::Actor actor;
        actor.core = &core;
        actor.scene = core.m_Scene;
        actor.world = core.m_World;
        actor.inPhysics = known.count(&core) != 0;
        actor.boundsDirty = core.m_BoundsDirty;
        for (PxU32 j = 0; j < core.m_Shapes.Size(); ++j)
            actor.shapeActors.push_back(core.m_Shapes[j]->m_Actor);
        record.actors.push_back(std::move(actor));
    }
    for (PxU32 i = 0; i < impl.m_DirtyBounds.Size(); ++i)
        record.dirtyBounds.push_back(impl.m_DirtyBounds[i]);
    return record;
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

PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    const PxU32 count = contactCount < bufferSize ? contactCount : bufferSize;
    for (PxU32 i = 0; i < count && internalPoints != nullptr; ++i)
        userBuffer[i] = internalPoints[i];
    return internalPoints != nullptr ? count : 0;
}

bool PxConvexMeshGeometry::isValid() const
{
    return convexMesh != nullptr && IsUsableScale(scale);
}

bool PxTriangleMeshGeometry::isValid() const
{
    return triangleMesh != nullptr && IsUsableScale(scale) && scale.rotation.x == 0.0f && scale.rotation.y == 0.0f &&
           scale.rotation.z == 0.0f;
}

const PxGeometry& PxGeometryHolder::any() const
{
    switch (mType)
    {
        case PxGeometryType::eBOX: return mBox;
        case PxGeometryType::eCAPSULE: return mCapsule;
        case PxGeometryType::eCONVEXMESH: return mConvex;
        case PxGeometryType::eTRIANGLEMESH: return mTriangles;
        default: return mSphere;
    }
}

void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    mType = geometry.getType();
    switch (mType)
    {
        case PxGeometryType::eSPHERE: mSphere = static_cast<const PxSphereGeometry&>(geometry); break;
        case PxGeometryType::eBOX: mBox = static_cast<const PxBoxGeometry&>(geometry); break;
        case PxGeometryType::eCAPSULE: mCapsule = static_cast<const PxCapsuleGeometry&>(geometry); break;
        case PxGeometryType::eCONVEXMESH: mConvex = static_cast<const PxConvexMeshGeometry&>(geometry); break;
        case PxGeometryType::eTRIANGLEMESH: mTriangles = static_cast<const PxTriangleMeshGeometry&>(geometry); break;
        default: mType = PxGeometryType::eINVALID; break;
    }
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    const btMatrix3x3 basis(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
    btVector3 extents(0, 0, 0);
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
            extents = btVector3(r, r, r);
            break;
        }
        case PxGeometryType::eBOX:
        {
            const btVector3 h = ToWorld(static_cast<const PxBoxGeometry&>(geometry).halfExtents);
            const btMatrix3x3 absolute = basis.absolute();
            extents = btVector3(absolute[0].dot(h), absolute[1].dot(h), absolute[2].dot(h));
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            const btVector3 axis = basis.getColumn(0) * capsule.halfHeight;
            extents = btVector3(std::fabs(axis.x()), std::fabs(axis.y()), std::fabs(axis.z())) +
                      btVector3(capsule.radius, capsule.radius, capsule.radius);
            break;
        }
        case PxGeometryType::eCONVEXMESH:
        case PxGeometryType::eTRIANGLEMESH:
        {
            // The box of the scaled vertices about the pose, turned.
            const bool convex = geometry.getType() == PxGeometryType::eCONVEXMESH;
            const PxConvexMeshGeometry* hull = convex ? &static_cast<const PxConvexMeshGeometry&>(geometry) : nullptr;
            const PxTriangleMeshGeometry* triangles = convex ? nullptr : &static_cast<const PxTriangleMeshGeometry&>(geometry);
            const PxVec3* vertices = convex ? hull->convexMesh->getVertices() : triangles->triangleMesh->getVertices();
            const PxU32 count = convex ? hull->convexMesh->getNbVertices() : triangles->triangleMesh->getNbVertices();
            const btMatrix3x3 toWorld = basis * ScaleMatrix(convex ? hull->scale : triangles->scale);
            btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
            for (PxU32 i = 0; i < count; ++i)
            {
                const btVector3 v = toWorld * ToWorld(vertices[i]);
                low.setMin(v);
                high.setMax(v);
            }
            const btVector3 centre = (low + high) * 0.5f, half = (high - low) * 0.5f * inflation;
            PxBounds3 bounds;
            bounds.minimum = PxVec3(pose.p.x + centre.x() - half.x(), pose.p.y + centre.y() - half.y(), pose.p.z + centre.z() - half.z());
            bounds.maximum = PxVec3(pose.p.x + centre.x() + half.x(), pose.p.y + centre.y() + half.y(), pose.p.z + centre.z() + half.z());
            return bounds;
        }
        default: break;
    }
    extents *= inflation;
    PxBounds3 bounds;
    bounds.minimum = PxVec3(pose.p.x - extents.x(), pose.p.y - extents.y(), pose.p.z - extents.z());
    bounds.maximum = PxVec3(pose.p.x + extents.x(), pose.p.y + extents.y(), pose.p.z + extents.z());
    return bounds;
}

// ---- Sweeps ----

namespace
{
// A convex geometry as a shape of the world, built in place.
class ConvexOfGeometry
{
public:
    explicit ConvexOfGeometry(const PxGeometry& geometry)
    {
        switch (geometry.getType())
        {
            case PxGeometryType::eSPHERE:
            {
                const PxSphereGeometry& sphere = static_cast<const PxSphereGeometry&>(geometry);
                if (!sphere.isValid())
                    break;
                m_Sphere.setUnscaledRadius(sphere.radius);
                m_Shape = &m_Sphere;
                break;
            }
            case PxGeometryType::eBOX:
            {
                const PxBoxGeometry& box = static_cast<const PxBoxGeometry&>(geometry);
                if (!box.isValid() || !IsFinite(box.halfExtents))
                    break;
                m_Box.emplace(ToWorld(box.halfExtents));
                m_Box->setMargin(0.0f);
                m_Shape = &*m_Box;
                break;
            }
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
                if (!capsule.isValid())
                    break;
                m_Capsule.emplace(capsule.radius, 2.0f * capsule.halfHeight);
                m_Shape = &*m_Capsule;
                break;
            }
            case PxGeometryType::eCONVEXMESH:
            {
                const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
                if (!convex.isValid())
                    break;
                m_Hull.emplace(*static_cast<const ConvexMeshImpl*>(convex.convexMesh), convex.scale);
                m_Shape = &*m_Hull;
                break;
            }
            default: break;
        }
    }
    const btConvexShape* Get() const { return m_Shape; }

private:
    btSphereShape m_Sphere{1.0f};
    std::optional<btBoxShape> m_Box;
    std::optional<btCapsuleShapeX> m_Capsule;
    std::optional<HullShape> m_Hull;
    const btConvexShape* m_Shape = nullptr;
};

// The first contact of a convex shape moving along a unit direction (or standing, for a zero one)
// against a convex shape at rest, by conservative advancement over the distance of the two.
struct ConvexSweepResult
{
    btScalar distance = 0;
    // From the resting shape towards the moving one; the point lies on the resting shape.
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    // Set for a start in contact or overlap; depth is then the overlap's depth (0 for a touch).
    bool initial = false;
    btScalar depth = 0;
};

constexpr btScalar kSweepTolerance = 1e-4f;

bool ConvexSweep(const btConvexShape& moving, const btTransform& start, const btVector3& direction, btScalar maxDistance,
                 const btConvexShape& resting, const btTransform& frame, btScalar inflation, ConvexSweepResult& result)
{
    const btScalar margins = moving.getMargin() + resting.getMargin() + inflation;
    btScalar t = 0;
    btVector3 guess = frame.getOrigin() - start.getOrigin();
    if (guess.fuzzyZero())
        guess = btVector3(1, 0, 0);
    for (int iteration = 0; iteration < 64; ++iteration)
    {
        btTransform at = start;
        at.setOrigin(start.getOrigin() + direction * t);
        btGjkEpaSolver2::sResults distance;
        if (!btGjkEpaSolver2::Distance(&moving, at, &resting, frame, guess, distance))
        {
            // The cores overlap: only a start can be that deep.
            btGjkEpaSolver2::sResults penetration;
            result.initial = t == 0;
            result.distance = t;
            if (btGjkEpaSolver2::Penetration(&moving, at, &resting, frame, guess, penetration, true))
            {
                const btVector3 apart = penetration.witnesses[1] - penetration.witnesses[0];
                result.normal = apart.length2() > btScalar(1e-12) ? apart.normalized() : penetration.normal;
                result.depth = -penetration.distance + inflation;
                result.point = penetration.witnesses[1];
            }
            else
            {
                result.normal = -direction;
                result.depth = margins;
                result.point = at.getOrigin();
            }
            return true;
        }
        const btVector3 between = distance.witnesses[0] - distance.witnesses[1];
        const btScalar length = between.length();
        const btVector3 normal = length > btScalar(1e-9) ? between / length : distance.normal;
        const btScalar gap = distance.distance - margins;
        if (gap <= kSweepTolerance)
        {
            result.initial = t == 0;
            result.distance = t;
            result.normal = normal;
            result.depth = result.initial ? btMax(btScalar(0), -gap) : btScalar(0);
            result.point = distance.witnesses[1] + normal * resting.getMargin();
            return true;
        }
        const btScalar approach = -direction.dot(normal);
        if (approach <= btScalar(1e-7))
            return false;
        t += gap / approach;
        if (t > maxDistance)
            return false;
        guess = distance.witnesses[1] - distance.witnesses[0];
    }
    result.distance = t;
    result.normal = -direction;
    result.point = start.getOrigin() + direction * t;
    return true;
}

// Keeps the best contact over the triangles of a mesh: the deepest start, else the nearest hit.
class TriangleSweep final : public btTriangleCallback
{
public:
    TriangleSweep(const btConvexShape& moving, const btTransform& start, const btVector3& direction, btScalar maxDistance, btScalar inflation)
        : m_Moving(moving), m_Start(start), m_Direction(direction), m_MaxDistance(maxDistance), m_Inflation(inflation)
    {
    }
    void processTriangle(btVector3* triangle, int, int triangleIndex) override
    {
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        shape.setMargin(0.0f);
        ConvexSweepResult result;
        if (!ConvexSweep(m_Moving, m_Start, m_Direction, m_MaxDistance, shape, btTransform::getIdentity(), m_Inflation, result))
            return;
        const bool better = !m_Found || (result.initial && (!m_Best.initial || result.depth > m_Best.depth)) ||
                            (!result.initial && !m_Best.initial && result.distance < m_Best.distance);
        if (!better)
            return;
        m_Best = result;
        m_Triangle = PxU32(triangleIndex);
        m_Found = true;
    }
    const btConvexShape& m_Moving;
    btTransform m_Start;
    btVector3 m_Direction;
    btScalar m_MaxDistance, m_Inflation;
    ConvexSweepResult m_Best;
    PxU32 m_Triangle = 0xFFFFFFFF;
    bool m_Found = false;
};
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1,
                            const PxTransform& pose1, PxSweepHit& sweepHit, PxU32 hitFlags, PxReal inflation)
{
    sweepHit = PxSweepHit();
    const btVector3 direction = ToWorld(unitDir);
    const btScalar length2 = direction.length2();
    const bool standing = length2 == 0;
    const ConvexOfGeometry moving(geom0);
    if (!IsFinite(unitDir) || (!standing && std::fabs(length2 - 1.0f) > 1e-3f) || !(maxDist >= 0.0f) || !std::isfinite(maxDist) ||
        !IsValidPose(pose0) || !IsValidPose(pose1) || !(inflation >= 0.0f) || moving.Get() == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxGeometryQuery::sweep: a unit direction, a finite distance, valid poses and a valid sphere, capsule, "
                                       "box or convex mesh to sweep are needed.");
        return false;
    }
    const btTransform start = ToWorld(pose0);
    const btTransform frame = ToWorld(pose1);
    const btScalar reach = standing ? btScalar(0) : btScalar(maxDist);
    ConvexSweepResult result;
    PxU32 triangle = 0xFFFFFFFF;
    if (geom1.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        const PxTriangleMeshGeometry& mesh = static_cast<const PxTriangleMeshGeometry&>(geom1);
        if (!mesh.isValid())
            return false;
        btScaledBvhTriangleMeshShape shape(static_cast<const TriangleMeshImpl*>(mesh.triangleMesh)->m_Shape, ToWorld(mesh.scale.scale));
        // In the mesh's frame: the box the moving shape sweeps through.
        const btTransform local = frame.inverseTimes(start);
        const btVector3 localDirection = frame.getBasis().transpose() * direction;
        btVector3 low, high, endLow, endHigh;
        moving.Get()->getAabb(local, low, high);
        btTransform end = local;
        end.setOrigin(local.getOrigin() + localDirection * reach);
        moving.Get()->getAabb(end, endLow, endHigh);
        low.setMin(endLow);
        high.setMax(endHigh);
        const btVector3 grow(inflation + kSweepTolerance, inflation + kSweepTolerance, inflation + kSweepTolerance);
        TriangleSweep sweep(*moving.Get(), local, localDirection, reach, inflation);
        shape.processAllTriangles(&sweep, low - grow, high + grow);
        if (!sweep.m_Found)
            return false;
        result = sweep.m_Best;
        result.normal = frame.getBasis() * result.normal;
        result.point = frame * result.point;
        triangle = sweep.m_Triangle;
    }
    else
    {
        const ConvexOfGeometry resting(geom1);
        if (resting.Get() == nullptr)
        {
            if (geom1.getType() != PxGeometryType::eHEIGHTFIELD)
                KIT_REPORT(eINVALID_PARAMETER, "PxGeometryQuery::sweep: the geometry swept against is not valid.");
            return false;
        }
        if (!ConvexSweep(*moving.Get(), start, direction, reach, *resting.Get(), frame, inflation, result))
            return false;
    }
    sweepHit.faceIndex = triangle;
    sweepHit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    if (result.initial)
    {
        // A start in contact: with the separating direction on request, else against the sweep.
        const bool separate = (hitFlags & PxHitFlag::eMTD) != 0;
        sweepHit.distance = separate ? -result.depth : 0.0f;
        sweepHit.normal = separate ? FromWorld(result.normal) : FromWorld(standing ? result.normal : -direction);
        sweepHit.position = FromWorld(separate ? result.point : start.getOrigin());
        if (separate)
            sweepHit.flags |= PxHitFlag::eMTD;
        return true;
    }
    sweepHit.distance = result.distance;
    sweepHit.normal = FromWorld(result.normal);
    sweepHit.position = FromWorld(result.point);
    return true;
}

namespace
{
// Volume and the principal inertia per unit density about the geometry's own centre and axes.
bool UnitMassProperties(const PxGeometryHolder& geometry, float& volume, btVector3& inertia)
{
    const float pi = 3.14159265358979f;
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const float r = geometry.sphere().radius;
            volume = 4.0f / 3.0f * pi * r * r * r;
            inertia = btVector3(1, 1, 1) * (0.4f * volume * r * r);
            return true;
        }
        case PxGeometryType::eBOX:
        {
            const PxVec3 h = geometry.box().halfExtents;
            volume = 8.0f * h.x * h.y * h.z;
            inertia = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) * (volume / 3.0f);
            return true;
        }
        case PxGeometryType::eCAPSULE:
        {
            const float r = geometry.capsule().radius;
            const float h = geometry.capsule().halfHeight;
            const float cylinder = pi * r * r * 2.0f * h;
            const float sphere = 4.0f / 3.0f * pi * r * r * r;
            volume = cylinder + sphere;
            const float along = cylinder * r * r * 0.5f + sphere * 0.4f * r * r;
            const float across = cylinder * (r * r * 0.25f + h * h / 3.0f) + sphere * (0.4f * r * r + h * h + 0.75f * h * r);
            inertia = btVector3(along, across, across);
            return true;
        }
        default: return false;
    }
}
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    if (!(mass > 0.0f) || !std::isfinite(mass) || (massLocalPose != nullptr && !IsFinite(*massLocalPose)))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: the mass must be positive and finite.");
        return false;
    }
    const PxU32 count = body.getNbShapes();
    float totalVolume = 0.0f;
    btVector3 centroid(0, 0, 0);
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        if (!includeNonSimShapes && (shape->getFlags() & eSIMULATION_SHAPE) == 0)
            continue;
        float volume = 0.0f;
        btVector3 inertia;
        if (!UnitMassProperties(shape->getGeometry(), volume, inertia))
            continue;
        totalVolume += volume;
        centroid += ToWorld(shape->getLocalPose().p) * volume;
    }
    body.setMass(mass);
    if (!(totalVolume > 0.0f))
        return false;
    const btVector3 center = massLocalPose != nullptr ? ToWorld(*massLocalPose) : centroid / totalVolume;
    const float density = mass / totalVolume;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        if (!includeNonSimShapes && (shape->getFlags() & eSIMULATION_SHAPE) == 0)
            continue;
        float volume = 0.0f;
        btVector3 inertia;
        if (!UnitMassProperties(shape->getGeometry(), volume, inertia))
            continue;
        const PxTransform pose = shape->getLocalPose();
        const btMatrix3x3 rotation(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
        const btMatrix3x3 local = rotation.scaled(inertia) * rotation.transpose();
        const btVector3 d = ToWorld(pose.p) - center;
        const float d2 = d.length2();
        const btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(), -d.y() * d.z(),
                                -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
        for (int row = 0; row < 3; ++row)
            tensor[row] += (local[row] + shift[row] * volume) * density;
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    tensor.diagonalize(axes, 1e-9f, 32);
    btQuaternion orientation;
    axes.getRotation(orientation);
    orientation.normalize();
    body.setCMassLocalPose(PxTransform(FromWorld(center), PxQuat(orientation.x(), orientation.y(), orientation.z(), orientation.w())));
    body.setMassSpaceInertiaTensor(PxVec3(std::fabs(tensor[0][0]), std::fabs(tensor[1][1]), std::fabs(tensor[2][2])));
    return true;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode mode, bool wakeup)
{
    if (!IsFinite(force) || !IsFinite(pos))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::addForceAtPos: the force or the position is not valid.");
        return;
    }
    const btTransform centre = ToWorld(body.getGlobalPose()) * ToWorld(body.getCMassLocalPose());
    const btVector3 torque = (ToWorld(pos) - centre.getOrigin()).cross(ToWorld(force));
    body.addForce(force, mode, wakeup);
    if (!torque.isZero())
        body.addTorque(FromWorld(torque), mode, wakeup);
}

// ---- What the controller library shares of the kit ----

void* internal::AllocateObject(size_t size, const char* typeName)
{
    void* memory = KitAllocate(size, typeName);
    if (memory != nullptr)
        s_LiveObjects.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void internal::FreeObject(void* block)
{
    if (block == nullptr)
        return;
    KitFree(block);
    s_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

void internal::ReportError(PxErrorCode code, const char* file, int line, const char* message)
{
    Report(code, file, line, "%s", message);
}

PxU32 PxGetLiveObjectCount()
{
    return s_LiveObjects.load(std::memory_order_relaxed);
}
}
