#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextFormat.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TextRendering
{
int CurrentFrameCount();

namespace
{
constexpr int kMaxMaterials = 8;
constexpr int kMaxCharacters = 16382;

// Beside each cached generator, at the same index: the few parts of its key that tell most
// requests apart (font, text length and three of its characters). The lookup's scan reads these
// from one array and looks at a generator and its text only when they match, instead of visiting
// every generator's own memory.
struct CachedKey
{
    int32_t font;
    int32_t length;
    uint16_t first, middle, last;

    CachedKey(int32_t fontID, const uint16_t* text, int textLength)
        : font(fontID), length(textLength), first(textLength > 0 ? text[0] : 0), middle(textLength > 0 ? text[textLength / 2] : 0),
          last(textLength > 0 ? text[textLength - 1] : 0)
    {
    }
    bool operator==(const CachedKey& o) const
    {
        return font == o.font && length == o.length && first == o.first && middle == o.middle && last == o.last;
    }
};

// The generators and, at the same indices, their keys.
struct GeneratorCache
{
    std::vector<TextMeshGenerator*> generators;
    std::vector<CachedKey> keys;
};

// Emptied by the cleanup pass (registered below), so no generator or mesh outlives a run.
GeneratorCache s_Cache;

GeneratorCache& TheCache()
{
    return s_Cache;
}
std::vector<TextMeshGenerator*>& Cache() { return TheCache().generators; }
std::vector<CachedKey>& CachedKeys() { return TheCache().keys; }

// ---- Markup ----

const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int kTagFlags[] = {kFormatBold, kFormatItalic, kFormatColour, kFormatSize, kFormatMaterial, kFormatQuad, 0, 0, 0, 0};
enum
{
    kTagB,
    kTagI,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight
};

uint16_t Fold(uint16_t c)
{
    return c >= 'A' && c <= 'Z' ? uint16_t(c + ('a' - 'A')) : c;
}

// The length of the name matched at pos, or 0.
int MatchName(const uint16_t* text, int length, int pos, const char* name)
{
    int n = 0;
    for (; name[n] != 0; ++n)
        if (pos + n >= length || Fold(text[pos + n]) != uint16_t(name[n]))
            return 0;
    return n;
}

std::string ValueBytes(const uint16_t* text, int from, int to)
{
    std::string value;
    for (int k = from; k < to; ++k)
        value.push_back(char(uint8_t(text[k])));
    if (value.size() > 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct NamedColour
{
    const char* name;
    uint32_t rgba;
};
const NamedColour kColourNames[] = {
    {"red", 0xFF0000FF},       {"cyan", 0x00FFFFFF},   {"blue", 0x0000FFFF},  {"darkblue", 0x0000A0FF}, {"lightblue", 0xADD8E6FF},
    {"purple", 0x800080FF},    {"yellow", 0xFFFF00FF}, {"lime", 0x00FF00FF},  {"fuchsia", 0xFF00FFFF},  {"white", 0xFFFFFFFF},
    {"silver", 0xC0C0C0FF},    {"grey", 0x808080FF},   {"black", 0x000000FF}, {"orange", 0xFFA500FF},   {"brown", 0xA52A2AFF},
    {"maroon", 0x800000FF},    {"green", 0x008000FF},  {"olive", 0x808000FF}, {"navy", 0x000080FF},     {"teal", 0x008080FF},
    {"aqua", 0x00FFFFFF},      {"magenta", 0xFF00FFFF}};

ColorRGBA32 FromRGBA(uint32_t v)
{
    return ColorRGBA32(uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

ColorRGBA32 ParseColour(const std::string& value)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    if (!value.empty() && value[0] == '#')
    {
        const size_t n = value.size() - 1;
        if (n != 3 && n != 4 && n != 6 && n != 8)
            return white;
        int digits[8];
        for (size_t k = 0; k < n; ++k)
            if ((digits[k] = HexDigit(value[k + 1])) < 0)
                return white;
        uint8_t channels[4] = {255, 255, 255, 255};
        const bool doubled = n <= 4;
        const size_t count = doubled ? n : n / 2;
        for (size_t k = 0; k < count; ++k)
            channels[k] = doubled ? uint8_t(digits[k] * 17) : uint8_t(digits[2 * k] * 16 + digits[2 * k + 1]);
        return ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    }
    for (const NamedColour& named : kColourNames)
        if (strcasecmp(named.name, value.c_str()) == 0)
            return FromRGBA(named.rgba);
    return white;
}

int ParseInteger(const std::string& value)
{
    return int(strtol(value.c_str(), nullptr, 10));
}

void ParseFloat(const std::string& value, float& out)
{
    float parsed;
    if (sscanf(value.c_str(), "%f", &parsed) == 1)
        out = parsed;
}

// The quad's attributes between from and the closing ">".
void ParseQuadAttributes(const uint16_t* text, int from, int close, TextFormatChange& change)
{
    int pos = from;
    while (pos < close)
    {
        int tag = -1, nameLength = 0;
        for (int t = 0; t < int(sizeof(kTagNames) / sizeof(kTagNames[0])) && tag < 0; ++t)
            if ((nameLength = MatchName(text, close, pos, kTagNames[t])) > 0 && pos + nameLength < close && text[pos + nameLength] == '=')
                tag = t;
        if (tag < 0)
        {
            ++pos;
            continue;
        }
        const int valueStart = pos + nameLength + 1;
        int valueEnd = valueStart;
        while (valueEnd < close && text[valueEnd] != ' ')
            ++valueEnd;
        const std::string value = ValueBytes(text, valueStart, valueEnd);
        switch (tag)
        {
            case kTagColor: change.format.colour = ParseColour(value); change.flags |= kFormatColour; break;
            case kTagSize: change.format.size = ParseInteger(value); change.flags |= kFormatSize; break;
            case kTagMaterial: change.format.material = ParseInteger(value); change.flags |= kFormatMaterial; break;
            case kTagX: ParseFloat(value, change.x); break;
            case kTagY: ParseFloat(value, change.y); break;
            case kTagWidth: ParseFloat(value, change.width); break;
            case kTagHeight: ParseFloat(value, change.height); break;
            default: break;
        }
        pos = valueEnd;
    }
}
}

void ParseRichTextMarkup(const uint16_t* text, int length, std::vector<TextFormatChange>& changes)
{
    changes.clear();
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<' || i + 1 >= length)
            continue;
        int pos = i + 1;
        const bool closing = text[pos] == '/';
        if (closing)
            ++pos;
        int tag = -1, nameLength = 0;
        for (int t = 0; t < int(sizeof(kTagNames) / sizeof(kTagNames[0])) && tag < 0; ++t)
        {
            nameLength = MatchName(text, length, pos, kTagNames[t]);
            if (nameLength == 0 || pos + nameLength >= length)
                continue;
            const uint16_t after = text[pos + nameLength];
            if ((after == '=' && !closing) || after == '>' || (t == kTagQuad && after == ' '))
                tag = t;
        }
        if (tag < 0)
            continue;
        int close = pos + nameLength;
        while (close < length && text[close] != '>')
            ++close;
        if (close >= length)
            continue;
        TextFormatChange change;
        change.start = i;
        change.length = close - i + 1;
        change.flags = kTagFlags[tag] == 0 ? kFormatClosing : kTagFlags[tag] | (closing ? kFormatClosing : 0);
        const int valueStart = pos + nameLength + 1;
        if (!closing && text[pos + nameLength] == '=')
        {
            const std::string value = ValueBytes(text, valueStart, close);
            if (tag == kTagColor)
                change.format.colour = ParseColour(value);
            else if (tag == kTagSize)
                change.format.size = ParseInteger(value);
            else if (tag == kTagMaterial)
                change.format.material = ParseInteger(value);
        }
        if (tag == kTagQuad && !closing)
            ParseQuadAttributes(text, pos + nameLength, close, change);
        changes.push_back(change);
        if (tag == kTagQuad && !closing)
        {
            TextFormatChange end = change;
            end.length = 0;
            end.flags = change.flags | kFormatClosing;
            changes.push_back(end);
        }
        i = close;
    }
    std::vector<int> open;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
        {
            changes.clear();
            return;
        }
        open.pop_back();
    }
    if (!open.empty())
        changes.clear();
}

void ApplyFormatChange(std::vector<TextFormat>& stack, const TextFormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    TextFormat top = stack.back();
    if (change.flags & kFormatBold)
        top.style |= kStyleBold;
    if (change.flags & kFormatItalic)
        top.style |= kStyleItalic;
    if (change.flags & kFormatColour)
        top.colour = change.format.colour;
    if (change.flags & kFormatSize)
        top.size = change.format.size;
    if (change.flags & kFormatMaterial)
        top.material = change.format.material;
    stack.push_back(top);
}

// ---- Layout ----

namespace
{
// Writes quads of one colour into vertices of position, colour and UV0 back to back (24 bytes,
// 96 a quad). The plain loop is bound by its stores: with SSE2 a quad goes in six 16-byte stores
// instead of sixteen stores of its fields. Every coordinate is the same sum, in the same order,
// as the field-by-field writes make it; z is 0.
class PackedQuadWriter
{
public:
    static constexpr size_t kVertexBytes = sizeof(Vector3f) + sizeof(ColorRGBA32) + sizeof(Vector2f);
    static_assert(kVertexBytes == 24, "a packed vertex is position, colour and UV0");

#if defined(__SSE2__)
    explicit PackedQuadWriter(ColorRGBA32 colour)
    {
        uint32_t bits;
        memcpy(&bits, &colour, sizeof(bits));
        m_ZeroColour = _mm_castsi128_ps(_mm_set_epi32(0, 0, int32_t(bits), 0));
    }
    // The pen's line: its y and the drop its characters are written moved by.
    void SetLine(float y, float drop)
    {
        m_Y = _mm_set1_ps(y);
        m_Drop = _mm_set1_ps(drop);
    }
    // Corners at x plus across and at the line's y plus down, then the drop; UVs in vertex order.
    void Glyph(uint8_t* out, float x, const float across[4], const float down[4], const Vector2f uv[4]) const
    {
        const __m128 xs = _mm_add_ps(_mm_set1_ps(x), _mm_loadu_ps(across));
        const __m128 ys = _mm_add_ps(_mm_add_ps(m_Y, _mm_loadu_ps(down)), m_Drop);
        // x0 y0 x1 y1 and x2 y2 x3 y3.
        const __m128 first = _mm_unpacklo_ps(xs, ys), second = _mm_unpackhi_ps(xs, ys);
        const __m128 uv01 = _mm_loadu_ps(&uv[0].x), uv23 = _mm_loadu_ps(&uv[2].x);
        Store(out, _mm_movelh_ps(first, m_ZeroColour), _mm_shuffle_ps(uv01, first, _MM_SHUFFLE(3, 2, 1, 0)),
              _mm_shuffle_ps(m_ZeroColour, uv01, _MM_SHUFFLE(3, 2, 1, 0)), _mm_movelh_ps(second, m_ZeroColour),
              _mm_shuffle_ps(uv23, second, _MM_SHUFFLE(3, 2, 1, 0)), _mm_shuffle_ps(m_ZeroColour, uv23, _MM_SHUFFLE(3, 2, 1, 0)));
    }
    // A quad without texture from left to right at one level (the corners a, b, b, a), UVs 0.
    void Flat(uint8_t* out, float left, float right, float level) const
    {
        // a.x a.y b.x b.y
        const __m128 ends = _mm_unpacklo_ps(_mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right)), _mm_set1_ps(level));
        const __m128 zero = _mm_setzero_ps();
        Store(out, _mm_movelh_ps(ends, m_ZeroColour), _mm_shuffle_ps(zero, ends, _MM_SHUFFLE(3, 2, 1, 0)), m_ZeroColour,
              _mm_shuffle_ps(ends, m_ZeroColour, _MM_SHUFFLE(1, 0, 3, 2)), _mm_movelh_ps(zero, ends), m_ZeroColour);
    }

private:
    static void Store(uint8_t* out, __m128 a, __m128 b, __m128 c, __m128 d, __m128 e, __m128 f)
    {
        _mm_storeu_ps(reinterpret_cast<float*>(out), a);
        _mm_storeu_ps(reinterpret_cast<float*>(out + 16), b);
        _mm_storeu_ps(reinterpret_cast<float*>(out + 32), c);
        _mm_storeu_ps(reinterpret_cast<float*>(out + 48), d);
        _mm_storeu_ps(reinterpret_cast<float*>(out + 64), e);
        _mm_storeu_ps(reinterpret_cast<float*>(out + 80), f);
    }

    // 0 and the colour's bits in the two lanes a vertex's z and colour take, 0 in the others.
    __m128 m_ZeroColour;
    __m128 m_Y;
    __m128 m_Drop;
#else
    explicit PackedQuadWriter(ColorRGBA32 colour) : m_Colour(colour) {}
    void SetLine(float y, float drop)
    {
        m_Y = y;
        m_Drop = drop;
    }
    void Glyph(uint8_t* out, float x, const float across[4], const float down[4], const Vector2f uv[4]) const
    {
        for (int k = 0; k < 4; ++k)
            Vertex(out + k * kVertexBytes, Vector3f(x + across[k], m_Y + down[k] + m_Drop, 0), uv[k]);
    }
    void Flat(uint8_t* out, float left, float right, float level) const
    {
        const Vector3f a(left, level, 0), b(right, level, 0);
        Vertex(out, a, Vector2f(0, 0));
        Vertex(out + kVertexBytes, b, Vector2f(0, 0));
        Vertex(out + 2 * kVertexBytes, b, Vector2f(0, 0));
        Vertex(out + 3 * kVertexBytes, a, Vector2f(0, 0));
    }

private:
    void Vertex(uint8_t* out, const Vector3f& position, const Vector2f& uv) const
    {
        memcpy(out, &position, sizeof(position));
        memcpy(out + sizeof(position), &m_Colour, sizeof(m_Colour));
        memcpy(out + sizeof(position) + sizeof(m_Colour), &uv, sizeof(uv));
    }

    ColorRGBA32 m_Colour;
    float m_Y = 0;
    float m_Drop = 0;
#endif
};


// One pass over the text writes every character's quad, colours, UVs, indices and cursor straight
// into the mesh's and the generator's storage; lines are moved in place as they wrap and end.
struct Layout
{
    TextMeshGenerator& g;
    Font& font;
    const FontCore& core;
    Mesh& mesh;
    int count = 0;
    int baseSize = 0;
    float tabWidth = 0;
    std::vector<TextFormatChange> changes;
    std::vector<TextFormat> stack;
    size_t nextChange = 0;
    int materialCount = 1;
    // The text layout interleaves position, colour and UV0 in one stream of 24-byte vertices.
    static constexpr uint32_t kVertexStride = 24;
    FixedStrideIterator<Vector3f, kVertexStride> positions;
    FixedStrideIterator<ColorRGBA32, kVertexStride> colours;
    FixedStrideIterator<Vector2f, kVertexStride> uvs;
    // The first vertex's bytes, and whether each vertex is its position, colour and UV0 back to
    // back (as the one stream lays them out): the plain loop writes whole vertices through a
    // PackedQuadWriter and runs only then; otherwise the general loop writes each field.
    uint8_t* vertexBytes = nullptr;
    bool packedVertices = false;
    Vector2f* cursors = nullptr;
    // 16-bit indices: a text mesh holds fewer than 65,536 vertices (the character cut-off).
    uint16_t* indices[kMaxMaterials] = {};
    size_t indexCounts[kMaxMaterials] = {};
    dynamic_array<uint16_t> indexLists[kMaxMaterials];
    dynamic_array<float> advances{kMemTempAlloc};
    dynamic_array<int> sizes{kMemTempAlloc};
    Vector3f pen{0, 0, 0};
    int previous = -1;
    int lineStart = 0, wordStart = 0, lastBreak = 0;
    float lineWidth = 0, wordWidth = 0, breakWidth = 0;
    int spaceRun = 0;
    float largestWidth = 0;
    float smallestTop = FLT_MAX, largestBottom = 0;
    float previousDescent = 0;
    int lineCount = 0;
    // Without markup, and when the base size is the font's own (an empty line is measured at
    // the font's size), every line has the same metrics, so the drop of a line is known when it
    // starts: its characters are written already moved by it (the same sums, in the same order,
    // as moving them when the line ends), and the line end moves nothing. Otherwise the drop
    // stays 0 and lines move when they end.
    bool presetDrops = false;
    float lineDrop = 0;
    float textureWidth = 0, textureHeight = 0;

    // What the format on top of the stack asks of the font, kept from one format change to the
    // next: the normalized glyph key, the cursor's ascent and the glyphs of the first 128 codes.
    // The glyphs are placed before the layout starts, so the lookup holds still meanwhile.
    int glyphSize = 0, glyphStyle = 0;
    float glyphScale = 1.0f;
    float cursorAscent = 0;
    // The submesh of the format's material; -1 for none.
    int indexSlot = 0;
    bool directCodes = true;
    bool glyphsKeyed = false;
    // Filled by the glyph request's scan of the text, so each code is searched for once.
    GlyphMemo glyphMemo;
    bool quadKnown[128] = {};

    // Kept apart from the generator: the stores into the mesh cannot overwrite a local flag.
    const bool pixelCorrect;
    const float wrapWidth;
    // Unpadded glyphs grow by half a pixel on each side and their UVs by half a texel; the sizes
    // are worked out once, not per character.
    bool growGlyphs = false;
    float halfPixel = 0;
    Vector2f texel{0, 0};

    Layout(TextMeshGenerator& generator, Font& f, Mesh& m) : g(generator), font(f), core(f.GetCore()), mesh(m), pixelCorrect(generator.pixelCorrect), wrapWidth(generator.wrapWidth) {}

    float Snap(float v) const
    {
        if (!pixelCorrect)
            return v;
        return std::floor(v * g.pixelsPerPoint + 0.5f) / g.pixelsPerPoint;
    }
    const TextFormat& Top() const { return stack.back(); }

    void OnFormatChanged()
    {
        int size = Top().size, style = Top().style;
        font.NormalizeSizeAndStyle(size, style, nullptr);
        if (!glyphsKeyed || size != glyphSize || style != glyphStyle)
        {
            std::fill(quadKnown, quadKnown + 128, false);
            glyphSize = size;
            glyphStyle = style;
            glyphsKeyed = true;
        }
        indexSlot = Top().material;
        if (indexSlot < 0 || indexSlot >= kMaxMaterials)
            indexSlot = 0;
        // The mesh has a submesh for each material the markup names; no other is drawn.
        if (indexSlot >= materialCount)
            indexSlot = -1;
        cursorAscent = core.m_Ascent;
        if (Top().size != 0 && font.m_FontSize != 0)
            cursorAscent = core.m_Ascent * float(std::min(Top().size, kMaxFontSize)) / float(font.m_FontSize);
    }
    // The glyph of code c in the format on top, as the font's own lookup answers it.
    const CharacterInfo* FindGlyph(uint16_t c)
    {
        const uint32_t index = directCodes ? uint32_t(c) - uint32_t(core.m_AsciiStartOffset) : font.MapCharacterCode(c);
        return glyphMemo.Find(font.GetCore(), index, glyphSize, glyphStyle, glyphScale);
    }

    void SetQuad(int i, const Vector3f* p, const Vector2f* uv)
    {
        const ColorRGBA32 colour = Top().colour;
        for (int k = 0; k < 4; ++k)
        {
            positions[size_t(4 * i + k)] = p[k];
            uvs[size_t(4 * i + k)] = uv != nullptr ? uv[k] : Vector2f(0, 0);
            colours[size_t(4 * i + k)] = colour;
        }
    }
    // A space's quad: no texture, from the pen to advance to its right on the pen's line. Written
    // vertex by vertex from registers (copying an array of the corners would wait on the stores
    // that just made it).
    void SetFlatQuad(int i, float advance)
    {
        const Vector3f a(pen.x, pen.y + lineDrop, 0);
        const Vector3f b(pen.x + advance, pen.y + lineDrop, 0);
        const ColorRGBA32 colour = Top().colour;
        FixedStrideIterator<Vector3f, kVertexStride> p = positions + size_t(4 * i);
        p[0] = a;
        p[1] = b;
        p[2] = b;
        p[3] = a;
        FixedStrideIterator<Vector2f, kVertexStride> t = uvs + size_t(4 * i);
        t[0] = t[1] = t[2] = t[3] = Vector2f(0, 0);
        FixedStrideIterator<ColorRGBA32, kVertexStride> k = colours + size_t(4 * i);
        k[0] = k[1] = k[2] = k[3] = colour;
    }
    void SetCollapsed(int i)
    {
        const Vector3f a(pen.x, pen.y + lineDrop, 0);
        const ColorRGBA32 colour = Top().colour;
        FixedStrideIterator<Vector3f, kVertexStride> p = positions + size_t(4 * i);
        p[0] = p[1] = p[2] = p[3] = a;
        FixedStrideIterator<Vector2f, kVertexStride> t = uvs + size_t(4 * i);
        t[0] = t[1] = t[2] = t[3] = Vector2f(0, 0);
        FixedStrideIterator<ColorRGBA32, kVertexStride> k = colours + size_t(4 * i);
        k[0] = k[1] = k[2] = k[3] = colour;
    }
    void AddIndices(int i)
    {
        const int slot = indexSlot;
        if (slot < 0)
            return;
        const uint16_t base = uint16_t(4 * i);
        uint16_t* six = indices[slot] + indexCounts[slot];
        indexCounts[slot] += 6;
        six[0] = uint16_t(base + 1);
        six[1] = uint16_t(base + 2);
        six[2] = base;
        six[3] = uint16_t(base + 2);
        six[4] = uint16_t(base + 3);
        six[5] = base;
    }
    void Move(int first, int last, float dx, float dy)
    {
        // Adding zero leaves every coordinate as it is.
        if (dx == 0 && dy == 0)
            return;
        for (int k = first; k <= last; ++k)
        {
            FixedStrideIterator<Vector3f, kVertexStride> p = positions + size_t(4 * k);
            p[0].x += dx;
            p[0].y += dy;
            p[1].x += dx;
            p[1].y += dy;
            p[2].x += dx;
            p[2].y += dy;
            p[3].x += dx;
            p[3].y += dy;
            cursors[size_t(k)].x += dx;
            cursors[size_t(k)].y += dy;
        }
    }

    void MoveDown(int first, int last, float dy)
    {
        if (dy == 0)
            return;
        for (int k = first; k <= last; ++k)
        {
            FixedStrideIterator<Vector3f, kVertexStride> p = positions + size_t(4 * k);
            p[0].y += dy;
            p[1].y += dy;
            p[2].y += dy;
            p[3].y += dy;
            cursors[size_t(k)].y += dy;
        }
    }

    void AlignLine(int first, int last, int end)
    {
        if (last < first)
            return;
        const float left = cursors[size_t(first)].x;
        const float right = cursors[size_t(last)].x + advances[size_t(last)];
        float offset;
        switch (g.alignment)
        {
            case 0: offset = -left; break;
            case 1: offset = -(left + right) / 2; break;
            case 2: offset = -right; break;
            default: return;
        }
        Move(first, end, Snap(offset), 0);
    }

    struct LineMetrics
    {
        float ascent, descent, gap, drop;
    };
    float ScaleOfSize(int s) const
    {
        if (s != 0 && font.m_FontSize != 0)
            return float(std::min(s, kMaxFontSize)) / float(font.m_FontSize);
        return 1.0f;
    }
    // The metrics of the next line to end, for the largest size s on it.
    LineMetrics MetricsOfLine(int s) const
    {
        const float scale = ScaleOfSize(s);
        LineMetrics m;
        m.ascent = Snap(core.m_Ascent * scale);
        m.descent = Snap(core.m_Descent * scale);
        const float leading = Snap(font.m_LineSpacing * scale);
        m.gap = leading - (m.ascent - m.descent);
        m.drop = lineCount == 0 ? m.ascent : Snap(g.lineSpacing * (m.gap + m.ascent - previousDescent));
        return m;
    }

    float FinishLine(int first, int end)
    {
        int s = 0;
        if (changes.empty())
            s = first < end ? baseSize : 0;  // every character has the base size
        else
            for (int k = first; k < end; ++k)
                s = std::max(s, sizes[size_t(k)]);
        const LineMetrics m = MetricsOfLine(s);
        const float ascent = m.ascent, descent = m.descent, gap = m.gap, o = m.drop;
        // Preset, the line's characters got this drop already.
        if (!presetDrops)
            MoveDown(first, end - 1, o);
        pen.y += o;
        const float top = pen.y - ascent - (core.m_UseLegacyBoundsCalculation ? gap : 0.0f);
        const float bottom = pen.y - descent;
        smallestTop = std::min(smallestTop, top);
        largestBottom = std::max(largestBottom, bottom);
        previousDescent = descent;
        ++lineCount;
        if (presetDrops)
            lineDrop = MetricsOfLine(baseSize).drop;
        return o;
    }

    void Wrap(int i)
    {
        if (wordStart == lineStart)
        {
            wordStart = i;
            wordWidth = 0;
            breakWidth = pen.x;
            lastBreak = i - 1;
        }
        AlignLine(lineStart, lastBreak, wordStart - 1);
        largestWidth = std::max(largestWidth, breakWidth);
        const float o = FinishLine(lineStart, wordStart);
        // Preset, the word already has the drop of the line it leaves and takes the next one's,
        // which the end of that line will not add.
        Move(wordStart, i, -breakWidth, presetDrops ? lineDrop : o);
        pen.x -= breakWidth;
        lineWidth = wordWidth;
        lineStart = lastBreak = wordStart;
        breakWidth = 0;
    }

    // Steps shared by glyphs and quads once their vertices are written.
    void AfterVisible(int i, float advance)
    {
        if (spaceRun >= 1)
        {
            spaceRun = 0;
            wordStart = i;
            breakWidth = pen.x;
        }
        if (wrapWidth > 0 && pen.x + advance > wrapWidth)
            Wrap(i);
    }

    void Quad(int i, const TextFormatChange& change)
    {
        float q = Snap(float(Top().size));
        if (q == 0)
            q = font.m_FontSize != 0 ? float(font.m_FontSize) : core.m_Ascent;
        // A quad without a usable aspect (height 0, non-finite values) takes no width.
        const float aspect = change.width / change.height;
        const float w = std::isfinite(aspect) && std::isfinite(q) ? Snap(q * aspect) : 0.0f;
        const Vector3f p[4] = {Vector3f(pen.x, pen.y - q, 0), Vector3f(pen.x + w, pen.y - q, 0), Vector3f(pen.x + w, pen.y, 0), Vector3f(pen.x, pen.y, 0)};
        const Vector2f uv[4] = {Vector2f(change.x, change.y + change.height), Vector2f(change.x + change.width, change.y + change.height),
                                Vector2f(change.x + change.width, change.y), Vector2f(change.x, change.y)};
        SetQuad(i, p, uv);
        AddIndices(i);
        cursors[size_t(i)] = Vector2f(pen.x, pen.y);
        advances[size_t(i)] = w;
        sizes[size_t(i)] = int(q);
        AfterVisible(i, w);
        wordWidth += w;
        pen.x += w;
        lineWidth += w;
        previous = 0;
    }

    void ApplyChanges(int& i)
    {
        while (nextChange < changes.size() && changes[nextChange].start <= i)
        {
            const TextFormatChange& change = changes[nextChange];
            ApplyFormatChange(stack, change);
            OnFormatChanged();
            const int reached = i;
            if ((change.flags & (kFormatClosing | kFormatQuad)) == kFormatQuad && i < count)
            {
                Quad(i, change);
                ++i;
            }
            while (i < reached + change.length && i < count)
            {
                SetCollapsed(i);
                cursors[size_t(i)] = Vector2f(pen.x, pen.y);
                advances[size_t(i)] = 0;
                sizes[size_t(i)] = 0;
                ++i;
            }
            ++nextChange;
        }
        // Only markup makes line sizes differ; without it no line end reads them.
        if (i <= count && !changes.empty())
            sizes[size_t(i)] = Top().size;
    }

    void Space(int i)
    {
        const CharacterInfo* info = FindGlyph(' ');
        const float advance = Snap(info != nullptr ? info->advance * core.m_Tracking : 0.0f);
        SetFlatQuad(i, advance);
        advances[size_t(i)] = advance;
        if (spaceRun == 0)
            lastBreak = i - 1;
        ++spaceRun;
        lineWidth += advance;
        wordWidth = 0;
        pen.x += advance;
    }

    void Tab(int i)
    {
        if (spaceRun == 0)
            lastBreak = i;
        ++spaceRun;
        wordWidth = 0;
        if (tabWidth <= 0)
        {
            // Tab size 0: a break without a stop.
            SetCollapsed(i);
            advances[size_t(i)] = 0;
            return;
        }
        const float n = std::floor(pen.x / tabWidth) + 1;
        const float stop = Snap(n * tabWidth);
        advances[size_t(i)] = stop - pen.x;
        pen.x = stop;
        lineWidth = stop;
        SetCollapsed(i);
        if (g.wrapWidth > 0 && n * tabWidth > g.wrapWidth)
            Wrap(i);
    }

    // A glyph's quad relative to the pen and its texture corners in vertex order, snapped and
    // grown as the layout asks; the same for every occurrence of the code in one format.
    struct GlyphQuad
    {
        float advance, left, right, top, bottom;
        Vector2f uv[4];
        // The corners' offsets in vertex order, four wide: left, right, right, left across and
        // top, top, bottom, bottom down.
        float across[4], down[4];
    };
    // By code, for codes below 128; valid where quadKnown says so.
    GlyphQuad quads[128];
    void MakeGlyphQuad(uint16_t c, GlyphQuad& q)
    {
        Rectf vert{0, 0, 0, 0}, uv{0, 0, 0, 0};
        bool flipped = false;
        float advance = 0.0f;
        if (const CharacterInfo* info = FindGlyph(c))
        {
            vert = info->vert;
            uv = info->uv;
            flipped = info->flipped;
            advance = info->advance * core.m_Tracking;
        }
        advance = Snap(advance);
        if (vert.width == 0)
        {
            vert.width = advance;
            vert.height = 0;
        }
        float left = Snap(vert.x), right = Snap(vert.x + vert.width), top = Snap(-vert.y), bottom = Snap(-(vert.y + vert.height));
        if (growGlyphs)
        {
            const float h = halfPixel;
            left -= h;
            right += h;
            top -= h;
            bottom += h;
            const float su = uv.width < 0 ? -texel.x : texel.x;
            const float sv = uv.height < 0 ? -texel.y : texel.y;
            uv.x -= su / 2;
            uv.width += su;
            uv.y -= sv / 2;
            uv.height += sv;
        }
        q.advance = advance;
        q.left = left;
        q.right = right;
        q.top = top;
        q.bottom = bottom;
        q.across[0] = q.across[3] = left;
        q.across[1] = q.across[2] = right;
        q.down[0] = q.down[1] = top;
        q.down[2] = q.down[3] = bottom;
        const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
        q.uv[flipped ? 2 : 0] = Vector2f(u0, v1);
        q.uv[1] = Vector2f(u1, v1);
        q.uv[flipped ? 0 : 2] = Vector2f(u1, v0);
        q.uv[3] = Vector2f(u0, v0);
    }

    void Glyph(int i, uint16_t c)
    {
        GlyphQuad made;
        const GlyphQuad* q = &made;
        if (c < 128)
        {
            if (!quadKnown[c])
            {
                MakeGlyphQuad(c, quads[c]);
                quadKnown[c] = true;
            }
            q = &quads[c];
        }
        else
            MakeGlyphQuad(c, made);
        const float advance = q->advance;
        advances[size_t(i)] = advance;
        if (!core.m_KerningValues.empty() && previous != -1)
            if (const KerningEntry* entry = core.FindKerningEntry(uint16_t(previous), c))
            {
                float value = entry->value;
                if (baseSize != 0 && Top().size != 0 && font.m_FontSize != 0)
                    value *= float(Top().size) / float(font.m_FontSize);
                value = Snap(value);
                pen.x += value;
                lineWidth += value;
                wordWidth += value;
                // The glyph's stored advance carries its kerning, so that its cursor plus its
                // advance is where the next character begins: a line's right end is then the same
                // whether it ends at this glyph or at a tag after it.
                advances[size_t(i)] = advance + value;
            }
        // Read before the stores below, which the compiler cannot tell apart from the pen.
        const float x = pen.x, y = pen.y, drop = lineDrop;
        const float left = q->left, right = q->right, top = q->top, bottom = q->bottom;
        const ColorRGBA32 colour = Top().colour;
        const float upper = y + top + drop, lower = y + bottom + drop;
        FixedStrideIterator<Vector3f, kVertexStride> p = positions + size_t(4 * i);
        p[0] = Vector3f(x + left, upper, 0);
        p[1] = Vector3f(x + right, upper, 0);
        p[2] = Vector3f(x + right, lower, 0);
        p[3] = Vector3f(x + left, lower, 0);
        FixedStrideIterator<Vector2f, kVertexStride> t = uvs + size_t(4 * i);
        t[0] = q->uv[0];
        t[1] = q->uv[1];
        t[2] = q->uv[2];
        t[3] = q->uv[3];
        FixedStrideIterator<ColorRGBA32, kVertexStride> k = colours + size_t(4 * i);
        k[0] = colour;
        k[1] = colour;
        k[2] = colour;
        k[3] = colour;
        AddIndices(i);
        AfterVisible(i, advance);
        wordWidth += advance;
        pen.x += advance;
        lineWidth += advance;
        previous = c;
    }

    void NewLine(int i)
    {
        SetCollapsed(i);
        advances[size_t(i)] = 0;
        AlignLine(lineStart, i - 1, i);
        largestWidth = std::max(largestWidth, lineWidth);
        FinishLine(lineStart, i + 1);
        pen.x = 0;
        lineWidth = 0;
        spaceRun = 0;
        lineStart = wordStart = lastBreak = i + 1;
    }

    // Character i, code c, at the pen: its cursor, then what its code does.
    void Character(int i, uint16_t c)
    {
        cursors[size_t(i)] = Vector2f(Snap(pen.x), Snap(pen.y - cursorAscent) + lineDrop);
        if (c == 9)
            Tab(i);
        else if (c == 32)
            Space(i);
        else if (c == 10)
            NewLine(i);
        else
            Glyph(i, c);
    }

    // The loop over text without markup: one format holds throughout, so the colour, the submesh
    // (0) and the space's advance are fixed. Spaces and glyphs whose quad is known run in an inner
    // loop that calls nothing, with what changes from one character to the next in locals: kept
    // in the layout's members, it would be read again after every store into the mesh, the
    // cursors and the advances, which the compiler cannot tell apart from the layout's own floats
    // and ints, and a call in the loop would leave no register to keep it in. Everything else
    // (wraps, tabs, line ends, uncommon and kerned glyphs, a quad to work out) leaves the inner
    // loop; the members are brought up to date before a call that works on them and read back
    // after it. Every value is the same sum, in the same order, as the general loop's. The
    // previous code is read only for kerning, which goes through Glyph. Vertices are written
    // whole, so the mesh must lay them out packed.
    void RunPlain(const uint16_t* text)
    {
        const bool snapping = pixelCorrect;
        const float ppp = g.pixelsPerPoint;
        const auto snap = [snapping, ppp](float v) { return snapping ? std::floor(v * ppp + 0.5f) / ppp : v; };
        uint8_t* const V = vertexBytes;
        Vector2f* const C = cursors;
        float* const A = advances.data();
        uint16_t* const list = indices[0];
        PackedQuadWriter writer(Top().colour);
        const bool kerned = !core.m_KerningValues.empty();
        const bool wraps = wrapWidth > 0;
        const float wrap = wrapWidth;
        const CharacterInfo* spaceInfo = FindGlyph(' ');
        const float spaceAdvance = snap(spaceInfo != nullptr ? spaceInfo->advance * core.m_Tracking : 0.0f);

        float x = 0, y = 0, drop = 0, cursorY = 0, lineW = 0, wordW = 0, breakW = 0;
        int run = 0, wordAt = 0, breakAt = 0;
        size_t n = 0;
        const auto load = [&] {
            x = pen.x;
            y = pen.y;
            drop = lineDrop;
            writer.SetLine(y, drop);
            cursorY = snap(pen.y - cursorAscent) + lineDrop;
            lineW = lineWidth;
            wordW = wordWidth;
            breakW = breakWidth;
            run = spaceRun;
            wordAt = wordStart;
            breakAt = lastBreak;
            n = indexCounts[0];
        };
        const auto store = [&] {
            pen.x = x;
            lineWidth = lineW;
            wordWidth = wordW;
            breakWidth = breakW;
            spaceRun = run;
            wordStart = wordAt;
            lastBreak = breakAt;
            indexCounts[0] = n;
        };
        load();
        int i = 0;
        for (;;)
        {
            // A glyph written whose line must wrap before the pen passes it, and its advance.
            bool wrapping = false;
            float wrapAdvance = 0;
            if (!kerned)
                for (; i < count; ++i)
                {
                    const uint16_t c = text[i];
                    const size_t v = size_t(4 * i);
                    if (c == 32)
                    {
                        C[size_t(i)] = Vector2f(snap(x), cursorY);
                        writer.Flat(V + v * kVertexStride, x, x + spaceAdvance, y + drop);
                        A[size_t(i)] = spaceAdvance;
                        if (run == 0)
                            breakAt = i - 1;
                        ++run;
                        lineW += spaceAdvance;
                        wordW = 0;
                        x += spaceAdvance;
                        continue;
                    }
                    // Tabs and line ends never have a known quad.
                    if (c >= 128 || !quadKnown[c])
                        break;
                    C[size_t(i)] = Vector2f(snap(x), cursorY);
                    const GlyphQuad& q = quads[c];
                    const float advance = q.advance;
                    A[size_t(i)] = advance;
                    writer.Glyph(V + v * kVertexStride, x, q.across, q.down, q.uv);
                    // The six indices (base + 1, + 2, + 0, + 2, + 3, + 0) in two stores: the base
                    // is repeated into every 16-bit lane and the offsets added, which never carry
                    // into the next lane (a mesh holds fewer than 65,536 vertices). Lanes are in
                    // memory order on little-endian targets only.
                    static_assert(std::endian::native == std::endian::little, "the index lanes are stored little-endian");
                    const uint64_t lanes = uint64_t(v) * 0x0001000100010001ull;
                    const uint64_t firstFour = lanes + (uint64_t(1) | uint64_t(2) << 16 | uint64_t(2) << 48);
                    const uint32_t lastTwo = uint32_t(lanes) + 3u;
                    memcpy(list + n, &firstFour, sizeof(firstFour));
                    memcpy(list + n + 4, &lastTwo, sizeof(lastTwo));
                    n += 6;
                    if (run >= 1)
                    {
                        run = 0;
                        wordAt = i;
                        breakW = x;
                    }
                    if (wraps && x + advance > wrap)
                    {
                        wrapping = true;
                        wrapAdvance = advance;
                        break;
                    }
                    wordW += advance;
                    x += advance;
                    lineW += advance;
                }
            if (wrapping)
            {
                store();
                Wrap(i);
                load();
                wordW += wrapAdvance;
                x += wrapAdvance;
                lineW += wrapAdvance;
                ++i;
                continue;
            }
            if (i > count)
                break;
            const uint16_t c = i == count ? uint16_t('\n') : text[i];
            if (!kerned && c < 128 && c != 9 && c != 10)
            {
                // Worked out here, then written by the inner loop.
                MakeGlyphQuad(c, quads[c]);
                quadKnown[c] = true;
                continue;
            }
            store();
            Character(i, c);
            load();
            ++i;
        }
        store();
    }

    void Run()
    {
        const int length = int(g.text.size());
        const uint16_t* text = g.text.data();
        baseSize = g.fontSize != 0 ? g.fontSize : font.m_FontSize;
        if (g.richText)
            ParseRichTextMarkup(text, length, changes);
        for (TextFormatChange& change : changes)
        {
            if ((change.flags & kFormatSize) && change.format.size == 0)
                change.format.size = baseSize;
            if ((change.flags & (kFormatMaterial | kFormatQuad)) && (change.flags & kFormatClosing) == 0)
            {
                if (uint32_t(change.format.material) >= uint32_t(kMaxMaterials))
                {
                    WarningString(Format("Only %d materials are allowed per TextMesh.", kMaxMaterials).c_str());
                    change.format.material = 0;
                }
                materialCount = std::max(materialCount, change.format.material + 1);
            }
        }
        {
            const uint32_t previousFlags = SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction);
            const uint16_t space = ' ';
            font.RequestGlyphs(&space, 1, g.fontSize, g.fontStyle, nullptr, 0, g.pixelsPerPoint);
            font.RequestGlyphs(text, length, g.fontSize, g.fontStyle, changes.data(), int(changes.size()), g.pixelsPerPoint, &glyphMemo);
            SetDisallowedCallFlags(previousFlags);
        }
        float spaceAdvance = font.GetGlyphAdvance(' ', baseSize, g.fontStyle, nullptr, g.pixelsPerPoint);
        if (spaceAdvance == 0)
            spaceAdvance = 4;
        tabWidth = float(int(float(int(g.tabSize)) * spaceAdvance));
        count = length;
        if (4 * int64_t(count) + 4 >= 65536)
        {
            ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
            count = kMaxCharacters;
        }
        if (Texture* texture = dynamic_pptr_cast<Texture>(Object::IDToPointer(font.ResolveTextureID())))
        {
            textureWidth = float(texture->GetDataWidth());
            textureHeight = float(texture->GetDataHeight());
        }
        growGlyphs = core.m_CharacterPadding == 0 && textureWidth > 0 && textureHeight > 0;
        if (growGlyphs)
        {
            halfPixel = 0.5f / g.pixelsPerPoint;
            texel = Vector2f(1.0f / textureWidth, 1.0f / textureHeight);
        }
        // Every vertex, cursor, advance and size is written below: the storage starts unwritten.
        const size_t characters = size_t(count) + 1;
        // Laid out afresh in one stream when the mesh's layout is not the text layout.
        if (mesh.GetChannelMask() != kMeshChannelsPositionColorUV0 || mesh.GetVertexData().GetStream(0).stride != kVertexStride)
            mesh.ResizeVerticesInternal(0, 0, 0, kDefaultChannelFormats, kVertexStreamsLayoutSingleStream);
        mesh.ResizeVertices(uint32_t(4 * characters), kMeshChannelsPositionColorUV0);
        const StrideIterator<Vector3f> position = mesh.GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
        const StrideIterator<ColorRGBA32> colour = mesh.GetChannelBegin<ColorRGBA32>(kShaderChannelColor, kVertexFormatColor, 4);
        const StrideIterator<Vector2f> uv = mesh.GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        AssertMsg(position.GetStride() == kVertexStride && colour.GetStride() == kVertexStride && uv.GetStride() == kVertexStride,
                  "text meshes interleave 24-byte vertices");
        positions = FixedStrideIterator<Vector3f, kVertexStride>(position.GetPointer());
        colours = FixedStrideIterator<ColorRGBA32, kVertexStride>(colour.GetPointer());
        uvs = FixedStrideIterator<Vector2f, kVertexStride>(uv.GetPointer());
        vertexBytes = reinterpret_cast<uint8_t*>(position.GetPointer());
        packedVertices = reinterpret_cast<uint8_t*>(colour.GetPointer()) == vertexBytes + sizeof(Vector3f) &&
                         reinterpret_cast<uint8_t*>(uv.GetPointer()) == vertexBytes + sizeof(Vector3f) + sizeof(ColorRGBA32);
        for (int k = 0; k < materialCount; ++k)
        {
            indexLists[k].resize_uninitialized(6 * size_t(count));
            indices[k] = indexLists[k].data();
        }
        g.cursorPositions.resize(characters);
        cursors = g.cursorPositions.data();
        advances.resize_uninitialized(characters);
        // Only markup makes sizes differ, and only then are they written and read.
        if (!changes.empty())
            sizes.resize_uninitialized(characters);
        TextFormat base;
        base.style = g.fontStyle;
        base.colour = g.colour;
        base.size = baseSize;
        stack.assign(1, base);
        directCodes = core.m_ConvertCase != 1 && core.m_ConvertCase != 2;
        glyphScale = font.NormalizeScale(g.pixelsPerPoint);
        OnFormatChanged();

        const bool markup = !changes.empty();
        presetDrops = !markup && ScaleOfSize(baseSize) == 1.0f;
        if (presetDrops)
            lineDrop = MetricsOfLine(baseSize).drop;
        if (!markup && packedVertices)
            RunPlain(text);
        else
            for (int i = 0; i <= count; ++i)
            {
                ApplyChanges(i);
                if (i > count)
                    break;
                Character(i, i == count ? uint16_t('\n') : text[i]);
            }
    }

    // The lists go to the mesh once its bounds are set: they name the mesh's own vertices (no range
    // check), and a mesh of one list draws it over all its vertices and bounds.
    void StoreIndices()
    {
        mesh.SetSubMeshCount(size_t(materialCount), false);
        const uint32_t flags = kMeshIndicesSource16Bit | kMeshIndicesDontCheckRange | kMeshIndicesDontRecalculateBounds;
        for (int k = 0; k < materialCount; ++k)
            mesh.SetIndices(indexLists[k].data(), uint32_t(indexCounts[k]), uint32_t(k), kPrimitiveTriangles,
                            materialCount == 1 ? flags | kMeshIndicesWholeMesh : flags, 0);
    }

    Rectf Bounds() const
    {
        const float top = Snap(smallestTop == FLT_MAX ? 0.0f : smallestTop);
        const float bottom = Snap(largestBottom);
        const float height = bottom - top;
        const float W = largestWidth;
        switch (g.alignment)
        {
            case 0: return Rectf{0, top, Snap(W), height};
            case 1: return Rectf{-Snap(W / 2), top, Snap(W), height};
            case 2: return Rectf{-Snap(W), top, std::fabs(Snap(W)), height};
            default: return Rectf{0, top, 0, height};
        }
    }
};
}

TextMeshGenerator::~TextMeshGenerator()
{
    // Looked up by ID: the mesh may have gone with all objects already.
    if (mesh != nullptr)
        if (Object* object = Object::IDToPointer(meshID))
            DeleteObject(object);
}

void TextMeshGenerator::Generate()
{
    Font* resolved = dynamic_pptr_cast<Font>(Object::IDToPointer(font));
    if (resolved == nullptr)
        return;
    if (mesh == nullptr)
    {
        mesh = CreateObject<Mesh>(kMemBaseObject);
        meshID = mesh->GetInstanceID();
        mesh->Reset();
        mesh->OnAfterLoad(kDefaultAwakeFromLoad);
        mesh->SetHideFlags(61);
        mesh->SetUsesDynamicBuffers(true);
    }
    Layout layout(*this, *resolved, *mesh);
    layout.Run();
    bounds = layout.Bounds();
    mesh->SetLocalAABB(AABB(Vector3f(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2, 0), Vector3f(bounds.width / 2, bounds.height / 2, 0)));
    layout.StoreIndices();
    mesh->SetChannelsDirty(kMeshChannelsPositionColorUV0, false);
}

Vector2f TextMeshGenerator::GetRawTextOffset(const Rectf& r) const
{
    const float h = bounds.height;
    switch (anchor)
    {
        case 0: return Vector2f(r.x, r.y);
        case 1: return Vector2f(r.x + r.width / 2, r.y);
        case 2: return Vector2f(r.x + r.width, r.y);
        case 3: return Vector2f(r.x, (2 * r.y + r.height - h) / 2);
        case 4: return Vector2f(r.x + r.width / 2, (2 * r.y + r.height - h) / 2);
        case 5: return Vector2f(r.x + r.width, (2 * r.y + r.height - h) / 2);
        case 6: return Vector2f(r.x, r.y + r.height - h);
        case 7: return Vector2f((2 * r.x + r.width) / 2, r.y + r.height - h);
        case 8: return Vector2f(r.x + r.width, r.y + r.height - h);
        default: return Vector2f(0, 0);
    }
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    Vector2f v = GetRawTextOffset(rect);
    if (pixelCorrect)
    {
        v.x = std::floor(v.x + 0.5f);
        v.y = std::floor(v.y + 0.5f);
    }
    return v;
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    int k = index < 0 ? 0 : std::min(index, int(text.size()));
    if (4 * int64_t(k) + 4 > 65535)
        k = kMaxCharacters;
    if (cursorPositions.empty())
        return GetTextOffset(rect);
    k = std::min(k, int(cursorPositions.size()) - 1);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(cursorPositions[size_t(k)].x + offset.x, cursorPositions[size_t(k)].y + offset.y);
}

int TextMeshGenerator::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(rect);
    const float x = point.x - offset.x, y = point.y - offset.y;
    const Font* f = dynamic_pptr_cast<Font>(Object::IDToPointer(font));
    float lead = f != nullptr ? f->m_LineSpacing : 0.0f;
    if (f != nullptr && fontSize != 0 && f->m_FontSize != 0)
        lead = f->m_LineSpacing * float(std::min(fontSize, kMaxFontSize)) / float(f->m_FontSize);
    if (pixelCorrect)
        lead = std::round(lead);
    const int last = int(cursorPositions.size()) - 1;
    if (last < 0)
        return 0;
    const std::vector<Vector2f>& P = cursorPositions;
    int lo = 0, hi = last;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        if (P[size_t(mid)].y <= y - lead)
            lo = mid + 1;
        else if (P[size_t(mid)].y > y)
            hi = mid - 1;
        else
        {
            const Vector2f& m = P[size_t(mid)];
            const Vector2f& n = P[size_t(mid == last ? mid : mid + 1)];
            const float next = n.y == m.y ? n.x : 10000.0f;
            if (x > (m.x + next) / 2)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& pv = P[size_t(mid == 0 ? 0 : mid - 1)];
            const float prev = pv.y == m.y ? pv.x : -10000.0f;
            if (x >= (m.x + prev) / 2)
                return mid;
            hi = mid - 1;
        }
    }
    return std::max(hi, 0);
}

// ---- Cache ----

namespace
{
bool SameKey(const TextMeshGenerator& g, int32_t font, int anchor, int alignment, bool richText, bool pixelCorrect, ColorRGBA32 colour, int fontSize,
             int fontStyle, float wrapWidth, float tabSize, float lineSpacing, float pixelsPerPoint, const uint16_t* text, int length)
{
    if (g.font != font || (anchor != 9 && (g.anchor != anchor || g.alignment != alignment)) || g.richText != richText ||
        g.pixelCorrect != pixelCorrect || g.colour != colour || g.fontSize != fontSize || g.fontStyle != fontStyle || g.wrapWidth != wrapWidth ||
        g.tabSize != tabSize || g.lineSpacing != lineSpacing || g.pixelsPerPoint != pixelsPerPoint || int(g.text.size()) != length)
        return false;
    return length == 0 || memcmp(g.text.data(), text, size_t(length) * sizeof(uint16_t)) == 0;
}
}

TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int length, Font* font, int anchor, int alignment, bool richText, bool pixelCorrect,
                                        ColorRGBA32 colour, int fontSize, int fontStyle, int lifetime, float wrapWidth, float tabSize,
                                        float lineSpacing, float pixelsPerPoint)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    if (length < 0 || (text == nullptr && length > 0))
        length = 0;
    const int requestedSize = fontSize, requestedStyle = fontStyle;
    if (font->IsDynamic())
        fontSize = std::min(fontSize, kMaxFontSize);
    else
        fontSize = fontStyle = 0;
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    const int32_t fontID = font->GetInstanceID();
    const CachedKey key(fontID, text, length);
    const GeneratorCache& cached = TheCache();
    const std::vector<CachedKey>& keys = cached.keys;
    const std::vector<TextMeshGenerator*>& cache = cached.generators;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (!(keys[k] == key))
            continue;
        TextMeshGenerator* g = cache[k];
        if (SameKey(*g, fontID, anchor, alignment, richText, pixelCorrect, colour, fontSize, fontStyle, wrapWidth, tabSize, lineSpacing,
                    pixelsPerPoint, text, length))
        {
            g->lastUsedFrame = CurrentFrameCount();
            return g;
        }
    }
    if (!font->IsDynamic() && (requestedSize != 0 || requestedStyle != 0))
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* g = new TextMeshGenerator();
    g->font = fontID;
    g->anchor = anchor == 9 ? 0 : anchor;
    g->alignment = alignment;
    g->richText = richText;
    g->pixelCorrect = pixelCorrect;
    g->colour = colour;
    g->fontSize = fontSize;
    g->fontStyle = fontStyle;
    g->wrapWidth = wrapWidth;
    g->tabSize = tabSize;
    g->lineSpacing = lineSpacing;
    g->pixelsPerPoint = pixelsPerPoint;
    g->text.assign(text, text + length);
    g->lifetime = lifetime;
    g->Generate();
    g->lastUsedFrame = CurrentFrameCount();
    Cache().push_back(g);
    CachedKeys().push_back(key);
    return g;
}

void CollectUnusedTextMeshGenerators()
{
    std::vector<TextMeshGenerator*>& cache = Cache();
    const int frame = CurrentFrameCount();
    for (size_t k = cache.size(); k-- > 0;)
        if (frame - cache[k]->lastUsedFrame > cache[k]->lifetime)
        {
            delete cache[k];
            cache.erase(cache.begin() + std::ptrdiff_t(k));
            CachedKeys().erase(CachedKeys().begin() + std::ptrdiff_t(k));
        }
}

void FlushTextMeshGenerators()
{
    std::vector<TextMeshGenerator*>& cache = Cache();
    // Taken out first: destroying a mesh may not lead back here, but the list stays consistent if it does.
    std::vector<TextMeshGenerator*> doomed;
    doomed.swap(cache);
    // Swapped out, not cleared: the lists' memory goes back before the memory manager shuts down.
    std::vector<CachedKey>().swap(CachedKeys());
    for (size_t k = doomed.size(); k-- > 0;)
        delete doomed[k];
}

size_t GetTextMeshGeneratorCount()
{
    return Cache().size();
}

const std::vector<TextMeshGenerator*>& GetCachedTextMeshGenerators()
{
    return Cache();
}

MeshVertexFormat* GetTextMeshVertexFormat()
{
    // Asked each time rather than kept: the formats go with each run's cleanup.
    VertexChannelsInfo layout;
    BuildVertexChannelsInfo(layout, kDefaultChannelFormats, kMeshChannelsPositionColorUV0, 0);
    return MeshVertexFormatManager::GetMeshVertexFormat(layout);
}

namespace
{
void ReleaseGenerators(void*)
{
    FlushTextMeshGenerators();
}

// Above the object system's order: the generators' meshes are deleted while objects still exist.
InitCleanupRegistry::Node s_CacheNode;
RegisterInitCleanup s_CacheRegistration(s_CacheNode, nullptr, &ReleaseGenerators, 1);
}
}
