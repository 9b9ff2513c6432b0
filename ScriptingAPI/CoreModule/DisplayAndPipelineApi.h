#pragma once
// The script side of the displays the engine reports, of culling groups' event delivery, and of
// the render-pipeline hooks the engine calls by name (the pipeline in use and the rendering
// features it supports). Main thread, except the culling group's finalizer.
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    // One display over the engine's native display handle. The list starts as one display over
    // handle 0; the engine replaces it when displays change.
    struct Display : ManagedObject
    {
        void* nativeDisplay;

        // No arguments, no result.
        struct DisplaysUpdatedHandler : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };
        static ManagedArrayOf<Display*>* s_Displays;
        static Display* s_Main;
        static DisplaysUpdatedHandler* s_DisplaysUpdatedHandlers;
        static void StaticInitialize();

        void Ctor() { nativeDisplay = nullptr; }
        void Ctor(void* handle) { nativeDisplay = handle; }
        static Display* New(void* handle);
        static ManagedArrayOf<Display*>* get_displays();
        static Display* get_main();
        int32_t get_systemWidth();
        int32_t get_systemHeight();
        // The position relative to the display it is on, the display's index as z.
        static Vector3 RelativeMouseAt(Vector3 position);
        // A null array raises NullReferenceException; an empty one changes nothing.
        static void RecreateDisplayList(ManagedArrayOf<void*>* handles);
        static void FireDisplaysUpdated();
        static void GetSystemExtImpl(void* handle, int32_t* width, int32_t* height);
        static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Display, nativeDisplay) == 16, "the handle is the first field");

    // The engine's record of one visibility or distance change, passed through as it is.
    struct CullingGroupEvent
    {
        int32_t m_Index;
        uint8_t m_PrevState;
        uint8_t m_ThisState;
        uint8_t m_Flags;
        uint8_t m_Reserved;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(CullingGroupEvent) == 8, "the engine's event record is 8 bytes");

    // The managed end of an engine culling group. Dispose releases the group on the main thread;
    // a group finalized without it is released from the main thread too, never from the
    // finalizer thread, which must not touch engine state.
    struct CullingGroup : ManagedObject
    {
        void* m_Ptr;
        struct StateChangedHandler : System::MulticastDelegate
        {
            void Invoke(CullingGroupEvent sphere) { System::InvokeManagedDelegate<void>(this, sphere); }
            ZELKO_MANAGED_CLASS();
        };
        StateChangedHandler* stateChangedHandler;

        void Dispose();
        void Finalize();
        void DisposeInternal();
        void FinalizerFailure();
        StateChangedHandler* get_onStateChanged() { return stateChangedHandler; }
        void set_onStateChanged(StateChangedHandler* value) { stateChangedHandler = value; }
        // Reads the handler before each event, so a handler that clears it ends the delivery with
        // NullReferenceException at the next event.
        static void SendEvents(CullingGroup* group, void* events, int32_t count);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(CullingGroup, m_Ptr) == 16, "the handle is the first field");

    namespace Experimental
    {
        namespace Rendering
        {
            // The engine's render context, one native pointer passed through.
            struct ScriptableRenderContext
            {
                void* m_Ptr;
                ZELKO_MANAGED_CLASS();
            };

            // A pipeline made by an asset: disposed (get), then render (context, cameras).
            struct IRenderPipeline : ManagedObject
            {
                ZELKO_MANAGED_CLASS();
            };
            // An asset that makes pipelines: destroy created instances, then create pipeline.
            struct IRenderPipelineAsset : ManagedObject
            {
                ZELKO_MANAGED_CLASS();
            };

            struct RenderPipelineManager : ManagedObject
            {
                static ManagedObject* s_CurrentAsset;
                static ManagedObject* s_CurrentPipeline;
                static ManagedObject* get_currentPipeline() { return s_CurrentPipeline; }
                static void set_currentPipeline(ManagedObject* value) { s_CurrentPipeline = value; }
                static void CleanupRenderPipeline();
                static void DoRenderLoop_Internal(ManagedObject* asset, ManagedArrayOf<Camera*>* cameras, void* context);
                // Replaces a different asset (cleaning the old one up) and makes a pipeline when
                // there is none or the current one was disposed.
                static void PrepareRenderPipeline(ManagedObject* asset);
                ZELKO_MANAGED_CLASS();
            };

            // Which lighting features the pipeline in use supports; the engine asks through the
            // by-reference members, which write their answer at an address.
            struct SupportedRenderingFeatures : ManagedObject
            {
                int32_t m_ReflectionProbeSupportFlags; // read by nothing here
                int32_t m_DefaultMixedLightingModes;
                int32_t m_SupportedMixedLightingModes;
                int32_t m_SupportedLightmapBakeTypes;
                int32_t m_SupportedLightmapsModes;
                bool m_RendererSupportsLightProbeProxyVolumes;
                bool m_RendererSupportsMotionVectors;
                bool m_RendererSupportsReceiveShadows;
                bool m_RendererSupportsReflectionProbes;

                static SupportedRenderingFeatures* s_Active;
                void Ctor();
                static SupportedRenderingFeatures* New();
                // Made with the defaults when none is set.
                static SupportedRenderingFeatures* get_active();
                static void set_active(SupportedRenderingFeatures* value) { s_Active = value; }
                int32_t get_defaultMixedLightingModes() { return m_DefaultMixedLightingModes; }
                int32_t get_supportedMixedLightingModes() { return m_SupportedMixedLightingModes; }
                int32_t get_supportedLightmapBakeTypes() { return m_SupportedLightmapBakeTypes; }
                int32_t get_supportedLightmapsModes() { return m_SupportedLightmapsModes; }
                static bool IsMixedLightingModeSupported(int32_t mode);
                static bool IsLightmapBakeTypeSupported(int32_t bakeType);
                static bool IsLightmapsModeSupported(int32_t mode);
                static int32_t FallbackMixedLightingMode();
                static void FallbackMixedLightingModeByRef(void* fallbackModePtr);
                static void IsMixedLightingModeSupportedByRef(int32_t mode, void* isSupportedPtr);
                static void IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* isSupportedPtr);
                static void IsLightmapsModeSupportedByRef(int32_t mode, void* isSupportedPtr);
                ZELKO_MANAGED_CLASS();
            };
        }
    }
}
