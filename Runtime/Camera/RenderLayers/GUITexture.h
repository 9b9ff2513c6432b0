#pragma once
// Drawing a texture, or part of it, into a screen rectangle as one quad or a nine-slice grid of
// fixed borders, through the built-in GUI texture material or a given one, with the corner radii
// and border widths handed to the shader; and the pixel-alignment state that snaps GUI rectangles
// to device pixels. The cached shaders, materials and alignment state are process-wide: main
// thread only (GUI repaint, script calls, splash). Also the GUI texture element drawn by the
// legacy GUI layer.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Material;
class ShaderPropertySheet;
class Texture;

// One vertex of every GUI texture draw: position, colour, UV0 (24 bytes).
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "the GUI vertex format is 24 bytes");

// The whole texture, no borders, no radii. A negative pass draws every pass.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material = nullptr, int pass = -1);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material = nullptr, int pass = -1);
// sourceRect is in UV units; the borders are pixels. Errors (null texture, pass out of range) are
// logged and draw nothing; with no room in the dynamic buffer nothing is drawn either.
void DrawGUITextureFull(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top,
                        int bottom, ColorRGBA32 color, const Vector4f& borderWidths, const Vector4f& cornerRadiuses,
                        Material* material, int pass);

// Snap GUI coordinates to device pixels under the current alignment state; the identity while
// the target size is not positive.
Vector2f AlignGUIPointToPixels(const Vector2f& point);
Rectf AlignGUIRectToPixels(const Rectf& rect);
// projection: the GUI's pixel projection with its matrix; inverse: its inverse.
void SetGUIPixelAlignmentMatrices(const Matrix4x4f& projection, const Matrix4x4f& inverse);
void SetGUIPixelAlignmentTargetSize(const Vector2f& size);

// Binds a texture for the GUI shaders on a property sheet: "_MainTex", "_ManualTex2SRGB" and,
// when the sheet has a "_MainTex" slot, its UV scale and texel size.
void SetupGUITextureProperties(ShaderPropertySheet& sheet, Texture* texture);
// The GUI texture material, made with its shader on first use.
Material* GetGUITextureMaterial();
// Forgets the cached shaders and materials and resets the alignment state.
void ResetGUITextureDrawing();

// A textured rectangle of the legacy GUI layer with nine-slice borders that keep their pixel size.
// Its rect comes from its transform (position and scale in viewport units) plus a pixel inset. A
// property sheet for its texture is kept and rebuilt when the texture, its data size or mip shift,
// or the colour changes. Main thread only.
class GUITexture : public GUIElement
{
    ZELKO_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    void Reset() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    bool HasPropertySheet() const { return m_Sheet != nullptr; }

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    static void InitializeClass();
    static void CleanupClass();

private:
    void BuildSheet(Texture* texture);
    void DropSheet();

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder;
    ShaderPropertySheet* m_Sheet;
    int m_SheetDataWidth, m_SheetDataHeight, m_SheetMipShift;
};
