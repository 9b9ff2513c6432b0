/*
 * Hooks the keyword registry and the tag table into engine start-up and shutdown: a file-level
 * registration object hands over both callbacks during static initialization, while the pipeline
 * name is reached through an accessor that returns a writable reference.
 */
#include "Runtime/Shaders/Tessik/TessikStartup.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Utilities/LazyGlobalString.h"

namespace
{
void StartShaderRuntime(void*)
{
    RegisterBuiltinShaderKeywords();
    InitShaderTags();
}

void StopShaderRuntime(void*)
{
    CleanupShaderKeywords();
    CleanupShaderTags();
}

InitCleanupRegistry::Node s_RuntimeNode;
RegisterInitCleanup s_RuntimeRegistration(s_RuntimeNode, &StartShaderRuntime, &StopShaderRuntime, -1);

LazyGlobalString s_ActiveRenderPipelineName("Shaders", "ActiveRenderPipelineName");
}

core::string& GetActiveRenderPipelineName()
{
    return s_ActiveRenderPipelineName.Get();
}
