#pragma once
// A mesh renderer drawn outside the render loops, one material slot at a time with the pass the
// caller has bound (the GI meta pass, the debug views' UV overlay): the renderer is put into a
// one-entry render-node queue, with the camera-less lighting snapshot, so that it draws as the
// loops draw it, its additional vertex-stream mesh and property block included. A slot draws the
// submesh its static batch gives it: the batch's first plus the slot, limited to the batch's last.
// Main thread, with the graphics device;
// the device's world matrix is the renderer's afterwards.
#include <cstdint>
#include <memory>
#include "Runtime/Camera/AmbientAndLightmapState.h"

class MeshRenderer;
class RenderNodeQueue;

class GIRendererDraw
{
public:
    // The renderer's node, when it has a mesh and a material.
    explicit GIRendererDraw(MeshRenderer& renderer);
    ~GIRendererDraw();
    GIRendererDraw(const GIRendererDraw&) = delete;
    GIRendererDraw& operator=(const GIRendererDraw&) = delete;

    bool IsReady() const { return m_Renderer != nullptr; }
    MeshRenderer& GetRenderer() const { return *m_Renderer; }
    int GetSlotCount() const { return m_SlotCount; }
    int GetSlotSubMesh(int slot) const;
    // Draws the slot's submesh with the bound pass's channels under the renderer's world matrix.
    void DrawSlot(int slot, uint32_t channels) const;

private:
    MeshRenderer* m_Renderer = nullptr;
    int m_SlotCount = 0;
    AmbientAndLightmapState m_Lighting;
    std::unique_ptr<RenderNodeQueue> m_Queue;
};
