/*
 * Copies a mesh's positions and triangle indices into the caller's arrays, checks them and then
 * optionally welds them. The order matters: readability is tested before anything is copied, and
 * the indices are checked against the unwelded positions, since welding may shrink that array.
 */
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Geometry/WeldVertices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/TextFormatting.h"

bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices,
                              dynamic_array<int32_t>& remap, uint32_t flags)
{
    remap.clear();
    // A mesh without vertices fails silently, and like the unreadable case below it leaves the
    // caller's positions and indices as they were; only the remap is emptied.
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.HasVertexData())
    {
        // The owner's hierarchy path, when there is one, then the asset path (always empty here) and the name.
        Object* owner = mesh.GetOwner() != 0 ? Object::FindObjectInMemory(mesh.GetOwner()) : nullptr;
        core::string context = owner != nullptr ? GetSceneHierarchyPathText(owner) : core::string();
        if (!context.empty())
            context += ", ";
        context += Format("Mesh asset path \"\" Mesh name \"%s\"", mesh.GetName());
        ErrorStringObject(Format("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. %s", context.c_str())
                              .c_str(),
                          mesh.GetInstanceID());
        return false;
    }
    positions.resize_uninitialized(mesh.GetVertexCount());
    mesh.ExtractVertices(positions.data());
    mesh.GetAllTriangles(indices);
    // Cooking trusts these: an index past the vertices would be read out of bounds.
    bool valid = indices.size() % 3 == 0;
    // With 4 vertices, index 3 passes and index 4 stops the loop; 7 indices fail before it starts,
    // as 7 % 3 is 1. An empty index list counts as valid.
    for (size_t i = 0; valid && i < indices.size(); ++i)
        valid = indices[i] < positions.size();
    if (!valid)
    {
        ErrorStringObject(Format("CollisionMeshData couldn't be created because the triangles of mesh \"%s\" are not whole or name "
                                 "vertices it does not have.",
                                 mesh.GetName())
                              .c_str(),
                          mesh.GetInstanceID());
        // The rejected data is already in the caller's arrays, so it is dropped here.
        positions.clear();
        indices.clear();
        return false;
    }
    if ((flags & kCollisionMeshNoWeld) == 0)
        WeldVertices(positions, indices, remap);
    return true;
}
