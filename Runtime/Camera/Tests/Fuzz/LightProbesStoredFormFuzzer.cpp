// The light probes' readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the asset's own type tree instead of the binary reader; bit 1,
// with bit 0: the other byte order), then the asset's data. Whatever was read, the walk from
// every start cell ends without reading past an array, the probe-set index holds only sets inside
// the probes, and writing the asset and reading that again gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void Check(const LightProbes& probes)
{
    const LightProbeData& data = probes.GetData();
    const int32_t cellCount = int32_t(data.m_Tetrahedralization.m_Tetrahedra.size());
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0.3f, -2.0f, 7.5f), Vector3f(-40.0f, 12.0f, 3.0f)};
    for (int32_t start = -1; start <= cellCount && start < 64; ++start)
        for (const Vector3f& p : points)
        {
            int32_t cell = start;
            float weights[4] = {0, 0, 0, 0};
            const bool found = LightProbes::GetTetrahedronWeights(data, p, cell, weights);
            if (found && (cell < 0 || cell >= cellCount))
                abort();
        }
    ProbeSetIndexMap map;
    BuildProbeSetIndexMap(data, map);
    for (const ProbeSetIndexMapEntry& entry : map)
        if (entry.value.m_Offset < 0 || entry.value.m_Size < 0 ||
            int64_t(entry.value.m_Offset) + int64_t(entry.value.m_Size) > int64_t(data.GetNumProbes()))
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
    LightProbes* probes = CreateObject<LightProbes>();
    if (!ReadFuzzInputObject(*probes, data, size))
    {
        DeleteObject(probes);
        return 0;
    }
    Check(*probes);
    std::vector<uint8_t> written = WriteFuzzObject(*probes);
    LightProbes* again = CreateObject<LightProbes>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(probes);
    return 0;
}
