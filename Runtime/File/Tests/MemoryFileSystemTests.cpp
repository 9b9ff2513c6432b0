/*
 * Exercises in-memory files at three levels: the raw data objects that hold the bytes, an accessor
 * reading and seeking in one memory file, and a whole file system with directories, copies, moves
 * and locks. The fixture gives its tests a separate file system, and its helpers turn a path into
 * an attached entry, then open, write, read or enumerate through it. Helpers report failure as
 * marker strings, so one comparison covers both the outcome and the content. The last test instead
 * asks the global registry for its memory handler.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/MemoryFile.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// A memory file system of its own, reached through entries attached to it directly.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    MemoryFileSystemTest() : m_FileSystem("mem:/") {}

    // The path has to fit m_Path together with its terminator, because strcpy checks no length.
    // Nothing needs to exist at the path: an entry is only a name bound to this file system.
    FileSystemEntry Entry(const char* path)
    {
        FileSystemEntry entry;
        strcpy(entry.m_Path, path);
        m_FileSystem.Attach(entry);
        return entry;
    }
    bool WriteText(const char* path, const std::string& text)
    {
        FileAccessor writer;
        uint64_t count = 0;
        // The accessor goes out of scope on return and gives up the file. Later opens of the same
        // path depend on that, since an open writer refuses other accessors.
        return writer.Open(Entry(path), kFileAccessWrite) && writer.Write(text.size(), text.data(), &count) && count == text.size();
    }
    std::string ReadText(const char* path)
    {
        FileAccessor reader;
        if (!reader.Open(Entry(path), kFileAccessRead))
            return "<no open>";
        std::string text(size_t(reader.Size()), '\0');
        uint64_t count = 0;
        // An empty file skips the read and gives "", which stays distinct from the two failure
        // markers.
        if (!text.empty() && !reader.Read(text.size(), text.data(), &count))
            return "<no read>";
        return text;
    }
    std::vector<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileSystemEntry entry = Entry(path);
        FileEntryList list;
        uint64_t total = 0;
        std::vector<std::string> paths;
        // The marker goes in first, so a failed enumeration can't be mistaken for an empty
        // directory.
        if (!m_FileSystem.Enumerate(entry, list, recursive, &total, flags))
            paths.push_back("<failed>");
        for (size_t i = 0; i < list.Size(); ++i)
            paths.push_back(list[i].path);
        return paths;
    }

    MemoryFileSystem m_FileSystem;
};
}

TEST(MemoryFileData, MultiBlockWritesLeaveUntouchedBlocksUnallocated)
{
    MultiBlocksMemoryFileData data(kMemFile, kMemFile);
    // Offset 20000 has to land in block 2 for the checks below, which holds for block sizes from
    // 6667 to 10000 bytes. The size becomes 20000 + 1 although only one block gets storage.
    ASSERT_EQ(1u, data.Write(20000, 1, "x"));
    EXPECT_EQ(20001u, data.Size());
    EXPECT_FALSE(data.IsBlockAllocated(0));
    EXPECT_FALSE(data.IsBlockAllocated(1));
    EXPECT_TRUE(data.IsBlockAllocated(2));
    // Filling with 'z' shows that Read really writes zeros for unallocated blocks instead of
    // skipping them.
    std::vector<char> bytes(20001, 'z');
    ASSERT_EQ(20001u, data.Read(0, bytes.size(), bytes.data()));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end() - 1, [](char c) { return c == 0; }));
    EXPECT_EQ('x', bytes.back());

    void* view = nullptr;
    // The view is one contiguous run across all blocks, so index 20000 works directly on it. It
    // goes back through Unlock.
    data.Lock(&view);
    EXPECT_EQ('x', static_cast<char*>(view)[20000]);
    data.Unlock(view);

    // Shrinking frees the blocks past the new end. A read starting exactly at the size then
    // returns 0 bytes.
    data.SetSize(10);
    EXPECT_EQ(10u, data.Size());
    EXPECT_FALSE(data.IsBlockAllocated(2));
    EXPECT_EQ(0u, data.Read(10, 1, bytes.data()));
}

TEST(MemoryFileData, BorrowedMemoryCutsWritesAtItsEnd)
{
    char outside[8] = {};
    SingleBlockMemoryFileData data(kMemFile, outside, sizeof(outside), false);
    // Offset 5 in an 8-byte buffer leaves room for 3 of the 10 bytes, and they appear in the
    // caller's array. At offset 8 nothing fits, and the size stays 8.
    EXPECT_EQ(3u, data.Write(5, 10, "0123456789"));
    EXPECT_EQ(0, memcmp(outside + 5, "012", 3));
    EXPECT_EQ(0u, data.Write(8, 1, "x"));
    EXPECT_EQ(8u, data.Size());

    // A clone isn't bound to the borrowed array, so it can grow: 5 bytes at offset 6 make 11. The
    // caller has to release it.
    MemoryFileData* copy = data.Clone();
    EXPECT_EQ(5u, copy->Write(6, 5, "abcde"));
    EXPECT_EQ(11u, copy->Size());
    copy->Release();
}

TEST(MemoryFile, ReadAtTheEndSucceedsEmptyAndBeyondFails)
{
    FileSystemEntry entry = CreateMemoryFileEntry(kMemFile, kFileAccessReadWrite, nullptr, 16, false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileAccessReadWrite));
    uint64_t count = 0;
    ASSERT_TRUE(accessor.Write(4, "abcd", &count));
    char buffer[4];
    // The file holds 4 bytes, so position 4 is a valid empty read while 5 is an error.
    EXPECT_TRUE(accessor.ReadAt(4, 1, buffer, &count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(accessor.ReadAt(5, 1, buffer, &count));
    // Offsets from the end count backwards: 4 - 1 gives position 3.
    EXPECT_TRUE(accessor.Seek(1, kFileOriginEnd));
    EXPECT_EQ(3u, accessor.Position());
    EXPECT_FALSE(accessor.Seek(5, kFileOriginBegin));
}

TEST_F(MemoryFileSystemTest, NamesIgnoreCaseAndListAsTheyWereCreated)
{
    EXPECT_TRUE(m_FileSystem.HandlesPath("x/mem:/y"));
    EXPECT_TRUE(m_FileSystem.IsAbsolute("mem:/y"));
    EXPECT_STREQ("mem:/y", m_FileSystem.ToAbsolute("y").c_str());

    FileSystemEntry directory = Entry("mem:/Dir");
    EXPECT_TRUE(directory.CreateDirectory());
    EXPECT_FALSE(directory.CreateDirectory());
    EXPECT_EQ(kFileSystemAlreadyExists, directory.m_LastError);
    ASSERT_TRUE(WriteText("mem:/Dir/File.txt", "text"));

    FileSystemEntry other = Entry("mem:/dir/file.TXT");
    EXPECT_TRUE(other.Exists());
    EXPECT_FALSE(other.IsDirectory());
    EXPECT_TRUE(Entry("mem:/DIR/").IsDirectory());
    EXPECT_EQ(4u, other.Size());
    // The lookup ignores case, but the result carries the spelling used at creation. Whether the
    // root appears in it follows the path that was asked for, as the next line shows.
    EXPECT_EQ((std::vector<std::string>{"mem:/Dir/File.txt"}), List("mem:/dir", false));
    EXPECT_EQ((std::vector<std::string>{"Dir/File.txt"}), List("dir", false));
    EXPECT_EQ((std::vector<std::string>{"mem:/Dir"}), List("mem:/", false));
    EXPECT_EQ((std::vector<std::string>{"mem:/Dir", "mem:/Dir/File.txt"}), List("mem:/", true));
    EXPECT_EQ((std::vector<std::string>{"mem:/Dir"}), List("mem:/", true, kEnumerateSkipFiles));
    EXPECT_EQ((std::vector<std::string>{"<failed>"}), List("mem:/none", false));

    core::string parent;
    EXPECT_TRUE(m_FileSystem.GetParent("mem:/Dir/File.txt", parent));
    EXPECT_STREQ("mem:/Dir", parent.c_str());
    EXPECT_TRUE(other.SetAttributes(0, 4));
    EXPECT_TRUE(m_FileSystem.HasAttribute4(other));
}

TEST_F(MemoryFileSystemTest, DeleteNeedsRecursionOnlyForRealChildren)
{
    ASSERT_TRUE(Entry("mem:/dir").CreateDirectory());
    // "dir2" begins with the same characters as "dir" without being inside it, so a plain prefix
    // match would wrongly count or delete it.
    ASSERT_TRUE(Entry("mem:/dir2").CreateDirectory());
    ASSERT_TRUE(WriteText("mem:/dir/a", "a"));
    EXPECT_FALSE(Entry("mem:/dir").Delete(false));
    EXPECT_TRUE(Entry("mem:/dir/a").Exists());
    EXPECT_TRUE(Entry("mem:/dir").Delete(true));
    EXPECT_FALSE(Entry("mem:/dir/a").Exists());
    EXPECT_TRUE(Entry("mem:/dir2").Exists());

    ASSERT_TRUE(Entry("mem:/dir").CreateDirectory());
    // An empty directory needs no recursion, even with "dir2" still present.
    EXPECT_TRUE(Entry("mem:/dir").Delete(false));
    // The root can't be deleted, and a missing path is a failure even with recursion.
    EXPECT_FALSE(Entry("mem:/").Delete(true));
    EXPECT_FALSE(Entry("mem:/none").Delete(true));
}

TEST_F(MemoryFileSystemTest, ConflictingOpensAreRefused)
{
    FileAccessor writer;
    // Opening for writing creates the missing file, whereas opening a missing file for reading
    // fails below.
    ASSERT_TRUE(writer.Open(Entry("mem:/f"), kFileAccessWrite));
    EXPECT_TRUE(Entry("mem:/f").IsLocked());
    FileAccessor second;
    EXPECT_FALSE(second.Open(Entry("mem:/f"), kFileAccessWrite));
    FileAccessor reader;
    EXPECT_FALSE(reader.Open(Entry("mem:/f"), kFileAccessRead));
    EXPECT_FALSE(reader.Open(Entry("mem:/none"), kFileAccessRead));
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(Entry("mem:/f").IsLocked());
    EXPECT_TRUE(reader.Open(Entry("mem:/f"), kFileAccessRead));
    FileAccessor directory;
    ASSERT_TRUE(Entry("mem:/d").CreateDirectory());
    EXPECT_FALSE(directory.Open(Entry("mem:/d"), kFileAccessWrite));
}

TEST_F(MemoryFileSystemTest, CopiesAreIndependentWhicheverSideIsWritten)
{
    ASSERT_TRUE(WriteText("mem:/source", "original"));
    FileSystemEntry source = Entry("mem:/source");
    FileSystemEntry destination = Entry("mem:/copy");
    ASSERT_TRUE(m_FileSystem.Copy(source, destination));
    EXPECT_EQ("original", ReadText("mem:/copy"));

    ASSERT_TRUE(WriteText("mem:/copy", "changed copy"));
    EXPECT_EQ("original", ReadText("mem:/source"));

    // Copying onto an existing file replaces its content, which sets up the opposite case: now the
    // source is written after the copy.
    ASSERT_TRUE(m_FileSystem.Copy(source, destination));
    ASSERT_TRUE(WriteText("mem:/source", "changed source"));
    EXPECT_EQ("original", ReadText("mem:/copy"));
    // The source closed cleanly: it can be written again.
    EXPECT_TRUE(WriteText("mem:/source", "again"));
    // Opening for write discards the old content: "again" is shorter than "changed source", and no
    // tail of it remains.
    EXPECT_EQ("again", ReadText("mem:/source"));
}

TEST_F(MemoryFileSystemTest, MoveCarriesDirectoriesAndRefusesConflicts)
{
    ASSERT_TRUE(Entry("mem:/from").CreateDirectory());
    ASSERT_TRUE(WriteText("mem:/from/a", "A"));
    ASSERT_TRUE(WriteText("mem:/from/b", "B"));
    ASSERT_TRUE(Entry("mem:/busy").CreateDirectory());

    FileSystemEntry from = Entry("mem:/from");
    FileSystemEntry busy = Entry("mem:/busy");
    // An existing destination is refused even when it is an empty directory.
    EXPECT_FALSE(m_FileSystem.Move(from, busy));
    FileSystemEntry to = Entry("mem:/To");
    ASSERT_TRUE(m_FileSystem.Move(from, to));
    EXPECT_FALSE(from.Exists());
    EXPECT_TRUE(to.IsDirectory());
    EXPECT_EQ("A", ReadText("mem:/to/a"));
    EXPECT_EQ("B", ReadText("mem:/to/b"));
    // The children take on the destination's spelling, "To", although they are listed through
    // "to".
    EXPECT_EQ((std::vector<std::string>{"mem:/To/a", "mem:/To/b"}), List("mem:/to", false));

    FileAccessor writer;
    // An open writer on a child is enough to block moving the directory above it.
    ASSERT_TRUE(writer.Open(Entry("mem:/to/a"), kFileAccessAppend));
    FileSystemEntry elsewhere = Entry("mem:/elsewhere");
    EXPECT_FALSE(m_FileSystem.Move(to, elsewhere));
    EXPECT_FALSE(m_FileSystem.Move(to, to));
}

TEST(MemoryFileSystem, TheRegistryKeepsOneThatServesNoPath)
{
    MemoryFileSystem* memory = GetFileSystem()->GetMemoryHandler();
    ASSERT_NE(nullptr, memory);
    EXPECT_STREQ("mem:", memory->GetRoot().c_str());
    // The handler is reachable only by asking for it: looking up a "mem:/" path finds something
    // else or nothing.
    EXPECT_NE(static_cast<FileSystemHandler*>(memory), GetFileSystem()->FindHandler("mem:/x"));
}
