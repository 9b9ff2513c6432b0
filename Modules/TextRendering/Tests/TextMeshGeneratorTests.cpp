// The text-mesh generator over a static font with a known table: vertices, indices, cursor
// positions and bounds read from the mesh for lines, markup, colours, sizes, materials, quads,
// wrapping and tabs; the cache's lifetime; cursor placement and the character under a point.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

using namespace TextRendering;
using namespace TextRenderingTests;

namespace
{
// Also the colour that ColourTagsAndValues expects for a colour tag whose value can't be read.
const ColorRGBA32 kWhite(255, 255, 255, 255);

// The arguments of one GetTextMeshGenerator call, apart from the font. A test sets just the fields
// it is about, so the defaults have to stay neutral: left aligned, no markup, no snapping, no
// wrapping, the font's own size and style.
struct Request
{
    std::string text;
    int anchor = 0;
    // 0 is left and 2 is right; 3 takes the column of the anchor instead.
    int alignment = 0;
    bool richText = false;
    bool pixelCorrect = false;
    ColorRGBA32 colour = kWhite;
    // With the static font used here, asking for another size or style changes nothing in the
    // layout; it logs a warning when a new generator has to be made for the request.
    int fontSize = 0;
    int fontStyle = 0;
    // In frames: a generator made at frame 100 with lifetime 5 is still there after a collection
    // at frame 105 and gone after one at 106.
    int lifetime = 5;
    // 0 turns wrapping off.
    float wrapWidth = 0;
    // Counted in spaces. A space advances 4 pixels, so the default 4 puts the stops 16 pixels
    // apart.
    float tabSize = 4;
    float lineSpacing = 1;
    float pixelsPerPoint = 1;
};

// Each test starts with an empty generator cache and a font of its own. Tests may therefore count
// cached generators, edit the font's tables and move the frame counter without affecting one
// another.
class TextMeshGeneratorTest : public ::testing::Test
{
protected:
    // The cache is global, so generators left by earlier code would be counted by
    // GetTextMeshGeneratorCount or found in place of new ones.
    void SetUp() override
    {
        FlushTextMeshGenerators();
        m_Font = MakeStaticFont();
        m_SavedFrame = GetTimeManager().GetFrameCount();
    }
    // The generators go before the font they were laid out with, so the cache holds none whose
    // font is already destroyed. The frame count is global as well and goes back to its saved
    // value.
    void TearDown() override
    {
        FlushTextMeshGenerators();
        DestroyFont(m_Font);
        GetTimeManager().SetFrameCount(m_SavedFrame);
    }
    // The result belongs to the cache: tests don't delete it, and a request equal to an earlier
    // one may get the same pointer back. Tests find characters by their offset in the std::string,
    // so the conversion has to give one code unit per byte.
    TextMeshGenerator* Make(const Request& r)
    {
        const std::vector<uint16_t> text = U16(r.text);
        TextMeshGenerator* g = GetTextMeshGenerator(text.data(), int(text.size()), m_Font, r.anchor, r.alignment, r.richText, r.pixelCorrect, r.colour,
                                                    r.fontSize, r.fontStyle, r.lifetime, r.wrapWidth, r.tabSize, r.lineSpacing, r.pixelsPerPoint);
        // An ASSERT macro returns without a value and so can't be used in a function that returns
        // a pointer. After a failure here the caller still receives the null.
        EXPECT_NE(g, nullptr);
        return g;
    }
    TextMeshGenerator* Make(const std::string& text)
    {
        Request r;
        r.text = text;
        return Make(r);
    }
    // The top-left vertex of character i.
    static Vector3f Corner(const TextMeshGenerator& g, int i) { return MeshPositions(*g.GetMesh())[size_t(4 * i)]; }

    Font* m_Font = nullptr;
    int m_SavedFrame = 0;
};

// A text of n characters has n + 1 cursor positions and 4 * (n + 1) vertices, the extra ones
// standing for its end. With n = 0 that leaves one cursor and four vertices that no triangle uses.
TEST_F(TextMeshGeneratorTest, EmptyTextIsOneEmptyLine)
{
    TextMeshGenerator* g = Make("");
    ASSERT_EQ(g->GetCursorPositions().size(), 1u);
    EXPECT_EQ(g->GetCursorPositions()[0].x, 0);
    EXPECT_EQ(g->GetCursorPositions()[0].y, 0);
    EXPECT_EQ(g->GetMesh()->GetVertexCount(), 4u);
    ASSERT_EQ(g->GetMesh()->GetSubMeshCount(), 1u);
    EXPECT_TRUE(MeshTriangles(*g->GetMesh(), 0).empty());
    // The empty line keeps the height of 10 that a line with glyphs has, with no width.
    EXPECT_EQ(g->GetBounds(), (Rectf{0, 0, 0, 10}));
}

// Two characters and the end make 3 * 4 = 12 vertices, but only the two characters have triangles.
// Character i uses the indices 4i+1, 4i+2, 4i, 4i+2, 4i+3, 4i, so 'B' at i = 1 gives 5, 6, 4, 6,
// 7, 4.
TEST_F(TextMeshGeneratorTest, GlyphQuadsSitOnTheFirstBaselineWithSixIndicesEach)
{
    TextMeshGenerator* g = Make("AB");
    const Mesh& mesh = *g->GetMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 12u);
    EXPECT_EQ(MeshTriangles(mesh, 0), (std::vector<uint32_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    // Each glyph is 5 wide and advances the pen by 6, so 'B' starts at x = 6. The four vertices of
    // the text's end are left out.
    const float expected[8][2] = {{0, 0}, {5, 0}, {5, 10}, {0, 10}, {6, 0}, {11, 0}, {11, 10}, {6, 10}};
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ(MeshPositions(mesh)[size_t(v)].x, expected[v][0]) << v;
        EXPECT_EQ(MeshPositions(mesh)[size_t(v)].y, expected[v][1]) << v;
    }
    // uv of 'A' (65/128, 0.5, 0.25, 0.25): vertex 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    const float u = 65.0f / 128.0f;
    // Positions grow downwards while v grows upwards, so the top vertices take the upper edge of
    // the uv rectangle, 0.5 + 0.25 = 0.75, and the bottom ones 0.5.
    EXPECT_EQ(MeshUV0(mesh)[0].x, u);
    EXPECT_EQ(MeshUV0(mesh)[0].y, 0.75f);
    EXPECT_EQ(MeshUV0(mesh)[1].x, u + 0.25f);
    EXPECT_EQ(MeshUV0(mesh)[2].y, 0.5f);
    EXPECT_EQ(MeshUV0(mesh)[3].x, u);
    // The width is the sum of the advances, 6 + 6 = 12, not the right edge of the last glyph,
    // which is at 11.
    EXPECT_EQ(g->GetBounds(), (Rectf{0, 0, 12, 10}));
    // The box covers the same 12 by 10 rectangle, held as a centre and half sizes: 12 / 2 = 6 and
    // 10 / 2 = 5.
    EXPECT_EQ(mesh.GetLocalAABB().m_Center.x, 6);
    EXPECT_EQ(mesh.GetLocalAABB().m_Extent.y, 5);
    EXPECT_EQ(mesh.GetHideFlags(), 61u);
    EXPECT_TRUE(mesh.UsesDynamicBuffers());
    EXPECT_EQ(mesh.GetChannelMask(), GetTextMeshVertexFormat()->GetAvailableChannels());
    const std::vector<Vector2f>& cursors = g->GetCursorPositions();
    ASSERT_EQ(cursors.size(), 3u);
    EXPECT_EQ(cursors[1].x, 6);
    EXPECT_EQ(cursors[2].x, 12);
}

// Baselines lie 12 apart at spacing 1. The factor applies to that whole distance, so 0.5 gives 6
// and lets glyphs that are 10 tall overlap.
TEST_F(TextMeshGeneratorTest, LineSpacingMultipliesTheDistanceBetweenBaselines)
{
    const std::pair<float, float> cases[] = {{1, 12}, {2, 24}, {0.5f, 6}};
    for (const auto& c : cases)
    {
        Request r;
        r.text = "A\nB";
        r.lineSpacing = c.first;
        TextMeshGenerator* g = Make(r);
        // The newline at index 1 has vertices of its own, so 'B' is character 2.
        EXPECT_EQ(Corner(*g, 2).y - Corner(*g, 0).y, c.second) << c.first;
        EXPECT_EQ(Corner(*g, 2).x, 0);
        EXPECT_EQ(g->GetCursorPositions()[2].y, c.second);
    }
}

// The characters of a recognised tag keep their vertices, so an offset in the text stays valid as
// an offset in the mesh, but they get no triangles and no advance. Tags that are unknown, unclosed
// or closed in the wrong order are drawn as ordinary text.
TEST_F(TextMeshGeneratorTest, MarkupKeepsIndicesWithZeroAdvanceOrIsDrawnWhenOffOrUnbalanced)
{
    struct Case
    {
        const char* text;
        bool rich;
        size_t indices;
        float xOfLastGlyph;
    };
    // Each drawn character costs 6 indices and advances 6. "<b>x</b>" with markup on draws just
    // the x: 6 indices, at x = 0. With markup off all 8 characters are drawn: 48 indices, the last
    // one at 7 * 6 = 42.
    const Case cases[] = {
        {"<b>x</b>", true, 6, 0},
        {"<b>x</b>", false, 48, 42},
        {"<b><i>x</b></i>", true, 90, 84},
        {"<B>x</B>", true, 6, 0},
        {"<x>y</x>", true, 48, 42},
        {"<width=3>y", true, 60, 54},
        {"<nope>x", true, 42, 36},
        {"a<", true, 12, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Request r;
        r.text = c.text;
        r.richText = c.rich;
        TextMeshGenerator* g = Make(r);
        EXPECT_EQ(g->GetMesh()->GetVertexCount(), 4 * (r.text.size() + 1));
        EXPECT_EQ(MeshTriangles(*g->GetMesh(), 0).size(), c.indices);
        const std::vector<uint32_t>& t = MeshTriangles(*g->GetMesh(), 0);
        // A quad's indices run 1, 2, 0, 2, 3, 0 from its first vertex, so the fourth from the end
        // is the top-left corner of the last quad drawn. The text's last character won't do, since
        // it may belong to a tag and draw nothing.
        EXPECT_EQ(MeshPositions(*g->GetMesh())[t[t.size() - 4]].x, c.xOfLastGlyph);
    }
}

// Three or four hex digits are doubled, so #abc is AA BB CC with alpha 255 and #0F08 ends in alpha
// 0x88. Names ignore case, and single or double quotes around the value are dropped. A wrong
// number of digits, a digit that isn't hex, a trailing space or an unknown name gives white.
TEST_F(TextMeshGeneratorTest, ColourTagsAndValues)
{
    struct Case
    {
        const char* tag;
        ColorRGBA32 colour;
    };
    const Case cases[] = {
        {"<color=#F00>", ColorRGBA32(255, 0, 0, 255)},      {"<color=#F00F>", ColorRGBA32(255, 0, 0, 255)},
        {"<color=RED>", ColorRGBA32(255, 0, 0, 255)},       {"<color=#F00 >", kWhite},
        {"<color=nosuch>", kWhite},                         {"<color=#12345678>", ColorRGBA32(0x12, 0x34, 0x56, 0x78)},
        {"<color=#abc>", ColorRGBA32(0xAA, 0xBB, 0xCC, 255)}, {"<color=\"lightblue\">", ColorRGBA32(0xAD, 0xD8, 0xE6, 255)},
        {"<color='#0F08'>", ColorRGBA32(0, 255, 0, 0x88)},  {"<color=#12345>", kWhite},
        {"<color=#GG0000>", kWhite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        Request r;
        r.text = std::string(c.tag) + "x</color>y";
        r.richText = true;
        // Neither white nor any colour in the table, so the white of an unreadable tag can be told
        // from the request's own colour.
        r.colour = ColorRGBA32(1, 2, 3, 4);
        TextMeshGenerator* g = Make(r);
        // The tag opens the text, so its length is the index of the x that follows it.
        const size_t x = std::string(c.tag).size();
        EXPECT_EQ(MeshColors(*g->GetMesh())[4 * x], c.colour);
        EXPECT_EQ(MeshColors(*g->GetMesh())[4 * (r.text.size() - 1)], r.colour) << "the closing tag restores the colour";
    }
}

// The material number picks the submesh that takes the glyph's triangles, and the submeshes below
// it exist as well: material 3 makes four. Numbers outside 0 to 7 log a warning and leave the
// glyph in submesh 0. A size of 20 moves the baseline from 8 to 16, a size of 0 leaves it, and a
// space before the number is accepted.
TEST_F(TextMeshGeneratorTest, SizeAndMaterialTags)
{
    LogCapture log;
    struct Case
    {
        const char* text;
        size_t submeshes;
        size_t indicesInLast;
        float baseline;
        int warnings;
    };
    const Case cases[] = {
        {"<material=3>x</material>", 4, 6, 8, 0},
        {"<material=8>x</material>", 1, 6, 8, 1},
        {"<material=-1>x</material>", 1, 6, 8, 1},
        {"<size=20>x</size>", 1, 6, 16, 0},
        {"<size=0>x</size>", 1, 6, 8, 0},
        {"<size=' 20'>x</size>", 1, 6, 16, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // One capture serves all the cases, so without this the warnings of earlier cases would be
        // counted again.
        log.Clear();
        Request r;
        r.text = c.text;
        r.richText = true;
        TextMeshGenerator* g = Make(r);
        ASSERT_EQ(g->GetMesh()->GetSubMeshCount(), c.submeshes);
        EXPECT_EQ(MeshTriangles(*g->GetMesh(), c.submeshes - 1).size(), c.indicesInLast);
        // The first '>' closes the opening tag, so the next character is the x.
        const size_t x = std::string(c.text).find('>') + 1;
        EXPECT_EQ(MeshPositions(*g->GetMesh())[4 * x + 3].y, c.baseline + 2) << "the glyph's bottom, 2 below the baseline";
        EXPECT_EQ(CountOccurrences(log.Text(), "Only 8 materials are allowed per TextMesh."), c.warnings);
    }
}

// The layout writes into the mesh it made last time: laying the same text out again, after the
// mesh was emptied or its lists left longer, gives the same mesh.
TEST_F(TextMeshGeneratorTest, LayingOutAgainIntoTheSameMeshGivesTheSameMesh)
{
    // The text mixes what changes the layout: a material that needs submeshes 0 to 2, a colour, a
    // tab, a newline and wrapping at 30.
    Request r;
    r.text = "ab <material=2>cd\tef</material> <color=red>WW</color>\nxy z";
    r.richText = true;
    r.wrapWidth = 30;
    TextMeshGenerator* g = Make(r);
    Mesh& mesh = *g->GetMesh();
    // Copies, because Generate writes into this same mesh and the results have to be compared with
    // what it held before.
    const dynamic_array<Vector3f> positions = MeshPositions(mesh);
    const dynamic_array<ColorRGBA32> colours = MeshColors(mesh);
    const dynamic_array<Vector2f> uvs = MeshUV0(mesh);
    std::vector<std::vector<uint32_t>> triangles;
    for (size_t k = 0; k < mesh.GetSubMeshCount(); ++k)
        triangles.push_back(MeshTriangles(mesh, k));
    ASSERT_EQ(triangles.size(), 3u);
    const std::vector<Vector2f> cursors = g->GetCursorPositions();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 0)
            mesh.Clear(true);
        else
        {
            // The second round leaves two submeshes too many and 60 stale indices in the first and
            // the last. Generate has to bring the count back to 3 and replace the list of submesh
            // 0, not append to it.
            const std::vector<uint32_t> longer(60, 7);
            mesh.SetSubMeshCount(5, false);
            SetMeshTriangles(mesh, 4, longer.data(), longer.size());
            SetMeshTriangles(mesh, 0, longer.data(), longer.size());
        }
        // Called directly because an equal request would be answered from the cache.
        g->Generate();
        ASSERT_EQ(mesh.GetVertexCount(), positions.size());
        const dynamic_array<Vector3f> againPositions = MeshPositions(mesh);
        const dynamic_array<ColorRGBA32> againColours = MeshColors(mesh);
        const dynamic_array<Vector2f> againUVs = MeshUV0(mesh);
        for (size_t v = 0; v < positions.size(); ++v)
        {
            EXPECT_EQ(againPositions[v], positions[v]) << v;
            EXPECT_EQ(againColours[v], colours[v]) << v;
            EXPECT_EQ(againUVs[v], uvs[v]) << v;
        }
        ASSERT_EQ(mesh.GetSubMeshCount(), triangles.size());
        for (size_t k = 0; k < triangles.size(); ++k)
            EXPECT_EQ(MeshTriangles(mesh, k), triangles[k]) << k;
        EXPECT_EQ(g->GetCursorPositions(), cursors);
    }
}

// The quad's sides are its width and height times the size in force: 2 * 20 = 40 by 1 * 20 = 20.
// The whole quad hangs on the tag's '<', and the tag's other characters draw nothing.
TEST_F(TextMeshGeneratorTest, QuadTagsTakeTheirAspectAtTheCurrentSize)
{
    Request r;
    r.text = "<size=20><quad width=2 height=1></size>A";
    r.richText = true;
    TextMeshGenerator* g = Make(r);
    // "<size=20>" is 9 characters long, so the quad tag starts at index 9.
    const size_t q = 9;  // the quad's "<"
    const Mesh& mesh = *g->GetMesh();
    const dynamic_array<Vector3f> positions = MeshPositions(mesh);
    const dynamic_array<Vector2f> uvs = MeshUV0(mesh);
    const Vector3f* p = &positions[4 * q];
    EXPECT_EQ(p[1].x - p[0].x, 40);
    EXPECT_EQ(p[2].y - p[1].y, 20);
    const Vector2f* uv = &uvs[4 * q];
    EXPECT_EQ(uv[0].x, 0);
    EXPECT_EQ(uv[0].y, 1);
    EXPECT_EQ(uv[2].x, 2);
    EXPECT_EQ(uv[2].y, 0);
    EXPECT_EQ(Corner(*g, int(r.text.size()) - 1).x, 40) << "the pen moved by the quad's width";
    // Two quads of 6 indices: the tag's and the one of 'A'.
    EXPECT_EQ(MeshTriangles(mesh, 0).size(), 12u);
}

// A ratio that can't be computed must not reach the pen, or every later position and the bounds
// would become infinite or not a number. The 'A' after the tag therefore starts at 0.
TEST_F(TextMeshGeneratorTest, AQuadWithoutAUsableAspectTakesNoWidth)
{
    // 1e39 is above the largest float, about 3.4e38, so it has no finite float value.
    const char* cases[] = {"<quad width=2 height=0>A", "<quad width=inf height=1>A", "<quad width=nan height=1>A", "<quad height=1e39>A"};
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        Request r;
        r.text = text;
        r.richText = true;
        TextMeshGenerator* g = Make(r);
        for (const Vector3f& p : MeshPositions(*g->GetMesh()))
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(Corner(*g, int(r.text.size()) - 1).x, 0);
        EXPECT_TRUE(std::isfinite(g->GetBounds().width));
    }
}

// An 'A' advances 6 and a space 4. "AAAA" at 15 reaches 12 after two letters and would reach 18
// with the third, so character 2 opens the second line. "AA A" at 20 stands at 16 after the space
// and would reach 22, so character 3 does.
TEST_F(TextMeshGeneratorTest, WrappingBreaksWordsAndLinesAtTheWidth)
{
    struct Case
    {
        const char* text;
        float wrap;
        int alignment;
        // -1 where no second line is expected; the bounds width of 6 + 6 + 4 + 6 = 22 then shows
        // that the text stayed on one line.
        int firstOnSecondLine;
        float firstX;
        float boundsWidth;
    };
    const Case cases[] = {
        // A word wider than the width breaks before the first character that crosses it.
        {"AAAA", 15, 0, 2, 0, 12},
        // Broken after a word and a space: aligned on the word, bounds include the space.
        {"AA A", 20, 2, 3, -12, 16},
        {"AA A", 20, 0, 3, 0, 16},
        {"AA A", 0, 0, -1, 0, 22},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " wrap " << c.wrap << " align " << c.alignment);
        Request r;
        r.text = c.text;
        r.wrapWidth = c.wrap;
        r.alignment = c.alignment;
        TextMeshGenerator* g = Make(r);
        // The right-aligned line starts at -12, the width of "AA" alone: the space it was broken
        // at doesn't push the word to the left.
        EXPECT_EQ(Corner(*g, 0).x, c.firstX);
        if (c.firstOnSecondLine >= 0)
        {
            EXPECT_EQ(Corner(*g, c.firstOnSecondLine).y, 12);
            EXPECT_EQ(Corner(*g, 0).y, 0);
        }
        // Only the size is compared, whichever sign the alignment gives the width.
        EXPECT_EQ(std::fabs(g->GetBounds().width), c.boundsWidth);
    }
}

// Plain text places each line's characters at their line's drop as it writes them; with markup
// lines are moved down when they end. A colour tag that changes nothing around the same text
// takes the second way: every character must come out exactly where the first way puts it, with
// the same texture corners, colours and triangles, over wrapped words, words broken inside, a
// first character wider than the line, newlines, tabs, a line spacing whose drops are not whole,
// runs of spaces, codes the font has no glyph for (below 32, 127 and above 127), the three
// alignments, snapping to a pixel grid and kerned pairs.
TEST_F(TextMeshGeneratorTest, PlainLinesLieExactlyWhereTheSameLinesWithMarkupLie)
{
    struct Case
    {
        const char* text;
        float wrap;
        float lineSpacing;
        // 0: no snapping.
        float pixelsPerPoint;
        bool kerned;
        int alignment;
    };
    const Case cases[] = {
        {"aa bb cc dd ee ff gg hh", 20, 1.37f, 0, false, 0},
        {"WWWWWWWWWW WW", 15, 0.83f, 0, false, 1},
        {"W", 3, 1.21f, 0, false, 2},
        {"ab\n\ncd ef\tgh\nij", 25, 1.13f, 0, false, 0},
        {"a\tb\tc\td e f g h", 18, 2.09f, 0, false, 2},
        {"aa bb\ncc", 0, 1.37f, 0, false, 0},
        {"ab\rc\x7f d\xe9\xe9" "f ab  \r cd", 22, 1.37f, 0, false, 1},
        {"aW bW cab W\tab ba", 21, 1.19f, 1.5f, false, 2},
        {"ab ba abab\nb a b", 19, 1.37f, 0, true, 0},
        {"abW ab\xe9" "b\tab", 16, 0.91f, 1.5f, true, 0},
        // Lines ending in a kerned glyph, centred and right-aligned: the tag after the last glyph
        // must not move the line.
        {"ab ba ab\nba b ab", 19, 1.37f, 0, true, 1},
        {"ab ba ab\nba b ab", 19, 1.37f, 1.5f, true, 2},
        {"aab", 0, 1.0f, 0, true, 2},
        {"aa  bb   cc dd ee", 17, 1.0f, 0, false, 2},
        {"aa  bb   cc dd ee", 17, 1.0f, 2.0f, false, 1},
    };
    const ColorRGBA32 colour(10, 20, 30, 40);
    // The hex digits 0a, 14, 1e and 28 are 10, 20, 30 and 40, the request's own colour, so the tag
    // changes no vertex colour.
    const std::string open = "<color=#0a141e28>";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " wrap " << c.wrap << " spacing " << c.lineSpacing << " pixels per point " << c.pixelsPerPoint
                                        << " align " << c.alignment << (c.kerned ? " kerned" : ""));
        // Kerning belongs to the font and is not a field of the request, so a generator laid out
        // under the previous case's kerning could otherwise be found again.
        FlushTextMeshGenerators();
        m_Font->GetCore().m_KerningValues.clear();
        if (c.kerned)
        {
            // The two pairs have opposite signs and fractional values, so they move glyphs both
            // ways and leave the pen off whole pixels.
            m_Font->GetCore().m_KerningValues.push_back(KerningEntry{uint16_t('a'), uint16_t('b'), -1.3f});
            m_Font->GetCore().m_KerningValues.push_back(KerningEntry{uint16_t('b'), uint16_t('a'), 0.7f});
        }
        Request plain;
        plain.text = c.text;
        // Markup is on for both texts, so the tags are the only difference between the two
        // requests.
        plain.richText = true;
        plain.colour = colour;
        plain.wrapWidth = c.wrap;
        plain.lineSpacing = c.lineSpacing;
        plain.alignment = c.alignment;
        plain.pixelCorrect = c.pixelsPerPoint != 0;
        // The table's 0 stands for no snapping and isn't passed on; the request then keeps its
        // default of 1.
        plain.pixelsPerPoint = c.pixelsPerPoint != 0 ? c.pixelsPerPoint : 1.0f;
        Request marked = plain;
        marked.text = open + c.text + "</color>";
        const TextMeshGenerator& a = *Make(plain);
        const TextMeshGenerator& b = *Make(marked);
        // If both requests gave one generator, the comparisons below would compare a mesh with
        // itself.
        ASSERT_NE(&a, &b);
        const Mesh& am = *a.GetMesh();
        const Mesh& bm = *b.GetMesh();
        const int length = int(std::string(c.text).size());
        // The opening tag has 17 characters with four vertices each, so plain vertex 0 matches
        // marked vertex 68.
        const uint32_t shift = uint32_t(4 * open.size());
        const dynamic_array<Vector3f> aPositions = MeshPositions(am), bPositions = MeshPositions(bm);
        const dynamic_array<Vector2f> aUVs = MeshUV0(am), bUVs = MeshUV0(bm);
        const dynamic_array<ColorRGBA32> aColours = MeshColors(am), bColours = MeshColors(bm);
        for (int i = 0; i < length; ++i)
        {
            const int j = i + int(open.size());
            for (int v = 0; v < 4; ++v)
            {
                const size_t av = size_t(4 * i + v), bv = size_t(4 * j + v);
                EXPECT_EQ(aPositions[av], bPositions[bv]) << "character " << i << " vertex " << v;
                // To the bit: the two loops write vertices differently, and a zero's sign is a
                // difference equality would not see.
                EXPECT_EQ(memcmp(&aPositions[av], &bPositions[bv], sizeof(Vector3f)), 0) << "character " << i << " vertex " << v;
                EXPECT_EQ(aUVs[av], bUVs[bv]) << "character " << i << " vertex " << v;
                EXPECT_EQ(memcmp(&aUVs[av], &bUVs[bv], sizeof(Vector2f)), 0) << "character " << i << " vertex " << v;
                EXPECT_EQ(aColours[av], colour) << "character " << i << " vertex " << v;
                EXPECT_EQ(bColours[bv], colour) << "character " << i << " vertex " << v;
            }
            EXPECT_EQ(a.GetCursorPositions()[size_t(i)], b.GetCursorPositions()[size_t(j)]) << "character " << i;
        }
        // The same triangles over the same characters: the tags' characters draw none.
        std::vector<uint32_t> expected;
        for (uint32_t index : MeshTriangles(am, 0))
            expected.push_back(index + shift);
        EXPECT_EQ(MeshTriangles(bm, 0), expected);
        EXPECT_EQ(a.GetBounds().y, b.GetBounds().y);
        EXPECT_EQ(a.GetBounds().height, b.GetBounds().height);
        EXPECT_EQ(a.GetBounds().width, b.GetBounds().width);
    }
    m_Font->GetCore().m_KerningValues.clear();
}

// The pen moves on to the next multiple of the tab width. "AA" ends at 12 and goes to 16; "AAA"
// ends at 18, past that stop, and goes to 32.
TEST_F(TextMeshGeneratorTest, TabsStopAtMultiplesOfTheTabWidth)
{
    struct Case
    {
        const char* text;
        float tabSize;
        float wrap;
        float xOfLast;
        float yOfLast;
    };
    // A space advances 4: tab size 4 makes stops every 16 pixels.
    const Case cases[] = {
        {"\tB", 4, 0, 16, 0}, {"AA\tB", 4, 0, 16, 0}, {"WW\tB", 4, 0, 32, 0}, {"AAA\tB", 4, 0, 32, 0},
        {"A\tB", 0, 0, 6, 0},  // tab width 0: no advance, only a break
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " tab " << c.tabSize);
        Request r;
        r.text = c.text;
        r.tabSize = c.tabSize;
        r.wrapWidth = c.wrap;
        TextMeshGenerator* g = Make(r);
        const Vector3f last = Corner(*g, int(r.text.size()) - 1);
        EXPECT_EQ(last.x, c.xOfLast);
        EXPECT_EQ(last.y, c.yOfLast);
        // With a tab width of 0, looking for the next multiple would divide by zero; the result
        // must not show up in a position.
        for (const Vector3f& p : MeshPositions(*g->GetMesh()))
            ASSERT_TRUE(std::isfinite(p.x));
    }
    // With tab size 0 the tab is still a break for wrapping.
    Request r;
    // The letters and the tab add up to 24, more than 20. Breaking at the tab puts character 3 at
    // the start of the second line. If the tab were part of the word, character 3 would stay on
    // the first line at x = 12 and the break would come before character 4.
    r.text = "AA\tAA";
    r.tabSize = 0;
    r.wrapWidth = 20;
    TextMeshGenerator* g = Make(r);
    EXPECT_EQ(Corner(*g, 3).x, 0);
    EXPECT_EQ(Corner(*g, 3).y, 12);
}

// The lookups are all made at frame 100, so both generators reach the end of their lifetime
// together, after frame 105.
TEST_F(TextMeshGeneratorTest, TheCacheReturnsTheSameGeneratorAndCollectsUnusedOnes)
{
    TimeManager& time = GetTimeManager();
    time.SetFrameCount(100);
    Request r;
    r.text = "Same";
    TextMeshGenerator* g = Make(r);
    EXPECT_EQ(Make(r), g);
    Request anyAnchor = r;
    // Real anchors run from 0 to 8. The alignment of 2 differs from the cached one on purpose, to
    // show that it is ignored too.
    anyAnchor.anchor = 9;
    anyAnchor.alignment = 2;
    EXPECT_EQ(Make(anyAnchor), g) << "anchor 9 matches any anchor and alignment";
    Request otherColour = r;
    otherColour.colour = ColorRGBA32(1, 1, 1, 1);
    EXPECT_NE(Make(otherColour), g);
    EXPECT_EQ(GetTextMeshGeneratorCount(), 2u);

    for (int frame = 101; frame <= 105; ++frame)
    {
        time.SetFrameCount(frame);
        CollectUnusedTextMeshGenerators();
        EXPECT_EQ(GetTextMeshGeneratorCount(), 2u) << frame;
    }
    time.SetFrameCount(106);
    CollectUnusedTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
}

// The pairs are chosen so that a lookup comparing only the length and a few characters would mix
// them up. The second half removes one generator from among others and checks that the rest can
// still be reached.
TEST_F(TextMeshGeneratorTest, TheCacheTellsApartTextsThatDifferAnywhereAndStillFindsItsGeneratorsAfterOthersAreCollected)
{
    TimeManager& time = GetTimeManager();
    time.SetFrameCount(200);
    // Same length, same first, middle and last characters; the texts differ elsewhere.
    const std::string texts[] = {"abcXefgZ", "abbXeffZ", "abcXefgZ ", "", "Z"};
    std::vector<TextMeshGenerator*> made;
    for (const std::string& text : texts)
        made.push_back(Make(text));
    for (size_t i = 0; i < made.size(); ++i)
        for (size_t j = i + 1; j < made.size(); ++j)
            EXPECT_NE(made[i], made[j]) << texts[i] << " / " << texts[j];
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(Make(texts[i]), made[i]) << texts[i];

    // Keep all but the second alive past its lifetime: the ones after it are still found.
    Request shortLived;
    shortLived.text = "brief";
    // Lifetime 0 makes this the one generator that the collection at frame 202 removes; the others
    // have 5 frames.
    shortLived.lifetime = 0;
    Make(shortLived);
    // Made later than the short-lived one, so it would be lost if removing that one broke the way
    // to later entries.
    TextMeshGenerator* after = Make("after");
    time.SetFrameCount(202);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(Make(texts[i]), made[i]) << texts[i];
    EXPECT_EQ(Make("after"), after);
    CollectUnusedTextMeshGenerators();
    // The five texts and "after" make 6; "brief" is gone.
    EXPECT_EQ(GetTextMeshGeneratorCount(), made.size() + 1);
    EXPECT_EQ(Make("after"), after);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(Make(texts[i]), made[i]) << texts[i];
    // An unchanged count shows that the lookups above found their generators and made no new ones.
    EXPECT_EQ(GetTextMeshGeneratorCount(), made.size() + 1);
}

// Anchors count through three columns, so anchor 5 is in the right one (5 % 3 = 2) and alignment 3
// becomes 2. "AB" is 12 wide and right aligned, so it starts at -12.
TEST_F(TextMeshGeneratorTest, AlignmentThreeFollowsTheAnchorColumnAndAStaticFontIgnoresOverrides)
{
    LogCapture log;
    Request r;
    r.text = "AB";
    r.anchor = 5;
    r.alignment = 3;
    TextMeshGenerator* g = Make(r);
    EXPECT_EQ(g->alignment, 2);
    EXPECT_EQ(Corner(*g, 0).x, -12);
    Request sized = r;
    sized.fontSize = 20;
    sized.fontStyle = 1;
    TextMeshGenerator* s = Make(sized);
    EXPECT_EQ(s, g) << "a static font lays out at its own size and style";
    EXPECT_EQ(CountOccurrences(log.Text(), "Font size and style overrides are only supported for dynamic fonts."), 0) << "a cache hit warns nothing";
    // A text not yet in the cache needs a new generator, and making it is what logs the warning.
    Request fresh = sized;
    fresh.text = "Other";
    Make(fresh);
    EXPECT_EQ(CountOccurrences(log.Text(), "Font size and style overrides are only supported for dynamic fonts."), 1);
}

// One character is cut off, leaving 16382. With the text's end that gives 4 * 16383 = 65532
// vertices.
TEST_F(TextMeshGeneratorTest, TooLongATextIsCutWithAnError)
{
    LogCapture log;
    Request r;
    r.text = std::string(16383, 'A');
    TextMeshGenerator* g = Make(r);
    EXPECT_EQ(CountOccurrences(log.Text(), "String too long for TextMeshGenerator. Cutting off characters."), 1);
    EXPECT_EQ(g->GetMesh()->GetVertexCount(), 65532u);
    EXPECT_EQ(MeshTriangles(*g->GetMesh(), 0).size(), 6u * 16382u);
    const Rectf rect{0, 0, 0, 0};
    // The index is that of the length asked for, one past the last cursor the cut text has, so it
    // is held to the last one.
    EXPECT_EQ(g->GetCursorPosition(rect, 16383).x, g->GetCursorPosition(rect, 16382).x);
}

// The anchor's column moves x by 0, 50 or 100, the rectangle's width, without taking off the
// text's width. Its row does take off the text's height of 10: the middle is 20 + (50 - 10) / 2 =
// 40 and the bottom 20 + 50 - 10 = 60.
TEST_F(TextMeshGeneratorTest, TextOffsetsFollowTheAnchor)
{
    const Rectf rect{10, 20, 100, 50};
    const float expected[9][2] = {{10, 20}, {60, 20}, {110, 20}, {10, 40}, {60, 40}, {110, 40}, {10, 60}, {60, 60}, {110, 60}};
    for (int anchor = 0; anchor < 9; ++anchor)
    {
        Request r;
        r.text = "A";
        r.anchor = anchor;
        TextMeshGenerator* g = Make(r);
        const Vector2f offset = g->GetTextOffset(rect);
        EXPECT_EQ(offset.x, expected[anchor][0]) << anchor;
        EXPECT_EQ(offset.y, expected[anchor][1]) << anchor;
    }
}

TEST_F(TextMeshGeneratorTest, CursorPositionAndIndex)
{
    TextMeshGenerator* g = Make("AB\nCD");
    const Rectf rect{100, 200, 50, 50};
    // Indices outside the text are held to its ends: -3 acts as 0 and 99 as 5, after the 'D'.
    // Index 3 is the 'C' after the newline, so it lies at the left edge one line down, at 200 +
    // 12.
    const std::pair<int, std::pair<float, float>> positions[] = {{-3, {100, 200}}, {1, {106, 200}}, {3, {100, 212}}, {99, {112, 212}}};
    for (const auto& c : positions)
    {
        const Vector2f p = g->GetCursorPosition(rect, c.first);
        EXPECT_EQ(p.x, c.second.first) << c.first;
        EXPECT_EQ(p.y, c.second.second) << c.first;
    }
    // The line is chosen by y first, then the nearest cursor on that line. At x = 104 the point is
    // 4 into the 'A', closer to the cursor at 6 than to the one at 0, so the index is 1. A point
    // far right of the first line gives 2, the end of that line, and not a character of the next.
    // Points left of or above the text give the start of the line.
    const std::pair<Vector2f, int> points[] = {
        {Vector2f(95, 205), 0},  {Vector2f(104, 205), 1}, {Vector2f(150, 205), 2}, {Vector2f(95, 217), 3},
        {Vector2f(107, 217), 4}, {Vector2f(300, 217), 5}, {Vector2f(0, 0), 0},
    };
    for (const auto& c : points)
        EXPECT_EQ(g->GetCursorIndex(rect, c.first), c.second) << c.first.x << ", " << c.first.y;
}

TEST_F(TextMeshGeneratorTest, PixelCorrectionSnapsToThePixelGrid)
{
    // The table starts at code 32, hence the offset. The font is made anew for each test, so the
    // changed advance stays in this one.
    m_Font->GetCore().m_CharacterRects[size_t('A' - 32)].advance = 5.3f;
    // The glyph lookup is built from the table, so it has to be rebuilt before the first layout
    // for the new advance to count.
    m_Font->GetCore().RebuildGlyphLookup(m_Font->m_FontSize);
    // At 1 pixel per point 5.3 snaps to 5. At 2 it is 10.6 pixels, which snaps to 11, and 11 / 2 =
    // 5.5 points.
    const std::pair<float, float> cases[] = {{1, 5}, {2, 5.5f}};
    for (const auto& c : cases)
    {
        Request r;
        r.text = "AA";
        r.pixelCorrect = true;
        r.pixelsPerPoint = c.first;
        TextMeshGenerator* g = Make(r);
        EXPECT_EQ(Corner(*g, 1).x, c.second) << c.first;
    }
}
}
