#pragma once
#include <vector>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Memory/MemoryManager.h"

// A device's declaration cache that owns what it makes: one Declaration (constructed from the
// layout) per layout under the GfxDevice label, all destroyed with the cache. Used as
// VertexDeclarationCache says.
template<class Declaration>
class OwningVertexDeclarationCache : public VertexDeclarationCache
{
public:
    OwningVertexDeclarationCache() = default;
    explicit OwningVertexDeclarationCache(bool threaded) : VertexDeclarationCache(threaded) {}
    ~OwningVertexDeclarationCache() override
    {
        Clear();
        for (VertexDeclaration* declaration : m_Created)
            DestroyVertexDeclaration(declaration);
    }

    size_t GetCreatedCount() const { return m_Created.size(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        VertexDeclaration* declaration = ZELKO_NEW(Declaration, kMemGfxDevice)(channels);
        m_Created.push_back(declaration);
        return declaration;
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        Declaration* typed = static_cast<Declaration*>(declaration);
        ZELKO_DELETE(typed, kMemGfxDevice);
    }

private:
    // Made under the double cache's mutex when threaded, so the list needs no lock of its own.
    std::vector<VertexDeclaration*> m_Created;
};
