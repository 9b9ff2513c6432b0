#pragma once
// Runs the shader tools (the GLSL validator and the SPIR-V cross compiler) as child processes of
// the data builder: an argument vector, never a shell; the text on standard input and the two
// outputs taken from files of the runner's own temporary folder, which it removes when it goes.
// Every child process started by any runner is counted, so a build can be shown to start none.
// The tools' version strings are asked once per tool binary and kept beside the build (keyed by
// the binary's path, size and time), so an unchanged build asks nothing. One thread.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "Runtime/Utilities/DynamicArray.h"

class BuildCache;

// Where the two tools are; the paths the build found unless a test put others in place.
struct ShaderToolPaths
{
    std::string glslangValidator;
    std::string spirvCross;
};
const ShaderToolPaths& GetShaderToolPaths();
// For tests: the tools used from now on (empty strings restore the build's).
void SetShaderToolPathsForTesting(const ShaderToolPaths& paths);

// The whole content of a file (a source, a program text, a tool's output); false when it can't be
// read.
bool ReadWholeText(const std::string& path, std::string& out);

// Child processes the runners of this process have started.
uint64_t GetShaderToolProcessCount();

struct ShaderToolResult
{
    bool started = false;
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

// The error and warning lines of a tool's output (the GLSL validator writes them on its standard
// output) and every line of its error stream, each after a line break.
std::string ShaderToolErrorLines(const ShaderToolResult& result);

// One run of a tool: its argument vector (argv[0] the tool's path) and its standard input.
struct ShaderToolJob
{
    std::vector<std::string> argv;
    std::string input;
};

class ShaderToolRunner
{
public:
    ShaderToolRunner() = default;
    ~ShaderToolRunner();
    ShaderToolRunner(const ShaderToolRunner&) = delete;
    ShaderToolRunner& operator=(const ShaderToolRunner&) = delete;

    // A file of the temporary folder (made on first use); empty when none can be made.
    std::string TemporaryPath(const char* name);
    // Runs argv[0] with the arguments, input on its standard input; waits for it.
    ShaderToolResult Run(const std::vector<std::string>& argv, const std::string& input);
    // Starts every job at once and waits for all of them: the results in the jobs' order.
    std::vector<ShaderToolResult> RunAll(const std::vector<ShaderToolJob>& jobs);
    // The first line a tool prints about its version (asked with versionArgument), from cache
    // when the same binary answered before; empty when the tool can't be run.
    std::string VersionString(const std::string& tool, const char* versionArgument, BuildCache* cache);

private:
    std::string m_Folder;
    uint64_t m_Runs = 0;
    // The version strings recorded in the cache, alive until it is saved.
    std::deque<dynamic_array<uint8_t> > m_Versions;
};
