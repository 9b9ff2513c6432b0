#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
// Not made by the registry's initialize pass: graphics start-up makes it; the cleanup pass
// destroys one that tools or tests made without graphics.
LazyStaticObject<ShaderContext> s_GlobalContext(kMemShader, "Shaders", "GlobalShaderContext", false);
}

void CreateGlobalShaderContext()
{
    s_GlobalContext.EnsureCreated();
}

void DestroyGlobalShaderContext()
{
    s_GlobalContext.Destroy();
}

ShaderContext* FindGlobalShaderContext()
{
    return s_GlobalContext.Get();
}

ShaderContext& GetGlobalShaderContext()
{
    return s_GlobalContext.GetOrCreate();
}

ShaderPropertySheet& GetGlobalShaderProperties()
{
    return GetGlobalShaderContext().m_Properties;
}
