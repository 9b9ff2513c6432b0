/*
 * Tests the XR frame callback lists, the registry of XR subsystem descriptors, the teardown of the
 * subsystem manager and the default providers. Callbacks, the counting device and the recording
 * objects append to one shared log, so a single comparison checks both what ran and in which
 * order. The fixtures swap global state such as the player loop table and the build settings for
 * the length of a test and put it back in TearDown. Tests that compare the log need it cleared
 * first, in SetUp or by hand.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/XR/XRDefaultProviders.h"
#include "Runtime/XR/XRFrameCallbacks.h"
#include "Runtime/XR/XRSubsystemManager.h"

namespace
{
std::vector<std::string> s_Log;
void List0() { s_Log.push_back("0"); }
void List1() { s_Log.push_back("1"); }
void List2() { s_Log.push_back("2"); }
void List3() { s_Log.push_back("3"); }
void List4() { s_Log.push_back("4"); }
void List5() { s_Log.push_back("5"); }
void List6() { s_Log.push_back("6"); }
void List7(bool paused) { s_Log.push_back(paused ? "7:paused" : "7:running"); }
// Logs its argument as well, so the expected "8:0" also checks the value passed to the list.
void List8(int argument) { s_Log.push_back("8:" + std::to_string(argument)); }

// Counts the hand-overs of the device between threads.
class OwnershipCountingDevice : public NullGfxDevice
{
public:
    void AcquireThreadOwnership() override { s_Log.push_back("acquire"); }
    void ReleaseThreadOwnership() override { s_Log.push_back("release"); }
};

// The engine's steps and the XR ones in a table of their own for the test; the table, the
// threading mode and the device are back afterwards.
class XRFrameCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memcpy(&m_SavedTable, &GetPlayerLoopSystemTable(), sizeof(PlayerLoopSystemTable));
        // Zeroing the table leaves only the steps that the two calls below fill in, so no other
        // registration can run in the test.
        memset(&GetPlayerLoopSystemTable(), 0, sizeof(PlayerLoopSystemTable));
        RegisterNativePlayerLoopCallbacks();
        XRFrameCallbacks::InstallIntoPlayerLoop();
        m_SavedMode = GetGfxThreadingMode();
        s_Log.clear();
    }
    void TearDown() override
    {
        // Each test registers its own subset, so all nine functions are taken out here; the lists
        // are shared and a leftover would run in the next test.
        XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
        callbacks.earlyUpdate.Unregister(&List0);
        callbacks.lateEarlyUpdate.Unregister(&List1);
        callbacks.update.Unregister(&List2);
        callbacks.fixedUpdate.Unregister(&List3);
        callbacks.beforeRender.Unregister(&List4);
        callbacks.frameComplete.Unregister(&List5);
        callbacks.postPresent.Unregister(&List6);
        callbacks.applicationPause.Unregister(&List7);
        callbacks.beforeRenderOnDeviceThread.Unregister(&List8);
        // The device a test installs is a local of its body, so the global pointer must not keep
        // it.
        SetGfxDevice(nullptr);
        SetGfxThreadingMode(m_SavedMode);
        SetPlayerLoopRenderingEnabled(true);
        memcpy(&GetPlayerLoopSystemTable(), &m_SavedTable, sizeof(PlayerLoopSystemTable));
    }
    static void RunStep(PlayerLoopStep step) { GetPlayerLoopSystemTable().updateSlots[step](); }

    PlayerLoopSystemTable m_SavedTable;
    GfxThreadingMode m_SavedMode = kGfxThreadingModeDirect;
};
}

TEST_F(XRFrameCallbacksTest, EachListRunsFromItsStepHookOrNotification)
{
    XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
    callbacks.earlyUpdate.Register(&List0);
    callbacks.lateEarlyUpdate.Register(&List1);
    callbacks.update.Register(&List2);
    callbacks.fixedUpdate.Register(&List3);
    callbacks.beforeRender.Register(&List4);
    callbacks.frameComplete.Register(&List5);
    callbacks.postPresent.Register(&List6);
    callbacks.applicationPause.Register(&List7);
    callbacks.beforeRenderOnDeviceThread.Register(&List8);

    // These three steps give the four entries "0" to "3", so one of them runs two lists.
    RunStep(kPlayerLoopInitializationXREarlyUpdate);
    RunStep(kPlayerLoopEarlyUpdateXRUpdate);
    RunStep(kPlayerLoopFixedUpdateXRFixedUpdate);
    // The first hook gives two entries, "8:0" before "4"; the next two give "5" and "6".
    InvokePlayerLoopFrameHook(7);
    InvokePlayerLoopFrameHook(8);
    InvokePlayerLoopFrameHook(9);
    GetGlobalCallbacks().pauseChanged.Invoke(true);
    GetGlobalCallbacks().pauseChanged.Invoke(false);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"0", "1", "2", "3", "8:0", "4", "5", "6", "7:paused", "7:running"}));
}

// Each case runs the same hook with another mixture of mode and list 8. Ownership is expected
// around list 8 alone: in threaded mode it is released before "4" is logged, and with list 8 empty
// it isn't taken at all.
TEST_F(XRFrameCallbacksTest, TheDeviceIsTakenOverOnlyInThreadedModeAndOnlyWhenListEightHasEntries)
{
    OwnershipCountingDevice device;
    SetGfxDevice(&device);
    struct Case
    {
        const char* name;
        GfxThreadingMode mode;
        bool listEight;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"threaded, list 8 empty", kGfxThreadingModeThreaded, false, {"4"}},
        {"threaded, list 8 filled", kGfxThreadingModeThreaded, true, {"acquire", "8:0", "release", "4"}},
        {"not threaded", kGfxThreadingModeNonThreaded, true, {"8:0", "4"}},
    };
    XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
    callbacks.beforeRender.Register(&List4);
    for (const Case& c : cases)
    {
        SetGfxThreadingMode(c.mode);
        // Registrations carry over from case to case; the second case leaves List8 registered, so
        // the third must not add it again.
        if (c.listEight && !callbacks.beforeRenderOnDeviceThread.IsRegistered(&List8))
            callbacks.beforeRenderOnDeviceThread.Register(&List8);
        else if (!c.listEight)
            callbacks.beforeRenderOnDeviceThread.Unregister(&List8);
        s_Log.clear();
        InvokePlayerLoopFrameHook(7);
        EXPECT_EQ(s_Log, c.expected) << c.name;
    }
}

// Hook 7 still runs lists 8 and 4 with rendering off, while the two steps for frame completion and
// presentation add nothing.
TEST_F(XRFrameCallbacksTest, WithoutPlayerLoopRenderingListsFiveAndSixStayQuiet)
{
    XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
    callbacks.beforeRender.Register(&List4);
    callbacks.frameComplete.Register(&List5);
    callbacks.postPresent.Register(&List6);
    callbacks.beforeRenderOnDeviceThread.Register(&List8);
    SetPlayerLoopRenderingEnabled(false);
    InvokePlayerLoopFrameHook(7);
    RunStep(kPlayerLoopPostLateUpdatePlayerSendFrameComplete);
    RunStep(kPlayerLoopPostLateUpdatePlayerSendFramePostPresent);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"8:0", "4"}));
}

namespace
{
// Fills the record with the marker before writing the id and its terminator over the front. The
// marker thus reaches the last byte, where a test can see whether the whole record was copied. The
// id must be shorter than the record.
XRSubsystemDescriptor MakeDescriptor(const char* id, char marker)
{
    XRSubsystemDescriptor descriptor;
    memset(descriptor.bytes, marker, sizeof(descriptor.bytes));
    memcpy(descriptor.bytes, id, strlen(id) + 1);
    return descriptor;
}

// Build settings with the given enabled VR devices in the manager table for the test; the
// descriptor registry starts empty and is emptied again.
class XRDescriptorTest : public ::testing::Test
{
protected:
    explicit XRDescriptorTest() = default;
    // Remembers the manager in the slot before replacing it. TearDown must run before a second
    // call, or the first test settings would be saved as the previous manager and the real one
    // lost.
    void Enable(std::initializer_list<const char*> devices)
    {
        m_Previous = GetManagerFromTable(kBuildSettingsSlot);
        m_Settings = CreateObject<BuildSettings>();
        for (const char* device : devices)
            m_Settings->enabledVRDevices.push_back(core::string(device));
        SetManagerInTable(kBuildSettingsSlot, m_Settings);
    }
    void SetUp() override { GetXRSubsystemDescriptorRegistry().clear(); }
    void TearDown() override
    {
        GetXRSubsystemDescriptorRegistry().clear();
        // Null when a test ended before it called Enable, as a failed ASSERT can cause; the slot
        // was not touched then.
        if (m_Settings != nullptr)
        {
            SetManagerInTable(kBuildSettingsSlot, m_Previous);
            DeleteObject(m_Settings);
        }
    }
    GameManager* m_Previous = nullptr;
    BuildSettings* m_Settings = nullptr;
};
}

TEST_F(XRDescriptorTest, OnlyEnabledDevicesAreKeptAndALaterCaseVariantReplacesTheEarlierOne)
{
    Enable({});
    XRSubsystemDescriptor first = MakeDescriptor("Acme", 'a');
    RegisterXRSubsystemDescriptor(&first);
    EXPECT_TRUE(GetXRSubsystemDescriptorRegistry().empty()) << "no enabled device keeps nothing";
    // Called by hand so that the next Enable saves the original manager again; gtest runs it once
    // more at the end.
    TearDown();

    Enable({"ACME", "other"});
    XRSubsystemDescriptor other = MakeDescriptor("Other", 'o');
    XRSubsystemDescriptor unknown = MakeDescriptor("Unknown", 'u');
    XRSubsystemDescriptor variant = MakeDescriptor("aCmE", 'v');
    RegisterXRSubsystemDescriptor(&first);
    RegisterXRSubsystemDescriptor(&other);
    RegisterXRSubsystemDescriptor(&unknown);
    RegisterXRSubsystemDescriptor(&variant);
    XRSubsystemDescriptorRegistry& registry = GetXRSubsystemDescriptorRegistry();
    // "Acme" is expected to be dropped and "aCmE" appended, which leaves "Other" at index 0. The
    // assert stops the test before the indexing below if an entry is absent.
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_STREQ(registry[0].bytes, "Other");
    EXPECT_STREQ(registry[1].bytes, "aCmE");
    EXPECT_EQ(registry[1].bytes[831], 'v') << "all 832 bytes are copied";
    EXPECT_EQ(FindXRSubsystemDescriptor("acme"), &registry[1]);
    EXPECT_EQ(FindXRSubsystemDescriptor("missing"), registry.end());

    // An id that runs to the end of the record without a NUL is refused.
    XRSubsystemDescriptor unterminated;
    memset(unterminated.bytes, 'A', sizeof(unterminated.bytes));
    // Enables a device name of the same 832 letters, so a refusal can't come from the device being
    // disabled.
    std::string longId(sizeof(unterminated.bytes), 'A');
    m_Settings->enabledVRDevices.push_back(core::string(longId.c_str()));
    RegisterXRSubsystemDescriptor(&unterminated);
    EXPECT_EQ(registry.size(), 2u);
}

TEST_F(XRDescriptorTest, ThePluginTableIsRegisteredUnderItsIdentifierAndAnswersNullWithoutAVRDevice)
{
    PluginInterfaceRegistry* plugins = GetPluginInterfaceRegistry();
    ASSERT_NE(plugins, nullptr);
    const XRDescriptorPluginInterface* table = static_cast<const XRDescriptorPluginInterface*>(
        plugins->GetInterfaceSplit(0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull));
    ASSERT_NE(table, nullptr);
    // Asked before Enable, so no test settings name a VR device yet.
    EXPECT_EQ(table->GetVRDeviceQuery(), nullptr);
    Enable({"acme"});
    XRSubsystemDescriptor descriptor = MakeDescriptor("acme", 0);
    table->RegisterXRSubsystemDescriptor(&descriptor);
    EXPECT_EQ(GetXRSubsystemDescriptorRegistry().size(), 1u);
}

namespace
{
class RecordingInstance : public XRSubsystemInstance
{
public:
    void Stop() override { s_Log.push_back("stop"); }
    ~RecordingInstance() override { s_Log.push_back("instance gone"); }
};
class RecordingObject : public XROwnedObject
{
public:
    explicit RecordingObject(const char* name) : m_Name(name) {}
    ~RecordingObject() override { s_Log.push_back(m_Name); }
private:
    // Keeps the pointer alone, so the name must outlive the object; the tests pass literals.
    const char* m_Name;
};
}

// The expected log fixes the order: the instance is stopped before it is destroyed, then the owned
// entry goes, then the provider. The descriptor record logs nothing.
TEST(XRSubsystemManager, TeardownWithoutAScriptingRuntimeStillEmptiesEveryList)
{
    XRSubsystemManager manager;
    // A stack variable: deleting it would be an error, so Teardown may only forget the pointer.
    int unowned = 0;
    manager.instances.push_back(ZELKO_NEW(RecordingInstance, kMemVR)());
    manager.descriptors.push_back(ZELKO_NEW(XRSubsystemDescriptorRecord, kMemVR)());
    manager.ownedEntries.push_back(ZELKO_NEW(RecordingObject, kMemVR)("entry"));
    manager.unownedEntries.push_back(&unowned);
    manager.providers.push_back(ZELKO_NEW(RecordingObject, kMemVR)("provider"));
    s_Log.clear();
    manager.Teardown();
    EXPECT_EQ(s_Log, (std::vector<std::string>{"stop", "instance gone", "entry", "provider"}));
    // Capacities can't be negative, so a sum of zero proves each list gave its storage back.
    EXPECT_EQ(manager.instances.capacity() + manager.descriptors.capacity() + manager.ownedEntries.capacity() +
                  manager.unownedEntries.capacity() + manager.providers.capacity(),
              0u);
}

TEST(XRDefaultProviders, AnswerEveryQuestionWithAnEmptyResult)
{
    EXPECT_FALSE(GetDefaultXRCameraProvider().GetFrame());
    EXPECT_FALSE(GetDefaultXRCameraProvider().GetProjection());
    EXPECT_EQ(GetDefaultXRExampleProvider().GetName(), "");
    EXPECT_EQ(GetDefaultXRInputProvider().GetDeviceCount(), 0);
    EXPECT_EQ(GetDefaultXRInputProvider().GetDeviceState(), 0);
}
