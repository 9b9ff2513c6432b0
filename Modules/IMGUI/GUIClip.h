#pragma once
// The clip stack of one GUI state: the nested clip areas opened by groups, scroll views and
// windows, the user GUI matrix (GUI.matrix) and what follows from both. Every change is applied
// at once: the current event's mouse position and delta are re-expressed in the innermost area's
// coordinates, the visible part of that area is computed, and on Repaint the device viewport,
// projection and clip-texture matrix are set so that drawing lands inside the area and is cut at
// its border. Misuse is logged and changes nothing. Applying allocates nothing. Main thread only.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

struct InputEvent;
class Material;
class Texture2D;

struct GUIClipRecord
{
    // The area in absolute GUI coordinates, already cut by its parent.
    Rectf physicalRect;
    // The rect the caller pushed.
    Rectf givenRect;
    // The caller's scroll offset, increased by the amount cut off on the left or top.
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

struct GUIClipState
{
    GUIClipState();

    dynamic_array<GUIClipRecord> m_GUIClips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    // Parent matrix (always the identity here) times the user matrix, and its inverse.
    Matrix4x4f m_GUIClipMatrix;
    Matrix4x4f m_InverseGUIClipMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    float m_Scale;
    int32_t m_MouseInVisibleArea;
    // Whether the user matrix and its inverse are both exactly the identity: kept beside them so
    // that applying, which runs on every push, pop and matrix change, need not compare them.
    bool m_IdentityMatrix;
};

namespace GUIClip
{
    // Around every behaviour's GUI code and every window pass.
    void Begin(GUIClipState& state, InputEvent& event);
    void End(GUIClipState& state, InputEvent& event);
    // Empties the stack without a message (after GUI code threw).
    void Clear(GUIClipState& state);
    void Push(GUIClipState& state, InputEvent& event, const Rectf& screenRect, const Vector2f& scrollOffset,
              const Vector2f& renderOffset, bool resetOffset);
    void Pop(GUIClipState& state, InputEvent& event);
    // Refuses (logs) a matrix that cannot be inverted and keeps the previous one.
    void SetMatrix(GUIClipState& state, InputEvent& event, const Matrix4x4f& matrix);
    float GetScale(const GUIClipState& state);
    // Clip areas carry no ids of their own in the player: the top id is always 0.
    inline int32_t GetTopId(const GUIClipState&) { return 0; }
    Vector2f ScreenToClip(const GUIClipState& state, const Vector2f& point);
    void Apply(GUIClipState& state, InputEvent& event);

    const Rectf& GetDefaultRect();
}

// Narrows the shader clip area to rect (snapped to pixels) and writes the clip-texture matrix.
void SetGUIClipRect(const Rectf& rect);
// The current shader clip rect ((0, 0, 1, 1) at start).
const Rectf& GetGUIClipRect();

// The GUI's materials, made from their built-in shaders on first use.
Material* GetGUIBlitMaterial();
Material* GetGUIBlendMaterial();
// The blending texture material under the name the bindings use.
inline Material* GetGUIClipMaterial() { return GetGUIBlendMaterial(); }
Material* GetGUIClipTextMaterial();
Material* GetGUIRoundedRectMaterial();
// "ZelkoGUIClip": 16 x 16 Alpha8, 255 inside a border of 0; the global "_GUIClipTexture".
Texture2D* GetGUIClipTexture();
// Destroys the cached materials and the clip texture (those still alive) and resets the clip rect.
void ResetGUIClipGlobals();
