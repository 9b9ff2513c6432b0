#include "Runtime/Camera/EnlightenSceneMapping.h"
#include <algorithm>
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeHash128.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    // The reference walk visits the renderers' references and nothing else.
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        return;
    }
    else
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Align();
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Align();
        transfer.Transfer(m_Probesets, "m_Probesets");
        transfer.Align();
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Align();
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            BuildRendererIndex();
    }
}

template void EnlightenSceneMapping::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void EnlightenSceneMapping::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void EnlightenSceneMapping::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void EnlightenSceneMapping::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void EnlightenSceneMapping::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);

void EnlightenSceneMapping::BuildRendererIndex()
{
    m_RendererIndex.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex[i] = KeyValuePair{m_Renderers[i].renderer.GetInstanceID(), int32_t(i)};
    SortUniqueByKey(m_RendererIndex);
}

int EnlightenSceneMapping::FindRendererIndex(int32_t rendererInstanceID) const
{
    const KeyValuePair* first = m_RendererIndex.begin();
    const KeyValuePair* last = m_RendererIndex.end();
    const KeyValuePair* found =
        std::lower_bound(first, last, rendererInstanceID, [](const KeyValuePair& entry, int32_t id) { return entry.key < id; });
    return found != last && found->key == rendererInstanceID ? found->value : -1;
}
