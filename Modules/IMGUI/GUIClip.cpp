/*
 * Keeps the nested clip areas of the immediate-mode GUI and maps the mouse and the drawing into
 * the innermost one. Begin empties the stack for an event, Push and Pop change it and SetMatrix
 * sets the user matrix; each successful change ends in Apply, which works out mouse, visible rect
 * and scale anew from the absolute mouse that Begin stored. On Repaint, Apply also sets the
 * projection and the shader's clip matrix. End puts the absolute mouse back into the event. The
 * hidden materials and the clip texture are made on demand and found again by instance ID.
 */
#include "Modules/IMGUI/GUIClip.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/IMGUI/GUIState.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The default area runs from -10000 to -10000 + 40000 = 30000 on both axes.
constexpr float kDefaultOrigin = -10000.0f;
constexpr float kDefaultSize = 40000.0f;
constexpr uint32_t kHideAndDontSave = 61;

// Stands in for the innermost area when a Repaint finds the stack empty. The 10000 in its first
// offset cancels the corner at -10000, so content at 0 lands at 0.
const GUIClipRecord kDefaultRecord = {
    {kDefaultOrigin, kDefaultOrigin, kDefaultSize, kDefaultSize},
    {kDefaultOrigin, kDefaultOrigin, kDefaultSize, kDefaultSize},
    {10000.0f, 10000.0f},
    {0.0f, 0.0f},
    {0.0f, 0.0f}};
const Rectf kDefaultOuterRect = {kDefaultOrigin, kDefaultOrigin, kDefaultSize, kDefaultSize};

struct GUIClipGlobals
{
    Rectf clipRect = {0.0f, 0.0f, 1.0f, 1.0f};
    // Objects are remembered by instance ID and not by pointer: one destroyed in the meantime is
    // simply not found and is made again. Zero means none has been made.
    InstanceID blitMaterial = 0;
    InstanceID blendMaterial = 0;
    InstanceID clipTextMaterial = 0;
    InstanceID roundedRectMaterial = 0;
    InstanceID clipTexture = 0;
};
LazyStaticObject<GUIClipGlobals> s_Globals(kMemEditorGui, "IMGUI", "GUIClipGlobals", false);

// Projective transform of (x, y, 0, 1); 0 where w is about 0.
Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const Vector4f v = m.MultiplyVector4(Vector4f(p.x, p.y, 0.0f, 1.0f));
    if (std::fabs(v.w) <= 0.0000001f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(v.x / v.w, v.y / v.w);
}

bool IsIdentity(const Matrix4x4f& m)
{
    // The comparison is by bytes, so a matrix with -0.0 where the identity has 0.0 counts as
    // different. That costs only the longer path through ApplyToEvent.
    return std::memcmp(&m, &Matrix4x4f::identity, sizeof(Matrix4x4f)) == 0;
}

float AxisLength(const Matrix4x4f& m, int column)
{
    // The length of a column is the scale along that axis, whatever the rotation: a matrix that
    // doubles x has the column (2, 0, 0), and turning it leaves the length 2.
    const float x = m.Get(0, column), y = m.Get(1, column), z = m.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

bool Contains(const Rectf& r, const Vector2f& p)
{
    // Left and top edges belong to the rect, right and bottom do not, so of two areas from 0 to
    // 100 and from 100 to 200 only the second holds x = 100. A rect without width or height holds
    // nothing.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

bool Overlaps(const Rectf& a, const Rectf& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Vector2f GetTargetSize(int displayIndex)
{
    // An active render texture takes precedence over the display, since the GUI is then drawn into
    // it.
    if (const Texture* active = RenderTexture::GetActive(0))
        return Vector2f(float(active->GetWidth()), float(active->GetHeight()));
    GfxDisplayRect rect;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->GetDisplayRect(displayIndex, rect);
    return Vector2f(float(rect.width), float(rect.height));
}

// Leaves a border of 0, one texel wide, around an inside of 255. In the 16 x 16 clip texture the
// inside is 14 x 14 texels, which is where the 0.0625 (1/16) and 0.875 (14/16) of SetGUIClipRect
// come from.
void FillClipTexture(Texture2D*, uint8_t* texel, int x, int y, int width, int height)
{
    *texel = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? 0 : 255;
}

Material* MakeMaterial(InstanceID& cached, const char* shaderName, bool colourSpaceFloat)
{
    // The type is checked as well as the ID, because the result is cast without a further test.
    Object* existing = Object::FindObjectInMemory(cached);
    if (existing != nullptr && existing->Is<Material>())
        return static_cast<Material*>(existing);
    Material* material = Material::CreateFromShader(ScriptMapper::LookupShader(shaderName), kHideAndDontSave);
    // A failed creation stores 0, so the next call tries again.
    cached = material != nullptr ? material->GetInstanceID() : 0;
    if (material != nullptr && colourSpaceFloat)
    {
        FastPropertyName manual;
        FastPropertyName::InitByName(manual, "_ManualTex2SRGB");
        // The property is written only when the material is made; a call that finds the material
        // returns before this step.
        material->SetFloat(manual, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    }
    // Called for its side effect: it makes the clip texture if needed and binds it for all shaders
    // as _GUIClipTexture.
    GetGUIClipTexture();
    return material;
}
}

// The visible rect is empty and the mouse positions are not yet meaningful until Begin has run for
// an event.
GUIClipState::GUIClipState()
    : m_GUIClips(kMemEditorGui), m_Matrix(Matrix4x4f::identity), m_InverseMatrix(Matrix4x4f::identity),
      m_GUIClipMatrix(Matrix4x4f::identity), m_InverseGUIClipMatrix(Matrix4x4f::identity), m_VisibleRect{0, 0, 0, 0},
      m_Scale(1.0f), m_MouseInVisibleArea(1), m_IdentityMatrix(true)
{
}

const Rectf& GUIClip::GetDefaultRect()
{
    return kDefaultOuterRect;
}

void GUIClip::Begin(GUIClipState& state, InputEvent& event)
{
    state.m_AbsoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    // The event carries the position and the movement since the last one, so the earlier position
    // is found by subtraction: 120 with a delta of 5 gives 115. The event must hold absolute
    // coordinates here, which is why End restores them.
    state.m_AbsoluteLastMousePosition =
        Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    state.m_Matrix = state.m_InverseMatrix = Matrix4x4f::identity;
    state.m_GUIClipMatrix = state.m_InverseGUIClipMatrix = Matrix4x4f::identity;
    state.m_IdentityMatrix = true;
    state.m_GUIClips.resize_uninitialized(0);
    Apply(state, event);
}

void GUIClip::End(GUIClipState& state, InputEvent& event)
{
    // An event that became Ignore or Used may leave areas on the stack without a message; the next
    // Begin empties it.
    if (event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed && !state.m_GUIClips.empty())
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        state.m_GUIClips.clear_dealloc();
    }
    state.m_Scale = 1.0f;
    // Undoes the mapping of ApplyToEvent, so whoever handles the event next starts from absolute
    // coordinates. The delta is rebuilt from the two stored positions and comes out as Begin
    // received it.
    event.mousePosition[0] = state.m_AbsoluteMousePosition.x;
    event.mousePosition[1] = state.m_AbsoluteMousePosition.y;
    event.delta[0] = state.m_AbsoluteMousePosition.x - state.m_AbsoluteLastMousePosition.x;
    event.delta[1] = state.m_AbsoluteMousePosition.y - state.m_AbsoluteLastMousePosition.y;
    SetGUIPixelAlignmentTargetSize(Vector2f(0.0f, 0.0f));
}

void GUIClip::Clear(GUIClipState& state)
{
    state.m_GUIClips.clear_dealloc();
}

void GUIClip::Push(GUIClipState& state, InputEvent& event, const Rectf& r, const Vector2f& scrollOffset,
                   const Vector2f& renderOffset, bool resetOffset)
{
    // The rect is given in the parent's content coordinates. With a parent it is moved into the
    // coordinates the parent's own rect uses and cut to it; without one it is taken as given and
    // not cut.
    Vector2f s = scrollOffset;
    float x = r.x, y = r.y, right = r.x + r.width, bottom = r.y + r.height;
    Vector2f parentGlobalScroll(0.0f, 0.0f);
    Vector2f parentRender(0.0f, 0.0f);
    if (!state.m_GUIClips.empty())
    {
        const GUIClipRecord& parent = state.m_GUIClips.back();
        const Rectf& pr = parent.physicalRect;
        const float tx = pr.x + parent.scrollOffset.x;
        x += tx;
        // What is cut off at the left goes into the scroll offset, so the content stays where it
        // was. With a parent at 100 scrolled by -30 and a child at 10, 50 wide, tx is 70 and x
        // becomes 80; it is cut to 100 and s.x drops by 20. The right edge is 60 + 70 = 130, which
        // leaves a width of 30.
        if (x < pr.x)
        {
            s.x += x - pr.x;
            x = pr.x;
        }
        const float ty = pr.y + parent.scrollOffset.y;
        y += ty;
        if (y < pr.y)
        {
            s.y += y - pr.y;
            y = pr.y;
        }
        bottom = std::fmin(bottom + ty, pr.y + pr.height);
        right = std::fmin(right + tx, pr.x + pr.width);
        // A child lying wholly past the parent's far edge would end before it starts; raising the
        // end to the start gives it size zero instead of a negative one.
        right = std::fmax(right, x);
        bottom = std::fmax(bottom, y);
        parentGlobalScroll = parent.globalScrollOffset;
        parentRender = parent.renderOffset;
    }
    const float w = right - x;
    const float h = bottom - y;
    GUIClipRecord record;
    record.givenRect = r;
    if (!resetOffset)
    {
        record.physicalRect = Rectf{x, y, w, h};
        record.scrollOffset = s;
        // The sum runs over the whole stack and includes what cutting has added to each offset.
        record.globalScrollOffset = parentGlobalScroll + s;
        record.renderOffset = parentRender + renderOffset;
    }
    else
    {
        // The content keeps its unscaled size under the user matrix.
        const Matrix4x4f& m = state.m_Matrix;
        // The small constant keeps a scale of 0 from dividing by zero. For a scale of 2, kx is
        // about 0.5, and an area from 0 to 100 shrinks about its centre to 25 to 75.
        const float kx = 1.0f / (m.Get(0, 0) + 0.000001f);
        const float ky = 1.0f / (m.Get(1, 1) + 0.000001f);
        // The matrix's translation, in unscaled units, replaces both the given scroll offset and
        // what cutting added: a translation of 40 under a scale of 2 gives 20.
        s = Vector2f(m.Get(0, 3) * kx, m.Get(1, 3) * ky);
        record.physicalRect = Rectf{x + w * (1.0f - kx) * 0.5f, y + h * (1.0f - ky) * 0.5f, w * kx, h * ky};
        record.scrollOffset = s;
        record.globalScrollOffset = parentGlobalScroll + s;
        // The parent's render offset is not carried on. Adding the area's own corner makes it drop
        // out again when ApplyToDevice subtracts this offset from the corner.
        record.renderOffset = renderOffset + s + Vector2f(record.physicalRect.x, record.physicalRect.y);
    }
    // The stack may move its records when it grows, so no reference to the parent record may be
    // used from here on.
    state.m_GUIClips.push_back(record);
    Apply(state, event);
}

void GUIClip::Pop(GUIClipState& state, InputEvent& event)
{
    ZELKO_FAIL_IF_VOID(state.m_GUIClips.empty(), "Invalid GUIClip stack popping");
    state.m_GUIClips.pop_back();
    Apply(state, event);
}

void GUIClip::SetMatrix(GUIClipState& state, InputEvent& event, const Matrix4x4f& matrix)
{
    // Windows set their matrix before and after every pass, nearly always the one in force: its
    // inverse is already stored (the two are only ever set together).
    if (std::memcmp(&matrix, &state.m_Matrix, sizeof(Matrix4x4f)) == 0)
    {
        Apply(state, event);
        return;
    }
    Matrix4x4f inverse;
    // A matrix without an inverse leaves the previous pair in force, and Apply does not run.
    ZELKO_FAIL_IF_VOID(!Matrix4x4f::Invert(matrix, inverse),
                       "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
    state.m_Matrix = matrix;
    state.m_InverseMatrix = inverse;
    state.m_IdentityMatrix = IsIdentity(matrix) && IsIdentity(inverse);
    Apply(state, event);
}

float GUIClip::GetScale(const GUIClipState& state)
{
    return state.m_Scale;
}

Vector2f GUIClip::ScreenToClip(const GUIClipState& state, const Vector2f& point)
{
    // The matrix is undone first, then the corner and scroll of the innermost area are taken off.
    // Under a scale of 2, with an area at 10 scrolled by -5, screen x 100 becomes 50 and then 50 +
    // 5 - 10 = 45.
    Vector2f v = TransformPoint(state.m_InverseMatrix, point);
    if (!state.m_GUIClips.empty())
    {
        const GUIClipRecord& top = state.m_GUIClips.back();
        v = v - top.scrollOffset - Vector2f(top.physicalRect.x, top.physicalRect.y);
    }
    return v;
}

namespace
{
// The mouse, visible rect and scale of the event under any matrix and stack; top is the
// innermost area or null. identity: both combined matrices are the identity (no GUI matrix, the
// common case), under which the outer rect and the mouse map onto themselves and the scale is 1.
void ApplyToEvent(GUIClipState& state, InputEvent& event, const GUIClipRecord* top, bool identity)
{
    const Matrix4x4f& combined = state.m_GUIClipMatrix;
    const Matrix4x4f& inverse = state.m_InverseGUIClipMatrix;
    const Rectf& outer = kDefaultOuterRect;
    // One number has to serve both axes, so it is their mean: scales of 2 and 4 give 3.
    state.m_Scale = identity ? 1.0f : (AxisLength(combined, 0) + AxisLength(combined, 1)) / 2.0f;

    // The outer rect as seen through the inverse matrix.
    float minX = outer.x, minY = outer.y;
    float maxX = outer.x + outer.width, maxY = outer.y + outer.height;
    if (!identity)
    {
        const Vector2f corners[4] = {Vector2f(outer.x, outer.y), Vector2f(outer.x + outer.width, outer.y),
                                     Vector2f(outer.x, outer.y + outer.height),
                                     Vector2f(outer.x + outer.width, outer.y + outer.height)};
        // The box starts inside out, so the first corner replaces all four limits. All corners are
        // needed because a rotation can make any of them the outermost.
        minX = minY = std::numeric_limits<float>::infinity();
        maxX = maxY = -minX;
        for (const Vector2f& corner : corners)
        {
            const Vector3f p = inverse.MultiplyPoint3(Vector3f(corner.x, corner.y, 0.0f));
            minX = std::fmin(minX, p.x);
            minY = std::fmin(minY, p.y);
            maxX = std::fmax(maxX, p.x);
            maxY = std::fmax(maxY, p.y);
        }
    }
    if (top == nullptr)
        state.m_VisibleRect = Rectf{minX, minY, maxX - minX, maxY - minY};
    else
    {
        const Rectf& pr = top->physicalRect;
        const Vector2f& sc = top->scrollOffset;
        // An area or outer rect that is nearly flat shows nothing, so the visible rect is plainly
        // empty.
        if (pr.width <= 0.00001f || maxY - minY <= 0.00001f || maxX - minX <= 0.00001f || pr.height <= 0.00001f)
            state.m_VisibleRect = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        else
        {
            const float x0 = minX - (pr.x + sc.x);
            const float y0 = minY - (pr.y + sc.y);
            // Seen from its content, the area starts at minus its scroll offset. An area at 100,
            // 200 wide and scrolled by -30, shows content from 30 to 230; the default outer rect,
            // from -10070 to 29930 in the same terms, cuts nothing off.
            const float vx = std::fmax(x0, -sc.x);
            const float vy = std::fmax(y0, -sc.y);
            state.m_VisibleRect = Rectf{vx, vy, std::fmin(x0 + (maxX - minX), -sc.x + pr.width) - vx,
                                        std::fmin(y0 + (maxY - minY), -sc.y + pr.height) - vy};
        }
    }

    const Vector2f mouse = GUIClip::ScreenToClip(state, state.m_AbsoluteMousePosition);
    event.mousePosition[0] = mouse.x;
    event.mousePosition[1] = mouse.y;
    // The rect of an area is stored before scrolling, so the hit test needs the mouse with only
    // the matrix undone, not the content position put into the event.
    const Vector2f unprojected = identity ? state.m_AbsoluteMousePosition : TransformPoint(inverse, state.m_AbsoluteMousePosition);
    if (top != nullptr)
        state.m_MouseInVisibleArea = Contains(top->physicalRect, unprojected);
    else
    {
        const Rectf& v = state.m_VisibleRect;
        Rectf area = v;
        if (Overlaps(v, outer))
        {
            const float x0 = std::fmin(v.x, outer.x), y0 = std::fmin(v.y, outer.y);
            const float x1 = std::fmax(v.GetXMax(), outer.GetXMax()), y1 = std::fmax(v.GetYMax(), outer.GetYMax());
            area = Rectf{x0, y0, x1 - x0, y1 - y0};
        }
        state.m_MouseInVisibleArea = Contains(area, unprojected);
    }
    // A wheel event carries the wheel's movement in delta, so it must not be overwritten with the
    // mouse's.
    if (event.type != InputEvent::kScrollWheel)
    {
        // Both positions are mapped and then subtracted, so the movement is in content units: 10
        // pixels under a scale of 2 become 5.
        const Vector2f last = GUIClip::ScreenToClip(state, state.m_AbsoluteLastMousePosition);
        event.delta[0] = mouse.x - last.x;
        event.delta[1] = mouse.y - last.y;
    }
}

// On Repaint: the device's viewport, projection and the shader clip rect.
void ApplyToDevice(GUIClipState& state, InputEvent& event, const GUIClipRecord* top)
{
    const Matrix4x4f& combined = state.m_GUIClipMatrix;
    const GUIClipRecord& r = top != nullptr ? *top : kDefaultRecord;
    const float w = std::fmax(r.physicalRect.width, 0.0f);
    const float h = std::fmax(r.physicalRect.height, 0.0f);
    const Vector2f origin(r.physicalRect.x - r.renderOffset.x, r.physicalRect.y - r.renderOffset.y);
    const Vector2f target = GetTargetSize(event.displayIndex);
    // The target size and the matrices below are handed over before SetGUIClipRect at the end,
    // which aligns its rect to pixels.
    SetGUIPixelAlignmentTargetSize(target);
    // A target without pixels shows nothing; its projection would divide by zero.
    if (target.x <= 0.0f || target.y <= 0.0f)
        return;
    // The viewport stays the whole target and the area is scaled down to its share of it. For an
    // area 200 wide on a target of 800, k.x is 0.25; the projection spans 200 units with its range
    // of 2, so one unit covers 2 / 200 x 0.25 = 2 / 800 of that range, which is one pixel at one
    // pixel per point.
    const Vector3f k(w / target.x, h / target.y, 1.0f);
    const Vector2f po = TransformPoint(combined, origin);
    Matrix4x4f a;
    a.SetTRS(Vector3f(po.x * k.x, po.y * k.y, 0.0f), Quaternionf::identity(), k);
    SetViewportFromRect(Rectf{0.0f, 0.0f, target.x, target.y});
    const Vector2f qo = TransformPoint(combined, Vector2f(-r.scrollOffset.x, -r.scrollOffset.y));
    const Vector2f q(qo.x * k.x, qo.y * k.y);
    Matrix4x4f b;
    MultiplyMatrices4x4(a, combined, b);
    GUIState* guiState = GetGUIState();
    const float ppp = guiState != nullptr ? guiState->m_PixelsPerPoint : 1.0f;
    Matrix4x4f ortho;
    // The larger y is passed as the bottom, which makes y grow downwards as GUI coordinates do.
    // Dividing by the pixels per point makes each unit cover that many pixels.
    ortho.SetOrtho(q.x, q.x + r.physicalRect.width / ppp, q.y + r.physicalRect.height / ppp, q.y, -1.0f, 100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, b, projection);
    Matrix4x4f projectionInverse;
    // An area of zero size gives a projection that cannot be inverted. The inverse serves only the
    // pixel alignment, so the identity takes its place and the pass goes on.
    if (!Matrix4x4f::Invert(projection, projectionInverse))
        projectionInverse = Matrix4x4f::identity;
    SetGUIPixelAlignmentMatrices(projection, projectionInverse);
    if (IsGfxDevice())
    {
        GfxRenderStateInterface& device = GetGfxRenderStateInterface();
        device.SetProjectionMatrix(projection);
        // The projection already holds the user matrix and the area's placement, so a view matrix
        // left from other drawing would displace the GUI.
        device.SetViewMatrix(Matrix4x4f::identity);
    }
    SetGUIClipRect(state.m_VisibleRect);
}
}

void GUIClip::Apply(GUIClipState& state, InputEvent& event)
{
    // The parent matrix is the identity: the combined matrix is the user matrix, whose inverse
    // SetMatrix already made.
    state.m_GUIClipMatrix = state.m_Matrix;
    state.m_InverseGUIClipMatrix = state.m_InverseMatrix;
    // top points into the stack's own storage and is good only until the next push or pop.
    const GUIClipRecord* top = state.m_GUIClips.empty() ? nullptr : &state.m_GUIClips.back();
    const Rectf& outer = kDefaultOuterRect;
    const bool identity = state.m_IdentityMatrix;
    if (top == nullptr && identity)
    {
        // Every behaviour's pass starts here (Begin): no area and no user matrix, so the
        // visible rect is the outer rect and the mouse stays as it is, exactly what ApplyToEvent
        // computes for the identity.
        state.m_Scale = 1.0f;
        state.m_VisibleRect = outer;
        event.mousePosition[0] = state.m_AbsoluteMousePosition.x;
        event.mousePosition[1] = state.m_AbsoluteMousePosition.y;
        state.m_MouseInVisibleArea = Contains(outer, state.m_AbsoluteMousePosition);
        if (event.type != InputEvent::kScrollWheel)
        {
            event.delta[0] = state.m_AbsoluteMousePosition.x - state.m_AbsoluteLastMousePosition.x;
            event.delta[1] = state.m_AbsoluteMousePosition.y - state.m_AbsoluteLastMousePosition.y;
        }
    }
    else
        ApplyToEvent(state, event, top, identity);
    // The device step comes last because it passes on the visible rect that either branch above
    // has just set.
    if (event.type == InputEvent::kRepaint)
        ApplyToDevice(state, event, top);
}

// ---- the shader clip area ----------------------------------------------------------------------

void SetGUIClipRect(const Rectf& rect)
{
    const Rectf snapped = AlignGUIRectToPixels(rect);
    // The snapped rect is stored even without a device, so GetGUIClipRect answers with what was
    // set last.
    s_Globals.GetOrCreate().clipRect = snapped;
    Matrix4x4f m = Matrix4x4f::identity;
    const float infinity = std::numeric_limits<float>::infinity();
    // Maps the rect onto the inside of the clip texture, from 0.0625 to 0.9375. For x 100 and
    // width 200 the factor is 0.004375 and the offset 0.0625 - 0.4375 = -0.375, so 100 gives
    // 0.0625 and 300 gives 0.9375; anything beyond falls on the border of 0.
    m.Get(0, 0) = snapped.width > 0.0f ? 0.875f / snapped.width : infinity;
    m.Get(1, 1) = snapped.height > 0.0f ? 0.875f / snapped.height : infinity;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = 0.0625f - snapped.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - snapped.y * m.Get(1, 1);
    if (!IsGfxDevice())
        return;
    GfxRenderStateInterface& device = GetGfxRenderStateInterface();
    device.SetBuiltinMatrixParam(kShaderMatGUIClip, m);
}

const Rectf& GetGUIClipRect()
{
    return s_Globals.GetOrCreate().clipRect;
}

// ---- materials and the clip texture ------------------------------------------------------------

Material* GetGUIBlitMaterial()
{
    return MakeMaterial(s_Globals.GetOrCreate().blitMaterial, "Hidden/Internal-GUITextureBlit", true);
}

Material* GetGUIBlendMaterial()
{
    return MakeMaterial(s_Globals.GetOrCreate().blendMaterial, "Hidden/Internal-GUITextureClip", true);
}

Material* GetGUIClipTextMaterial()
{
    // The text material is the one made without _ManualTex2SRGB.
    return MakeMaterial(s_Globals.GetOrCreate().clipTextMaterial, "Hidden/Internal-GUITextureClipText", false);
}

Material* GetGUIRoundedRectMaterial()
{
    return MakeMaterial(s_Globals.GetOrCreate().roundedRectMaterial, "Hidden/Internal-GUIRoundedRect", true);
}

Texture2D* GetGUIClipTexture()
{
    GUIClipGlobals& globals = s_Globals.GetOrCreate();
    Object* existing = Object::FindObjectInMemory(globals.clipTexture);
    if (existing != nullptr && existing->Is<Texture2D>())
        return static_cast<Texture2D*>(existing);
    Texture2D* texture = CreateBuiltinTexture2D("ZelkoGUIClip", 16, 16, kTexFormatAlpha8, &FillClipTexture, 0, false, kHideAndDontSave);
    globals.clipTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    // The stored ID is 0 by now, so a later call tries to make the texture again.
    if (texture == nullptr)
        return nullptr;
    // Nearest filtering keeps the step from 255 to 0 sharp, and clamping repeats the border's 0
    // for coordinates far outside the rect.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    FastPropertyName clipTextureName;
    FastPropertyName::InitByName(clipTextureName, "_GUIClipTexture");
    // Bound globally, the texture need not be set on each GUI material.
    GetGlobalShaderProperties().SetTexture(clipTextureName, texture);
    return texture;
}

void ResetGUIClipGlobals()
{
    // The materials and the clip texture are hidden objects nothing else holds: forgotten without
    // being destroyed, they would outlive every reference to them.
    if (const GUIClipGlobals* globals = s_Globals.Get())
        for (InstanceID made : {globals->blitMaterial, globals->blendMaterial, globals->clipTextMaterial, globals->roundedRectMaterial,
                                globals->clipTexture})
            if (Object* object = Object::FindObjectInMemory(made))
                DeleteObject(object);
    // The IDs go only after the objects they name have been deleted; the next use starts again
    // from zero IDs and makes everything anew.
    s_Globals.Destroy();
}
