#include "Runtime/BaseClasses/ProfilerManager.h"
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Scripting/PluginInterfaces.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
    PluginGraphicsInterface& Graphics()
    {
        return *static_cast<PluginGraphicsInterface*>(GetPluginInterfaceRegistry()->GetInterface(kPluginGraphicsInterfaceGUID));
    }
    PluginProfilerCallbacksInterface& ProfilerCallbacks()
    {
        return *static_cast<PluginProfilerCallbacksInterface*>(
            GetPluginInterfaceRegistry()->GetInterface(kPluginProfilerCallbacksInterfaceGUID));
    }
}

TEST(PluginInterfaces, RegistryKeepsTheFirstInterfaceOfAnIdentifier)
{
    PluginInterfaceRegistry& registry = *GetPluginInterfaceRegistry();
    void* graphics = registry.GetInterface(kPluginGraphicsInterfaceGUID);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(registry.GetInterfaceSplit(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull), graphics);
    EXPECT_NE(registry.GetInterfaceSplit(0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull), nullptr);

    int replacement = 0;
    registry.RegisterInterface(kPluginGraphicsInterfaceGUID, &replacement);
    EXPECT_EQ(registry.GetInterface(kPluginGraphicsInterfaceGUID), graphics);

    // Ordered by the high half first: an identifier between the two is its own entry.
    int between = 0;
    registry.RegisterInterfaceSplit(0x600000000000000Full, 0, &between);
    EXPECT_EQ(registry.GetInterfaceSplit(0x600000000000000Full, 0), &between);
    EXPECT_EQ(registry.GetInterfaceSplit(0x600000000000000Full, 1), nullptr);
    EXPECT_EQ(registry.GetInterface(kPluginGraphicsInterfaceGUID), graphics);
}

namespace
{
    std::vector<int> s_DeviceEvents;
    void RecordDeviceEvent(int32_t eventType) { s_DeviceEvents.push_back(eventType); }
}

TEST(PluginInterfaces, GraphicsInterfaceReservesEventIdsAndForwardsDeviceEvents)
{
    EXPECT_EQ(Graphics().ReserveEventIDRange(3), 12) << "the counter starts at 9";
    EXPECT_EQ(Graphics().ReserveEventIDRange(1), 13);

    EXPECT_EQ(Graphics().GetRenderer(), 4) << "no device has been created";
    s_DeviceEvents.clear();
    Graphics().RegisterDeviceEventCallback(&RecordDeviceEvent);
    NotifyGfxDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(Graphics().GetRenderer(), 4) << "only a creation is remembered";
    Graphics().UnregisterDeviceEventCallback(&RecordDeviceEvent);
    NotifyGfxDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_DeviceEvents, std::vector<int>{kGfxDeviceEventShutdown});
}

namespace
{
    ProfilerMarker s_FirstMarker(kProfilerCategoryInternal, "PluginInterfacesTests.First");
    ProfilerMarker s_SecondMarker(kProfilerCategoryInternal, "PluginInterfacesTests.Second");

    int s_CategoryCalls = 0;
    std::vector<std::string> s_CategoryNames;
    void CountCategory(const PluginProfilerCategoryDesc* category, void*)
    {
        ++s_CategoryCalls;
        if (s_CategoryNames.size() <= category->id)
            s_CategoryNames.resize(category->id + 1);
        s_CategoryNames[category->id] = category->name != nullptr ? category->name : "";
    }
    void MarkerEvent(const ProfilerMarker*, int32_t, void*) {}
    void FrameCallback(void*) {}

    // The profiler lives as long as the program: the callbacks' state keeps listening to its frames.
    // It is never destroyed, since its arrays could only be given back after the runtime's cleanup
    // has already shut the memory manager down.
    ProfilerManager& TestProfiler()
    {
        static ProfilerManager* const s_Profiler = new ProfilerManager();
        return *s_Profiler;
    }

    class ProfilerCallbacksTest : public ::testing::Test
    {
    protected:
        void SetUp() override { InstallProfilerManager(&TestProfiler()); }
        void TearDown() override { InstallProfilerManager(nullptr); }
    };
}

TEST(PluginInterfaces, ProfilerCallbacksFailWithoutAProfiler)
{
    ASSERT_EQ(GetProfilerManager(), nullptr);
    PluginProfilerCallbacksInterface& callbacks = ProfilerCallbacks();
    int user = 0;
    EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &user), -1);
    EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &user), -1);
    EXPECT_EQ(callbacks.RegisterMarkerEventCallback(&s_FirstMarker, &MarkerEvent, &user), -1);
    EXPECT_EQ(callbacks.UnregisterMarkerEventCallback(nullptr, &MarkerEvent, &user), -1);
    EXPECT_EQ(callbacks.RegisterFrameCallback(&FrameCallback, &user), -1);
    EXPECT_EQ(callbacks.UnregisterFrameCallback(&FrameCallback, &user), -1);
    EXPECT_EQ(callbacks.RegisterThreadCallback(&FrameCallback, &user), -1);
}

TEST_F(ProfilerCallbacksTest, AtMostFourCategoryCallbacks)
{
    PluginProfilerCallbacksInterface& callbacks = ProfilerCallbacks();
    int users[5] = {};
    s_CategoryCalls = 0;
    s_CategoryNames.clear();
    ASSERT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[0]), 0);
    EXPECT_EQ(s_CategoryCalls, kProfilerCategoryCount) << "called at once for every existing category";
    ASSERT_EQ(s_CategoryNames.size(), size_t(kProfilerCategoryCount));
    EXPECT_EQ(s_CategoryNames[kProfilerCategoryInternal], GetProfilerCategoryName(kProfilerCategoryInternal));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[i]), 0) << i;
    EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[4]), -1);
    EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &users[4]), 0) << "no match still succeeds";
    EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &users[2]), 0);
    EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[4]), 0);
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &users[i]), 0);
}

TEST_F(ProfilerCallbacksTest, MarkerEventCallbacksChainPerMarkerAndAreFreedFramesLater)
{
    PluginProfilerCallbacksInterface& callbacks = ProfilerCallbacks();
    int first = 0;
    int second = 0;
    ASSERT_EQ(GetPendingPluginMarkerEventFrees(), 0u);
    ASSERT_EQ(callbacks.RegisterMarkerEventCallback(&s_FirstMarker, &MarkerEvent, &first), 0);
    ASSERT_EQ(callbacks.RegisterMarkerEventCallback(&s_FirstMarker, &MarkerEvent, &second), 0);
    ASSERT_EQ(callbacks.RegisterMarkerEventCallback(&s_SecondMarker, &MarkerEvent, &first), 0);
    const PluginMarkerEventEntry* chain = GetPluginMarkerEventChain(&s_FirstMarker);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->userData, &second) << "the newest first";
    ASSERT_NE(chain->next, nullptr);
    EXPECT_EQ(chain->next->userData, &first);

    // A null marker removes the pair from every marker; a pair that is not there fails.
    EXPECT_EQ(callbacks.UnregisterMarkerEventCallback(nullptr, &MarkerEvent, &first), 0);
    EXPECT_EQ(GetPluginMarkerEventChain(&s_SecondMarker), nullptr);
    chain = GetPluginMarkerEventChain(&s_FirstMarker);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->userData, &second);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(callbacks.UnregisterMarkerEventCallback(&s_SecondMarker, &MarkerEvent, &second), -1);
    EXPECT_EQ(callbacks.UnregisterMarkerEventCallback(&s_FirstMarker, &MarkerEvent, &second), 0);
    EXPECT_EQ(GetPluginMarkerEventChain(&s_FirstMarker), nullptr);

    // Removed entries outlive the frame they were removed in.
    EXPECT_EQ(GetPendingPluginMarkerEventFrees(), 3u);
    TestProfiler().InvokeFrameCallbacks();
    EXPECT_EQ(GetPendingPluginMarkerEventFrees(), 3u);
    TestProfiler().InvokeFrameCallbacks();
    EXPECT_EQ(GetPendingPluginMarkerEventFrees(), 0u);
}

TEST(ShaderCompilerExtensions, EmptyListAnswers)
{
    uint32_t a = 5, b = 7;
    FilterShaderCompilerExtensions(a, b);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 7u);
    const bool expected[] = {true, false, false, false};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(QueryShaderCompilerExtensions(1, kind), expected[kind]) << kind;
    EXPECT_FALSE(IsShaderCompilerExtensionProgramTypeSupported(33));
    const uint64_t keywords[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    EXPECT_FALSE(ShaderKeywordSetUsesReservedKeywords(keywords));
}
