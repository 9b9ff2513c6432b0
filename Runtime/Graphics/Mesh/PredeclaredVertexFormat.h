#pragma once
// A vertex format declared in static data, by a channel mask (laid out in one stream with the
// default channel formats) or by an explicit layout, resolved to its MeshVertexFormat once the
// graphics device exists and cleared when graphics shuts down. Records join a global list in
// construction order and must outlive it (static storage). Main thread.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

class GfxDevice;
class MeshVertexFormat;
class VertexDeclaration;

class PredeclaredVertexFormat
{
public:
    explicit PredeclaredVertexFormat(uint32_t channelMask);
    explicit PredeclaredVertexFormat(const VertexChannelsInfo& layout);

    // Null before graphics starts and after it shuts down.
    MeshVertexFormat* GetFormat() const { return m_Format; }
    // The layout the record stands for.
    VertexChannelsInfo GetLayout() const;
    // The device's declaration of the format for the requested channels (the format's own when 0),
    // found through the format manager while graphics has not resolved the record; null when
    // there is no format.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t requestedChannels = 0) const;

    static void ResolveAll();
    static void ClearAll();

private:
    void Append();

    uint8_t m_HasLayout = 0;
    uint32_t m_ChannelMask = 0;
    MeshVertexFormat* m_Format = nullptr;
    VertexChannelsInfo m_Layout;
    PredeclaredVertexFormat* m_Next = nullptr;
};

// Position (3 floats), colour (4 bytes) and first texture coordinate (2 floats) in one stream of
// 24-byte vertices: the GUI's and the text meshes' dynamic geometry.
extern PredeclaredVertexFormat PositionColorUV0VertexFormat;

// Position and normal (3 floats each), colour (4 floats) and texture coordinates 0-3 (3 floats
// each) in one stream of 88-byte vertices: immediate-mode geometry.
extern PredeclaredVertexFormat ImmediateVertexFormat;

// The previous-position stream skinned motion vectors append: TexCoord4 as three floats.
extern PredeclaredVertexFormat PreviousPositionVertexFormat;
