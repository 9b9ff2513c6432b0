/*
 * Runs command-line tools as child processes and collects what they print. RunAll does the work:
 * it starts one child per job with its three standard streams bound to numbered files of a
 * temporary folder, then waits for the children and reads those files back. Run is a batch of one,
 * and VersionString uses it when the build cache has no answer for a tool's binary. The process
 * count and the test paths are shared by all runners; the folder and the run number belong to one
 * runner.
 */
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
// Counts successful spawns, so a job whose input can't be written or whose tool can't be started
// adds nothing.
std::atomic<uint64_t> s_ProcessCount{0};
ShaderToolPaths s_TestPaths;

// An empty text still makes an empty file, which a job without input needs as its standard input.
bool WriteFileText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = text.empty() || fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the condition so that it happens even after a short write; its
    // result counts because buffered bytes may fail to reach the disk only then.
    ok = fclose(file) == 0 && ok;
    return ok;
}
}

// out is cleared before the file is opened, so a missing file leaves it empty; after a read error
// it holds the part read so far.
bool ReadWholeText(const std::string& path, std::string& out)
{
    out.clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[16384];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.append(buffer, read);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
    const bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

// The validator's path alone decides which pair is returned, so a test that replaces one tool must
// set both paths.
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

// The folder is remembered only once mkdtemp has made it, so after a failure the next call tries
// again. mkdtemp writes the unique name over the X characters of pattern in place.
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
    return RunAll({ShaderToolJob{argv, input}})[0];
}

// Works in two passes, starting all children before waiting for the first, so the jobs run side by
// side. A job that can't be started keeps its default result (started false, exit status -1) and
// doesn't stop the others.
std::vector<ShaderToolResult> ShaderToolRunner::RunAll(const std::vector<ShaderToolJob>& jobs)
{
    struct Running
    {
        pid_t child = 0;
        std::string input, output, errors;
    };
    std::vector<ShaderToolResult> results(jobs.size());
    std::vector<Running> running(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        // The number grows with each job over the runner's whole life, so files of different jobs
        // don't collide: the first job uses in-0, out-0 and err-0, the next in-1, out-1 and err-1.
        const std::string run = std::to_string(m_Runs++);
        Running& r = running[j];
        r.input = TemporaryPath(("in-" + run).c_str());
        r.output = TemporaryPath(("out-" + run).c_str());
        r.errors = TemporaryPath(("err-" + run).c_str());
        if (r.input.empty() || jobs[j].argv.empty() || !WriteFileText(r.input, jobs[j].input))
            continue;
        // With files in place of pipes the parent needn't read while a child runs, so a child with
        // much output can't block on a full pipe.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, r.input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, r.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, r.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The pointers refer to the strings of jobs, which stay in place during the spawn; the
        // list must end with a null pointer.
        std::vector<char*> arguments;
        for (const std::string& argument : jobs[j].argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        // posix_spawn doesn't search PATH, so argv[0] has to be a path. It reports failure by its
        // return value, and child is reset to 0, the mark of "not started" that the second pass
        // tests.
        if (posix_spawn(&r.child, arguments[0], &actions, nullptr, arguments.data(), environ) != 0)
            r.child = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (r.child != 0)
            ++s_ProcessCount;
    }
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        Running& r = running[j];
        std::error_code ignored;
        if (r.child != 0)
        {
            int status = 0;
            // A signal handled by this process can interrupt the wait; it is then repeated, since
            // the child is still running.
            while (waitpid(r.child, &status, 0) < 0 && errno == EINTR)
            {
            }
            results[j].started = true;
            // A child ended by a signal gets 128 plus the signal's number, as shells report it:
            // signal 9 gives 137, so it can't pass for a success.
            results[j].exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            ReadWholeText(r.output, results[j].output);
            ReadWholeText(r.errors, results[j].errors);
        }
        // Also done for jobs that didn't start; removing a file that was not made is no error
        // here.
        for (const std::string* path : {&r.input, &r.output, &r.errors})
            if (!path->empty())
                fs::remove(*path, ignored);
    }
    return results;
}

// The fingerprint covers path, size and modification time to the nanosecond, so a replaced binary
// misses the cache and is asked again. A failed or empty answer returns before anything is
// recorded.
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
        // The error stream is read when standard output is empty. Without a line break find gives
        // npos and the whole text is taken.
        const std::string& text = answer.output.empty() ? answer.errors : answer.output;
        version = text.substr(0, text.find('\n'));
        if (version.empty())
            return std::string();
    }
    // An answer found in the cache is recorded again too. The cache is handed a pointer to the
    // bytes, and a deque doesn't move its elements when it grows at the end, so earlier pointers
    // stay valid.
    if (cache != nullptr)
    {
        m_Versions.emplace_back(kMemTempAlloc);
        m_Versions.back().assign(reinterpret_cast<const uint8_t*>(version.data()), reinterpret_cast<const uint8_t*>(version.data()) + version.size());
        cache->Record(key, fingerprint, &m_Versions.back(), 0);
    }
    return version;
}

// Standard output is filtered by prefix while non-empty lines of the error stream are all kept: an
// output of "a.vert", "ERROR: x" gives a line break and "ERROR: x". A last line without a line
// break counts as well.
std::string ShaderToolErrorLines(const ShaderToolResult& result)
{
    std::string lines;
    for (const std::string* text : {&result.output, &result.errors})
    {
        size_t at = 0;
        while (at < text->size())
        {
            size_t end = text->find('\n', at);
            if (end == std::string::npos)
                end = text->size();
            const std::string line = text->substr(at, end - at);
            if (line.compare(0, 6, "ERROR:") == 0 || line.compare(0, 8, "WARNING:") == 0 || (text == &result.errors && !line.empty()))
                lines += "\n" + line;
            at = end + 1;
        }
    }
    return lines;
}
