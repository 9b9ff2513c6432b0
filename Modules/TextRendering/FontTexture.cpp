// Packing dynamic-font glyphs into the font's 8-bit texture: a corner packer in square blocks,
// growth and rebuild when full, and the notifications that follow a rebuild.
#include "Modules/TextRendering/FontTexture.h"
#include <algorithm>
#include <cmath>
#include <set>
#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextFormat.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/TextRenderingScriptingClasses.h"
#include "Runtime/GfxDevice/GfxTextureInterface.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace TextRendering
{
int CurrentFrameCount();

namespace
{
constexpr int kGraphicsFormatAlpha8 = 54;
constexpr uint32_t kTextureLimit = 4096;

// Rounds up to a power of two: 160 gives 256, an exact power stays, and 0 gives 1. The result is
// capped at 0x80000000 to fit 32 bits.
uint32_t NextPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    while (p < v)
        p <<= 1;
    return p > 0x80000000ull ? 0x80000000u : uint32_t(p);
}

// The smaller of the device's limit and 4096: a device limit of 16384 gives 4096, and one of 2048
// gives 2048. A limit of zero or less counts as unknown and gives 4096 too.
uint32_t TextureLimit()
{
    const int caps = GraphicsCaps::Instance().maxTextureSize;
    return caps > 0 && uint32_t(caps) < kTextureLimit ? uint32_t(caps) : kTextureLimit;
}

bool UsesCPUImage()
{
    return GraphicsCaps::Instance().updateTexturesThroughCPUImage;
}

// Null when no texture object is found for the stored ID; the callers check for it.
Texture2D* GlyphTexture(const Font& font)
{
    return dynamic_pptr_cast<Texture2D>(Object::IDToPointer(font.m_Texture.GetInstanceID()));
}

// Writes an 8-bit image into the texture at (x, y): a device sub-upload, or a copy into the CPU image.
void WriteGlyphImage(Texture2D& texture, const uint8_t* pixels, int width, int height, int x, int y, bool& wroteCPUImage)
{
    if (UsesCPUImage())
    {
        ImageView view;
        // An image that would reach outside the view is dropped whole, and the flag stays as it
        // was.
        if (!texture.GetWriteImageReference(view) || x < 0 || y < 0 || x + width > view.GetWidth() || y + height > view.GetHeight())
            return;
        for (int r = 0; r < height; ++r)
            memcpy(view.GetRow(y + r) + x, pixels + size_t(r) * size_t(width), size_t(width));
        // The flag is set but not cleared here, so a caller can write many glyphs and apply the
        // texture once at the end.
        wroteCPUImage = true;
        return;
    }
    if (IsGfxDevice())
        GetGfxTextureInterface().UploadTextureSubData2D(TextureID(texture.GetTextureID()), kGraphicsFormatAlpha8, pixels, size_t(width) * size_t(height), 0,
                                              x, y, width, height);
}

// What makes two requests the same glyph. The scale is absent because one request has a single
// scale for all its keys.
struct GlyphKey
{
    uint32_t index;
    int size;
    int style;
    bool operator<(const GlyphKey& o) const
    {
        if (index != o.index)
            return index < o.index;
        if (size != o.size)
            return size < o.size;
        return style < o.style;
    }
};
}

// ---- Packing ----

bool RectFits(const FontCore& core, const IntRect& r)
{
    // Positions are relative to the current block, not the texture. The sums are made in 64 bits
    // so that large extents cannot wrap around and seem to fit.
    if (r.x < 0 || r.y < 0 || int64_t(r.x) + r.width > int64_t(core.m_BlockSize) || int64_t(r.y) + r.height > int64_t(core.m_BlockSize))
        return false;
    // Edges may touch: with a used rectangle from x 0 and width 11, another may start at x 11.
    for (const IntRect& u : core.m_UsedRects)
        if (r.x < u.x + u.width && r.y < u.y + u.height && u.x < r.x + r.width && u.y < r.y + r.height)
            return false;
    return true;
}

// Starts an empty block with its corner as the one free position. The current position has to be
// set again because clearing the set invalidates the old iterator.
void ResetPacking(FontCore& core)
{
    core.m_FreePositions.clear();
    core.m_UsedRects.clear();
    core.m_FreePositions.insert(std::make_pair(0, 0));
    core.m_CurrentPosition = core.m_FreePositions.begin();
}

// Doubles the smaller side, and the height when both are equal: 256x256 becomes 256x512, then
// 512x512. Blocks grow with the largest glyph: 40 pixels ask for 160, rounded up to 256, but no
// block is wider than the texture. The packing is not valid for the new size until
// ResetGlyphTexture has run.
void GrowTexture(FontCore& core, int largestPixels)
{
    if (core.m_TextureWidth < core.m_TextureHeight)
        core.m_TextureWidth *= 2;
    else
        core.m_TextureHeight *= 2;
    if (largestPixels > 0)
        core.m_BlockSize = std::min(core.m_TextureWidth, std::max(core.m_BlockSize, NextPowerOfTwo(uint64_t(largestPixels) * 4)));
}

void AddGlyph(FontCore& core, const Rectf& uv, const Rectf& vert, uint32_t code, bool flipped, int size, int style, float advance, float scale)
{
    CharacterInfo info;
    // Stored relative to the font's start offset. RequestGlyphs adds the offset back and masks to
    // 16 bits, which also undoes a wrap below zero: code 10 with offset 32 wraps here and comes
    // back as 10.
    info.index = code - uint32_t(core.m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.flipped = flipped;
    info.size = size == 0 ? core.m_Owner->m_FontSize : size;
    info.style = style;
    info.advance = advance;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrameCount();
    core.m_CharacterRects.push_back(info);
    // The list and the lookup are filled together and must also be cleared together, as
    // ResetGlyphTexture does.
    core.InsertIntoLookup(info);
}

namespace
{
// The first free position from `from` on where the rectangle fits, slid left and then up.
bool SearchFrom(FontCore& core, PackPointSet::iterator from, IntRect& rect, PackPointSet::iterator& used)
{
    for (PackPointSet::iterator it = from; it != core.m_FreePositions.end(); ++it)
    {
        rect.x = it->first;
        rect.y = it->second;
        if (!RectFits(core, rect))
            continue;
        // Closes gaps beside and above the free position. Both loops end at the latest at the
        // block's edge, as RectFits refuses negative coordinates.
        IntRect slid = rect;
        for (;;)
        {
            IntRect left = slid;
            --left.x;
            if (!RectFits(core, left))
                break;
            slid = left;
        }
        for (;;)
        {
            IntRect up = slid;
            --up.y;
            if (!RectFits(core, up))
                break;
            slid = up;
        }
        rect = slid;
        used = it;
        return true;
    }
    return false;
}

bool FindPlace(FontCore& core, IntRect& rect)
{
    // Blocks tile the texture: 256x256 with blocks of 64 gives 16.
    const uint32_t blocks = (core.m_TextureHeight / core.m_BlockSize) * (core.m_TextureWidth / core.m_BlockSize);
    for (;;)
    {
        PackPointSet::iterator used;
        bool found = SearchFrom(core, core.m_CurrentPosition, rect, used);
        // The search resumes after the last placement, then starts over from the first free
        // position, so that earlier gaps are tried before the block is given up.
        if (!found && core.m_CurrentPosition != core.m_FreePositions.begin())
            found = SearchFrom(core, core.m_FreePositions.begin(), rect, used);
        if (found)
        {
            core.m_UsedRects.push_back(rect);
            // erase returns the position after the used one, which keeps the iterator valid and is
            // where the next search begins. The corners to the right of and below the rectangle
            // become new free positions, unless they lie on the block's edge.
            core.m_CurrentPosition = core.m_FreePositions.erase(used);
            if (uint32_t(rect.x + rect.width) < core.m_BlockSize)
                core.m_FreePositions.insert(std::make_pair(rect.x + rect.width, rect.y));
            if (uint32_t(rect.y + rect.height) < core.m_BlockSize)
                core.m_FreePositions.insert(std::make_pair(rect.x, rect.y + rect.height));
            return true;
        }
        // The block is full for this rectangle. Earlier blocks are not visited again, so at the
        // last one, or with a rectangle larger than a block, the search ends in failure and the
        // caller has to rebuild the texture.
        if (core.m_BlockCounter + 1 >= blocks)
            return false;
        ++core.m_BlockCounter;
        ResetPacking(core);
    }
}
}

// Rasterizes one glyph, finds room for it, writes its pixels and records it. False means there was
// no room, and then nothing is written or recorded. A glyph that could not be rasterized keeps the
// empty defaults and is still recorded, so it is found the next time instead of being rasterized
// again.
bool PlaceGlyph(FontCore& core, uint32_t code, int size, int style, float scale, bool& wroteCPUImage)
{
    RasterizedGlyph glyph;
    // The font's default style is added for drawing alone; the entry keeps the requested style,
    // because lookups ask with that one.
    RasterizeGlyph(core, code, size, scale, style | int(core.m_DefaultStyle), glyph);
    float advance = glyph.advance;
    if (core.m_ShouldRoundAdvanceValue)
        advance = std::floor(advance + 0.5f);

    // A tight image: rotated when wider than tall, so that blocks fill by height.
    int storedWidth = 0, storedHeight = 0;
    bool flipped = false;
    std::vector<uint8_t> tight;
    if (glyph.pixels != nullptr)
    {
        const int pitch = glyph.pitch < 0 ? -glyph.pitch : glyph.pitch;
        // For a glyph 3 wide and 2 high the stored image is 2 wide and 3 high: the pixel at (0, 0)
        // goes to row 2, column 1, and the one at (2, 1) to row 0, column 0. The flipped flag
        // tells readers of the entry to turn it back.
        if (glyph.width > glyph.rows)
        {
            flipped = true;
            storedWidth = glyph.rows;
            storedHeight = glyph.width;
            tight.resize(size_t(storedWidth) * size_t(storedHeight));
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    tight[size_t(glyph.width - 1 - x) * size_t(storedWidth) + size_t(glyph.rows - 1 - y)] = glyph.pixels[size_t(y) * size_t(pitch) + size_t(x)];
        }
        else
        {
            storedWidth = glyph.width;
            storedHeight = glyph.rows;
            tight.resize(size_t(storedWidth) * size_t(storedHeight));
            // The rows are copied one at a time, because the source has pitch bytes per row and
            // the tight image has none to spare.
            for (int y = 0; y < glyph.rows; ++y)
                memcpy(tight.data() + size_t(y) * size_t(storedWidth), glyph.pixels + size_t(y) * size_t(pitch), size_t(storedWidth));
        }
    }
    // The padding is in texture pixels, so it is divided by scale for the vertices: 1 pixel at
    // scale 2 widens each side by 0.5. The height is negative and grows by subtraction.
    const int p = core.m_CharacterPadding;
    const float d = float(p) / scale;
    const Rectf vert{glyph.vert.x - d, glyph.vert.y + d, glyph.vert.width + 2 * d, glyph.vert.height - 2 * d};
    IntRect rect{0, 0, storedWidth + core.m_CharacterSpacing + 2 * p, storedHeight + core.m_CharacterSpacing + 2 * p};
    if (!FindPlace(core, rect))
        return false;
    // Turns the block number into a texture position. Block 5 of size 64 in a texture 256 wide has
    // offset 320, so it starts at x 64 and y 64.
    const uint32_t blockOffset = core.m_BlockCounter * core.m_BlockSize;
    const int X = int(blockOffset % core.m_TextureWidth) + rect.x;
    const int Y = int(core.m_BlockSize * (blockOffset / core.m_TextureWidth)) + rect.y;
    if (!tight.empty())
        if (Texture2D* texture = GlyphTexture(*core.m_Owner))
            WriteGlyphImage(*texture, tight.data(), storedWidth, storedHeight, X + p, Y + p, wroteCPUImage);
    const float W = float(core.m_TextureWidth), H = float(core.m_TextureHeight);
    // Covers the image and its padding but not the spacing, which just keeps neighbours apart. It
    // starts at the lower edge with a negative height: 12 rows with padding 1 at Y 0 start at 14/H
    // and span -14/H.
    const Rectf uv{float(X) / W, float(Y + storedHeight + 2 * p) / H, float(storedWidth + 2 * p) / W, -float(storedHeight + 2 * p) / H};
    AddGlyph(core, uv, vert, code, flipped, size, style, advance, scale);
    return true;
}

// ---- Requests ----

bool Font::RequestGlyphs(const uint16_t* codes, int count, int size, int style, const TextFormatChange* changes, int changeCount, float scale,
                         GlyphMemo* memo)
{
    // Makes sure that the glyphs of a text are in the texture. A first scan collects what is
    // missing, and the loop below places it; when room runs out, the texture is rebuilt and the
    // placing starts over. Fonts that are not dynamic have nothing to do.
    if (!IsDynamic())
        return true;
    FontCore& core = *m_Core;
    if (Object::IDToPointer(ResolveTextureID()) == nullptr && !ResetGlyphTexture())
        return false;

    std::vector<GlyphKey> needed;
    std::set<GlyphKey> seen;
    uint64_t neededArea = 0;
    int largest = 0;
    // Keeps distinct keys in order of first use and sums the squares of their sizes as an estimate
    // of the area they need.
    auto need = [&](const GlyphKey& key) {
        if (!seen.insert(key).second)
            return;
        needed.push_back(key);
        neededArea += uint64_t(int64_t(key.size) * key.size);
        largest = std::max(largest, key.size);
    };
    // Every glyph key of the text in order. Glyphs already placed are only marked as used on the
    // first scan, so a text whose glyphs are all in the texture costs one search per distinct
    // character; should placing fail, the text is scanned again whole.
    const int frame = CurrentFrameCount();
    auto scan = [&](bool skipPlaced, GlyphMemo& found) {
        std::vector<TextFormat> stack(1);
        stack[0].style = style;
        stack[0].size = size;
        // Without markup every character has the same key, so a repeated code adds nothing.
        bool scanned[128] = {};
        // Copies of the captured values: the flag stores below could otherwise alias them and
        // make every character reload them.
        const uint16_t* const text = codes;
        const int length = count;
        const bool markup = changeCount != 0;
        int next = 0;
        for (int i = 0; i < length; ++i)
        {
            if (!markup)
            {
                // Repeated codes are passed over in a loop of their own, which calls nothing and
                // so keeps the text, its length and the position in registers.
                while (i < length && text[i] < 128 && scanned[text[i]])
                    ++i;
                if (i >= length)
                    break;
                if (text[i] < 128)
                    scanned[text[i]] = true;
            }
            else
            {
                // A change applies from its start position on, and its own characters are skipped,
                // so markup does not turn into glyphs. Changes that follow each other directly are
                // consumed in the same loop.
                while (next < changeCount && changes[next].start <= i)
                {
                    ApplyFormatChange(stack, changes[next]);
                    i += changes[next].length;
                    ++next;
                }
                if (i >= length)
                    break;
            }
            // Size 0 means the font's own size. The cap comes before the key is built, so
            // oversized requests share one glyph.
            int keySize = stack.back().size != 0 ? stack.back().size : m_FontSize;
            keySize = std::min(keySize, kMaxFontSize);
            const GlyphKey key{MapCharacterCode(codes[i]), keySize, stack.back().style};
            largest = std::max(largest, key.size);
            // Codes below 32 are not looked up; they reach the list, and the placing loop passes
            // over them.
            if (skipPlaced && ((key.index + uint32_t(core.m_AsciiStartOffset)) & 0xFFFFu) >= 32)
                if (CharacterInfo* info = found.Find(core, key.index, key.size, key.style, scale))
                {
                    info->lastUsedFrame = frame;
                    continue;
                }
            need(key);
        }
    };
    GlyphMemo ownMemo;
    GlyphMemo& firstScan = memo != nullptr ? *memo : ownMemo;
    scan(true, firstScan);

    bool rebuilt = false;
    bool failedBefore = false;
    bool wroteCPUImage = false;
    for (size_t k = 0; k < needed.size();)
    {
        const GlyphKey& key = needed[k];
        const uint32_t code = (key.index + uint32_t(core.m_AsciiStartOffset)) & 0xFFFFu;
        if (code < 32)
        {
            ++k;
            continue;
        }
        // Asked again because the key may have been placed since the scan, and because a full
        // rescan lists placed glyphs as well.
        if (CharacterInfo* info = core.FindGlyph(key.index, key.size, key.style, scale))
        {
            info->lastUsedFrame = CurrentFrameCount();
            ++k;
            continue;
        }
        if (PlaceGlyph(core, code, key.size, key.style, scale, wroteCPUImage))
        {
            // Placing moves the lookup's entries: what the scan remembered is stale.
            firstScan.Forget();
            ++k;
            continue;
        }
        const int pixels = int(std::lround(double(largest) * double(scale)));
        if (!failedBefore)
        {
            failedBefore = true;
            // key refers into needed, so it must not be used from here on.
            needed.clear();
            seen.clear();
            neededArea = 0;
            GlyphMemo rescan;
            scan(false, rescan);
            uint64_t placedArea = 0;
            for (const CharacterInfo& placed : core.m_CharacterRects)
            {
                placedArea += uint64_t(int64_t(placed.size) * placed.size);
                // Glyphs that other texts used in this frame are requested again, since the reset
                // would otherwise remove them. Glyphs of earlier frames are dropped, which may
                // free enough room without any growth.
                if (placed.lastUsedFrame == frame)
                    need(GlyphKey{placed.index, placed.size, placed.style});
            }
            // Estimates the new size from how well the old one was filled. With 32768 placed in
            // 256x256 the density is 0.5; 40000 needed gives a target of 88000, so one step to
            // 256x512 is enough. If placing fails again, the texture grows by one step each time.
            const double textureArea = double(core.m_TextureWidth) * double(core.m_TextureHeight);
            const double density = (core.m_CharacterRects.empty() || placedArea == 0) ? 2.0 : double(placedArea) / textureArea;
            const uint64_t target = uint64_t(std::llround(double(neededArea) / density * 1.1));
            const uint32_t limit = TextureLimit();
            // 64-bit areas, and no growth past the limit: the reset below then reports the overflow.
            while (uint64_t(core.m_TextureWidth) * uint64_t(core.m_TextureHeight) < target && core.m_TextureWidth <= limit &&
                   core.m_TextureHeight <= limit)
                GrowTexture(core, pixels);
        }
        else
            GrowTexture(core, pixels);
        firstScan.Forget();
        if (!ResetGlyphTexture())
            return false;
        rebuilt = true;
        // The reset emptied the texture, so the keys placed before are gone too and the list
        // starts from its beginning.
        k = 0;
    }
    if (wroteCPUImage)
        if (Texture2D* texture = GlyphTexture(*this))
            texture->Apply();
    if (rebuilt)
    {
        // A rebuild of this font during the refresh finds the counter above zero and does not
        // notify; the outermost one does, after the refresh.
        ++core.m_RebuildNesting;
        RefreshTextAfterFontRebuild();
        --core.m_RebuildNesting;
        if (core.m_RebuildNesting == 0)
            NotifyTextureRebuilt();
    }
    return true;
}

bool Font::ResetGlyphTexture()
{
    if (!IsDynamic())
        return true;
    FontCore& core = *m_Core;
    const uint32_t limit = TextureLimit();
    // Growth may go one step past the limit, and that is how running out of room is noticed here.
    // The size is set back to the limit, so a later request can try again with a legal texture.
    if (core.m_TextureWidth > limit || core.m_TextureHeight > limit)
    {
        ErrorStringObject(Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture (max size %i). Try using less text or a smaller font size.",
                                 GetName(), int(limit)).c_str(),
                          GetInstanceID());
        core.m_TextureWidth = limit;
        core.m_TextureHeight = limit;
        return false;
    }
    // The entries hold coordinates into the old contents, so they are emptied before the texture
    // is cleared.
    core.m_CharacterRects.clear_dealloc();
    core.m_GlyphLookup.clear();
    Texture2D* texture = GlyphTexture(*this);
    if (texture == nullptr)
        return false;
    const bool cpuImage = UsesCPUImage();
    if (cpuImage)
        texture->m_IsReadable = true;
    else
        texture->m_IsRunTimeContent = true;
    const int W = int(core.m_TextureWidth), H = int(core.m_TextureHeight);
    const int renderer = GetGfxDeviceRenderer();
    const bool apiDevice = renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == 17;
    // Storage of the right size is reused if it is already uploaded, except on the renderers
    // listed above, where it is allocated on each reset.
    if (apiDevice || texture->GetDataWidth() != W || texture->GetDataHeight() != H || !texture->IsUploaded())
    {
        if (!texture->ValidateAndAllocate(W, H, kTexFormatAlpha8, 0, 1, -1))
            return false;
        texture->Apply();
    }
    // Glyph writes cover just their own pixels, and the padding is sampled as well, so leftovers
    // of earlier glyphs have to be wiped.
    std::vector<uint8_t> zeros(size_t(W) * size_t(H), 0);
    if (cpuImage)
    {
        bool wrote = false;
        WriteGlyphImage(*texture, zeros.data(), W, H, 0, 0, wrote);
        texture->Apply();
    }
    else if (IsGfxDevice())
        GetGfxTextureInterface().UploadTextureSubData2D(TextureID(texture->GetTextureID()), kGraphicsFormatAlpha8, zeros.data(), zeros.size(), 0, 0, 0, W, H);
    ResetPacking(core);
    core.m_BlockCounter = 0;
    // Blocks hold at least eight times the font size, rounded up, within the texture's width: size
    // 20 asks for 160 and gets 256. A larger block from earlier growth is kept.
    core.m_BlockSize = std::min(core.m_TextureWidth, std::max(core.m_BlockSize, NextPowerOfTwo(uint64_t(std::max(m_FontSize, 0)) * 8)));
    return true;
}

void Font::NotifyTextureRebuilt()
{
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(this);
    if (wrapper == nullptr)
        return;
    ScriptingMethodPtr method = GetTextRenderingScriptingClasses().font_InvokeTextureRebuilt_Internal;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(wrapper);
    InvokeScriptingRecordMethod(invocation, nullptr);
}

void RefreshTextAfterFontRebuild()
{
    FlushTextMeshGenerators();
}

void ResetAllDynamicFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::GetTypeStatic(), fonts, false);
    // The results are not looked at: a font that cannot be reset does not stop the others. The
    // text is refreshed once, after the last font.
    for (Object* object : fonts)
        static_cast<Font*>(object)->ResetGlyphTexture();
    RefreshTextAfterFontRebuild();
}
}
