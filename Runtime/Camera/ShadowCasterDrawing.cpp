#include "Runtime/Camera/ShadowCasterDrawing.h"
#include "Runtime/Utilities/IntroSort.h"
#include <algorithm>

uint64_t CalculateShadowCasterSortKey(const ShadowCasterKeyInput& input)
{
    const bool staticBatched = input.staticBatchSubMeshCount != 0;
    uint64_t low;
    if (staticBatched)
        low = input.staticBatchFirstSubMesh;
    else
    {
        // NaN sorts as the nearest depth.
        const float depth = input.depth > 0.0f ? std::min(input.depth, 1.0f) : 0.0f;
        low = uint64_t(int32_t(depth * 16383.0f));
    }
    const uint64_t subMesh = staticBatched ? 0u : uint64_t(uint32_t(input.subMeshIndex) & 0xFFu);
    const uint64_t mesh = input.meshHandle & 0x7FFFu;
    const uint64_t negativeScale = (input.transformType >> 2) & 1u;
    const uint64_t material = input.materialKey & 0x3FFFFFu;
    const uint64_t twoSided = input.castShadows == 2 ? 1u : 0u;
    return low | (subMesh << 16) | (mesh << 24) | (negativeScale << 39) | (material << 40) | (twoSided << 63);
}

void SortShadowCasterEntries(ShadowCasterSortEntry* entries, int32_t count)
{
    if (count > 1)
        IntroSort(entries, entries + count, [](const ShadowCasterSortEntry& a, const ShadowCasterSortEntry& b) { return a.key < b.key; });
}
