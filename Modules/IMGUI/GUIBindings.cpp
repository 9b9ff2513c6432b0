// Internal calls of the managed GUI, GUIClip and GUILayoutUtility over the GUI state of the
// display being dispatched, and the GUI's textured-quad call of the managed Graphics. Without GUI
// states (before module start) the getters answer neutral values and the rest does nothing.
// Main thread.
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIControls.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
using ZelkoEngine::Color;
using ZelkoEngine::Rect;
using ZelkoEngine::Vector2;
using ZelkoEngine::Vector4;

// Both rectangle types hold a corner and a size in the same order, so the values are copied across
// without arithmetic; the last two are never a far corner.
Rectf ToRectf(const Rect& r) { return Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height); }
Rect ToRect(const Rectf& r) { return Rect{r.x, r.y, r.width, r.height}; }

// The native style a managed style's handle points at; a null handle is the null-reference error.
const GUIStyle& StyleFromHandle(void* handle)
{
    // The dereference below relies on the raise not returning.
    if (handle == nullptr)
        RaiseNullReferenceException("style");
    return *static_cast<const GUIStyle*>(handle);
}

// ---- GUI ----

void GUI_get_color_Injected(Color* ret)
{
    const GUIState* state = GetCurrentGUIState();
    // The neutral colour is opaque white, which leaves a tinted drawing unchanged.
    const ColorRGBAf c = state != nullptr ? state->m_Color : ColorRGBAf(1, 1, 1, 1);
    WriteBindingResult(ret, Color{c.r, c.g, c.b, c.a});
}

void GUI_set_changed(bool value)
{
    if (GUIState* state = GetCurrentGUIState())
        state->m_Changed = value ? 1 : 0;
}

bool GUI_get_enabled()
{
    const GUIState* state = GetCurrentGUIState();
    // Having no state counts as enabled.
    return state == nullptr || state->m_Enabled != 0;
}

void GUI_set_depth(int32_t value)
{
    if (GUIState* state = GetCurrentGUIState())
        state->m_Depth = value;
}

bool GUI_get_usePageScrollbars()
{
    return true;
}

// Null is answered here, so a missing object reaches managed code as a null reference.
ScriptingObjectPtr WrapperOf(Object* object) { return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr; }

ScriptingObjectPtr GUI_get_blendMaterial() { return WrapperOf(GetGUIClipMaterial()); }
// The blit and rounded-rectangle getters make their material on first use, so merely reading the
// property can create an object.
ScriptingObjectPtr GUI_get_blitMaterial() { return WrapperOf(GetGUIBlitMaterial()); }
ScriptingObjectPtr GUI_get_roundedRectMaterial() { return WrapperOf(GetGUIRoundedRectMaterial()); }

void GUI_DoLabel_Injected(Rect* position, ScriptingObjectPtr content, void* style)
{
    const Rectf rect = ToRectf(ReadBindingValue(position, "position"));
    // The style is checked before the state is looked up, so a null style raises its error whether
    // or not GUI states exist.
    const GUIStyle& native = StyleFromHandle(style);
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        return;
    IMGUI::DoLabel(*state, rect, MakeTempGUIContent(content), native);
}

bool GUI_DoButton_Injected(Rect* position, ScriptingObjectPtr content, void* style)
{
    const Rectf rect = ToRectf(ReadBindingValue(position, "position"));
    const GUIStyle& native = StyleFromHandle(style);
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        return false;
    // The ID is taken on every call, whatever the event is, and before the button runs. Taking it
    // only for some events would shift the IDs of the controls that follow.
    const int32_t id = state->GetControlID(IMGUI::kButtonHint, 0, rect);
    return IMGUI::DoButton(*state, rect, MakeTempGUIContent(content), native, id);
}

void GUI_SetNextControlName(ScriptingStringPtr name)
{
    if (GUIState* state = GetCurrentGUIState())
        state->SetNameOfNextControl(core::string(ScriptingStringToUtf8(name).c_str()));
}

void GUI_InternalRepaintEditorWindow() {}

void GUI_Internal_DoWindow_Injected(int32_t id, int32_t instanceID, Rect* clientRect, ScriptingObjectPtr function,
                                    ScriptingObjectPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin,
                                    bool forceRect, Rect* ret)
{
    // The rect is copied into native form first, so writing the result cannot disturb the input
    // even if both pointers name the same storage.
    const Rectf rect = ToRectf(ReadBindingValue(clientRect, "clientRect"));
    // The result pointer is checked before the window runs, so that a bad one is reported before
    // the window function has had any effect.
    CheckBindingResult(ret);
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
    {
        *ret = ToRect(rect);
        // Without a state the window is not run and its rect comes back as it was given.
        return;
    }
    *ret = ToRect(IMGUI::DoWindow(*state, id, instanceID, rect, function, MakeTempGUIContent(title), style, skin, forceRect));
}

// ---- GUIClip ----

void GUIClip_Internal_Push_Injected(Rect* screenRect, Vector2* scrollOffset, Vector2* renderOffset, bool resetOffset)
{
    const Rectf rect = ToRectf(ReadBindingValue(screenRect, "screenRect"));
    const Vector2& scroll = ReadBindingValue(scrollOffset, "scrollOffset");
    const Vector2& render = ReadBindingValue(renderOffset, "renderOffset");
    // Without a state nothing is pushed, and Internal_Pop then does nothing either, so a balanced
    // script stays balanced.
    if (GUIState* state = GetCurrentGUIState())
        GUIClip::Push(state->m_ClipState, state->GetCurrentEvent(), rect, Vector2f(scroll.x, scroll.y),
                      Vector2f(render.x, render.y), resetOffset);
}

void GUIClip_Internal_Pop()
{
    // An empty stack is refused with a logged error (a script that pops more than it pushed).
    if (GUIState* state = GetCurrentGUIState())
        GUIClip::Pop(state->m_ClipState, state->GetCurrentEvent());
}

// ---- GUILayoutUtility ----

void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t windowID, Rect* ret)
{
    // The answer without a state is an empty rect at the origin, written through the pointer
    // checked here.
    CheckBindingResult(ret);
    GUIState* state = GetCurrentGUIState();
    *ret = ToRect(state != nullptr ? IMGUI::GetWindowRect(*state, windowID) : Rectf(0, 0, 0, 0));
}

void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t windowID, Rect* rect)
{
    const Rectf value = ToRectf(ReadBindingValue(rect, "r"));
    if (GUIState* state = GetCurrentGUIState())
        IMGUI::MoveWindow(*state, windowID, value);
}

// ---- Graphics ----

// The managed draw-texture record, field for field.
struct DrawTextureArguments
{
    // The order and the types of these fields must follow the managed record, because the binding
    // receives a bare pointer and casts it to this struct.
    Rect screenRect;
    Rect sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    Color color;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
    int32_t pass;
    // pass ends at byte 100; these four bytes spell out the gap before the references, which need
    // a multiple of 8.
    int32_t padding;
    ScriptingObjectPtr texture;
    ScriptingObjectPtr mat;
};
// The two rects take 32 bytes, the borders 16, the colour 16, the two vectors 32, pass and padding
// 8, which makes 104; two references of 8 bytes each bring it to 120.
static_assert(sizeof(DrawTextureArguments) == 120, "the managed record's layout");
static_assert(offsetof(DrawTextureArguments, texture) == 104, "the references follow the 8-byte block");

uint8_t ColorByte(float channel)
{
    // Values outside 0 to 1 are clamped first, since converting an out-of-range float to a byte is
    // undefined. Adding 0.5 rounds to the nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
    // cut to 255.
    const float clamped = channel < 0.0f ? 0.0f : (channel > 1.0f ? 1.0f : channel);
    return uint8_t(clamped * 255.0f + 0.5f);
}

void Graphics_Internal_DrawTexture(void* record)
{
    // a refers to the managed record itself and not to a copy, so the assignments at the end
    // change what the caller sees.
    DrawTextureArguments& a = CheckBindingResult(static_cast<DrawTextureArguments*>(record));
    // A null reference stays a null pointer and is passed on to the drawing call like that.
    Texture* texture = a.texture != nullptr ? static_cast<Texture*>(GetCachedPtrFromScriptingWrapper(a.texture)) : nullptr;
    Material* material = a.mat != nullptr ? static_cast<Material*>(GetCachedPtrFromScriptingWrapper(a.mat)) : nullptr;
    const ColorRGBA32 color(ColorByte(a.color.r), ColorByte(a.color.g), ColorByte(a.color.b), ColorByte(a.color.a));
    const Rectf screen = ToRectf(a.screenRect);
    const Rectf source = ToRectf(a.sourceRect);
    DrawGUITextureFull(screen, texture, source, a.leftBorder, a.rightBorder, a.topBorder, a.bottomBorder, color,
                       Vector4f(a.borderWidths.x, a.borderWidths.y, a.borderWidths.z, a.borderWidths.w),
                       Vector4f(a.cornerRadiuses.x, a.cornerRadiuses.y, a.cornerRadiuses.z, a.cornerRadiuses.w),
                       material, a.pass);
    // Every field goes back to the managed record; the references as the objects' wrappers.
    a.texture = WrapperOf(texture);
    // WrapperOf turns a null pointer back into a null reference, so an unset material stays unset.
    a.mat = WrapperOf(material);
}
}

// Each line names a managed class and method whose function above is called by the two joined with
// an underscore: GUI and get_color_Injected belong to GUI_get_color_Injected. A new binding needs
// both its function and its line here, and a rename has to touch both.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, get_color_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, set_changed)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, get_enabled)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, set_depth)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, get_usePageScrollbars)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, get_blendMaterial)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, get_blitMaterial)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, get_roundedRectMaterial)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, DoLabel_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, DoButton_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, SetNextControlName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, InternalRepaintEditorWindow)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUI, Internal_DoWindow_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIClip, Internal_Push_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIClip, Internal_Pop)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUILayoutUtility, Internal_GetWindowRect_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUILayoutUtility, Internal_MoveWindow_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Graphics, Internal_DrawTexture)
