#pragma once
// A mesh asset as far as collision needs it: CPU vertex positions and per-submesh triangle
// indices, whether the CPU data stays readable after load, the usage flags that ask for collision
// meshes to be baked at load, and its name. Changing the data through the setters is the mesh's
// own modification. Main thread only.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Mesh : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
public:
    // The usage flags that ask for the shared collision meshes at load.
    enum
    {
        kMeshUsageConvexCollision = 0x8,
        kMeshUsageTriangleCollision = 0x10
    };

    Mesh(MemLabelId label, ObjectCreationMode mode);

    void SetVertices(const Vector3f* positions, size_t count);
    size_t GetVertexCount() const { return m_Vertices.size(); }
    // Submeshes are triangle lists; the indices are taken as given, checked where they are used.
    void SetSubMeshCount(size_t count);
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    void SetIndices(size_t subMesh, const uint32_t* indices, size_t count);

    // Whether the CPU copy exists (false once an unreadable mesh's data was handed to the GPU).
    bool HasVertexData() const { return !m_Vertices.empty() || m_CPUDataPresent; }
    bool IsCPUDataPresent() const { return m_CPUDataPresent; }
    void SetCPUDataPresent(bool present) { m_CPUDataPresent = present; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(uint32_t flags) { m_MeshUsageFlags = flags; }

    void CopyVertexPositions(dynamic_array<Vector3f>& positions) const;
    // The indices of every submesh, in submesh order.
    void GetTriangleIndices(dynamic_array<uint32_t>& indices) const;
    // Triangles over all submeshes.
    uint32_t GetPrimitiveCount() const;

private:
    dynamic_array<Vector3f> m_Vertices;
    struct SubMesh
    {
        size_t firstIndex;
        size_t indexCount;
    };
    // Every submesh's indices, one after another.
    dynamic_array<uint32_t> m_Indices;
    dynamic_array<SubMesh> m_SubMeshes;
    uint32_t m_MeshUsageFlags;
    bool m_IsReadable;
    bool m_CPUDataPresent;
};
