#pragma once
#include <utility>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/ZelkoGUID.h"

struct RTTI;

// What the running build was made with (manager-table slot 10): its scenes in build order and the
// archive file names they are stored under, rendering switches, the debug flag, graphics APIs to
// try and the engine version that wrote the data. The level names always match the scene count
// after loading, and the class hashes stay sorted by class record, then hash. Loading data older
// than "5.0.0a1" marks the settings unusable. Main thread only; read-only after
// loading.
class BuildSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef std::pair<const RTTI*, Hash128> ClassHash;

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    const char* GetLoadFailure() const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A copy of the scene path; empty when the index is out of range.
    core::string GetSceneNameByIndex(int index) const;
    // The build index of a scene name, path or relative path; -1 when none matches.
    int GetSceneIndexByName(const core::string& name) const;
    // The path as scripts write it: without its extension and without a leading "Assets/" folder.
    static core::string GetSceneRelativeName(const core::string& path);

    dynamic_array<core::string> scenes;
    dynamic_array<core::string> m_LevelNames;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    ZelkoGUID buildGUID;
    dynamic_array<ClassHash> runtimeClassHashes;
    dynamic_array<std::pair<Hash128, Hash128> > scriptHashes;
    bool enableDynamicBatching, hasShadows, hasSoftShadows, hasLocalLightShadows, isDebugBuild;
    bool isWsaHolographicRemotingEnabled, usesOnMouseEvents, hasClusterRendering;
    core::string m_AuthToken;
    core::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;

private:
    void SortClassHashes();
    // Read from data older than the first supported version.
    bool m_Incompatible;
};

BuildSettings* FindBuildSettings();
BuildSettings& GetBuildSettings();
