// The managed camera notifications and screen rays, the display list, culling-group event
// delivery and release, and the render-pipeline hooks the engine calls by name. Engine calls
// whose classes come later are replaced by test doubles registered under their names.
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/DisplayAndPipelineApi.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Misc/Tests/Support/DeathTestChild.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Calls the entry points the engine uses by name and compares what static logs recorded with what
// should have arrived. Managed receiver, pipeline and asset classes append to shared vectors,
// while plain functions registered in the internal call table answer for the engine under its own
// names. Handler ties a receiver to a notification slot, a Fire or Send call delivers to it, and
// the test then reads the log. Logs, handler slots and the active features are process-wide, so a
// test clears the log it reads before using it and empties a notification slot once it has fired.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace Z = ZelkoEngine;
namespace R = ZelkoEngine::Experimental::Rendering;

namespace PipelineTests
{
    // Static receivers of the engine's notifications, recording what they were handed.
    struct Receivers : ManagedObject
    {
        // Shared by the camera and display receivers, so a test has to clear it before firing.
        static std::vector<std::string> s_Calls;
        static std::vector<Z::CullingGroupEvent> s_Events;
        // The receivers are static and get no group with the event, so OnEventClearing reaches it
        // through here. It must be set before that receiver is bound and delivered to.
        static Z::CullingGroup* s_Group;
        // Logging a word instead of the pointer makes a notification that lost its camera show up
        // as "null" where "camera" is expected.
        static void OnCamera(Z::Camera* camera) { s_Calls.push_back(camera != nullptr ? "camera" : "null"); }
        static void OnDisplays() { s_Calls.push_back("displays"); }
        static void OnEvent(Z::CullingGroupEvent event) { s_Events.push_back(event); }
        // Clears the group's handler while being delivered to.
        static void OnEventClearing(Z::CullingGroupEvent event)
        {
            // Recorded before the handler goes, so the delivery that clears it still counts as one
            // event.
            s_Events.push_back(event);
            s_Group->stateChangedHandler = nullptr;
        }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Receivers::s_Calls;
    std::vector<Z::CullingGroupEvent> Receivers::s_Events;
    Z::CullingGroup* Receivers::s_Group = nullptr;

    // A pipeline whose disposed state is a plain field: a test sets m_Disposed itself and the
    // manager then sees a disposed pipeline through get_disposed. Render draws nothing and only
    // logs its arguments.
    struct Pipeline : ManagedObject
    {
        bool m_Disposed;
        int32_t m_Id;
        // Pipelines and their assets write to this one log, so the order of create, render and
        // destroy across both classes can be checked in a single comparison.
        static std::vector<std::string> s_Log;
        bool get_disposed() { return m_Disposed; }
        void Render(R::ScriptableRenderContext context, ManagedArrayOf<Z::Camera*>* cameras)
        {
            // The context pointer is logged as a number, so a context of 77 reads "context 77". A
            // null camera array logs -1, which keeps it apart from an empty one, logged as 0.
            s_Log.push_back("render " + std::to_string(m_Id) + " context " +
                            std::to_string(reinterpret_cast<uintptr_t>(context.m_Ptr)) + " cameras " +
                            std::to_string(cameras != nullptr ? cameras->length : -1));
        }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Pipeline::s_Log;

    struct PipelineAsset : ManagedObject
    {
        int32_t m_Made;
        int32_t m_Name;
        ManagedObject* CreatePipeline()
        {
            auto* pipeline = static_cast<Pipeline*>(AllocateManagedObject(&Pipeline::s_ManagedClass));
            // Packs asset and running count into one number: asset 1 makes 11 and then 12, asset 2
            // makes 21. The count is raised before use, so it starts at one, and the numbers stay
            // distinct for up to nine pipelines per asset.
            pipeline->m_Id = m_Name * 10 + ++m_Made;
            Pipeline::s_Log.push_back("create " + std::to_string(pipeline->m_Id));
            return pipeline;
        }
        // Logs the asset's number, not a pipeline's: asset 1 has made 11 and 12 by the time it is
        // replaced, yet a single "destroy 1" is expected.
        void DestroyCreatedInstances() { Pipeline::s_Log.push_back("destroy " + std::to_string(m_Name)); }
        ZELKO_MANAGED_CLASS();
    };
}

// Handler looks a receiver up by class and name, so each method a test names as a string is listed
// here.
ZELKO_BEGIN_MANAGED_CLASS(PipelineTests::Receivers, TEST_ASSEMBLY, "PipelineTests", "Receivers", ManagedObject)
    ZELKO_METHOD(OnCamera, kManagedMethodPublic)
    ZELKO_METHOD(OnDisplays, kManagedMethodPublic)
    ZELKO_METHOD(OnEvent, kManagedMethodPublic)
    ZELKO_METHOD(OnEventClearing, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PipelineTests::Pipeline, TEST_ASSEMBLY, "PipelineTests", "Pipeline", ManagedObject)
    ZELKO_INTERFACE(R::IRenderPipeline)
    ZELKO_FIELD(m_Disposed, kManagedFieldPrivate)
    ZELKO_FIELD(m_Id, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(get_disposed, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Render, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PipelineTests::PipelineAsset, TEST_ASSEMBLY, "PipelineTests", "PipelineAsset", ManagedObject)
    ZELKO_INTERFACE(R::IRenderPipelineAsset)
    ZELKO_FIELD(m_Made, kManagedFieldPrivate)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(DestroyCreatedInstances, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(CreatePipeline, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using PipelineTests::Pipeline;
using PipelineTests::PipelineAsset;
using PipelineTests::Receivers;

// Allocates from the class description and calls no constructor itself, so tests fill in the
// fields they need afterwards, such as m_Name or m_Ptr.
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }

// Builds a delegate of class D on a static method of Receivers, which is why the target is null.
// The method is given as text and the result is cast, so D has to be a delegate class whose
// signature fits the named receiver, as CameraHandler fits OnCamera.
template<class D> D* Handler(const char* method)
{
    return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, nullptr, &Receivers::s_ManagedClass, method));
}

// ---- cameras ------------------------------------------------------------------------------------

struct RayRequest
{
    Z::Vector2 position;
    int32_t eye;
};
// The doubles are plain functions without an object of their own, so the last request is kept in a
// static for the test to read.
RayRequest s_RayRequest;
// Records what came in and derives the answer from it: position (12, 34) gives the origin (12, 34,
// 0). One call thus shows both that the arguments arrived and that the result found its way back.
void ScreenPointToRayDouble(ManagedObject*, const Z::Vector2* position, int32_t eye, Z::Ray* ray)
{
    s_RayRequest = {*position, eye};
    ray->m_Origin = Z::Vector3{position->x, position->y, 0.0f};
    ray->m_Direction = Z::Vector3{0.0f, 0.0f, 1.0f};
}
// Written by the setter double and read by the getter double, so a matrix set through the camera
// can be read back without an engine camera.
Z::Matrix4x4 s_Projection;
void GetProjectionDouble(ManagedObject*, Z::Matrix4x4* out) { *out = s_Projection; }
void SetProjectionDouble(ManagedObject*, const Z::Matrix4x4* value) { s_Projection = *value; }

// The body of the camera test, kept apart because it runs in a child process. It uses EXPECT
// checks, which let it run to the end and leave the verdict to the exit code.
void CameraCallsAgainstDoubles()
{
    RegisterAllInternalCalls();
    // These registrations follow RegisterAllInternalCalls so that the names lead to the doubles,
    // and they precede the first camera call, which is when the functions are looked up. The
    // doubles take structs by pointer and return results through one.
    AddManagedInternalCall("ZelkoEngine.Camera::ScreenPointToRay_Injected", reinterpret_cast<const void*>(&ScreenPointToRayDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Camera::get_projectionMatrix_Injected", reinterpret_cast<const void*>(&GetProjectionDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Camera::set_projectionMatrix_Injected", reinterpret_cast<const void*>(&SetProjectionDouble), 0);
    auto* camera = New<Z::Camera>();

    Receivers::s_Calls.clear();
    // Empties all three slots so that the first round of notifications meets no handler at all.
    Z::Camera::s_PreCullHandlers = nullptr;
    Z::Camera::s_PreRenderHandlers = nullptr;
    Z::Camera::s_PostRenderHandlers = nullptr;
    Z::Camera::FireOnPreCull(camera);
    Z::Camera::FireOnPreRender(camera);
    Z::Camera::FireOnPostRender(camera);
    EXPECT_TRUE(Receivers::s_Calls.empty()) << "no handler, no call";
    // One slot is filled but all three notifications fire. If FireOnPreCull read this slot by
    // mistake, the log would hold two entries instead of one.
    Z::Camera::s_PreRenderHandlers = Handler<Z::Camera::CameraHandler>("OnCamera");
    Z::Camera::FireOnPreCull(camera);
    Z::Camera::FireOnPreRender(camera);
    Z::Camera::FireOnPostRender(camera);
    Z::Camera::s_PreRenderHandlers = nullptr;
    EXPECT_EQ(Receivers::s_Calls, (std::vector<std::string>{"camera"})) << "only the slot that was set";

    // The depth of 99 has no place in the two-component position the engine call takes. This
    // overload names no eye, so the mono eye has to be filled in on the way.
    const Z::Ray ray = camera->ScreenPointToRay(Z::Vector3{12.0f, 34.0f, 99.0f});
    EXPECT_EQ(s_RayRequest.position.x, 12.0f);
    EXPECT_EQ(s_RayRequest.position.y, 34.0f);
    EXPECT_EQ(s_RayRequest.eye, Z::Camera::kMonoEye);
    EXPECT_EQ(ray.m_Origin.x, 12.0f);
    EXPECT_EQ(ray.m_Direction.z, 1.0f);
    // Here the caller names the eye, and it must arrive unchanged instead of the mono default.
    camera->ScreenPointToRay(Z::Vector2{1.0f, 2.0f}, 0);
    EXPECT_EQ(s_RayRequest.eye, 0);

    Z::Matrix4x4 oblique{};
    // Walks the matrix as sixteen consecutive floats starting at m00. They become 0, 0.5, 1 and so
    // on up to 7.5, all different, so a swapped, transposed or dropped element shows up in the
    // byte comparison below.
    for (int i = 0; i < 16; ++i)
        (&oblique.m00)[i] = float(i) * 0.5f;
    camera->set_projectionMatrix(oblique);
    const Z::Matrix4x4 back = camera->get_projectionMatrix();
    EXPECT_EQ(std::memcmp(&back, &oblique, sizeof(back)), 0);

    EXPECT_EQ(Z::Graphics::get_maxDrawMeshInstanceCount(), 1023);
}

// The ray and projection calls are doubles here, while the game's scripts in this program bind the
// same calls to the engine's camera; a bound call stays bound, so the doubles run in a fresh process.
TEST(CameraApi, NotificationsReachTheHandlersThatAreSetAndRaysDropDepth)
{
    // In this style the child starts the test program afresh instead of continuing from a fork, so
    // it does not inherit calls that earlier tests have already bound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed checks in the child do not reach the parent's results. The child therefore turns them
    // into exit code 1, and the parent accepts nothing but 0.
    EXPECT_EXIT(
        {
            CameraCallsAgainstDoubles();
            EndDeathTestChild(::testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// ---- displays -----------------------------------------------------------------------------------

void* s_SystemExtHandle = nullptr;
// Derives both sizes from the handle: 0x20 gives a width of 33 and a height of 34. The two differ
// from each other and from display to display, so swapped outputs or a wrong handle change the
// result.
void SystemExtDouble(void* handle, int32_t* width, int32_t* height)
{
    s_SystemExtHandle = handle;
    *width = int32_t(reinterpret_cast<uintptr_t>(handle)) + 1;
    *height = int32_t(reinterpret_cast<uintptr_t>(handle)) + 2;
}

TEST(DisplayApi, TheListStartsWithOneDisplayAndIsReplacedOnlyByANonEmptyList)
{
    RegisterAllInternalCalls();
    // The display list is process-wide, so the list and the main display found at the start are
    // kept and put back once the replacement has been checked.
    ManagedArrayOf<Z::Display*>* const startList = Z::Display::get_displays();
    Z::Display* const startMain = Z::Display::get_main();
    ASSERT_NE(startList, nullptr);
    ASSERT_GE(startList->length, 1);
    EXPECT_EQ(startMain, startList->At<Z::Display*>(0));

    // RaisedBy returns text that begins with the exception's name. Position 0 demands that name at
    // the front and leaves the message after it open.
    EXPECT_EQ(RaisedBy([] { Z::Display::RecreateDisplayList(nullptr); }).find("NullReferenceException"), 0u);
    Z::Display::RecreateDisplayList(static_cast<ManagedArrayOf<void*>*>(NewManagedArray(&ManagedCore::g_IntPtr, 0)));
    // Compares the array pointer itself, so a new list with equal contents would fail as well.
    EXPECT_EQ(Z::Display::get_displays(), startList) << "an empty list changes nothing";
    EXPECT_EQ(Z::Display::get_main(), startMain);

    auto* handles = static_cast<ManagedArrayOf<void*>*>(NewManagedArray(&ManagedCore::g_IntPtr, 2));
    // The handles are just numbers used as pointers. That works because the display stores them
    // and hands them on without reading through them.
    handles->At<void*>(0) = reinterpret_cast<void*>(0x10);
    handles->At<void*>(1) = reinterpret_cast<void*>(0x20);
    Z::Display::RecreateDisplayList(handles);
    ManagedArrayOf<Z::Display*>* list = Z::Display::get_displays();
    ASSERT_EQ(list->length, 2);
    EXPECT_EQ(list->At<Z::Display*>(0)->nativeDisplay, reinterpret_cast<void*>(0x10));
    EXPECT_EQ(list->At<Z::Display*>(1)->nativeDisplay, reinterpret_cast<void*>(0x20));
    EXPECT_EQ(Z::Display::get_main(), list->At<Z::Display*>(0));
    // List and main display go back together, since the main display has to be the first entry of
    // the list. The local list still holds the two new displays, which the size checks below use.
    Z::Display::s_Displays = startList;
    Z::Display::s_Main = startMain;

    // The input is non-zero in x and y, so zeros in the result cannot be the input passed straight
    // through.
    const Z::Vector3 relative = Z::Display::RelativeMouseAt(Z::Vector3{10.7f, 20.2f, 0.0f});
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);
    // The size comes from one engine call with two outputs: the first is the width.
    AddManagedInternalCall("ZelkoEngine.Display::GetSystemExtImpl", reinterpret_cast<const void*>(&SystemExtDouble), 0);
    EXPECT_EQ(list->At<Z::Display*>(1)->get_systemWidth(), 0x20 + 1);
    EXPECT_EQ(s_SystemExtHandle, reinterpret_cast<void*>(0x20));
    EXPECT_EQ(list->At<Z::Display*>(1)->get_systemHeight(), 0x20 + 2);

    Receivers::s_Calls.clear();
    Z::Display::s_DisplaysUpdatedHandlers = nullptr;
    // Fired once without a handler and once with one. The first must neither raise nor log, so a
    // single entry is left.
    Z::Display::FireDisplaysUpdated();
    Z::Display::s_DisplaysUpdatedHandlers = Handler<Z::Display::DisplaysUpdatedHandler>("OnDisplays");
    Z::Display::FireDisplaysUpdated();
    Z::Display::s_DisplaysUpdatedHandlers = nullptr;
    EXPECT_EQ(Receivers::s_Calls, (std::vector<std::string>{"displays"}));
}

// ---- culling groups -----------------------------------------------------------------------------

struct CullingRelease
{
    std::vector<std::string> calls;
    // Taken while the release call is running, because the wrapper's m_Ptr is null once the
    // release is over.
    void* handleSeen = nullptr;
    // Set by FinalizerFailureDouble alone; a plain dispose leaves it false.
    bool onMainThread = false;
};
CullingRelease s_Culling;
// Reads the handle but leaves m_Ptr as it is, so a null m_Ptr after Dispose is the wrapper's own
// doing.
void DisposeDouble(ManagedObject* self)
{
    s_Culling.calls.push_back("dispose");
    s_Culling.handleSeen = static_cast<Z::CullingGroup*>(self)->m_Ptr;
}
// Asks for the thread inside the call, since what matters is where the release runs and not where
// the test checks it.
void FinalizerFailureDouble(ManagedObject* self)
{
    s_Culling.calls.push_back("finalizer failure");
    s_Culling.handleSeen = static_cast<Z::CullingGroup*>(self)->m_Ptr;
    s_Culling.onMainThread = IsManagedMainThread();
}

class CullingGroupApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // Both doubles receive the wrapper itself, which lets them read the handle from it. They
        // are registered last so that the names lead here and not to the engine's functions.
        AddManagedInternalCall("ZelkoEngine.CullingGroup::DisposeInternal", reinterpret_cast<const void*>(&DisposeDouble), 0);
        AddManagedInternalCall("ZelkoEngine.CullingGroup::FinalizerFailure", reinterpret_cast<const void*>(&FinalizerFailureDouble), 0);
        s_Culling = CullingRelease();
        RunManagedMainThreadWork();
    }
};

TEST_F(CullingGroupApi, EventsArePassedThroughInOrderAndAClearedHandlerEndsTheDelivery)
{
    auto* group = New<Z::CullingGroup>();
    // The events differ in their first field, 4, 9 and 11, so a swapped or repeated delivery fails
    // the comparison by index.
    Z::CullingGroupEvent events[3] = {{4, 1, 2, 0x81, 0}, {9, 0, 1, 0, 0}, {11, 3, 0, 0x7F, 0}};
    EXPECT_EQ(RaisedBy([&] { Z::CullingGroup::SendEvents(nullptr, events, 3); }).find("NullReferenceException"), 0u);
    // RaisedBy gives "returned" when the call ends without an exception. A missing handler is thus
    // a quiet case, while a null group raises.
    EXPECT_EQ(RaisedBy([&] { Z::CullingGroup::SendEvents(group, events, 3); }), "returned") << "no handler";

    Receivers::s_Events.clear();
    group->set_onStateChanged(Handler<Z::CullingGroup::StateChangedHandler>("OnEvent"));
    Z::CullingGroup::SendEvents(group, events, 3);
    ASSERT_EQ(Receivers::s_Events.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&Receivers::s_Events[i], &events[i], sizeof(events[i])), 0) << i;

    Receivers::s_Events.clear();
    Receivers::s_Group = group;
    group->set_onStateChanged(Handler<Z::CullingGroup::StateChangedHandler>("OnEventClearing"));
    // The first event is delivered and its receiver clears the handler. The second finds null and
    // raises, so the third is not reached and one recorded event remains.
    EXPECT_EQ(RaisedBy([&] { Z::CullingGroup::SendEvents(group, events, 3); }).find("NullReferenceException"), 0u);
    EXPECT_EQ(Receivers::s_Events.size(), 1u) << "the handler read before the second event is null";
    Receivers::s_Group = nullptr;
}

TEST_F(CullingGroupApi, DisposeReleasesAtOnceAndAForgottenGroupIsReleasedOnTheMainThread)
{
    auto* disposed = New<Z::CullingGroup>();
    // No engine object was made, so the handle is set by hand to a number the double can
    // recognise.
    disposed->m_Ptr = reinterpret_cast<void*>(0x51);
    disposed->Dispose();
    EXPECT_EQ(s_Culling.calls, (std::vector<std::string>{"dispose"}));
    EXPECT_EQ(s_Culling.handleSeen, reinterpret_cast<void*>(0x51));
    EXPECT_EQ(disposed->m_Ptr, nullptr);
    // Finalize is called by hand after Dispose. The handle is null by now, so it must queue
    // nothing; running the main-thread work straight after would bring any queued release to
    // light.
    disposed->Finalize();
    RunManagedMainThreadWork();
    EXPECT_EQ(s_Culling.calls, (std::vector<std::string>{"dispose"})) << "a disposed group leaves nothing to release";

    // Starts a fresh record so that the "dispose" entry from the first half does not mix with the
    // second.
    s_Culling = CullingRelease();
    auto* forgotten = New<Z::CullingGroup>();
    forgotten->m_Ptr = reinterpret_cast<void*>(0x52);
    // The finalizer runs on the collector's thread; the release must wait for the main thread.
    std::thread finalizer([forgotten] {
        // The runtime does not know a thread started by the test, so the thread is attached before
        // it runs managed code.
        AttachManagedThread();
        forgotten->Finalize();
    });
    // Waiting here means Finalize has finished before the checks read what it left behind, with no
    // race between the two threads.
    finalizer.join();
    EXPECT_TRUE(s_Culling.calls.empty()) << "nothing is released on the finalizer thread";
    // The handle has to stay in the wrapper, because the later release reads it from there.
    EXPECT_EQ(forgotten->m_Ptr, reinterpret_cast<void*>(0x52));
    // Other finalizers may have queued work of their own meanwhile, so the count is not checked.
    CollectManagedGarbage();
    // The collection above falls between the finalizer and the release on purpose: the queued work
    // has to keep the wrapper alive across it, or the double could not read 0x52 from it.
    RunManagedMainThreadWork();
    EXPECT_EQ(s_Culling.calls, (std::vector<std::string>{"finalizer failure"}));
    EXPECT_EQ(s_Culling.handleSeen, reinterpret_cast<void*>(0x52)) << "the wrapper outlived its finalizer until the release";
    EXPECT_TRUE(s_Culling.onMainThread);
    EXPECT_EQ(forgotten->m_Ptr, nullptr);
}

// ---- rendering features and the pipeline --------------------------------------------------------

TEST(SupportedRenderingFeaturesApi, TheEnginesByReferenceQueriesFollowTheActiveFeatures)
{
    // Read from the field and not through get_active, which makes a default object when none is
    // set. A null is thus saved and later restored as null.
    R::SupportedRenderingFeatures* const saved = R::SupportedRenderingFeatures::s_Active;
    const struct
    {
        int32_t defaultMixed, supportedMixed, bakeTypes, lightmapsModes;
        // Expected answers; the number in a name is the type or mode asked about. Type 6 is 2 and
        // 4 together and needs both bits: with bake types 5, which is 1 and 4, type 4 is supported
        // while 2 and 6 are not.
        bool bake1, bake2, bake4, bake8, bake6, mixed0, mixed1, mixed2, mixed3, lightmaps1, lightmaps2;
        // Mode n belongs to bit 1 << n of the masks. Default 2 lies in mask 7 and gives mode 1.
        // Default 4 is missing from mask 3, whose highest bit, 2, gives mode 1 too. Where no mode
        // is supported the answer is 0.
        int32_t fallback;
    } cases[] = {
        // The defaults: everything but unknown types and modes.
        {0, 7, 7, 1, true, true, true, false, true, true, true, true, false, true, false, 2},
        // Baking type 1 needs some mixed mode even when its bit is set; mixed modes need type 1.
        {0, 0, 7, 3, false, true, true, false, true, false, false, false, false, true, true, 0},
        // ... and type 2.
        {0, 7, 5, 1, false, false, true, false, false, false, false, false, false, true, false, 0},
        // A supported default decides the fallback.
        {2, 7, 7, 1, true, true, true, false, true, true, true, true, false, true, false, 1},
        {1, 1, 7, 1, true, true, true, false, true, true, false, false, false, true, false, 0},
        // An unsupported default falls back to the best supported mode.
        {4, 3, 7, 1, true, true, true, false, true, true, true, false, false, true, false, 1},
    };
    auto bakeSupported = [](int32_t type) {
        // 0xAA is neither 0 nor 1, so an answer that was not written cannot pass for true, and a
        // write wider than one byte changes the second element.
        uint8_t answer[2] = {0xAA, 0xAA};
        R::SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(type, answer);
        EXPECT_EQ(answer[1], 0xAA) << "one byte written";
        return answer[0] == 1;
    };
    auto mixedSupported = [](int32_t mode) {
        uint8_t answer = 0xAA;
        R::SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(mode, &answer);
        return answer == 1;
    };
    auto lightmapsSupported = [](int32_t mode) {
        uint8_t answer = 0xAA;
        R::SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(mode, &answer);
        return answer == 1;
    };
    for (const auto& c : cases)
    {
        R::SupportedRenderingFeatures* features = R::SupportedRenderingFeatures::New();
        // All four fields are overwritten, so no case depends on the defaults that New fills in.
        features->m_DefaultMixedLightingModes = c.defaultMixed;
        features->m_SupportedMixedLightingModes = c.supportedMixed;
        features->m_SupportedLightmapBakeTypes = c.bakeTypes;
        features->m_SupportedLightmapsModes = c.lightmapsModes;
        R::SupportedRenderingFeatures::set_active(features);
        // The cases share the same check lines, so a failure needs these values to tell which row
        // it came from.
        SCOPED_TRACE(testing::Message() << "default " << c.defaultMixed << " mixed " << c.supportedMixed << " bake "
                                        << c.bakeTypes);
        EXPECT_EQ(bakeSupported(1), c.bake1);
        EXPECT_EQ(bakeSupported(2), c.bake2);
        EXPECT_EQ(bakeSupported(4), c.bake4);
        EXPECT_EQ(bakeSupported(8), c.bake8);
        EXPECT_EQ(bakeSupported(6), c.bake6);
        EXPECT_EQ(mixedSupported(0), c.mixed0);
        EXPECT_EQ(mixedSupported(1), c.mixed1);
        EXPECT_EQ(mixedSupported(2), c.mixed2);
        EXPECT_EQ(mixedSupported(3), c.mixed3);
        EXPECT_EQ(lightmapsSupported(1), c.lightmaps1);
        EXPECT_EQ(lightmapsSupported(2), c.lightmaps2);
        // Starts at -1 because 0 is a valid fallback. The second element catches a write past the
        // first integer.
        int32_t fallback[2] = {-1, -1};
        R::SupportedRenderingFeatures::FallbackMixedLightingModeByRef(fallback);
        EXPECT_EQ(fallback[0], c.fallback);
        EXPECT_EQ(fallback[1], -1);
    }
    // Clearing the active features makes the next get_active build a default object, whose values
    // are checked next.
    R::SupportedRenderingFeatures::set_active(nullptr);
    R::SupportedRenderingFeatures* made = R::SupportedRenderingFeatures::get_active();
    ASSERT_NE(made, nullptr) << "made with the defaults when none is set";
    EXPECT_EQ(made->get_supportedLightmapBakeTypes(), 7);
    EXPECT_EQ(made->get_supportedMixedLightingModes(), 7);
    EXPECT_EQ(made->get_supportedLightmapsModes(), 1);
    EXPECT_EQ(made->get_defaultMixedLightingModes(), 0);
    R::SupportedRenderingFeatures::set_active(saved);
}

// The engine's own bake-type question goes through the scripting bridge to the active features:
// a mixed light bakes as mixed while the pipeline supports mixed lighting, and as realtime when it
// supports no mixed lighting mode.
TEST(SupportedRenderingFeaturesApi, TheEnginesMixedBakeTypeQuestionIsAnsweredByTheManagedFeatures)
{
    // Stops the test early if the bridge method was not found, since the answers below are meant
    // to come through it.
    ASSERT_NE(GetCoreScriptingClasses().supportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef, nullptr);
    R::SupportedRenderingFeatures* const saved = R::SupportedRenderingFeatures::s_Active;
    SharedLightValues light;
    light.m_Type = 2;
    light.m_Lightmapping = 1;
    for (const int32_t mixedModes : {7, 0})
    {
        SCOPED_TRACE(testing::Message() << "mixed lighting modes " << mixedModes);
        // Only the mixed modes change between the two rounds. The bake types keep their default of
        // 7, so type 4 stays supported in both and any difference comes from the modes.
        R::SupportedRenderingFeatures* features = R::SupportedRenderingFeatures::New();
        features->m_SupportedMixedLightingModes = mixedModes;
        R::SupportedRenderingFeatures::set_active(features);
        EXPECT_EQ(LightmapSettings::IsLightmapBakeTypeSupported(1), mixedModes != 0);
        EXPECT_TRUE(LightmapSettings::IsLightmapBakeTypeSupported(4));
        // The light asks for bake type 1. With modes 7 it keeps 1; with modes 0 that type is
        // unsupported and the light comes out as 4.
        EXPECT_EQ(GetGILightBakeMode(light, 0).bakeMode, mixedModes != 0 ? 1 : 4);
    }
    R::SupportedRenderingFeatures::set_active(saved);
}

TEST(RenderPipelineManagerApi, APipelineIsMadeOncePerAssetAndRemadeWhenDisposedOrReplaced)
{
    // The manager keeps its current asset and pipeline in statics. Emptying them makes the first
    // loop below start with a creation.
    R::RenderPipelineManager::s_CurrentAsset = nullptr;
    R::RenderPipelineManager::s_CurrentPipeline = nullptr;
    Pipeline::s_Log.clear();
    auto* first = New<PipelineAsset>();
    first->m_Name = 1;
    auto* second = New<PipelineAsset>();
    second->m_Name = 2;
    auto* cameras = static_cast<ManagedArrayOf<Z::Camera*>*>(NewManagedArray(&Z::Camera::s_ManagedClass, 2));
    void* const context = reinterpret_cast<void*>(77);

    // The first call finds no pipeline and makes 11; the second meets the same asset and a live
    // pipeline, so it renders with 11 again.
    R::RenderPipelineManager::DoRenderLoop_Internal(first, cameras, context);
    R::RenderPipelineManager::DoRenderLoop_Internal(first, cameras, context);
    // Marks the pipeline disposed behind the manager's back. The next loop has to notice and make
    // 12, without a destroy line because the asset is unchanged.
    static_cast<Pipeline*>(R::RenderPipelineManager::get_currentPipeline())->m_Disposed = true;
    R::RenderPipelineManager::DoRenderLoop_Internal(first, cameras, context);
    // A new asset makes the manager tell the old one to destroy its pipelines before 21 is
    // created. The null camera array is passed on and logged as -1.
    R::RenderPipelineManager::DoRenderLoop_Internal(second, nullptr, context);
    EXPECT_EQ(Pipeline::s_Log, (std::vector<std::string>{"create 11", "render 11 context 77 cameras 2", "render 11 context 77 cameras 2",
                                                         "create 12", "render 12 context 77 cameras 2", "destroy 1", "create 21",
                                                         "render 21 context 77 cameras -1"}));

    // Cleaning up forgets the asset and pipeline and puts default features back.
    R::SupportedRenderingFeatures* changed = R::SupportedRenderingFeatures::New();
    // Differs from the default of 7, so reading 7 after the clean-up proves that these features
    // were replaced.
    changed->m_SupportedLightmapBakeTypes = 0;
    R::SupportedRenderingFeatures::set_active(changed);
    Pipeline::s_Log.clear();
    R::RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(Pipeline::s_Log, (std::vector<std::string>{"destroy 2"}));
    EXPECT_EQ(R::RenderPipelineManager::s_CurrentAsset, nullptr);
    EXPECT_EQ(R::RenderPipelineManager::get_currentPipeline(), nullptr);
    EXPECT_NE(R::SupportedRenderingFeatures::get_active(), changed);
    EXPECT_EQ(R::SupportedRenderingFeatures::get_active()->get_supportedLightmapBakeTypes(), 7);

    // No asset: nothing is made or rendered, and a second clean-up asks no asset.
    R::RenderPipelineManager::PrepareRenderPipeline(nullptr);
    R::RenderPipelineManager::CleanupRenderPipeline();
    // The log was not cleared after the first clean-up, so a second request to the asset would
    // appear as an extra entry.
    EXPECT_EQ(Pipeline::s_Log, (std::vector<std::string>{"destroy 2"}));
    EXPECT_EQ(R::RenderPipelineManager::get_currentPipeline(), nullptr);
}
}
