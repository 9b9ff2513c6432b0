#pragma once
// The font asset: a static font with a prepared character table and texture, or a dynamic font
// holding a font file whose glyphs are rasterized on demand into the font's own 8-bit texture.
// Text layout asks it for glyph rectangles, advances, kerning and its texture. Size 0 always
// means the font's own size; sizes above 500 are cut to 500. Main thread.
#include <cstdint>
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Material;
class Texture;

namespace TextRendering
{
struct TextFormatChange;
struct CharacterInfo;
class GlyphMemo;

enum FontStyleBits
{
    kStyleBold = 1,
    kStyleItalic = 2
};
enum FontLookupFlags
{
    // A static font answered at its own size, not the requested one.
    kLookupSizeOverridden = 1,
    // A static font answered with its plain glyph.
    kLookupStyleOverridden = 2
};
constexpr int kMaxFontSize = 500;

class Font : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Font, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    bool IsDynamic() const { return m_Core->IsDynamic(); }
    FontCore& GetCore() { return *m_Core; }
    const FontCore& GetCore() const { return *m_Core; }

    // The code after case conversion, minus the ascii start offset.
    uint32_t MapCharacterCode(uint32_t code) const;
    // Size 0 becomes m_FontSize and sizes are cut to 500; a static font then answers at its own
    // size and style 0, reporting the overrides in flags.
    void NormalizeSizeAndStyle(int& size, int& style, unsigned* flags) const;
    float NormalizeScale(float scale) const;

    bool HasCharacter(uint32_t code) const;
    // The glyph of the code at the normalized size, style and scale, or null; a memo spares
    // repeated searches during one pass over a text.
    const CharacterInfo* FindGlyph(uint32_t code, int size, int style, unsigned* flags, float scale, GlyphMemo* memo = nullptr) const;
    // Zero rectangles and not flipped when the font has no such glyph.
    void LookUpGlyph(uint32_t code, int size, int style, unsigned* flags, float scale, Rectf& vert, Rectf& uv, bool& flipped) const;
    bool MarkGlyphUsed(uint32_t code, int size, int style, unsigned* flags, float scale);
    float GetGlyphAdvance(uint32_t code, int size, int style, unsigned* flags, float scale) const;
    // Index of the character under x; -1 at a character without advance; the length when all fit.
    int GetCharacterIndexAtWidth(const uint16_t* text, int length, int size, int style, float x);
    // Instance ID of the texture to draw with; 0 when none.
    int32_t ResolveTextureID() const;

    // Makes sure every glyph of the text is in the texture (dynamic fonts); true when they are.
    // A given memo is left with what the lookup answered for the text's codes, for the caller to
    // look them up again without searching; it forgets them when the call changed the lookup.
    bool RequestGlyphs(const uint16_t* codes, int count, int size, int style, const TextFormatChange* changes, int changeCount,
                       float scale, GlyphMemo* memo = nullptr);
    // Re-creates the dynamic texture empty and forgets every placed glyph.
    bool ResetGlyphTexture();
    // Tells the scripts that the texture was rebuilt.
    void NotifyTextureRebuilt();
    // Opens the faces of the font's own bytes and fills the metrics of a dynamic font.
    void SetUpDynamicFaces();

    // An empty static font bound to a managed wrapper (may be null).
    static Font* CreateForScript(ScriptingObjectPtr managedWrapper, const char* name);

    float m_LineSpacing;
    int m_FontSize;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;

private:
    FontCore* m_Core;
};

// Resets every loaded font's texture, then drops the cached text layouts; the scripts are not told.
void ResetAllDynamicFontTextures();
// Drops the text layouts cached by the generator (they are laid out again on next use).
void RefreshTextAfterFontRebuild();
// The built-in "Arial.ttf", or null.
Font* GetDefaultFont();
}
