/*
 * Runs path queries, directory creation, deletion, listing and positioned reads against real files
 * on disk. The fixture switches into its folder before each test and back afterwards, so relative
 * names such as "file.txt" resolve there, while Write places files by absolute path. The last test
 * also registers a handler that refuses to open anything, which makes the number of open attempts
 * countable.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
// A temporary folder as the current directory, over a file system of the test's own when the
// runtime has none.
class FileUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_OwnsFileSystem = true;
        }
        // The call returns the directory it replaces. It is kept as a string of the fixture's own
        // for TearDown to go back to.
        m_PreviousDirectory = SetCurrentDirectory(m_Folder.Path().c_str()).c_str();
    }
    void TearDown() override
    {
        // m_Folder is destroyed with the fixture, after TearDown, so the process has already left
        // the folder by then.
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        if (m_OwnsFileSystem)
            DestroyFileSystem();
    }
    // Opens by absolute path, so it does not depend on the current directory. A failed ASSERT
    // returns from this helper only: the failure is recorded, but the calling test runs on.
    void Write(const char* name, const char* text)
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.OpenPath((Root() + "/" + name).c_str(), kFileAccessWrite));
        uint64_t count = 0;
        ASSERT_TRUE(accessor.Write(strlen(text), text, &count));
    }

    const std::string& Root() const { return m_Folder.Path(); }

    TemporaryFolder m_Folder{"files"};
    std::string m_PreviousDirectory;
    // True only when SetUp created the file system, so TearDown leaves one that was already there
    // alone.
    bool m_OwnsFileSystem = false;
};

// Refuses every open of paths starting "busy:" and counts the attempts.
class RefusingHandler : public LocalFileSystemPosix
{
public:
    bool HandlesPath(const char* path) override { return strncmp(path, "busy:", 5) == 0; }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    bool Open(FileSystemEntry& entry, FileAccessMode, int32_t) override
    {
        ++attempts;
        Attach(entry);
        return false;
    }
    int attempts = 0;
};
}

TEST_F(FileUtilitiesTest, QueriesResolveRelativePathsAgainstTheCurrentDirectory)
{
    Write("file.txt", "12345");
    EXPECT_STREQ((Root() + "/file.txt").c_str(), ResolveFilePath("file.txt").c_str());
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(IsAbsoluteFilePath("x"));
    EXPECT_TRUE(PathExists("file.txt"));
    EXPECT_FALSE(PathExists(""));
    EXPECT_TRUE(FileExists("file.txt"));
    EXPECT_FALSE(DirectoryExists("file.txt"));
    EXPECT_TRUE(DirectoryExists(Root().c_str()));
    EXPECT_FALSE(FileExists(Root().c_str()));
    EXPECT_EQ(5u, GetFileLength("file.txt"));
    // A missing file reports length 0, as an empty one does, so the length alone does not show
    // that a file exists.
    EXPECT_EQ(0u, GetFileLength("missing"));
    EXPECT_TRUE(SetFileFlags("file.txt", 8, 8));
    EXPECT_FALSE(IsFileLocked((Root() + "/file.txt").c_str()));

    // Zeroed and one byte longer than the read, so the result is terminated: three bytes from
    // offset 1 of "12345" give "234".
    char buffer[4] = {};
    EXPECT_TRUE(ReadFileRange((Root() + "/file.txt").c_str(), buffer, 1, 3));
    EXPECT_STREQ("234", buffer);
    // Only one byte remains from offset 4. A range that cannot be filled completely counts as a
    // failure.
    EXPECT_FALSE(ReadFileRange((Root() + "/file.txt").c_str(), buffer, 4, 3));
    EXPECT_FALSE(ReadFileRange((Root() + "/missing").c_str(), buffer, 0, 1));
}

TEST_F(FileUtilitiesTest, DirectoriesAreCreatedWithTheirParentsAndFailuresArePrinted)
{
    EXPECT_TRUE(CreateDirectoryRecursive("a/b/c"));
    EXPECT_TRUE(DirectoryExists("a/b/c"));
    // A directory that already exists counts as success.
    EXPECT_TRUE(CreateDirectory("a"));
    EXPECT_TRUE(CreateDirectoryIfMissing("a/b", false));
    EXPECT_TRUE(CreateDirectoryIfMissing("x/y", true));
    // Without the flag for parents, the missing p makes the call fail; x/y above passes because
    // the flag is set.
    EXPECT_FALSE(CreateDirectoryIfMissing("p/q", false));

    Write("plain", "p");
    // A file in the directory's place is a failure, and the file must survive it. The same holds
    // the other way round for CreateFileIfMissing on the directory a.
    EXPECT_FALSE(CreateDirectoryIfMissing("plain", true));
    EXPECT_TRUE(FileExists("plain"));
    EXPECT_TRUE(CreateFileIfMissing("plain"));
    EXPECT_FALSE(CreateFileIfMissing("a"));
    EXPECT_TRUE(CreateFileIfMissing("new"));
    EXPECT_TRUE(FileExists("new"));

    // Capture starts after the refusals above. The two failing calls below must produce one line
    // between them, naming plain/sub by its full path although a relative one was passed.
    LogCapture console;
    EXPECT_FALSE(CreateDirectory("plain/sub"));
    EXPECT_FALSE(CreateDirectoryRecursive("plain/sub/deeper"));
    ASSERT_EQ(1u, console.Lines().size());
    std::string expected = "CreateDirectory '" + Root() + "/plain/sub' failed:  (current dir: " + Root() + ")\n";
    EXPECT_EQ(expected, console.Lines()[0].text);
}

TEST_F(FileUtilitiesTest, DeletingADirectoryNeverFollowsALinkIntoItsTarget)
{
    ASSERT_TRUE(CreateDirectoryRecursive("keep/inside"));
    Write("keep/inside/data", "d");
    ASSERT_TRUE(CreateDirectoryRecursive("doomed/sub"));
    Write("doomed/sub/file", "f");
    // The link lies inside the tree to be deleted and points out of it. Following it would delete
    // keep/inside/data, which the last check looks for.
    ASSERT_EQ(0, symlink((Root() + "/keep").c_str(), (Root() + "/doomed/link").c_str()));

    EXPECT_FALSE(DeletePath("missing", true));
    // A directory with contents is refused unless the recursive flag is set, and it stays in place
    // for the next call to delete.
    EXPECT_FALSE(DeletePath("doomed", false));
    EXPECT_TRUE(DeletePath("doomed", true));
    EXPECT_FALSE(PathExists("doomed"));
    EXPECT_TRUE(FileExists("keep/inside/data"));
}

TEST_F(FileUtilitiesTest, ListDirectoryStripsTheBaseAndSortsNames)
{
    Write("b", "");
    Write("a", "");
    Write(".hidden", "");
    ASSERT_TRUE(CreateDirectory("dir"));

    // The set orders the names whatever order the listing finds them in, so a comes out before b
    // although b was written first.
    std::set<core::string> relative;
    EXPECT_TRUE(ListDirectory(Root().c_str(), kEnumerateSkipHiddenFiles, relative, kListRelativeToCurrentDirectory, ""));
    std::string joined;
    for (const core::string& name : relative)
        joined += std::string(name.c_str()) + ",";
    EXPECT_EQ("a,b,dir,", joined);

    std::set<core::string> based;
    // "dir/.." is the root itself. Seen from the base root/dir, its file a is reached as "../a".
    ListDirectory("dir/..", 0, based, kListRelativeToBasePath, (Root() + "/dir").c_str());
    EXPECT_EQ(1u, based.count("../a"));

    std::set<core::string> full;
    // With plain and hidden files both skipped, the directory is the one entry left.
    ListDirectory(Root().c_str(), kEnumerateSkipFiles | kEnumerateSkipHiddenFiles, full, kListFullPaths, "");
    ASSERT_EQ(1u, full.size());
    EXPECT_STREQ((Root() + "/dir").c_str(), full.begin()->c_str());

    std::set<core::string> none;
    // 7 is none of the list modes used above, and such a value adds nothing to the set.
    ListDirectory(Root().c_str(), 0, none, 7, "");
    EXPECT_TRUE(none.empty());
}

TEST_F(FileUtilitiesTest, FileReadsByPositionAndRetriesAFailedOpen)
{
    Write("data", "0123456789");
    {
        File file;
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.Open("data", kFileAccessRead));
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(10u, file.GetFileLength());
        char buffer[8] = {};
        // A read at an offset also moves the position to the end of what it read: 4 + 3 = 7.
        // ReadNext goes on from there and ends at 10.
        EXPECT_EQ(3u, file.Read(4, buffer, 3));
        EXPECT_STREQ("456", buffer);
        EXPECT_EQ(7u, file.GetPosition());
        EXPECT_EQ(3u, file.ReadNext(buffer, 3));
        EXPECT_STREQ("789", buffer);
        EXPECT_EQ(10u, file.GetPosition());
        // Status gives a reference, so the test can plant a value. Close resets it to 0 but leaves
        // the position at 10.
        file.Status() = 5;
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(0, file.Status());
        EXPECT_EQ(10u, file.GetPosition());
    }

    RefusingHandler busy;
    ASSERT_TRUE(GetFileSystem()->RegisterHandler(&busy));
    File file;
    EXPECT_FALSE(file.Open("busy:file", kFileAccessRead));
    EXPECT_EQ(1, busy.attempts);
    // The plain open tried once. With kRetryOpen the handler is asked five more times before the
    // open gives up, 1 + 5 = 6.
    EXPECT_FALSE(file.Open("busy:file", kFileAccessRead, File::kRetryOpen));
    EXPECT_EQ(6, busy.attempts);
    EXPECT_FALSE(file.IsOpen());
    // The handler is a local variable, so it has to be unregistered before it goes out of scope.
    GetFileSystem()->UnregisterHandler(&busy);
}
