#pragma once
// The renderer of a particle system: its material slots as every renderer has them and four mesh
// slots for mesh particles. Nothing is drawn yet; scripts read how many mesh slots are set.
// Main thread.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer.h"

class Mesh;

class ParticleSystemRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kMeshSlotCount = 4;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererParticleSystem, label, mode) {}

    // The slots holding a mesh that exists.
    int GetMeshCount() const;
    // Slot 0 to 3; other slots are ignored.
    void SetMesh(int slot, Mesh* mesh);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Mesh> m_Meshes[kMeshSlotCount];
};
