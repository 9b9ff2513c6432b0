/*
 * Runs the scene manager through whole scene loads against a small player data folder that the
 * suite fixture builds once: level files packed in an archive, and build settings that map scene
 * names to them. Each test starts from one new empty active scene, makes game objects in it,
 * requests a load through the build settings or directly by file, then checks which objects,
 * scenes and managers remain. Callbacks registered for the suite write unloaded handles,
 * active-scene changes and the scene active during integration into file-level variables that the
 * tests read. Three small object classes support this: one listens for the level-loaded message,
 * two are stored in level0 as assets for the unused-asset unload. The fixture replaces
 * process-wide state (current directory, build settings slot, file system handler), so its
 * teardown must put back what its setup changed.
 */
#include <gtest/gtest.h>
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjects.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/ArchiveStorageWriter.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/UnloadUnusedAssets.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Records the build index of every "OnLevelWasLoaded" it receives. Its handler is added at engine
// start, like an engine class's, for the record that the engine's own list numbered.
class LevelLoadListener : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(LevelLoadListener, Zelko::Component)
public:
    LevelLoadListener(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    // Build indices in order of arrival, so a test can check both how often the message came and
    // with which value.
    std::vector<intptr_t> received;

    // Searches the engine's message list by name and returns null when there is no match. The
    // level-loaded test calls it too, so that a missing message shows up as its own failure and
    // not as an empty record.
    static const MessageDefinition* FindLevelWasLoaded()
    {
        for (const MessageDefinition* message : GetMessageList())
            if (strcmp(message->name, "OnLevelWasLoaded") == 0)
                return message;
        return nullptr;
    }

private:
    // The downcast relies on the registration in AddHandlers, which ties this function to
    // LevelLoadListener's own type record.
    static void OnLevelWasLoaded(Object* receiver, int32_t, MessageData* data)
    {
        static_cast<LevelLoadListener*>(receiver)->received.push_back(data->intValue);
    }
    // Without the message nothing is registered and the received list stays empty. The int type
    // record given here matches the handler, which reads the data's intValue.
    static void AddHandlers()
    {
        if (const MessageDefinition* message = FindLevelWasLoaded())
            GetMessageDispatchTable().AddHandler(*GetTypeStatic(), *message, &OnLevelWasLoaded, &GetSimpleTypeRecord(kSimpleTypeInt));
    }
};
RTTI LevelLoadListener::s_TypeRecord;
void LevelLoadListener::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Passing AddHandlers as the class's initialize callback leaves the moment of the call to
    // class registration; looking the message up earlier could come before the engine has numbered
    // it.
    callbacks.initialize = &AddHandlers;
    RegisterObjectClassOf<LevelLoadListener>("LevelLoadListener", "", "Tests", 910200, kClassFlagNone, callbacks);
}
const TestClassRegistration s_RegisterLevelLoadListener(&LevelLoadListener::RegisterClass);

// The two assets level0 carries: a large leaf asset, and an asset that references it. Nothing in
// the scene references either.
class LevelTexture : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(LevelTexture, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    LevelTexture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Adds no field of its own, so the stored form is just what NamedObject writes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
RTTI LevelTexture::s_TypeRecord;
ZELKO_IMPLEMENT_OBJECT_TRANSFER(LevelTexture)
void LevelTexture::RegisterClass()
{
    RegisterObjectClassOf<LevelTexture>("LevelTexture", "", "Tests", 910210, kClassFlagNone, ObjectClassCallbacks(),
                                        GetTrackedAssetAttribute(), 1);
}
const TestClassRegistration s_RegisterLevelTexture(&LevelTexture::RegisterClass);

class LevelMaterial : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(LevelMaterial, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    LevelMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base's data comes first and the reference second. StoreLevelAsset writes the
        // reference at fixed byte offsets, so a new field before m_Texture or a different order
        // here would break the stored level0.
        Super::Transfer(transfer);
        transfer.Transfer(m_Texture, "m_Texture");
    }
    // Stored as a file ID and a local ID; once level0 is loaded, it holds the instance ID of the
    // loaded texture.
    PPtr<Object> m_Texture;
};
RTTI LevelMaterial::s_TypeRecord;
ZELKO_IMPLEMENT_OBJECT_TRANSFER(LevelMaterial)
void LevelMaterial::RegisterClass()
{
    RegisterObjectClassOf<LevelMaterial>("LevelMaterial", "", "Tests", 910211, kClassFlagNone);
}
const TestClassRegistration s_RegisterLevelMaterial(&LevelMaterial::RegisterClass);

// The stored form of an asset of level0, with its type tree.
struct StoredLevelAsset
{
    // Owns the tree. The level writer is handed the raw pointer, so the struct has to outlive the
    // writer's Build call.
    std::unique_ptr<TypeTree> tree;
    std::vector<uint8_t> bytes;
    int32_t classID;
};
// Makes a temporary object, takes its type tree, bytes and class ID, and deletes it again. A
// referenced ID of 0 leaves the bytes as written. With 2, bytes 0-3 stay the length of the empty
// name, 4-7 become file ID 0 and 8-15 become local ID 2. A non-zero ID therefore suits only a
// class that stores a reference straight after its name, and needs at least 16 bytes.
template<class T>
StoredLevelAsset StoreLevelAsset(int64_t referencedLocalID)
{
    T* asset = CreateObject<T>();
    StoredLevelAsset stored;
    stored.tree = std::make_unique<TypeTree>();
    SerializedFile::GenerateTypeTree(*asset, *stored.tree, 0);
    stored.bytes = WriteObjectBytes(*asset);
    stored.classID = asset->GetType()->persistentTypeID;
    if (referencedLocalID != 0)
    {
        // The reference follows the empty name's length: file ID 0 (this file), then the local ID.
        const int32_t fileID = 0;
        memcpy(&stored.bytes[4], &fileID, 4);
        memcpy(&stored.bytes[8], &referencedLocalID, 8);
    }
    // Deleted only now because the tree, the bytes and the class ID are all read from the live
    // object; the result keeps none of its memory.
    DeleteObject(asset);
    return stored;
}

// Filled by the scene callbacks below. They are plain functions without a context argument, so
// what they record has to live at file level.
std::vector<int> s_UnloadedHandles;
int s_ActiveChanges = 0;
// Holds the answer from the latest integration. SetUp does not reset it, so it means something
// only after a load in the same test.
ZelkoScene* s_ActiveWhileAwakening = nullptr;
void RecordActiveWhileAwakening(int, ZelkoScene*, int) { s_ActiveWhileAwakening = GetSceneManager().GetActiveScene(); }
void RecordUnloaded(int handle) { s_UnloadedHandles.push_back(handle); }
void RecordActiveChange(RuntimeSceneManager*, ZelkoScene*, ZelkoScene*) { ++s_ActiveChanges; }

// The player's data folder: the build's scenes packed into "data.zelko3d" and served by an archive
// handler, the current directory set to it; the build settings list four scenes, the last
// of which has no level file.
class SceneLoadTest : public ::testing::Test
{
protected:
    // Works in dependency order: the archive is written, then mounted, then served through the
    // file system, and the build settings and callbacks come last. The stored assets are declared
    // outside the loop so that they live until level0 is built.
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder("scenes");
        s_OpenedFiles = new OpenedFilesScope;
        ArchiveStorageWriter archive(kMemFile);
        // level0 holds a texture (local ID 2) that only a material (local ID 1) references.
        StoredLevelAsset material = StoreLevelAsset<LevelMaterial>(2);
        StoredLevelAsset texture = StoreLevelAsset<LevelTexture>(0);
        for (const char* name : {"level0", "level1", "level2"})
        {
            // Only level0 receives objects. level1 and level2 are built as serialized files
            // without any, which is enough to load a scene from them.
            SerializedFileWriter level;
            if (strcmp(name, "level0") == 0)
            {
                // Local IDs follow the order of the list: the material gets 1 and the texture 2.
                // That 2 is the ID written into the material's reference above, so reordering the
                // list would make the material point at itself.
                int64_t localID = 1;
                for (StoredLevelAsset* asset : {&material, &texture})
                {
                    SerializedFileWriter::Type type;
                    type.classID = asset->classID;
                    type.tree = asset->tree.get();
                    level.AddObject(localID++, level.AddType(type), asset->bytes.data(), asset->bytes.size());
                }
            }
            dynamic_array<uint8_t> image(kMemTempAlloc);
            ASSERT_TRUE(level.Build(image));
            archive.AddFile(name, image.data(), image.size(), kArchiveNodeSerializedFile);
        }
        ASSERT_TRUE(archive.WriteToFile(s_Folder->PathOf("data.zelko3d").c_str(), ArchiveWriteSettings()));
        // The build settings resolve scenes to bare names such as "level1", which are relative
        // paths, so the current directory has to be the folder that the archive handler serves.
        // The old directory is kept for the teardown.
        s_PreviousDirectory = SetCurrentDirectory(core::string(s_Folder->Path().c_str()));
        // Registered for these tests only: the process-wide mount cannot be undone.
        s_Archives = ZELKO_NEW(ArchiveFileSystem, kMemFile)(kMemFile, s_Folder->Path().c_str());
        ASSERT_TRUE(s_Archives->Mount(s_Folder->PathOf("data.zelko3d").c_str(), nullptr));
        ASSERT_TRUE(GetFileSystem()->RegisterHandler(s_Archives));

        s_Settings = CreateObject<BuildSettings>();
        dynamic_array<core::string> scenes;
        // The position in this list is the build index: Menu is 0, Level1 is 1, menu is 2 and Gone
        // is 3. Two entries differ only in folder and letter case, to test which one a name picks.
        // Gone resolves to "level3", which the archive does not hold.
        for (const char* path : {"Assets/Scenes/Menu.zelko", "Assets/Levels/Level1.zelko", "Assets/Other/menu.zelko", "Assets/Gone.zelko"})
            scenes.push_back(core::string(path));
        s_Settings->scenes = scenes;
        // The list was assigned in code and not read from a file, so the step that follows a load
        // is called by hand.
        s_Settings->OnAfterLoad(kDefaultAwakeFromLoad);
        // Saved before the slot is overwritten, because the teardown returns it to the table. It
        // may be null.
        s_PreviousSettings = GetManagerFromTable(kBuildSettingsSlot);
        SetManagerInTable(kBuildSettingsSlot, s_Settings);
        GetGlobalCallbacks().sceneRemoved.Register(&RecordUnloaded);
        GetGlobalCallbacks().activeSceneChanged.Register(&RecordActiveChange);
        GetGlobalCallbacks().beforeSceneIntegrate.Register(&RecordActiveWhileAwakening);
    }
    static void TearDownTestSuite()
    {
        // The recorders go first, so that destroying the scenes below no longer reaches them.
        GetGlobalCallbacks().sceneRemoved.Unregister(&RecordUnloaded);
        GetGlobalCallbacks().activeSceneChanged.Unregister(&RecordActiveChange);
        GetGlobalCallbacks().beforeSceneIntegrate.Unregister(&RecordActiveWhileAwakening);
        GetSceneManager().DestroyScene();
        // The slot gets its former manager before the test's settings are destroyed, so the table
        // does not point at a destroyed object.
        SetManagerInTable(kBuildSettingsSlot, s_PreviousSettings);
        DestroyObjectImmediately(s_Settings, true);
        // The levels are kept by their bare names: the next test's "level0" is its own.
        delete s_OpenedFiles;
        s_OpenedFiles = nullptr;
        SetCurrentDirectory(s_PreviousDirectory);
        // Unregistered before it is deleted, since the file system would otherwise keep a pointer
        // to freed memory. The folder is deleted last, after the archive in it is out of use and
        // the current directory has moved away.
        GetFileSystem()->UnregisterHandler(s_Archives);
        ZELKO_DELETE(s_Archives, kMemFile);
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override
    {
        // Comes before the resets because replacing the previous test's scenes can itself fire the
        // callbacks; the tests count from zero after it.
        GetSceneManager().CreateScene();
        s_UnloadedHandles.clear();
        s_ActiveChanges = 0;
    }

    // The transform has to exist before SetParent and Activate are called. With a parent the
    // object is a child and not a root, whatever the name says. The returned reference becomes
    // invalid once a single load destroys the object's scene, so tests copy the instance ID
    // beforehand.
    static GameObject& MakeRoot(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        AddComponentUnchecked(*gameObject, Transform::GetTypeStatic(), nullptr, nullptr, nullptr);
        if (parent != nullptr)
            gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        gameObject->Activate();
        return *gameObject;
    }
    // Requests the load, then blocks until the preload manager has finished all operations. An
    // empty name with an index loads by index. Null means that the build settings do not list the
    // scene; a non-null result does not prove that the load succeeded, since an unreadable level
    // file also yields a scene. The pointer carries no reference for the caller.
    static ZelkoScene* LoadByName(const char* name, int32_t index, SceneLoadMode mode)
    {
        LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex(name, index, mode, true);
        if (operation == nullptr)
            return nullptr;
        // Read while the operation is still held, because after Release the operation may no
        // longer exist.
        ZelkoScene* scene = operation->GetScene();
        GetPreloadManager().WaitForAllOperations();
        operation->Release();
        return scene;
    }

    // Static because the suite-level setup and teardown, which have no test instance, create and
    // release them.
    static TemporaryFolder* s_Folder;
    static core::string s_PreviousDirectory;
    static BuildSettings* s_Settings;
    static GameManager* s_PreviousSettings;
    static ArchiveFileSystem* s_Archives;
    static OpenedFilesScope* s_OpenedFiles;
};
ArchiveFileSystem* SceneLoadTest::s_Archives = nullptr;
TemporaryFolder* SceneLoadTest::s_Folder = nullptr;
core::string SceneLoadTest::s_PreviousDirectory;
BuildSettings* SceneLoadTest::s_Settings = nullptr;
GameManager* SceneLoadTest::s_PreviousSettings = nullptr;
OpenedFilesScope* SceneLoadTest::s_OpenedFiles = nullptr;
}

TEST_F(SceneLoadTest, NamesAndBuildIndicesResolveThroughTheBuildSettings)
{
    struct Case
    {
        const char* name;
        int32_t index;
        // The build index the request should resolve to, or -1 when it should be refused.
        int32_t expected;
    };
    // Matching ignores case and accepts the bare name, the full path, the path without extension
    // and a trailing part of the path without extension. "menu" fits entries 0 and 2 and gives the
    // first. "Level" is merely the start of a name, and "Other/Menu.zelko" is a partial path with
    // its extension, so both are refused. An empty name uses the index, where 4 lies past the last
    // entry, 3.
    const Case cases[] = {
        {"menu", -1, 0}, {"MENU", -1, 0}, {"Level1", -1, 1}, {"level1", -1, 1}, {"Assets/Levels/Level1.zelko", -1, 1},
        {"Levels/level1", -1, 1}, {"Assets/Levels/Level1", -1, 1}, {"Level", -1, -1}, {"Other/Menu.zelko", -1, -1},
        {"", 2, 2}, {"", 4, -1}, {"", -2, -1}, {"", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        SceneFilePaths paths;
        ASSERT_EQ(c.expected >= 0, ResolveSceneNameOrIndex(c.name, c.index, paths));
        // After a refusal the paths mean nothing, so they are not compared.
        if (c.expected < 0)
            continue;
        EXPECT_EQ(c.expected, paths.buildIndex);
        // The file names come from the index and not from the scene's name: index 2 gives "level2"
        // and "sharedassets2.assets".
        EXPECT_EQ("level" + std::to_string(c.expected), paths.levelFilePath.c_str());
        EXPECT_EQ("sharedassets" + std::to_string(c.expected) + ".assets", paths.sharedAssetsPath.c_str());
    }
}

TEST_F(SceneLoadTest, BadRequestsLogTheirTextAndChangeNothing)
{
    const struct { const char* name; int32_t index; const char* text; } cases[] = {
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Nowhere", -1, "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", 4, "Scene with build index: 4 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build settings use the menu File->Build Settings..."},
    };
    // The one empty scene that SetUp made; each refused request must leave it both listed and
    // active.
    ZelkoScene* active = GetSceneManager().GetActiveScene();
    for (const auto& c : cases)
    {
        // A new capture for each request, so the count of one line below covers that request
        // alone.
        LogCapture console;
        EXPECT_EQ(nullptr, GetSceneManager().LoadSceneByNameOrIndex(c.name, c.index, kSceneLoadSingle, true));
        ASSERT_EQ(1u, console.Lines().size());
        EXPECT_NE(std::string::npos, console.Lines()[0].text.find(c.text)) << console.Lines()[0].text;
        EXPECT_EQ(1u, GetSceneManager().GetSceneCount());
        EXPECT_EQ(active, GetSceneManager().GetActiveScene());
        EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    }

    // The last loaded scene cannot be unloaded; a child cannot be kept across loads.
    LogCapture console;
    // The message reports build index -1 because the scene was created at run time and is not in
    // the build settings.
    EXPECT_FALSE(GetSceneManager().UnloadScene(active));
    GameObject& root = MakeRoot("root");
    GameObject& child = MakeRoot("child", &root);
    EXPECT_FALSE(GetSceneManager().DontDestroyOnLoad(&child));
    ASSERT_EQ(2u, console.Lines().size());
    EXPECT_NE(std::string::npos, console.Lines()[0].text.find("Unloading the last loaded scene (build index: -1), is not supported."));
    EXPECT_NE(std::string::npos, console.Lines()[1].text.find("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    DestroyObjectImmediately(&root);
}

TEST_F(SceneLoadTest, LoadingASceneTakesTheFocusFromAnOpenKeyboardButNotFromAFinishedOne)
{
    // The keyboard's state is shared by the whole process, so the test clears it at both ends and
    // neither inherits an open keyboard nor leaves one behind.
    ZelkoKeyboardReset();
    ZelkoKeyboardShow(0, false, false, false, false, core::string("typed"), core::string(), 0);
    ASSERT_NE(LoadByName("Level1", -1, kSceneLoadSingle), nullptr);
    EXPECT_EQ(ZelkoKeyboardStatus(), kKeyboardLostFocus);
    // Losing the focus must not lose the text typed so far.
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string("typed"));
    ZelkoKeyboardShow(0, false, false, false, false, core::string(""), core::string(), 0);
    // Finishes the input before the load, so the status is already done; the load must not turn it
    // into lost focus.
    KeyboardDelegate::Instance().TextInputDone();
    ASSERT_NE(LoadByName("Level1", -1, kSceneLoadSingle), nullptr);
    EXPECT_EQ(ZelkoKeyboardStatus(), kKeyboardDone);
    ZelkoKeyboardReset();
}

TEST_F(SceneLoadTest, SingleLoadReplacesTheWorldKeepsDontDestroyOnLoadAndUnloadsAssetsOnce)
{
    ZelkoScene* first = GetSceneManager().GetActiveScene();
    // Handles and instance IDs are copied as numbers because the load destroys the scene and some
    // of the objects, after which their pointers must not be followed.
    int32_t firstHandle = first->GetHandle();
    GameObject& kept = MakeRoot("kept");
    GameObject& keptChild = MakeRoot("keptChild", &kept);
    GameObject& doomed = MakeRoot("doomed");
    int32_t keptID = kept.GetInstanceID();
    int32_t keptChildID = keptChild.GetInstanceID();
    int32_t doomedID = doomed.GetInstanceID();
    // Called with the transform, a component of the root, whereas other tests pass the game
    // object; both forms are accepted.
    ASSERT_TRUE(GetSceneManager().DontDestroyOnLoad(kept.GetTransformPtr()));
    ZelkoScene& dontDestroy = GetSceneManager().GetDontDestroyOnLoadScene();
    // This scene stands in no list, yet a lookup by handle has to find it.
    EXPECT_EQ(&dontDestroy, GetSceneManager().GetSceneByHandle(dontDestroy.GetHandle()));
    // The counter runs on through the whole process, so the checks compare against this starting
    // value.
    uint32_t unloads = GetUnloadUnusedAssetsRunCount();

    ZelkoScene* scene = LoadByName("level1", -1, kSceneLoadSingle);
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(unloads + 1, GetUnloadUnusedAssetsRunCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
    ASSERT_NE(nullptr, Object::IDToPointer(keptID));
    EXPECT_NE(nullptr, Object::IDToPointer(keptChildID));
    // The object survives because it moved to the DontDestroyOnLoad scene, as the next check
    // shows, and not through a hide flag.
    EXPECT_EQ(0u, kept.GetHideFlags());
    EXPECT_EQ(&dontDestroy, kept.GetTransformPtr()->GetScene());
    // While the old scenes were gone and the new one awoke, the integrating scene answered as active.
    EXPECT_EQ(scene, s_ActiveWhileAwakening);
    EXPECT_EQ(scene, GetSceneManager().GetActiveScene());
    EXPECT_EQ(ZelkoScene::kLoaded, scene->GetLoadState());
    EXPECT_EQ(1, scene->GetBuildIndex());
    EXPECT_EQ(std::string("Level1"), scene->GetName().c_str());
    EXPECT_EQ(1u, GetSceneManager().GetSceneCount());
    EXPECT_TRUE(GetSceneManager().GetLoadingScenes().empty());
    // Exactly one handle: the replaced scene is reported as removed and the DontDestroyOnLoad
    // scene is not.
    EXPECT_EQ(std::vector<int>{firstHandle}, s_UnloadedHandles);
    EXPECT_EQ(1, s_ActiveChanges);

    // Additive: everything stays, the active scene too, and no unload follows.
    GameObject& stays = MakeRoot("stays");
    int32_t staysID = stays.GetInstanceID();
    ZelkoScene* added = LoadByName("", 2, kSceneLoadAdditive);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(unloads + 1, GetUnloadUnusedAssetsRunCount());
    EXPECT_NE(nullptr, Object::IDToPointer(staysID));
    EXPECT_EQ(scene, GetSceneManager().GetActiveScene());
    EXPECT_EQ(2u, GetSceneManager().GetSceneCount());
    // Allowed here because the first scene stays loaded; unloading the last one is refused.
    EXPECT_TRUE(GetSceneManager().UnloadScene(added));
    EXPECT_EQ(1u, GetSceneManager().GetSceneCount());

    // The first scene replaces the world without an unload behind it.
    ZelkoScene* firstScene = GetSceneManager().LoadScene(core::string("Assets/Scenes/Menu.zelko"), core::string("level0"),
                                                         core::string("sharedassets0.assets"), 0, kSceneLoadFirstScene);
    EXPECT_EQ(unloads + 1, GetUnloadUnusedAssetsRunCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(staysID));
    EXPECT_EQ(firstScene, GetSceneManager().GetActiveScene());
    // Has to be destroyed by hand, since replacing the scenes does not touch objects in the
    // DontDestroyOnLoad scene.
    DestroyObjectImmediately(&kept);
}

TEST_F(SceneLoadTest, ASingleLoadDeletesTheAssetsNothingReferencesAndReportsThem)
{
    // Assets left by earlier loads of level0 are told apart by their IDs.
    dynamic_array<InstanceID> earlier(kMemTempAlloc);
    FindObjectIDsOfType(LevelMaterial::GetTypeStatic(), earlier, false);
    FindObjectIDsOfType(LevelTexture::GetTypeStatic(), earlier, false);
    // First-scene mode runs no asset unload behind it, so the two unreferenced assets are still
    // there to be examined before the single load removes them.
    ZelkoScene* first = GetSceneManager().LoadScene(core::string("Assets/Scenes/Menu.zelko"), core::string("level0"),
                                                    core::string("sharedassets0.assets"), 0, kSceneLoadFirstScene);
    ASSERT_NE(nullptr, first);
    // The scene's objects are not kept by their file; find them by class.
    dynamic_array<Object*> materials(kMemTempAlloc);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(LevelMaterial::GetTypeStatic(), materials, false);
    Object::FindObjectsOfType(LevelTexture::GetTypeStatic(), textures, false);
    for (dynamic_array<Object*>* found : {&materials, &textures})
        found->erase(std::remove_if(found->begin(), found->end(), [&](Object* o) {
                         // Drops each object whose ID was known before the load, leaving the pair
                         // that this load created.
                         return std::find(earlier.begin(), earlier.end(), o->GetInstanceID()) != earlier.end();
                     }), found->end());
    ASSERT_EQ(1u, materials.size());
    ASSERT_EQ(1u, textures.size());
    LevelMaterial* material = static_cast<LevelMaterial*>(materials[0]);
    LevelTexture* texture = static_cast<LevelTexture*>(textures[0]);
    // Shows that local ID 2 in the file was turned into the loaded texture's instance ID, so the
    // texture is referenced by the material and by nothing else in the scene.
    ASSERT_EQ(texture->GetInstanceID(), material->m_Texture.GetInstanceID());
    const InstanceID materialID = material->GetInstanceID();
    const InstanceID textureID = texture->GetInstanceID();
    // A run-time asset kept by its hide flags, and the managers of the global slots, stay.
    TextAsset* keep = CreateObject<TextAsset>();
    keep->SetHideFlags(32);
    const InstanceID keepID = keep->GetInstanceID();
    std::vector<std::pair<InstanceID, GameManager*> > managers;
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        if (GameManager* manager = GetManagerFromTable(slot))
            managers.emplace_back(manager->GetInstanceID(), manager);
    // Without a manager in the table the later survival loop would pass without checking anything.
    ASSERT_FALSE(managers.empty());

    // Capturing starts after level0 is in, so only the single load's report is counted.
    LogCapture console;
    ASSERT_NE(nullptr, LoadByName("level1", -1, kSceneLoadSingle));
    EXPECT_EQ(nullptr, Object::IDToPointer(materialID));
    EXPECT_EQ(nullptr, Object::IDToPointer(textureID));
    EXPECT_EQ(keep, Object::IDToPointer(keepID));
    for (const auto& manager : managers)
        EXPECT_EQ(manager.second, Object::IDToPointer(manager.first)) << manager.second->GetClassName();
    ASSERT_EQ(1, console.CountLines("unused Assets to reduce memory usage. Loaded Objects now: "));
    ASSERT_EQ(1, console.CountLines("Total: "));
    std::string report;
    for (const LogCapture::Line& line : console.Lines())
        if (line.text.find("unused Assets") != std::string::npos)
            report = line.text;
    int unloaded = -1;
    int loadedNow = -1;
    // The result 2 means that both numbers were read. The newline at the start of the format
    // matches any run of white space, including none.
    ASSERT_EQ(2, sscanf(report.c_str(), "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.", &unloaded, &loadedNow));
    // At least the material and the texture. It is no exact count, because assets left by earlier
    // tests may be unloaded in the same pass.
    EXPECT_GE(unloaded, 2);
    // Compared before the kept asset is deleted, as that deletion would lower the count below the
    // reported number.
    EXPECT_EQ(size_t(loadedNow), GetLoadedObjectCount());
    DeleteObject(keep);
}

// The asset unload behind a single-mode load finds nothing that references the new scene's level
// managers (only the scene's IDs name them); they survive it and stand in the manager table, while
// the replaced scene's are gone.
TEST_F(SceneLoadTest, ASingleLoadKeepsTheNewScenesLevelManagersThroughTheAssetUnload)
{
    ZelkoScene* before = GetSceneManager().GetActiveScene();
    ASSERT_NE(nullptr, before);
    // Only slots that hold a manager are recorded, by ID, since these managers are gone after the
    // load and can then be looked up only by number.
    std::vector<InstanceID> replaced;
    for (int slot = ZelkoScene::kFirstLevelManagerSlot; slot < ZelkoScene::kFirstLevelManagerSlot + ZelkoScene::kLevelManagerCount; ++slot)
        if (before->GetLevelManager(slot) != nullptr)
            replaced.push_back(before->GetLevelManagerID(slot));
    ASSERT_FALSE(replaced.empty()) << "the manager table knows no level manager class";
    const uint32_t unloads = GetUnloadUnusedAssetsRunCount();

    LogCapture console;
    ZelkoScene* scene = LoadByName("level1", -1, kSceneLoadSingle);
    ASSERT_NE(nullptr, scene);
    // Proves that the unload did run; otherwise the managers' survival would say nothing.
    ASSERT_EQ(unloads + 1, GetUnloadUnusedAssetsRunCount());
    int kept = 0;
    for (int slot = ZelkoScene::kFirstLevelManagerSlot; slot < ZelkoScene::kFirstLevelManagerSlot + ZelkoScene::kLevelManagerCount; ++slot)
    {
        // A slot without a class in the manager table gets no manager in any scene, so it is left
        // out of the count.
        if (GetGameManagerTable().types[slot] == nullptr)
            continue;
        GameManager* manager = scene->GetLevelManager(slot);
        EXPECT_NE(nullptr, manager) << "slot " << slot;
        // The table has to hold the new scene's own manager, not one from the replaced scene.
        EXPECT_EQ(manager, GetManagerFromTable(slot)) << "slot " << slot;
        kept += manager != nullptr ? 1 : 0;
    }
    EXPECT_EQ(int(replaced.size()), kept);
    for (InstanceID id : replaced)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(SceneLoadTest, UnreadableLevelFileLogsAndKeepsTheWorld)
{
    GameObject& survivor = MakeRoot("survivor");
    int32_t survivorID = survivor.GetInstanceID();
    ZelkoScene* active = GetSceneManager().GetActiveScene();
    LogCapture console;
    // Listed at build index 3, so the request is accepted and a scene is returned; the missing
    // level file shows only while loading. The old scene has to outlive that failure, although the
    // mode is single.
    ZelkoScene* scene = LoadByName("Gone", -1, kSceneLoadSingle);
    ASSERT_NE(nullptr, scene);
    bool logged = false;
    // Searches all captured lines, because the failed read may log others besides this one.
    for (const LogCapture::Line& line : console.Lines())
        logged = logged || line.text.find("Unknown error occurred while loading 'level3'.") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_NE(nullptr, Object::IDToPointer(survivorID));
    EXPECT_EQ(active, GetSceneManager().GetActiveScene());
    DestroyObjectImmediately(&survivor);
}

TEST_F(SceneLoadTest, SingleLoadSendsLevelWasLoadedWithTheBuildIndexToActiveGameObjects)
{
    const MessageDefinition* message = LevelLoadListener::FindLevelWasLoaded();
    ASSERT_NE(nullptr, message) << "the engine defines the message at program load";
    EXPECT_GE(message->id, 0) << "numbered with the engine's other messages";

    GameObject& listener = MakeRoot("listener");
    LevelLoadListener* component = static_cast<LevelLoadListener*>(
        AddComponentUnchecked(listener, LevelLoadListener::GetTypeStatic(), nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, component);
    // Keeps the listener through the single loads below; in an ordinary scene it would be
    // destroyed by the first one and the component pointer would dangle.
    ASSERT_TRUE(GetSceneManager().DontDestroyOnLoad(&listener));

    ASSERT_NE(nullptr, LoadByName("level1", -1, kSceneLoadSingle));
    EXPECT_EQ(std::vector<intptr_t>{1}, component->received);
    // Additive loads send nothing; a single load sends once more.
    ZelkoScene* added = LoadByName("", 2, kSceneLoadAdditive);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(std::vector<intptr_t>{1}, component->received);
    EXPECT_TRUE(GetSceneManager().UnloadScene(added));
    ASSERT_NE(nullptr, LoadByName("", 2, kSceneLoadSingle));
    // The second single load adds 2, its build index. The additive load of the same scene in
    // between added nothing.
    EXPECT_EQ((std::vector<intptr_t>{1, 2}), component->received);

    // An inactive game object is left out.
    listener.Deactivate(0);
    ASSERT_NE(nullptr, LoadByName("level1", -1, kSceneLoadSingle));
    // Still two entries: an active listener would now hold 1, 2, 1.
    EXPECT_EQ((std::vector<intptr_t>{1, 2}), component->received);
    // The single loads leave it alone in the DontDestroyOnLoad scene, so the test removes it
    // itself.
    DestroyObjectImmediately(&listener);
}
