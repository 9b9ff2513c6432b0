#pragma once
// One distinct vertex layout on the device, shared by every mesh with that layout: its 14 channel
// records, the channels it has, how many streams it uses, and the device declarations it was
// asked for, one per declaration key (a key stands for the canonical superset of the requests that
// map to it), so no draw builds a declaration twice. The declarations belong to the device. Made
// and owned by MeshVertexFormatManager, never removed while the engine runs. Main thread.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

class GfxDevice;
class VertexDeclaration;

class MeshVertexFormat
{
public:
    static constexpr int kDeclarationKeyCount = 16;

    explicit MeshVertexFormat(const VertexChannelsInfo& layout);

    const VertexChannelsInfo& GetLayout() const { return m_Layout; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    int GetStreamCount() const { return m_StreamCount; }
    // Of the requested channels this format has, the highest stream plus 1; 0 when none.
    int GetStreamCount(uint32_t requestedChannels) const;

    // Bit 0: a normal, tangent or colour is missing; bits 1-2: how far up the missing texture
    // coordinates go (none, sets 0-1, 2-3, 4-7); bit 3: a blend channel is requested.
    static int GetDeclarationKey(uint32_t requestedChannels, uint32_t availableChannels)
    {
        const uint32_t missing = requestedChannels & ~availableChannels;
        const int tier = (missing & 0xF00u) != 0 ? 3 : (missing & 0xC0u) != 0 ? 2 : (missing & 0x30u) != 0 ? 1 : 0;
        return ((missing & 0xEu) != 0 ? 1 : 0) | (tier << 1) | ((requestedChannels & 0x3000u) != 0 ? 8 : 0);
    }
    // The channels a key's declaration is built for.
    uint32_t GetChannelsForKey(int key) const;

    // The device declaration for the request; with a second format (additional streams, previous
    // positions) it is built for the raw request each time and not kept.
    // A cached declaration is a key computation and an array read.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t requestedChannels, const MeshVertexFormat* second = nullptr)
    {
        if (second == nullptr)
            if (VertexDeclaration* cached = m_Declarations[GetDeclarationKey(requestedChannels, m_AvailableChannels)])
                return cached;
        return MakeVertexDeclaration(device, requestedChannels, second);
    }
    // The cached declaration of GetVertexDeclaration without a second format; null when there is
    // none yet (the caller asks GetVertexDeclaration, which makes it).
    VertexDeclaration* GetCachedVertexDeclaration(uint32_t requestedChannels) const
    {
        return m_Declarations[GetDeclarationKey(requestedChannels, m_AvailableChannels)];
    }
    VertexDeclaration* CreateVertexDeclaration(GfxDevice& device, uint32_t channels, const MeshVertexFormat* second) const;
    // The layout CreateVertexDeclaration asks the device for: present channels as they are (the
    // second format's moved past this format's streams, dropped beyond the fourth), a missing
    // texture coordinate set reading the last present one before it, other missing channels
    // reading the default-values stream after the used ones. Channels that would need a fifth
    // stream are left out, with one error per format.
    VertexChannelsInfo BuildDeclarationLayout(uint32_t channels, const MeshVertexFormat* second) const;
    // Clears the cached declarations (their device is going away).
    void ForgetVertexDeclarations();

private:
    // The declaration when it is not cached yet (or with a second format, never cached).
    VertexDeclaration* MakeVertexDeclaration(GfxDevice& device, uint32_t requestedChannels, const MeshVertexFormat* second);

    VertexChannelsInfo m_Layout;
    VertexDeclaration* m_Declarations[kDeclarationKeyCount] = {};
    uint32_t m_AvailableChannels = 0;
    uint8_t m_StreamCount = 0;
    mutable bool m_ReportedNoDefaultStream = false;
};

// Whether a draw of the request needs the device's default-values stream for the missing channels.
bool NeedsDefaultChannelStream(uint32_t requestedChannels, uint32_t availableChannels);
// The missing normal, tangent and colour bits, and texture set 0's when a missing set has no
// earlier set to read.
uint32_t GetDefaultStreamChannels(uint32_t requestedChannels, uint32_t availableChannels);
