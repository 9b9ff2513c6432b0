#pragma once
// The component that names the mesh its game object shows; other components (renderers, mesh
// colliders) take their mesh from it. It holds a reference only: the mesh is not owned. It hands
// the mesh to the game object's mesh renderer when it is loaded or set and whenever a component
// is added, and takes it back when it is destroyed. Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

class MeshFilter : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(MeshFilter, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void WillDestroyComponent() override;

    // The instance ID of the mesh; 0 for none.
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Gives the mesh to the game object's mesh renderer, when it has one, then tells the game
    // object ("OnMeshFilterChanged").
    void OnMeshChanged();

private:
    PPtr<Mesh> m_Mesh;
};
