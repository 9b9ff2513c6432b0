/*
 * Allocates a VertexDeclarationMetal for each request and lists it in m_Created, which the
 * destructor walks after Clear().
 */
#include "Runtime/GfxDevice/Metal/VertexDeclarationCacheMetal.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Memory/MemoryManager.h"

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal()
{
    Clear();
    for (VertexDeclaration* declaration : m_Created)
        DestroyVertexDeclaration(declaration);
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    VertexDeclaration* declaration = ZELKO_NEW(VertexDeclarationMetal, kMemGfxDevice)(channels);
    m_Created.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // CreateVertexDeclaration makes this type, which is what allows the downcast; the label
    // matches its allocation.
    VertexDeclarationMetal* metal = static_cast<VertexDeclarationMetal*>(declaration);
    ZELKO_DELETE(metal, kMemGfxDevice);
}
