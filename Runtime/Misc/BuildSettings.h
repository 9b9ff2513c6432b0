#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DynamicArray.h"

// The scenes of the build in build order, with one level file name "level%d" per scene, made
// when the settings are loaded or set. Read by the scene manager; main thread.
class BuildSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    BuildSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_Scenes(label), m_LevelFiles(label) {}

    void OnAfterLoad(int mode) override;
    void SetScenes(const dynamic_array<core::string>& scenes);
    size_t GetSceneCount() const { return m_Scenes.size(); }
    const core::string& GetScenePath(size_t index) const { return m_Scenes[index]; }
    const core::string& GetLevelFileName(size_t index) const { return m_LevelFiles[index]; }
    // Case-insensitive in ASCII letters; without "/" the name matches a path's last component
    // without extension, with "/" a whole path, else a path without extension and without a
    // leading "Assets/". The lowest index, -1 when none.
    int32_t FindSceneIndex(const char* name) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void MakeLevelFileNames();

    dynamic_array<core::string> m_Scenes;
    dynamic_array<core::string> m_LevelFiles;
};

// The settings in the manager table, or null before they are loaded.
BuildSettings* GetBuildSettingsPtr();
