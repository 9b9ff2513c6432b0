/*
 * Builds data folders from sources and checks what the player would find in them. The fixture's
 * tests build the repository's own assets once, in this process, mount the result and read objects
 * back through the engine's loader; they share that folder, the script manager and the loaded
 * objects, so a test that changes a global puts the old value back. Other tests write small source
 * folders of their own, and most of those run the builder as a separate program through RunBuilder
 * and judge its exit code, its output and the files it leaves. Helper functions lead from a
 * scene's name to its built file and from there to objects and behaviours.
 */
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "Game/Menus/NoticeWidgets/TipNoticeScreen.h"
#include "Game/Menus/PauseMenu/PauseMenuScreen.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/SoundEffects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/TestShaderSource.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ShaderCompiler.h"
#include "Modules/JSON/JSONDocument.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/HeadlessGLContext.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
// The check on Mesa calls GL by name, as the GL test support does.
#include <GLES3/gl3.h>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/Balls/PrefabSet.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/Tables/SaveCipher.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

namespace fs = std::filesystem;

namespace
{
// The repository's sources built in this process, the archive mounted over the output folder as
// the player mounts it (members first, loose files through to the local file system) and the
// current directory set to it, as the player has it when it loads the global managers. The mount
// is a handler chain of the suite's own, registered while its tests run; the files they open are
// closed after them.
class BuiltDataTest : public ::testing::Test
{
protected:
    // The order is fixed by what each step needs: the folder must be built before it can be
    // mounted, and the script manager and the file scope must exist before the first object is
    // loaded. Loading the scripts comes last, and every test of the suite then relies on it.
    static void SetUpTestSuite()
    {
        // The built-in skin's classes construct through internal calls.
        RegisterAllInternalCalls();
        s_Root = new TemporaryFolder("data");
        // The output is one level below the temporary root, because the builder keeps its cache
        // beside the output folder. Both then vanish with the root.
        s_Data = s_Root->PathOf("Data");
        ASSERT_TRUE(BuildDataFolder(core::string(ZELKO_ASSETS_FOLDER), core::string(s_Data.c_str())));
        s_Mounted = new MountedDataFolder;
        ASSERT_TRUE(s_Mounted->Mount(s_Data));
        s_Scripts = new BuildScriptManager;
        s_OpenedFiles = new OpenedFilesScope;
        // As the player does with the global managers: the scripts are loaded before any scene,
        // so that the scenes' behaviours make their script instances.
        PreloadData* scripts = Load<PreloadData>("globalgamemanagers.assets", 1);
        ASSERT_NE(scripts, nullptr);
        for (const PPtr<Object>& script : scripts->GetAssets())
            ASSERT_NE(Object::IDToPointer(script.GetInstanceID()), nullptr);
    }
    // Takes things down in the reverse order: opened files are closed while the mount that serves
    // them still exists, and the folder on disk is deleted once nothing reads from it. Pointers
    // that the set-up did not reach are null, and deleting those does nothing.
    static void TearDownTestSuite()
    {
        delete s_OpenedFiles;
        s_OpenedFiles = nullptr;
        delete s_Scripts;
        s_Scripts = nullptr;
        delete s_Mounted;
        s_Mounted = nullptr;
        delete s_Root;
        s_Root = nullptr;
    }
    // Loaded objects stay until the suite ends (destroying a stored object would keep the file
    // from producing it again); the suite's end takes them back with their files.
    template<class T>
    static T* Load(const char* file, int64_t localID) { return BuiltFileObjects::Load<T>(file, localID); }

    // Gives local ID and class name of each stored object, in the file's order. Tests use it to
    // find an object whose ID is the builder's choice, and load just the ones they need.
    static std::vector<std::pair<int64_t, std::string> > ListObjects(const char* file)
    {
        return BuiltFileObjects::ListObjects(file);
    }

    // gtest makes a new fixture object for each test, so whatever should outlive one test has to
    // be static. That is what allows a single build to serve the whole suite.
    static TemporaryFolder* s_Root;
    static std::string s_Data;
    static MountedDataFolder* s_Mounted;
    static OpenedFilesScope* s_OpenedFiles;
    static BuildScriptManager* s_Scripts;
};
TemporaryFolder* BuiltDataTest::s_Root = nullptr;
std::string BuiltDataTest::s_Data;
MountedDataFolder* BuiltDataTest::s_Mounted = nullptr;
OpenedFilesScope* BuiltDataTest::s_OpenedFiles = nullptr;
BuildScriptManager* BuiltDataTest::s_Scripts = nullptr;
}

TEST_F(BuiltDataTest, DataFolderHoldsTheBootOptionsTheArchiveAndTheBuiltinResources)
{
    EXPECT_TRUE(fs::is_regular_file(s_Data + "/boot.config"));
    EXPECT_TRUE(fs::is_regular_file(s_Data + "/data.zelko3d"));
    EXPECT_TRUE(fs::is_regular_file(s_Data + "/zelko default resources"));
    EXPECT_TRUE(fs::is_regular_file(s_Data + "/Resources/zelko_builtin_extra"));
    // FileExists asks the engine's file system, which looks through the mounted archive, and
    // fs::exists asks the disk. The same path must give yes to the first and no to the second.
    EXPECT_TRUE(FileExists(core::string((s_Data + "/globalgamemanagers").c_str()))) << "served by the archive";
    EXPECT_FALSE(fs::exists(s_Data + "/globalgamemanagers")) << "only inside the archive";
    // Two entries may stand beside each other here: the output and the cache folder named after
    // it. A staging folder that survived a successful build would be a third one and fail the
    // comparison.
    for (const fs::directory_entry& entry : fs::directory_iterator(s_Root->Path()))
    {
        // The build cache lives beside the folder it was made for.
        if (entry.path().filename() != ".Data.build-cache")
        {
            EXPECT_EQ(entry.path().filename(), "Data") << "no staging folder is left behind";
        }
    }
}

TEST_F(BuiltDataTest, TheBootOptionsCarryTheProgressCipherSettings)
{
    BootConfigData options;
    // An argument list with no entries, closed by a null pointer, so that the options come from
    // the file alone.
    const char* const noArguments[] = {nullptr};
    ASSERT_TRUE(options.LoadFile(noArguments, 0, (s_Data + "/boot.config").c_str()));
    const char* phrase = options.GetValue(SaveManager::kPassPhraseOption);
    const char* vector = options.GetValue(SaveManager::kVectorOption);
    ASSERT_NE(phrase, nullptr);
    EXPECT_GT(std::strlen(phrase), 0u);
    ASSERT_NE(vector, nullptr);
    // The vector's length has to be exactly what the cipher takes, while the phrase just has to be
    // non-empty. The values themselves are not compared, so they can change without touching this
    // test.
    EXPECT_EQ(std::strlen(vector), size_t(SaveCipher::kVectorLength));
}

TEST_F(BuiltDataTest, GlobalManagersSitInTheirSlotsWithTheDefaults)
{
    const GameManagerTable& table = GetGameManagerTable();
    const auto objects = ListObjects("globalgamemanagers");
    ASSERT_FALSE(objects.empty());
    std::vector<std::string> slots;
    // A manager's local ID is its slot plus one, so ID 1 belongs to slot 0 and table.types is read
    // at localID - 1. The range is asserted first, because an ID of 0 would read before the
    // table's start.
    for (const auto& [localID, className] : objects)
    {
        ASSERT_GE(localID, 1);
        ASSERT_LE(localID, kGlobalManagerSlotCount);
        ASSERT_NE(table.types[localID - 1], nullptr) << className;
        EXPECT_EQ(className, table.types[localID - 1]->className) << "local ID " << localID;
        slots.push_back(className);
    }
    // The loop above accepts gaps between the slots, so it cannot notice a manager that was left
    // out. This list pins which ones are stored and in which order.
    EXPECT_EQ(slots, (std::vector<std::string>{"PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
                                                "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager",
                                                "BuildSettings", "QualitySettings", "ResourceManager",
                                                "RuntimeInitializeOnLoadManager", "ZelkoConnectSettings"}));

    // The same rule of slot plus one is used in the other direction here: the constant names the
    // slot, and the loader wants the local ID.
    AudioManager* audio = Load<AudioManager>("globalgamemanagers", kAudioManagerSlot + 1);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetVolume(), 1.0f);
    EXPECT_EQ(audio->GetSpeakerMode(), 2);
    EXPECT_EQ(audio->GetVirtualVoiceCount(), 512);
    EXPECT_EQ(audio->GetRealVoiceCount(), 32);
    EXPECT_FALSE(audio->IsAudioDisabled());
    EXPECT_TRUE(audio->GetVirtualizeEffects());

    // The game's data enables no cloud service and names no endpoint.
    ZelkoConnectSettings* connect = Load<ZelkoConnectSettings>("globalgamemanagers", kZelkoConnectSettingsSlot + 1);
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->GetEnabled());
    EXPECT_FALSE(connect->m_TestMode);
    EXPECT_TRUE(connect->m_TestEventUrl.empty() && connect->m_TestConfigUrl.empty());
    // The parts are asked one by one, because the switch of the whole says nothing about the value
    // stored in each part.
    for (const BaseConnectSettings* part : connect->GetParts())
        EXPECT_FALSE(part->GetEnabled());
    EXPECT_TRUE(connect->m_ZelkoAnalyticsSettings.m_TestEventUrl.empty() && connect->m_CrashReportingSettings.m_EventUrl.empty());

    TimeManager* time = Load<TimeManager>("globalgamemanagers", kTimeManagerSlot + 1);
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time->GetMaximumAllowedTimestep(), 0.33333334f);
    EXPECT_FLOAT_EQ(time->GetMaximumParticleTimestep(), 0.03f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);

    InputManager* input = Load<InputManager>("globalgamemanagers", kInputManagerSlot + 1);
    ASSERT_NE(input, nullptr);
    // The expected axes come from a fresh manager after Reset instead of being listed here, so the
    // test follows the engine's defaults when they change. The sizes are compared by an assertion
    // before the loop reads both lists at the same index.
    InputManager* defaults = CreateObject<InputManager>();
    defaults->Reset();
    ASSERT_EQ(input->GetAxes().size(), defaults->GetAxes().size());
    for (size_t i = 0; i < input->GetAxes().size(); ++i)
    {
        EXPECT_EQ(input->GetAxes()[i].GetName(), defaults->GetAxes()[i].GetName());
        EXPECT_EQ(input->GetAxes()[i].positiveButton, defaults->GetAxes()[i].positiveButton) << i;
        EXPECT_EQ(input->GetAxes()[i].sensitivity, defaults->GetAxes()[i].sensitivity) << i;
    }
    EXPECT_EQ(input->GetAxes()[0].GetName(), core::string("Horizontal"));
    // This object was created by the test and belongs to no file, so it is destroyed here. The
    // loaded managers are left alone, as the suite's other tests may load them again.
    DestroyObjectImmediately(defaults);
}

namespace
{
// The scenes of the build after the splash: the whole names of the scene-name table (its
// entries 2 to 4 are the prefixes of numbered scenes), the profile setup's scene and the links
// screen's test scene.
const char* const kMenuScenes[] = {GameNames::SceneNames::Entry0,  GameNames::SceneNames::Entry1,  GameNames::SceneNames::Entry5,
                                   GameNames::SceneNames::Entry6,  GameNames::SceneNames::Entry7,  GameNames::SceneNames::Entry8,
                                   GameNames::SceneNames::Entry9,  GameNames::SceneNames::Entry10, GameNames::SceneNames::Entry11,
                                   GameNames::SceneNames::Entry12, GameNames::SceneNames::Entry13, "ProfileSetup", "Links"};
// Computed from the array so that the offsets below follow when a scene is added. With the 13
// names above, level0 is the splash, level1 to level13 are the menus, and the first level of the
// game is level14.
constexpr size_t kMenuSceneCount = sizeof(kMenuScenes) / sizeof(kMenuScenes[0]);

// Built scene files are named by their position in the scene list and not by the scene's name, so
// the mapping from one to the other goes through an index.
std::string LevelFile(size_t index) { return "level" + std::to_string(index); }

// The built scene file of a scene source, by its place in the scene list.
std::string SceneFileOf(const char* source)
{
    // Walks the scene list and counts the lines that name a scene. Empty lines and those starting
    // with # do not advance the index: after "# menus", a blank line and "Scenes/A.scene", the
    // line "Scenes/B.scene" stands for level1. The line must match exactly, and a scene that is
    // not listed gives an empty string.
    std::ifstream list(std::string(ZELKO_ASSETS_FOLDER) + "/Content/Scenes.list");
    std::string line;
    size_t index = 0;
    while (std::getline(list, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        if (line == source)
            return LevelFile(index);
        ++index;
    }
    return std::string();
}

// The components of each game object of a built scene, by the object's name: a behaviour by its
// script's class name, another component by its class name.
std::map<std::string, std::vector<std::string> > ComponentsByObject(const std::string& file)
{
    // Objects of one name share one entry, with their components appended in turn, and repeated
    // components stay in the list, so a caller can count them. A behaviour whose script does not
    // resolve adds nothing, which makes a check for that script's name fail.
    std::map<std::string, std::vector<std::string> > scripts;
    for (const auto& [id, className] : BuiltFileObjects::ListObjects(file.c_str()))
    {
        if (className != "GameObject")
            continue;
        GameObject* object = BuiltFileObjects::Load<GameObject>(file.c_str(), id);
        std::vector<std::string>& list = scripts[object->GetName()];
        for (int i = 0; i < object->GetComponentCount(); ++i)
        {
            Zelko::Component* component = object->GetComponentAtIndex(i);
            // A behaviour's own class is MonoBehaviour whatever it does, so its script is asked
            // for the name that tells them apart. Every other component is told by its engine
            // class.
            MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component);
            if (behaviour == nullptr)
                list.push_back(component->GetType()->className);
            else if (MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(behaviour->GetScript().GetInstanceID())))
                list.push_back(script->GetScriptClassName().c_str());
        }
    }
    return scripts;
}

// The first behaviour of the scene's object of that name whose script is T.
template<class T>
T* BehaviourOf(const std::string& file, const char* objectName)
{
    // Objects of another name are passed over, and so is a behaviour without a managed instance.
    // The class is compared by the address of its registration, so a script derived from T is no
    // match. If the first object of that name lacks the script, the search goes on to the next
    // one, and null is returned when the scene is exhausted.
    for (const auto& [id, className] : BuiltFileObjects::ListObjects(file.c_str()))
    {
        GameObject* object = className == "GameObject" ? BuiltFileObjects::Load<GameObject>(file.c_str(), id) : nullptr;
        if (object == nullptr || strcmp(object->GetName(), objectName) != 0)
            continue;
        for (int i = 0; i < object->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object->GetComponentAtIndex(i)))
                if (behaviour->GetInstance() != nullptr && GetScriptingObjectClass(behaviour->GetInstance()) == &T::s_ManagedClass)
                    return reinterpret_cast<T*>(behaviour->GetInstance());
    }
    return nullptr;
}
}

TEST_F(BuiltDataTest, BuildSettingsListTheScenesInOrderAndCarryTheEngineVersion)
{
    BuildSettings* settings = Load<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    // The splash, the menus, the seven worlds of ten levels, the seven world maps and their fourteen
    // item stages.
    constexpr size_t kLevelCount = 70;
    // With 13 menus the sum is 1 + 13 + 70 + 7 + 14 = 105 scenes. The sizes are asserted first
    // because the loops below index both lists without further checks.
    ASSERT_EQ(settings->scenes.size(), 1 + kMenuSceneCount + kLevelCount + 7 + 14);
    ASSERT_EQ(settings->m_LevelNames.size(), 1 + kMenuSceneCount + kLevelCount + 7 + 14);
    EXPECT_EQ(settings->scenes[0], core::string("Assets/Scenes/Intro.zelko"));
    for (size_t i = 0; i < kMenuSceneCount; ++i)
    {
        // Scene 0 is the splash, so menu i is found at i + 1 in both lists.
        EXPECT_EQ(settings->scenes[i + 1], core::string(("Assets/Scenes/" + std::string(kMenuScenes[i]) + ".zelko").c_str()));
        EXPECT_EQ(settings->m_LevelNames[i + 1], core::string(LevelFile(i + 1).c_str()));
    }
    // The levels after the menus, world by world.
    for (size_t i = 0; i < kLevelCount; ++i)
    {
        // Ten levels make a world, and both numbers count from one. For i = 37 the world is 37 /
        // 10 + 1 = 4 and the level 37 % 10 + 1 = 8, so scene 1 + 13 + 37 = 51 must be Level-4-8,
        // stored in level51.
        const std::string level = "Level-" + std::to_string(i / 10 + 1) + "-" + std::to_string(i % 10 + 1);
        EXPECT_EQ(settings->scenes[1 + kMenuSceneCount + i], core::string(("Assets/Scenes/" + level + ".zelko").c_str()));
        EXPECT_EQ(settings->m_LevelNames[1 + kMenuSceneCount + i], core::string(LevelFile(1 + kMenuSceneCount + i).c_str()));
    }
    // The first world's menu, where the level's exits lead.
    EXPECT_EQ(settings->scenes[1 + kMenuSceneCount + kLevelCount], core::string("Assets/Scenes/World-1.zelko"));
    EXPECT_EQ(settings->m_LevelNames[0], core::string("level0"));
    EXPECT_EQ(settings->m_Version, core::string(GetEngineVersion()));
}

// Every menu scene carries the objects the registry's getters find by name, each with the
// components the game's code takes from it.
TEST_F(BuiltDataTest, EveryMenuSceneCarriesTheServiceObjectsWithTheirComponents)
{
    // An object that needs several components has one row for each, like the sound object with its
    // script and its AudioSource. The same rows are checked against every menu scene, so a service
    // object added to one scene but forgotten in another is reported with the scene's name.
    const std::pair<const char*, const char*> expected[] = {
        {GameNames::RegistryObjectName, "SceneRegistry"},         {GameNames::TextsObjectName, "LocalizedTexts"},
        {GameNames::SoundObjectName, "SoundEffects"},              {GameNames::SoundObjectName, "AudioSource"},
        {GameNames::ProgressObjectName, "ProgressFacade"},
        {GameNames::MenuStateObjectName, "MenuState"},             {GameNames::OnceFlagsObjectName, "OnceFlags"},
        {GameNames::LoadingOverlayObjectName, "LoadingOverlay"},   {GameNames::LoadingOverlayObjectName, "FrameAnimator"},
        {GameNames::ThemeObjectName, "ThemeAssets"},               {GameNames::ThemeListObjectName, "ThemeCatalog"},
        {GameNames::ThemeSecondObjectName, "WorldThemeTable"},     {GameNames::HintScreenObjectName, "HintPopupScreen"},
    };
    // Starts at 1 to leave out the splash, and takes kMenuSceneCount in, since the menus fill the
    // positions 1 to 13.
    for (size_t scene = 1; scene <= kMenuSceneCount; ++scene)
    {
        const std::map<std::string, std::vector<std::string> > scripts = ComponentsByObject(LevelFile(scene));
        for (const auto& [name, script] : expected)
        {
            const auto found = scripts.find(name);
            // An assertion, because the next line looks into the entry that was found.
            ASSERT_NE(found, scripts.end()) << kMenuScenes[scene - 1] << ": " << name;
            EXPECT_NE(std::find(found->second.begin(), found->second.end(), script), found->second.end())
                << kMenuScenes[scene - 1] << ": " << name << " without " << script;
        }
    }
    // "Links" is the last name in kMenuScenes, which puts it at the position equal to the count.
    EXPECT_EQ(ComponentsByObject(LevelFile(kMenuSceneCount)).count("LinksScreen"), 1u) << "the links screen's test scene";
}

// The first level carries its in-level screens and the service objects they take; its exits
// lead to the first world's menu, which carries the service objects of every menu scene.
TEST_F(BuiltDataTest, TheFirstLevelCarriesItsScreensAndItsWorldMenuTheServiceObjects)
{
    // The first level follows the splash and the menus directly, hence 1 + kMenuSceneCount.
    const std::map<std::string, std::vector<std::string> > level = ComponentsByObject(LevelFile(1 + kMenuSceneCount));
    const std::pair<const char*, const char*> expected[] = {
        {"PauseScreen", "PauseScreen"},           {"StockCountHud", "StockCountHud"},   {"StockCountHud", "StockCountLayout"},
        {"StockCountHud", "FrameAnimator"},       {"FillBarHud", "FillBarHud"},         {GameNames::BreakerScreenObjectName, "ExplosiveBallHud"},
        {"PauseMenuScreen", "PauseMenuScreen"},   {"LevelExitScreen", "LevelExitScreen"}, {"LevelLostScreen", "LevelLostScreen"},
        {GameNames::GoalDisplayObjectNameA, "LevelResultScreen"}, {GameNames::TextsObjectName, "LocalizedTexts"},
        {GameNames::MenuStateObjectName, "MenuState"}, {GameNames::LoadingOverlayObjectName, "LoadingOverlay"},
        {GameNames::ThemeObjectName, "ThemeAssets"}, {GameNames::HintsObjectName, "HintBuilder"},
    };
    for (const auto& [name, script] : expected)
    {
        const auto found = level.find(name);
        ASSERT_NE(found, level.end()) << name;
        EXPECT_NE(std::find(found->second.begin(), found->second.end(), script), found->second.end()) << name << " without " << script;
    }
    // The table above is satisfied by a single layout component. ComponentsByObject keeps repeated
    // names, so the four layouts can be counted here.
    EXPECT_EQ(std::count(level.at("StockCountHud").begin(), level.at("StockCountHud").end(), std::string("StockCountLayout")), 4)
        << "one layout per device class";
    const std::map<std::string, std::vector<std::string> > world = ComponentsByObject(LevelFile(2 + kMenuSceneCount));
    for (const char* name : {GameNames::RegistryObjectName, GameNames::LoadingOverlayObjectName, GameNames::TextsObjectName})
        EXPECT_EQ(world.count(name), 1u) << name;
}

// The overlay's four skins hold the custom styles the screens draw with; the theme catalogue
// has an entry for every theme the world table names, which never names the same theme twice.
TEST_F(BuiltDataTest, TheServiceObjectsCarryTheirSkinsLayoutsFramesAndThemes)
{
    const std::string scene = LevelFile(1);
    LoadingOverlay* overlay = BehaviourOf<LoadingOverlay>(scene, GameNames::LoadingOverlayObjectName);
    ASSERT_NE(overlay, nullptr);
    // The two arrays are indexed by the same device class, so a skin and its layout are checked in
    // pairs. The fields are separate members of the overlay, which is why they are gathered by
    // hand.
    ZelkoEngine::GUISkin* const skins[] = {overlay->skin0, overlay->skin1, overlay->skin2, overlay->skin3};
    LoadingOverlay::Layout* const layouts[] = {overlay->layout0, overlay->layout1, overlay->layout2, overlay->layout3};
    for (int deviceClass = 0; deviceClass < 4; ++deviceClass)
    {
        ZelkoEngine::GUISkin* skin = skins[deviceClass];
        ASSERT_NE(skin, nullptr) << deviceClass;
        ASSERT_NE(skin->get_customStyles(), nullptr);
        // Nineteen styles have the indices 0 to 18. The count is exact, so a style added to the
        // skins has to be added here as well.
        EXPECT_EQ(skin->get_customStyles()->length, 19) << "the screens draw with custom styles up to 18";
        ASSERT_NE(layouts[deviceClass], nullptr);
        EXPECT_EQ(layouts[deviceClass]->length, 3) << "screen, caption, animation";
    }
    // Guards against one skin being wired into every slot, which the loop above would accept.
    EXPECT_NE(skins[0], skins[3]);
    FrameAnimator* animator = BehaviourOf<FrameAnimator>(scene, GameNames::LoadingOverlayObjectName);
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->frames, nullptr);
    EXPECT_EQ(animator->frames->m_Size, 8);
    EXPECT_EQ(animator->loopMode, 1);

    HintPopupScreen* hints = BehaviourOf<HintPopupScreen>(scene, GameNames::HintScreenObjectName);
    ASSERT_NE(hints, nullptr);
    // The same managed object is expected in both screens, not just an equal one: references to
    // one asset must resolve to one loaded object.
    EXPECT_EQ(hints->skin0, skins[0]) << "one skin asset for both";
    EXPECT_NE(hints->skin2, nullptr);
    EXPECT_NE(hints->label3, nullptr);

    ThemeCatalog* catalog = BehaviourOf<ThemeCatalog>(scene, GameNames::ThemeListObjectName);
    ASSERT_NE(catalog, nullptr);
    ASSERT_NE(catalog->entries, nullptr);
    EXPECT_EQ(catalog->entries->m_Size, 9);
    WorldThemeTable* worlds = BehaviourOf<WorldThemeTable>(scene, GameNames::ThemeSecondObjectName);
    ASSERT_NE(worlds, nullptr);
    ASSERT_NE(worlds->items, nullptr);
    ASSERT_EQ(worlds->items->m_Size, 7);
    for (int32_t world = 0; world < 7; ++world)
    {
        // The world table names themes by their IDs, which are not positions in the catalogue.
        // IndexOfId gives a negative number for an ID the catalogue lacks, so 0 and above means
        // that the theme exists.
        WorldThemeItem* item = worlds->items->m_Items->At<WorldThemeItem*>(world);
        EXPECT_GE(ThemeList::IndexOfId(catalog->entries, item->ThemeId), 0) << world;
        EXPECT_GE(ThemeList::IndexOfId(catalog->entries, item->AlternativeThemeId), 0) << world;
        EXPECT_NE(item->ThemeId, item->AlternativeThemeId) << world;
    }
}

TEST_F(BuiltDataTest, FirstSceneHoldsTheGameObjectWithItsBehaviourAndScript)
{
    // The splash scene's first object carries the start-up line; its screens follow.
    const std::vector<std::pair<int64_t, std::string> > objects = ListObjects("level0");
    // The list is cut to its first three entries below, so there must be at least three.
    ASSERT_GE(objects.size(), 3u);
    using Listed = std::vector<std::pair<int64_t, std::string> >;
    const Listed first(objects.begin(), objects.begin() + 3);
    EXPECT_EQ(first, (Listed{{1, "GameObject"}, {2, "Transform"}, {3, "MonoBehaviour"}}));
    GameObject* gameObject = Load<GameObject>("level0", 1);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "Startup");
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    // Loading the same local ID again gives the same object, so comparing pointers is enough to
    // show that the component list and the file agree.
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), Load<Transform>("level0", 2));
    MonoBehaviour* behaviour = Load<MonoBehaviour>("level0", 3);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), behaviour);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), gameObject);
    EXPECT_TRUE(behaviour->GetEnabled());

    // The behaviour stores a reference to its script in another file. The reference's instance ID
    // leads to the script that the suite's set-up has already loaded.
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(behaviour->GetScript().GetInstanceID()));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), core::string("StartupLog"));
    EXPECT_EQ(script->GetAssemblyName(), core::string("Assembly-CSharp"));
    // The global managers' preload data loads the scripts of every scene with the managers.
    PreloadData* preload = Load<PreloadData>("globalgamemanagers.assets", 1);
    ASSERT_NE(preload, nullptr);
    // The entry is matched by instance ID: the preload list has to hold this very script and not
    // just one with the same class name.
    EXPECT_NE(std::find_if(preload->GetAssets().begin(), preload->GetAssets().end(),
                           [&](const PPtr<Object>& asset) { return asset.GetInstanceID() == script->GetInstanceID(); }),
              preload->GetAssets().end());
    PreloadData* shared = Load<PreloadData>("sharedassets0.assets", 1);
    ASSERT_NE(shared, nullptr);
}

TEST_F(BuiltDataTest, BuiltinResourcesHoldTheErrorAndClearShadersTheDefaultFontAndTheScriptsUnderTheirTableIDs)
{
    // This file is read by its full path on disk, as it lies beside the archive and not inside it.
    const auto objects = ListObjects((s_Data + "/zelko default resources").c_str());
    std::vector<std::pair<int64_t, std::string> > expected{{17, "Shader"},      {68, "Shader"},       {10001, "Texture2D"},
                                                           {10100, "Material"},  {10101, "Shader"},    {10102, "Font"},
                                                           {10103, "Texture2D"}, {10104, "Material"}, {10202, "Mesh"},
                                                           {10211, "Mesh"},      {10212, "Mesh"},      {10213, "Mesh"},
                                                           {10403, "Texture2D"}, {10404, "Sprite"},    {11000, "MonoBehaviour"}};
    // The skin's textures take 26 IDs in a row. The lists are compared whole and in order, so an
    // extra object fails the test as surely as an absent one.
    for (int64_t skinTexture = 11001; skinTexture <= 11026; ++skinTexture)
        expected.emplace_back(skinTexture, "Texture2D");
    for (int64_t script : {11994, 11996, 11997, 12001, 13312, 13313})
        expected.emplace_back(script, "MonoScript");
    expected.emplace_back(17000, "ComputeShader");
    EXPECT_EQ(objects, expected);
    // The skinning compute shader: its twelve kernels in one variant.
    ComputeShader* skinning = Load<ComputeShader>((s_Data + "/zelko default resources").c_str(), 17000);
    ASSERT_NE(skinning, nullptr);
    ASSERT_EQ(skinning->GetVariantSources().size(), 1u);
    EXPECT_EQ(skinning->GetVariantSources()[0].m_Kernels.size(), 12u);
    // The render loops' meshes, found by name: the unit cube, the two spheres that hold the unit
    // sphere (flat faces, three corners each) and the spot light's pyramid, one sub-mesh each.
    for (const auto& [id, name, vertices, indices] : {std::tuple<int64_t, const char*, int, int>{10202, "Cube.fbx", 24, 36},
                                                      {10211, "icosphere.fbx", 240, 240},
                                                      {10212, "icosahedron.fbx", 60, 60},
                                                      {10213, "pyramid.fbx", 5, 18}})
    {
        // The counts follow from the shapes. A cube has 6 faces of 4 corners, 24 vertices, and 6 x
        // 2 x 3 = 36 indices. The flat-faced spheres share no vertices, so vertices and indices
        // agree: 20 faces give 60, and 80 give 240. The pyramid shares its 5 corners among 4 sides
        // and 2 triangles of the base, 6 x 3 = 18 indices.
        Mesh* mesh = Load<Mesh>((s_Data + "/zelko default resources").c_str(), id);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_STREQ(mesh->GetName(), name);
        EXPECT_EQ(int(mesh->GetVertexCount()), vertices) << name;
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u) << name;
        EXPECT_EQ(int(mesh->GetSubMesh(0).indexCount), indices) << name;
    }
    // The soft spot cookie the render settings default to: square, as spot cookies must be.
    Texture2D* soft = Load<Texture2D>((s_Data + "/zelko default resources").c_str(), 10001);
    ASSERT_NE(soft, nullptr);
    EXPECT_STREQ(soft->GetName(), "Soft.psd");
    EXPECT_EQ(soft->GetDataWidth(), 64);
    EXPECT_EQ(soft->GetDataHeight(), 64);
    // The engine logo of the splash: a 256 x 128 texture and the sprite that covers it.
    Texture2D* logo = Load<Texture2D>((s_Data + "/zelko default resources").c_str(), 10403);
    Sprite* logoSprite = Load<Sprite>((s_Data + "/zelko default resources").c_str(), 10404);
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(logoSprite, nullptr);
    EXPECT_STREQ(logo->GetName(), "ZelkoSplash-cube.png");
    EXPECT_STREQ(logoSprite->GetName(), "ZelkoSplash-cube.png");
    EXPECT_EQ(logo->GetDataWidth(), 256);
    EXPECT_EQ(logo->GetDataHeight(), 128);
    // The sprite's rectangle spans the texture's full size, so the whole logo is drawn, and the
    // reference below shows that it draws this very texture.
    EXPECT_EQ(logoSprite->GetRect(), Rectf(0, 0, 256, 128));
    EXPECT_EQ(logoSprite->RenderDataBlock().texture.GetInstanceID(), logo->GetInstanceID());
    // The error shader: one subshader of one pass; the clear shader: one pass per combination of
    // the clear flags (colour 1, depth 2, stencil 4), each writing just what its flags name.
    for (const auto& [id, name, passes] : {std::tuple<int64_t, const char*, int>{17, "Hidden/InternalErrorShader", 1},
                                           {68, "Hidden/InternalClear", 8}})
    {
        Shader* shader = Load<Shader>((s_Data + "/zelko default resources").c_str(), id);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_STREQ(shader->GetName(), name);
        EXPECT_EQ(shader->GetActivePassCount(), passes) << name;
    }
    Shader* clear = Load<Shader>((s_Data + "/zelko default resources").c_str(), 68);
    ASSERT_NE(clear, nullptr);
    Tessik::IntShader* model = clear->GetRuntimeShader();
    // The model can be null when the shader was not parsed into its runtime form, so it is tested
    // before it is used, and the assertion after it covers both outcomes.
    Tessik::SubShader* subShader = model != nullptr ? model->GetActiveSubShader() : nullptr;
    ASSERT_NE(subShader, nullptr);
    ASSERT_EQ(subShader->GetPassCount(), 8);
    for (int flags = 0; flags < 8; ++flags)
    {
        // The pass index is the set of flags itself. Pass 5 is 1 + 4, colour and stencil: its
        // colour mask is 15, the four channel bits, its depth write is 0, its stencil write mask
        // is 255 and its stencil operation is 2. Pass 0 writes nothing.
        const Tessik::ShaderState::Values& state = subShader->GetPass(flags)->GetState().GetValues();
        EXPECT_EQ(state.rtBlend[0].colMask.val, (flags & 1) != 0 ? 15.0f : 0.0f) << "pass " << flags;
        EXPECT_EQ(state.zWrite.val, (flags & 2) != 0 ? 1.0f : 0.0f) << "pass " << flags;
        EXPECT_EQ(state.zTest.val, 8.0f) << "pass " << flags << " draws whatever the depth buffer holds";
        EXPECT_EQ(state.stencilWriteMask.val, (flags & 4) != 0 ? 255.0f : 0.0f) << "pass " << flags;
        EXPECT_EQ(state.stencilOp.pass.val, (flags & 4) != 0 ? 2.0f : 0.0f) << "pass " << flags << " replaces the stencil or keeps it";
        EXPECT_EQ(state.stencilRef.val, 0.0f) << "pass " << flags;
    }
}

TEST_F(BuiltDataTest, TheBuiltinSkinHoldsTheBuiltinStylesUnderTheirNamesAndOneCustomStyle)
{
    // The script is loaded before the behaviour, because the managed instance that the next lines
    // read is made from it.
    ASSERT_NE(Load<MonoScript>((s_Data + "/zelko default resources").c_str(), 12001), nullptr);
    MonoBehaviour* behaviour = Load<MonoBehaviour>((s_Data + "/zelko default resources").c_str(), 11000);
    ASSERT_NE(behaviour, nullptr);
    auto* skin = static_cast<ZelkoEngine::GUISkin*>(behaviour->GetInstance());
    ASSERT_NE(skin, nullptr);
    // The class is checked because the cast above would accept an instance of any class.
    ASSERT_EQ(GetScriptingObjectClass(skin), &ZelkoEngine::GUISkin::s_ManagedClass);
    for (int slot = 0; slot < 20; ++slot)
    {
        ZelkoEngine::GUIStyle* style = skin->GetBuiltinStyle(slot);
        ASSERT_NE(style, nullptr) << slot;
        EXPECT_EQ(ManagedStringToUtf8(style->get_name()), ZelkoEngine::GetBuiltinGUIStyleName(slot));
    }
    // The managed style is a wrapper, and the stored values are in the native style behind it.
    // Tests that look at padding, alignment or textures go through that pointer.
    const ::GUIStyle& button = *static_cast<const ::GUIStyle*>(skin->get_button()->m_NativeStyle);
    EXPECT_EQ(button.m_Padding.m_Left, 6);
    EXPECT_EQ(button.m_Alignment, 4);
    ASSERT_NE(skin->get_customStyles(), nullptr);
    ASSERT_EQ(skin->get_customStyles()->length, 1);
    ZelkoEngine::GUIStyle* title = skin->FindStyle(NewManagedString("Title", 5));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(static_cast<const ::GUIStyle*>(title->m_NativeStyle)->m_FontSize, 24);
    // The built-in styles are found by name as well as by slot. The skin asset's test below shows
    // that FindStyle disregards letter case.
    EXPECT_NE(skin->FindStyle(NewManagedString("verticalscrollbarupbutton", 25)), nullptr);

    // The styles' states draw the skin's own textures, under the names and ids of the table.
    struct StateTexture
    {
        int slot;
        // A plain function pointer picks which of a style's states a row is about. Lambdas that
        // capture nothing convert to it, so one table can cover the normal, hover, active, focused
        // and "on" states without a switch.
        const GUIStyleState& (*state)(const ::GUIStyle&);
        int64_t id;
        const char* name;
    };
    const StateTexture states[] = {
        {0, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Normal; }, 11001, "box"},
        {1, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Normal; }, 11006, "button"},
        {1, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Hover; }, 11003, "button hover"},
        {1, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Active; }, 11002, "button active"},
        {1, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_OnNormal; }, 11005, "button on"},
        {2, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_OnActive; }, 11017, "toggle on active"},
        {4, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Focused; }, 11025, "textfield on"},
        {6, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_OnNormal; }, 11022, "window on"},
        {8, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Hover; }, 11012, "slidert humb hover"},
        {16, [](const ::GUIStyle& s) -> const GUIStyleState& { return s.m_Normal; }, 11019, "vertical scrollbar thumb"},
    };
    for (const StateTexture& row : states)
    {
        SCOPED_TRACE(row.name);
        const ::GUIStyle& style = *static_cast<const ::GUIStyle*>(skin->GetBuiltinStyle(row.slot)->m_NativeStyle);
        Texture2D* texture = Load<Texture2D>((s_Data + "/zelko default resources").c_str(), row.id);
        ASSERT_NE(texture, nullptr);
        // A state stores the instance ID of its background and not a pointer. Loading the texture
        // by its table ID and comparing the two shows that the reference inside the file was
        // resolved to the right object.
        EXPECT_EQ(row.state(style).m_Background, texture->GetInstanceID());
        EXPECT_EQ(texture->GetName(), std::string(row.name));
        // Four bytes for each pixel and no smaller copies behind them: a 12 x 12 texture would
        // have to hold 576 bytes.
        EXPECT_EQ(texture->GetImageDataSize(), size_t(texture->GetWidth()) * size_t(texture->GetHeight()) * 4u);
        EXPECT_GT(texture->GetWidth(), 0);
    }
    EXPECT_EQ(button.m_Border.m_Left, 6) << "the button's background is drawn in nine slices";
}

// The default font is a dynamic font over the fonts package's sans-serif face: its glyphs are
// drawn into its own texture on request.
TEST_F(BuiltDataTest, TheBuiltinArialIsADynamicFontWhoseGlyphsReachItsTexture)
{
    // With this switch on, glyphs are written into the texture's image in memory, which is where
    // the test reads them. It is a process-wide setting, so the earlier value is kept and put back
    // at the end.
    const bool savedCPUImage = GraphicsCaps::Instance().updateTexturesThroughCPUImage;
    GraphicsCaps::Instance().updateTexturesThroughCPUImage = true;
    TextRendering::Font* font = Load<TextRendering::Font>((s_Data + "/zelko default resources").c_str(), 10102);
    ASSERT_NE(font, nullptr);
    const TextRendering::FontCore& core = font->GetCore();
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->m_FontSize, 16);
    // Opened at its end, so that the read position is the file's size in bytes. The font must have
    // stored the whole face, since the player has to draw from the stored copy.
    std::ifstream face("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", std::ios::binary | std::ios::ate);
    EXPECT_EQ(size_t(face.tellg()), core.m_FontData.size()) << "the face's whole file";
    ASSERT_GE(core.m_FontNames.size(), 2u);
    EXPECT_EQ(core.m_FontNames[0], core::string("Liberation Sans")) << "the face's own family goes first";
    EXPECT_EQ(core.m_FontNames.back(), core::string("Arial"));

    auto* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(font->m_Texture.GetInstanceID()));
    ASSERT_NE(texture, nullptr);
    // The font's reference and the table ID must lead to one object. Otherwise glyphs would be
    // drawn into a texture that the material does not show.
    EXPECT_EQ(texture, Load<Texture2D>((s_Data + "/zelko default resources").c_str(), 10103));
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);

    const std::u16string text = u"Hello, world";
    // Glyphs are drawn on request, so this has to come before the look-ups. FindGlyph below uses
    // the same size 16, style 0 and scale 1; with another combination it would be asking for a
    // glyph that nobody requested.
    ASSERT_TRUE(font->RequestGlyphs(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 16, 0, nullptr, 0, 1.0f));
    ASSERT_EQ(texture->GetImageDataSize(), 256u * 256u);
    for (char16_t c : text)
    {
        SCOPED_TRACE(char(c));
        const TextRendering::CharacterInfo* info = core.FindGlyph(c, 16, 0, 1.0f);
        ASSERT_NE(info, nullptr);
        // A space has an entry but nothing to draw, so the test for coverage would fail on it.
        if (c == u' ')
            continue;
        // Turns the glyph's texture coordinates back into pixels, adding 0.5 so that the
        // conversion to int rounds instead of cutting off. With uv.x = 0.125 and a width of
        // 0.03125, the columns run from 32 up to but not including 40.
        const int x0 = int(info->uv.x * 256.0f + 0.5f), x1 = int((info->uv.x + info->uv.width) * 256.0f + 0.5f);
        const int ya = int(info->uv.y * 256.0f + 0.5f), yb = int((info->uv.y + info->uv.height) * 256.0f + 0.5f);
        uint8_t most = 0;
        // The two row values can come in either order, since the rectangle may be stored upside
        // down; min and max make the loop run in both cases. The strongest coverage in the
        // rectangle is kept, as most of a thin letter's pixels are empty.
        for (int y = std::min(ya, yb); y < std::max(ya, yb); ++y)
            for (int x = x0; x < x1; ++x)
                most = std::max(most, texture->GetImageData()[size_t(y) * 256 + size_t(x)]);
        EXPECT_GT(most, 128) << "the glyph's rectangle holds its coverage";
    }
    // The font is shared with the suite's other tests, so its glyphs are cleared again, while the
    // texture switch is still on.
    font->ResetGlyphTexture();
    GraphicsCaps::Instance().updateTexturesThroughCPUImage = savedCPUImage;
}

// A skin asset written by the builder (the serialized-file writer) and read back by the player's
// reader, once as written and once with its custom styles stored under their former name.
TEST(GUISkinAsset, RoundTripsThroughTheFileWriterAndReaderAlsoUnderTheFormerFieldName)
{
    // This test is not part of the fixture, so it registers the internal calls itself; the skin's
    // class needs them to construct its styles.
    RegisterAllInternalCalls();
    TemporaryFolder folder("skin");
    // A file ID of 0 means the same file, so m_Script points at object 2, the MonoScript written
    // beside the skin. Fields that are left out here take their defaults in the builder.
    WriteText(fs::path(folder.Path()) / "Assets/skin.json", R"({"objects": [
        {"id": 1, "class": "MonoBehaviour", "script": "ZelkoEngine.GUISkin", "fields": {
            "m_Name": "Written",
            "m_Script": {"m_FileID": 0, "m_PathID": 2},
            "button": {"m_Name": "button", "m_FontSize": 17, "m_Padding": {"m_Left": 1, "m_Right": 2, "m_Top": 3, "m_Bottom": 4}},
            "m_CustomStyles": [{"m_Name": "Alpha", "m_FixedWidth": 40}, {"m_Name": "beta", "m_WordWrap": 1}],
            "m_Settings": {"m_CursorFlashSpeed": 0.5}
        }},
        {"id": 2, "class": "MonoScript", "fields": {"m_Name": "GUISkin", "m_ClassName": "GUISkin", "m_Namespace": "ZelkoEngine",
                                                     "m_AssemblyName": "ZelkoEngine.IMGUIModule"}}
    ]})");
    ASSERT_TRUE(BuildDataFolder(core::string((folder.Path() + "/Assets").c_str()), core::string((folder.Path() + "/Data").c_str())));

    // The same file with the custom styles' field renamed in its stored layout (same length with
    // the terminator's padding, so every other name keeps its place).
    std::ifstream in(folder.PathOf("Data/skin"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both strings are built with an explicit length, because the zeros inside would otherwise end
    // them. "m_CustomStyles" is 14 characters and its terminator makes 15; "customStyles" is 12
    // and is filled up with three zeros to the same 15, so no offset in the file moves.
    const std::string current("m_CustomStyles\0", 15), former("customStyles\0\0\0", 15);
    const size_t at = bytes.find(current);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, current.size(), former);
    // Shows that the name stood in the file once, so that the second file holds the former name
    // alone and the reader cannot fall back on the current one.
    ASSERT_EQ(bytes.find(current), std::string::npos);
    folder.Write("Data/skin-former", bytes);

    BuildScriptManager scripts;
    OpenedFilesScope opened;
    // Both files go through the same checks, so the one with the former name has to give the same
    // skin. They have different paths, which makes the loader treat them as two files.
    for (const char* file : {"Data/skin", "Data/skin-former"})
    {
        SCOPED_TRACE(file);
        // Scripts load before the objects that use them, as the player preloads them.
        ASSERT_NE(BuiltFileObjects::Load<MonoScript>(folder.PathOf(file).c_str(), 2), nullptr);
        MonoBehaviour* behaviour = BuiltFileObjects::Load<MonoBehaviour>(folder.PathOf(file).c_str(), 1);
        ASSERT_NE(behaviour, nullptr);
        auto* skin = static_cast<ZelkoEngine::GUISkin*>(behaviour->GetInstance());
        ASSERT_NE(skin, nullptr);
        const ::GUIStyle& button = *static_cast<const ::GUIStyle*>(skin->get_button()->m_NativeStyle);
        EXPECT_EQ(button.m_FontSize, 17);
        EXPECT_EQ(button.m_Padding.m_Bottom, 4);
        EXPECT_FLOAT_EQ(skin->get_settings()->get_cursorFlashSpeed(), 0.5f);
        ASSERT_NE(skin->get_customStyles(), nullptr);
        ASSERT_EQ(skin->get_customStyles()->length, 2);
        // The style was stored as "Alpha" and is asked for in capitals: the search by name does
        // not depend on letter case.
        ZelkoEngine::GUIStyle* alpha = skin->FindStyle(NewManagedString("ALPHA", 5));
        ASSERT_NE(alpha, nullptr);
        EXPECT_FLOAT_EQ(alpha->get_fixedWidth(), 40);
        ZelkoEngine::GUIStyle* beta = skin->GetStyle(NewManagedString("beta", 4));
        EXPECT_TRUE(beta->get_wordWrap());
    }
}

namespace
{
// The exit code is -1 when the program could not be started or did not end by itself, which no
// test takes for a success or for an ordinary refusal. The output holds both streams in one text,
// because the builder's reasons and its reports are searched alike.
struct RunResult
{
    int exitCode;
    std::string output;
};

// faceFolder, when given, is the folder the builder reads font faces from; sharedImages the
// folder of built files it shares with other builds.
RunResult RunBuilder(const std::string& sources, const std::string& output, const std::string& faceFolder = std::string(),
                     const std::string& sharedImages = std::string())
{
    // The settings are put in front of the command as shell assignments, so they hold for this one
    // run and do not leak into the next. An empty argument leaves its variable out, and the
    // builder then uses what it has without the setting.
    std::string environment = faceFolder.empty() ? std::string() : "ZELKO_FONT_FACE_FOLDER='" + faceFolder + "' ";
    if (!sharedImages.empty())
        environment += "ZELKO_IMAGE_CACHE='" + sharedImages + "' ";
    const std::string command = environment + "'" + ZELKO_DATA_BUILDER_PATH + "' '" + sources + "' '" + output + "' 2>&1";
    RunResult result{-1, std::string()};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t read;
    // Reads until the program closes its end of the pipe. Waiting for its end first could block
    // both sides as soon as the output fills the pipe.
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, read);
    const int status = pclose(pipe);
    // pclose gives a wait status and not an exit code, so the code is taken out of it, and just
    // when the program ended normally.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// One source that the builder must refuse. The file is relative to the Assets folder and is
// written over the valid set, and the message is a part of the output that has to appear.
struct MalformedCase
{
    const char* name;
    const char* file;
    const char* text;
    const char* message;
};

// The smallest managers' file that builds: the build settings list one scene, which in turn asks
// for a source that makes level0. With an empty level0 beside it the build succeeds, as the test
// of the program's output shows, so a refusal comes from the case's own text.
const char kManagers[] = R"({"objects": [{"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/A.zelko"]}}]})";

// The names become test names, so they hold letters alone and differ from each other. Some
// messages depend on exact counts: the broken JSON is 13 characters long, so the error is at
// column 14, just past its end, and 4294967296 is one more than an unsigned int holds.
const MalformedCase kMalformedCases[] = {
    {"BrokenJSON", "data.zelko3d/level0.json", "{\"objects\": [", "level0.json: not valid JSON (line 1, column 14)"},
    {"NoObjects", "data.zelko3d/level0.json", "[]", "the source must be a JSON object with \"objects\""},
    {"UnknownClass", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "Nope"}]})", "objects[0]: no engine class is named \"Nope\""},
    {"ClassWithoutCode", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "RuntimeAnimatorController"}]})", "the class \"RuntimeAnimatorController\" has no code in this build"},
    {"BadID", "data.zelko3d/level0.json", R"({"objects": [{"id": 0, "class": "GameObject"}]})", "\"id\" must be a positive integer"},
    {"DuplicateID", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "GameObject"}, {"id": 1, "class": "Transform"}]})",
     "two objects have the id 1"},
    {"UnknownField", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "TimeManager", "fields": {"m_TimeScal": 1}}]})",
     "object 1 (TimeManager): m_TimeScal: no field of that name in TimeManager"},
    {"WrongKind", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "TimeManager", "fields": {"m_TimeScale": "fast"}}]})",
     "m_TimeScale: expected a number, found a string"},
    {"OutOfRange", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Layer": 4294967296}}]})",
     "m_Layer: 4294967296 is out of range for unsigned int"},
    {"DanglingReference", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 2, "class": "Transform", "fields": {"m_GameObject": {"m_FileID": 0, "m_PathID": 9}}}]})",
     "object 2 (Transform): m_GameObject: \"level0\" holds no object 9"},
    {"ReferenceOfWrongClass", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 2, "class": "Transform", "fields": {"m_GameObject": {"m_FileID": 0, "m_PathID": 2}}}]})",
     "object 2 of \"level0\" is a Transform, the field holds a GameObject"},
    {"ExternalNotBuilt", "data.zelko3d/level0.json",
     R"({"externals": ["missing.assets"], "objects": [{"id": 2, "class": "Transform", "fields": {"m_GameObject": {"m_FileID": 1, "m_PathID": 1}}}]})",
     "the external file \"missing.assets\" is not made from these sources"},
    {"SceneWithoutLevel", "data.zelko3d/globalgamemanagers.json",
     R"({"objects": [{"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/A.zelko", "Assets/B.zelko"]}}]})",
     "the build settings list scene 1, but no source makes \"level1\""},
    {"OldEngineVersion", "data.zelko3d/globalgamemanagers.json",
     R"({"objects": [{"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/A.zelko"], "m_Version": "4.7.2f1"}}]})",
     "m_Version \"4.7.2f1\" is older than 5.0.0a1, which the player refuses"},
    {"FontFacePath", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 3, "class": "Font", "fields": {"m_FontData": {"face": "../../etc/passwd"}}}]})",
     "object 3 (Font): \"../../etc/passwd\" is no font face name (letters, digits and '-')"},
    {"FontFaceMissing", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 3, "class": "Font", "fields": {"m_FontData": {"face": "NoSuchFace"}}}]})",
     "NoSuchFace.ttf: no such font face"},
    {"FontDataOtherObject", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 3, "class": "Font", "fields": {"m_FontData": {"file": "a.ttf"}}}]})",
     "object 3 (Font): m_FontData is an array of bytes or {\"face\": \"<face of the fonts package>\"}"},
    {"ImageOnAFont", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 3, "class": "Font", "fields": {"image": {"kind": "circle", "width": 4, "height": 4}}}]})",
     "object 3 (Font): only a Texture2D is drawn from an \"image\""},
    {"ImageItCannotDraw", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 3, "class": "Texture2D", "fields": {"image": {"kind": "cloud", "width": 4, "height": 4}}}]})",
     "object 3 (Texture2D): image: no image kind is named \"cloud\""},
    // A mesh whose sub-mesh names indices its index buffer does not hold is refused by the
    // player's reader: the check step reads every built mesh back and names the one that differs.
    {"MeshNotReadBack", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 4, "class": "Mesh", "fields": {"m_Name": "Broken", "m_SubMeshes": [{"firstByte": 0, "indexCount": 3, "topology": 0,
         "baseVertex": 0, "firstVertex": 0, "vertexCount": 3, "localAABB": {"m_Center": {"x": 0, "y": 0, "z": 0},
         "m_Extent": {"x": 0, "y": 0, "z": 0}}}]}}]})",
     "level0.json: the mesh \"Broken\" (object 4) does not read back as it was written"},
    // The reader keeps both members of a repeated name; applied in turn, the later would win unseen.
    {"RepeatedField", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Layer": 1, "m_Name": "a", "m_Layer": 2}}]})",
     "level0.json: objects[0].fields names the member \"m_Layer\" twice"},
    {"RepeatedTopLevelMember", "data.zelko3d/level0.json", R"({"objects": [{"id": 1, "class": "GameObject"}], "objects": []})",
     "level0.json: the top-level object names the member \"objects\" twice"},
    {"RepeatedMemberDeepInAnArray", "data.zelko3d/level0.json",
     R"({"objects": [{"id": 3, "class": "GameObject"},
                     {"id": 4, "class": "GameObject", "fields": {"m_Component": [{"component": null}, {"component": null, "component": null}]}}]})",
     "level0.json: objects[1].fields.m_Component[1] names the member \"component\" twice"},
};

class MalformedSourceTest : public ::testing::TestWithParam<MalformedCase>
{
};
}

// A refused source ends the builder with exit code 1 and its reason, and leaves the previous
// Data folder as it was.
TEST_P(MalformedSourceTest, IsRefusedWithItsReasonAndLeavesTheOutputAlone)
{
    // A valid set of sources is written first and the case's file goes over it afterwards, so the
    // case decides what level0 or the managers hold. Written the other way round, the valid text
    // would replace the mistake.
    const MalformedCase& c = GetParam();
    TemporaryFolder sources("sources");
    const std::string& root = sources.Path();
    WriteText(fs::path(root) / "Assets/data.zelko3d/globalgamemanagers.json", kManagers);
    WriteText(fs::path(root) / "Assets/data.zelko3d/level0.json", R"({"objects": []})");
    WriteText(fs::path(root) / "Assets" / c.file, c.text);
    WriteText(fs::path(root) / "Data/marker", "previous build");

    const RunResult result = RunBuilder(root + "/Assets", root + "/Data");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    // The marker stands for an earlier build. That it survives while no archive appears beside it
    // shows that the builder had not begun to replace the folder when it gave up.
    EXPECT_TRUE(fs::exists(root + "/Data/marker"));
    EXPECT_FALSE(fs::exists(root + "/Data/data.zelko3d"));
    size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        entries += entry.path().filename() != "Assets" ? 1 : 0;
    // Besides the sources there must be one entry, the old Data folder. A refused build therefore
    // leaves neither a staging folder nor a cache beside it.
    EXPECT_EQ(entries, 1u) << "no staging folder is left behind";
}

INSTANTIATE_TEST_SUITE_P(DataBuilder, MalformedSourceTest, ::testing::ValuesIn(kMalformedCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(DataBuilderProgram, ReplacesThePreviousOutputAndRefusesWrongArguments)
{
    TemporaryFolder sources("sources");
    const std::string& root = sources.Path();
    WriteText(fs::path(root) / "Assets/data.zelko3d/globalgamemanagers.json", kManagers);
    WriteText(fs::path(root) / "Assets/data.zelko3d/level0.json", R"({"objects": []})");
    WriteText(fs::path(root) / "Data/marker", "previous build");
    const RunResult built = RunBuilder(root + "/Assets", root + "/Data");
    EXPECT_EQ(built.exitCode, 0) << built.output;
    EXPECT_TRUE(fs::exists(root + "/Data/data.zelko3d"));
    // The old folder is replaced as a whole and not filled up, so a file that the new build does
    // not make disappears.
    EXPECT_FALSE(fs::exists(root + "/Data/marker"));

    // A wrong source folder ends with the same code as a malformed source, and the next line shows
    // that the output of the successful run is kept.
    EXPECT_EQ(RunBuilder(root + "/NoSuchFolder", root + "/Data").exitCode, 1);
    EXPECT_TRUE(fs::exists(root + "/Data/data.zelko3d"));
    // Run directly, since RunBuilder passes two arguments every time. The error text is thrown
    // away because the exit code alone is tested.
    const std::string command = std::string("'") + ZELKO_DATA_BUILDER_PATH + "' 2>/dev/null";
    const int status = system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
}

namespace
{
// A content folder that builds: one scene with a prefab instance, a script component and a
// reference to a child; each case replaces one of its files.
const char kContentScene[] = R"({"objects": [
    {"name": "Level", "children": [{"name": "Spawner", "components": [{"script": "StartupLog", "enabled": true}]}]},
    {"prefab": "Prefabs/Ball.prefab", "name": "Ball", "position": [1, 2, 3],
     "overrides": {"Shell": {"active": false}}}
]})";
// The child "Shell" is what the scene's override switches off. The case that overrides "Core"
// instead fails because the prefab has no object of that name.
const char kContentPrefab[] = R"({"root": {"name": "BallRoot", "children": [{"name": "Shell"}]}})";

// Like MalformedCase, with the file relative to the Content folder, where scenes, prefabs and
// lists are written by name and not by object ID.
struct ContentCase
{
    const char* name;
    const char* file;
    const char* text;
    const char* message;
};

// A case either replaces a file of the valid content or adds one to it. Scenes.list decides which
// scenes are built, so an extra Scenes/B.scene is reported as unlisted and a listed file that does
// not exist is reported too. Paths that leave the content folder and come back are refused even
// though they end at a real file.
const ContentCase kContentCases[] = {
    {"MisspelledField", "Scenes/A.scene",
     R"({"objects": [{"name": "Level", "components": [{"class": "Rigidbody", "fields": {"m_Mas": 2}}]}]})",
     "Scenes/A.scene: Level:Rigidbody: m_Mas: no field of that name in Rigidbody"},
    {"UnknownPrefab", "Scenes/A.scene", R"({"objects": [{"prefab": "Prefabs/Nope.prefab"}]})",
     "A.scene: objects: \"Prefabs/Nope.prefab\" names no prefab source"},
    {"UnknownPrefabChildInOverride", "Scenes/A.scene",
     R"({"objects": [{"prefab": "Prefabs/Ball.prefab", "overrides": {"Core": {"active": false}}}]})",
     "overrides \"Core\": the prefab holds no object \"Core\""},
    {"UnknownScript", "Scenes/A.scene", R"({"objects": [{"name": "Level", "components": [{"script": "NoSuchScript"}]}]})",
     "Level: components[0]: no behaviour script is named \"NoSuchScript\""},
    {"UnlistedScene", "Scenes/B.scene", R"({"objects": []})", "the scene source \"Scenes/B.scene\" is not listed"},
    {"ListedSceneMissing", "Scenes.list", "Scenes/A.scene\nScenes/Gone.scene\n", "the scene \"Scenes/Gone.scene\" does not exist"},
    {"SceneOutsideTheContent", "Scenes.list", "Scenes/A.scene\n../Content/Scenes/A.scene\n", "is not a scene source (*.scene) of the content folder"},
    {"PrefabOutsideTheContent", "Scenes/A.scene", R"({"objects": [{"prefab": "Prefabs/../../Content/Prefabs/Ball.prefab"}]})",
     "names no prefab source"},
    {"UnknownTag", "Scenes/A.scene", R"({"objects": [{"name": "Level", "tag": "Nope"}]})", "Level: \"tag\": no tag is named Nope"},
    {"MissingRequiredName", "RequiredNames.list", "A: RegistryObjectName\n",
     "the scene holds no object named \"SceneRegistry\" (RegistryObjectName)"},
    {"TextTableWithoutAllFields", "Texts/Strings.table", "0\tTitle\ttitle\tZelko\tZelko\nlong\t-\tinfo\tLong\tLang\n",
     "Texts/Strings.table: position 1 has no row"},
    {"SceneObjectWithARepeatedMember", "Scenes/A.scene", R"({"objects": [{"name": "Level", "tag": "Untagged", "name": "Other"}]})",
     "Scenes/A.scene: objects[0] names the member \"name\" twice"},
    {"PrefabWithARepeatedScriptField", "Prefabs/Ball.prefab",
     R"({"root": {"name": "BallRoot", "children": [{"name": "Shell", "components": [{"script": "StartupLog", "fields": {"valueIcons": ["a"], "valueIcons": [null]}}]}]}})",
     "Prefabs/Ball.prefab: root.children[0].components[0].fields names the member \"valueIcons\" twice"},
    {"SettingsWithARepeatedManager", "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}, "TagManager": {"tags": ["X"]}})",
     "Managers.settings: the top-level object names the member \"TagManager\" twice"},
    {"SoundWithARepeatedSetting", "Sounds/Beep.sound", R"({"kind": "tone", "frequency": 440, "duration": 0.1, "frequency": 880})",
     "Sounds/Beep.sound: the top-level object names the member \"frequency\" twice"},
    {"MainCameraWithoutAListener", "Scenes/A.scene", R"({"objects": [{"name": "Eye", "tag": "MainCamera", "components": [{"class": "Camera"}]}]})",
     "Scenes/A.scene: the scene holds 0 audio listeners, 0 on its main camera; a scene has exactly one, on its main camera"},
    {"TwoListeners", "Scenes/A.scene",
     R"({"objects": [{"name": "Eye", "tag": "MainCamera", "components": [{"class": "AudioListener"}]}, {"name": "Ear", "components": [{"class": "AudioListener"}]}]})",
     "Scenes/A.scene: the scene holds 2 audio listeners, 1 on its main camera"},
    {"LightProbesOnAFlatGrid", "Lighting/Flat.lightprobes",
     R"({"grid": {"min": [0, 0, 0], "max": [1, 0, 1], "counts": [2, 2, 2]}, "ambient": [[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]})",
     "Lighting/Flat.lightprobes: \"grid\": \"max\" must lie above \"min\" on every axis (axis 1)"},
    {"LightmapSettingsNamingNoProbes", "Scenes/A.scene", R"({"lightmapSettings": {"m_LightProbes": "Lighting/None.lightprobes"}, "objects": []})",
     "\"Lighting/None.lightprobes\" names no asset source"},
    {"ClipPathNamingNoObject", "Scenes/A.scene",
     R"({"objects": [{"name": "Pole", "components": [{"class": "Animation", "fields": {"m_Animations": ["Animations/Flap.anim"]}}], "children": [{"name": "Flag"}]}]})",
     "Flap.anim: curve 1 (\"Flagg\" position): the path names no object below Pole:Animation, whose Animation lists the clip"},
};

class ContentErrorTest : public ::testing::TestWithParam<ContentCase>
{
};
}

// A content mistake fails the build with a message that names the source, the place and the
// field, and the previous Data folder stays.
TEST_P(ContentErrorTest, FailsTheBuildNamingThePlace)
{
    // As with the malformed sources, the valid content is written first and the case's file last,
    // so that the case's text is the one the builder reads.
    const ContentCase& c = GetParam();
    TemporaryFolder sources("content");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene", kContentScene);
    WriteText(content / "Prefabs/Ball.prefab", kContentPrefab);
    // The clip is written for every case, and its second curve names "Flagg" where the object is
    // called "Flag". By the expected message the path is checked below an Animation that lists the
    // clip, and in this table the last case is the one with such an Animation. Its first curve is
    // right, so the message speaks of curve 1.
    WriteText(content / "Animations/Flap.anim", R"({"legacy": true, "curves": [
        {"path": "Flag", "property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]},
        {"path": "Flagg", "property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
    WriteText(content / c.file, c.text);
    WriteText(fs::path(sources.Path()) / "Data/marker", "previous build");

    const RunResult result = RunBuilder(sources.Path() + "/Assets", sources.Path() + "/Data");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_TRUE(fs::exists(sources.Path() + "/Data/marker"));
}

INSTANTIATE_TEST_SUITE_P(DataBuilder, ContentErrorTest, ::testing::ValuesIn(kContentCases),
                         [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

TEST(DataBuilderContent, TheScriptManagerListsEveryModuleAssemblyOfTheManagedCode)
{
    // Each module folder of the managed code is one assembly "ZelkoEngine.<folder>.dll"; the
    // player opens only the assemblies that the script manager's stored list names.
    std::ifstream file(fs::path(ZELKO_ASSETS_FOLDER) / "Content/Managers.settings");
    const std::string managers((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(managers.empty());
    int modules = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ZELKO_ASSETS_FOLDER) / "../ScriptingAPI"))
    {
        const std::string folder = entry.path().filename().string();
        // Takes folders whose names end in "Module" with something in front of it. The test for
        // more than 6 characters also keeps the subtraction from wrapping round on a shorter name.
        if (!entry.is_directory() || folder.size() <= 6 || folder.compare(folder.size() - 6, 6, "Module") != 0)
            continue;
        ++modules;
        // AnimationModule becomes "ZelkoEngine.AnimationModule.dll", searched for with its
        // quotation marks, so that a longer name that contains it does not count.
        const std::string assembly = "\"ZelkoEngine." + folder + ".dll\"";
        EXPECT_NE(managers.find(assembly), std::string::npos) << assembly;
    }
    // Without this, a path that leads to no modules at all would pass the test.
    EXPECT_GT(modules, 0);
}

TEST(DataBuilderContent, BuildsScenesPrefabsAndManagersAndReportsEachFile)
{
    TemporaryFolder sources("content");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene", kContentScene);
    WriteText(content / "Prefabs/Ball.prefab", kContentPrefab);
    // Names a tag constant for scene A. No object of the scene carries the tag yet, so the first
    // run has to fail, which shows that the list is enforced before the second run satisfies it.
    WriteText(content / "RequiredNames.list", "A: PrefabSetTag\n");
    const RunResult missing = RunBuilder(sources.Path() + "/Assets", sources.Path() + "/Data");
    EXPECT_EQ(missing.exitCode, 1) << "no object has the tag";
    EXPECT_NE(missing.output.find("tagged \"PrefabSet\""), std::string::npos) << missing.output;

    WriteText(content / "RequiredNames.list", "A: PrefabSetTag\n");
    // The first 13 characters of kContentScene are its opening, {"objects": [, so skipping them
    // leaves the objects and the closing brackets. A new first object with the wanted tag goes in
    // front, and the rest of the scene stays the same.
    WriteText(content / "Scenes/A.scene", std::string(R"({"objects": [{"name": "Set", "tag": "PrefabSet"},)") + (kContentScene + 13));
    const RunResult built = RunBuilder(sources.Path() + "/Assets", sources.Path() + "/Data");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // The count can be followed through the sources. Set, Level, Ball and Shell have a GameObject
    // and a Transform each, which makes 8, and Spawner adds those two and its behaviour: 11. The
    // managers' file holds the three that the settings name.
    EXPECT_NE(built.output.find("wrote data.zelko3d/level0: 11 objects"), std::string::npos) << built.output;
    EXPECT_NE(built.output.find("wrote data.zelko3d/globalgamemanagers: 3 objects"), std::string::npos) << built.output;
    EXPECT_NE(built.output.find("built "), std::string::npos) << built.output;
}

// A build makes again only the files whose input changed, and one where nothing changed leaves
// the Data folder alone.
TEST(DataBuilderContent, RebuildsOnlyWhatChanged)
{
    TemporaryFolder sources("content");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\nScenes/B.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "A"}]})");
    WriteText(content / "Scenes/B.scene", R"({"objects": [{"name": "B", "components": [{"script": "StartupLog"}]}]})");
    const std::string assets = sources.Path() + "/Assets";
    const std::string data = sources.Path() + "/Data";
    const RunResult first = RunBuilder(assets, data);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("wrote data.zelko3d/level1: 3 objects"), std::string::npos) << first.output;

    // The folder's own modification time is the witness: replacing the folder would change it.
    // Taken as a lambda so that the same question can be asked before and after the second run.
    const auto stamp = [&] { return fs::last_write_time(data); };
    const fs::file_time_type before = stamp();
    const RunResult again = RunBuilder(assets, data);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("nothing to rebuild"), std::string::npos) << again.output;
    // The message alone could be printed after the work was done, so the test also makes sure that
    // no file was reported as written.
    EXPECT_EQ(again.output.find("wrote "), std::string::npos) << again.output;
    EXPECT_EQ(stamp(), before) << "the Data folder was left as it was";

    // The changed scene's behaviour refers to its script in the unchanged scripts' file, whose
    // object table is read again for the check while its image stays.
    WriteText(content / "Scenes/B.scene", R"({"objects": [{"name": "B", "components": [{"script": "StartupLog"}], "children": [{"name": "C"}]}]})");
    const RunResult changed = RunBuilder(assets, data);
    ASSERT_EQ(changed.exitCode, 0) << changed.output;
    // The scene grew from 3 objects to 5, as the child C brings a GameObject and a Transform. The
    // lines after this one show that every other file was taken over, and the last one that the
    // builder itself counts a single file.
    EXPECT_NE(changed.output.find("wrote data.zelko3d/level1: 5 objects"), std::string::npos) << changed.output;
    EXPECT_NE(changed.output.find("unchanged data.zelko3d/level0: 2 objects"), std::string::npos) << changed.output;
    EXPECT_NE(changed.output.find("unchanged data.zelko3d/globalgamemanagers.assets:"), std::string::npos) << changed.output;
    EXPECT_NE(changed.output.find("unchanged data.zelko3d/globalgamemanagers:"), std::string::npos) << changed.output;
    EXPECT_NE(changed.output.find("(1 made again)"), std::string::npos) << changed.output;

    // The fields of a changed scene are checked against their class on a build that takes the
    // others from the last one.
    WriteText(content / "Scenes/B.scene", R"({"objects": [{"name": "B", "components": [{"class": "Rigidbody", "fields": {"m_Mas": 2}}]}]})");
    const RunResult misspelled = RunBuilder(assets, data);
    EXPECT_EQ(misspelled.exitCode, 1) << misspelled.output;
    EXPECT_NE(misspelled.output.find("Scenes/B.scene: B:Rigidbody: m_Mas: no field of that name in Rigidbody"), std::string::npos)
        << misspelled.output;

    // The image an earlier build kept (level0's, from the first build) is still taken.
    WriteText(content / "Scenes/B.scene", R"({"objects": [{"name": "B", "components": [{"script": "StartupLog"}], "children": [{"name": "D"}]}]})");
    // A refused build came in between, and level0 must still be known as unchanged: a failure does
    // not throw away what earlier builds kept. The child is called D here, so that level1 differs
    // from its last successful build.
    const RunResult changedAgain = RunBuilder(assets, data);
    ASSERT_EQ(changedAgain.exitCode, 0) << changedAgain.output;
    EXPECT_NE(changedAgain.output.find("unchanged data.zelko3d/level0: 2 objects"), std::string::npos) << changedAgain.output;
    EXPECT_NE(changedAgain.output.find("wrote data.zelko3d/level1: 5 objects"), std::string::npos) << changedAgain.output;

    // A damaged cache is no cache: everything is made again.
    WriteText(fs::path(sources.Path()) / ".Data.build-cache/list", "something else\n");
    const RunResult damaged = RunBuilder(assets, data);
    ASSERT_EQ(damaged.exitCode, 0) << damaged.output;
    EXPECT_NE(damaged.output.find("wrote data.zelko3d/level0: 2 objects"), std::string::npos) << damaged.output;
}

// A build elsewhere of the same sources takes every file from the folder of built files it shares
// with the first (its output says "wrote": its own output held none of them) and writes the same
// bytes; a changed file is made and shared, and an entry that is cut short or altered is no answer.
TEST(DataBuilderContent, BuildsElsewhereTakeTheFilesTheSharedFolderHolds)
{
    TemporaryFolder root("sharedimages");
    const fs::path content = fs::path(root.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\nScenes/B.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "A"}]})");
    WriteText(content / "Scenes/B.scene", R"({"objects": [{"name": "B", "components": [{"script": "StartupLog"}]}]})");
    const std::string assets = root.Path() + "/Assets";
    const std::string shared = root.PathOf("shared");
    // Maps each file's path relative to its folder to its contents. Comparing two such maps
    // compares the sets of files and their bytes at once, whatever the folders are called.
    const auto bytesOf = [](const fs::path& folder) {
        std::map<std::string, std::string> bytes;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                bytes[fs::relative(entry.path(), folder).string()] = ReadText(entry.path().string());
        return bytes;
    };
    const RunResult first = RunBuilder(assets, root.PathOf("First"), std::string(), shared);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // The entries are counted and not named, as the test does not depend on how the shared folder
    // labels them.
    const size_t entries = std::distance(fs::directory_iterator(shared), fs::directory_iterator());
    ASSERT_GE(entries, 4u) << "two scenes and the managers' files";

    const RunResult second = RunBuilder(assets, root.PathOf("Second"), std::string(), shared);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // The two counts differ on purpose. Nothing had to be made, but this output had no files yet,
    // so each one is still reported as written to it.
    EXPECT_NE(second.output.find("(0 made again)"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("wrote data.zelko3d/level1: 3 objects"), std::string::npos) << second.output;
    EXPECT_EQ(bytesOf(root.PathOf("Second")), bytesOf(root.PathOf("First")));

    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "A"}, {"name": "A2"}]})");
    const RunResult changed = RunBuilder(assets, root.PathOf("Third"), std::string(), shared);
    ASSERT_EQ(changed.exitCode, 0) << changed.output;
    EXPECT_NE(changed.output.find("(1 made again)"), std::string::npos) << changed.output;
    // The changed scene adds one entry, and the entry of its earlier form stays, so a build of the
    // old sources would still find it.
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(shared), fs::directory_iterator())), entries + 1);
    // A build without the shared folder gives the bytes that a build with it has to match. It also
    // serves as the measure for the damaged folders below.
    const RunResult plain = RunBuilder(assets, root.PathOf("Plain"));
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(bytesOf(root.PathOf("Third")), bytesOf(root.PathOf("Plain")));

    // Each damage is a function from an entry's bytes to the damaged ones, so that it can be
    // applied to entries whose content the test does not know.
    struct Damage
    {
        const char* name;
        std::string (*of)(const std::string& entry);
    };
    // The three are chosen to fail differently. The first changes the length, the second flips one
    // bit of the last byte and keeps the length, so it takes a check of the content to notice it,
    // and the third leaves five characters in all.
    const Damage damages[] = {
        {"cut short", [](const std::string& entry) { return entry.substr(0, entry.size() - 1); }},
        {"a byte of the image altered", [](const std::string& entry) { std::string d = entry; d.back() = char(d.back() ^ 1); return d; }},
        {"shorter than its header", [](const std::string&) { return std::string("12345"); }},
    };
    int output = 0;
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(shared))
            WriteText(entry.path(), damage.of(ReadText(entry.path().string())));
        // Each round builds into a new folder. With the same one, the output's own cache could
        // answer and the damaged entries might not be read.
        const std::string data = root.PathOf("Damaged" + std::to_string(++output));
        const RunResult rebuilt = RunBuilder(assets, data, std::string(), shared);
        ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
        // The build has to succeed all the same: a damaged entry costs time but is neither used
        // nor reported as an error. The comparison after this one shows that the result is right
        // as well.
        EXPECT_EQ(rebuilt.output.find("(0 made again)"), std::string::npos) << "every file made again: " << rebuilt.output;
        EXPECT_EQ(bytesOf(data), bytesOf(root.PathOf("Plain")));
    }
}

// The generated sources no scene uses are made only to be checked: a build elsewhere that shares
// the folder of built files does not make again those an earlier build made from the same bytes,
// and one whose bytes changed is made, and refused when it can't be.
TEST(DataBuilderContent, UnusedGeneratedSourcesAreMadeOnceAcrossBuildsSharingTheirFolder)
{
    TemporaryFolder root("sharedchecks");
    const fs::path content = fs::path(root.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "A"}]})");
    WriteText(content / "Sounds/Beep.sound", R"({"kind": "tone", "frequency": 440, "duration": 0.1})");
    WriteText(content / "Textures/T.texture", R"({"kind": "solid", "width": 4, "height": 4, "color": [1, 0, 0, 1]})");
    const std::string assets = root.Path() + "/Assets";
    const std::string shared = root.PathOf("shared");

    const RunResult first = RunBuilder(assets, root.PathOf("First"), std::string(), shared);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // The scene uses neither the sound nor the texture, so they are counted as made for checking,
    // and with an empty shared folder none of them was made before.
    EXPECT_NE(first.output.find("made 1 images, 0 meshes, 1 sounds and 0 fonts (0 made by an earlier build)"), std::string::npos) << first.output;
    const RunResult second = RunBuilder(assets, root.PathOf("Second"), std::string(), shared);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // The 2 are the one image and the one sound. The counts in front stay the same, because they
    // give what was checked and not what had to be worked out again.
    EXPECT_NE(second.output.find("made 1 images, 0 meshes, 1 sounds and 0 fonts (2 made by an earlier build)"), std::string::npos) << second.output;
    const RunResult alone = RunBuilder(assets, root.PathOf("Alone"));
    ASSERT_EQ(alone.exitCode, 0) << alone.output;
    // Without the shared folder nothing is known of the earlier builds, although the sources are
    // the same, so the knowledge does live in that folder.
    EXPECT_NE(alone.output.find("(0 made by an earlier build)"), std::string::npos) << alone.output;

    // Only the sign of the frequency changes. The earlier success belongs to the old bytes, so the
    // new ones are examined and refused, and the message names the source.
    WriteText(content / "Sounds/Beep.sound", R"({"kind": "tone", "frequency": -440, "duration": 0.1})");
    const RunResult changed = RunBuilder(assets, root.PathOf("Third"), std::string(), shared);
    EXPECT_EQ(changed.exitCode, 1) << changed.output;
    EXPECT_NE(changed.output.find("Beep.sound"), std::string::npos) << changed.output;
}

// A font stores the bytes of the face it names, so a face file that changed makes the font's
// file again although its source is the same; the folder of faces is the builder's setting.
TEST(DataBuilderContent, AChangedFontFaceMakesTheFontAgain)
{
    TemporaryFolder sources("sources");
    const std::string& root = sources.Path();
    const fs::path faces = fs::path(root) / "faces";
    const fs::path system = "/usr/share/fonts/truetype/liberation";
    fs::create_directories(faces);
    // The face is copied under a name that the system's folder does not have. This makes it
    // certain that the builder read it from the folder it was given, and it lets the file be
    // exchanged later without changing the font's source.
    fs::copy_file(system / "LiberationSans-Regular.ttf", faces / "Probe.ttf");
    WriteText(fs::path(root) / "Assets/data.zelko3d/globalgamemanagers.json", kManagers);
    WriteText(fs::path(root) / "Assets/data.zelko3d/level0.json",
              R"({"objects": [{"id": 3, "class": "Font", "fields": {"m_FontData": {"face": "Probe"}}}]})");
    const std::string assets = root + "/Assets";
    const std::string data = root + "/Data";
    const RunResult first = RunBuilder(assets, data, faces.string());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("wrote data.zelko3d/level0"), std::string::npos) << first.output;
    const RunResult same = RunBuilder(assets, data, faces.string());
    ASSERT_EQ(same.exitCode, 0) << same.output;
    EXPECT_NE(same.output.find("nothing to rebuild"), std::string::npos) << same.output;

    // Another face takes the place of the first under the same name. The JSON still says "Probe",
    // so a builder that compared sources alone would report that nothing had changed.
    fs::copy_file(system / "LiberationSerif-Regular.ttf", faces / "Probe.ttf", fs::copy_options::overwrite_existing);
    const RunResult changed = RunBuilder(assets, data, faces.string());
    ASSERT_EQ(changed.exitCode, 0) << changed.output;
    EXPECT_NE(changed.output.find("wrote data.zelko3d/level0"), std::string::npos) << changed.output;

    // Without the setting the face is looked for among the system's faces, which have no "Probe".
    const RunResult elsewhere = RunBuilder(assets, root + "/Other");
    EXPECT_EQ(elsewhere.exitCode, 1) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find("liberation/Probe.ttf: no such font face"), std::string::npos) << elsewhere.output;
}

// A script's collision message takes the physics module's collision: the builder knows that
// class, so the message passes its check without a script error.
TEST(DataBuilderContent, AScriptsCollisionMessageBuildsWithoutAScriptError)
{
    TemporaryFolder sources("content");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    // The collider and the script share an object, which is the arrangement in which the script's
    // collision message is of use.
    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "Pickup", "components": [{"class": "BoxCollider"}, {"script": "Collectible"}]}]})");
    const RunResult built = RunBuilder(sources.Path() + "/Assets", sources.Path() + "/Data");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // The text is searched for in spite of the exit code 0, as a script error is a printed line
    // that does not by itself show in the code.
    EXPECT_EQ(built.output.find("Script error"), std::string::npos) << built.output;
}

// ---- the game's content: texts, skins, sounds, textures and shaders ------------------------------

namespace
{
// The first level scene of the build, where every service object and in-level screen is.
std::string FirstLevelFile() { return LevelFile(1 + kMenuSceneCount); }

// Every custom style index the screens draw with: each "CustomStyleOf(n)" and "Style(n)" of the
// menus' sources, so that a screen given a new style is checked against the skins at once.
int HighestCustomStyleTheScreensUse()
{
    // The screens' sources are scanned at run time, so the number is not repeated here and cannot
    // fall behind them. Both ways of naming a style are read, by the enumeration's name and by a
    // bare index, and the greater value wins. When nothing is found the result is -1, which the
    // caller's check on the scan rejects.
    const fs::path menus = fs::path(ZELKO_ASSETS_FOLDER) / "../Game/Menus";
    auto read = [](const fs::path& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // The screens name the styles by the skins' list ("SkinStyle::Title"): its rows read
    // "    Title = 11,".
    std::map<std::string, int> named;
    // The text between the enumeration's head and its closing brace is taken out first, so that
    // rows of other declarations in the header are not read as styles.
    const std::string list = read(menus / "Layout" / "GuiLayoutHelperSupport.h");
    const size_t begin = list.find("enum class SkinStyle");
    const size_t end = list.find("};", begin);
    std::istringstream rows(list.substr(begin, end - begin));
    for (std::string row; std::getline(rows, row);)
    {
        std::string name;
        char equals = 0;
        int value = -1;
        std::istringstream fields(row);
        // A row such as "    Title = 11," gives the name, the sign and the number; reading the
        // number stops at the comma. The head of the enumeration, a lone brace or a comment do not
        // fit this pattern and leave the map as it was.
        if (fields >> name >> equals >> value && equals == '=')
            named[name] = value;
    }
    int highest = -1;
    // The screens' sources sit in a subfolder per family; their tests are left out.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(menus))
    {
        if (entry.path().extension() != ".cpp" || entry.path().parent_path().filename() == "Tests")
            continue;
        const std::string text = read(entry.path());
        // "SkinStyle::" is 11 characters long, so the name begins at that distance and runs as far
        // as letters and digits go. A name that the enumeration does not have is passed over.
        for (size_t at = text.find("SkinStyle::"); at != std::string::npos; at = text.find("SkinStyle::", at + 1))
        {
            size_t last = at + 11;
            while (last < text.size() && std::isalnum(static_cast<unsigned char>(text[last])))
                ++last;
            const auto found = named.find(text.substr(at + 11, last - at - 11));
            if (found != named.end())
                highest = std::max(highest, found->second);
        }
        // Calls by a bare index look like CustomStyleOf(12) or Style(12): a digit run and a
        // closing parenthesis.
        for (const std::string& call : {std::string("CustomStyleOf("), std::string("Style(")})
        {
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
            {
                // Passes over calls such as FindStyle(, whose name merely ends in "Style(". The
                // longer "CustomStyleOf(" has its own round and does not contain "Style(" itself.
                if (call == "Style(" && at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1])))
                    continue;
                size_t digits = at + call.size();
                int value = 0;
                while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
                    value = value * 10 + (text[digits++] - '0');
                // At least one digit with a closing parenthesis right behind it is required.
                // Style(12) counts as 12, while Style(index) or Style(1 + n) is left out, because
                // its value cannot be read from the text.
                if (digits > at + call.size() && digits < text.size() && text[digits] == ')')
                    highest = std::max(highest, value);
            }
        }
    }
    return highest;
}

// A null string becomes an empty one, so an absent text and an empty text fail the same checks and
// neither stops the test run.
std::string Utf8Of(ManagedString* text) { return text != nullptr ? ManagedStringToUtf8(text) : std::string(); }

Texture2D* NativeTexture(ZelkoEngine::Object* wrapper)
{
    // Goes from the managed wrapper to the native object and casts that with a check of its class.
    // A missing wrapper and an object that is no Texture2D both give null.
    return wrapper != nullptr ? dynamic_pptr_cast<Texture2D>(static_cast<Object*>(wrapper->GetNativePointer())) : nullptr;
}
}

// Both languages give all 105 fields and every keyed text the game asks for (the item hints and
// achievements as a title and a body), none of them empty.
TEST_F(BuiltDataTest, TheTextTableGivesEveryFieldAndKeyedTextInBothLanguages)
{
    const std::string scene = FirstLevelFile();
    LocalizedTexts* texts = BehaviourOf<LocalizedTexts>(scene, GameNames::TextsObjectName);
    ASSERT_NE(texts, nullptr);
    // Collects what to ask before any language is opened, so that both are asked the same
    // questions. The fixed part is 6 hints and 36 achievements with a title, and 6 plain keys; the
    // rest comes from the tip screen's own lists, so a key added in the scene is covered.
    std::vector<std::pair<std::string, bool> > keys; // key, whether it is "title|body"
    for (int kind = 0; kind < 6; ++kind)
        keys.emplace_back(GameNames::HintTextKeyPrefix + std::to_string(kind), true);
    for (int id = 0; id < 36; ++id)
        keys.emplace_back(GameNames::AchievementTextKeyPrefix + std::to_string(id), true);
    for (const char* key : {GameNames::DropMessageKey, GameNames::TipKeyLink0, GameNames::TipKeyLink1, GameNames::TipKeyLink4,
                            GameNames::TipKeyBonusWorld, GameNames::TipKeyAchievements})
        keys.emplace_back(key, false);
    TipNoticeScreen* tips = BehaviourOf<TipNoticeScreen>(scene, "TipNotice");
    ASSERT_NE(tips, nullptr);
    // A list may be null, and then it contributes no keys; the loop's condition tests this before
    // it reads the size.
    for (StringList* list : {tips->keys1, tips->keys2, tips->keys3})
        for (int32_t i = 0; list != nullptr && i < list->m_Size; ++i)
            keys.emplace_back(Utf8Of(list->m_Items->At<ManagedString*>(i)), false);

    ZelkoEngine::TextAsset* const assets[] = {texts->tableAsset0, texts->tableAsset1};
    ZelkoEngine::TextAsset* const longTexts[] = {texts->longTextAsset0, texts->longTextAsset1};
    for (int language = 0; language < 2; ++language)
    {
        SCOPED_TRACE("language " + std::to_string(language));
        ASSERT_NE(assets[language], nullptr);
        ManagedString* xml = assets[language]->get_text();
        // Managed objects are made in two steps here, the allocation and then the constructor by
        // name, so nothing may be used before its Ctor call.
        auto* input = static_cast<System::IO::StringReader*>(AllocateManagedObject(&System::IO::StringReader::s_ManagedClass));
        input->Ctor(xml);
        auto* serializer = static_cast<System::Xml::Serialization::XmlSerializer*>(
            AllocateManagedObject(&System::Xml::Serialization::XmlSerializer::s_ManagedClass));
        // The same XML is read in two ways. The serializer fills a TextTable, whose fields are
        // then tested by position, and an XmlDocument below finds the keyed texts by path, which
        // are not fields of that class.
        serializer->Ctor(GetManagedType(&TextTable::s_ManagedClass));
        auto* table = static_cast<TextTable*>(serializer->Deserialize(System::Xml::XmlReader::Create(input)));
        ASSERT_NE(table, nullptr);
        for (int32_t i = 0; i < TextTable::kFieldCount; ++i)
            EXPECT_FALSE(Utf8Of(table->GetField(i)).empty()) << "position " << i;

        auto* document = static_cast<System::Xml::XmlDocument*>(AllocateManagedObject(&System::Xml::XmlDocument::s_ManagedClass));
        document->Ctor();
        document->LoadXml(xml);
        for (const auto& [key, titled] : keys)
        {
            const std::string path = GameNames::KeyedTextPathPrefix + key;
            System::Xml::XmlNode* node = document->get_DocumentElement()->SelectSingleNode(NewManagedString(path.data(), path.size()));
            ASSERT_NE(node, nullptr) << key;
            const std::string text = Utf8Of(node->get_InnerText());
            // A titled text needs something on both sides of its separator. With "Title|Body" the
            // separator is at 5 of 10 characters and passes; "|Body" has it at 0, and "Title|"
            // ends with it, so both fail.
            const size_t separator = text.find(GameNames::KeyedTextSeparator);
            if (titled)
                EXPECT_TRUE(separator != std::string::npos && separator > 0 && separator + 1 < text.size()) << key << ": " << text;
            else
                EXPECT_FALSE(text.empty()) << key;
        }
        ASSERT_NE(longTexts[language], nullptr);
        EXPECT_GT(Utf8Of(longTexts[language]->get_text()).size(), 200u) << "the information screen's long text";
    }
    // Guards against one file being assigned to both languages, which every check in the loop
    // would let through.
    EXPECT_NE(Utf8Of(texts->tableAsset0->get_text()), Utf8Of(texts->tableAsset1->get_text()));
}

// Each of the four skins holds every custom style a screen draws with, and its boxes and buttons
// draw a background.
TEST_F(BuiltDataTest, EverySkinHoldsEveryCustomStyleTheScreensUseAndItsBackgrounds)
{
    const int highest = HighestCustomStyleTheScreensUse();
    // If the scan's patterns no longer matched the sources, it would return a small number and the
    // skins would pass unseen. The bound makes that a failure.
    ASSERT_GE(highest, 18) << "the scan found the screens' styles";
    LoadingOverlay* overlay = BehaviourOf<LoadingOverlay>(FirstLevelFile(), GameNames::LoadingOverlayObjectName);
    ASSERT_NE(overlay, nullptr);
    for (ZelkoEngine::GUISkin* skin : {overlay->skin0, overlay->skin1, overlay->skin2, overlay->skin3})
    {
        ASSERT_NE(skin, nullptr);
        ManagedArrayOf<ZelkoEngine::GUIStyle*>* styles = skin->get_customStyles();
        ASSERT_NE(styles, nullptr);
        // The highest index has to be inside the array, so the length must be greater than it and
        // not just equal.
        ASSERT_GT(styles->length, highest);
        for (int32_t i = 0; i < styles->length; ++i)
            EXPECT_FALSE(Utf8Of(styles->At<ZelkoEngine::GUIStyle*>(i)->get_name()).empty()) << "custom style " << i;
        // Custom style 1 is looked at together with the three built-in ones. All four have to draw
        // a texture that is loaded and has pixels.
        for (ZelkoEngine::GUIStyle* style : {skin->get_box(), skin->get_button(), skin->get_textField(), styles->At<ZelkoEngine::GUIStyle*>(1)})
        {
            const ::GUIStyle* native = static_cast<const ::GUIStyle*>(style->m_NativeStyle);
            ASSERT_NE(native, nullptr);
            Texture2D* background = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(native->m_Normal.m_Background));
            ASSERT_NE(background, nullptr) << Utf8Of(style->get_name());
            EXPECT_GT(background->GetImageDataSize(), 0u) << Utf8Of(style->get_name());
        }
    }
    EXPECT_LT(static_cast<const ::GUIStyle*>(overlay->skin0->get_button()->m_NativeStyle)->m_FontSize,
              static_cast<const ::GUIStyle*>(overlay->skin3->get_button()->m_NativeStyle)->m_FontSize)
        << "the larger device classes draw larger text";
}

// Every sound-effect slot has its clip, and the screens' and loading frames' textures are there
// with their pixels.
TEST_F(BuiltDataTest, EverySoundSlotHasItsClipAndTheScreensTheirTextures)
{
    const std::string scene = FirstLevelFile();
    SoundEffects* sounds = BehaviourOf<SoundEffects>(scene, GameNames::SoundObjectName);
    ASSERT_NE(sounds, nullptr);
// The list of slots is itself a macro that applies its argument to each slot's index and field.
// Passing a check to it covers every slot without naming them here, and a new slot is covered as
// soon as it joins the list.
#define ZELKO_CHECK_SLOT(INDEX, FIELD) EXPECT_NE(sounds->FIELD, nullptr) << "slot " << INDEX << " " #FIELD;
    ZELKO_SOUND_SLOTS(ZELKO_CHECK_SLOT)
#undef ZELKO_CHECK_SLOT

    FrameAnimator* animator = BehaviourOf<FrameAnimator>(scene, GameNames::LoadingOverlayObjectName);
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->frames, nullptr);
    // The frames are stored through wrappers, so each is led back to its native texture. At 64 x
    // 64 pixels and 4 bytes each, a frame has to hold 16384 bytes.
    for (int32_t i = 0; i < animator->frames->m_Size; ++i)
    {
        Texture2D* frame = NativeTexture(ManagedListGet(animator->frames, i)->texture);
        ASSERT_NE(frame, nullptr) << "frame " << i;
        EXPECT_EQ(frame->GetWidth(), 64);
        EXPECT_EQ(frame->GetImageDataSize(), 64u * 64u * 4u);
    }
    PauseMenuScreen* pause = BehaviourOf<PauseMenuScreen>(scene, "PauseMenuScreen");
    ASSERT_NE(pause, nullptr);
    for (ZelkoEngine::Texture* icon : {pause->soundOnIcon, pause->soundOffIcon, pause->restartIcon, pause->exitIcon})
        EXPECT_NE(NativeTexture(icon), nullptr);
    // The two icons show the two states of one switch, so the same texture in both fields would
    // pass the loop above and still be wrong for the player.
    EXPECT_NE(pause->soundOnIcon, pause->soundOffIcon);

    ThemeCatalog* catalog = BehaviourOf<ThemeCatalog>(scene, GameNames::ThemeListObjectName);
    ASSERT_NE(catalog, nullptr);
    // A theme is complete when its four textures and six materials are all present. The trace
    // names the theme by its own ID, since that is how the world table refers to it.
    for (int32_t i = 0; i < catalog->entries->m_Size; ++i)
    {
        ThemeEntry* entry = ManagedListGet(catalog->entries, i);
        SCOPED_TRACE("theme " + std::to_string(entry->Id));
        for (ZelkoEngine::Texture* texture : {entry->Texture1, entry->Texture2, entry->Texture3, entry->Texture4})
            EXPECT_NE(NativeTexture(texture), nullptr);
        for (ZelkoEngine::Material* material :
             {entry->Material1, entry->Material2, entry->Material3, entry->VariantMaterial0, entry->VariantMaterial1, entry->VariantMaterial2})
            EXPECT_NE(material, nullptr);
    }
}

// Every level loops its world's music on its level-audio object: one clip for all the levels of a
// world, another for each world.
TEST_F(BuiltDataTest, EachWorldsLevelsLoopTheWorldsOwnMusic)
{
    BuildSettings* build = Load<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(build, nullptr);
    // Maps a world's number to the instance ID of the clip that its first level names. The later
    // levels of that world are compared with it.
    std::map<int, int32_t> worldMusic;
    for (size_t scene = 0; scene < build->scenes.size(); ++scene)
    {
        const std::string source(build->scenes[scene].c_str());
        // "/Level-" is 7 characters long, so the world's number starts 7 after the match. From
        // "Assets/Scenes/Level-3-10.zelko" atoi reads 3 and stops at the hyphen. Scenes without
        // this text are menus, maps or item stages and are passed over.
        const size_t levelAt = source.find("/Level-");
        if (levelAt == std::string::npos)
            continue;
        const int world = std::atoi(source.c_str() + levelAt + 7);
        const std::string file = LevelFile(scene);
        int loops = 0;
        for (const auto& [id, className] : ListObjects(file.c_str()))
        {
            // Other sources of sound in a level do not matter here, so the object's name decides
            // which one is the music.
            const AudioSource* audio = className == "AudioSource" ? Load<AudioSource>(file.c_str(), id) : nullptr;
            if (audio == nullptr || std::string(audio->GetGameObject().GetName()) != "LevelAudio")
                continue;
            ++loops;
            // The clip lives in a shared file: its reference names it.
            const int32_t clip = audio->GetAudioClipReference().GetInstanceID();
            EXPECT_NE(clip, 0) << source;
            EXPECT_TRUE(audio->GetLoop()) << source;
            if (worldMusic.count(world) == 0)
                worldMusic[world] = clip;
            else
                EXPECT_EQ(worldMusic[world], clip) << source;
        }
        EXPECT_EQ(loops, 1) << source;
    }
    // Seven entries mean that the scan did meet every world; the comparison of pairs below would
    // accept an empty map.
    ASSERT_EQ(worldMusic.size(), 7u);
    for (const auto& [world, music] : worldMusic)
        for (const auto& [other, otherMusic] : worldMusic)
            EXPECT_TRUE(world == other || music != otherMusic) << "worlds " << world << " and " << other << " loop one clip";
}

// The graphics settings bring the GUI's shaders along with the managers, so the GUI's materials
// find them by name and draw.
// Every built scene views the world through one main camera of depth 0 with a GUI layer, stored
// with the content's lens and clear values; level 5-4 adds its inset camera of depth 1. The
// graphics settings choose forward rendering and switch every built-in shader feature off.
TEST_F(BuiltDataTest, EverySceneHoldsOneMainCameraWithItsGUILayer)
{
    BuildSettings* build = Load<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(build, nullptr);
    std::map<int, ColorRGBAf> worldBackgrounds;
    for (size_t scene = 0; scene < build->scenes.size(); ++scene)
    {
        const std::string file = LevelFile(scene);
        const std::string source(build->scenes[scene].c_str());
        // The dot is part of the search, so that it matches the end of the scene's name and not
        // just its beginning.
        const bool inset = source.find("/Level-5-4.") != std::string::npos;
        const size_t levelAt = source.find("/Level-");
        // 0 stands for a scene that is not a level, and the checks on the lens and the background
        // choose their expected values by it.
        const int world = levelAt != std::string::npos ? std::atoi(source.c_str() + levelAt + 7) : 0;
        int mainCameras = 0, insetCameras = 0;
        for (const auto& [id, className] : ListObjects(file.c_str()))
        {
            if (className != "Camera")
                continue;
            const Camera* camera = Load<Camera>(file.c_str(), id);
            ASSERT_NE(camera, nullptr) << file;
            const bool hasLayer = camera->GetGameObject().QueryComponent<GUILayer>() != nullptr;
            EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f) << file;
            EXPECT_FLOAT_EQ(camera->GetFar(), 100.0f) << file;
            // A level's camera frames its ball nearer than the menus' cameras do.
            EXPECT_FLOAT_EQ(camera->GetFieldOfView(), world > 0 && camera->GetDepth() == 0.0f ? 36.0f : 60.0f) << file;
            EXPECT_FALSE(camera->GetHDR()) << file;
            EXPECT_FALSE(camera->GetAllowMSAA()) << file;
            const ColorRGBAf& background = camera->GetBackgroundColor();
            // The menus clear to their navy; a level to its world's own colour, the same in all its levels.
            if (world == 0)
                EXPECT_FLOAT_EQ(background.g, 77.0f / 255.0f) << file;
            else if (worldBackgrounds.count(world) == 0)
                worldBackgrounds[world] = background;
            else
                EXPECT_TRUE(worldBackgrounds[world] == background) << file;
            EXPECT_FLOAT_EQ(background.a, 1.0f) << file;
            // The depth tells the main camera from the inset one. The main camera must have the
            // GUI layer and the tag that it is found by; the inset must have neither the layer nor
            // a full-screen rectangle, as it covers a part of the picture.
            if (camera->GetDepth() == 0.0f)
            {
                ++mainCameras;
                EXPECT_TRUE(hasLayer) << file;
                EXPECT_EQ(camera->GetClearFlags(), 2u) << file;
                EXPECT_EQ(camera->GetGameObject().GetTag(), 5u) << file << ": the main camera's tag";
            }
            else
            {
                ++insetCameras;
                EXPECT_FLOAT_EQ(camera->GetDepth(), 1.0f) << file;
                EXPECT_FALSE(hasLayer) << file;
                EXPECT_EQ(camera->GetClearFlags(), 3u) << file;
                EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.68f, 0.62f, 0.30f, 0.34f)) << file;
            }
        }
        // Both counts are taken for each scene, so a scene without a camera fails here although
        // the loop had nothing to complain about.
        EXPECT_EQ(mainCameras, 1) << file << " (" << build->scenes[scene].c_str() << ")";
        EXPECT_EQ(insetCameras, inset ? 1 : 0) << file << " (" << build->scenes[scene].c_str() << ")";
    }
    ASSERT_EQ(worldBackgrounds.size(), 7u);
    // Compares each world with each other one, in both directions. It catches two worlds with the
    // same colour, while the loop above has already shown that a world's levels agree among
    // themselves.
    for (const auto& [world, background] : worldBackgrounds)
        for (const auto& [other, otherBackground] : worldBackgrounds)
            EXPECT_TRUE(world == other || !(background == otherBackground)) << "worlds " << world << " and " << other << " clear alike";

    GraphicsSettings* settings = Load<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    for (int tier = 0; tier < 3; ++tier)
    {
        EXPECT_EQ(settings->GetTierSettings(tier).renderingPath, 1) << tier;
        EXPECT_FALSE(settings->GetTierSettings(tier).useHDR) << tier;
        // The sun's map is compared by the lit shader itself: no camera depth pass, no collector.
        EXPECT_FALSE(settings->GetTierSettings(tier).useCascadedShadowMaps) << tier;
    }
    // The deferred shading, deferred reflections, legacy deferred, screen-space shadows,
    // depth-normals and motion-vector slots alone are taken: each names its shader.
    for (int type = 0; type < GraphicsSettings::kBuiltinShaderCount; ++type)
    {
        // Halo and lens flare are the two slots left switched off. For the others a mode of 1 is
        // not enough, since the slot must also refer to a shader.
        const bool taken = type != GraphicsSettings::kLightHaloShader && type != GraphicsSettings::kLensFlareShader;
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, taken ? 1 : 0) << type;
        if (taken)
        {
            EXPECT_NE(settings->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID(), 0) << type;
        }
    }
    EXPECT_EQ(settings->GetTransparencySortAxis(), Vector3f(0, 0, 1));
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
}

TEST_F(BuiltDataTest, TheGraphicsSettingsBringTheShadersTheGUIFindsByName)
{
    GraphicsSettings* settings = Load<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    std::vector<std::string> names;
    // References that do not lead to a loaded shader are left out here, and the search for the
    // five names below then reports which one is absent.
    for (const PPtr<Shader>& shader : settings->GetAlwaysIncludedShaders())
        if (Shader* loaded = dynamic_pptr_cast<Shader>(Object::IDToPointer(shader.GetInstanceID())))
            names.push_back(loaded->GetName());
    // The name registry of the managers finds them, and every other shader of the content, by its
    // exact name.
    ScriptMapper* mapper = Load<ScriptMapper>("globalgamemanagers", kScriptMapperSlot + 1);
    ASSERT_NE(mapper, nullptr);
    // LookupShader takes a name and no manager, so the loaded mapper has to sit in the table for
    // it to be asked. The mapper that was there is kept and goes back at the end of the test.
    GameManager* previous = GetManagerFromTable(kScriptMapperSlot);
    SetManagerInTable(kScriptMapperSlot, mapper);
    for (const char* name : {"Hidden/Internal-GUITexture", "Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUITextureClip",
                             "Hidden/Internal-GUITextureClipText", "Hidden/Internal-GUIRoundedRect"})
    {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        Shader* found = ScriptMapper::LookupShader(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_GE(found->GetActivePassCount(), 1) << name;
    }
    std::vector<std::string> registered;
    // Each registered name is looked up again, and the shader that comes back must carry that same
    // name. This catches a registry whose names and objects have been mixed up.
    for (const auto& [shader, name] : mapper->GetShaders().GetObjectToName())
    {
        registered.push_back(name.c_str());
        Shader* found = ScriptMapper::LookupShader(name.c_str());
        ASSERT_NE(found, nullptr) << name.c_str();
        EXPECT_EQ(found->GetShaderName(), name) << name.c_str();
        EXPECT_TRUE(found->IsSupported()) << name.c_str();
    }
    // The replacement shader of the depth-normals texture matches opaque objects by their subshader
    // tag; the motion-vector shader has the three passes the camera asks for, the first of them
    // the objects' motion-vector pass.
    Shader* depthNormals = ScriptMapper::LookupShader("Hidden/Internal-DepthNormalsTexture");
    ASSERT_NE(depthNormals, nullptr);
    EXPECT_EQ(depthNormals->GetRuntimeShader()->GetTag(GetShaderTagID("RenderType"), true), GetShaderTagID("Opaque"));
    Shader* motionVectors = ScriptMapper::LookupShader("Hidden/Internal-MotionVectors");
    ASSERT_NE(motionVectors, nullptr);
    ASSERT_GE(motionVectors->GetActivePassCount(), 3);
    EXPECT_EQ(motionVectors->GetRuntimeShader()->GetActiveSubShader()->GetPass(0)->GetPassType(), int(kShaderPassMotionVectors));
    // Sorted because the registry's own order is not what is being tested. The expected list is
    // written in the order of character codes, and a new entry has to be put in at its place in
    // that order.
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, (std::vector<std::string>{"Hidden/BlitCopy", "Hidden/BlitCopyDepth", "Hidden/ConvertTexture", "Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy", "Hidden/GIDebug/TextureUV", "Hidden/GIDebug/UV1sAsPositions", "Hidden/Internal-CombineDepthNormals", "Hidden/Internal-DeferredReflections", "Hidden/Internal-DeferredShading", "Hidden/Internal-DepthNormalsTexture", "Hidden/Internal-Flare", "Hidden/Internal-GUIRoundedRect",
                                                    "Hidden/Internal-GUITexture", "Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUITextureClip",
                                                    "Hidden/Internal-GUITextureClipText", "Hidden/Internal-Halo", "Hidden/Internal-MotionVectors", "Hidden/Internal-PrePassLighting", "Hidden/Internal-ScreenSpaceShadows",
                                                    "Hidden/Internal-StencilWrite", "Particles/Additive", "Skybox/6 Sided", "Skybox/Procedural", "Standard",
                                                    "Unlit/Color", "Unlit/Transparent Color", "Unlit/Vertex Color"}));
    SetManagerInTable(kScriptMapperSlot, previous);
}

// ---------------------------------------------------------------- materials and fonts

namespace
{
// Shortens the look-ups of shader properties below, which take an interned name and not a string.
FastPropertyName PropertyName(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

template<class Native, class Managed>
Native* NativeOf(Managed* managed)
{
    // The cached pointer has no type, so the caller has to name the native class that belongs to
    // the managed one. A null wrapper gives null, and the assertions at the calls catch it.
    return managed != nullptr ? static_cast<Native*>(managed->m_CachedPtr) : nullptr;
}
}

// A theme's outfit materials load with the shader their source names and their values; the level
// materials the scene services keep load with their tiling textures, repeated past their edges, and
// the live sheet is made from the saved values.
TEST_F(BuiltDataTest, ThemeMaterialsCarryTheirShaderTexturesAndValues)
{
    // The catalogue is read from the first menu scene. Its materials are references to shared
    // files, so loading the behaviour gives the same material objects that the other scenes would
    // get.
    ThemeCatalog* catalog = BehaviourOf<ThemeCatalog>(LevelFile(1), GameNames::ThemeListObjectName);
    ASSERT_NE(catalog, nullptr);
    ThemeEntry* theme = ManagedListGet(catalog->entries, 0);
    ::Material* outfit = NativeOf<::Material>(theme->Material1);
    ASSERT_NE(outfit, nullptr);
    EXPECT_STREQ(outfit->GetName(), "Theme0Outfit1");
    ASSERT_NE(outfit->GetShader(), nullptr);
    EXPECT_STREQ(outfit->GetShader()->GetName(), "Standard");
    EXPECT_FLOAT_EQ(outfit->GetColor(PropertyName("_Color")).a, 1.0f);
    EXPECT_GT(outfit->GetColor(PropertyName("_Color")).r, 0.5f) << "the red theme's outfit";

    // The first level's floor, with the first world's theme.
    const std::string level = SceneFileOf("Scenes/Level-1-1.scene");
    ::Material* floor = nullptr;
    // Looks for an object named Floor that is drawn with exactly one material. The nested
    // conditions leave the pointer null if any of them does not hold, and the assertion after the
    // loop reports that.
    for (const auto& [id, className] : ListObjects(level.c_str()))
        if (className == "GameObject")
            if (GameObject* object = Load<GameObject>(level.c_str(), id); object != nullptr && strcmp(object->GetName(), "Floor") == 0)
                if (const MeshRenderer* renderer = object->QueryComponent<MeshRenderer>(); renderer != nullptr && renderer->GetMaterialCount() == 1)
                    floor = dynamic_pptr_cast<::Material>(Object::IDToPointer(renderer->GetMaterialID(0)));
    ASSERT_NE(floor, nullptr);
    EXPECT_STREQ(floor->GetName(), "Theme1Floor");
    ASSERT_NE(floor->GetShader(), nullptr);
    EXPECT_STREQ(floor->GetShader()->GetName(), "Standard");
    Texture* texture = floor->GetTexture(PropertyName("_MainTex"));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Theme1Floor");
    EXPECT_EQ(texture->GetWrapModeU(), int(kTexWrapRepeat)) << "a floor tiles";
    // The scale is read from the material's saved values and not from its live sheet. At 0.5 the
    // texture covers two units of texture coordinates before it repeats, so it depends on the wrap
    // mode checked just above.
    EXPECT_EQ(floor->GetSavedProperties().m_TexEnvs.at(PropertyName("_MainTex")).m_Scale, Vector2f(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(floor->GetFloat(PropertyName("_Glossiness")), 0.2f);
    ::Material* variant = NativeOf<::Material>(theme->VariantMaterial2);
    ASSERT_NE(variant, nullptr);
    // A single channel is enough to show that the two materials do not share their values,
    // although they belong to one theme and may share their shader.
    EXPECT_NE(variant->GetColor(PropertyName("_Color")).g, outfit->GetColor(PropertyName("_Color")).g) << "each material its own colour";
}

// The default font draws with its own material, and the GUI text's fallback "Font.mat" with the
// same shader and the font's texture.
TEST_F(BuiltDataTest, TheBuiltinTextMaterialsDrawTheDefaultFontsTexture)
{
    const std::string file = s_Data + "/zelko default resources";
    TextRendering::Font* font = Load<TextRendering::Font>(file.c_str(), 10102);
    ASSERT_NE(font, nullptr);
    Texture2D* texture = Load<Texture2D>(file.c_str(), 10103);
    ASSERT_NE(texture, nullptr);
    ::Material* fontMaterial = Load<::Material>(file.c_str(), 10100);
    ASSERT_NE(fontMaterial, nullptr);
    EXPECT_EQ(font->m_DefaultMaterial.GetInstanceID(), fontMaterial->GetInstanceID());
    // Both materials are compared with the same loaded shader and texture objects, so equality
    // means shared references and not merely equal names.
    for (int64_t id : {10100, 10104})
    {
        SCOPED_TRACE(id);
        ::Material* material = Load<::Material>(file.c_str(), id);
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->GetShader(), nullptr);
        EXPECT_EQ(material->GetShader(), Load<Shader>(file.c_str(), 10101));
        EXPECT_EQ(material->GetTexture(PropertyName("_MainTex")), texture);
        EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyName("_MainTex")).m_Scale, Vector2f(1, 1));
    }
}

// The built-in skin stores the default font as a reference, and making it current hands that
// font to the styles; the content skins name the content font.
TEST_F(BuiltDataTest, SkinsStoreTheirFontAndTheCurrentSkinHandsItToTheStyles)
{
    const std::string file = s_Data + "/zelko default resources";
    // The script first, as the player has it, so that the skin makes its managed instance.
    ASSERT_NE(Load<MonoScript>(file.c_str(), 12001), nullptr);
    MonoBehaviour* behaviour = Load<MonoBehaviour>(file.c_str(), 11000);
    ASSERT_NE(behaviour, nullptr);
    auto* skin = static_cast<ZelkoEngine::GUISkin*>(behaviour->GetInstance());
    ASSERT_NE(skin, nullptr);
    TextRendering::Font* font = NativeOf<TextRendering::Font>(skin->get_font());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, Load<TextRendering::Font>(file.c_str(), 10102));

    // MakeCurrent changes two globals, the current skin and the default font of the styles. Both
    // are kept before the call and put back right after the check, as later tests draw with
    // whatever they find there.
    ZelkoEngine::GUISkin* savedSkin = ZelkoEngine::GUISkin::s_Current;
    const int32_t savedFont = ::GUIStyle::GetDefaultFontInstanceID();
    skin->MakeCurrent();
    EXPECT_EQ(::GUIStyle::GetDefaultFontInstanceID(), font->GetInstanceID());
    ZelkoEngine::GUISkin::s_Current = savedSkin;
    ::GUIStyle::SetDefaultFontInstanceID(savedFont);

    LoadingOverlay* overlay = BehaviourOf<LoadingOverlay>(LevelFile(1), GameNames::LoadingOverlayObjectName);
    ASSERT_NE(overlay, nullptr);
    for (ZelkoEngine::GUISkin* content : {overlay->skin0, overlay->skin1, overlay->skin2, overlay->skin3})
    {
        ASSERT_NE(content, nullptr);
        TextRendering::Font* contentFont = NativeOf<TextRendering::Font>(content->get_font());
        ASSERT_NE(contentFont, nullptr);
        // The content's skins have a font of their own, which is told from the built-in one by its
        // name. It must bring its face data and its glyph texture along to be able to draw.
        EXPECT_STREQ(contentFont->GetName(), "LiberationSans");
        EXPECT_TRUE(contentFont->IsDynamic());
        EXPECT_FALSE(contentFont->GetCore().m_FontData.empty());
        EXPECT_NE(Object::IDToPointer(contentFont->m_Texture.GetInstanceID()), nullptr) << "with its glyph texture";
    }
}

namespace
{
// A material source and a part of the message that refuses it. The builder has to name the
// material's file as well, which the test checks separately.
struct MaterialSourceCase
{
    const char* name;
    const char* material;
    const char* message;
};

// The last three values fit a double but not a float, whose largest finite value is about 3.4e38:
// 3e44, -3.5e38 and 1e39 would all become infinite when stored. The rows before them cover
// shaders, textures and values of the wrong kind.
const MaterialSourceCase kMaterialSourceCases[] = {
    {"NoShader", R"({"floats": {"_Glossiness": 0.5}})", "\"shader\" names the material's shader"},
    {"UnknownShaderSource", R"({"shader": "Shaders/Nope.shader"})", "shader: \"Shaders/Nope.shader\" names no asset source"},
    {"UnknownShaderName", R"({"shader": "Nope/Lit"})", "no shader source gives the name \"Nope/Lit\""},
    {"ShaderThatIsATexture", R"({"shader": "Textures/T.texture"})", "\"Textures/T.texture\" is a Texture2D, the field holds a Shader"},
    {"UnknownTexture", R"({"shader": "Standard", "textures": {"_MainTex": "Textures/Nope.texture"}})",
     "textures._MainTex: \"Textures/Nope.texture\" names no asset source"},
    {"TextureThatIsAFont", R"({"shader": "Standard", "textures": {"_MainTex": {"texture": "Fonts/F.font"}}})",
     "textures._MainTex: \"Fonts/F.font\" is a Font, the field holds a Texture"},
    {"ColourOfThreeValues", R"({"shader": "Standard", "colors": {"_Color": [1, 0, 0]}})", "\"colors\".\"_Color\": a colour is [r, g, b, a]"},
    {"FloatThatIsText", R"({"shader": "Standard", "floats": {"_Glossiness": "shiny"}})", "a float property is a number"},
    {"UnknownMember", R"({"shader": "Standard", "color": {}})", "unknown member \"color\""},
    {"FloatBeyondFloatRange", R"({"shader": "Standard", "floats": {"_Glossiness": 3e44}})",
     "\"floats\".\"_Glossiness\": 3e+44 is beyond the float range"},
    {"ColourBeyondFloatRange", R"({"shader": "Standard", "colors": {"_Color": [1, 0, -3.5e38, 1]}})",
     "\"colors\".\"_Color\": -3.5e+38 is beyond the float range"},
    {"ScaleBeyondFloatRange", R"({"shader": "Standard", "textures": {"_MainTex": {"texture": "Textures/T.texture", "scale": [1e39, 1]}}})",
     "\"textures\".\"_MainTex\": 1e+39 is beyond the float range"},
};

class MaterialSourceTest : public ::testing::TestWithParam<MaterialSourceCase>
{
};

// A content folder whose one scene draws a floor with "Materials/M.material" (given), beside a
// shader "Standard", a texture and a font.
void WriteMaterialContent(const TemporaryFolder& sources, const char* material)
{
    // Writes everything that a valid material could name, so that a refusal is due to the material
    // alone. The scene refers to the material because of the floor's renderer, and so the material
    // is part of what the build stores.
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    WriteText(content / "Scenes.list", "Scenes/A.scene\n");
    WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    WriteText(content / "Scenes/A.scene",
              R"({"objects": [{"name": "Floor", "components": [{"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/M.material"]}}]}]})");
    // The shader is found both by its file and by the name it gives itself; the cases that name
    // "Standard" rely on the latter.
    WriteTestShaderSource(content / "Shaders", "Standard", "Standard");
    WriteText(content / "Textures/T.texture", R"({"kind": "solid", "width": 4, "height": 4, "color": [1, 1, 1, 1]})");
    WriteText(content / "Fonts/F.font", R"({"face": "LiberationSans-Regular"})");
    WriteText(content / "Materials/M.material", material);
}
}

// A material whose shader or texture the content does not have, or whose values are malformed,
// fails the build with a message naming the material's source.
TEST_P(MaterialSourceTest, IsRefusedNamingTheSourceAndTheReason)
{
    const MaterialSourceCase& c = GetParam();
    TemporaryFolder sources("content");
    WriteMaterialContent(sources, c.material);

    const RunResult result = RunBuilder(sources.Path() + "/Assets", sources.Path() + "/Data");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Two searches and not one, since the source's name and the reason may have the place within
    // the material between them.
    EXPECT_NE(result.output.find("Materials/M.material: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(DataBuilder, MaterialSourceTest, ::testing::ValuesIn(kMaterialSourceCases),
                         [](const ::testing::TestParamInfo<MaterialSourceCase>& info) { return std::string(info.param.name); });

TEST(DataBuilderContent, AMaterialWithItsShaderByNameAndATextureBuilds)
{
    TemporaryFolder sources("content");
    WriteMaterialContent(sources, R"({"shader": "Standard", "keywords": "A", "renderQueue": 2450, "textures": {"_MainTex": {"texture": "Textures/T.texture", "scale": [2, 2]}},
                  "floats": {"_Glossiness": 0.5}, "colors": {"_Color": [1, 0, 0, 1]}})");
    const RunResult result = RunBuilder(sources.Path() + "/Assets", sources.Path() + "/Data");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Here the scene's own file is not counted. The texture is in the shared file because the
    // material names it; the scene itself does not.
    EXPECT_NE(result.output.find("wrote data.zelko3d/sharedassets0.assets: 4 objects"), std::string::npos)
        << "the material, its shader and texture, the preload data: " << result.output;
}

// A scene that names an asset another scene's file holds preloads what that asset names in
// turn: a material binds only textures already in memory, so without its texture in the preload
// data a material first reached from a later scene would draw untextured.
TEST(DataBuilderContent, APreloadListsWhatAnAssetOfAnotherSceneNamesInTurn)
{
    TemporaryFolder sources("content");
    WriteMaterialContent(sources, R"({"shader": "Standard", "textures": {"_MainTex": {"texture": "Textures/T.texture"}}})");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    const char* const floor =
        R"({"objects": [{"name": "Floor", "components": [{"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/M.material"]}}]}]})";
    // The order decides who owns the material. A is level0 and does not use it, Owner is level1
    // and the first that does, so it is stored in sharedassets1.assets, and Later, as level2, has
    // to refer to it there.
    WriteText(content / "Scenes.list", "Scenes/A.scene\nScenes/Owner.scene\nScenes/Later.scene\n");
    WriteText(content / "Scenes/A.scene", R"({"objects": [{"name": "Nothing"}]})");
    WriteText(content / "Scenes/Owner.scene", floor);
    WriteText(content / "Scenes/Later.scene", floor);
    const std::string data = sources.Path() + "/Data";
    ASSERT_TRUE(BuildDataFolder(core::string((sources.Path() + "/Assets").c_str()), core::string(data.c_str())));

    MountedDataFolder mounted;
    ASSERT_TRUE(mounted.Mount(data));
    OpenedFilesScope opened;
    // The owner's file holds the material with its texture; the later scene's preload names both.
    std::vector<std::string> owned;
    // Shows that the owner's file holds both objects before the preload lists are read; the
    // expectations below are written in terms of that file's name.
    for (const auto& [id, className] : BuiltFileObjects::ListObjects("sharedassets1.assets"))
        owned.push_back(className);
    EXPECT_NE(std::find(owned.begin(), owned.end(), "Material"), owned.end());
    EXPECT_NE(std::find(owned.begin(), owned.end(), "Texture2D"), owned.end());
    for (const char* file : {"sharedassets1.assets", "sharedassets2.assets"})
    {
        SCOPED_TRACE(file);
        PreloadData* preload = BuiltFileObjects::Load<PreloadData>(file, 1);
        ASSERT_NE(preload, nullptr);
        std::vector<std::string> listed;
        std::vector<InstanceID> ids;
        for (const PPtr<Object>& asset : preload->GetAssets())
        {
            ids.push_back(asset.GetInstanceID());
            // The instance ID is turned back into the file that stores the object, and the class
            // is added after a colon. An asset that does not load reads "none" and so matches no
            // expectation.
            SerializedObjectIdentifier where;
            GetPersistentManager().InstanceIDToFileLocal(asset.GetInstanceID(), where);
            listed.push_back(GetPersistentManager().FileIndexToPathName(where.serializedFileIndex).c_str());
            Object* object = Object::IDToPointer(asset.GetInstanceID());
            listed.back() += std::string(":") + (object != nullptr ? object->GetClassName() : "none");
        }
        // For the owner just the material is demanded, because what it names lies in the same
        // file. The later scene must list the texture and the shader too. Further entries are
        // allowed, as each expected one is searched for by itself.
        const std::vector<std::string> expected =
            strcmp(file, "sharedassets2.assets") == 0
                ? std::vector<std::string>{"sharedassets1.assets:Material", "sharedassets1.assets:Texture2D", "sharedassets1.assets:Shader"}
                : std::vector<std::string>{"sharedassets1.assets:Material"};
        for (const std::string& entry : expected)
            EXPECT_NE(std::find(listed.begin(), listed.end(), entry), listed.end()) << entry << " is not preloaded";
        // Each asset once.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    }
}

// The balls a level spawns show the content's ball mesh: each ball prefab's mesh filter names the
// one stored mesh, which holds the sphere of its source with every triangle on its vertices.
TEST_F(BuiltDataTest, TheBallPrefabsShowTheStoredBallMesh)
{
    PrefabSet* balls = BehaviourOf<PrefabSet>(FirstLevelFile(), "BallPrefabs");
    ASSERT_NE(balls, nullptr);
    ASSERT_NE(balls->prefabs, nullptr);
    ASSERT_EQ(balls->prefabs->length, 5);
    // Holds the mesh of the ball before, null on the first round. If each ball equals its
    // predecessor, they all show one mesh, and the checks after the loop can look at a single one.
    Mesh* shown = nullptr;
    for (int32_t i = 0; i < balls->prefabs->length; ++i)
    {
        ZelkoEngine::GameObject* wrapper = balls->prefabs->At<ZelkoEngine::GameObject*>(i);
        GameObject* ball = wrapper != nullptr ? dynamic_pptr_cast<GameObject>(static_cast<Object*>(wrapper->GetNativePointer())) : nullptr;
        ASSERT_NE(ball, nullptr) << "ball " << i;
        MeshFilter* filter = ball->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr) << "ball " << i;
        Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(filter->GetSharedMesh()));
        ASSERT_NE(mesh, nullptr) << "ball " << i;
        EXPECT_TRUE(shown == nullptr || shown == mesh) << "every ball shows the same stored mesh";
        shown = mesh;
    }
    EXPECT_STREQ(shown->GetName(), "Ball");
    // 24 segments by 12 rings, a seam column and both poles as rings: 25 x 13 vertices.
    EXPECT_EQ(shown->GetVertexCount(), 25u * 13u);
    EXPECT_EQ(MeshNormals(*shown).size(), shown->GetVertexCount());
    EXPECT_GT(shown->GetPrimitiveCount(), 0u);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    shown->GetAllTriangles(indices);
    // An index equal to the vertex count would already read past the end, so it has to be strictly
    // less.
    for (uint32_t index : indices)
        ASSERT_LT(index, shown->GetVertexCount());
    // Half the height, so the ball is one unit across; the tolerance allows for the rounding of
    // the sphere's points.
    EXPECT_NEAR(shown->GetLocalAABB().m_Extent.y, 0.5f, 1e-5f);
}

// The effect spawner's sparks hold one burst at the start of a one-second cycle that plays once, as
// many particles as they may keep; the level's own particle systems keep every default.
TEST_F(BuiltDataTest, TheSparksBurstAsTheirPrefabsSayTheCelebrationWaitsForAGoalAndTheOtherSystemsKeepTheDefaults)
{
    const std::string file = FirstLevelFile();
    EffectSpawner* spawner = BehaviourOf<EffectSpawner>(file, "EffectSpawner");
    ASSERT_NE(spawner, nullptr);
    // prefab, expected burst
    const std::pair<ZelkoEngine::GameObject*, int32_t> sparks[] = {{spawner->effectPrefab1, 30}, {spawner->effectPrefab2, 12}};
    for (const auto& [wrapper, count] : sparks)
    {
        GameObject* spark = wrapper != nullptr ? dynamic_pptr_cast<GameObject>(static_cast<Object*>(wrapper->GetNativePointer())) : nullptr;
        ASSERT_NE(spark, nullptr) << count;
        const ParticleSystem* system = spark->QueryComponent<ParticleSystem>();
        ASSERT_NE(system, nullptr) << count;
        const ParticleSystemModuleSet& modules = system->GetModules();
        EXPECT_FALSE(system->GetSettings().looping) << count;
        EXPECT_EQ(system->GetSettings().lengthInSec, 1.0f) << count;
        EXPECT_EQ(modules.initial.maxNumParticles, count);
        // The steady stream is off, so that the burst at time 0 is all that the system emits, and
        // without looping it comes once.
        EXPECT_EQ(modules.emission.rateOverTime.scalar, 0.0f) << count;
        ASSERT_EQ(modules.emission.m_BurstCount, 1) << count;
        EXPECT_EQ(modules.emission.m_Bursts[0].time, 0.0f) << count;
        EXPECT_EQ(modules.emission.m_Bursts[0].countCurve.scalar, float(count));
        // A small sphere: the burst leaves in every direction.
        EXPECT_TRUE(modules.shape.enabled) << count;
        EXPECT_EQ(modules.shape.type, int32_t(kShapeSphere)) << count;
        EXPECT_EQ(modules.shape.radius.value, 0.05f) << count;
    }
    int others = 0, celebrations = 0;
    for (const auto& [id, className] : ListObjects(file.c_str()))
    {
        GameObject* object = className == "GameObject" ? Load<GameObject>(file.c_str(), id) : nullptr;
        const ParticleSystem* system = object != nullptr ? object->QueryComponent<ParticleSystem>() : nullptr;
        if (system == nullptr)
            continue;
        // Counts every particle system that belongs to the level, the celebration included. The
        // sparks are prefabs, which are reached through the spawner and not through this scene's
        // list.
        ++others;
        const std::string name = object->GetName();
        // The celebration plays on each goal, a stream of two seconds; the actors' effects play
        // while their objects are shown.
        const bool celebration = name == "Celebration";
        celebrations += celebration ? 1 : 0;
        EXPECT_EQ(system->GetSettings().playOnAwake, !celebration) << name;
        EXPECT_EQ(system->GetSettings().looping, !celebration) << name;
        EXPECT_EQ(system->GetSettings().lengthInSec, celebration ? 2.0f : 5.0f) << name;
        EXPECT_EQ(system->GetModules().initial.maxNumParticles, 1000) << name;
        EXPECT_EQ(system->GetModules().emission.rateOverTime.scalar, 10.0f) << name;
        EXPECT_EQ(system->GetModules().emission.m_BurstCount, 0) << name;
        EXPECT_EQ(system->GetModules().shape.type, int32_t(kShapeCone)) << name;
    }
    EXPECT_GT(others, 0);
    EXPECT_EQ(celebrations, 1);
}

// The builder writes the renderers through the engine's transfer: the fields the sources name
// come back as written, every other field with the renderer's defaults.
TEST_F(BuiltDataTest, TheBuiltRenderersReadBackWithTheirMaterialsAndTheDefaults)
{
    PrefabSet* balls = BehaviourOf<PrefabSet>(FirstLevelFile(), "BallPrefabs");
    ASSERT_NE(balls, nullptr);
    ASSERT_NE(balls->prefabs, nullptr);
    ASSERT_GT(balls->prefabs->length, 0);
    // Each ball is tested on its own, because each prefab stores a renderer of its own even though
    // the mesh and the material are shared.
    for (int32_t i = 0; i < balls->prefabs->length; ++i)
    {
        SCOPED_TRACE(i);
        ZelkoEngine::GameObject* wrapper = balls->prefabs->At<ZelkoEngine::GameObject*>(i);
        GameObject* ball = wrapper != nullptr ? dynamic_pptr_cast<GameObject>(static_cast<Object*>(wrapper->GetNativePointer())) : nullptr;
        ASSERT_NE(ball, nullptr);
        const MeshRenderer* renderer = ball->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->GetEnabled());
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        ASSERT_NE(renderer->GetMaterialID(0), 0);
        const ::Material* skin = dynamic_pptr_cast<::Material>(Object::IDToPointer(renderer->GetMaterialID(0)));
        ASSERT_NE(skin, nullptr);
        EXPECT_STREQ(skin->GetName(), "BallSkin");
        // From here to the vertex streams the source says nothing, so these are the defaults that
        // the renderer had when the builder wrote it. A field lost or shifted in the transfer
        // would show up as a wrong value in one of them.
        EXPECT_EQ(renderer->GetCastShadows(), 1u);
        EXPECT_TRUE(renderer->GetReceiveShadows());
        EXPECT_TRUE(renderer->GetDynamicOccludee());
        EXPECT_EQ(renderer->GetMotionVectors(), 1u);
        EXPECT_EQ(renderer->GetLightProbeUsage(), 1u);
        EXPECT_EQ(renderer->GetReflectionProbeUsage(), 1u);
        EXPECT_EQ(renderer->GetRendererType(), kRendererMesh);
        EXPECT_EQ(renderer->GetLightmapIndex(), 0xFFFFu);
        EXPECT_EQ(renderer->GetLightmapIndexDynamic(), 0xFFFFu);
        EXPECT_EQ(renderer->GetRenderingLayerMask(), 0xFFFFFFFFu);
        EXPECT_EQ(renderer->GetLightmapTilingOffset(), Vector4f(1, 1, 0, 0));
        EXPECT_EQ(renderer->GetSortingLayerID(), 0);
        EXPECT_EQ(renderer->GetSortingOrder(), 0);
        EXPECT_EQ(renderer->GetFirstSubMesh(), 0u);
        EXPECT_EQ(renderer->GetSubMeshCount(), 0u);
        EXPECT_EQ(renderer->GetStaticBatchRoot(), 0);
        EXPECT_EQ(renderer->GetProbeAnchor(), 0);
        EXPECT_EQ(renderer->GetLightProbeVolumeOverride(), 0);
        EXPECT_EQ(renderer->GetAdditionalVertexStreams(), 0);

        // The boost trail: off until an actor hits the ball, a short streak that narrows and fades.
        const TrailRenderer* trail = ball->QueryComponent<TrailRenderer>();
        ASSERT_NE(trail, nullptr);
        // The component is stored switched off but complete, so that the game has just to enable
        // it; its shape is therefore tested here and not in play.
        EXPECT_FALSE(trail->GetEnabled());
        ASSERT_EQ(trail->GetMaterialCount(), 1);
        const ::Material* streak = dynamic_pptr_cast<::Material>(Object::IDToPointer(trail->GetMaterialID(0)));
        ASSERT_NE(streak, nullptr);
        EXPECT_STREQ(streak->GetName(), "BoostTrail");
        EXPECT_STREQ(streak->GetShader()->GetName(), "Unlit/Vertex Color");
        ASSERT_NE(streak->GetShader()->GetRuntimeShader(), nullptr);
        EXPECT_EQ(streak->GetShader()->GetRuntimeShader()->GetRenderQueue(0), 3000);
        EXPECT_FLOAT_EQ(trail->GetTime(), 0.35f);
        EXPECT_FLOAT_EQ(trail->GetMinVertexDistance(), 0.05f);
        const LineParameters& shape = trail->GetParameters();
        EXPECT_FLOAT_EQ(shape.widthMultiplier, 0.6f);
        // The curve is a factor on the multiplier: the streak starts at 0.6 x 1 = 0.6 wide and
        // ends at 0.6 x 0.2 = 0.12. The gradient below fades the alpha from 0.85 to 0 over the
        // same length.
        EXPECT_NEAR(shape.widthCurve.EvaluateWithoutCache(0.0f), 1.0f, 1e-5f);
        EXPECT_NEAR(shape.widthCurve.EvaluateWithoutCache(1.0f), 0.2f, 1e-5f);
        ASSERT_EQ(shape.colorGradient.m_NumAlphaKeys, 2);
        EXPECT_NEAR(shape.colorGradient.keys[0].a, 0.85f, 1e-5f);
        EXPECT_EQ(shape.colorGradient.keys[1].a, 0.0f);
        EXPECT_EQ(shape.colorGradient.atime[1], 65535);
    }
}

// ---------------------------------------------------------------- shaders

namespace
{
// "Standard", loaded with the first level's theme materials that use it.
Shader* LoadStandardShader()
{
    // Goes by way of the first theme's first material, as the shader's local ID is the builder's
    // choice. Any step that finds nothing makes the result null, which the callers test.
    ThemeCatalog* catalog = BehaviourOf<ThemeCatalog>(LevelFile(1), GameNames::ThemeListObjectName);
    ThemeEntry* theme = catalog != nullptr ? ManagedListGet(catalog->entries, 0) : nullptr;
    ::Material* floor = theme != nullptr ? NativeOf<::Material>(theme->Material1) : nullptr;
    return floor != nullptr ? floor->GetShader() : nullptr;
}

// Every shader of the built data: the GUI's (the graphics settings'), "Standard" (the theme
// materials') and the built-in text shader.
std::vector<Shader*> BuiltShaders(const std::string& data)
{
    // Shaders that do not load are left out without a word, so a caller has to check the number it
    // gets back before it relies on having seen them all.
    std::vector<Shader*> shaders;
    GraphicsSettings* settings = BuiltFileObjects::Load<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    if (settings != nullptr)
        for (const PPtr<Shader>& shader : settings->GetAlwaysIncludedShaders())
            if (Shader* loaded = dynamic_pptr_cast<Shader>(Object::IDToPointer(shader.GetInstanceID())))
                shaders.push_back(loaded);
    if (Shader* standard = LoadStandardShader())
        shaders.push_back(standard);
    if (Shader* text = BuiltFileObjects::Load<Shader>((data + "/zelko default resources").c_str(), 10101))
        shaders.push_back(text);
    return shaders;
}

std::vector<std::unique_ptr<ParsedGpuProgram> > ProgramRecords(const Shader& shader)
{
    std::vector<std::unique_ptr<ParsedGpuProgram> > records;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // Runs until the shader has no further entry. Record i therefore belongs to blob entry i, and
    // the blob index that a stored subprogram carries can be used on this vector directly.
    for (uint32_t i = 0; shader.GetProgramBlobEntry(i, &data, &length); ++i)
    {
        uint32_t codeOffset = 0;
        records.push_back(ParseGpuProgramRecord(data, data + length, &codeOffset));
    }
    return records;
}

// The GL shader of the text, or 0 with the driver's log.
GLuint CompileStage(GLenum stage, const std::string& text, std::string& log)
{
    // On success the caller owns the GL object. On failure it is deleted here, and the driver's
    // text is added to the log, which may already hold the text of the other stage.
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    char info[4096] = {};
    glGetShaderInfoLog(shader, sizeof(info), nullptr, info);
    log += info;
    glDeleteShader(shader);
    return 0;
}

// A uniform name as the record lists it: without the "[0]" GL puts after an array's name.
std::string RecordName(const char* name)
{
    std::string text(name);
    // GL reports an array as "name[0]", which becomes "name". The length is tested so that the
    // subtraction does not wrap round for a name shorter than the suffix.
    if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
        text.resize(text.size() - 3);
    return text;
}
}

// The built-in resources' text shader is compiled from its source: its parsed form and the
// programs of the null device's entry (OpenGL ES 3) are there.
TEST_F(BuiltDataTest, TheBuiltinTextShaderIsCompiledFromItsSource)
{
    Shader* loaded = Load<Shader>((s_Data + "/zelko default resources").c_str(), 10101);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "GUI/Text Shader");
    // The parsed form and the programs are examined on a copy that is read from the file for this
    // purpose, so the test sees what was stored and not what loading made of it.
    Shader* text = BuiltFileObjects::ReadStored(*loaded);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetParsedForm(), nullptr);
    std::vector<std::string> properties;
    for (const SerializedProperty& property : text->GetParsedForm()->m_PropInfo.m_Props)
        properties.push_back(property.m_Name.c_str());
    EXPECT_EQ(properties, (std::vector<std::string>{"_MainTex", "_Color"}));
    const auto records = ProgramRecords(*text);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_NE(records[0], nullptr);
    EXPECT_EQ(records[0]->subProgram.m_GpuProgramType, 4);
}

// Every OpenGL ES 3 record of the built data compiles and links on Mesa, GL's own reflection of
// the linked program names the same parameters as the record, and the validator accepts every
// stage text taken back out of the records.
TEST_F(BuiltDataTest, EveryOpenGLESRecordLinksOnMesaWithTheParametersItLists)
{
    const std::vector<Shader*> shaders = BuiltShaders(s_Data);
    // The number shows that no shader was dropped on the way: the list would be shorter without
    // any message if one of them did not load.
    ASSERT_EQ(shaders.size(), 8u);
    // A current context is needed before the first GL call, so it is made before the loop and
    // lasts until the end of the test.
    HeadlessGLContext context(3, 4, 4);
    ASSERT_TRUE(context.IsValid());
    ShaderToolRunner runner;
    for (Shader* shader : shaders)
    {
        SCOPED_TRACE(shader->GetName());
        Shader* stored = BuiltFileObjects::ReadStored(*shader);
        ASSERT_NE(stored, nullptr);
        const auto records = ProgramRecords(*stored);
        ASSERT_FALSE(records.empty());
        for (const auto& record : records)
        {
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->subProgram.m_GpuProgramType, 4);
            const std::string code(reinterpret_cast<const char*>(record->code.data()), record->code.size());
            std::string stages[2];
            // A record holds both stages in one text. They are taken apart again, vertex first, so
            // that the validator and the driver each get a complete stage.
            ASSERT_TRUE(SplitProgramStages(code, stages[0], stages[1]));
            for (int s = 0; s < 2; ++s)
            {
                // The stage has to be given to the validator by name, since the text arrives on
                // its standard input and has no file extension to go by.
                const ShaderToolResult checked =
                    runner.Run({GetShaderToolPaths().glslangValidator, "--stdin", "-S", s == 0 ? "vert" : "frag"}, stages[s]);
                EXPECT_EQ(checked.exitStatus, 0) << checked.output << checked.errors;
            }

            std::string log;
            const GLuint vertex = CompileStage(GL_VERTEX_SHADER, stages[0], log);
            const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, stages[1], log);
            ASSERT_NE(vertex, 0u) << log;
            ASSERT_NE(fragment, 0u) << log;
            const GLuint program = glCreateProgram();
            glAttachShader(program, vertex);
            glAttachShader(program, fragment);
            glLinkProgram(program);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            char info[4096] = {};
            glGetProgramInfoLog(program, sizeof(info), nullptr, info);
            EXPECT_EQ(linked, GL_TRUE) << info;

            // The names are compared as sorted lists, because the driver's order of uniforms is
            // its own. GL lists just the uniforms that the linked program really uses, so a
            // parameter that the record names but the code ignores makes a difference here.
            std::vector<std::string> reflected, listed;
            GLint count = 0;
            glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
            for (GLint u = 0; u < count; ++u)
            {
                char name[256] = {};
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniform(program, GLuint(u), sizeof(name), nullptr, &size, &type, name);
                reflected.push_back(RecordName(name));
            }
            const SerializedSubProgram& parsed = record->subProgram;
            for (const VectorParameter& p : parsed.m_VectorParams)
                listed.push_back(p.m_Name.c_str());
            for (const MatrixParameter& p : parsed.m_MatrixParams)
                listed.push_back(p.m_Name.c_str());
            for (const TextureParameter& p : parsed.m_TextureParams)
                listed.push_back(p.m_Name.c_str());
            // Members of constant buffers count like plain parameters, as GL reports them among
            // the active uniforms too. Leaving them out would make the record's list too short.
            for (const ConstantBuffer& buffer : parsed.m_ConstantBuffers)
            {
                for (const VectorParameter& p : buffer.m_VectorParams)
                    listed.push_back(p.m_Name.c_str());
                for (const MatrixParameter& p : buffer.m_MatrixParams)
                    listed.push_back(p.m_Name.c_str());
            }
            std::sort(reflected.begin(), reflected.end());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(reflected, listed);
            EXPECT_FALSE(listed.empty());
            // The GL objects are released for each record. The loop goes through every variant of
            // eight shaders, and they would otherwise pile up in the context.
            glDeleteProgram(program);
            glDeleteShader(vertex);
            glDeleteShader(fragment);
        }
    }
}

// Every OpenGL ES subprogram of the built data's shaders (the error and clear shaders too) makes
// its GPU program on first use on Mesa, and the program reports supported.
TEST_F(BuiltDataTest, EveryOpenGLESSubProgramMakesASupportedGpuProgramOnMesa)
{
    std::vector<Shader*> shaders = BuiltShaders(s_Data);
    for (int64_t id : {17, 68})
        if (Shader* builtin = Load<Shader>((s_Data + "/zelko default resources").c_str(), id))
            shaders.push_back(builtin);
    // The eight shaders of BuiltShaders and the two that are loaded here by their IDs.
    ASSERT_EQ(shaders.size(), 10u);
    // Creating a device fills in the capabilities for the whole process, so the values from before
    // are kept and restored once the device is gone.
    const GraphicsCaps savedCaps = GraphicsCaps::Instance();
    // The API is chosen before the device is made, and the device is set as current before the
    // framebuffer is created for it. Programs are made by way of the current device.
    ZelkoSetSelectedRenderingAPIForTests(kZelkoApiOpenGLES3);
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);
    ZelkoRecreateSystemFramebufferGLES(64, 64, false);
    // A program the OpenGL ES device can make once GLSL programs exist.
    const char probeCode[] = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\nlayout(location = 0) out lowp vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); }\n#endif\n";
    GpuProgramCreateRecord probe;
    // A minimal program of the same type as the stored ones is tried first. Its outcome separates
    // a device that makes no such programs at all from a stored program that is at fault.
    GpuProgram* probed = CreateGpuProgramOfType(4, probeCode, sizeof(probeCode), probe);
    const bool glslPrograms = probed != nullptr;
    device->DestroyGpuProgram(probed);
    std::vector<Shader*> stored;
    // The copies are read while the device is current, and they are loaded and deleted before it
    // is taken down again.
    if (glslPrograms)
        for (Shader* shader : shaders)
            stored.push_back(BuiltFileObjects::ReadStored(*shader));
    int checked = 0;
    for (Shader* shader : stored)
    {
        // Reported and passed over, not asserted: leaving the test at this point would skip the
        // lines at its end that remove the device and restore the globals.
        EXPECT_NE(shader, nullptr);
        if (shader == nullptr)
            continue;
        SCOPED_TRACE(shader->GetName());
        shader->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(shader->IsSupported());
        // Visits each subshader, pass, stage and variant. A stage without a program gives null,
        // and the innermost loop then does not run.
        for (const Tessik::SubShader* subShader : shader->GetRuntimeShader()->GetSubShaders())
            for (int p = 0; p < subShader->GetPassCount(); ++p)
                for (int stage = 0; stage < Tessik::ShaderState::kStageCount; ++stage)
                {
                    const Tessik::Program* program = subShader->GetPass(p)->GetState().GetProgram(stage);
                    for (size_t v = 0; program != nullptr && v < program->GetSubProgramCount(); ++v)
                    {
                        Tessik::SubProgram* subProgram = program->GetSubProgram(v);
                        EXPECT_EQ(subProgram->GetGpuProgramType(), 4);
                        // The GPU program is made on first use, so it has to be asked for before
                        // its support can be judged.
                        subProgram->EnsureGpuProgram();
                        GpuProgram* gpuProgram = subProgram->GetGpuProgram();
                        EXPECT_TRUE(gpuProgram != nullptr && gpuProgram->IsSupported())
                            << "pass " << p << " stage " << stage << " variant " << v;
                        ++checked;
                    }
                }
        // These copies belong to the test and not to the loader, so each is deleted, and that
        // happens while its device still exists.
        DeleteObject(shader);
    }
    // The current device is cleared before the object is deleted, so nothing can reach it through
    // the global in between. The selected API and the capabilities go back afterwards.
    SetGfxDevice(nullptr);
    ZELKO_DELETE(device, kMemGfxDevice);
    ZelkoSetSelectedRenderingAPIForTests(-1);
    GraphicsCaps::Instance() = savedCaps;
    // Comes after the clean-up, because GTEST_SKIP leaves the function at once.
    if (!glslPrograms)
        GTEST_SKIP() << "the OpenGL ES device does not make GLSL programs yet (CreateGpuProgramOfType answers null for type 4)";
    EXPECT_GT(checked, 0);
}

// A shader the builder wrote reads back in the player with the parsed form the builder made:
// written again by the engine, the loaded form gives the fields the builder stored.
TEST_F(BuiltDataTest, ABuiltShaderReadsBackWithTheParsedFormTheBuilderMade)
{
    Shader* standard = LoadStandardShader();
    ASSERT_NE(standard, nullptr);
    EXPECT_STREQ(standard->GetName(), "Standard");
    ClassLayouts layouts;
    // The same source is compiled a second time in this process, and its fields are held against
    // those read from the built file. The expected form does not have to be written down here.
    ShaderCompiler compiler(layouts, nullptr, 0);
    JSONDocument made;
    std::string error;
    ASSERT_TRUE(compiler.Compile(std::string(ZELKO_ASSETS_FOLDER) + "/Content/Shaders/Standard.shader", "Shaders/Standard", made,
                                 made.GetAllocator(), error))
        << error;
    const ClassLayout* layout = layouts.Of(Shader::GetTypeStatic());
    ASSERT_NE(layout, nullptr);
    JSONDocument loaded;
    Shader* stored = BuiltFileObjects::ReadStored(*standard);
    ASSERT_NE(stored, nullptr);
    // Turns the loaded object back into fields along the class's layout, which brings both sides
    // into the same shape before they are compared.
    ASSERT_TRUE(DecodeObjectFields(*stored, layout->tree, loaded, loaded.GetAllocator()));
    core::string expected, actual;
    PrintJSON(made["m_ParsedForm"], expected, kJSONPrintIndented);
    PrintJSON(loaded["m_ParsedForm"], actual, kJSONPrintIndented);
    // Compared as indented text, so that a difference shows up in the message as the lines it
    // concerns. The last check rules out that both sides agree because both are empty.
    EXPECT_EQ(std::string(actual.c_str()), std::string(expected.c_str()));
    EXPECT_FALSE(made["m_ParsedForm"]["m_SubShaders"].Empty());
}

// "Standard" draws the forward path's base and additive passes, its casters' shadow depth, the
// deferred path's G-buffer pass, the light pre-pass's normals and final passes, realtime GI's meta pass and the vertex-lit path's pass: each pass has its light mode, the additive one adds itself over the base
// pass (one-one, depth equal, no depth write), and every variant's programs read the lighting values
// that pass is given.
TEST_F(BuiltDataTest, StandardHasTheLitPassesWithTheLightingValuesEachReads)
{
    Shader* standard = LoadStandardShader();
    ASSERT_NE(standard, nullptr);
    Shader* stored = BuiltFileObjects::ReadStored(*standard);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->GetParsedForm(), nullptr);
    const auto records = ProgramRecords(*stored);
    // For one kind of pass, the names that each variant has to read, and those that at least one
    // variant has to read. Other names may occur as well, so a new parameter does not break the
    // test.
    struct Expected
    {
        const char* lightMode;
        std::vector<const char*> everyVariant;
        // Names read by some variant only (the vertex lights' keyword).
        std::vector<const char*> someVariant;
    };
    // The rows are found by light mode, so their order is free. It is the list at the end of the
    // test that fixes the order of the passes in the shader.
    const Expected expected[] = {
        {"FORWARDBASE",
         {"_WorldSpaceLightPos0", "_LightColor0", "zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb",
          "zelko_SHC", "_MainTex", "_Color"},
         {"zelko_4LightPosX0", "zelko_4LightPosY0", "zelko_4LightPosZ0", "zelko_4LightAtten0", "zelko_LightColor"}},
        {"FORWARDADD", {"_WorldSpaceLightPos0", "_LightColor0", "_LightTexture0", "zelko_WorldToLight", "_MainTex", "_Color"}, {}},
        {"VERTEX", {"zelko_LightPosition", "zelko_LightColor", "zelko_LightAtten", "zelko_VertexLightParams", "_MainTex"}, {}},
        {"SHADOWCASTER", {"zelko_LightShadowBias", "zelko_MatrixVP", "_LightPositionRange"}, {}},
        {"DEFERRED", {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC", "_MainTex", "_Color", "_Glossiness"}, {}},
        {"PREPASSBASE", {"_Glossiness", "zelko_MatrixVP"}, {}},
        {"PREPASSFINAL", {"_LightBuffer", "zelko_SHAr", "zelko_SHC", "_MainTex", "_Color"}, {}},
        // Realtime GI's albedo and emission, laid out by the lightmap scale-offsets.
        {"META",
         {"zelko_MetaVertexControl", "zelko_MetaFragmentControl", "zelko_OneOverOutputBoost", "zelko_MaxOutputValue", "zelko_UseLinearSpace",
          "zelko_LightmapST", "zelko_DynamicLightmapST", "_MainTex", "_Color"},
         {}},
    };
    std::vector<std::string> lightModes;
    for (const SerializedSubShader& subShader : stored->GetParsedForm()->m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
        {
            auto mode = pass.m_State.m_Tags.tags.find(GetShaderTagID("LIGHTMODE"));
            // A pass without the tag gets an empty name. No row has that, so the assertion below
            // stops the test on it.
            std::string lightMode = mode != pass.m_State.m_Tags.tags.end() ? GetShaderTagName(mode->second).c_str() : "";
            // Tag values are one name whatever their letter case; the text kept is the first spelling met.
            std::transform(lightMode.begin(), lightMode.end(), lightMode.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            lightModes.push_back(lightMode);
            SCOPED_TRACE(lightMode);
            const Expected* want = nullptr;
            for (const Expected& e : expected)
                if (lightMode == e.lightMode)
                    want = &e;
            ASSERT_NE(want, nullptr);
            std::set<std::string> anyVariant;
            size_t variants = 0;
            for (int stage : {kShaderStageVertex, kShaderStageFragment})
                ASSERT_NE(pass.m_ProgramMask & (1u << stage), 0u);
            // The variants of the two stages are paired by index: variant v of the vertex stage
            // runs with variant v of the fragment stage. The vertex stage's count is therefore
            // used for both.
            const size_t variantCount = pass.m_Programs[kShaderStageVertex].m_SubPrograms.size();
            for (size_t v = 0; v < variantCount; ++v)
            {
                // The OpenGL ES programs (the records read here are that platform's blob).
                if (pass.m_Programs[kShaderStageVertex].m_SubPrograms[v].m_GpuProgramType != 4)
                    continue;
                // Gathers the names of both stages, as it does not matter which of the two reads a
                // value, as long as the variant as a whole does.
                std::set<std::string> names;
                for (int stage : {kShaderStageVertex, kShaderStageFragment})
                {
                    const SerializedSubProgram& sub = pass.m_Programs[stage].m_SubPrograms[v];
                    // The index comes out of the stored file, so it is checked before it is used
                    // on the records.
                    ASSERT_LT(sub.m_BlobIndex, records.size());
                    const SerializedSubProgram& parsed = records[sub.m_BlobIndex]->subProgram;
                    for (const VectorParameter& p : parsed.m_VectorParams)
                        names.insert(p.m_Name.c_str());
                    for (const MatrixParameter& p : parsed.m_MatrixParams)
                        names.insert(p.m_Name.c_str());
                    for (const TextureParameter& p : parsed.m_TextureParams)
                        names.insert(p.m_Name.c_str());
                    // Values kept in constant buffers count too.
                    for (const ConstantBuffer& buffer : parsed.m_ConstantBuffers)
                    {
                        for (const VectorParameter& p : buffer.m_VectorParams)
                            names.insert(p.m_Name.c_str());
                        for (const MatrixParameter& p : buffer.m_MatrixParams)
                            names.insert(p.m_Name.c_str());
                    }
                }
                for (const char* name : want->everyVariant)
                    EXPECT_EQ(names.count(name), 1u) << name << " in variant " << v;
                // Each variant's names are added to the pass's own set, against which the names
                // that some variant must read are checked after the loop.
                anyVariant.insert(names.begin(), names.end());
                ++variants;
            }
            // If every variant were of another program type, the loop would skip them all and the
            // names would go untested.
            EXPECT_GT(variants, 0u);
            for (const char* name : want->someVariant)
                EXPECT_EQ(anyVariant.count(name), 1u) << name;
            if (lightMode == "FORWARDADD")
            {
                // Both blend factors are one, so the result is what the pass draws plus what is
                // already there. It must hit the very surfaces that the base pass drew, which the
                // equal depth test ensures, and it leaves the depth alone.
                EXPECT_EQ(pass.m_State.rtBlend[0].srcBlend.val, 1.0f);
                EXPECT_EQ(pass.m_State.rtBlend[0].destBlend.val, 1.0f);
                EXPECT_EQ(pass.m_State.zTest.val, 3.0f) << "depth test equal";
                EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
            }
        }
    // The passes of all subshaders are compared in their stored order, in upper case. A pass that
    // was lost or added fails here, even if every pass that remains reads the right values.
    EXPECT_EQ(lightModes, (std::vector<std::string>{"FORWARDBASE", "FORWARDADD", "SHADOWCASTER", "DEFERRED", "PREPASSBASE", "PREPASSFINAL", "META", "VERTEX"}));
}

// ---------------------------------------------------------------- the shown objects

namespace
{
const char* MaterialName(const Renderer& renderer, int slot)
{
    // An empty string stands for a slot whose material is absent or not loaded, so that the string
    // comparisons of gtest can be used directly. A name that is returned belongs to the material.
    const ::Material* material = dynamic_pptr_cast<::Material>(Object::IDToPointer(renderer.GetMaterialID(slot)));
    return material != nullptr ? material->GetName() : "";
}

// The triggers a player sees, by the script that makes them what they are, with the material they
// are drawn with; a trigger of any other script is logic only.
const std::map<std::string, std::string>& ShownTriggerScripts()
{
    // Built once, on the first call, by a lambda that is run at once. Scripts with the same look
    // are added in loops, and a script that is not in the map makes its trigger a logic trigger.
    static const std::map<std::string, std::string> shown = [] {
        std::map<std::string, std::string> scripts{{"GoalTrigger", "Goal"}, {"FocusZone", "ExitZone"}, {"LevelItemsPad", "Pad"},
                                                   {"LevelPad", "Pad"}, {"WorldPad", "Pad"}, {"Pad", "BallSkin"}};
        for (const char* pickup : {"LevelCollectible", "CountedPickup", "FlagPickup", "UnlockFlagPickup", "StatePickup"})
            scripts[pickup] = "Pickup";
        for (const char* booster : {"DirectionalBooster", "TiltBoostZone", "Launcher", "SlowingLauncher", "StrongLauncher", "ThrowingLauncher",
                                    "DampingZone", "SpeedCapZone", "VelocityChanger", "Teleporter", "TimedSwitch"})
            scripts[booster] = "Booster";
        return scripts;
    }();
    return shown;
}

// The material a shown trigger of the object is drawn with, or null for a logic trigger.
const std::string* ShownTriggerMaterial(const GameObject& object)
{
    // The first behaviour with a listed script decides. The pointer that is returned leads into
    // the map above, which lives until the program ends, so callers may keep it.
    for (int i = 0; i < object.GetComponentCount(); ++i)
        if (const MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object.GetComponentAtIndex(i)))
            if (const MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(behaviour->GetScript().GetInstanceID())))
            {
                const auto found = ShownTriggerScripts().find(script->GetScriptClassName().c_str());
                if (found != ShownTriggerScripts().end())
                    return &found->second;
            }
    return nullptr;
}
}

// One scene of each kind: every renderer's mesh has a sub-mesh for each material slot, every solid
// collider is drawn (the actor's capsule by its body), the shown triggers are drawn with their
// material and no logic trigger is, and the floor and walls wear the theme of the scene's world.
TEST_F(BuiltDataTest, EveryShownObjectHasAMeshAMaterialAndOnlyTheShownTriggersAreDrawn)
{
    struct Case
    {
        const char* scene;
        int theme;
    };
    // The number is the theme that the floor and walls should wear. It follows the world in the
    // scene's name, and the hub, which belongs to no world, has theme 0.
    const Case cases[] = {{"Scenes/Level-1-1.scene", 1}, {"Scenes/Level-2-3.scene", 2}, {"Scenes/World-3.scene", 3},
                          {"Scenes/Item-4-1.scene", 4}, {"Scenes/Hub.scene", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        const std::string file = SceneFileOf(c.scene);
        ASSERT_FALSE(file.empty());
        int renderers = 0, shownTriggers = 0, themed = 0;
        for (const auto& [id, className] : ListObjects(file.c_str()))
        {
            if (className != "GameObject")
                continue;
            GameObject* object = Load<GameObject>(file.c_str(), id);
            ASSERT_NE(object, nullptr);
            const std::string name = object->GetName();
            SCOPED_TRACE(name);
            const MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
            const Collider* collider = object->QueryComponent<Collider>();
            if (renderer != nullptr)
            {
                ++renderers;
                const MeshFilter* filter = object->QueryComponent<MeshFilter>();
                ASSERT_NE(filter, nullptr);
                const Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(filter->GetSharedMesh()));
                ASSERT_NE(mesh, nullptr);
                // At least as many sub-meshes as materials are needed, because each slot draws
                // one. A surplus slot would have nothing to draw.
                EXPECT_GE(int(mesh->GetSubMeshCount()), renderer->GetMaterialCount()) << mesh->GetName();
                for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
                    EXPECT_STRNE(MaterialName(*renderer, slot), "") << "slot " << slot;
            }
            if (collider == nullptr)
                continue;
            const std::string* shown = ShownTriggerMaterial(*object);
            // Three outcomes are told apart for a collider. A solid one has to be visible, a
            // trigger with a listed script has to be drawn with that script's material, and any
            // other trigger must have no renderer at all.
            if (!collider->GetIsTrigger())
            {
                const bool actorCapsule = name == "Actor";
                EXPECT_TRUE(renderer != nullptr || actorCapsule) << "a solid collider is drawn";
                if (renderer != nullptr && (name == "Floor" || name.compare(0, 4, "Wall") == 0))
                {
                    // For theme 2 the names are "Theme2Floor" and "Theme2Wall". Each object whose
                    // name begins with "Wall" is compared with the wall's material.
                    const std::string expected = "Theme" + std::to_string(c.theme) + (name == "Floor" ? "Floor" : "Wall");
                    EXPECT_EQ(MaterialName(*renderer, 0), expected);
                    ++themed;
                }
            }
            else if (shown != nullptr)
            {
                ASSERT_NE(renderer, nullptr) << "a trigger the player must see";
                ASSERT_EQ(renderer->GetMaterialCount(), 1);
                EXPECT_EQ(MaterialName(*renderer, 0), *shown);
                ++shownTriggers;
            }
            else
            {
                EXPECT_EQ(renderer, nullptr) << "a logic trigger stays invisible";
            }
        }
        EXPECT_GT(renderers, 0);
        EXPECT_GT(shownTriggers, 0);
        // One floor and four walls make 5. The count catches a scene in which they have other
        // names, where the comparison above would not take place.
        EXPECT_EQ(themed, 5) << "the floor and four walls";
    }
}

// Level 1-1 holds its own arena: both goals are drawn with the goal material, the camera's zone is
// not drawn at all.
TEST_F(BuiltDataTest, TheFirstLevelsGoalsAreDrawnAndItsCameraZoneIsNot)
{
    const std::string file = SceneFileOf("Scenes/Level-1-1.scene");
    // Maps names to objects, so a name that occurs more than once keeps the object listed last.
    // The objects that are looked up below have names of their own.
    std::map<std::string, const GameObject*> found;
    for (const auto& [id, className] : ListObjects(file.c_str()))
        if (className == "GameObject")
            if (GameObject* object = Load<GameObject>(file.c_str(), id))
                found[object->GetName()] = object;
    for (const char* goal : {"GoalA", "GoalB"})
    {
        SCOPED_TRACE(goal);
        ASSERT_EQ(found.count(goal), 1u);
        const MeshRenderer* renderer = found[goal]->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        ::Material* material = dynamic_pptr_cast<::Material>(Object::IDToPointer(renderer->GetMaterialID(0)));
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), "Goal");
        // A net: a glowing grid that repeats once a unit over every face of the goal's box, whose
        // vertices carry the white the glow shader multiplies by.
        EXPECT_STREQ(material->GetShader()->GetName(), "Particles/Additive");
        const ColorRGBAf tint = material->GetColor(PropertyName("_TintColor"));
        EXPECT_NEAR(tint.a, 0.75f, 1e-5f);
        const Texture* net = material->GetTexture(PropertyName("_MainTex"));
        ASSERT_NE(net, nullptr);
        EXPECT_STREQ(net->GetName(), "GoalNet");
        EXPECT_EQ(net->GetWrapModeU(), int(kTexWrapRepeat));
        const Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(found[goal]->QueryComponent<MeshFilter>()->GetSharedMesh()));
        ASSERT_NE(mesh, nullptr);
        // The goal's mesh is named after its size, so the name also shows that the source asked
        // for the intended box.
        EXPECT_STREQ(mesh->GetName(), "Goal-13x3x2");
        EXPECT_TRUE(mesh->HasChannel(kShaderChannelColor));
    }
    ASSERT_EQ(found.count("CameraTarget"), 1u);
    EXPECT_EQ(found["CameraTarget"]->QueryComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(found["CameraTarget"]->QueryComponent<MeshFilter>(), nullptr);
}

// One built mesh of each shape reads back with the size and sub-meshes its source gives.
TEST_F(BuiltDataTest, OneMeshOfEachShapeReadsBackWithItsSizeAndSubMeshes)
{
    struct Case
    {
        const char* name;
        Vector3f extents;
        size_t subMeshes;
    };
    // The extents are half sizes: a box of 14 x 1 x 28 reaches 7, 0.5 and 14 from its centre. For
    // the sphere the number in its name is the radius and so the extent on each axis.
    const Case cases[] = {{"Box-14x1x28", Vector3f(7, 0.5f, 14), 1},
                          {"Sphere-0.6", Vector3f(0.6f, 0.6f, 0.6f), 1},
                          {"ActorBody", Vector3f(0.5f, 1, 0.5f), 5},
                          {"ActorTrim", Vector3f(0.4f, 0.125f, 0.25f), 5},
                          {"Belt", Vector3f(1, 0, 3), 2}};
    std::map<std::string, Mesh*> meshes;
    // No single scene shows all five shapes, so the meshes of three scenes are put together by
    // name before any of them is examined.
    for (const char* scene : {"Scenes/Level-1-1.scene", "Scenes/Level-1-9.scene", "Scenes/Item-1-1.scene"})
    {
        const std::string file = SceneFileOf(scene);
        for (const auto& [id, className] : ListObjects(file.c_str()))
            if (className == "GameObject")
                if (GameObject* object = Load<GameObject>(file.c_str(), id))
                    if (MeshFilter* filter = object->QueryComponent<MeshFilter>())
                        if (Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(filter->GetSharedMesh())))
                            meshes[mesh->GetName()] = mesh;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (meshes.count(c.name) == 0)
        {
            // Records a failure and goes on, so that the other shapes are still tested when one
            // cannot be found.
            ADD_FAILURE() << "no shown object of these scenes names it";
            continue;
        }
        const Mesh& mesh = *meshes[c.name];
        EXPECT_EQ(mesh.GetSubMeshCount(), c.subMeshes);
        // The bounds are compared with a small tolerance, as the points of the round shapes are
        // computed and may be off in the last digits.
        EXPECT_NEAR(mesh.GetLocalAABB().m_Extent.x, c.extents.x, 1e-4f);
        EXPECT_NEAR(mesh.GetLocalAABB().m_Extent.y, c.extents.y, 1e-4f);
        EXPECT_NEAR(mesh.GetLocalAABB().m_Extent.z, c.extents.z, 1e-4f);
        EXPECT_NEAR(mesh.GetLocalAABB().m_Center.x, 0.0f, 1e-4f) << "centred like the colliders";
        EXPECT_NEAR(mesh.GetLocalAABB().m_Center.y, 0.0f, 1e-4f);
        EXPECT_GT(mesh.GetPrimitiveCount(), 0u);
    }
}

// Every kind of scene carries its render settings: flat ambient light, no fog, and the sun named
// (the scene's own directional light, nested in the level and item-stage prefabs).
TEST_F(BuiltDataTest, EverySceneKindHasItsRenderSettingsWithTheSun)
{
    for (const char* scene : {"Scenes/Level-1-1.scene", "Scenes/Level-2-3.scene", "Scenes/World-3.scene", "Scenes/Item-4-1.scene",
                              "Scenes/Hub.scene", "Scenes/MainMenu.scene"})
    {
        SCOPED_TRACE(scene);
        const std::string file = SceneFileOf(scene);
        RenderSettings* settings = nullptr;
        int suns = 0;
        // A single pass finds the settings object and counts the directional lights. The count is
        // what makes "the sun" unambiguous: with two such lights the stored reference could name
        // either.
        for (const auto& [id, className] : ListObjects(file.c_str()))
        {
            if (className == "RenderSettings")
                settings = Load<RenderSettings>(file.c_str(), id);
            if (className == "Light")
                if (Light* light = Load<Light>(file.c_str(), id); light != nullptr && light->GetLightType() == Light::kDirectional)
                    ++suns;
        }
        EXPECT_EQ(suns, 1) << "one directional light";
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->GetUseFog());
        EXPECT_EQ(settings->GetAmbientMode(), RenderSettings::kAmbientFlat);
        // Menus keep the blue-grey ambient; a level takes its world's ("Level-2-3" the meadow's green-grey).
        const bool level = std::string(scene).find("/Level-") != std::string::npos;
        // "Scenes/Level-" is 13 characters long, so scene[13] is the digit of the world. Level-1-1
        // expects 0.42 and 0.55, Level-2-3 expects 0.40 and 0.38, and scenes that are no levels
        // expect 0.36 and 0.45. Another world added to the list would need values of its own here.
        EXPECT_NEAR(settings->GetAmbientSkyColor().r, level ? (scene[13] == '1' ? 0.42f : 0.40f) : 0.36f, 1e-5f);
        EXPECT_NEAR(settings->GetAmbientSkyColor().b, level ? (scene[13] == '1' ? 0.55f : 0.38f) : 0.45f, 1e-5f);
        // The sun is a reference inside the render settings, so this shows that it was resolved to
        // a light of the scene and not left null.
        Light* sun = settings->GetSun();
        ASSERT_NE(sun, nullptr);
        EXPECT_STREQ(sun->GetGameObject().GetName(), "Sun");
        EXPECT_EQ(sun->GetLightType(), Light::kDirectional);
        EXPECT_FLOAT_EQ(sun->GetIntensity(), 1.0f);
        EXPECT_NEAR(sun->GetColor().b, 0.88f, 1e-5f);
    }
}
