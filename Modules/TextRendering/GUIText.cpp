/*
 * Draws one string over a camera's viewport and answers where it lies on the screen. Drawing and
 * the rectangle query share one path: find a font and material, fetch the cached layout, compute
 * the anchor offset, then place the result either in whole pixels or in 0-to-1 viewport units.
 * Both sides repeat the placement arithmetic, so a change to one must be made in the other. The
 * fallback font is kept in file-level state shared by the texts, as an instance ID that is
 * resolved again on use.
 */
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/GUITextGlyphs.h"
#include <cmath>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/UnicodeConversion.h"

using TextRendering::Font;
using TextRendering::TextMeshGenerator;

namespace TextRenderingPrivate
{
RTTI GUIText::s_TypeRecord;

namespace
{
constexpr int kTextLifetimeFrames = 5;

// The default font as loaded (0 until a load succeeds), and whether its material was checked
// since: a missing material is reported at the load only.
int32_t s_DefaultFont = 0;
bool s_DefaultFontChecked = false;

// Gives null for ID 0, for an object that no longer resolves and for one of another type, so
// callers test only the pointer.
template<class T>
T* Resolve(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_pptr_cast<T>(Object::IDToPointer(instanceID)) : nullptr;
}

// A text without a game object or transform sits at (0, 0), the viewport's corner, rather than
// failing.
Vector3f PositionOf(GUIText& text)
{
    Transform* transform = text.GetGameObjectPtr() != nullptr ? text.GetGameObject().QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// The default is one, not zero: ViewportScale multiplies by it, and zero would collapse the text.
Vector3f ScaleOf(GUIText& text)
{
    Transform* transform = text.GetGameObjectPtr() != nullptr ? text.GetGameObject().QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetApproximateWorldScale() : Vector3f(1, 1, 1);
}

// The viewport-space scale of one layout pixel when the text is not pixel-correct.
Vector2f ViewportScale(GUIText& text, const Font& font)
{
    // With a world scale of 1 and a pixel scale of 0.1 this gives (0.005, -0.005), so a layout 40
    // units wide covers 0.2 of the viewport's width. The negative y turns the layout's downward y
    // into the viewport's upward y.
    const Vector3f s = ScaleOf(text);
    const float f = font.GetCore().m_PixelScale;
    return Vector2f(s.x * f * 0.05f, s.y * f * -0.05f);
}

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, 0));
    return m;
}

Matrix4x4f Scale(float x, float y)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, 1));
    return m;
}

// The right-hand matrix acts on a vertex first: Product(Translation, Scale) scales, then moves.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}
}

// Font and material start unset, so a new text draws with the default font; font size 0 means the
// font's own size.
GUIText::GUIText(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_Text(label), m_Anchor(0), m_Alignment(0), m_PixelOffset(0, 0), m_LineSpacing(1.0f), m_TabSize(4.0f),
      m_FontSize(0), m_FontStyle(0), m_Color(255, 255, 255, 255), m_PixelCorrect(true), m_RichText(true)
{
}

// Restores only the placement fields to the constructor's values; the text, font, material, size,
// style, colour and rich-text switch stay as they are.
void GUIText::Reset()
{
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0, 0);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in binary data, so reading and writing
    // depend on it.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    // The string can end at any byte, so padding follows it; the two 16-bit fields after it fill
    // four bytes together and need none.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kMetaCompactStyle);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", kMetaBit23);
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(GUIText)

std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = Resolve<Font>(m_Font.GetInstanceID());
    Material* material = Resolve<Material>(m_Material.GetInstanceID());
    if (font != nullptr && material == nullptr)
        material = Resolve<Material>(font->m_DefaultMaterial.GetInstanceID());
    if (font != nullptr && material != nullptr)
        return {font, material};

    Font* fallback = Resolve<Font>(s_DefaultFont);
    if (fallback == nullptr)
    {
        // Nothing is cached on failure, so each later lookup that needs the fallback tries the
        // load again and logs again.
        fallback = TextRendering::GetDefaultFont();
        if (fallback == nullptr)
        {
            ErrorString("Couldn't load default font!");
            return {nullptr, nullptr};
        }
        SetGUITextDefaultFontInstanceID(fallback->GetInstanceID());
    }
    Material* fallbackMaterial = Resolve<Material>(fallback->m_DefaultMaterial.GetInstanceID());
    if (!s_DefaultFontChecked)
    {
        // Set before the test, so a missing material gives (null, null) once; the next lookup
        // passes this block and can return a font with a null material. Callers must therefore
        // test both members.
        s_DefaultFontChecked = true;
        if (fallbackMaterial == nullptr)
        {
            ErrorString("Couldn't load default font material!");
            return {nullptr, nullptr};
        }
    }
    // Each half falls back on its own: a text with only a material keeps it and gets the default
    // font, and a font without a material is paired with the default one.
    return {font != nullptr ? font : fallback, material != nullptr ? material : fallbackMaterial};
}

TextMeshGenerator* GUIText::GetTextMeshGenerator()
{
    if (m_Text.empty())
        return nullptr;
    const std::pair<Font*, Material*> found = GetFontAndMaterial();
    if (found.first == nullptr || found.second == nullptr)
        return nullptr;
    // UTF-16 never needs more units than UTF-8 has bytes, so this size suffices: "aé" is 3 bytes
    // and becomes 2 units. The layout gets the converted count, not the byte length.
    std::vector<uint16_t> text(m_Text.size() + 1);
    size_t count = 0;
    UTF8ToUTF16(m_Text.c_str(), m_Text.size(), text.data(), &count);
    return TextRendering::GetTextMeshGenerator(text.data(), int(count), found.first, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect,
                                               m_Color, m_FontSize, m_FontStyle, kTextLifetimeFrames, 0.0f, m_TabSize,
                                               m_LineSpacing, 1.0f);
}

// Drawing and GetScreenRect both take the offset from here, which keeps the drawn text and its
// rectangle on the same anchor.
Vector2f GUIText::GetAnchorOffset(const TextMeshGenerator& generator) const
{
    const Rectf& bounds = generator.GetBounds();
    return generator.GetTextOffset(Rectf(0, 0, -bounds.width, 2.0f * bounds.height));
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    // A camera without area has no pixel space to draw in.
    if (!(cameraRect.width > 0.0f && cameraRect.height > 0.0f) || !IsGfxDevice())
        return;
    TextMeshGenerator* generator = GetTextMeshGenerator();
    Mesh* mesh = generator != nullptr ? generator->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    // Neither pointer is tested here, because a layout exists only when the same lookup has just
    // given both.
    const std::pair<Font*, Material*> found = GetFontAndMaterial();
    Font& font = *found.first;
    Material& material = *found.second;

    // The device matrices are shared with whatever draws next, so a return added between here and
    // Restore would leave them changed.
    SavedDeviceMatrices saved;
    saved.Save();
    const float w = generator->GetBounds().width;
    Vector2f offset = GetAnchorOffset(*generator);
    // Moves the origin to the right edge or the middle of the text's width. The pixel-correct
    // middle is rounded to stay on whole pixels: a width of 25 gives 13. GetScreenRect omits this
    // because it needs the left edge.
    if (m_Alignment == 2)
        offset.x += w;
    else if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? std::floor(w / 2.0f + 0.5f) : w / 2.0f;

    GfxRenderStateInterface& device = GetGfxRenderStateInterface();
    const Vector3f position = PositionOf(*this);
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), true);
        // Rounds to the nearest pixel: 0.3333 of 800 is 266.64 and becomes 267. The pixel offset
        // counts in this mode only.
        const float px = std::floor(position.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        const float py = std::floor(position.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        // Offset first, then the y flip, then the position. With position (400, 300) and offset
        // (-10, 4), a vertex at (0, 20) lands at (390, 284).
        world = Product(Product(Translation(px, py), Scale(1, -1)), Translation(offset.x, -offset.y));
    }
    else
    {
        Matrix4x4f projection;
        // One unit spans the whole viewport, so the transform's position serves directly as the
        // coordinate.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        const Vector2f s = ViewportScale(*this, font);
        // The translation acts after the scale, so the offset, still in layout pixels, has to be
        // scaled by hand.
        world = Product(Translation(position.x + offset.x * s.x, position.y - offset.y * s.y), Scale(s.x, s.y));
    }
    device.SetWorldMatrix(world);
    const int passCount = material.GetActivePassCount();
    // A pass that cannot be set is skipped and the remaining ones are still drawn.
    for (int pass = 0; pass < passCount; ++pass)
        if (material.SetPass(pass) >= 0)
            DrawMeshWithPass(*mesh);
    saved.Restore();
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    TextMeshGenerator* generator = GetTextMeshGenerator();
    if (generator == nullptr)
        return Rectf(0, 0, 0, 0);
    // Only the viewport branch needs the font, for its pixel scale; the layout's own font is
    // preferred to a new lookup.
    const Font* font = Resolve<Font>(generator->font);
    if (font == nullptr)
        font = GetFontAndMaterial().first;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float W = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float H = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const float w = generator->GetBounds().width, h = generator->GetBounds().height;
    const Vector2f offset = GetAnchorOffset(*generator);
    const Vector3f position = PositionOf(*this);
    if (m_PixelCorrect)
    {
        const float px = std::floor(W * position.x + m_PixelOffset.x + 0.5f);
        const float py = std::floor(H * position.y + m_PixelOffset.y + 0.5f);
        // The offset position is the text's top edge and y grows upward, so the height is
        // subtracted to reach the bottom.
        return Rectf(offset.x + px, offset.y + py - h, w, h);
    }
    if (font == nullptr)
        return Rectf(0, 0, 0, 0);
    const Vector2f s = ViewportScale(*this, *font);
    Rectf rect((position.x + offset.x * s.x) * W, (position.y - offset.y * s.y) * H, w * s.x * W, h * s.y * H);
    // The y scale is normally negative, which makes the height negative with y at the top edge. On
    // a screen 600 high, y 300 and height -60 become y 240 and height 60.
    if (rect.height < 0.0f)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

void GUIText::RegisterClass()
{
    RegisterObjectClassOf<GUIText>("GUIText", "TextRenderingPrivate", "TextRendering", 132, kClassFlagNone);
}

int32_t GetGUITextDefaultFontInstanceID()
{
    return s_DefaultFont;
}

void SetGUITextDefaultFontInstanceID(int32_t instanceID)
{
    s_DefaultFont = instanceID;
    s_DefaultFontChecked = false;
}

Material* GetGUITextMaterialWithFallback(GUIText& text)
{
    // The text's own material first: without a default font the lookup gives none, and each read
    // would otherwise make another copy of "Font.mat".
    Material* material = Resolve<Material>(text.m_Material.GetInstanceID());
    if (material == nullptr)
        material = text.GetFontAndMaterial().second;
    if (material == nullptr)
        material = GetBuiltinResourceManager().GetResource<Material>(core::string("Font.mat"));
    if (material == nullptr)
        return nullptr;
    Material* instance = Material::GetRendererInstance(material, text);
    // Once stored, the instance is what GetFontAndMaterial finds first, so changes scripts make to
    // it show when the text is drawn.
    if (instance != nullptr && instance != material)
        text.m_Material = PPtr<Material>(instance->GetInstanceID());
    return instance;
}
}

namespace TextRendering
{
bool RequestGUITextGlyphs(void* nativeGUIText, const uint16_t* codes, int count)
{
    // The pointer must have been an Object pointer when it became void; the dynamic cast then
    // turns null or another type into false.
    auto* text = dynamic_cast<TextRenderingPrivate::GUIText*>(static_cast<Object*>(nativeGUIText));
    if (text == nullptr)
        return false;
    // The layout asks at the text's own size and style and a scale of 1, and so does this.
    Font* font = text->GetFontAndMaterial().first;
    // No format changes are passed, so characters that markup shows at another size or style are
    // requested at the text's own.
    return font != nullptr && font->RequestGlyphs(codes, count, text->m_FontSize, text->m_FontStyle, nullptr, 0, 1.0f);
}
}
