#pragma once
// A height field read from its stored form: rows by columns of 16-bit heights, row-major. It
// lives while the program's reference or a shape holds it, counted as the meshes are. Its surface, two triangles a
// cell, is built as a triangle mesh of its own when the first shape needs it, on the program's
// thread; read only afterwards, so queries and steps may read it. Heights out of range read as 0.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/MeshBase.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>

namespace physkit
{
namespace internal
{
class HeightFieldImpl final : public MeshBase<PxHeightField>
{
public:
    ~HeightFieldImpl();
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxReal getHeight(PxU32 row, PxU32 column) const override;
    // The surface in sample units (x = row, y = height, z = column); null when it cannot be made.
    const TriangleMeshImpl* Surface();

    PxU32 m_Rows = 0;
    PxU32 m_Columns = 0;
    KitArray<int16_t> m_Heights;
    TriangleMeshImpl* m_Surface = nullptr;
};

// The surface of a valid height-field geometry as a triangle-mesh geometry scaled by its row,
// height and column scales; false for any other geometry, or when the surface cannot be made.
bool HeightFieldAsTriangles(const PxGeometry& geometry, PxTriangleMeshGeometry& triangles);
}
}
