// Dynamic fonts over the fonts package's sans-serif face: face set-up and metrics, FreeType
// rasterization (sizes, synthesized styles, monochrome), the family search through an injected
// system lookup, and packing glyphs into the texture through sub-uploads or the CPU image.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontTexture.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

using namespace TextRendering;
using namespace TextRenderingTests;

namespace
{
// The log is a function-local static because the lookup is installed as a free function, which has
// no fixture to write to. It lasts longer than one test, so TearDown empties it, and a test that
// counts calls compares against the size it saw beforehand.
std::vector<std::string>& LookupCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Notes the family with a suffix for each style asked for, so a bold italic request for "X" is
// logged as "X +b +i". The default-constructed answer stands for a family the system does not
// have, which sends the search on to its next candidate.
SystemFontInfo RecordingLookup(const core::string& family, bool bold, bool italic)
{
    LookupCalls().push_back(std::string(family.c_str()) + (bold ? " +b" : "") + (italic ? " +i" : ""));
    return SystemFontInfo();
}

// The bool parameter picks the upload path: true writes glyphs through the texture's CPU image,
// false sends sub-uploads to the recording device. Each test body runs once per path, so its
// expectations must hold for both or branch on GetParam().
class DynamicFontTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (SansFaceBytes().empty())
            GTEST_SKIP() << "the fonts package is not installed";
        // Both settings live in one shared instance and would leak into later tests. The size
        // limit is saved as well, although SetUp leaves it alone, because one test lowers it to
        // 256.
        m_SavedCPUImage = GraphicsCaps::Instance().updateTexturesThroughCPUImage;
        m_SavedMaxSize = GraphicsCaps::Instance().maxTextureSize;
        GraphicsCaps::Instance().updateTexturesThroughCPUImage = GetParam();
        // Family searches never reach the machine's own fonts.
        SetSystemFontLookup(&RecordingLookup);
        // The generator cache is not part of the fixture, so whatever earlier tests left in it is
        // dropped before this one starts.
        FlushTextMeshGenerators();
    }
    void TearDown() override
    {
        // Generators go first because they refer to the fonts they were laid out with; destroying
        // the fonts first would leave cached entries naming fonts that no longer exist.
        FlushTextMeshGenerators();
        for (Font* font : m_Fonts)
            DestroyFont(font);
        GraphicsCaps::Instance().updateTexturesThroughCPUImage = m_SavedCPUImage;
        GraphicsCaps::Instance().maxTextureSize = m_SavedMaxSize;
        SetSystemFontLookup(nullptr);
        LookupCalls().clear();
    }
    // The font is remembered for TearDown. m_Texture follows the most recent call, so after a
    // second Dynamic() the texture helpers below look at the second font's texture.
    Font* Dynamic(int size = 16)
    {
        Texture2D* texture = nullptr;
        m_Fonts.push_back(MakeDynamicFont(texture, size));
        m_Texture = texture;
        return m_Fonts.back();
    }
    // The texture's bytes as last written: the CPU image, or what the device received.
    std::vector<uint8_t> TextureBytes()
    {
        if (GetParam())
            return std::vector<uint8_t>(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize());
        const RecordingGfxDevice::Texture* t = m_Device.GetTexture(TextureID(m_Texture->GetTextureID()));
        // A texture the device has never seen gives an empty vector; the checked at() in
        // MaxCoverage then throws instead of reading stray memory.
        return t != nullptr ? t->bytes : std::vector<uint8_t>();
    }
    // The most coverage inside a glyph's uv rectangle.
    uint8_t MaxCoverage(const CharacterInfo& info)
    {
        const std::vector<uint8_t> bytes = TextureBytes();
        const int W = m_Texture->GetDataWidth(), H = m_Texture->GetDataHeight();
        // Converts uv back to texels, adding 0.5 so that a product such as 11.9999 becomes 12 and
        // not 11. The uv height is negative: a 10 x 12 glyph in the corner of a 256 texture has
        // uv.y = 12/256 and height -12/256, giving yTop = 12 and y0 = 0, and the loop covers rows
        // 0 to 11.
        const int x0 = int(info.uv.x * float(W) + 0.5f), x1 = int((info.uv.x + info.uv.width) * float(W) + 0.5f);
        const int yTop = int(info.uv.y * float(H) + 0.5f), y0 = int((info.uv.y + info.uv.height) * float(H) + 0.5f);
        uint8_t most = 0;
        for (int y = std::min(y0, yTop); y < std::max(y0, yTop); ++y)
            for (int x = x0; x < x1; ++x)
                most = std::max(most, bytes.at(size_t(y) * size_t(W) + size_t(x)));
        return most;
    }

    RecordingGfxDevice m_Device;
    // Declared after m_Device on purpose: members are built in order and destroyed in reverse, so
    // the scope receives a finished device and ends before that device goes away.
    GfxDeviceScope m_DeviceScope{m_Device};
    std::vector<Font*> m_Fonts;
    Texture2D* m_Texture = nullptr;
    bool m_SavedCPUImage = false;
    int m_SavedMaxSize = 0;
};

TEST_P(DynamicFontTest, SetUpPutsTheFaceFamilyFirstAndFillsMetricsAndAnEmptyTexture)
{
    Font* font = Dynamic();
    const FontCore& core = font->GetCore();
    ASSERT_EQ(core.m_FontNames.size(), 2u);
    EXPECT_EQ(core.m_FontNames[0], core::string("Liberation Sans"));
    EXPECT_EQ(core.m_FontNames[1], core::string("Arial"));
    // Ranges rather than exact values, since the precise metrics come from the face and its
    // rounding; they only have to be plausible for a 16-pixel font.
    EXPECT_GT(core.m_Ascent, 10);
    EXPECT_LT(core.m_Ascent, 16);
    EXPECT_GT(font->m_LineSpacing, 16);
    EXPECT_LT(font->m_LineSpacing, 20);
    EXPECT_EQ(m_Texture->GetDataWidth(), 256);
    EXPECT_EQ(m_Texture->GetDataHeight(), 256);
    EXPECT_EQ(m_Texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(core.m_BlockSize, 128u) << "8 x 16 rounded up to a power of two";
    const std::vector<uint8_t> bytes = TextureBytes();
    // Alpha8 takes one byte per texel, hence 65536 bytes. The size is asserted first because
    // all_of is true for an empty vector and would hide a texture that was never written.
    ASSERT_EQ(bytes.size(), 256u * 256u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_P(DynamicFontTest, HelloWorldPlacesItsGlyphsAndMakesTheMesh)
{
    Font* font = Dynamic();
    const std::vector<uint16_t> text = U16("Hello, world");
    // After the colour come font size 16, style 0, a lifetime of 5 frames, wrap width 0, tab size
    // 4, line spacing 1 and one pixel per point. The glyph look-ups below must use the same size,
    // style and scale to find what this call placed.
    TextMeshGenerator* g = GetTextMeshGenerator(text.data(), int(text.size()), font, 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), 16, 0, 5,
                                                0, 4, 1, 1);
    ASSERT_NE(g, nullptr);
    // The text has 12 characters but 13 positions, one of them past the end, and each position
    // owns four vertices. The space and the end position draw nothing, which leaves 11 quads of
    // six indices.
    EXPECT_EQ(g->GetMesh()->GetVertexCount(), 4u * 13u);
    EXPECT_EQ(MeshTriangles(*g->GetMesh(), 0).size(), 6u * 11u);
    const FontCore& core = font->GetCore();
    for (uint16_t c : text)
    {
        SCOPED_TRACE(char(c));
        const CharacterInfo* info = core.FindGlyph(c, 16, 0, 1.0f);
        ASSERT_NE(info, nullptr);
        EXPECT_GT(info->advance, 0);
        EXPECT_EQ(info->advance, float(int(info->advance))) << "advances are rounded";
        if (c == ' ')
        {
            EXPECT_EQ(info->uv.width * 256.0f, 2.0f) << "a space takes only its padding";
            // A space has no image, so the coverage check below would find nothing in it.
            continue;
        }
        EXPECT_GT(MaxCoverage(*info), 128);
    }
    // Sub-uploads can be counted only on this path. The distinct glyphs with an image are H, e, l,
    // o, the comma, w, r and d; the repeated l and o are not uploaded again.
    if (!GetParam())
    {
        EXPECT_EQ(m_Device.CountCalls("UploadTextureSubData2D"), 1 + 8) << "the clear, then one per distinct glyph with an image";
    }
    EXPECT_GE(g->GetBounds().width, 70);
}

TEST_P(DynamicFontTest, CodesBelowSpaceAreNeverPlacedAndARepeatChangesNothing)
{
    Font* font = Dynamic();
    // Tab, line feed and 31, the last code below space, must all be ignored while the request
    // still succeeds; 'A' is the one glyph placed.
    const uint16_t codes[] = {9, 10, 31, 'A'};
    // Size 0 stands for the font's own size, which is 16 here.
    ASSERT_TRUE(font->RequestGlyphs(codes, 4, 0, 0, nullptr, 0, 1.0f));
    EXPECT_EQ(font->GetCore().m_CharacterRects.size(), 1u);
    // Comparing the total number of device calls catches any extra work by the second request, not
    // just another glyph upload.
    const size_t calls = m_Device.GetCalls().size();
    ASSERT_TRUE(font->RequestGlyphs(codes, 4, 0, 0, nullptr, 0, 1.0f));
    EXPECT_EQ(font->GetCore().m_CharacterRects.size(), 1u);
    EXPECT_EQ(m_Device.GetCalls().size(), calls);
}

TEST_P(DynamicFontTest, TheFirstGlyphTakesTheCornerAndLeavesTwoFreePositions)
{
    Font* font = Dynamic();
    const uint16_t code = 'H';
    ASSERT_TRUE(font->RequestGlyphs(&code, 1, 0, 0, nullptr, 0, 1.0f));
    const FontCore& core = font->GetCore();
    ASSERT_EQ(core.m_CharacterRects.size(), 1u);
    const CharacterInfo& info = core.m_CharacterRects[0];
    // The uv height is negative, so it is negated before being turned into texels.
    const int w = int(info.uv.width * 256.0f + 0.5f), h = int(-info.uv.height * 256.0f + 0.5f);
    EXPECT_EQ(info.uv.x, 0);
    EXPECT_EQ(info.uv.y, float(h) / 256.0f);
    ASSERT_EQ(core.m_UsedRects.size(), 1u);
    EXPECT_EQ(core.m_UsedRects[0].width, w);
    EXPECT_EQ(core.m_UsedRects[0].height, h);
    // Compared as a set because the order of free positions does not matter. A glyph of w x h in
    // the corner opens two places, one beside it at (w, 0) and one at (0, h); a 12 x 14 glyph
    // would leave (12, 0) and (0, 14).
    const std::set<std::pair<int, int>> free(core.m_FreePositions.begin(), core.m_FreePositions.end());
    EXPECT_EQ(free, (std::set<std::pair<int, int>>{{w, 0}, {0, h}}));
    EXPECT_FALSE(info.flipped);
}

TEST_P(DynamicFontTest, AGlyphWiderThanTallIsStoredTurned)
{
    Font* font = Dynamic();
    const uint16_t dash = 0x2014;
    ASSERT_TRUE(font->RequestGlyphs(&dash, 1, 0, 0, nullptr, 0, 1.0f));
    const CharacterInfo* info = font->GetCore().FindGlyph(dash, 16, 0, 1.0f);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->flipped);
    // In the texture the dash stands on its side, so its stored rectangle is taller than wide,
    // while vert still describes a wide quad. Both heights are negative, hence the minus signs.
    EXPECT_LT(info->uv.width * 256.0f, -info->uv.height * 256.0f);
    EXPECT_GT(info->vert.width, -info->vert.height) << "the quad keeps the glyph's own shape";
    EXPECT_GT(MaxCoverage(*info), 128);
}

TEST_P(DynamicFontTest, ManyLargeGlyphsGrowTheTextureInOneRequest)
{
    Font* font = Dynamic();
    std::vector<uint16_t> codes;
    // Codes 33 to 126 are the 94 printable ASCII characters after the space; at size 60 they need
    // more than the initial 256 x 256 texels.
    for (uint16_t c = 33; c < 127; ++c)
        codes.push_back(c);
    ASSERT_TRUE(font->RequestGlyphs(codes.data(), int(codes.size()), 60, 0, nullptr, 0, 1.0f));
    const FontCore& core = font->GetCore();
    // The area is compared because growth may have widened either side; the 64-bit product cannot
    // overflow.
    EXPECT_GT(uint64_t(core.m_TextureWidth) * core.m_TextureHeight, 65536u);
    EXPECT_EQ(m_Texture->GetDataWidth(), int(core.m_TextureWidth));
    // Growing in the middle of a request must not lose glyphs placed before it, so every code is
    // looked up again once the request is over.
    for (uint16_t c : codes)
        ASSERT_NE(core.FindGlyph(c, 60, 0, 1.0f), nullptr) << char(c);
    // By the rule of four times the glyph size, 4 x 60 = 240 is rounded up to 256.
    EXPECT_GE(core.m_BlockSize, 256u);
}

TEST_P(DynamicFontTest, TextBeyondTheTextureLimitFailsWithTheErrorAndStops)
{
    // The texture starts at 256 x 256, so this limit leaves no room to grow at all. It is set
    // before the font is made so that the font never sees a larger one.
    GraphicsCaps::Instance().maxTextureSize = 256;
    Font* font = Dynamic();
    font->SetName("Big");
    std::vector<uint16_t> codes;
    for (uint16_t c = 33; c < 127; ++c)
        codes.push_back(c);
    LogCapture log;
    EXPECT_FALSE(font->RequestGlyphs(codes.data(), int(codes.size()), 200, 0, nullptr, 0, 1.0f));
    // A count of one shows that the request gives up at the first glyph that cannot be placed
    // instead of reporting each of the 94.
    EXPECT_EQ(CountOccurrences(log.Text(), "Failed to update dynamic font (Big) texture; all the needed characters do not fit onto a single "
                                           "texture (max size 256). Try using less text or a smaller font size."),
              1);
    EXPECT_EQ(font->GetCore().m_TextureWidth, 256u);
    EXPECT_EQ(font->GetCore().m_TextureHeight, 256u);
}

TEST_P(DynamicFontTest, PackingGrowsOneSideAtATime)
{
    Font* font = Dynamic();
    FontCore& core = font->GetCore();
    // From equal sides the height doubles first, then the width catches up, so each step doubles
    // the area and the sides never differ by more than a factor of two.
    const std::pair<uint32_t, uint32_t> sizes[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& s : sizes)
    {
        GrowTexture(core, 0);
        EXPECT_EQ(core.m_TextureWidth, s.first);
        EXPECT_EQ(core.m_TextureHeight, s.second);
    }
    EXPECT_EQ(core.m_BlockSize, 128u) << "size 0 keeps the block";
    GrowTexture(core, 40);
    EXPECT_EQ(core.m_BlockSize, 256u) << "the power of two at or above 4 x 40";
    ResetPacking(core);
    core.m_BlockSize = 16;
    // With nothing placed, only the border of the 16-texel block can refuse a rectangle: one
    // ending exactly at 16 fits, one starting at 1 would end at 17.
    EXPECT_TRUE(RectFits(core, IntRect{0, 0, 16, 16}));
    EXPECT_FALSE(RectFits(core, IntRect{1, 0, 16, 16}));
    EXPECT_FALSE(RectFits(core, IntRect{-1, 0, 2, 2}));
    core.m_UsedRects.push_back(IntRect{4, 4, 4, 4});
    // The used rectangle covers texels 4 to 7 both ways. A 2 x 2 at (7, 7) shares one texel with
    // it and is refused, whereas touching edges are fine: x = 8 starts right after it and the
    // 4-wide column ends right before it.
    EXPECT_FALSE(RectFits(core, IntRect{7, 7, 2, 2}));
    EXPECT_TRUE(RectFits(core, IntRect{8, 4, 2, 2}));
    EXPECT_TRUE(RectFits(core, IntRect{0, 0, 4, 16}));
}

TEST_P(DynamicFontTest, RasterizingScalesSizesAndSynthesizesStyles)
{
    Font* font = Dynamic();
    FontCore& core = font->GetCore();
    RasterizedGlyph twelveAtTwo, twentyFour;
    ASSERT_TRUE(RasterizeGlyph(core, 'M', 12, 2.0f, 0, twelveAtTwo));
    long matrix[4];
    long height = 0;
    GetLastFreeTypeTransform(matrix, height);
    // FreeType takes heights in 1/64 pixel: 12 points at scale 2 are 24 pixels, and 24 x 64 =
    // 1536.
    EXPECT_EQ(height, 1536);
    ASSERT_TRUE(RasterizeGlyph(core, 'M', 24, 1.0f, 0, twentyFour));
    // The same 24-pixel image serves both requests, but results are given back in unscaled units,
    // so those at scale 2 are half as large.
    EXPECT_EQ(twelveAtTwo.advance * 2.0f, twentyFour.advance);
    EXPECT_EQ(twelveAtTwo.vert.width * 2.0f, twentyFour.vert.width);

    struct Case
    {
        const char* file;
        int style;
        long xx, xy;
    };
    // The matrix entries are 16.16 fixed point: 0x14000 is 1.25, the widening that imitates bold,
    // and 0x4000 is 0.25, the slant that imitates italic. In the last row the file is already
    // bold, so only the slant is synthesized.
    const Case cases[] = {
        {nullptr, 0, 0x10000, 0},           {nullptr, kStyleBold, 0x14000, 0},
        {nullptr, kStyleItalic, 0x10000, 0x4000}, {nullptr, kStyleBold | kStyleItalic, 0x14000, 0x4000},
        {"LiberationSans-Bold.ttf", kStyleBold | kStyleItalic, 0x10000, 0x4000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.file ? c.file : "regular") << " style " << c.style);
        Font* target = font;
        if (c.file != nullptr)
        {
            target = Dynamic();
            std::ifstream file(std::string("/usr/share/fonts/truetype/liberation/") + c.file, std::ios::binary);
            const std::vector<uint8_t> bold((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(bold.empty());
            // Replace the regular face by the bold one and set the faces up again.
            DestroyFontFaceCache(target->GetCore().m_FaceCache);
            target->GetCore().m_FaceCache = CreateFontFaceCache();
            // The old faces are closed by now, which has to come first: FreeType reads a memory
            // face from the caller's buffer for as long as the face is open, and this resize may
            // move or overwrite that buffer.
            target->GetCore().m_FontData.resize_uninitialized(bold.size());
            std::copy(bold.begin(), bold.end(), target->GetCore().m_FontData.begin());
            target->GetCore().m_FontNames.clear();
            target->SetUpDynamicFaces();
            // An embedded bold face serves plain requests of its family too.
            const auto& faces = target->GetCore().m_FaceCache->faces;
            EXPECT_NE(faces.find(FontFaceKey{core::string("Liberation Sans"), kStyleBold}), faces.end());
            EXPECT_NE(faces.find(FontFaceKey{core::string("Liberation Sans"), 0}), faces.end());
        }
        RasterizedGlyph glyph;
        ASSERT_TRUE(RasterizeGlyph(target->GetCore(), 'A', 16, 1.0f, c.style, glyph));
        // The reported transform belongs to the latest rasterization, so it is read directly after
        // the call it describes.
        GetLastFreeTypeTransform(matrix, height);
        EXPECT_EQ(matrix[0], c.xx);
        EXPECT_EQ(matrix[1], c.xy);
    }
}

TEST_P(DynamicFontTest, MonochromeRenderingGivesOnlyNoneOrFullCoverage)
{
    Font* font = Dynamic();
    font->GetCore().m_FontRenderingMode = 2;
    RasterizedGlyph glyph;
    ASSERT_TRUE(RasterizeGlyph(font->GetCore(), 'g', 20, 1.0f, 0, glyph));
    ASSERT_NE(glyph.pixels, nullptr);
    std::set<uint8_t> values;
    // Rows are stepped by pitch, which may be larger than the width; padding bytes must not end up
    // in the set.
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
            values.insert(glyph.pixels[size_t(y) * size_t(glyph.pitch) + size_t(x)]);
    // Set equality asks for both values: a grey level fails the test, and so does an image that is
    // all empty or all full.
    EXPECT_EQ(values, (std::set<uint8_t>{0, 255}));

    // A mode the rasterizer does not know costs one message, not the glyph: the call still
    // succeeds.
    font->GetCore().m_FontRenderingMode = 9;
    LogCapture log;
    EXPECT_TRUE(RasterizeGlyph(font->GetCore(), 'g', 20, 1.0f, 0, glyph));
    EXPECT_EQ(CountOccurrences(log.Text(), "Unknown font rendering mode."), 1);
}

TEST_P(DynamicFontTest, AFamilySearchStripsStyleWordsInOrderAndAsksTheSystemOnce)
{
    Font* font = Dynamic();
    FontCore& core = font->GetCore();
    // Misses stay known for the whole process: each run (each parameter, each repetition) asks
    // about a family of its own.
    static int s_Run = 0;
    const std::string family = std::string(GetParam() ? "Zelko Test Serif" : "Zelko Test Sans") + " Run" + std::to_string(++s_Run);
    core.m_FontNames.assign(1, core::string((family + " Bold").c_str()));
    const size_t before = LookupCalls().size();
    EXPECT_EQ(FindFaceForCharacter(core, kStyleBold, 'A'), nullptr) << "the embedded face is not of that family";
    const std::vector<std::string> calls(LookupCalls().begin() + std::ptrdiff_t(before), LookupCalls().end());
    // At least four, because the search may go on to other families once this one is exhausted.
    ASSERT_GE(calls.size(), 4u);
    // The name is first tried whole, with the bold flag and then without; after that the word
    // "Bold" is stripped and the shorter name goes through the same two steps.
    EXPECT_EQ(calls[0], family + " Bold +b");
    EXPECT_EQ(calls[1], family + " Bold");
    EXPECT_EQ(calls[2], family + " +b");
    EXPECT_EQ(calls[3], family);
    const size_t after = LookupCalls().size();
    EXPECT_EQ(FindFaceForCharacter(core, kStyleBold, 'A'), nullptr);
    EXPECT_EQ(LookupCalls().size(), after) << "misses are remembered";

    core.m_FontNames.assign(1, core::string("Liberation Sans"));
    EXPECT_NE(FindFaceForCharacter(core, 0, 'A'), nullptr) << "the embedded face";
    // The family matches here but the face lacks this ideograph, so a face is accepted per
    // character and not by name alone.
    EXPECT_EQ(FindFaceForCharacter(core, 0, 0x4E00), nullptr) << "no face has the character";
    RasterizedGlyph glyph;
    EXPECT_FALSE(RasterizeGlyph(core, 0x4E00, 16, 1.0f, 0, glyph));
}

TEST_P(DynamicFontTest, DamagedFontDataIsReportedAndTheFontStillWorksWithoutFaces)
{
    Font* font = CreateObject<Font>();
    m_Fonts.push_back(font);
    font->Reset();
    font->m_FontSize = 16;
    font->GetCore().m_ConvertCase = FontCore::kDynamicFont;
    // A single byte cannot be a font, so opening the embedded face fails while the font still
    // counts as dynamic.
    font->GetCore().m_FontData.push_back(1);
    font->GetCore().m_FontNames.push_back(core::string("Zelko Missing Family"));
    Texture2D* texture = CreateObject<Texture2D>();
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    m_Texture = texture;
    LogCapture log;
    font->OnAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(CountOccurrences(log.Text(), "Failed to load font from memory"), 1);
    const uint16_t code = 'A';
    // The request succeeds although no face can supply the glyph; failure is reserved for text
    // that does not fit the texture. The missing glyph simply has an advance of 0.
    EXPECT_TRUE(font->RequestGlyphs(&code, 1, 0, 0, nullptr, 0, 1.0f));
    EXPECT_EQ(font->GetGlyphAdvance('A', 0, 0, nullptr, 1.0f), 0);
    // Every glyph falls back to the default font, which these tests run without: its absence is
    // told once at most (an earlier test of the process may have told it already), never per glyph.
    const uint16_t codes[] = {'B', 'C', 'D', 'E', 'F', 0xE9};
    EXPECT_TRUE(font->RequestGlyphs(codes, 6, 0, 0, nullptr, 0, 1.0f));
    // Another size and style make these new requests, not repeats of the previous line, so the
    // missing default font could be reported again here if its absence were not remembered.
    EXPECT_TRUE(font->RequestGlyphs(codes, 6, 20, 1, nullptr, 0, 1.0f));
    EXPECT_LE(CountOccurrences(log.Text(), "The resource Arial.ttf could not be loaded from the resource file!"), 1) << log.Text();
}

// The generator turns the parameter into a readable suffix, so a failure shows which upload path
// it belongs to.
INSTANTIATE_TEST_SUITE_P(UploadPaths, DynamicFontTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "CPUImage" : "SubUploads"; });
}
