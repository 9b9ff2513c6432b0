/*
 * Checks how a block of records is kept on disk: a folder named after the block's id and header
 * hash, with the header in "s", the group in "g", the events in "e" and an empty "d" as the delete
 * mark. Tests fill a block in memory or write its files by hand, then save, load or delete it and
 * compare the exact bytes. Every DataBlock needs its archive folder set before it touches the
 * disk; the fixture does this for its own block, and tests do it for the others.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Modules/CloudWebServices/DataBlock.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
// Create hands over a reference. The block keeps the record by itself, so the local reference is
// released once the record is appended.
void Append(DataBlock& block, const char* text, uint32_t flags = 0)
{
    DataRecord* record = DataRecord::Create(core::string(text), flags);
    block.AppendRecord(record);
    record->Release();
}

class DataBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.PathOf("archive"));
        m_Block.archiveFolder = m_Folder.PathOf("archive").c_str();
    }
    // Uses the block's current name, so it is meaningful only after Save has given the block one.
    // An empty file name yields the block's folder itself.
    std::string BlockFile(const std::string& name) const { return m_Folder.PathOf("archive/" + std::string(m_Block.name.c_str()) + "/" + name); }

    TemporaryFolder m_Folder{"datablock"};
    DataBlock m_Block;
    // The size of one read chunk when a block is loaded; the chunk test depends on its line of
    // over 3000 characters being longer than this.
    char m_Buffer[2048];
};
}

TEST(DataBlockNames, FolderNamesAreTheIdAndTheHeaderHash)
{
    EXPECT_EQ(std::string(MakeBlockFolderName(170000000000000ull, core::string()).c_str()), "170000000000000.2a9a86b7");
    struct Case
    {
        const char* name;
        uint64_t id;
        uint32_t createdAt;
        uint16_t sequence;
    };
    // The id is the creation second times 100000 plus the sequence: 170000000000042 gives
    // 1700000000 and 42. Leading blanks are skipped and the part after the dot is not checked. A
    // negative number or a plain word gives 0 for all three values.
    for (const Case& c : {Case{"170000000000000.2a9a86b7", 170000000000000ull, 1700000000u, 0},
                          Case{"170000000000042.00000000", 170000000000042ull, 1700000000u, 42},
                          Case{"  170000000100007.x", 170000000100007ull, 1700000001u, 7}, Case{"-5.abc", 0, 0, 0},
                          Case{"name", 0, 0, 0}})
    {
        SCOPED_TRACE(c.name);
        // Preset to a value that no case expects, so the zeros of the bad names prove that the
        // outputs are written even then.
        uint32_t createdAt = 99;
        uint16_t sequence = 99;
        EXPECT_EQ(ParseBlockFolderName(core::string(c.name), &createdAt, &sequence), c.id);
        EXPECT_EQ(createdAt, c.createdAt);
        EXPECT_EQ(sequence, c.sequence);
    }
}

TEST_F(DataBlockTest, SavingWritesTheThreeFilesAndLoadingReadsThemBack)
{
    m_Block.header = "{\"session\":1}";
    m_Block.group = "2";
    // Set by hand, because assigning the header text directly does not mark it as changed.
    m_Block.headerDirty = true;
    Append(m_Block, "{\"a\":1}");
    Append(m_Block, "{\"b\":2}", 3);
    Append(m_Block, "{\"c\":3}", 0x100);
    // Appending has given the block its id, from which the creation second follows.
    EXPECT_NE(m_Block.id, 0u);
    EXPECT_EQ(m_Block.createdAt, uint32_t(m_Block.id / 100000));
    ASSERT_TRUE(m_Block.Save());
    EXPECT_FALSE(m_Block.eventsDirty);
    EXPECT_EQ(std::string(m_Block.name.c_str()), std::string(MakeBlockFolderName(m_Block.id, m_Block.header).c_str()));
    EXPECT_EQ(ReadText(BlockFile("s")), "{\"session\":1}");
    EXPECT_EQ(ReadText(BlockFile("g")), "2");
    // Flags stand in decimal in front of the text, so 0x100 becomes (256); a record with flags 0
    // gets no prefix.
    EXPECT_EQ(ReadText(BlockFile("e")), "{\"a\":1}\n(3){\"b\":2}\n(256){\"c\":3}\n");
    // Nothing of the temporary names stays.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(BlockFile("")), std::filesystem::directory_iterator()), 3);

    DataBlock loaded;
    loaded.archiveFolder = m_Block.archiveFolder;
    ASSERT_TRUE(loaded.Load(m_Block.name, m_Buffer, sizeof(m_Buffer)));
    EXPECT_EQ(loaded.id, m_Block.id);
    EXPECT_EQ(loaded.header, m_Block.header);
    EXPECT_EQ(loaded.group, m_Block.group);
    ASSERT_EQ(loaded.records.size(), 3u);
    EXPECT_EQ(loaded.records[1]->flags, 3u);
    EXPECT_EQ(loaded.records[1]->text, core::string("{\"b\":2}"));
    EXPECT_EQ(loaded.records[2]->flags, 256u);
    EXPECT_EQ(loaded.records[0]->kind, 0u);

    // A rewrite replaces the events whole.
    m_Block.RemoveFirst(2);
    EXPECT_TRUE(m_Block.SaveEvents());
    // The write just before cleared the dirty state, so there is nothing left to write and the
    // call returns false.
    EXPECT_FALSE(m_Block.SaveEvents());
    EXPECT_EQ(ReadText(BlockFile("e")), "(256){\"c\":3}\n");
}

TEST_F(DataBlockTest, EventLinesAreReadInChunksAndAnUnterminatedLastLineIsDropped)
{
    // The blank line yields no record, but "(7)" yields one with flags 7 and empty text. "(z)"
    // holds no number, so it stays part of the text and the flags are 0.
    std::string events = "(3){\"x\":1}\n{\"y\":2}\n\n(7)\n(z){\"w\"}\n";
    // Longer than one chunk of the read buffer, so a line crosses a chunk's end.
    const std::string longText = "{\"long\":\"" + std::string(3000, 'q') + "\"}";
    // The last line has no line break, as after a write that was cut short. It is dropped, leaving
    // five records.
    events += longText + "\n{\"cut\":";
    m_Folder.Write("archive/170000000000005.00000000/e", events);
    ASSERT_TRUE(m_Block.Load(core::string("170000000000005.00000000"), m_Buffer, sizeof(m_Buffer)));
    EXPECT_EQ(m_Block.createdAt, 1700000000u);
    EXPECT_EQ(m_Block.sequence, 5u);
    struct Expected
    {
        uint32_t flags;
        std::string text;
    };
    const std::vector<Expected> expected = {{3, "{\"x\":1}"}, {0, "{\"y\":2}"}, {7, ""}, {0, "(z){\"w\"}"}, {0, longText}};
    ASSERT_EQ(m_Block.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_Block.records[i]->flags, expected[i].flags);
        EXPECT_EQ(std::string(m_Block.records[i]->text.c_str()), expected[i].text);
    }
    // A folder whose files are all missing or empty does not load.
    m_Folder.Write("archive/170000000000006.00000000/e", std::string());
    DataBlock empty;
    empty.archiveFolder = m_Block.archiveFolder;
    EXPECT_FALSE(empty.Load(core::string("170000000000006.00000000"), m_Buffer, sizeof(m_Buffer)));
}

TEST_F(DataBlockTest, TheDeleteMarkIsAnEmptyFile)
{
    Append(m_Block, "{}");
    m_Block.headerDirty = true;
    ASSERT_TRUE(m_Block.Save());
    EXPECT_FALSE(m_Block.IsMarkedDeleted(m_Block.name));
    // The mark leaves the folder and its files in place; removing them takes the separate
    // DeleteFolder call.
    m_Block.MarkDeleted(m_Block.name);
    EXPECT_TRUE(m_Block.IsMarkedDeleted(m_Block.name));
    EXPECT_EQ(ReadText(BlockFile("d")), "");
    EXPECT_TRUE(m_Block.DeleteFolder(m_Block.name));
    EXPECT_FALSE(std::filesystem::exists(BlockFile("")));
}

TEST_F(DataBlockTest, AFolderThatWillNotGoIsDiagnosedFileByFile)
{
    Append(m_Block, "{\"a\":1}");
    m_Block.header = "{}";
    m_Block.headerDirty = true;
    ASSERT_TRUE(m_Block.Save());
    const std::string folder = BlockFile("");
    // The folder is made immutable, so nothing in it can be removed; the test holds a lock on "e".
    const int lockDescriptor = open(BlockFile("e").c_str(), O_RDONLY);
    ASSERT_GE(lockDescriptor, 0);
    // A flock belongs to the open file description, so a second open of "e" conflicts with it even
    // within this process. That is how the block can see the file as locked.
    ASSERT_EQ(flock(lockDescriptor, LOCK_EX), 0);
    ImmutableFolder immutable(folder);
    if (!immutable.Set())
    {
        close(lockDescriptor);
        GTEST_SKIP() << "the file system does not make folders immutable here";
    }
    // An immutable folder forbids unlinking its files but not writing to them, which is why their
    // first bytes can still be changed.
    EXPECT_FALSE(m_Block.DeleteFolder(m_Block.name));
    // Cleared before the checks, so that the temporary folder can be removed whatever they find.
    immutable.Clear();
    const DataBlockDeleteDiagnostics& d = m_Block.deleteDiagnostics;
    EXPECT_EQ(d.folderLocked, 1);
    EXPECT_EQ(d.eventsLocked, 1);
    // A result of 0 means that the file stayed. Both files did, but only "e" was locked.
    EXPECT_EQ(d.eventsResult, 0);
    EXPECT_EQ(d.headerLocked, 0);
    EXPECT_EQ(d.headerResult, 0);
    // The first byte of each file that stayed is a line break now: its first line reads as nothing.
    EXPECT_EQ(ReadText(BlockFile("e")), "\n\"a\":1}\n");
    EXPECT_EQ(ReadText(BlockFile("s")), "\n}");
    // Closing the descriptor drops the lock, and with the folder changeable again the deletion
    // succeeds.
    close(lockDescriptor);
    EXPECT_TRUE(m_Block.DeleteFolder(m_Block.name));
}
