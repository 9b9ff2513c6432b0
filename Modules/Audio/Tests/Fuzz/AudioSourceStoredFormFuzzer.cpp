// The audio source's readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the source's own type tree instead of the binary reader; bit 1,
// with bit 0: the other byte order), then the source's data. After the consistency check every
// setting lies in its range and each distance curve has keys; the cache computes without fault,
// and writing the source and reading that again gives the same bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void Check(AudioSource& source)
{
    source.CheckConsistency();
    if (!(source.GetVolume() >= 0.0f && source.GetVolume() <= 1.0f) || source.GetPriority() < 0 || source.GetPriority() > 256)
        abort();
    if (!(source.GetMinDistance() >= 0.0f) && !std::isnan(source.GetMinDistance()))
        abort();
    if (source.GetRolloffCurve().GetKeyCount() == 0 || source.GetPanLevelCurve().GetKeyCount() == 0 ||
        source.GetSpreadCurve().GetKeyCount() == 0 || source.GetReverbZoneMixCurve().GetKeyCount() == 0)
        abort();
    for (float distance : {0.0f, 1.0f, 250.0f})
        (void)source.ComputeRolloffAttenuation(distance);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioSource* source = CreateObject<AudioSource>();
    if (!ReadFuzzInputObject(*source, data, size))
    {
        DeleteObject(source);
        return 0;
    }
    Check(*source);
    std::vector<uint8_t> written = WriteFuzzObject(*source);
    AudioSource* again = CreateObject<AudioSource>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(source);
    return 0;
}
