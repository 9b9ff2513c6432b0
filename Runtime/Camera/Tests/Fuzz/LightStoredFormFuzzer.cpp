// The light's readers over any stored bytes. Input: a mode byte (bit 0: the version-tolerant
// reader over the light's own type tree instead of the binary reader; bit 1, with bit 0: the
// other byte order), then the light's data. After the consistency check every clamped field is in
// its range (NaN included), the derived values compute, and writing the light and reading that
// again gives the same bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}

void Check(Light& light)
{
    light.CheckConsistency();
    light.UpdateRenderData();
    const SharedLightData& data = light.GetSharedLightData();
    if (data.m_Type < 0 || data.m_Type > 3)
        abort();
    if (!Within(data.m_SpotAngle, 1.0f, 179.0f) || !(data.m_Range >= 0.0f) || !(data.m_Intensity >= 0.0f))
        abort();
    if (!(data.m_CookieSize >= 0.0f) || !(data.m_AreaSize.x >= 0.0f) || !(data.m_AreaSize.y >= 0.0f) || !(data.m_BounceIntensity >= 0.0f))
        abort();
    if (!Within(data.m_Shadows.m_Strength, 0.0f, 1.0f) || !Within(data.m_Shadows.m_Bias, 0.0f, 10.0f) ||
        !Within(data.m_Shadows.m_NormalBias, 0.0f, 3.0f) || !(data.m_Shadows.m_NearPlane <= 10.0f))
        abort();
    if (data.m_Lightmapping != 1 && data.m_Lightmapping != 2 && data.m_Lightmapping != 4)
        abort();
    if (std::isnan(data.areaRange))
        abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Light* light = CreateObject<Light>();
    if (!ReadFuzzInputObject(*light, data, size))
    {
        DeleteObject(light);
        return 0;
    }
    Check(*light);
    std::vector<uint8_t> written = WriteFuzzObject(*light);
    Light* again = CreateObject<Light>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(light);
    return 0;
}
