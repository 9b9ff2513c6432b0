#pragma once
// The screen-space text element of the legacy GUI layer: a string placed by its transform's
// position in viewport units, laid out by the text-mesh generator (lifetime 5 frames, no wrap)
// and drawn with its font's material for every camera that renders its GUI layer. Main thread.
#include <utility>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

class Material;
namespace TextRendering
{
class Font;
class TextMeshGenerator;
}

namespace TextRenderingPrivate
{
class GUIText : public GUIElement
{
    ZELKO_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }

    // The font and material to draw with: the own ones, the font's material, then the default
    // font and its material; (null, null) with the failure logged when the default font cannot be
    // loaded or, at its load, has no material (later lookups give it with a null material).
    std::pair<TextRendering::Font*, Material*> GetFontAndMaterial();
    // The cached layout of the text, or null for empty text or without a font and material.
    TextRendering::TextMeshGenerator* GetTextMeshGenerator();
    // Where the layout's (0, 0) goes relative to the position, by anchor.
    Vector2f GetAnchorOffset(const TextRendering::TextMeshGenerator& generator) const;

    // Draws nothing for a camera rect without width or height.
    void RenderGUIElement(const Rectf& cameraRect) override;
    // Over the screen manager's size; (0, 0, 0, 0) for empty text or without a font.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    core::string m_Text;
    int16_t m_Anchor;
    int16_t m_Alignment;
    Vector2f m_PixelOffset;
    float m_LineSpacing;
    float m_TabSize;
    PPtr<TextRendering::Font> m_Font;
    PPtr<Material> m_Material;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_PixelCorrect;
    bool m_RichText;
};

// The default font GUI texts fall back to, as loaded (0 before the first successful load; a load
// happens when the cached one does not resolve). Setting it counts as a load: the next lookup
// checks its material.
int32_t GetGUITextDefaultFontInstanceID();
void SetGUITextDefaultFontInstanceID(int32_t instanceID);

// The material scripts get: the GUI text's material or the built-in "Font.mat", made the text's
// own instance (m_Material is set to a copy when one is made); null when there is neither.
Material* GetGUITextMaterialWithFallback(GUIText& text);
}
