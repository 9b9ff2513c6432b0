/*
 * Checks the registry that hands plugins their interfaces by identifier, the graphics and profiler
 * interfaces taken from it, and the hooks for shader compiler extensions. Each test fetches an
 * interface through the registry, calls it as a plugin would, and reads the effect back through
 * engine-side functions. The registry, the event id counter and the profiler outlive a single
 * test. Tests therefore compare with a value read first, clear the recorders they share, or take
 * their callbacks out again before they end.
 */
#include "Runtime/BaseClasses/ProfilerManager.h"
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Scripting/ZelkoShaderCompilerExtPluginConfigure.h"
#include "Runtime/Shaders/Tests/Support/FreshKeywordRegistry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
    // The lookup result is dereferenced directly, so the interface must be registered before a
    // test calls this. The registry stores plain void pointers, so the cast is right only if this
    // identifier was registered with an object of this type.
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
    // The same identifier given as two 64-bit halves, the high one first, must lead to the same
    // entry as the packed form.
    EXPECT_EQ(registry.GetInterfaceSplit(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull), graphics);
    EXPECT_NE(registry.GetInterfaceSplit(0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull), nullptr);

    // Only the address of this variable matters: it differs from the graphics interface, so the
    // check below can tell which of the two the registry kept.
    int replacement = 0;
    registry.RegisterInterface(kPluginGraphicsInterfaceGUID, &replacement);
    EXPECT_EQ(registry.GetInterface(kPluginGraphicsInterfaceGUID), graphics);

    // Ordered by the high half first: an identifier between the two is its own entry.
    int between = 0;
    // The high half 0x6000... lies between 0x572F... and 0x7CBA..., the high halves of the two
    // identifiers looked up above.
    registry.RegisterInterfaceSplit(0x600000000000000Full, 0, &between);
    EXPECT_EQ(registry.GetInterfaceSplit(0x600000000000000Full, 0), &between);
    // The low half differs by one, so this is another identifier: both halves must match, and a
    // near neighbour is not returned in its place.
    EXPECT_EQ(registry.GetInterfaceSplit(0x600000000000000Full, 1), nullptr);
    EXPECT_EQ(registry.GetInterface(kPluginGraphicsInterfaceGUID), graphics);
}

namespace
{
    // The device callback has no user pointer, so the recorder has to write to a variable at file
    // level. Tests clear it before they listen.
    std::vector<int> s_DeviceEvents;
    void RecordDeviceEvent(int32_t eventType) { s_DeviceEvents.push_back(eventType); }
}

TEST(PluginInterfaces, GraphicsInterfaceReservesEventIdsAndForwardsDeviceEvents)
{
    // The counter lives as long as the process: each range follows the one reserved before it.
    const int32_t before = Graphics().ReserveEventIDRange(0);
    EXPECT_GE(before, 9) << "the counter starts at 9";
    // The result already includes the count asked for. From a counter at 9, asking for 0 gives 9,
    // then 3 gives 12, then 1 gives 13. Asking for zero thus reads the counter without moving it.
    EXPECT_EQ(Graphics().ReserveEventIDRange(3), before + 3);
    EXPECT_EQ(Graphics().ReserveEventIDRange(1), before + 4);

    EXPECT_EQ(Graphics().GetRenderer(), 4) << "no device has been created";
    s_DeviceEvents.clear();
    Graphics().RegisterDeviceEventCallback(&RecordDeviceEvent);
    // The callback hears this shutdown, but the 16 passed along does not replace the 4 that
    // GetRenderer answers.
    NotifyGfxDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(Graphics().GetRenderer(), 4) << "only a creation is remembered";
    Graphics().UnregisterDeviceEventCallback(&RecordDeviceEvent);
    // Sent again after the callback was removed: the list must still hold one event, not two.
    NotifyGfxDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_DeviceEvents, std::vector<int>{kGfxDeviceEventShutdown});
}

namespace
{
    ProfilerMarker s_FirstMarker(kProfilerCategoryInternal, "PluginInterfacesTests.First");
    ProfilerMarker s_SecondMarker(kProfilerCategoryInternal, "PluginInterfacesTests.Second");

    int s_CategoryCalls = 0;
    std::vector<std::string> s_CategoryNames;
    // Files each name under its category id, so categories may arrive in any order and a skipped
    // id shows as an empty string. A null name is stored as empty too, since a std::string cannot
    // be built from null. Both recorders keep growing across registrations, so a test resets them
    // first.
    void CountCategory(const PluginProfilerCategoryDesc* category, void*)
    {
        ++s_CategoryCalls;
        // An id needs a size of at least id + 1: id 3 with three entries grows the list to four.
        if (s_CategoryNames.size() <= category->id)
            s_CategoryNames.resize(category->id + 1);
        s_CategoryNames[category->id] = category->name != nullptr ? category->name : "";
    }
    // These two do nothing when called: the tests look at results and chain entries, where the
    // function's address and the user pointer identify a registration.
    void MarkerEvent(const ProfilerMarker*, int32_t, void*) {}
    void FrameCallback(void*) {}

    // The profiler lives as long as the program: the callbacks' state keeps listening to its frames.
    // It is never destroyed, since static destruction may come after the memory manager has shut
    // down, which then keeps the blocks it is handed.
    ProfilerManager& TestProfiler()
    {
        static ProfilerManager* s_Profiler = new ProfilerManager();
        return *s_Profiler;
    }

    // Installs the one shared profiler for the length of a test and takes it away afterwards, so
    // that a test expecting no profiler passes in any order. Callbacks are not removed by this, so
    // each test has to unregister its own.
    class ProfilerCallbacksTest : public ::testing::Test
    {
    protected:
        void SetUp() override { InstallProfilerManager(&TestProfiler()); }
        void TearDown() override { InstallProfilerManager(nullptr); }
    };
}

TEST(PluginInterfaces, ProfilerCallbacksFailWithoutAProfiler)
{
    // With a profiler installed the calls below would no longer have to fail, so the test stops
    // here in that case.
    ASSERT_EQ(GetProfilerManager(), nullptr);
    PluginProfilerCallbacksInterface& callbacks = ProfilerCallbacks();
    int user = 0;
    EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &user), -1);
    // Without a profiler even this removal fails, although with one it succeeds for a pair that
    // was never registered.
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
    // Five addresses give five distinct pairs of function and user pointer, one more than the
    // limit. The values are never read.
    int users[5] = {};
    s_CategoryCalls = 0;
    s_CategoryNames.clear();
    ASSERT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[0]), 0);
    EXPECT_EQ(s_CategoryCalls, kProfilerCategoryCount) << "called at once for every existing category";
    // The list grows to the highest id plus one, so this size shows that the highest id is
    // kProfilerCategoryCount - 1.
    ASSERT_EQ(s_CategoryNames.size(), size_t(kProfilerCategoryCount));
    EXPECT_EQ(s_CategoryNames[kProfilerCategoryInternal], GetProfilerCategoryName(kProfilerCategoryInternal));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[i]), 0) << i;
    EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[4]), -1);
    EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &users[4]), 0) << "no match still succeeds";
    // Removing a pair from the middle frees its place, so the fifth pair, refused before, is now
    // accepted.
    EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &users[2]), 0);
    EXPECT_EQ(callbacks.RegisterCreateCategoryCallback(&CountCategory, &users[4]), 0);
    // The limit is shared by the process, so the four pairs still registered are taken out for
    // later tests.
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(callbacks.UnregisterCreateCategoryCallback(&CountCategory, &users[i]), 0);
}

TEST_F(ProfilerCallbacksTest, MarkerEventCallbacksChainPerMarkerAndAreFreedFramesLater)
{
    PluginProfilerCallbacksInterface& callbacks = ProfilerCallbacks();
    int first = 0;
    int second = 0;
    // The count of three further down holds only if no earlier removal is still waiting.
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
    // The head is fetched again, since the removal may have changed the chain.
    chain = GetPluginMarkerEventChain(&s_FirstMarker);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->userData, &second);
    EXPECT_EQ(chain->next, nullptr);
    // This pair was registered for the first marker only. Unlike the category callbacks, a removal
    // without a match answers -1.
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
    // Both arguments are passed by reference and may be narrowed; with no extension present they
    // must come back as they went in.
    uint32_t a = 5, b = 7;
    FilterShaderCompilerExtensions(a, b);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 7u);
    // Indexed by the kind of query: with no extension present, kind 0 alone answers true.
    const bool expected[] = {true, false, false, false};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(QueryShaderCompilerExtensions(1, kind), expected[kind]) << kind;
    EXPECT_FALSE(IsShaderCompilerExtensionProgramTypeSupported(33));
    // All 256 bits are set, so any reserved keyword would be hit. The answer is false only while
    // the reserved mask is empty, which is why ConfigurationScope clears it on the way out.
    const uint64_t keywords[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    EXPECT_FALSE(ShaderKeywordSetUsesReservedKeywords(keywords));
}

namespace
{
// The configuration object emptied around a test; the registry fresh, with only its built-in names.
struct ConfigurationScope
{
    // A member is built before the constructor body and destroyed after the destructor body, so
    // both clears run while the fresh registry is in place.
    FreshKeywordRegistry registry;
    ConfigurationScope() { GetShaderCompilerExtPluginConfigure().Clear(); }
    ~ConfigurationScope() { GetShaderCompilerExtPluginConfigure().Clear(); }
};
}

TEST(PluginInterfaces, TheCompilerExtensionConfigurationReservesKeywordsAndMasks)
{
    ConfigurationScope scope;
    // Two views of one object: writes go through the interface a plugin sees, reads through the
    // concrete class.
    IZelkoShaderCompilerExtPluginConfigure& plugin = GetShaderCompilerExtPluginConfigure();
    const ZelkoShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    // Names past the first word of the mask, so each word is reached.
    std::vector<std::string> names;
    for (int i = 0; i < 80; ++i)
        names.push_back("PLUGIN_KEYWORD_" + std::to_string(i));
    std::vector<int> indices;
    // Asking for an index registers the name. ReserveKeyword does not, so this loop has to come
    // first.
    for (const std::string& name : names)
        indices.push_back(GetShaderKeywordIndex(name.c_str()));
    const int low = indices[0], high = indices[79];
    ASSERT_GE(high, 64) << "the last name lies in a later word";

    plugin.ReserveKeyword(names[0].c_str());
    plugin.ReserveKeyword(names[79].c_str());
    uint64_t expected[4] = {0, 0, 0, 0};
    // Index 70, for instance, is bit 6 of word 1. The constant must be 64 bits wide, since shifts
    // go up to 63.
    expected[low / 64] |= 1ull << (low % 64);
    expected[high / 64] |= 1ull << (high % 64);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(configure.GetReservedKeywords()[i], expected[i]) << i;

    // An unknown keyword (the registry's -1) and no name reserve nothing, nor register the name.
    const int registered = GetShaderKeywordCount();
    plugin.ReserveKeyword("NOT_A_KEYWORD_ANYONE_KNOWS");
    plugin.ReserveKeyword(nullptr);
    EXPECT_EQ(GetShaderKeywordCount(), registered);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(configure.GetReservedKeywords()[i], expected[i]) << i;

    plugin.SetProgramMask(0x5);
    plugin.SetProgramMask(0x100);
    plugin.SetShaderMask(0x80000000u);
    EXPECT_EQ(configure.GetProgramMask(), 0x105u) << "the setters OR their masks";
    EXPECT_EQ(configure.GetShaderMask(), 0x80000000u);

    // A keyword set sharing one reserved bit uses reserved keywords; one beside them does not.
    uint64_t sharing[4] = {0, 0, 0, 0};
    sharing[high / 64] = 1ull << (high % 64);
    EXPECT_TRUE(ShaderKeywordSetUsesReservedKeywords(sharing));
    // This keyword is registered but was not reserved, so its bit must not count.
    const int other = indices[40];
    uint64_t beside[4] = {0, 0, 0, 0};
    beside[other / 64] = 1ull << (other % 64);
    EXPECT_FALSE(ShaderKeywordSetUsesReservedKeywords(beside));
}
