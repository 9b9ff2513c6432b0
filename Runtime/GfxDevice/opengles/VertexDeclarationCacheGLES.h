#pragma once
#include "Runtime/GfxDevice/OwningVertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"

// The OpenGL ES device's declarations (VertexDeclarationGLES), one per layout; the draws bind
// their attributes from the layout each keeps. The cache owns every declaration it made and
// destroys them with itself. Used as VertexDeclarationCache says.
class VertexDeclarationCacheGLES : public OwningVertexDeclarationCache<VertexDeclarationGLES>
{
public:
    VertexDeclarationCacheGLES() = default;
    explicit VertexDeclarationCacheGLES(bool threaded) : OwningVertexDeclarationCache(threaded) {}
};
