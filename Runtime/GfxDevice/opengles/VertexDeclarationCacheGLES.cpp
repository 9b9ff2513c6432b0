#include "Runtime/GfxDevice/opengles/VertexDeclarationCacheGLES.h"
#include "Runtime/Memory/MemoryManager.h"

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    Clear();
    for (VertexDeclaration* declaration : m_Created)
        DestroyVertexDeclaration(declaration);
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    VertexDeclaration* declaration = ZELKO_NEW(VertexDeclaration, kMemGfxDevice)(channels);
    m_Created.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    ZELKO_DELETE(declaration, kMemGfxDevice);
}
