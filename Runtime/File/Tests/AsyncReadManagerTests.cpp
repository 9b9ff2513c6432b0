/*
 * Checks reads made through AsyncReadManager, both queued for its read thread with Request and
 * done at once with SyncRead, and where a new data folder is created. A test fills an
 * AsyncReadCommand, hands it over and looks at its status and buffer afterwards. Files are
 * replaced or unlinked between reads to tell a handle that is still open from a new open by path.
 * Commands and buffers have to outlive the manager's work on them.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace
{
class AsyncReadManagerTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return folder.Write(name, bytes); }
    // Sets only the request's own four fields and leaves the status as the last read left it, so a
    // command can be described again and reused.
    static void Describe(AsyncReadCommand& command, const std::string& path, char* buffer, uint64_t position, uint64_t size)
    {
        command.path = path.c_str();
        command.buffer = buffer;
        command.position = position;
        command.size = size;
    }
    // Linux lists a process's threads under /proc/self/task, with each thread's name in its comm
    // file. Names there are cut to 15 characters, hence a prefix is compared. If the folder cannot
    // be opened the loop does not run and the answer is false.
    static bool ThreadNamed(const char* prefix)
    {
        DIR* tasks = opendir("/proc/self/task");
        bool found = false;
        while (dirent* task = tasks != nullptr ? readdir(tasks) : nullptr)
        {
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            found = found || name.rfind(prefix, 0) == 0;
        }
        if (tasks != nullptr)
            closedir(tasks);
        return found;
    }

    TemporaryFolder folder{"asyncread"};
    // Declared after the folder, so it is destroyed first and is gone before the files it may have
    // open are cleaned up.
    AsyncReadManager manager;
};

TEST_F(AsyncReadManagerTest, QueuedReadsCompleteInQueueOrderOnTheReadThread)
{
    const std::string path = Write("data", "0123456789abcdefghij");
    AsyncReadCommand commands[4];
    char buffers[4][8] = {};
    Describe(commands[0], path, buffers[0], 0, 4);
    Describe(commands[1], folder.PathOf("missing"), buffers[1], 0, 4);
    // The file has 20 bytes, so 8 bytes from 16 run past its end. The read fails, but the 4 bytes
    // that exist, "ghij", still reach the buffer.
    Describe(commands[2], path, buffers[2], 16, 8);
    Describe(commands[3], path, buffers[3], 10, 6);
    LogCapture log;
    for (AsyncReadCommand& command : commands)
    {
        manager.Request(command);
        // The read may already have finished at this point, so the test can only rule out the idle
        // state.
        EXPECT_NE(command.status, AsyncReadCommand::kReadIdle);
    }
    // Requests are finished in queue order, so waiting for the last one covers the three before
    // it.
    manager.WaitForRequest(commands[3]);
    // The read thread names itself when it starts; it has run by the time it finished a read.
    EXPECT_TRUE(ThreadNamed("AsyncReadManag"));
    // Finished one after the other: the earlier ones are done without waiting for them.
    EXPECT_EQ(commands[0].status, AsyncReadCommand::kReadDone);
    EXPECT_EQ(commands[1].status, AsyncReadCommand::kReadFailed);
    EXPECT_EQ(commands[2].status, AsyncReadCommand::kReadFailed);
    EXPECT_EQ(commands[3].status, AsyncReadCommand::kReadDone);
    EXPECT_EQ(std::string(buffers[0], 4), "0123");
    EXPECT_EQ(std::string(buffers[2], 4), "ghij");
    EXPECT_EQ(std::string(buffers[3], 6), "abcdef");
    EXPECT_EQ(CountOccurrences(log.Text(), "Could not open file " + folder.PathOf("missing") + " for read"), 1);
    // Waiting on a finished request returns at once.
    manager.WaitForRequest(commands[0]);
    manager.WaitForRequest(commands[1]);
}

TEST_F(AsyncReadManagerTest, SyncReadsPastTheEndFailAndClosingLetsAFileBeReplaced)
{
    const std::string path = Write("data", "old contents");
    char buffer[16] = {};
    AsyncReadCommand command;
    // 8 + 8 is past the 12 bytes of the file, so the read fails. The file stays usable for the
    // next one.
    Describe(command, path, buffer, 8, 8);
    manager.SyncRead(command);
    EXPECT_EQ(command.status, AsyncReadCommand::kReadFailed);
    Describe(command, path, buffer, 0, 3);
    manager.SyncRead(command);
    EXPECT_EQ(command.status, AsyncReadCommand::kReadDone);

    // A replaced file is still read through the open handle until the handle is closed.
    ASSERT_EQ(rename(Write("next", "new contents").c_str(), path.c_str()), 0);
    // Closing a path that was never opened must leave the other handles alone: the next read still
    // sees the old contents.
    manager.CloseCachedFile(folder.PathOf("never-opened").c_str());
    manager.SyncRead(command);
    EXPECT_EQ(std::string(buffer, 3), "old");
    manager.CloseCachedFile(path.c_str());
    manager.SyncRead(command);
    EXPECT_EQ(std::string(buffer, 3), "new");
}

TEST_F(AsyncReadManagerTest, TheEleventhFileEvictsTheLeastRecentlyUsedHandle)
{
    std::vector<std::string> paths;
    // Ten handles are kept open, so reading the eleventh file closes that of file0, the one unused
    // for longest.
    for (int i = 0; i < 11; ++i)
        paths.push_back(Write("file" + std::to_string(i), "contents" + std::to_string(i)));
    char buffer[16] = {};
    AsyncReadCommand command;
    for (const std::string& path : paths)
    {
        Describe(command, path, buffer, 0, 8);
        manager.SyncRead(command);
        ASSERT_EQ(command.status, AsyncReadCommand::kReadDone) << path;
    }
    // Once the files are gone, only the handles still open can read.
    for (const std::string& path : paths)
        unlink(path.c_str());
    LogCapture log;
    // File 10 is the newest handle and file 1 the oldest one left. These reads open nothing, so
    // they evict nothing either.
    for (int i : {10, 1, 9})
    {
        Describe(command, paths[size_t(i)], buffer, 0, 8);
        manager.SyncRead(command);
        EXPECT_EQ(command.status, AsyncReadCommand::kReadDone) << i;
    }
    Describe(command, paths[0], buffer, 0, 8);
    manager.SyncRead(command);
    EXPECT_EQ(command.status, AsyncReadCommand::kReadFailed);
    EXPECT_EQ(CountOccurrences(log.Text(), "Could not open file " + paths[0] + " for read"), 1);
}

TEST(AsyncReadManagerShutdown, LeavesNoRequestInProgress)
{
    TemporaryFolder folder("asyncshut");
    const std::string path = folder.Write("data", std::string(4096, 'x'));
    // Each command is allocated on its own, so its address stays the same while the vector grows
    // and earlier requests are still queued.
    std::vector<std::unique_ptr<AsyncReadCommand> > commands;
    std::vector<char> buffer(4096 * 64);
    {
        // The inner scope destroys the manager right after the last request, probably with reads
        // still queued, while commands and buffer live on.
        AsyncReadManager manager;
        for (int i = 0; i < 64; ++i)
        {
            commands.emplace_back(new AsyncReadCommand);
            AsyncReadCommand& command = *commands.back();
            command.path = path.c_str();
            command.buffer = buffer.data() + i * 4096;
            command.size = 4096;
            manager.Request(command);
        }
    }
    // How many reads got done depends on timing, so the one state ruled out is a request left in
    // progress.
    for (const auto& command : commands)
        EXPECT_NE(command->status, AsyncReadCommand::kReadInProgress);
}

TEST(AsyncReadManagerShutdown, RequestsAfterTheStopFailAtOnceAndDoNotBlockTheirWaiter)
{
    AsyncReadManager manager;
    manager.Stop();
    // A second Stop must be harmless.
    manager.Stop();
    AsyncReadCommand command;
    char buffer[4];
    command.path = "/nonexistent";
    command.buffer = buffer;
    command.size = sizeof(buffer);
    manager.Request(command);
    EXPECT_EQ(command.status, AsyncReadCommand::kReadFailed);
    // Nothing would wake a waiter after the stop, so the wait has to return because the request
    // has already failed.
    manager.WaitForRequest(command);
    // Pins the number behind kReadFailed as well as its name.
    EXPECT_EQ(command.status, 2);
}

TEST(ApplicationPaths, PersistentDataPathIsCreatedWhenMissing)
{
    // The platform folder is read once a run: a fresh process makes this the first look.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the changed environment variable does not reach
    // the other tests. The inner block matters: exit does not destroy local objects, so the
    // temporary folder has to go out of scope first. Neither "deep" nor "data" exists beforehand,
    // so the parent folders must be created too, and a second call has to return the same path.
    // The result travels back as the exit code.
    EXPECT_EXIT(
        {
            bool created = false;
            {
                TemporaryFolder folder("apppaths");
                setenv("XDG_DATA_HOME", folder.PathOf("deep/data").c_str(), 1);
                const core::string path = GetPersistentDataPathApplicationSpecific();
                created = path == folder.PathOf("deep/data/zelko").c_str() && DirectoryExists(path) &&
                          GetPersistentDataPathApplicationSpecific() == path;
            }
            exit(created ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
}
