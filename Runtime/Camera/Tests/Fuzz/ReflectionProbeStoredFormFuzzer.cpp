// The reflection probe's readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the probe's own type tree instead of the binary reader; bit 1, with
// bit 0: the other byte order), then the probe's data. After the consistency check every clamped
// field is in its range (NaN included), asking for the texture of any mode is safe, and writing
// the probe and reading that again gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void Check(ReflectionProbe& probe)
{
    probe.CheckConsistency();
    if (probe.GetResolution() < 2 || probe.GetUpdateFrequency() < 0 || probe.GetImportance() < 0)
        abort();
    if (!(probe.GetNearClip() >= 0.01f) || !(probe.GetFarClip() > probe.GetNearClip()) || !(probe.GetShadowDistance() >= 0.0f))
        abort();
    if (!(probe.GetIntensity() >= 0.0f) || !(probe.GetBlendDistance() >= 0.0f))
        abort();
    probe.GetTextureInstanceID();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReflectionProbe* probe = CreateObject<ReflectionProbe>();
    if (!ReadFuzzInputObject(*probe, data, size))
    {
        DeleteObject(probe);
        return 0;
    }
    Check(*probe);
    std::vector<uint8_t> written = WriteFuzzObject(*probe);
    ReflectionProbe* again = CreateObject<ReflectionProbe>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(probe);
    return 0;
}
