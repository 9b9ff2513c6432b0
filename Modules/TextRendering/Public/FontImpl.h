#pragma once
// The character data of a font: glyph table and sorted lookup, kerning, metrics, the dynamic
// font's file bytes and names, and the packing state of its glyph texture.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace TextRendering
{
class Font;

// One glyph: its texture rectangle, its quad relative to the pen on the baseline (y up, negative
// height) and its advance, for one size, style and pixel scale. Plain value.
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv = {0, 0, 0, 0};
    Rectf vert = {0, 0, 0, 0};
    float advance = 0.0f;
    int size = 0;
    int style = 0;
    float scale = 1.0f;
    int lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Pair kerning between two character codes. Plain value.
struct KerningEntry
{
    uint16_t left;
    uint16_t right;
    float value;
};

struct IntRect
{
    int x, y, width, height;
};

// Candidate corners of the packer, ordered by x + y, then x.
struct PackPointLess
{
    bool operator()(const std::pair<int, int>& a, const std::pair<int, int>& b) const
    {
        const int sa = a.first + a.second, sb = b.first + b.second;
        return sa != sb ? sa < sb : a.first < b.first;
    }
};
typedef std::set<std::pair<int, int>, PackPointLess> PackPointSet;

struct FontFaceCache;

// Owned by its font and freed with it. Main thread.
struct FontCore
{
    explicit FontCore(Font* owner);
    ~FontCore();
    FontCore(const FontCore&) = delete;
    FontCore& operator=(const FontCore&) = delete;

    dynamic_array<KerningEntry> m_KerningValues;
    float m_Tracking = 1.0f;
    int m_CharacterSpacing = 0;
    int m_CharacterPadding = 1;
    int m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    bool m_ShouldRoundAdvanceValue = true;
    int m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_GlyphLookup;
    Font* m_Owner;
    dynamic_array<uint8_t> m_FontData;
    std::vector<core::string> m_FontNames;
    dynamic_array<PPtr<Font>> m_FallbackFonts;

    // Packing state of the dynamic texture.
    std::vector<IntRect> m_UsedRects;
    PackPointSet m_FreePositions;
    PackPointSet::iterator m_CurrentPosition;
    uint32_t m_TextureWidth = 256;
    uint32_t m_TextureHeight = 256;
    uint32_t m_BlockSize = 1;
    uint32_t m_BlockCounter = 0;

    unsigned int m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int m_FontRenderingMode = 0;
    int m_RebuildNesting = 0;
    FontFaceCache* m_FaceCache;

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    static constexpr int kDynamicFont = -2;

    void RebuildGlyphLookup(int fontSize);
    // Appends the glyph to the table and to the lookup (kept sorted; an equal key stays first).
    void InsertIntoLookup(const CharacterInfo& info);
    const CharacterInfo* FindGlyph(uint32_t index, int size, int style, float scale) const;
    CharacterInfo* FindGlyph(uint32_t index, int size, int style, float scale);
    const KerningEntry* FindKerningEntry(uint16_t left, uint16_t right) const;
};

// The lookup order: index (unsigned), size, style, scale.
bool CharacterInfoLess(const CharacterInfo& a, const CharacterInfo& b);

// Remembers what the lookup answered for indices below 128 at one size, style and scale, so a
// pass over a text searches each such character once. Valid only while the lookup is unchanged
// (placing a glyph moves its entries). Plain value, one pass at a time.
class GlyphMemo
{
public:
    CharacterInfo* Find(FontCore& core, uint32_t index, int size, int style, float scale)
    {
        if (index < 128 && m_Known[index] && size == m_Size && style == m_Style && scale == m_Scale)
            return m_Found[index];
        return FindAndRemember(core, index, size, style, scale);
    }

    // Drops every answer (after the lookup changed).
    void Forget()
    {
        m_Keyed = false;
        for (bool& known : m_Known)
            known = false;
    }

private:
    CharacterInfo* FindAndRemember(FontCore& core, uint32_t index, int size, int style, float scale);

    int m_Size = 0;
    int m_Style = 0;
    float m_Scale = 0.0f;
    bool m_Keyed = false;
    bool m_Known[128] = {};
    CharacterInfo* m_Found[128] = {};
};
}
