#pragma once
// The physics kit: a small rigid-body kit with the class names, numeric flags and call contracts
// the physics subsystem was written against, running on a discrete dynamics world underneath.
// Operations are listed in the order a program uses them: callbacks and foundation, physics and
// cooking, scene description and scene, tasks and the step, materials, actors and shapes.
// Nothing of the world underneath appears here.
//
// Threads: every call is made on one thread (the caller's main thread) except what the kit does
// itself inside a step: the step task runs wherever the scene's CPU dispatcher runs it, and
// allocations and error reports may then come from that thread. The callbacks must be thread-safe.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace physkit
{
typedef float PxReal;
typedef uint32_t PxU32;
typedef int32_t PxI32;

// The version a program must name; any other is refused.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030300;

// ---- Math values ----

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
};

struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
};

// A rigid pose: rotation q, then translation p.
struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

// ---- Callbacks the program hands to the kit ----

enum PxErrorCode : PxI32
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1
};

// Every kit allocation; blocks must be 16-byte aligned.
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

// Every kit message whose code is in the foundation's error level.
class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode code, const char* message, const char* file, int line) = 0;
};

class PxBaseTask;

// Runs kit tasks: submitTask must not wait; the dispatcher runs the task and then releases it.
class PxCpuDispatcher
{
public:
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
    virtual ~PxCpuDispatcher() {}
};

class PxOutputStream
{
public:
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() {}
};

class PxInputStream
{
public:
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() {}
};

// ---- Foundation ----

class PxFoundation
{
public:
    // Only messages whose code has a bit in the mask reach the error callback.
    virtual void setErrorLevel(PxErrorCode mask = eMASK_ALL) = 0;
    virtual PxErrorCode getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;
    // Only after every physics and cooking object made from it is released.
    virtual void release() = 0;

protected:
    virtual ~PxFoundation() {}
};

// A foreign version is refused: one eINVALID_PARAMETER report to the given callback, no foundation.
// One foundation at a time.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);

// ---- Physics ----

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
    bool isValid() const { return length > 0.0f && mass > 0.0f && speed > 0.0f; }
};

class PxScene;
class PxSceneDesc;
class PxMaterial;
class PxRigidDynamic;
class PxRigidStatic;
class PxProfileZoneManager;
class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;
class PxPhysicsInsertionCallback;
class PxVisualDebuggerConnectionManager;

class PxPhysics
{
public:
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxU32 getNbScenes() const = 0;
    // Null and an eOUT_OF_MEMORY report when 65535 materials exist.
    virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // Copies up to bufferSize live materials, in creation-slot order from startIndex; answers how many.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    // Live shapes on every actor.
    virtual PxU32 getNbShapes() const = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual PxFoundation& getFoundation() = 0;
    // This kit has no visual-debugger connection manager: always null.
    virtual PxVisualDebuggerConnectionManager* getPvdConnectionManager() = 0;
    // From a cooked form read off the stream; null, with an eINVALID_PARAMETER report, for bytes
    // that are not a whole cooked mesh of the kind (foreign, truncated, counts past the end,
    // indices past the points).
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    virtual PxPhysicsInsertionCallback& getPhysicsInsertionCallback() = 0;
    virtual PxU32 getNbConvexMeshes() const = 0;
    virtual PxU32 getNbTriangleMeshes() const = 0;
    // From the kit's height-field form read off the stream: magic "ZKHF", version 1, rows and
    // columns (each at least 2), then rows x columns 16-bit heights row by row, nothing after.
    // Null, with an eINVALID_PARAMETER report, for any other bytes.
    virtual PxHeightField* createHeightField(PxInputStream& stream) = 0;
    virtual PxU32 getNbHeightFields() const = 0;
    virtual void release() = 0;

protected:
    virtual ~PxPhysics() {}
};

// trackOutstandingAllocations and the profile zone manager are accepted and unused.
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false, PxProfileZoneManager* profileZoneManager = nullptr);
// Height fields are a kind of geometry this kit accepts as registered; the argument is unused.
void PxRegisterHeightFields(PxPhysics& physics, int unused = 0);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

// ---- Cooking ----

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& sc) : scale(sc) {}
    PxU32 targetPlatform = 0;
    PxReal skinWidth = 0.025f;
    PxReal areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    PxTolerancesScale scale;
    PxU32 meshPreprocessParams = 0;
    PxU32 meshCookingHint = 0;
    PxReal meshWeldTolerance = 0.0f;
    PxReal meshSizePerformanceTradeOff = 0.55f;
};

// ---- Meshes ----

struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

struct PxConvexFlag
{
    enum Enum : PxU32
    {
        // The hull of the points is computed; without it the points must already be a hull.
        eCOMPUTE_CONVEX = 4,
        // Accepted and kept; the hull is not grown.
        eINFLATE_CONVEX = 8
    };
};

// Points only (polygons and indices are not read): the hull of the points, at most vertexLimit
// vertices.
class PxConvexMeshDesc
{
public:
    bool isValid() const { return points.count >= 4 && points.stride >= 12 && points.data != nullptr && vertexLimit >= 4 && vertexLimit <= 256; }
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU32 flags = 0;
    PxU32 vertexLimit = 256;
};

struct PxMeshFlag
{
    enum Enum : PxU32
    {
        // The triangles' winding, and so their front faces, are reversed.
        eFLIPNORMALS = 2,
        e16_BIT_INDICES = 4
    };
};

// Points and triangles of three 32-bit (or with e16_BIT_INDICES 16-bit) indices. Material indices
// are not read.
class PxTriangleMeshDesc
{
public:
    bool isValid() const
    {
        return points.count >= 3 && points.stride >= 12 && points.data != nullptr && triangles.count >= 1 && triangles.data != nullptr &&
               triangles.stride >= ((flags & PxMeshFlag::e16_BIT_INDICES) != 0 ? 6u : 12u);
    }
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    const void* materialIndices = nullptr;
    PxReal convexEdgeThreshold = 0.001f;
};

// A reference-counted kit object: release drops the program's reference; shapes that use it
// keep it alive until they go.
class PxBase
{
public:
    virtual void release() = 0;
    virtual PxU32 getReferenceCount() const = 0;

protected:
    virtual ~PxBase() {}
};

class PxConvexMesh : public PxBase
{
public:
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    // The hull's faces.
    virtual PxU32 getNbPolygons() const = 0;
};

class PxTriangleMesh : public PxBase
{
public:
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // Three 32-bit indices per triangle, in the cooked order.
    virtual const PxU32* getTriangles() const = 0;
    // Per cooked triangle the index of the description's triangle it came from; cooking drops
    // degenerate triangles.
    virtual const PxU32* getTrianglesRemap() const = 0;
};

// A grid of sample heights (geometry type 6): rows along the shape's X axis, columns along its Z
// axis, heights along Y. Shapes of it collide with its surface, two triangles a cell; a shape
// keeps the field alive after the program released it.
class PxHeightField : public PxBase
{
public:
    virtual PxU32 getNbRows() const = 0;
    virtual PxU32 getNbColumns() const = 0;
    // The sample's height; 0 outside the grid.
    virtual PxReal getHeight(PxU32 row, PxU32 column) const = 0;
};

// Hands cooked data straight to the physics object (createTriangleMesh without a stream).
class PxPhysicsInsertionCallback
{
public:
    virtual ~PxPhysicsInsertionCallback() {}
    virtual PxTriangleMesh* insertTriangleMesh(const void* cookedData, PxU32 length) = 0;
};

class PxCooking
{
public:
    virtual const PxCookingParams& getParams() const = 0;
    virtual void setParams(const PxCookingParams& params) = 0;
    // The cooked form: magic, version, counts, then the hull's points and planes or the mesh's
    // points, triangles and remap table. False, with a report, for a description that is not
    // valid or has no hull, or when the stream takes fewer bytes than written.
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) = 0;
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;
    virtual PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertion) = 0;
    virtual void release() = 0;

protected:
    virtual ~PxCooking() {}
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// ---- Scene description ----

typedef PxU32 PxFilterObjectAttributes;
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};
typedef PxU32 PxFilterFlags;
typedef PxU32 PxPairFlags;

// What a filter shader answers for a pair: kept (0) or suppressed (no contacts, no reports).
enum PxFilterFlag : PxU32
{
    eFILTER_DEFAULT = 0,
    eKILL = 1,
    eSUPPRESS = 2
};

// What the kit does with a kept pair.
enum PxPairFlag : PxU32
{
    eSOLVE_CONTACT = 0x1,
    eNOTIFY_TOUCH_FOUND = 0x4,
    eNOTIFY_TOUCH_PERSISTS = 0x8,
    eNOTIFY_TOUCH_LOST = 0x10,
    eNOTIFY_CONTACT_POINTS = 0x200,
    eDETECT_DISCRETE_CONTACT = 0x400,
    eDETECT_CCD_CONTACT = 0x800,
    eCONTACT_DEFAULT = 0x401,
    eTRIGGER_DEFAULT = 0x414
};

// The attribute word of each shape handed to the filter shader.
enum PxFilterObjectFlag : PxU32
{
    eFILTER_RIGID_STATIC = 0,
    eFILTER_RIGID_DYNAMIC = 1,
    eFILTER_KINEMATIC = 0x10,
    eFILTER_TRIGGER = 0x20
};
typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

class PxActor;
class PxShape;

struct PxConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

// One touching pair's contact point as extracted from a report.
struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    // Points from the second shape towards the first.
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

enum PxContactPairHeaderFlag : PxU32
{
    eREMOVED_ACTOR_0 = 1,
    eREMOVED_ACTOR_1 = 2
};

struct PxContactPairHeader
{
    PxActor* actors[2] = {nullptr, nullptr};
    PxU32 flags = 0;
};

enum PxContactPairFlag : PxU32
{
    eREMOVED_SHAPE_0 = 1,
    eREMOVED_SHAPE_1 = 2,
    eINTERNAL_HAS_IMPULSES = 16
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU32 contactCount = 0;
    PxU32 flags = 0;
    // Touch found, persists or lost (PxPairFlag bits).
    PxPairFlags events = 0;
    // Copies up to bufferSize points; answers how many.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
    const PxContactPairPoint* internalPoints = nullptr;
};

enum PxTriggerPairFlag : PxU32
{
    eREMOVED_SHAPE_TRIGGER = 1,
    eREMOVED_SHAPE_OTHER = 2
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxActor* otherActor = nullptr;
    // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST.
    PxPairFlags status = 0;
    PxU32 flags = 0;
};

// Reports of a step, delivered on the fetching thread inside fetchResults. Shapes and actors
// flagged removed are gone: their pointers are keys only.
class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() {}
};

enum PxSceneFlag : PxU32
{
    eENABLE_ACTIVETRANSFORMS = 1,
    eENABLE_CCD = 4,
    eDISABLE_CCD_RESWEEP = 8,
    eADAPTIVE_FORCE = 16,
    eENABLE_KINEMATIC_STATIC_PAIRS = 32,
    eENABLE_KINEMATIC_PAIRS = 64,
    eENABLE_PCM = 512
};

enum PxBroadPhaseType : PxU32
{
    eSAP = 0,
    eMBP = 1
};

enum PxPruningStructure : PxU32
{
    eNONE = 0,
    eDYNAMIC_AABB_TREE = 1,
    eSTATIC_AABB_TREE = 2
};

struct PxSceneLimits
{
    PxU32 maxNbActors = 0, maxNbBodies = 0, maxNbStaticShapes = 0, maxNbDynamicShapes = 0;
    PxU32 maxNbAggregates = 0, maxNbConstraints = 0, maxNbRegions = 0, maxNbObjectsPerRegion = 0;
};

// What a scene is made from; the scene keeps a copy of every field.
class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale) : tolerancesScale(scale) {}
    // Valid: a filter shader, a CPU dispatcher, a positive wake-counter reset value, a
    // non-negative bounce threshold and a valid scale.
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    void* contactModifyCallback = nullptr;
    void* ccdContactModifyCallback = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxSimulationFilterShader filterShader = nullptr;
    void* filterCallback = nullptr;
    PxBroadPhaseType broadPhaseType = eSAP;
    void* broadPhaseCallback = nullptr;
    PxSceneLimits limits;
    PxU32 frictionType = 0;
    PxReal bounceThresholdVelocity = 2.0f;
    PxReal frictionOffsetThreshold = 0.04f;
    PxReal ccdMaxSeparation = 0.04f;
    PxU32 flags = eENABLE_PCM;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    void* gpuDispatcher = nullptr;
    void* spuDispatcher = nullptr;
    PxPruningStructure staticStructure = eDYNAMIC_AABB_TREE;
    PxPruningStructure dynamicStructure = eDYNAMIC_AABB_TREE;
    PxU32 dynamicTreeRebuildRateHint = 100;
    void* userData = nullptr;
    PxU32 solverBatchSize = 128;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 1u << 16;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxReal wakeCounterResetValue = 0.4f;
    PxBounds3 sanityBounds;
    PxReal meshContactMargin = 0.01f;
    PxReal contactCorrelationDistance = 0.025f;
    PxU32 simulationOrder = 0;
    PxTolerancesScale tolerancesScale;
};

struct PxBroadPhaseRegion
{
    PxBounds3 bounds;
    void* userData = nullptr;
};

// Splits the world box into nbSubdiv x nbSubdiv regions across the two axes other than upAxis;
// answers how many it wrote (nbSubdiv squared, or 0 for no subdivisions or no room).
namespace PxBroadPhaseExt
{
PxU32 createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 nbSubdiv, PxU32 upAxis = 1);
}

// ---- Tasks ----

class PxTaskManager;

// A unit of kit work. run executes it; release is called by whoever ran it, once, afterwards.
class PxBaseTask
{
public:
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// A task with a reference count and an optional continuation. When the count falls to 0 the task
// goes to its task manager's dispatcher; release passes the task's reference on the continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    // Takes a reference on the continuation; the count becomes 1.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    // The continuation's task manager is taken; the continuation must not be null.
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override;
    void removeReference() override;
    PxI32 getReference() const override;
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
};

// The scene's task manager: hands ready tasks to the scene's CPU dispatcher.
class PxTaskManager
{
public:
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    virtual void submitTask(PxBaseTask& task) = 0;

protected:
    virtual ~PxTaskManager() {}
};

// ---- Scene queries ----

class PxRigidActor;
class PxGeometry;

// What a query looks at and which callbacks it asks for.
struct PxQueryFlag
{
    enum Enum : PxU32
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8,
        // The first blocking hit ends the query.
        eANY_HIT = 16
    };
};

// What a filter makes of a candidate: dropped, a touch (every one wanted) or a block (the closest).
struct PxQueryHitType
{
    enum Enum : PxU32
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};

// The data a query fills in; eMESH_BOTH_SIDES lets rays hit the back faces of triangle meshes.
struct PxHitFlag
{
    enum Enum : PxU32
    {
        ePOSITION = 1,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eMESH_BOTH_SIDES = 128,
        // A sweep that starts in overlap reports the overlap's depth (as a negative distance) and
        // the direction that separates the shapes, instead of distance 0 against the sweep.
        eMTD = 512,
        eDEFAULT = 7
    };
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // The triangle of a mesh hit in the cooked mesh's order; 0xFFFFFFFF for any other shape.
    PxU32 faceIndex = 0xFFFFFFFF;
};

struct PxLocationHit : PxQueryHit
{
    // The PxHitFlag bits of the fields filled in.
    PxU32 flags = 0;
    PxVec3 position;
    PxVec3 normal;
    // Along the ray from its origin; 0 when the ray starts inside or on the shape.
    PxReal distance = 0;
};

struct PxRaycastHit : PxLocationHit
{
    // Barycentric coordinates of the hit on a mesh triangle: point = (1-u-v) v0 + u v1 + v v2.
    PxReal u = 0, v = 0;
};

struct PxOverlapHit : PxQueryHit
{
};

// The filter data handed to the callbacks and the PxQueryFlag bits.
struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    explicit PxQueryFilterData(PxU32 queryFlags) : flags(queryFlags) {}
    PxQueryFilterData(const PxFilterData& filterData, PxU32 queryFlags) : data(filterData), flags(queryFlags) {}
    PxFilterData data;
    PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

// Called per candidate shape before its exact test (ePREFILTER) and per hit after it (ePOSTFILTER).
// Without a pre-filter every candidate blocks; without a post-filter the pre-filter's answer holds.
class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxU32& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

// Gathers a query's hits: the closest block in `block`, touches in the caller's buffer. A full
// buffer is handed to processTouches (false ends the query) and emptied; touches left at the end
// are handed over once more and stay in the buffer (nbTouches). Touches farther than the final
// block are left out of the last handover. Without a touch buffer touches are dropped.
template<class HitType>
class PxHitCallback
{
public:
    PxHitCallback(HitType* touchBuffer, PxU32 touchBufferSize) : touches(touchBuffer), maxNbTouches(touchBufferSize) {}
    virtual ~PxHitCallback() {}
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// A callback that keeps what it is given: the block and the touches of the last handover.
template<class HitType>
class PxHitBuffer : public PxHitCallback<HitType>
{
public:
    explicit PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 touchBufferSize = 0) : PxHitCallback<HitType>(touchBuffer, touchBufferSize) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
    PxU32 getNbTouches() const { return this->nbTouches; }
};

template<class HitType, int N>
class PxHitBufferN : public PxHitBuffer<HitType>
{
public:
    PxHitBufferN() : PxHitBuffer<HitType>(m_Hits, N) {}

private:
    HitType m_Hits[N];
};

// A sweep's first contact: distance along the direction, the point on the other shape and the
// normal of its surface there, pointing towards the swept shape.
struct PxSweepHit : PxLocationHit
{
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;
template<int N>
using PxOverlapBufferN = PxHitBufferN<PxOverlapHit, N>;
template<int N>
using PxRaycastBufferN = PxHitBufferN<PxRaycastHit, N>;

// ---- Scene ----

struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
};

enum PxActorTypeSelectionFlag : PxU32
{
    eRIGID_STATIC = 1,
    eRIGID_DYNAMIC = 2
};

class PxActor;

class PxScene
{
public:
    virtual void release() = 0;
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(PxReal velocity) = 0;
    virtual PxReal getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client = 0) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback(PxU32 client = 0) const = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;
    virtual PxU32 getNbActors(PxU32 types) const = 0;
    virtual PxTaskManager* getTaskManager() const = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    virtual PxU32 getFlags() const = 0;
    // Regions are kept for the program to read; the broad phase underneath ignores them.
    virtual PxU32 addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool populateRegion = false) = 0;
    virtual PxU32 getNbBroadPhaseRegions() const = 0;
    virtual void addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    // Submits one task through the CPU dispatcher that advances the scene by exactly elapsedTime.
    // The completion task, when given, gets a reference that the step releases when its work is
    // done. A second simulate before fetchResults is refused with an eINVALID_OPERATION report.
    virtual void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          PxU32 scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    // Ends the pending step (waiting for it when block is true) and applies its results on the
    // calling thread; false when no step is pending or, without blocking, the step still runs.
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    // Every field of the description the scene was made with, as changed since by the setters.
    virtual const PxSceneDesc& getDescription() const = 0;
    virtual PxPhysics& getPhysics() = 0;
    // A ray from origin along the unit direction up to distance. False, with an eINVALID_PARAMETER
    // report, for a direction that is not unit length or a distance that is negative or not a
    // number; otherwise whether the callback got any hit. A ray that starts inside a solid shape
    // hits it at distance 0 with the normal against the ray.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                         PxU32 hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    // Shapes flagged eSCENE_QUERY_SHAPE or eTRIGGER_SHAPE take part in both queries, visited in the
    // scene's spatial order, not by distance.
    // The shapes a sphere or box at the pose overlaps (touching counts). Other geometries are
    // refused with an eINVALID_PARAMETER report.
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const = 0;

protected:
    virtual ~PxScene() {}
};

// ---- Materials ----

enum PxCombineMode : PxI32
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3
};

// Of two materials in contact, the higher combine mode applies.
class PxMaterial
{
public:
    virtual void setDynamicFriction(PxReal coefficient) = 0;
    virtual PxReal getDynamicFriction() const = 0;
    virtual void setStaticFriction(PxReal coefficient) = 0;
    virtual PxReal getStaticFriction() const = 0;
    virtual void setRestitution(PxReal restitution) = 0;
    virtual PxReal getRestitution() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode mode) = 0;
    virtual PxCombineMode getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode mode) = 0;
    virtual PxCombineMode getRestitutionCombineMode() const = 0;
    // The program's reference goes; shapes that use the material keep it alive until they go.
    virtual void release() = 0;

protected:
    virtual ~PxMaterial() {}
};

// The combined value of two coefficients under a combine mode.
PxReal PxCombine(PxCombineMode mode, PxReal a, PxReal b);

// ---- Geometry and shapes ----

enum class PxGeometryType : PxI32
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1
};

class PxGeometry
{
public:
    PxGeometryType getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType type) : mType(type) {}
    PxGeometryType mType;
};

class PxSphereGeometry : public PxGeometry
{
public:
    explicit PxSphereGeometry(PxReal r = 0.0f) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return radius > 0.0f && radius < 3.4e38f; }
    PxReal radius;
};

class PxBoxGeometry : public PxGeometry
{
public:
    explicit PxBoxGeometry(PxVec3 h = PxVec3()) : PxGeometry(PxGeometryType::eBOX), halfExtents(h) {}
    bool isValid() const { return halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f; }
    PxVec3 halfExtents;
};

// A capsule along the shape's local X axis: a cylinder of 2 halfHeight with hemispherical caps.
class PxCapsuleGeometry : public PxGeometry
{
public:
    explicit PxCapsuleGeometry(PxReal r = 0.0f, PxReal h = 0.0f) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(h) {}
    bool isValid() const { return radius > 0.0f && halfHeight >= 0.0f && radius < 3.4e38f && halfHeight < 3.4e38f; }
    PxReal radius;
    PxReal halfHeight;
};

// A mesh's vertices are scaled along the axes of the rotation: v' = R^T S R v.
struct PxMeshScale
{
    PxMeshScale() = default;
    explicit PxMeshScale(PxReal uniform) : scale(uniform, uniform, uniform) {}
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    bool isIdentity() const { return scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f; }
    PxVec3 scale{1.0f, 1.0f, 1.0f};
    PxQuat rotation;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh = nullptr, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    // A mesh and a non-zero finite scale.
    bool isValid() const;
    PxMeshScale scale;
    PxConvexMesh* convexMesh;
};

// Triangle meshes take a scale along the mesh's own axes only (rotation identity); they are
// simulated on static and kinematic actors.
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh = nullptr, const PxMeshScale& s = PxMeshScale(), PxU32 flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    bool isValid() const;
    PxMeshScale scale;
    PxU32 meshFlags;
    PxTriangleMesh* triangleMesh;
};

// A height field laid out with its scales: sample (row r, column c) of height h stands at
// (r rowScale, h heightScale, c columnScale) of the shape's frame. Simulated on static and
// kinematic actors, as triangle meshes are.
class PxHeightFieldGeometry : public PxGeometry
{
public:
    explicit PxHeightFieldGeometry(PxHeightField* field = nullptr, PxU32 flags = 0, PxReal height = 1.0f, PxReal row = 1.0f,
                                   PxReal column = 1.0f)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(field), heightScale(height), rowScale(row), columnScale(column),
          heightFieldFlags(flags)
    {
    }
    // A field and finite positive scales.
    bool isValid() const;
    PxHeightField* heightField;
    PxReal heightScale;
    PxReal rowScale;
    PxReal columnScale;
    PxU32 heightFieldFlags;
};

// Any one geometry by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    PxGeometryType getType() const { return mType; }
    const PxGeometry& any() const;
    const PxSphereGeometry& sphere() const { return mSphere; }
    const PxBoxGeometry& box() const { return mBox; }
    const PxCapsuleGeometry& capsule() const { return mCapsule; }
    const PxConvexMeshGeometry& convexMesh() const { return mConvex; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mTriangles; }
    const PxHeightFieldGeometry& heightField() const { return mHeightField; }
    void storeAny(const PxGeometry& geometry);

private:
    PxGeometryType mType = PxGeometryType::eINVALID;
    PxSphereGeometry mSphere;
    PxBoxGeometry mBox;
    PxCapsuleGeometry mCapsule;
    PxConvexMeshGeometry mConvex;
    PxTriangleMeshGeometry mTriangles;
    PxHeightFieldGeometry mHeightField;
};

namespace PxGeometryQuery
{
// The world box of the geometry at the pose, its extents scaled by inflation.
PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation = 1.01f);
// Moves geom0 (a sphere, capsule, box or convex mesh) from pose0 along the unit direction up to
// maxDist against geom1 at pose1 (any geometry but a plane) and reports the first
// contact; its surface is grown by inflation. A start in contact or overlap is a hit at distance 0
// with the normal against the direction, or, with eMTD, the overlap's depth and separating
// direction. False for no contact and, with an eINVALID_PARAMETER report, for invalid input.
bool sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1,
           const PxTransform& pose1, PxSweepHit& sweepHit, PxU32 hitFlags = PxHitFlag::eDEFAULT, PxReal inflation = 0.0f);
}

enum PxShapeFlag : PxU32
{
    eSIMULATION_SHAPE = 1,
    eSCENE_QUERY_SHAPE = 2,
    eTRIGGER_SHAPE = 4,
    eVISUALIZATION = 8
};

class PxRigidActor;

class PxShape
{
public:
    virtual PxGeometryType getGeometryType() const = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& geometry) const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& geometry) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const = 0;
    virtual bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const = 0;
    // Only a valid geometry of the shape's own type is taken.
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxRigidActor& getActor() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const = 0;
    virtual void setMaterials(PxMaterial* const* materials, PxU32 count) = 0;
    virtual PxU32 getFlags() const = 0;
    // A shape is simulation or trigger, never both: such a request is refused.
    virtual void setFlags(PxU32 flags) = 0;
    // Writing the simulation filter data makes the kit filter the shape's pairs again.
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setRestOffset(PxReal offset) = 0;
    virtual PxReal getRestOffset() const = 0;
    virtual void setContactOffset(PxReal offset) = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxShape() {}
};

// ---- Actors ----

enum class PxConcreteType : PxI32
{
    eUNDEFINED = 0,
    eRIGID_DYNAMIC = 6,
    eRIGID_STATIC = 7
};

enum PxActorFlag : PxU32
{
    eACTOR_VISUALIZATION = 1,
    eDISABLE_GRAVITY = 2
};

class PxActor
{
public:
    virtual PxConcreteType getConcreteType() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual void setActorFlag(PxActorFlag flag, bool value) = 0;
    virtual PxU32 getActorFlags() const = 0;
    // Removes the actor from its scene first, then its shapes and itself.
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxActor() {}
};

class PxRigidActor : public PxActor
{
public:
    // The actor's frame; a body's centre of mass is a separate frame relative to it.
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // Moves the actor frame to position and keeps its orientation: setGlobalPose with the
    // current rotation, without turning it into a pose and back.
    virtual void setGlobalPosition(const PxVec3& position, bool autowake = true) = 0;
    // Null and an eINVALID_PARAMETER report for invalid geometry or a missing material.
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose = PxTransform(),
                                 PxU32 shapeFlags = eVISUALIZATION | eSCENE_QUERY_SHAPE | eSIMULATION_SHAPE) = 0;
    // The shape goes; its touching pairs end with a lost report, and with wakeOnLostTouch the
    // bodies it touched wake up.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
};

enum PxForceMode : PxI32
{
    eFORCE = 0,
    eIMPULSE = 1,
    eVELOCITY_CHANGE = 2,
    eACCELERATION = 3
};

enum PxRigidBodyFlag : PxU32
{
    eKINEMATIC = 1,
    // Continuous collision detection for this body (the scene flag of the same value enables it).
    eENABLE_BODY_CCD = 4
};

class PxRigidBody : public PxRigidActor
{
public:
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual void setMass(PxReal mass) = 0;
    virtual PxReal getMass() const = 0;
    // Diagonal inertia in the centre-of-mass frame; a zero component locks rotation about that axis.
    virtual void setMassSpaceInertiaTensor(const PxVec3& m) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    // Each step scales the velocities by 1 / (1 + step * damping).
    virtual void setLinearDamping(PxReal damping) = 0;
    virtual PxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(PxReal damping) = 0;
    virtual PxReal getAngularDamping() const = 0;
    virtual void setMaxDepenetrationVelocity(PxReal velocity) = 0;
    virtual PxReal getMaxDepenetrationVelocity() const = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    // Accumulated until the next step; impulses and velocity changes act at its start.
    virtual void addForce(const PxVec3& force, PxForceMode mode = eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode mode = eFORCE, bool autowake = true) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag flag, bool value) = 0;
    virtual PxU32 getRigidBodyFlags() const = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    // Sleeping follows the wake counter: a body whose mass-normalised kinetic energy stays below
    // its sleep threshold for the scene's wake-counter reset value falls asleep.
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setWakeCounter(PxReal seconds) = 0;
    virtual PxReal getWakeCounter() const = 0;
    virtual void setSleepThreshold(PxReal threshold) = 0;
    virtual PxReal getSleepThreshold() const = 0;
    virtual void setMaxAngularVelocity(PxReal velocity) = 0;
    virtual PxReal getMaxAngularVelocity() const = 0;
    virtual void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const = 0;
    // A kinematic body reaches the target pose during the next step.
    virtual void setKinematicTarget(const PxTransform& destination) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

namespace PxRigidBodyExt
{
// Mass spread over the simulation shapes (all shapes with includeNonSimShapes) by volume: the
// centre of mass at massLocalPose or at the shapes' centroid, the inertia in its principal axes.
bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr, bool includeNonSimShapes = false);
// A force at a world point: the force and the torque about the centre of mass, in one mode.
void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode mode = eFORCE, bool wakeup = true);
}

// ---- Character controllers ----

// A world position in double precision.
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

class PxController;
class PxControllerManager;

// What a move touched, in the order the three passes met it.
struct PxControllerCollisionFlag
{
    enum Enum : PxU32
    {
        eCOLLISION_SIDES = 1,
        eCOLLISION_UP = 2,
        eCOLLISION_DOWN = 4
    };
};

// What a controller does on ground steeper than its slope limit.
struct PxControllerNonWalkableMode
{
    enum Enum : PxU32
    {
        // It cannot climb it, and is not moved otherwise.
        ePREVENT_CLIMBING = 0,
        // It cannot climb it and slides down it.
        ePREVENT_CLIMBING_AND_FORCE_SLIDING = 1
    };
};

// How a capsule climbs: easy (its round bottom rides up edges) or constrained (never more than
// the step offset in one move; the side pass does not lift it).
struct PxCapsuleClimbingMode
{
    enum Enum : PxU32
    {
        eEASY = 0,
        eCONSTRAINED = 1
    };
};

struct PxControllerShapeType
{
    enum Enum : PxU32
    {
        eBOX = 0,
        eCAPSULE = 1
    };
};

struct PxControllerHit
{
    PxController* controller = nullptr;
    // Where the controller touched, and the touched surface's normal there.
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    // The unit direction and the length of the motion that touched.
    PxVec3 dir;
    PxReal length = 0;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFF;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

// Told of every shape and controller a move touches, once each per move, inside the move.
class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() {}
};

// Whether two controllers block each other.
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() {}
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

// The obstacles of a move: shapes pass the query flags, then the filter callback's pre-filter
// (with ePREFILTER) and post-filter (with ePOSTFILTER); other controllers pass the controller
// filter. The controller's own shape never blocks it.
class PxControllerFilters
{
public:
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* callback = nullptr,
                                 PxControllerFilterCallback* cctFilterCallback = nullptr)
        : mFilterData(filterData), mFilterCallback(callback), mCCTFilterCallback(cctFilterCallback)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxU32 mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback;
};

// A moving obstacle of the program's own; this kit takes none.
class PxObstacleContext;

class PxControllerDesc
{
public:
    virtual ~PxControllerDesc() {}
    // The kit's rules; see each field.
    virtual bool isValid() const
    {
        return scaleCoeff >= 0.0f && volumeGrowth >= 1.0f && density >= 0.0f && slopeLimit >= 0.0f && stepOffset >= 0.0f &&
               contactOffset > 0.0f && material != nullptr;
    }
    PxControllerShapeType::Enum getType() const { return mType; }

    // The centre of the shape.
    PxExtendedVec3 position;
    PxVec3 upDirection{0.0f, 1.0f, 0.0f};
    // The cosine of the steepest walkable slope; 0 walks on any slope.
    PxReal slopeLimit = 0.707f;
    PxReal invisibleWallHeight = 0.0f;
    PxReal maxJumpHeight = 0.0f;
    // The skin kept between the shape and what it touches; positive.
    PxReal contactOffset = 0.1f;
    PxReal stepOffset = 0.5f;
    PxReal density = 10.0f;
    PxReal scaleCoeff = 0.8f;
    PxReal volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    // The older callback field; unused.
    void* callback = nullptr;
    void* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    bool registerDeletionListener = true;
    void* userData = nullptr;

protected:
    explicit PxControllerDesc(PxControllerShapeType::Enum type) : mType(type) {}
    PxControllerShapeType::Enum mType;
};

// A capsule standing along the up direction: height is the cylinder's length between the caps.
class PxCapsuleControllerDesc : public PxControllerDesc
{
public:
    PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    bool isValid() const override
    {
        return PxControllerDesc::isValid() && radius > 0.0f && height > 0.0f && stepOffset <= height + 2.0f * radius;
    }
    PxReal radius = 0.0f;
    PxReal height = 0.0f;
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
};

// A kinematic shape moved only by move and setPosition. A move runs in three passes, each a sweep
// of the shape with the contact offset kept as skin that slides along what it touches: up by the
// step offset (and the upward part of the motion), sideways, then down by the step offset and the
// downward part. Ground steeper than the slope limit stops climbing. Main thread.
class PxController
{
public:
    virtual PxControllerShapeType::Enum getType() const = 0;
    virtual void release() = 0;
    // Moves by disp; a motion shorter than minDist is not carried out. elapsedTime is the time
    // since the previous move (0 for the first). Answers PxControllerCollisionFlag bits.
    virtual PxU32 move(const PxVec3& disp, PxReal minDist, PxReal elapsedTime, const PxControllerFilters& filters,
                       const PxObstacleContext* obstacles = nullptr) = 0;
    // Puts the centre there without any test.
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    // The kinematic actor with the controller's one shape.
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(PxReal offset) = 0;
    virtual PxReal getStepOffset() const = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual PxVec3 getUpDirection() const = 0;
    virtual PxReal getSlopeLimit() const = 0;
    virtual PxControllerNonWalkableMode::Enum getNonWalkableMode() const = 0;
    // Forgets what the controller cached of the scene around it.
    virtual void invalidateCache() = 0;
    virtual PxScene* getScene() = 0;
    virtual void* getUserData() const = 0;
    virtual void setUserData(void* userData) = 0;

protected:
    virtual ~PxController() {}
};

class PxCapsuleController : public PxController
{
public:
    virtual PxReal getRadius() const = 0;
    virtual bool setRadius(PxReal radius) = 0;
    virtual PxReal getHeight() const = 0;
    virtual bool setHeight(PxReal height) = 0;
    virtual PxCapsuleClimbingMode::Enum getClimbingMode() const = 0;
    virtual bool setClimbingMode(PxCapsuleClimbingMode::Enum mode) = 0;
};

class PxControllerManager
{
public:
    virtual PxU32 getNbControllers() const = 0;
    virtual PxController* getController(PxU32 index) = 0;
    virtual PxScene& getScene() const = 0;
    // Null, with an eINVALID_PARAMETER report, for a description that is not valid.
    virtual PxController* createController(const PxControllerDesc& desc) = 0;
    virtual void purgeControllers() = 0;
    // Releases every controller left, then the manager.
    virtual void release() = 0;

protected:
    virtual ~PxControllerManager() {}
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// ---- Checks ----

// How many kit objects (foundation, physics, cooking, scenes, materials, actors, shapes,
// controller managers) are alive; 0 once everything made has been released.
PxU32 PxGetLiveObjectCount();
}
