#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Matrix4x4.h"

class Mesh;
class Material;
class MemoryPool;

// A mesh queued for one camera's render of the current frame, with no component behind it: the
// mesh, the material and the world matrix it draws with, and the layer culling sees. Its render
// node is filled as a mesh renderer's (one material slot, the mesh's buffers). Objects come from
// the "MeshIntermediateRenderer" pool and go back to it when the list that owns them deletes
// them. Main thread only.
class MeshIntermediateRenderer : public BaseRenderer
{
public:
    // Null when the mesh is missing or the pool is not there.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, Material* material, int layer);
    ~MeshIntermediateRenderer() override = default;

    // Deleting one (through the list that owns it) hands its block back to the pool.
    static void operator delete(void* block);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int index) const override { return index == 0 ? m_Material : 0; }
    int32_t GetMeshID() const { return m_Mesh; }

    // The render node of the renderer at index; false (nothing kept) when its mesh went away.
    bool PrepareRenderNode(RenderNode* nodes, int index, float lodFade, PagedLinearAllocator& allocator) const;

protected:
    SharedMaterialData* RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const override;

private:
    MeshIntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

    int32_t m_Mesh = 0;
    int32_t m_Material = 0;
    int m_Layer = 0;
};

// Queues the mesh for the camera's next render (it joins the camera's intermediate renderers);
// false when no renderer could be made.
bool QueueMeshIntermediateRenderer(int32_t cameraInstanceID, const Matrix4x4f& matrix, Mesh* mesh, Material* material, int layer);

// The pool's life: the camera unit's start-up and shutdown (also the node preparation of the type).
void CreateMeshIntermediateRendererPool();
void DestroyMeshIntermediateRendererPool();
// Null outside that life.
MemoryPool* GetMeshIntermediateRendererPool();
