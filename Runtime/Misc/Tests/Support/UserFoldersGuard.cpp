// Every test program runs with a stand-in for the user's own folders: HOME is a temporary folder
// and the XDG folder variables are unset, so whatever the program or a program it starts would
// write into the user's save, settings or caches lands there instead. The stand-in must stay
// empty: a test that leaves anything in it is named and fails the program, so a test writing into
// the real user's folder (through a helper that sets no home of its own) is caught on the spot
// rather than on some user's machine.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace
{
namespace fs = std::filesystem;

const char* const kUserFolderVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

// What lies in the folder, as paths relative to it.
std::vector<std::string> Contents(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        found.push_back(fs::relative(it->path(), folder, error).string());
    return found;
}

class UserFoldersGuard : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A death test's child runs in its parent's stand-in (and leaves by exit, past TearDown).
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            return;
        m_Home = std::make_unique<TemporaryFolder>("userhome");
        if (const char* home = getenv("HOME"))
            m_SavedHome = home;
        setenv("HOME", m_Home->Path().c_str(), 1);
        for (const char* name : kUserFolderVariables)
        {
            const char* value = getenv(name);
            m_SavedVariables.emplace_back(name, value != nullptr ? value : "");
            m_WasSet[m_SavedVariables.size() - 1] = value != nullptr;
            unsetenv(name);
        }
    }

    void TearDown() override
    {
        if (!m_Home)
            return;
        const std::vector<std::string> left = Contents(m_Home->Path());
        for (const std::string& offence : m_Offences)
            ADD_FAILURE() << offence;
        EXPECT_TRUE(left.empty()) << "the test program left " << left.size() << " entries in the user's folders, first "
                                  << (left.empty() ? std::string() : left.front());
        setenv("HOME", m_SavedHome.c_str(), 1);
        for (size_t i = 0; i < m_SavedVariables.size(); ++i)
            if (m_WasSet[i])
                setenv(m_SavedVariables[i].first.c_str(), m_SavedVariables[i].second.c_str(), 1);
        m_Home.reset();
    }

    // Each test is checked on its own, so the one that wrote is named; its leavings are cleared
    // so the next test is judged afresh.
    void CheckAfter(const ::testing::TestInfo& test)
    {
        if (!m_Home)
            return;
        const std::vector<std::string> left = Contents(m_Home->Path());
        if (left.empty())
            return;
        m_Offences.push_back(std::string(test.test_suite_name()) + "." + test.name() + " wrote into the user's own folders: " +
                             left.front() + (left.size() > 1 ? " and more" : ""));
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_Home->Path(), error))
            fs::remove_all(entry.path(), error);
    }

private:
    std::unique_ptr<TemporaryFolder> m_Home;
    std::string m_SavedHome;
    std::vector<std::pair<std::string, std::string> > m_SavedVariables;
    // A plain array: the environment outlives the engine's memory manager in programs whose runtime
    // environment tears down first, and a small block it freed at exit would be lost.
    bool m_WasSet[std::size(kUserFolderVariables)] = {};
    std::vector<std::string> m_Offences;
};

class UserFoldersCheck : public ::testing::EmptyTestEventListener
{
public:
    explicit UserFoldersCheck(UserFoldersGuard& guard) : m_Guard(guard) {}
    void OnTestEnd(const ::testing::TestInfo& test) override { m_Guard.CheckAfter(test); }

private:
    UserFoldersGuard& m_Guard;
};

// Made before main; gtest owns both the environment and the listener.
struct Registration
{
    Registration()
    {
        UserFoldersGuard* guard = new UserFoldersGuard;
        ::testing::AddGlobalTestEnvironment(guard);
        ::testing::UnitTest::GetInstance()->listeners().Append(new UserFoldersCheck(*guard));
    }
};
const Registration s_Registration;
}
