/*
 * Runs static methods through lists of indices and compares the order of the calls with an
 * expected string. The recording class adds a letter to one shared string at each call, and the
 * fixture empties that string before a test. An execution list holds an index into the method
 * list, a method entry holds an index into the class list, and a class entry holds an index into
 * the namespace list. The tests break this chain at different links and expect the remaining
 * methods to run.
 */
#include <gtest/gtest.h>
#include <string>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

namespace ZelkoTests
{
// Static methods marked to run on load, recording their calls.
struct InitOnLoad : ManagedObject
{
    static std::string s_Calls;
    static void Engine() { s_Calls += "E"; }
    static void Game() { s_Calls += "G"; }
    // The letter is recorded before the exception is raised, so the string shows that the method
    // was entered although it did not return normally.
    static void Throws()
    {
        s_Calls += "T";
        RaiseManagedExceptionByName("System", "InvalidOperationException", "init failed");
    }
    ZELKO_MANAGED_CLASS();
};
std::string InitOnLoad::s_Calls;
}

// The tests ask for methods by these names. "NoSuchMethod" is left out of the list, which is what
// makes it a missing entry.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoTests::InitOnLoad, "Assembly-CSharp.dll", "ZelkoTests", "InitOnLoad", ManagedObject)
    ZELKO_METHOD(Engine, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(Game, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(Throws, kManagedMethodPublic | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using ZelkoTests::InitOnLoad;
typedef RuntimeInitializeOnLoadManager Manager;

class RuntimeInitializeOnLoadTest : public ::testing::Test
{
protected:
    // The methods are found through the runtime's class metadata; starting it again does nothing.
    static void SetUpTestSuite() { ASSERT_TRUE(InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration")); }

    // The old occupant of the slot is read in the initializer list, before the body puts the
    // test's manager there.
    RuntimeInitializeOnLoadTest() : manager(CreateObject<Manager>()), previous(GetManagerFromTable(kRuntimeInitializeOnLoadManagerSlot))
    {
        InitOnLoad::s_Calls.clear();
        manager->m_AssemblyNames.push_back("Assembly-CSharp.dll");
        manager->m_NamespaceNames.push_back("ZelkoTests");
        // The recording class is registered under "ZelkoTests" and not under this name, so class
        // entry 1 has a valid namespace index but stands for a class that cannot be found.
        manager->m_NamespaceNames.push_back("Stripped");
        AddClass(0, "InitOnLoad");
        AddClass(1, "InitOnLoad");
        SetManagerInTable(kRuntimeInitializeOnLoadManagerSlot, manager);
    }
    ~RuntimeInitializeOnLoadTest() override
    {
        // The slot is given back before the manager is deleted, so it does not point at a deleted
        // object in between.
        SetManagerInTable(kRuntimeInitializeOnLoadManagerSlot, previous);
        DeleteObject(manager);
    }
    void AddClass(int32_t namespaceIndex, const char* name)
    {
        Manager::ClassInfo info;
        info.m_NamespaceIndex = namespaceIndex;
        info.m_ClassName = name;
        manager->m_ClassInfos.push_back(info);
    }
    // Returns the index of the new entry, which is the number the execution lists store: the first
    // call in a test returns 0.
    int32_t AddMethod(int32_t classIndex, const char* name)
    {
        Manager::ClassMethodInfo method;
        method.m_ClassIndex = classIndex;
        method.m_MethodName = name;
        manager->m_ClassMethodInfos.push_back(method);
        return int32_t(manager->m_ClassMethodInfos.size() - 1);
    }

    Manager* manager;
    // What the slot held before the test. It is put back at the end and not deleted here.
    GameManager* previous;
};

TEST_F(RuntimeInitializeOnLoadTest, StoredFieldsInOrder)
{
    StoredData stored = Store(*manager);
    const char* const names[] = {"m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                                 "m_BeforeZelkoMethodExecutionOrders", "m_AfterZelkoMethodExecutionOrders",
                                 "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"};
    ExpectRootFieldNames(stored.tree, names);

    AddMethod(0, "Game");
    // Index 0 is the method added just above, the first of this test.
    manager->m_AfterMethodExecutionOrders.push_back(0);
    Manager* copy = CreateObject<Manager>();
    ReadObjectBytes(*copy, WriteObjectBytes(*manager));
    ASSERT_EQ(copy->m_ClassInfos.size(), 2u);
    EXPECT_STREQ(copy->m_ClassInfos[1].m_ClassName.c_str(), "InitOnLoad");
    EXPECT_EQ(copy->m_ClassInfos[1].m_NamespaceIndex, 1);
    ASSERT_EQ(copy->m_ClassMethodInfos.size(), 1u);
    EXPECT_STREQ(copy->m_ClassMethodInfos[0].m_MethodName.c_str(), "Game");
    ASSERT_EQ(copy->m_AfterMethodExecutionOrders.size(), 1u);
    DeleteObject(copy);
}

TEST_F(RuntimeInitializeOnLoadTest, EngineListRunsBeforeGameListAndMissingEntriesAreSkipped)
{
    const int32_t engine = AddMethod(0, "Engine");
    const int32_t game = AddMethod(0, "Game");
    const int32_t stripped = AddMethod(1, "Game");
    const int32_t missing = AddMethod(0, "NoSuchMethod");
    const int32_t throws = AddMethod(0, "Throws");
    // Only classes 0 and 1 exist, so the method entry is present but its class index is out of
    // range.
    const int32_t badClass = AddMethod(7, "Game");
    // Of these seven entries only the two for Game can run. 99 and -1 lie outside the six method
    // entries, and the others fail at the class or the method name. With Game at both ends, the
    // second "G" shows that a skipped entry does not end the list and that a repeated index runs
    // again.
    for (int32_t index : {game, stripped, missing, 99, -1, badClass, game})
        manager->m_BeforeMethodExecutionOrders.push_back(index);
    for (int32_t index : {engine, throws, engine})
        manager->m_BeforeZelkoMethodExecutionOrders.push_back(index);
    manager->m_AfterZelkoMethodExecutionOrders.push_back(game);

    manager->RunMethods(false);
    // False runs the "after" lists, which hold a single Game, and leaves both "before" lists
    // alone.
    EXPECT_EQ(InitOnLoad::s_Calls, "G");
    InitOnLoad::s_Calls.clear();
    // Made before the run, so that the entry logged for the exception is captured.
    LogCapture log;
    manager->RunMethods(true);
    // "ETE" is the engine list, where the method after the throwing one still runs; "GG" is the
    // game list with its five other entries skipped.
    EXPECT_EQ(InitOnLoad::s_Calls, "ETEGG");
    EXPECT_EQ(CountOccurrences(log.Text(), "init failed"), 1);
}

TEST_F(RuntimeInitializeOnLoadTest, SceneHookRunsOnlyForTheFirstSceneAndSingleLoads)
{
    // The two lists hold different methods, so an "E" in the result would give away that the hook
    // had run the "after" list.
    manager->m_BeforeMethodExecutionOrders.push_back(AddMethod(0, "Game"));
    manager->m_AfterMethodExecutionOrders.push_back(AddMethod(0, "Engine"));
    // Registered by the class's initialize callback at engine start. The hook is called directly:
    // the scene integration has other listeners, which are not this test's to call.
    EXPECT_TRUE(GetGlobalCallbacks().beforeSceneIntegrate.IsRegistered(&OnSceneLoadedBeforeAwake));
    for (int mode : {0, 1, 2, 3, 4, 5})
        OnSceneLoadedBeforeAwake(1, nullptr, mode);
    // Two of the six calls ran the list; the other modes added nothing.
    EXPECT_EQ(InitOnLoad::s_Calls, "GG");
    Manager::CleanupClass();
    EXPECT_FALSE(GetGlobalCallbacks().beforeSceneIntegrate.IsRegistered(&OnSceneLoadedBeforeAwake));

    // With empty lists nothing is looked up or run.
    Manager* empty = CreateObject<Manager>();
    empty->RunMethods(true);
    empty->RunMethods(false);
    // The string was not emptied since the check above, so the same "GG" means the empty manager
    // added no call.
    EXPECT_EQ(InitOnLoad::s_Calls, "GG");
    DeleteObject(empty);
    // Registers the hook again after the clean-up above, since the callbacks are shared by the
    // whole process and a later run of this test expects to find it.
    Manager::InitializeClass();
}
}
