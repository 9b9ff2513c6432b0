/*
 * Exercises the loaders of the GI data files, and the page-buffered stream a chart image is read
 * from, against real files in a temporary folder. The loader tests build a valid file in memory,
 * damage it at a known offset where they need bad data, and store it under a name derived from one
 * fixed hash. Put and the loaders both start from that hash, so they meet at the same path.
 * Results, log lines and the fields of the loaded records are then compared with what the fixture
 * wrote. The last two tests drive the stream directly, across its page boundary and past the end
 * of the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/GI/Enlighten/GIDataFileReaders.h"
#include "Runtime/GI/Enlighten/ZelkoGeoStream.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/Tests/GIDataFixtureWriter.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace gidatafiles_tests
{
using namespace gikit;
using gifixtures::Bytes;

namespace
{
// Put stores under this hash and the loaders look it up again, so a second Put with the same tag
// replaces the file of the first.
const Hash128 kHash(0x1122334455660a3full, 0x0102030405060708ull);
const Geo::GeoGuid kGuid{0x51, 0x52};

class GIDataFiles : public TemporaryFolderTest
{
protected:
    // Runs before each test body, so the loaders find the kit's services installed.
    void SetUp() override { InstallGIKitServices(); }

    // Writes the bytes as the file of kHash with that tag.
    std::string Put(const char* tag, const Bytes& bytes)
    {
        // The relative path is also the return value because the loaders quote it in their log
        // lines, which the tests compare word for word.
        const std::string relative = GetGIDataRelativePath(kHash, tag).c_str();
        EXPECT_TRUE(gifixtures::WriteFile(Root(), relative, bytes));
        return relative;
    }
};

// Loads the file of kHash with one reader, keeps nothing, and answers the reader's result.
typedef bool (*LoadAndFree)(const core::string& folder, const Hash128& hash);

// The loader and its matching free function are template arguments, so each instantiation has the
// plain LoadAndFree signature and readers of different record types can sit in one table.
template<class Object, bool (*Load)(const core::string&, const Hash128&, Object*&), void (*Free)(Object*)>
bool LoadThenFree(const core::string& folder, const Hash128& hash)
{
    // Starts non-null, so a loader that refuses a file has to store null itself for the check
    // below to hold. A file that cannot be opened is another case:
    // AMissingFileLogsBothPathsAndLeavesTheOutputAlone expects the pointer unchanged there.
    Object* object = reinterpret_cast<Object*>(uintptr_t(1));
    const bool loaded = Load(folder, hash, object);
    EXPECT_EQ(loaded, object != nullptr);
    if (object != nullptr)
        Free(object);
    return loaded;
}

// Wraps the member call in a free function, the form LoadThenFree takes as its third argument.
void ReleaseTexture(Geo::GeoRGBXTexture* texture)
{
    texture->Release();
}

// Gives the ZELKO_DELETE expression, with its memory label, the form of a function that can be a
// template argument.
void FreePositions(ProbeSetPositions* positions)
{
    ZELKO_DELETE(positions, kMemGI);
}

// Visibility data comes as an untyped pointer, which does not fit the template. Only the result is
// reported here: the pointer is not checked against it, and it is handed to the free function in
// either case.
bool LoadVisibilityThenFree(const core::string& folder, const Hash128& hash)
{
    void* data = nullptr;
    const bool loaded = LoadVisibilityData(folder, hash, data);
    FreeVisibilityData(data);
    return loaded;
}

// Takes the bytes by value, as the helpers below do, so the caller's valid fixture stays intact
// for the next case. The file must hold at least four bytes.
Bytes WithMagic(Bytes bytes, uint32_t magic)
{
    std::memcpy(bytes.data(), &magic, sizeof(magic));
    return bytes;
}

Bytes WithVersion(Bytes bytes, int32_t version)
{
    gifixtures::PutI32At(bytes, gifixtures::kVersionOffset, version);
    return bytes;
}

// The cut must not exceed the size, since the subtraction is unsigned and would wrap to a huge
// length.
Bytes Truncated(Bytes bytes, size_t cut)
{
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// Calls can be nested to damage two fields, for example both dimensions of a chart image.
Bytes WithI32(Bytes bytes, size_t offset, int32_t value)
{
    gifixtures::PutI32At(bytes, offset, value);
    return bytes;
}
} // namespace

TEST_F(GIDataFiles, FileNamesRepeatTheFirstTwoDigitsAndThePlatformKindsEndInTheirPlatform)
{
    // The first two bytes give the digits 3f0a, so the folder is 3f. The file name repeats these
    // digits, because it holds the whole hash.
    Hash128 hash;
    hash.bytes[0] = 0x3f;
    hash.bytes[1] = 0x0a;
    const core::string digits = Hash128ToString(hash);
    ASSERT_EQ("3f0a", digits.substr(0, 4));
    EXPECT_EQ("3f/" + digits + ".vis", MakeGIDataFileName(hash, "vis"));
    struct Case
    {
        const char* tag;
        const char* ending;
    };
    const Case cases[] = {{"iws", ".iws.neo"}, {"rsc", ".rsc.neo"}, {"rpc", ".rpc.neo"}, {"vis", ".vis"}, {"caw", ".caw"},
                          {"rgb", ".rgb"}, {"ecm", ".ecm"}, {"pos", ".pos"}};
    for (const Case& c : cases)
        EXPECT_EQ("3f/" + digits + c.ending, GetGIDataRelativePath(hash, c.tag)) << c.tag;

    // Indexed by platform + 1, because the loop starts at -1: entry 0 is platform -1 and entry 6
    // is platform 5, the one the fixtures write into their blocks. Both are neo.
    const char* names[] = {"neo", "ref", "sse", "nil", "nil", "nil", "neo", "nil"};
    for (int32_t platform = -1; platform <= 6; ++platform)
        EXPECT_STREQ(names[platform + 1], GetGIDataPlatformName(platform)) << platform;
    // A null workspace has no block to take a platform from and gets the same name as platform 0.
    EXPECT_STREQ("ref", GetGIDataPlatformName(static_cast<const Enlighten::InputWorkspace*>(nullptr)));
}

TEST_F(GIDataFiles, EveryReaderAcceptsItsFixtureAndRefusesBadData)
{
    // Offset 28 holds the first block's length: 8 bytes of magic and version, a 16-byte GUID, then
    // 4 bytes of block type and platform. The cases set it to -5 and to 0x7fffffff, and both count
    // as corrupt data.
    const Bytes iws = gifixtures::InputWorkspaceFile(kGuid, 3);
    // The cut of 20 bytes falls inside the last block, which holds 48. That block is left without
    // data even in a good file, as the records test shows, yet a file too short for it is still
    // refused.
    const Bytes rsc = gifixtures::RadSystemCoreFile(kGuid, 8, 4);
    // Cutting 100 bytes removes the whole last block, 8 bytes of header and 80 of data, and the
    // final 12 bytes of the block before it.
    const Bytes rpc = gifixtures::RadProbeSetCoreFile(kGuid, 2);
    // The second block takes 32 bytes, 8 of header and 24 of data, so a cut of 32 removes exactly
    // that block and the file still loads. A first block claiming 100000 bytes in this 100-byte
    // file is refused, without a message from the kit.
    const Bytes caw = gifixtures::MaterialDataFile(kGuid, 2);
    // Four bytes of length and then the data. A length of 0 is valid, while a negative one and one
    // larger than the file are refused.
    const Bytes vis = gifixtures::VisibilityFile(40);
    // Offset 8 is the RTEX tag behind FORM and its size. Offset 32 is the width: 8 bytes for FORM,
    // 4 for RTEX, 12 for VERS and 8 for the header of BODY come before it. A width of 1000 asks
    // for 1000 x 2 texels where the chunk holds 3 x 2.
    const Bytes rgb = gifixtures::RGBXTextureFile(3, 2);
    // The negative case uses -3 and -2, whose product 6 equals that of the valid 3 x 2, so testing
    // the product alone would accept it. The large case is 0x10000 squared, which is 0 in 32 bits
    // and would pass there for an empty image.
    const Bytes ecm = gifixtures::EcmImageFile(3, 2);
    // The count of -1 reads as 4294967295 when unsigned, against a file of 52 bytes: 4 for the
    // count and 16 for each of three positions.
    const Bytes pos = gifixtures::ProbePositionsFile(3);
    const LoadAndFree loadIws = &LoadThenFree<Enlighten::InputWorkspace, &LoadInputWorkspace, &FreeInputWorkspace>;
    const LoadAndFree loadRsc = &LoadThenFree<Enlighten::RadSystemCore, &LoadSystemCore, &FreeRadSystemCore>;
    const LoadAndFree loadRpc = &LoadThenFree<Enlighten::RadProbeSetCore, &LoadProbeSetCore, &FreeRadProbeSetCore>;
    const LoadAndFree loadCaw = &LoadThenFree<Enlighten::ClusterAlbedoWorkspaceMaterialData, &LoadMaterialData, &FreeClusterAlbedoWorkspaceMaterialData>;
    const LoadAndFree loadRgb = &LoadThenFree<Geo::GeoRGBXTexture, &LoadRGBXTexture, &ReleaseTexture>;
    const LoadAndFree loadEcm = &LoadThenFree<GIChartImage, &LoadEcmImage, &DestroyGIChartImage>;
    const LoadAndFree loadPos = &LoadThenFree<ProbeSetPositions, &LoadProbeSetPositions, &FreePositions>;
    const LoadAndFree loadVis = &LoadVisibilityThenFree;

    struct Case
    {
        const char* name;
        const char* tag;
        LoadAndFree load;
        Bytes bytes;
        bool loads;
        const char* kitMessage; // before the failed-reading line, when the kit reports one
    };
    // Each reader gets its untouched fixture first, so a refusal further down comes from the
    // damage and not from the fixture. A wrong version is refused without a kit message, unlike a
    // wrong magic.
    const Case cases[] = {
        {"iws fixture", "iws", loadIws, iws, true, nullptr},
        {"iws magic", "iws", loadIws, WithMagic(iws, 0xAD105175), false, "ReadInputWorkspace failed : invalid data format"},
        {"iws version", "iws", loadIws, WithVersion(iws, 16), false, nullptr},
        {"iws truncated", "iws", loadIws, Truncated(iws, 1), false, "ReadInputWorkspace failed : corrupt data"},
        {"iws negative block", "iws", loadIws, WithI32(iws, gifixtures::kInputWorkspaceFirstBlockLengthOffset, -5), false,
         "ReadInputWorkspace failed : corrupt data"},
        {"iws block beyond the file", "iws", loadIws, WithI32(iws, gifixtures::kInputWorkspaceFirstBlockLengthOffset, 0x7fffffff), false,
         "ReadInputWorkspace failed : corrupt data"},
        {"rsc fixture", "rsc", loadRsc, rsc, true, nullptr},
        {"rsc magic", "rsc", loadRsc, WithMagic(rsc, 0), false, "ReadRadSystemCore failed : invalid data format"},
        {"rsc version 36", "rsc", loadRsc, WithVersion(rsc, 36), false, nullptr},
        {"rsc truncated", "rsc", loadRsc, Truncated(rsc, 20), false, "ReadRadSystemCore failed : corrupt data"},
        {"rsc block beyond the file", "rsc", loadRsc, WithI32(rsc, gifixtures::kRadSystemCoreFirstBlockLengthOffset, 1 << 30), false,
         "ReadRadSystemCore failed : corrupt data"},
        {"rpc fixture", "rpc", loadRpc, rpc, true, nullptr},
        {"rpc magic", "rpc", loadRpc, WithMagic(rpc, 0x7451D0AD), false, "ReadRadProbeSetCore failed : invalid data format"},
        {"rpc version", "rpc", loadRpc, WithVersion(rpc, 41), false, nullptr},
        {"rpc truncated", "rpc", loadRpc, Truncated(rpc, 100), false, "ReadRadProbeSetCore failed : corrupt data"},
        {"rpc negative block", "rpc", loadRpc, WithI32(rpc, gifixtures::kRadProbeSetCoreFirstBlockLengthOffset, -1), false,
         "ReadRadProbeSetCore failed : corrupt data"},
        {"caw fixture", "caw", loadCaw, caw, true, nullptr},
        {"caw magic", "caw", loadCaw, WithMagic(caw, 1), false, "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"},
        {"caw version", "caw", loadCaw, WithVersion(caw, 11), false, nullptr},
        {"caw cut before its second block", "caw", loadCaw, Truncated(caw, 32), true, nullptr},
        {"caw block beyond the file", "caw", loadCaw, WithI32(caw, gifixtures::kMaterialDataFirstBlockLengthOffset, 100000), false, nullptr},
        {"vis fixture", "vis", loadVis, vis, true, nullptr},
        {"vis empty", "vis", loadVis, gifixtures::VisibilityFile(0), true, nullptr},
        {"vis truncated", "vis", loadVis, Truncated(vis, 1), false, nullptr},
        {"vis negative length", "vis", loadVis, WithI32(vis, 0, -40), false, nullptr},
        {"vis length beyond the file", "vis", loadVis, WithI32(vis, 0, 0x7ffffff0), false, nullptr},
        {"rgb fixture", "rgb", loadRgb, rgb, true, nullptr},
        {"rgb not a texture", "rgb", loadRgb, WithI32(rgb, 8, 0x59455452), false, "Stream is not a GeoRGBXTexture object"},
        {"rgb truncated", "rgb", loadRgb, Truncated(rgb, 4), false, nullptr},
        {"rgb body beyond its chunk", "rgb", loadRgb, WithI32(rgb, 32, 1000), false, nullptr},
        {"ecm fixture", "ecm", loadEcm, ecm, true, nullptr},
        {"ecm width 0", "ecm", loadEcm, gifixtures::EcmImageFile(0, 5), true, nullptr},
        {"ecm truncated", "ecm", loadEcm, Truncated(ecm, 1), false, nullptr},
        {"ecm negative size", "ecm", loadEcm, WithI32(WithI32(ecm, 0, -3), 4, -2), false, nullptr},
        {"ecm size beyond the file", "ecm", loadEcm, WithI32(WithI32(ecm, 0, 0x10000), 4, 0x10000), false, nullptr},
        {"pos fixture", "pos", loadPos, pos, true, nullptr},
        {"pos count 0", "pos", loadPos, gifixtures::ProbePositionsFile(0), true, nullptr},
        {"pos truncated", "pos", loadPos, Truncated(pos, 1), false, nullptr},
        {"pos count beyond the file", "pos", loadPos, WithI32(pos, 0, -1), false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string relative = Put(c.tag, c.bytes);
        // A new capture for each case keeps the lines of one case out of the next.
        LogCapture log;
        EXPECT_EQ(c.loads, c.load(Root().c_str(), kHash));
        std::vector<std::string> expected;
        if (c.kitMessage != nullptr)
            expected.push_back(c.kitMessage);
        if (!c.loads)
            expected.push_back("Failed reading from: '" + relative + "'.\n");
        // Compares the whole list, so a fixture that loads must log nothing, and a refused file
        // must log its lines in this order and no others.
        EXPECT_EQ(expected, log.Messages());
    }
}

TEST_F(GIDataFiles, AMissingFileLogsBothPathsAndLeavesTheOutputAlone)
{
    LogCapture log;
    // An arbitrary non-null value that is never dereferenced; it only shows whether the loader
    // wrote to its output.
    Enlighten::InputWorkspace* untouched = reinterpret_cast<Enlighten::InputWorkspace*>(uintptr_t(8));
    EXPECT_FALSE(LoadInputWorkspace(Root().c_str(), kHash, untouched));
    EXPECT_EQ(reinterpret_cast<Enlighten::InputWorkspace*>(uintptr_t(8)), untouched);
    const std::string relative = GetGIDataRelativePath(kHash, "iws").c_str();
    EXPECT_EQ(std::vector<std::string>{"Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" + Root() + "/" +
                                       relative + "'.\n"},
              log.Messages());
    FileAccessor file;
    // With true as the last argument the failed open is silent: the count stays at the one message
    // logged above.
    EXPECT_FALSE(OpenGIDataFile(file, Root().c_str(), "no/such.file", true));
    EXPECT_EQ(1u, log.Messages().size());
}

TEST_F(GIDataFiles, RecordsHoldTheirHeadersAndTheBlocksTheirSectionsAsk)
{
    // The two sizes differ, so a reader that swapped them would be caught.
    Put("rsc", gifixtures::RadSystemCoreFile(kGuid, 65, 33));
    Enlighten::RadSystemCore* core = nullptr;
    ASSERT_TRUE(LoadSystemCore(Root().c_str(), kHash, core));
    EXPECT_EQ(kGuid, core->m_SystemId);
    EXPECT_EQ(65, core->m_OutputWidth);
    EXPECT_EQ(33, core->m_OutputHeight);
    // Index 23 is the last of the 24 filler bytes, which shows that the header was read to its end
    // and the blocks start in the right place.
    EXPECT_EQ(0xAB, core->m_HeaderRest[23]);
    EXPECT_EQ(3, core->m_Blocks[0].m_Type);
    EXPECT_EQ(5, core->m_Blocks[0].m_Platform);
    EXPECT_STREQ("neo", GetGIDataPlatformName(core));
    // Bits 8 and 1 are skipped, bit 4 is loaded: the fixture's blocks 1 and 3 stay empty.
    EXPECT_EQ(nullptr, core->m_Blocks[1].m_DataStart);
    ASSERT_NE(nullptr, core->m_Blocks[2].m_DataStart);
    EXPECT_EQ(32, core->m_Blocks[2].m_Length);
    // The fixture fills block 2 with the value 2, so its last byte proves both the right block and
    // its full length.
    EXPECT_EQ(2, static_cast<const uint8_t*>(core->m_Blocks[2].m_DataStart)[31]);
    EXPECT_EQ(nullptr, core->m_Blocks[3].m_DataStart);
    FreeRadSystemCore(core);

    Put("iws", gifixtures::InputWorkspaceFile(kGuid, 2));
    Enlighten::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(Root().c_str(), kHash, workspace));
    EXPECT_EQ(kGuid, workspace->m_SystemId);
    EXPECT_EQ(2, Enlighten::GetNumberOfPointsInInputWorkspace(workspace));
    for (int i = 1; i < 4; ++i)
    {
        ASSERT_NE(nullptr, workspace->m_Blocks[i].m_DataStart);
        EXPECT_EQ(8 * i, workspace->m_Blocks[i].m_Length);
        // The alignment belongs to the memory and not to the file: with two points the data of
        // block 1 starts at file offset 92, which is no multiple of 16.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(workspace->m_Blocks[i].m_DataStart) % 16);
    }
    FreeInputWorkspace(workspace);

    // The header takes 200 bytes and the first block's own header 8, so its 16 data bytes start at
    // 208. They are erased and the length is set to 0, which leaves a well-formed file.
    Bytes probeSet = gifixtures::RadProbeSetCoreFile(kGuid, 9);
    // A block of length 0 has no data and reads nothing: the next blocks still line up.
    probeSet.erase(probeSet.begin() + 208, probeSet.begin() + 208 + 16);
    gifixtures::PutI32At(probeSet, gifixtures::kRadProbeSetCoreFirstBlockLengthOffset, 0);
    Put("rpc", probeSet);
    Enlighten::RadProbeSetCore* probes = nullptr;
    ASSERT_TRUE(LoadProbeSetCore(Root().c_str(), kHash, probes));
    EXPECT_EQ(9, probes->m_NumProbes);
    EXPECT_EQ(nullptr, probes->m_Blocks[0].m_DataStart);
    EXPECT_EQ(0, probes->m_Blocks[0].m_Length);
    ASSERT_NE(nullptr, probes->m_Blocks[4].m_DataStart);
    EXPECT_EQ(80, probes->m_Blocks[4].m_Length);
    // The last block is filled with 4. Reading a 4 here shows that no block before it was read too
    // far or too short.
    EXPECT_EQ(4, static_cast<const uint8_t*>(probes->m_Blocks[4].m_DataStart)[0]);
    FreeRadProbeSetCore(probes);
}

TEST_F(GIDataFiles, ATruncatedMaterialFileIsAcceptedWithZerosForWhatItLacks)
{
    // Cut inside the second block's header: the first block is whole; of the second only the type
    // is read, and it has no length and no data.
    const Bytes caw = gifixtures::MaterialDataFile(kGuid, 2);
    // The second block takes 32 bytes, so cutting 30 leaves two: its 16-bit type.
    Put("caw", Truncated(caw, 24 + 6));
    Enlighten::ClusterAlbedoWorkspaceMaterialData* data = nullptr;
    ASSERT_TRUE(LoadMaterialData(Root().c_str(), kHash, data));
    // The size comes from the count of two in the first block, so that block must have been read
    // whole.
    EXPECT_EQ(16 + 2 * 16, Enlighten::CalcDynamicMaterialWorkspaceSize(data));
    EXPECT_EQ(nullptr, data->m_Blocks[1].m_DataStart);
    EXPECT_EQ(0, data->m_Blocks[1].m_Length);
    EXPECT_EQ(1, data->m_Blocks[1].m_Type);
    EXPECT_EQ(0, data->m_Blocks[1].m_Platform);
    FreeClusterAlbedoWorkspaceMaterialData(data);
}

TEST_F(GIDataFiles, AChartImageDescribesThePixelsItHoldsWhateverItReads)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool reads;
        int32_t width;
        int32_t height;
    };
    // A refused image keeps its own 3 x 3 description, whatever size the file claimed. The case
    // with both sizes negative has the positive product 2, and the last case ends inside the width
    // field.
    const Case cases[] = {
        {"two by one", gifixtures::EcmImageFile(2, 1), true, 2, 1},
        {"negative size", WithI32(gifixtures::EcmImageFile(2, 1), 0, -2), false, 3, 3},
        {"negative both", WithI32(WithI32(gifixtures::EcmImageFile(2, 1), 0, -2), 4, -1), false, 3, 3},
        {"zero size", gifixtures::EcmImageFile(0, 4), true, 0, 0},
        {"short texels", Truncated(gifixtures::EcmImageFile(2, 2), 1), false, 3, 3},
        {"short size", Bytes{1, 0, 0}, false, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put("ecm", c.bytes);
        FileAccessor file;
        ASSERT_TRUE(OpenGIDataFile(file, Root().c_str(), GetGIDataRelativePath(kHash, "ecm"), false));
        GIChartImage* image = CreateGIChartImage(3, 3);
        // Marks the last of the nine pixels. It lies beyond the four that the short 2 x 2 file
        // could fill, so it must survive each failed read.
        image->pixels[8] = 77;
        {
            ZelkoGeoStream stream(&file);
            EXPECT_EQ(c.reads, ReadGIChartImage(*image, stream));
        }
        EXPECT_EQ(c.width, image->width);
        EXPECT_EQ(c.height, image->height);
        // An empty image has no pixel buffer, and an image with an area must have one.
        EXPECT_EQ(c.width * c.height == 0, image->pixels == nullptr);
        if (c.reads && c.width > 0)
        {
            // The fixture numbers its texels from 1, so index 1 holds 2.
            EXPECT_EQ(2u, image->pixels[1]);
        }
        if (!c.reads)
        {
            EXPECT_EQ(77u, image->pixels[8]);
        }
        DestroyGIChartImage(image);
    }
}

TEST_F(GIDataFiles, AnRGBXFileWithAnUnknownChunkNamesItOnTheConsoleAndStillLoads)
{
    // The extra chunk sits between VERS and BODY, so the size and texels below are right only if
    // the reader steps over its six bytes.
    Put("rgb", gifixtures::RGBXTextureFile(2, 2, "ABCD"));
    LogCapture log;
    Geo::GeoRGBXTexture* texture = nullptr;
    ASSERT_TRUE(LoadRGBXTexture(Root().c_str(), kHash, texture));
    EXPECT_EQ(2, texture->GetWidth());
    EXPECT_EQ(0xff000003u, texture->GetTexels()[3]);
    texture->Release();
    // The notice goes to the console and not to the captured log messages, which stay empty.
    EXPECT_EQ(1, log.CountLines("Unknown block : ABCD"));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(GIDataFiles, TheStreamServesSmallReadsFromItsPageAndLargeOnesFromTheFile)
{
    Bytes bytes(3 * 4096 + 100);
    // i * 7 alone repeats every 256 bytes and would make all pages equal. The term i / 251 shifts
    // them apart: byte 0 is 0 and byte 4096 is 16, so data from the wrong page shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    const std::string path = m_Folder.Write("stream.bin", bytes.data(), bytes.size());
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileAccessRead));
    ZelkoGeoStream stream(&file);
    EXPECT_EQ(int64_t(bytes.size()), stream.GetLength());
    uint8_t small[16];
    // Read takes an element size and a count and returns whole elements, so elements of size 0
    // give 0.
    EXPECT_EQ(0u, stream.Read(small, 0, 4));
    // Reads inside the first page come from the buffer; one that straddles into the second page
    // goes to the file, which marks the stream's end flag.
    ASSERT_EQ(4u, stream.Read(small, 4, 4));
    EXPECT_EQ(0, std::memcmp(small, bytes.data(), 16));
    // These 16 bytes end exactly at the page boundary, so the first page still serves them and the
    // end flag stays clear.
    stream.SetPosition(4096 - 16);
    ASSERT_EQ(1u, stream.Read(small, 16, 1));
    EXPECT_EQ(0, std::memcmp(small, bytes.data() + 4096 - 16, 16));
    EXPECT_FALSE(stream.IsEof());
    // Six bytes lie in the first page and ten in the second. The end flag is then set although the
    // file goes on, so it does not by itself mean the end of the data.
    stream.SetPosition(4096 - 6);
    ASSERT_EQ(1u, stream.Read(small, 16, 1));
    EXPECT_EQ(0, std::memcmp(small, bytes.data() + 4096 - 6, 16));
    EXPECT_EQ(int64_t(4096 + 10), stream.GetPosition());
    EXPECT_TRUE(stream.IsEof());
    // Larger than a page: straight from the file.
    std::vector<uint8_t> large(2 * 4096 + 50);
    stream.SetPosition(30);
    ASSERT_EQ(large.size(), stream.Read(large.data(), 1, large.size()));
    EXPECT_EQ(0, std::memcmp(large.data(), bytes.data() + 30, large.size()));
    EXPECT_TRUE(stream.IsOk());
    // Near the end the page holds fewer bytes; a read past them fails once and for good.
    stream.SetPosition(int64_t(bytes.size()) - 4);
    ASSERT_EQ(1u, stream.Read(small, 4, 1));
    EXPECT_EQ(0, std::memcmp(small, bytes.data() + bytes.size() - 4, 4));
    EXPECT_EQ(0u, stream.Read(small, 4, 1));
    EXPECT_FALSE(stream.IsOk());
    // A large read at the end of the file gets nothing from it and fails instead of asking again.
    stream.SetPosition(int64_t(bytes.size()));
    EXPECT_EQ(0u, stream.Read(large.data(), 1, large.size()));
    // Reading works again after a seek, but the error stays: IsOk does not recover.
    stream.SetPosition(0);
    EXPECT_EQ(4u, stream.Read(small, 4, 4));
    EXPECT_FALSE(stream.IsOk());
}

TEST_F(GIDataFiles, TheStreamWritesSmallPiecesThroughItsPageAndLargeOnesStraight)
{
    const std::string path = PathOf("written.bin");
    // Larger than the page of 4096 bytes, so this piece takes the direct way to the file.
    Bytes large(5000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i % 253);
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileAccessReadWrite));
        ZelkoGeoStream stream(&file);
        const uint32_t header[2] = {0xAD105174u, 17};
        ASSERT_EQ(2u, stream.Write(header, 4, 2));
        // The eight header bytes may still wait in the page at this point. They have to come first
        // in the file, which the comparison from offset 8 below confirms.
        ASSERT_EQ(large.size(), stream.Write(large.data(), 1, large.size()));
        const uint16_t tail = 0xBEEF;
        ASSERT_EQ(1u, stream.Write(&tail, 2, 1));
        // Read back through the same stream: the page's written bytes reach the file first.
        stream.SetPosition(0);
        uint32_t back[2] = {0, 0};
        ASSERT_EQ(2u, stream.Read(back, 4, 2));
        EXPECT_EQ(17u, back[1]);
        EXPECT_TRUE(stream.IsOk());
    }
    // The stream and then its accessor went out of scope above, so this accessor sees what was
    // really stored.
    FileAccessor check;
    ASSERT_TRUE(check.OpenPath(path.c_str(), kFileAccessRead));
    ASSERT_EQ(uint64_t(8 + 5000 + 2), check.Size());
    Bytes stored(8 + 5000 + 2);
    uint64_t got = 0;
    ASSERT_TRUE(check.ReadAt(0, stored.size(), stored.data(), &got));
    EXPECT_EQ(0, std::memcmp(stored.data() + 8, large.data(), large.size()));
    // The tail is stored with its low byte first.
    EXPECT_EQ(0xEF, stored[8 + 5000]);
    EXPECT_EQ(0xBE, stored[8 + 5001]);
}
} // namespace gidatafiles_tests
