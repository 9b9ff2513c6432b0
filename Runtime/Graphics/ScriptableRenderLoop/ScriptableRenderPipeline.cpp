/*
 * Resolves the pipeline asset from the graphics settings and carries a camera list over into
 * managed code. ExecuteScriptableRenderPipeline owns the context and the cleanup around the call,
 * while InvokeRenderPipeline converts the arguments and reads the answer back from the context.
 * The managed runtime is checked before any wrapper is made.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Graphics/RenderPipelineDefaults.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// The settings' pipeline asset when it is loaded, else null.
Object* PipelineAsset()
{
    // Missing settings and an unset asset both end up as ID 0, which is never looked up.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const InstanceID id = settings != nullptr ? settings->GetCustomRenderPipelineID() : 0;
    return id != 0 ? Object::IDToPointer(id) : nullptr;
}

ScriptingObjectPtr PipelineAssetObject()
{
    Object* asset = GetMonoManager() != nullptr ? PipelineAsset() : nullptr;
    return asset != nullptr ? GetOrCreateScriptingWrapper(asset) : nullptr;
}

// The default materials ask the asset through the layer below, which cannot see the settings.
const RunBeforeMain s_PipelineAssetLookupInstaller([] { SetRenderPipelineAssetLookup(&PipelineAssetObject); });
}

bool IsScriptableRenderPipelineActive()
{
    return GetMonoManager() != nullptr && PipelineAsset() != nullptr;
}

CullResults* InvokeRenderPipeline(Camera* const* cameras, int cameraCount, ScriptableRenderContext& context, void* renderCallback,
                                  void* renderCallbackData)
{
    if (GetMonoManager() == nullptr)
        return nullptr;
    context.SetRenderCallback(renderCallback, renderCallbackData);
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // A null list or a negative count becomes an empty array, so the pipeline is still called,
    // with no cameras.
    const int count = cameras != nullptr && cameraCount > 0 ? cameraCount : 0;
    ScriptingArrayPtr managedCameras = NewScriptingArray(classes.camera, sizeof(ScriptingObjectPtr), count);
    // A null camera keeps its place as a null element, so managed indices match the native ones.
    // If the array could not be made, the loop is skipped.
    for (int i = 0; i < count && managedCameras != nullptr; ++i)
        SetScriptingArrayObjectElement(managedCameras, i, cameras[i] != nullptr ? GetOrCreateScriptingWrapper(cameras[i]) : nullptr);
    // The arguments are added in the order the managed method takes them: asset, cameras, context
    // address.
    ScriptingInvocation invocation(classes.renderPipelineManager_DoRenderLoop_Internal);
    invocation.AddObject(PipelineAssetObject());
    invocation.AddArray(managedCameras);
    invocation.AddIntPtr(&context);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // The answer is read from the context, not from the call's return value. The context still
    // owns it, so the pointer is good only while the context lives.
    return context.GetLastCullResults();
}

void ExecuteScriptableRenderPipeline(Camera* const* cameras, int cameraCount, void* renderCallback, void* renderCallbackData)
{
    {
        // The context goes before the intermediate renderers are cleared, as it goes when the
        // invocation unwinds.
        ScriptableRenderContext context;
        // The returned results are not kept, because they are deleted with the context at the
        // closing brace.
        InvokeRenderPipeline(cameras, cameraCount, context, renderCallback, renderCallbackData);
    }
    // Runs even when the managed runtime is absent and the call above did nothing.
    IntermediateRendererManager::ClearAllIntermediateRenderers();
}
