#pragma once
// Scenes the data builder made, loaded as the player loads them: the build settings list their
// stored paths ("Assets/Scenes/A.zelko"), the lighting merge hears the scene callbacks, and a load
// runs through the scene and preload managers to its end. Main thread; one scope at a time.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SceneLightingSettingsRegistry.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

// Builds root/Assets into root/Data; false, with the build's log as a test failure, when it fails.
inline bool BuildTestDataFolder(const TemporaryFolder& root, std::string& data)
{
    data = root.PathOf("Data");
    LogCapture log;
    ::testing::internal::CaptureStdout();
    const bool built = BuildDataFolder(core::string((root.Path() + "/Assets").c_str()), core::string(data.c_str()));
    const std::string buildLog = std::string(log.Text().c_str()) + ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(built) << buildLog;
    return built;
}

class BuiltSceneList
{
public:
    explicit BuiltSceneList(std::initializer_list<const char*> storedPaths)
    {
        m_Settings = CreateObject<BuildSettings>();
        dynamic_array<core::string> scenes;
        for (const char* path : storedPaths)
            scenes.push_back(core::string(path));
        m_Settings->scenes = scenes;
        m_Settings->OnAfterLoad(kDefaultAwakeFromLoad);
        m_Previous = GetManagerFromTable(kBuildSettingsSlot);
        SetManagerInTable(kBuildSettingsSlot, m_Settings);
        m_CallbacksInstalled = GetSceneLightingSettingsRegistry() != nullptr;
        LightmapSettings::InstallSceneCallbacks();
        GetSceneManager().CreateScene();
    }
    ~BuiltSceneList()
    {
        GetSceneManager().DestroyScene();
        if (!m_CallbacksInstalled)
            LightmapSettings::RemoveSceneCallbacks();
        SetManagerInTable(kBuildSettingsSlot, m_Previous);
        DestroyObjectImmediately(m_Settings, true);
    }
    BuiltSceneList(const BuiltSceneList&) = delete;
    BuiltSceneList& operator=(const BuiltSceneList&) = delete;

    // The scene of that build index, loaded to its end; null when the load did not start.
    static ZelkoScene* Load(int32_t index, SceneLoadMode mode)
    {
        LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex("", index, mode, true);
        if (operation == nullptr)
            return nullptr;
        ZelkoScene* scene = operation->GetScene();
        GetPreloadManager().WaitForAllOperations();
        operation->Release();
        return scene;
    }

private:
    BuildSettings* m_Settings = nullptr;
    GameManager* m_Previous = nullptr;
    bool m_CallbacksInstalled = false;
};
