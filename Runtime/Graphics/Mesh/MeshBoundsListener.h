#pragma once

class Mesh;

// Told of a mesh's bounds: code that keeps something derived from them (culling records, cached
// boxes) links a node pointing at one of these into the mesh's bounds-listener list
// (Mesh::AddBoundsListener). The mesh calls the listeners in list order; a listener may unlink
// its own node while it is called. After OnMeshDestroyed the node is out of the list.
class MeshBoundsListener
{
public:
    virtual void OnMeshDestroyed(Mesh& mesh) = 0;
    // Called whenever the mesh's bounds or a sub-mesh's bounds were recalculated.
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;

protected:
    ~MeshBoundsListener() = default;
};
