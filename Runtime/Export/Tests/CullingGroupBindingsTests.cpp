// A script's culling group end to end: the engine's group culled for its camera reports through
// the managed class's "SendEvents" to the wrapper's handler, Dispose frees it through the engine's
// internal call, and the release of a group its script never disposed logs why.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/DisplayAndPipelineApi.h"

#include <gtest/gtest.h>
#include <vector>

#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace Z = ZelkoEngine;

namespace CullingGroupBindingsTests
{
    // The script's handler: records what it is handed.
    struct SphereWatcher : ManagedObject
    {
        // Static because the handler has no instance. The list outlives a test, so it must be
        // cleared before events are counted.
        static std::vector<Z::CullingGroupEvent> s_Events;
        static void OnSphere(Z::CullingGroupEvent event) { s_Events.push_back(event); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<Z::CullingGroupEvent> SphereWatcher::s_Events;
}

// Registration makes OnSphere known by its name, which is how the delegate below finds it.
ZELKO_BEGIN_MANAGED_CLASS(CullingGroupBindingsTests::SphereWatcher, TEST_ASSEMBLY, "CullingGroupBindingsTests", "SphereWatcher", ManagedObject)
    ZELKO_METHOD(OnSphere, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using CullingGroupBindingsTests::SphereWatcher;

// Links the two halves both ways: the wrapper keeps the native group in m_Ptr, and the group is
// given the wrapper it reports to. The caller has to end the group through Dispose or the
// finalizer.
Z::CullingGroup* NewWrapper()
{
    auto* wrapper = static_cast<Z::CullingGroup*>(AllocateManagedObject(&Z::CullingGroup::s_ManagedClass));
    wrapper->m_Ptr = ZELKO_NEW(CullingGroup, kMemCulling)(wrapper);
    return wrapper;
}

TEST(CullingGroupBindings, ACulledGroupReportsToItsHandlerAndDisposeFreesIt)
{
    RegisterAllInternalCalls();
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    ASSERT_NE(manager, nullptr);
    // Counts are compared with this starting value, since other groups may exist in the process.
    const int before = manager->GetGroupCount();

    Z::CullingGroup* wrapper = NewWrapper();
    auto& group = *static_cast<CullingGroup*>(wrapper->m_Ptr);
    // One sphere in view, one far outside it (it stays at state 0, so nothing reports it).
    const Vector4f spheres[2] = {Vector4f(0, 0, 0, 1), Vector4f(500, 0, 0, 1)};
    group.SetBoundingSpheres(spheres, 2);
    // 77 stands for a camera here; the group is culled because CullAndSendEvents is given the same
    // number.
    group.SetTargetCamera(77);
    group.SetEnabled(true);
    SphereWatcher::s_Events.clear();
    // The target is null because the handler is static. It must be set before culling, as the
    // events are sent during that call.
    wrapper->set_onStateChanged(static_cast<Z::CullingGroup::StateChangedHandler*>(System::CreateManagedDelegateByName(
        &Z::CullingGroup::StateChangedHandler::s_ManagedClass, nullptr, &SphereWatcher::s_ManagedClass, "OnSphere")));

    // The planes keep what lies between x = -10 and x = 10. The sphere at 0 is 10 inside both; the
    // one at 500 is at -500 + 10 = -490 from the second plane, far beyond its radius of 1.
    Plane planes[2];
    planes[0].normal = Vector3f(1, 0, 0);
    planes[0].distance = 10.0f;
    planes[1].normal = Vector3f(-1, 0, 0);
    planes[1].distance = 10.0f;
    manager->CullAndSendEvents(planes, 2, 77, SceneCullingParameters(), JobFence());
    ASSERT_EQ(SphereWatcher::s_Events.size(), 1u);
    EXPECT_EQ(SphereWatcher::s_Events[0].m_Index, 0);
    EXPECT_EQ(int(SphereWatcher::s_Events[0].m_PrevState), 0);
    // The first sphere goes from state 0 to 0x80, the one change of this pass.
    EXPECT_EQ(int(SphereWatcher::s_Events[0].m_ThisState), 0x80);

    EXPECT_EQ(manager->GetGroupCount(), before + 1);
    wrapper->Dispose();
    EXPECT_EQ(manager->GetGroupCount(), before);
    EXPECT_EQ(wrapper->m_Ptr, nullptr);
    // Dispose has cleared m_Ptr, so calling the internal release directly now finds no group and
    // must raise an exception instead of freeing twice.
    EXPECT_EQ(RaisedBy([&] { wrapper->DisposeInternal(); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
}

TEST(CullingGroupBindings, AGroupItsScriptNeverDisposedIsReleasedWithTheReason)
{
    RegisterAllInternalCalls();
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    ASSERT_NE(manager, nullptr);
    const int before = manager->GetGroupCount();
    Z::CullingGroup* wrapper = NewWrapper();
    static_cast<CullingGroup*>(wrapper->m_Ptr)->SetEnabled(true);
    LogCapture log;
    // Called directly, so the test does not depend on when a garbage collection would run it.
    wrapper->FinalizerFailure();
    EXPECT_EQ(log.CountLines("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash."), 1);
    EXPECT_EQ(manager->GetGroupCount(), before);
    // The native group is gone but the wrapper still holds its address; clearing it keeps a later
    // finalizer run from releasing the group again.
    wrapper->m_Ptr = nullptr;
}
}
