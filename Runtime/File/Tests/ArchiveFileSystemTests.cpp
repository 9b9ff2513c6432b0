/*
 * Mounts player data archives in a file system registry of the test's own and checks what ordinary
 * paths then yield: member bytes, loose files on disk, listings, places inside the archive file,
 * and failures. WriteArchive packs one fixed set of members into the temporary folder, and
 * MountPlayerDataArchive lays it over that folder's root. EntryOf asks the registry which handler
 * serves a path and ReadAll opens the result, so the choice between archive and disk is the
 * registry's. The archive has to be on disk before the mount, and closing the last open member
 * drops the decoded blocks.
 */
#include <cstring>
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/Tests/ArchiveTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// A registry of its own, so that mounting here leaves the process-wide one untouched.
class MountedArchiveTest : public ArchiveTest
{
protected:
    // The handler is looked up at the time of the call, so an entry made before a mount may be
    // tied to another handler than one made after it. At most kFileSystemMaxPath - 1 characters
    // are copied; a longer path is cut.
    FileSystemEntry EntryOf(const std::string& path)
    {
        FileSystemEntry entry;
        strncpy(entry.m_Path, path.c_str(), kFileSystemMaxPath - 1);
        m_Registry.FindHandler(entry.m_Path)->Attach(entry);
        return entry;
    }
    // Failures come back as marker strings, so a failed comparison shows whether the open or the
    // read went wrong. An empty member yields an empty string without a read.
    std::string ReadAll(const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(EntryOf(path), kFileAccessRead))
            return "<no file>";
        std::string text(size_t(file.Size()), '\0');
        uint64_t bytesRead = 0;
        if (!text.empty() && (!file.Read(text.size(), text.data(), &bytesRead) || bytesRead != text.size()))
            return "<short read>";
        return text;
    }
    void WriteArchive(const char* name, uint32_t compression)
    {
        ArchiveStorageWriter writer(kMemFile);
        // The bytes stay in the fixture so that tests can compare against them after the writer is
        // gone. With the small members the data comes to 200015 bytes, which blocks of 65536 split
        // into four.
        m_Manager = SampleBytes(200000, 9);
        writer.AddFile("globalgamemanagers", m_Manager.data(), m_Manager.size());
        writer.AddFile("both.txt", "from archive", 12);
        writer.AddFile("empty", nullptr, 0);
        writer.AddDirectory("dir");
        writer.AddFile("dir/a", "a", 1);
        writer.AddDirectory("dir/sub");
        writer.AddFile("dir/sub/b", "b", 1);
        // This name begins with "dir" but lies outside that folder, so a listing that matched the
        // bare prefix would show it.
        writer.AddFile("dir2", "2", 1);
        ArchiveWriteSettings settings;
        settings.blockCompression = compression;
        settings.blockSize = 65536;
        WriteBytes(name, ArchiveBytes(writer, settings));
    }

    FileSystem m_Registry;
    std::vector<uint8_t> m_Manager;
};
}

TEST_F(MountedArchiveTest, MissingArchiveKeepsTheLocalRootAndPrintsNothing)
{
    LogCapture console;
    EXPECT_FALSE(m_Registry.MountPlayerDataArchive(core::string(Root().c_str()), core::string(PathOf("data.zelko3d").c_str())));
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_EQ(static_cast<FileSystemHandler*>(m_Registry.GetLocalHandler()), m_Registry.GetRootHandler());

    // A file that exists but holds no archive is refused with a log line, unlike the silent
    // refusal when there is no file.
    WriteBytes("data.zelko3d", std::vector<uint8_t>(100, 7));
    EXPECT_FALSE(m_Registry.MountPlayerDataArchive(core::string(Root().c_str()), core::string(PathOf("data.zelko3d").c_str())));
    ASSERT_FALSE(console.Lines().empty());
    EXPECT_NE(std::string::npos, console.Lines().back().text.find("Failed to install Player data archive: "));
}

TEST_F(MountedArchiveTest, MembersOpenThroughOrdinaryPathsAndLooseFilesStillDo)
{
    WriteArchive("data.zelko3d", kArchiveCompressionLz4HC);
    WriteBytes("both.txt", std::vector<uint8_t>{'d', 'i', 's', 'k'});
    WriteBytes("loose.txt", std::vector<uint8_t>{'l', 'o', 'o', 's', 'e'});
    LogCapture console;
    ASSERT_TRUE(m_Registry.MountPlayerDataArchive(core::string(Root().c_str()), core::string(PathOf("data.zelko3d").c_str())));
    EXPECT_NE(std::string::npos, console.Lines()[0].text.find("Loading player data from "));
    EXPECT_EQ(std::string(m_Manager.begin(), m_Manager.end()), ReadAll(PathOf("globalgamemanagers")));
    // The name exists both on disk and in the archive, and the archive's member wins.
    EXPECT_EQ("from archive", ReadAll(PathOf("both.txt")));
    EXPECT_EQ("loose", ReadAll(PathOf("loose.txt")));
    FileSystemEntry member = EntryOf(PathOf("globalgamemanagers"));
    EXPECT_TRUE(member.Exists());
    EXPECT_EQ(m_Manager.size(), member.Size());
    // No member has this name, yet the folder can be created under the mounted root, and a newly
    // attached entry sees it.
    FileSystemEntry folder = EntryOf(PathOf("newfolder"));
    EXPECT_TRUE(folder.CreateDirectory());
    EXPECT_TRUE(EntryOf(PathOf("newfolder")).IsDirectory());

    // The same archive mounted twice is refused and the first mount keeps serving.
    ArchiveFileSystem& archives = *m_Registry.GetArchiveHandler();
    EXPECT_FALSE(archives.Mount(PathOf("data.zelko3d").c_str(), nullptr));
    EXPECT_EQ("a", ReadAll(PathOf("dir/a")));

    // Positions: a read moves, Seek is bounded by the member's size, an empty member reads nothing.
    FileAccessor file;
    ASSERT_TRUE(file.Open(EntryOf(PathOf("globalgamemanagers")), kFileAccessRead));
    std::vector<uint8_t> buffer(100);
    uint64_t bytesRead = 0;
    ASSERT_TRUE(file.Read(100, buffer.data(), &bytesRead));
    // The read left the position at 100, so going back 10 gives 90. Seek targets run from 0 to
    // 199999: position 200000, the end itself, is refused from either origin.
    EXPECT_TRUE(file.Seek(-10, kFileOriginCurrent));
    EXPECT_EQ(90u, file.Position());
    EXPECT_FALSE(file.Seek(0, kFileOriginEnd));
    EXPECT_FALSE(file.Seek(int64_t(m_Manager.size()), kFileOriginBegin));
    EXPECT_FALSE(file.ReadAt(m_Manager.size() + 1, 1, buffer.data(), &bytesRead));
    ArchiveStorageReader* reader = archives.GetReader(PathOf("data.zelko3d").c_str());
    ASSERT_NE(nullptr, reader);
    // 100 bytes are only part of a 65536-byte block, so the decoded block stays cached while the
    // member is open.
    EXPECT_GT(reader->GetCacheEntryCount(), 0u);
    FileAccessor empty;
    ASSERT_TRUE(empty.Open(EntryOf(PathOf("empty")), kFileAccessRead));
    EXPECT_EQ(0u, empty.Size());
    // Reading an empty member succeeds with 0 bytes, while seeking to 0 is refused because no
    // position lies below a size of 0.
    EXPECT_TRUE(empty.ReadAt(0, 10, buffer.data(), &bytesRead));
    EXPECT_EQ(0u, bytesRead);
    EXPECT_FALSE(empty.Seek(0, kFileOriginBegin));
    empty.Close();
    file.Close();
    // The last member closed: the archive file closes and the decoded blocks go with it.
    EXPECT_EQ(0u, reader->GetCacheEntryCount());
    FileSystemEntry writing = EntryOf(PathOf("dir/a"));
    EXPECT_FALSE(archives.Open(writing, kFileAccessWrite, 0));
}

TEST_F(MountedArchiveTest, EnumerateAndFileLocation)
{
    WriteArchive("data.zelko3d", kArchiveCompressionLz4);
    ASSERT_TRUE(m_Registry.MountPlayerDataArchive(core::string(Root().c_str()), core::string(PathOf("data.zelko3d").c_str())));
    ArchiveFileSystem& archives = *m_Registry.GetArchiveHandler();
    // The entry is attached to the archive handler directly, so a relative path such as "dir"
    // reaches it whatever the registry would choose. A failed Enumerate and an empty listing both
    // give an empty vector.
    auto list = [&](const std::string& path, bool recursive) {
        FileSystemEntry entry;
        strncpy(entry.m_Path, path.c_str(), kFileSystemMaxPath - 1);
        archives.Attach(entry);
        FileEntryList out;
        uint64_t total = 0;
        std::vector<std::string> names;
        if (archives.Enumerate(entry, out, recursive, &total, 0))
            for (size_t i = 0; i < out.Size(); ++i)
                names.push_back(out[i].path);
        return names;
    };
    // Names come back in the form of the path asked for, relative or full. Without recursion
    // "dir/sub" is listed but not entered.
    EXPECT_EQ((std::vector<std::string>{"dir/a", "dir/sub"}), list("dir", false));
    EXPECT_EQ((std::vector<std::string>{PathOf("dir/a"), PathOf("dir/sub"), PathOf("dir/sub/b")}), list(PathOf("dir"), true));
    EXPECT_TRUE(list("nothing", true).empty());

    // Members in plain blocks have a place inside the archive file; compressed ones have none.
    ArchiveStorageWriter writer(kMemFile);
    // The padding puts the member at data offset 10, inside the second 8-byte block, and its 12
    // bytes run into the third. Plain blocks lie one after the other in the file, so one offset
    // and size still cover it.
    writer.AddFile("plain/padding", "0123456789", 10);
    writer.AddFile("plain/member", "member bytes", 12);
    ArchiveWriteSettings settings;
    settings.blockCompression = kArchiveCompressionNone;
    settings.blockSize = 8;
    std::vector<uint8_t> bytes = ArchiveBytes(writer, settings);
    WriteBytes("plain.zelko3d", bytes);
    ASSERT_TRUE(archives.Mount(PathOf("plain.zelko3d").c_str(), nullptr));
    core::string location;
    uint64_t offset = 0;
    uint64_t size = 0;
    FileSystemEntry compressed = EntryOf(PathOf("globalgamemanagers"));
    EXPECT_FALSE(archives.GetFileLocation(compressed, location, &offset, &size));
    FileSystemEntry plain = EntryOf(PathOf("plain/member"));
    ASSERT_TRUE(archives.GetFileLocation(plain, location, &offset, &size));
    EXPECT_EQ(core::string(PathOf("plain.zelko3d").c_str()), location);
    ASSERT_EQ(12u, size);
    // The offset counts from the start of the archive file, not from the start of its data.
    EXPECT_EQ(0, memcmp(bytes.data() + offset, "member bytes", 12));
}

TEST_F(MountedArchiveTest, ArchiveFileLostAfterMountFailsOpensAndReads)
{
    WriteArchive("data.zelko3d", kArchiveCompressionLzma);
    ASSERT_TRUE(m_Registry.MountPlayerDataArchive(core::string(Root().c_str()), core::string(PathOf("data.zelko3d").c_str())));
    std::vector<uint8_t> archive;
    {
        FILE* file = fopen(PathOf("data.zelko3d").c_str(), "rb");
        ASSERT_NE(nullptr, file);
        archive.resize(1 << 20);
        archive.resize(fread(archive.data(), 1, archive.size(), file));
        fclose(file);
    }
    // An unlinked file stays readable through a handle opened earlier, so the failing open below
    // shows that the mount does not keep the archive file open.
    ASSERT_EQ(0, unlink(PathOf("data.zelko3d").c_str()));
    LogCapture console;
    FileAccessor file;
    EXPECT_FALSE(file.Open(EntryOf(PathOf("globalgamemanagers")), kFileAccessRead));
    ASSERT_FALSE(console.Lines().empty());
    EXPECT_NE(std::string::npos, console.Lines()[0].text.find("Unable to open archive file: "));

    // The failed open held nothing: once the file is back, a member opens; cut short, reads fail.
    archive.resize(archive.size() / 2);
    WriteBytes("data.zelko3d", archive);
    FileAccessor again;
    ASSERT_TRUE(again.Open(EntryOf(PathOf("globalgamemanagers")), kFileAccessRead));
    std::vector<uint8_t> out(m_Manager.size(), 0xCD);
    uint64_t bytesRead = 0;
    // The cut shows only here, since opening the member succeeded. The whole member needs blocks
    // beyond the cut, and a failed read reports 0 bytes, not a partial count.
    EXPECT_FALSE(again.Read(out.size(), out.data(), &bytesRead));
    EXPECT_EQ(0u, bytesRead);
}
