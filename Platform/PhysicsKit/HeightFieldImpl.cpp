/*
 * Builds the triangle surface of a grid of heights on first demand and lends it out as scaled
 * triangle-mesh geometry. HeightFieldAsTriangles checks the type and validity, then asks
 * Surface(), which keeps its result in m_Surface. The mesh stays in sample units and the scale
 * travels with the geometry, so shapes of different scales can share one mesh.
 */
#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/KitInternal.h"

#include <cmath>

namespace physkit
{
namespace internal
{
HeightFieldImpl::~HeightFieldImpl()
{
    // The surface is the field's own, never counted among the program's triangle meshes.
    DeleteObject(m_Surface);
}

PxReal HeightFieldImpl::getHeight(PxU32 row, PxU32 column) const
{
    return row < m_Rows && column < m_Columns ? PxReal(m_Heights[row * m_Columns + column]) : 0.0f;
}

const TriangleMeshImpl* HeightFieldImpl::Surface()
{
    if (m_Surface != nullptr)
        return m_Surface;
    TriangleMeshImpl* surface = NewObject<TriangleMeshImpl>("PxTriangleMesh");
    if (surface == nullptr)
        return nullptr;
    bool good = true;
    for (PxU32 r = 0; good && r < m_Rows; ++r)
        for (PxU32 c = 0; good && c < m_Columns; ++c)
            good = surface->m_Vertices.PushBack(PxVec3(PxReal(r), getHeight(r, c), PxReal(c)));
    // Each cell's two triangles face up (+Y): (r,c) (r,c+1) (r+1,c) and (r+1,c) (r,c+1) (r+1,c+1).
    for (PxU32 r = 0; good && r + 1 < m_Rows; ++r)
        for (PxU32 c = 0; good && c + 1 < m_Columns; ++c)
        {
            // In a grid 3 columns wide, the cell at row 1, column 0 has corners 3, 4, 6 and 7.
            const PxU32 v00 = r * m_Columns + c, v01 = v00 + 1, v10 = v00 + m_Columns, v11 = v10 + 1;
            const PxU32 corners[6] = {v00, v01, v10, v10, v01, v11};
            for (PxU32 corner : corners)
                good = good && surface->m_Indices.PushBack(corner);
            // One entry a triangle, holding its own number: the first cell appends 0 and then 1.
            good = good && surface->m_Remap.PushBack(surface->m_Remap.Size()) && surface->m_Remap.PushBack(surface->m_Remap.Size());
        }
    if (!good || !surface->Build())
    {
        // m_Surface stays null after a failure, so a later call tries again.
        DeleteObject(surface);
        return nullptr;
    }
    m_Surface = surface;
    return m_Surface;
}

bool HeightFieldAsTriangles(const PxGeometry& geometry, PxTriangleMeshGeometry& triangles)
{
    if (geometry.getType() != PxGeometryType::eHEIGHTFIELD)
        return false;
    const PxHeightFieldGeometry& field = static_cast<const PxHeightFieldGeometry&>(geometry);
    if (!field.isValid())
        return false;
    const TriangleMeshImpl* surface = static_cast<HeightFieldImpl*>(field.heightField)->Surface();
    if (surface == nullptr)
        return false;
    triangles = PxTriangleMeshGeometry(const_cast<TriangleMeshImpl*>(surface),
                                       PxMeshScale(PxVec3(field.rowScale, field.heightScale, field.columnScale), PxQuat()));
    return true;
}
}

bool PxHeightFieldGeometry::isValid() const
{
    // Refuses NaN and infinity too; a zero scale would flatten the triangles and a negative one
    // would mirror them.
    const auto positive = [](PxReal scale) { return std::isfinite(scale) && scale > 0.0f; };
    return heightField != nullptr && positive(heightScale) && positive(rowScale) && positive(columnScale);
}
}
