#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string TemporaryBase()
{
    const char* base = getenv("TMPDIR");
    return base != nullptr && base[0] == '/' ? base : "/tmp";
}

std::string DeathTestFolderOf(pid_t process)
{
    return TemporaryBase() + "/zelko-deathtests-" + std::to_string(process);
}

void RemoveOwnDeathTestFolder()
{
    std::error_code error;
    fs::remove_all(DeathTestFolderOf(getpid()), error);
}

// The child of a death test runs its fixture anew and then dies without running destructors, so
// a folder it made would outlive the run. Such a child makes its folders inside one named after
// the test process, which that process removes when it exits. Returns where folders go.
std::string FolderBaseForThisProcess()
{
    if (GTEST_FLAG_GET(internal_run_death_test).empty())
    {
        static const bool registered = atexit(RemoveOwnDeathTestFolder) == 0;
        (void)registered;
        return TemporaryBase();
    }
    const std::string parentFolder = DeathTestFolderOf(getppid());
    std::error_code error;
    fs::create_directories(parentFolder, error);
    return error ? TemporaryBase() : parentFolder;
}
}

TemporaryFolder::TemporaryFolder(const char* tag)
{
    std::string pattern = FolderBaseForThisProcess() + "/zelko-" + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
        return;
    }
    m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    if (m_Path.empty())
        return;
    std::error_code error;
    fs::remove_all(m_Path, error);
    if (!error)
        return;
    // A test may have left read-only folders behind: open them up and try once more.
    for (auto it = fs::recursive_directory_iterator(m_Path, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::permissions(m_Path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_Path, error);
    if (error)
        ADD_FAILURE() << "cannot remove the temporary folder " << m_Path << ": " << error.message();
}

std::string TemporaryFolder::Write(const std::string& name, const void* data, size_t size) const
{
    const std::string path = PathOf(name);
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    FILE* file = fopen(path.c_str(), "wb");
    const bool written = file != nullptr && (size == 0 || fwrite(data, 1, size, file) == size);
    const bool closed = file != nullptr && fclose(file) == 0;
    if (!written || !closed)
        ADD_FAILURE() << "cannot write " << path;
    return path;
}
