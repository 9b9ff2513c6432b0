#pragma once
// The process tests of the game's scenes share this: the repository's sources copied into a
// temporary folder (the launch screen off, so it does not hold the run), the build cut down to
// the scenes a test names (in that order, each checked against its own line of the required
// names), the Data folder built in this process and a player run over it headless as a process,
// with scripted events and the user's folders under the test's folder. Afterwards the run's
// output and its preferences file are at hand; a run may also start on a store given beforehand.
// Screens are 1024 x 768 pixels, one point a pixel, unless a run passes options of its own (the
// player's own screen is 1334 x 750 at scale 2).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/SharedTestBuilds.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Utilities/CRC32.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace GameProcess
{
namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The line a load of a scene outside the build logs.
inline std::string LoadFailureOf(const std::string& scene)
{
    return "Scene '" + scene + "' couldn't be loaded";
}

// A tap: down at one frame, up at the next.
inline std::string Tap(int frame, int x, int y)
{
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " touch 1 began" + at + std::to_string(frame + 1) + " touch 1 ended" + at;
}

// The stored value of a key in the preferences file ("s<TAB>key<TAB>value" lines); empty when
// the key is not there.
inline std::string StoredValue(const std::string& store, const std::string& key)
{
    const std::string start = "s\t" + key + "\t";
    const size_t at = store.find(start);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + start.size();
    return store.substr(from, store.find('\n', from) - from);
}

struct PlayerRun
{
    int exitStatus = -1;
    std::string output;
    std::string store; // the preferences file afterwards
};

class GameBundle
{
public:
    explicit GameBundle(const char* tag) : m_Folder(tag), m_Sources(fs::path(m_Folder.Path()) / "Assets")
    {
        fs::copy(ZELKO_ASSETS_FOLDER, m_Sources, fs::copy_options::recursive);
    }

    // A file of the sources (relative to them).
    std::string Source(const std::string& file) const { return ReadAll(m_Sources / file); }

    // Replaces the first occurrence of from in the source file (relative to the sources).
    void Edit(const std::string& file, const std::string& from, const std::string& to)
    {
        std::string text = ReadAll(m_Sources / file);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << file << ": " << from;
        if (at == std::string::npos)
            return;
        text.replace(at, from.size(), to);
        std::ofstream(m_Sources / file) << text;
    }

    // Puts a behaviour of that script on an object of its own first in each of the scenes.
    void AddToScenes(const std::vector<std::string>& scenes, const std::string& script)
    {
        for (const std::string& scene : scenes)
            Edit("Content/Scenes/" + scene + ".scene", "\"objects\": [",
                 "\"objects\": [{\"name\": \"" + script + "Object\", \"components\": [{\"script\": \"" + script + "\"}]}, ");
    }

    // The build lists these scenes in order; the content's other scenes are removed, and each kept
    // scene is checked against its line of the required names.
    void KeepScenes(const std::vector<std::string>& scenes)
    {
        const std::string names = ReadAll(m_Sources / "Content/RequiredNames.list");
        std::string kept;
        for (const std::string& scene : scenes)
        {
            const size_t line = ("\n" + names).find("\n" + scene + ": ");
            EXPECT_NE(line, std::string::npos) << scene << " has no line of required names";
            if (line != std::string::npos)
                kept += names.substr(line, names.find('\n', line) - line) + "\n";
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(m_Sources / "Content/Scenes"))
            if (std::find(scenes.begin(), scenes.end(), entry.path().stem().string()) == scenes.end())
                fs::remove(entry.path());
        std::ofstream list(m_Sources / "Content/Scenes.list");
        for (const std::string& scene : scenes)
            list << "Scenes/" << scene << ".scene\n";
        std::ofstream(m_Sources / "Content/RequiredNames.list") << kept;
    }

    // The runs after this wait for each frame's moment at 30 frames a second, so that work on the
    // wall clock (a network peer, say) gets real time; by default frames run as fast as they go.
    void PaceFrames() { m_Paced = true; }

    // The runs after this start on a store holding these text values by key (texts without a tab,
    // a line break or a backslash), written as the player's preferences store writes its file.
    void StartOnStore(const std::map<std::string, std::string>& texts) { m_Store = texts; }

    // The runs after this keep the user's folders in the bundle's folder of that name ("home"
    // until then), so that runs of one build can each start on a home of their own.
    void UseHome(const std::string& name) { m_Home = name; }

    // Builds the Data folder beside a link to the player (once; the first run does it when no
    // test did before). A test whose peers run on a time limit builds first: the build takes
    // many seconds under a sanitizer or on a loaded machine.
    bool Build(const char* player)
    {
        if (!m_Tried)
        {
            m_Tried = true;
            RegisterAllInternalCalls();
            m_Built = BuildDataFolder(core::string(m_Sources.c_str()), core::string(m_Folder.PathOf("Data").c_str()), SharedTestImageFolder());
            EXPECT_TRUE(m_Built);
            EXPECT_EQ(symlink(player, m_Folder.PathOf("ZelkoPlayer").c_str()), 0);
        }
        return m_Built;
    }

    // Builds the Data folder (once) and runs the player for the frames with the events and the
    // options (the screen first; no drawing, as the tests read the log and the store), with the
    // environment's "NAME=value" words added to its own.
    PlayerRun Run(const char* player, int frames, const std::string& events,
                  const std::string& options = "-screen-width 1024 -screen-height 768 -screen-scale 1 -nographics",
                  const std::string& environment = std::string())
    {
        PlayerRun run;
        if (!Build(player))
            return run;
        m_Folder.Write("events.txt", events);
        const std::string home = m_Folder.PathOf(m_Home);
        fs::create_directories(home);
        if (!m_Store.empty())
            WriteStore(fs::path(home) / "data" / "zelko" / "preferences.txt");
        const ChildRun child = RunWithOwnUserFolders(m_Folder.Path(), home,
                                                     environment + " ./ZelkoPlayer " + options + " -frame-count " + std::to_string(frames) +
                                                         (m_Paced ? "" : " -no-frame-pacing") + " -input-events events.txt");
        run.output = child.output;
        run.exitStatus = child.exitCode;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home))
            if (entry.path().filename() == "preferences.txt")
                run.store = ReadAll(entry.path());
        return run;
    }

private:
    // The header line, a line a value in key order, then the count and the CRC-32 of all before.
    void WriteStore(const fs::path& file) const
    {
        std::string text = "ZelkoPreferences 1\n";
        for (const auto& [key, value] : m_Store)
            text += "s\t" + key + "\t" + value + "\n";
        char end[64];
        std::snprintf(end, sizeof(end), "end\t%zu\t%08x\n", m_Store.size(), ComputeCRC32(text.data(), text.size()));
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << end;
    }

    TemporaryFolder m_Folder;
    fs::path m_Sources;
    bool m_Tried = false, m_Built = false;
    bool m_Paced = false;
    std::string m_Home = "home";
    std::map<std::string, std::string> m_Store;
};
}
