// Runs the built player on data folders written here with the engine's serialized-file writer.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cmath>
#include <csignal>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/ArchiveStorageWriter.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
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
    // Without it the first scene's "level0" is left out (an archive then holds "level1" alone).
    bool firstLevel = true;
    // "data.zelko3d" is an old-style archive whose directory claims more nodes than the file holds.
    bool damagedArchive = false;
    // The project's audio settings in slot 3, so that the player starts the audio kit.
    bool audioManager = false;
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

// Runs the player found in the folder (which holds its "Data" folder) with its output captured and
// the user's folders of its own under home (a fresh temporary folder when none is given).
RunResult RunPlayerIn(const std::string& folder, const std::string& arguments, const std::string& environment = std::string(),
                      const std::string& home = std::string())
{
    std::unique_ptr<TemporaryFolder> ownHome;
    if (home.empty())
        ownHome = std::make_unique<TemporaryFolder>("playerhome");
    const ChildRun run = RunWithOwnUserFolders(folder, home.empty() ? ownHome->Path() : home, environment + " ./ZelkoPlayer " + arguments);
    return RunResult{run.exitCode, run.output};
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

    // Headless runs render through OpenGL ES on Mesa, the API the shell selects.
    RunResult Run(const std::string& arguments, const std::string& environment = std::string()) const
    {
        return RunPlayerIn(m_Folder.Path(), arguments, environment);
    }
    // A run on the null device ("-nographics").
    RunResult RunWithoutGraphics(const std::string& arguments, const std::string& environment = std::string()) const
    {
        return RunPlayerIn(m_Folder.Path(), "-nographics " + arguments, environment);
    }
    // A file in the bundle folder; its path.
    std::string WriteFile(const std::string& name, const std::string& text) const { return m_Folder.Write(name, text); }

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
        if (options.audioManager)
            Add(managers, *Make<AudioManager>(), kAudioManagerSlot + 1);
        Add(managers, *Make<GraphicsSettings>(), kGraphicsSettingsSlot + 1);
        Add(managers, *Make<TimeManager>(), kTimeManagerSlot + 1);
        BuildSettings* build = Make<BuildSettings>();
        build->m_Version = options.buildVersion;
        build->scenes.push_back(core::string("Assets/Scenes/First.zelko"));
        // The player's build asks for OpenGL ES 3, as the game's does.
        build->m_GraphicsAPIs.push_back(kGfxRendererOpenGLES3x);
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

TEST(PlayerProcess, ARunRendersThroughOpenGLESAndNoGraphicsThroughTheNullDevice)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const RunResult result = bundle.Run("-frame-count 5 -no-frame-pacing");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "), 1)
        << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "the run uses the null graphics device"), 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "gfx device intialization failed"), 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "UnloadTime: "), 1) << result.output;

    const RunResult without = bundle.RunWithoutGraphics("-frame-count 5 -no-frame-pacing");
    EXPECT_EQ(without.exitCode, 0) << without.output;
    EXPECT_EQ(CountOccurrences(without.output, "OPENGL LOG: "), 0) << without.output;
    EXPECT_EQ(CountOccurrences(without.output, "UnloadTime: "), 1) << without.output;
}

TEST(PlayerProcess, ARunWithoutAnyGLContextIsAGraphicsStartUpFailure)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    // No driver Mesa can load: no context can be made.
    const RunResult result = bundle.Run("-frame-count 3 -no-frame-pacing", "MESA_LOADER_DRIVER_OVERRIDE=no-such-driver LIBGL_DRIVERS_PATH=/nonexistent");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "   gfx device intialization failed\n"), 1) << result.output;
}

namespace
{
// The width and height of a PNG file; 0 x 0 when it does not read.
std::pair<int, int> PNGSize(const std::string& path)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {0, 0};
    const std::pair<int, int> size(int(image.width), int(image.height));
    png_image_free(&image);
    return size;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}

TEST(PlayerProcess, CapturedFramesAreNamedByTheEventFilesFrameNumbers)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    TemporaryFolder captures("captures");
    // The run ends at the start of frame 4, before it is drawn: frames 0 to 3 are the run's.
    const std::string events = bundle.WriteFile("events.txt", "4 terminate\n");
    const std::string folder = captures.PathOf("every/frame");
    const RunResult result = bundle.Run("-frame-count 30 -no-frame-pacing -screen-width 320 -screen-height 200 -input-events " + events +
                                        " -capture-frames " + folder);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> expected = {"frame-00000.png", "frame-00001.png", "frame-00002.png", "frame-00003.png"};
    EXPECT_EQ(FilesIn(folder), expected) << result.output;
    for (const std::string& name : FilesIn(folder))
        EXPECT_EQ(PNGSize(folder + "/" + name), std::make_pair(320, 200)) << name;

    const std::string listed = captures.PathOf("listed");
    const RunResult some = bundle.Run("-frame-count 6 -no-frame-pacing -capture-frames " + listed + " -capture-frame-list 2,5,40");
    EXPECT_EQ(some.exitCode, 0) << some.output;
    EXPECT_EQ(FilesIn(listed), (std::vector<std::string>{"frame-00002.png", "frame-00005.png"})) << some.output;
    EXPECT_EQ(PNGSize(listed + "/frame-00002.png"), std::make_pair(1334, 750));

    // Drawing only the listed frames writes the same files with the same pixels.
    const std::string few = captures.PathOf("few");
    const RunResult drawnFew = bundle.Run("-frame-count 6 -no-frame-pacing -draw-captured-only -capture-frames " + few + " -capture-frame-list 2,5,40");
    EXPECT_EQ(drawnFew.exitCode, 0) << drawnFew.output;
    ASSERT_EQ(FilesIn(few), FilesIn(listed)) << drawnFew.output;
    for (const std::string& name : FilesIn(few))
    {
        RGBAImage everyFrame, onlyListed;
        ASSERT_TRUE(ReadPNG(listed + "/" + name, &everyFrame)) << name;
        ASSERT_TRUE(ReadPNG(few + "/" + name, &onlyListed)) << name;
        EXPECT_TRUE(CompareImages(onlyListed, everyFrame).Passes()) << name;
        EXPECT_EQ(onlyListed.pixels, everyFrame.pixels) << name;
    }
}

TEST(PlayerProcess, AResizedViewRebuildsTheSurfaceAndTheCapturedFramesTakeItsSize)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    TemporaryFolder captures("captures");
    const std::string events = bundle.WriteFile("events.txt", "5 resize 400 300\n");
    struct Run
    {
        const char* what;
        std::string options;
        std::string environment;
        int firstResized;
    };
    // Headless the view is laid out at the start of frame 5, before that frame is drawn; the
    // window takes the size then and its size event arrives with the next frame's events. Mesa's
    // compiler keeps allocations to the end of the process, so the windowed child runs without
    // the leak check.
    const Run runs[] = {
        {"headless", "", "", 5},
        {"windowed", "-window ", "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"", 6},
    };
    for (const Run& run : runs)
    {
        const std::string folder = captures.PathOf(run.what);
        const RunResult result = bundle.Run(run.options + "-frame-count 10 -no-frame-pacing -screen-width 640 -screen-height 480 -screen-scale 1 -input-events " +
                                                events + " -capture-frames " + folder,
                                            run.environment);
        EXPECT_EQ(result.exitCode, 0) << run.what << "\n" << result.output;
        ASSERT_EQ(FilesIn(folder).size(), 10u) << run.what << "\n" << result.output;
        for (int frame = 0; frame < 10; ++frame)
        {
            char name[32];
            snprintf(name, sizeof(name), "frame-%05d.png", frame);
            const std::pair<int, int> size = frame < run.firstResized ? std::make_pair(640, 480) : std::make_pair(400, 300);
            EXPECT_EQ(PNGSize(folder + "/" + name), size) << run.what << " " << name;
        }
    }
}

TEST(PlayerProcess, RefusedCaptureOptionsEndWithExitCodeTwo)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    TemporaryFolder captures("captures");
    const std::string file = bundle.WriteFile("a-file", "not a folder");
    struct Case
    {
        std::string arguments;
        std::string line;
    };
    const Case cases[] = {
        {"-capture-frames", "-capture-frames is refused: it names no folder\n"},
        {"-capture-frame-list 3", "-capture-frame-list is refused: it needs -capture-frames DIR\n"},
        {"-capture-frames " + captures.Path() + " -capture-frame-list 3,,4", "-capture-frame-list '3,,4' is refused: not a list of frame numbers"},
        {"-capture-frames " + captures.Path() + " -capture-frame-list 3,-4", "-capture-frame-list '3,-4' is refused"},
        {"-capture-frames " + captures.Path() + " -capture-frame-list 3x", "-capture-frame-list '3x' is refused"},
        {"-capture-frames " + captures.Path() + " -capture-frame-list", "-capture-frame-list '' is refused"},
        {"-capture-frames " + file + "/below", "-capture-frames '" + file + "/below' is refused: the folder cannot be made"},
        {"-draw-captured-only", "-draw-captured-only is refused: it needs -capture-frame-list N[,N...]\n"},
        {"-capture-frames " + captures.Path() + " -draw-captured-only", "-draw-captured-only is refused: it needs -capture-frame-list N[,N...]\n"},
        {"-window -capture-frames " + captures.Path() + " -capture-frame-list 2 -draw-captured-only",
         "-draw-captured-only is refused: a window shows every frame\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = bundle.Run("-frame-count 3 " + c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, c.line), 1) << c.arguments << "\n" << result.output;
    }
}

TEST(PlayerProcess, RefusedShellOptionsEndWithExitCodeTwo)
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
        {"-frame-count 99999999999999999999", "-frame-count '99999999999999999999' is refused: out of range (0 to 9223372036854775807)\n"},
        {"-screen-width 0", "-screen-width '0' is refused: out of range (1 to 16384)\n"},
        {"-screen-height tall", "-screen-height 'tall' is refused: not a size in pixels"},
        {"-screen-dpi -3", "-screen-dpi '-3' is refused: not a number above 0"},
        {"-screen-scale 2x", "-screen-scale '2x' is refused: not a number above 0"},
        {"-input-events", "-input-events is refused: it names no file\n"},
        {"-state-hash", "-state-hash is refused: it names no file\n"},
        {"-state-hash /no-such-folder/hashes.txt", "-state-hash is refused: '/no-such-folder/hashes.txt' can't be written (No such file or directory)\n"},
        {"-scene", "-scene is refused: it names no scene\n"},
        {"-random-seed 4294967296", "-random-seed '4294967296' is refused: out of range (0 to 4294967295)\n"},
        {"-random-seed -1", "-random-seed '-1' is refused: not a seed"},
        {"-audio-output loud", "-audio-output 'loud' is refused: not an output (silent or device)\n"},
        {"-audio-output", "-audio-output '' is refused: not an output (silent or device)\n"},
        {"-audio-record", "-audio-record is refused: it names no file\n"},
    };
    // No data at all: a refused option ends the player before it looks for any.
    PlayerBundle bundle;
    for (const Case& c : cases)
    {
        const RunResult result = bundle.Run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, c.line), 1) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "No GlobalGameManagers file was found"), 0) << c.arguments;
        EXPECT_EQ(CountOccurrences(result.output, "-> applicationDidFinishLaunching()"), 0) << c.arguments;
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
    // Two seconds of logos at 30 frames a second (the rate while no script sets one), then the
    // scene activates. The level loads on the loading thread in real time, so these runs keep the
    // frames paced: a second in, the level is loaded and held back by the logos, not still loading.
    const RunResult early = bundle.Run("-frame-count 30");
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
    TemporaryFolder home("playerhome");
    const RunResult result = RunPlayerIn(folder, "-frame-count 300", std::string(), home.Path());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "Loading player data from " + folder + "/Data/data.zelko3d\n"), 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "StartupLog: the first scene has started"), 1) << result.output;
    // The run's saved game is in its own home, never in the user's (this program's HOME, a
    // stand-in that every test must leave empty).
    struct stat info;
    EXPECT_EQ(stat(home.PathOf("data/zelko/preferences.txt").c_str(), &info), 0) << "the first scene stores a preference";
    const std::string userHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
    ASSERT_FALSE(userHome.empty());
    EXPECT_NE(stat((userHome + "/.local/share/zelko").c_str(), &info), 0) << "nothing in the user's own folder";
    EXPECT_NE(stat((userHome + "/data").c_str(), &info), 0);
}

namespace
{
// Where the text first occurs; npos when it does not.
size_t At(const std::string& output, const std::string& text)
{
    return output.find(text);
}
}

TEST(PlayerProcess, LaunchingActivatesThenStartsTheEngineOneTurnLaterAndEndsByTerminating)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const RunResult result = bundle.Run("-frame-count 3 -no-frame-pacing");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> order = {
        "-> applicationDidFinishLaunching()\n", "-> applicationDidBecomeActive()\n", "Initialize engine version: ", "UnloadTime: ",
        "-> applicationWillTerminate()\n"};
    size_t previous = 0;
    for (const std::string& line : order)
    {
        const size_t at = At(result.output, line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << result.output;
        EXPECT_GE(at, previous) << line << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, line), 1) << line;
        previous = at;
    }
    EXPECT_EQ(CountOccurrences(result.output, "Built from '"), 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "-> registered mono modules 0x"), 1) << result.output;
}

TEST(PlayerProcess, ScriptedLifeCycleEventsReachTheDelegateInOrder)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const std::string events = bundle.WriteFile("events.txt",
                                                "# resign and come back, twice active, then quit\n"
                                                "10 resign\n"
                                                "12 background\n"
                                                "18 foreground\n"
                                                "20 activate\n"
                                                "21 activate\n"
                                                "22 memory-warning\n"
                                                "23 open-url zelko://world/1\n"
                                                "24 jump\n"
                                                "30 terminate\n"
                                                "40 resign\n");
    const RunResult result = bundle.Run("-frame-count 1000 -no-frame-pacing -input-events " + events);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::pair<std::string, int> > order = {
        {"-> applicationWillResignActive()\n", 1},      {"-> applicationDidEnterBackground()\n", 1},
        {"-> applicationWillEnterForeground()\n", 1},   {"-> applicationDidBecomeActive()\n", 3},
        {"WARNING -> applicationDidReceiveMemoryWarning()\n", 1}, {"-> applicationWillTerminate()\n", 1}};
    size_t previous = At(result.output, "Initialize engine version: ");
    ASSERT_NE(previous, std::string::npos) << result.output;
    for (const auto& [line, count] : order)
    {
        EXPECT_EQ(CountOccurrences(result.output, line), count) << line << "\n" << result.output;
        const size_t at = result.output.find(line, line == "-> applicationDidBecomeActive()\n" ? previous : 0);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GT(at, previous) << line << "\n" << result.output;
        previous = at;
    }
    EXPECT_EQ(CountOccurrences(result.output, "Initialize engine version: "), 1) << "a second activation starts nothing";
    EXPECT_EQ(CountOccurrences(result.output, events + ":9: the event line is skipped: its event is unknown"), 1) << result.output;
}

// The run an unreadable event file names can't be played: it is refused as a bad option is,
// before the engine starts.
TEST(PlayerProcess, AnEventFileThatCannotBeReadIsReportedAndRefusedWithExitCodeTwo)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const std::string unreadable = bundle.WriteFile("unreadable.events", "0 tilt 0 0 -1\n");
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    struct Case
    {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {bundle.DataFolder() + "/none.txt", "No such file or directory"},
        {bundle.DataFolder(), "it is a folder"},
        // Root reads a file of no permissions all the same.
        {unreadable, geteuid() == 0 ? std::string() : "Permission denied"},
    };
    for (const Case& c : cases)
    {
        if (c.reason.empty())
            continue;
        const RunResult result = bundle.Run("-frame-count 2 -no-frame-pacing -input-events " + c.path);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "The input events file '" + c.path + "' cannot be read: " + c.reason), 1) << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "-> applicationDidFinishLaunching()"), 0) << result.output;
    }
}

TEST(PlayerProcess, UnknownAndRepeatedOptionsAreRefusedWithTheUsageAndExitCodeTwo)
{
    struct Case
    {
        const char* arguments;
        const char* line;
    };
    const Case cases[] = {
        {"-bogus", "'-bogus' is refused: not an option of the player\n"},
        {"--bogus", "'--bogus' is refused: not an option of the player\n"},
        {"--frame-count 5", "'--frame-count' is refused: not an option of the player\n"},
        {"bogus", "'bogus' is refused: not an option (the player's options begin with one dash)\n"},
        {"-window bogus", "'bogus' is refused: not an option (the player's options begin with one dash)\n"},
        {"-frame-count 5 6", "'6' is refused: not an option (the player's options begin with one dash)\n"},
        {"-frame-count 5 -frame-count 3", "'-frame-count' is refused: the option is given twice (each option is given once)\n"},
        {"-window -WINDOW", "'-WINDOW' is refused: the option is given twice (each option is given once)\n"},
    };
    PlayerBundle bundle;
    for (const Case& c : cases)
    {
        const RunResult result = bundle.Run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, c.line), 1) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "Usage: ZelkoPlayer [options], each option once:\n"), 1) << c.arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "  -frame-count N"), 1) << c.arguments;
        EXPECT_EQ(CountOccurrences(result.output, "-> applicationDidFinishLaunching()"), 0) << c.arguments;
    }
    // The engine's own options and the boot options pass, their values with them.
    bundle.Write(DataOptions());
    const RunResult engine = bundle.Run("-frame-count 2 -no-frame-pacing -stackTraceLogType Full -force-gfx-direct 1 -batchmode");
    EXPECT_EQ(engine.exitCode, 0) << engine.output;
}

// Asking for the usage answers it and ends the run at once, whatever else the line holds.
TEST(PlayerProcess, HelpPrintsTheUsageAndEndsWithExitCodeZero)
{
    PlayerBundle bundle;
    for (const char* arguments : {"-h", "--help", "-frame-count 5 -help", "-bogus --help"})
    {
        const RunResult result = bundle.Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments << "\n" << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "Usage: ZelkoPlayer [options], each option once:\n"), 1) << arguments;
        EXPECT_EQ(CountOccurrences(result.output, "  -nographics"), 1) << arguments;
        EXPECT_EQ(CountOccurrences(result.output, "Exit codes: 0 a finished run"), 1) << arguments;
        EXPECT_EQ(CountOccurrences(result.output, "is refused"), 0) << arguments;
        EXPECT_EQ(CountOccurrences(result.output, "-> applicationDidFinishLaunching()"), 0) << arguments;
    }
}

// The answers a user meets first: each case's exit code and the first line it prints on the
// standard output (or, where the engine has started first, the line it ends with).
TEST(PlayerProcess, RequestsAndRefusalsAnswerWithTheirExitCodeAndFirstLine)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const std::string folder = bundle.DataFolder();
    const std::string capture = bundle.DataFolder() + "/../captured";
    struct Case
    {
        std::string arguments;
        int exitCode;
        std::string line;
        // False: the engine starts before the answer, which is then found among the lines.
        bool first;
    };
    const Case cases[] = {
        {"-h", 0, "Usage: ZelkoPlayer [options], each option once:", true},
        {"-help", 0, "Usage: ZelkoPlayer [options], each option once:", true},
        {"--help", 0, "Usage: ZelkoPlayer [options], each option once:", true},
        {"'-?'", 0, "Usage: ZelkoPlayer [options], each option once:", true},
        {"--version", 0, "ZelkoPlayer ", true},
        {"-version -frame-count 5", 0, "ZelkoPlayer ", true},
        {"-audio-record /nonexistent/dir/x.wav", 2,
         "-audio-record '/nonexistent/dir/x.wav' is refused: its folder '/nonexistent/dir' cannot be reached: No such file or directory", true},
        {"-audio-record " + folder, 2, "-audio-record '" + folder + "' is refused: it is a folder", true},
        {"-nographics -capture-frames " + capture, 2,
         "-capture-frames is refused: -nographics runs the null device, which draws no frame to capture", true},
        {"-quit-after-outcome soon", 2, "-quit-after-outcome 'soon' is refused: not a number of seconds (a whole number from 0 to 3600)", true},
        {"-quiet -verbose", 2, "-quiet is refused: -verbose asks for more lines, not fewer", true},
        {"-frame-count 4 -no-frame-pacing -input-events " + folder, 2,
         "The input events file '" + folder + "' cannot be read: it is a folder", true},
        {"-nographics -frame-count 30 -no-frame-pacing -scene Nope", 2, "-scene 'Nope' is refused: the build's scenes are ", false},
        {"-frame-count 4 -no-frame-pacing -metal", 0, "Initializing Metal device caps: Software Metal Device", false},
        {"-metal -window -frame-count 4", 2, "-metal is refused with -window: the Metal device draws into memory only", true},
    };
    for (const Case& c : cases)
    {
        const RunResult result = bundle.Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.output;
        // The answer follows the start-up lines, which end with the line of the registered modules.
        const std::string marker = "-> registered mono modules ";
        const size_t modules = result.output.find(marker);
        ASSERT_NE(modules, std::string::npos) << c.arguments << "\n" << result.output;
        const std::string answer = result.output.substr(result.output.find('\n', modules) + 1);
        const std::string firstLine = answer.substr(0, answer.find('\n'));
        if (c.first)
            EXPECT_EQ(firstLine.rfind(c.line, 0), 0u) << c.arguments << "\n" << result.output;
        else
            EXPECT_NE(answer.find("\n" + c.line), std::string::npos) << c.arguments << "\n" << result.output;
    }
    struct stat status;
    EXPECT_NE(stat(capture.c_str(), &status), 0) << "a refused capture makes no folder";
    // -quiet: what the delegate and the engine say in passing is left out; a refusal is a reason.
    const RunResult quiet = bundle.Run("-nographics -frame-count 4 -no-frame-pacing -quiet");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_EQ(CountOccurrences(quiet.output, "-> application"), 0) << quiet.output;
    EXPECT_EQ(CountOccurrences(quiet.output, "Initialize engine version: "), 0) << quiet.output;
}

// The event file's launch notification is handed to the launch and freed with the rest of the
// run: a run under the leak checker ends clean.
TEST(PlayerProcess, TheLaunchNotificationOfAnEventFileReachesTheLaunchAndLeavesNoMemoryBehind)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const std::string events = bundle.WriteFile("launch.events", "0 local-notification The launch text of forty-six characters, here.\n");
    const RunResult result = bundle.Run("-frame-count 3 -no-frame-pacing -input-events " + events);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "-> applicationDidFinishLaunching()"), 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "LeakSanitizer"), 0) << result.output;
}

namespace
{
// The player started in the bundle folder with its output on a pipe, read line by line, so the
// test can signal it at the moments its lines show.
class RunningPlayer
{
public:
    RunningPlayer(const std::string& folder, const std::vector<std::string>& arguments)
    {
        // Made before the fork: the child only calls what is safe after it.
        const std::vector<std::string> environment = EnvironmentWithOwnUserFolders(folder + "/home");
        std::vector<char*> environmentEntries;
        for (const std::string& entry : environment)
            environmentEntries.push_back(const_cast<char*>(entry.c_str()));
        environmentEntries.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>("./ZelkoPlayer")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(pipeEnds[1], 1);
            dup2(pipeEnds[1], 2);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            execve("./ZelkoPlayer", argv.data(), environmentEntries.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_Output = fdopen(pipeEnds[0], "r");
    }
    ~RunningPlayer()
    {
        if (m_Pid > 0 && !m_Reaped)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Output != nullptr)
            fclose(m_Output);
    }
    // Reads lines until one contains the text; false at the end of the output.
    bool WaitForLine(const std::string& text)
    {
        char line[8192];
        while (m_Output != nullptr && fgets(line, sizeof(line), m_Output) != nullptr)
        {
            m_Seen += line;
            if (strstr(line, text.c_str()) != nullptr)
                return true;
        }
        return false;
    }
    void Signal(int signal) { kill(m_Pid, signal); }
    // Reads the rest of the output and the exit code.
    int Finish()
    {
        WaitForLine(std::string(1, '\x01'));
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Seen() const { return m_Seen; }

private:
    pid_t m_Pid = -1;
    FILE* m_Output = nullptr;
    std::string m_Seen;
    bool m_Reaped = false;
};
}

TEST(PlayerProcess, ControlSignalsResignActivateAndQuitThroughTheDelegate)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    // Paced frames for far longer than the test takes; the quit signal ends the run.
    RunningPlayer player(bundle.DataFolder() + "/..", {"-frame-count", "100000"});
    ASSERT_TRUE(player.WaitForLine("UnloadTime: ")) << player.Seen();
    player.Signal(SIGUSR1);
    ASSERT_TRUE(player.WaitForLine("-> applicationWillResignActive()")) << player.Seen();
    player.Signal(SIGUSR2);
    ASSERT_TRUE(player.WaitForLine("-> applicationDidBecomeActive()")) << player.Seen();
    player.Signal(SIGINT);
    EXPECT_EQ(player.Finish(), 0) << player.Seen();
    EXPECT_EQ(CountOccurrences(player.Seen(), "-> applicationDidBecomeActive()"), 2) << player.Seen();
}

// The window needs no display server under SDL's offscreen video driver, which gives a real
// OpenGL ES context through Mesa; the frames then follow real time.
TEST(PlayerProcess, AWindowedRunUnderTheOffscreenDriverKeepsTheSameLifeCycle)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const std::string events = bundle.WriteFile("events.txt", "5 resign\n8 activate\n12 terminate\n");
    // Mesa's compiler keeps allocations to the end of the process, so the leak check is off for
    // this child alone.
    const std::string environment = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";
    const RunResult result = bundle.Run("-window -frame-count 1000 -input-events " + events, environment);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    size_t previous = 0;
    for (const char* line : {"-> applicationDidFinishLaunching()\n", "-> applicationDidBecomeActive()\n", "Initialize engine version: ",
                             "-> applicationWillResignActive()\n", "-> applicationDidBecomeActive()\n", "-> applicationWillTerminate()\n"})
    {
        const size_t at = result.output.find(line, previous);
        ASSERT_NE(at, std::string::npos) << line << "\n" << result.output;
        previous = at + 1;
    }
    EXPECT_EQ(CountOccurrences(result.output, "window intialization failed"), 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "), 1)
        << result.output;
}

TEST(PlayerProcess, AWindowThatCannotBeMadeIsAStartUpFailure)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const RunResult result = bundle.Run("-window -frame-count 3", "SDL_VIDEODRIVER=no-such-driver");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "   window intialization failed\n"), 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "The window cannot be made: "), 1) << result.output;
}

// Without a display server a window is refused with SDL's reason, rather than played where no
// one sees it; SDL's offscreen driver, asked for, still makes one.
TEST(PlayerProcess, AWindowWithoutADisplayIsRefusedUnlessTheOffscreenDriverIsAskedFor)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const RunResult refused = bundle.Run("-window -frame-count 5", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_EQ(CountOccurrences(refused.output, "   window intialization failed\n"), 1) << refused.output;
    const size_t reason = refused.output.find("The window cannot be made: ");
    ASSERT_NE(reason, std::string::npos) << refused.output;
    const size_t start = reason + strlen("The window cannot be made: ");
    EXPECT_GT(refused.output.find('\n', start), start) << "SDL's reason follows: " << refused.output;
    EXPECT_EQ(CountOccurrences(refused.output, "-> applicationDidBecomeActive()"), 0) << refused.output;

    const RunResult offscreen = bundle.Run("-window -frame-count 5",
                                           "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
    EXPECT_EQ(offscreen.exitCode, 0) << offscreen.output;
    EXPECT_EQ(CountOccurrences(offscreen.output, "window intialization failed"), 0) << offscreen.output;
}

namespace
{
// A small opaque PNG in the bundle folder.
bool WriteLaunchImage(const std::string& path)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(4 * 2 * 4, 0xFF);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = 0x20;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}
}

TEST(PlayerProcess, TheLaunchImageOfTheBundleCoversTheStartHeadlessAsAChoiceWindowedAsADrawing)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const RunResult none = bundle.Run("-frame-count 2 -no-frame-pacing");
    EXPECT_EQ(CountOccurrences(none.output, "Launch screen: no launch image\n"), 1) << none.output;

    const std::string image = bundle.WriteFile("LaunchImage.png", "");
    ASSERT_TRUE(WriteLaunchImage(image));
    // The default headless screen is 667 x 375 points at scale 2: the scaled name comes first.
    const std::string scaled = bundle.WriteFile("LaunchImage@2x.png", "not a png");
    const RunResult headless = bundle.Run("-frame-count 2 -no-frame-pacing");
    EXPECT_EQ(headless.exitCode, 0) << headless.output;
    EXPECT_EQ(CountOccurrences(headless.output, "Launch screen: " + scaled + "\n"), 1) << headless.output;

    // Windowed the chosen image is drawn: one that does not decode is reported, and the run goes on.
    const std::string environment = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";
    const RunResult broken = bundle.Run("-window -frame-count 3", environment);
    EXPECT_EQ(broken.exitCode, 0) << broken.output;
    EXPECT_EQ(CountOccurrences(broken.output, "The launch image '" + scaled + "' cannot be read"), 1) << broken.output;
    ASSERT_EQ(unlink(scaled.c_str()), 0);
    for (const char* api : {"", "-nographics "})
    {
        const RunResult windowed = bundle.Run(std::string(api) + "-window -frame-count 3", environment);
        EXPECT_EQ(windowed.exitCode, 0) << windowed.output;
        EXPECT_EQ(CountOccurrences(windowed.output, "launch image"), 0) << api << windowed.output;
        EXPECT_EQ(CountOccurrences(windowed.output, "Launch screen: "), 0) << "a window shows the image instead of naming it";
    }
}

namespace
{
// Overwrites the stored bytes of the compressed block of the archive that holds the middle of the
// member's bytes with bytes no decoder takes; the block's number, -1 when there is no such block.
int DamageCompressedBlockOfMember(const std::string& archivePath, const char* member)
{
    ArchiveStorageReader* reader = ZELKO_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    int damaged = -1;
    if (reader->ReadHeader(FileSystemEntry(archivePath.c_str()), 0, true) == 0)
    {
        for (const ArchiveStorageNode& node : reader->GetNodes())
        {
            if (node.path != core::string(member))
                continue;
            const uint32_t block = reader->FindBlock(node.offset + node.size / 2);
            if (block == ArchiveStorageReader::kNoBlock || reader->GetBlocks()[block].CompressionType() == kArchiveCompressionNone)
                break;
            const std::vector<uint8_t> garbage(reader->GetBlocks()[block].compressedSize, 0xff);
            FILE* file = fopen(archivePath.c_str(), "r+b");
            if (file != nullptr && fseek(file, long(reader->GetDataStart() + reader->GetStoredStart(block)), SEEK_SET) == 0 &&
                fwrite(garbage.data(), 1, garbage.size(), file) == garbage.size())
                damaged = int(block);
            if (file != nullptr)
                fclose(file);
            break;
        }
    }
    reader->Release();
    return damaged;
}
}

// The built data with a compressed block of the first scene's shared assets that no longer
// decodes: the objects read from it are reported with their file, the scene load says it can't
// load, no script runs over the zeroed objects, and the player stops with exit code 1.
TEST(PlayerProcess, ABlockOfTheBuiltDataThatFailsToDecodeStopsThePlayerWithOne)
{
    std::string built = ZELKO_PLAYER_PATH;
    built.erase(built.rfind('/'));
    PlayerBundle bundle;
    std::error_code error;
    std::filesystem::copy(built + "/Data", bundle.DataFolder(), std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string archive = bundle.DataFolder() + "/data.zelko3d";
    const int block = DamageCompressedBlockOfMember(archive, "sharedassets0.assets");
    ASSERT_GE(block, 0) << "the first scene's shared assets lie in no compressed block";
    const std::string home = bundle.WriteFile("home/.keep", "");
    const std::string folder = home.substr(0, home.rfind('/'));
    const RunResult result =
        bundle.Run("-frame-count 300 -no-frame-pacing", "HOME='" + folder + "' XDG_DATA_HOME='" + folder + "/data' XDG_CONFIG_HOME='" + folder + "/config'");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_GE(CountOccurrences(result.output, "Failed to read block " + std::to_string(block) + " of archive file: " + archive + "\n"), 1)
        << result.output;
    EXPECT_GE(CountOccurrences(result.output, "of the file 'sharedassets0.assets' could not be read: its stored data is damaged.\n"), 1)
        << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "The scene 'Intro' can't be loaded: its data is damaged (the lines above say where).\n"), 1)
        << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "The player stops: its data is damaged"), 1) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "Exception"), 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "StartupLog: the first scene has started"), 0) << result.output;
}

// A scene the build lacks is refused with the build's scenes, by the names -scene takes, before
// the engine is asked (its line would name an editor's menu), and the run ends with exit code 2;
// a name of the build in another case is the build's scene.
TEST(PlayerProcess, ASceneTheBuildDoesNotHoldIsRefusedWithTheBuildsScenes)
{
    PlayerBundle bundle;
    bundle.Write(DataOptions());
    const RunResult result = bundle.Run("-frame-count 5 -no-frame-pacing -scene NoSuchScene");
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "To add a scene to the build settings use the menu File->Build Settings..."), 0) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "-scene 'NoSuchScene' is refused: the build's scenes are First\n"), 1) << result.output;
    const RunResult known = bundle.Run("-frame-count 5 -no-frame-pacing -scene fIRST");
    EXPECT_EQ(known.exitCode, 0) << known.output;
    EXPECT_EQ(CountOccurrences(known.output, "is refused"), 0) << known.output;
}

namespace
{
// A 32-bit float WAV file as the recorder writes it: the format's facts and the samples.
struct FloatWav
{
    bool read = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<float> samples;
    size_t Frames() const { return channels != 0 ? samples.size() / channels : 0; }
};

std::string FileBytes(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    std::string bytes;
    if (file == nullptr)
        return bytes;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

FloatWav ReadFloatWav(const std::string& path)
{
    FloatWav wav;
    const std::string bytes = FileBytes(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return wav;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        if (id == "fmt " && size >= 16)
        {
            memcpy(&wav.format, bytes.data() + at + 8, 2);
            memcpy(&wav.channels, bytes.data() + at + 10, 2);
            memcpy(&wav.rate, bytes.data() + at + 12, 4);
            memcpy(&wav.bits, bytes.data() + at + 22, 2);
        }
        if (id == "data")
        {
            if (at + 8 + size != bytes.size())
                return wav; // the header's size disagrees with the file
            wav.samples.resize(size / 4);
            memcpy(wav.samples.data(), bytes.data() + at + 8, wav.samples.size() * 4);
            wav.read = true;
            return wav;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// What sox's file inspector says of one fact ("r" rate, "c" channels, "s" samples per channel).
std::string SoxInfo(const std::string& option, const std::string& path, const std::string& home)
{
    std::string text = RunWithOwnUserFolders("/", home, "sox --i -" + option + " '" + path + "'").output;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The virtual seconds of the last frame a headless run drew, from its state-hash file's last
// line ("<frame> <seconds> <scene> <hash>").
double LastFrameSeconds(const std::string& stateHash)
{
    const std::string text = FileBytes(stateHash);
    const size_t end = text.find_last_not_of('\n');
    const size_t start = text.rfind('\n', end);
    const std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
    double seconds = -1;
    long frame = 0;
    sscanf(line.c_str(), "%ld %lf", &frame, &seconds);
    return seconds;
}
} // namespace

// A headless run of the built data mixes on its virtual clock and records every final block:
// exactly the whole 1024-frame blocks due at 48000 Hz by the last frame's virtual time, silent
// through the splash (its first 3 s) and the title menu's music after it, the same bytes in every
// run; sox reads the same rate, channels and length. Nothing from audio reaches the console.
TEST(PlayerProcess, TheBuiltDataRecordsItsSilentMixOnTheVirtualClockTheSameEveryRun)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    TemporaryFolder out("audiorecord");
    std::string first;
    for (int run = 0; run < 2; ++run)
    {
        TemporaryFolder home("playerhome");
        const std::string wav = out.PathOf("run" + std::to_string(run) + ".wav");
        const std::string hashes = out.PathOf("hashes" + std::to_string(run) + ".txt");
        const RunResult result = RunPlayerIn(folder, "-nographics -no-frame-pacing -frame-count 300 -state-hash " + hashes +
                                                         " -audio-record " + wav,
                                             std::string(), home.Path());
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "FMOD"), 0) << result.output;
        EXPECT_EQ(CountOccurrences(result.output, "recording"), 0) << result.output;
        const FloatWav capture = ReadFloatWav(wav);
        ASSERT_TRUE(capture.read) << wav;
        EXPECT_EQ(capture.format, 3u);
        EXPECT_EQ(capture.bits, 32u);
        EXPECT_EQ(capture.rate, 48000u);
        EXPECT_EQ(capture.channels, 2u);
        // The run draws 302 frames; the virtual clock starts at 0 with the third and moves on by
        // the game's frame step of 1/30 s, so the last frame's audio update sees 300 steps.
        const double seconds = 300.0 / 30.0;
        EXPECT_NEAR(LastFrameSeconds(hashes), seconds, 1e-4);
        const size_t due = size_t(std::floor(seconds * 48000.0 / 1024.0)) * 1024;
        EXPECT_EQ(capture.Frames(), due);
        const size_t splash = 3 * 48000 * 2;
        ASSERT_GT(capture.samples.size(), splash);
        for (size_t i = 0; i < splash; ++i)
            ASSERT_EQ(capture.samples[i], 0.0f) << "the splash is silent, sample " << i;
        float peak = 0.0f;
        for (size_t i = splash; i < capture.samples.size(); ++i)
            peak = std::max(peak, std::fabs(capture.samples[i]));
        EXPECT_GT(peak, 0.01f) << "the title menu's music is heard";
        EXPECT_EQ(SoxInfo("r", wav, home.Path()), "48000");
        EXPECT_EQ(SoxInfo("c", wav, home.Path()), "2");
        EXPECT_EQ(SoxInfo("s", wav, home.Path()), std::to_string(due));
        const std::string bytes = FileBytes(wav);
        if (run == 0)
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << "two runs record the same bytes";
    }
}

// A recording file that cannot be written is refused on the command line before anything starts;
// named by boot.config, which nothing checks before the run, it is reported once with its path
// and the run goes on; a value of "audio-output" in boot.config that the player does not know is
// reported once and the default is used; -audio-output is refused on the command line before
// anything starts.
TEST(PlayerProcess, AudioOptionsThatCannotBeFollowedAreReportedOnce)
{
    PlayerBundle bundle;
    DataOptions options;
    options.audioManager = true;
    bundle.Write(options);
    const RunResult refused = bundle.Run("-frame-count 30 -no-frame-pacing -audio-record /no-such-folder/out.wav");
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_EQ(CountOccurrences(refused.output, "-> applicationDidFinishLaunching()"), 0) << refused.output;
    bundle.WriteFile("Data/boot.config", "audio-record=/no-such-folder/out.wav\n");
    const RunResult unwritable = bundle.Run("-frame-count 30 -no-frame-pacing");
    EXPECT_EQ(unwritable.exitCode, 0) << unwritable.output;
    EXPECT_EQ(CountOccurrences(unwritable.output,
                               "The audio recording file \"/no-such-folder/out.wav\" could not be opened; the recording stops."),
              1)
        << unwritable.output;

    bundle.WriteFile("Data/boot.config", "audio-output=loud\n");
    const RunResult unknown = bundle.Run("-frame-count 30 -no-frame-pacing");
    EXPECT_EQ(unknown.exitCode, 0) << unknown.output;
    EXPECT_EQ(CountOccurrences(unknown.output, "The boot option audio-output \"loud\" is unknown (silent or device); the silent output is used."),
              1)
        << unknown.output;
}

// Windowed, the mix goes to the machine's device (SDL's disk driver here): the device's file
// holds the recorder's capture from the first block the device pulled (silence); with
// -audio-output silent the device is never opened and its file stays empty.
TEST(PlayerProcess, AWindowedRunPlaysOnTheDeviceUnlessTheSilentOutputIsAsked)
{
    PlayerBundle bundle;
    DataOptions options;
    options.audioManager = true;
    bundle.Write(options);
    TemporaryFolder out("audiodevice");
    for (bool silent : {false, true})
    {
        const std::string disk = out.PathOf(silent ? "silent.raw" : "device.raw");
        const std::string wav = out.PathOf(silent ? "silent.wav" : "device.wav");
        const std::string environment = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + disk +
                                        " LP_NUM_THREADS=2 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";
        const RunResult result = bundle.Run(
            "-window -frame-count 150 -audio-record " + wav + (silent ? " -audio-output silent" : ""), environment);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const FloatWav capture = ReadFloatWav(wav);
        ASSERT_TRUE(capture.read) << result.output;
        struct stat info;
        const bool diskExists = stat(disk.c_str(), &info) == 0;
        if (silent)
        {
            EXPECT_TRUE(!diskExists || info.st_size == 0) << "the device was opened";
            continue;
        }
        ASSERT_TRUE(diskExists) << result.output;
        const std::string raw = FileBytes(disk);
        ASSERT_GT(capture.samples.size(), 0u);
        // The device takes the mix as stereo floats: its file is the recorder's capture from the
        // first block it pulled, and at most the block in flight at the close beyond it.
        const size_t captured = capture.samples.size() * sizeof(float);
        const size_t block = 1024 * 2 * sizeof(float);
        EXPECT_GE(raw.size(), captured);
        EXPECT_LE(raw.size(), captured + 2 * block);
        EXPECT_EQ(raw.size() % block, 0u);
        EXPECT_EQ(memcmp(raw.data(), capture.samples.data(), std::min(raw.size(), captured)), 0);
        for (char byte : raw)
            ASSERT_EQ(byte, 0);
    }
}

// Automatic particle seeds come from the run's seed: two headless runs of the recorded way into
// the first level with one seed write the same state lines, particles included (the first goal's
// sparks come some 500 frames in).
TEST(PlayerProcess, TwoRunsWithOneSeedWriteTheSameStateHashes)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    TemporaryFolder out("seededruns");
    std::string first;
    for (int run = 0; run < 2; ++run)
    {
        TemporaryFolder home("playerhome");
        const std::string hashes = out.PathOf("hashes" + std::to_string(run) + ".txt");
        const RunResult result = RunPlayerIn(folder, "-nographics -no-frame-pacing -frame-count 600 -random-seed 7 -input-events " ZELKO_ASSETS_FOLDER
                                                     "/Content/Inputs/Intro-To-Level-1-1.events -state-hash " + hashes,
                                             std::string(), home.Path());
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::string lines = FileBytes(hashes);
        EXPECT_EQ(CountOccurrences(lines, "\n"), 602u);
        if (run == 0)
            first = lines;
        else
            EXPECT_TRUE(lines == first) << "two runs with one seed hash alike";
    }
}
