/*
 * Drives GpuProgramMetal from its input bytes through compiling to the values it writes into
 * constant buffers. PutWord and MakeBlob build a byte blob, FromBlob hands it to CreateFromBlob,
 * and ProgramScope deletes the resulting program. The compile tests then read the program's state,
 * the stored library source or the captured log. The parameter test instead writes a stream of
 * headers and floats, and compares the bytes that land in a constant buffer entry. The fixture
 * saves and restores the global graphics caps, because the tessellation test changes them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferSetMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
const char kVertexText[] = "struct main0_in\n{\n    float4 in_POSITION0 [[attribute(0)]];\n};\n"
                           "vertex main0_out main0(main0_in in [[stage_in]], constant VGlobals& _13 [[buffer(0)]])\n{\n}\n";

// Grows the blob with zeros when the word would not fit and never shortens it, so words can be
// written in any order. The copy goes through memcpy because the offset need not be aligned for a
// uint32_t.
void PutWord(std::string& blob, size_t at, uint32_t word)
{
    if (blob.size() < at + 4)
        blob.resize(at + 4, '\0');
    memcpy(&blob[at], &word, 4);
}

// A blob as the data builder writes it: the 36-byte header, the entry with its terminator, the text.
std::string MakeBlob(const std::string& text, const std::string& entry = "main0", uint32_t maxFactor = 0)
{
    std::string blob(36, '\0');
    PutWord(blob, 0, GpuProgramMetal::kBlobMagic);
    PutWord(blob, 4, 36);
    PutWord(blob, 8, 2);
    // The text's offset counts the entry's terminator: for "main0" it is 36 + 5 + 1 = 42, which
    // the header test expects back as m_SourceOffset.
    PutWord(blob, 12, uint32_t(36 + entry.size() + 1));
    PutWord(blob, 24, maxFactor);
    // The offsets written above are right only if the entry follows the header directly and the
    // text follows the terminator directly. The text gets no terminator of its own, so its end is
    // known only from the blob's size.
    blob += entry;
    blob += '\0';
    blob += text;
    return blob;
}

// Owns one program and deletes it at the end of the scope, also when an ASSERT leaves the test
// early. The deletion is unconditional, so one pointer must belong to one scope only.
struct ProgramScope
{
    explicit ProgramScope(GpuProgramMetal* made) : program(made) {}
    ~ProgramScope() { ZELKO_DELETE(program, kMemGfxDevice); }
    GpuProgramMetal* operator->() const { return program; }
    GpuProgramMetal* program;
};

// Type 23 gives a program of stage 1 and type 24 one of stage 2, as the tests check. The size is
// passed along with the bytes, so zeros inside the blob do not cut it short. The caller must
// delete the result.
GpuProgramMetal* FromBlob(const std::string& blob, int type = 23)
{
    return GpuProgramMetal::CreateFromBlob(type, reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
}

class MetalGpuPrograms : public MetalTestDevice
{
protected:
    void SetUp() override
    {
        MetalTestDevice::SetUp();
        // Taken after the base set-up, so that whatever it puts into the caps is part of the saved
        // copy.
        m_SavedCaps = GraphicsCaps::Instance();
    }
    void TearDown() override
    {
        // The caps are one global instance; without this a test that changed them would affect the
        // tests that run after it. Restoring here also covers a test that an ASSERT ended early.
        GraphicsCaps::Instance() = m_SavedCaps;
        MetalTestDevice::TearDown();
    }
    GraphicsCaps m_SavedCaps;
};
}

TEST_F(MetalGpuPrograms, BlobHeadersAreReadOnlyAsFarAsTheBlobGoes)
{
    // The older layout has no magic: its first word is the text's offset, 40, and the name sits at
    // byte 4. Copying 6 bytes brings the terminator of "main0" along.
    std::string oldLayout(40, '\0');
    PutWord(oldLayout, 0, 40);
    memcpy(&oldLayout[4], "main0", 6);
    oldLayout += kVertexText;
    std::string unterminated = MakeBlob(kVertexText);
    // The entry offset points at the last three bytes of the text, none of which is zero, so a
    // search for the terminator reaches the end of the blob without finding one.
    PutWord(unterminated, 4, uint32_t(unterminated.size() - 3));
    std::string sourceOutside = MakeBlob(kVertexText);
    // An offset equal to the size is inside no byte: zero bytes of text would remain.
    PutWord(sourceOutside, 12, uint32_t(sourceOutside.size()));
    std::string entryOutside = MakeBlob(kVertexText);
    // This offset lies 16 below 2^32, so adding a length to it in 32 bits could wrap round to a
    // small number that looks valid.
    PutWord(entryOutside, 4, 0xFFFFFFF0u);
    // Ten bytes hold the whole magic and the word at 4, but only half of the word at 8 and nothing
    // of the text offset at 12.
    std::string shortHeader(10, '\0');
    PutWord(shortHeader, 0, GpuProgramMetal::kBlobMagic);
    shortHeader.resize(10);

    struct Case
    {
        const char* name;
        std::string blob;
        bool compiled;  // false: an empty program, still supported
        uint32_t version;
        uint32_t sourceOffset;
    };
    const Case cases[] = {
        {"the builder's layout", MakeBlob(kVertexText), true, 2, 42},
        {"the older layout with first word 40", oldLayout, true, 0, 40},
        {"an empty blob", std::string(), false, 2, 0},
        {"a blob shorter than its header", shortHeader, false, 2, 0},
        {"a source offset at the end", sourceOutside, false, 2, 0},
        {"an entry offset outside", entryOutside, false, 2, 0},
        {"a name without terminator", unterminated, false, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProgramScope program(FromBlob(c.blob));
        // A rejected blob still yields a program that counts as supported. What tells it apart is
        // the function count of 0 and the empty source, with version 2 and offset 0 left in place.
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(program->GetStage(), 1);
        EXPECT_EQ(program->m_Kind, 1);
        EXPECT_EQ(program->m_One, 2);
        EXPECT_EQ(program->GetFunctionCount(), c.compiled ? 1u : 0u);
        EXPECT_EQ(program->m_Version, c.version);
        EXPECT_EQ(program->m_SourceOffset, c.sourceOffset);
        if (c.compiled)
        {
            EXPECT_EQ(std::string(program->GetEntryName().c_str()), "main0");
            // Building the string from the stored size makes stray bytes after the text show up; a
            // comparison by terminator would miss them.
            EXPECT_EQ(std::string(program->GetSource().c_str(), program->GetSource().size()), kVertexText);
        }
        else
            EXPECT_TRUE(program->GetSource().empty());
    }
}

TEST_F(MetalGpuPrograms, AMissingEntryOrAFailedCompileIsUnsupportedAndReported)
{
    LogCapture capture;
    // This text compiles; only the lookup of the name fails, so the one message is about the entry
    // point.
    ProgramScope missing(FromBlob(MakeBlob(kVertexText, "nope"), 24));
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_EQ(missing->GetStage(), 2);
    EXPECT_EQ(capture.CountLines("Metal: Failed to get shader entry point 'nope'"), 1);

    ProgramScope failed(FromBlob(MakeBlob(std::string("#error this variant is not built\n") + kVertexText)));
    EXPECT_FALSE(failed->IsSupported());
    // Each failed compile gives two lines with this phrase, one from the compiler's message and
    // one from the #error line in the dumped text. The attribute line occurs only in the dump and
    // so counts once.
    EXPECT_EQ(capture.CountLines("this variant is not built"), 2) << "the message, then the text line by line";
    EXPECT_EQ(capture.CountLines("in_POSITION0 [[attribute(0)]]"), 1);
    // Failures are not remembered: the next request compiles again.
    EXPECT_EQ(failed->GetFunction(GpuProgramMetal::kNoRemap), nullptr);
    // Two lines from creation plus two from this second compile make 4.
    EXPECT_EQ(capture.CountLines("this variant is not built"), 4);

    GpuProgramMetal internal, misnamed;
    EXPECT_TRUE(internal.CreateFromSource(1, kVertexText, strlen(kVertexText), "main0"));
    EXPECT_EQ(internal.m_Kind, 1);
    // Unlike a program from a blob, one made from source stays supported after a failure, so
    // callers have to look at the returned bool.
    EXPECT_FALSE(misnamed.CreateFromSource(2, kVertexText, strlen(kVertexText), "other"));
    EXPECT_TRUE(misnamed.IsSupported()) << "the device's own programs report instead";
}

TEST_F(MetalGpuPrograms, RemapWordsCompileOnceEachBehindTheDefineLines)
{
    ProgramScope program(FromBlob(MakeBlob(kVertexText)));
    metalsw::MTLFunction* plain = program->GetFunction(GpuProgramMetal::kNoRemap);
    ASSERT_NE(plain, nullptr);
    // The lowest four bits are the first entry of XLT_REMAP_I. Clearing them puts 0 there, while
    // the untouched XLT_REMAP_O list still begins with 7, as the expected source below shows.
    const uint64_t lowestZero = GpuProgramMetal::kNoRemap & ~uint64_t(0xF);
    metalsw::MTLFunction* remapped = program->GetFunction(lowestZero);
    ASSERT_NE(remapped, nullptr);
    EXPECT_NE(remapped, plain);
    EXPECT_EQ(program->GetFunction(lowestZero), remapped);
    // Creation already compiled the kNoRemap function, so asking for it added nothing; the second
    // entry is the remapped one, and its repeated request was served from the first.
    EXPECT_EQ(program->GetFunctionCount(), 2u);

    // The text is joined by its length: a blob's text has zeros and no terminator.
    const std::string text = std::string(kVertexText) + std::string("\0tail", 5);
    // With kNoRemap no define lines are put in front, so the library's source equals the text byte
    // for byte, including the zero and the tail. The caller owns the returned library and releases
    // it.
    metalsw::MTLLibrary* asStored = GpuProgramMetal::CompileLibrary(text.data(), text.size(), GpuProgramMetal::kNoRemap);
    ASSERT_NE(asStored, nullptr);
    EXPECT_EQ(asStored->source(), text);
    metalsw::MTLLibrary* library = GpuProgramMetal::CompileLibrary(text.data(), text.size(), lowestZero);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->source(), "#define XLT_REMAP_I {0,6,5,4,3,2,1,0}\n#define XLT_REMAP_O {7,6,5,4,3,2,1,0}\n" + text);
    asStored->release();
    library->release();
}

TEST_F(MetalGpuPrograms, TheFastMathMarkerCountsAnywhereInTheText)
{
    // In the last row the marker comes after a zero byte, where a search that stops at a
    // terminator would not see it. Its length of 23 is the zero plus the marker's 22 characters.
    const std::pair<std::string, bool> cases[] = {
        {kVertexText, true},
        {std::string("// ZELKO_DISABLE_FASTMATH\n") + kVertexText, false},
        {std::string(kVertexText) + std::string("\0ZELKO_DISABLE_FASTMATH", 23), false},
    };
    for (const auto& c : cases)
    {
        metalsw::MTLLibrary* library = GpuProgramMetal::CompileLibrary(c.first.data(), c.first.size(), GpuProgramMetal::kNoRemap);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->fastMathEnabled(), c.second) << c.first;
        library->release();
    }
}

TEST_F(MetalGpuPrograms, TessellatedVertexFunctionsDeriveTheirGroupsAndFactors)
{
    const std::string text = "[[patch(triangle, 3)]] vertex main0_out main0(main0_in in [[stage_in]])\n{\n}\n"
                             "kernel void patchKernel(uint id [[thread_position_in_grid]])\n{\n}\n";
    // Has to be set before the program is created, because the tessellation numbers are derived
    // during creation.
    GraphicsCaps::Instance().metalHasTessellation = true;
    {
        ProgramScope program(FromBlob(MakeBlob(text)));
        EXPECT_EQ(program->m_PatchesPerThreadGroup, 10);
        // The blob's factor word is 0 here, which stands for no limit given and yields 64.
        EXPECT_EQ(program->m_MaxTessFactor, 64);
        EXPECT_EQ(program->m_TessFactorStepFunction, 1u);
        metalsw::NSAutoreleasePool pool;
        ASSERT_NE(program->GetPatchKernel(), nullptr);
        EXPECT_EQ(program->GetPatchKernel()->name(), "patchKernel");
    }
    {
        ProgramScope program(FromBlob(MakeBlob(text, "main0", 7)));
        // The stored 7 comes back as 8, so the factor in the blob is not taken over unchanged.
        EXPECT_EQ(program->m_MaxTessFactor, 8);
    }
    GraphicsCaps::Instance().metalHasTessellation = false;
    // The same blob without the capability: no group size, no factor and no kernel, although the
    // text still contains one.
    ProgramScope without(FromBlob(MakeBlob(text)));
    EXPECT_EQ(without->m_PatchesPerThreadGroup, 0);
    EXPECT_EQ(without->m_MaxTessFactor, 0);
    EXPECT_EQ(without->GetPatchKernel(), nullptr);
}

namespace
{
// A header word holds the element count in its high 16 bits and the position in its low 16, and
// the floats follow. Position 7 with count 1 gives 0x00010007; its four floats make the record 20
// bytes long. The count is of array elements, not of floats.
void AppendValue(std::vector<uint8_t>& stream, uint32_t position, uint32_t count, const std::vector<float>& data)
{
    const uint32_t header = (count << 16) | position;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&header);
    stream.insert(stream.end(), bytes, bytes + 4);
    const uint8_t* values = reinterpret_cast<const uint8_t*>(data.data());
    stream.insert(stream.end(), values, values + 4 * data.size());
}

void AppendEnd(std::vector<uint8_t>& stream)
{
    // An end marker is a header with position 0xFFFF and count 0 and no floats behind it. A real
    // parameter can therefore not use that position.
    AppendValue(stream, 0xFFFF, 0, {});
}
}

TEST_F(MetalGpuPrograms, ParametersAreConvertedIntoTheirConstantBufferAndNeverPastIt)
{
    GpuProgramParameters parameters;
    const int cb = parameters.AddConstantBuffer("VGlobals", 96, 0, 0);
    struct Member
    {
        const char* name;
        int offset;
        // Picks the stored form, as the checks below show: 0 a float, 1 a 32-bit integer, 2 a
        // bool, 3 a half, 4 a 16-bit integer.
        int dataType;
        int columns;
    };
    // Positions in the buffer's list follow the order they are added in.
    const Member members[] = {{"_Float", 0, 0, 1}, {"_Int", 4, 1, 1},   {"_IntNaN", 8, 1, 1},   {"_IntHuge", 12, 1, 1}, {"_Bool", 16, 2, 1},
                              {"_Half", 18, 3, 1}, {"_Short", 20, 4, 1}, {"_Vec", 32, 0, 4},    {"_Half2", 48, 3, 2},   {"_Past", 88, 0, 4}};
    for (const Member& m : members)
        parameters.AddValueParam(m.name, m.offset, 1, m.dataType, 1, m.columns, cb, -1, 0, nullptr);
    ASSERT_EQ(parameters.GetConstantBuffers()[0].members.size(), 10u);

    // Declared before the set that points at it, so it is destroyed after the set.
    MetalScratchBuffer scratch(0, 1 << 20, 4, 1);
    ConstantBufferSetMetal buffers;
    buffers.SetScratch(&scratch);
    const int entry = buffers.Add(parameters.GetConstantBuffers()[0].Key(), 96, 0, 1, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> stream;
    AppendEnd(stream);  // no loose values
    // One value for each of positions 0 to 6, so the order has to match the first seven members.
    const std::vector<float> singles[] = {{2.5f}, {-7.9f}, {nan}, {3.0e9f}, {-0.0f}, {70000.0f}, {70000.0f}};
    for (uint32_t p = 0; p < 7; ++p)
        AppendValue(stream, p, 1, singles[p]);
    AppendValue(stream, 7, 1, {1, 2, 3, 4});
    // A two-column vector still travels as four floats. The reader must step over both 9s, or it
    // would take them for the next header.
    AppendValue(stream, 8, 1, {0.5f, 1.5f, 9, 9});
    // _Past starts at 88 and needs 16 bytes, so it would end at 104 in a buffer of 96.
    AppendValue(stream, 9, 1, {5, 6, 7, 8});
    AppendEnd(stream);

    GpuProgramMetal program;
    program.SetName("Converted");
    LogCapture capture;
    program.ApplyParameters(parameters, stream.data(), stream.size(), buffers);
    // Applied twice to show that the overrun is reported once and not on each call.
    program.ApplyParameters(parameters, stream.data(), stream.size(), buffers);
    EXPECT_EQ(CountOccurrences(capture.Text(), "past the end of its constant buffer"), 1) << capture.Text();

    const uint8_t* bytes = buffers.GetEntryBytes(entry);
    ASSERT_NE(bytes, nullptr);
    auto word = [bytes](size_t at) {
        int32_t w;
        memcpy(&w, bytes + at, 4);
        return w;
    };
    auto half = [bytes](size_t at) {
        uint16_t h;
        memcpy(&h, bytes + at, 2);
        return h;
    };
    float f;
    memcpy(&f, bytes, 4);
    EXPECT_EQ(f, 2.5f);
    // Conversion to an integer cuts towards zero: -7.9 becomes -7, not -8.
    EXPECT_EQ(word(4), -7);
    EXPECT_EQ(word(8), 0) << "NaN";
    // 3.0e9 lies above 2147483647 and is clamped to it.
    EXPECT_EQ(word(12), INT32_MAX);
    EXPECT_EQ(bytes[16], 0) << "-0.0 is false";
    EXPECT_EQ(half(18), 0x7C00) << "70000 overflows to infinity";
    // 70000 is 65536 + 4464, so 4464 is stored; the short is cut, while the half before it went to
    // infinity.
    EXPECT_EQ(half(20), uint16_t(70000 & 0xFFFF)) << "the integer's low bits";
    float vec[4];
    memcpy(vec, bytes + 32, 16);
    EXPECT_EQ(vec[0], 1.0f);
    EXPECT_EQ(vec[3], 4.0f);
    EXPECT_EQ(half(48), FloatToHalf(0.5f));
    EXPECT_EQ(half(50), FloatToHalf(1.5f));
    EXPECT_EQ(half(52), 0) << "two columns write two values";
    // Bytes 88 to 95 would have held the first two floats, but no part of the value is written.
    EXPECT_EQ(word(88), 0) << "the value past the end was dropped";

    // A stream naming a parameter the buffer lacks stops there; one ending early reads nothing past it.
    std::vector<uint8_t> bad(stream.begin(), stream.begin() + 4);
    AppendValue(bad, 40, 1, {1.0f});
    program.ApplyParameters(parameters, bad.data(), bad.size(), buffers);
    // Ten bytes are the end marker, one header and half of its float, so the cut falls inside a
    // value.
    program.ApplyParameters(parameters, stream.data(), 10, buffers);
    buffers.Reset();
}

TEST_F(MetalGpuPrograms, TheDriversFactoryMakesAMetalProgramWithTheRecordsInputs)
{
    const std::string blob = MakeBlob(kVertexText);
    GpuProgramCreateRecord record;
    // An arbitrary word that must reach the program unchanged through the factory.
    record.vertexInputWord = 5;
    GpuProgram* program = CreateGpuProgramMetal(23, reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), record);
    ASSERT_NE(dynamic_cast<GpuProgramMetal*>(program), nullptr);
    EXPECT_EQ(program->m_VertexInputWord, 5);
    EXPECT_TRUE(program->IsSupported());
    ZELKO_DELETE(program, kMemGfxDevice);
}
