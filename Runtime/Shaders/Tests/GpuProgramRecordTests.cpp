/*
 * Builds GPU program records word by word and checks what ParseGpuProgramRecord makes of them: a
 * sub-program description with the code bytes, or null for a record it refuses. The order of the
 * writer calls is the format itself: header with keywords and code, channel source map and
 * channels, parameter blocks, then bindings. Block 0 supplies the loose parameters and each later
 * block becomes a constant buffer. The version in the header decides which optional words exist,
 * so a writer call that does not match the version shifts everything after it. The last test
 * compares the result with that of a second, separate reader.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tests/Support/FreshKeywordRegistry.h"
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordReader.h"
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordWriter.h"

namespace
{
// The end pointer is the true end of the vector, so a test controls the readable range through the
// vector's size alone. The code offset is optional and may stay null.
std::unique_ptr<ParsedGpuProgram> Parse(const std::vector<uint8_t>& bytes, uint32_t* codeOffset = nullptr)
{
    return ParseGpuProgramRecord(bytes.data(), bytes.data() + bytes.size(), codeOffset);
}

// Copies by size and not up to a terminator, so a stray zero byte inside a parsed name would make
// the comparison fail.
std::string Name(const core::string& name)
{
    return std::string(name.c_str(), name.size());
}

// A record of the version with one block 0 parameter, a constant buffer holding a struct (when
// the version stores structs) and a dotted parameter, and one texture binding (3, 2, flags 5).
std::vector<uint8_t> VersionedRecord(uint32_t version)
{
    GpuProgramRecordWriter w;
    w.Header(version, 4, {}, "code");
    // The channel source map, then a channel count of zero.
    w.Word(0).Word(0);
    w.Word(2);
    w.String("$Globals").Word(16).Word(1).Parameter("Light.color", 0, 1, 4, false, 0, 0);
    // The constant is the last version without structs, hence the strict comparison. From the next
    // version on each block ends with a struct count, which must be written even when it is zero.
    if (version > kGpuProgramRecordStructsAfter)
        w.Word(0);
    w.String("Lights").Word(64).Word(1).Parameter("Light.color", 0, 1, 4, false, 0, 16);
    // One struct: 32 is its size and the 1 after it the member count. The member is written as
    // plain "range"; the parser puts the struct's name in front of it.
    if (version > kGpuProgramRecordStructsAfter)
        w.Word(1).String("Light").Word(0).Word(2).Word(32).Word(1).Parameter("range", 0, 1, 1, false, 0, 12);
    // One binding of kind 0, a texture at index 3. The 2 after the index is the dimension in the
    // older layouts and the sampler index from 201802150 on.
    w.Word(1).String("_MainTex").Word(0).Word(3).Word(2);
    if (version > kGpuProgramRecordTextureFlagsAfter)
        w.Word(5);
    return w.Bytes();
}
}

TEST(GpuProgramRecord, EachVersionReadsItsOwnLayout)
{
    // One below the oldest version that is accepted, 201609011, which is the first row of the
    // table.
    EXPECT_EQ(Parse(VersionedRecord(201609010)), nullptr);
    struct Case
    {
        uint32_t version;
        bool structs;
        int dimension;
        bool multisampled;
        int sampler;
    };
    // The versions sit on both sides of a layout change: structs begin at 201703280, and the
    // sampler index begins at 201802150. At 201708220 the multisampled flag is already read, while
    // the sampler index is still 0.
    const Case cases[] = {
        {201609011, false, 2, false, 0},
        {201703279, false, 2, false, 0},
        {201703280, true, 2, false, 0},
        {201708220, true, 2, true, 0},
        {201802149, true, 2, true, 0},
        {201802150, true, 2, true, 2},  // flags 5: dimension 2, multisampled; sampler from the second word
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<ParsedGpuProgram> parsed = Parse(VersionedRecord(c.version));
        ASSERT_NE(parsed, nullptr) << c.version;
        const SerializedSubProgram& sub = parsed->subProgram;
        EXPECT_EQ(sub.m_GpuProgramType, 4);
        EXPECT_EQ(sub.m_ShaderHardwareTier, 3);
        EXPECT_EQ(sub.m_BlobIndex, SerializedSubProgram::kNoBlobIndex);
        // Block 0's parameter stays loose with its dotted name.
        ASSERT_EQ(sub.m_VectorParams.size(), 1u);
        EXPECT_EQ(Name(sub.m_VectorParams[0].m_Name), "Light.color");
        ASSERT_EQ(sub.m_ConstantBuffers.size(), 1u) << c.version;
        const ConstantBuffer& buffer = sub.m_ConstantBuffers[0];
        EXPECT_EQ(Name(buffer.m_Name), "Lights");
        EXPECT_EQ(buffer.m_Size, 64);
        ASSERT_EQ(sub.m_TextureParams.size(), 1u);
        const TextureParameter& texture = sub.m_TextureParams[0];
        EXPECT_EQ(texture.m_Index, 3);
        EXPECT_EQ(int(texture.m_Dim), c.dimension) << c.version;
        EXPECT_EQ(texture.m_MultiSampled, c.multisampled) << c.version;
        EXPECT_EQ(texture.m_SamplerIndex, c.sampler) << c.version;
        if (!c.structs)
        {
            // The parameter came before any struct of its buffer: it stays in the buffer.
            ASSERT_EQ(buffer.m_VectorParams.size(), 1u);
            EXPECT_TRUE(buffer.m_StructParams.empty());
            continue;
        }
        ASSERT_EQ(buffer.m_StructParams.size(), 1u);
        const StructParameter& light = buffer.m_StructParams[0];
        EXPECT_EQ(Name(light.m_Name), "Light");
        EXPECT_EQ(light.m_StructSize, 32);
        // Only "range" is a member. "Light.color" was read with the buffer's parameters, before
        // the struct existed, so it could not join it.
        ASSERT_EQ(light.m_VectorMembers.size(), 1u);
        EXPECT_EQ(Name(light.m_VectorMembers[0].m_Name), "Light.range");
    }
}

TEST(GpuProgramRecord, DottedNamesGoIntoTheStructOfTheLastBufferThatHasIt)
{
    GpuProgramRecordWriter w;
    w.Header(201802150, 4, {}, "");
    w.Word(0).Word(0);
    w.Word(3);
    // Block 0 has no parameters and no structs here. It never becomes a constant buffer, so three
    // blocks give two buffers below.
    w.String("").Word(0).Word(0).Word(0);
    // A struct read before the buffer's second parameter takes that parameter's member.
    w.String("First").Word(32).Word(0).Word(1).String("Light").Word(0).Word(1).Word(16).Word(0);
    w.String("Second").Word(48).Word(3);
    w.Parameter("Light.color", 0, 1, 4, false, 0, 0);  // Second has no struct "Light": a plain vector
    // The arguments after the name are type, rows, columns, matrix flag, array size and index; the
    // checks below read back 1, 4, 2 and 16 from this call.
    w.Parameter("zelko_World", 1, 4, 4, true, 2, 16);
    w.Parameter("Other.x", 0, 1, 1, false, 0, 32);
    w.Word(0);
    w.Word(0);
    const std::unique_ptr<ParsedGpuProgram> parsed = Parse(w.Bytes());
    ASSERT_NE(parsed, nullptr);
    const SerializedSubProgram& sub = parsed->subProgram;
    ASSERT_EQ(sub.m_ConstantBuffers.size(), 2u);
    const ConstantBuffer& second = sub.m_ConstantBuffers[1];
    // Matrices go into a list of their own, so the parameters before and after the matrix end up
    // next to each other, at 0 and 1.
    ASSERT_EQ(second.m_VectorParams.size(), 2u);
    EXPECT_EQ(Name(second.m_VectorParams[0].m_Name), "Light.color");
    EXPECT_EQ(second.m_VectorParams[0].m_Dim, 4);
    EXPECT_EQ(Name(second.m_VectorParams[1].m_Name), "Other.x");
    ASSERT_EQ(second.m_MatrixParams.size(), 1u);
    const MatrixParameter& world = second.m_MatrixParams[0];
    EXPECT_EQ(world.m_RowCount, 4);
    EXPECT_EQ(world.m_ArraySize, 2);
    EXPECT_EQ(world.m_Index, 16);
    EXPECT_EQ(int(world.m_Type), 1);
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_StructParams.size(), 1u);
}

TEST(GpuProgramRecord, BindingKindsChannelsAndCode)
{
    GpuProgramRecordWriter w;
    w.Header(201802150, 9, {}, "abcdef");
    // Source map 0x100 kept; the second binding of target 1 replaces the first; source 40 is no
    // channel at all and is dropped.
    w.Word(0x100).Word(4).Word(0).Word(1).Word(2).Word(1).Word(40).Word(5).Word(3).Word(6);
    w.Word(0);
    // Each binding is a name, a kind and two words, and a texture has the flags as a third. Kinds
    // 0 to 4 are texture, constant buffer, buffer, UAV and sampler.
    w.Word(6);
    w.String("PerDraw").Word(1).Word(7).Word(0);
    w.String("_Data").Word(2).Word(8).Word(0);
    w.String("_Out").Word(3).Word(9).Word(4);
    w.String("").Word(4).Word(10).Word(11);
    // Kind 9 lands in no list, but its two words must still be consumed, or the texture after it
    // would be read from the wrong place.
    w.String("_Unknown").Word(9).Word(1).Word(2);
    // Bit 0 of the flags is the multisampled bit and the bits above it are the dimension: 4 << 1
    // is 8, which reads back as dimension 4, not multisampled.
    w.String("_Tex").Word(0).Word(1).Word(0).Word((4u << 1) | 0);
    w.Word(0xDEADBEEF);  // trailing bytes are not read
    uint32_t codeOffset = 0;
    const std::unique_ptr<ParsedGpuProgram> parsed = Parse(w.Bytes(), &codeOffset);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(PeekGpuProgramType(w.Bytes().data(), w.Bytes().data() + w.Bytes().size()), 9u);
    EXPECT_EQ(std::string(parsed->code.begin(), parsed->code.end()), "abcdef");
    // Without keywords the code length is word 7, at byte 28. The code starts behind it, at byte
    // 32.
    EXPECT_EQ(codeOffset, 7u * 4 + 4);
    const SerializedSubProgram& sub = parsed->subProgram;
    // Four pairs of source and target were written: 0 to 1, 2 to 1, 40 to 5 and 3 to 6. The second
    // takes over the slot of the first and the third is dropped, which leaves two.
    ASSERT_EQ(sub.m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(sub.m_Channels.m_Channels[0].source, 2);
    EXPECT_EQ(sub.m_Channels.m_Channels[0].target, 1);
    EXPECT_EQ(sub.m_Channels.m_Channels[1].source, 3);
    // Each accepted source sets its own bit on top of the stored map. Source 0 keeps bit 0
    // although its binding was replaced, so the result is 0x10D.
    EXPECT_EQ(sub.m_Channels.m_SourceMap, 0x100 | 1 | 4 | 8);
    ASSERT_EQ(sub.m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(sub.m_ConstantBufferBindings[0].m_Index, 7);
    ASSERT_EQ(sub.m_BufferParams.size(), 1u);
    EXPECT_EQ(sub.m_BufferParams[0].m_Index, 8);
    ASSERT_EQ(sub.m_UAVParams.size(), 1u);
    EXPECT_EQ(sub.m_UAVParams[0].m_Index, 9);
    EXPECT_EQ(sub.m_UAVParams[0].m_OriginalIndex, 4);
    ASSERT_EQ(sub.m_Samplers.size(), 1u);
    // For a sampler the first word is the bind point and the second the sampler.
    EXPECT_EQ(sub.m_Samplers[0].sampler, 11u);
    EXPECT_EQ(sub.m_Samplers[0].bindPoint, 10);
    ASSERT_EQ(sub.m_TextureParams.size(), 1u);
    EXPECT_EQ(int(sub.m_TextureParams[0].m_Dim), 4);
    EXPECT_FALSE(sub.m_TextureParams[0].m_MultiSampled);
}

TEST(GpuProgramRecord, KeywordsSetTheirBitsAndAnOverLimitNameSetsNone)
{
    FreshKeywordRegistry registry;
    // The message is logged once per process, so an earlier test could have used it up. Clearing
    // has to come before the parse for the capture to see it.
    ClearLogOnceMessages();
    LogCapture log;
    // Takes every index that is still free, up to 256, so that the third keyword of the record
    // finds no room. "FILLER_200" is among the names as long as the registry starts with no more
    // than 200.
    for (int i = GetShaderKeywordCount(); i < 256; ++i)
        GetShaderKeywordIndex(("FILLER_" + std::to_string(i)).c_str());
    GpuProgramRecordWriter w;
    w.Header(201802150, 4, {"FOG_LINEAR", "FILLER_200", "OVER_THE_LIMIT"}, "");
    w.Word(0).Word(0).Word(0).Word(0);
    const std::unique_ptr<ParsedGpuProgram> parsed = Parse(w.Bytes());
    ASSERT_NE(parsed, nullptr);
    const ShaderKeywordSet& set = parsed->subProgram.m_KeywordSet;
    EXPECT_TRUE(set.IsEnabled(GetShaderKeywordIndex("FOG_LINEAR")));
    EXPECT_TRUE(set.IsEnabled(GetShaderKeywordIndex("FILLER_200")));
    EXPECT_EQ(set.Count(), 2) << "the name past the limit would have taken bit 255";
    EXPECT_NE(log.Text().find("OVER_THE_LIMIT"), std::string::npos) << log.Text();
}

TEST(GpuProgramRecord, DamagedRecordsAreRefusedWithoutReadingPastThem)
{
    const std::vector<uint8_t> record = MakeTypicalGpuProgramRecord(3, 2, 2, {"FOG_LINEAR"});
    // The whole record must parse first; otherwise the refusals below would not show that the cut
    // caused them.
    ASSERT_NE(Parse(record), nullptr);
    // Every cut before the last binding's end refuses the record; the buffer is exactly the cut,
    // so the sanitizer sees any read past it.
    for (size_t length = 0; length < record.size(); ++length)
    {
        // A fresh copy for each length. At length 0 the range is empty and its pointers may be
        // null.
        const std::vector<uint8_t> cut(record.begin(), record.begin() + length);
        EXPECT_EQ(ParseGpuProgramRecord(cut.data(), cut.data() + cut.size(), nullptr), nullptr) << length;
    }
    // The same for a record with a struct, whose name may be the item the cut fails on.
    const std::vector<uint8_t> structs = VersionedRecord(201802150);
    ASSERT_NE(Parse(structs), nullptr);
    for (size_t length = 0; length < structs.size(); ++length)
    {
        const std::vector<uint8_t> cut(structs.begin(), structs.begin() + length);
        EXPECT_EQ(ParseGpuProgramRecord(cut.data(), cut.data() + cut.size(), nullptr), nullptr) << "with a struct, " << length;
    }
    // Huge counts and lengths at every counted item.
    struct Huge
    {
        const char* what;
        size_t wordIndex;
    };
    GpuProgramRecordWriter header;
    header.Header(201802150, 4, {}, "");
    // No keywords and no code, so the header is 8 words long: word 8 is the source map, word 9 the
    // channel count and word 10 the block count.
    const size_t afterCode = header.Bytes().size() / 4;
    const Huge cases[] = {{"keyword count", 6}, {"code length", 7}, {"channel count", afterCode + 1}, {"block count", afterCode + 2}};
    for (const Huge& c : cases)
    {
        GpuProgramRecordWriter w;
        w.Header(201802150, 4, {}, "");
        w.Word(0).Word(0).Word(0).Word(0);
        std::vector<uint8_t> bytes = w.Bytes();
        // Close to the top of 32 bits, where a sum can wrap: 32 + 0xFFFFFFF0 is 16 in 32 bits,
        // which would look like an offset inside the record.
        const uint32_t huge = 0xFFFFFFF0u;
        memcpy(bytes.data() + 4 * c.wordIndex, &huge, 4);
        EXPECT_EQ(Parse(bytes), nullptr) << c.what;
    }
    // Seven bytes are one short of two words, and 0 is the answer when no type can be read. A
    // complete record of a refused version gives 0 as well.
    EXPECT_EQ(PeekGpuProgramType(record.data(), record.data() + 7), 0u);
    const std::vector<uint8_t> old = VersionedRecord(201609010);
    EXPECT_EQ(PeekGpuProgramType(old.data(), old.data() + old.size()), 0u);
}

TEST(GpuProgramRecord, TheEngineReadsWhatTheIndependentReaderReads)
{
    const std::vector<uint8_t> bytes = MakeTypicalGpuProgramRecord(40, 4, 8, {"FOG_LINEAR", "LIGHTMAP_ON"});
    record::Record expected;
    ASSERT_TRUE(record::ReadRecord(bytes.data(), bytes.size(), expected));
    // Turns the reader's keyword names into registry indices; keywordIndices is compared with the
    // parsed set below.
    record::InternRecordKeywords(expected);
    const std::unique_ptr<ParsedGpuProgram> parsed = Parse(bytes);
    ASSERT_NE(parsed, nullptr);
    const SerializedSubProgram& sub = parsed->subProgram;
    EXPECT_EQ(uint32_t(sub.m_GpuProgramType), expected.programType);
    EXPECT_EQ(std::vector<uint8_t>(parsed->code.begin(), parsed->code.end()), expected.code);
    for (int keyword : expected.keywordIndices)
        EXPECT_TRUE(sub.m_KeywordSet.IsEnabled(keyword)) << keyword;
    EXPECT_EQ(sub.m_KeywordSet.Count(), int(expected.keywordIndices.size()));
    // Comparing one to one needs a record without repeated targets or invalid sources, because the
    // engine's parser merges or drops those.
    ASSERT_EQ(sub.m_Channels.m_Channels.size(), expected.channels.size());
    for (size_t c = 0; c < expected.channels.size(); ++c)
    {
        EXPECT_EQ(uint32_t(sub.m_Channels.m_Channels[c].source), expected.channels[c].first);
        EXPECT_EQ(uint32_t(sub.m_Channels.m_Channels[c].target), expected.channels[c].second);
    }
    // Block 0's parameters are the loose ones, split by kind in order.
    ASSERT_EQ(expected.blocks.size(), 2u);
    // Each counter walks one of the two loose lists. The bound is asserted before each access, and
    // the increment sits in the last check for the parameter, which evaluates its argument once.
    size_t vectors = 0;
    size_t matrices = 0;
    for (const record::Parameter& p : expected.blocks[0].parameters)
    {
        if (p.matrix != 0)
        {
            ASSERT_LT(matrices, sub.m_MatrixParams.size());
            EXPECT_EQ(Name(sub.m_MatrixParams[matrices].m_Name), p.name);
            EXPECT_EQ(uint32_t(sub.m_MatrixParams[matrices++].m_Index), p.index);
        }
        else
        {
            ASSERT_LT(vectors, sub.m_VectorParams.size());
            EXPECT_EQ(Name(sub.m_VectorParams[vectors].m_Name), p.name);
            EXPECT_EQ(uint32_t(sub.m_VectorParams[vectors++].m_Dim), p.columns);
        }
    }
    // Both counters must have reached the end, so a parameter that only the engine reports is
    // noticed too.
    EXPECT_EQ(vectors, sub.m_VectorParams.size());
    EXPECT_EQ(matrices, sub.m_MatrixParams.size());
    ASSERT_EQ(sub.m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(Name(sub.m_ConstantBuffers[0].m_Name), expected.blocks[1].name);
    size_t textures = 0;
    for (const record::Binding& b : expected.bindings)
        textures += b.kind == 0;
    EXPECT_EQ(sub.m_TextureParams.size(), textures);
}
