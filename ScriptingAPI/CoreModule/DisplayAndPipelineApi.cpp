/*
 * Backs the managed display, culling group and render pipeline classes: script calls go out to the
 * engine through internal calls, and engine notifications come back through delegates or interface
 * methods. Display objects sit in a static list whose first entry is also the main display, and a
 * class initializer fills both before the getters read them. A culling group is released either by
 * Dispose or, if that never ran, by work its finalizer queues for the main thread. Rendering goes
 * through one current asset and the pipeline it created, and dropping that asset also resets the
 * active feature set that the lighting queries read. The tables at the end register the classes
 * with the managed runtime by name.
 */
#include "ScriptingAPI/CoreModule/DisplayAndPipelineApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstring>

// The module name shared by the registration tables at the end, so the classes land in the same
// managed module.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // An internal call is named by its managed signature, and the C++ signature beside it has
        // to agree: System.IntPtr is void*, and System.Int32& is an int32_t* the engine writes
        // through.
        ManagedInternalCall<void(void*, int32_t*, int32_t*)> s_GetSystemExt(
            "ZelkoEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
        // The returned integer is a result of its own, next to the two coordinates written through
        // the pointers; RelativeMouseAt packs the three into one vector.
        ManagedInternalCall<int32_t(int32_t, int32_t, int32_t*, int32_t*)> s_RelativeMouseAt(
            "ZelkoEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");
        // The managed signatures list no parameters because these are instance methods: the
        // wrapper itself is the one argument, and the engine finds its group through it. That is
        // why the wrapper must still hold its m_Ptr when either call is made.
        ManagedInternalCall<void(Ptr)> s_DisposeCullingGroup("ZelkoEngine.CullingGroup::DisposeInternal()");
        ManagedInternalCall<void(Ptr)> s_CullingGroupFinalizerFailure("ZelkoEngine.CullingGroup::FinalizerFailure()");

        // Runs on the main thread. The strong handle taken by the finalizer kept the wrapper (and
        // so the engine's handle in it) alive until now.
        void ReleaseUndisposedCullingGroup(void* userData)
        {
            // The handle number travels inside the pointer-sized user data. It is an integer and
            // not an address, so it is cast back and never dereferenced.
            const uint32_t handle = uint32_t(reinterpret_cast<uintptr_t>(userData));
            auto* group = static_cast<CullingGroup*>(GetManagedGCHandleTarget(handle));
            if (group != nullptr)
            {
                // A managed exception from the engine's release is logged here instead of leaving
                // the queued work, so the two steps below still run: clearing the pointer and
                // freeing the handle.
                try
                {
                    group->FinalizerFailure();
                }
                catch (const ManagedExceptionThrow& thrown)
                {
                    HandleOwningDetail::LogReleaseFailure(s_CullingGroupFinalizerFailure.GetFullName(), thrown.GetException());
                }
                // Cleared only after the release, which reads the group through the wrapper. From
                // here on the wrapper counts as disposed, and Finalize would queue nothing for it.
                group->m_Ptr = nullptr;
            }
            // Freed on the path with a null target too. A strong handle left behind would keep its
            // wrapper from ever being collected.
            FreeManagedGCHandle(handle);
        }
    }

    // ---- displays -------------------------------------------------------------------------------

    ManagedArrayOf<Display*>* Display::s_Displays = nullptr;
    // The same object as entry 0 of s_Displays, both after the class initializer and after the
    // list is rebuilt.
    Display* Display::s_Main = nullptr;
    // Null while nobody listens; FireDisplaysUpdated then does nothing.
    Display::DisplaysUpdatedHandler* Display::s_DisplaysUpdatedHandlers = nullptr;

    // Allocation and construction are separate steps: the runtime hands out the storage, and the
    // constructor is called by hand. A failed allocation becomes a managed OutOfMemoryException,
    // so callers use the result without a null test.
    Display* Display::New(void* handle)
    {
        auto* display = static_cast<Display*>(AllocateManagedObject(&s_ManagedClass));
        if (display == nullptr)
            RaiseManagedException(CreateManagedExceptionByName("System", "OutOfMemoryException", "Out of memory."));
        display->Ctor(handle);
        return display;
    }

    // Runs as the registered class initializer. It builds a list of one display, constructed
    // without an engine handle, so scripts find a main display before the engine has sent its list
    // through RecreateDisplayList.
    void Display::StaticInitialize()
    {
        auto* displays = static_cast<ManagedArrayOf<Display*>*>(NewManagedArray(&s_ManagedClass, 1));
        auto* first = static_cast<Display*>(AllocateManagedObject(&s_ManagedClass));
        // Both allocations are checked before any static is written, so the list and the main
        // display are set together or not at all.
        if (displays == nullptr || first == nullptr)
            return;
        first->Ctor();
        displays->At<Display*>(0) = first;
        s_Displays = displays;
        s_Main = first;
        s_DisplaysUpdatedHandlers = nullptr;
    }

    ManagedArrayOf<Display*>* Display::get_displays()
    {
        // The statics are filled by the class initializer, and a read before it has run would give
        // null.
        EnsureManagedClassInitialized(&s_ManagedClass);
        return s_Displays;
    }

    Display* Display::get_main()
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        return s_Main;
    }

    // The engine call reports both sizes at once, so each getter asks for the pair and keeps its
    // half. The zeros are what a caller gets if the engine writes nothing.
    int32_t Display::get_systemWidth()
    {
        int32_t width = 0, height = 0;
        GetSystemExtImpl(nativeDisplay, &width, &height);
        return width;
    }

    int32_t Display::get_systemHeight()
    {
        int32_t width = 0, height = 0;
        GetSystemExtImpl(nativeDisplay, &width, &height);
        return height;
    }

    // Takes whole pixels: the conversion drops the fraction toward zero, so x = 10.9 is sent as 10
    // and x = -0.5 as 0. The incoming z is ignored; the z of the result carries the integer the
    // engine returned, as a float.
    Vector3 Display::RelativeMouseAt(Vector3 position)
    {
        int32_t x = 0, y = 0;
        const int32_t display = RelativeMouseAtImpl(int32_t(position.x), int32_t(position.y), &x, &y);
        return Vector3{float(x), float(y), float(display)};
    }

    // Called with the engine's current display handles. New wrappers are made for them, so a
    // Display a script kept from the old list is no longer in the new one, even when its handle is
    // the same.
    void Display::RecreateDisplayList(ManagedArrayOf<void*>* handles)
    {
        if (handles == nullptr)
            RaiseManagedNullReference();
        EnsureManagedClassInitialized(&s_ManagedClass);
        // An empty list leaves the old displays in place. Going on would leave no entry 0 for
        // s_Main to take.
        if (handles->length == 0)
            return;
        auto* displays = static_cast<ManagedArrayOf<Display*>*>(NewManagedArray(&s_ManagedClass, handles->length));
        if (displays == nullptr)
            RaiseManagedException(CreateManagedExceptionByName("System", "OutOfMemoryException", "Out of memory."));
        // The array is published before it is filled, so during the loop s_Displays has the new
        // length with null entries that are replaced one by one. s_Main keeps the previous display
        // until the loop is done.
        s_Displays = displays;
        for (int32_t i = 0; i < handles->length; ++i)
            displays->At<Display*>(i) = New(handles->At<void*>(i));
        s_Main = displays->At<Display*>(0);
    }

    void Display::FireDisplaysUpdated()
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        // The delegate is read once into a local, so the one tested is the one invoked.
        if (DisplaysUpdatedHandler* handler = s_DisplaysUpdatedHandlers)
            handler->Invoke();
    }

    void Display::GetSystemExtImpl(void* handle, int32_t* width, int32_t* height) { s_GetSystemExt(handle, width, height); }
    int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
    {
        return s_RelativeMouseAt(x, y, relativeX, relativeY);
    }

    // ---- culling groups -------------------------------------------------------------------------

    void CullingGroup::Dispose()
    {
        // The order matters: the engine's call gets the wrapper and not the pointer, so the
        // pointer has to be there still. Clearing it afterwards tells Finalize that the group is
        // already released.
        DisposeInternal();
        m_Ptr = nullptr;
    }

    void CullingGroup::DisposeInternal() { s_DisposeCullingGroup(this); }
    void CullingGroup::FinalizerFailure() { s_CullingGroupFinalizerFailure(this); }

    // The engine's release logs that the group was not disposed and frees it; it reads the group
    // through this wrapper, so a strong handle keeps the wrapper until the main thread has run it.
    void CullingGroup::Finalize()
    {
        if (m_Ptr != nullptr)
        {
            // The engine's release must not run on the finalizer's thread, so only a handle is
            // queued and ReleaseUndisposedCullingGroup does the rest. A wrapper already disposed
            // skips this and needs no handle.
            const uint32_t handle = NewManagedGCHandle(this);
            QueueManagedMainThreadWork(&ReleaseUndisposedCullingGroup, reinterpret_cast<void*>(uintptr_t(handle)));
        }
        // The base finalizer runs in either case, whether or not a release was queued.
        HandleOwningDetail::RunBaseFinalizer(this, &s_ManagedClass);
    }

    // Engine-called with a packed array of count CullingGroupEvent records, delivered in order,
    // one handler call per record. A group without a handler drops the whole batch silently, and a
    // count of zero calls nothing.
    void CullingGroup::SendEvents(CullingGroup* group, void* events, int32_t count)
    {
        if (group == nullptr)
            RaiseManagedNullReference();
        if (group->stateChangedHandler == nullptr)
            return;
        const auto* records = static_cast<const CullingGroupEvent*>(events);
        for (int32_t i = 0; i < count; ++i)
        {
            // Read again for every record, because a handler may replace or clear itself. With
            // three records and a handler that clears the field on the first, the second raises
            // NullReferenceException and the third is not delivered; a replaced handler gets the
            // remaining records.
            StateChangedHandler* handler = group->stateChangedHandler;
            if (handler == nullptr)
                RaiseManagedNullReference();
            handler->Invoke(records[i]);
        }
    }

    namespace Experimental
    {
        namespace Rendering
        {
            // ---- the render pipeline --------------------------------------------------------------

            ManagedObject* RenderPipelineManager::s_CurrentAsset = nullptr;
            // Belongs to s_CurrentAsset: created by it in PrepareRenderPipeline and dropped with
            // it in CleanupRenderPipeline. It can be null while the asset is set, if creation gave
            // null.
            ManagedObject* RenderPipelineManager::s_CurrentPipeline = nullptr;

            // The asset destroys the pipelines it made before the references to them are dropped.
            // With no asset set, only the resets take place.
            void RenderPipelineManager::CleanupRenderPipeline()
            {
                // The method is looked up once on the interface and kept; CallManagedVirtual then
                // finds the implementation by the class of the object it is given.
                static const ManagedMethod* const destroy = FindManagedMethod(&IRenderPipelineAsset::s_ManagedClass, "DestroyCreatedInstances");
                if (s_CurrentAsset != nullptr)
                    CallManagedVirtual<void>(s_CurrentAsset, destroy);
                s_CurrentAsset = nullptr;
                s_CurrentPipeline = nullptr;
                // A fresh feature set with the defaults replaces the old one, so limits declared
                // for the old pipeline do not carry over to the next one or to rendering without a
                // pipeline.
                SupportedRenderingFeatures::set_active(SupportedRenderingFeatures::New());
            }

            // Brings the asset and pipeline in line with the requested asset. Going from A to B
            // cleans up A, stores B and creates B's pipeline; repeating B changes nothing while
            // its pipeline is alive; going to null cleans up and leaves both null.
            void RenderPipelineManager::PrepareRenderPipeline(ManagedObject* asset)
            {
                static const ManagedMethod* const create = FindManagedMethod(&IRenderPipelineAsset::s_ManagedClass, "CreatePipeline");
                static const ManagedMethod* const disposed = FindManagedMethod(&IRenderPipeline::s_ManagedClass, "get_disposed");
                if (s_CurrentAsset != asset)
                {
                    // Cleanup happens only when an asset is being replaced. The first asset set
                    // therefore keeps the active feature set as it is.
                    if (s_CurrentAsset != nullptr)
                        CleanupRenderPipeline();
                    s_CurrentAsset = asset;
                }
                // The order of the tests protects the call: get_disposed is asked only of a
                // pipeline that exists. A disposed pipeline is replaced by a new one from the same
                // asset, and a null result is tried again on the next call.
                if (s_CurrentAsset != nullptr && (s_CurrentPipeline == nullptr || CallManagedVirtual<bool>(s_CurrentPipeline, disposed)))
                    s_CurrentPipeline = CallManagedVirtual<ManagedObject*>(s_CurrentAsset, create);
            }

            void RenderPipelineManager::DoRenderLoop_Internal(ManagedObject* asset, ManagedArrayOf<Camera*>* cameras, void* context)
            {
                static const ManagedMethod* const render = FindManagedMethod(&IRenderPipeline::s_ManagedClass, "Render");
                // Prepared on every call, so a changed asset takes effect in the same frame's
                // call. Afterwards a null pipeline means there is nothing to render with, and the
                // cameras are skipped.
                PrepareRenderPipeline(asset);
                if (s_CurrentPipeline != nullptr)
                    CallManagedVirtual<void>(s_CurrentPipeline, render, ScriptableRenderContext{context}, cameras);
            }

            // ---- rendering features ---------------------------------------------------------------

            SupportedRenderingFeatures* SupportedRenderingFeatures::s_Active = nullptr;

            // The defaults are permissive: 7 is 1 + 2 + 4, so mixed lighting modes 0, 1 and 2 and
            // baking types 1, 2 and 4 pass. The default mixed mode of 0 states no preference,
            // which makes the fallback search for one.
            void SupportedRenderingFeatures::Ctor()
            {
                m_ReflectionProbeSupportFlags = 0;
                m_DefaultMixedLightingModes = 0;
                m_SupportedMixedLightingModes = 7;
                m_SupportedLightmapBakeTypes = 7;
                // Only bit 1 is set, so IsLightmapsModeSupported accepts mode 1 and refuses 2 and
                // 3.
                m_SupportedLightmapsModes = 1;
                m_RendererSupportsLightProbeProxyVolumes = true;
                m_RendererSupportsMotionVectors = true;
                m_RendererSupportsReceiveShadows = true;
                m_RendererSupportsReflectionProbes = true;
            }

            SupportedRenderingFeatures* SupportedRenderingFeatures::New()
            {
                auto* features = static_cast<SupportedRenderingFeatures*>(AllocateManagedObject(&s_ManagedClass));
                if (features == nullptr)
                    RaiseManagedException(CreateManagedExceptionByName("System", "OutOfMemoryException", "Out of memory."));
                features->Ctor();
                return features;
            }

            // Creates the default set on first use, or whenever s_Active is null, so the queries
            // below use the result without a null test.
            SupportedRenderingFeatures* SupportedRenderingFeatures::get_active()
            {
                if (s_Active == nullptr)
                    s_Active = New();
                return s_Active;
            }

            // Mixed lighting modes 0, 1 and 2 are the flags 1, 2 and 4; baking type 1 needs type 2
            // and some mixed mode.
            bool SupportedRenderingFeatures::IsLightmapBakeTypeSupported(int32_t bakeType)
            {
                SupportedRenderingFeatures* features = get_active();
                // The nested question is about type 2, which skips this branch, so the recursion
                // is one level deep. With baking types 5 (1 + 4), type 1 is refused because 2 is
                // missing; with types 7 and no mixed modes, type 1 is refused while type 2 still
                // passes.
                if (bakeType == 1 && (!IsLightmapBakeTypeSupported(2) || features->m_SupportedMixedLightingModes == 0))
                    return false;
                return (features->m_SupportedLightmapBakeTypes & bakeType) == bakeType;
            }

            bool SupportedRenderingFeatures::IsMixedLightingModeSupported(int32_t mode)
            {
                // Mixed lighting depends on baking type 1, so when that is refused no mode is
                // supported, whatever the mode flags say.
                if (!IsLightmapBakeTypeSupported(1))
                    return false;
                const int32_t supported = get_active()->m_SupportedMixedLightingModes;
                // The argument is a mode number and not a flag: mode 2 tests bit 4. Numbers
                // outside 0 to 2 are unsupported.
                switch (mode)
                {
                    case 0: return (supported & 1) != 0;
                    case 1: return (supported & 2) != 0;
                    case 2: return (supported & 4) != 0;
                    default: return false;
                }
            }

            bool SupportedRenderingFeatures::IsLightmapsModeSupported(int32_t mode)
            {
                // Every bit asked for must be present, so with 1 supported, mode 3 fails. Mode 0
                // asks for nothing and passes.
                return (get_active()->m_SupportedLightmapsModes & mode) == mode;
            }

            // Picks a mode number to use in place of an unsupported one: the declared default if
            // it is among the supported flags, else the highest supported of 2 and 1, else 0. The
            // final 0 is returned without a test, so it does not prove that mode 0 is supported.
            int32_t SupportedRenderingFeatures::FallbackMixedLightingMode()
            {
                SupportedRenderingFeatures* features = get_active();
                const int32_t preferred = features->m_DefaultMixedLightingModes;
                // Translates the flag back to a mode number: 4 gives 2, 2 gives 1 and other values
                // give 0. A default of 4 with only 3 (1 + 2) supported fails this test, and the
                // search below then tries mode 2, refuses it and settles on 1 if baking type 1 is
                // supported.
                if (preferred != 0 && (features->m_SupportedMixedLightingModes & preferred) == preferred)
                    return preferred == 4 ? 2 : preferred == 2 ? 1 : 0;
                if (IsMixedLightingModeSupported(2))
                    return 2;
                if (IsMixedLightingModeSupported(1))
                    return 1;
                return 0;
            }

            void SupportedRenderingFeatures::FallbackMixedLightingModeByRef(void* fallbackModePtr)
            {
                const int32_t mode = FallbackMixedLightingMode();
                // Writes four bytes at the caller's address; copying bytes puts no alignment
                // demand on it.
                std::memcpy(fallbackModePtr, &mode, sizeof(mode));
            }

            // The answer goes out as a single byte, 0 or 1, and the bytes after it are left
            // untouched. The two methods below answer the same way.
            void SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(int32_t mode, void* isSupportedPtr)
            {
                *static_cast<uint8_t*>(isSupportedPtr) = IsMixedLightingModeSupported(mode) ? 1 : 0;
            }

            void SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* isSupportedPtr)
            {
                *static_cast<uint8_t*>(isSupportedPtr) = IsLightmapBakeTypeSupported(bakeType) ? 1 : 0;
            }

            void SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(int32_t mode, void* isSupportedPtr)
            {
                *static_cast<uint8_t*>(isSupportedPtr) = IsLightmapsModeSupported(mode) ? 1 : 0;
            }
        }
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::Experimental::Rendering;

// The strings are the names the managed side sees, so renaming a C++ member does not change them,
// but editing a string does. The casts on the two constructors choose between overloads that share
// the name ".ctor". The static initializer entry is what ties StaticInitialize to the class
// initialization the getters ask for.
ZELKO_BEGIN_MANAGED_CLASS(Display, CORE_MODULE, "ZelkoEngine", "Display", ManagedObject)
    ZELKO_FIELD(nativeDisplay, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Display::s_Displays, "displays", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Display::s_Main, "main", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Display::s_DisplaysUpdatedHandlers, "displaysUpdatedHandlers", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Display::StaticInitialize)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)()>(&Self::Ctor), ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(void*)>(&Self::Ctor), ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(get_main, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_systemWidth, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_systemHeight, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(RelativeMouseAt, kManagedMethodPublic)
    ZELKO_METHOD(RecreateDisplayList, kManagedMethodPrivate)
    ZELKO_METHOD(FireDisplaysUpdated, kManagedMethodPrivate)
    ZELKO_METHOD(GetSystemExtImpl, kManagedMethodPrivate)
    ZELKO_METHOD(RelativeMouseAtImpl, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Display::DisplaysUpdatedHandler, Display, "DisplaysUpdatedHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(CullingGroupEvent, CORE_MODULE, "ZelkoEngine", "CullingGroupEvent")
    ZELKO_FIELD(m_Index, kManagedFieldPrivate)
    ZELKO_FIELD(m_PrevState, kManagedFieldPrivate)
    ZELKO_FIELD(m_ThisState, kManagedFieldPrivate)
    ZELKO_FIELD(m_Flags, kManagedFieldPrivate)
    ZELKO_FIELD(m_Reserved, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CullingGroup, CORE_MODULE, "ZelkoEngine", "CullingGroup", ManagedObject)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_FIELD(stateChangedHandler, kManagedFieldPrivate)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
    ZELKO_METHOD(DisposeInternal, kManagedMethodPrivate)
    ZELKO_METHOD(FinalizerFailure, kManagedMethodPrivate)
    ZELKO_METHOD(get_onStateChanged, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_onStateChanged, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SendEvents, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(CullingGroup::StateChangedHandler, CullingGroup, "StateChangedHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(ScriptableRenderContext, CORE_MODULE, "ZelkoEngine.Experimental.Rendering", "ScriptableRenderContext")
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(IRenderPipeline, CORE_MODULE, "ZelkoEngine.Experimental.Rendering", "IRenderPipeline")
    ZELKO_ABSTRACT_METHOD(get_disposed, bool(), kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_ABSTRACT_METHOD(Render, void(ScriptableRenderContext, ManagedArrayOf<Camera*>*), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(IRenderPipelineAsset, CORE_MODULE, "ZelkoEngine.Experimental.Rendering", "IRenderPipelineAsset")
    ZELKO_ABSTRACT_METHOD(DestroyCreatedInstances, void(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(CreatePipeline, ManagedObject*(), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RenderPipelineManager, CORE_MODULE, "ZelkoEngine.Experimental.Rendering", "RenderPipelineManager", ManagedObject)
    ZELKO_STATIC_FIELD(RenderPipelineManager::s_CurrentAsset, "s_CurrentAsset", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(RenderPipelineManager::s_CurrentPipeline, "<currentPipeline>k__BackingField", kManagedFieldPrivate)
    ZELKO_METHOD(get_currentPipeline, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_currentPipeline, kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(CleanupRenderPipeline, kManagedMethodPrivate)
    ZELKO_METHOD(DoRenderLoop_Internal, kManagedMethodPrivate)
    ZELKO_METHOD(PrepareRenderPipeline, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SupportedRenderingFeatures, CORE_MODULE, "ZelkoEngine.Experimental.Rendering", "SupportedRenderingFeatures",
                          ManagedObject)
    ZELKO_FIELD(m_ReflectionProbeSupportFlags, kManagedFieldPrivate)
    ZELKO_FIELD(m_DefaultMixedLightingModes, kManagedFieldPrivate)
    ZELKO_FIELD(m_SupportedMixedLightingModes, kManagedFieldPrivate)
    ZELKO_FIELD(m_SupportedLightmapBakeTypes, kManagedFieldPrivate)
    ZELKO_FIELD(m_SupportedLightmapsModes, kManagedFieldPrivate)
    ZELKO_FIELD(m_RendererSupportsLightProbeProxyVolumes, kManagedFieldPrivate)
    ZELKO_FIELD(m_RendererSupportsMotionVectors, kManagedFieldPrivate)
    ZELKO_FIELD(m_RendererSupportsReceiveShadows, kManagedFieldPrivate)
    ZELKO_FIELD(m_RendererSupportsReflectionProbes, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SupportedRenderingFeatures::s_Active, "s_Active", kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_active, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_active, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_defaultMixedLightingModes, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_supportedMixedLightingModes, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_supportedLightmapBakeTypes, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_supportedLightmapsModes, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(IsMixedLightingModeSupported, kManagedMethodPublic)
    ZELKO_METHOD(IsLightmapBakeTypeSupported, kManagedMethodPublic)
    ZELKO_METHOD(FallbackMixedLightingModeByRef, kManagedMethodPrivate)
    ZELKO_METHOD(IsMixedLightingModeSupportedByRef, kManagedMethodPrivate)
    ZELKO_METHOD(IsLightmapBakeTypeSupportedByRef, kManagedMethodPrivate)
    ZELKO_METHOD(IsLightmapsModeSupportedByRef, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
