/*
 * Finds, measures and stores the glyphs of a font. A Font owns one FontCore, whose character list
 * is copied into a lookup sorted by index, size, style and scale; each query first normalizes its
 * size, style and scale, maps the character code to an index, and then searches that lookup. A
 * static font has its glyphs from the stored data, while a dynamic one gets its faces and texture
 * set up after load. Transfer fills the fields, and OnAfterLoad must follow it, since it converts
 * old grid data and rebuilds the lookup.
 */
#include "Modules/TextRendering/Public/Font.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/TextRendering/FontFaces.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace TextRendering
{
RTTI Font::s_TypeRecord;

// Gives frame 0 when there is no time manager, so glyphs can be stamped without one.
int CurrentFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// The index has to stay the first key: FindGlyph searches by index alone and expects all entries
// of one index to lie side by side.
bool CharacterInfoLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    return a.scale < b.scale;
}

// ---- FontCore ----

FontCore::FontCore(Font* owner)
    : m_KerningValues(kMemFont), m_CharacterRects(kMemFont), m_GlyphLookup(kMemFont), m_Owner(owner), m_FontData(kMemFont),
      m_FallbackFonts(kMemFont), m_FaceCache(CreateFontFaceCache())
{
    m_FreePositions.insert(std::make_pair(0, 0));
    // Taken after the insert, because begin() of an empty container would be its end.
    m_CurrentPosition = m_FreePositions.begin();
}

FontCore::~FontCore()
{
    // Faces over m_FontData read those bytes until they are closed.
    DestroyFontFaceCache(m_FaceCache);
}

// Keeps the lookup sorted and its keys unique; an entry whose key is already present is dropped
// and the old one stays. Inserting can move entries, so glyph pointers obtained earlier, including
// those a GlyphMemo remembers, don't hold afterwards.
void FontCore::InsertIntoLookup(const CharacterInfo& info)
{
    CharacterInfo* position = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), info, CharacterInfoLess);
    if (position != m_GlyphLookup.end() && !CharacterInfoLess(info, *position))
        return;
    // Kept as an offset because push_back may reallocate and leave the pointer dangling.
    const size_t at = size_t(position - m_GlyphLookup.begin());
    m_GlyphLookup.push_back(info);
    // Rotates the appended entry into its place: for indices 1, 3, 5 and a new 4, the offset is 2
    // and 1, 3, 5, 4 becomes 1, 3, 4, 5.
    std::rotate(m_GlyphLookup.begin() + at, m_GlyphLookup.end() - 1, m_GlyphLookup.end());
}

void FontCore::RebuildGlyphLookup(int fontSize)
{
    m_GlyphLookup.clear();
    m_GlyphLookup.reserve(m_CharacterRects.size());
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        // Taken by reference, so the index and size filled in below also stay in the character
        // list and a later rebuild finds them already set.
        CharacterInfo& info = m_CharacterRects[i];
        // An index of all ones stands for "not set", and the entry's position in the list becomes
        // its index.
        if (info.index == 0xFFFFFFFFu)
            info.index = uint32_t(i);
        if (info.size == 0)
            info.size = fontSize;
        m_GlyphLookup.push_back(info);
    }
    // A stable sort keeps the first of equal keys in front; the duplicates behind it are dropped.
    std::stable_sort(m_GlyphLookup.begin(), m_GlyphLookup.end(), CharacterInfoLess);
    // Two entries count as equal when neither sorts before the other, so only the four key fields
    // matter and differing rectangles don't keep a duplicate alive.
    CharacterInfo* last = std::unique(m_GlyphLookup.begin(), m_GlyphLookup.end(),
                                      [](const CharacterInfo& a, const CharacterInfo& b) { return !CharacterInfoLess(a, b) && !CharacterInfoLess(b, a); });
    m_GlyphLookup.resize_uninitialized(size_t(last - m_GlyphLookup.begin()));
}

CharacterInfo* FontCore::FindGlyph(uint32_t index, int size, int style, float scale)
{
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    key.scale = scale;
    // The lookup is ordered by index first: the index's run is found by comparing indices alone,
    // and the rest of the key is looked for inside it (a run holds one entry per size, style and
    // scale placed, mostly one). The entry found is the one a search over the whole key finds.
    // A font's glyphs of one size mostly have consecutive indices, so the run's start is first
    // looked for where it would be if every index from the first one had one entry; it is taken
    // only when it is the run's start, otherwise searched for.
    CharacterInfo* const begin = m_GlyphLookup.begin();
    CharacterInfo* const end = m_GlyphLookup.end();
    const size_t entries = m_GlyphLookup.size();
    CharacterInfo* position = nullptr;
    if (entries > 0 && index >= begin->index)
    {
        // With a first index of 32, index 65 is guessed at entry 33. If an index is missing or has
        // several entries before that, the guess usually shows another index and the binary search
        // takes over.
        const size_t guess = size_t(index - begin->index);
        // The look at the entry before is needed because a guess can land in the middle of a run,
        // and a scan starting there would miss the run's smaller sizes.
        if (guess < entries && begin[guess].index == index && (guess == 0 || begin[guess - 1].index != index))
            position = begin + guess;
    }
    if (position == nullptr)
        position = std::lower_bound(begin, end, index, [](const CharacterInfo& e, uint32_t i) { return e.index < i; });
    // Entries inside the run are sorted by the rest of the key, so the first one not below the key
    // is either the match or proof that there is none.
    for (; position != end && position->index == index; ++position)
        if (!CharacterInfoLess(*position, key))
            return CharacterInfoLess(key, *position) ? nullptr : position;
    return nullptr;
}

const CharacterInfo* FontCore::FindGlyph(uint32_t index, int size, int style, float scale) const
{
    return const_cast<FontCore*>(this)->FindGlyph(index, size, style, scale);
}

// Remembers results for indices below 128 under one size, style and scale at a time; larger
// indices go straight to the core. The remembered pointers lead into the core's lookup and nothing
// here notices a change of it or of the core, so a memo must not be used across an insert, a
// rebuild or a switch to another font.
CharacterInfo* GlyphMemo::FindAndRemember(FontCore& core, uint32_t index, int size, int style, float scale)
{
    if (index >= 128)
        return core.FindGlyph(index, size, style, scale);
    if (!m_Keyed || size != m_Size || style != m_Style || scale != m_Scale)
    {
        // Clearing the known flags is enough, since m_Found is read only where its flag is set.
        std::fill(m_Known, m_Known + 128, false);
        m_Size = size;
        m_Style = style;
        m_Scale = scale;
        m_Keyed = true;
    }
    if (!m_Known[index])
    {
        // A miss is remembered too, as null, so a missing character costs one search only.
        m_Found[index] = core.FindGlyph(index, size, style, scale);
        m_Known[index] = true;
    }
    return m_Found[index];
}

// Needs the entries sorted by left and then right character, which is the order TransferKerning
// leaves them in. Returns null for a pair without an entry.
const KerningEntry* FontCore::FindKerningEntry(uint16_t left, uint16_t right) const
{
    const KerningEntry* position = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), std::make_pair(left, right),
                                                    [](const KerningEntry& e, const std::pair<uint16_t, uint16_t>& k) {
                                                        return e.left != k.first ? e.left < k.first : e.right < k.second;
                                                    });
    if (position == m_KerningValues.end() || position->left != left || position->right != right)
        return nullptr;
    return position;
}

// ---- Font ----

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_FontSize(0)
{
    void* memory = MallocWithLabel(sizeof(FontCore), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    m_Core = new (memory) FontCore(this);
}

Font::~Font()
{
    // The core was built with placement new in labelled memory, so its destructor is called by
    // hand and the memory goes back under the object's label.
    m_Core->~FontCore();
    FreeWithLabel(m_Core, GetMemoryLabel());
}

void Font::Reset()
{
    Super::Reset();
    // Tracking multiplies every advance in GetGlyphAdvance, so 1 leaves the widths as they are.
    m_Core->m_Tracking = 1.0f;
    m_Core->m_AsciiStartOffset = 0;
    m_Core->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

// Turns a character code into a glyph index: mode 1 raises a-z to capitals, mode 2 lowers A-Z, and
// then the start offset is taken off. With mode 1 and an offset of 32, 'a' (97) becomes 'A' (65)
// and then index 33.
uint32_t Font::MapCharacterCode(uint32_t code) const
{
    const int mode = m_Core->m_ConvertCase;
    if (mode == 1 || mode == 2)
    {
        int c = int(int8_t(uint8_t(code)));
        if (mode == 2 && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (mode == 1 && c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        code = uint32_t(c);
    }
    // The subtraction is unsigned, so a code below the offset wraps to a very large index instead
    // of a negative one.
    return code - uint32_t(m_Core->m_AsciiStartOffset);
}

// Replaces a requested size and style by those the font can look up. A dynamic font keeps both
// apart from the default for 0 and the upper limit; a static one is forced to its own size and to
// style 0. The flags are only added to, so the caller has to give them a starting value.
void Font::NormalizeSizeAndStyle(int& size, int& style, unsigned* flags) const
{
    // Resolved before the static check, so asking for size 0 isn't reported as an overridden size
    // while the font's own size is within the limit.
    if (size == 0)
        size = m_FontSize;
    if (size > kMaxFontSize)
        size = kMaxFontSize;
    if (IsDynamic())
        return;
    if (size != m_FontSize)
    {
        size = m_FontSize;
        if (flags != nullptr)
            *flags |= kLookupSizeOverridden;
    }
    if (style != 0)
    {
        style = 0;
        if (flags != nullptr)
            *flags |= kLookupStyleOverridden;
    }
}

bool Font::HasCharacter(uint32_t code) const
{
    // A dynamic font answers yes for every code from 32 up without asking its faces, so a yes
    // doesn't mean that the glyph is placed.
    if (IsDynamic())
        return code >= 32;
    return m_Core->FindGlyph(MapCharacterCode(code), m_FontSize > kMaxFontSize ? kMaxFontSize : m_FontSize, 0, 1.0f) != nullptr;
}

// Static glyphs exist at scale 1 only; without this a static font would draw nothing at any other
// pixel density.
float Font::NormalizeScale(float scale) const
{
    return IsDynamic() ? scale : 1.0f;
}

const CharacterInfo* Font::FindGlyph(uint32_t code, int size, int style, unsigned* flags, float scale, GlyphMemo* memo) const
{
    NormalizeSizeAndStyle(size, style, flags);
    scale = NormalizeScale(scale);
    const uint32_t index = MapCharacterCode(code);
    // The memo gets the normalized values, so requests that a static font maps to the same glyph
    // share one key and don't flush it.
    return memo != nullptr ? memo->Find(*m_Core, index, size, style, scale) : m_Core->FindGlyph(index, size, style, scale);
}

void Font::LookUpGlyph(uint32_t code, int size, int style, unsigned* flags, float scale, Rectf& vert, Rectf& uv, bool& flipped) const
{
    if (const CharacterInfo* info = FindGlyph(code, size, style, flags, scale))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    // A missing glyph yields empty rectangles, which leaves the outputs defined for callers that
    // don't check.
    vert = Rectf{0, 0, 0, 0};
    uv = Rectf{0, 0, 0, 0};
    flipped = false;
}

bool Font::MarkGlyphUsed(uint32_t code, int size, int style, unsigned* flags, float scale)
{
    NormalizeSizeAndStyle(size, style, flags);
    scale = NormalizeScale(scale);
    CharacterInfo* info = m_Core->FindGlyph(MapCharacterCode(code), size, style, scale);
    if (info == nullptr)
        return false;
    // The stamp goes on the lookup's copy of the entry; the one in the character list keeps its
    // old value.
    info->lastUsedFrame = CurrentFrameCount();
    return true;
}

float Font::GetGlyphAdvance(uint32_t code, int size, int style, unsigned* flags, float scale) const
{
    const CharacterInfo* info = FindGlyph(code, size, style, flags, scale);
    return info != nullptr ? info->advance * m_Core->m_Tracking : 0.0f;
}

// Finds the character that x falls into. With three advances of 10, x = 15 gives 1, because the
// sum passes 15 at the second character, and x = 40 gives the length, 3.
int Font::GetCharacterIndexAtWidth(const uint16_t* text, int length, int size, int style, float x)
{
    RequestGlyphs(text, length, 0, 0, nullptr, 0, 1.0f);
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float advance = GetGlyphAdvance(text[i], size, style, nullptr, 1.0f);
        // GetGlyphAdvance returns 0 for a missing glyph, so -1 reports that the text can't be
        // measured; a glyph whose advance really is 0 ends the search the same way.
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // The comparison is strict, so an x exactly on a border belongs to the character after it.
        if (sum > x)
            return i;
    }
    return length;
}

// Prefers the font's own texture while that object exists, then the main texture of its material;
// 0 means there is neither.
int32_t Font::ResolveTextureID() const
{
    if (Object::IDToPointer(m_Texture.GetInstanceID()) != nullptr)
        return m_Texture.GetInstanceID();
    if (Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(m_DefaultMaterial.GetInstanceID())))
        if (Texture* texture = material->GetTexture(FastPropertyName(FastPropertyName::Make("_MainTex"))))
            return texture->GetInstanceID();
    return 0;
}

void Font::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    FontCore& core = *m_Core;
    // ReadLegacyGrid leaves the negated column count here as a mark. The conversion makes the
    // value positive, so a second call doesn't scale the glyphs again.
    if (core.m_PixelScale < 0.0f)
    {
        // A legacy grid font: cells become pixels of the texture.
        float scale = 1.0f;
        if (Texture* texture = dynamic_pptr_cast<Texture>(Object::IDToPointer(m_Texture.GetInstanceID())))
            if (texture->GetDataWidth() > 0)
                scale = -core.m_PixelScale / float(texture->GetDataWidth());
        core.m_PixelScale = scale;
        for (CharacterInfo& info : core.m_CharacterRects)
        {
            info.vert = Rectf{0, 0, 1.0f / scale, -1.0f / scale};
            info.advance /= scale;
        }
        m_LineSpacing /= scale;
    }
    // Has to come after the conversion, because the lookup holds copies and would otherwise keep
    // the cell units.
    core.RebuildGlyphLookup(m_FontSize);
    if (IsDynamic())
    {
        // The faces are set up from the names, so an empty list gets one name before that happens.
        if (core.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            core.m_FontNames.push_back(core::string("Arial"));
        }
        SetUpDynamicFaces();
        ResetGlyphTexture();
        if (mode == kDefaultAwakeFromLoad || (mode & kLoadedFromFileAwakeFromLoad) != 0)
            NotifyTextureRebuilt();
    }
    if ((mode & kLoadedFromFileAwakeFromLoad) == 0)
        RefreshTextAfterFontRebuild();
}

Font* Font::CreateForScript(ScriptingObjectPtr managedWrapper, const char* name)
{
    Font* font = CreateObject<Font>(kMemBaseObject);
    if (font == nullptr)
        return nullptr;
    // The defaults must be in place before OnAfterLoad, which builds the lookup from the font's
    // current fields.
    font->Reset();
    font->ResetFromContext();
    font->OnAfterLoad(kDefaultAwakeFromLoad);
    font->SetName(name != nullptr ? name : "");
    if (managedWrapper != nullptr)
        ConnectScriptingWrapperToObject(managedWrapper, font);
    return font;
}

// ---- Stored form ----

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Data stored at another version takes its advance from the width of the glyph's rectangle,
    // replacing whatever was read above.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (!transfer.IsStoredVersion(2))
            advance = vert.width;
}
// The template's body is visible only here, so each transfer kind that other sources use needs its
// instantiation.
template void CharacterInfo::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void CharacterInfo::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void CharacterInfo::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void CharacterInfo::Transfer<SafeReadTransfer>(SafeReadTransfer&);

namespace
{
// Bounds the memory and time a stored grid can ask for; 256 x 256 cells are just allowed.
constexpr int kMaxGridCells = 65536;

// The stored float size as an int: truncated, saturating, NaN as 0.
int StoredFontSizeToInt(float value)
{
    // Must come first: NaN fails both range checks below and would reach the int conversion, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    // As a float the limit rounds to 2147483648, so the largest value that passes is 2147483520,
    // which fits an int.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}

typedef std::map<std::pair<uint16_t, uint16_t>, float> KerningMap;

// Passes the entries through a map, so that after a read they are unique and sorted the way
// FindKerningEntry searches them.
template<class TransferFunction>
void TransferKerning(TransferFunction& transfer, dynamic_array<KerningEntry>& entries)
{
    KerningMap map;
    if constexpr (!TransferFunction::kIsReading)
        for (const KerningEntry& e : entries)
            map[std::make_pair(e.left, e.right)] = e.value;
    transfer.Transfer(map, "m_KerningValues", kMetaBit0);
    if constexpr (TransferFunction::kIsReading)
    {
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
            if (!transfer.DidReadLastField())
                return;
        entries.clear();
        for (const auto& pair : map)
            entries.push_back(KerningEntry{pair.first.first, pair.first.second, pair.second});
    }
}

// The grid of a font stored at version 3 or lower: one cell a character, in cell units until after load.
void ReadLegacyGrid(SafeReadTransfer& transfer, FontCore& core)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int columns = 0, rows = 0;
    transfer.Transfer(columns, "m_FontCountX");
    transfer.Transfer(rows, "m_FontCountY");
    dynamic_array<std::pair<int, float>> perCharacter(kMemTempAlloc);
    transfer.Transfer(perCharacter, "m_PerCharacterKerning");
    // The product is taken in 64 bits, since 65536 x 65536 would overflow an int and could slip
    // past the limit.
    ZELKO_FAIL_IF_VOID(columns < 1 || rows < 1 || int64_t(columns) * int64_t(rows) > kMaxGridCells,
                       "Font grid of %d x %d cells is out of range; the font is read without characters.", columns, rows);
    core.m_PixelScale = -float(columns);
    const int cells = columns * rows;
    for (int i = 0; i < cells; ++i)
    {
        const int column = i % columns, row = i / columns;
        CharacterInfo info;
        info.index = uint32_t(i);
        // Rows count from the top while v grows upwards. In a 16 x 16 grid, cell 17 is column 1,
        // row 1: its top is 0.9375, its y 0.875 and its x 0.0625.
        const float top = 1.0f - float(row) / float(rows);
        info.uv.x = float(column) / float(columns);
        info.uv.y = top - 1.0f / float(rows);
        info.uv.width = 1.0f / float(columns);
        info.uv.height = top - info.uv.y;
        info.vert = Rectf{0, 0, 1, -1};
        info.advance = 1.0f;
        // The stored list is keyed by character code, the cells by index: with a start offset of
        // 32, the entry for 65 sets cell 33. The last of several entries for one cell wins.
        for (const auto& entry : perCharacter)
            if (entry.first - core.m_AsciiStartOffset == i)
                info.advance = entry.second;
        core.m_CharacterRects.push_back(info);
    }
}
}

// The order of the calls is the layout of the binary form, so moving, adding or dropping a field
// or an Align changes how stored fonts are read.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, SafeReadTransfer>;
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    FontCore& core = *m_Core;
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if constexpr (kSafeRead)
        if (transfer.IsStoredVersion(1))
            m_LineSpacing += 1.0f;
    // The size is stored as a float but kept as an int, so it travels through a local and is
    // converted back only on reading.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kMetaBit0);
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = StoredFontSizeToInt(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", kMetaBit0);
    transfer.Align();
    transfer.Transfer(core.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(core.m_Tracking, "m_Tracking");
    transfer.Transfer(core.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(core.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(core.m_ConvertCase, "m_ConvertCase");
    if (core.IsDynamic() && (TransferFunction::kIsReading || TransferFunction::kIsWriting))
    {
        // Placed glyphs belong to this run's texture: never stored, never taken from a file.
        dynamic_array<CharacterInfo> scratch(kMemTempAlloc);
        // The field is passed even though its content is dropped, so that the fields after it keep
        // their places.
        transfer.Transfer(scratch, "m_CharacterRects");
    }
    else
        transfer.Transfer(core.m_CharacterRects, "m_CharacterRects");
    transfer.Align();
    TransferKerning(transfer, core.m_KerningValues);
    transfer.Transfer(core.m_PixelScale, "m_PixelScale", kMetaBit0);
    transfer.Align();
    transfer.Transfer(core.m_FontData, "m_FontData", kMetaBit0);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(core.m_Ascent, "m_Ascent", kMetaBit0);
    bool readDescent = true;
    if constexpr (kSafeRead)
        if (transfer.IsStoredVersionAtMost(4))
        {
            // Versions up to 4 get the descent from the ascent and line spacing, both read by now:
            // an ascent of 14 and a spacing of 18 give -4.
            core.m_Descent = core.m_Ascent - m_LineSpacing;
            readDescent = false;
        }
    if (readDescent)
        transfer.Transfer(core.m_Descent, "m_Descent", kMetaBit0);
    transfer.Transfer(core.m_DefaultStyle, "m_DefaultStyle", kMetaBit0);
    transfer.Transfer(core.m_FontNames, "m_FontNames", kMetaBit0);
    transfer.Align();
    transfer.Transfer(core.m_FallbackFonts, "m_FallbackFonts", kMetaBit0);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(core.m_FontRenderingMode, "m_FontRenderingMode");
    // Runs after the start offset and the character list have been read, because it uses the
    // offset and appends its cells to that list.
    if constexpr (kSafeRead)
        if (transfer.IsStoredVersionAtMost(3))
            ReadLegacyGrid(transfer, core);
    transfer.Transfer(core.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", kMetaBit0);
    transfer.Transfer(core.m_ShouldRoundAdvanceValue, "m_ShouldRoundAdvanceValue", kMetaBit0);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(Font)

void Font::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    // Visits just the references to other objects. The flag pushed below gives the texture and
    // fallback fonts the same meta bit they carry in Transfer, which the material lacks there too.
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.PushMetaFlag(kMetaBit0);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Core->m_FallbackFonts, "m_FallbackFonts");
    transfer.PopMetaFlag();
}

// ---- Class ----

void Font::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &Font::InitializeClass;
    callbacks.cleanup = &Font::CleanupClass;
    RegisterObjectClassOf<Font>("Font", "TextRendering", "TextRendering", 128, kClassFlagNone, callbacks);
}

// Starts FreeType for the class as a whole, not per font; CleanupClass is its counterpart, so
// fonts with open faces should be gone by then.
void Font::InitializeClass()
{
    StartFreeType();
    RegisterAllowedFieldRename("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    StopFreeType();
}

// Asks the resource manager by name on every call and keeps no pointer of its own.
Font* GetDefaultFont()
{
    return GetBuiltinResourceManager().GetResource<Font>(core::string("Arial.ttf"));
}
}
