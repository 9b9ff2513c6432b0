#pragma once
#include <vector>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

// The OpenGL ES device's declarations (VertexDeclarationGLES), one per layout; the draws bind
// their attributes from the layout each keeps. The cache owns every declaration
// it made and destroys them with itself. Used as VertexDeclarationCache says.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    VertexDeclarationCacheGLES() = default;
    explicit VertexDeclarationCacheGLES(bool threaded) : VertexDeclarationCache(threaded) {}
    ~VertexDeclarationCacheGLES() override;

    size_t GetCreatedCount() const { return m_Created.size(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    // Made under the double cache's mutex when threaded, so the list needs no lock of its own.
    std::vector<VertexDeclaration*> m_Created;
};
