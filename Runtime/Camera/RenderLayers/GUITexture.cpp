/*
 * Draws textured quads and nine-cell bordered grids in screen space. The DrawGUITexture overloads
 * lead into DrawGUITextureFull, which snaps the rect to pixels, writes its values to the
 * material's property sheet and submits vertices pass by pass. A GUITexture element instead keeps
 * its own sheet, built on load or change and rebuilt at render when the texture's data size or mip
 * shift differs from the recorded one. Both routes share one lazily created state with property
 * names, material IDs, alignment matrices and target size, which class cleanup destroys. Until a
 * target size is set, direct draws are not aligned.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Math/PowerOfTwo.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;

// Offsets into a property sheet, with -1 for not yet found. Each hinted setter takes the old
// offset and returns the one to keep.
struct GUITexturePropertyHints
{
    int manualTex2SRGB = -1, mainTexST = -1, rect = -1, cornerRadiuses = -1, borderWidths = -1;
};

struct GUITextureState
{
    // These two must be inverses of each other: alignment goes to clip space through the first and
    // back through the second.
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f inverseProjection = Matrix4x4f::identity;
    // A zero or negative component turns pixel alignment off.
    Vector2f targetSize = Vector2f(0.0f, 0.0f);
    // The shader flag _ManualTex2SRGB becomes 1 only when this is set and the active colour space
    // is linear.
    bool manualSRGB = true;
    // Cached by instance ID: the objects belong to the object system and may be destroyed.
    InstanceID textureShader = 0;
    InstanceID textureMaterial = 0;
    InstanceID roundedRectShader = 0;
    InstanceID roundedRectMaterial = 0;
    FastPropertyName mainTex, mainTexST, mainTexTexelSize, mainTexHDR, rect, borderWidths, cornerRadiuses, manualTex2SRGB;
    // Where the draws last found their properties on a sheet: a draw tries there first.
    GUITexturePropertyHints drawHints;

    // Names are resolved once per state, so draws work with ready property names and not with
    // strings.
    GUITextureState()
    {
        FastPropertyName::InitByName(mainTex, "_MainTex");
        FastPropertyName::InitByName(mainTexST, "_MainTex_ST");
        FastPropertyName::InitByName(mainTexTexelSize, "_MainTex_TexelSize");
        FastPropertyName::InitByName(mainTexHDR, "_MainTex_HDR");
        FastPropertyName::InitByName(rect, "_Rect");
        FastPropertyName::InitByName(borderWidths, "_BorderWidths");
        FastPropertyName::InitByName(cornerRadiuses, "_CornerRadiuses");
        FastPropertyName::InitByName(manualTex2SRGB, "_ManualTex2SRGB");
    }
};
LazyStaticObject<GUITextureState> s_State(kMemGfxDevice, "Graphics", "GUITextureDrawing", false);

// The type check keeps an ID that belongs to an object of another class from being cast to T.
template<class T>
T* FindLive(InstanceID id)
{
    Object* object = Object::FindObjectInMemory(id);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Returns the cached material while it lives. Otherwise it takes the cached shader, or looks it up
// by name, and makes a new material from it. Both IDs are written back, and a failure stores 0, so
// the next call starts over.
Material* EnsureMaterial(InstanceID& shaderID, InstanceID& materialID, const char* shaderName)
{
    if (Material* material = FindLive<Material>(materialID))
        return material;
    Shader* shader = FindLive<Shader>(shaderID);
    if (shader == nullptr)
        shader = ScriptMapper::LookupShader(shaderName);
    shaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    Material* material = Material::CreateFromShader(shader, kHideAndDontSave);
    materialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The sizes a draw reads off its texture, each asked once: every one is a virtual call.
struct TextureSizes
{
    int width, height, dataWidth, dataHeight;

    explicit TextureSizes(const Texture& texture)
        : width(texture.GetWidth()), height(texture.GetHeight()), dataWidth(texture.GetDataWidth()), dataHeight(texture.GetDataHeight())
    {
    }
    // As Texture::GetTexelSizeX and GetTexelSizeY.
    float TexelWidth() const { return Texture::TexelSizeOf(width); }
    float TexelHeight() const { return Texture::TexelSizeOf(height); }
};

// The smaller of the two, or the other when one is NaN (as std::fmin, without the library call).
float MinIgnoringNaN(float a, float b)
{
    // A comparison with NaN is false, so a NaN b leaves a, and a != a catches a NaN a. If both are
    // NaN the result is NaN, which the caller's > 0 test turns into 0.
    return b < a || a != a ? b : a;
}

// Needs hi >= lo: with lo 0 and hi -1, a v of 5 would come back as -1.
float ClampToRange(float v, float lo, float hi)
{
    // A NaN radius or width reads as the lower bound.
    return !(v > lo) ? lo : (v > hi ? hi : v);
}

void WriteQuad(GUITextureVertex* v, uint16_t* indices, float x, float y, float w, float h, float u0, float v0, float u1,
               float v1, ColorRGBA32 color)
{
    // v0 belongs to the y + h edge and v1 to the y edge, so the texture's v runs against y. The
    // two triangles share the diagonal between vertices 1 and 2.
    v[0] = {x, y + h, 0.0f, color, u0, v0};
    v[1] = {x + w, y + h, 0.0f, color, u1, v0};
    v[2] = {x, y, 0.0f, color, u0, v1};
    v[3] = {x + w, y, 0.0f, color, u1, v1};
    static const uint16_t kQuad[6] = {0, 2, 1, 1, 2, 3};
    std::memcpy(indices, kQuad, sizeof(kQuad));
}

// Four lines per axis bound three columns and three rows. The caller picks the row direction:
// DrawGUITextureFull starts at y + h and goes down in y, the element starts at its lowest y and
// goes up. In both, row 0 carries the lowest v.
struct Grid
{
    float xs[4], us[4], ys[4], vs[4];
};

// Writes exactly 16 vertices and 54 indices (nine cells of six), so the chunk must have been
// acquired with at least those counts.
void WriteGrid(GUITextureVertex* v, uint16_t* indices, const Grid& g, ColorRGBA32 color)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            v[r * 4 + c] = {g.xs[c], g.ys[r], 0.0f, color, g.us[c], g.vs[r]};
    int i = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Vertices are numbered row by row, four to a row. The cell at r = 1, c = 2 has corner
            // 6 and gives the triangles 6, 10, 7 and 7, 10, 11.
            const uint16_t corner = uint16_t(4 * r + c);
            indices[i++] = corner;
            indices[i++] = uint16_t(corner + 4);
            indices[i++] = uint16_t(corner + 1);
            indices[i++] = uint16_t(corner + 1);
            indices[i++] = uint16_t(corner + 4);
            indices[i++] = uint16_t(corner + 5);
        }
}
}

// ---- pixel alignment ---------------------------------------------------------------------------

Vector2f AlignGUIPointToPixels(const Vector2f& point)
{
    // Projects the point, rounds it to a whole pixel of the target and projects it back, so the
    // result is in the caller's own coordinates again.
    const GUITextureState& s = s_State.GetOrCreate();
    const Vector2f size = s.targetSize;
    if (size.x <= 0.0f || size.y <= 0.0f)
        return point;
    const Matrix4x4f& p = s.projection;
    // The point's z counts as 0, so the third column is left out. There is no divide by w, so the
    // projection has to be an affine one such as an orthographic matrix.
    const float cx = p.Get(0, 0) * point.x + p.Get(0, 1) * point.y + p.Get(0, 3);
    const float cy = p.Get(1, 0) * point.x + p.Get(1, 1) * point.y + p.Get(1, 3);
    const float cz = p.Get(2, 0) * point.x + p.Get(2, 1) * point.y + p.Get(2, 3);
    // Maps clip -1 to 1 onto 0 to size and rounds, with 0.48 in place of 0.5 so that exact halves
    // go down. With an identity projection and a width of 100, x = 0.01 lands at 50.5, and
    // floor(50.98) gives 50, which maps back to 0.
    const float a = std::floor(size.x * (cx + 1.0f) / 2.0f + 0.48f);
    const float b = std::floor(size.y * (cy + 1.0f) / 2.0f + 0.48f);
    // Halved here and doubled again below, so clip depth passes through unrounded.
    const float d = cz / 2.0f;
    const float an = 2.0f * a / size.x - 1.0f;
    const float bn = 2.0f * b / size.y - 1.0f;
    const Matrix4x4f& q = s.inverseProjection;
    return Vector2f(q.Get(0, 0) * an + q.Get(0, 1) * bn + q.Get(0, 2) * 2.0f * d + q.Get(0, 3),
                    q.Get(1, 0) * an + q.Get(1, 1) * bn + q.Get(1, 2) * 2.0f * d + q.Get(1, 3));
}

Rectf AlignGUIRectToPixels(const Rectf& rect)
{
    // Without a target size both corners stay where they are; the extent is still taken as the
    // corners' difference, as for an aligned rect.
    const Vector2f size = s_State.GetOrCreate().targetSize;
    if (size.x <= 0.0f || size.y <= 0.0f)
        return Rectf{rect.x, rect.y, (rect.x + rect.width) - rect.x, (rect.y + rect.height) - rect.y};
    // The corners are aligned, not the size. Rects that share an edge coordinate therefore still
    // meet after rounding, while a width may change by a pixel.
    const Vector2f a = AlignGUIPointToPixels(Vector2f(rect.x, rect.y));
    const Vector2f b = AlignGUIPointToPixels(Vector2f(rect.x + rect.width, rect.y + rect.height));
    return Rectf{a.x, a.y, b.x - a.x, b.y - a.y};
}

// The inverse is stored as given, neither computed nor checked, so callers must pass a matching
// pair.
void SetGUIPixelAlignmentMatrices(const Matrix4x4f& projection, const Matrix4x4f& inverse)
{
    GUITextureState& s = s_State.GetOrCreate();
    s.projection = projection;
    s.inverseProjection = inverse;
}

void SetGUIPixelAlignmentTargetSize(const Vector2f& size)
{
    s_State.GetOrCreate().targetSize = size;
}

// ---- materials and texture set-up --------------------------------------------------------------

Material* GetGUITextureMaterial()
{
    // This is also the material DrawGUITextureFull falls back to, so values written by direct
    // draws stay on its sheet. Elements pass their own sheet when binding.
    GUITextureState& s = s_State.GetOrCreate();
    return EnsureMaterial(s.textureShader, s.textureMaterial, "Hidden/Internal-GUITexture");
}

void ResetGUITextureDrawing()
{
    // The next use creates a fresh state with identity matrices, no target size, no cached IDs and
    // no offsets.
    s_State.Destroy();
}

namespace
{
// sizes: the texture's, read by the caller (null without a texture).
void SetupGUITextureProperties(const GUITextureState& s, ShaderPropertySheet& sheet, Texture* texture, const TextureSizes* sizes,
                               GUITexturePropertyHints& hints)
{
    // A shader that declares no main texture still gets the texture, without its companions: it
    // does not sample it, so scale and texel size would be values nothing reads.
    const int mainTexOffset = sheet.FindTextureValueOffset(s.mainTex);
    if (mainTexOffset < 0)
    {
        if (texture != nullptr)
            sheet.SetTextureWithID(s.mainTex, uint32_t(texture->GetTextureID()), int(texture->GetDimension()), texture->GetBindingExtraValue());
        else
            sheet.SetTextureWithID(s.mainTex, 0, 0, 0);
        // The early return skips the code below, so the flag has to be written on this path as
        // well.
        hints.manualTex2SRGB = sheet.SetFloatHinted(s.manualTex2SRGB, s.manualSRGB && GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f,
                                                    hints.manualTex2SRGB);
        return;
    }
    // Binds the texture at the offset already found, and names the scale, texel size and HDR
    // properties that accompany it.
    sheet.SetTextureAt(mainTexOffset, TexturePropertyName(s.mainTex, s.mainTexST, s.mainTexTexelSize, s.mainTexHDR), texture,
                       ShaderPropertySheet::kTextureBindGPU, 0);
    hints.manualTex2SRGB = sheet.SetFloatHinted(s.manualTex2SRGB, s.manualSRGB && GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f,
                                          hints.manualTex2SRGB);
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (texture != nullptr)
    {
        Assert(sizes != nullptr);
        // The scale stays at 1 when both data sizes are powers of two, when the texture is not 2D
        // or is marked non-scalable, or for this one stored format. Only the remaining textures
        // get the ratio computed below.
        const bool unscaled = (IsPowerOfTwo(sizes->dataWidth) && IsPowerOfTwo(sizes->dataHeight)) ||
                              texture->GetDimension() != kTexDim2D || texture->IsNonScalable() ||
                              texture->GetStoredFormatField() == 6;
        if (!unscaled)
        {
            // The global mip limit applies only to textures with mipmaps. Both sizes are shifted
            // by it, so the ratio is that of the first mip level in use.
            const int k = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
            const int w = sizes->width >> k;
            const int h = sizes->height >> k;
            // For a data width of 100 and a width of 128 the scale is 0.78125. A width that the
            // shift reduces to 0 gives 1, which avoids a division by zero.
            scaleOffset.x = w < 1 ? 1.0f : float(sizes->dataWidth >> k) / float(w);
            scaleOffset.y = h < 1 ? 1.0f : float(sizes->dataHeight >> k) / float(h);
        }
    }
    // Also written without a texture, as (1, 1, 0, 0), so the sheet keeps no scale from an earlier
    // one.
    hints.mainTexST = sheet.SetVectorHinted(s.mainTexST, scaleOffset, hints.mainTexST);
}
}

void SetupGUITextureProperties(ShaderPropertySheet& sheet, Texture* texture)
{
    // This sheet can belong to anyone, so the offsets found are thrown away and do not replace
    // those kept for the direct draws.
    GUITexturePropertyHints noHints;
    if (texture == nullptr)
        SetupGUITextureProperties(s_State.GetOrCreate(), sheet, nullptr, nullptr, noHints);
    else
    {
        const TextureSizes sizes(*texture);
        SetupGUITextureProperties(s_State.GetOrCreate(), sheet, texture, &sizes, noHints);
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int pass)
{
    // Zero borders select the plain quad. All-zero border widths do not mean an invisible frame:
    // DrawGUITextureFull replaces them with the full rect size.
    DrawGUITextureFull(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, color, Vector4f(0, 0, 0, 0),
                       Vector4f(0, 0, 0, 0), material, pass);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material, int pass)
{
    // Any nonzero border here selects the nine-cell grid.
    DrawGUITextureFull(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, left, right, top, bottom, color,
                       Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), material, pass);
}

// A null material means the shared GUI texture material, and a negative pass draws every pass.
// Borders are in texels and cut the grid, while borderWidths and cornerRadiuses only reach the
// shader as properties.
void DrawGUITextureFull(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top,
                        int bottom, ColorRGBA32 color, const Vector4f& borderWidths, const Vector4f& cornerRadiuses,
                        Material* material, int pass)
{
    GUITextureState& s = s_State.GetOrCreate();
    // Runs ahead of the null-texture check, so even a rejected call leaves the materials created.
    Material* defaultMaterial = EnsureMaterial(s.textureShader, s.textureMaterial, "Hidden/Internal-GUITexture");
    // Made with the texture material; no draw here binds it, so once made it is not looked up
    // again at every draw.
    if (s.roundedRectMaterial == 0)
        EnsureMaterial(s.roundedRectShader, s.roundedRectMaterial, "Hidden/Internal-GUIRoundedRect");
    ZELKO_FAIL_IF_VOID(texture == nullptr, "DrawGUITexture: texture is null");

    const TextureSizes sizes(*texture);
    const float texelW = sizes.TexelWidth();
    const float texelH = sizes.TexelHeight();
    // sourceRect is in 0 to 1 units, and this factor carries it to the texture's UVs. At a factor
    // of 1, an x of 0.25 with a width of 0.5 covers u from 0.25 to 0.75.
    const float sx = texelW * float(sizes.dataWidth);
    const float sy = texelH * float(sizes.dataHeight);
    // Everything below works from the aligned rect: vertices, the _Rect property and the limits
    // for radii and widths.
    const Rectf r = AlignGUIRectToPixels(screenRect);
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    const float u0 = sx * sourceRect.x;
    const float u1 = sx * (sourceRect.x + sourceRect.width);
    const float v0 = sy * sourceRect.y;
    const float v1 = sy * (sourceRect.y + sourceRect.height);

    const bool bordered = left != 0 || right != 0 || top != 0 || bottom != 0;
    Grid grid;
    if (bordered)
    {
        // The inner lines are snapped on their own, as a border added to an aligned edge need not
        // end on a pixel. y grows downwards here: y = 0, h = 100, bottom = 10 and top = 20 give
        // rows at 100, 90, 20 and 0 before snapping.
        const Vector2f innerLow = AlignGUIPointToPixels(Vector2f(x + float(left), y + h - float(bottom)));
        const Vector2f innerHigh = AlignGUIPointToPixels(Vector2f(x + w - float(right), y + float(top)));
        grid = Grid{{x, innerLow.x, innerHigh.x, x + w},
                    {u0, u0 + float(left) * texelW, u1 - float(right) * texelW, u1},
                    {y + h, innerLow.y, innerHigh.y, y},
                    {v0, v0 + float(bottom) * texelH, v1 - float(top) * texelH, v1}};
    }

    if (material == nullptr)
        material = defaultMaterial;
    // Reached when the caller gave no material and the default one could not be made.
    if (material == nullptr)
        return;
    // The values go onto the material itself and stay there after the draw; each draw writes all
    // of them again.
    ShaderPropertySheet& sheet = material->EnsurePropertySheet();
    material->SetChanged();
    GUITexturePropertyHints& hints = s.drawHints;
    SetupGUITextureProperties(s, sheet, texture, &sizes, hints);
    // A rect may have a negative size. The shader then gets 0, while the vertices keep the signed
    // extent. NaN also becomes 0.
    const float clampedW = w > 0.0f ? w : 0.0f;
    const float clampedH = h > 0.0f ? h : 0.0f;
    hints.rect = sheet.SetVectorHinted(s.rect, Vector4f(x, y, clampedW, clampedH), hints.rect);
    // The upper bounds never drop below 0, so an empty rect or an oversized radius gives 0 rather
    // than an inverted range.
    const float halfMin = MinIgnoringNaN(w / 2.0f, h / 2.0f);
    // A radius can reach half the shorter side: a 100 by 40 rect allows 20, so a requested 30
    // becomes 20.
    const float radiusMax = halfMin > 0.0f ? halfMin : 0.0f;
    Vector4f radii;
    for (int i = 0; i < 4; ++i)
        radii[i] = ClampToRange(cornerRadiuses[i], 0.0f, radiusMax);
    hints.cornerRadiuses = sheet.SetVectorHinted(s.cornerRadiuses, radii, hints.cornerRadiuses);
    // With no border width given, the widths span the whole rect. As soon as one is nonzero, all
    // four are taken from the caller and a zero among them stays 0.
    Vector4f widths(w, h, w, h);
    if (borderWidths.x != 0.0f || borderWidths.y != 0.0f || borderWidths.z != 0.0f || borderWidths.w != 0.0f)
        for (int i = 0; i < 4; ++i)
        {
            // Even indices are measured along the width, odd ones along the height, each less the
            // radius of the same index. For a 100 by 40 rect with radii of 10 the limits are 90
            // and 30.
            const float extent = (i % 2 == 0 ? w : h) - radii[i];
            widths[i] = ClampToRange(borderWidths[i], 0.0f, extent > 0.0f ? extent : 0.0f);
        }
    hints.borderWidths = sheet.SetVectorHinted(s.borderWidths, widths, hints.borderWidths);

    Shader* shader = material->GetShader();
    Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tessik::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    const int passCount = subShader != nullptr ? subShader->GetPassCount() : 0;
    // A missing shader or sub-shader gives a count of 0, so any pass from 0 up fails here. A
    // negative pass gets through, and the loop then has nothing to draw.
    ZELKO_FAIL_IF_VOID(pass >= passCount, "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                       material->GetName(), passCount);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // These counts must match what WriteGrid and WriteQuad write: 4 x 4 vertices and 9 x 6
    // indices, or 4 and 6.
    const uint32_t vertexCount = bordered ? 16 : 4;
    const uint32_t indexCount = bordered ? 54 : 6;
    for (int i = 0; i < passCount; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        // The pass of the sub-shader already in hand: the material need not find its shader again.
        material->SetPass(*subShader->GetPass(i), GetGlobalShaderContext(), shader, i);
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        // The geometry is written anew for each pass into its own chunk. A failed acquire also
        // ends the passes that remain.
        if (!vbo.AcquireChunk16(sizeof(GUITextureVertex), vertexCount, indexCount, kDynamicVBOTriangles, chunk))
            return;
        GUITextureVertex* vertices = static_cast<GUITextureVertex*>(chunk.vertexPointer);
        uint16_t* indexData = static_cast<uint16_t*>(chunk.indexPointer);
        if (bordered)
            WriteGrid(vertices, indexData, grid, color);
        else
            WriteQuad(vertices, indexData, x, y, w, h, u0, v0, u1, v1, color);
        vbo.CommitChunk(chunk, vertexCount, indexCount);
        // The vertex declaration has to describe the same layout as GUITextureVertex: position,
        // colour, one UV pair.
        vbo.SubmitChunk(chunk, PositionColorUV0VertexFormat.GetVertexDeclaration(device), nullptr, 0);
    }
}

// ---- the GUI texture element -------------------------------------------------------------------

RTTI GUITexture::s_TypeRecord;

// The recorded sizes start at -1, which no real texture size equals, so they cannot match before a
// sheet is built. Reset restores the same field defaults.
GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PixelInset(0, 0, 0, 0), m_LeftBorder(0), m_RightBorder(0),
      m_TopBorder(0), m_BottomBorder(0), m_Sheet(nullptr), m_SheetDataWidth(-1), m_SheetDataHeight(-1), m_SheetMipShift(-1)
{
}

GUITexture::~GUITexture()
{
    DropSheet();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Texture = PPtr<Texture>();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    // The texture reference was just cleared, so the old sheet would still bind a texture this
    // element no longer has.
    DropSheet();
}

// The strings name the fields in serialized data and the calls set their order, so changing either
// affects how stored data loads. The sheet is not stored; OnAfterLoad builds it from the loaded
// texture.
template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(GUITexture)

void GUITexture::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    BuildSheet(GetTexture());
}

Texture* GUITexture::GetTexture() const
{
    // Resolved by ID on each call, so a texture that has been destroyed reads as null and not as a
    // dangling pointer.
    return FindLive<Texture>(m_Texture.GetInstanceID());
}

void GUITexture::SetTexture(Texture* texture)
{
    // ID 0 stands for no texture, and BuildSheet then drops the sheet.
    m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    BuildSheet(texture);
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    // The colour is not a sheet property: RenderGUIElement puts it into every vertex. The rebuild
    // refreshes the texture values and the colour space flag.
    m_Color = color;
    BuildSheet(GetTexture());
}

// Borders are read at each render and only shape the grid, so the sheet needs no rebuild.
void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::DropSheet()
{
    ZELKO_DELETE(m_Sheet, kMemShader);
    // Cleared along with the sheet so that the recorded values never describe one that is gone.
    m_SheetDataWidth = m_SheetDataHeight = m_SheetMipShift = -1;
}

void GUITexture::BuildSheet(Texture* texture)
{
    // Without a texture there is nothing to bind: no sheet.
    if (texture == nullptr)
    {
        DropSheet();
        return;
    }
    // An existing sheet is reused and its values overwritten.
    if (m_Sheet == nullptr)
        m_Sheet = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    SetupGUITextureProperties(*m_Sheet, texture);
    // Records the inputs of the sheet's texture scale. RenderGUIElement compares them with the
    // texture's current values to notice a stale sheet.
    m_SheetDataWidth = texture->GetDataWidth();
    m_SheetDataHeight = texture->GetDataHeight();
    m_SheetMipShift = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

Rectf GUITexture::GetScreenRect(const Rectf& r)
{
    // Without a transform the element counts as placed at the origin with a scale of 1.
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetApproximateWorldScale() : Vector3f(1, 1, 1);
    // Position and scale are fractions of the viewport, and the inset adds pixels: its x and y
    // move the rect, its width and height push out only the right and top edges. With p.x 0.5, s.x
    // 0.2, a viewport width of 800 and an inset of x 10, width 20, x0 is 330 and x1 is 510. The
    // viewport's own offset is not added, so the result is relative to its corner.
    const float x0 = (p.x - s.x / 2.0f) * r.width + m_PixelInset.x;
    const float y0 = (p.y - s.y / 2.0f) * r.height + m_PixelInset.y;
    const float x1 = (p.x + s.x / 2.0f) * r.width + m_PixelInset.x + m_PixelInset.width;
    const float y1 = (p.y + s.y / 2.0f) * r.height + m_PixelInset.y + m_PixelInset.height;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int mipShift = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // The data size or the global mip limit can change without a call to SetTexture, and the scale
    // stored in the sheet would then be out of date.
    if (m_Sheet == nullptr || texture->GetDataWidth() != m_SheetDataWidth || texture->GetDataHeight() != m_SheetDataHeight ||
        mipShift != m_SheetMipShift)
        BuildSheet(texture);
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    // Leaves before the matrices are saved, so no early return below has to restore them.
    if (shader == nullptr || !IsGfxDevice())
        return;

    SavedDeviceMatrices saved;
    saved.Save();
    // The origin is the viewport's corner, matching the relative coordinates that GetScreenRect
    // returns.
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), true);
    const Rectf rect = GetScreenRect(cameraRect);
    // Edges are rounded one by one, halves upwards, so elements that share an edge stay joined:
    // 330.5 becomes 331 for both.
    const float x0 = std::floor(rect.x + 0.5f), x1 = std::floor(rect.x + rect.width + 0.5f);
    const float y0 = std::floor(rect.y + 0.5f), y1 = std::floor(rect.y + rect.height + 0.5f);
    const float tw = float(texture->GetWidth()), th = float(texture->GetHeight());
    // A border covers as many screen pixels as texels, so corners are not stretched: a left border
    // of 8 on a texture 64 wide ends at u = 0.125. With zero borders the outer cells have no area
    // and the middle one fills the rect. y grows upwards here, so row 0 is the bottom edge.
    Grid grid{{x0, x0 + float(m_LeftBorder), x1 - float(m_RightBorder), x1},
              {0.0f, float(m_LeftBorder) / tw, 1.0f - float(m_RightBorder) / tw, 1.0f},
              {y0, y0 + float(m_BottomBorder), y1 - float(m_TopBorder), y1},
              {0.0f, float(m_BottomBorder) / th, 1.0f - float(m_TopBorder) / th, 1.0f}};
    const ColorRGBA32 color = ConvertToColorRGBA(m_Color);
    GfxDevice& device = GetGfxDevice();
    Tessik::SubShader* subShader = shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->GetActiveSubShader() : nullptr;
    const int passCount = subShader != nullptr ? subShader->GetPassCount() : 0;
    for (int pass = 0; pass < passCount; ++pass)
    {
        // The element's own values over the material's pass.
        subShader->GetPass(pass)->BindForDraw(0, m_Sheet, GetGlobalShaderContext(), shader, nullptr, nullptr, nullptr);
        // The device gets the same material, pass and sheet that were bound above, so the two
        // calls have to stay in step.
        device.BindPassForDraw(GfxBoundPass{material, shader, pass, m_Sheet});
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        // Leaves the loop and not the method, so the saved matrices are still restored.
        if (!vbo.AcquireChunk16(sizeof(GUITextureVertex), 16, 54, kDynamicVBOTriangles, chunk))
            break;
        WriteGrid(static_cast<GUITextureVertex*>(chunk.vertexPointer), static_cast<uint16_t*>(chunk.indexPointer), grid, color);
        vbo.CommitChunk(chunk, 16, 54);
        vbo.SubmitChunk(chunk, PositionColorUV0VertexFormat.GetVertexDeclaration(device), nullptr, 0);
    }
    saved.Restore();
}

void GUITexture::InitializeClass()
{
    // Creates the shared state as a side effect. Alignment stays off until a target size is set.
    SetGUIPixelAlignmentMatrices(Matrix4x4f::identity, Matrix4x4f::identity);
}

void GUITexture::CleanupClass()
{
    ResetGUITextureDrawing();
}

void GUITexture::RegisterClass()
{
    // The callbacks tie the shared drawing state to the class: set up at initialization, destroyed
    // at cleanup.
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &GUITexture::InitializeClass;
    callbacks.cleanup = &GUITexture::CleanupClass;
    RegisterObjectClassOf<GUITexture>("GUITexture", "", "Core", 131, kClassFlagNone, callbacks);
}
