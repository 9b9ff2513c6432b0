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
    }

    ShaderKeywordSet m_Keywords;
    ShaderPropertySheet m_Properties;
};

// The global context's life: made by InitializeEngineGraphics, destroyed by CleanupEngineGraphics.
void CreateGlobalShaderContext();
void DestroyGlobalShaderContext();
// Null while it does not exist.
ShaderContext* FindGlobalShaderContext();
// The global context, made on first use where graphics have not started.
ShaderContext& GetGlobalShaderContext();
