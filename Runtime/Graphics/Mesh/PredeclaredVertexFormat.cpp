/*
 * Keeps a linked list of vertex-format records that are built during static initialisation and
 * bound to mesh formats later. Each constructor stores a channel mask or a full layout and appends
 * the record. ResolveAll then walks the list and caches a format pointer in each record, and
 * ClearAll drops those pointers again. GetVertexDeclaration works in both states, because it asks
 * the format manager itself while no pointer is cached.
 */
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace
{
// Static records register during static initialisation, so the list is plain pointers set up by
// constant initialisation.
constinit PredeclaredVertexFormat* s_First = nullptr;
constinit PredeclaredVertexFormat* s_Last = nullptr;

VertexChannelsInfo PreviousPositionLayout()
{
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelTexCoord4] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return layout;
}

VertexChannelsInfo ImmediateVertexLayout()
{
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 24, kVertexFormatFloat, 4};
    // Texture coordinates follow position (12 bytes), normal (12) and colour (16), so unit 0
    // starts at 40. Unit 3 starts at 40 + 12 * 3 = 76 and ends at 88, the vertex size.
    for (int unit = 0; unit < 4; ++unit)
        layout.channels[kShaderChannelTexCoord0 + unit] = ChannelInfo{0, uint8_t(40 + 12 * unit), kVertexFormatFloat, 3};
    return layout;
}
}

PredeclaredVertexFormat PreviousPositionVertexFormat(PreviousPositionLayout());
PredeclaredVertexFormat PositionColorUV0VertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
PredeclaredVertexFormat ImmediateVertexFormat(ImmediateVertexLayout());

PredeclaredVertexFormat::PredeclaredVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask)
{
    Append();
}

PredeclaredVertexFormat::PredeclaredVertexFormat(const VertexChannelsInfo& layout) : m_HasLayout(1), m_Layout(layout)
{
    Append();
}

void PredeclaredVertexFormat::Append()
{
    // The tail pointer keeps the list in construction order without a walk. The first record
    // becomes both head and tail.
    if (s_Last != nullptr)
        s_Last->m_Next = this;
    else
        s_First = this;
    s_Last = this;
}

VertexChannelsInfo PredeclaredVertexFormat::GetLayout() const
{
    if (m_HasLayout != 0)
        return m_Layout;
    VertexChannelsInfo layout;
    BuildVertexChannelsInfo(layout, kDefaultChannelFormats, m_ChannelMask, 0);
    return layout;
}

VertexDeclaration* PredeclaredVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t requestedChannels) const
{
    // The format found here is not stored, so until ResolveAll runs each call repeats the lookup.
    MeshVertexFormat* format = m_Format != nullptr ? m_Format : MeshVertexFormatManager::GetMeshVertexFormat(GetLayout());
    if (format == nullptr)
        return nullptr;
    return format->GetVertexDeclaration(device, requestedChannels != 0 ? requestedChannels : format->GetAvailableChannels());
}

void PredeclaredVertexFormat::ResolveAll()
{
    for (PredeclaredVertexFormat* record = s_First; record != nullptr; record = record->m_Next)
        record->m_Format = MeshVertexFormatManager::GetMeshVertexFormat(record->GetLayout());
}

void PredeclaredVertexFormat::ClearAll()
{
    for (PredeclaredVertexFormat* record = s_First; record != nullptr; record = record->m_Next)
        record->m_Format = nullptr;
}
