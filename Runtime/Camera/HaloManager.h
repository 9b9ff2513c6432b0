#pragma once
// The light halos of the scene, made with the render manager: handles of the halos added, in add
// order. Lights do not hand their halos over yet, so in a running game it holds none. Main thread
// only.
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class Matrix4x4f;
struct CullResults;
class ShaderContext;

class HaloManager
{
public:
    // A new halo's handle (never 0).
    int32_t AddHalo();
    // An unknown handle does nothing.
    void RemoveHalo(int32_t handle);
    bool IsEmpty() const { return m_Halos.empty(); }
    size_t GetHaloCount() const { return m_Halos.size(); }

private:
    dynamic_array<int32_t> m_Halos;
    int32_t m_NextHandle = 1;
};

HaloManager* GetHaloManagerPtr();

// Draws the manager's halos with the view matrix (halo geometry is not drawn yet: the render-loop
// step observer hears each draw).
void RenderHalos(const HaloManager& halos, const CullResults& results, ShaderContext& context, const Matrix4x4f& viewMatrix);
