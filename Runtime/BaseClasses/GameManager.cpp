/*
 * Fills a fixed table that pairs each manager slot with a class record and a live object.
 * InitTypes has to run before the two loaders, since both look at the class records.
 * LoadGlobalManagersNoGraphics resolves a short list of slots and stops at the first failure,
 * while LoadGlobalManagersWithGraphics resolves the slots picked by a mask and then reads the
 * preload assets. Both find slot n at local ID n + 1 of the managers file, so renumbering slots
 * breaks existing files.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI GameManager::s_TypeRecord;
RTTI GlobalGameManager::s_TypeRecord;
RTTI LevelGameManager::s_TypeRecord;

namespace
{
GameManagerTable s_GameManagerTable;
PreloadAssetListReader s_PreloadAssetListReader = nullptr;

// Indexed by slot, so the order must match ManagerTableSlot: index 23 is OcclusionCullingSettings,
// the first slot past the global ones. InitTypes also looks classes up by these strings.
const char* const kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NavMeshProjectSettings", "Physics2DSettings",
    "ClusterInputManager", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager",
    "ZelkoAnalyticsManager", "ZelkoConnectSettings", "CrashReportManager",
    "PerformanceReportingManager", "StreamingManager", "OcclusionCullingSettings", "RenderSettings",
    "LightmapSettings", "NavMeshSettings"};

const int kNoGraphicsSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                                kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot};

core::string FailedToLoadManager(int slot)
{
    return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.",
                  kSlotClassNames[slot], slot);
}

Object* ResolveInFile(const core::string& path, int64_t localID)
{
    InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(path, localID);
    return Object::ResolveInstanceID(&id);
}
}

GameManagerTable& GetGameManagerTable()
{
    return s_GameManagerTable;
}

const char* GetManagerSlotClassName(int slot)
{
    return slot >= 0 && slot < kManagerSlotCount ? kSlotClassNames[slot] : nullptr;
}

// A name that finds no class leaves a null record, which the first loader reports as a failure and
// the second skips.
void GameManagerTable::InitTypes()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        s_GameManagerTable.types[slot] = FindTypeByName(kSlotClassNames[slot], kFindTypeCaseSensitive);
}

void GameManager::CleanupBeforeDestroy()
{
    // The scan goes on after a match, so a manager held by two slots is cleared from both and no
    // slot keeps a pointer to it.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (s_GameManagerTable.managers[slot] == this)
            s_GameManagerTable.managers[slot] = nullptr;
    Super::CleanupBeforeDestroy();
}

core::string LoadGlobalManagersNoGraphics(const core::string& path)
{
    for (int slot : kNoGraphicsSlots)
    {
        Object* object = ResolveInFile(path, slot + 1);
        // Only a manager can stand in a slot; any other object leaves the slot empty.
        GameManager* manager = dynamic_pptr_cast<GameManager>(object);
        SetManagerInTable(slot, manager);
        if (object == nullptr)
            return FailedToLoadManager(slot);
        // A manager of another class keeps the slot; start-up fails with it.
        const RTTI* expected = s_GameManagerTable.types[slot];
        // The test accepts a class derived from the expected one, not just the exact class.
        if (manager == nullptr || expected == nullptr || !object->IsDerivedFrom(*expected))
            return FailedToLoadManager(slot);
        if (const char* failure = manager->GetLoadFailure())
        {
            // A manager that refuses its own data is taken out again, so IsManagerSet reports
            // false for the slot.
            SetManagerInTable(slot, nullptr);
            return core::string(failure);
        }
    }
    return core::string();
}

core::string LoadGlobalManagersWithGraphics(const core::string& managersPath, const core::string& preloadPath, uint32_t slotMask)
{
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        // Bit n selects slot n: a mask of 0x1004 loads slots 2 and 12, from local IDs 3 and 13.
        // The 23 global slots fit in the 32 bits.
        if ((slotMask & (1u << slot)) == 0 || s_GameManagerTable.types[slot] == nullptr)
            continue;
        Object* object = ResolveInFile(managersPath, slot + 1);
        // An object that is missing or is no manager stores null and the loop goes on; the errors
        // returned below concern only the preload file.
        SetManagerInTable(slot, dynamic_pptr_cast<GameManager>(object));
    }
    Object* preload = ResolveInFile(preloadPath, 1);
    dynamic_array<int32_t> assets(kMemTempJobAlloc);
    if (preload == nullptr || s_PreloadAssetListReader == nullptr || !s_PreloadAssetListReader(*preload, assets))
        return core::string("PreloadData is missing. It should always be there.");

    PersistentManager& persistent = GetPersistentManager();
    LoadProgress progress;
    persistent.LoadObjectBatchThreaded(assets.data(), int(assets.size()), progress, false);
    // The whole-file load reads the rest of the preload file, and its integration step also
    // integrates what the batch read.
    if (persistent.LoadFileCompletely(preloadPath) != 0)
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}

// Passing null uninstalls the reader, after which LoadGlobalManagersWithGraphics returns its
// PreloadData error.
void SetPreloadAssetListReader(PreloadAssetListReader reader)
{
    s_PreloadAssetListReader = reader;
}

void GameManager::RegisterClass()
{
    RegisterObjectClassOf<GameManager>("GameManager", "", "Core", 9, kClassFlagAbstract);
}

void GlobalGameManager::RegisterClass()
{
    RegisterObjectClassOf<GlobalGameManager>("GlobalGameManager", "", "Core", 6, kClassFlagAbstract);
}

void LevelGameManager::RegisterClass()
{
    RegisterObjectClassOf<LevelGameManager>("LevelGameManager", "", "Core", 3, kClassFlagAbstract);
}
