/*
 * Resolves the engine's managed classes and methods by name, from one table, into a single heap
 * record of raw pointers that native code reads through typed fields. GetCoreScriptingClasses
 * builds the record on first use and hands the build and clear functions to the scripting class
 * cache, so later rebuilds refill the same block and a clear releases it. The proxy methods take
 * their method pointer from that record, treat null as "not there", and otherwise pack the
 * arguments and invoke. The logged class functions read the constant table alone, so they work
 * whether or not the record exists.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingClassRecord.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstddef>
#include <cstring>

namespace
{
// The one assembly passed with every lookup in LookUpMembers. A row has no assembly column, so a
// class that lives in another assembly cannot be found by adding it to kCoreMembers; it needs a
// lookup of its own.
const char* const kCoreModuleAssembly = "ZelkoEngine.CoreModule.dll";

// One row of the lookup table: the managed name to resolve and the place in CoreScriptingClasses
// where the resulting pointer goes. Class rows and method rows share this layout, because both
// kinds of lookup come back as a plain void pointer and are stored the same way.
struct CoreMember
{
    // Spelled with a z because namespace is a C++ keyword and cannot name a field. It holds the
    // full dotted managed namespace, such as ZelkoEngine.Experimental.PlayerLoop, and nested types
    // do not add to it; their outer type goes into className instead.
    const char* namespaze;
    // Holds the metadata form of the name, not the C# source form. A nested type is written outer
    // first with a slash, as in EarlyUpdate/ClearLines, and a generic type carries a backtick and
    // its number of type parameters, so ExposedReference`1 is the type with one parameter.
    const char* className;
    // A class and its methods are separate rows with separate fields. Camera, for example, takes
    // four rows: one with null here for the class pointer, then one each for FireOnPostRender,
    // FireOnPreCull and FireOnPreRender. A method row does not need a class row beside it;
    // BootConfigData appears only through its method.
    const char* methodName; // null for a class member
    // Has two effects. It is handed on to the lookup inside ScriptingClassRecordEntry, and on a
    // class row it also keeps the class out of the list served by GetCoreScriptingLoggedClass. On
    // a method row, such as AppendDiagnosticSwitchToList, only the first applies, since method
    // rows are not listed in any case.
    bool quiet;
    // Byte position of the target field, taken with offsetof so that it follows the struct when
    // fields are moved. The field must be pointer-sized, because LookUpMembers copies exactly
    // sizeof(void*) bytes to this position without knowing the field's real type.
    size_t offset;
};

// The order of the rows has no influence on the record, since each row carries its own offset, but
// it does set the numbering in GetCoreScriptingLoggedClass: inserting a non-quiet class row shifts
// the index of every listed class after it. To add a member, declare the pointer field in
// CoreScriptingClasses and add one row here whose offsetof names that same field.
const CoreMember kCoreMembers[] = {
    {"Zelko.Collections", "Allocator", nullptr, true, offsetof(CoreScriptingClasses, allocator)},
    {"Zelko.Collections", "DeallocateOnJobCompletionAttribute", nullptr, false, offsetof(CoreScriptingClasses, deallocateOnJobCompletionAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerIsAtomicWriteOnlyAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerIsAtomicWriteOnlyAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerIsReadOnlyAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerIsReadOnlyAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerNeedsThreadIndexAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerNeedsThreadIndexAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerSupportsDeallocateOnJobCompletionAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeferredConvertListToArray", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerSupportsDeferredConvertListToArray)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeContainerSupportsMinMaxWriteRestrictionAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeDisableContainerSafetyRestrictionAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeDisableContainerSafetyRestrictionAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeDisableUnsafePtrRestrictionAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeDisableUnsafePtrRestrictionAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeSetClassTypeToNullOnScheduleAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeSetClassTypeToNullOnScheduleAttribute)},
    {"Zelko.Collections.LowLevel.Unsafe", "NativeSetThreadIndexAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeSetThreadIndexAttribute)},
    {"Zelko.Collections", "NativeDisableParallelForRestrictionAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeDisableParallelForRestrictionAttribute)},
    {"Zelko.Collections", "NativeFixedLengthAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeFixedLengthAttribute)},
    {"Zelko.Collections", "NativeMatchesParallelForLengthAttribute", nullptr, false, offsetof(CoreScriptingClasses, nativeMatchesParallelForLengthAttribute)},
    {"Zelko.Collections", "ReadOnlyAttribute", nullptr, false, offsetof(CoreScriptingClasses, readOnlyAttribute)},
    {"Zelko.Collections", "WriteOnlyAttribute", nullptr, false, offsetof(CoreScriptingClasses, writeOnlyAttribute)},
    {"ZelkoEngine", "AnimationCurve", nullptr, false, offsetof(CoreScriptingClasses, animationCurve)},
    {"ZelkoEngine", "Application", "Internal_ApplicationWantsToQuit", false, offsetof(CoreScriptingClasses, application_Internal_ApplicationWantsToQuit)},
    {"ZelkoEngine", "Application", "CallLogCallback", false, offsetof(CoreScriptingClasses, application_CallLogCallback)},
    {"ZelkoEngine", "Application", "CallLowMemory", false, offsetof(CoreScriptingClasses, application_CallLowMemory)},
    {"ZelkoEngine", "Application", "Internal_ApplicationQuit", false, offsetof(CoreScriptingClasses, application_Internal_ApplicationQuit)},
    {"ZelkoEngine", "Application", "InvokeOnBeforeRender", false, offsetof(CoreScriptingClasses, application_InvokeOnBeforeRender)},
    {"ZelkoEngine", "AssemblyIsEditorAssembly", nullptr, false, offsetof(CoreScriptingClasses, assemblyIsEditorAssembly)},
    {"ZelkoEngine", "AsyncOperation", nullptr, false, offsetof(CoreScriptingClasses, asyncOperation)},
    {"ZelkoEngine", "AsyncOperation", "InvokeCompletionEvent", false, offsetof(CoreScriptingClasses, asyncOperation_InvokeCompletionEvent)},
    {"ZelkoEngine", "AttributeHelperEngine", "CheckIsEditorScript", false, offsetof(CoreScriptingClasses, attributeHelperEngine_CheckIsEditorScript)},
    {"ZelkoEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", false, offsetof(CoreScriptingClasses, attributeHelperEngine_GetDefaultExecutionOrderFor)},
    {"ZelkoEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", false, offsetof(CoreScriptingClasses, attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion)},
    {"ZelkoEngine", "AttributeHelperEngine", "GetRequiredComponents", false, offsetof(CoreScriptingClasses, attributeHelperEngine_GetRequiredComponents)},
    {"ZelkoEngine", "Behaviour", nullptr, true, offsetof(CoreScriptingClasses, behaviour)},
    {"ZelkoEngine", "BoneWeight", nullptr, true, offsetof(CoreScriptingClasses, boneWeight)},
    {"ZelkoEngine", "BootConfigData", "WrapBootConfigData", false, offsetof(CoreScriptingClasses, bootConfigData_WrapBootConfigData)},
    {"ZelkoEngine", "Bounds", nullptr, true, offsetof(CoreScriptingClasses, bounds)},
    {"ZelkoEngine", "BoundsInt", nullptr, true, offsetof(CoreScriptingClasses, boundsInt)},
    {"ZelkoEngine", "CachedAssetBundle", nullptr, true, offsetof(CoreScriptingClasses, cachedAssetBundle)},
    {"ZelkoEngine", "CacheIndex", nullptr, true, offsetof(CoreScriptingClasses, cacheIndex)},
    {"ZelkoEngine", "Camera", nullptr, true, offsetof(CoreScriptingClasses, camera)},
    {"ZelkoEngine", "Camera", "FireOnPostRender", false, offsetof(CoreScriptingClasses, camera_FireOnPostRender)},
    {"ZelkoEngine", "Camera", "FireOnPreCull", false, offsetof(CoreScriptingClasses, camera_FireOnPreCull)},
    {"ZelkoEngine", "Camera", "FireOnPreRender", false, offsetof(CoreScriptingClasses, camera_FireOnPreRender)},
    {"ZelkoEngine", "ClassLibraryInitializer", "Init", false, offsetof(CoreScriptingClasses, classLibraryInitializer_Init)},
    {"ZelkoEngine", "Color", nullptr, true, offsetof(CoreScriptingClasses, color)},
    {"ZelkoEngine", "Color32", nullptr, true, offsetof(CoreScriptingClasses, color32)},
    {"ZelkoEngine", "ColorGamut", nullptr, true, offsetof(CoreScriptingClasses, colorGamut)},
    {"ZelkoEngine", "Component", nullptr, false, offsetof(CoreScriptingClasses, component)},
    {"ZelkoEngine", "ComputeBuffer", nullptr, true, offsetof(CoreScriptingClasses, computeBuffer)},
    {"ZelkoEngine", "ContextMenu", nullptr, false, offsetof(CoreScriptingClasses, contextMenu)},
    {"ZelkoEngine", "Coroutine", nullptr, false, offsetof(CoreScriptingClasses, coroutine)},
    {"ZelkoEngine", "CullingGroup", "SendEvents", false, offsetof(CoreScriptingClasses, cullingGroup_SendEvents)},
    {"ZelkoEngine", "CustomRenderTexture", nullptr, true, offsetof(CoreScriptingClasses, customRenderTexture)},
    {"ZelkoEngine", "CustomRenderTextureUpdateZone", nullptr, true, offsetof(CoreScriptingClasses, customRenderTextureUpdateZone)},
    {"ZelkoEngine", "DefaultExecutionOrder", nullptr, true, offsetof(CoreScriptingClasses, defaultExecutionOrder)},
    {"ZelkoEngine", "DiagnosticSwitch", nullptr, true, offsetof(CoreScriptingClasses, diagnosticSwitch)},
    {"ZelkoEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", true, offsetof(CoreScriptingClasses, diagnosticSwitch_AppendDiagnosticSwitchToList)},
    {"ZelkoEngine", "Display", nullptr, true, offsetof(CoreScriptingClasses, display)},
    {"ZelkoEngine", "Display", "FireDisplaysUpdated", false, offsetof(CoreScriptingClasses, display_FireDisplaysUpdated)},
    {"ZelkoEngine", "Display", "RecreateDisplayList", false, offsetof(CoreScriptingClasses, display_RecreateDisplayList)},
    {"ZelkoEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", true, offsetof(CoreScriptingClasses, enumInfo_CreateEnumInfoFromNativeEnum)},
    {"ZelkoEngine.Events", "ZelkoEventBase", nullptr, true, offsetof(CoreScriptingClasses, zelkoEventBase)},
    {"ZelkoEngine", "ExcludeFromObjectFactoryAttribute", nullptr, true, offsetof(CoreScriptingClasses, excludeFromObjectFactoryAttribute)},
    {"ZelkoEngine", "ExcludeFromPresetAttribute", nullptr, true, offsetof(CoreScriptingClasses, excludeFromPresetAttribute)},
    {"ZelkoEngine.Experimental.GlobalIllumination", "LightDataGI", nullptr, true, offsetof(CoreScriptingClasses, lightDataGI)},
    {"ZelkoEngine.Experimental.GlobalIllumination", "Lightmapping", "RequestLights", true, offsetof(CoreScriptingClasses, lightmapping_RequestLights)},
    {"ZelkoEngine.Experimental.LowLevel", "PlayerLoopSystemInternal", nullptr, false, offsetof(CoreScriptingClasses, playerLoopSystemInternal)},
    {"ZelkoEngine.Experimental.Playables", "CameraPlayable", nullptr, false, offsetof(CoreScriptingClasses, cameraPlayable)},
    {"ZelkoEngine.Experimental.Playables", "MaterialEffectPlayable", nullptr, false, offsetof(CoreScriptingClasses, materialEffectPlayable)},
    {"ZelkoEngine.Experimental.Playables", "TextureMixerPlayable", nullptr, false, offsetof(CoreScriptingClasses, textureMixerPlayable)},
    {"ZelkoEngine.Experimental.Playables", "TexturePlayableOutput", nullptr, false, offsetof(CoreScriptingClasses, texturePlayableOutput)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearIntermediateRenderers", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ClearIntermediateRenderers)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearLines", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ClearLines)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/CloudWebServicesUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_CloudWebServicesUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/DeliverIosPlatformEvents", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_DeliverIosPlatformEvents)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/DirectorSampleTime", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_DirectorSampleTime)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/DispatchEventQueueEvents", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_DispatchEventQueueEvents)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ExecuteMainThreadJobs", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ExecuteMainThreadJobs)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/GpuTimestamp", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_GpuTimestamp)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/PerformanceAnalyticsUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_PerformanceAnalyticsUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/PhysicsResetInterpolatedTransformPosition", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_PhysicsResetInterpolatedTransformPosition)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/PlayerCleanupCachedData", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_PlayerCleanupCachedData)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/PollHtcsPlayerConnection", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_PollHtcsPlayerConnection)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/PollPlayerConnection", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_PollPlayerConnection)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/PresentBeforeUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_PresentBeforeUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessMouseInWindow", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ProcessMouseInWindow)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessRemoteInput", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ProcessRemoteInput)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ProfilerStartFrame", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ProfilerStartFrame)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/RendererNotifyInvisible", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_RendererNotifyInvisible)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ResetFrameStatsAfterPresent", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ResetFrameStatsAfterPresent)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ScriptRunDelayedStartupFrame", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ScriptRunDelayedStartupFrame)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/SpriteAtlasManagerUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_SpriteAtlasManagerUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/TangoUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_TangoUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ZelkoConnectClientUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ZelkoConnectClientUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/ZelkoWebRequestUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_ZelkoWebRequestUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateAllZelkoWebStreams", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateAllZelkoWebStreams)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateAsyncReadbackManager", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateAsyncReadbackManager)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateCanvasRectTransform", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateCanvasRectTransform)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateInputManager", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateInputManager)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateKinect", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateKinect)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateMainGameViewRect", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateMainGameViewRect)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdatePreloading", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdatePreloading)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateStreamingManager", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateStreamingManager)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateTextureStreamingManager", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_UpdateTextureStreamingManager)},
    {"ZelkoEngine.Experimental.PlayerLoop", "EarlyUpdate/XRUpdate", nullptr, false, offsetof(CoreScriptingClasses, earlyUpdate_XRUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/AudioFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_AudioFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/ClearLines", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_ClearLines)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedSampleTime", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_DirectorFixedSampleTime)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_DirectorFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdatePostPhysics", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_DirectorFixedUpdatePostPhysics)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/LegacyFixedAnimationUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_LegacyFixedAnimationUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/NewInputFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_NewInputFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/Physics2DFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_Physics2DFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/PhysicsFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_PhysicsFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunBehaviourFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_ScriptRunBehaviourFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunDelayedFixedFrameRate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_ScriptRunDelayedFixedFrameRate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "FixedUpdate/XRFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, fixedUpdate_XRFixedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Initialization", nullptr, false, offsetof(CoreScriptingClasses, initialization)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Initialization/AsyncUploadTimeSlicedUpdate", nullptr, false, offsetof(CoreScriptingClasses, initialization_AsyncUploadTimeSlicedUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Initialization/PlayerUpdateTime", nullptr, false, offsetof(CoreScriptingClasses, initialization_PlayerUpdateTime)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Initialization/SynchronizeInputs", nullptr, false, offsetof(CoreScriptingClasses, initialization_SynchronizeInputs)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Initialization/SynchronizeState", nullptr, false, offsetof(CoreScriptingClasses, initialization_SynchronizeState)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Initialization/XREarlyUpdate", nullptr, false, offsetof(CoreScriptingClasses, initialization_XREarlyUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/BatchModeUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_BatchModeUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ClearImmediateRenderers", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ClearImmediateRenderers)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorLateUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_DirectorLateUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorRenderImage", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_DirectorRenderImage)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/EnlightenRuntimeUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_EnlightenRuntimeUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ExecuteGameCenterCallbacks", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ExecuteGameCenterCallbacks)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/FinishFrameRendering", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_FinishFrameRendering)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/GUIClearEvents", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_GUIClearEvents)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/InputEndFrame", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_InputEndFrame)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/MemoryFrameMaintenance", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_MemoryFrameMaintenance)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ParticlesLegacyUpdateAllParticleSystems", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ParticlesLegacyUpdateAllParticleSystems)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ParticleSystemEndUpdateAll", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ParticleSystemEndUpdateAll)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothBeginUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PhysicsSkinnedClothBeginUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothFinishUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PhysicsSkinnedClothFinishUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerEmitCanvasGeometry", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PlayerEmitCanvasGeometry)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameComplete", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PlayerSendFrameComplete)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFramePostPresent", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PlayerSendFramePostPresent)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameStarted", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PlayerSendFrameStarted)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerUpdateCanvases", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PlayerUpdateCanvases)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/PresentAfterDraw", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_PresentAfterDraw)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ProcessWebSendMessages", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ProcessWebSendMessages)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerEndFrame", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ProfilerEndFrame)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerSynchronizeStats", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ProfilerSynchronizeStats)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ResetInputAxis", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ResetInputAxis)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ScriptRunDelayedDynamicFrameRate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ScriptRunDelayedDynamicFrameRate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ShaderHandleErrors", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ShaderHandleErrors)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/SortingGroupsUpdate", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_SortingGroupsUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/ThreadedLoadingDebug", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_ThreadedLoadingDebug)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/TriggerEndOfFrameCallbacks", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_TriggerEndOfFrameCallbacks)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllRenderers", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateAllRenderers)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllSkinnedMeshes", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateAllSkinnedMeshes)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAudio", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateAudio)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCanvasRectTransform", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateCanvasRectTransform)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCaptureScreenshot", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateCaptureScreenshot)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCustomRenderTextures", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateCustomRenderTextures)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateRectTransform", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateRectTransform)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateResolution", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateResolution)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateSubstance", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateSubstance)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideo", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateVideo)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideoTextures", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_UpdateVideoTextures)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PostLateUpdate/XRPostPresent", nullptr, false, offsetof(CoreScriptingClasses, postLateUpdate_XRPostPresent)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/AIUpdatePostScript", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_AIUpdatePostScript)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/ConstraintManagerUpdate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_ConstraintManagerUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorDeferredEvaluate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_DirectorDeferredEvaluate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationBegin", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_DirectorUpdateAnimationBegin)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationEnd", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_DirectorUpdateAnimationEnd)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/EndGraphicsJobsLate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_EndGraphicsJobsLate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/LegacyAnimationUpdate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_LegacyAnimationUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/ParticleSystemBeginUpdateAll", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_ParticleSystemBeginUpdateAll)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/ScriptRunBehaviourLateUpdate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_ScriptRunBehaviourLateUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/TarrowUpdate", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_TarrowUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateMasterServerInterface", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_UpdateMasterServerInterface)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateNetworkManager", nullptr, false, offsetof(CoreScriptingClasses, preLateUpdate_UpdateNetworkManager)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate", nullptr, false, offsetof(CoreScriptingClasses, preUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/AIUpdate", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_AIUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/CheckTexFieldInput", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_CheckTexFieldInput)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/IMGUISendQueuedEvents", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_IMGUISendQueuedEvents)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/NewInputUpdate", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_NewInputUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/Physics2DUpdate", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_Physics2DUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/PhysicsUpdate", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_PhysicsUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/SendMouseEvents", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_SendMouseEvents)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/UpdateVideo", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_UpdateVideo)},
    {"ZelkoEngine.Experimental.PlayerLoop", "PreUpdate/WindUpdate", nullptr, false, offsetof(CoreScriptingClasses, preUpdate_WindUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Update", nullptr, false, offsetof(CoreScriptingClasses, update)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Update/DirectorUpdate", nullptr, false, offsetof(CoreScriptingClasses, update_DirectorUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Update/ScriptRunBehaviourUpdate", nullptr, false, offsetof(CoreScriptingClasses, update_ScriptRunBehaviourUpdate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedDynamicFrameRate", nullptr, false, offsetof(CoreScriptingClasses, update_ScriptRunDelayedDynamicFrameRate)},
    {"ZelkoEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedTasks", nullptr, false, offsetof(CoreScriptingClasses, update_ScriptRunDelayedTasks)},
    {"ZelkoEngine.Experimental.Rendering", "CameraProperties", nullptr, true, offsetof(CoreScriptingClasses, cameraProperties)},
    {"ZelkoEngine.Experimental.Rendering", "CoreCameraValues", nullptr, true, offsetof(CoreScriptingClasses, coreCameraValues)},
    {"ZelkoEngine.Experimental.Rendering", "CullResults", nullptr, true, offsetof(CoreScriptingClasses, cullResults)},
    {"ZelkoEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr, true, offsetof(CoreScriptingClasses, drawShadowsSettings)},
    {"ZelkoEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", false, offsetof(CoreScriptingClasses, renderPipelineManager_CleanupRenderPipeline)},
    {"ZelkoEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", false, offsetof(CoreScriptingClasses, renderPipelineManager_DoRenderLoop_Internal)},
    {"ZelkoEngine.Experimental.Rendering", "ScriptableCullingParameters", nullptr, true, offsetof(CoreScriptingClasses, scriptableCullingParameters)},
    {"ZelkoEngine.Experimental.Rendering", "ShadowSplitData", nullptr, true, offsetof(CoreScriptingClasses, shadowSplitData)},
    {"ZelkoEngine.Experimental.Rendering", "SupportedRenderingFeatures", "FallbackMixedLightingModeByRef", false, offsetof(CoreScriptingClasses, supportedRenderingFeatures_FallbackMixedLightingModeByRef)},
    {"ZelkoEngine.Experimental.Rendering", "SupportedRenderingFeatures", "IsLightmapBakeTypeSupportedByRef", false, offsetof(CoreScriptingClasses, supportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef)},
    {"ZelkoEngine.Experimental.Rendering", "SupportedRenderingFeatures", "IsLightmapsModeSupportedByRef", false, offsetof(CoreScriptingClasses, supportedRenderingFeatures_IsLightmapsModeSupportedByRef)},
    {"ZelkoEngine.Experimental.Rendering", "SupportedRenderingFeatures", "IsMixedLightingModeSupportedByRef", false, offsetof(CoreScriptingClasses, supportedRenderingFeatures_IsMixedLightingModeSupportedByRef)},
    {"ZelkoEngine.Experimental.Rendering", "VisibleLight", nullptr, true, offsetof(CoreScriptingClasses, visibleLight)},
    {"ZelkoEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr, true, offsetof(CoreScriptingClasses, visibleReflectionProbe)},
    {"ZelkoEngine.Experimental.U2D", "SpriteBone", nullptr, false, offsetof(CoreScriptingClasses, spriteBone)},
    {"ZelkoEngine", "ExposedReference`1", nullptr, true, offsetof(CoreScriptingClasses, exposedReference_1)},
    {"ZelkoEngine", "FailedToLoadScriptObject", nullptr, false, offsetof(CoreScriptingClasses, failedToLoadScriptObject)},
    {"ZelkoEngine", "GameObject", nullptr, true, offsetof(CoreScriptingClasses, gameObject)},
    {"ZelkoEngine", "Gradient", nullptr, false, offsetof(CoreScriptingClasses, gradient)},
    {"ZelkoEngine", "GradientAlphaKey", nullptr, true, offsetof(CoreScriptingClasses, gradientAlphaKey)},
    {"ZelkoEngine", "GradientColorKey", nullptr, true, offsetof(CoreScriptingClasses, gradientColorKey)},
    {"ZelkoEngine", "Hash128", nullptr, true, offsetof(CoreScriptingClasses, hash128)},
    {"ZelkoEngine", "HelpURLAttribute", nullptr, true, offsetof(CoreScriptingClasses, helpURLAttribute)},
    {"ZelkoEngine", "HideInInspector", nullptr, true, offsetof(CoreScriptingClasses, hideInInspector)},
    {"ZelkoEngine", "ImageEffectAfterScale", nullptr, true, offsetof(CoreScriptingClasses, imageEffectAfterScale)},
    {"ZelkoEngine", "ImageEffectOpaque", nullptr, true, offsetof(CoreScriptingClasses, imageEffectOpaque)},
    {"ZelkoEngine", "ImageEffectTransformsToLDR", nullptr, true, offsetof(CoreScriptingClasses, imageEffectTransformsToLDR)},
    {"ZelkoEngine.iOS", "LocalNotification", nullptr, false, offsetof(CoreScriptingClasses, localNotification)},
    {"ZelkoEngine.iOS", "OnDemandResourcesRequest", nullptr, true, offsetof(CoreScriptingClasses, onDemandResourcesRequest)},
    {"ZelkoEngine.iOS", "RemoteNotification", nullptr, false, offsetof(CoreScriptingClasses, remoteNotification)},
    {"ZelkoEngine", "ISerializationCallbackReceiver", nullptr, false, offsetof(CoreScriptingClasses, iSerializationCallbackReceiver)},
    {"ZelkoEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", false, offsetof(CoreScriptingClasses, iSerializationCallbackReceiver_OnAfterDeserialize)},
    {"ZelkoEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", false, offsetof(CoreScriptingClasses, iSerializationCallbackReceiver_OnBeforeSerialize)},
    {"ZelkoEngine", "Keyframe", nullptr, false, offsetof(CoreScriptingClasses, keyframe)},
    {"ZelkoEngine", "LayerMask", nullptr, true, offsetof(CoreScriptingClasses, layerMask)},
    {"ZelkoEngine", "LightmapData", nullptr, true, offsetof(CoreScriptingClasses, lightmapData)},
    {"ZelkoEngine", "LOD", nullptr, true, offsetof(CoreScriptingClasses, lOD)},
    {"ZelkoEngine", "LowerResBlitTexture", "LowerResBlitTextureDontStripMe", false, offsetof(CoreScriptingClasses, lowerResBlitTexture_LowerResBlitTextureDontStripMe)},
    {"ZelkoEngine", "ManagedStreamHelpers", "ManagedStreamLength", false, offsetof(CoreScriptingClasses, managedStreamHelpers_ManagedStreamLength)},
    {"ZelkoEngine", "ManagedStreamHelpers", "ManagedStreamRead", false, offsetof(CoreScriptingClasses, managedStreamHelpers_ManagedStreamRead)},
    {"ZelkoEngine", "ManagedStreamHelpers", "ManagedStreamSeek", false, offsetof(CoreScriptingClasses, managedStreamHelpers_ManagedStreamSeek)},
    {"ZelkoEngine", "Matrix4x4", nullptr, true, offsetof(CoreScriptingClasses, matrix4x4)},
    {"ZelkoEngine", "Mesh", nullptr, false, offsetof(CoreScriptingClasses, mesh)},
    {"ZelkoEngine", "MeshFilter", "DontStripMeshFilter", false, offsetof(CoreScriptingClasses, meshFilter_DontStripMeshFilter)},
    {"ZelkoEngine", "MeshRenderer", "DontStripMeshRenderer", false, offsetof(CoreScriptingClasses, meshRenderer_DontStripMeshRenderer)},
    {"ZelkoEngine", "MonoBehaviour", nullptr, false, offsetof(CoreScriptingClasses, monoBehaviour)},
    {"ZelkoEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", false, offsetof(CoreScriptingClasses, playerConnection_ConnectedCallbackInternal)},
    {"ZelkoEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", false, offsetof(CoreScriptingClasses, playerConnection_DisconnectedCallback)},
    {"ZelkoEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", false, offsetof(CoreScriptingClasses, playerConnection_MessageCallbackInternal)},
    {"ZelkoEngine", "Object", nullptr, false, offsetof(CoreScriptingClasses, object)},
    {"ZelkoEngine", "Plane", nullptr, true, offsetof(CoreScriptingClasses, plane)},
    {"ZelkoEngine.Playables", "Playable", nullptr, false, offsetof(CoreScriptingClasses, playable)},
    {"ZelkoEngine.Playables", "PlayableAsset", nullptr, false, offsetof(CoreScriptingClasses, playableAsset)},
    {"ZelkoEngine.Playables", "PlayableAsset", "Internal_CreatePlayable", false, offsetof(CoreScriptingClasses, playableAsset_Internal_CreatePlayable)},
    {"ZelkoEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration", false, offsetof(CoreScriptingClasses, playableAsset_Internal_GetPlayableAssetDuration)},
    {"ZelkoEngine.Playables", "PlayableBehaviour", nullptr, false, offsetof(CoreScriptingClasses, playableBehaviour)},
    {"ZelkoEngine.Playables", "PlayableGraph", nullptr, true, offsetof(CoreScriptingClasses, playableGraph)},
    {"ZelkoEngine.Playables", "PlayableHandle", nullptr, true, offsetof(CoreScriptingClasses, playableHandle)},
    {"ZelkoEngine.Playables", "PlayableOutput", nullptr, false, offsetof(CoreScriptingClasses, playableOutput)},
    {"ZelkoEngine.Playables", "PlayableOutputHandle", nullptr, true, offsetof(CoreScriptingClasses, playableOutputHandle)},
    {"ZelkoEngine.Playables", "ScriptPlayableOutput", nullptr, false, offsetof(CoreScriptingClasses, scriptPlayableOutput)},
    {"ZelkoEngine", "PreferBinarySerialization", nullptr, false, offsetof(CoreScriptingClasses, preferBinarySerialization)},
    {"ZelkoEngine", "PreloadData", "PreloadDataDontStripMe", false, offsetof(CoreScriptingClasses, preloadData_PreloadDataDontStripMe)},
    {"ZelkoEngine.Profiling", "CustomSampler", nullptr, true, offsetof(CoreScriptingClasses, customSampler)},
    {"ZelkoEngine.Profiling", "Profiler", nullptr, true, offsetof(CoreScriptingClasses, profiler)},
    {"ZelkoEngine.Profiling", "Recorder", nullptr, true, offsetof(CoreScriptingClasses, recorder)},
    {"ZelkoEngine.Profiling", "Sampler", nullptr, true, offsetof(CoreScriptingClasses, sampler)},
    {"ZelkoEngine", "PropertyName", nullptr, true, offsetof(CoreScriptingClasses, propertyName)},
    {"ZelkoEngine", "Quaternion", nullptr, true, offsetof(CoreScriptingClasses, quaternion)},
    {"ZelkoEngine", "Rect", nullptr, true, offsetof(CoreScriptingClasses, rect)},
    {"ZelkoEngine", "RectInt", nullptr, true, offsetof(CoreScriptingClasses, rectInt)},
    {"ZelkoEngine", "RectOffset", nullptr, true, offsetof(CoreScriptingClasses, rectOffset)},
    {"ZelkoEngine", "RectTransform", "SendReapplyDrivenProperties", false, offsetof(CoreScriptingClasses, rectTransform_SendReapplyDrivenProperties)},
    {"ZelkoEngine", "ReflectionProbe", "CallReflectionProbeEvent", false, offsetof(CoreScriptingClasses, reflectionProbe_CallReflectionProbeEvent)},
    {"ZelkoEngine", "ReflectionProbe", "CallSetDefaultReflection", false, offsetof(CoreScriptingClasses, reflectionProbe_CallSetDefaultReflection)},
    {"ZelkoEngine", "Renderer", nullptr, true, offsetof(CoreScriptingClasses, renderer)},
    {"ZelkoEngine.Rendering", "AsyncGPUReadbackRequest", nullptr, true, offsetof(CoreScriptingClasses, asyncGPUReadbackRequest)},
    {"ZelkoEngine.Rendering", "CommandBuffer", nullptr, true, offsetof(CoreScriptingClasses, commandBuffer)},
    {"ZelkoEngine.Rendering", "GPUFence", nullptr, true, offsetof(CoreScriptingClasses, gPUFence)},
    {"ZelkoEngine.Rendering", "GraphicsDeviceType", nullptr, true, offsetof(CoreScriptingClasses, graphicsDeviceType)},
    {"ZelkoEngine.Rendering", "PlatformKeywordSet", nullptr, true, offsetof(CoreScriptingClasses, platformKeywordSet)},
    {"ZelkoEngine.Rendering", "ReflectionProbeBlendInfo", nullptr, true, offsetof(CoreScriptingClasses, reflectionProbeBlendInfo)},
    {"ZelkoEngine.Rendering", "ShaderKeyword", nullptr, true, offsetof(CoreScriptingClasses, shaderKeyword)},
    {"ZelkoEngine.Rendering", "ShaderKeywordSet", nullptr, true, offsetof(CoreScriptingClasses, shaderKeywordSet)},
    {"ZelkoEngine.Rendering", "SphericalHarmonicsL2", nullptr, true, offsetof(CoreScriptingClasses, sphericalHarmonicsL2)},
    {"ZelkoEngine", "RenderTexture", nullptr, true, offsetof(CoreScriptingClasses, renderTexture)},
    {"ZelkoEngine", "Resolution", nullptr, true, offsetof(CoreScriptingClasses, resolution)},
    {"ZelkoEngine", "ResourceRequest", nullptr, false, offsetof(CoreScriptingClasses, resourceRequest)},
    {"ZelkoEngine.SceneManagement", "SceneManager", nullptr, false, offsetof(CoreScriptingClasses, sceneManager)},
    {"ZelkoEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", false, offsetof(CoreScriptingClasses, sceneManager_Internal_ActiveSceneChanged)},
    {"ZelkoEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", false, offsetof(CoreScriptingClasses, sceneManager_Internal_SceneLoaded)},
    {"ZelkoEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", false, offsetof(CoreScriptingClasses, sceneManager_Internal_SceneUnloaded)},
    {"ZelkoEngine", "ScriptableObject", nullptr, false, offsetof(CoreScriptingClasses, scriptableObject)},
    {"ZelkoEngine", "SendMouseEvents", "DoSendMouseEvents", false, offsetof(CoreScriptingClasses, sendMouseEvents_DoSendMouseEvents)},
    {"ZelkoEngine", "SendMouseEvents", "SetMouseMoved", false, offsetof(CoreScriptingClasses, sendMouseEvents_SetMouseMoved)},
    {"ZelkoEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, false, offsetof(CoreScriptingClasses, formerlySerializedAsAttribute)},
    {"ZelkoEngine", "SerializeField", nullptr, false, offsetof(CoreScriptingClasses, serializeField)},
    {"ZelkoEngine", "SerializePrivateVariables", nullptr, false, offsetof(CoreScriptingClasses, serializePrivateVariables)},
    {"ZelkoEngine", "SetupCoroutine", nullptr, false, offsetof(CoreScriptingClasses, setupCoroutine)},
    {"ZelkoEngine", "SetupCoroutine", "InvokeMember", false, offsetof(CoreScriptingClasses, setupCoroutine_InvokeMember)},
    {"ZelkoEngine", "SetupCoroutine", "InvokeMoveNext", false, offsetof(CoreScriptingClasses, setupCoroutine_InvokeMoveNext)},
    {"ZelkoEngine", "StackTraceUtility", "ExtractStackTrace", false, offsetof(CoreScriptingClasses, stackTraceUtility_ExtractStackTrace)},
    {"ZelkoEngine", "StackTraceUtility", "PostprocessStacktrace", false, offsetof(CoreScriptingClasses, stackTraceUtility_PostprocessStacktrace)},
    {"ZelkoEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", false, offsetof(CoreScriptingClasses, stackTraceUtility_ExtractStringFromExceptionInternal)},
    {"ZelkoEngine", "StackTraceUtility", "SetProjectFolder", false, offsetof(CoreScriptingClasses, stackTraceUtility_SetProjectFolder)},
    {"ZelkoEngine", "Texture", nullptr, true, offsetof(CoreScriptingClasses, texture)},
    {"ZelkoEngine", "Texture2D", nullptr, true, offsetof(CoreScriptingClasses, texture2D)},
    {"ZelkoEngine", "TrackedReference", nullptr, true, offsetof(CoreScriptingClasses, trackedReference)},
    {"ZelkoEngine", "Transform", nullptr, false, offsetof(CoreScriptingClasses, transform)},
    {"ZelkoEngine.U2D", "SpriteAtlasManager", "RequestAtlas", false, offsetof(CoreScriptingClasses, spriteAtlasManager_RequestAtlas)},
    {"ZelkoEngine.U2D", "SpriteAtlasManager", "PostRegisteredAtlas", false, offsetof(CoreScriptingClasses, spriteAtlasManager_PostRegisteredAtlas)},
    {"ZelkoEngine", "UnhandledExceptionHandler", "RegisterUECatcher", false, offsetof(CoreScriptingClasses, unhandledExceptionHandler_RegisterUECatcher)},
    {"ZelkoEngine", "ZelkoException", nullptr, false, offsetof(CoreScriptingClasses, zelkoException)},
    {"ZelkoEngine", "ZelkoSynchronizationContext", "ExecuteTasks", false, offsetof(CoreScriptingClasses, zelkoSynchronizationContext_ExecuteTasks)},
    {"ZelkoEngine", "ZelkoSynchronizationContext", "InitializeSynchronizationContext", false, offsetof(CoreScriptingClasses, zelkoSynchronizationContext_InitializeSynchronizationContext)},
    {"ZelkoEngine", "Vector2", nullptr, true, offsetof(CoreScriptingClasses, vector2)},
    {"ZelkoEngine", "Vector2Int", nullptr, true, offsetof(CoreScriptingClasses, vector2Int)},
    {"ZelkoEngine", "Vector3", nullptr, true, offsetof(CoreScriptingClasses, vector3)},
    {"ZelkoEngine", "Vector3Int", nullptr, true, offsetof(CoreScriptingClasses, vector3Int)},
    {"ZelkoEngine", "Vector4", nullptr, true, offsetof(CoreScriptingClasses, vector4)},
    {"ZelkoEngine", "WaitForEndOfFrame", nullptr, false, offsetof(CoreScriptingClasses, waitForEndOfFrame)},
    {"ZelkoEngine", "WaitForFixedUpdate", nullptr, false, offsetof(CoreScriptingClasses, waitForFixedUpdate)},
    {"ZelkoEngine", "WaitForSeconds", nullptr, false, offsetof(CoreScriptingClasses, waitForSeconds)},
    {"ZelkoEngine", "YieldInstruction", nullptr, true, offsetof(CoreScriptingClasses, yieldInstruction)},
};
// Compares the number of rows with the number of pointer-sized slots in the struct, so a field
// added without a row, or a row without a field, stops the build. On a 64-bit target a struct of
// 2400 bytes holds 2400 / 8 = 300 slots and needs 300 rows. The check counts and does not compare
// names, so two rows that share an offset while another field has none still have to be spotted by
// eye.
static_assert(sizeof(kCoreMembers) / sizeof(kCoreMembers[0]) == sizeof(CoreScriptingClasses) / sizeof(void*),
              "one lookup per member");

// Owns the record. Null means that it was not built yet or has been cleared; any other value is a
// block from the kMemScriptManager allocator, which must go back through ZELKO_FREE with the same
// label. It is a plain pointer with no lock around it, so building, clearing and reading must not
// overlap on different threads.
CoreScriptingClasses* s_CoreScriptingClasses = nullptr;

// Fills the record by walking the table once and storing each lookup result at the row's offset.
// It writes whatever the lookup returns, null included, and does not stop at a missing entry, so
// one absent method leaves the other fields usable. That is why the proxies test their method
// pointer before they call it.
void LookUpMembers(CoreScriptingClasses& record)
{
    // Offsets from offsetof are in bytes, so the address has to be stepped as a char pointer.
    // Adding the offset to a CoreScriptingClasses pointer would advance by whole structs and land
    // far outside the block.
    char* base = reinterpret_cast<char*>(&record);
    // The rows are independent of each other: no lookup uses the result of an earlier one, so a
    // method row may stand before or after the row of its class, or without one.
    for (const CoreMember& member : kCoreMembers)
    {
        // The entry is a temporary made from the row's own pointers. Its initializer is
        // positional, so the order namespace, class, method, quiet has to match the declaration of
        // ScriptingClassRecordEntry. A null methodName is passed on as it stands and asks for the
        // class.
        void* found = LookUpScriptingClassRecordEntry(
            kCoreModuleAssembly, ScriptingClassRecordEntry{member.namespaze, member.className, member.methodName, member.quiet});
        // Copies the bits of the pointer instead of assigning through a cast, because the fields
        // have different pointer types and writing them through a void** would break the aliasing
        // rules. On a 64-bit build a row with offset 16 fills bytes 16 to 23 of the record and
        // nothing else.
        std::memcpy(base + member.offset, &found, sizeof(found));
    }
}

// Shared path for the proxy calls that pass no arguments and want no result:
// Internal_ApplicationQuit, ExecuteTasks and InitializeSynchronizationContext. No target object is
// supplied, so it suits static managed methods only. A proxy with arguments or a return value has
// to build its own ScriptingInvocation, as the other two do.
void InvokeStatic(ScriptingMethodPtr method, ScriptingExceptionPtr* exception)
{
    // A method that was not found makes the call a silent no-op. The exception slot is left as the
    // caller set it, so a caller that wants to see a clear result should initialise it before the
    // call.
    if (method == nullptr)
        return;
    // The invocation is a local built for this one call, so no arguments or state carry over from
    // one call to the next.
    ScriptingInvocation invocation(method);
    // An exception raised by managed code is reported through the caller's pointer. Nothing is
    // returned from here, so that pointer is the only way for the caller to learn of a failure.
    InvokeScriptingRecordMethod(invocation, exception);
}
}

// Serves both as the first build and as the rebuild callback given to the class cache. The
// allocation happens only when there is no record, which means that references handed out by
// GetCoreScriptingClasses stay valid across a rebuild, although the pointers inside them may
// change. Code that copies a single class or method pointer out of the record must fetch it again
// afterwards.
void BuildCoreScriptingClasses()
{
    // A rebuild over a current record refills it in place: the readers only need a current,
    // fully looked-up record, and a replaced one would never be freed.
    if (s_CoreScriptingClasses == nullptr)
        s_CoreScriptingClasses = static_cast<CoreScriptingClasses*>(
            ZELKO_MALLOC_ALIGNED(kMemScriptManager, sizeof(CoreScriptingClasses), 16));
    // Has to come before the lookups. A fresh block holds indeterminate bytes, and on a rebuild
    // the old block still holds pointers from the previous pass. After this line a field that has
    // not been looked up yet reads as null, which the proxies take as missing, and not as a stale
    // pointer.
    std::memset(static_cast<void*>(s_CoreScriptingClasses), 0, sizeof(CoreScriptingClasses));
    // The global pointer is already set while this runs. A call to GetCoreScriptingClasses made
    // during the lookups would therefore get the partly filled record back and would not start a
    // second build.
    LookUpMembers(*s_CoreScriptingClasses);
}

// Releases the record, and is handed to the class cache as the counterpart of
// BuildCoreScriptingClasses. Every reference or pointer to the record obtained before this call
// dangles afterwards, so callers should fetch the record when they need it and not keep it across
// a clear.
void ClearCoreScriptingClasses()
{
    // Uses the same memory label as the allocation in BuildCoreScriptingClasses; the two must be
    // changed together. The fields themselves are not released, since the record only points at
    // classes and methods and does not own them.
    ZELKO_FREE(kMemScriptManager, s_CoreScriptingClasses);
    // Must follow the free. Without it GetCoreScriptingClasses would go on returning the released
    // block, and BuildCoreScriptingClasses would skip its allocation and zero memory that no
    // longer belongs to it.
    s_CoreScriptingClasses = nullptr;
}

// Main entry point to the record, building it on demand so that no explicit start-up step is
// needed. The call that triggers the build pays for a lookup of every row in the table; later
// calls cost one null test. Use GetCoreScriptingClassesIfBuilt where starting a build would be
// wrong.
CoreScriptingClasses& GetCoreScriptingClasses()
{
    // True before the first build and again after ClearCoreScriptingClasses has reset the pointer,
    // so a cleared record comes back by itself on the next request.
    if (s_CoreScriptingClasses == nullptr)
    {
        // Runs before the registration, so the callbacks are handed over only once there is a
        // complete record for them to refill or release.
        BuildCoreScriptingClasses();
        // Hands over the plain functions, so the cache needs to know nothing about this record's
        // type. The order of the arguments matters: both functions take nothing and return
        // nothing, so swapping build and clear would still compile.
        RegisterScriptingClassCacheCallbacks(&BuildCoreScriptingClasses, &ClearCoreScriptingClasses);
    }
    // A reference can be returned because both paths reach this line with a record: either it was
    // there on entry or the branch above has just built it.
    return *s_CoreScriptingClasses;
}

// Look at the record without side effects: no allocation, no lookups and no registration. It
// returns null before the first build and after a clear, so the caller has to test the result,
// unlike with GetCoreScriptingClasses. The pointer is const because this route is meant for
// reading only.
const CoreScriptingClasses* GetCoreScriptingClassesIfBuilt()
{
    // A result that is not null says that the block exists, not that each field is set: entries
    // that were not found stay null, and during a build the later rows are still zero. Test the
    // single field as well before using it.
    return s_CoreScriptingClasses;
}

namespace
{
// The one rule that decides which rows count as listed. GetCoreScriptingLoggedClassCount and
// GetCoreScriptingLoggedClass both go through it, so the count and the valid indices cannot drift
// apart when the rule changes.
bool IsLoggedClass(const CoreMember& member)
{
    // Both conditions are needed. Allocator is a class row but quiet, so it is left out;
    // CallLowMemory is not quiet but is a method row, so it is left out too; AnimationCurve passes
    // both tests and is listed.
    return member.methodName == nullptr && !member.quiet;
}
}

// Gives the upper bound for the index of GetCoreScriptingLoggedClass: indices from 0 up to this
// count minus one succeed. The result depends on constant data alone, so it stays the same for the
// whole run and does not show which classes were really found.
size_t GetCoreScriptingLoggedClassCount()
{
    // Starts at zero on each call; the total is not cached, so a caller that loops over the list
    // should fetch the count once and not in the loop condition.
    size_t count = 0;
    // Walks the whole table, method rows included, and adds one for each row that passes. The
    // first three rows, for instance, contribute 0, 1 and 1, because Allocator is quiet and the
    // two attributes after it are not.
    for (const CoreMember& member : kCoreMembers)
        count += IsLoggedClass(member) ? 1 : 0;
    // Smaller than the number of rows in the table, because quiet classes and methods are skipped.
    // It must not be used as an index bound for kCoreMembers itself.
    return count;
}

// Finds the listed class with the given position by scanning from the start and counting down,
// since listed rows are scattered among the others and have no stored numbers. Index 0 gives
// DeallocateOnJobCompletionAttribute, because Allocator before it is quiet. Index 17 gives
// AnimationCurve, and index 18 gives AssemblyIsEditorAssembly, because the five Application method
// rows between them are passed over without being counted.
bool GetCoreScriptingLoggedClass(size_t index, CoreScriptingClassName& name)
{
    // Each call scans again from the first row, so visiting the whole list by index takes
    // quadratic time. That is acceptable for a table of a few hundred rows read now and then, but
    // not for per-frame work.
    for (const CoreMember& member : kCoreMembers)
    {
        // Skips before index is touched. If the countdown also ran for unlisted rows, the
        // numbering would follow table positions and no longer agree with
        // GetCoreScriptingLoggedClassCount.
        if (!IsLoggedClass(member))
            continue;
        // Tests the old value and then lowers it. With index 2 the first listed row sees 2, the
        // second sees 1 and the third sees 0 and matches. On the match the unsigned value wraps
        // round to its maximum, which has no effect because the function returns straight away.
        if (index-- == 0)
        {
            // Only the namespace and class name are handed out. Both strings are literals in
            // kCoreMembers, so the pointers passed here stay valid for the whole run and do not
            // depend on the record being built.
            name = CoreScriptingClassName{member.namespaze, member.className};
            // Leaves the scan at the match. Going on would be wrong as well as slow, since index
            // has wrapped by now and no longer counts anything.
            return true;
        }
    }
    // Reached when index is equal to or above the number of listed classes: the rows ran out
    // before the countdown got to zero. The name argument has not been written in that case, so
    // the caller must look at the result before using it.
    return false;
}

// Calls the managed method and returns its bool. It cannot use InvokeStatic, which drops the
// result, so it repeats the same steps with the invoke function that returns a bool.
bool ApplicationProxy::Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception)
{
    // Reads the field through the building accessor, so this call may be the one that creates the
    // record. The method pointer is copied into a local and used at once, before a rebuild or
    // clear could make it out of date.
    ScriptingMethodPtr method = GetCoreScriptingClasses().application_Internal_ApplicationWantsToQuit;
    // With no method there is nobody to ask, and the result is false with the exception slot
    // untouched. To the caller this looks the same as a managed method that ran and answered
    // false.
    if (method == nullptr)
        return false;
    // No arguments are added, so the managed method is called with an empty parameter list and
    // without a target object.
    ScriptingInvocation invocation(method);
    // The exception pointer is passed straight on and not examined here. A caller that supplies
    // one should check it before relying on the returned bool.
    return InvokeScriptingRecordMethodBool(invocation, exception);
}

// Notifies managed code and has no result to hand back, so the whole call goes through
// InvokeStatic. Unlike Internal_ApplicationWantsToQuit, the caller cannot use it to learn an
// answer.
void ApplicationProxy::Internal_ApplicationQuit(ScriptingExceptionPtr* exception)
{
    // The accessor returns a reference to a complete record, so the field can be read directly; a
    // method that was not found arrives as null and is dropped inside InvokeStatic.
    InvokeStatic(GetCoreScriptingClasses().application_Internal_ApplicationQuit, exception);
}

// Asks managed code a yes or no question whose answer comes back through the supported pointer and
// not as a return value. The caller owns that bool, must keep it alive until the call returns, and
// should give it a starting value, because there are paths on which nothing is written to it.
void SupportedRenderingFeaturesProxy::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, bool* supported,
                                                                       ScriptingExceptionPtr* exception)
{
    // Each ByRef method of this managed class has a field of its own in the record; the names
    // differ by only a few words, so a copied proxy must have this line changed with care. The
    // wrong field would still compile, as the type is the same.
    ScriptingMethodPtr method = GetCoreScriptingClasses().supportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef;
    // Returns before supported is touched, so the value the caller put there stands as the answer.
    // A caller that starts with false thereby treats a missing method as "not supported", and one
    // that starts with true as "supported".
    if (method == nullptr)
        return;
    // Built by hand and not through InvokeStatic because two arguments have to be added between
    // creating the invocation and running it.
    ScriptingInvocation invocation(method);
    // Arguments are positional, so the calls must follow the parameter order of the managed
    // method: the bake type first, then the address for the result. The value goes in as a plain
    // int32_t and is not checked against any range here.
    invocation.AddEnum(bakeType);
    // Passes the address of the caller's bool, not its current value. This is what lets the
    // managed side write the answer into native memory, and it is why the pointer has to remain
    // valid while the call runs.
    invocation.AddIntPtr(supported);
    // The version without a return value is enough, since the answer travels through the pointer
    // added above. If an exception is reported, the bool may still hold its starting value, so
    // check the exception first.
    InvokeScriptingRecordMethod(invocation, exception);
}

// Runs the managed ExecuteTasks once per call; there is no loop or timing here, so how often tasks
// get their turn is entirely up to the caller.
void ZelkoSynchronizationContextProxy::ExecuteTasks(ScriptingExceptionPtr* exception)
{
    // If the method was not found, the call returns as if it had succeeded, with no exception set,
    // so a caller cannot take a quiet return as proof that tasks ran.
    InvokeStatic(GetCoreScriptingClasses().zelkoSynchronizationContext_ExecuteTasks, exception);
}

// Triggers the managed InitializeSynchronizationContext. Nothing here remembers that it has been
// called, and ExecuteTasks does not check for it, so running it at the right time, and no more
// often than wanted, is left to the caller.
void ZelkoSynchronizationContextProxy::InitializeSynchronizationContext(ScriptingExceptionPtr* exception)
{
    // Takes the same route as ExecuteTasks but through a separate field, so either method can be
    // missing without affecting the other.
    InvokeStatic(GetCoreScriptingClasses().zelkoSynchronizationContext_InitializeSynchronizationContext, exception);
}
