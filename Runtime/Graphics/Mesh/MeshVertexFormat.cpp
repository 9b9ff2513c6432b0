/*
 * Turns a mesh's vertex layout into the device declaration for the channels a draw requests. A
 * request is first reduced to a key; when the key's slot is empty, the key is widened to its full
 * channel set, a source is chosen for each channel, and the device's declaration is stored in the
 * slot. A second format bypasses both key and cache. The free functions work out which missing
 * channels call for default values.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kNormalTangentColor = 0xE;
constexpr uint32_t kTexCoords = 0xFF0;
constexpr uint32_t kTexCoords01 = 0x30;
constexpr uint32_t kTexCoords23 = 0xC0;
constexpr uint32_t kBlendChannels = 0x3000;

bool IsTexCoord(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord7;
}

// The mask must not be 0, for which __builtin_ctz is undefined; callers test for that first.
int LowestBit(uint32_t mask)
{
    return __builtin_ctz(mask);
}
}

MeshVertexFormat::MeshVertexFormat(const VertexChannelsInfo& layout) : m_Layout(layout)
{
    for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
    {
        if (m_Layout.GetDimension(c) == 0)
            continue;
        m_AvailableChannels |= 1u << c;
        const int streams = m_Layout.channels[c].stream + 1;
        if (streams > m_StreamCount)
            m_StreamCount = uint8_t(streams);
    }
}

int MeshVertexFormat::GetStreamCount(uint32_t requestedChannels) const
{
    int count = 0;
    const uint32_t used = requestedChannels & m_AvailableChannels;
    for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
        if ((used & (1u << c)) != 0 && m_Layout.channels[c].stream + 1 > count)
            count = m_Layout.channels[c].stream + 1;
    return count;
}

uint32_t MeshVertexFormat::GetChannelsForKey(int key) const
{
    // The tiers are cumulative and whole groups are added, so all requests with one key can share
    // a declaration. With position and set 0 present (0x11), a request for 0x13 lacks only the
    // normal, gives key 1 and widens to 0x1F.
    static const uint32_t kTierChannels[4] = {0, kTexCoords01, kTexCoords01 | kTexCoords23, kTexCoords};
    uint32_t channels = m_AvailableChannels;
    if ((key & 1) != 0)
        channels |= kNormalTangentColor;
    channels |= kTierChannels[(key >> 1) & 3];
    // Without bit 3 even present blend channels are removed; with it they stay, but a missing one
    // is not added.
    if ((key & 8) == 0)
        channels &= ~kBlendChannels;
    return channels;
}

VertexDeclaration* MeshVertexFormat::MakeVertexDeclaration(GfxDevice& device, uint32_t requestedChannels, const MeshVertexFormat* second)
{
    // The key describes this format's channels alone, so it cannot identify a declaration that
    // also depends on a second format.
    if (second != nullptr)
        return CreateVertexDeclaration(device, requestedChannels, second);
    const int key = GetDeclarationKey(requestedChannels, m_AvailableChannels);
    if (m_Declarations[key] == nullptr)
        m_Declarations[key] = CreateVertexDeclaration(device, GetChannelsForKey(key), nullptr);
    return m_Declarations[key];
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(GfxDevice& device, uint32_t channels, const MeshVertexFormat* second) const
{
    return device.GetVertexDeclarationForKind(0, BuildDeclarationLayout(channels, second));
}

VertexChannelsInfo MeshVertexFormat::BuildDeclarationLayout(uint32_t channels, const MeshVertexFormat* second) const
{
    VertexChannelsInfo shifted;
    int firstFree = m_StreamCount;
    if (second != nullptr)
    {
        // The second format's streams follow those the request uses here. If these reach stream 1
        // the shift is 2: streams 0 and 1 become 2 and 3, while stream 2 would become 4, so its
        // channels are dropped and this format's own records, if present, serve instead.
        const int shift = GetStreamCount(channels);
        for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
        {
            ChannelInfo record = second->m_Layout.channels[c];
            if (second->m_Layout.GetDimension(c) == 0)
                continue;
            record.stream = uint8_t(record.stream + shift);
            shifted.channels[c] = record.stream < 4 ? record : ChannelInfo();
        }
        firstFree = second->m_StreamCount + shift;
    }

    VertexChannelsInfo layout;
    // The last texture coordinate set the layout has so far, requested or not.
    const ChannelInfo* lastTexCoord = nullptr;
    bool missingOutOfStreams = false;
    for (int c = 0; c < VertexChannelsInfo::kChannelCount && (1u << c) <= channels; ++c)
    {
        const bool fromSecond = second != nullptr && shifted.GetDimension(c) != 0;
        const ChannelInfo& record = fromSecond ? shifted.channels[c] : m_Layout.channels[c];
        const bool present = (record.dimension & 7) != 0;
        // Done before the request test so that an unrequested set can stand in: with sets 0 and 1
        // present and 0 and 2 requested, set 2 reads set 1.
        if (present && IsTexCoord(c))
            lastTexCoord = &record;
        if ((channels & (1u << c)) == 0)
            continue;
        if (present)
            layout.channels[c] = record;
        else if (IsTexCoord(c) && lastTexCoord != nullptr)
            layout.channels[c] = *lastTexCoord;
        else if (firstFree < 4)
        {
            // Default values sit 4 bytes apart in one shared stream; everything but normal,
            // tangent and colour reads the slot at 12.
            const uint8_t offset = c == kShaderChannelNormal ? 0 : c == kShaderChannelTangent ? 4 : c == kShaderChannelColor ? 8 : 12;
            layout.channels[c] = ChannelInfo{uint8_t(firstFree), offset, kVertexFormatColor, 4};
        }
        else
            missingOutOfStreams = true;
    }
    if (missingOutOfStreams && !m_ReportedNoDefaultStream)
    {
        m_ReportedNoDefaultStream = true;
        ErrorString("A mesh drawn with four vertex streams lacks channels the shader reads; they are left out of its vertex declaration");
    }
    return layout;
}

bool NeedsDefaultChannelStream(uint32_t requestedChannels, uint32_t availableChannels)
{
    const uint32_t missing = requestedChannels & ~availableChannels;
    if (missing == 0)
        return false;
    if ((missing & kNormalTangentColor) != 0)
        return true;
    const uint32_t missingTexCoords = missing & kTexCoords;
    if (missingTexCoords == 0)
        return false;
    const uint32_t availableTexCoords = availableChannels & kTexCoords;
    if ((availableTexCoords & (1u << kShaderChannelTexCoord0)) != 0)
        return false;
    if (availableTexCoords == 0)
        return true;
    // With only set 2 present (bit 6), a missing set 1 (bit 5) has nothing earlier to read and
    // needs defaults, while a missing set 3 (bit 7) reads set 2.
    return LowestBit(missingTexCoords) < LowestBit(availableTexCoords);
}

uint32_t GetDefaultStreamChannels(uint32_t requestedChannels, uint32_t availableChannels)
{
    const uint32_t missing = requestedChannels & ~availableChannels;
    uint32_t channels = missing & kNormalTangentColor;
    if ((missing & kTexCoords) != 0 && (availableChannels & (1u << kShaderChannelTexCoord0)) == 0)
        channels |= 1u << kShaderChannelTexCoord0;
    return channels;
}

// Only the pointers are cleared, nothing is released; the next request for a key fills its slot
// again.
void MeshVertexFormat::ForgetVertexDeclarations()
{
    for (VertexDeclaration*& declaration : m_Declarations)
        declaration = nullptr;
}
