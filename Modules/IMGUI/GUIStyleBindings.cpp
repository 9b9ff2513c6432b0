// Internal calls of the managed GUIStyle and GUIStyleState over the native style records. Drawing
// and measuring convert their managed content into a temporary native content first and work
// in the current GUI state. State and offset pointers address records inside a style; an index
// outside the style's records is refused. Main thread, except the releases, which free plain
// memory wherever the managed side runs them.
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
using ZelkoEngine::Color;
using ZelkoEngine::Rect;
using ZelkoEngine::Vector2;

// Gives a reference to the native record itself, not a copy, so the accessors below read and write
// the style in place.
GUIStyle& StyleSelf(ScriptingObjectPtr self) { return GetNativeRecordSelf<GUIStyle>(self); }
// Takes the minimum corner and the size, not two corners: x 10, y 20, width 100, height 30 becomes
// Rectf(10, 20, 100, 30). The result is a copy, independent of the caller's struct.
Rectf StyleRectf(const Rect& r) { return Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height); }
// Copies the four channels unchanged; values outside 0-1 are not clamped here.
ColorRGBAf ToColor(const Color& c) { return ColorRGBAf(c.r, c.g, c.b, c.a); }
Vector2 ToManaged(const Vector2f& v) { return Vector2{v.x, v.y}; }

// The live engine object behind a wrapper; null for null or destroyed.
Object* LiveObject(ScriptingObjectPtr wrapper)
{
    // Null is tested first, so the lookup never sees a null wrapper. Callers get one null for both
    // "no object" and "destroyed object" and need no second test.
    return wrapper != nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper)) : nullptr;
}

// The managed object passed in is not used. The caller receives the raw pointer and owns the
// record until it hands it to Internal_Destroy.
void* GUIStyle_Internal_Create(ScriptingObjectPtr)
{
    // The memory label has to match the one used in Internal_Destroy.
    return ZELKO_NEW(GUIStyle, kMemEditorGui)();
}

// Takes the record pointer instead of the managed object. Pointers handed out by GetStyleStatePtr
// and GetRectOffsetPtr lie inside this record and dangle once it is deleted.
void GUIStyle_Internal_Destroy(void* record)
{
    // The cast back to GUIStyle is needed for the destructor to run, which releases members such
    // as the name string.
    ZelkoDeleteObject(static_cast<GUIStyle*>(record), kMemEditorGui);
}

// The name is passed on as a C string, so a zero byte inside it would end the managed string
// early.
ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self) { return CreateScriptingString(StyleSelf(self).m_Name.c_str()); }
void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value) { StyleSelf(self).m_Name = ScriptingStringToUtf8(value); }

ScriptingObjectPtr GUIStyle_get_font(ScriptingObjectPtr self)
{
    // Answers only what the style itself names. A style with font 0 gives null here, although it
    // draws with the default font that GetFont would resolve.
    const int32_t font = StyleSelf(self).m_Font;
    return font != 0 ? InstanceIDToScriptingWrapper(font) : nullptr;
}

int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self) { return StyleSelf(self).m_ImagePosition; }
// The flag is a whole byte that Transfer can fill, so it is compared with 0: a stored 2 reads as
// true, just like 1. The stretch getters do the same, and their setters write only 0 or 1.
bool GUIStyle_get_wordWrap(ScriptingObjectPtr self) { return StyleSelf(self).m_WordWrap != 0; }
float GUIStyle_get_fixedWidth(ScriptingObjectPtr self) { return StyleSelf(self).m_FixedWidth; }
float GUIStyle_get_fixedHeight(ScriptingObjectPtr self) { return StyleSelf(self).m_FixedHeight; }
bool GUIStyle_get_stretchWidth(ScriptingObjectPtr self) { return StyleSelf(self).m_StretchWidth != 0; }
void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, bool value) { StyleSelf(self).m_StretchWidth = value ? 1 : 0; }
bool GUIStyle_get_stretchHeight(ScriptingObjectPtr self) { return StyleSelf(self).m_StretchHeight != 0; }
void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, bool value) { StyleSelf(self).m_StretchHeight = value ? 1 : 0; }
// Stored as given, without a range check; a new style starts at 0.
void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t value) { StyleSelf(self).m_FontSize = value; }

void GUIStyle_get_contentOffset_Injected(ScriptingObjectPtr self, Vector2* ret)
{
    WriteBindingResult(ret, ToManaged(StyleSelf(self).m_ContentOffset));
}

void GUIStyle_set_contentOffset_Injected(ScriptingObjectPtr self, Vector2* value)
{
    // The style and the value are both resolved before the assignment, so a failure in either
    // leaves the old offset in place.
    GUIStyle& style = StyleSelf(self);
    const Vector2& v = ReadBindingValue(value, "value");
    style.m_ContentOffset = Vector2f(v.x, v.y);
}

// Unlike the content offset, the clip offset is not part of GUIStyle::Transfer. It lives only in
// memory, and a newly constructed style starts at (0, 0) whatever the stored data holds.
void GUIStyle_set_Internal_clipOffset_Injected(ScriptingObjectPtr self, Vector2* value)
{
    GUIStyle& style = StyleSelf(self);
    const Vector2& v = ReadBindingValue(value, "value");
    style.m_ClipOffset = Vector2f(v.x, v.y);
}

// The pointer is borrowed from the style and must not reach GUIStyleState_Cleanup, which would try
// to free an address in the middle of the style's allocation.
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyleState* state = StyleSelf(self).GetStyleState(index);
    // The range test is GetStyleState's null result, so the limits are not repeated as a condition
    // here: index 8 gives null and raises with 8 in the message.
    if (state == nullptr)
        RaiseSystemException("IndexOutOfRangeException", "The style state index %d is outside 0-7", index);
    return state;
}

// Works like GetStyleStatePtr but over four records, so index 4, valid for a state, is refused
// here. The style keeps ownership of the offset.
void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    RectOffset* offset = StyleSelf(self).GetRectOffset(index);
    if (offset == nullptr)
        RaiseSystemException("IndexOutOfRangeException", "The rect offset index %d is outside 0-3", index);
    return offset;
}

float GUIStyle_Internal_GetLineHeight(void* record)
{
    // This call gets a bare record pointer instead of going through StyleSelf, so the pointer has
    // to be checked before it is cast and dereferenced.
    CheckBindingPointer(record, "target");
    return static_cast<const GUIStyle*>(record)->GetLineHeight();
}

void GUIStyle_Internal_Draw_Injected(ScriptingObjectPtr self, Rect* position, ScriptingObjectPtr content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus)
{
    const GUIStyle& style = StyleSelf(self);
    const Rectf rect = StyleRectf(ReadBindingValue(position, "position"));
    // The content is converted before the state is looked up, so the conversion happens even when
    // there is no GUI state and nothing is drawn.
    const GUIContent& native = MakeTempGUIContent(content);
    // Without a current GUI state the call does nothing and raises no error.
    if (GUIState* state = GetCurrentGUIState())
        style.Draw(*state, rect, native, isHover, isActive, on, hasKeyboardFocus);
}

// Takes a control ID where Internal_Draw takes ready-made hover, active and focus flags; only the
// on flag still comes from the caller. DrawForControl gets the GUI state along with the ID.
void GUIStyle_Internal_Draw2_Injected(ScriptingObjectPtr self, Rect* position, ScriptingObjectPtr content,
                                      int32_t controlID, bool on)
{
    const GUIStyle& style = StyleSelf(self);
    const Rectf rect = StyleRectf(ReadBindingValue(position, "position"));
    const GUIContent& native = MakeTempGUIContent(content);
    if (GUIState* state = GetCurrentGUIState())
        style.DrawForControl(*state, rect, native, controlID, on);
}

void GUIStyle_Internal_DrawCursor_Injected(ScriptingObjectPtr self, Rect* position, ScriptingObjectPtr content,
                                           int32_t index, Color* cursorColor)
{
    const GUIStyle& style = StyleSelf(self);
    const Rectf rect = StyleRectf(ReadBindingValue(position, "position"));
    // The cursor colour comes with each call, as the style has no field for it. It is copied into
    // a local before the content is converted.
    const ColorRGBAf color = ToColor(ReadBindingValue(cursorColor, "cursorColor"));
    const GUIContent& native = MakeTempGUIContent(content);
    if (GUIState* state = GetCurrentGUIState())
        style.DrawCursor(*state, rect, native, index, color);
}

void GUIStyle_Internal_DrawWithTextSelection_Injected(ScriptingObjectPtr self, Rect* position, ScriptingObjectPtr content,
                                                      bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                                      bool drawSelectionAsComposition, int32_t first, int32_t last,
                                                      Color* cursorColor, Color* selectionColor)
{
    // Both colours are read even when the selection is empty, so both pointers must be valid on
    // every call. The first and last character indices go through as given, neither ordered nor
    // clamped to the text length.
    const GUIStyle& style = StyleSelf(self);
    const Rectf rect = StyleRectf(ReadBindingValue(position, "position"));
    const ColorRGBAf cursor = ToColor(ReadBindingValue(cursorColor, "cursorColor"));
    const ColorRGBAf selection = ToColor(ReadBindingValue(selectionColor, "selectionColor"));
    const GUIContent& native = MakeTempGUIContent(content);
    if (GUIState* state = GetCurrentGUIState())
        style.DrawWithTextSelection(*state, rect, native, isHover, isActive, on, hasKeyboardFocus,
                                    drawSelectionAsComposition, first, last, cursor, selection);
}

void GUIStyle_Internal_GetCursorPixelPosition_Injected(ScriptingObjectPtr self, Rect* position, ScriptingObjectPtr content,
                                                       int32_t index, Vector2* ret)
{
    const GUIStyle& style = StyleSelf(self);
    const Rectf rect = StyleRectf(ReadBindingValue(position, "position"));
    // The result pointer is checked before any layout work, since the assignment below writes
    // through it directly. Unlike the drawing calls, this one does not look up the GUI state and
    // writes a result whenever it completes.
    CheckBindingResult(ret);
    *ret = ToManaged(style.GetCursorPixelPosition(rect, MakeTempGUIContent(content), index));
}

int32_t GUIStyle_Internal_GetCursorStringIndex_Injected(ScriptingObjectPtr self, Rect* position, ScriptingObjectPtr content,
                                                        Vector2* cursorPixelPosition)
{
    const GUIStyle& style = StyleSelf(self);
    const Rectf rect = StyleRectf(ReadBindingValue(position, "position"));
    // This is a reference into the caller's struct, not a copy; the coordinates are copied into a
    // Vector2f only when the measuring call is made.
    const Vector2& point = ReadBindingValue(cursorPixelPosition, "cursorPixelPosition");
    return style.GetCursorStringIndex(rect, MakeTempGUIContent(content), Vector2f(point.x, point.y));
}

void GUIStyle_Internal_CalcSize_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2* ret)
{
    const GUIStyle& style = StyleSelf(self);
    CheckBindingResult(ret);
    *ret = ToManaged(style.CalcSize(MakeTempGUIContent(content)));
}

void GUIStyle_Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content,
                                                        Vector2* maxSize, Vector2* ret)
{
    const GUIStyle& style = StyleSelf(self);
    // The maximum is only read. The measured size goes out through the separate result pointer, so
    // the caller's limit stays unchanged.
    const Vector2& maximum = ReadBindingValue(maxSize, "maxSize");
    CheckBindingResult(ret);
    *ret = ToManaged(style.CalcSizeWithConstraints(MakeTempGUIContent(content), Vector2f(maximum.x, maximum.y)));
}

// A float fits in the return value, so there is no result pointer to check as in the other size
// calls.
float GUIStyle_Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width)
{
    const GUIStyle& style = StyleSelf(self);
    return style.CalcHeight(MakeTempGUIContent(content), width);
}

// The result holds two widths, not a point or a size: (40, 120) means at least 40 and at most 120
// wide.
void GUIStyle_Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2* ret)
{
    const GUIStyle& style = StyleSelf(self);
    CheckBindingResult(ret);
    *ret = ToManaged(style.CalcMinMaxWidth(MakeTempGUIContent(content)));
}

void GUIStyle_SetMouseTooltip_Injected(ScriptingStringPtr tooltip, Rect* screenRect)
{
    const Rectf rect = StyleRectf(ReadBindingValue(screenRect, "screenRect"));
    // The state is looked up before the string is converted, so without one the call returns with
    // no text allocated.
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        return;
    // Goes from the managed string through UTF-8 to UTF-16. The UTF-8 temporary lives until the
    // end of this statement, long enough for the constructor to read it. The text itself is gone
    // when this function returns, so the state must take what it needs during the call.
    const UTF16String text(ScriptingStringToUtf8(tooltip).c_str(), kMemTempAlloc);
    state->SetMouseTooltip(text, rect);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    const GUIManager* manager = GetGUIManager();
    const GUIState* state = GetCurrentGUIState();
    // Both are needed: the manager supplies the flash value and the state supplies the clip it is
    // asked for. If either is absent the offset is 0.
    if (manager == nullptr || state == nullptr)
        return 0.0f;
    // The value is requested for the topmost clip of the current state, so the answer can depend
    // on which clip is open at the time of the call.
    return manager->GetCursorFlashValue(GUIClip::GetTopId(state->m_ClipState));
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // The default font is static and shared by all styles whose own font is 0. A null or destroyed
    // managed font arrives as a null object.
    GUIStyle::SetDefaultFont(LiveObject(font));
}

// ---- style states ----

void* GUIStyleState_Init()
{
    // Makes a standalone state that belongs to no style, with no background and opaque black text.
    // The caller owns it and releases it through Cleanup.
    return ZELKO_NEW(GUIStyleState, kMemEditorGui)();
}

// Finds the record through the managed object, unlike Internal_Destroy, so that object must still
// hold its pointer when this runs. Only records made by Init may be released here.
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    GUIStyleState* state = &GetNativeRecordSelf<GUIStyleState>(self);
    ZelkoDeleteObject(state, kMemEditorGui);
}

void GUIStyleState_set_background(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GUIStyleState& state = GetNativeRecordSelf<GUIStyleState>(self);
    const Object* object = LiveObject(texture);
    // Keeps the instance ID instead of a pointer, so the record never holds a dangling texture
    // address. A null or destroyed texture stores 0, which clears the background.
    state.m_Background = object != nullptr ? object->GetInstanceID() : 0;
}

void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, Color* value)
{
    GUIStyleState& state = GetNativeRecordSelf<GUIStyleState>(self);
    // Writes into the record in place. If the managed state wraps a pointer from GetStyleStatePtr,
    // the owning style changes at once.
    state.m_TextColor = ToColor(ReadBindingValue(value, "value"));
}
}

// Each entry's class and method joined by an underscore, such as GUIStyle_get_name, match a
// function above, so renaming one means renaming the other. The names ending in _Injected are the
// calls that pass a Vector2, Rect or Color by pointer.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_Create)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_Destroy)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_name)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, set_name)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_font)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_imagePosition)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_wordWrap)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_fixedWidth)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_fixedHeight)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_stretchWidth)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, set_stretchWidth)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_stretchHeight)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, set_stretchHeight)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, set_fontSize)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, get_contentOffset_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, set_contentOffset_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, set_Internal_clipOffset_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, GetStyleStatePtr)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, GetRectOffsetPtr)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_GetLineHeight)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_Draw_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_Draw2_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_DrawCursor_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_DrawWithTextSelection_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_GetCursorPixelPosition_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_GetCursorStringIndex_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_CalcSize_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_CalcSizeWithConstraints_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_CalcHeight)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_CalcMinMaxWidth_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, SetMouseTooltip_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, Internal_GetCursorFlashOffset)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyle, SetDefaultFont)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyleState, Init)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyleState, Cleanup)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyleState, set_background)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIStyleState, set_textColor_Injected)
