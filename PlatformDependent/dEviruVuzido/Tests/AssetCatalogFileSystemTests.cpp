/*
 * Checks the read-only "res:" file handler against a real temporary folder, and the pasteboard's
 * text round trip. Most catalog tests attach entries straight to the fixture's handler, so they
 * exercise it without the file system's registry; the mounted test registers the same handler and
 * reaches it through File and FileSystemEntry. Between them they cover path mapping, reading and
 * seeking, the refusal of changes, and access by path.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/AssetCatalogFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
// A catalog folder with a 120-byte asset "levels/intro" (bytes 0..119), an empty asset and a
// file beside the folder that no "res:" path may reach.
class AssetCatalogTest : public ::testing::Test
{
protected:
    AssetCatalogTest()
    {
        std::string bytes(120, '\0');
        // Each byte equals its own offset, so the first byte of a read tells where the read began.
        for (int i = 0; i < 120; ++i)
            bytes[i] = char(i);
        m_Folder.Write("Data/AssetCatalog/levels/intro", bytes);
        m_Folder.Write("Data/AssetCatalog/empty", "");
        m_Folder.Write("Data/secret", "outside");
        // Makes "folder" a directory inside the catalog, which "res:folder" must not open as an
        // asset.
        m_Folder.Write("Data/AssetCatalog/folder/inner", "x");
    }

    // Must stay declared before m_Handler, whose initializer calls PathOf on it. The files are
    // written later, in the constructor body, when the handler already exists.
    TemporaryFolder m_Folder{"catalog"};
    AssetCatalogFileSystemHandler m_Handler{"res:", m_Folder.PathOf("Data/AssetCatalog").c_str()};
};

// An entry bound to the handler under test, whatever the registry holds.
FileSystemEntry EntryOf(AssetCatalogFileSystemHandler& handler, const char* path)
{
    FileSystemEntry entry;
    strncpy(entry.m_Path, path, sizeof(entry.m_Path) - 1);
    handler.Attach(entry);
    return entry;
}
}

TEST_F(AssetCatalogTest, ThePrefixIsClaimedCaseSensitivelyAndNamesMapWithoutLeavingTheFolder)
{
    struct Claim
    {
        const char* path;
        bool claimed;
    };
    // The prefix counts only at the very start, with its colon and in lower case. "res:" alone is
    // claimed although it names no asset; the refusal comes later, on opening.
    const Claim claims[] = {{"res:x", true}, {"res:", true}, {"other:x", false}, {"RES:x", false}, {"res", false}, {"/res:x", false}};
    for (const Claim& c : claims)
    {
        EXPECT_EQ(m_Handler.HandlesPath(c.path), c.claimed) << c.path;
        EXPECT_EQ(m_Handler.IsAbsolute(c.path), c.claimed) << c.path;
    }
    EXPECT_STREQ(m_Handler.ToAbsolute("levels/intro").c_str(), "res:/levels/intro");

    struct Name
    {
        const char* path;
        const char* name;
    };
    // Slashes right after the prefix are dropped, but the double slash inside "a//b" stays. A
    // component that is exactly ".." empties the whole name, even in "a/..", which would not leave
    // the folder; in "..x/y.." the dots are part of longer names, so the path passes unchanged.
    const Name names[] = {{"res:levels/intro", "levels/intro"}, {"res://levels/intro", "levels/intro"}, {"res:intro", "intro"},
                          {"res:a//b", "a//b"},                 {"res:", ""},                          {"res:..", ""},
                          {"res:../secret", ""},                {"res:levels/../../secret", ""},       {"res:a/..", ""},
                          {"res:..x/y..", "..x/y.."}};
    for (const Name& n : names)
        EXPECT_STREQ(m_Handler.MapAssetCatalogPath(n.path).c_str(), n.name) << n.path;

    // Covers each way to name no asset: two paths that climb out, an empty name, a directory and a
    // file that isn't there. All must look alike to the caller: not opened, not existing, size 0.
    for (const char* refused : {"res:../secret", "res:levels/../../secret", "res:", "res:folder", "res:missing"})
    {
        FileSystemEntry entry = EntryOf(m_Handler, refused);
        EXPECT_FALSE(m_Handler.Open(entry, kFileAccessRead, 0)) << refused;
        EXPECT_FALSE(m_Handler.Exists(entry)) << refused;
        EXPECT_EQ(m_Handler.Size(entry), 0u) << refused;
    }
    // Its size is 0 like that of a refused path, so existence can't be judged from the size.
    FileSystemEntry empty = EntryOf(m_Handler, "res:empty");
    EXPECT_TRUE(m_Handler.Exists(empty)) << "an asset with no bytes still has data";
    FileSystemEntry slashes = EntryOf(m_Handler, "res://levels/intro");
    EXPECT_EQ(m_Handler.Size(slashes), 120u);
}

TEST_F(AssetCatalogTest, ReadsCopyWhatIsLeftAndSeeksStayInsideTheAsset)
{
    FileSystemEntry entry = EntryOf(m_Handler, "res:levels/intro");
    ASSERT_TRUE(m_Handler.Open(entry, kFileAccessRead, 0));
    struct Step
    {
        char kind;   // r: read at, n: read next, s: seek
        int64_t a;   // position or offset
        int64_t b;   // count or origin
        bool ok;
        uint64_t count;
        uint64_t position;
    };
    // The steps run in order on one open entry, so each starts from the position the previous one
    // left. Reading 100 bytes at 90 yields the 30 that are left and ends at 120; reading at 200
    // succeeds with 0 bytes and still moves there. Offsets from the end count backwards: 0 lands
    // on 120, 120 on 0, and 121 fails. A failed seek keeps the position, as -20 does at 15. Origin
    // 9 ignores its offset of 7 and lands on 0. INT64_MIN is included because its negation doesn't
    // fit in int64_t.
    const Step steps[] = {
        {'r', 90, 100, true, 30, 120}, {'n', 0, 100, true, 0, 120},   {'r', 200, 10, true, 0, 200},
        {'s', 0, kFileOriginEnd, true, 0, 120}, {'s', 121, kFileOriginEnd, false, 0, 120}, {'s', 10, kFileOriginBegin, true, 0, 10},
        {'n', 0, 5, true, 5, 15},      {'s', -20, kFileOriginCurrent, false, 0, 15}, {'s', -5, kFileOriginCurrent, true, 0, 10},
        {'s', 121, kFileOriginBegin, false, 0, 10}, {'s', -1, kFileOriginBegin, false, 0, 10}, {'s', 7, 9, true, 0, 0},
        {'s', 120, kFileOriginEnd, true, 0, 0}, {'s', INT64_MIN, kFileOriginEnd, false, 0, 0},
    };
    for (const Step& s : steps)
    {
        // The filler marks untouched bytes. 128 is more than any count in the table, so
        // buffer[count] below is always a valid element.
        std::vector<unsigned char> buffer(128, 0xEE);
        // Starts at a value no step expects, so a read that leaves the count unset fails the
        // comparison.
        uint64_t count = 99;
        bool ok = false;
        if (s.kind == 'r')
            ok = m_Handler.ReadAt(entry, uint64_t(s.a), uint64_t(s.b), buffer.data(), &count);
        else if (s.kind == 'n')
            ok = m_Handler.Read(entry, uint64_t(s.b), buffer.data(), &count);
        else
        {
            // Seek reports no count, so 0 is filled in to match the table.
            ok = m_Handler.Seek(entry, s.a, FileOrigin(s.b));
            count = 0;
        }
        EXPECT_EQ(ok, s.ok) << s.kind << s.a << "/" << s.b;
        EXPECT_EQ(count, s.count) << s.kind << s.a << "/" << s.b;
        EXPECT_EQ(m_Handler.Position(entry), s.position) << s.kind << s.a << "/" << s.b;
        if (s.kind == 'r' && count > 0)
        {
            // Holds because the asset's bytes equal their offsets: the read at 90 must begin with
            // the byte 90.
            EXPECT_EQ(buffer[0], s.a) << "the bytes come from the asset's position";
        }
        EXPECT_EQ(buffer[count], 0xEE) << "nothing past the count is written";
    }
    EXPECT_EQ(m_Handler.Size(entry), 120u);
    EXPECT_TRUE(m_Handler.Close(entry));
    EXPECT_EQ(entry.m_LastError, 0);
    // The first Close released the entry, so a second one must fail, and the calls after it must
    // fail or answer 0 instead of using the old position of 0 to 120.
    EXPECT_FALSE(m_Handler.Close(entry));
    uint64_t count = 7;
    // count doubles as the one-byte buffer, which is enough for a read that is expected to deliver
    // nothing.
    EXPECT_FALSE(m_Handler.ReadAt(entry, 0, 1, &count, &count)) << "a closed entry reads nothing";
    EXPECT_FALSE(m_Handler.Seek(entry, 0, kFileOriginBegin));
    EXPECT_EQ(m_Handler.Position(entry), 0u);
}

TEST_F(AssetCatalogTest, WritingAndOtherChangesAreNotSupported)
{
    // The asset exists and opens for reading, so the mode alone causes the refusal; read-write is
    // refused too, although it includes reading.
    for (FileAccessMode mode : {kFileAccessWrite, kFileAccessReadWrite, kFileAccessAppend})
    {
        FileSystemEntry entry = EntryOf(m_Handler, "res:levels/intro");
        EXPECT_FALSE(m_Handler.Open(entry, mode, 0)) << mode;
        EXPECT_EQ(entry.m_LastError, kFileSystemNotSupported) << mode;
    }
    FileSystemEntry entry = EntryOf(m_Handler, "res:levels/intro");
    // Opened for reading first, so the refusals below can't be put down to a closed entry.
    ASSERT_TRUE(m_Handler.Open(entry, kFileAccessRead, 0));
    FileSystemEntry other = EntryOf(m_Handler, "res:other");
    // Starts nonzero, so the check for 0 after the loop shows that a refused write stored its
    // count.
    uint64_t written = 5;
    using Operation = bool (*)(AssetCatalogFileSystemHandler&, FileSystemEntry&, FileSystemEntry&, uint64_t*);
    // Lambdas without captures convert to plain function pointers, which gives calls with
    // different parameters one signature and lets a single loop check them.
    const Operation operations[] = {
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t* n) { return h.WriteAt(e, 0, 1, "x", n); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t* n) { return h.Write(e, 1, "x", n); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.SetLength(e, 0); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.CreateFile(e); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.CreateDirectory(e); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.Delete(e, true); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.DeleteRecursive(e); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry& o, uint64_t*) { return h.Copy(e, o); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry& o, uint64_t*) { return h.Move(e, o); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.SetAttributes(e, 1, 1); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) { return h.Touch(e); },
        [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e, FileSystemEntry&, uint64_t*) {
            FileEntryList list;
            return h.Enumerate(e, list, true, nullptr, 0);
        },
    };
    for (size_t i = 0; i < sizeof(operations) / sizeof(operations[0]); ++i)
    {
        // Cleared before each call, so an error left by the previous operation can't satisfy the
        // check.
        entry.m_LastError = 0;
        EXPECT_FALSE(operations[i](m_Handler, entry, other, &written)) << i;
        EXPECT_EQ(entry.m_LastError, kFileSystemNotSupported) << i;
    }
    EXPECT_EQ(written, 0u);
    // Locking is the exception: it succeeds, though the asset can't be changed.
    EXPECT_TRUE(m_Handler.Lock(entry, kFileLockShared));
    EXPECT_STREQ(m_Handler.GetName(), "AssetCatalog");
    // The entry must still be open and closable after all the refused operations.
    EXPECT_TRUE(m_Handler.Close(entry));
}

TEST_F(AssetCatalogTest, MountedFileReadsOfResPathsReturnTheCatalogBytes)
{
    ASSERT_NE(GetFileSystem(), nullptr);
    // From here on "res:" paths find the handler through the registry, without Attach. The file
    // system is given the address of a fixture member, so the test unregisters it before the
    // fixture is destroyed.
    ASSERT_TRUE(GetFileSystem()->RegisterHandler(&m_Handler));
    File file;
    ASSERT_TRUE(file.Open(core::string("res:levels/intro"), kFileAccessRead));
    EXPECT_EQ(file.GetFileLength(), 120u);
    unsigned char bytes[8] = {};
    // Reads 8 bytes from position 100, so the asset's values 100 to 107 are expected.
    EXPECT_EQ(file.Read(100, bytes, 8), 8u);
    EXPECT_EQ(bytes[0], 100);
    EXPECT_EQ(bytes[7], 107);
    file.Close();
    File writer;
    EXPECT_FALSE(writer.Open(core::string("res:levels/intro"), kFileAccessWrite));
    // Built from the path alone, so it relies on the handler still being registered.
    FileSystemEntry entry("res:levels/intro");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), 120u);
    EXPECT_TRUE(GetFileSystem()->UnregisterHandler(&m_Handler));
}

TEST(Pasteboard, TextRoundTripsAndEmptyIsTheAnswerWithoutText)
{
    // The three bytes after the space form one UTF-8 character outside ASCII, so the test also
    // shows that multi-byte text comes back unchanged.
    SetPasteboardString(core::string("copied \xE2\x9C\x93"));
    EXPECT_STREQ(GetPasteboardString().c_str(), "copied \xE2\x9C\x93");
    // Set while the earlier text is still there, so an empty string has to replace it rather than
    // be ignored.
    SetPasteboardString(core::string());
    EXPECT_STREQ(GetPasteboardString().c_str(), "");
}
