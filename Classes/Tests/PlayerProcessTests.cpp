// Runs the built player on data folders written here with the engine's serialized-file writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/File/ArchiveStorageWriter.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
struct RunResult
{
    int exitCode;
    std::string output;
};

// What the written global managers differ in.
struct DataOptions
{
    bool writeManagers = true;
    const char* buildVersion = "5.6.0f1";
    bool qualitySettings = true;
    bool splashScreen = false;
    bool archive = false;
    bool firstLevel = true; // "level0" exists; otherwise the only level is "level1"
    // "data.zelko3d" is an old-style archive whose directory claims more nodes than the file holds.
    bool damagedArchive = false;
};

std::vector<uint8_t> DamagedRawArchive()
{
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) { for (int i = 3; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i))); };
    auto putText = [&](const char* t) { bytes.insert(bytes.end(), t, t + strlen(t) + 1); };
    putText("ZelkoRaw");
    put32(3);
    putText("5.x.x");
    putText("1.0");
    put32(0);
    put32(55); // the old directory right after the header
    put32(1);
    put32(1);
    put32(0xFFFFFF00); // the block's sizes, far beyond the file
    put32(0xFFFFFF00);
    put32(0);
    put32(0);
    put32(0x1C000000); // node count
    putText("level0");
    put32(0);
    put32(4);
    bytes.resize(229, 0);
    return bytes;
}

// Runs the player found in the folder (which holds its "Data" folder) with its output captured.
RunResult RunPlayerIn(const std::string& folder, const std::string& arguments)
{
    const std::string command = "cd '" + folder + "' && ./ZelkoPlayer " + arguments + " 2>&1 </dev/null";
    RunResult result{-1, std::string()};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A bundle folder with a link to the player and its "Data" folder; removed with its files.
class PlayerBundle
{
public:
    PlayerBundle()
    {
        EXPECT_EQ(0, symlink(ZELKO_PLAYER_PATH, m_Folder.PathOf("ZelkoPlayer").c_str()));
        EXPECT_EQ(0, mkdir(DataFolder().c_str(), 0755));
    }

    std::string DataFolder() const { return m_Folder.PathOf("Data"); }

    void Write(const DataOptions& options)
    {
        if (options.writeManagers)
            WriteGlobalManagers(options);
        if (options.damagedArchive)
        {
            const std::vector<uint8_t> bytes = DamagedRawArchive();
            FILE* file = fopen((DataFolder() + "/data.zelko3d").c_str(), "wb");
            ASSERT_NE(nullptr, file);
            EXPECT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), file));
            fclose(file);
            return;
        }
        SerializedFileWriter level;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        ASSERT_TRUE(level.Build(image));
        const char* levelName = options.firstLevel ? "level0" : "level1";
        if (options.archive)
        {
            ArchiveStorageWriter archive(kMemFile);
            archive.AddFile(levelName, image.data(), image.size(), kArchiveNodeSerializedFile);
            ASSERT_TRUE(archive.WriteToFile((DataFolder() + "/data.zelko3d").c_str(), ArchiveWriteSettings()));
        }
        else if (options.firstLevel)
        {
            ASSERT_TRUE(level.WriteToFile(core::string((DataFolder() + "/level0").c_str())));
        }
    }

    RunResult Run(const std::string& arguments) const { return RunPlayerIn(m_Folder.Path(), arguments); }

private:
    // Each object under its own type; the trees live until the file is written.
    void Add(SerializedFileWriter& writer, Object& object, int64_t localID)
    {
        m_Trees.push_back(std::make_unique<TypeTree>());
        TypeTree& tree = *m_Trees.back();
        SerializedFile::GenerateTypeTree(object, tree, 0);
        m_Data.push_back(WriteObjectBytes(object));
        SerializedFileWriter::Type type;
        type.classID = int32_t(object.GetType()->persistentTypeID);
        type.tree = &tree;
        const int32_t typeIndex = writer.AddType(type);
        writer.AddObject(localID, typeIndex, m_Data.back().data(), m_Data.back().size());
    }

    template<class T>
    T* Make()
    {
        T* object = CreateObject<T>();
        object->Reset();
        m_Objects.push_back(object);
        return object;
    }

    void WriteGlobalManagers(const DataOptions& options)
    {
        SerializedFileWriter managers;
        PlayerSettings* player = Make<PlayerSettings>();
        player->GetSplashScreenSettings().m_ShowZelkoSplashScreen = options.splashScreen;
        Add(managers, *player, kPlayerSettingsSlot + 1);
        Add(managers, *Make<InputManager>(), kInputManagerSlot + 1);
        Add(managers, *Make<GraphicsSettings>(), kGraphicsSettingsSlot + 1);
        Add(managers, *Make<TimeManager>(), kTimeManagerSlot + 1);
        BuildSettings* build = Make<BuildSettings>();
        build->m_Version = options.buildVersion;
        build->scenes.push_back(core::string("Assets/Scenes/First.zelko"));
        Add(managers, *build, kBuildSettingsSlot + 1);
        if (options.qualitySettings)
            Add(managers, *Make<QualitySettings>(), kQualitySettingsSlot + 1);
        Add(managers, *Make<RuntimeInitializeOnLoadManager>(), kRuntimeInitializeOnLoadManagerSlot + 1);
        ASSERT_TRUE(managers.WriteToFile(core::string((DataFolder() + "/globalgamemanagers").c_str())));

        SerializedFileWriter preload;
        Add(preload, *Make<PreloadData>(), 1);
        ASSERT_TRUE(preload.WriteToFile(core::string((DataFolder() + "/globalgamemanagers.assets").c_str())));
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
    }

    TemporaryFolder m_Folder{"player"};
    std::vector<std::unique_ptr<TypeTree> > m_Trees;
    std::vector<std::vector<uint8_t> > m_Data;
    std::vector<Object*> m_Objects;
};
}

TEST(PlayerProcess, StartupFailuresPrintTheirLinesAndExitWithOne)
{
    struct Case
    {
        const char* name;
        DataOptions options;
        // Each text with how often it is printed.
        std::vector<std::pair<std::string, int> > lines;
    };
    DataOptions noManagers;
    noManagers.writeManagers = false;
    DataOptions missingQuality;
    missingQuality.qualitySettings = false;
    DataOptions oldData;
    oldData.buildVersion = "4.7.2f1";
    DataOptions damagedArchive;
    damagedArchive.writeManagers = false;
    damagedArchive.damagedArchive = true;
    const Case cases[] = {
        {"no global managers", noManagers, {{"No GlobalGameManagers file was found at %DATA%, quitting player!\n", 1}}},
        {"missing manager", missingQuality,
         {{"PlayerInitEngineNoGraphics settings: Failed to load QualitySettings (internal index #11).\r\nMost likely data file is "
           "corrupted, or built with mismatching\r\neditor and platform support versions.\n", 1}}},
        // Logged by the reader, then printed as the start-up failure.
        {"incompatible data", oldData,
         {{"Incompatible build settings.", 2}, {"PlayerInitEngineNoGraphics settings: Incompatible build settings.\n", 1}}},
        // Refused without reading beyond its bytes, then nothing is there to start.
        {"damaged archive", damagedArchive,
         {{"Failed to install Player data archive: %DATA%/data.zelko3d!\n", 1},
          {"No GlobalGameManagers file was found at %DATA%, quitting player!\n", 1}}},
    };
    for (const Case& c : cases)
    {
        PlayerBundle bundle;
        bundle.Write(c.options);
        const RunResult result = bundle.Run("-frame-count 3 -no-frame-pacing");
        EXPECT_EQ(result.exitCode, 1) << c.name << "\n" << result.output;
        for (auto [line, count] : c.lines)
        {
            if (size_t at = line.find("%DATA%"); at != std::string::npos)
                line.replace(at, 6, bundle.DataFolder());
            EXPECT_EQ(CountOccurrences(result.output, line), count) << c.name << ": " << line << "\n" << result.output;
        }
        EXPECT_EQ(CountOccurrences(result.output, "   engine intialization failed\n"), 1) << c.name;
        EXPECT_EQ(CountOccurrences(result.output, "Initialize engine version: "), 0) << c.name;
    }
}

TEST(PlayerProcess, ValidDataRunsTheGivenFramesAndExitsCleanly)
{
    for (bool archive : {false, true})
    {
        PlayerBundle bundle;
        DataOptions options;
        options.archive = archive;
        bundle.Write(options);
        const RunResult result = bundle.Run("-frame-count 5 -no-frame-pacing");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "Initialize engine version: "), 1) << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "Loading player data from " + bundle.DataFolder() + "/data.zelko3d\n"), archive ? 1 : 0)
            << result.output;
        // The first scene replaced the empty start scene.
        EXPECT_EQ(CountOccurrences(result.output, "UnloadTime: "), 1) << result.output;
    }
}

TEST(PlayerProcess, AFrameCountThatIsNoCountIsRefusedWithExitCodeTwo)
{
    struct Case
    {
        const char* arguments;
        const char* line;
    };
    const Case cases[] = {
        {"-frame-count abc", "-frame-count 'abc' is refused: not a frame count (a whole number from 0 to 9223372036854775807)\n"},
        {"-frame-count -3", "-frame-count '-3' is refused: not a frame count"},
        {"-frame-count 12x", "-frame-count '12x' is refused: not a frame count"},
        {"-frame-count", "-frame-count '' is refused: not a frame count"},
        {"-frame-count 99999999999999999999", "-frame-count '99999999999999999999' is refused: out of range (at most 9223372036854775807 frames)\n"},
    };
    // No data at all: a refused option ends the player before it looks for any.
    PlayerBundle bundle;
    for (const Case& c : cases)
    {
        const RunResult result = bundle.Run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, c.line), 1) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "No GlobalGameManagers file was found"), 0) << c.arguments;
    }
}

TEST(PlayerProcess, AFirstSceneThatCannotLoadNamesItsFileAndExitsWithOne)
{
    struct Case
    {
        const char* name;
        bool archive;
        bool splashScreen;
    };
    const Case cases[] = {
        {"archive", true, false},
        {"archive behind the splash screen", true, true},
        {"data folder", false, false},
    };
    for (const Case& c : cases)
    {
        PlayerBundle bundle;
        DataOptions options;
        options.archive = c.archive;
        options.splashScreen = c.splashScreen;
        options.firstLevel = false;
        bundle.Write(options);
        // Enough frames for the splash logos; a player that goes on past a failed first scene
        // ends there with 0.
        const RunResult result = bundle.Run("-frame-count 400");
        EXPECT_EQ(result.exitCode, 1) << c.name << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "Unknown error occurred while loading 'level0'."), 1) << c.name << "\n" << result.output;
        const std::string where = c.archive ? "the archive '" + bundle.DataFolder() + "/data.zelko3d'"
                                            : "the data folder '" + bundle.DataFolder() + "'";
        EXPECT_EQ(CountOccurrences(result.output, "The first scene's file 'level0' is missing from " + where + ".\n"), 1)
            << c.name << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "   the first scene could not be loaded\n"), 1) << c.name << "\n" << result.output;
    }
}

TEST(PlayerProcess, FirstSceneWaitsForTheSplashLogos)
{
    PlayerBundle bundle;
    DataOptions options;
    options.splashScreen = true;
    bundle.Write(options);
    // Two seconds of logos at 60 frames a second, then the scene activates. The level loads on
    // the loading thread in real time, so these runs keep the frames paced: a second in, the level
    // is loaded and held back by the logos, not still loading.
    const RunResult early = bundle.Run("-frame-count 60");
    EXPECT_EQ(early.exitCode, 0) << early.output;
    EXPECT_EQ(CountOccurrences(early.output, "UnloadTime: "), 0) << early.output;
    const RunResult late = bundle.Run("-frame-count 200");
    EXPECT_EQ(late.exitCode, 0) << late.output;
    EXPECT_EQ(CountOccurrences(late.output, "UnloadTime: "), 1) << late.output;
}

// The Data folder the build makes from Assets/ sits beside the built player; its first scene
// waits for the splash logos, and loads in real time on the loading thread meanwhile, so the run
// keeps the frames paced.
TEST(PlayerProcess, TheBuiltDataRunsItsFirstSceneHeadless)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    const RunResult result = RunPlayerIn(folder, "-frame-count 300");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "Loading player data from " + folder + "/Data/data.zelko3d\n"), 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "StartupLog: the first scene has started"), 1) << result.output;
}
