// One frame's mouse dispatch to scene objects over four test cameras (doubles registered under
// the camera internal calls' names) with the mouse hovering an object that the last camera's
// pick hits, against the per-frame limit of 20 microseconds. A dispatch that allocates (C heap
// or collected heap) fails the run: the limit is none.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "ScriptingAPI/CoreModule/SendMouseEvents.h"
#include "bench/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <chrono>

namespace Z = ZelkoEngine;

namespace
{
    constexpr int kCameras = 4;
    // Every camera and the hovered object take this address as m_CachedPtr, so all five hold the
    // same non-null native pointer.
    int s_EngineObject = 0;
    Z::Camera* s_Cameras[kCameras];
    Z::GameObject* s_Hovered = nullptr;
    // Counts calls to SendMessageDouble, whatever the target or message; the benchmark clears it
    // before its timed loop and compares it with the iteration count afterwards.
    int s_Messages = 0;

    int32_t CountDouble() { return kCameras; }
    int32_t AllCamerasDouble(ManagedObject* array)
    {
        auto* cameras = static_cast<ManagedArrayOf<Z::Camera*>*>(array);
        // Bounded by the array's own length as well, so an array shorter than kCameras is not
        // written past its end.
        for (int32_t i = 0; i < kCameras && i < cameras->length; ++i)
            cameras->At<Z::Camera*>(i) = s_Cameras[i];
        return kCameras;
    }
    ManagedObject* NullObjectDouble(ManagedObject*) { return nullptr; }
    int32_t ZeroDouble(ManagedObject*) { return 0; }
    // -1 has every bit set. It answers for both the event mask and the culling mask, so combining
    // the two with AND still leaves all layers.
    int32_t AllLayersDouble(ManagedObject*) { return -1; }
    int32_t DontClearDouble(ManagedObject*) { return 3; }
    void PixelRectDouble(ManagedObject*, Z::Rect* rect) { *rect = Z::Rect{0.0f, 0.0f, 1024.0f, 768.0f}; }
    float NearDouble(ManagedObject*) { return 0.3f; }
    float FarDouble(ManagedObject*) { return 1000.0f; }
    // The ray starts at the mouse position and points along +z: for the fixed mouse, origin (500,
    // 300, 0). Both pick doubles ignore it, so its values do not affect what is hit.
    void ScreenRayDouble(ManagedObject*, const Z::Vector2* position, int32_t, Z::Ray* ray)
    {
        ray->m_Origin = Z::Vector3{position->x, position->y, 0.0f};
        ray->m_Direction = Z::Vector3{0.0f, 0.0f, 1.0f};
    }
    ManagedObject* Pick3DDouble(ManagedObject* camera, const Z::Ray*, float, int32_t)
    {
        // The result depends on the camera alone. Cameras 0 to 2 miss and camera 3 hits, so a
        // dispatch has to reach the last camera to find the object.
        return camera == s_Cameras[kCameras - 1] ? s_Hovered : nullptr;
    }
    ManagedObject* Pick2DDouble(ManagedObject*, const Z::Ray*, float, int32_t) { return nullptr; }
    void NoComponentDouble(ManagedObject*, ManagedObject*, ManagedObject** result) { *result = nullptr; }
    // Lies inside the 1024 x 768 rectangle that PixelRectDouble gives each camera, and never
    // moves, so the same object stays hovered from frame to frame.
    void MousePositionDouble(Z::Vector3* position) { *position = Z::Vector3{500.0f, 300.0f, 0.0f}; }
    // Serves both the held and the just-pressed query, so no frame contains a click and the
    // messages come from hovering alone.
    bool ButtonUpDouble(int32_t) { return false; }
    int32_t RelativeMouseDouble(int32_t, int32_t, int32_t* x, int32_t* y)
    {
        *x = 0;
        *y = 0;
        // Display 0 is also what ZeroDouble returns as each camera's target display, so the two
        // agree.
        return 0;
    }
    void SendMessageDouble(ManagedObject*, ManagedObject*, ManagedObject*, int32_t) { ++s_Messages; }

    void RegisterDoubles()
    {
        // The casts to const void* drop the signatures, so the compiler cannot check a double
        // against its caller. A changed parameter list has to be matched here by hand.
        const std::pair<const char*, const void*> doubles[] = {
            {"ZelkoEngine.Camera::GetAllCamerasCount", reinterpret_cast<const void*>(&CountDouble)},
            {"ZelkoEngine.Camera::GetAllCamerasImpl", reinterpret_cast<const void*>(&AllCamerasDouble)},
            {"ZelkoEngine.Camera::get_targetTexture", reinterpret_cast<const void*>(&NullObjectDouble)},
            {"ZelkoEngine.Camera::get_targetDisplay", reinterpret_cast<const void*>(&ZeroDouble)},
            {"ZelkoEngine.Camera::get_pixelRect_Injected", reinterpret_cast<const void*>(&PixelRectDouble)},
            {"ZelkoEngine.Camera::get_eventMask", reinterpret_cast<const void*>(&AllLayersDouble)},
            {"ZelkoEngine.Camera::get_cullingMask", reinterpret_cast<const void*>(&AllLayersDouble)},
            {"ZelkoEngine.Camera::get_clearFlags", reinterpret_cast<const void*>(&DontClearDouble)},
            {"ZelkoEngine.Camera::get_nearClipPlane", reinterpret_cast<const void*>(&NearDouble)},
            {"ZelkoEngine.Camera::get_farClipPlane", reinterpret_cast<const void*>(&FarDouble)},
            {"ZelkoEngine.Camera::ScreenPointToRay_Injected", reinterpret_cast<const void*>(&ScreenRayDouble)},
            {"ZelkoEngine.Camera::RaycastTry_Injected", reinterpret_cast<const void*>(&Pick3DDouble)},
            {"ZelkoEngine.Camera::RaycastTry2D_Injected", reinterpret_cast<const void*>(&Pick2DDouble)},
            {"ZelkoEngine.Component::GetComponentFastPath", reinterpret_cast<const void*>(&NoComponentDouble)},
            {"ZelkoEngine.Input::INTERNAL_get_mousePosition", reinterpret_cast<const void*>(&MousePositionDouble)},
            {"ZelkoEngine.Input::GetMouseButton", reinterpret_cast<const void*>(&ButtonUpDouble)},
            {"ZelkoEngine.Input::GetMouseButtonDown", reinterpret_cast<const void*>(&ButtonUpDouble)},
            {"ZelkoEngine.Display::RelativeMouseAtImpl", reinterpret_cast<const void*>(&RelativeMouseDouble)},
            {"ZelkoEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&SendMessageDouble)},
        };
        for (const auto& [name, function] : doubles)
            AddManagedInternalCall(name, function, 0);
        for (Z::Camera*& camera : s_Cameras)
        {
            camera = static_cast<Z::Camera*>(AllocateManagedObject(&Z::Camera::s_ManagedClass));
            camera->m_CachedPtr = &s_EngineObject;
            // The returned handle is not kept, so nothing here frees it; the cameras are meant to
            // last as long as the process.
            NewManagedGCHandle(camera);
        }
        s_Hovered = static_cast<Z::GameObject*>(AllocateManagedObject(&Z::GameObject::s_ManagedClass));
        s_Hovered->m_CachedPtr = &s_EngineObject;
        NewManagedGCHandle(s_Hovered);
    }
}

// ratio-target: MouseDispatch <= 1.0
static void BM_MouseDispatch_Ours(benchmark::State& state)
{
    Z::SendMouseEvents::DoSendMouseEvents(1); // the camera buffer is made once
    // The finalizer thread starts apart and attaches (allocating) at a moment of its own, and the
    // counting below counts every thread: wait until that thread has run.
    WaitForPendingManagedFinalizers();
    // This total only grows as memory is allocated and does not fall when a collection frees some,
    // so the later difference shows allocations even if a collection ran in between.
    const size_t gcBytes = GC_get_total_bytes();
    StartCountingAllocations();
    // The warm-up dispatch may already have sent messages through the double, and the library can
    // call this function several times with different iteration counts, so each run starts from
    // zero.
    s_Messages = 0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        Z::SendMouseEvents::DoSendMouseEvents(1);
        // UseManualTime makes this value the iteration's time, in seconds, so only the dispatch
        // between the two clock reads is measured.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    // Both totals are taken before any reporting, because setting counters and error text can
    // itself allocate and would be charged to the dispatch.
    const uint64_t heapCalls = StopCountingAllocations();
    const size_t collectedBytes = GC_get_total_bytes() - gcBytes;
    if (heapCalls != 0 || collectedBytes != 0)
        state.SkipWithError("a dispatch allocated");
    state.counters["gc_bytes_per_iteration"] = double(collectedBytes) / double(state.iterations());
    // Guards against timing a dispatch that found nothing: 1,000 iterations must have produced
    // exactly 1,000 messages.
    if (s_Messages != int(state.iterations()))
        state.SkipWithError("the hovered object did not get one message per frame");
    state.counters["heap_calls_per_iteration"] = double(heapCalls) / double(state.iterations());
}
BENCHMARK(BM_MouseDispatch_Ours)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The limit: 20 microseconds per frame.
static void BM_MouseDispatch_Anchor(benchmark::State& state)
{
    // Does no work and reports 20 microseconds for each iteration, so the ratio reads as a share
    // of the limit: a dispatch of 5 microseconds gives 0.25.
    for (auto _ : state)
        state.SetIterationTime(20e-6);
}
BENCHMARK(BM_MouseDispatch_Anchor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A main of its own, since the runtime must be up before RegisterDoubles allocates managed
// objects, and the doubles must be in place before a benchmark dispatches.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    RegisterDoubles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
