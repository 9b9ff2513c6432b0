#pragma once
// The engine's one owner of every MeshVertexFormat: an ordered map from layout to format, made by
// the init pass of the registry ("Managers"/"MeshVertexFormatManager") and freed by its cleanup.
// Formats are never removed in between, so a format pointer stays valid for the run. Main thread.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

class MeshVertexFormat;

class MeshVertexFormatManager
{
public:
    // The format of a layout, made on first request; null only outside a run of the registry.
    static MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& layout);
    // How many formats exist.
    static size_t GetFormatCount();
    // Every format forgets its cached declarations (they belong to a device that goes away).
    static void ForgetVertexDeclarations();
};
