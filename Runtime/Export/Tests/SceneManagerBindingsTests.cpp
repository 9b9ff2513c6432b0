/*
 * Drives the scene and asynchronous-load entry points by their managed signatures and checks the
 * results against the native scene manager, preload manager and load operation. The suite shares
 * one temporary folder, one replaced build settings object and a changed current directory, put in
 * place before the first test and undone after the last. Each test then begins with a newly
 * created scene. Loads are started through the binding, run to their end by waiting on the preload
 * manager, and inspected through the native operation behind the returned handle.
 */
#include "Runtime/Export/Tests/RaisedException.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <cstdlib>
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
using ZelkoEngine::SceneManagement::Scene;

ManagedInternalCall<ScriptingStringPtr(int32_t)> s_GetNameInternal("ZelkoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
// The result comes back through the pointer, so the caller supplies the Scene to be filled in.
ManagedInternalCall<void(Scene*)> s_GetActiveScene(
    "ZelkoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(ZelkoEngine.SceneManagement.Scene&)");
// The two System.Boolean parameters are passed as int32_t, which is why the tests hand over 0 or 1
// for them.
ManagedInternalCall<ScriptingObjectPtr(ScriptingStringPtr, int32_t, int32_t, int32_t)> s_LoadSceneAsync(
    "ZelkoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,System.Boolean)");
ManagedInternalCall<void(void*)> s_InternalDestroy("ZelkoEngine.AsyncOperation::InternalDestroy(System.IntPtr)");

// A build of one scene, "Assets/Scenes/First.zelko", whose empty level file "level0" lies in the
// current directory.
class SceneManagerBindingsTest : public ::testing::Test
{
protected:
    // Runs once for the suite. The level file must exist and the current directory must be its
    // folder before a load starts, because the level is found by the relative name "level0".
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder("scene-bindings");
        s_OpenedFiles = new OpenedFilesScope;
        SerializedFileWriter level;
        ASSERT_TRUE(level.WriteToFile(core::string(s_Folder->PathOf("level0").c_str())));
        // The call returns the directory that was current before, which teardown needs to go back
        // to it.
        s_PreviousDirectory = SetCurrentDirectory(core::string(s_Folder->Path().c_str()));
        // The old occupant of the slot is remembered before it is replaced. It is not owned here,
        // just put back later.
        s_PreviousSettings = GetManagerFromTable(kBuildSettingsSlot);
        s_Settings = CreateObject<BuildSettings>();
        s_Settings->scenes.push_back(core::string("Assets/Scenes/First.zelko"));
        // The object is created in code and not read from a file, so the after-load step is called
        // by hand, once the scene list has been filled.
        s_Settings->OnAfterLoad(kDefaultAwakeFromLoad);
        SetManagerInTable(kBuildSettingsSlot, s_Settings);
    }
    // Undoes the setup in an order that matters: the scene goes while the build settings are still
    // installed, the slot gets its previous manager back before the temporary one is deleted, and
    // the process leaves the temporary folder before that folder is deleted.
    static void TearDownTestSuite()
    {
        GetSceneManager().DestroyScene();
        SetManagerInTable(kBuildSettingsSlot, s_PreviousSettings);
        DeleteObject(s_Settings);
        delete s_OpenedFiles;
        s_OpenedFiles = nullptr;
        SetCurrentDirectory(s_PreviousDirectory);
        delete s_Folder;
        s_Folder = nullptr;
    }
    // Gives each test its own scene, so a test may destroy the scene, as the first one does,
    // without harming the next.
    void SetUp() override { GetSceneManager().CreateScene(); }

    // Turns a null result into the text "<null>", since a std::string cannot be built from a null
    // pointer and an unknown handle must stay distinguishable from an empty name.
    static std::string NameOf(int32_t handle)
    {
        ScriptingStringPtr name = s_GetNameInternal(handle);
        return name != nullptr ? std::string(ScriptingStringToUtf8(name).c_str()) : "<null>";
    }
    // Reaches the native operation through the pointer stored in the managed object. Neither cast
    // is checked, so the argument must be a non-null AsyncOperation object.
    static AsyncOperation* OperationOf(ScriptingObjectPtr handle)
    {
        return static_cast<AsyncOperation*>(static_cast<ZelkoEngine::AsyncOperation*>(handle)->m_Ptr);
    }

    static TemporaryFolder* s_Folder;
    static OpenedFilesScope* s_OpenedFiles;
    static core::string s_PreviousDirectory;
    static GameManager* s_PreviousSettings;
    static BuildSettings* s_Settings;
};
TemporaryFolder* SceneManagerBindingsTest::s_Folder = nullptr;
OpenedFilesScope* SceneManagerBindingsTest::s_OpenedFiles = nullptr;
core::string SceneManagerBindingsTest::s_PreviousDirectory;
GameManager* SceneManagerBindingsTest::s_PreviousSettings = nullptr;
BuildSettings* SceneManagerBindingsTest::s_Settings = nullptr;
}

TEST_F(SceneManagerBindingsTest, TheActiveSceneAndSceneNamesAreReadByHandle)
{
    // Starts from an arbitrary non-zero handle, so a binding that wrote nothing would fail the
    // comparison below and could not pass by luck.
    Scene scene = {12345};
    s_GetActiveScene(&scene);
    ZelkoScene* active = GetSceneManager().GetActiveScene();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(scene.m_Handle, active->GetHandle());
    EXPECT_EQ(NameOf(scene.m_Handle), active->GetName().c_str());
    EXPECT_EQ(NameOf(GetSceneManager().GetDontDestroyOnLoadScene().GetHandle()), "DontDestroyOnLoad");
    EXPECT_EQ(NameOf(0), "<null>");
    // A position of 0 means the raised text begins with the exception's name; a text without it
    // would give npos.
    EXPECT_EQ(RaisedBy([] { s_GetActiveScene(nullptr); }).find("ArgumentNullException"), 0u);

    // From here on the pointer in active must not be used. The handle in scene is a plain number
    // and can still be looked up.
    GetSceneManager().DestroyScene();
    EXPECT_EQ(NameOf(scene.m_Handle), "<null>") << "no scene has that handle any more";
    s_GetActiveScene(&scene);
    // The struct still held the old handle before the call, so 0 shows that the binding writes the
    // empty result too and does not leave the output alone.
    EXPECT_EQ(scene.m_Handle, 0) << "no active scene";
}

TEST_F(SceneManagerBindingsTest, AnAsynchronousLoadReturnsAHandleThatGivesItsReferenceBack)
{
    const int32_t mode = 1; // additive: the active scene stays
    // Loads the same scene twice, first by name with index -1, then by index 0 with a null name.
    // Both passes must arrive at build index 0.
    for (ScriptingStringPtr name : {CreateScriptingString("First"), static_cast<ScriptingStringPtr>(nullptr)})
    {
        const int32_t index = name != nullptr ? -1 : 0;
        ScriptingObjectPtr handle = s_LoadSceneAsync(name, index, mode, 0);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(GetScriptingObjectClass(handle), GetCoreScriptingClasses().asyncOperation);
        // Installed before the wait below, so that the completion cannot be missed. The expected
        // count is 1 on both passes, not a running total.
        BehaviourTests::CompletionCounter::InstallOn(static_cast<ZelkoEngine::AsyncOperation*>(handle));
        LoadSceneOperation* operation = static_cast<LoadSceneOperation*>(OperationOf(handle));
        ASSERT_NE(operation, nullptr);
        ZelkoScene* scene = operation->GetScene();
        EXPECT_EQ(scene->GetBuildIndex(), 0);

        // The test takes a reference of its own, because the operation is still read after the
        // load has finished and after the handle has given up its reference. The Release at the
        // end of the pass matches it.
        operation->AddRef();
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(scene->GetLoadState(), ZelkoScene::kLoaded);
        EXPECT_EQ(NameOf(scene->GetHandle()), "First");
        EXPECT_EQ(BehaviourTests::CompletionCounter::s_Calls, 1) << "the handle heard of completion";

        // Compared as a difference, so the check does not depend on how many other references
        // exist at this point.
        const int before = operation->GetRefCount();
        s_InternalDestroy(operation);
        // As the handle's finalizer does: the handle gives its reference back once.
        static_cast<ZelkoEngine::AsyncOperation*>(handle)->m_Ptr = nullptr;
        EXPECT_EQ(operation->GetRefCount(), before - 1) << "the handle's reference is given back";
        // As its finalizer does, the handle forgets the reference it gave back; the collector
        // finalizing it later releases nothing twice.
        static_cast<ZelkoEngine::AsyncOperation*>(handle)->m_Ptr = nullptr;
        operation->Release();
    }
    // A null pointer must be accepted without effect; returning from the call is the check.
    s_InternalDestroy(nullptr);
}

// Each refused request must return null, log exactly one message with the exact text, and leave
// the scene count as it was.
TEST_F(SceneManagerBindingsTest, ScenesOutsideTheBuildStartNothingAndReturnNull)
{
    struct Case
    {
        const char* name;
        int32_t index;
        const char* error;
    };
    // The build holds one scene, so index 5 is outside it. A usable name decides the first message
    // and a non-negative index the second; with index -1, an empty name and a null name give the
    // same third message.
    const Case cases[] = {
        {"Missing", -1,
         "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
         "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {nullptr, 5,
         "Scene with build index: 5 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to "
         "the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {nullptr, -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    const size_t scenesBefore = GetSceneManager().GetSceneCount();
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the entry count at one per request.
        LogCapture log;
        ScriptingStringPtr name = c.name != nullptr ? CreateScriptingString(c.name) : nullptr;
        EXPECT_EQ(s_LoadSceneAsync(name, c.index, 0, 1), nullptr) << c.error;
        // Stops the test if nothing was logged, since the next line reads the first entry.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.error);
    }
    EXPECT_EQ(GetSceneManager().GetSceneCount(), scenesBefore);
}
