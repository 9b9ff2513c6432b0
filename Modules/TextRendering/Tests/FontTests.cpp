// The font asset: look-ups with size, style and case normalisation, the rebuilt look-up, the
// character index at a width, the stored form in every transfer kind with the older versions,
// and the conversion of grid fonts after load.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/Material.h"

using namespace TextRendering;
using namespace TextRenderingTests;

namespace
{
// Owns the fonts of a test: Static and Empty register what they create and TearDown destroys it. A
// test that obtains a font in another way must push it onto m_Fonts itself.
class FontTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Font* font : m_Fonts)
            DestroyFont(font);
    }
    // Tests below lean on the values of this font: size 10, line spacing 12, ascent 8, an advance
    // of 6 for the letters they ask about, and a first record that belongs to code 32.
    Font* Static()
    {
        m_Fonts.push_back(MakeStaticFont());
        return m_Fonts.back();
    }
    Font* Empty()
    {
        Font* font = CreateObject<Font>();
        font->Reset();
        m_Fonts.push_back(font);
        return font;
    }
    std::vector<Font*> m_Fonts;
};

TEST_F(FontTest, StaticLookUpsNormaliseSizeStyleAndCase)
{
    Font* font = Static();
    // 'A' is code 65 and so record 33. Its advance of 9 against the usual 6 lets the cases tell
    // 'A' from 'a' after case conversion.
    font->GetCore().m_CharacterRects[size_t('A' - 32)].advance = 9;
    // The record was edited in place, so the look-up is rebuilt to stay in step with it.
    font->GetCore().RebuildGlyphLookup(font->m_FontSize);
    struct Case
    {
        uint32_t code;
        int size, style, convertCase;
        float advance;
        unsigned flags;
    };
    // A static font has one size and one style. Any other request is answered with the same glyph
    // and a flag for what was overridden, while size 0 means the font's own size and raises none.
    // Conversion 1 turns 'a' into 'A' (advance 9), conversion 2 turns 'A' into 'a' (advance 6).
    // Codes without a glyph give 0 and no flags.
    const Case cases[] = {
        {'A', 10, 0, 0, 9, 0},
        {'A', 0, 0, 0, 9, 0},
        {'A', 20, 0, 0, 9, kLookupSizeOverridden},
        {'A', 10, 1, 0, 9, kLookupStyleOverridden},
        {'A', 900, 3, 0, 9, kLookupSizeOverridden | kLookupStyleOverridden},
        {'a', 10, 0, 0, 6, 0},
        {'a', 10, 0, 1, 9, 0},
        {'A', 10, 0, 2, 6, 0},
        {0x141, 10, 0, 1, 9, 0},  // the low byte 'A' under case conversion
        {0x4E00, 10, 0, 0, 0, 0},
        {31, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.code << " size " << c.size << " style " << c.style << " case " << c.convertCase);
        font->GetCore().m_ConvertCase = c.convertCase;
        unsigned flags = 0;
        EXPECT_EQ(font->GetGlyphAdvance(c.code, c.size, c.style, &flags, 1.0f), c.advance);
        EXPECT_EQ(flags, c.flags);
        // Every glyph present in these cases has a non-zero advance, so the advance also tells
        // whether the character exists.
        EXPECT_EQ(font->HasCharacter(c.code), c.advance != 0);
    }
}

TEST_F(FontTest, AnUnknownGlyphIsAllZeroAndTrackingScalesAdvances)
{
    Font* font = Static();
    // The outputs start out non-zero and true so that the test notices if a failed look-up leaves
    // them untouched instead of clearing them.
    Rectf vert{1, 1, 1, 1}, uv{1, 1, 1, 1};
    bool flipped = true;
    font->LookUpGlyph(0x4E00, 0, 0, nullptr, 1.0f, vert, uv, flipped);
    EXPECT_EQ(vert, (Rectf{0, 0, 0, 0}));
    EXPECT_EQ(uv, (Rectf{0, 0, 0, 0}));
    EXPECT_FALSE(flipped);
    EXPECT_FALSE(font->MarkGlyphUsed(0x4E00, 0, 0, nullptr, 1.0f));
    EXPECT_EQ(font->GetGlyphAdvance('B', 0, 0, nullptr, 2.0f), 6) << "a static font answers at every pixel scale";
    font->GetCore().m_Tracking = 1.5f;
    // Tracking multiplies the advance: 6 x 1.5 = 9.
    EXPECT_EQ(font->GetGlyphAdvance('B', 0, 0, nullptr, 1.0f), 9);
}

TEST_F(FontTest, ADynamicFontHasEveryCharacterFromSpaceOn)
{
    Font* font = Empty();
    font->GetCore().m_ConvertCase = FontCore::kDynamicFont;
    // The font has no records and no faces loaded, so the answer rests on the code alone: 32 is
    // the first one accepted, and 0x4E00 passes without anyone checking that it can be drawn.
    const std::pair<uint32_t, bool> cases[] = {{0, false}, {31, false}, {32, true}, {'A', true}, {0x4E00, true}};
    for (const auto& c : cases)
        EXPECT_EQ(font->HasCharacter(c.first), c.second) << c.first;
}

TEST_F(FontTest, TheRebuiltLookUpKeepsTheFirstOfEqualEntriesAndFillsIndexAndSize)
{
    Font* font = Empty();
    font->m_FontSize = 12;
    FontCore& core = font->GetCore();
    CharacterInfo first, second, unnumbered;
    first.index = 5;
    first.advance = 1;
    second.index = 5;
    second.advance = 2;
    unnumbered.advance = 3;  // index all ones: takes its position, 2
    core.m_CharacterRects.push_back(first);
    core.m_CharacterRects.push_back(second);
    core.m_CharacterRects.push_back(unnumbered);
    core.RebuildGlyphLookup(font->m_FontSize);
    // Three records make two entries, since the second record with index 5 is a duplicate and the
    // earlier one, with advance 1, wins.
    ASSERT_EQ(core.m_GlyphLookup.size(), 2u);
    EXPECT_EQ(font->GetGlyphAdvance(5, 0, 0, nullptr, 1.0f), 1);
    // Asking with size 12 also works because the rebuild gave the record the font's size; size 0
    // and size 12 name the same entry.
    EXPECT_EQ(font->GetGlyphAdvance(2, 12, 0, nullptr, 1.0f), 3);
    // The filled-in index and size are written back to the records themselves, not just to the
    // look-up.
    EXPECT_EQ(core.m_CharacterRects[2].index, 2u);
    EXPECT_EQ(core.m_CharacterRects[2].size, 12);
}

TEST_F(FontTest, CharacterIndexAtWidth)
{
    Font* font = Static();
    const std::vector<uint16_t> text = U16("ABC");
    const std::vector<uint16_t> withUnknown = {'A', 0x4E00, 'B'};
    struct Case
    {
        const std::vector<uint16_t>* text;
        int length;
        float x;
        int expected;
    };
    // With advances of 6 the characters end at 6, 12 and 18. A width of 5.9 is still inside the
    // first, exactly 6 already belongs to the second, 12.5 falls in the third, and anything past
    // the end gives the length, 3. A character the font lacks makes the result -1.
    const Case cases[] = {
        {&text, 0, 5, 0}, {&text, 3, 0, 0}, {&text, 3, 5.9f, 0}, {&text, 3, 6, 1}, {&text, 3, 12.5f, 2}, {&text, 3, 100, 3}, {&withUnknown, 3, 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->GetCharacterIndexAtWidth(c.text->data(), c.length, 0, 0, c.x), c.expected) << c.x;
}

// ---- Stored form ----

// A font record in the layout of an older version: only the fields the test sets are stored.
struct OldFont
{
    // Version and grid switch are static because Transfer has a fixed signature and cannot be told
    // them. A test sets them before calling Store, and FontStoredForm puts the defaults back.
    static int s_Version;
    static bool s_Grid;
    // Stored under the real type's name, so the reader takes the record for a font.
    static const char* GetTypeString() { return "Font"; }
    core::string m_Name;
    float m_LineSpacing = 10;
    PPtr<Material> m_DefaultMaterial;
    float m_FontSize = 16;
    int m_AsciiStartOffset = 0;
    int m_ConvertCase = 0;
    dynamic_array<CharacterInfo> m_CharacterRects;
    float m_Ascent = 7;
    // An implausible value on purpose: it shows at once whether the reader kept the stored descent
    // or computed a new one from ascent 7 and line spacing 10.
    float m_Descent = -99;
    int m_FontRenderingMode = 0;
    bool m_GridFont = false;
    int m_FontCountX = 0;
    int m_FontCountY = 0;
    dynamic_array<std::pair<int, float>> m_PerCharacterKerning;

    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(s_Version);
        t.Transfer(m_Name, "m_Name");
        // A string can have any length, so the stream is padded before the float that follows.
        t.Align();
        t.Transfer(m_LineSpacing, "m_LineSpacing");
        t.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        t.Transfer(m_FontSize, "m_FontSize");
        t.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        t.Transfer(m_ConvertCase, "m_ConvertCase");
        t.Transfer(m_CharacterRects, "m_CharacterRects");
        t.Transfer(m_Ascent, "m_Ascent");
        t.Transfer(m_Descent, "m_Descent");
        t.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
        // Without the switch these fields are missing from the stored layout altogether, which
        // differs from storing them with the grid flag off.
        if (s_Grid)
        {
            t.Transfer(m_GridFont, "m_GridFont");
            t.Transfer(m_FontCountX, "m_FontCountX");
            t.Transfer(m_FontCountY, "m_FontCountY");
            t.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
        }
    }
};
int OldFont::s_Version = 5;
bool OldFont::s_Grid = false;

// A character record of version 1, which stored the advance as "width".
struct OldCharacterInfo
{
    static const char* GetTypeString() { return "CharacterInfo"; }
    uint32_t index = 0;
    Rectf uv = {0, 0, 0, 0};
    Rectf vert = {0, 0, 9, -9};
    // Differs from the quad width of 9 above, so the resulting advance reveals which of the two
    // the conversion used.
    float width = 7;
    bool flipped = false;
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(index, "index");
        t.Transfer(uv, "uv");
        t.Transfer(vert, "vert");
        t.Transfer(width, "width");
        t.Transfer(flipped, "flipped");
        // The bool takes a single byte; padding keeps the next record in the array aligned.
        t.Align();
    }
};
struct OldFontWithOldCharacters
{
    static const char* GetTypeString() { return "Font"; }
    core::string m_Name;
    dynamic_array<OldCharacterInfo> m_CharacterRects;
    template<class T>
    void Transfer(T& t)
    {
        // The font itself is current and only its characters are old: versions are kept per type,
        // so the reader has to convert the records even inside an up-to-date font.
        t.SetVersion(5);
        t.Transfer(m_Name, "m_Name");
        t.Align();
        t.Transfer(m_CharacterRects, "m_CharacterRects");
    }
};

// Writes the value into block memory, then copies the blocks into one contiguous array, the shape
// in which ReadBinary wants them.
template<class T>
std::vector<uint8_t> WriteBinary(T& value)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.GetCache().Init(sink);
    writer.Transfer(value, "Base");
    // The cache is ended before the length is asked for, so that everything written has reached
    // the sink and is counted.
    writer.GetCache().End();
    std::vector<uint8_t> bytes(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, bytes.data(), 0, bytes.size());
    return bytes;
}

// Takes the bytes by value because it pads them. The copy must stay alive until the transfer's
// cache has ended, since the reader works directly on it.
template<class T>
void ReadBinary(T& value, std::vector<uint8_t> bytes)
{
    const size_t size = bytes.size();
    // Leaves spare room behind the data while the reader is still given the true length: 100 bytes
    // become one block of 116 with a file length of 100.
    bytes.resize(size + 16);
    // Taken after the resize, which may have moved the buffer.
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, int32_t(size), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetCache().Init(reader, 0, size);
    transfer.Transfer(value, "Base");
    transfer.GetCache().End();
}

// The static switches of OldFont outlive a test, so they are reset here; otherwise a version 3
// grid would carry over into whichever test runs next. The base TearDown still has to be called to
// destroy the fonts.
class FontStoredForm : public FontTest
{
protected:
    void TearDown() override
    {
        OldFont::s_Version = 5;
        OldFont::s_Grid = false;
        FontTest::TearDown();
    }
};

TEST_F(FontStoredForm, EveryFieldSurvivesTheBinaryAndTheTolerantRead)
{
    Font* font = Static();
    font->SetName("Stored");
    FontCore& core = font->GetCore();
    font->m_FontSize = 17;
    // Neighbouring fields get different values (1.25, 2, 3), so a swapped or shifted read shows up
    // as well as a lost one.
    core.m_Tracking = 1.25f;
    core.m_CharacterSpacing = 2;
    core.m_CharacterPadding = 3;
    core.m_AsciiStartOffset = 1;
    core.m_KerningValues.push_back(KerningEntry{'A', 'V', -1.5f});
    core.m_KerningValues.push_back(KerningEntry{'T', 'o', -0.5f});
    core.m_PixelScale = 0.5f;
    core.m_FontData.push_back(1);
    core.m_FontData.push_back(2);
    core.m_FontData.push_back(3);
    core.m_Descent = -3;
    core.m_DefaultStyle = 2;
    core.m_FontNames.push_back(core::string("Liberation Sans"));
    core.m_FontRenderingMode = 2;
    core.m_UseLegacyBoundsCalculation = true;
    core.m_ShouldRoundAdvanceValue = false;

    const std::vector<uint8_t> bytes = WriteBinary(*font);
    const StoredData stored = Store(*font);
    // The same font is read back in two ways: the binary read relies on the fields coming in
    // exactly the written order, while the tolerant read goes by the type tree stored with the
    // data.
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind == 0 ? "binary" : "tolerant");
        Font* copy = Empty();
        if (kind == 0)
            ReadBinary(*copy, bytes);
        else
            ReadTolerantly(*copy, stored);
        const FontCore& c = copy->GetCore();
        EXPECT_STREQ(copy->GetName(), "Stored");
        EXPECT_EQ(copy->m_LineSpacing, 12);
        EXPECT_EQ(copy->m_FontSize, 17);
        EXPECT_EQ(c.m_AsciiStartOffset, 1);
        EXPECT_EQ(c.m_Tracking, 1.25f);
        EXPECT_EQ(c.m_CharacterSpacing, 2);
        EXPECT_EQ(c.m_CharacterPadding, 3);
        // Asserted, not just expected, because the next lines index record 40.
        ASSERT_EQ(c.m_CharacterRects.size(), core.m_CharacterRects.size());
        EXPECT_EQ(c.m_CharacterRects[40].uv, core.m_CharacterRects[40].uv);
        EXPECT_EQ(c.m_CharacterRects[40].vert, core.m_CharacterRects[40].vert);
        EXPECT_EQ(c.m_CharacterRects[40].advance, core.m_CharacterRects[40].advance);
        // Asserted because the results of FindKerningEntry are dereferenced right below.
        ASSERT_EQ(c.m_KerningValues.size(), 2u);
        EXPECT_EQ(c.FindKerningEntry('A', 'V')->value, -1.5f);
        EXPECT_EQ(c.FindKerningEntry('T', 'o')->value, -0.5f);
        EXPECT_EQ(c.m_PixelScale, 0.5f);
        EXPECT_EQ(c.m_FontData.size(), 3u);
        EXPECT_EQ(c.m_Ascent, 8);
        EXPECT_EQ(c.m_Descent, -3);
        EXPECT_EQ(c.m_DefaultStyle, 2u);
        ASSERT_EQ(c.m_FontNames.size(), 1u);
        EXPECT_EQ(c.m_FontNames[0], core::string("Liberation Sans"));
        EXPECT_EQ(c.m_FontRenderingMode, 2);
        EXPECT_TRUE(c.m_UseLegacyBoundsCalculation);
        EXPECT_FALSE(c.m_ShouldRoundAdvanceValue);
    }
}

TEST_F(FontStoredForm, TheTypeTreeNamesTheFieldsInOrderWithTheirTypes)
{
    // An empty font will do: the tree describes the layout, not the values.
    Font* font = Empty();
    const StoredData stored = Store(*font);
    std::vector<std::string> names;
    TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 5);
    for (TypeTreeCursor child = root.FirstChild(); child; child = child.NextSibling())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    // The order matters as much as the names, because binary data carries neither. The stored
    // types need not match the members: the size is an int in memory but a float here, and the
    // kerning entries, kept in an array, are stored as a map.
    const std::vector<std::string> expected = {"m_Name:string", "m_LineSpacing:float", "m_DefaultMaterial:PPtr<Material>", "m_FontSize:float",
                                               "m_Texture:PPtr<Texture>", "m_AsciiStartOffset:int", "m_Tracking:float", "m_CharacterSpacing:int",
                                               "m_CharacterPadding:int", "m_ConvertCase:int", "m_CharacterRects:vector", "m_KerningValues:map",
                                               "m_PixelScale:float", "m_FontData:vector", "m_Ascent:float", "m_Descent:float",
                                               "m_DefaultStyle:unsigned int", "m_FontNames:vector", "m_FallbackFonts:vector",
                                               "m_FontRenderingMode:int", "m_UseLegacyBoundsCalculation:bool", "m_ShouldRoundAdvanceValue:bool"};
    EXPECT_EQ(names, expected);
}

TEST_F(FontStoredForm, ADynamicFontNeverStoresOrReadsPlacedGlyphs)
{
    // The font starts with a full set of glyph records; changing the mode alone must keep them out
    // of the written data.
    Font* font = Static();
    font->GetCore().m_ConvertCase = FontCore::kDynamicFont;
    Font* copy = Empty();
    ReadBinary(*copy, WriteBinary(*font));
    EXPECT_TRUE(copy->GetCore().m_CharacterRects.empty());

    // A file that holds glyphs for a dynamic font: they are read and dropped.
    OldFont old;
    old.m_ConvertCase = FontCore::kDynamicFont;
    old.m_CharacterRects.push_back(CharacterInfo());
    Font* tolerant = Empty();
    ReadTolerantly(*tolerant, Store(old));
    // Confirms that the mode was read, so the empty list below comes from the dynamic rule and not
    // from a failed read.
    EXPECT_EQ(tolerant->GetCore().m_ConvertCase, FontCore::kDynamicFont);
    EXPECT_TRUE(tolerant->GetCore().m_CharacterRects.empty());
}

TEST_F(FontStoredForm, OlderVersionsAreConverted)
{
    struct Case
    {
        int version;
        float lineSpacing;
        float descent;
    };
    // Version 1 gains 1 in line spacing; up to 4 the descent is ascent minus line spacing.
    const Case cases[] = {{1, 11, 7 - 11}, {2, 10, 7 - 10}, {4, 10, 7 - 10}, {5, 10, -99}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        OldFont::s_Version = c.version;
        OldFont old;
        Font* font = Empty();
        ReadTolerantly(*font, Store(old));
        EXPECT_EQ(font->m_LineSpacing, c.lineSpacing);
        EXPECT_EQ(font->GetCore().m_Descent, c.descent);
    }
}

TEST_F(FontStoredForm, TheStoredFloatSizeIsTruncatedAndSaturated)
{
    // Fractions are cut towards zero, so -3.5 gives -3. NaN and values outside the int range need
    // handling of their own, because converting them directly is undefined in C++. The lowest int
    // is written as a subtraction because 2147483648 does not fit an int literal.
    const std::pair<float, int> cases[] = {{17.0f, 17}, {17.9f, 17}, {-3.5f, -3}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, 2147483647},
                                           {-1e20f, -2147483647 - 1}};
    for (const auto& c : cases)
    {
        OldFont old;
        old.m_FontSize = c.first;
        Font* font = Empty();
        ReadTolerantly(*font, Store(old));
        EXPECT_EQ(font->m_FontSize, c.second) << c.first;
    }
}

TEST_F(FontStoredForm, AVersionThreeGridBecomesCellsThenPixelsAfterLoad)
{
    OldFont::s_Version = 3;
    OldFont::s_Grid = true;
    OldFont old;
    old.m_GridFont = true;
    old.m_FontCountX = 2;
    old.m_FontCountY = 2;
    old.m_AsciiStartOffset = 32;
    // Kerning is keyed by character code: 33 minus the start offset of 32 is cell 1, whose advance
    // becomes 0.5 while the other cells keep a full cell.
    old.m_PerCharacterKerning.push_back(std::make_pair(33, 0.5f));
    Font* font = Empty();
    ReadTolerantly(*font, Store(old));
    const FontCore& core = font->GetCore();
    // A negative scale marks a grid still measured in cells and holds its column count.
    // OnAfterLoad turns it into a real scale once the texture can be consulted.
    EXPECT_EQ(core.m_PixelScale, -2);
    ASSERT_EQ(core.m_CharacterRects.size(), 4u);
    const float advances[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    // Cells run left to right from the top row, whereas v grows upwards: cell 0 therefore starts
    // at v = 0.5, and cell 2, the first of the bottom row, at v = 0.
    const Rectf uvs[4] = {{0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(core.m_CharacterRects[size_t(i)].index, uint32_t(i));
        EXPECT_EQ(core.m_CharacterRects[size_t(i)].advance, advances[i]);
        EXPECT_EQ(core.m_CharacterRects[size_t(i)].uv, uvs[i]);
        EXPECT_EQ(core.m_CharacterRects[size_t(i)].vert, (Rectf{0, 0, 1, -1}));
    }

    // Without a texture the scale is 1.0; on a 256-wide texture a 16-column grid is 16 pixels a cell.
    font->OnAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(core.m_PixelScale, 1.0f);
    EXPECT_EQ(core.m_CharacterRects[1].vert, (Rectf{0, 0, 1, -1}));
}

TEST_F(FontStoredForm, ALegacyGridTakesPixelUnitsFromItsTexture)
{
    struct Case
    {
        int textureWidth;
        float scale;
    };
    // Sixteen columns on 256 texels make cells of 16 pixels, stored as the inverse, 1/16 = 0.0625.
    // A width of 0 means the texture is never allocated, so there is nothing to measure and the
    // scale falls back to 1.
    const Case cases[] = {{256, 0.0625f}, {0, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.textureWidth);
        Font* font = Empty();
        Texture2D* texture = CreateObject<Texture2D>();
        if (c.textureWidth > 0)
        {
            ASSERT_TRUE(texture->ValidateAndAllocate(c.textureWidth, 16, kTexFormatAlpha8, 0, 1, 1));
        }
        font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
        font->m_LineSpacing = 1;
        FontCore& core = font->GetCore();
        // Sixteen columns, in the negative form that marks a pending conversion; the quads,
        // advances and line spacing set here are all 1 cell.
        core.m_PixelScale = -16;
        for (int i = 0; i < 256; ++i)
        {
            CharacterInfo info;
            info.index = uint32_t(i);
            info.vert = Rectf{0, 0, 1, -1};
            info.advance = 1;
            core.m_CharacterRects.push_back(info);
        }
        font->OnAfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(core.m_PixelScale, c.scale);
        // Everything measured in cells has to grow by the same factor: at 0.0625 the last quad
        // becomes 16 x -16 and both its advance and the line spacing become 16.
        const float cell = 1.0f / c.scale;
        EXPECT_EQ(core.m_CharacterRects[255].vert, (Rectf{0, 0, cell, -cell}));
        EXPECT_EQ(core.m_CharacterRects[255].advance, cell);
        EXPECT_EQ(font->m_LineSpacing, cell);
    }
}

TEST_F(FontStoredForm, AGridWithoutCellsOrWithTooManyIsReadEmptyWithAnError)
{
    // Each pair aims at a different mistake: a side of zero, two negative sides whose product of 6
    // looks valid, 65537 and 65792 cells just above 65536, and 70000 x 70000 = 4.9 billion, which
    // overflows 32 bits and so must not be judged by a wrapped product.
    const std::pair<int, int> cases[] = {{0, 4}, {4, 0}, {-2, -3}, {65537, 1}, {70000, 70000}, {256, 257}};
    OldFont::s_Version = 3;
    OldFont::s_Grid = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " x " << c.second);
        OldFont old;
        old.m_GridFont = true;
        old.m_FontCountX = c.first;
        old.m_FontCountY = c.second;
        Font* font = Empty();
        LogCapture log;
        ReadTolerantly(*font, Store(old));
        // The rest of the font is still read; the bad grid costs just its glyphs and one message.
        EXPECT_TRUE(font->GetCore().m_CharacterRects.empty());
        EXPECT_EQ(CountOccurrences(log.Text(), "out of range"), 1);
        EXPECT_GT(font->GetCore().m_PixelScale, 0) << "no grid conversion is pending";
    }
    // A grid flag of false reads no grid and adds nothing.
    OldFont old;
    // The grid switch is still on, so the fields are present in the record and it is the flag's
    // own value that decides.
    Font* font = Empty();
    LogCapture log;
    ReadTolerantly(*font, Store(old));
    EXPECT_TRUE(font->GetCore().m_CharacterRects.empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FontStoredForm, AVersionOneCharacterTakesItsAdvanceFromTheQuadWidth)
{
    OldFontWithOldCharacters old;
    old.m_CharacterRects.push_back(OldCharacterInfo());
    Font* font = Empty();
    ReadTolerantly(*font, Store(old));
    ASSERT_EQ(font->GetCore().m_CharacterRects.size(), 1u);
    // This is the width of vert, not the 7 stored under "width".
    EXPECT_EQ(font->GetCore().m_CharacterRects[0].advance, 9);
}

TEST_F(FontStoredForm, ReferencesAreVisitedWithTheirMetaFlags)
{
    struct Collect : GenerateIDFunctor
    {
        std::vector<std::pair<int32_t, uint32_t>> seen;
        int32_t RemapID(int32_t id, uint32_t flags) override
        {
            // Notes each reference with its flags and answers with a changed id, so the test can
            // see both that a reference was visited and that the answer was written back.
            seen.push_back(std::make_pair(id, flags));
            return id + 100;
        }
    };
    Font* font = Empty();
    font->m_DefaultMaterial = PPtr<Material>(1);
    font->m_Texture = PPtr<Texture>(2);
    font->GetCore().m_FallbackFonts.push_back(PPtr<Font>(3));
    Collect collect;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&collect);
    font->VirtualTransferRemapPPtrs(remap);
    ASSERT_EQ(collect.seen.size(), 3u);
    // The material is visited without flags, whereas the texture and the fallback font must carry
    // kMetaBit0. Other bits are left open by testing just that one.
    EXPECT_EQ(collect.seen[0], std::make_pair(int32_t(1), uint32_t(0)));
    EXPECT_EQ(collect.seen[1].first, 2);
    EXPECT_NE(collect.seen[1].second & kMetaBit0, 0u);
    EXPECT_EQ(collect.seen[2].first, 3);
    EXPECT_NE(collect.seen[2].second & kMetaBit0, 0u);
    // 2 + 100 and 3 + 100: the ids returned by the functor have replaced the old ones inside the
    // font.
    EXPECT_EQ(font->m_Texture.GetInstanceID(), 102);
    EXPECT_EQ(font->GetCore().m_FallbackFonts[0].GetInstanceID(), 103);
    // These ids were invented for the test, so the references are cleared before TearDown destroys
    // the font.
    font->m_DefaultMaterial = PPtr<Material>();
    font->m_Texture = PPtr<Texture>();
}

TEST_F(FontTest, ADynamicFontWithoutNamesLogsOnceAndUsesArial)
{
    Font* font = Empty();
    font->GetCore().m_ConvertCase = FontCore::kDynamicFont;
    // Opened before OnAfterLoad, which is where the missing names are noticed.
    LogCapture log;
    font->OnAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(CountOccurrences(log.Text(), "Font does not contain font names!"), 1);
    ASSERT_FALSE(font->GetCore().m_FontNames.empty());
    // Looked for at the back, because setting up faces may put a face's own family in front of it.
    EXPECT_EQ(font->GetCore().m_FontNames.back(), core::string("Arial"));
}

TEST_F(FontTest, AFontMadeForScriptsIsAnEmptyNamedStaticFont)
{
    Font* font = Font::CreateForScript(nullptr, "Scripted");
    ASSERT_NE(font, nullptr);
    // Not made by a fixture helper, so it is registered by hand to be destroyed in TearDown.
    m_Fonts.push_back(font);
    EXPECT_STREQ(font->GetName(), "Scripted");
    EXPECT_FALSE(font->IsDynamic());
    EXPECT_EQ(font->m_LineSpacing, 0.1f);
    EXPECT_EQ(font->GetCore().m_Tracking, 1.0f);
    EXPECT_TRUE(font->GetCore().m_CharacterRects.empty());
    // A null name is accepted and becomes an empty string; EXPECT_STREQ would tell a null
    // GetName() apart from "".
    Font* unnamed = Font::CreateForScript(nullptr, nullptr);
    m_Fonts.push_back(unnamed);
    EXPECT_STREQ(unnamed->GetName(), "");
}
}
