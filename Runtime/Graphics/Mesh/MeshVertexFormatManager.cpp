/*
 * Finds or creates the one format of a vertex layout in a map keyed by the layout itself, so equal
 * layouts share a format and its cached declarations. Only a lookup by layout adds entries;
 * counting and forgetting work on what is there.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include <map>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Memory/StlAllocator.h"

namespace
{
// Layouts order by their seven 64-bit words from the last (VertexChannelsInfo::operator<).
using FormatMap = std::map<VertexChannelsInfo, MeshVertexFormat, std::less<VertexChannelsInfo>,
                           StlAllocator<std::pair<const VertexChannelsInfo, MeshVertexFormat>, kMemGeometryId>>;

LazyStaticObject<FormatMap> s_Formats(kMemDefault, "Managers", "MeshVertexFormatManager");
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& layout)
{
    FormatMap& formats = s_Formats.GetOrCreate();
    // Inserting into a std::map does not move its other elements, so addresses handed out earlier
    // stay valid.
    auto found = formats.find(layout);
    if (found == formats.end())
        found = formats.emplace(layout, MeshVertexFormat(layout)).first;
    return &found->second;
}

size_t MeshVertexFormatManager::GetFormatCount()
{
    // Get can answer null, which counts as no formats.
    const FormatMap* formats = s_Formats.Get();
    return formats != nullptr ? formats->size() : 0;
}

void MeshVertexFormatManager::ForgetVertexDeclarations()
{
    if (FormatMap* formats = s_Formats.Get())
        for (auto& entry : *formats)
            entry.second.ForgetVertexDeclarations();
}
