/*
 * Fetches a default material from the pipeline asset's managed object: the installed lookup gives
 * the object, the kind picks a method name, and the invoked method's result is unwrapped to a
 * native Material. A step that yields nothing ends in null.
 */
#include "Runtime/Graphics/RenderPipelineDefaults.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

namespace
{
RenderPipelineAssetLookup s_AssetLookup = nullptr;

// Indexed by RenderPipelineMaterialKind, so the order must follow that enum: kind 4 invokes
// GetDefaultUIMaterial.
const char* const kDefaultMaterialMethods[kRenderPipelineMaterialKindCount] = {
    "GetDefaultMaterial", "GetDefaultParticleMaterial", "GetDefaultLineMaterial", "GetDefaultTerrainMaterial",
    "GetDefaultUIMaterial", "GetDefaultUIOverdrawMaterial", "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial"};
}

void SetRenderPipelineAssetLookup(RenderPipelineAssetLookup lookup)
{
    s_AssetLookup = lookup;
}

Material* GetRenderPipelineDefaultMaterial(int kind)
{
    if (kind < 0 || kind >= kRenderPipelineMaterialKindCount || s_AssetLookup == nullptr)
        return nullptr;
    ScriptingObjectPtr asset = s_AssetLookup();
    if (asset == nullptr)
        return nullptr;
    ScriptingInvocation invocation(asset, kDefaultMaterialMethods[kind]);
    if (invocation.method == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // After an exception the result is not read and the answer is null, as for an object of
    // another type.
    Object* object = exception == nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(result)) : nullptr;
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

Material* GetRenderPipelineDefaultMaterial()
{
    return GetRenderPipelineDefaultMaterial(kRenderPipelineDefaultMaterial);
}
