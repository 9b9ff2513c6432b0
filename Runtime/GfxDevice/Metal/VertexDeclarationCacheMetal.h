#pragma once
#include <vector>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

// The Metal device's vertex declarations: a VertexDeclarationMetal per layout under the GfxDevice
// label, destroyed with the cache. Used as VertexDeclarationCache says.
class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    VertexDeclarationCacheMetal() = default;
    ~VertexDeclarationCacheMetal() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    std::vector<VertexDeclaration*> m_Created;
};
