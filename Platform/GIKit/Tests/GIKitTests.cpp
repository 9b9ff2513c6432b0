/*
 * Tests the kit's allocator hook, half-float conversion, chunked texture loading, buffer size
 * functions and texture format check. For the loading tests, small builders nest byte vectors:
 * Body makes the content, Chunk or FullChunk puts a header on it, Form wraps the chunks, and
 * MemoryStream hands the result to Load. Sizes in headers are written apart from the content, so a
 * container can claim more than it holds. The fixture collects reports and console lines in static
 * vectors, which lets a test demand silence as well as a given text. Whatever a test creates it
 * must also release, because the fixture checks the live object count at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/Tests/GIKitTestSupport.h"

using namespace gikit;

namespace
{
// A stream over bytes in memory, failing as the engine's stream does: a read past the end
// delivers nothing and leaves the stream failed for good.
class MemoryStream : public Geo::IGeoInputStream
{
public:
    explicit MemoryStream(std::vector<uint8_t> bytes, bool lengthKnown = true) : m_Bytes(std::move(bytes))
    {
        // Set in the body because m_Length is not a member of this class; -1 stands for a length
        // the stream does not know.
        m_Length = lengthKnown ? int64_t(m_Bytes.size()) : -1;
    }
    size_t Read(void* destination, size_t elementSize, size_t count) override
    {
        // Multiplied in 64 bits so that the product is not cut short where size_t is narrower.
        const uint64_t size = uint64_t(elementSize) * count;
        if (size == 0)
            return 0;
        // Compares size with the bytes left rather than adding it to the position, so a huge size
        // cannot wrap around. With 72 bytes and position 70, a read of 4 fails because only 2 are
        // left, and the position stays at 70.
        if (m_Position < 0 || uint64_t(m_Position) > m_Bytes.size() || size > m_Bytes.size() - uint64_t(m_Position))
        {
            m_Ok = false;
            return 0;
        }
        std::memcpy(destination, m_Bytes.data() + m_Position, size);
        m_Position += int64_t(size);
        return count;
    }
    int64_t GetPosition() const override { return m_Position; }
    // Takes any position, even a negative one or one past the end; the next non-empty Read is what
    // fails then. It does not clear an earlier failure.
    bool SetPosition(int64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return m_Ok; }

private:
    std::vector<uint8_t> m_Bytes;
    int64_t m_Position = 0;
    // Once false it stays false. Read does not consult it, so a smaller read after a failed one
    // can still deliver bytes while IsOk reports the failure.
    bool m_Ok = true;
};

// Appends the value in the host's byte order. The tests that patch single bytes afterwards count
// on the low byte coming first.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

// Copies exactly four characters without a terminator, so id must have at least four.
void PutId(std::vector<uint8_t>& bytes, const char* id)
{
    bytes.insert(bytes.end(), id, id + 4);
}

// The chunk with its header; content as given.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& content, uint32_t declaredSize)
{
    std::vector<uint8_t> bytes;
    PutId(bytes, id);
    // Written as given and not checked against content, which is how the tests build chunks that
    // overstate their size.
    PutU32(bytes, declaredSize);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

// Four 32-bit values, then width * height texels counting up from firstTexel. Body(2, 3, 100) is
// 16 + 24 = 40 bytes with texels 100 to 105; the 7 and 9 are what GetValue(0) and GetValue(1) must
// return.
std::vector<uint8_t> Body(uint32_t width, uint32_t height, uint32_t firstTexel)
{
    std::vector<uint8_t> content;
    PutU32(content, width);
    PutU32(content, height);
    PutU32(content, 7);
    PutU32(content, 9);
    for (uint32_t i = 0; i < width * height; ++i)
        PutU32(content, firstTexel + i);
    return content;
}

// "FORM" size formType "VERS" 4 version, then the chunks.
std::vector<uint8_t> Form(const char* formType, const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> inner;
    PutId(inner, formType);
    std::vector<uint8_t> version;
    PutU32(version, 3);
    std::vector<uint8_t> vers = Chunk("VERS", version, 4);
    inner.insert(inner.end(), vers.begin(), vers.end());
    for (const std::vector<uint8_t>& chunk : chunks)
        inner.insert(inner.end(), chunk.begin(), chunk.end());
    // The form's size covers the form type and all chunks but not its own 8-byte header. With one
    // Body(2, 3, 100) that is 4 + 12 + 48 = 64, in a stream of 72 bytes.
    return Chunk("FORM", inner, uint32_t(inner.size()));
}

// For well-formed chunks: the declared size is the real one.
std::vector<uint8_t> FullChunk(const char* id, const std::vector<uint8_t>& content)
{
    return Chunk(id, content, uint32_t(content.size()));
}

// Counts what it hands out and checks that every free matches an allocation of its own.
class CountingAllocator : public Geo::AnsiAllocator
{
public:
    void* MallocAligned(size_t size, size_t alignment, const char* tag) override
    {
        void* memory = Geo::AnsiAllocator::MallocAligned(size, alignment, tag);
        ++live;
        lastTag = tag;
        lastAlignment = alignment;
        return memory;
    }
    void FreeAligned(void* memory, size_t alignment, const char* tag) override
    {
        --live;
        Geo::AnsiAllocator::FreeAligned(memory, alignment, tag);
    }
    // Blocks handed out and not yet given back. The tag and alignment below are recorded on
    // allocation only, so a free leaves them as they were.
    int live = 0;
    std::string lastTag;
    size_t lastAlignment = 0;
};
} // namespace

TEST_F(GIKitFacade, TheInstalledAllocatorServesEveryAllocationUntilItIsRemoved)
{
    CountingAllocator counting;
    Geo::GeoInstallAllocator(&counting);
    void* block = Geo::GeoAlignedMalloc(100, 64, "block tag");
    EXPECT_EQ(1, counting.live);
    EXPECT_EQ("block tag", counting.lastTag);
    EXPECT_EQ(64u, counting.lastAlignment);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    // Creating the texture must cost exactly one allocation, and that one has to come from the
    // installed allocator too.
    EXPECT_EQ(2, counting.live);
    texture->Release();
    Geo::GeoAlignedFree(block, 64, "block tag");
    // FreeAligned would lower the count even for null, so the zero below also proves that the kit
    // does not pass a null block on.
    Geo::GeoAlignedFree(nullptr, 16, "nothing");
    EXPECT_EQ(0, counting.live);

    // The allocator lives on this test's stack and must be removed before the test returns. The
    // checks above are all EXPECT, so a failed one still reaches this line.
    Geo::GeoInstallAllocator(nullptr);
    void* builtIn = Geo::GeoAlignedMalloc(8, 16, "built-in");
    EXPECT_EQ(0, counting.live);
    Geo::GeoAlignedFree(builtIn, 16, "built-in");
}

TEST_F(GIKitFacade, HalfConversionsRoundToNearestEvenAndKeepSpecialValues)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    // The last two halfway cases work as a pair. Just above 1 the half step is 2^-10, so 1 + 2^-11
    // lies between 0x3c00 and 0x3c01, and 1 + 3 * 2^-11 between 0x3c01 and 0x3c02. Always rounding
    // up would break the first, always truncating the second.
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65520.0f, 0x7c00},                     // halfway above the largest half: rounds to infinity
        {std::ldexp(1.0f, -24), 0x0001},        // the smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},        // halfway to it: even is zero
        {std::ldexp(3.0f, -25), 0x0002},        // halfway between 1 and 2 subnormal steps: even
        {1.0f + std::ldexp(1.0f, -11), 0x3c00}, // halfway, even below
        {1.0f + std::ldexp(3.0f, -11), 0x3c02}, // halfway, even above
        {std::numeric_limits<float>::infinity(), 0x7c00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, Geo::FloatToHalf(c.value)) << c.value;
    // Asks only for some NaN, since the bit pattern of a NaN is not fixed.
    EXPECT_TRUE(std::isnan(Geo::HalfToFloat(Geo::FloatToHalf(std::nanf("")))));
    // Every finite half survives the round trip through float.
    for (uint32_t bits = 0; bits < 0x10000; ++bits)
    {
        // An exponent of all ones means infinity or NaN; both are covered above.
        if ((bits & 0x7c00u) == 0x7c00u)
            continue;
        // ASSERT stops at the first mismatch instead of printing thousands.
        ASSERT_EQ(bits, Geo::FloatToHalf(Geo::HalfToFloat(uint16_t(bits)))) << bits;
    }
    EXPECT_EQ(1.0f, Enlighten::kDefaultLightFalloffTable[15]);
}

TEST_F(GIKitFacade, AnRGBXTextureLoadsItsBodyAndRefusesBadContainers)
{
    const std::vector<uint8_t> good = Form("RTEX", {FullChunk("BODY", Body(2, 3, 100))});
    std::vector<uint8_t> truncated = good;
    // Cuts the last texel in half while the form and body sizes still promise all 72 bytes.
    truncated.resize(good.size() - 2);
    // A body that claims more texels than its chunk holds.
    std::vector<uint8_t> overlong = Form("RTEX", {FullChunk("BODY", Body(2, 3, 100))});
    // Offset 36 is the height: 8 bytes of form header, 4 of form type, 12 of version chunk, 8 of
    // body header and 4 of width. It goes from 3 to 65535 while the chunk still declares 40 bytes.
    std::memcpy(overlong.data() + 36, "\xff\xff\x00\x00", 4);
    // A form and body that claim far more than the stream holds: refused before any allocation.
    std::vector<uint8_t> huge = Form("RTEX", {Chunk("BODY", Body(0, 0, 0), 0xfffffff0u)});
    std::memcpy(huge.data() + 4, "\xff\xff\xff\xff", 4);
    // Width and height become 30000 each. Their texels take 3,600,000,000 bytes, which is less
    // than the body chunk declares, so comparing texels with the chunk size alone would not catch
    // it; the stream itself holds 48 bytes.
    std::memcpy(huge.data() + 32, "\x30\x75\x00\x00\x30\x75\x00\x00", 8);
    std::vector<uint8_t> badVers = good;
    badVers[15] = uint8_t('X'); // "VERS" becomes "VERX"

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
        // Null where the load must stay silent, even if it fails; only the wrong form type is
        // reported.
        const char* report;
    };
    const Case cases[] = {
        {"good", good, true, nullptr},
        {"unknown chunk first", Form("RTEX", {FullChunk("NOTE", {1, 2, 3, 4}), FullChunk("BODY", Body(2, 3, 100))}), true, nullptr},
        {"no body", Form("RTEX", {}), true, nullptr},
        {"wrong form type", Form("RTEY", {FullChunk("BODY", Body(2, 3, 100))}), false, "16 Stream is not a GeoRGBXTexture object"},
        {"wrong form id", Chunk("FORN", {}, 0), false, nullptr},
        {"wrong version id", badVers, false, nullptr},
        {"truncated", truncated, false, nullptr},
        {"texels beyond the chunk", overlong, false, nullptr},
        {"a body larger than the stream", huge, false, nullptr},
        {"chunk beyond the form", Form("RTEX", {Chunk("BODY", Body(2, 3, 100), 1000)}), false, nullptr},
        {"empty", {}, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Reports.clear();
        // A new texture for each case, because a failed load leaves earlier texels in place.
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        ASSERT_NE(nullptr, texture);
        MemoryStream stream(c.bytes);
        EXPECT_EQ(c.loads, texture->Load(stream));
        if (c.report != nullptr)
            EXPECT_EQ(std::vector<std::string>{c.report}, s_Reports);
        else
            EXPECT_TRUE(s_Reports.empty());
        // A form without a body loads as well, so texels are read only where there are some.
        if (c.loads && texture->GetTexels() != nullptr)
        {
            EXPECT_EQ(2, texture->GetWidth());
            EXPECT_EQ(3, texture->GetHeight());
            EXPECT_EQ(7u, texture->GetValue(0));
            EXPECT_EQ(9u, texture->GetValue(1));
            EXPECT_EQ(100u, texture->GetTexels()[0]);
            EXPECT_EQ(105u, texture->GetTexels()[5]);
        }
        texture->Release();
    }
    // The console lines are not cleared between cases, so this also shows that no other case
    // printed anything.
    EXPECT_EQ(std::vector<std::string>{"Unknown block : NOTE\n"}, s_Lines);
}

TEST_F(GIKitFacade, AFailedLoadKeepsTheTexelsOfTheLastCompleteBody)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    MemoryStream first(Form("RTEX", {FullChunk("BODY", Body(1, 1, 42))}));
    ASSERT_TRUE(texture->Load(first));
    std::vector<uint8_t> cut = Form("RTEX", {FullChunk("BODY", Body(4, 4, 0))});
    // Drops the last of 16 texels. The new width and height are still readable, so the load fails
    // late, when a careless loader would already have overwritten the old size.
    cut.resize(cut.size() - 4);
    MemoryStream second(cut);
    EXPECT_FALSE(texture->Load(second));
    EXPECT_EQ(1, texture->GetWidth());
    EXPECT_EQ(1, texture->GetHeight());
    EXPECT_EQ(42u, texture->GetTexels()[0]);
    texture->Release();
}

TEST_F(GIKitFacade, SizeFunctionsReadTheBlocksAndRefuseMalformedOnes)
{
    // Two points of six floats, then a block that claims three.
    std::vector<uint8_t> points;
    PutU32(points, 2);
    for (int i = 0; i < 12; ++i)
    {
        const float value = float(i);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        points.insert(points.end(), p, p + 4);
    }
    Enlighten::InputWorkspace workspace;
    Enlighten::InitialiseInputWorkspace(&workspace);
    EXPECT_EQ(Geo::GeoGuid::Invalid(), workspace.m_SystemId);
    EXPECT_EQ(-1, Enlighten::GetNumberOfPointsInInputWorkspace(&workspace));
    // The block points into the vector, so points must not grow from here on; later changes are
    // made in place.
    workspace.m_Blocks[0].m_DataStart = points.data();
    workspace.m_Blocks[0].m_Length = int32_t(points.size());
    EXPECT_EQ(2, Enlighten::GetNumberOfPointsInInputWorkspace(&workspace));
    EXPECT_EQ(16 + 2 * 4, Enlighten::CalcAlbedoBufferSize(&workspace));
    EXPECT_EQ(16 + 2 * 8, Enlighten::CalcEmissiveBufferSize(&workspace));
    float position[3];
    float normal[3];
    ASSERT_TRUE(Enlighten::GetInputWorkspaceDebugPoint(&workspace, 1, position, normal));
    // Each point is a position followed by a normal, so point 1 starts at float 6 and its normal
    // ends at float 11. The lighting array below has three floats a point, so point 1 starts there
    // at 4.
    EXPECT_EQ(6.0f, position[0]);
    EXPECT_EQ(11.0f, normal[2]);
    EXPECT_FALSE(Enlighten::GetInputWorkspaceDebugPoint(&workspace, 2, position, normal));
    const float lighting[6] = {1, 2, 3, 4, 5, 6};
    float lit[3];
    ASSERT_TRUE(Enlighten::GetInputWorkspaceLitDebugPoint(&workspace, lighting, 1, position, lit));
    EXPECT_EQ(4.0f, lit[0]);
    alignas(16) uint8_t memory[64];
    EXPECT_NE(nullptr, Enlighten::CreateAlbedoBuffer(memory, &workspace));
    // One byte off the 16-byte alignment must be refused.
    EXPECT_EQ(nullptr, Enlighten::CreateAlbedoBuffer(memory + 1, &workspace));

    // Raises the count from 2 to 3 through its low byte. Three points need 4 + 3 * 24 = 76 bytes,
    // but the block's length stays at 52.
    points[0] = 3;
    EXPECT_EQ(-1, Enlighten::CalcAlbedoBufferSize(&workspace));
    EXPECT_EQ(-1, Enlighten::CalcEmissiveBufferSize(nullptr));
    EXPECT_EQ(nullptr, Enlighten::CreateEmissiveBuffer(memory, &workspace));

    std::vector<uint8_t> materials(4 + 16, 0);
    materials[0] = 1;
    Enlighten::ClusterAlbedoWorkspaceMaterialData materialData;
    Enlighten::InitialiseClusterAlbedoWorkspaceMaterialData(&materialData);
    EXPECT_EQ(-1, Enlighten::CalcDynamicMaterialWorkspaceSize(&materialData));
    materialData.m_Blocks[0].m_DataStart = materials.data();
    materialData.m_Blocks[0].m_Length = int32_t(materials.size());
    EXPECT_EQ(16 + 16, Enlighten::CalcDynamicMaterialWorkspaceSize(&materialData));
    EXPECT_NE(nullptr, Enlighten::CreateDynamicMaterialWorkspace(memory, &materialData));
    // One byte short of the 4 + 16 that a single material needs.
    materialData.m_Blocks[0].m_Length = 19;
    EXPECT_EQ(-1, Enlighten::CalcMaterialGuidsLookupWorkspaceSize(&materialData));

    Enlighten::RadSystemCore core;
    Enlighten::InitialiseRadSystemCore(&core);
    core.m_OutputWidth = 65;
    core.m_OutputHeight = 33;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(&core, 1, width, height));
    // 65 x 33 is halved and rounded down.
    EXPECT_EQ(32, width);
    EXPECT_EQ(16, height);
    EXPECT_FALSE(Enlighten::GetTextureSize(nullptr, 1, width, height));
    // The refusals so far must all have been silent, so the single report expected at the end
    // comes from the endian conversion.
    EXPECT_TRUE(s_Reports.empty());
    EXPECT_TRUE(Enlighten::ConvertEndian(Geo::eConvertNone, &core));
    EXPECT_FALSE(Enlighten::ConvertEndian(Geo::eConvertSwap, &core));
    EXPECT_EQ(1u, s_Reports.size());
}


TEST_F(GIKitFacade, BindingATextureOfAnotherFormatIsRefusedWithTheKitsReport)
{
    // A null address and a pitch of 0 will do, as this test is only about the format.
    BufferUpdater updater(Enlighten::kTextureFormatRGB9E5, nullptr, 0);
    BufferTexture texture(&updater);
    BufferTexture empty(nullptr);
    EXPECT_TRUE(Enlighten::CheckGpuTextureFormat(&texture, Enlighten::kTextureFormatRGB9E5));
    EXPECT_TRUE(s_Reports.empty());
    EXPECT_FALSE(Enlighten::CheckGpuTextureFormat(&texture, Enlighten::kTextureFormatRGBM));
    EXPECT_FALSE(Enlighten::CheckGpuTextureFormat(&empty, Enlighten::kTextureFormatRGBM));
    EXPECT_FALSE(Enlighten::CheckGpuTextureFormat(nullptr, Enlighten::kTextureFormatRGBM));
    // The wrong format, the texture without an updater and the null texture each add the same
    // report.
    EXPECT_EQ(std::vector<std::string>(3, "16 SetGpuTexture: incompatible texture format"), s_Reports);
}
