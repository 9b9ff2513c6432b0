/*
 * Checks the path from a shader's compressed program tables to one program record. The renderer
 * picks a platform, the platform's position in the list picks the table entry,
 * ReadShaderProgramBlob decompresses that entry, and FindProgramBlobEntry then finds a record
 * inside the result. The tables and blobs are built in code, so each damaged case differs from a
 * good one by a known change. LogCapture tells the refusals that print a message from those that
 * stay silent.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "Runtime/File/Decompressor.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordWriter.h"

namespace
{
dynamic_array<uint32_t> Words(std::initializer_list<uint32_t> values)
{
    dynamic_array<uint32_t> words(kMemTempAlloc);
    words.assign(values.begin(), values.end());
    return words;
}

// One repeated byte and a chosen size are enough to tell which entry or record came back.
std::vector<uint8_t> Entry(uint8_t fill, size_t size)
{
    return std::vector<uint8_t>(size, fill);
}

std::vector<uint8_t> AsVector(const dynamic_array<uint8_t>& blob)
{
    return std::vector<uint8_t>(blob.begin(), blob.end());
}
}

TEST(ShaderProgramBlob, ThePlatformOfTheRendererIsChosen)
{
    struct Case
    {
        std::initializer_list<uint32_t> platforms;
        int renderer;
        size_t expected;
        const char* log;
    };
    // The expected number is a position in the list, not a platform: OpenGLES20 finds platform 5
    // at position 2 of {14, 9, 5}. The null renderer takes position 0 without a message, whatever
    // stands there. A platform that is not listed also gives 0, but logs the number it looked for,
    // and of two equal platforms the first is taken.
    const Case cases[] = {
        {{14, 9, 5}, kGfxRendererMetal, 0, ""},
        {{14, 9, 5}, kGfxRendererOpenGLES20, 2, ""},
        {{14, 9, 5}, kGfxRendererOpenGLES3x, 1, ""},
        {{14, 9, 5}, kGfxRendererNull, 0, ""},
        {{5, 9}, kGfxRendererNull, 0, ""},
        {{9}, kGfxRendererMetal, 0, "Desired shader compiler platform 14 is not available in shader blob\n"},
        {{14, 9, 9}, kGfxRendererOpenGLES3x, 1, ""},
        {{9}, 99, 0, "Desired shader compiler platform 21 is not available in shader blob\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(SelectShaderPlatformIndex(Words(c.platforms), c.renderer), c.expected) << c.renderer;
        EXPECT_EQ(log.Text(), c.log);
    }
    EXPECT_EQ(GetShaderCompilerPlatform(kGfxRendererOpenGLES3x), 9u);
    EXPECT_EQ(GetShaderCompilerPlatform(kGfxRendererOpenGLESExtra), 15u);
    // Renderer numbers below and above the known ones give the same "none" value.
    EXPECT_EQ(GetShaderCompilerPlatform(-1), kShaderCompilerPlatformNone);
    EXPECT_EQ(GetShaderCompilerPlatform(24), kShaderCompilerPlatformNone);
}

TEST(ShaderProgramBlob, TheReadKeepsOnlyTheRenderersEntry)
{
    // Metal's platform 14 is second here, so a read that simply took entry 0 would return the 300
    // bytes of 0x11 and fail.
    const ShaderProgramBlobTables tables = CompressProgramBlobs({9, 14}, {Entry(0x11, 300), Entry(0x22, 500)});
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    LogCapture log;
    ReadShaderProgramBlob(tables, kGfxRendererMetal, core::string("Test"), blob);
    EXPECT_EQ(AsVector(blob), Entry(0x22, 500));
    // The same blob is used again: the 300 bytes must replace the 500 of the read before, not
    // follow them.
    ReadShaderProgramBlob(tables, kGfxRendererOpenGLES3x, core::string("Test"), blob);
    EXPECT_EQ(AsVector(blob), Entry(0x11, 300));
    EXPECT_EQ(log.Text(), "");

    // Empty tables leave the blob as it was and say nothing.
    ReadShaderProgramBlob(ShaderProgramBlobTables(), kGfxRendererMetal, core::string("Test"), blob);
    EXPECT_EQ(blob.size(), 300u);
    // The chosen index past the decompressed lengths: nothing decompressed, nothing logged.
    ShaderProgramBlobTables shortLengths = CompressProgramBlobs({9, 14}, {Entry(1, 10), Entry(2, 10)});
    // Metal's entry has index 1 but only one decompressed length is left, so the index is just
    // past the end.
    shortLengths.decompressedLengths.resize_uninitialized(1);
    ReadShaderProgramBlob(shortLengths, kGfxRendererMetal, core::string("Test"), blob);
    EXPECT_EQ(blob.size(), 300u);
    EXPECT_EQ(log.Text(), "");
}

TEST(ShaderProgramBlob, DamagedEntriesAreRefusedWithTheShadersName)
{
    struct Case
    {
        const char* what;
        void (*damage)(ShaderProgramBlobTables& tables);
        // True when the blob ends up empty, false when it keeps what it held before the call.
        bool emptied;
    };
    // The first four are refused on the numbers alone, before the blob is touched: a range one
    // byte too long, a size above 255 times the compressed bytes, and two tables without entry 0.
    // The last has valid numbers and fails only while decoding, when the old content is already
    // gone.
    const Case cases[] = {
        {"range past the compressed bytes", [](ShaderProgramBlobTables& t) { t.compressedLengths[0] += 1; }, false},
        {"a length no block produces", [](ShaderProgramBlobTables& t) { t.decompressedLengths[0] = t.compressedLengths[0] * 255 + 1; }, false},
        {"an offset table short of the entry", [](ShaderProgramBlobTables& t) { t.offsets.clear(); }, false},
        {"a compressed-length table short of the entry", [](ShaderProgramBlobTables& t) { t.compressedLengths.clear(); }, false},
        {"bytes that do not decode", [](ShaderProgramBlobTables& t) { memset(t.compressedBlob.data(), 0xFF, t.compressedBlob.size()); }, true},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, since the damage is done in place.
        ShaderProgramBlobTables tables = CompressProgramBlobs({9}, {Entry(0x33, 4000)});
        c.damage(tables);
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        // Three bytes from before the read tell an untouched blob (size 3) from an emptied one
        // (size 0).
        for (int i = 0; i < 3; ++i)
            blob.push_back(7);
        LogCapture log;
        ReadShaderProgramBlob(tables, kGfxRendererOpenGLES3x, core::string("Broken/Shader"), blob);
        EXPECT_NE(log.Text().find("Shader 'Broken/Shader'"), std::string::npos) << c.what << ": " << log.Text();
        EXPECT_EQ(blob.size(), c.emptied ? 0u : 3u) << c.what;
    }
    // An empty entry or an offset outside the compressed bytes is not decompressed, silently.
    ShaderProgramBlobTables outside = CompressProgramBlobs({9}, {Entry(1, 10)});
    // The size itself is the first offset outside the bytes.
    outside.offsets[0] = uint32_t(outside.compressedBlob.size());
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    // The decompressor is created under kMemTempAlloc, so the deleter has to release it with the
    // same label.
    std::unique_ptr<IDecompressor, void (*)(IDecompressor*)> decompressor(CreateDecompressor(3, kMemTempAlloc),
                                                                          [](IDecompressor* d) { ZELKO_DELETE(d, kMemTempAlloc); });
    // True although nothing is written: these two calls count as nothing to do, not as failures.
    // The first has the offset outside, the second a decompressed length of 0.
    EXPECT_TRUE(DecompressShaderPlatformBlob(*decompressor, outside.compressedBlob, blob, 10, outside.compressedLengths[0], outside.offsets[0]));
    EXPECT_TRUE(DecompressShaderPlatformBlob(*decompressor, outside.compressedBlob, blob, 0, outside.compressedLengths[0], 0));
    EXPECT_TRUE(blob.empty());
}

TEST(ShaderProgramBlob, RecordLookupsStayInsideTheBlob)
{
    // The blob is a 4-byte count, then 8 bytes of offset and length for each record, then the
    // records. With two records the directory ends at 4 + 2 * 8 = 20, record 0 fills 20 to 32 and
    // record 1 fills 32 to 52.
    const std::vector<uint8_t> bytes = MakeProgramBlob({Entry(1, 12), Entry(2, 20)});
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    blob.assign(bytes.begin(), bytes.end());
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(FindProgramBlobEntry(blob, 0, &data, &length));
    EXPECT_EQ(data, blob.data() + 20);
    EXPECT_EQ(length, 12u);
    ASSERT_TRUE(FindProgramBlobEntry(blob, 1, &data, &length));
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(length, 20u);
    // An index equal to the count fails, and the outputs are cleared so that the previous record's
    // pointer and length do not remain.
    EXPECT_FALSE(FindProgramBlobEntry(blob, 2, &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);

    struct Case
    {
        const char* what;
        size_t word;
        uint32_t value;
    };
    // The word counts 4-byte steps from the start: 0 is the record count, 1 and 2 are the offset
    // and length of record 0. A count of 100 needs 4 + 800 bytes of directory, and a length of 33
    // ends at 20 + 33 = 53, one byte past the 52.
    const Case damaged[] = {
        {"a count whose directory passes the end", 0, 100},
        {"an offset past the end", 1, 1000},
        {"a length past the end", 2, 33},  // record 0 starts at 20 of 52 bytes
    };
    for (const Case& c : damaged)
    {
        // A copy, so that each case has just one wrong word.
        dynamic_array<uint8_t> broken(blob);
        memcpy(broken.data() + 4 * c.word, &c.value, 4);
        EXPECT_FALSE(FindProgramBlobEntry(broken, 0, &data, &length)) << c.what;
    }
    // With 0 and then 3 bytes not even the 4-byte count can be read.
    dynamic_array<uint8_t> tiny(kMemTempAlloc);
    EXPECT_FALSE(FindProgramBlobEntry(tiny, 0, &data, &length));
    for (int i = 0; i < 3; ++i)
        tiny.push_back(0);
    EXPECT_FALSE(FindProgramBlobEntry(tiny, 0, &data, &length));
}
