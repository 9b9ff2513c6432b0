/*
 * Makes and frees the GLES declarations: each one created is also listed in m_Created, and the
 * destructor empties the cache before destroying those listed.
 */
#include "Runtime/GfxDevice/opengles/VertexDeclarationCacheGLES.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"
#include "Runtime/Memory/MemoryManager.h"

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    Clear();
    for (VertexDeclaration* declaration : m_Created)
        DestroyVertexDeclaration(declaration);
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    VertexDeclaration* declaration = ZELKO_NEW(VertexDeclarationGLES, kMemGfxDevice)(channels);
    m_Created.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // Freed through its concrete type and under the memory label it was allocated with.
    VertexDeclarationGLES* gles = static_cast<VertexDeclarationGLES*>(declaration);
    ZELKO_DELETE(gles, kMemGfxDevice);
}
