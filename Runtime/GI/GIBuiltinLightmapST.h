#pragma once
// The device's two built-in lightmap scale-offsets ("zelko_LightmapST" and
// "zelko_DynamicLightmapST"), which the GI renders outside the camera loop (the meta pass, the
// debug views) set to one value for their draws: a scope saves both at construction and gives
// them back at its end, so the camera's later draws read their own. Main thread, with the device.
#include "Runtime/Math/Vector4.h"

struct BuiltinShaderParamValues;

// Both built-ins of the current device set to the scale-offset.
void SetGIBuiltinLightmapST(const Vector4f& scaleOffset);

class SavedGIBuiltinLightmapST
{
public:
    SavedGIBuiltinLightmapST();
    ~SavedGIBuiltinLightmapST();
    SavedGIBuiltinLightmapST(const SavedGIBuiltinLightmapST&) = delete;
    SavedGIBuiltinLightmapST& operator=(const SavedGIBuiltinLightmapST&) = delete;

private:
    BuiltinShaderParamValues& m_Builtins;
    Vector4f m_LightmapST;
    Vector4f m_DynamicLightmapST;
};
