#pragma once
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

// The keywords and property values that pass binding reads beside a material's own: one global
// instance holds what is set globally, from graphics start-up to graphics shutdown; render loops
// that hand work to jobs copy it whole. Written on the main thread; copies are their owner's.
class ShaderContext
{
public:
    ShaderContext() : m_Properties(kMemShader) {}
    ShaderContext(const ShaderContext&) = delete;
    ShaderContext& operator=(const ShaderContext&) = delete;

    void CopyFrom(const ShaderContext& source)
    {
        m_Keywords = source.m_Keywords;
        m_Properties.CopyFrom(source.m_Properties);
        m_ApplyStencilState = source.m_ApplyStencilState;
    }

    ShaderKeywordSet m_Keywords;
    ShaderPropertySheet m_Properties;
    // 1: a pass bind applies the pass's stencil state; 0: the caller owns the stencil state (the
    // deferred path while it uses the stencil buffer) and a bind passes on only the reference.
    uint8_t m_ApplyStencilState = 1;
};

// The global context's life: made by InitializeEngineGraphics, destroyed by CleanupEngineGraphics.
void CreateGlobalShaderContext();
void DestroyGlobalShaderContext();
// Null while it does not exist.
ShaderContext* FindGlobalShaderContext();
// The global context, made on first use where graphics have not started.
ShaderContext& GetGlobalShaderContext();
