#pragma once
// The light halos of the scene, made with the render manager: one record per light that draws a
// halo, under a handle (never 0) the light keeps. The records are drawn by the halo pass, which
// comes later; until then the manager only keeps them. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Color.h"

class Light;
class Matrix4x4f;
class ShaderContext;
class Transform;
struct CullResults;

class HaloManager
{
public:
    struct Halo
    {
        int32_t handle = 0;
        const Transform* transform = nullptr;
        ColorRGBA32 color;
        uint32_t layerMask = 0;
        const Light* owner = nullptr;
        float size = 0.0f;
    };

    // A new record; 0 when none can be made.
    int32_t AddHalo();
    // Ignores a handle it did not hand out.
    void UpdateHalo(int32_t handle, const Transform& transform, ColorRGBA32 color, uint32_t layerMask, const Light& owner, float size);
    void RemoveHalo(int32_t handle);
    // The record of a handle, or null.
    const Halo* FindHalo(int32_t handle) const;
    const std::vector<Halo>& GetHalos() const { return m_Halos; }
    bool IsEmpty() const { return m_Halos.empty(); }
    size_t GetHaloCount() const { return m_Halos.size(); }

private:
    std::vector<Halo> m_Halos;
    int32_t m_NextHandle = 1;
};

HaloManager* GetHaloManagerPtr();

// Draws the manager's halos with the view matrix (halo geometry is not drawn yet: the render-loop
// step observer hears each draw).
void RenderHalos(const HaloManager& halos, const CullResults& results, ShaderContext& context, const Matrix4x4f& viewMatrix);
