/*
 * Checks how a callback array behaves when callbacks are added or removed while it is being
 * invoked, how user data separates entries, and what happens at capacity. The callbacks append a
 * line to a shared log, so one comparison proves both which ran and in what order; the fixture
 * empties the log and the shared array before each test. A last test runs module initialization in
 * a child process and reports through its exit code.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
    std::vector<std::string> s_CallbackCalls;
    CallbackArray<int> s_Array;

    void First(int value) { s_CallbackCalls.push_back("first " + std::to_string(value)); }
    void Second(int value) { s_CallbackCalls.push_back("second " + std::to_string(value)); }
    void Third(int value) { s_CallbackCalls.push_back("third " + std::to_string(value)); }
    void RemovesItself(int value)
    {
        s_CallbackCalls.push_back("self " + std::to_string(value));
        s_Array.Unregister(&RemovesItself);
    }
    void AddsThird(int value)
    {
        s_CallbackCalls.push_back("adder " + std::to_string(value));
        // Leaves before adding, so the array goes from AddsThird, First to First, Third during the
        // pass. First moves down to index 0 and must still run.
        s_Array.Unregister(&AddsThird);
        s_Array.Register(&Third);
    }
    void WithUserData(const void* userData, int value)
    {
        // Reads the user data as text, so entries must be registered with a null-terminated
        // string.
        s_CallbackCalls.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(value));
    }

    class CallbackArrayTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_CallbackCalls.clear();
            s_Array.Clear();
        }
    };
}

TEST_F(CallbackArrayTest, CallbackThatUnregistersItselfLeavesNoHoleAndTheRestStillRun)
{
    s_Array.Register(&First);
    s_Array.Register(&RemovesItself);
    s_Array.Register(&Second);
    s_Array.Invoke(1);
    // Counted between the passes, to show that the entry is gone once the first one ends.
    EXPECT_EQ(s_Array.GetCount(), 2u);
    s_Array.Invoke(2);
    EXPECT_EQ(s_CallbackCalls, (std::vector<std::string>{ "first 1", "self 1", "second 1", "first 2", "second 2" }));
}

TEST_F(CallbackArrayTest, CallbackRegisteredDuringInvocationRunsInTheSamePass)
{
    s_Array.Register(&AddsThird);
    s_Array.Register(&First);
    s_Array.Invoke(5);
    EXPECT_EQ(s_CallbackCalls, (std::vector<std::string>{ "adder 5", "first 5", "third 5" }));
    EXPECT_EQ(s_Array.GetCount(), 2u);
    // The array stores functions under one generic type, hence the cast; index 0 shows that the
    // remaining entries moved down in order.
    EXPECT_EQ(s_Array.GetEntry(0).function, reinterpret_cast<CallbackArrayBase::GenericFunction>(&First));
}

TEST_F(CallbackArrayTest, UserDataTellsEntriesOfOneFunctionApart)
{
    static const char a[] = "a";
    static const char b[] = "b";
    s_Array.Register(&WithUserData, a);
    s_Array.Register(&WithUserData, b);
    EXPECT_TRUE(s_Array.IsRegistered(&WithUserData, b));
    s_Array.Unregister(&WithUserData, a);
    // Second was never registered: removing it must change nothing.
    s_Array.Unregister(&Second);
    s_Array.Invoke(3);
    EXPECT_EQ(s_CallbackCalls, (std::vector<std::string>{ "b 3" }));
}

TEST_F(CallbackArrayTest, RegistrationBeyondTheCapacityIsRefusedWithAnError)
{
    LogCapture console;
    // Repeats of one function fill the array, since registration does not merge duplicates.
    for (uint32_t i = 0; i < CallbackArrayBase::kMaxCallback; ++i)
        s_Array.Register(&First);
    EXPECT_TRUE(console.Lines().empty());
    s_Array.Register(&Second);
    EXPECT_EQ(s_Array.GetCount(), CallbackArrayBase::kMaxCallback);
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0].text, "Callback registration failed. Increase kMaxCallback.\n \n(Filename:  Line: 191)\n\n");
}

namespace
{
    int s_AfterInitializeCalls = 0;
    void CountAfterInitialize(ModuleRegistry&) { ++s_AfterInitializeCalls; }
}

TEST(ModuleRegistry, InitializeModulesRunsItsSequenceOnce)
{
    // The registry initializes once a process: a process of its own, where it has not yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail inside the child do not reach this process, so the child turns them
    // into exit code 1, which fails the test here.
    EXPECT_EXIT(
        {
            ModuleRegistry& registry = GetModuleRegistry();
            EXPECT_FALSE(registry.IsInitialized());
            registry.afterInitializeCallbacks.Register(&CountAfterInitialize);
            registry.InitializeModules();
            const size_t modules = registry.moduleTypeLists.size();
            EXPECT_EQ(modules, 17u) << "the job module and the 16 statically linked modules that register";
            EXPECT_EQ(registry.createCallbacks.GetCount(), 17u);
            registry.InitializeModules();
            EXPECT_EQ(registry.moduleTypeLists.size(), modules);
            EXPECT_EQ(s_AfterInitializeCalls, 1);
            EXPECT_TRUE(registry.IsInitialized());
            exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
