/*
 * Runs the local file system handler against real files in a temporary folder made for each test.
 * Files are set up with plain system calls, so a fault in the handler cannot hide in the setup,
 * and results are mostly read back through an accessor or stat. Entries look up their handler when
 * they are constructed, so a test that adds a handler must register it first. Tests that change
 * the environment or the handler list restore it before their checks, because a failed ASSERT
 * leaves the test at once.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace
{
// Files written and read in a fresh temporary folder.
class LocalFileSystemTest : public TemporaryFolderTest
{
protected:
    void WriteFile(const char* name, const std::string& text, mode_t mode = 0644)
    {
        int descriptor = open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_NE(-1, descriptor);
        ASSERT_EQ(ssize_t(text.size()), write(descriptor, text.data(), text.size()));
        close(descriptor);
        // The mode given to open is reduced by the process's umask; chmod is not, so the file ends
        // up with exactly the bits asked for. With a umask of 077, 0640 would otherwise become
        // 0600.
        chmod(PathOf(name).c_str(), mode);
    }
    std::string ReadFile(const char* name)
    {
        FileAccessor accessor;
        EXPECT_TRUE(accessor.OpenPath(PathOf(name).c_str(), kFileAccessRead));
        std::string text(size_t(accessor.Size()), '\0');
        uint64_t bytesRead = 0;
        // A read at the end of a file returns false, so for an empty file the read is skipped
        // rather than counted as a failure.
        if (!text.empty())
        {
            EXPECT_TRUE(accessor.Read(text.size(), text.data(), &bytesRead));
        }
        return text.substr(0, size_t(bytesRead));
    }

};

// Serves paths below a "trickle" folder like the local handler, but takes at most 7 bytes per
// write, as a pipe or a full device may.
class TrickleWriteHandler : public LocalFileSystemPosix
{
public:
    // The slashes on both sides leave the folder itself to the local handler; just paths inside it
    // are claimed.
    bool HandlesPath(const char* path) override { return strstr(path, "/trickle/") != nullptr; }
    // Reports the shortened count as a success, so a caller that ignores bytesWritten would lose
    // the rest.
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        return LocalFileSystemPosix::Write(entry, size < 7 ? size : 7, data, bytesWritten);
    }
};
}

TEST_F(LocalFileSystemTest, OpenModesReadWriteAppendAndErrors)
{
    FileSystemEntry missing(PathOf("missing").c_str());
    {
        FileAccessor reader;
        EXPECT_FALSE(reader.Open(missing, kFileAccessRead));
        EXPECT_EQ(kFileSystemNotFound, reader.GetEntry().m_LastError);
        // Nothing is kept for a file that did not open, so a caller that doesn't close loses nothing.
        EXPECT_EQ(nullptr, reader.GetEntry().m_FileData);
        // Reading through an accessor whose open failed must return false, not crash.
        uint64_t count = 0;
        uint8_t byte = 0;
        EXPECT_FALSE(reader.Read(1, &byte, &count));
    }
    {
        FileAccessor readWrite;
        // Read-write access creates the missing file, which therefore starts with size 0.
        ASSERT_TRUE(readWrite.OpenPath(PathOf("created").c_str(), kFileAccessReadWrite));
        EXPECT_EQ(0u, readWrite.Size());
        uint64_t count = 0;
        EXPECT_TRUE(readWrite.Write(5, "hello", &count));
        EXPECT_EQ(5u, count);
        char buffer[8] = {};
        // ReadAt moves the position: 3 bytes from offset 1 leave it at 4. The zeroed buffer
        // terminates the text.
        EXPECT_TRUE(readWrite.ReadAt(1, 3, buffer, &count));
        EXPECT_STREQ("ell", buffer);
        EXPECT_EQ(4u, readWrite.Position());
        // At the end, position 5, a read fails with a count of 0. Going back 10 from there would
        // land at -5, so that seek is refused.
        EXPECT_TRUE(readWrite.Seek(0, kFileOriginEnd));
        EXPECT_FALSE(readWrite.Read(1, buffer, &count));
        EXPECT_EQ(0u, count);
        EXPECT_FALSE(readWrite.Seek(-10, kFileOriginCurrent));
    }
    {
        FileAccessor appender;
        ASSERT_TRUE(appender.OpenPath(PathOf("created").c_str(), kFileAccessAppend));
        // Append starts at the end of the existing 5 bytes, so the next write adds to them.
        EXPECT_EQ(5u, appender.Position());
        uint64_t count = 0;
        EXPECT_TRUE(appender.Write(1, "!", &count));
    }
    EXPECT_EQ("hello!", ReadFile("created"));
    {
        FileAccessor writer;
        // Opening for plain writing empties the file even though nothing is written.
        ASSERT_TRUE(writer.OpenPath(PathOf("created").c_str(), kFileAccessWrite));
    }
    EXPECT_EQ(0u, FileSystemEntry(PathOf("created").c_str()).Size());
}

TEST_F(LocalFileSystemTest, PathTextQueries)
{
    LocalFileSystemHandler& local = *GetFileSystem()->GetLocalHandler();
    EXPECT_STREQ("report.txt", local.GetFileName("report.txt"));
    // A path that ends in a slash has an empty file name, and a backslash separates names just as
    // a slash does.
    EXPECT_STREQ("", local.GetFileName("a/b/"));
    EXPECT_STREQ("c", local.GetFileName("a\\b\\c"));

    core::string parent;
    // Trailing slashes are dropped before the last name is cut off. "/a" still has a parent, the
    // empty string, while text without any separator has none and returns false.
    EXPECT_TRUE(local.GetParent("/a/b///", parent));
    EXPECT_STREQ("/a", parent.c_str());
    EXPECT_TRUE(local.GetParent("/a", parent));
    EXPECT_STREQ("", parent.c_str());
    EXPECT_FALSE(local.GetParent("abc", parent));
}

TEST_F(LocalFileSystemTest, HomeFolderComesFromTheUserDatabaseWithoutHome)
{
    // Copied into a string because the pointer from getenv need not survive unsetenv. HOME is put
    // back before the checks so that later tests find it.
    std::string home = getenv("HOME");
    unsetenv("HOME");
    LocalFileSystemPosix local;
    core::string absolute = local.ToAbsolute("~");
    setenv("HOME", home.c_str(), 1);
    EXPECT_FALSE(absolute.empty());
    EXPECT_EQ('/', absolute[0]);
}

TEST_F(LocalFileSystemTest, CopyKeepsEveryByteAndThePermissionBits)
{
    // The pattern repeats every 23 bytes, which shares no factor with usual block sizes: 4096 % 23
    // = 2, so a block written at the wrong place would show up.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 23);
    WriteFile("big", big, 0640);
    WriteFile("empty", "", 0600);

    FileSystemEntry source(PathOf("big").c_str());
    FileSystemEntry destination(PathOf("copy").c_str());
    ASSERT_TRUE(source.m_Handler->Copy(source, destination));
    EXPECT_EQ(big, ReadFile("copy"));
    struct stat status;
    ASSERT_EQ(0, stat(PathOf("copy").c_str(), &status));
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(0640u, status.st_mode & 0777);

    // There are no bytes to copy, but the destination must still be created and given its
    // permission bits.
    FileSystemEntry empty(PathOf("empty").c_str());
    FileSystemEntry emptyCopy(PathOf("empty-copy").c_str());
    ASSERT_TRUE(empty.m_Handler->Copy(empty, emptyCopy));
    ASSERT_EQ(0, stat(PathOf("empty-copy").c_str(), &status));
    EXPECT_EQ(0, status.st_size);
    EXPECT_EQ(0600u, status.st_mode & 0777);
}

TEST_F(LocalFileSystemTest, CopyWritesAgainWhatAShortWriteLeft)
{
    ASSERT_EQ(0, mkdir(PathOf("trickle").c_str(), 0755));
    WriteFile("source", "twenty-three characters");
    TrickleWriteHandler trickle;
    // Has to come before the destination entry, whose constructor picks the handler. The source
    // lies outside the folder and stays with the local one.
    ASSERT_TRUE(GetFileSystem()->RegisterHandler(&trickle));
    FileSystemEntry source(PathOf("source").c_str());
    FileSystemEntry destination(PathOf("trickle/copy").c_str());
    // With at most 7 bytes taken each time, 23 characters need four writes: 7, 7, 7 and 2.
    bool copied = source.m_Handler->Copy(source, destination);
    // The handler is a local variable, so it is removed before the ASSERT below could return and
    // leave the file system with a dangling pointer.
    GetFileSystem()->UnregisterHandler(&trickle);
    ASSERT_TRUE(copied);
    EXPECT_EQ("twenty-three characters", ReadFile("trickle/copy"));
}

TEST_F(LocalFileSystemTest, CopyOntoItselfIsRefusedAndKeepsTheFile)
{
    WriteFile("self", "precious");
    // The link has a different path but leads to the same file, so comparing path text is not
    // enough. Opening the destination for writing would empty the source before it was read.
    ASSERT_EQ(0, symlink(PathOf("self").c_str(), PathOf("alias").c_str()));
    FileSystemEntry source(PathOf("self").c_str());
    FileSystemEntry same(PathOf("self").c_str());
    FileSystemEntry alias(PathOf("alias").c_str());
    EXPECT_FALSE(source.m_Handler->Copy(source, same));
    EXPECT_FALSE(source.m_Handler->Copy(source, alias));
    EXPECT_EQ("precious", ReadFile("self"));
}

TEST_F(LocalFileSystemTest, LocksAreExclusiveAndOutliveTheSharingAccessor)
{
    WriteFile("locked", "abc");
    FileSystemEntry holder(PathOf("locked").c_str());
    {
        FileAccessor shared;
        // The accessor shares the holder's open file. Closing it at the end of the scope must not
        // give up the lock, which stays with the holder.
        ASSERT_TRUE(holder.Lock(kFileLockExclusive, &shared));
        char buffer[4] = {};
        uint64_t count = 0;
        EXPECT_TRUE(shared.Read(3, buffer, &count));
        EXPECT_STREQ("abc", buffer);
    }
    EXPECT_TRUE(holder.IsLocked());
    // A directory is reported as locked although nobody locked it.
    FileSystemEntry directory(Root().c_str());
    EXPECT_TRUE(directory.IsLocked());

    FileSystemEntry other(PathOf("locked").c_str());
    // The refusal happens within one process, so the lock belongs to the open file and not to the
    // process. A refused entry keeps no file data behind.
    EXPECT_FALSE(other.Lock(kFileLockExclusive, nullptr));
    EXPECT_EQ(nullptr, other.m_FileData);

    EXPECT_TRUE(holder.Lock(kFileLockUnlock, nullptr));
    EXPECT_EQ(nullptr, holder.m_FileData);
    EXPECT_FALSE(other.IsLocked());
    // Unlocking an entry that holds no lock is a failure.
    EXPECT_FALSE(other.Lock(kFileLockUnlock, nullptr));
}

TEST_F(LocalFileSystemTest, EnumerateFiltersRecursesAndSumsSizes)
{
    ASSERT_EQ(0, mkdir(PathOf("sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir(PathOf(".git").c_str(), 0755));
    WriteFile("a.txt", "1234");
    WriteFile("a.TMP", "12");
    WriteFile("backup~", "1");
    WriteFile("sub/inner", "123456");
    ASSERT_EQ(0, symlink(PathOf("sub").c_str(), PathOf("link").c_str()));

    FileSystemEntry root(Root().c_str());
    FileEntryList all;
    uint64_t total = 0;
    ASSERT_TRUE(root.m_Handler->Enumerate(root, all, false, &total, 0));
    // Without recursion these are sub, .git, a.txt, a.TMP, backup~ and link; sub/inner is not
    // reached.
    EXPECT_EQ(6u, all.Size());

    FileEntryList filtered;
    ASSERT_TRUE(root.m_Handler->Enumerate(root, filtered, true, &total, kEnumerateSkipJunk | kEnumerateSkipTempFiles));
    std::vector<std::string> names;
    bool sawLink = false;
    for (size_t i = 0; i < filtered.Size(); ++i)
    {
        // Cuts the root and its slash from the front, leaving a name relative to the root.
        names.push_back(filtered[i].path + Root().size() + 1);
        if (names.back() == "link")
            sawLink = filtered[i].isSymLink && filtered[i].isDirectory;
    }
    // The system returns directory entries in no fixed order, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a.txt", "link", "link/inner", "sub", "sub/inner"}), names);
    EXPECT_TRUE(sawLink);

    FileEntryList nothing;
    // Starts from zero so that the sum below covers this run alone. No filter is set, and
    // sub/inner counts twice, once through the folder and once through the link: 4 + 2 + 1 + 6 + 6
    // = 19.
    total = 0;
    ASSERT_TRUE(root.m_Handler->Enumerate(root, nothing, true, &total, kEnumerateSizeOnly));
    EXPECT_EQ(0u, nothing.Size());
    EXPECT_EQ(4u + 2u + 1u + 6u + 6u, total);

    FileSystemEntry missing(PathOf("none").c_str());
    EXPECT_FALSE(missing.m_Handler->Enumerate(missing, nothing, false, &total, 0));
}

TEST_F(LocalFileSystemTest, RecursiveDeleteRemovesLinksNotTheirTargets)
{
    ASSERT_EQ(0, mkdir(PathOf("target").c_str(), 0755));
    WriteFile("target/keep", "k");
    ASSERT_EQ(0, mkdir(PathOf("doomed").c_str(), 0755));
    WriteFile("doomed/file", "f");
    ASSERT_EQ(0, symlink(PathOf("target").c_str(), PathOf("doomed/link").c_str()));
    ASSERT_EQ(0, symlink(PathOf("target").c_str(), PathOf("toplink").c_str()));

    FileSystemEntry topLink(PathOf("toplink").c_str());
    // The path names a link to a folder. Even a recursive delete must remove the link itself and
    // not walk into the target.
    EXPECT_TRUE(topLink.Delete(true));
    FileSystemEntry doomed(PathOf("doomed").c_str());
    // Without recursion a folder that still has contents is refused, and the next call shows that
    // it was left in place.
    EXPECT_FALSE(doomed.Delete(false));
    EXPECT_TRUE(doomed.Delete(true));

    EXPECT_FALSE(doomed.Exists());
    EXPECT_FALSE(topLink.Exists());
    EXPECT_EQ("k", ReadFile("target/keep"));
}

TEST_F(LocalFileSystemTest, CreateMoveAttributesAndTimes)
{
    FileSystemEntry file(PathOf("new").c_str());
    EXPECT_TRUE(file.CreateFile());
    EXPECT_FALSE(file.CreateFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_GT(file.m_Handler->GetLastModified(file).ticks, DateTime::kUnixEpochTicks);

    FileSystemEntry directory(PathOf("dir").c_str());
    EXPECT_TRUE(directory.CreateDirectory());
    // Creating a folder that is already there fails, and the entry's last error tells this case
    // from others.
    EXPECT_FALSE(directory.CreateDirectory());
    EXPECT_EQ(kFileSystemAlreadyExists, directory.m_LastError);
    EXPECT_TRUE(directory.IsExistingDirectory());

    EXPECT_TRUE(file.m_Handler->SetReadOnly(file, true));
    EXPECT_TRUE(file.m_Handler->IsReadOnly(file));
    EXPECT_TRUE(file.m_Handler->SetReadOnly(file, false));
    EXPECT_FALSE(file.m_Handler->IsReadOnly(file));
    EXPECT_TRUE(file.SetAttributes(1 | 8, 8));

    FileSystemEntry moved(PathOf("dir/moved").c_str());
    EXPECT_TRUE(file.m_Handler->Move(file, moved));
    EXPECT_TRUE(moved.Exists());
    EXPECT_FALSE(file.Exists());
    // The source is gone after the first move, so the error is about the missing source, although
    // the destination exists.
    EXPECT_FALSE(file.m_Handler->Move(file, moved));
    EXPECT_EQ(kFileSystemNotFound, file.m_LastError);

    core::string physical;
    // Both start at 1 so that the zeros checked below must have been written by the call. The
    // moved file is empty, hence size 0.
    uint64_t offset = 1, size = 1;
    EXPECT_TRUE(moved.GetFileLocation(physical, &offset, &size));
    EXPECT_EQ(PathOf("dir/moved"), physical.c_str());
    EXPECT_EQ(0u, offset);
    EXPECT_EQ(0u, size);

    uint64_t space = 0;
    EXPECT_TRUE(GetFileSystem()->GetLocalHandler()->GetAvailableDiskSpace(Root().c_str(), &space));
    EXPECT_GT(space, 0u);
}

TEST_F(LocalFileSystemTest, FoldersFollowTheExecutableAndTheConfigurationFolder)
{
    LocalFileSystemHandler& local = *GetFileSystem()->GetLocalHandler();
    core::string application = local.GetApplicationFolder();
    EXPECT_EQ('/', application[0]);
    // Relies on the test program being named PlayerTests and lying in the application folder.
    EXPECT_TRUE(FileSystemEntry((std::string(application.c_str()) + "/PlayerTests").c_str()).Exists());
    EXPECT_EQ(application, local.GetExecutableFolder());

    const char* previous = getenv("XDG_CONFIG_HOME");
    // setenv may invalidate the pointer from getenv, so the text is copied first; later the
    // pointer is just compared with null. That keeps a variable that was not set apart from one
    // that was set but empty.
    std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", PathOf("config").c_str(), 1);
    // Both folders are asked for while the variable points into the temporary folder, so the
    // user's real configuration stays untouched.
    core::string config = local.GetUserConfigFolder();
    core::string caches = local.GetCachesFolder();
    if (previous != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PathOf("config/zelko3d"), config.c_str());
    EXPECT_EQ(PathOf("config/zelko3d/Caches"), caches.c_str());
    // The test never makes this folder, so asking for its path must have created it along with its
    // parents.
    EXPECT_TRUE(FileSystemEntry(caches.c_str()).IsExistingDirectory());
}
