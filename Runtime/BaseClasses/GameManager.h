#pragma once
// The settings objects of the manager table (engine-wide and per scene) and the table's fixed
// slots, which the serialized global-managers file and the scenes fill. Main thread only.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/CoreString.h"

enum ManagerTableSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNavMeshProjectSettingsSlot = 13,
    kPhysics2DSettingsSlot = 14,
    kClusterInputManagerSlot = 15,
    kRuntimeInitializeOnLoadManagerSlot = 16,
    kCloudWebServicesManagerSlot = 17,
    kZelkoAnalyticsManagerSlot = 18,
    kZelkoConnectSettingsSlot = 19,
    kCrashReportManagerSlot = 20,
    kPerformanceReportingManagerSlot = 21,
    kStreamingManagerSlot = 22,
    kGlobalManagerSlotCount = 23,
    kOcclusionCullingSettingsSlot = 23,
    kRenderSettingsSlot = 24,
    kLightmapSettingsSlot = 25,
    kNavMeshSettingsSlot = 26,
    kManagerSlotCount = 27
};

// An engine-wide or per-scene settings object with a fixed slot in the manager table. It clears
// its slots when it is unregistered. Main thread only.
class GameManager : public Object
{
    ZELKO_DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    void CleanupBeforeDestroy() override;
    virtual bool ShouldBeSavedWithProject() const { return true; }
    virtual void InitializeManagerState() {}
    virtual void CleanupManagerState() {}
    // Why the stored data this manager read cannot be used (the loader refuses the manager);
    // null when it can.
    virtual const char* GetLoadFailure() const { return nullptr; }
};

// A project-wide manager, stored in the global-managers file.
class GlobalGameManager : public GameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetType()->className; }
};

// A per-scene manager, stored in each scene file.
class LevelGameManager : public GameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetType()->className; }
};

// The 27 manager slots and their class records. Zero at program load; the records are filled once
// by InitTypes at engine start. Main thread only.
struct GameManagerTable
{
    GameManager* managers[kManagerSlotCount];
    const RTTI* types[kManagerSlotCount];

    static void InitTypes();
};

GameManagerTable& GetGameManagerTable();
const char* GetManagerSlotClassName(int slot);
inline GameManager* GetManagerFromTable(int slot) { return GetGameManagerTable().managers[slot]; }
inline void SetManagerInTable(int slot, GameManager* manager) { GetGameManagerTable().managers[slot] = manager; }
inline bool IsManagerSet(int slot) { return GetGameManagerTable().managers[slot] != nullptr; }

// Loads the managers the engine needs before graphics; an empty result on success, else the error.
core::string LoadGlobalManagersNoGraphics(const core::string& path);
core::string LoadGlobalManagersWithGraphics(const core::string& managersPath, const core::string& preloadPath, uint32_t slotMask);

// How the loader reads the preload object of a shared-assets file (its object at local ID 1): the
// instance IDs of the assets it lists, in load order, or false when the object is not a preload
// object. The class of that object lives with asset loading, above this layer, and installs its
// reader when its layer is linked (before main); without a reader no object is a preload object.
typedef bool (*PreloadAssetListReader)(Object& object, dynamic_array<int32_t>& assets);
void SetPreloadAssetListReader(PreloadAssetListReader reader);
