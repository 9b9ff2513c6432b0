// The kit's readers of stored meshes over any bytes: each input is offered as a cooked convex
// mesh, a cooked triangle mesh and a height field. Whatever is made is walked whole (every
// vertex, every index and remap entry, every height) and bounded as a geometry, then released.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

#include <cmath>

namespace
{
using namespace physkit;

PxPhysics* s_Physics = nullptr;
// Volatile, so the compiler must keep the reads of mesh data that feed it.
volatile float s_Sink = 0.0f;

void Touch(const PxVec3& v)
{
    s_Sink = s_Sink + v.x + v.y + v.z;
}

void Walk(PxConvexMesh& mesh)
{
    for (PxU32 i = 0; i < mesh.getNbVertices(); ++i)
        Touch(mesh.getVertices()[i]);
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(PxConvexMeshGeometry(&mesh), PxTransform());
    Touch(bounds.minimum);
}

void Walk(PxTriangleMesh& mesh)
{
    const PxU32 vertices = mesh.getNbVertices();
    for (PxU32 i = 0; i < vertices; ++i)
        Touch(mesh.getVertices()[i]);
    for (PxU32 t = 0; t < mesh.getNbTriangles(); ++t)
    {
        // An index must name a vertex. The trap turns a bad one into a crash even if nothing reads
        // through it: with 4 vertices, triangle 2 uses entries 6 to 8, and a 4 there stops the
        // run.
        for (int c = 0; c < 3; ++c)
            if (mesh.getTriangles()[3 * t + PxU32(c)] >= vertices)
                __builtin_trap();
        s_Sink = s_Sink + float(mesh.getTrianglesRemap()[t]);
    }
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(PxTriangleMeshGeometry(&mesh), PxTransform());
    Touch(bounds.maximum);
}

void Walk(PxHeightField& field)
{
    for (PxU32 row = 0; row <= field.getNbRows(); ++row)
        for (PxU32 column = 0; column <= field.getNbColumns(); ++column)
            s_Sink = s_Sink + field.getHeight(row, column);
}
}

// The physics object is made once and serves each input; if making it fails, the pointer stays
// null and inputs return at once.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetPhysicsErrorStream());
    if (foundation != nullptr)
        s_Physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The length is handed on as 32 bits, so a larger size would be cut short by the cast below.
    if (s_Physics == nullptr || size > 0xFFFFFFFFu)
        return 0;
    const uint32_t length = uint32_t(size);
    {
        // Each reader gets a stream of its own, so it starts at the first byte whatever the one
        // before consumed. A null result just means the bytes made no mesh; one that was made is
        // released before the next reader runs.
        MemoryStream stream(data, length);
        if (PxConvexMesh* mesh = s_Physics->createConvexMesh(stream))
        {
            Walk(*mesh);
            mesh->release();
        }
    }
    {
        MemoryStream stream(data, length);
        if (PxTriangleMesh* mesh = s_Physics->createTriangleMesh(stream))
        {
            Walk(*mesh);
            mesh->release();
        }
    }
    {
        MemoryStream stream(data, length);
        if (PxHeightField* field = s_Physics->createHeightField(stream))
        {
            Walk(*field);
            field->release();
        }
    }
    return 0;
}
