/*
 * Overwrites, or saves and later restores, two built-in vectors in the device's parameter values.
 * Setter and scope share one set of indices, found by name on first use, and skip a vector whose
 * index is negative. A SavedGIBuiltinLightmapST must be constructed before SetGIBuiltinLightmapST
 * is called, or it saves the replaced values.
 */
#include "Runtime/GI/GIBuiltinLightmapST.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"

namespace
{
// The two built-ins' indices (-1 for one the table lacks), looked up once.
struct GILightmapSTIndices
{
    int lightmapST = -1;
    int dynamicLightmapST = -1;
    GILightmapSTIndices()
    {
        // Reset to -1 whatever the failed lookup left there, because the sign alone decides
        // whether the slot is used.
        if (!FindBuiltinVector("zelko_LightmapST", lightmapST))
            lightmapST = -1;
        if (!FindBuiltinVector("zelko_DynamicLightmapST", dynamicLightmapST))
            dynamicLightmapST = -1;
    }
};

const GILightmapSTIndices& GetGILightmapSTIndices()
{
    // Built on the first call, so a name missing at that moment stays missing for the rest of the
    // run.
    static const GILightmapSTIndices indices;
    return indices;
}
}

void SetGIBuiltinLightmapST(const Vector4f& scaleOffset)
{
    const GILightmapSTIndices& indices = GetGILightmapSTIndices();
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    if (indices.lightmapST >= 0)
        builtins.vectors[indices.lightmapST] = scaleOffset;
    if (indices.dynamicLightmapST >= 0)
        builtins.vectors[indices.dynamicLightmapST] = scaleOffset;
    builtins.dirty = 1;
}

SavedGIBuiltinLightmapST::SavedGIBuiltinLightmapST() : m_Builtins(GetGfxDevice().GetBuiltinParamValues())
{
    const GILightmapSTIndices& indices = GetGILightmapSTIndices();
    if (indices.lightmapST >= 0)
        m_LightmapST = m_Builtins.vectors[indices.lightmapST];
    if (indices.dynamicLightmapST >= 0)
        m_DynamicLightmapST = m_Builtins.vectors[indices.dynamicLightmapST];
}

SavedGIBuiltinLightmapST::~SavedGIBuiltinLightmapST()
{
    const GILightmapSTIndices& indices = GetGILightmapSTIndices();
    // The same test as in the constructor, so a member that was never filled is never written
    // back.
    if (indices.lightmapST >= 0)
        m_Builtins.vectors[indices.lightmapST] = m_LightmapST;
    if (indices.dynamicLightmapST >= 0)
        m_Builtins.vectors[indices.dynamicLightmapST] = m_DynamicLightmapST;
    m_Builtins.dirty = 1;
}
