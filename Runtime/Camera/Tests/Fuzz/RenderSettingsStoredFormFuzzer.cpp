// The render settings' readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the settings' own type tree instead of the binary reader; bit 1,
// with bit 0: the other byte order), then the settings' data. After the consistency check the
// fog density and halo strength lie in 0..1, the reflection resolution is a power of two in
// 16..2048, the bounces in 1..5 and the linear fog ends after it starts; the final ambient probe
// computes; writing the settings and reading that again gives the same bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void Check(RenderSettings& settings)
{
    settings.CheckConsistency();
    if (!(settings.GetFogDensity() >= 0.0f && settings.GetFogDensity() <= 1.0f))
        abort();
    if (!(settings.GetHaloStrength() >= 0.0f && settings.GetHaloStrength() <= 1.0f))
        abort();
    const int32_t resolution = settings.GetDefaultReflectionResolution();
    if (resolution < 16 || resolution > 2048 || (resolution & (resolution - 1)) != 0)
        abort();
    if (settings.GetReflectionBounces() < 1 || settings.GetReflectionBounces() > 5)
        abort();
    if (std::isfinite(settings.GetLinearFogStart()) && !(settings.GetLinearFogEnd() >= settings.GetLinearFogStart()))
        abort();
    settings.ComputeFinalAmbientProbe();
    settings.ComputeIndirectSpecularColor();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RenderSettings* settings = CreateObject<RenderSettings>();
    if (!ReadFuzzInputObject(*settings, data, size))
    {
        DeleteObject(settings);
        return 0;
    }
    Check(*settings);
    std::vector<uint8_t> written = WriteFuzzObject(*settings);
    RenderSettings* again = CreateObject<RenderSettings>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(settings);
    return 0;
}
