/*
 * Finds a FreeType face for a character and rasterizes it, with one library for the process and
 * one face cache per font. StartFreeType must have run before a face can be opened; StopFreeType
 * drops library and registry together. A request enters at RasterizeGlyph, walks the font's names
 * and then the system fallbacks in FindFaceForCharacter, and reaches GetFace, which tries the
 * caches before OpenFace turns to the registry and the disk. Misses are remembered like hits, so a
 * repeated search costs map lookups. SetUpDynamicFaces feeds an embedded font into the same cache
 * and derives ascent and line spacing.
 */
#include "Modules/TextRendering/FontFaces.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include <set>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Memory/MemoryManager.h"

namespace TextRendering
{
namespace
{
// An empty path stands for a known miss; OpenFace tests for it before it opens anything.
struct FontFileLocation
{
    core::string path;
    int faceIndex = 0;
};

// System font files by family and style; only grows. Files are scanned once, misses remembered.
struct SystemFontRegistry
{
    // Holds the names read from the files, and also names that were asked for and led to a file
    // with another name.
    std::map<FontFaceKey, FontFileLocation> names;
    std::set<core::string> scanned;
};

struct FreeTypeState
{
    // Null before the start and after a failed one, so code that opens faces checks it first.
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    bool started = false;
    // Shared target of pixel conversions: a converted glyph is overwritten by the next conversion.
    FT_Bitmap bitmap;
    bool bitmapInitialized = false;
    SystemFontRegistry* registry = nullptr;
    FT_Matrix lastMatrix = {0x10000, 0, 0, 0x10000};
    long lastCharHeight = 0;
    // The missing default font has been reported since FreeType started.
    bool defaultFontMissingReported = false;
};
FreeTypeState s_FreeType;

// The default font as the fallback for glyphs and metrics that a font lacks. Without the built-in
// resources every missing glyph would ask again: their absence is reported once, then the lookup
// is quiet until the font is there again.
Font* FallbackDefaultFont()
{
    if (!s_FreeType.defaultFontMissingReported)
    {
        Font* font = GetDefaultFont();
        s_FreeType.defaultFontMissingReported = font == nullptr;
        return font;
    }
    // Once the absence is reported, the font is looked up by instance ID instead. A hit clears the
    // flag, so the next call goes through GetDefaultFont again.
    const int32_t id = GetBuiltinResourceManager().GetResourceInstanceID(Font::GetTypeStatic(), core::string("Arial.ttf"));
    Font* font = dynamic_pptr_cast<Font>(Object::IDToPointer(id));
    if (font != nullptr)
        s_FreeType.defaultFontMissingReported = false;
    return font;
}

// The three callbacks must keep the same memory label, because a block from one is released or
// resized by another.
void* FreeTypeAlloc(FT_Memory, long size)
{
    return MallocWithLabel(uint64_t(size), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}
void FreeTypeFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}
void* FreeTypeRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocWithLabel(block, uint64_t(newSize), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}

int StyleBitsOf(FT_Face face)
{
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) ? kStyleBold : 0) | ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? kStyleItalic : 0);
}

// Created on first use and deleted by StopFreeType, so a reference to it must not be kept across a
// stop.
SystemFontRegistry& Registry()
{
    if (s_FreeType.registry == nullptr)
        s_FreeType.registry = new SystemFontRegistry();
    return *s_FreeType.registry;
}

// Registers every scalable, named face of the file. A face that cannot be opened ends the scan:
// a damaged file may claim any number of faces.
void ScanFontFile(const core::string& path)
{
    SystemFontRegistry& registry = Registry();
    // The real count is known once the first face is open. A collection of four faces starts with
    // a count of 1, reads 4 from face 0 and goes on with faces 1 to 3.
    long faceCount = 1;
    for (long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (s_FreeType.library == nullptr || FT_New_Face(s_FreeType.library, path.c_str(), i, &face) != 0)
            break;
        faceCount = face->num_faces;
        if (face->family_name != nullptr && FT_IS_SCALABLE(face))
        {
            FontFaceKey key{core::string(face->family_name), StyleBitsOf(face)};
            // emplace leaves an existing entry alone, so the first location registered for a
            // family and style wins.
            registry.names.emplace(key, FontFileLocation{path, int(i)});
        }
        // The scan needs just the names; OpenFace opens the chosen face again by path and index.
        FT_Done_Face(face);
    }
}

void RecordMissing(const FontFaceKey& key)
{
    Registry().names[key] = FontFileLocation();
}

// Turns a key into an open face in two steps: find a file location, from the registry or else by
// asking the system, then open it and store the result in this font's cache. The system may answer
// with a file whose family has another name, which is then recorded as an alias.
void* OpenFace(FontCore& core, const FontFaceKey& key)
{
    SystemFontRegistry& registry = Registry();
    FontFileLocation location;
    auto found = registry.names.find(key);
    if (found != registry.names.end())
        location = found->second;
    else
    {
        const SystemFontInfo info = FindSystemFontFile(key.family, (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
        const FontFaceKey reported{info.familyName, (info.bold ? kStyleBold : 0) | (info.italic ? kStyleItalic : 0)};
        bool resolveAlias = false;
        if (info.path.empty())
            RecordMissing(key);
        else if (registry.scanned.count(info.path) == 0)
        {
            ScanFontFile(info.path);
            registry.scanned.insert(info.path);
            // The system reported the very name that was asked for, so the scan should have
            // registered the key. If it did not, the style or family is not in the file, and the
            // miss is recorded to spare the next search.
            if (key.family == info.familyName)
            {
                auto again = registry.names.find(key);
                if (again != registry.names.end())
                    location = again->second;
                else
                    RecordMissing(key);
            }
            else
                resolveAlias = true;
        }
        else if (key.family == info.familyName)
            RecordMissing(key);
        else
            resolveAlias = true;
        // The file goes by another name. If "Sans" is asked for and the system reports "Foo Sans",
        // the location of "Foo Sans" is copied under "Sans", and the next request for "Sans" is
        // answered by the first lookup above.
        if (resolveAlias)
        {
            auto alias = registry.names.find(reported);
            if (alias != registry.names.end())
            {
                location = alias->second;
                registry.names[key] = location;
            }
            else
            {
                RecordMissing(reported);
                RecordMissing(key);
            }
        }
    }
    // A known miss leaves the font's cache untouched, since the registry already answers it. A
    // file that fails to open is different: its null face is cached below, so this font does not
    // try it again.
    if (location.path.empty() || s_FreeType.library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(s_FreeType.library, location.path.c_str(), location.faceIndex, &face) != 0)
        face = nullptr;
    core.m_FaceCache->faces[key] = face;
    return face;
}

bool FaceHasGlyph(void* face, uint32_t code)
{
    // FreeType reserves glyph index 0 for characters the face does not have.
    return face != nullptr && FT_Get_Char_Index(static_cast<FT_Face>(face), code) != 0;
}

void* GetFaceWithGlyph(FontCore& core, const FontFaceKey& key, uint32_t code)
{
    void* face = GetFace(core, key);
    if (FaceHasGlyph(face, code))
        return face;
    // A plain face is accepted in place of a missing bold or italic one; RasterizeGlyph then
    // imitates the style with a transform.
    if (key.style != 0)
    {
        face = GetFace(core, FontFaceKey{key.family, 0});
        if (FaceHasGlyph(face, code))
            return face;
    }
    return nullptr;
}

// Moves a style from the name into the style bits: "Foo Bold" with style 0 becomes "Foo" with
// kStyleBold. A name without the word is left as it is, and so are the bits.
void StripStyleWord(core::string& name, const char* word, int bit, int& style)
{
    const size_t at = name.find(word);
    if (at == core::string::npos)
        return;
    name.erase(at, strlen(word));
    style |= bit;
}
}

FontFaceCache* CreateFontFaceCache()
{
    void* memory = MallocWithLabel(sizeof(FontFaceCache), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
    // Placement new in labelled memory, so the cache must be released through DestroyFontFaceCache
    // and not with delete.
    return new (memory) FontFaceCache();
}

void DestroyFontFaceCache(FontFaceCache* cache)
{
    if (cache == nullptr)
        return;
    // The cache owns its faces; null entries are remembered failures and have nothing to close.
    for (auto& entry : cache->faces)
        if (entry.second != nullptr)
            FT_Done_Face(static_cast<FT_Face>(entry.second));
    cache->~FontFaceCache();
    FreeWithLabel(cache, kMemFont);
}

void StartFreeType()
{
    if (s_FreeType.started)
        return;
    // Set before anything can fail: after a failed start, further calls return at once instead of
    // logging the same errors, until StopFreeType clears the flag.
    s_FreeType.started = true;
    FT_Memory memory = static_cast<FT_Memory>(MallocWithLabel(sizeof(*memory), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        ErrorString("Could not initialize FreeType");
        return;
    }
    memory->user = nullptr;
    memory->alloc = &FreeTypeAlloc;
    memory->free = &FreeTypeFree;
    memory->realloc = &FreeTypeRealloc;
    if (FT_New_Library(memory, &s_FreeType.library) != 0)
    {
        FreeWithLabel(memory, kMemFont);
        s_FreeType.library = nullptr;
        ErrorString("Could not initialize FreeType");
        return;
    }
    // FT_New_Library gives a library without any modules. Without the default ones it could
    // neither read font formats nor render outlines.
    FT_Add_Default_Modules(s_FreeType.library);
    s_FreeType.memory = memory;
    CreateOSFallbackFontList();
}

void StopFreeType()
{
    // The bitmap goes first because its buffer is released through the library, and the library
    // goes before the memory record because FT_Done_Library still frees through those callbacks.
    if (s_FreeType.bitmapInitialized && s_FreeType.library != nullptr)
        FT_Bitmap_Done(s_FreeType.library, &s_FreeType.bitmap);
    s_FreeType.bitmapInitialized = false;
    if (s_FreeType.started)
    {
        if (s_FreeType.library != nullptr)
            FT_Done_Library(s_FreeType.library);
        if (s_FreeType.memory != nullptr)
            FreeWithLabel(s_FreeType.memory, kMemFont);
    }
    // Everything returns to its initial state, so StartFreeType can run again afterwards.
    s_FreeType.library = nullptr;
    s_FreeType.memory = nullptr;
    s_FreeType.started = false;
    s_FreeType.defaultFontMissingReported = false;
    delete s_FreeType.registry;
    s_FreeType.registry = nullptr;
    DestroyOSFallbackFontList();
}

bool IsFreeTypeStarted()
{
    return s_FreeType.library != nullptr;
}

int32_t GetFreeTypeLoadFlags(int renderingMode)
{
    // The result also decides how RasterizeGlyph renders, since the render mode is taken from
    // these flags. Mode 2 renders one bit per pixel, which is then converted to 8 bits.
    switch (renderingMode)
    {
        case 0:
        case 3:
            return FT_LOAD_NO_HINTING;
        case 1:
            return FT_LOAD_DEFAULT;
        case 2:
            return FT_LOAD_TARGET_MONO;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

// Looks in the font's own cache, then in the caches of its fallback fonts, and opens a file last.
// A face found in a fallback's cache is lent and not stored here; it still belongs to that font,
// and storing it would close it twice.
void* GetFace(FontCore& core, const FontFaceKey& key)
{
    auto own = core.m_FaceCache->faces.find(key);
    if (own != core.m_FaceCache->faces.end())
        return own->second;
    for (const PPtr<Font>& fallback : core.m_FallbackFonts)
        if (Font* font = dynamic_pptr_cast<Font>(LoadObjectByInstanceID(fallback.GetInstanceID())))
        {
            auto theirs = font->GetCore().m_FaceCache->faces.find(key);
            if (theirs != font->GetCore().m_FaceCache->faces.end())
                return theirs->second;
        }
    return OpenFace(core, key);
}

// The order of names is the order of preference. Each name is tried as written and then with its
// style words turned into style bits, before the next name gets a turn; the system's fallback
// fonts come last.
void* FindFaceForCharacter(FontCore& core, int style, uint32_t code)
{
    for (const core::string& name : core.m_FontNames)
    {
        if (void* face = GetFaceWithGlyph(core, FontFaceKey{name, style}, code))
            return face;
        core::string stripped(name);
        int strippedStyle = style;
        StripStyleWord(stripped, " Bold", kStyleBold, strippedStyle);
        StripStyleWord(stripped, " Italic", kStyleItalic, strippedStyle);
        if (void* face = GetFaceWithGlyph(core, FontFaceKey{stripped, strippedStyle}, code))
            return face;
    }
    const std::vector<core::string>& fallbacks = GetOSFallbackFonts();
    for (const core::string& name : fallbacks)
        if (void* face = GetFaceWithGlyph(core, FontFaceKey{name, style}, code))
            return face;
    return nullptr;
}

bool RasterizeGlyph(FontCore& core, uint32_t code, int size, float scale, int style, RasterizedGlyph& out)
{
    if (size == 0)
        size = core.m_Owner->m_FontSize;
    FT_Face face = static_cast<FT_Face>(FindFaceForCharacter(core, style, code));
    // The default font is the last resort. It is skipped when it is the font being served, whose
    // names have just been searched.
    if (face == nullptr)
        if (Font* defaultFont = FallbackDefaultFont())
            if (defaultFont != core.m_Owner)
                face = static_cast<FT_Face>(FindFaceForCharacter(defaultFont->GetCore(), style, code));
    if (face == nullptr)
        return false;
    const int faceStyle = StyleBitsOf(face);
    FT_Matrix matrix;
    // The style is imitated just where the face lacks it: bold stretches x by 1.25, and italic
    // shifts x by a quarter of y, so a point 8 pixels above the baseline moves 2 pixels right.
    matrix.xx = ((style & kStyleBold) && !(faceStyle & kStyleBold)) ? FT_Fixed(1.25 * 0x10000) : 0x10000;
    matrix.xy = ((style & kStyleItalic) && !(faceStyle & kStyleItalic)) ? FT_Fixed(0.25 * 0x10000) : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // The transform stays on the face, which is shared between sizes and styles, so it is set for
    // each glyph even when it is the identity. Otherwise a plain glyph would inherit the slant of
    // the one before.
    FT_Set_Transform(face, &matrix, nullptr);
    s_FreeType.lastMatrix = matrix;
    // In 26.6 units: size 16 at scale 2 gives 2048, which is 32 pixels, as at 72 dpi a point is
    // one pixel.
    const long height = long(float(size) * scale * 64.0f);
    s_FreeType.lastCharHeight = height;
    FT_Set_Char_Size(face, 0, height, 72, 72);
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0)
        return false;
    const FT_Int32 flags = GetFreeTypeLoadFlags(core.m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // A glyph that is already a bitmap needs no rendering; outlines are rendered in the mode
    // encoded in the load flags.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode(FT_LOAD_TARGET_MODE(flags))) != 0)
        return false;
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_FreeType.bitmapInitialized)
        {
            FT_Bitmap_Init(&s_FreeType.bitmap);
            s_FreeType.bitmapInitialized = true;
        }
        // Rows are aligned to 4 bytes, so a width of 5 gives a pitch of 8; readers have to step by
        // pitch, not by width.
        if (FT_Bitmap_Convert(s_FreeType.library, bitmap, &s_FreeType.bitmap, 4) != 0)
            return false;
        FT_Bitmap& converted = s_FreeType.bitmap;
        if (converted.num_grays != 256 && converted.num_grays > 1)
        {
            // Stretches the grey levels to 0-255. A one-bit glyph has 2 levels, so the factor is
            // 255 and its values 0 and 1 become 0 and 255.
            const float factor = (1.0f / float(converted.num_grays - 1)) * 255.0f;
            // Only the pixels of each row: the conversion leaves the padding up to the pitch as
            // the allocation left it, and scaling those bytes would overflow.
            const size_t pitch = size_t(converted.pitch < 0 ? -converted.pitch : converted.pitch);
            for (size_t row = 0; row < size_t(converted.rows); ++row)
                for (size_t x = 0; x < size_t(converted.width); ++x)
                {
                    unsigned char& value = converted.buffer[row * pitch + x];
                    value = uint8_t(factor * float(value));
                }
        }
        bitmap = &converted;
    }
    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = bitmap->pitch;
    // Dividing by scale brings pixels back to text units. The height is negative because the
    // rectangle runs down from the top: left 2, top 12, 8 by 12 pixels at scale 2 gives {1, 6, 4,
    // -6}.
    out.vert = Rectf{float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(bitmap->width) / scale, -float(bitmap->rows) / scale};
    out.advance = float(slot->metrics.horiAdvance) / 64.0f / scale;
    out.pixels = (bitmap->width * bitmap->rows) != 0 ? bitmap->buffer : nullptr;
    return true;
}

void GetLastFreeTypeTransform(long matrix[4], long& charHeight)
{
    matrix[0] = s_FreeType.lastMatrix.xx;
    matrix[1] = s_FreeType.lastMatrix.xy;
    matrix[2] = s_FreeType.lastMatrix.yx;
    matrix[3] = s_FreeType.lastMatrix.yy;
    charHeight = s_FreeType.lastCharHeight;
}

// ---- Embedded faces and metrics ----

void Font::SetUpDynamicFaces()
{
    FontCore& core = *m_Core;
    // Runs while the cache is still empty, so calling the method again does not open the embedded
    // font twice.
    if (!core.m_FontData.empty() && core.m_FaceCache->faces.empty() && s_FreeType.library != nullptr)
    {
        FT_Face face = nullptr;
        // FreeType reads from the buffer without copying it: m_FontData must stay in place and
        // unchanged for as long as the faces are open.
        if (FT_New_Memory_Face(s_FreeType.library, core.m_FontData.data(), FT_Long(core.m_FontData.size()), 0, &face) != 0)
            ErrorStringObject("Failed to load font from memory", GetInstanceID());
        else
        {
            const core::string family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.");
            // The embedded family goes to the front, so that FindFaceForCharacter tries it before
            // the other names.
            if (core.m_FontNames.empty() || core.m_FontNames.front() != family)
                core.m_FontNames.insert(core.m_FontNames.begin(), family);
            const int style = StyleBitsOf(face);
            core.m_FaceCache->faces[FontFaceKey{family, style}] = face;
            if (style != 0)
            {
                // Plain requests of the family find the embedded face too.
                FT_Face plain = nullptr;
                // A second face is opened instead of storing the first under both keys, because
                // the cache closes each entry and would close a shared face twice.
                if (FT_New_Memory_Face(s_FreeType.library, core.m_FontData.data(), FT_Long(core.m_FontData.size()), 0, &plain) == 0)
                {
                    auto inserted = core.m_FaceCache->faces.emplace(FontFaceKey{family, 0}, plain);
                    if (!inserted.second)
                        FT_Done_Face(plain);
                }
            }
        }
    }
    // A nonzero ascent means the metrics are already known.
    if (core.m_Ascent != 0.0f)
        return;
    auto metricsFrom = [&](const core::string& name) {
        FT_Face face = static_cast<FT_Face>(GetFace(core, FontFaceKey{name, 0}));
        // A face without an em size has no scalable metrics, and the divisions below need a
        // nonzero value.
        if (face == nullptr || face->units_per_EM == 0)
            return false;
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(m_FontSize < 0 ? 0 : m_FontSize));
        const float ppem = float(face->size->metrics.y_ppem);
        // Converts font units to pixels: an ascender of 1536 with 2048 units per em at 16 pixels
        // gives 12.
        core.m_Ascent = float(face->ascender) * ppem / float(face->units_per_EM);
        m_LineSpacing = float(face->height) * ppem / float(face->units_per_EM);
        return true;
    };
    for (const core::string& name : core.m_FontNames)
        if (metricsFrom(name))
            return;
    for (const core::string& name : GetOSFallbackFonts())
        if (metricsFrom(name))
            return;
    if (Font* defaultFont = FallbackDefaultFont())
        if (defaultFont != this)
        {
            core.m_Ascent = defaultFont->GetCore().m_Ascent;
            m_LineSpacing = defaultFont->m_LineSpacing;
        }
}
}
