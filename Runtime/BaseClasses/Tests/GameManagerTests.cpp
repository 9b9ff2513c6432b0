/*
 * Exercises the two-step load of the global managers, the table that holds them by slot, and the
 * typed lookups on that table. Most tests place objects in memory under the instance IDs that a
 * path and local ID map to, so the loader finds them without a file; the result string is empty on
 * success and otherwise gives the reason. A second fixture writes two real files to a temporary
 * folder to show which assets the second step brings into memory. The table and the persistent
 * manager outlive a single test, so the fixtures clean up after each one.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include <cstring>
#include <memory>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/File/Tests/TemporaryFolderTest.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// Stands for a manager class whose own code is not built yet: a concrete class under that
// class's record.
class StandInManager : public GlobalGameManager
{
public:
    StandInManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // Reports whatever record the test assigned, so one C++ class can pass for a manager of
    // several slots.
    const RTTI* GetType() const override { return m_Type; }
    const char* GetLoadFailure() const override { return m_Failure; }
    const RTTI* m_Type = nullptr;
    // Null means the data was usable; any text here becomes the result of the load.
    const char* m_Failure = nullptr;
};


// Owns the objects it creates through m_Created, in creation order, which the tests rely on when
// they pick one by index.
class GameManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Slots are emptied before the objects go, so that none is left holding a deleted manager.
        for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
            SetManagerInTable(slot, nullptr);
        for (Object* o : m_Created)
            DeleteObject(o);
    }

    // Puts a manager of the slot's class (or of another slot's class) at local ID slot + 1.
    void Store(const char* path, int slot, int classSlot)
    {
        InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string(path), slot + 1);
        // The class may come from another slot: BuildSettings slot 10 maps to local ID 11 even
        // when the object there reports InputManager.
        const RTTI* type = GetGameManagerTable().types[classSlot];
        Object* object;
        if (classSlot == kPlayerSettingsSlot)
            object = CreateObjectOfType(type, type, id, kMemBaseObject, kCreateObjectDefault);
        else
        {
            StandInManager* manager = static_cast<StandInManager*>(ProduceObject<StandInManager>(kMemBaseObject, kCreateObjectDefault));
            manager->m_Type = type;
            object = manager;
            // Type and ID are set before registration, so the object is entered under the class
            // and ID that the loader asks for.
            object->SetInstanceID(id);
            Object::RegisterWithType(object);
        }
        m_Created.push_back(object);
    }
    void StoreAll(const char* path)
    {
        // This order fixes the indices in m_Created: 0 player settings, 1 input, 2 build, 3
        // graphics, 4 quality, 5 runtime initialization.
        for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
            Store(path, slot, slot);
    }
    std::vector<Object*> m_Created;
};
}

TEST_F(GameManagerTest, SlotClassesAreLookedUpByName)
{
    GameManagerTable& table = GetGameManagerTable();
    EXPECT_EQ(table.types[kTagManagerSlot], TagManager::GetTypeStatic());
    EXPECT_EQ(table.types[kPlayerSettingsSlot], PlayerSettings::GetTypeStatic());
    for (int slot : {13, 14, 15, 20, 21, 22, 23, 26})
        EXPECT_EQ(table.types[slot], nullptr) << GetManagerSlotClassName(slot);
    EXPECT_NE(table.types[kRenderSettingsSlot], nullptr);
}

TEST_F(GameManagerTest, FirstStepLoadsSixManagersInOrder)
{
    StoreAll("managers-good");
    EXPECT_EQ(LoadGlobalManagersNoGraphics(core::string("managers-good")), core::string());
    EXPECT_EQ(FindPlayerSettings(), m_Created[0]);
    EXPECT_EQ(GetManagerFromTable(kRuntimeInitializeOnLoadManagerSlot), m_Created[5]);
}

TEST_F(GameManagerTest, WrongClassFailsWithTheSlotAndStaysInIt)
{
    Store("managers-wrong", kPlayerSettingsSlot, kPlayerSettingsSlot);
    Store("managers-wrong", kInputManagerSlot, kInputManagerSlot);
    Store("managers-wrong", kBuildSettingsSlot, kInputManagerSlot);
    core::string result = LoadGlobalManagersNoGraphics(core::string("managers-wrong"));
    EXPECT_EQ(result, core::string("Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions."));
    EXPECT_TRUE(IsManagerSet(kPlayerSettingsSlot));
    EXPECT_TRUE(IsManagerSet(kInputManagerSlot));
    // The load stops at this slot but leaves the object in it, and the slots after it are not
    // filled.
    EXPECT_EQ(GetManagerFromTable(kBuildSettingsSlot), m_Created[2]);
    EXPECT_FALSE(IsManagerSet(kGraphicsSettingsSlot));
}

TEST_F(GameManagerTest, ObjectThatIsNoManagerFailsWithTheSlotAndLeavesItEmpty)
{
    Store("managers-asset", kPlayerSettingsSlot, kPlayerSettingsSlot);
    InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string("managers-asset"), kInputManagerSlot + 1);
    m_Created.push_back(CreateObjectOfType(TestAsset::GetTypeStatic(), TestAsset::GetTypeStatic(), id, kMemBaseObject, kCreateObjectDefault));
    // Puts a valid manager in the slot beforehand, so the final check shows that a failed load
    // clears an old entry instead of keeping it.
    SetManagerInTable(kInputManagerSlot, static_cast<GameManager*>(m_Created[0]));
    core::string result = LoadGlobalManagersNoGraphics(core::string("managers-asset"));
    EXPECT_NE(result.find("Failed to load InputManager (internal index #1)."), core::string::npos);
    EXPECT_FALSE(IsManagerSet(kInputManagerSlot));
}

TEST_F(GameManagerTest, MissingManagerFailsAndLaterSlotsAreNotTried)
{
    Store("managers-missing", kPlayerSettingsSlot, kPlayerSettingsSlot);
    // Present on purpose: it stays out of its slot only because the load stopped at the earlier
    // missing one.
    Store("managers-missing", kBuildSettingsSlot, kBuildSettingsSlot);
    core::string result = LoadGlobalManagersNoGraphics(core::string("managers-missing"));
    EXPECT_NE(result.find("Failed to load InputManager (internal index #1)."), core::string::npos);
    EXPECT_FALSE(IsManagerSet(kInputManagerSlot));
    EXPECT_FALSE(IsManagerSet(kBuildSettingsSlot));
}

TEST_F(GameManagerTest, ManagerThatReadUnusableDataFailsWithItsReason)
{
    StoreAll("managers-unusable");
    // Index 2 is the build settings manager. Its reason is returned word for word, and unlike a
    // manager of the wrong class it is not kept in the slot.
    static_cast<StandInManager*>(m_Created[2])->m_Failure = "Incompatible build settings.";
    EXPECT_EQ(LoadGlobalManagersNoGraphics(core::string("managers-unusable")), core::string("Incompatible build settings."));
    EXPECT_FALSE(IsManagerSet(kBuildSettingsSlot));
    EXPECT_FALSE(IsManagerSet(kGraphicsSettingsSlot));
}

TEST_F(GameManagerTest, SecondStepRequiresThePreloadData)
{
    EXPECT_EQ(LoadGlobalManagersWithGraphics(core::string("managers-none"), core::string("preload-none"), 0),
              core::string("PreloadData is missing. It should always be there."));
}

TEST_F(GameManagerTest, SecondStepFailsWhenThePreloadFileCannotBeLoadedWhole)
{
    // The preload data is in memory under its file's ID, but there is no file to read the rest of.
    InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string("preload-in-memory"), 1);
    m_Created.push_back(CreateObjectOfType(PreloadData::GetTypeStatic(), PreloadData::GetTypeStatic(), id, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(LoadGlobalManagersWithGraphics(core::string("managers-none"), core::string("preload-in-memory"), 0),
              core::string("PlayerInitEngineGraphics: Loading game manager assets failed"));
}

namespace
{
// Two files on disk: "assets" with two named assets, and the preload file whose preload data
// (local ID 1) lists only the first of them, followed by one more asset of its own.
class GlobalManagerAssetsTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        m_AssetsPath = core::string(PathOf("assets").c_str());
        m_PreloadPath = core::string(PathOf("preload").c_str());

        SerializedFileWriter assets;
        AddNamedAsset(assets, 1, "listed");
        AddNamedAsset(assets, 2, "not listed");
        ASSERT_TRUE(assets.WriteToFile(m_AssetsPath));

        SerializedFileWriter preload;
        SerializedFileWriter::External external;
        external.path = m_AssetsPath;
        // The first external gets file ID 1; the reference patched in below depends on it.
        preload.AddExternal(external);
        PreloadData* data = CreateObject<PreloadData>();
        // A null reference makes room in the list. Its bytes are overwritten afterwards, so the
        // listed asset need not be in memory.
        data->GetAssets().push_back(PPtr<Object>());
        std::vector<uint8_t> bytes = WriteObjectBytes(*data);
        // The stored reference follows the empty name's length and the list's count: file ID 1
        // (the first external), local ID 1.
        const int32_t fileID = 1;
        const int64_t localID = 1;
        // Offset 8 is the 4-byte name length plus the 4-byte count; the file ID takes bytes 8 to
        // 11 and the local ID bytes 12 to 19. Copying bytewise matters because offset 12 is not a
        // multiple of 8.
        memcpy(&bytes[8], &fileID, 4);
        memcpy(&bytes[12], &localID, 8);
        Add(preload, *data, 1, bytes);
        DeleteObject(data);
        AddNamedAsset(preload, 2, "rest of the file");
        ASSERT_TRUE(preload.WriteToFile(m_PreloadPath));
    }
    void TearDown() override
    {
        // Assets that were never loaded come back as null and are skipped. Objects go first, then
        // the streams, then the base class's own tear-down runs.
        for (Object* object : {InMemory(m_PreloadPath, 1), InMemory(m_PreloadPath, 2), InMemory(m_AssetsPath, 1), InMemory(m_AssetsPath, 2)})
            if (object != nullptr)
                DeleteObject(object);
        GetPersistentManager().UnloadStream(m_PreloadPath, true);
        GetPersistentManager().UnloadStream(m_AssetsPath, true);
        TemporaryFolderTest::TearDown();
    }

    // The object of (path, local ID) when it is in memory; never loads it.
    static Object* InMemory(const core::string& path, int64_t localID)
    {
        InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(path, localID);
        LockObjectRegistry();
        Object* object = Object::FindObjectInMemory(id);
        UnlockObjectRegistry();
        return object;
    }

    core::string m_AssetsPath;
    core::string m_PreloadPath;

private:
    void Add(SerializedFileWriter& writer, Object& object, int64_t localID, const std::vector<uint8_t>& bytes)
    {
        m_Trees.push_back(std::make_unique<TypeTree>());
        // Built from the live object, which is why callers delete it only after this returns.
        SerializedFile::GenerateTypeTree(object, *m_Trees.back(), 0);
        m_Data.push_back(bytes);
        SerializedFileWriter::Type type;
        type.classID = object.GetType()->persistentTypeID;
        type.tree = m_Trees.back().get();
        writer.AddObject(localID, writer.AddType(type), m_Data.back().data(), m_Data.back().size());
    }
    void AddNamedAsset(SerializedFileWriter& writer, int64_t localID, const char* name)
    {
        TestAsset* asset = CreateObject<TestAsset>();
        asset->SetName(name);
        Add(writer, *asset, localID, WriteObjectBytes(*asset));
        // Gone from memory before the test body starts, so finding it later proves that it was
        // loaded from the file.
        DeleteObject(asset);
    }

    // The writer is given pointers into these two, so they must live until WriteToFile. Growth of
    // the outer vectors moves neither the trees, which are held by unique_ptr, nor the heap
    // buffers of the inner byte vectors.
    std::vector<std::unique_ptr<TypeTree> > m_Trees;
    std::vector<std::vector<uint8_t> > m_Data;
};
}

TEST_F(GlobalManagerAssetsTest, SecondStepLoadsThePreloadAssetsAndTheRestOfThePreloadFile)
{
    EXPECT_EQ(LoadGlobalManagersWithGraphics(core::string("managers-none"), m_PreloadPath, 0), core::string());
    struct Expected
    {
        const core::string& path;
        int64_t localID;
        // Null marks an asset that must not be in memory.
        const char* name;
    };
    const Expected expected[] = {
        {m_AssetsPath, 1, "listed"},
        {m_AssetsPath, 2, nullptr},
        {m_PreloadPath, 2, "rest of the file"},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(std::string(e.path.c_str()) + " " + std::to_string(e.localID));
        Object* object = InMemory(e.path, e.localID);
        if (e.name == nullptr)
        {
            EXPECT_EQ(object, nullptr) << "an asset the preload data does not list stays on disk";
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetName(), e.name);
    }
}

// A slot may hold a manager of another class (the first step keeps one, the second step does not
// check); the typed lookups then answer null rather than reinterpret it.
TEST_F(GameManagerTest, TypedLookupsAnswerNullForAManagerOfAnotherClass)
{
    // Never registered, so it is not in m_Created and needs the separate delete at the end.
    StandInManager* other = static_cast<StandInManager*>(ProduceObject<StandInManager>(kMemBaseObject, kCreateObjectDefault));
    // BuildSettings is not the class of any lookup below, so each of them must refuse it.
    other->m_Type = GetGameManagerTable().types[kBuildSettingsSlot];
    struct Lookup
    {
        int slot;
        GameManager* (*get)();
    };
    // The lambdas capture nothing and so convert to plain function pointers; the upcast gives them
    // one return type.
    const Lookup lookups[] = {
        {kQualitySettingsSlot, [] { return static_cast<GameManager*>(GetQualitySettingsPtr()); }},
        {kGraphicsSettingsSlot, [] { return static_cast<GameManager*>(GetGraphicsSettingsPtr()); }},
        {kInputManagerSlot, [] { return static_cast<GameManager*>(GetInputManagerPtr()); }},
        {kTimeManagerSlot, [] { return static_cast<GameManager*>(GetTimeManagerPtr()); }},
        {kMonoManagerSlot, [] { return static_cast<GameManager*>(GetMonoManager()); }},
    };
    for (const Lookup& lookup : lookups)
    {
        // The previous entry is put back after each check, because TearDown does not empty the
        // time and Mono slots.
        GameManager* kept = GetManagerFromTable(lookup.slot);
        SetManagerInTable(lookup.slot, other);
        EXPECT_EQ(lookup.get(), nullptr) << GetManagerSlotClassName(lookup.slot);
        SetManagerInTable(lookup.slot, kept);
    }
    DeleteUnregisteredObject(other);
}

TEST_F(GameManagerTest, DestroyedManagerClearsItsSlot)
{
    // Kept out of m_Created because the test deletes it itself.
    TagManager* tags = CreateObject<TagManager>();
    SetManagerInTable(kTagManagerSlot, tags);
    EXPECT_EQ(&GetTagManager(), tags);
    DeleteObject(tags);
    // The table holds plain pointers, so destruction has to clear the entry.
    EXPECT_EQ(GetManagerFromTable(kTagManagerSlot), nullptr);
}
