#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// Stands for a manager class whose own code is not built yet: a concrete class under that
// class's record.
class StandInManager : public GlobalGameManager
{
public:
    StandInManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    const RTTI* GetType() const override { return m_Type; }
    const char* GetLoadFailure() const override { return m_Failure; }
    const RTTI* m_Type = nullptr;
    const char* m_Failure = nullptr;
};


class GameManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
            SetManagerInTable(slot, nullptr);
        for (Object* o : m_Created)
            DeleteObject(o);
    }

    // Puts a manager of the slot's class (or of another slot's class) at local ID slot + 1.
    void Store(const char* path, int slot, int classSlot)
    {
        InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string(path), slot + 1);
        const RTTI* type = GetGameManagerTable().types[classSlot];
        Object* object;
        if (classSlot == kPlayerSettingsSlot)
            object = CreateObjectOfType(type, type, id, kMemBaseObject, kCreateObjectDefault);
        else
        {
            StandInManager* manager = static_cast<StandInManager*>(ProduceObject<StandInManager>(kMemBaseObject, kCreateObjectDefault));
            manager->m_Type = type;
            object = manager;
            object->SetInstanceID(id);
            Object::RegisterWithType(object);
        }
        m_Created.push_back(object);
    }
    void StoreAll(const char* path)
    {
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

TEST_F(GameManagerTest, WrongClassFailsWithTheSlotAndIsNotKept)
{
    Store("managers-wrong", kPlayerSettingsSlot, kPlayerSettingsSlot);
    Store("managers-wrong", kInputManagerSlot, kInputManagerSlot);
    Store("managers-wrong", kBuildSettingsSlot, kInputManagerSlot);
    core::string result = LoadGlobalManagersNoGraphics(core::string("managers-wrong"));
    EXPECT_EQ(result, core::string("Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions."));
    EXPECT_TRUE(IsManagerSet(kPlayerSettingsSlot));
    EXPECT_TRUE(IsManagerSet(kInputManagerSlot));
    EXPECT_FALSE(IsManagerSet(kBuildSettingsSlot));
    EXPECT_FALSE(IsManagerSet(kGraphicsSettingsSlot));
}

TEST_F(GameManagerTest, MissingManagerFailsAndLaterSlotsAreNotTried)
{
    Store("managers-missing", kPlayerSettingsSlot, kPlayerSettingsSlot);
    Store("managers-missing", kBuildSettingsSlot, kBuildSettingsSlot);
    core::string result = LoadGlobalManagersNoGraphics(core::string("managers-missing"));
    EXPECT_NE(result.find("Failed to load InputManager (internal index #1)."), core::string::npos);
    EXPECT_FALSE(IsManagerSet(kInputManagerSlot));
    EXPECT_FALSE(IsManagerSet(kBuildSettingsSlot));
}

TEST_F(GameManagerTest, ManagerThatReadUnusableDataFailsWithItsReason)
{
    StoreAll("managers-unusable");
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

TEST_F(GameManagerTest, DestroyedManagerClearsItsSlot)
{
    TagManager* tags = CreateObject<TagManager>();
    SetManagerInTable(kTagManagerSlot, tags);
    EXPECT_EQ(&GetTagManager(), tags);
    DeleteObject(tags);
    EXPECT_EQ(GetManagerFromTable(kTagManagerSlot), nullptr);
}
