// The player run as a process over an event file with touches and a tilt, with a behaviour in
// its first scene that logs what the scripts see each frame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/SharedTestBuilds.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
// The repository's sources with the probe beside the first scene's behaviour, that scene alone,
// no splash screen and further player settings (", "-separated members); built in this process
// into the bundle's Data folder, next to a link to the probe player.
class ProbeBundle
{
public:
    explicit ProbeBundle(const std::string& playerSettings, const std::string& probe = "InputProbe")
    {
        const fs::path sources = fs::path(m_Folder.Path()) / "Assets";
        fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive);
        // The probe rides on the first scene (the splash), in front of its own objects.
        std::ifstream sceneIn(sources / "Content/Scenes/Intro.scene");
        std::string scene((std::istreambuf_iterator<char>(sceneIn)), std::istreambuf_iterator<char>());
        // A probe given as a whole object (starting with "{") goes in as it stands.
        const std::string objects = "\"objects\": [";
        const std::string object = probe.front() == '{' ? probe + ", " : R"({"name": "Probe", "components": [{"script": ")" + probe + R"("}]}, )";
        scene.insert(scene.find(objects) + objects.size(), object);
        std::ofstream(sources / "Content/Scenes/Intro.scene") << scene;
        // The runs end long before the splash leads on: the first scene is the build's only one
        // (its required names checked), which keeps the build short.
        for (const fs::directory_entry& entry : fs::directory_iterator(sources / "Content/Scenes"))
            if (entry.path().filename() != "Intro.scene")
                fs::remove(entry.path());
        std::ifstream namesIn(sources / "Content/RequiredNames.list");
        std::string names((std::istreambuf_iterator<char>(namesIn)), std::istreambuf_iterator<char>());
        const size_t line = names.find("\nIntro: ");
        if (line == std::string::npos)
            return;
        std::ofstream(sources / "Content/RequiredNames.list") << names.substr(line + 1, names.find('\n', line + 1) - line);
        std::ofstream(sources / "Content/Scenes.list") << "Scenes/Intro.scene\n";
        std::ifstream in(sources / "Content/Managers.settings");
        std::string managers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The probe's settings go in after the splash switch, before whatever else the data sets.
        const std::string given = "\"PlayerSettings\": {\"m_ShowZelkoSplashScreen\": false";
        const size_t at = managers.find(given);
        // Data whose player settings do not start so leaves the bundle unbuilt (IsReady is false).
        if (at == std::string::npos)
            return;
        managers.insert(at + given.size(), playerSettings);
        std::ofstream(sources / "Content/Managers.settings") << managers;
        m_Built = BuildDataFolder(core::string(sources.c_str()), core::string(m_Folder.PathOf("Data").c_str()), SharedTestImageFolder());
        m_Linked = symlink(ZELKO_INPUT_PROBE_PLAYER_PATH, m_Folder.PathOf("ZelkoPlayer").c_str()) == 0;
    }
    bool IsReady() const { return m_Built && m_Linked; }

    // The run's output and exit code.
    std::string Run(const std::string& events, int& exitCode) const
    {
        const std::string file = m_Folder.Write("events.txt", events);
        const ChildRun run = RunWithOwnUserFolders(m_Folder.Path(), m_Folder.PathOf("home"),
                                                   "./ZelkoPlayer -nographics -frame-count 20 -no-frame-pacing -input-events " + file);
        exitCode = run.exitCode;
        return run.output;
    }

private:
    TemporaryFolder m_Folder{"probe"};
    bool m_Built = false;
    bool m_Linked = false;
};

// The probe's lines that show a touch, with the frame number cut off.
std::vector<std::string> TouchLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("InputProbe ", at)) != std::string::npos)
    {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        at = end;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && line.compare(colon + 2, 2, "a(") != 0)
            lines.push_back(line.substr(colon + 2));
    }
    return lines;
}

const char kEvents[] =
    "# a tap, a drag and a tilt, in view points of the 667 x 375 point screen\n"
    "2 tilt 0.3 -0.2 -0.9\n"
    "3 touch 1 began 100 50\n"
    "3 touch 1 ended 100 50\n"
    "6 touch 2 began 200 100\n"
    "7 touch 2 moved 210 100\n"
    "7 touch 2 moved 220 110\n"
    "9 touch 2 ended 220 110\n"
    "9 touch 3 lifted 1 1\n";
}

TEST(PlayerInputProcess, ScriptsSeeTheTapTheDragAndTheTiltFrameByFrame)
{
    ProbeBundle bundle("");
    ASSERT_TRUE(bundle.IsReady());
    int exitCode = -1;
    const std::string output = bundle.Run(kEvents, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    // Landscape (orientation 3) turns the sensor's (x, y) into (-y, x).
    const std::string tilt = " a(0.2,0.3,-0.9)";
    const std::vector<std::string> expected = {"0:B@200,650+0,0" + tilt, "0:E@200,650+0,0" + tilt, "0:B@400,550+0,0" + tilt,
                                               "0:M@440,530+40,-20" + tilt, "0:S@440,530+0,0" + tilt, "0:E@440,530+0,0" + tilt};
    EXPECT_EQ(TouchLines(output), expected) << output;
    EXPECT_EQ(CountOccurrences(output, ":9: the event line is skipped: its touch phase is unknown"), 1) << output;
}

TEST(PlayerInputProcess, WithTheNativeBackendTheInputBufferStartsAndWithoutLegacyInputScriptsSeeNoTouches)
{
    ProbeBundle bundle(R"(, "enableNativePlatformBackendsForNewInputSystem": true, "disableOldInputManagerSupport": true)");
    ASSERT_TRUE(bundle.IsReady());
    int exitCode = -1;
    const std::string output = bundle.Run(kEvents, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(CountOccurrences(output, "New input system (experimental) initialized\n"), 1) << output;
    EXPECT_TRUE(TouchLines(output).empty()) << output;
    EXPECT_EQ(CountOccurrences(output, " a(0,0,0)"), CountOccurrences(output, "InputProbe ")) << "the sensors are not started";
}

namespace
{
// The keyboard probe's last line: "<status> <text>".
std::string LastKeyboardLine(const std::string& output)
{
    const size_t at = output.rfind("KeyboardProbe ");
    if (at == std::string::npos)
        return std::string();
    const size_t colon = output.find(": ", at);
    const size_t end = output.find('\n', at);
    return output.substr(colon + 2, end - colon - 2);
}
}

TEST(PlayerInputProcess, AScriptsKeyboardTakesTheScriptedTypingWithItsLimitDoneAndCancel)
{
    ProbeBundle bundle("", "KeyboardProbe");
    ASSERT_TRUE(bundle.IsReady());
    struct Case
    {
        const char* events;
        const char* last;
    };
    const Case cases[] = {
        {"5 text abc\n6 text defg\n7 key return\n9 text more\n", "1 abcde"},
        {"5 text abc\n6 key backspace\n7 key escape\n", "2 "},
        {"5 text ab\n", "0 ab"},
    };
    for (const Case& c : cases)
    {
        int exitCode = -1;
        const std::string output = bundle.Run(c.events, exitCode);
        EXPECT_EQ(exitCode, 0) << output;
        EXPECT_EQ(LastKeyboardLine(output), c.last) << c.events << output;
    }
}

// The first scene's camera looks at the origin from (0, 10, -10): a tap at the screen's centre
// reaches the collider there, whose script receives the mouse messages of the tap.
TEST(PlayerInputProcess, ATapOnAColliderInTheCamerasViewSendsItsScriptOnMouseDown)
{
    ProbeBundle bundle("", R"({"name": "Target", "components": [{"class": "BoxCollider", "fields": {"m_Size": {"x": 3, "y": 3, "z": 3}}}, )"
                           R"({"script": "MouseDownProbe"}]})");
    ASSERT_TRUE(bundle.IsReady());
    int exitCode = -1;
    const std::string output = bundle.Run("4 touch 1 began 333.5 187.5\n6 touch 1 ended 333.5 187.5\n"
                                          "10 touch 2 began 20 20\n11 touch 2 ended 20 20\n",
                                          exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(CountOccurrences(output, ": OnMouseDown"), 1) << "the corner tap misses the collider\n" << output;
    EXPECT_EQ(CountOccurrences(output, ": OnMouseUpAsButton"), 1) << output;
    EXPECT_LT(output.find(": OnMouseDown"), output.find(": OnMouseUpAsButton")) << output;
}
