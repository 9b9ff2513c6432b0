// A readback request's managed completion callback over the readback double, in the program that
// runs the managed runtime: kept while the request is in flight, invoked by "Invoke" with the
// request value once it is not, and a managed exception it throws logged.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/GfxDevice/AsyncReadbackRequest.h"
#include "Runtime/GfxDevice/Tests/ReadbackGfxDevice.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

// A callback that records the request values it is invoked with and throws while asked to.
namespace ReadbackCallbackTests
{
struct Request
{
    void* node;
    int32_t version;
    ZELKO_MANAGED_CLASS();
};
struct Callback : ManagedObject
{
    static std::vector<Request> s_Calls;
    static bool s_Throws;
    void Invoke(Request request)
    {
        s_Calls.push_back(request);
        if (s_Throws)
            RaiseManagedExceptionByName("System", "InvalidOperationException", "the callback failed");
    }
    ZELKO_MANAGED_CLASS();
};
std::vector<Request> Callback::s_Calls;
bool Callback::s_Throws = false;
}
ZELKO_BEGIN_MANAGED_VALUE_TYPE(ReadbackCallbackTests::Request, "ReadbackTests.dll", "ReadbackTests", "Request")
    ZELKO_FIELD(node, kManagedFieldPublic)
    ZELKO_FIELD(version, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(ReadbackCallbackTests::Callback, "ReadbackTests.dll", "ReadbackTests", "Callback", ManagedObject)
    ZELKO_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

TEST(AsyncReadbackRequest, TheManagedCallbackIsInvokedOnceWithTheRequestValueAndItsExceptionLogged)
{
    using ReadbackCallbackTests::Callback;
    Callback::s_Calls.clear();
    Callback::s_Throws = false;
    ASSERT_NE(FindScriptingMethodByName(&Callback::s_ManagedClass, "Invoke", 1), nullptr);
    // The device fills the capabilities; the scope puts them back for the program's other tests.
    GraphicsCapsScope caps;
    ReadbackGfxDevice device;
    GfxDeviceScope scope(device);
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = 4;
    desc.id = 9;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    const std::vector<uint8_t> bytes(16, 7);
    device.UpdateBuffer(buffer, bytes.data(), 0);
    const AsyncReadbackBufferSource source{buffer, 4, 4};
    int owner = 0;

    // In flight: kept, and invoked once by the update that finds it done.
    AsyncReadbackRequest pending;
    pending.Init(8, false);
    pending.SetHandle(AsyncReadbackRequestHandle{&owner, 3});
    ASSERT_EQ(pending.RequestBuffer(&source, 8, 0), 1);
    pending.SetCompletionCallback(NewScriptingObject(&Callback::s_ManagedClass));
    pending.UpdateAndNotify(false);
    EXPECT_TRUE(Callback::s_Calls.empty()) << "still in flight";
    device.CompleteRequests(true);
    pending.UpdateAndNotify(false);
    pending.UpdateAndNotify(false);
    ASSERT_EQ(Callback::s_Calls.size(), 1u);
    EXPECT_EQ(Callback::s_Calls[0].node, &owner);
    EXPECT_EQ(Callback::s_Calls[0].version, 3);

    // Finished already (here refused): invoked at once; what it throws is logged, not raised.
    AsyncReadbackRequest refused;
    refused.Init(8, false);
    refused.SetHandle(AsyncReadbackRequestHandle{&owner, 4});
    Callback::s_Throws = true;
    {
        LogCapture log;
        refused.SetCompletionCallback(NewScriptingObject(&Callback::s_ManagedClass));
        EXPECT_NE(log.Text().find("the callback failed"), std::string::npos) << log.Text();
    }
    Callback::s_Throws = false;
    ASSERT_EQ(Callback::s_Calls.size(), 2u);
    EXPECT_EQ(Callback::s_Calls[1].version, 4);

    // Reset while in flight: the held callback goes uncalled.
    device.CompleteRequests(false);
    AsyncReadbackRequest dropped;
    dropped.Init(4, false);
    ASSERT_EQ(dropped.RequestBuffer(&source, 4, 0), 1);
    dropped.SetCompletionCallback(NewScriptingObject(&Callback::s_ManagedClass));
    dropped.Reset();
    EXPECT_EQ(Callback::s_Calls.size(), 2u);
    pending.Reset();
    refused.Reset();
    device.DeleteBuffer(buffer);
}

TEST(AsyncReadbackRequest, TheManagerCallsARefusedRequestsCallbackAtOnce)
{
    using ReadbackCallbackTests::Callback;
    Callback::s_Calls.clear();
    Callback::s_Throws = false;
    AsyncGPUReadbackManager* manager = AsyncGPUReadbackManager::Instance();
    ASSERT_NE(manager, nullptr);
    GraphicsCapsScope caps;
    ReadbackGfxDevice device;
    GfxDeviceScope scope(device);
    // No source: refused, so the value names no request and no update would ever call back.
    const AsyncGPUReadbackRequest refused = manager->RequestBuffer(nullptr, 8, 0);
    ASSERT_FALSE(manager->IsCurrent(refused));
    manager->SetCompletionCallback(refused, NewScriptingObject(&Callback::s_ManagedClass));
    ASSERT_EQ(Callback::s_Calls.size(), 1u);
    EXPECT_EQ(Callback::s_Calls[0].node, nullptr);
    manager->ReleaseAll();
}
