/*
 * Builds serialized files with SerializedFileWriter, damages or varies them, and checks what
 * SerializedFile makes of them. Most tests follow one path: a TestFile or a bare writer is built
 * into an image, OpenImage stores it in a temporary folder and opens it, and objects are read back
 * into fresh instances. Open answers 0 for success, 1 for a version that is too new, 2 for a file
 * that is too large and -1 for other refusals seen here. LogCapture checks the message that goes
 * with a refusal. A SerializedFile is released even when it failed to open, and the objects that
 * tests create are deleted by hand.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/Tests/SerializedFileTestSupport.h"
#include "Runtime/Utilities/EngineVersion.h"

namespace
{
void PutBigEndian(dynamic_array<uint8_t>& image, size_t at, uint32_t value)
{
    // The highest byte goes first whatever the host's order is: 18 is stored as 0, 0, 0, 18. The
    // header words patched by these tests have this order even in files whose data is
    // little-endian.
    image[at] = uint8_t(value >> 24);
    image[at + 1] = uint8_t(value >> 16);
    image[at + 2] = uint8_t(value >> 8);
    image[at + 3] = uint8_t(value);
}

// A file of three test objects (local IDs 1, 2 and 5) with one external and one script type.
struct TestFile
{
    FileTestObject* objects[3];
    StoredObject stored[3];
    SerializedFileWriter writer;

    TestFile(int32_t version, bool bigEndian)
    {
        writer.version = version;
        writer.bigEndian = bigEndian;
        for (int i = 0; i < 3; ++i)
        {
            objects[i] = CreateObject<FileTestObject>();
            objects[i]->m_Value = 100 + i;
            objects[i]->m_Scale = 0.5f * float(i);
            objects[i]->m_Flag = uint8_t(i);
            // Tree and bytes are taken after the fields are set, since the bytes are a snapshot of
            // the object.
            stored[i] = StoreFileTestObject(*objects[i]);
        }
        SerializedFileWriter::Type type;
        type.classID = FileTestObject::kClassID;
        type.typeHash[2] = 7;
        // The type carries the tree by address, so stored has to live as long as the writer is
        // used. One entry serves the three objects because their layout is the same.
        type.tree = &stored[0].tree;
        writer.AddType(type);
        // The gap between 2 and 5 gives the tests an absent ID inside the range.
        const int64_t localIDs[3] = {1, 2, 5};
        for (int i = 0; i < 3; ++i)
        {
            // The stored bytes are little-endian, so a big-endian file needs the bytes of each
            // leaf field reversed first.
            std::vector<uint8_t> data = bigEndian ? SwapByTree(stored[i].tree, stored[i].data) : stored[i].data;
            writer.AddObject(localIDs[i], 0, data.data(), data.size());
        }
        SerializedFileWriter::External external;
        external.path = "sharedassets0.assets";
        external.guid[1] = 0x01020304;
        external.type = 3;
        writer.AddExternal(external);
        writer.AddScriptType(1, 77);
        writer.userInformation = "built by tests";
    }
    ~TestFile()
    {
        // The struct owns its three objects and deletes them here, so a TestFile has to stay a
        // single instance and not be copied.
        for (FileTestObject* o : objects)
            DeleteObject(o);
    }
};

int OpenImage(const TemporaryFolder& folder, const dynamic_array<uint8_t>& image, SerializedFile*& file, uint32_t flags = 0)
{
    const std::string path = WriteImage(folder, "test.assets", image);
    // The caller gets the file even when Open fails and has to release it in both cases. Repeated
    // calls with one folder write over the same "test.assets", so the earlier file is released
    // before the next call.
    file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    return file->Open(core::string(path.c_str()), ResourceImageGroup(), 7168, false, flags, 0, -1);
}

int OpenResult(const dynamic_array<uint8_t>& image, uint32_t flags = 0)
{
    TemporaryFolder folder;
    SerializedFile* file = nullptr;
    const int result = OpenImage(folder, image, file, flags);
    // Released whatever the result was, as a refused file still has to be freed.
    file->Release();
    return result;
}
}

TEST(SerializedFile, EveryVersionAndByteOrderReadsBackWhatTheWriterWrote)
{
    TemporaryFolder folder;
    for (int32_t version = 2; version <= 17; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : " little-endian"));
            TestFile source(version, bigEndian);
            SerializedFile* file = nullptr;
            ASSERT_EQ(OpenImage(folder, BuildImage(source.writer), file), 0);
            EXPECT_EQ(file->IsSwapped(), bigEndian);
            // The platform is stored from version 8 on; older files report -2.
            EXPECT_EQ(file->GetTargetPlatform(), version >= 8 ? 9 : -2);
            ASSERT_EQ(file->GetObjects().size(), 3u);
            EXPECT_EQ(file->GetHighestLocalID(), 5);
            EXPECT_FALSE(file->HasObject(3));
            EXPECT_EQ(file->GetTypeOfObject(2), FileTestObject::GetTypeStatic());
            ASSERT_EQ(file->GetExternalCount(), 1u);
            EXPECT_EQ(file->GetExternal(0).pathName, "sharedassets0.assets");
            // External GUIDs and types are stored from version 5 on and read as zero before it.
            EXPECT_EQ(file->GetExternal(0).guid[1], version >= 5 ? 0x01020304u : 0u);
            EXPECT_EQ(file->GetExternal(0).type, version >= 5 ? 3 : 0);
            // The script type table starts with version 11, so older files yield an empty one even
            // though the writer was given an entry.
            ASSERT_EQ(file->GetScriptTypes().size(), version >= 11 ? 1u : 0u);
            if (version >= 11)
            {
                EXPECT_EQ(file->GetScriptTypes()[0].localIdentifierInFile, 77);
            }
            // The hash of 7 set by TestFile comes back from version 13 on.
            if (version >= 13)
            {
                EXPECT_EQ(file->GetTypes()[0].typeHash[2], 7u);
            }

            const int64_t localIDs[3] = {1, 2, 5};
            for (int i = 0; i < 3; ++i)
            {
                FileTestObject* copy = CreateObject<FileTestObject>();
                TypeTree* tree = nullptr;
                // Starts as true, so the false expected for a file in native order with a matching
                // tree has to be set by ReadObject.
                bool tolerant = true;
                file->ReadObject(localIDs[i], 1, true, &tree, &tolerant, *copy);
                EXPECT_EQ(copy->m_Value, 100 + i);
                EXPECT_EQ(copy->m_Scale, 0.5f * float(i));
                EXPECT_EQ(copy->m_Flag, i);
                EXPECT_TRUE(copy->IsPersistent());
                // Version 3 trees store no meta flags, so the alignment differs from the native tree.
                EXPECT_EQ(tolerant, bigEndian || version == 3);
                // The comparison below needs a tree, so a missing one ends the test here.
                ASSERT_NE(tree, nullptr);
                EXPECT_EQ(TypeTree::Equals(tree, &source.stored[0].tree), version != 3);
                DeleteObject(copy);
            }
            file->Release();
        }
    }
}

TEST(SerializedFile, OpenRefusesDamagedAndForeignFiles)
{
    TestFile source(17, false);
    const dynamic_array<uint8_t> good = BuildImage(source.writer);
    // The undamaged image opens, so a refusal below is caused by the damage alone.
    ASSERT_EQ(OpenResult(good), 0);

    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since these lambdas capture nothing.
        void (*damage)(dynamic_array<uint8_t>&);
        int expected;
    };
    // The damage aims at the 20-byte header: metadata size at 0, file size at 4, version at 8,
    // data offset at 12 and the byte order in byte 16. Cutting to 19 bytes leaves that header
    // incomplete. A version above 17 has its own result of 1, while version 1 gives the general
    // -1.
    const Case cases[] = {
        {"too short", [](dynamic_array<uint8_t>& f) { f.resize_uninitialized(19); }, -1},
        {"version 18", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 8, 18); }, 1},
        {"version 1", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 8, 1); }, -1},
        {"endianness 2", [](dynamic_array<uint8_t>& f) { f[16] = 2; }, -1},
        {"metadata past the file", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 0, uint32_t(f.size())); }, -1},
        {"metadata size all ones", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 0, 0xffffffffu); }, -1},
        {"file size past the readable bytes", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 4, uint32_t(f.size() + 1)); }, -1},
        {"last object one byte past the data end", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 4, uint32_t(f.size() - 1)); }, -1},
        {"data offset past the file", [](dynamic_array<uint8_t>& f) { PutBigEndian(f, 12, uint32_t(f.size() + 1)); }, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a new copy, so damages do not add up.
        dynamic_array<uint8_t> damaged(good);
        c.damage(damaged);
        EXPECT_EQ(OpenResult(damaged), c.expected);
    }
}

// A damaged metadata block is refused with one line that names the field or rule it breaks.
TEST(SerializedFile, DamagedMetadataIsRefusedWithTheRuleItBreaks)
{
    TestFile source(17, false);
    const dynamic_array<uint8_t> good = BuildImage(source.writer);
    // Version 17 metadata: the engine version text, the platform (4 bytes), the type-tree flag
    // (1 byte), then the type count.
    const uint8_t* text = good.data() + 20;
    // Skips the 20-byte header, the version text with its end byte, the platform and the tree
    // flag. A text of 10 characters puts the count at 20 + 10 + 1 + 4 + 1 = 36.
    const size_t typeCountAt = 20 + strlen(reinterpret_cast<const char*>(text)) + 1 + 4 + 1;
    // Put together from single bytes because the header word is big-endian whatever the host is.
    // The cases below move it by one in both directions.
    const uint32_t metadataSize = uint32_t(good[0]) << 24 | uint32_t(good[1]) << 16 | uint32_t(good[2]) << 8 | good[3];
    struct Case
    {
        const char* name;
        // These lambdas capture the offset and the size computed above, which a plain function
        // pointer could not hold.
        std::function<void(dynamic_array<uint8_t>&)> damage;
        const char* rule;
    };
    // The metadata of this file is little-endian, so the bytes ff ff ff 7f are 2147483647 and four
    // ff bytes are -1. One byte less cuts off the end of the user information, the last metadata
    // field; one byte more leaves a byte that belongs to no field.
    const Case cases[] = {
        {"type count beyond the block", [&](dynamic_array<uint8_t>& f) { memcpy(&f[typeCountAt], "\xff\xff\xff\x7f", 4); },
         "2147483647 types cannot fit in the metadata"},
        {"negative type count", [&](dynamic_array<uint8_t>& f) { memcpy(&f[typeCountAt], "\xff\xff\xff\xff", 4); },
         "the type count is missing or negative"},
        {"metadata a byte short", [&](dynamic_array<uint8_t>& f) { PutBigEndian(f, 0, metadataSize - 1); }, "the user information has no end"},
        {"metadata a byte long", [&](dynamic_array<uint8_t>& f) { PutBigEndian(f, 0, metadataSize + 1); }, "1 bytes are left over after the metadata"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> damaged(good);
        c.damage(damaged);
        // A new capture for each case, so the counts cover this one open.
        LogCapture log;
        EXPECT_EQ(OpenResult(damaged), -1);
        EXPECT_EQ(CountOccurrences(log.Text(), "is damaged: "), 1) << log.Text();
        // The full stop and line break are part of the search, so the message has to end with the
        // rule and not just contain it.
        EXPECT_NE(log.Text().find(std::string(c.rule) + ".\n"), std::string::npos) << log.Text();
    }
    // The undamaged image has to open without a message, which shows that the lines above come
    // from the damage.
    LogCapture log;
    EXPECT_EQ(OpenResult(good), 0);
    EXPECT_EQ(log.Text(), "");
}

TEST(SerializedFile, FileInsideALargerFileOpensAtItsOffsetWithinItsLimit)
{
    TestFile source(17, false);
    const dynamic_array<uint8_t> image = BuildImage(source.writer);
    dynamic_array<uint8_t> container(kMemTempAlloc);
    // The filler puts the file at offset 100, and its value makes a header read from offset 0
    // nonsense.
    container.resize_initialized(100, 0xee);
    container.insert(container.end(), image.begin(), image.end());
    TemporaryFolder folder;
    const core::string path(WriteImage(folder, "container.bin", container).c_str());
    struct Case
    {
        uint32_t offset;
        int64_t limit;
        int expected;
    };
    // The limit is an end position in the container and not a length from the offset. With an
    // image of 1000 bytes the container has 1100: a limit of 1100 opens, and 1099 cuts off the
    // last byte and is refused. An offset 10 bytes before the end leaves less than a header.
    const Case cases[] = {{100, -1, 0}, {100, int64_t(container.size()), 0}, {100, int64_t(container.size()) - 1, -1},
                          {uint32_t(container.size()) - 10, -1, -1}, {0, -1, 1}};  // at 0 the filler reads as a huge version
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " limit " << c.limit);
        SerializedFile* file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ASSERT_EQ(file->Open(path, ResourceImageGroup(), 7168, false, 0, c.offset, c.limit), c.expected);
        if (c.expected == 0)
        {
            FileTestObject* copy = CreateObject<FileTestObject>();
            TypeTree* tree = nullptr;
            bool tolerant = false;
            // Reads the last object, so the offset of 100 has to be applied to object data as well
            // as to the header. TestFile gave this object the value 100 + 2.
            file->ReadObject(5, 1, false, &tree, &tolerant, *copy);
            EXPECT_EQ(copy->m_Value, 102);
            DeleteObject(copy);
        }
        file->Release();
    }
}

// The readable size is the limit the opener gives, also beyond the physical end: a cut-off file
// opens and its lost bytes read as zeros; only a metadata block past the end is refused.
TEST(SerializedFile, SizeLimitIsTheReadableSizeEvenPastThePhysicalEnd)
{
    TestFile source(17, false);
    const dynamic_array<uint8_t> image = BuildImage(source.writer);
    TemporaryFolder folder;
    dynamic_array<uint8_t> cut(image);
    // The last object reaches the end of the file, so the four lost bytes are its own and objects
    // 1 and 2 stay whole.
    cut.resize_uninitialized(image.size() - 4);
    const core::string cutPath(WriteImage(folder, "cut.assets", cut).c_str());
    LogCapture console;
    SerializedFile* file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // The header still gives the full size, four bytes more than the file now has.
    EXPECT_EQ(file->Open(cutPath, ResourceImageGroup(), 7168, false, 0, 0, -1), -1) << "without a limit the file's length counts";
    file->Release();
    file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // The limit is the size before the cut, which agrees with the header again.
    ASSERT_EQ(file->Open(cutPath, ResourceImageGroup(), 7168, false, 0, 0, int64_t(image.size())), 0);
    FileTestObject* copy = CreateObject<FileTestObject>();
    TypeTree* tree = nullptr;
    bool tolerant = false;
    file->ReadObject(1, 1, false, &tree, &tolerant, *copy);
    EXPECT_EQ(copy->m_Value, 100);
    // Object 1 was read without touching the lost bytes; this read runs into them, and the single
    // message counted below is its own.
    file->ReadObject(5, 1, false, &tree, &tolerant, *copy);
    EXPECT_EQ(console.CountLines("[Position out of bounds!]"), 1);
    DeleteObject(copy);
    file->Release();

    // Header sizes that fit a generous limit but put the metadata past the physical end.
    dynamic_array<uint8_t> claimsMore(image);
    // The metadata claims 1 GiB and the file 4096 bytes more, so the two sizes agree with each
    // other and stay under the limit of 0x50000000. The refusal has to come from the bytes that
    // are not there.
    PutBigEndian(claimsMore, 0, 0x40000000u);
    PutBigEndian(claimsMore, 4, 0x40001000u);
    const core::string claimsPath(WriteImage(folder, "claims.assets", claimsMore).c_str());
    file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    EXPECT_EQ(file->Open(claimsPath, ResourceImageGroup(), 7168, false, 0, 0, int64_t(0x50000000)), -1);
    file->Release();
}

TEST(SerializedFile, MetadataOfAnotherTargetOrVersionOrWithUnknownTypesIsRefused)
{
    // One capture serves all the blocks below, so a count of 1 means that the message came once up
    // to that point in the test.
    LogCapture console;
    {
        TestFile source(17, false);
        // Differs from the platform that TestFile files otherwise carry, so the target check alone
        // refuses this image.
        source.writer.targetPlatform = 5;
        EXPECT_EQ(OpenResult(BuildImage(source.writer)), -1);
        EXPECT_EQ(console.CountLines("created for another build target"), 1);
        EXPECT_EQ(console.CountLines("File's Build target is: 5"), 1);
    }
    {
        // Before version 16 an object names its type by class ID; a class the type table lacks
        // names the first type. That entry's class differs from the object's own class field, so
        // the object gets an entry of its own class, read tolerantly with the first entry's tree.
        TestFile source(15, false);
        dynamic_array<uint8_t> image = BuildImage(source.writer);
        const int32_t stored = FileTestObject::kClassID;
        const int32_t other = FileTestObject::kClassID + 5;
        size_t typeEntry = 20;
        // Looks for the class ID from the end of the header on. The type table comes before the
        // object table, so the first match is the type entry. The bound keeps the 4-byte
        // comparison inside the image.
        while (typeEntry + 4 <= image.size() && memcmp(&image[typeEntry], &stored, 4) != 0)
            ++typeEntry;
        // Without a match the loop stops at size - 3, which fails here before the patch could
        // write past the image.
        ASSERT_LT(typeEntry + 4, image.size());
        // Changes the entry from 31001 to 31006 while the objects keep 31001 in their own class
        // field.
        memcpy(&image[typeEntry], &other, 4);
        TemporaryFolder folder;
        SerializedFile* file = nullptr;
        ASSERT_EQ(OpenImage(folder, image, file), 0);
        // The patched entry stays first under its own ID, and the object still resolves to the
        // test class.
        EXPECT_EQ(file->GetTypes()[0].type->persistentTypeID, other);
        EXPECT_EQ(file->GetTypeOfObject(2), FileTestObject::GetTypeStatic());
        FileTestObject* copy = CreateObject<FileTestObject>();
        TypeTree* tree = nullptr;
        bool tolerant = false;
        file->ReadObject(2, 1, true, &tree, &tolerant, *copy);
        EXPECT_TRUE(tolerant);
        EXPECT_EQ(copy->m_Value, 101);
        DeleteObject(copy);
        file->Release();
    }
    {
        // No type trees and another engine version; a built-in resources file and the "\n2"
        // form are exempt.
        TestFile source(17, false);
        source.writer.typeTreesStored = false;
        // Without trees the data can be read only with the native layout, so a file from another
        // engine version is refused.
        source.writer.engineVersion = "0.0.1f1";
        EXPECT_EQ(OpenResult(BuildImage(source.writer)), -1);
        EXPECT_EQ(console.CountLines("Invalid serialized file version."), 1);
        // The same image as before: the flag alone makes the difference.
        EXPECT_EQ(OpenResult(BuildImage(source.writer), kTransferBuiltinResources), 0);
        source.writer.engineVersion = "anything\n2";
        EXPECT_EQ(OpenResult(BuildImage(source.writer)), 0);
        // Back to the running version, which opens without a flag or a special form.
        source.writer.engineVersion = GetEngineVersion();
        EXPECT_EQ(OpenResult(BuildImage(source.writer)), 0);
        // The other byte order without trees opens, but its objects can't be read: they stay as
        // they were created, without a message.
        source.writer.bigEndian = true;
        TemporaryFolder folder;
        SerializedFile* file = nullptr;
        ASSERT_EQ(OpenImage(folder, BuildImage(source.writer), file), 0);
        EXPECT_TRUE(file->IsSwapped());
        FileTestObject* copy = CreateObject<FileTestObject>();
        // A marker that differs from the default 0 and from the stored 101, so a reset or a read
        // would show.
        copy->m_Value = -3;
        // Tree and flag start with the opposite of the expected results, so ReadObject has to
        // clear both even when it reads nothing.
        TypeTree* tree = &source.stored[0].tree;
        bool tolerant = true;
        // The capture already holds lines of the blocks above, so the number of lines is compared
        // and not an empty log.
        const int linesBefore = int(console.Lines().size());
        file->ReadObject(2, 1, true, &tree, &tolerant, *copy);
        EXPECT_EQ(copy->m_Value, -3);
        EXPECT_FALSE(tolerant);
        EXPECT_EQ(tree, nullptr);
        EXPECT_EQ(int(console.Lines().size()), linesBefore);
        DeleteObject(copy);
        file->Release();
    }
    {
        // A writer with no types and no objects still builds an image, but opening it fails for
        // lack of type information.
        SerializedFileWriter empty;
        empty.version = 15;
        EXPECT_EQ(OpenResult(BuildImage(empty)), -1);
        EXPECT_EQ(console.CountLines("Unable to load type information from this file."), 1);
    }
}

TEST(SerializedFile, SparseFileOf4GiBIsTooLarge)
{
    TemporaryFolder folder;
    const std::string path = folder.PathOf("huge.assets");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the file takes hardly any disk space where sparse
    // files are supported. 1 << 32 is 4294967296, one more than the largest size allowed; the cast
    // comes first because a 32-bit int cannot be shifted that far.
    ASSERT_EQ(ftruncate(fd, off_t(1) << 32), 0);
    close(fd);
    LogCapture console;
    SerializedFile* file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // Size has a result code of its own, and the file is refused although its content is nothing
    // but zeros.
    EXPECT_EQ(file->Open(core::string(path.c_str()), ResourceImageGroup(), 7168, false, 0, 0, -1), 2);
    file->Release();
    EXPECT_EQ(console.CountLines("(4294967296 bytes) exceeds maximum"), 1);
    EXPECT_EQ(console.CountLines("Serialized files over 4.00 GB (4294967295 bytes) cannot be loaded"), 1);
}

TEST(SerializedFile, ChangedLayoutReadsTolerantlyAndLongerDataIsReported)
{
    TemporaryFolder folder;
    LogCapture console;
    FileTestObjectOldLayout old;
    old.m_Value = 9;
    // No field of the current class has this name, so the tolerant reader has to step over it to
    // reach m_Scale.
    old.m_Old = 1234;
    old.m_Scale = 2.5f;
    old.m_Flag = 1;
    StoredObject oldStored = StoreOldLayout(old);

    FileTestObject* native = CreateObject<FileTestObject>();
    native->m_Value = 4;
    StoredObject current = StoreFileTestObject(*native);
    std::vector<uint8_t> longer(current.data);
    // Four bytes more than the class reads: 36 bytes of fields become a record of 40.
    longer.insert(longer.end(), 4, 0);

    SerializedFileWriter writer;
    SerializedFileWriter::Type oldType;
    oldType.classID = FileTestObject::kClassID;
    oldType.tree = &oldStored.tree;
    oldType.stripped = 1;
    SerializedFileWriter::Type currentType;
    currentType.classID = FileTestObject::kClassID;
    currentType.tree = &current.tree;
    // The order of these calls gives the type indices that AddObject takes below: 0 for the old
    // layout and 1 for the current one.
    writer.AddType(oldType);
    writer.AddType(currentType);
    writer.AddObject(1, 0, oldStored.data.data(), oldStored.data.size());
    writer.AddObject(2, 1, longer.data(), longer.size());
    SerializedFile* file = nullptr;
    ASSERT_EQ(OpenImage(folder, BuildImage(writer), file, kTransferBuiltinResources), 0);

    FileTestObject* copy = CreateObject<FileTestObject>();
    TypeTree* tree = nullptr;
    bool tolerant = false;
    file->ReadObject(1, 1, false, &tree, &tolerant, *copy);
    // The stored tree has the extra int and lacks the two references, so it does not match the
    // native one and fields are matched by name.
    EXPECT_TRUE(tolerant);
    EXPECT_EQ(copy->resets, 1);
    EXPECT_EQ(copy->m_Value, 9);
    EXPECT_EQ(copy->m_Scale, 2.5f);
    EXPECT_EQ(copy->m_Flag, 1);
    EXPECT_EQ(copy->GetHideFlags(), 63u);
    // The outcome of the comparison is kept with the type entry: 1 for a changed layout here, 0
    // for the matching one below.
    EXPECT_EQ(file->GetTypes()[0].layoutState, 1);

    // Reads into the same copy, so the 9 left by the first read has to be replaced by 4.
    file->ReadObject(2, 1, false, &tree, &tolerant, *copy);
    EXPECT_FALSE(tolerant);
    EXPECT_EQ(copy->m_Value, 4);
    EXPECT_EQ(file->GetTypes()[1].layoutState, 0);
    // The native read takes the fields and stops four bytes early, which gives "Read 36 bytes but
    // expected 40 bytes".
    const std::string expected = "Mismatched serialization in the builtin class 'FileTestObject'. (Read " +
                                 std::to_string(longer.size() - 4) + " bytes but expected " + std::to_string(longer.size()) + " bytes)";
    EXPECT_EQ(console.CountLines(expected.c_str()), 1);
    // The message occurs once in the whole capture, so the tolerant read of object 1 reported no
    // mismatch.
    EXPECT_EQ(console.CountLines("Mismatched serialization"), 1);
    file->Release();
    DeleteObject(copy);
    DeleteObject(native);
}

// Objects are found by local ID whether the file numbers them without gaps, with gaps, from
// negative IDs or up to the extremes of the range: each present ID finds its own record and
// each absent one nothing.
TEST(SerializedFile, ObjectsAreFoundByLocalIDWithAndWithoutGaps)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> present;
        std::vector<int64_t> absent;
    };
    const int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    // The absent IDs lie next to the present ones, where a lookup by position would go wrong. With
    // 1, 2, 3, 10 the ID 4 would land at position 4 - 1 = 3, which holds 10. The extremes cover a
    // range whose width does not fit a signed 64-bit number.
    const Case cases[] = {
        {"numbered without gaps", {1, 2, 3, 4, 5, 6}, {0, 7, -1, lowest, highest}},
        {"a gap after a dense start", {1, 2, 3, 10, 11, 12}, {4, 5, 6, 9, 13, 0}},
        {"negative IDs", {-4, -3, -2, 7, 8}, {-5, -1, 0, 1, 9, lowest}},
        {"the extremes of the range", {lowest, -1, 0, 1, highest}, {lowest + 1, 2, highest - 1}},
        {"one object", {42}, {41, 43, 0}},
    };
    TestFile source(17, false);
    TemporaryFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileWriter writer;
        SerializedFileWriter::Type type;
        type.classID = FileTestObject::kClassID;
        type.tree = &source.stored[0].tree;
        writer.AddType(type);
        // The objects share one record, since only the lookup by ID is tested here.
        for (int64_t id : c.present)
            writer.AddObject(id, 0, source.stored[0].data.data(), source.stored[0].data.size());
        SerializedFile* file = nullptr;
        ASSERT_EQ(OpenImage(folder, BuildImage(writer), file), 0);
        // Checked first, so a lost or doubled record is not taken for a lookup error.
        ASSERT_EQ(file->GetObjects().size(), c.present.size());
        for (int64_t id : c.present)
        {
            EXPECT_TRUE(file->HasObject(id)) << id;
            EXPECT_EQ(file->GetTypeOfObject(id), FileTestObject::GetTypeStatic()) << id;
        }
        for (int64_t id : c.absent)
        {
            EXPECT_FALSE(file->HasObject(id)) << id;
            // An absent ID gives a null type and not that of a neighbour.
            EXPECT_EQ(file->GetTypeOfObject(id), nullptr) << id;
        }
        file->Release();
    }
}

TEST(SerializedFile, FormerClassIDsReadAsTheirCurrentClass)
{
    // The former ID 31002 maps to 31001, a current ID maps to itself, and the negative -5 becomes
    // -1.
    EXPECT_EQ(RemapClassID(FileTestObject::kFormerClassID), FileTestObject::kClassID);
    EXPECT_EQ(RemapClassID(FileTestObject::kClassID), FileTestObject::kClassID);
    EXPECT_EQ(RemapClassID(-5), -1);
    TestFile source(17, false);
    SerializedFileWriter writer;
    SerializedFileWriter::Type former;
    // The type table of the file names the class only by its former ID.
    former.classID = FileTestObject::kFormerClassID;
    former.tree = &source.stored[0].tree;
    former.typeHash[0] = 1;
    writer.AddType(former);
    writer.AddObject(4, 0, source.stored[0].data.data(), source.stored[0].data.size());
    TemporaryFolder folder;
    SerializedFile* file = nullptr;
    ASSERT_EQ(OpenImage(folder, BuildImage(writer), file), 0);
    EXPECT_EQ(file->GetTypeOfObject(4), FileTestObject::GetTypeStatic());
    // The writer was given one type. The second entry is added on opening for the current class,
    // and it has a tree as well, so the object can still be read by its stored layout.
    ASSERT_EQ(file->GetTypes().size(), 2u);
    EXPECT_NE(file->GetTypes()[1].tree, nullptr);
    file->Release();
}

namespace
{
// A version-10 file whose one type is a behaviour described by tree.
SerializedFileWriter OldBehaviourFile(const TypeTree& tree)
{
    SerializedFileWriter writer;
    // Old enough to lack the script type table, which starts with version 11.
    writer.version = 10;
    SerializedFileWriter::Type type;
    type.classID = 114;
    // The type refers to the caller's tree, which therefore has to outlive the returned writer.
    type.tree = &tree;
    writer.AddType(type);
    return writer;
}
}

TEST(SerializedFile, OldBehavioursTakeTheirScriptFromTheirData)
{
    // Version 10 stores a behaviour's script only in its data; the reader finds "m_Script" by
    // adding up the fixed sizes of the fields before it in the tree.
    TypeTree tree;
    // There is no instance behind this tree, hence the null address and size 0. The locals below
    // give only the types of the fields, and their values play no part.
    TypeTreeTransfer types(0, tree, nullptr, 0);
    int32_t enabled = 0;
    float x = 0, y = 0;
    types.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    types.Transfer(enabled, "m_Enabled");
    types.Transfer(x, "x");
    types.Transfer(y, "y");
    PPtr<Object> script;
    types.Transfer(script, "m_Script");
    types.EndTransfer();

    ByteImage data;
    // m_Enabled is at 0, x at 4, y at 8 and m_Script at 12, with its file index first and the
    // identifier 42 at 16. The record has 24 bytes.
    data.Add(int32_t(1)).Add(1.0f).Add(2.0f).Add(int32_t(0)).Add(int64_t(42));
    SerializedFileWriter writer = OldBehaviourFile(tree);
    // Twelve bytes end the object exactly where its m_Script would start.
    writer.AddObject(3, 0, data.bytes.data(), 12);
    writer.AddObject(4, 0, data.bytes.data(), data.bytes.size());
    {
        // A short object's reference is read where the tree puts it, from the bytes after it:
        // the zero padding up to the next object (at 16) and that object's first word.
        TemporaryFolder folder;
        SerializedFile* file = nullptr;
        ASSERT_EQ(OpenImage(folder, BuildImage(writer), file), 0);
        ASSERT_EQ(file->GetScriptTypes().size(), 2u);
        EXPECT_EQ(file->GetScriptTypes()[0].localSerializedFileIndex, 0);
        // The file index comes from the padding at 12 to 15 and is 0. The identifier is taken from
        // the word at 16, which is m_Enabled of object 4, so it is 1.
        EXPECT_EQ(file->GetScriptTypes()[0].localIdentifierInFile, 1);
        EXPECT_EQ(file->GetScriptTypes()[1].localIdentifierInFile, 42);
        file->Release();
    }

    // A field of variable size before "m_Script" ends the walk.
    TypeTree variableTree;
    TypeTreeTransfer variableTypes(0, variableTree, nullptr, 0);
    core::string name;
    variableTypes.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    // A string has no fixed size, so the offset of m_Script cannot be added up from the tree and
    // the file is refused.
    variableTypes.Transfer(name, "m_Name");
    variableTypes.Transfer(script, "m_Script");
    variableTypes.EndTransfer();
    SerializedFileWriter variable = OldBehaviourFile(variableTree);
    variable.AddObject(3, 0, data.bytes.data(), data.bytes.size());
    LogCapture console;
    EXPECT_EQ(OpenResult(BuildImage(variable)), -1);
    EXPECT_EQ(console.CountLines("Script extraction failure"), 1);

    // With one complete object the table has a single entry, read from the object's own bytes.
    SerializedFileWriter whole = OldBehaviourFile(tree);
    whole.AddObject(3, 0, data.bytes.data(), data.bytes.size());
    TemporaryFolder folder;
    SerializedFile* file = nullptr;
    ASSERT_EQ(OpenImage(folder, BuildImage(whole), file), 0);
    ASSERT_EQ(file->GetScriptTypes().size(), 1u);
    EXPECT_EQ(file->GetScriptTypes()[0].localSerializedFileIndex, 0);
    EXPECT_EQ(file->GetScriptTypes()[0].localIdentifierInFile, 42);
    const RTTI* objectType = nullptr;
    LocalScriptReference reference;
    MemLabelId label;
    // The reference found in the data is also given out for the object itself, just as if the file
    // had stored it.
    ASSERT_TRUE(file->GetObjectInfo(3, &objectType, &reference, &label));
    EXPECT_EQ(reference.localIdentifierInFile, 42);
    EXPECT_EQ(objectType->persistentTypeID, 114);
    // An ID the file does not hold is answered with false.
    EXPECT_FALSE(file->GetObjectInfo(9, &objectType, &reference, &label));
    file->Release();
}
