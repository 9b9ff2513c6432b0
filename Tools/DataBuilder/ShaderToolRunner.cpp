#include "Tools/DataBuilder/ShaderToolRunner.h"
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include "Tools/DataBuilder/BuildCache.h"

extern char** environ;

namespace fs = std::filesystem;

namespace
{
std::atomic<uint64_t> s_ProcessCount{0};
ShaderToolPaths s_TestPaths;

bool ReadFileText(const std::string& path, std::string& out)
{
    out.clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[16384];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.append(buffer, read);
    const bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

bool WriteFileText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = text.empty() || fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = fclose(file) == 0 && ok;
    return ok;
}
}

const ShaderToolPaths& GetShaderToolPaths()
{
    static const ShaderToolPaths found{ZELKO_GLSLANG_VALIDATOR, ZELKO_SPIRV_CROSS};
    return s_TestPaths.glslangValidator.empty() ? found : s_TestPaths;
}

void SetShaderToolPathsForTesting(const ShaderToolPaths& paths)
{
    s_TestPaths = paths;
}

uint64_t GetShaderToolProcessCount()
{
    return s_ProcessCount.load();
}

ShaderToolRunner::~ShaderToolRunner()
{
    if (!m_Folder.empty())
    {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
}

std::string ShaderToolRunner::TemporaryPath(const char* name)
{
    if (m_Folder.empty())
    {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "zelko-shaders-XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr)
            return std::string();
        m_Folder = pattern;
    }
    return m_Folder + "/" + name;
}

ShaderToolResult ShaderToolRunner::Run(const std::vector<std::string>& argv, const std::string& input)
{
    ShaderToolResult result;
    const std::string run = std::to_string(m_Runs++);
    const std::string inputPath = TemporaryPath(("in-" + run).c_str());
    const std::string outputPath = TemporaryPath(("out-" + run).c_str());
    const std::string errorPath = TemporaryPath(("err-" + run).c_str());
    if (inputPath.empty() || argv.empty() || !WriteFileText(inputPath, input))
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    ++s_ProcessCount;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    result.started = true;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ReadFileText(outputPath, result.output);
    ReadFileText(errorPath, result.errors);
    std::error_code ignored;
    fs::remove(inputPath, ignored);
    fs::remove(outputPath, ignored);
    fs::remove(errorPath, ignored);
    return result;
}

std::string ShaderToolRunner::VersionString(const std::string& tool, const char* versionArgument, BuildCache* cache)
{
    struct stat info = {};
    if (stat(tool.c_str(), &info) != 0)
        return std::string();
    const std::string identity = tool + "|" + std::to_string((long long)info.st_size) + "|" + std::to_string((long long)info.st_mtim.tv_sec) +
                                 "." + std::to_string((long long)info.st_mtim.tv_nsec);
    const uint64_t fingerprint = BuildFingerprint(identity.data(), identity.size(), 0);
    const core::string key = core::string("tool|") + tool.c_str();
    dynamic_array<uint8_t> known(kMemTempAlloc);
    size_t objects = 0;
    std::string version;
    if (cache != nullptr && cache->Find(key, fingerprint, known, objects))
        version.assign(reinterpret_cast<const char*>(known.data()), known.size());
    else
    {
        const ShaderToolResult answer = Run({tool, versionArgument}, std::string());
        if (!answer.started || answer.exitStatus != 0)
            return std::string();
        const std::string& text = answer.output.empty() ? answer.errors : answer.output;
        version = text.substr(0, text.find('\n'));
        if (version.empty())
            return std::string();
    }
    if (cache != nullptr)
    {
        m_Versions.emplace_back(kMemTempAlloc);
        m_Versions.back().assign(reinterpret_cast<const uint8_t*>(version.data()), reinterpret_cast<const uint8_t*>(version.data()) + version.size());
        cache->Record(key, fingerprint, &m_Versions.back(), 0);
    }
    return version;
}
