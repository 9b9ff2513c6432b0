#pragma once
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

// The Metal vertex declaration: a copy of the channel layout and nothing else, since the layout
// enters the render pipeline key rather than an object of its own. Immutable.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& channels) : VertexDeclaration(channels), m_Channels(channels) {}
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }

private:
    VertexChannelsInfo m_Channels;
};
