#pragma once
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/GfxDevice/OwningVertexDeclarationCache.h"

// The Metal device's vertex declarations: a VertexDeclarationMetal per layout, destroyed with the
// cache. Used as VertexDeclarationCache says.
class VertexDeclarationCacheMetal : public OwningVertexDeclarationCache<VertexDeclarationMetal>
{
};
